// The text model's platform seams in the engine DLL: the engine lock around
// glyph requests, single-character upper-casing and the editor's state reset.
#include <windows.h>

#include "api/page_api.h"
#include "text_model.h"

namespace {

uint16_t upperCaseChar(uint16_t code) {
    if (code > 255) return code;
    // One character passed by value in the low word of the pointer argument.
    const uintptr_t r = reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(uintptr_t(code))));
    return uint16_t(r & 0xFF);
}

const bool g_installed = [] {
    TextModelHooks& h = CgTextHooks();
    h.lockEnter = CgEngineLockEnter;
    h.lockLeave = CgEngineLockLeave;
    h.upperCase = upperCaseChar;
    h.resetEditState = LayoutResetEditState;
    return true;
}();

}  // namespace
