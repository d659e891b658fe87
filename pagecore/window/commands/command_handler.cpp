// The engine's command handler: every menu item, accelerator key, panel button
// and host command reaches the page here. The editing engine's handlers are
// offered each id first; ids of no table go on to the host commands.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "data_sources.h"
#include "default_page.h"
#include "edit/attribute_commands.h"
#include "edit/centre_text.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_redraw_text_style_users.h"
#include "edit/style_transfer.h"
#include "edit/spell_check.h"
#include "edit/text_entry_input.h"
#include "edit/win32/clipboard_win32.h"
#include "edit_text.h"
#include "edit_update.h"
#include "editor_host.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "jrx32.h"
#include "layout_file.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "page_render.h"
#include "redraw_queue.h"
#include "row_store.h"
#include "sources/win32/data_sources_win32.h"
#include "text_model.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "vlmhive.h"
#include "window/grab/grab_maps_hooks.h"
#include "window/commands/commands.h"
#include "window/playout/effect_tabs.h"
#include "window/engine_state.h"
#include "window/playout/event_type.h"
#include "window/host/host_commands.h"
#include "window/host/host_exchange.h"
#include "window/playout/playout.h"
#include "window/strings.h"
#include "window/specs/style_samples.h"
#include "window/view/view_update.h"
#include "wrenmix_draw.h"

// The source stays set for the length of one registry call: browse and addToRegistry write it
// before the call and put TRANSFER_PAGE_KIND back after it.
int32_t& CgTransferSource();

namespace {

// The editing engine's handlers, in the seams tests may replace.
int offerAttributeCommand(LAYOUT_REC* page, void* window, uint32_t id, uint32_t code) {
    return EditOfferAttributeCommand(int(id), code, page, window);
}
// The record arrives as the lParam of command 1422, so what the sender passes there must be the
// address of a PanelKeyMessage.
int panelKey(LAYOUT_REC* page, intptr_t keyRecord) {
    EditHandlePanelKey(reinterpret_cast<const PanelKeyMessage*>(keyRecord), page);
    return 1;
}
void putSelection(void*, LAYOUT_REC* page) { ClipboardPutSelection(page); }
// The engine's counter is signed and the checkers take it unsigned, so the same variable is passed
// on through a cast and their changes reach the caller. Ids 371 and 372 work on the given page;
// 373 gets neither the page nor the window.
void spellCheckLayers(void* window, LAYOUT_REC* page, uint32_t id, int32_t* counter) {
    auto* state = reinterpret_cast<uint32_t*>(counter);
    if (id == 371) SpellCheckLayer(window, page, state);
    else if (id == 372) SpellCheckLayout(window, page, state);
    else if (id == 373) CgSpellCheckAllPages(0, 0, state);  // every page of the host's job, one walk step each
}
// Declared ahead of its body because the start-up code below stores its address.
int32_t templateChosen(int32_t kind, int32_t number, void* data, int32_t size);
void applyStyleSlot(LAYOUT_REC* page, void* window, int button, int notification, int how) {
    EditApplyStyleSlot(page, window, button, uint32_t(notification), how);
}

// Zero before any start-up code runs; each part of the engine fills its own
// entries at start-up, in whatever order the parts start.
CommandSeams g_seams{};
// Entries are assigned one by one, not as a whole struct, so entries another part has already
// filled survive. Those not set here, such as fileCommand or showOverlay, may still be null and
// are tested before each call in this code.
const bool g_seamsFilled = [] {
    g_seams.attributeCommand = offerAttributeCommand;
    g_seams.panelKey = panelKey;
    g_seams.putSelectionOnClipboard = putSelection;
    g_seams.spellCheck = spellCheckLayers;
    g_seams.applyStyleSlot = applyStyleSlot;
    g_seams.queryContext = CgQueryContext;
    g_seams.templateSelect = templateChosen;
    return true;
}();
// Shared through CgCommandState: the style slot commands read styleSlot from it, and pageStartUp
// leaves the starting CRC and the ready flag in it.
CommandState g_commands;

enum : uint32_t { BOX_OK_CANCEL = 0x30000001u };
// Values for CgTransferSource. They are numbered apart from the registry kinds below: a style is 2
// here and 14 there.
enum : int { TRANSFER_PAGE_KIND = 1, TRANSFER_STYLES = 2, TRANSFER_NEWS = 3 };
enum : int { PAGE_KIND = 1, NEWS_KIND = 5, STYLE_KIND = 14 };
// Sent to the specs tab window with the zero-based page number as wParam; ids 2892 to 2899 select
// pages 0 to 7.
constexpr UINT kSpecsSelectPage = 0x464;

using Bracket = EditUpdateScope;
constexpr size_t kStyleBlockHead = 20;

// The registry browser's choice (1227 a template page, 1496 a text or draw
// style): loaded over the current page. A style block is the registry's: its
// 20-byte head, the style transfer record, the sample's rows.
int32_t templateChosen(int32_t kind, int32_t number, void* data, int32_t size) {
    LAYOUT_REC* page = CgCurrentLayout();
    // Turning away sizes of zero and below here is what makes the casts to size_t further down
    // valid; a negative size would become a huge one and pass the length test.
    if (!page || !data || size <= 0) return 0;
    if (kind == PAGE_KIND) return LayoutListLoadTemplate(page, number, data, size);
    // The block must hold the head and a whole transfer record, so the record can be read without
    // running past the end. Rows after it are optional, and a shorter block is refused with 0.
    if (kind != STYLE_KIND || size_t(size) < kStyleBlockHead + sizeof(StyleTransferRecord)) return 0;
    Bracket b(1);
    // The head is left out of both the pointer and the length, so a 100-byte block is handed on as
    // 80 bytes starting at the transfer record.
    return EditPutStyleTransferRecord(page, EditGetStyleTransferSlot(), static_cast<uint8_t*>(data) + kStyleBlockHead,
                                      size_t(size) - kStyleBlockHead);
}

// The mode is a set of bits: 1 is the text cursor, 2 is text in graphic mode and 4 is objects.
// textMode covers the first two, so mode 2 makes textMode and textInGraphicMode true and
// objectMode false. Mode 8, which background sets, makes all four tests below false.
uint8_t mode() { return EditGetMode(); }
bool textMode() { return (mode() & 3) != 0; }
bool textCursorMode() { return (mode() & 1) != 0; }
bool textInGraphicMode() { return (mode() & 2) != 0; }
bool objectMode() { return (mode() & 4) != 0; }

void refreshStyleButtons(int which) {
    if (g_seams.refreshStyleButtons) g_seams.refreshStyleButtons(which, 1);
}
void refreshLayerWindows() {
    if (g_seams.refreshLayerWindows) g_seams.refreshLayerWindows();
}
void refreshAttributeWindows() {
    if (g_seams.refreshAttributeWindows) g_seams.refreshAttributeWindows();
}
void selectLayoutInLists(int refill) {
    if (g_seams.selectLayoutInLists) g_seams.selectLayoutInLists(refill);
}
void showTypeSpecs(int show) {
    if (g_seams.showTypeSpecs) g_seams.showTypeSpecs(show);
}

// Gives back the message box's own result; callers go on at 1 and treat every other answer as a
// refusal.
int ask(uint32_t stringId, const char* title) {
    char text[CG_STRING_BYTES];
    CgLoadString(nullptr, stringId, text);
    return TundraMessageBox(CgEngine().hostMainWindow, BOX_OK_CANCEL, 30000, title, text);
}

// The primitive is the low four bits of gPrimitive, so 0x2E counts as 14 and holds text. A null
// element counts as primitive 0 and gives false.
bool holdsText(const GE_RECORD* ge) {
    const int primitive = ge ? ge->gPrimitive & 0x0F : 0;
    return primitive == 13 || primitive == 14;
}

// Needed after code has changed xLayer or an element index directly: the current text and graphic
// elements are separate state, and would otherwise still be those of the old position.
void reloadCurrentElements(LAYOUT_REC* page) {
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    LayoutSetCurGE(page, LayoutGetCurrentGE(page));
}

// Leaves object mode alone, as there is no text selection to clear there.
void collapse(LAYOUT_REC* page) {
    if (textMode()) EditSetTextSelection(page, 0, 0, SEL_CLEAR);
}

// ---- dialog and window commands ----

void dropDown(int control) {
    HWND panel = static_cast<HWND>(CgEngine().controlWindow);
    HWND combo = panel ? GetDlgItem(panel, control) : nullptr;
    if (!combo) return;
    SendMessageA(combo, CB_SETEXTENDEDUI, TRUE, 0);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageA(combo, CB_SETEXTENDEDUI, TRUE, 0);
    // The focus goes to the combo so that the arrow keys move in the opened list.
    SetFocus(combo);
}

void showFontFaces() {
    EngineSettingsState& s = CgSettingsState();
    // The setting flips in memory first, so it takes effect for this run even when the settings
    // file can't be opened.
    s.showFontFaces = s.showFontFaces ? 0 : 1;
    if (intptr_t h = TundraSettingsOpen("velmor.ini", "CG")) {
        TundraSettingsPutInt(h, "CG", "showFontFaces", s.showFontFaces);
        TundraSettingsClose(h);
    }
}

void background(LAYOUT_REC* page) {
    Bracket b(0);
    // A page with backdrop 4 needs the user's consent. The question comes before the mode and tool
    // change, so a refusal leaves both as they were.
    if (page->backDrop == 4 && ask(2765, "Pagecore.dll") != 1) return;
    EditSetMode(8);
    EditSelectDefaultTool(0);
    if (g_seams.openBackgroundPage) g_seams.openBackgroundPage();
}

// ---- template registry ----

void browse(void* window, int32_t kind, int32_t flags, int32_t source) {
    int32_t& transfer = CgTransferSource();
    transfer = source;
    // The chosen record comes back through templateSelect, which start-up sets to templateChosen;
    // that function then sorts it by kind.
    RegBrowse(window, kind, flags, TemplateRecordThumbnail, g_seams.templateSelect);
    transfer = TRANSFER_PAGE_KIND;
}

void addToRegistry(void* window, int16_t kind, int32_t source) {
    uint8_t record[152] = {};
    // The item record is all zero except for the 16-bit kind at byte 8; memcpy writes it there
    // without needing the byte array to be aligned.
    std::memcpy(record + 8, &kind, 2);
    int32_t& transfer = CgTransferSource();
    transfer = source;
    RegAddItem(window, 0, record, 0x10000);
    transfer = TRANSFER_PAGE_KIND;
    // A new page template has to show up in the layout lists, so they are refilled; a new style
    // doesn't touch them.
    if (kind == PAGE_KIND) selectLayoutInLists(1);
}

// ---- edit commands ----

void afterUndo(LAYOUT_REC* page) {
    // An undo or redo step can change styles and the event type behind the controls' backs, so
    // what they show is brought up to date here.
    refreshStyleButtons(-1);
    if (g_seams.refreshLogoButtons) g_seams.refreshLogoButtons();
    EventSetType(page, -1, 1);
}

// The cut or copied text onto the system clipboard, when it opens for the window.
void putOnClipboard(void* window, LAYOUT_REC* page) {
    // The seam is tested before the clipboard is opened because it is also what closes it; opened
    // without it, the clipboard would stay locked for other programs.
    if (!textMode() || !g_seams.putSelectionOnClipboard) return;
    if (!OpenClipboard(static_cast<HWND>(window))) return;
    g_seams.putSelectionOnClipboard(window, page);  // closes the clipboard
}

void copySelection(void* window, LAYOUT_REC* page) {
    // Text goes first to the engine's own clipboard by key 1191 and from there to the system's.
    // Objects use key 2191 and don't reach the system clipboard through here.
    if (textMode()) {
        EditDispatchKey(1191, 0, 1);
        putOnClipboard(window, page);
    } else {
        EditDispatchKey(2191, 0, 0);
    }
}

// The system clipboard's text at the caret. The block comes from any program:
// it is read no further than its own size.
void pasteSystemText(void* window, LAYOUT_REC* page) {
    if (!OpenClipboard(static_cast<HWND>(window))) return;
    HANDLE h = GetClipboardData(CF_TEXT);
    const char* locked = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
    if (!locked) {
        CloseClipboard();
        return;
    }
    const size_t size = GlobalSize(h);
    const size_t n = strnlen(locked, size);
    char* text = static_cast<char*>(CgMemAlloc(n + 1));
    // A failed allocation is not acted on yet: the unlock and the close below must happen either
    // way, and the null test follows them.
    if (text) std::memcpy(text, locked, n);
    GlobalUnlock(h);
    CloseClipboard();
    if (!text) return;
    // The current text element's index before the input. It is compared afterwards to see whether
    // the text stayed in one element. The layer is clamped since it indexes the array.
    const int before = page->TEIndex[std::clamp<int>(page->xLayer, 0, LAYOUT_LAYERS - 1)];
    {
        Bracket b(1);
        EditRedrawTextStyleUsers(page, -1);
        LayoutCompact(page);
        // Bulk input: no compaction between the characters.
        LayoutWorkBlock* w = LayoutGetWorkBlock(page);
        // The hold must be lifted again once the input is done, which happens below on the same
        // work block. A page without a work block goes without the hold.
        if (w) w->compactDeferred = 1;
        if (uint16_t* wide = TextToWideChars(text)) {
            const uint16_t* at = wide;
            TextEntryInput(page, &at, nullptr, 0, nullptr);
            CgMemFree(wide);
        }
        EditFlushAllDeferredRedraws();
        if (w) w->compactDeferred = 0;
        EditScrollToTop(page);
        // An unchanged index means the text went into the element that was current, so a style
        // update is enough. A changed one means the input moved on to other lines, and the page is
        // refreshed down to the backdrop.
        if (page->TEIndex[std::clamp<int>(page->xLayer, 0, LAYOUT_LAYERS - 1)] == before)
            EditApplyTextStyleChange(page, -1);
        else
            EditRefreshPage(page, REFRESH_BACKDROP);
    }
    CgMemFree(text);
    EditUpdatePanelStatus(0);
}

void paste(void* window, LAYOUT_REC* page) {
    EditorState& s = CgEditorState();
    if (textMode()) {
        // The engine's own text clipboard comes first; the system's text is used when that one is
        // empty.
        if (!s.textClipboard || s.textClipboardCount <= 0) pasteSystemText(window, page);
        else EditDispatchKey(1192, 0, 1);
    } else if (objectMode()) {
        EditDispatchKey(3192, 0, 1);
    } else if (EditGetPreviousMode() & 1) {
        EditSetMode(1);
    } else {
        // With no text or object mode active, object mode is entered first, so that key 3192 meets
        // the same mode as in the branch above.
        EditSetMode(4);
        EditDispatchKey(3192, 0, 1);
    }
    refreshStyleButtons(0);
}

// ---- elements and layers ----

void orderCommand(uint32_t id) {
    if (CgEngine().panelOnly) return;
    // Id 350 becomes 1196 and 351 becomes 1195, the same two codes arrowButton uses for objects.
    const int code = id == 350 ? 1196 : 1195;
    if (objectMode()) {
        EditDispatchKey(code, 1, 1);
    } else if (textInGraphicMode()) {
        // Text in graphic mode skips the key dispatch and calls the object key routine directly,
        // so this branch opens its own update bracket and looks up the page itself.
        LAYOUT_REC* page = CgCurrentLayout();
        Bracket b(1);
        if (page) EditObjectKey(page, code, 0);
        CgEditorState().dragOp = 0;
    }
}

void layerStep(LAYOUT_REC* page, int step) {
    Bracket b(1);
    if (!textMode() && !objectMode()) return;
    // The selection is cleared while xLayer still names the layer it was made on; after the next
    // line it would be cleared on the wrong one.
    collapse(page);
    // At either end the step has no effect: layer 4 plus 1 stays 4 and layer 0 minus 1 stays 0.
    // The windows and current elements are refreshed all the same.
    page->xLayer = int16_t(std::clamp(page->xLayer + step, 0, 4));
    refreshLayerWindows();
    reloadCurrentElements(page);
    EditSwitchMode(1);
}

void boxFitting(LAYOUT_REC* page, uint32_t id) {
    // Fitting applies to a layer whose one text element is also the current one, so its last index
    // must be 0. Anything else gets the message and changes nothing.
    if (LayoutLastTEIndex(page) != 0 || !LayoutGetCurrentTE(page)) {
        CgEngineMessage(610, "Procedure", CG_BOX_INFO);
        return;
    }
    GE_RECORD* ge = LayoutCurGE(page);
    if (!ge) return;
    const int fitting = int(id - 376);
    // Ids 376 to 379 give 0 to 3, stored from bit 3 up: 378 gives 2, which is 0x10. The mask
    // clears bits 3 to 5 and keeps the rest, including the justification in the top two bits.
    ge->gFlags = uint8_t((ge->gFlags & ~0x38) | (fitting << 3));
    if (fitting != 0) {
        // A fitting other than 0 also marks the style slot of the caret's text as freeform, the
        // same bit toggleFreeform flips. The low five bits of txGroupByte are the slot: 0x25 gives
        // slot 5 and bit 0x20. Going back to fitting 0 leaves the mark set.
        if (TE_RECORD* caret = EditGetCaretTE(page)) page->_freeStylesTE |= 1u << (caret->txGroupByte & 31);
    }
}

void justify(LAYOUT_REC* page, uint32_t id) {
    GE_RECORD* ge = LayoutCurGE(page);
    if (!ge) return;
    // Ids 390 to 392 become 0 to 2 in the top two bits, so 392 stores 0x80. The lower six bits,
    // with the box fitting among them, are kept.
    ge->gFlags = uint8_t((ge->gFlags & 0x3F) | ((id - 390) << 6));
    LayoutRedrawCurrentGE(page, 0);
}

void verticalText(LAYOUT_REC* page) {
    Bracket b(1);
    const int layer = std::clamp<int>(page->xLayer, 0, LAYOUT_LAYERS - 1);
    // One bit per layer, flipped each time: layer 2 toggles 0x04, and a second command turns it
    // back.
    page->layerTextDirBits ^= uint8_t(1u << layer);
    EditRefreshPage(page, REFRESH_BACKDROP);
}

void constrain(LAYOUT_REC* page, uint32_t id) {
    EngineSettings& s = CgSettings();
    // The same three ids act differently in each mode. Id 364 flips cgFlags[1] with the text
    // cursor and cgFlags[2] with objects, while for text in graphic mode it does no more than
    // redraw the element.
    if (textCursorMode()) {
        if (id == 362) EditDispatchKey(1148, 1, 0);
        else if (id == 363) page->flags ^= LF_AUTOWW;
        else s.cgFlags[1] = s.cgFlags[1] ? 0 : 1;
    } else if (textInGraphicMode()) {
        Bracket b(1);
        GE_RECORD* ge = LayoutCurGE(page);
        if (!ge) return;
        if (id == 362) {
            // Primitive 14 is one holdsText accepts, so the element still counts as text
            // afterwards.
            GESetPrimitive(page, 14, nullptr, ge, 0);
            if (TE_RECORD* te = LayoutCurTE(page)) te->txTLXPos = 0;
        } else if (id == 363) {
            GEMakeCirclePath(page, ge);
        }
        LayoutRedrawCurrentGE(page, 0);
    } else if (objectMode()) {
        if (id == 362) EditDispatchKey(1065, 1, 1);
        else if (id == 363) EditDispatchKey(1158, 1, 1);
        else s.cgFlags[2] = s.cgFlags[2] ? 0 : 1;
    }
}

// Tab alignment of every line of the layer: leading tabs of the kind.
void alignAll(LAYOUT_REC* page, uint32_t id) {
    Bracket b(1);
    if (EditIsVerticalLayer(page)) return;
    const int layer = std::clamp<int>(page->xLayer, 0, LAYOUT_LAYERS - 1);
    // The walk makes each line current by moving the layer's own index, so the user's position is
    // saved here and put back after the loop.
    const int16_t kept = page->TEIndex[layer];
    const int last = LayoutLastTEIndex(page);
    for (int i = 0; i <= last; ++i) {
        page->TEIndex[layer] = int16_t(i);
        TE_RECORD* te = LayoutGetCurrentTE(page);
        LayoutSetCurTE(page, te);
        if (!te) continue;
        EditSetTextSelection(page, 0, 0, SEL_CLEAR);
        // Ids 354, 355 and 356 pass 0, 2 and 4. Lines flagged TX_TABLESS keep what they have.
        if (!(te->txFlags & TX_TABLESS)) TESetLeadingTabs(page, te, int(id - 354) * 2);
    }
    // The index goes back first, as the reload that follows takes the current elements from it.
    page->TEIndex[layer] = kept;
    reloadCurrentElements(page);
    EngineRect visible{};
    LayoutGetVisibleRect(page, &visible);
    EditRenderRegion(page, &visible, 0, 0, 0, 0, 0);
}

// ---- tools and modes ----

void toolCommand(LAYOUT_REC* page, uint32_t id) {
    EditorState& s = CgEditorState();
    if (id == 1115) {
        EditSetViewCursor(EDIT_CURSOR_ARROW);
        s.currentTool = int32_t(id);
        return;
    }
    // These two tools lead back to the text cursor. The inner scope closes the update bracket
    // before the default tool and the cursor are set.
    if (id == 1116 || id == 1117) {
        s.dragOp = 0;
        {
            Bracket b(0);
            EditSetMode(1);
            LayoutEndPendingEdit(page, 1);
            refreshStyleButtons(-1);
        }
        EditSelectDefaultTool(1);
        EditSetViewCursor(EDIT_CURSOR_ARROW);
        showTypeSpecs(1);
        return;
    }
    const bool text = id == 1118 || id == 1131;
    Bracket b(0);
    // Choosing a text tool while already editing text in graphic mode keeps the pending edit open;
    // just the tool and the cursor change. In the other cases the edit is ended before the mode
    // changes.
    if (!(text && textInGraphicMode())) {
        LayoutEndPendingEdit(page, 1);
        EditSetMode(text ? 2 : 4);
        refreshStyleButtons(-1);
        showTypeSpecs(text ? 1 : 0);
    }
    s.currentTool = int32_t(id);
    EditSetViewCursor(EDIT_CURSOR_EDIT);
}

void textModeCommand(LAYOUT_REC* page, intptr_t lParam) {
    // An lParam of 1 turns the command into a no-op; pageStartUp posts it with 0.
    if (lParam == 1) return;
    Bracket b(0);
    // Must be read before EditSetMode, which would hide that no mode was active. In that case the
    // specs window is also turned to its page 2.
    const bool none = mode() == 0;
    EditSetMode(1);
    if (none && CgEngine().specsTabWindow)
        SendMessageA(static_cast<HWND>(CgEngine().specsTabWindow), kSpecsSelectPage, 2, 0);
    EditSwitchMode(2);
    (void)page;
}

void objectModeCommand(LAYOUT_REC* page, intptr_t lParam) {
    GE_RECORD* ge = LayoutCurGE(page);
    // Object mode needs a current graphic element; without one the editor falls back to the text
    // cursor.
    if (!ge) {
        EditSetMode(1);
        return;
    }
    // A non-zero lParam asks for an update bracket around the change. The begin and the end
    // further down test the same value, so a return added between them would leave the update
    // open.
    if (lParam) EditBeginUpdate(0);
    const bool none = mode() == 0;
    // An element that holds text opens in mode 2, so its text can be edited; other elements open
    // in object mode.
    EditSetMode(holdsText(ge) ? 2 : 4);
    if (none && CgEngine().specsTabWindow)
        SendMessageA(static_cast<HWND>(CgEngine().specsTabWindow), kSpecsSelectPage, 2, 0);
    EditSwitchMode(2);
    CgEditorState().markerState = 0;
    if (lParam) EditEndUpdate();
}

void eventTypeChosen(LAYOUT_REC* page, void* window) {
    Bracket b(0);
    // The type is read from the combo in the control window, whichever window sent the command.
    const int type = EventComboIndexToType(CgEngine().controlWindow);
    EventSetType(page, type, 1);
    EventResetWindowAndSpeed(page);
    if (HWND tab = static_cast<HWND>(EffectTabWindow(type)); tab && IsWindowVisible(tab))
        SendMessageA(tab, WM_COMMAND, 1215, 0);
    // The focus leaves the combo, so that the next keys go to the page view and don't change the
    // event type.
    if (HWND view = static_cast<HWND>(CgEngine().viewWindow)) SetFocus(view);
    (void)window;
}

void arrowButton(LAYOUT_REC* page, uint32_t id) {
    Bracket b(1);
    const bool up = id == 1211;
    if (textCursorMode()) {
        int code = up ? 1195 : 1196;
        // A negative key state means the key is down. Shift is tested first and so wins when
        // Control is held too. The object branch below ignores both keys.
        if (GetKeyState(VK_SHIFT) < 0) code = up ? 1240 : 1241;
        else if (GetKeyState(VK_CONTROL) < 0) code = up ? 1230 : 1231;
        EditTextKey(page, code);
    } else if (textInGraphicMode() || objectMode()) {
        EditObjectKey(page, up ? 1195 : 1196, 0);
    }
}

// ---- style slots ----

void toggleFreeform(LAYOUT_REC* page) {
    const int slot = g_commands.styleSlot;
    // The slot is a bit number in a 32-bit mask, so values outside 0 to 31 can't be shifted. A
    // negative slot stands for none chosen.
    if (slot < 0 || slot > 31) return;
    // Text and draw styles have separate masks; anything but text mode flips the draw style's bit.
    if (textMode()) page->_freeStylesTE ^= 1u << slot;
    else page->_freeStylesGE ^= 1u << slot;
    EditRefreshPage(page, REFRESH_BACKDROP);
    refreshStyleButtons(slot);
    refreshAttributeWindows();
}

void storeSlot(LAYOUT_REC* page) {
    const int slot = g_commands.styleSlot;
    UndoPushSnapshot(page);
    if (slot < 0 || slot > 31) return;
    if (textMode()) {
        TE_RECORD* te = EditGetCaretTE(page);
        if (!te) return;
        const uint8_t own = te->txGroupByte;
        // The store routine gets no slot argument and takes it from the element, so the element
        // carries the chosen slot for that one call and then gets its own byte back. The upper
        // three bits are kept: 0x45 with slot 3 becomes 0x43.
        te->txGroupByte = uint8_t((own & ~31) | slot);
        LayoutStoreTextStyle(page, te, 1);
        te->txGroupByte = own;
        EditApplyTextStyleChange(page, slot);
    } else if (GE_RECORD* ge = LayoutCurGE(page)) {
        const uint8_t own = ge->gCode;
        // gCode counts slots from 1, so slot 0 is stored as 1. Text elements count from 0 in
        // txGroupByte.
        ge->gCode = uint8_t(slot + 1);
        LayoutStoreDrawStyle(page, ge, 1);
        ge->gCode = own;
        EditStyleFromSelection(page, slot, nullptr, 15);
    }
    refreshStyleButtons(slot);
}

// Every element of the current layer in the slot takes the slot's style (or,
// without a slot, the current element's).
void updateAllOfStyle(LAYOUT_REC* page) {
    Bracket b(1);
    const bool text = textMode();
    if (ask(text ? 2837 : 2838, "Message in pagecore.dll") != 1) return;
    const int layer = std::clamp<int>(page->xLayer, 0, LAYOUT_LAYERS - 1);
    int slot = g_commands.styleSlot;
    if (text) {
        TE_RECORD* model = EditGetCaretTE(page);
        if (slot < 0 && !model) return;
        // Without a chosen slot, the caret's element names the slot and also supplies the
        // attributes. With one, the elements are loaded from the stored style.
        const bool fromModel = slot < 0;
        if (fromModel) slot = model->txGroupByte & 31;
        // Kept so that the layer's index is the same after the walk, whatever the calls in it do
        // to it.
        const int16_t kept = page->TEIndex[layer];
        const int last = LayoutLastTEIndex(page);
        for (int i = 0; i <= last; ++i) {
            TE_RECORD* te = LayoutGetTEByIndex(page, i);
            // The model is passed over because it is the source of the copy.
            if (!te || te == model) continue;
            if ((te->txGroupByte & 31) != slot) continue;
            if (fromModel) {
                TECopyAttributes(te, model);
                LayoutCopyTEColor(page, te, model);
            } else {
                LayoutLoadTextStyle(page, te, 1, 7);
            }
        }
        page->TEIndex[layer] = kept;
    } else {
        GE_RECORD* model = LayoutCurGE(page);
        if (slot < 0 && !model) return;
        const bool fromModel = slot < 0;
        // Undoes the count from 1. A model with gCode 0 gives slot -1, and the test in the loop
        // then matches the other elements whose gCode is 0.
        if (fromModel) slot = model->gCode - 1;
        const int16_t kept = page->GEIndex[layer];
        const int last = LayoutLastGEIndex(page);
        for (int i = 0; i <= last; ++i) {
            GE_RECORD* ge = LayoutGetGEByIndex(page, i);
            if (!ge || ge == model || ge->gCode != slot + 1) continue;
            if (fromModel) {
                GECopyStyleBytes(ge, model);
                LayoutCopyGEColor(page, ge, model);
            } else {
                LayoutLoadDrawStyle(page, ge, 1);
            }
        }
        page->GEIndex[layer] = kept;
    }
    // The styles may have changed under the current elements, so they are loaded again before the
    // page and windows are redrawn.
    reloadCurrentElements(page);
    EditRefreshPage(page, REFRESH_BACKDROP);
    EditSwitchMode(1);
}

// ---- spell check ----

void spellCheck(void* window, LAYOUT_REC* page, uint32_t id) {
    Bracket b(1);
    collapse(page);
    LayoutCompact(page);
    int32_t counter = 2;
    char text[CG_STRING_BYTES];
    CgSetStatusText(CgLoadString(nullptr, 2840, text));
    if (g_seams.spellCheck) {
        LayoutWorkBlock* w = LayoutGetWorkBlock(page);
        // Compaction is held back while the checker works on this page's text; it was done just
        // above. Id 373 walks all the job's pages, so no hold is put on this page's block for it.
        if (w && id != 373) w->compactDeferred = 1;
        g_seams.spellCheck(window, page, id, &counter);
        if (w && id != 373) w->compactDeferred = 0;
    }
    // The closing text is loaded once and serves both the status line and the message box.
    CgLoadString(nullptr, 2841, text);
    CgSetStatusText(text);
    char title[CG_STRING_BYTES];
    CgLoadString(nullptr, 611, title);
    TundraMessageBox(CgEngine().hostMainWindow, CG_BOX_INFO, 30000, title, text);
    EditUpdatePanelStatus(0);
}

// ---- page start-up ----

// Stores the page as the registry's default layout; an Animation page goes to
// the effects bridge too.
void storeDefaultLayout(LAYOUT_REC* page, const char* name) {
    // The used bytes are stored, not the whole record, so stored pages differ in size; pageStartUp
    // accepts a range for that reason.
    RegPutRecord(PAGE_KIND, 0, name, page, LayoutGetUsedBytes(page));
}

void handToBridge(LAYOUT_REC* page, int code) {
    if (page->pTYPE != EVENT_ANIMATION) return;
    // Apart from third, every field stays zero. The record is on the stack, so its address holds
    // good for the length of the call.
    struct {
        uint32_t first;
        uint32_t dataKind;
        uint16_t third;
        uint16_t item;
        uint32_t size;
        uintptr_t data;
    } record{};
    record.third = 1;
    CgEffectsDialog(0x520, uintptr_t(code), reinterpret_cast<intptr_t>(&record));
}

// The order matters: the page is settled from the registry first, then the editor's mode and
// windows are set for it, then the CRC is taken, and the ready flags are set after that. A step
// that changes the page belongs before the CRC.
void pageStartUp(LAYOUT_REC* page) {
    EditClearMarkers();
    LayoutMapLegacyFontCodes(page);
    const uint8_t empty[2] = {0, 0};
    RegPutRecord(NEWS_KIND, 0, "Import Text", empty, 2);
    char defaultName[CG_STRING_BYTES];
    CgLoadString(nullptr, 2727, defaultName);
    const EngineSettings& s = CgSettings();
    if (s.forceRegistryReset) {
        storeDefaultLayout(page, defaultName);
        handToBridge(page, 1);
    }
    // Counted after the reset above, so a record it has just stored is included.
    if (RegCountRecords(PAGE_KIND) == 0) {
        storeDefaultLayout(page, defaultName);
        handToBridge(page, 1);
    } else {
        char name[CG_STRING_BYTES] = {};
        int32_t size = 0;
        // The registry allocates this block and the page gets a copy, so it is freed with
        // RegFreeMem below whether it was accepted or refused.
        void* stored = RegGetRecord(PAGE_KIND, 0, name, &size);
        // A stored page is at least its header and at most a whole page.
        if (stored && size >= LAYOUT_HEADER_BYTES && size <= LAYOUT_REC_BYTES) {
            LayoutCopyInPreservingRuntime(page, stored, size);
            page->pLAYOUT = 0;
            handToBridge(page, 2);
        } else {
            LayoutResetToDefault(page, 0, 1);
            // The page is now the default one, so it must not be stored under the name of the
            // record that was refused.
            std::strcpy(name, defaultName);
        }
        if (stored) RegFreeMem(stored);
        LayoutLoadRaw(page, nullptr, 0);
        LayoutOpenDataSources(page);
        // The loaded page is written back under its own name, or under the default name when the
        // record had none.
        storeDefaultLayout(page, name[0] ? name : defaultName);
        handToBridge(page, 1);
    }
    EditorState& e = CgEditorState();
    e.pagePoint[0] = e.pagePoint[1] = -1;
    EditSetMode(1);
    e.currentTool = 0;
    selectLayoutInLists(1);
    EditSwitchMode(3);
    if (g_seams.showOverlay) {
        g_seams.showOverlay(1, s.markerFlags[1] ? 1 : 0);
        g_seams.showOverlay(0, s.markerFlags[0] ? 1 : 0);
    }
    EditEndUpdate();
    // Taken once the page has its starting content, so that later edits show up against it. The
    // host exchange starts from the same value.
    g_commands.startCrc = LayoutComputeCRC(page);
    HostExchangeCrc() = g_commands.startCrc;
    g_commands.pageReady = 1;
    CgEngine().editorReady = 1;
    // From now on the style buttons and the attribute controls refresh.
    CgHostCommands().activeFlag = 1;
    EngineWindowState& engine = CgEngine();
    // Posted, not sent, so the panel handles it after this function has returned. The lParam of 0
    // matters, since textModeCommand ignores 1.
    if (HWND panel = static_cast<HWND>(CgHostCommands().panel)) PostMessageA(panel, WM_COMMAND, 1204, 0);
    JRX(1, 3, 0);
    WrenSetDisplayGamma(&GammaTable[0][0]);
    (void)engine;
}

// ---- data sources ----

// The worker's change notice: applied when the page still has its queries, the
// worker let go on, and the entry copy released whichever way it went.
void applyQuery(LAYOUT_REC* page, intptr_t lParam) {
    auto* copy = reinterpret_cast<QueryCacheEntry*>(lParam);
    if (!copy) return;
    // The context may be null. The notice is still handed on, because that call is also what lets
    // the worker go on and releases the copy.
    QueryThreadContext* q = g_seams.queryContext ? g_seams.queryContext() : nullptr;
    DataSourceHandleNotice(q, page, copy);
}

// An id listed here goes to the file seam before the keyboard commands and the switches below see
// it, so it needs no case there.
bool fileCommand(uint32_t id) {
    switch (id) {
    case 110: case 111: case 113: case 114: case 116: case 118: case 119:
    case 174: case 1214: case 1228: case 1229: case 1235: return true;
    default: return false;
    }
}

// The maps and layers code is offered these ids first; what it leaves goes to the dialog seam.
bool dialogCommand(uint32_t id) {
    switch (id) {
    case 141: case 145: case 146: case 167: case 369: case 365: case 370: case 393: case 1221: return true;
    default: return false;
    }
}

// The attribute-menu and style-button ids of the editing engine's handlers.
bool attributeId(uint32_t id) {
    // Cut off at 0 before the cast, since a negative count would turn into a huge unsigned one and
    // claim far too many ids. With 40 fonts the range is 9500 to 9539; with none it is empty.
    const uint32_t fonts = uint32_t(std::max(CgSwitches().fontCount, 0));
    return (id >= 9500 && id < 9500 + fonts) || (id >= 9475 && id <= 9490) || (id >= 9450 && id <= 9465) ||
           (id >= 9425 && id <= 9440) || (id >= 9300 && id <= 9419) || (id >= 1001 && id <= 1032) || id == 1040;
}

}  // namespace

// Returned by reference so that other parts can fill or replace entries; the handler reads them
// anew at each command.
CommandSeams& CgCommandSeams() { return g_seams; }
CommandState& CgCommandState() { return g_commands; }

// The first group that knows the id ends the search: attribute ids, the panel key, file commands,
// dialog commands, keyboard commands, commands without a page, commands on the page, and last the
// host. Up to the page commands, page may be null. A result of 1 stands for handled, also when the
// seam concerned is empty.
intptr_t CgCommandHandler(LAYOUT_REC* page, void* window, uintptr_t wParam, intptr_t lParam) {
    uint32_t id = uint32_t(wParam & 0xFFFF);
    const uint32_t code = uint32_t((wParam >> 16) & 0xFFFF);
    // On a vertical layer the id is translated first, so every test below sees the translated one.
    // The code in the high word is not touched.
    if (page && EditIsVerticalLayer(page)) id = uint32_t(EditMapVerticalKey(int32_t(id)));
    if (attributeId(id)) {
        if (g_seams.attributeCommand) g_seams.attributeCommand(page, window, id, code);
        return 1;
    }
    if (id == 1422) {
        if (g_seams.panelKey && page) g_seams.panelKey(page, lParam);
        return 1;
    }
    if (fileCommand(id)) return g_seams.fileCommand ? g_seams.fileCommand(page, window, id, lParam) : 1;
    if (dialogCommand(id)) {
        intptr_t mapResult = 1;
        if (CgMapsLayersCommand(page, window, id, &mapResult)) return mapResult;
        return g_seams.dialogCommand ? g_seams.dialogCommand(page, window, id, code, lParam) : 1;
    }
    intptr_t keyResult = 1;
    if (CgKeyboardCommand(page, window, id, code, lParam, &keyResult)) return keyResult;

    // Commands that need no page.
    switch (id) {
    case 183: CgHostCommand(window, 993, 0); return 1;
    case 184: CgHostCommand(window, 992, 0); return 1;
    case 9424: showFontFaces(); return 1;
    case 2941: dropDown(1221); return 1;
    case 2948: dropDown(1209); return 1;
    case 1210: return 1;
    case 1227: browse(window, PAGE_KIND, 0x60C0, TRANSFER_PAGE_KIND); return 1;
    case 1216: browse(window, NEWS_KIND, 0xC0, TRANSFER_NEWS); return 1;
    case 1496: browse(window, STYLE_KIND, 0xC0, TRANSFER_STYLES); return 1;
    case 1498: addToRegistry(window, PAGE_KIND, TRANSFER_PAGE_KIND); return 1;
    case 1499: addToRegistry(window, STYLE_KIND, TRANSFER_STYLES); return 1;
    default: break;
    }
    if (id >= 2892 && id <= 2899) {
        if (HWND specs = static_cast<HWND>(CgEngine().specsTabWindow))
            SendMessageA(specs, kSpecsSelectPage, WPARAM(id - 2892), 0);
        return 1;
    }
    if (id == 2885) {
        HWND panel = static_cast<HWND>(window);
        // One command made of three: vertical centring, tab alignment with kind 2, and 2987. They
        // are sent, not posted, so each is done before the next starts.
        for (WPARAM c : {WPARAM(361), WPARAM(355), WPARAM(2987)}) SendMessageA(panel, WM_COMMAND, c, 0);
        return 1;
    }

    // Commands on the page.
    const bool known = [&] {
        // This list has to match the switch further down: an id with a case there but not listed
        // here would go to the host and not reach its case.
        switch (id) {
        case 160: case 161: case 162: case 163: case 164: case 165: case 1215:
        case 350: case 351: case 352: case 353: case 354: case 355: case 356: case 360: case 361:
        case 362: case 363: case 364: case 375: case 376: case 377: case 378: case 379: case 380:
        case 390: case 391: case 392: case 1150: case 1206: case 1207: case 2757:
        case 1115: case 1116: case 1117: case 1118: case 1119: case 1120: case 1121: case 1122: case 1123:
        case 1124: case 1125: case 1126: case 1127: case 1128: case 1129: case 1130: case 1131:
        case 1204: case 1205: case 1209: case 1211: case 1212: case 1203: case 1450:
        case 1447: case 1448: case 1449: case 371: case 372: case 373: case 1423: case 2886: case 2887:
            return true;
        default: return false;
        }
    }();
    if (!known) return CgHostCommand(window, wParam, lParam);
    // Page commands without a page end here as handled and are not offered to the host.
    if (!page) return 1;

    switch (id) {
    // Redo is the undo step with the request set, hence the fall through to the same key.
    case 161: CgRedoRequest() = 1; [[fallthrough]];
    case 160:
        EditDispatchKey(1021, 0, 0);
        // Cleared here too, so that a step that didn't run can't leave the request behind and turn
        // the next Undo into a Redo.
        CgRedoRequest() = 0;
        afterUndo(page);
        return 1;
    case 162:
        EditDispatchKey(2211, 0, 1);
        LayoutEnsureLayerLists(page, nullptr);
        putOnClipboard(window, page);
        refreshStyleButtons(0);
        return 1;
    case 163: copySelection(window, page); return 1;
    case 164: paste(window, page); return 1;
    case 165: EditDispatchKey(1211, 0, 1); return 1;
    case 1215:
        LayoutVerifyCellCount(page);
        LayoutCompact(page);
        EditDispatchKey(1232, 0, 0);
        return 1;
    case 350: case 351: orderCommand(id); return 1;
    case 352: case 353: {
        Bracket b(1);
        const int to = std::clamp(page->xLayer + (id == 353 ? 1 : -1), 0, LAYOUT_LAYERS - 1);
        // The layer changes with the text cursor active; in other modes the current elements are
        // merely loaded again.
        if (textCursorMode()) page->xLayer = int16_t(to);
        reloadCurrentElements(page);
        return 1;
    }
    case 354: case 355: case 356: alignAll(page, id); return 1;
    case 360:
        if (textCursorMode()) {
            Bracket b(1);
            EditTextKey(page, 1065);
            ViewInvalidatePageRect(nullptr);
        } else if (textInGraphicMode()) {
            Bracket b(1);
            EditRewrapSelection(page);
        }
        return 1;
    case 361: {
        Bracket b(1);
        EditCenterTextVertically();
        return 1;
    }
    case 2757: {
        Bracket b(1);
        EditCenterTextHorizontally(page);
        return 1;
    }
    case 362: case 363: case 364: constrain(page, id); return 1;
    case 375:
        // Re-Wrap Selection: several picked lines, or the text of a box.
        if (textMode() && (textInGraphicMode() || (LayoutGetPickSelect(page) && CgEditorState().selStart.elementIndex !=
                                                                             CgEditorState().selEnd.elementIndex))) {
            Bracket b(1);
            EditRewrapSelection(page);
        }
        return 1;
    case 376: case 377: case 378: case 379: boxFitting(page, id); return 1;
    case 380:
        if (textMode()) {
            Bracket b(1);
            if (TE_RECORD* te = LayoutCurTE(page)) {
                const uint16_t angle = uint16_t(te->txFlags >> 7);
                // The angle is nine bits wide, so -90 is stored as 512 - 90 = 422. The command
                // switches between 0 and that value, and any other angle goes back to 0.
                const uint16_t next = angle == 0 ? uint16_t((-90) & 0x1FF) : 0;
                // The angle sits above the low seven flag bits, which are kept: 422 shifted by 7
                // is 0xD300.
                te->txFlags = uint16_t((te->txFlags & 0x7F) | (next << 7));
            }
            refreshAttributeWindows();
        }
        return 1;
    case 390: case 391: case 392: justify(page, id); return 1;
    case 1150: verticalText(page); return 1;
    case 1206: layerStep(page, -1); return 1;
    case 1207: layerStep(page, +1); return 1;
    case 1115: case 1116: case 1117: case 1118: case 1119: case 1120: case 1121: case 1122: case 1123:
    case 1124: case 1125: case 1126: case 1127: case 1128: case 1129: case 1130: case 1131:
        toolCommand(page, id);
        return 1;
    case 1204: textModeCommand(page, lParam); return 1;
    case 1205: objectModeCommand(page, lParam); return 1;
    case 1209:
        // The type is applied when the list closes, so moving through the open list doesn't change
        // the page at every entry.
        if (code == CBN_CLOSEUP) eventTypeChosen(page, window);
        return 1;
    case 1211: case 1212: arrowButton(page, id); return 1;
    case 1203: background(page); return 1;
    case 1450: EffectSettingsDialogRun(CgEngine().hostMainWindow); return 1;
    case 1447: storeSlot(page); return 1;
    case 1448: updateAllOfStyle(page); return 1;
    case 1449: toggleFreeform(page); return 1;
    case 371: case 372: case 373: spellCheck(window, page, id); return 1;
    case 1423: pageStartUp(page); return 1;
    case 2886: applyQuery(page, lParam); return 1;
    case 2887: {
        Bracket b(1);
        if (g_seams.queryContext)
            CreateQuickQueryForTag(CgEngine().hostMainWindow, g_seams.queryContext(), page);
        return 1;
    }
    default: return 1;
    }
}
