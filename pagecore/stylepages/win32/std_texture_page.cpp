// The texture page of the standard text style: the texture map of the colour
// kind the standard colour page shows, on or off, tiled or sized, aligned, with
// tint, invert and a composite channel.
#include <windows.h>
#include <commctrl.h>

#include <initializer_list>

#include "colour_access.h"
#include "edit_update.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/style_values.h"
#include "stylepages/win32/style_pages.h"
#include "tundra32_dialogs.h"
#include "window/engine_state.h"
#include "window/host/registry_lists.h"
#include "window/strings.h"
#include "edit/draw_style_users.h"

namespace {

// Sent to the texture button with ATTR_TIP when the caret's word is 0, so it drops that attribute.
enum : UINT { BUTTON_CLEAR_ATTR = 0x40F };
enum : int { ATTR_TIP = 0x1D0 };

// Either of the two low bits of pInputMode means text, and a null page is never in text mode.
// objectMode also requires both bits clear, so the two tests cannot both be true.
bool textMode(LAYOUT_REC* p) { return p && (p->pInputMode & 3); }

// The tips of the alignment buttons.
void addTips(HWND w) {
    HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, w, nullptr, nullptr, nullptr);
    if (!tips) return;
    char text[CG_STRING_BYTES];
    for (int i = 0; i < TEXTURE_ALIGNMENTS; ++i) {
        HWND button = GetDlgItem(w, TEXPAGE_ALIGN_FIRST + i);
        if (!button) continue;
        TTTOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes uId a window handle instead of a number, and TTF_SUBCLASS lets the
        // tooltip watch the button's mouse messages itself, so the page has none to relay.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = w;
        tool.uId = UINT_PTR(button);
        // One buffer can serve every button because the tooltip control keeps its own copy of the
        // text.
        tool.lpszText = CgLoadString(nullptr, uint32_t(STR_ALIGN_TIPS + i), text);
        SendMessageA(tips, TTM_ADDTOOLA, 0, LPARAM(&tool));
    }
}
bool objectMode(LAYOUT_REC* p) { return p && !(p->pInputMode & 3) && (p->pInputMode & 4); }

HWND colourPage() { return StylePageFind(STYLE_SET_STANDARD, STYLE_GROUP_COLOUR, "STDCOLPICK"); }

// The colour kind checked on the colour page: FACE 0, EDGE 1, SHDW 2.
int editedKind() {
    HWND c = colourPage();
    // The radios run in the reverse order of the kinds: the first, shadow, gives 2 - 0 = 2 and the
    // third gives 2 - 2 = 0. A missing colour page or no checked radio gives a negative index, and
    // the kind kept in StdPages is used instead.
    const int index = c ? TundraCheckedRadio(c, STDCOL_LABEL_SHADOW, 3) : -1;
    return index < 0 ? StdPages().colourKind : 2 - index;
}

// Returns the element the page edits and sets base to the start of its kind range: text uses kinds
// 0 to 2, objects 3 to 5. EDGE on an object is therefore 3 + 1 = 4. Outside both modes the result
// is null with base 0, and callers must test for it.
void* shownElement(LAYOUT_REC* p, uint32_t* base) {
    *base = 0;
    if (textMode(p)) return EditGetCaretTE(p);
    if (objectMode(p)) {
        *base = 3;
        return LayoutCurGE(p);
    }
    return nullptr;
}

// Reads the texture word of the shown element from the layout, not from the controls. The uint16_t
// step keeps the low 16 bits, so a negative value cannot widen into high bits. Without an element
// the word is 0, but kindOut is still filled in.
uint32_t caretWord(uint32_t* kindOut = nullptr) {
    LAYOUT_REC* p = CgCurrentLayout();
    uint32_t base = 0;
    void* element = shownElement(p, &base);
    const uint32_t kind = base + uint32_t(editedKind());
    if (kindOut) *kindOut = kind;
    return element ? uint32_t(uint16_t(LayoutGetColorTexture(p, element, kind))) : 0;
}

// The word of the controls for the texture index.
uint32_t wordOfControls(HWND w, int index) {
    // No control on the page holds the index, so the caller supplies it. The video flag comes from
    // a checkbox on the colour page and is false while that page does not exist.
    StdTextureFields f{};
    f.index = index;
    f.tint = StyleChecked(w, TEXPAGE_TINT);
    f.invert = StyleChecked(w, TEXPAGE_INVERT);
    HWND c = colourPage();
    f.video = c && StyleChecked(c, STDCOL_VIDEO);
    f.composite = StyleListGet(w, TEXPAGE_COMPOSITE);
    // The list reports -1 when nothing is selected, which would not be a usable composite channel.
    if (f.composite < 0) f.composite = 0;
    f.sized = StyleChecked(w, TEXPAGE_SIZE);
    for (int i = 0; i < TEXTURE_ALIGNMENTS; ++i)
        if (StyleChecked(w, TEXPAGE_ALIGN_FIRST + i)) f.alignment = i;
    return StdTextureBuild(f);
}

// Word 0 disables every placement control. The alignment buttons also need Size unchecked, and
// that is read from the control rather than from the word, so the Size check must be up to date
// before this call.
void enablePlacement(HWND w, uint32_t word) {
    const bool on = word != 0;
    const bool tiled = !StyleChecked(w, TEXPAGE_SIZE);
    for (int id : {TEXPAGE_TILE, TEXPAGE_SIZE, TEXPAGE_TINT, TEXPAGE_INVERT, TEXPAGE_COMPOSITE}) StyleEnable(w, id, on);
    for (int i = 0; i < TEXTURE_ALIGNMENTS; ++i) StyleEnable(w, TEXPAGE_ALIGN_FIRST + i, on && tiled);
}

void paintThumbnail(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    uint32_t base = 0;
    void* element = shownElement(p, &base);
    if (HWND button = GetDlgItem(w, TEXPAGE_BUTTON))
        if (element) TextureSwatchUpdate(nullptr, button, element, base + uint32_t(editedKind()));
}

void refresh(HWND w) {
    // While the guard lives, the message handler ignores clicks and selection changes, so filling
    // the controls one by one cannot write a half-loaded word back to the layout.
    StylePageRefreshScope guard(w);
    const uint32_t word = caretWord();
    const StdTextureFields f = StdTextureDecode(word);
    StyleCheck(w, TEXPAGE_ENABLE, f.index != 0);
    StyleCheck(w, TEXPAGE_TINT, f.tint);
    StyleCheck(w, TEXPAGE_INVERT, f.invert);
    StyleListSet(w, TEXPAGE_COMPOSITE, f.composite);
    if (HWND c = colourPage()) StyleCheck(c, STDCOL_VIDEO, f.video);
    StyleCheck(w, TEXPAGE_TILE, !f.sized);
    StyleCheck(w, TEXPAGE_SIZE, f.sized);
    for (int i = 0; i < TEXTURE_ALIGNMENTS; ++i) StyleCheck(w, TEXPAGE_ALIGN_FIRST + i, i == f.alignment);
    if (word == 0)
        if (HWND button = GetDlgItem(w, TEXPAGE_BUTTON)) SendMessageA(button, BUTTON_CLEAR_ATTR, ATTR_TIP, 0);
    // Must follow the Tile and Size checks above, because it reads Size back from the control.
    enablePlacement(w, word);
    paintThumbnail(w);
}

// The word into every picked element's kind; in text modes with slot set the
// caret's slot is stored and its button repainted.
void store(uint32_t word, bool slot) {
    // The layout is fetched once and the callback below captures it, so every run is written
    // through the same page. Outside text and object modes nothing is stored.
    LAYOUT_REC* p = CgCurrentLayout();
    const int kind = editedKind();
    if (textMode(p)) {
        StyleWritePickedWith(p, slot ? STYLE_WRITE_REDRAW | STYLE_WRITE_APPLY_SLOT : 0,
                             [&](LAYOUT_REC*, TE_RECORD* run) { LayoutSetColorTexture(p, run, uint32_t(kind), int(word)); });
    } else if (GE_RECORD* ge = objectMode(p) ? LayoutCurGE(p) : nullptr) {
        // The + 3 moves the kind into the object range, matching the base shownElement gives. The
        // scope stays open across both the write and the draw style change.
        EditUpdateScope bracket(0);
        LayoutSetColorTexture(p, ge, uint32_t(kind + 3), int(word));
        EditApplyDrawStyleChange(p, ge->gCode);
    }
}

void apply(HWND w, bool slot) {
    // Only the index is taken from the layout; all other fields come from the controls. A new
    // index must therefore be stored before apply can keep it.
    const int index = int(caretWord() & TEXTURE_INDEX_MASK);
    store(wordOfControls(w, index), slot);
}

void chooseTexture(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    auto choose = StylePageHooksGet().chooseTexture;
    // Without a chooser hook, or when the masked result is 0, nothing is stored and the present
    // texture stays.
    const int index = choose ? choose(w, p) & int(TEXTURE_INDEX_MASK) : 0;
    if (index != 0) {
        const uint32_t word = wordOfControls(w, index);
        // This first store puts the new index into the layout. Both the thumbnail and apply read
        // it back from there, so calling apply first would bring back the old index. The slot is
        // left for apply to store.
        store(word, false);
        paintThumbnail(w);
        StyleCheck(w, TEXPAGE_ENABLE, true);
        apply(w, true);
    }
    enablePlacement(w, caretWord());
}

void enable(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    uint32_t kind = 0, base = 0;
    const uint32_t word = caretWord(&kind);
    // kind % 3 lets text and object elements share one remembered word per colour kind: object
    // EDGE is 4 % 3 = 1, the same entry as text EDGE.
    uint32_t& remembered = StdPages().enableWord[kind % 3];
    void* element = shownElement(p, &base);
    if (!element) return;
    uint32_t now;
    // The switch direction follows the layout, not the checkbox. A word with an index is
    // remembered and replaced by 0; the next click finds index 0 and puts the remembered word back
    // with its tint, alignment and other fields.
    if (word & TEXTURE_INDEX_MASK) {
        remembered = word;
        now = 0;
    } else {
        now = remembered;
    }
    // Written to the shown element before the refresh, which loads the controls from that element.
    LayoutSetColorTexture(p, element, kind, int(now));
    {
        StylePageRefreshScope guard(w);
        refresh(w);
    }
    // Spread to every picked element: the whole word, as it was switched off.
    store(now, true);
}

}  // namespace

// Background, colour and mouse button messages are settled by the shared parent handler first, and
// its result is returned as it is. For the rest, TRUE tells the dialog manager that the message
// was handled.
INT_PTR CALLBACK PageStdTextureProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (StylePageParentMessage(w, message, wp, lp, &result)) return result;
    switch (message) {
    case WM_INITDIALOG: {
        StyleListFill(w, TEXPAGE_COMPOSITE, STR_COMPOSITES, TEXTURE_COMPOSITES);
        static const char* const kBitmaps[TEXTURE_ALIGNMENTS] = {"Q_TMAP_OBJ", "Q_TMAP_OL", "Q_TMAP_OT", "Q_TMAP_TL"};
        for (int i = 0; i < TEXTURE_ALIGNMENTS; ++i)
            if (HWND b = GetDlgItem(w, TEXPAGE_ALIGN_FIRST + i)) {
                HANDLE bitmap = LoadImageA(static_cast<HINSTANCE>(CgModuleInstance()), kBitmaps[i], IMAGE_BITMAP, 0, 0, 0);
                if (bitmap) SendMessageA(b, BM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmap));
            }
        addTips(w);
        // Posted rather than sent, so the refresh waits for the message loop instead of running
        // inside this initialisation.
        PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0);
        return TRUE;
    }
    case WM_DESTROY:
        for (int i = 0; i < TEXTURE_ALIGNMENTS; ++i) {
            // Setting a null image returns the bitmap the button was using. The button does not
            // own it, so the page must delete it.
            HANDLE old = HANDLE(SendDlgItemMessageA(w, TEXPAGE_ALIGN_FIRST + i, BM_SETIMAGE, IMAGE_BITMAP, 0));
            if (old) DeleteObject(old);
        }
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        if (id >= TEXPAGE_ALIGN_FIRST && id < TEXPAGE_ALIGN_FIRST + TEXTURE_ALIGNMENTS) {
            if (code == BN_CLICKED && !StylePageRefreshing(w)) {
                // The clicked button is checked and the others cleared before apply, because apply
                // reads the alignment from these checks.
                for (int i = 0; i < TEXTURE_ALIGNMENTS; ++i) StyleCheck(w, TEXPAGE_ALIGN_FIRST + i, TEXPAGE_ALIGN_FIRST + i == id);
                apply(w, true);
            }
            return TRUE;
        }
        switch (id) {
        case STYLE_CMD_REFRESH: refresh(w); return TRUE;
        case STYLE_CMD_APPLY: apply(w, true); return TRUE;
        // Quiet apply writes the same word as the normal one but leaves the caret's slot alone.
        case STYLE_CMD_APPLY_QUIET: apply(w, false); return TRUE;
        case TEXPAGE_BUTTON:
            if (code == 0) chooseTexture(w);
            return TRUE;
        case TEXPAGE_ENABLE:
            if (code == BN_CLICKED && !StylePageRefreshing(w)) enable(w);
            return TRUE;
        case TEXPAGE_TILE:
        case TEXPAGE_SIZE:
            if (code == BN_CLICKED && !StylePageRefreshing(w)) {
                // Tiled or sized decides whether the alignment buttons are usable, so their state
                // is updated along with the word.
                enablePlacement(w, caretWord());
                apply(w, true);
            }
            return TRUE;
        case TEXPAGE_TINT:
        case TEXPAGE_INVERT:
            if (code == BN_CLICKED && !StylePageRefreshing(w)) apply(w, true);
            return TRUE;
        case TEXPAGE_COMPOSITE:
            if (code == CBN_CLOSEUP) {
                // Closing the list hands the keyboard back to the document view, whether or not
                // the choice changed.
                if (HWND view = static_cast<HWND>(CgEngine().viewWindow)) SetFocus(view);
            } else if (code == CBN_SELCHANGE && !StylePageRefreshing(w)) {
                apply(w, true);
            }
            return TRUE;
        case STYLE_CMD_NEXT: StylePageHeader(w, code, STYLE_GROUP_PICKER); return TRUE;
        case STYLE_CMD_PANEL_A:
        case STYLE_CMD_PANEL_B:
            if (HWND panel = static_cast<HWND>(CgEngine().controlWindow)) SendMessageA(panel, WM_COMMAND, wp, lp);
            return TRUE;
        case STYLE_CMD_PREV_ELEMENT:
        case STYLE_CMD_NEXT_ELEMENT: {
            // Order matters: the controls are stored while the present element is still current,
            // the panel then handles the step before SendMessageA returns, and the refresh loads
            // whatever element is current afterwards.
            apply(w, true);
            if (HWND panel = static_cast<HWND>(CgEngine().controlWindow)) SendMessageA(panel, WM_COMMAND, wp, lp);
            refresh(w);
            return TRUE;
        }
        default: return FALSE;
        }
    }
    default:
        return FALSE;
    }
}
