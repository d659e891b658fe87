// Change notices: whoever shows or caches an image hears of its changes here.
#include "corvane_changed.h"

#include <atomic>

#include "corvane.h"

namespace {
std::atomic<CorvaneChangeHook> gHook{nullptr};
std::atomic<void*> gContext{nullptr};
}  // namespace

extern "C" void CorvaneImageChanged(WrenImage* image) {
    CorvaneChangeHook hook = gHook.load();
    if (!image || !hook) return;
    const int32_t rect[4] = {0, 0, CorvaneImageWidth(image), CorvaneImageHeight(image)};
    hook(image, rect, gContext.load());
}

extern "C" void CorvaneSetChangeHook(CorvaneChangeHook hook, void* context) {
    gContext = context;
    gHook = hook;
}
