// The style buttons of the panel and the styles page, the attribute panel of
// the current element, the logo buttons, and the small button and menu
// helpers the engine's pages share.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "colour_access.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "edit/attribute_commands.h"
#include "edit/win32/editor_host_win32.h"
#include "edit_mode_switch.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "samples/font_menu_groups.h"
#include "samples/sample_rules.h"
#include "window/engine/charsets.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"
#include "window/engine/neighbour_hooks.h"
#include "window/strings.h"
#include "window/grab/layers_dialog.h"
#include "window/host/library_items.h"
#include "window/specs/size_page.h"
#include "window/specs/style_samples.h"
#include "window/specs/tab_stops.h"
#include "window/view/view_input.h"
#include "wrenmix_draw.h"

namespace {

// Keeps the style buttons and the panel's labels in step with the page's style slots. A change
// reaches EditRefreshStyleButtons as a bit mask; the marked slots are repainted in the panel and
// the styles page, then the windows showing the current element are refreshed. The current slot is
// not cached for this: it is read from the caret or the current graphic each time, depending on
// the editing mode. The static initialiser at the end enters these functions in the hook tables of
// the editor, the command handler and the font code.
enum : UINT { kSetProperty = 0x40E };
// These go out as the WPARAM of kSetProperty. A colour property is added to kColourBase, so
// property 5 is sent as 117 and property 15 as 127.
enum : WPARAM { kCaption = 369, kValue = 119, kColourBase = 112 };
// Slot n has button 1001 + n and bit n in the refresh masks. Slots 0 to 7 are shown as colour
// chips; from slot 8 on a stored style lies at index slot - 8.
enum : int { kFirstStyleButton = 1001, kSlots = 32, kChips = 8, kRefresh = 1215 };

int g_rememberedStyle = -1;

HWND panelWindow() { return static_cast<HWND>(CgHostCommands().panel); }

// A style is selected in the styles page: one of its style buttons is checked.
bool styleSelectedIn(HWND dialog) {
    for (int id = kFirstStyleButton; id < kFirstStyleButton + 32; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return true;
    return false;
}
// Mode bits 1 and 2 both count as text and bit 4 as drawing. With none of the three set there is
// no current element, and no slot is repainted.
bool textModes() { return (EditGetMode() & 3) != 0; }
bool drawMode() { return (EditGetMode() & 4) != 0; }
bool elementMode() { return (EditGetMode() & 7) != 0; }

void refresh(void* window) {
    // Null and already destroyed windows are skipped, so callers can pass the handles they keep
    // without testing them.
    if (window && IsWindow(static_cast<HWND>(window))) SendMessageA(static_cast<HWND>(window), WM_COMMAND, kRefresh, 0);
}

// The slot of the current element: the caret character's style in text
// modes, the current graphic's draw style - 1 in draw mode; -1 for none.
int currentSlot(LAYOUT_REC* page) {
    if (!page) return -1;
    if (textModes()) {
        TE_RECORD* te = EditGetCaretTE(page);
        return te ? TxCGroup(te) : -1;
    }
    if (drawMode()) {
        GE_RECORD* ge = LayoutCurGE(page);
        // gCode counts from 1, so code 1 is slot 0 and code 0 gives -1, no slot. Codes above 32
        // give slots past 31, which have no style button; callers must expect them.
        return ge ? int(ge->gCode) - 1 : -1;
    }
    return -1;
}

// The slot indexes the page's colour tables directly. paintSlot calls this for slots below kChips.
void postChipColours(HWND button, LAYOUT_REC* page, int slot) {
    RGBX fill{0, 0, 0, 0};
    if (textModes()) fill = page->TEColor[0][0][slot];
    else if (drawMode()) fill = page->GEColor[0][0][slot];
    ButtonSetColor(button, fill.r, fill.g, fill.b, 5);
    // The x part is turned round into a grey level for property 15: x 0 gives 255, x 200 gives 55.
    const int key = 255 - fill.x;
    ButtonSetColor(button, key, key, key, 15);
}

void paintSlot(LAYOUT_REC* page, int slot) {
    const int id = kFirstStyleButton + slot;
    HWND styles = static_cast<HWND>(StylesPageWindow());
    // A hidden styles page repaints once when it is shown again.
    if (styles && StylesPageVisible() <= 0) {
        // The value -1 records that owed repaint. Dropping the local handle then limits the loop
        // below to the panel.
        StylesPageVisible() = -1;
        styles = nullptr;
    }
    HWND owners[2] = {panelWindow(), styles};
    for (HWND owner : owners) {
        if (!owner) continue;
        HWND button = GetDlgItem(owner, id);
        if (!button) continue;
        if (slot < kChips) {
            postChipColours(button, page, slot);
        } else {
            // The renderer takes the size by pointer, and StyleButtonSize fills it in before the
            // call.
            int32_t size = 0;
            StyleButtonSize(1, &size);
            StyleRenderSampleText(owner, kFirstStyleButton, slot, nullptr, &size, 0, 0);
        }
    }
    // The handle is fetched again because the local one may have been dropped above. This pass
    // draws the sample at size kind 2 and adds a caption, for slots from 8 on while a style button
    // is checked.
    HWND dialog = static_cast<HWND>(StylesPageWindow());
    if (slot >= kChips && dialog && styleSelectedIn(dialog)) {
        if (HWND button = GetDlgItem(dialog, id)) {
            int32_t size = 0;
            StyleButtonSize(2, &size);
            StyleRenderSampleText(dialog, kFirstStyleButton, slot, nullptr, &size, 0, 0);
            char caption[32];
            // Text and draw styles have separate masks of free slots, so the editing mode decides
            // which one describes this button.
            const uint32_t freeMask = textModes() ? page->_freeStylesTE : page->_freeStylesGE;
            // Slot 9 gives "10", followed by the marker when bit 9 of the mask is set. snprintf
            // cuts a long marker to fit the 32 bytes.
            std::snprintf(caption, sizeof caption, "%d%s", slot + 1, (freeMask >> slot) & 1 ? FreeSlotMarker() : "");
            ButtonSetTexts(button, caption, slot + 1, 0);
        }
    }
}

bool sameColours(const COLOR_RECORD& a, const COLOR_RECORD& b) {
    // Equality covers these four arrays alone. Other members of COLOR_RECORD can differ without
    // the slot counting as changed.
    return std::memcmp(a.CRColor, b.CRColor, sizeof a.CRColor) == 0 &&
           std::memcmp(a.CRWhere, b.CRWhere, sizeof a.CRWhere) == 0 &&
           std::memcmp(a.CRTMapIndex, b.CRTMapIndex, sizeof a.CRTMapIndex) == 0 &&
           std::memcmp(a.CRCAngle, b.CRCAngle, sizeof a.CRCAngle) == 0;
}

// The text slot's stored style against the caret element's own.
bool textSlotChanged(LAYOUT_REC* page, TE_RECORD* te, int slot) {
    COLOR_RECORD stored{}, own{};
    ColorRecordFromTextSlot(page, &stored, slot, 7);
    // An element without a colour record of its own is taken to use the slot's colours, so own
    // becomes a copy of stored and the colour test finds no difference.
    if (COLOR_RECORD* cr = LayoutGetTEColorRecord(page, te)) own = *cr;
    else own = stored;
    if (!sameColours(stored, own)) return true;
    // The lowest 8 slots are settled by their colours. Leaving here also keeps the index slot - 8
    // from going negative.
    if (slot < 8) return false;
    const TE_RECORD& s = page->textStyle[slot - 8];
    // Of txFlags just italic, bold and underline are compared; the other flag bits may differ
    // without marking the style as changed.
    if (s.txFont != te->txFont || s.txHeight != te->txHeight || s.txWidth != te->txWidth ||
        s.txShadow != te->txShadow || s.txShdwType != te->txShdwType || s.txShdwDir != te->txShdwDir ||
        s.txEdge != te->txEdge || s.txEdgeType != te->txEdgeType || s.txKern != te->txKern ||
        s.txSlant != te->txSlant || s.txLeading != te->txLeading ||
        (s.txFlags & (TX_ITALIC | TX_HQBOLD | TX_UNDERLINE)) != (te->txFlags & (TX_ITALIC | TX_HQBOLD | TX_UNDERLINE)))
        return true;
    // The style records count as well: one present and the other absent is a change, both absent
    // is none, and two present ones are compared byte by byte.
    const uint8_t* a = LayoutGetStyleRec(page, &page->textStyle[slot - 8], nullptr);
    const uint8_t* b = LayoutGetStyleRec(page, te, nullptr);
    if (!a != !b) return true;
    return a && b && std::memcmp(a, b, STYLE_REC_BYTES) != 0;
}

// The slot must not exceed 31, which AttributePanelRefresh checks before calling. From slot 8 on
// the bevel and shadow fields are compared too, slot 12 against drawStyle[4].
bool drawSlotChanged(LAYOUT_REC* page, GE_RECORD* ge, int slot) {
    COLOR_RECORD stored{}, own{};
    ColorRecordFromDrawSlot(page, &stored, slot);
    if (COLOR_RECORD* cr = LayoutGetGEColorRecord(page, ge)) own = *cr;
    else own = stored;
    if (!sameColours(stored, own)) return true;
    if (slot < 8) return false;
    const GE_RECORD& s = page->drawStyle[slot - 8];
    return s.gBevl != ge->gBevl || s.gBevlType != ge->gBevlType || s.gShdw != ge->gShdw ||
           s.gShdwType != ge->gShdwType || s.gShdwDir != ge->gShdwDir;
}

void swatch(HWND panel, int id, const RGBX& c) {
    if (HWND b = GetDlgItem(panel, id)) {
        // A swatch gets the same pair of colours as a chip button: the plain colour as property 5
        // and the inverted x part as property 15.
        ButtonSetColor(b, c.r, c.g, c.b, 5);
        const int key = 255 - c.x;
        ButtonSetColor(b, key, key, key, 15);
    }
}

}  // namespace

StyleDependentWindows& CgStyleWindows() {
    // The record starts zeroed, so a window that has not been entered reads as null and its
    // refresh is skipped.
    static StyleDependentWindows w{};
    return w;
}

int32_t* StyleButtonSize(int kind, int32_t* size) {
    // Either double-byte mode or small panel buttons is enough to choose the reduced size. The
    // result is written through size, which must not be null.
    const bool reduced = CgSwitches().dbcsMode || CgPanelSmallButtons();
    *size = StyleButtonSizeFor(kind, reduced, false);
    return size;
}

const char* FreeSlotMarker() {
    // The buffer is static and loaded on the first call, so the returned pointer stays valid. It
    // is shared, and callers must not write to it.
    static char text[CG_STRING_BYTES];
    static bool loaded = false;
    if (!loaded) {
        CgLoadString(nullptr, 556, text);
        loaded = true;
    }
    return text;
}

void ButtonSetColor(void* button, int red, int green, int blue, int property) {
    if (!button) return;
    const uint8_t* g = WrenDisplayGamma();
    // The gamma data is three tables of 256 bytes in the order red, green, blue, so green 10 is
    // read from g[266]. Without it values pass through unchanged, and the mask keeps either path
    // within 0 to 255.
    auto at = [g](int table, int v) { return g ? int(g[table * 256 + (v & 255)]) : (v & 255); };
    uint32_t colour = uint32_t(at(0, red)) | uint32_t(at(1, green)) << 8 | uint32_t(at(2, blue)) << 16;
    const int wparam = kColourBase + property;
    // 127 is property 15, whose top byte carries 0x3F beside the 24 colour bits.
    if (wparam == 127) colour |= 0x3F000000u;
    // The colour travels inside the LPARAM, so it can be posted without waiting. ButtonSetTexts
    // passes pointers, often to a caller's local buffer, and has to send instead.
    PostMessageA(static_cast<HWND>(button), kSetProperty, WPARAM(wparam), LPARAM(colour));
}

void ButtonSetTexts(void* button, const char* text, int32_t value, int clear) {
    HWND b = static_cast<HWND>(button);
    if (!b) return;
    // The blank goes out before the new value and text, so the old caption is replaced first. A
    // null text ends as an empty caption.
    if (clear) SendMessageA(b, kSetProperty, kCaption, LPARAM(" "));
    SendMessageA(b, kSetProperty, kValue, LPARAM(value));
    SendMessageA(b, kSetProperty, kCaption, LPARAM(text ? text : ""));
}

void MenuAppendNumbers(void* menu, int, int firstCommand, const int32_t* numbers) {
    HMENU m = static_cast<HMENU>(menu);
    if (!m) return;
    const int perColumn = CgPanelSmallButtons() ? 39 : 35;
    const int n = MenuNumberCount(numbers);
    for (int i = 0; i < n; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", int(numbers[i]));
        // The command id follows the place in the list, not the number shown: with firstCommand
        // 100 and the numbers 8, 12 and 16, the item 16 sends 102.
        AppendMenuA(m, MF_STRING | (MenuNumberBreaks(i, perColumn) ? MF_MENUBARBREAK : 0), UINT_PTR(firstCommand + i),
                    text);
    }
}

intptr_t CgRunDialog(void** outWindow, void* parent, const char* templateName,
                     intptr_t (*procedure)(void*, uint32_t, uintptr_t, intptr_t), intptr_t parameter) {
    HINSTANCE module = static_cast<HINSTANCE>(CgModuleInstance());
    auto proc = reinterpret_cast<DLGPROC>(procedure);
    // The procedure is asked first, with a null window and command 2999, whether it runs modeless.
    // If it answers 1 and there is a place for the handle, the dialog is created and 0 returned at
    // once. Procedures used with outWindow must therefore cope with that call. Otherwise the
    // dialog runs modally and its result is returned.
    if (outWindow && procedure && procedure(nullptr, WM_COMMAND, 2999, 0) == 1) {
        *outWindow = CreateDialogParamA(module, templateName, static_cast<HWND>(parent), proc, parameter);
        return 0;
    }
    return DialogBoxParamA(module, templateName, static_cast<HWND>(parent), proc, parameter);
}

void RefreshLayerWindows() {
    refresh(LayersDialogVisible());
}

void EditRefreshStyleButtons(uint32_t mask, int full) {
    if (!CgHostCommands().activeFlag) return;
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) return;
    // The background page is refreshed when no element is being edited, and also when all slots
    // are asked for. It comes before the mode test below, which would otherwise cut it off.
    if (!elementMode() || mask == 0xFFFFFFFFu) refresh(CgStyleWindows().backgroundSpecs);
    if (!elementMode()) return;
    const int current = currentSlot(page);
    // Without a current element this mask acts as a reset and paints nothing. With one it is plain
    // bit 31 and repaints slot 31.
    if (mask == 0x80000000u && current < 0) {
        g_rememberedStyle = -1;
        return;
    }
    // Mask 0x105 repaints slots 0, 2 and 8. Mask 0 repaints none but still goes on to the windows
    // below.
    for (int s = 0; s < kSlots; ++s)
        if ((mask >> s) & 1) paintSlot(page, s);
    if (current < 0) return;
    g_rememberedStyle = current;
    // AttributeWindowsRefresh refreshes the panel itself, so the two branches do not overlap. The
    // short one leaves out the colour windows and the size page, and does nothing in panel-only
    // operation.
    if (full) {
        AttributeWindowsRefresh();
    } else if (!CgEngine().panelOnly) {
        AttributePanelRefresh();
        if (StylesPageWindow()) refresh(StylesPageWindow());
    }
}

void AttributePanelRefresh() {
    LAYOUT_REC* page = CgCurrentLayout();
    HWND panel = panelWindow();
    // currentSlot gives -1 for a null page, so the test below covers page too, which the rest uses
    // unchecked.
    const int slot = currentSlot(page);
    if (!panel || slot < 0) return;
    char caption[48];
    std::snprintf(caption, sizeof caption, "%d", slot + 1);
    if (textModes()) {
        TE_RECORD* te = EditGetCaretTE(page);
        if (!te) return;
        // The free marker is tested before the plus, so a free slot does not show both. Slot 4
        // reads "5", "5" with the marker, or "5+" when the caret's element differs from the stored
        // style. The append limit of 40 leaves 8 of the 48 bytes for the number and the
        // terminator.
        if ((page->_freeStylesTE >> slot) & 1) std::strncat(caption, FreeSlotMarker(), sizeof caption - 8);
        else if (textSlotChanged(page, te, slot)) std::strcat(caption, "+");
    } else {
        GE_RECORD* ge = LayoutCurGE(page);
        if (!ge) return;
        char text[CG_STRING_BYTES];
        // Slots past 31 have no number to show and get a loaded name, with a string of its own for
        // slot 62. Testing this first also keeps the mask shift and the stored-style index of the
        // next branches in range.
        if (slot > 31) {
            std::snprintf(caption, sizeof caption, "%s", CgLoadString(nullptr, slot == 62 ? 2816 : 2817, text));
        } else if ((page->_freeStylesGE >> slot) & 1) {
            std::strncat(caption, FreeSlotMarker(), sizeof caption - 8);
        } else if (drawSlotChanged(page, ge, slot)) {
            std::strcat(caption, "+");
        }
    }
    HWND label = GetDlgItem(panel, 1040);
    if (label) {
        ButtonSetTexts(label, caption, slot + 1, 0);
        // Samples exist for the 32 slots; a graphic beyond them keeps the name alone.
        if (slot <= 31) {
            int32_t size = 0;
            StyleButtonSize(textModes() ? 1 : 2, &size);
            StyleRenderSampleText(label, -1, slot, nullptr, &size, 0, 0);
        }
    }
    char text[160];
    if (textModes()) {
        TE_RECORD* te = EditGetCaretTE(page);
        char name[128] = "";
        // A negative result of the font lookup is raised to index 0, so the label still gets a
        // name for a font code that is not found.
        FontGetDisplayName(std::max(FontLookupIndex(page, nullptr, te->txFont), 0), 0, name);
        std::snprintf(text, sizeof text, "%d %s", int(te->txHeight), name);
        ButtonSetTexts(GetDlgItem(panel, 1041), text, te->txHeight, 0);
        COLOR_RECORD cr{};
        // The element's own colours win; the slot's are read when it has none. The draw branch
        // below follows the same rule.
        if (COLOR_RECORD* own = LayoutGetTEColorRecord(page, te)) cr = *own;
        else ColorRecordFromTextSlot(page, &cr, slot, 7);
        // The control ids run against the parts: part 0 goes to 1044, part 1 to 1043 and part 2 to
        // 1042.
        swatch(panel, 1044, cr.CRColor[0][0]);
        swatch(panel, 1043, cr.CRColor[0][1]);
        swatch(panel, 1042, cr.CRColor[0][2]);
    } else {
        GE_RECORD* ge = LayoutCurGE(page);
        const char* kind = "";
        // The search does not stop at a match, so the last entry of a kind gives the name. With no
        // match the text ends after the size.
        for (int i = 0; i < EDIT_SHAPE_COUNT; ++i)
            if (EditShapeList()[i].kind == GePrimitive(ge)) kind = EditShapeList()[i].name;
        std::snprintf(text, sizeof text, "%d x %d %s", int(ge->gSize[0]), int(ge->gSize[1]), kind ? kind : "");
        ButtonSetTexts(GetDlgItem(panel, 1041), text, ge->gSize[0], 0);
        COLOR_RECORD cr{};
        // For a graphic without its own record the slot is folded into 0 to 31 before the lookup,
        // so slot 62 reads the colours of slot 30.
        if (COLOR_RECORD* own = LayoutGetGEColorRecord(page, ge)) cr = *own;
        else ColorRecordFromDrawSlot(page, &cr, slot & 31);
        // Draw colours 3, 4 and 5: the face, edge and shadow parts.
        swatch(panel, 1044, cr.CRColor[0][0]);
        swatch(panel, 1043, cr.CRColor[0][1]);
        swatch(panel, 1042, cr.CRColor[0][2]);
    }
}

void AttributeWindowsRefresh() {
    LAYOUT_REC* page = CgCurrentLayout();
    // The panel and the table need a current element and are left out in panel-only operation. The
    // windows further down are refreshed in either case.
    if (!CgEngine().panelOnly && elementMode()) {
        AttributePanelRefresh();
        if (textModes() && page)
            if (auto f = EditModeSwitchHooksGet().newsEditShowTable)
                if (TE_RECORD* te = EditGetCaretTE(page)) f(LayoutGetNewseditIndex(page, te), 0);
    }
    StyleDependentWindows& w = CgStyleWindows();
    refresh(w.colourPage);
    // One of the two gets the message: the colour edit window when it is there, else the styles
    // page.
    refresh(w.colourEdit ? w.colourEdit : StylesPageWindow());
    TypeSpecsRefreshPages();
    // A result of 0 means the keyboard stays as it is. A null page is caught inside the call.
    if (const uint32_t layout = AttributeKeyboardLayout(page))
        ActivateKeyboardLayout(reinterpret_cast<HKL>(uintptr_t(layout)), 0);
}

uint32_t AttributeKeyboardLayout(LAYOUT_REC* page) {
    // The keyboard switching of "EnableMultipleLanguages": the code page of the
    // caret's font, in both halves of the layout id.
    if (!page || !CgSettings().enableMultipleLanguages || !textModes()) return 0;
    const TE_RECORD* te = EditGetCaretTE(page);
    if (!te) return 0;
    const uint32_t flags = FontCodeToCharsetFlags(LayoutGetWorkBlock(page), te->txFont);
    // The code page lies in bits 8 to 23: flags 0x0004E400 give 0x04E4, and the returned id is
    // 0x04E404E4.
    const uint32_t codePage = (flags >> 8) & 0xFFFF;
    if (!flags || flags == 0x1040000u || !codePage) return 0;  // a global code, or the default slot
    return codePage << 16 | codePage;
}

void LogoButtonsRefresh() {
    StyleDependentWindows& w = CgStyleWindows();
    if (w.logoWindow)
        for (int i = 0; i < 36; ++i)
            if (HWND b = GetDlgItem(static_cast<HWND>(w.logoWindow), 1051 + i)) LibraryShowItemName(b, LIBRARY_LOGOS, i);
    if (w.backgroundSpecs)
        if (HWND tip = GetDlgItem(static_cast<HWND>(w.backgroundSpecs), 1338)) {
            char text[CG_STRING_BYTES];
            const char* name = CgHostCommands().backgroundName;
            // Sent rather than posted, because the text for an empty name sits in a local buffer.
            SendMessageA(tip, kSetProperty, 464, LPARAM(name[0] ? name : CgLoadString(nullptr, 2818, text)));
        }
}

namespace {

// The refreshes other parts of the engine reach through their hook tables.
// The editing engine passes masks; the command handler a slot (-1: all, 0:
// none, only the attribute windows).
void refreshStyleButtonsSigned(int mask, int full) { EditRefreshStyleButtons(uint32_t(mask), full); }
void refreshStyleButtonsOfSlot(int which, int full) {
    // A slot of 3 becomes mask 8. Slot 31 becomes 0x80000000, which EditRefreshStyleButtons takes
    // as a reset when there is no current element.
    EditRefreshStyleButtons(which < 0 ? 0xFFFFFFFFu : which == 0 ? 0u : 1u << (which & 31), full);
}
void renderSample(void* control, int style) {
    int32_t size = 0;
    StyleButtonSize(textModes() ? 1 : 2, &size);
    StyleRenderSampleText(control, -1, style, nullptr, &size, 0, 0);
}

// The layout list's notifications (command 1221); the other dialog commands go
// on to the handler that was there before.
intptr_t (*g_otherDialogCommand)(LAYOUT_REC*, void*, uint32_t, uint32_t, intptr_t) = nullptr;
intptr_t dialogCommand(LAYOUT_REC* page, void* window, uint32_t id, uint32_t code, intptr_t lParam) {
    if (id == 1221) {
        CgLayoutDialog(window, page, int(code));
        return 1;
    }
    return g_otherDialogCommand ? g_otherDialogCommand(page, window, id, code, lParam) : 1;
}

}  // namespace

namespace {

void (*g_otherAttributeRefresh)() = nullptr;

void refreshAttributeWindowsChained() {
    // The earlier entry runs first, so its windows are refreshed before the panel and pages here.
    if (g_otherAttributeRefresh) g_otherAttributeRefresh();
    AttributeWindowsRefresh();
}

// The scrap book's picture of a style slot: the engine's own sample of the slot
// (the look the style buttons show) as a packed 32-bit DIB in a movable block.
void* scrapBookSample(LAYOUT_REC*, int slot, int) {
    // The thumbnail target is a number in the place of a window handle and makes the renderer
    // return an image. This function owns that image and frees it before returning.
    auto* sample = static_cast<WrenImage*>(
        StyleRenderSampleText(reinterpret_cast<void*>(SAMPLE_TARGET_THUMBNAIL), -1, slot, nullptr, nullptr, 0, 1));
    if (!sample) return nullptr;
    HGLOBAL block = nullptr;
    WrenLockInfo lock{};
    if (WrenImageLock(&lock, sample, nullptr)) {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = lock.width;
        h.biHeight = -lock.height;  // the image's rows run top down
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        const size_t row = size_t(lock.width) * 4;
        // An empty image or a failed allocation leaves block null. The image is still unlocked and
        // freed, and the caller gets null.
        block = lock.width > 0 && lock.height > 0 ? GlobalAlloc(GMEM_MOVEABLE, sizeof h + row * size_t(lock.height)) : nullptr;
        if (auto* to = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr) {
            std::memcpy(to, &h, sizeof h);
            // Rows are copied one at a time because the image's stride may exceed the row length,
            // while the DIB is packed: a row 10 pixels wide takes 40 bytes.
            for (int y = 0; y < lock.height; ++y)
                std::memcpy(to + sizeof h + row * size_t(y), lock.base + size_t(lock.stride) * size_t(y), row);
            GlobalUnlock(block);
        }
        WrenImageUnlock(&lock);
    }
    WrenImageFree(sample);
    return block;
}

// The panel's style display (the style label 1040) while a style slot is pending:
// the pending slot's number and sample when on, no style when off, so that the
// caret's blink makes it blink.
void showPendingStyle(int on) {
    HWND panel = panelWindow();
    HWND label = panel ? GetDlgItem(panel, 1040) : nullptr;
    // Button commands 2001 to 2032 stand for slots 0 to 31. Other values mean that no style is
    // pending, and the label is left alone.
    const int slot = CgEditorState().currentStyleButton - 2001;
    if (!label || slot < 0 || slot > 31) return;
    if (!on) {
        ButtonSetTexts(label, " ", 0, 1);
        return;
    }
    char caption[16];
    std::snprintf(caption, sizeof caption, "%d", slot + 1);
    ButtonSetTexts(label, caption, slot + 1, 0);
    int32_t size = 0;
    StyleButtonSize(1, &size);
    StyleRenderSampleText(label, -1, slot, nullptr, &size, 0, 0);
}

}  // namespace

// This runs at static initialisation and may run again later. Plain entries are simply written
// again; the chained ones need the guards below.
void StyleButtonsInstallHooks() {
    EditSetStyleSampleRenderer(scrapBookSample);
    ViewEditHandlersGet().showPendingStyle = showPendingStyle;
    EditModeSwitchHooks& m = EditModeSwitchHooksGet();
    m.refreshStyleButtons = refreshStyleButtonsSigned;
    m.attributeWindowsRefresh = AttributeWindowsRefresh;
    m.logoButtonsRefresh = LogoButtonsRefresh;
    m.refreshLayerWindows = RefreshLayerWindows;
    m.layoutListSelectCurrent = LayoutListSelectCurrent;
    CommandSeams& s = CgCommandSeams();
    s.refreshStyleButtons = refreshStyleButtonsOfSlot;
    s.refreshLayerWindows = RefreshLayerWindows;
    // Saving our own entry as the earlier one would make the refresh call itself without end.
    if (s.refreshAttributeWindows != refreshAttributeWindowsChained) {
        // Chained: the size page adds its own refresh, in either start-up order.
        g_otherAttributeRefresh = s.refreshAttributeWindows;
        s.refreshAttributeWindows = refreshAttributeWindowsChained;
    }
    s.refreshLogoButtons = LogoButtonsRefresh;
    s.selectLayoutInLists = LayoutListSelectCurrent;
    // Chained once: installed again at engine start, it must not wrap an entry
    // that already leads back to it.
    static bool chained = false;
    if (!chained) {
        chained = true;
        if (s.dialogCommand != dialogCommand) g_otherDialogCommand = s.dialogCommand;
        s.dialogCommand = dialogCommand;
    } else if (!s.dialogCommand) {
        // On a later run a handler already in place is kept, since it may lead here. The seam is
        // filled again just when it is empty.
        s.dialogCommand = dialogCommand;
    }
    EngineNeighbourHooks& n = CgNeighbourHooks();
    n.refreshStyleButtons = EditRefreshStyleButtons;
    n.renderSampleText = renderSample;
    // The font browser's rows: the button itself as target, a plain sample.
    FontBrowserHooksGet().renderSample = [](void* button, LAYOUT_REC*, int slot, const char* text, int scale,
                                            int16_t fontCode) {
        // The renderer wants the size by pointer, so the scale is copied into a local that lasts
        // for the call.
        const int32_t height = scale;
        StyleRenderSampleText(button, -1, slot, text, &height, fontCode, 0);
    };
    CgEngineHooks().closeSampleCache = SampleCacheClose;
    // The module and host window are read when the cache opens, not at installation, which first
    // happens before the host window can be relied on.
    FontTableCaches().fontCacheOpen = [](int32_t records) {
        FontCacheOpen(CgModuleInstance(), CgEngine().hostMainWindow, records);
    };
    FontTableCaches().sampleCacheOpen = [] { SampleCacheOpen(CgModuleInstance(), CgEngine().hostMainWindow); };
}

namespace {
// The comma expression runs the installation while statics are initialised; the constant exists to
// give that call a place.
const bool g_installed = (StyleButtonsInstallHooks(), true);
}  // namespace
