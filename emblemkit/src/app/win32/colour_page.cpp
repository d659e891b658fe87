/*
 * Runs the Color page: the dialog procedure routes commands to the swatches, the recent row, the
 * picker and the chip grid, and a second window procedure serves the mixing canvas. The page's
 * state hangs on window properties, while the two swatch colours exist only as the face colours of
 * their buttons. A colour taken from the picker, a chip or the recent row goes through
 * SetSelectedSwatchColour, which brings swatch, picker and recent row into step. Chip edits change
 * the page's list, then redraw the grid and write the chips file. WM_INITDIALOG must bring the
 * paint context in lParam, and WM_DESTROY frees what the setup allocated.
 */
#include "colour_page.h"

#include <memory>

#include "brush_page.h"
#include "huechooser.h"
#include "paint_context.h"
#include "paint_context_tessel.h"
#include "paint_driver.h"
#include "paint_settings_file.h"
#include "tool_palette.h"

namespace {

const char kContextProperty[] = "Paint Context";
const char kChipsProperty[] = "a colour array currently in use";
const char kPickerProperty[] = "Handle to the actual colourpicker, not the bounding box";
const char kFillCursor[] = "cursor for filling a colour chip";
const char kDeleteCursor[] = "cursor for deleting colour chips";
const char kSelectCursor[] = "cursor for selecting a colour";
const char kOldProcProperty[] = "a pointer to the old window proc for this window";
const char kRecentProperty[] = "colour page: the recent colours";
const char kDriverProperty[] = "this is my driver";
const char kPickerWordProperty[] = "colour page: the picker's colour word";

enum : int { kFillCursorId = 30617, kDeleteCursorId = 30691, kSelectCursorId = 30614 };
// The button's colour attribute: the face of all three states.
enum : WPARAM { kFaceColour = 117 };
enum : UINT { kButtonGetAttributeMessage = 1040, kButtonStyleMessage = 1036 };
enum : WPARAM { kStyleClear = 6, kStyleSet = 21 };
enum : LPARAM { kFlatLook = 0x9000, kSemiFlatLook = 0xB000 };
enum : UINT { kPickerChanged = 4, kChipSecondClick = 18 };

// One override for all pages, not owned here; null selects the disk store.
ChipsFileStore* gStore = nullptr;

// The choice is made afresh on each call, so a changed override takes effect at the next read or
// write of the chips file.
ChipsFileStore& store() {
    static ChipsDiskStore disk;
    return gStore ? *gStore : disk;
}

std::string chipsPath() { return ChipsFilePath(GetPaintProgramDirectory()); }

uint32_t* recentOf(HWND page) { return static_cast<uint32_t*>(GetPropA(page, kRecentProperty)); }

// Bit 0 of the reply is the pressed state; a missing button counts as not pressed.
bool pressed(HWND button) { return button && (SendMessageA(button, kButtonStateMessage, 0, 0) & 1); }

uint32_t buttonColour(HWND button) {
    // The button answers through the pointer in lParam. Starting at 0 makes a button that writes
    // nothing read as black.
    uintptr_t v = 0;
    SendMessageA(button, kButtonGetAttributeMessage, kFaceColour, reinterpret_cast<LPARAM>(&v));
    return uint32_t(v);
}

// A swatch or recent button holds its colour as its face colour.
void setSwatchButton(HWND button, uint32_t swatch) {
    // The mask keeps the three colour bytes only: 0xFF123456 is sent as 0x123456.
    if (button) SendMessageA(button, kButtonSetAttributeMessage, kFaceColour, LPARAM(swatch & 0xFFFFFF));
}

HWND selectedSwatch(HWND page) {
    HWND background = GetDlgItem(page, kColourBackground);
    // The foreground is the fallback, so there is a selected swatch even when neither button is
    // pressed.
    return pressed(background) ? background : GetDlgItem(page, kColourForeground);
}

void showInPicker(HWND page, uint32_t swatch) {
    // Without the property, as when the picker could not be made, the call does nothing.
    if (HWND picker = static_cast<HWND>(GetPropA(page, kPickerProperty)))
        SendMessageA(picker, kPickerShowColour, 0, LPARAM(swatch & 0xFFFFFF));
}

void showRecent(HWND page) {
    const uint32_t* row = recentOf(page);
    for (int32_t i = 0; row && i < kRecentColours; ++i) setSwatchButton(GetDlgItem(page, kColourFirstRecent + i), row[i]);
}

void writeFile(HWND page) {
    if (const uint32_t* list = GetChipList(page)) WriteChipsFile(store(), chipsPath(), list);
}

// The 25 buttons show chips 5 x scroll + 1 onwards; buttons past the end are grey and flat.
void drawGrid(HWND page) {
    const uint32_t* list = GetChipList(page);
    const int32_t scroll = PositionerWhole(page, kChipScroll);
    for (int32_t b = 0; b < kChipGridButtons; ++b) {
        HWND button = GetDlgItem(page, kChipFirstButton + b);
        if (!button) continue;
        // Zero-based: with the scroller at 2, button 3 stands for chip 5 x 2 + 3 = 13, whose
        // colour is list[14] because element 0 holds the count.
        const uint64_t chip = ChipOfButton(scroll, b);
        const bool exists = chip < ChipCount(list);
        SendMessageA(button, kButtonSetAttributeMessage, kFaceColour, LPARAM(exists ? list[1 + chip] & 0xFFFFFF : 0xC0C0C0));
        // The two looks share the bits 0x9000, so the unwanted look is cleared before the wanted
        // one is set. The other way round, the clear would take away bits the new look needs.
        SendMessageA(button, kButtonStyleMessage, kStyleClear, exists ? kFlatLook : kSemiFlatLook);
        SendMessageA(button, kButtonStyleMessage, kStyleSet, exists ? kSemiFlatLook : kFlatLook);
    }
}

void applyCursor(HWND page) {
    // A negative key state means the key is down. Shift wins over Ctrl, the same precedence
    // chipCommand uses, so the cursor announces what a click will do.
    const char* which = GetKeyState(VK_SHIFT) < 0 ? kFillCursor : GetKeyState(VK_CONTROL) < 0 ? kDeleteCursor : kSelectCursor;
    if (HCURSOR c = static_cast<HCURSOR>(GetPropA(page, which))) SetCursor(c);
}

// Sits in front of each chip button's own procedure, which is kept in a property of the button. It
// only adds the cursor change and the clean-up; messages still go on to the old procedure.
LRESULT CALLBACK chipSubclass(HWND button, UINT msg, WPARAM wp, LPARAM lp) {
    auto old = reinterpret_cast<WNDPROC>(GetPropA(button, kOldProcProperty));
    switch (msg) {
    // Key messages count as well as mouse moves, so that pressing or releasing Shift or Ctrl
    // changes the cursor while the mouse rests.
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_MOUSEMOVE:
        applyCursor(GetParent(button));
        break;
    // This is the last message a window receives. The old procedure was read into a local above,
    // so the call below still reaches it after the property is gone.
    case WM_NCDESTROY:
        if (old) {
            SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
            RemovePropA(button, kOldProcProperty);
        }
        break;
    }
    return old ? CallWindowProcA(old, button, msg, wp, lp) : DefWindowProcA(button, msg, wp, lp);
}

void subclassChips(HWND page) {
    for (int id = kChipFirstButton; id <= kChipLastButton; ++id) {
        HWND b = GetDlgItem(page, id);
        // A button that already has the property is skipped. Subclassing it twice would store
        // chipSubclass as its own old procedure, and every message would then recurse without end.
        if (!b || GetPropA(b, kOldProcProperty)) continue;
        // The property is set before the procedure is swapped, so chipSubclass finds the old one
        // from its first message on.
        SetPropA(b, kOldProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrA(b, GWLP_WNDPROC)));
        SetWindowLongPtrA(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chipSubclass));
    }
}

void initPage(HWND page, PaintContext* context) {
    PaintContextSetColorPage(context, page);
    SetPropA(page, kContextProperty, context);
    // The canvas made its driver in WM_CREATE, before the dialog got WM_INITDIALOG, so the driver
    // can take the context now.
    SendDlgItemMessageA(page, kColourMixer, kMixerSetContext, 0, reinterpret_cast<LPARAM>(context));
    // The picker keeps the word it is given for as long as it lives.
    auto* word = new COLORREF(0);
    // The property is how destroyPage finds the word again to free it.
    SetPropA(page, kPickerWordProperty, word);
    PickColorOptions options{};
    options.version = 304;
    options.options = 78;
    options.x = int16_t(kColourPicker);
    const uint32_t flags = PaintContextIsPalVideo(context) ? 0x83830 : 0x818B0;
    HWND picker = reinterpret_cast<HWND>(PickColor(page, kColourPicker, word, &options, flags));
    if (picker) SetPropA(page, kPickerProperty, picker);
    // The braces zero the row, so all the recent buttons start black.
    SetPropA(page, kRecentProperty, new uint32_t[kRecentColours]{});
    showRecent(page);
    // SetChipList keeps a copy of its own, so the list read from the file is freed when this
    // function returns.
    std::unique_ptr<uint32_t, void (*)(uint32_t*)> chips(ReadChipsFile(store(), chipsPath()), ChipListFree);
    SetChipList(page, chips.get());
    setSwatchButton(GetDlgItem(page, kColourForeground), 0x000000);
    setSwatchButton(GetDlgItem(page, kColourBackground), 0xFFFFFF);
    // One swatch is released and the other pressed explicitly, so the page starts with the
    // foreground as the selected swatch.
    SendDlgItemMessageA(page, kColourBackground, kButtonStateMessage, kButtonRelease, 1);
    SendDlgItemMessageA(page, kColourForeground, kButtonStateMessage, kButtonPress, 1);
    drawGrid(page);
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(page, GWLP_HINSTANCE));
    SetPropA(page, kFillCursor, LoadCursorA(module, MAKEINTRESOURCEA(kFillCursorId)));
    SetPropA(page, kDeleteCursor, LoadCursorA(module, MAKEINTRESOURCEA(kDeleteCursorId)));
    SetPropA(page, kSelectCursor, LoadCursorA(module, MAKEINTRESOURCEA(kSelectCursorId)));
    subclassChips(page);
}

void destroyPage(HWND page) {
    PaintContext* context = static_cast<PaintContext*>(GetPropA(page, kContextProperty));
    // The context forgets the page only if it still points to this one; a page registered since
    // then stays. A null context makes the cast null and skips the call.
    if (PaintContextTessel* t = dynamic_cast<PaintContextTessel*>(context); t && t->ColourPage() == page)
        t->SetColorPage(nullptr);
    // RemovePropA returns the stored pointer, so the property disappears in the same step that
    // hands its memory over to be freed.
    ChipListFree(static_cast<uint32_t*>(RemovePropA(page, kChipsProperty)));
    delete[] static_cast<uint32_t*>(RemovePropA(page, kRecentProperty));
    // The picker goes before its colour word.
    if (HWND picker = static_cast<HWND>(GetPropA(page, kPickerProperty)); picker && IsWindow(picker)) DestroyWindow(picker);
    delete static_cast<COLORREF*>(RemovePropA(page, kPickerWordProperty));
    // Only the properties go here. The context belongs to others, and cursors from LoadCursorA are
    // shared and must not be destroyed.
    for (const char* name : {kContextProperty, kPickerProperty, kFillCursor, kDeleteCursor, kSelectCursor})
        RemovePropA(page, name);
}

// A chip button: a plain click takes its colour; Shift (or the second kind of
// click) stores the selected colour into it or appends it; Ctrl deletes it.
void chipCommand(HWND page, int id, int code) {
    uint32_t* list = GetChipList(page);
    if (!list) return;
    const uint64_t chip = ChipOfButton(PositionerWhole(page, kChipScroll), id - kChipFirstButton);
    const bool exists = chip < ChipCount(list);
    if (code == kChipSecondClick || (code == BN_CLICKED && GetKeyState(VK_SHIFT) < 0)) {
        const uint32_t colour = GetSelectedSwatchColour(page) & 0xFFFFFF;
        // Storing at the index equal to the count appends. With 7 chips, a click on the button of
        // chip 12 therefore stores at 7, directly after the last chip, and leaves no gap.
        uint32_t* now = ChipListStore(list, exists ? uint32_t(chip) : ChipCount(list), colour);
        // The page takes the pointer the store returned in place of the old one; the local list
        // must not be used after this.
        SetPropA(page, kChipsProperty, now);
        writeFile(page);
    } else if (code == BN_CLICKED && GetKeyState(VK_CONTROL) < 0) {
        // The existence test comes first, so no index past the end reaches the deletion. When
        // nothing is deleted, neither the file nor the grid is touched.
        if (!exists || !ChipListDelete(list, uint32_t(chip))) return;
        writeFile(page);
    } else if (code == BN_CLICKED) {
        // Taking a colour leaves the chips as they are, so this path returns without redrawing the
        // grid.
        if (exists) SetSelectedSwatchColour(page, list[1 + chip], true);
        return;
    } else {
        return;
    }
    drawGrid(page);
}

void command(HWND page, int id, int code, HWND from) {
    switch (id) {
    case kColourResetColours:
        setSwatchButton(GetDlgItem(page, kColourForeground), 0x000000);
        setSwatchButton(GetDlgItem(page, kColourBackground), 0xFFFFFF);
        // The reset does not change which swatch is pressed, so the picker has to follow that
        // swatch's new colour.
        showInPicker(page, GetSelectedSwatchColour(page));
        return;
    case kColourSwitchColours: {
        // Both colours are read before either button is written; otherwise the second write would
        // copy back the colour just set.
        const uint32_t fore = GetForegroundSwatch(page), back = GetBackgroundSwatch(page);
        setSwatchButton(GetDlgItem(page, kColourForeground), back);
        setSwatchButton(GetDlgItem(page, kColourBackground), fore);
        showInPicker(page, GetSelectedSwatchColour(page));
        return;
    }
    case kColourForeground: case kColourBackground:
        // The picker gets the colour of the button that was clicked, which does not depend on its
        // pressed state being up to date already.
        if (code == BN_CLICKED) showInPicker(page, buttonColour(GetDlgItem(page, id)));
        return;
    case kColourPicker:
        if (code == kPickerChanged && from) {
            // The answer is read from the picker's message-result slot instead of the return
            // value, so no other message may be sent to the picker between these two lines.
            SendMessageA(from, kPickerColour, 0, 0);
            const uint32_t picked = uint32_t(GetWindowLongPtrA(from, DWLP_MSGRESULT)) & 0xFFFFFF;
            SetSelectedSwatchColour(page, picked, true);
        }
        return;
    case kColourResetChips:
        if (code != BN_CLICKED) return;
        // SetChipList copies the defaults, so they are freed here. When there are none, the chips
        // stay as they were.
        if (uint32_t* defaults = ChipListDefaults()) {
            SetChipList(page, defaults);
            ChipListFree(defaults);
        }
        return;
    case kColourMixerClear:
        if (code == BN_CLICKED) SendDlgItemMessageA(page, kColourMixer, kMixerClear, 0, 0);
        return;
    case kChipScroll:
        // No notification code is tested, because drawGrid reads the scroll position itself.
        drawGrid(page);
        return;
    default:
        if (id >= kColourFirstRecent && id <= kColourLastRecent && code == BN_CLICKED) {
            const uint32_t* row = recentOf(page);
            // Control 31737 gives 31737 - 31735 = 2, the third colour of the row. Recording it
            // again brings it to the front.
            if (row) SetSelectedSwatchColour(page, row[id - kColourFirstRecent], true);
        } else if (id >= kChipFirstButton && id <= kChipLastButton) {
            chipCommand(page, id, code);
        }
        return;
    }
}

// ---------------------------------------------------------------- mixing canvas

LRESULT CALLBACK mixerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        RECT c{};
        GetClientRect(w, &c);
        // Each side is at least 1, so a control with an empty client area still asks for a canvas
        // of valid size.
        PaintDriverTessel* d = NewPaintDriverWindow(c.right > 0 ? c.right : 1, c.bottom > 0 ? c.bottom : 1, nullptr,
                                                    nullptr, nullptr, w);
        SetPropA(w, kDriverProperty, d);
        return 0;
    }
    case WM_DESTROY: {
        // The property holds a PaintDriverTessel pointer as void*, so it is cast back to exactly
        // that type before it is converted to the base. Going straight to the base could give a
        // wrong address.
        auto* d = static_cast<PaintDriver*>(static_cast<PaintDriverTessel*>(RemovePropA(w, kDriverProperty)));
        DeletePaintDriver(&d);
        return 0;
    }
    case kMixerSetContext:
        PaintDriverSetContext(static_cast<PaintDriverTessel*>(GetPropA(w, kDriverProperty)),
                              reinterpret_cast<PaintContext*>(lp));
        return 0;
    case kMixerClear:
        if (auto* d = static_cast<PaintDriverTessel*>(GetPropA(w, kDriverProperty))) {
            // The selection is dropped first, so that the clear is not confined to a selected part
            // of the canvas.
            d->SelectNone();
            d->ClearSelectionArea();
        }
        return 0;
    case WM_ERASEBKGND:
        // A nonzero reply tells Windows the background is dealt with, so it is not erased before
        // painting.
        return 1;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

uint32_t GetForegroundSwatch(HWND page) {
    HWND b = page ? GetDlgItem(page, kColourForeground) : nullptr;
    // A page without the swatch button gives the same answer as no page at all.
    return b ? buttonColour(b) : 0xFFFFFFFFu;
}

uint32_t GetBackgroundSwatch(HWND page) {
    HWND b = page ? GetDlgItem(page, kColourBackground) : nullptr;
    return b ? buttonColour(b) : 0;
}

uint32_t GetSelectedSwatchColour(HWND page) {
    HWND b = page ? selectedSwatch(page) : nullptr;
    return b ? buttonColour(b) : 0;
}

void SetSelectedSwatchColour(HWND page, uint32_t colour, bool record) {
    if (!page) return;
    // Masked once here, so that the swatch, the picker and the recent row receive the same value.
    colour &= 0xFFFFFF;
    setSwatchButton(selectedSwatch(page), colour);
    showInPicker(page, colour);
    if (uint32_t* row = recentOf(page); record && row) {
        RecordRecentColour(row, colour);
        showRecent(page);
    }
}

void GetRecentColours(HWND page, uint32_t out[kRecentColours]) {
    const uint32_t* row = page ? recentOf(page) : nullptr;
    // Every element of the output is written; without a page or a row they are all 0.
    for (int32_t i = 0; i < kRecentColours; ++i) out[i] = row ? row[i] : 0;
}

// The pointer is borrowed: storing a chip or calling SetChipList replaces the list, so fetch it
// again afterwards.
uint32_t* GetChipList(HWND page) { return page ? static_cast<uint32_t*>(GetPropA(page, kChipsProperty)) : nullptr; }

void SetChipList(HWND page, const uint32_t* list) {
    if (!page || !list) return;
    // The copy is made before the old list is freed, so a caller may pass the page's own list.
    uint32_t* copy = ChipListCopy(list);
    if (!copy) return;  // no memory: the list stays as it was
    ChipListFree(static_cast<uint32_t*>(GetPropA(page, kChipsProperty)));
    SetPropA(page, kChipsProperty, copy);
    // The lower and upper ends of the scroll range are set before the position, so the range
    // already fits the new list when the position goes back to 0.
    SetPositionerWhole(page, kChipScroll, 0, 1);
    SetPositionerWhole(page, kChipScroll, ChipScrollMaximum(ChipCount(copy)), 2);
    SetPositionerWhole(page, kChipScroll, 0);
    drawGrid(page);
    writeFile(page);
}

// The store is not copied or owned, so it must outlive its use by the pages.
void SetColourPageChipsStore(ChipsFileStore* s) { gStore = s; }

// Needed before a page is created, since the setup in WM_INITDIALOG already sends messages to the
// canvas control.
bool RegisterColourMixerClass(HINSTANCE module) {
    return RegisterPageWindowClass(module, "COLORMixerWindow", mixerProc, nullptr);
}

INT_PTR CALLBACK ColourPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        initPage(page, reinterpret_cast<PaintContext*>(lp));
        return TRUE;
    case WM_COMMAND:
        command(page, LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
        // For a dialog procedure that returns TRUE, this slot holds the reply the sender sees,
        // here 1.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);
        return TRUE;
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP:
        // Passed on with lParam unchanged, so the parent receives coordinates relative to this
        // page.
        SendMessageA(GetParent(page), msg, wp, lp);
        return TRUE;
    case WM_DESTROY:
        destroyPage(page);
        return FALSE;
    }
    return FALSE;
}
