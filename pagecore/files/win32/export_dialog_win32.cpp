// The image library writers' save dialog: the toolkit's, over the host window,
// installed when the engine DLL loads.
#include "page_export.h"
#include "tundra32_dialogs.h"
#include "window/engine/report.h"

namespace {

int saveDialog(ImageSourceRecord* source, ImageTargetRecord* target) {
    return TundraImageSaveDialog(CgHostWindow(), source, target, nullptr, "velmor.ini", 0);
}

const bool g_installed = [] {
    CgSetExportSaveDialog(saveDialog);
    return true;
}();

}  // namespace
