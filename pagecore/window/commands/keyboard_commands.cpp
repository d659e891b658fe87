// The keyboard family of the engine's commands: caret, selection, nudge,
// order and layer keys, the bare virtual-key ids some hosts send, and the
// shortcut codes of an outside controller (867, deferred by 870).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edit_update.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"
#include "window/commands/commands.h"
#include "window/playout/effect_tabs.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"
#include "window/playout/event_type.h"
#include "window/strings.h"
#include "window/view/view_update.h"

namespace {

// Equal to WM_APP, where the messages an application defines for itself begin.
constexpr UINT kPostedCommand = 0x8000;
// Static storage, because the posted message carries its address and is handled after the call
// that filled it has returned.
ShortcutRecord g_deferred{};

using Bracket = EditUpdateScope;

uint8_t mode() { return EditGetMode(); }
// Bit 1 is the text cursor, bit 2 text in a graphic and bit 4 an object. Mode 2 satisfies both
// textMode and objectModes, so the order in which a command tests them decides which handler gets
// its key.
bool textMode() { return (mode() & 3) != 0; }
bool textCursorMode() { return (mode() & 1) != 0; }
bool textInGraphicMode() { return (mode() & 2) != 0; }
// Commands on the graphic element: text in a graphic or object mode.
bool objectModes() { return (mode() & 6) != 0; }

bool holdsText(const GE_RECORD* ge) { return ge && GeHasText(ge); }

void refreshStyleButtons() {
    if (auto f = CgCommandSeams().refreshStyleButtons) f(0, 1);
}
void collapse(LAYOUT_REC* page) {
    if (textMode()) EditSetTextSelection(page, 0, 0, SEL_CLEAR);
}
// Clamped because the result indexes page->TEIndex.
int layerOf(const LAYOUT_REC* page) { return std::clamp<int>(page->xLayer, 0, LAYOUT_LAYERS - 1); }

// Needed after each change of xLayer or TEIndex: the caret and line helpers work on the current
// element, which would otherwise still be that of the old line or layer.
void reloadCurrentElements(LAYOUT_REC* page) {
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    LayoutSetCurGE(page, LayoutGetCurrentGE(page));
}

int caret(LAYOUT_REC* page) {
    const TE_RECORD* te = LayoutCurTE(page);
    return te ? te->txIndex : 0;
}
// Negative positions become 0, but there is no upper limit here; callers keep at within
// lineLength. Without a current text element nothing happens.
void setCaret(LAYOUT_REC* page, int at) {
    if (TE_RECORD* te = LayoutCurTE(page)) te->txIndex = int16_t(std::max(at, 0));
}
// Characters of the current line.
int lineLength(LAYOUT_REC* page) { return LayoutCountChars(page); }

// Word boundaries of the current line: the start of the next word after at,
// and the start of the word at or before at (-1 when there is none).
bool isSpace(uint16_t c) { return c == ' ' || c == '\t'; }
// Skips the rest of the word, then the blanks behind it: in "ab  cd" position 0 goes to 2 and then
// to 4. Without a further word the result is the line length.
int nextWordStart(LAYOUT_REC* page, int at) {
    const int n = lineLength(page);
    while (at < n && !isSpace(LayoutGetTECharAt(page, at))) ++at;
    while (at < n && isSpace(LayoutGetTECharAt(page, at))) ++at;
    return at;
}
// Steps back over blanks, then to the first character of the word: in "ab cd" position 4 gives 3,
// and position 2, the blank, gives 0.
int previousWordStart(LAYOUT_REC* page, int at) {
    if (at < 0) return -1;
    while (at > 0 && isSpace(LayoutGetTECharAt(page, at))) --at;
    while (at > 0 && !isSpace(LayoutGetTECharAt(page, at - 1))) --at;
    return at;
}

// At the end of a line the caret goes down with key 1208 and to the start of the new line. The
// line index is compared before and after, so on the last line, where it does not change, the
// caret is not sent back to 0.
void wordRight(LAYOUT_REC* page) {
    collapse(page);
    const int at = caret(page);
    if (at >= lineLength(page)) {
        const int layer = layerOf(page);
        const int16_t line = page->TEIndex[layer];
        EditDispatchKey(1208, 0, 0);
        if (page->TEIndex[layer] != line) setCaret(page, 0);
    } else {
        setCaret(page, nextWordStart(page, at));
    }
}

// At the start of a line the caret goes to the end of the line above. Elsewhere the search begins
// one character before the caret, so that a caret already at a word start reaches the previous
// word: in "ab cd" 3 goes to 0. On the first line at 0 the search returns -1, which is raised to
// 0.
void wordLeft(LAYOUT_REC* page) {
    collapse(page);
    const int at = caret(page);
    const int layer = layerOf(page);
    if (at == 0 && page->TEIndex[layer] > 0) {
        EditDispatchKey(1200, 0, 0);
        setCaret(page, lineLength(page));
    } else {
        setCaret(page, std::max(previousWordStart(page, at - 1), 0));
    }
}

// Extends the selection from the anchor to where the key moves the caret.
void extendSelection(LAYOUT_REC* page, uint32_t id) {
    if (!textMode()) return;
    CommandState& c = CgCommandState();
    const int layer = layerOf(page);
    // The anchor is taken when no selection stands yet and is kept while one does, so a run of
    // keys grows or shrinks the selection from one fixed end.
    if (!LayoutGetPickSelect(page)) {
        c.anchorElement = page->TEIndex[layer];
        c.anchorChar = caret(page);
        EditSetTextSelection(page, c.anchorElement, c.anchorChar, SEL_RESET);
    }
    const int at = caret(page);
    switch (id) {
    case 2953: setCaret(page, lineLength(page)); break;
    case 2954: setCaret(page, 0); break;
    case 2969:
        if (at > 0) setCaret(page, at - 1);
        break;
    case 2970:
        // The character at the caret is zero at the end of the line, which stops the caret there.
        if (LayoutGetTECharAt(page, at)) setCaret(page, at + 1);
        break;
    case 2963: {
        // The line index changes first and the elements are reloaded next, because lineLength and
        // setCaret must already see the last line.
        page->TEIndex[layer] = int16_t(LayoutLastTEIndex(page));
        reloadCurrentElements(page);
        setCaret(page, lineLength(page));
        break;
    }
    case 2964:
        page->TEIndex[layer] = 0;
        reloadCurrentElements(page);
        setCaret(page, 0);
        break;
    case 2955: case 2956: EditTextKey(page, id == 2955 ? 1208 : 1200); break;
    case 2961: setCaret(page, std::max(previousWordStart(page, at - 2), 0)); break;
    case 2962: {
        // To the end of the word at the caret.
        int end = at;
        while (end < lineLength(page) && !isSpace(LayoutGetTECharAt(page, end))) ++end;
        // A caret on a blank or at the line's end has not moved yet, so it goes on to the next
        // word start. In "ab cd" repeated keys give 0, 2, 3, 5.
        if (end == at) end = nextWordStart(page, at);
        setCaret(page, end);
        break;
    }
    default: break;
    }
    // The caret is in its new place by now; SEL_EXTEND spans from the anchor to it and SEL_DRAW
    // then shows the result.
    EditSetTextSelection(page, c.anchorElement, c.anchorChar, SEL_EXTEND);
    EditSetTextSelection(page, 0, 0, SEL_DRAW);
    // One run of attributes over the selected characters of each line.
    const EditorState& s = CgEditorState();
    const int first = s.selStart.elementIndex, last = s.selEnd.elementIndex;
    // LayoutMergeAttrRuns works on the current line, so the loop makes one line after another
    // current and the caret's own line is put back afterwards.
    const int16_t kept = page->TEIndex[layer];
    if (first == last) {
        LayoutMergeAttrRuns(page, 1, s.selStart.charIndex, s.selEnd.charIndex);
    } else if (first >= 0 && last > first) {
        for (int i = first; i <= last; ++i) {
            page->TEIndex[layer] = int16_t(i);
            reloadCurrentElements(page);
            if (i == first) LayoutMergeAttrRuns(page, 2, s.selStart.charIndex, -1);
            else if (i == last) LayoutMergeAttrRuns(page, 1, 0, s.selEnd.charIndex);
            else LayoutMergeAttrRuns(page, 2, 0, -1);
        }
        page->TEIndex[layer] = kept;
        reloadCurrentElements(page);
    }
    refreshStyleButtons();
}

// The inner braces close the deletion's bracket before a second one sets the mode. That mode
// depends on the element which is current after the deletion: 2 with its text swapped in when it
// holds text, otherwise 4.
void deleteGraphic(LAYOUT_REC* page) {
    if (!objectModes()) return;
    {
        Bracket b(1);
        LayoutSwapGEText(page, 0);
        EditObjectKey(page, 2211, 0);
    }
    Bracket b(0);
    if (holdsText(LayoutCurGE(page))) {
        EditSetMode(2);
        EditSwitchMode(2);
        LayoutSwapGEText(page, 1);
    } else {
        CgEditorState().pickOutlineState = 0;
        EditSetMode(4);
        EditSwitchMode(2);
    }
}

void deleteForward(LAYOUT_REC* page, void* window) {
    if (LayoutGetPickSelect(page)) {
        EditDispatchKey(8, 1, 1);
        return;
    }
    if (!textMode()) {
        CgCommandHandler(page, window, 2950, 0);
        return;
    }
    // Forward delete is a step right followed by a backspace: from 3 the caret goes to 4, and key
    // 8 removes the character that was at 3. If the index does not change there is nothing to
    // remove. Only the first key asks for an undo record, so the pair counts as one edit.
    const int before = caret(page);
    EditDispatchKey(1205, 0, 1);
    if (caret(page) != before) EditDispatchKey(8, 1, 0);
    refreshStyleButtons();
}

// A step outside 0..LAYOUT_LAYERS - 1 is ignored and leaves the status text as it was. Otherwise
// the current elements are reloaded first, and then the mode is made to agree with them: mode 2 on
// an element without text becomes 4, and mode 4 on one with text becomes 2.
void stepLayer(LAYOUT_REC* page, int step) {
    const int to = page->xLayer + step;
    if (to < 0 || to > LAYOUT_LAYERS - 1) return;
    {
        Bracket b(1);
        page->xLayer = int16_t(to);
        reloadCurrentElements(page);
        if (auto f = CgCommandSeams().refreshLayerWindows) f();
        GE_RECORD* ge = LayoutCurGE(page);
        if (textInGraphicMode() && !holdsText(ge)) {
            EditSetMode(4);
            EditSwitchMode(2);
        } else if ((mode() & 4) && holdsText(ge)) {
            EditSetMode(2);
            EditSwitchMode(2);
        } else if (textCursorMode()) {
            LayoutSwapGEText(page, 0);
        } else if (objectModes()) {
            LayoutSwapGEText(page, 1);
        }
        if (auto f = CgCommandSeams().refreshAttributeWindows) f();
    }
    char format[CG_STRING_BYTES], text[CG_STRING_BYTES];
    CgLoadString(nullptr, 2842, format);
    // The string resource is the format itself, so it must take exactly one int. Layers count from
    // 0 but are shown from 1.
    std::snprintf(text, sizeof text, format, to + 1);
    CgSetStatusText(text);
}

// A nudge or line move: the code to the text or object handler in a bracket.
void nudge(LAYOUT_REC* page, uint32_t id, int textCode) {
    Bracket b(1);
    // Text in a graphic does not count as text-cursor mode, so there the key goes to the object
    // handler.
    if (textCursorMode()) EditTextKey(page, textCode);
    else if (objectModes()) EditObjectKey(page, int(id), 0);
}

// Caret up and down: in text-cursor mode (any text mode for the bare key).
void lineUpDown(LAYOUT_REC* page, bool bare, int textCode, int objectCode) {
    // In mode 2 the bare arrow keys 38 and 40 move the caret in the text, while commands 2995 and
    // 2998 send the object codes 143 and 9.
    if (bare ? textMode() : textCursorMode()) {
        collapse(page);
        EditDispatchKey(textCode, 0, 0);
    } else if (objectModes()) {
        Bracket b(0);
        EditObjectKey(page, objectCode, 0);
    }
    refreshStyleButtons();
}

// The selection is dropped before the caret moves, and the style buttons are refreshed after it
// because the attributes at the new place may differ.
void caretKey(LAYOUT_REC* page, int code) {
    collapse(page);
    EditDispatchKey(code, 0, 0);
    refreshStyleButtons();
}

void typeSpecsControl(LAYOUT_REC* page, void* window, uint32_t code) {
    if (!textMode()) SendMessageA(static_cast<HWND>(window), WM_COMMAND, 1204, 0);
    (void)page;
    (void)code;  // the type-specs page's controls are its own issue's
}

// The list index of combo 1209 equals the event type. CB_SETCURSEL does not send the parent a
// selection notice, so setting it here does not start another change. The focus goes to the view
// so that the next keys reach the page.
void setEventType(LAYOUT_REC* page, int type) {
    Bracket b(0);
    EventSetType(page, type, 1);
    EventResetWindowAndSpeed(page);
    HWND control = static_cast<HWND>(CgEngine().controlWindow);
    if (HWND combo = control ? GetDlgItem(control, 1209) : nullptr) SendMessageA(combo, CB_SETCURSEL, WPARAM(type), 0);
    if (HWND view = static_cast<HWND>(CgEngine().viewWindow)) SetFocus(view);
}

// Uses up the kind that an earlier shortcut stored. With none stored it is 7, which has the bits
// of 1, 2 and 4 together. 140011 followed by 140020 applies button 1007 with kind 2, and the next
// button is back at 7.
void applyStyle(LAYOUT_REC* page, void* window, int button) {
    CommandState& c = CgCommandState();
    int kind = -1;
    switch (c.shortcutKind) {
    case 0: kind = 7; break;
    case 140010: kind = 1; break;
    case 140011: kind = 2; break;
    case 140012: kind = 4; break;
    default: break;  // 140013 and 140018 apply nothing
    }
    c.shortcutKind = 0;
    if (kind > 0)
        if (auto f = CgCommandSeams().applyStyleSlot) f(page, window, button, 0, kind);
}

}  // namespace

const ShortcutRecord* CgDeferredShortcut() { return &g_deferred; }

// Most codes act at once, but 140010 to 140013 and 140018 only store a kind for the style button
// that follows.
void CgShortcutCommand(LAYOUT_REC* page, void* window, uint32_t code) {
    if (!page) return;
    CommandState& c = CgCommandState();
    HWND panel = static_cast<HWND>(window);
    if (code == 140000 || code == 140002 || code == 140009) {
        // The character at the caret, or the whole line: selected, its runs merged.
        if (code == 140000) c.shortcutKind = 0;
        const int element = page->TEIndex[layerOf(page)];
        int from = caret(page), to = from;
        if (code == 140000) {
            // At the end of the line there is no character, so from and to stay equal and the
            // selection is empty.
            if (LayoutGetTECharAt(page, from)) to = from + 1;
        } else {
            from = 0;
            to = lineLength(page);
        }
        // SEL_EXTEND selects from the given position to the caret, so the caret must be at the far
        // end first.
        setCaret(page, to);
        EditSetTextSelection(page, element, from, SEL_EXTEND);
        LayoutMergeAttrRuns(page, 1, from, to);
    } else if (code == 140003 || code == 140004) {
        // SendMessage returns after the command is done, so the caret move of 2988 is complete
        // before 2963 starts extending from it.
        SendMessageA(panel, WM_COMMAND, 2988, 0);
        SendMessageA(panel, WM_COMMAND, 2963, 0);
    } else if (code == 140006) {
        SendMessageA(panel, WM_COMMAND, textMode() ? 1205 : 1204, 0);
    } else if ((code >= 140010 && code <= 140013) || code == 140018) {
        c.shortcutKind = int32_t(code);
    } else if ((code >= 140014 && code <= 140017) || code == 140019) {
        typeSpecsControl(page, window, code);
    } else if (code >= 140020 && code <= 140029) {
        // 140020 to 140029 give buttons 1007 to 1016; the next range, 140032 to 140039, gives 1001
        // to 1008.
        applyStyle(page, window, int(code - 139013));
    } else if (code >= 140032 && code <= 140039) {
        applyStyle(page, window, int(code - 139031));
    } else if (code == 140049) {
        setEventType(page, 5);
    } else if (code == 150013 || code == 150014) {
        CgCommandHandler(page, window, code == 150013 ? 160 : 161, 0);
    } else if (code >= 170000 && code <= 170004) {
        // Codes 170000 to 170004 are event types 0 to 4; type 5 has its own code, 140049.
        setEventType(page, int(code - 170000));
    }
    refreshStyleButtons();
}

// The return value says whether the id belongs to this family, not whether anything changed: a
// missing page, an unsuitable mode or an id in the range without a case still returns 1. Only ids
// outside the family return 0 and are left to other handlers.
int CgKeyboardCommand(LAYOUT_REC* page, void* window, uint32_t id, uint32_t code, intptr_t lParam, intptr_t* result) {
    *result = 1;
    const bool family = (id >= 2936 && id <= 2998 && id != 2941 && id != 2948) || id == 8 || id == 32 ||
                        (id >= 37 && id <= 40) || id == 46 || id == 867 || id == 870;
    if (!family) return 0;
    // Comes before the page test because deferring needs no page; the page is looked at when the
    // command is carried out.
    if (id == 870) {
        // The sender's record may be gone when the posted command runs: the
        // engine keeps a copy of its two fields and posts that.
        const auto* r = reinterpret_cast<const ShortcutRecord*>(lParam);
        if (!r) return 1;
        g_deferred = *r;
        // With code 0 the posted wParam is 867, the id that carries out the shortcut, and lParam
        // points to the copy.
        if (HWND main = static_cast<HWND>(CgEngine().hostMainWindow))
            PostMessageA(main, kPostedCommand, WPARAM(code + 867), reinterpret_cast<LPARAM>(&g_deferred));
        return 1;
    }
    if (!page) return 1;
    if (id == 867) {
        const auto* r = reinterpret_cast<const ShortcutRecord*>(lParam);
        if (r) CgShortcutCommand(page, window, r->code);
        return 1;
    }
    switch (id) {
    case 2936: case 2937: {
        if (!objectModes()) return 1;
        Bracket b(0);
        LayoutSwapGEText(page, 0);
        // The key may make another element current, so whether it holds text is compared before
        // and after. The mode is switched only when the answer differs: to 4 without text, to 2
        // with the text swapped in.
        const bool before = holdsText(LayoutCurGE(page));
        EditObjectKey(page, int(id), 0);
        GE_RECORD* ge = LayoutCurGE(page);
        if (holdsText(ge) != before) {
            if (!holdsText(ge)) EditSetMode(4);
            else {
                LayoutSwapGEText(page, 1);
                EditSetMode(2);
            }
            EditSwitchMode(2);
        }
        return 1;
    }
    case 2938: stepLayer(page, +1); return 1;
    case 2939: stepLayer(page, -1); return 1;
    case 2940: EditDispatchKey(2940, 1, 1); refreshStyleButtons(); return 1;
    case 2942: case 2943: {
        // Text-cursor mode has its own codes, 1196 and 1195; the object handler takes the command
        // id as it is.
        Bracket b(1);
        if (textCursorMode()) EditTextKey(page, id == 2942 ? 1196 : 1195);
        else if (objectModes()) EditObjectKey(page, int(id), 0);
        return 1;
    }
    case 2944: case 2945: case 2946: case 2947:
    case 2957: case 2958: case 2959: case 2960: nudge(page, id, int(id)); return 1;
    case 2949: CgRunDisplayTest(page); return 1;
    case 2950: deleteGraphic(page); return 1;
    case 2951: {
        if (!objectModes()) return 1;
        Bracket b(1);
        CgEditorState().pickOutlineState = 0;
        EditObjectKey(page, 8, 0);
        if (const GE_RECORD* ge = LayoutCurGE(page)) {
            // The two 32-bit fields at bytes 22 and 26 of the element's record.
            EditorState& s = CgEditorState();
            const auto* bytes = reinterpret_cast<const uint8_t*>(ge);
            // Offsets 22 and 26 are not multiples of 4, so the fields are copied bytewise instead
            // of read through an int pointer.
            std::memcpy(&s.dragStart[0], bytes + 22, 4);
            std::memcpy(&s.dragStart[1], bytes + 26, 4);
        }
        return 1;
    }
    case 2952: {
        if (!objectModes()) return 1;
        Bracket b(0);
        EditObjectKey(page, 32, 0);
        return 1;
    }
    case 2953: case 2954: case 2955: case 2956: case 2961: case 2962: case 2963: case 2964: case 2969: case 2970:
        extendSelection(page, id);
        return 1;
    case 2971: case 46: deleteForward(page, window); return 1;
    case 2974: EditDispatchKey(127, 1, 0); return 1;
    case 2975: EditDispatchKey(1130, 1, 1); return 1;
    case 2976: EditDispatchKey(1131, 1, 1); return 1;
    case 2977: EditDispatchKey(1147, 1, 1); return 1;
    case 2978: {
        collapse(page);
        Bracket b(0);
        // The index is written directly and no key is dispatched, so the bracket above does the
        // update that EditDispatchKey would otherwise bring.
        if (TE_RECORD* te = LayoutCurTE(page)) te->txIndex = int16_t(TEFirstPrintableIndex(page, te));
        refreshStyleButtons();
        return 1;
    }
    case 2979:
        collapse(page);
        setCaret(page, lineLength(page));
        refreshStyleButtons();
        return 1;
    case 2980:
        if (textMode()) wordRight(page);
        refreshStyleButtons();
        return 1;
    case 2981:
        if (textMode()) wordLeft(page);
        refreshStyleButtons();
        return 1;
    case 2983: case 2984:
        caretKey(page, id == 2983 ? 1209 : 1201);
        EditUpdatePanelStatus(1);
        return 1;
    case 2985: EditDispatchKey(10, 1, 0); return 1;
    case 2986: case 2997: EditDispatchKey(13, 0, 1); refreshStyleButtons(); return 1;
    case 2987: caretKey(page, 1207); return 1;
    case 2988: caretKey(page, 1199); return 1;
    case 2989: case 37: caretKey(page, 1203); return 1;
    case 2990: case 39: caretKey(page, 1205); return 1;
    case 2991: EditDispatchKey(1148, 1, 0); return 1;
    case 2992: EditDispatchKey(9, 1, 1); return 1;
    case 2993: case 32: EditDispatchKey(32, 1, 0); return 1;
    case 2994: case 8: EditDispatchKey(8, 1, 1); return 1;
    case 2995: lineUpDown(page, false, 1200, 143); return 1;
    case 38: lineUpDown(page, true, 1200, 143); return 1;
    case 2998: lineUpDown(page, false, 1208, 9); return 1;
    case 40: lineUpDown(page, true, 1208, 9); return 1;
    case 2996:
        // Text modes are tested first, so mode 2 sends 1210 and an object without text in use gets
        // code 10.
        if (textMode()) EditDispatchKey(1210, 0, 1);
        else if (mode() & 4) EditDispatchKey(10, 0, 1);
        refreshStyleButtons();
        return 1;
    default: return 1;
    }
}
