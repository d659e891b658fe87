// The aspect pages of the extended text style: edge (plain, fragment and
// sheen), depth, outline edge and body depth, and shadow. Every value is kept
// to its control's range before it goes into its byte or word.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "edit_update.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "stylepages/ext_page_ids.h"
#include "stylepages/style_ext_values.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/win32/ext_pages.h"
#include "stylepages/win32/style_pages.h"
#include "text_model.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/strings.h"
#include "edit/edit_apply_text_style_change.h"

namespace {

enum : UINT { BUTTON_SET_ATTR = 0x40E, BUTTON_CAPTION = 0x171 };
// 127 is the largest value a signed byte such as txEdge or txShadow can hold. 200 needs an
// unsigned byte, which is how the second edge page reads and writes its value. The page index
// counts from 0, so 4 is the fifth page.
enum : int { SIZE_MAX_VALUE = 127, SECOND_MAX = 200, ANGLE_LIMIT = 180, SHEEN_SIZE_MAX = 100, SHEEN_ANGLE_LIMIT = 90,
             SOFT_MAX = 100, INSIDE_DEPTH_INDEX = 4 };

bool textMode(LAYOUT_REC* p) { return p && (p->pInputMode & 3); }

// The caret element and its style record (NULL outside text modes or for the
// standard style).
const uint8_t* caretStyle(TE_RECORD** caretOut = nullptr) {
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* caret = textMode(p) ? EditGetCaretTE(p) : nullptr;
    // The caret is handed out even when the result is NULL. That lets a caller tell a missing
    // caret, where it shows nothing, from a standard style run, whose txEdge and txShadow can
    // still be shown.
    if (caretOut) *caretOut = caret;
    return StyleRecOfRun(p, caret);
}

// The low byte comes first, and the cast through int16_t brings the sign back: bytes 0x4C and 0xFF
// form 0xFF4C, which reads as -180. setI16 writes the same order.
int i16At(const uint8_t* s, int off) { return int(int16_t(uint16_t(s[off] | s[off + 1] << 8))); }
void setI16(uint8_t* s, int off, int v) {
    s[off] = uint8_t(v & 0xFF);
    s[off + 1] = uint8_t((v >> 8) & 0xFF);
}
// The other bits of the byte are kept, which matters because the edge and depth Ghost boxes share
// the byte at SR_FLAGS.
void setBit(uint8_t* s, int off, int bit, bool on) {
    s[off] = uint8_t(on ? s[off] | (1 << bit) : s[off] & ~(1 << bit));
}
// The write paths read positioners through this, so the narrowing casts after it cannot wrap as
// long as the limits fit the target field.
int pos(HWND w, int id, int low, int high) { return StyleClamp(StylePosGet(w, id), low, high); }

void setCaption(HWND control, const char* text) {
    if (control) SendMessageA(control, BUTTON_SET_ATTR, BUTTON_CAPTION, LPARAM(text));
}

// A positioner's caption and its label beside it.
void setPositionerCaption(HWND w, int id, int labelId, int stringId) {
    char text[CG_STRING_BYTES], props[CG_STRING_BYTES + 8];
    CgLoadString(nullptr, uint32_t(stringId), text);
    // The text goes between backquotes after the number 171. The buffer has 8 bytes more than the
    // string buffer, and snprintf cuts the result rather than overrunning it.
    std::snprintf(props, sizeof props, "171`%s`", text);
    if (HWND c = GetDlgItem(w, id)) SetWindowTextA(c, props);
    SetDlgItemTextA(w, labelId, text);
}

void focusEdit(HWND w, int id) {
    if (!textMode(CgCurrentLayout())) return;
    if (HWND c = GetDlgItem(w, id)) SetFocus(c);
}

// The fill mode list's selection into a style byte (nothing without a valid one).
void writeFill(HWND w, uint8_t* s, int off) {
    const int fill = StyleListGet(w, EXT_FILL_MODE);
    if (fill >= 0 && fill <= 3) s[off] = uint8_t(fill);
}

// A byte above 3 is shown as no selection. Since writeFill skips a selection outside 0-3, it
// leaves such a byte as it was instead of replacing it.
void showFill(HWND w, const uint8_t* s, int off) { StyleListSet(w, EXT_FILL_MODE, s[off] <= 3 ? s[off] : -1); }

// The page's entry in its set's group 0.
StylePageEntry* entryOf(HWND w) {
    // NULL comes back for a window that is in no set or sits in another group, so callers test the
    // result before using it.
    int set = -1, group = -1, index = -1;
    if (!StylePagesLocate(w, &set, &group, &index) || group != STYLE_GROUP_ASPECT) return nullptr;
    return &StylePagesSet(set)->groups[STYLE_GROUP_ASPECT].entries[index];
}

HWND firstColourPage(int set) {
    StylePageSet* s = StylePagesSet(set);
    if (!s || s->groupCount <= STYLE_GROUP_COLOUR) return nullptr;
    return static_cast<HWND>(s->groups[STYLE_GROUP_COLOUR].entries[0].window);
}

// The common frame of an aspect page: parent messages, the refresh on
// creation and the header.
bool commonMessage(HWND w, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result) {
    // The shared handling goes first. When this function returns true, the page procedure must
    // return the result at once and do nothing more with the message.
    if (StylePageParentMessage(w, message, wp, lp, result)) return true;
    if (message == WM_COMMAND && LOWORD(wp) == STYLE_CMD_NEXT) {
        StylePageHeader(w, HIWORD(wp), STYLE_GROUP_ASPECT);
        *result = TRUE;
        return true;
    }
    return false;
}

// ---- edge ----

int currentEdge(HWND w) {
    StylePageEntry* e = entryOf(w);
    // The clamp makes an entry still holding 0 act as edge 1, so an edge number taken from here is
    // in range for the visibility bits.
    return e ? StyleClamp(e->currentEdge, 1, STYLE_EDGE_COUNT) : STYLE_FIRST_EDGE;
}

// Loads the controls from the caret element. Without a caret they keep what they show; for a
// standard style run the edge size alone is updated, because txEdge belongs to the run and the
// other values to the style record.
void refreshEdge(HWND w, int set) {
    TE_RECORD* caret = nullptr;
    const uint8_t* s = caretStyle(&caret);
    if (!caret) return;
    // The guard must exist before the first control is set. Handlers that test StylePageRefreshing
    // then ignore the notifications these changes cause, instead of writing the shown values back
    // into the text.
    StylePageRefreshScope guard(w);
    StylePosSet(w, EXT_EDGE_SIZE, StyleClamp(caret->txEdge, 0, SIZE_MAX_VALUE));
    if (!s) return;
    if (set == STYLE_SET_TEN_EDGES) {
        const int edge = currentEdge(w);
        const uint16_t word = uint16_t(s[SR_FLAGS] | s[SR_FLAGS + 1] << 8);
        // The fragment control counts from 0 and edges from 1, so edge 3 is shown at position 2.
        StylePosSet(w, EXT_FRAGMENT, edge - 1);
        StylePosSet(w, EXT_DEPTH, StyleClamp(caret->txShadow, 0, SIZE_MAX_VALUE));
        StylePosSet(w, EXT_ANGLE, StyleClamp(i16At(s, SR_EDGE_ANGLE), -ANGLE_LIMIT, ANGLE_LIMIT));
        // The record stores hidden edges while the box shows visible ones, so the value is
        // inverted here and again in writeEdge.
        StyleCheck(w, EXT_VISIBLE_LAYER, !StyleEdgeHidden(word, edge));
        StyleCheck(w, EXT_INSIDE_EDGE, (word >> STYLE_INSIDE_EDGE_BIT) & 1);
        return;
    }
    showFill(w, s, SR_EDGE_FILL);
    if (set == STYLE_SET_EMBELLISHED) {
        // Mask 2 is the bit that writeEdge sets as bit 1. The depth page keeps its own Ghost state
        // in bit 2 of the same byte.
        StyleCheck(w, EXT_GHOST, (s[SR_FLAGS] & 2) != 0);
        // A softness of 0 disables the box without clearing it, and a whole-page apply still
        // stores its check state.
        StyleEnable(w, EXT_GHOST, s[SR_SOFTNESS] != 0);
        StyleCheck(w, EXT_TUBED, s[SR_TUBED] != 0);
        StyleEnable(w, EXT_TUBED, s[SR_EDGE_FILL] == 1);
    }
}

// id 0: every value of the page.
void writeEdge(HWND w, int set, int id, LAYOUT_REC* page, TE_RECORD* run) {
    // A positioner passes its own id, so dragging one control leaves the other values of several
    // picked elements as different as they were. Id 0 gives them the whole page. The edge size is
    // written before the record is looked up, so it also reaches standard style runs.
    if (id == 0 || id == EXT_EDGE_SIZE) run->txEdge = int8_t(pos(w, EXT_EDGE_SIZE, 0, SIZE_MAX_VALUE));
    uint8_t* s = StyleRecOfRun(page, run);
    if (set == STYLE_SET_TEN_EDGES) {
        if (id == 0 || id == EXT_DEPTH) run->txShadow = int8_t(pos(w, EXT_DEPTH, 0, SIZE_MAX_VALUE));
        if (!s) return;
        if (id == 0 || id == EXT_ANGLE) setI16(s, SR_EDGE_ANGLE, pos(w, EXT_ANGLE, -ANGLE_LIMIT, ANGLE_LIMIT));
        if (id == 0) {
            // The word is read from the run being written, not from the caret, so the change for
            // the current edge is worked out from that element's own flags.
            const uint16_t word = uint16_t(s[SR_FLAGS] | s[SR_FLAGS + 1] << 8);
            setI16(s, SR_FLAGS, StyleEdgeVisibilityWord(word, currentEdge(w), !StyleChecked(w, EXT_VISIBLE_LAYER),
                                                        StyleChecked(w, EXT_INSIDE_EDGE)));
        }
        return;
    }
    // The fill mode and the boxes have no single-value path: their handlers apply the whole page,
    // which arrives here as id 0.
    if (!s || id != 0) return;
    writeFill(w, s, SR_EDGE_FILL);
    if (set == STYLE_SET_EMBELLISHED) {
        setBit(s, SR_FLAGS, 1, StyleChecked(w, EXT_GHOST));
        s[SR_TUBED] = StyleChecked(w, EXT_TUBED) ? 1 : 0;
    }
}

// Choosing a fragment changes which edge the page shows and writes nothing into the text. Codes
// other than 4 and 8 are ignored, as is a change made during a refresh.
void edgeFragment(HWND w, int set, int code) {
    if (StylePageRefreshing(w) || (code != 4 && code != 8)) return;
    StylePageEntry* e = entryOf(w);
    if (!e) return;
    // The entry must be set before the refresh, because refreshEdge finds its edge through
    // currentEdge. The colour page is then refreshed for the same edge, which keeps the two pages
    // in step.
    e->currentEdge = StyleFragmentEdge(StylePosGet(w, EXT_FRAGMENT));
    StylePageRefresh(w);
    StylePageRefresh(firstColourPage(set), LPARAM(StyleRefreshParam(STYLE_LAYER_EDGE, e->currentEdge)));
}

// ---- depth ----

// The inside variant: the fifth page of the set's group 0 is current.
bool insideDepth(HWND w) {
    const StylePageSet* s = StylePagesSet(StylePageSetOf(w));
    return s && s->groupCount > 0 && s->groups[STYLE_GROUP_ASPECT].current == INSIDE_DEPTH_INDEX;
}

void refreshDepth(HWND w, int set) {
    TE_RECORD* caret = nullptr;
    const uint8_t* s = caretStyle(&caret);
    if (!caret) return;
    StylePageRefreshScope guard(w);
    // A standard style run has a depth in txShadow but no angle, fill or Ghost bit, so those
    // controls are left alone.
    if (!s) {
        StylePosSet(w, EXT_DEPTH, StyleClamp(caret->txShadow, 0, SIZE_MAX_VALUE));
        return;
    }
    if (insideDepth(w)) {
        // The inside depth is an unsigned byte and is clamped, since it may hold more than 127.
        // The inside angle is read as signed and needs no clamp to fit -128 to 127.
        StylePosSet(w, EXT_DEPTH, StyleClamp(s[SR_INSIDE_DEPTH], 0, SIZE_MAX_VALUE));
        StylePosSet(w, EXT_ANGLE, StyleRecI8(s, SR_INSIDE_ANGLE));
    } else {
        StylePosSet(w, EXT_DEPTH, StyleClamp(caret->txShadow, 0, SIZE_MAX_VALUE));
        StylePosSet(w, EXT_ANGLE, StyleClamp(i16At(s, SR_EDGE_ANGLE), -ANGLE_LIMIT, ANGLE_LIMIT));
    }
    showFill(w, s, SR_DEPTH_FILL);
    if (set == STYLE_SET_EMBELLISHED) {
        StyleCheck(w, EXT_GHOST, (s[SR_FLAGS] & 4) != 0);
        StyleEnable(w, EXT_GHOST, s[SR_SOFTNESS] != 0);
    }
}

// The inside variant writes to the style record alone and leaves txShadow untouched, so a standard
// style run gets nothing from it. The plain variant still gives such a run its depth. As in
// writeEdge, id 0 stands for the whole page.
void writeDepth(HWND w, int set, bool inside, int id, LAYOUT_REC* page, TE_RECORD* run) {
    uint8_t* s = StyleRecOfRun(page, run);
    if (inside) {
        if (!s) return;
        if (id == 0 || id == EXT_DEPTH) s[SR_INSIDE_DEPTH] = uint8_t(pos(w, EXT_DEPTH, 0, SIZE_MAX_VALUE));
        // A signed byte: the angle is kept to what it can hold.
        if (id == 0 || id == EXT_ANGLE) s[SR_INSIDE_ANGLE] = uint8_t(int8_t(pos(w, EXT_ANGLE, -128, 127)));
    } else {
        if (id == 0 || id == EXT_DEPTH) run->txShadow = int8_t(pos(w, EXT_DEPTH, 0, SIZE_MAX_VALUE));
        // This is the same angle field the ten-edge page shows and writes, so a change on either
        // page is a change for both.
        if (s && (id == 0 || id == EXT_ANGLE)) setI16(s, SR_EDGE_ANGLE, pos(w, EXT_ANGLE, -ANGLE_LIMIT, ANGLE_LIMIT));
    }
    if (!s || id != 0) return;
    writeFill(w, s, SR_DEPTH_FILL);
    if (set == STYLE_SET_EMBELLISHED) setBit(s, SR_FLAGS, 2, StyleChecked(w, EXT_GHOST));
}

// ---- the shadow ----

void refreshShadow(HWND w, int set, LPARAM lp) {
    const uint8_t* s = caretStyle();
    if (s) {
        // The guard covers this page's controls alone: its scope ends before the picker page is
        // refreshed.
        StylePageRefreshScope guard(w);
        StylePosSet(w, EXT_SOFT, StyleClamp(s[SR_SOFTNESS], 0, SOFT_MAX));
        StylePosSet(w, EXT_SHADOW_ANGLE, StyleClamp(i16At(s, SR_SHADOW_ANGLE), -ANGLE_LIMIT, ANGLE_LIMIT));
        StylePosSet(w, EXT_SHADOW_OFFSET, StyleClamp(s[SR_SHADOW_OFFSET], 0, SIZE_MAX_VALUE));
        // The angle and offset are usable just when the softness is not 0. PageShadowProc repeats
        // this rule when the Soft control moves, so the two places must agree.
        StyleEnable(w, EXT_SHADOW_ANGLE, s[SR_SOFTNESS] != 0);
        StyleEnable(w, EXT_SHADOW_OFFSET, s[SR_SOFTNESS] != 0);
    }
    // The picker page is refreshed even without a caret style, and the caller's parameter is
    // passed on to it.
    StylePageRefresh(StylePageFind(set, STYLE_GROUP_PICKER, "STDTEXTPIC2"), lp);
}

// There is no whole-page case here: a call writes the one value named by the id, and an id of 0
// would write nothing.
void writeShadow(HWND w, int id, LAYOUT_REC* page, TE_RECORD* run) {
    uint8_t* s = StyleRecOfRun(page, run);
    if (!s) return;
    if (id == EXT_SOFT) s[SR_SOFTNESS] = uint8_t(pos(w, EXT_SOFT, 0, SOFT_MAX));
    if (id == EXT_SHADOW_ANGLE) setI16(s, SR_SHADOW_ANGLE, pos(w, EXT_SHADOW_ANGLE, -ANGLE_LIMIT, ANGLE_LIMIT));
    if (id == EXT_SHADOW_OFFSET) s[SR_SHADOW_OFFSET] = uint8_t(pos(w, EXT_SHADOW_OFFSET, 0, SIZE_MAX_VALUE));
}

// The shadow page's apply: the caret element into its slot, the slot stored
// and its button repainted; no undo snapshot and no values.
void storeSlot() {
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* caret = textMode(p) ? EditGetCaretTE(p) : nullptr;
    if (!caret) return;
    // The slot number is read before the store and used both for applying the change and for the
    // button, which is repainted once the bracket has closed.
    const int slot = TxCGroup(caret);
    {
        EditUpdateScope bracket(0);
        LayoutStoreTextStyle(p, caret, 0);
        EditApplyTextStyleChange(p, slot);
    }
    StyleRefreshSlotButton(slot);
}

// "Soft" decides the Embellished ghost boxes.
void refreshGhostPages() {
    // The set is fixed to Embellished whatever set the shadow page belongs to. The edge and depth
    // pages read the softness from the style record, so this has to run after the new value is
    // written.
    for (const char* name : {"FACESTYLE", "NEWEDGE", "DEPTH"})
        StylePageRefresh(StylePageFind(STYLE_SET_EMBELLISHED, STYLE_GROUP_ASPECT, name));
}

}  // namespace

void StyleSetHeaderText(HWND page, int stringId) {
    char text[CG_STRING_BYTES];
    // SendMessageA returns after the control has handled the message, so a string in the local
    // buffer is still alive while it is used.
    setCaption(GetDlgItem(page, STYLE_CMD_NEXT), CgLoadString(nullptr, uint32_t(stringId), text));
}

// Runs the edge page for several sets, whose differences are settled by the set number. A moved
// positioner writes its own value, while a box or the fill list applies the whole page. Values
// flow from the caret into the controls in refreshEdge and from the controls into the picked
// elements in writeEdge.
INT_PTR CALLBACK PageEdgeProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (commonMessage(w, message, wp, lp, &result)) return result;
    const int set = StylePageSetOf(w);
    switch (message) {
    case WM_INITDIALOG:
        StyleFillModeListFill(w);
        if (set != STYLE_SET_EMBELLISHED) {
            StyleHideControl(w, EXT_GHOST);
            StyleHideControl(w, EXT_TUBED);
        }
        if (set == STYLE_SET_TEN_EDGES) {
            // The edge is reset before the refresh is posted, so the first refresh shows the first
            // edge and not one left in the entry.
            if (StylePageEntry* e = entryOf(w)) e->currentEdge = STYLE_FIRST_EDGE;
        }
        if (set == STYLE_SET_NEON) {
            StyleSetHeaderText(w, STR_TUBE);
            setPositionerCaption(w, EXT_EDGE_SIZE, EXT_EDGE_SIZE_LABEL, STR_TUBE_SIZE);
        }
        // The refresh is posted, not sent, so it is handled after WM_INITDIALOG has returned.
        PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0);
        return TRUE;
    case WM_SHOWWINDOW:
        if (wp) {
            // The parameter carries the edge number for the ten-edge set and 0 for the others, so
            // the colour page opens on the edge this page shows.
            const LPARAM param = LPARAM(StyleRefreshParam(STYLE_LAYER_EDGE, set == STYLE_SET_TEN_EDGES ? currentEdge(w) : 0));
            StylePageShowTie(w, STYLE_LAYER_EDGE, set == STYLE_SET_TEN_EDGES || set == STYLE_SET_NEON ? 0 : -1, param);
        }
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        auto all = [&](LAYOUT_REC* p, TE_RECORD* run) { writeEdge(w, set, 0, p, run); };
        switch (id) {
        case STYLE_CMD_REFRESH: refreshEdge(w, set); return TRUE;
        case STYLE_CMD_APPLY: StylePageApply(w, true, false, all); return TRUE;
        case STYLE_CMD_APPLY_QUIET: StylePageApply(w, true, true, all); return TRUE;
        case EXT_EDGE_SIZE:
        case EXT_DEPTH:
        case EXT_ANGLE:
            StylePagePositioner(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run) { writeEdge(w, set, id, p, run); });
            return TRUE;
        case EXT_FRAGMENT: edgeFragment(w, set, code); return TRUE;
        case EXT_FILL_MODE:
            if (code == CBN_SELCHANGE && !StylePageRefreshing(w)) {
                StylePageApply(w, true, false, all);
                // The colour page is refreshed after the apply so that it can follow the fill mode
                // just stored, not the old one.
                StylePageRefresh(StylePagesColourPage(set));
            }
            return TRUE;
        case EXT_GHOST:
        case EXT_TUBED:
        case EXT_VISIBLE_LAYER:
        case EXT_INSIDE_EDGE:
            if (code == BN_CLICKED && !StylePageRefreshing(w)) StylePageApply(w, true, false, all);
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

// This page handles one edge size and four pairs of sheen size and angle. Unlike the other edge
// page it has no single-value write: moving one control gives the picked elements the whole group.
INT_PTR CALLBACK PageSheenEdgeProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (commonMessage(w, message, wp, lp, &result)) return result;
    // Every change writes all nine values; apply also clears the edge fill mode.
    auto writeAll = [w](LAYOUT_REC* p, TE_RECORD* run, bool apply) {
        run->txEdge = int8_t(pos(w, EXT_EDGE_SIZE, 0, SIZE_MAX_VALUE));
        uint8_t* s = StyleRecOfRun(p, run);
        if (!s) return;
        for (int i = 0; i < 4; ++i) {
            // Here the four bytes from SR_FLAGS on hold sizes of 0-100, while the edge and depth
            // pages use the same place for bit flags. What the bytes mean depends on the set, so
            // code for one layout must not be run on the other.
            s[SR_FLAGS + i] = uint8_t(pos(w, EXT_SHEEN_SIZE_FIRST + i * EXT_SHEEN_STEP, 0, SHEEN_SIZE_MAX));
            // The angle is stored as a signed byte: -90 becomes 0xA6, which StyleRecI8 reads back
            // as -90.
            s[SR_SHEEN_ANGLES + i] =
                uint8_t(int8_t(pos(w, EXT_SHEEN_ANGLE_FIRST + i * EXT_SHEEN_STEP, -SHEEN_ANGLE_LIMIT, SHEEN_ANGLE_LIMIT)));
        }
        // An apply sets the fill mode to 0. A moved positioner passes false and leaves it alone.
        if (apply) s[SR_EDGE_FILL] = 0;
    };
    switch (message) {
    case WM_INITDIALOG: PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0); return TRUE;
    case WM_SHOWWINDOW:
        if (wp) StylePageShowTie(w, STYLE_LAYER_EDGE, 0, LPARAM(StyleRefreshParam(STYLE_LAYER_EDGE, 0)));
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        if (id == STYLE_CMD_REFRESH) {
            TE_RECORD* caret = nullptr;
            const uint8_t* s = caretStyle(&caret);
            if (!caret) return TRUE;
            StylePageRefreshScope guard(w);
            StylePosSet(w, EXT_EDGE_SIZE, StyleClamp(caret->txEdge, 0, SIZE_MAX_VALUE));
            // The test of the record inside the loop condition skips the sheen controls for a
            // standard style run, after its edge size has been shown.
            for (int i = 0; s && i < 4; ++i) {
                StylePosSet(w, EXT_SHEEN_SIZE_FIRST + i * EXT_SHEEN_STEP, StyleClamp(s[SR_FLAGS + i], 0, SHEEN_SIZE_MAX));
                StylePosSet(w, EXT_SHEEN_ANGLE_FIRST + i * EXT_SHEEN_STEP, StyleRecI8(s, SR_SHEEN_ANGLES + i));
            }
            return TRUE;
        }
        if (id == STYLE_CMD_APPLY || id == STYLE_CMD_APPLY_QUIET) {
            StylePageApply(w, true, id == STYLE_CMD_APPLY_QUIET, [&](LAYOUT_REC* p, TE_RECORD* run) { writeAll(p, run, true); });
            return TRUE;
        }
        // An id counts as a sheen control when it lies in the range and a whole number of steps
        // from the first size. The angle ids must therefore sit on the same grid as the size ids.
        const bool sheen = id >= EXT_SHEEN_SIZE_FIRST && id <= EXT_SHEEN_ANGLE_FIRST + 3 * EXT_SHEEN_STEP &&
                           (id - EXT_SHEEN_SIZE_FIRST) % EXT_SHEEN_STEP == 0;
        if (id == EXT_EDGE_SIZE || sheen) {
            StylePagePositioner(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run) { writeAll(p, run, false); });
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

INT_PTR CALLBACK PageDepthProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (commonMessage(w, message, wp, lp, &result)) return result;
    const int set = StylePageSetOf(w);
    switch (message) {
    case WM_INITDIALOG:
        StyleFillModeListFill(w);
        if (set != STYLE_SET_EMBELLISHED) StyleHideControl(w, EXT_GHOST);
        // The header is chosen once, at creation, so the set's current index must already point to
        // the inside page when this message arrives.
        if (insideDepth(w)) StyleSetHeaderText(w, STR_INSIDE_DEPTH);
        else if (set == STYLE_SET_RECESSED) StyleSetHeaderText(w, STR_FACE_DEPTH);
        PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0);
        return TRUE;
    case WM_SHOWWINDOW:
        if (wp) StylePageShowTie(w, STYLE_LAYER_DEPTH, -1, LPARAM(StyleRefreshParam(STYLE_LAYER_DEPTH, 0)));
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        // The variant is read once for the command and captured, so the elements in one walk get
        // the same kind of write.
        const bool inside = insideDepth(w);
        auto all = [&](LAYOUT_REC* p, TE_RECORD* run) { writeDepth(w, set, inside, 0, p, run); };
        switch (id) {
        case STYLE_CMD_REFRESH: refreshDepth(w, set); return TRUE;
        case STYLE_CMD_APPLY: StylePageApply(w, true, false, all); return TRUE;
        case STYLE_CMD_APPLY_QUIET: StylePageApply(w, true, true, all); return TRUE;
        case EXT_DEPTH:
        case EXT_ANGLE:
            StylePagePositioner(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run) { writeDepth(w, set, inside, id, p, run); });
            return TRUE;
        case EXT_FILL_MODE:
            if (code == CBN_SELCHANGE && !StylePageRefreshing(w)) {
                StylePageApply(w, true, false, all);
                StylePageRefresh(StylePagesColourPage(set));
            }
            return TRUE;
        case EXT_GHOST:
            if (code == BN_CLICKED && !StylePageRefreshing(w)) StylePageApply(w, true, false, all);
            return TRUE;
        case STYLE_CMD_FOCUS_FIRST: focusEdit(w, EXT_EDGE_SIZE_EDIT); return TRUE;
        case STYLE_CMD_FOCUS_SECOND: focusEdit(w, EXT_DEPTH_EDIT); return TRUE;
        default:
            // Commands the page doesn't know are offered to the attribute command hook, if one is
            // set, and its answer decides whether the message counts as handled.
            if (auto handler = CgCommandSeams().attributeCommand)
                return handler(CgCurrentLayout(), w, uint32_t(id), uint32_t(code)) ? TRUE : FALSE;
            return FALSE;
        }
    }
    default: return FALSE;
    }
}

INT_PTR CALLBACK PageSecondEdgeProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (commonMessage(w, message, wp, lp, &result)) return result;
    // The outline edge page is the third of set 7's group 0; the body depth page the other.
    int set = -1, group = -1, index = -1;
    StylePagesLocate(w, &set, &group, &index);
    const StylePageEntry* e = entryOf(w);
    // The template name decides between the two layers. A page without an entry or a name is
    // treated as the body depth page.
    const bool outline = e && e->templateName && std::strcmp(e->templateName, "SECONDEDGE") == 0;
    const int layer = outline ? STYLE_LAYER_OUTLINE_EDGE : STYLE_LAYER_BODY_DEPTH;
    const int offset = outline ? SR_OUTLINE_EDGE : SR_BODY_DEPTH;
    auto write = [&](LAYOUT_REC* p, TE_RECORD* run) {
        // Runs without a style record are skipped. Values up to 200 fit because the byte is
        // unsigned; reading it as signed would turn 200 into -56.
        if (uint8_t* s = StyleRecOfRun(p, run)) s[offset] = uint8_t(pos(w, EXT_EDGE_SIZE, 0, SECOND_MAX));
    };
    switch (message) {
    case WM_INITDIALOG: PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0); return TRUE;
    // The header button is disabled while the page window itself has the focus and enabled again
    // when the focus leaves.
    case WM_SETFOCUS: StyleEnable(w, STYLE_CMD_NEXT, false); return 0;
    case WM_KILLFOCUS: StyleEnable(w, STYLE_CMD_NEXT, true); return 0;
    case WM_SHOWWINDOW:
        // The colour page is refreshed for this page's own layer.
        if (wp) StylePageShowTie(w, layer, 0, LPARAM(StyleRefreshParam(layer, 0)));
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case STYLE_CMD_REFRESH:
            if (const uint8_t* s = caretStyle()) {
                StylePageRefreshScope guard(w);
                StylePosSet(w, EXT_EDGE_SIZE, StyleClamp(s[offset], 0, SECOND_MAX));
            }
            return TRUE;
        case STYLE_CMD_APPLY: StylePageApply(w, true, false, write); return TRUE;
        case STYLE_CMD_APPLY_QUIET: StylePageApply(w, true, true, write); return TRUE;
        case EXT_EDGE_SIZE: StylePagePositioner(w, code, true, write); return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

INT_PTR CALLBACK PageShadowProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (commonMessage(w, message, wp, lp, &result)) return result;
    const int set = StylePageSetOf(w);
    switch (message) {
    case WM_INITDIALOG:
        if (set == STYLE_SET_NEON) {
            StyleHideControl(w, EXT_SHADOW_ON);
            StyleSetHeaderText(w, STR_GLOW);
        }
        PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0);
        return TRUE;
    case WM_SHOWWINDOW:
        if (wp) StylePageShowTie(w, STYLE_LAYER_SHADOW, 0, LPARAM(StyleRefreshParam(STYLE_LAYER_SHADOW, 0)));
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case STYLE_CMD_REFRESH: refreshShadow(w, set, lp); return TRUE;
        case STYLE_CMD_APPLY: storeSlot(); return TRUE;
        // Nothing is left to write here, because the positioners put their values into the text as
        // they are moved.
        case STYLE_CMD_APPLY_QUIET: return TRUE;
        case EXT_SOFT:
        case EXT_SHADOW_ANGLE:
        case EXT_SHADOW_OFFSET:
            // The test stands before the whole block, because the code after the write would
            // otherwise switch controls and refresh other pages in the middle of a refresh.
            if (StylePageRefreshing(w)) return TRUE;
            StylePagePositioner(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run) { writeShadow(w, id, p, run); });
            if (id == EXT_SOFT) {
                // The state comes from the control, so the angle and offset follow it at once,
                // without a full refresh of this page.
                const bool soft = pos(w, EXT_SOFT, 0, SOFT_MAX) != 0;
                StyleEnable(w, EXT_SHADOW_ANGLE, soft);
                StyleEnable(w, EXT_SHADOW_OFFSET, soft);
                refreshGhostPages();
            }
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}
