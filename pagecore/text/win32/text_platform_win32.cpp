// The text model's platform seams in the engine DLL: the engine lock around
// glyph requests, single-character upper-casing, the editor's state reset and
// the font table's lead-byte test.
#include <windows.h>

#include "api/page_api.h"
#include "engine_util.h"
#include "font_table.h"
#include "text_model.h"

namespace {

uint16_t upperCaseChar(uint16_t code) {
    if (code > 255) {
        // The wide form; in double-byte mode a code above 255 is a byte pair and stays.
        if (CgIsDbcsMode()) return code;
        const uintptr_t r = reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t(code))));
        return uint16_t(r & 0xFFFF);
    }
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
    FontTableSetLeadByteTest([](uint8_t b) { return IsDBCSLeadByte(b) ? 1 : 0; });
    return true;
}();

}  // namespace
