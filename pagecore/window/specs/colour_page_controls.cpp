/*
 * Makes the embedded colour picker and converts between stored bytes and the percents shown on
 * positioners. showByte records the percent and the byte behind it, byteOf compares the current
 * reading with that record, and showPercent goes through showByte so that its byte is recorded
 * too. A value has to be shown first before byteOf can give back its exact byte.
 */
#include "window/specs/colour_page_controls.h"

#include "edit/colour_page_rules.h"
#include "engine_settings.h"
#include "huechooser.h"
#include "stylepages/win32/style_pages.h"

namespace {

// The picker's options record and flags as the pages embed it (the scan mode
// adds the library's PICK_PAL or PICK_NTSC).
enum : uint32_t { OPTIONS_VERSION = 304, OPTIONS_WORD = 0x4E, PICK_FLAGS = 0x81830 };

}  // namespace

HWND ColourPageMakePicker(HWND w, int id, uint32_t* colour) {
    typedef INT_PTR(WINAPI * PickColorFn)(HWND, int, COLORREF*, const PickColorOptions*, uint32_t);
    // The static initializer runs once, so a failed lookup stays null and later calls do not try
    // again.
    static PickColorFn pick = [] {
        HMODULE library = LoadLibraryA("huechooser.dll");
        return library ? reinterpret_cast<PickColorFn>(reinterpret_cast<void*>(GetProcAddress(library, "PickColor")))
                       : nullptr;
    }();
    if (!pick) return nullptr;
    PickColorOptions options{};
    options.version = OPTIONS_VERSION;
    options.options = OPTIONS_WORD;
    options.x = int16_t(id);
    options.transferTables = &GammaTable[0][0];
    const uint32_t flags = uint32_t(CgSettings().colorModel) | PICK_FLAGS |
                           (CgSettings().scanMode == 1 ? PICK_PAL : PICK_NTSC);
    return reinterpret_cast<HWND>(pick(w, id, reinterpret_cast<COLORREF*>(colour), &options, flags));
}

const PercentPositioners::Kept* PercentPositioners::keptOf(int id) const {
    for (const Kept& k : kept_)
        if (k.id == id) return &k;
    return nullptr;
}

void PercentPositioners::showByte(HWND w, int id, int stored) {
    const int shown = ColourByteToPercent(stored);
    // k points into kept_, so the subtraction gives the index of the entry to overwrite.
    if (const Kept* k = keptOf(id)) kept_[k - kept_] = {id, shown, stored};
    StylePosSet(w, id, shown);
}

int PercentPositioners::byteOf(HWND w, int id) const {
    const Kept* k = keptOf(id);
    const int shown = StylePosGet(w, id);
    // An id outside the four entries has no remembered byte; its percent is converted directly.
    return k ? ColourPercentKeep(shown, k->shown, k->stored) : ColourPercentToByte(shown);
}

void PercentPositioners::showPercent(HWND w, int id, int percent) { showByte(w, id, ColourPercentToByte(percent)); }
