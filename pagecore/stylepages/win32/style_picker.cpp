// The colour picker embedded in the colour pages: loaded on first use, made
// in the place of a control, its mode word kept between pickers.
#include <windows.h>

#include "engine_settings.h"
#include "huechooser.h"
#include "stylepages/win32/style_pages.h"

namespace {

enum : uint16_t { OPTIONS_VERSION = 304, OPTIONS_WORD = 78, OPTIONS_PLACE = 1405 };
enum : uint32_t { PICK_FLAGS = 0x81830, PICK_FLAG_PAL = 0x2000, PICK_FLAG_NTSC = 0x80 };

typedef INT_PTR(WINAPI* PickColorFn)(HWND, int, COLORREF*, const PickColorOptions*, uint32_t);

PickColorFn pickColor() {
    static PickColorFn entry = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (HMODULE library = LoadLibraryA("huechooser.dll"))
            entry = reinterpret_cast<PickColorFn>(reinterpret_cast<void*>(GetProcAddress(library, "PickColor")));
    }
    return entry;
}

}  // namespace

uint32_t StylePickerFlags() {
    return CgSettingsState().pickerMode | PICK_FLAGS | (CgSettings().scanMode == 1 ? PICK_FLAG_PAL : PICK_FLAG_NTSC);
}

HWND StylePickerCreate(HWND page, int id, COLORREF* colour) {
    PickColorFn pick = pickColor();
    if (!pick || !page) return nullptr;
    PickColorOptions options{};
    options.version = OPTIONS_VERSION;
    options.options = OPTIONS_WORD;
    options.x = int16_t(OPTIONS_PLACE);
    options.transferTables = &GammaTable[0][0];  // red, green, blue, 256 bytes each
    return reinterpret_cast<HWND>(pick(page, id, colour, &options, StylePickerFlags()));
}

void StylePickerSaveMode(HWND picker) {
    if (picker && IsWindow(picker)) CgSettingsState().pickerMode = uint32_t(SendMessageA(picker, PICKM_GETCHANNEL, 0, 0));
}
