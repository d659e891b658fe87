// The control libraries that come with the host's table: loaded when the host
// hands it over, released at the host's exit.
#include "window/engine_state.h"
#include "window/engine/engine_util_controls.h"

namespace {
const bool g_installed = (CgSetHostControlLoader(ControlLibrariesAcquire), true);
}  // namespace

extern "C" int32_t CgReleaseCustomControls(void) {
    ControlLibrariesRelease();
    return 1;
}
