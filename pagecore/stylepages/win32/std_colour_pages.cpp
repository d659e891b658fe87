// The colour page and the gradient page of the standard text style (and of
// a graphic element's colours in object mode).
#include <windows.h>

#include <cstdio>

#include "colour_access.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/style_values.h"
#include "stylepages/win32/style_pages.h"
#include "window/engine_state.h"
#include "window/host/registry_lists.h"
#include "edit/draw_style_users.h"
#include "edit/style_drag.h"

namespace {

// Top and bottom double as indexes into a kind's pair of colours. PART_BOTH is no index, so
// readers have to map it to one of the two.
enum : int { PART_TOP = 0, PART_BOTTOM = 1, PART_BOTH = 2 };
enum : UINT { BUTTON_SET_ATTR = 0x40E, BUTTON_CLEAR_ATTR = 0x40F, PICKER_SET_COLOUR = 0x464 };
enum : int { ATTR_FACE = 5, ATTR_SECOND = 15 };

// Either of the two low bits means text mode.
bool textMode(LAYOUT_REC* p) { return p && (p->pInputMode & 3); }
// Text wins over object mode, so the two tests cannot both hold: an input mode of 5 is text, 4 is
// object and 0 is neither.
bool objectMode(LAYOUT_REC* p) { return p && !(p->pInputMode & 3) && (p->pInputMode & 4); }

// The element whose colours the pages show, and the first of its three kinds.
void* shownElement(LAYOUT_REC* p, uint32_t* base) {
    *base = 0;
    // Text kinds are 0 to 2 and a graphic element's kinds are 3 to 5, so callers add the base to a
    // face, edge or shadow number. The element may be null in either mode.
    if (textMode(p)) return EditGetCaretTE(p);
    if (objectMode(p)) {
        *base = 3;
        return LayoutCurGE(p);
    }
    return nullptr;
}

// fn(element, kind) on every picked text element's run (text modes) or the
// current graphic element (object mode), inside the update bracket; with
// slot set the style slot (text) or draw style slot (object) is stored after.
template <class F> void forEachColour(LAYOUT_REC* p, int kind, bool slot, F&& fn) {
    if (textMode(p)) {
        // The run is handed on as void* because the colour functions take text and graphic
        // elements alike; the kind tells them apart.
        StyleWritePickedWith(p, slot ? STYLE_WRITE_REDRAW | STYLE_WRITE_APPLY_SLOT : 0,
                             [&](LAYOUT_REC*, TE_RECORD* run) { fn(static_cast<void*>(run), uint32_t(kind)); });
    } else if (objectMode(p)) {
        GE_RECORD* ge = LayoutCurGE(p);
        // Object mode without a current element does nothing, not even a slot store.
        if (!ge) return;
        {
            // The inner block ends the update bracket before the slot button is refreshed below.
            EditUpdateScope bracket(0);
            // Callers pass the same kind number in both modes and the shift to the graphic kinds
            // happens here: shadow, 2, becomes 5.
            fn(static_cast<void*>(ge), uint32_t(kind + 3));
            if (slot) EditApplyDrawStyleChange(p, ge->gCode);
        }
        // The button index is one less than the element's gCode.
        if (slot) StyleRefreshSlotButton(ge->gCode - 1);
    }
}

// The mask turns PART_BOTH, 2, into 0, so asking for both reads the top colour. A missing element
// or entry gives 0, which is black.
COLORREF colourOf(LAYOUT_REC* p, void* element, uint32_t kind, int part) {
    const RGBX* c = element ? LayoutFindColorEntry(p, element, kind, part & 1) : nullptr;
    return c ? RGB(c->r, c->g, c->b) : 0;
}

// A colour to a button attribute through the display transfer tables.
void swatchPost(HWND button, COLORREF colour, int attribute) {
    if (!button) return;
    // Each channel goes through its own table and is packed in COLORREF order, red lowest. If the
    // tables left values unchanged, RGB(255, 128, 0) would pack to 0x0080FF before the attribute's
    // extra bits.
    const uint32_t value = uint32_t(GammaTable[0][GetRValue(colour)]) | uint32_t(GammaTable[1][GetGValue(colour)]) << 8 |
                           uint32_t(GammaTable[2][GetBValue(colour)]) << 16 |
                           (attribute == ATTR_SECOND ? 0x3F000000u : 0u);
    SendMessageA(button, BUTTON_SET_ATTR, WPARAM(0x70 | attribute), LPARAM(value));
}

HWND rampPage() { return StylePageFind(STYLE_SET_STANDARD, STYLE_GROUP_PICKER, "STDCOLRAMP"); }
HWND texturePage() { return StylePageFind(STYLE_SET_STANDARD, STYLE_GROUP_PICKER, "STDTEXTPIC"); }
HWND colourPage() { return StylePageFind(STYLE_SET_STANDARD, STYLE_GROUP_COLOUR, "STDCOLPICK"); }

// The command is passed on unchanged, and sent rather than posted, so the panel has handled it by
// the time this returns. Without a panel window it is dropped.
void sendEnginePanel(WPARAM wp, LPARAM lp) {
    if (HWND panel = static_cast<HWND>(CgEngine().controlWindow)) SendMessageA(panel, WM_COMMAND, wp, lp);
}

// ---- the colour page ----

void updatePicker(HWND w) {
    StdPageState& s = StdPages();
    LAYOUT_REC* p = CgCurrentLayout();
    uint32_t base = 0;
    void* element = shownElement(p, &base);
    // The shown colour is cached in the shared state, where pickerColour() later takes its value
    // from. With both parts selected the top colour stands for the pair.
    s.pickerColour = colourOf(p, element, base + uint32_t(s.colourKind), s.colourPart == PART_BOTH ? 0 : s.colourPart);
    if (s.picker) SendMessageA(s.picker, PICKER_SET_COLOUR, 0, LPARAM(s.pickerColour));
    (void)w;
}

void paintSwatches(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    uint32_t base = 0;
    void* element = shownElement(p, &base);
    // With no element to draw from, the swatches keep what they show.
    if (!element) return;
    // Relies on the three swatch ids being consecutive in the order face, edge, shadow, the same
    // order as the kinds.
    for (int k = 0; k < 3; ++k)
        if (HWND c = GetDlgItem(w, STDCOL_SWATCH_FACE + k)) ColourSwatchRender(c, element, base + uint32_t(k), 0);
    if (HWND c = GetDlgItem(w, STDCOL_PART)) ColourSwatchRender(c, element, base + uint32_t(StdPages().colourKind), 0);
}

// Part "both" only while both colours agree; top or bottom when they differ.
void settlePart(LAYOUT_REC* p) {
    StdPageState& s = StdPages();
    uint32_t base = 0;
    void* element = shownElement(p, &base);
    if (!element) return;
    const uint32_t kind = base + uint32_t(s.colourKind);
    // Only red, green and blue are compared; two ends that differ just in transparency count as
    // the same colour.
    const bool same = colourOf(p, element, kind, 0) == colourOf(p, element, kind, 1);
    if (s.colourPart == PART_BOTH && !same) s.colourPart = PART_TOP;
    else if (s.colourPart != PART_BOTH && same) s.colourPart = PART_BOTH;
}

void refreshColourPage(HWND w) {
    StdPageState& s = StdPages();
    LAYOUT_REC* p = CgCurrentLayout();
    // A kind outside 0 to 2 falls back to the face before it is used to pick a colour or a label.
    if (s.colourKind < 0 || s.colourKind > 2) s.colourKind = 0;
    StylePageRefreshScope guard(w);
    TE_RECORD* caret = textMode(p) ? EditGetCaretTE(p) : nullptr;
    s.haveCopy = caret != nullptr;
    // A copy by value, so it holds the caret record as it was at this refresh and does not follow
    // later edits.
    if (caret) s.copy = *caret;
    // The label ids run downwards from the face, unlike the swatch ids, hence the minus.
    for (int k = 0; k < 3; ++k) StyleCheck(w, STDCOL_LABEL_FACE - k, k == s.colourKind);
    updatePicker(w);
    if (textMode(p)) {
        StyleEnable(w, STDCOL_SCOPE, true);
        // The scope sits in bits 5 and 6. A group byte of 0x40 gives 2, the second list entry;
        // every other value shows the first.
        StyleListSet(w, STDCOL_SCOPE, caret && ((caret->txGroupByte >> 5) & 3) == 2 ? 1 : 0);
    } else {
        // The scope is a property of text runs, so it is disabled outside the text modes.
        StyleEnable(w, STDCOL_SCOPE, false);
    }
    uint32_t base = 0;
    void* element = shownElement(p, &base);
    const int word = element ? LayoutGetColorTexture(p, element, base + uint32_t(s.colourKind)) : 0;
    StyleCheck(w, STDCOL_VIDEO, (word & TEXTURE_VIDEO) != 0);
    paintSwatches(w);
    // The gradient and texture pages show the same element, so they follow each refresh of this
    // page.
    StylePageRefresh(rampPage());
    StylePageRefresh(texturePage());
}

// The colour page's 1217: the slot (or draw style slot) of the element stored.
void applyColourPage(LAYOUT_REC* p) {
    forEachColour(p, StdPages().colourKind, true, [](void*, uint32_t) {});
}

void chooseKind(HWND w, int kind, bool fromButton) {
    StdPages().colourKind = kind;
    // The gradient page keeps its own kind, rampKind, and sets it from this message; the two kinds
    // would drift apart otherwise.
    if (HWND ramp = rampPage()) SendMessageA(ramp, WM_COMMAND, STDCOL_SWATCH_FACE + kind, 0);
    // Has to come before the refresh, which picks the shown colour by the part settled here.
    settlePart(CgCurrentLayout());
    refreshColourPage(w);
    // Only a real swatch click asks the container to select the aspect page of that kind. The page
    // headers send lParam 0 and do their own stepping.
    if (fromButton)
        if (HWND container = GetParent(w)) SendMessageA(container, WM_COMMAND, MAKEWPARAM(STYLE_CMD_SELECT, STYLE_GROUP_ASPECT), kind);
}

void dragSwatch(HWND w, int source) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (!p) return;
    const int target = StyleTrackSwatchDrag(p, w, source);
    // A drop outside the three swatches or back on its source changes nothing, and this is settled
    // before an undo step is pushed.
    if (target < STDCOL_SWATCH_FACE || target > STDCOL_SWATCH_SHADOW || target == source) return;
    StylePagePushUndo(p);
    const int from = source - STDCOL_SWATCH_FACE, to = target - STDCOL_SWATCH_FACE;
    // Kind 0 makes the callback receive just the base, 0 for text or 3 for a graphic. Dragging
    // edge to shadow on a graphic copies kind 3 + 1 = 4 to kind 3 + 2 = 5.
    forEachColour(p, 0, false, [&](void* element, uint32_t base) {
        LayoutCopyColorValues(p, element, int(base) + from, int(base) + to);
        LayoutCopyColorTexture(p, element, int(base) + from, int(base) + to);
        LayoutCopyColorWhere(p, element, int(base) + from, int(base) + to);
        LayoutCopyColorAngle(p, element, int(base) + from, int(base) + to);
    });
    // The target becomes the current kind, so the picker, the slot store and the refresh that
    // follow work on the colour that was changed.
    StdPages().colourKind = to;
    updatePicker(w);
    applyColourPage(p);
    refreshColourPage(w);
}

void black(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    StdPageState& s = StdPages();
    // Black is written to both ends, so the part is set to match before the writes.
    s.colourPart = PART_BOTH;
    forEachColour(p, s.colourKind, false, [&](void* element, uint32_t kind) {
        // Only the video bit is cleared; the rest of the texture word stays.
        LayoutSetColorTexture(p, element, kind, LayoutGetColorTexture(p, element, kind) & ~int(TEXTURE_VIDEO));
        LayoutSetColorRGB(p, element, kind, PART_BOTH, 0, 0, 0);
        // Transparency 0 on both ends makes the fill visible, the opposite of the 255 that video()
        // sets.
        LayoutSetColorXpar(p, element, kind, PART_BOTH, 0);
        LayoutSetColorWhere(p, element, kind, 192, 64);
        LayoutSetColorAngle(p, element, kind, 0);
    });
    StyleCheck(w, STDCOL_VIDEO, false);  // the texture page's apply reads it
    if (HWND t = texturePage()) SendMessageA(t, WM_COMMAND, STYLE_CMD_APPLY, 0);
    refreshColourPage(w);
}

void video(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    const bool on = StyleChecked(w, STDCOL_VIDEO);
    forEachColour(p, StdPages().colourKind, false, [&](void* element, uint32_t kind) {
        const int word = LayoutGetColorTexture(p, element, kind);
        LayoutSetColorTexture(p, element, kind, on ? word | int(TEXTURE_VIDEO) : word & ~int(TEXTURE_VIDEO));
        // Switching video on makes both ends fully transparent. Switching it off clears only the
        // bit and leaves the transparency alone; pickerColour() is one place that brings the fill
        // back.
        if (on) LayoutSetColorXpar(p, element, kind, PART_BOTH, 255);
    });
    // The texture word and transparency are shown on these two pages as well, so both are read
    // again.
    StylePageRefresh(rampPage());
    StylePageRefresh(texturePage());
}

void pickerColour(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    StdPageState& s = StdPages();
    // This is the field whose address the picker was given at creation, and which updatePicker()
    // fills before a new colour is shown.
    const COLORREF c = s.pickerColour;
    bool clear = false;
    forEachColour(p, s.colourKind, false, [&](void* element, uint32_t kind) {
        LayoutSetColorRGB(p, element, kind, s.colourPart, GetRValue(c), GetGValue(c), GetBValue(c));
        // Both ends have to be 255. Several elements may be picked, and a single invisible one is
        // enough to set the flag for the pass below.
        if (LayoutGetColorXpar(p, element, kind, 0) == 255 && LayoutGetColorXpar(p, element, kind, 1) == 255) clear = true;
    });
    if (clear) {
        // A colour chosen for an invisible fill makes it visible.
        forEachColour(p, s.colourKind, false, [&](void* element, uint32_t kind) {
            LayoutSetColorTexture(p, element, kind, LayoutGetColorTexture(p, element, kind) & ~int(TEXTURE_VIDEO));
            LayoutSetColorXpar(p, element, kind, PART_BOTH, 0);
        });
        StyleCheck(w, STDCOL_VIDEO, false);
        // The transparency has changed, so the gradient page's positions and remembered bytes must
        // be read again.
        StylePageRefresh(rampPage());
    }
    paintSwatches(w);
    HWND preview = GetDlgItem(w, STDCOL_PART);
    // The preview has one attribute per end. With both parts selected the two tests hold and each
    // end is painted; with only one part, just that end is.
    if (s.colourPart != PART_BOTTOM) swatchPost(preview, c, ATTR_FACE);
    if (s.colourPart != PART_TOP) swatchPost(preview, c, ATTR_SECOND);
}

void colourScope(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (!textMode(p)) return;
    // List entry 1 is stored as 2 and everything else as 0, the reverse of the reading in
    // refreshColourPage(): 2 << 5 sets 0x40 within the 0x60 mask.
    const int scope = StyleListGet(w, STDCOL_SCOPE) == 1 ? 2 : 0;
    StyleWritePickedWith(p, 0, [&](LAYOUT_REC*, TE_RECORD* run) {
        run->txGroupByte = uint8_t((run->txGroupByte & ~0x60) | (scope << 5));
    });
    // The write above passes no flags, so the redraw and the slot store come from this call.
    applyColourPage(p);
    refreshColourPage(w);
}

void stepElement(HWND w, WPARAM wp, LPARAM lp) {
    LAYOUT_REC* p = CgCurrentLayout();
    // The order matters: the slot is stored for the element being left, the panel then steps, and
    // the refresh shows whichever element is current afterwards.
    applyColourPage(p);
    sendEnginePanel(wp, lp);
    refreshColourPage(w);
}

// ---- the gradient page ----

struct RampShown {
    int start, end, xpar[2];         // percentages put there by the refresh
    int startByte, endByte, xparByte[2];  // the caret element's bytes then
};
// Each percentage is kept with the byte it was made from. Percentages are coarser than bytes, so
// both go to StylePercentWrite() together with the position when the page is applied.
RampShown g_ramp{};

void refreshRamp(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    StdPageState& s = StdPages();
    uint32_t base = 0;
    void* element = shownElement(p, &base);
    StylePageRefreshScope guard(w);
    // The link boxes belong to the page and not to the element, so they are set even when there is
    // no element to show.
    StyleCheck(w, RAMP_LINK_XPAR, s.linkXpar);
    StyleCheck(w, RAMP_LINK_WHERE, s.linkWhere);
    if (!element) return;
    const uint32_t kind = base + uint32_t(s.rampKind);
    int start = 0, end = 0;
    LayoutGetColorWhere(p, element, kind, &start, &end);
    g_ramp.startByte = start;
    g_ramp.endByte = end;
    g_ramp.start = StyleByteToPercent(start);
    g_ramp.end = StyleByteToPercent(end);
    for (int part = 0; part < 2; ++part) {
        const RGBX* c = LayoutFindColorEntry(p, element, kind, part);
        // A missing colour entry counts as transparency 0.
        g_ramp.xparByte[part] = c ? c->x : 0;
        g_ramp.xpar[part] = StyleByteToPercent(g_ramp.xparByte[part]);
    }
    StylePosSet(w, RAMP_START, g_ramp.start);
    StylePosSet(w, RAMP_END, g_ramp.end);
    StylePosSet(w, RAMP_XPAR_TOP, g_ramp.xpar[0]);
    StylePosSet(w, RAMP_XPAR_BOTTOM, g_ramp.xpar[1]);
    // The angle is stored at twice the shown value: a stored 180 shows as 90, and rampPositioner()
    // multiplies by 2 on the way back.
    StylePosSet(w, RAMP_ANGLE, LayoutGetColorAngle(p, element, kind) / 2);
    StylePosSet(w, RAMP_CYCLE, LayoutGetColorCycle(p, element, kind));
    const bool radial = LayoutGetColorKind(p, element, kind) == 1;
    StyleCheck(w, RAMP_RADIAL, radial);
    // The caption follows the stored kind, so after a click it changes through the refresh at the
    // end of applyRamp().
    SetDlgItemTextA(w, RAMP_RADIAL, radial ? "Radial" : "Linear");
}

// The swatches live on the colour page, so gradient edits are previewed there, and skipped if that
// page does not exist.
void paintPreview() {
    if (HWND c = colourPage()) paintSwatches(c);
}

// Writes the page's values except the angle, which rampPositioner() stores as it moves. The
// controls are read once up front, so each picked element gets the same values.
void applyRamp(HWND w, bool slot) {
    LAYOUT_REC* p = CgCurrentLayout();
    const int start = StylePercentWrite(StylePosGet(w, RAMP_START), g_ramp.start, g_ramp.startByte);
    const int end = StylePercentWrite(StylePosGet(w, RAMP_END), g_ramp.end, g_ramp.endByte);
    const int top = StylePercentWrite(StylePosGet(w, RAMP_XPAR_TOP), g_ramp.xpar[0], g_ramp.xparByte[0]);
    const int bottom = StylePercentWrite(StylePosGet(w, RAMP_XPAR_BOTTOM), g_ramp.xpar[1], g_ramp.xparByte[1]);
    const int radial = StyleChecked(w, RAMP_RADIAL) ? 1 : 0;
    const int cycle = StylePosGet(w, RAMP_CYCLE);
    forEachColour(p, StdPages().rampKind, slot, [&](void* element, uint32_t kind) {
        LayoutSetColorWhere(p, element, kind, start, end);
        LayoutSetColorXpar(p, element, kind, 0, top);
        LayoutSetColorXpar(p, element, kind, 1, bottom);
        LayoutSetColorKind(p, element, kind, radial);
        LayoutSetColorCycle(p, element, kind, cycle);
    });
    if (slot) {
        StylePageRefresh(colourPage());
        // Takes new percentages and bytes from the element, so the next apply compares against
        // what has just been stored.
        refreshRamp(w);
    }
}

void rampPositioner(HWND w, int id, int code) {
    // Positions set by a refresh, or by the linked control below, do not count as user input.
    if (StylePageRefreshing(w)) return;
    LAYOUT_REC* p = CgCurrentLayout();
    StdPageState& s = StdPages();
    // These two codes end a movement; the full write with the slot waits for them, while other
    // codes only preview.
    const bool final = code == 4 || code == 8;
    if (code == 9) StylePageDragFlag(0);
    const int value = StylePosGet(w, id);
    if (id == RAMP_START || id == RAMP_END) {
        const bool start = id == RAMP_START;
        if (s.linkWhere) {
            // The scope keeps the partner's own notification from running this function again.
            StylePageRefreshScope guard(w);
            StylePosSet(w, start ? RAMP_END : RAMP_START, value);
        }
        const int byte = StylePercentToByte(value);
        forEachColour(p, s.rampKind, false, [&](void* element, uint32_t kind) {
            // The end that did not move is passed as -1 instead of a position. With the link on,
            // both ends get the same byte.
            LayoutSetColorWhere(p, element, kind, start || s.linkWhere ? byte : -1, !start || s.linkWhere ? byte : -1);
        });
        paintPreview();
    } else if (id == RAMP_XPAR_TOP || id == RAMP_XPAR_BOTTOM) {
        // Transparency is only mirrored to the linked control here and reaches the elements
        // through applyRamp() at the end of the movement. The cycle, which has no branch of its
        // own, is written the same way.
        if (s.linkXpar) {
            StylePageRefreshScope guard(w);
            StylePosSet(w, id == RAMP_XPAR_TOP ? RAMP_XPAR_BOTTOM : RAMP_XPAR_TOP, value);
        }
    } else if (id == RAMP_ANGLE) {
        forEachColour(p, s.rampKind, false, [&](void* element, uint32_t kind) { LayoutSetColorAngle(p, element, kind, value * 2); });
        paintPreview();
    }
    if (final) {
        // The drag flag is set back to 1 before the final write; code 9 had set it to 0.
        StylePageDragFlag(1);
        applyRamp(w, true);
    }
}

}  // namespace

// One instance shared by the colour and gradient pages, created on first use, so the chosen kind,
// part and links outlive the dialogs.
StdPageState& StdPages() {
    static StdPageState state;
    return state;
}

INT_PTR CALLBACK PageStdColourPickProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (StylePageParentMessage(w, message, wp, lp, &result)) return result;
    StdPageState& s = StdPages();
    switch (message) {
    case WM_INITDIALOG:
        // The picker gets the address of the shared colour. The state is static, so that address
        // stays valid for as long as the picker exists.
        s.picker = StylePickerCreate(w, STDCOL_PICKER, &s.pickerColour);
        StyleListFill(w, STDCOL_SCOPE, STR_SCOPE, 2);
        // Done before the posted refresh, so the picker opens on a part that fits the caret's
        // colours.
        settlePart(CgCurrentLayout());
        PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0);
        return TRUE;
    case WM_DESTROY:
        // The mode is saved while the handle is still held. Clearing the handle afterwards makes
        // updatePicker() skip the picker from then on.
        if (s.picker) StylePickerSaveMode(s.picker);
        s.picker = nullptr;
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case STYLE_CMD_REFRESH: refreshColourPage(w); return TRUE;
        case STYLE_CMD_APPLY:
        // The quiet form is the same here, because the colours are written as they are chosen and
        // only the slot remains to be stored.
        case STYLE_CMD_APPLY_QUIET: applyColourPage(CgCurrentLayout()); return TRUE;
        case STDCOL_SWATCH_FACE:
        case STDCOL_SWATCH_EDGE:
        case STDCOL_SWATCH_SHADOW:
            if (code == 0x0F) dragSwatch(w, id);
            else if (code == 0) chooseKind(w, id - STDCOL_SWATCH_FACE, lp != 0);
            return TRUE;
        case STDCOL_PART:
            if (code != 0) return TRUE;
            // Steps top, bottom, both and back to top: (2 + 1) % 3 is 0. Unlike settlePart(), this
            // allows a single end to be chosen while the two colours still agree.
            s.colourPart = (s.colourPart + 1) % 3;
            paintSwatches(w);
            updatePicker(w);
            return TRUE;
        case STDCOL_BLACK:
            if (code == 0) black(w);
            return TRUE;
        case STDCOL_VIDEO:
            if (code == 0 && !StylePageRefreshing(w)) video(w);
            return TRUE;
        case STDCOL_PICKER:
            // The colour is taken only on this code and outside a refresh, so showing an element's
            // colour does not write it back.
            if (code == 4 && !StylePageRefreshing(w)) pickerColour(w);
            return TRUE;
        case STDCOL_SCOPE:
            if (code == CBN_SELCHANGE && !StylePageRefreshing(w)) colourScope(w);
            return TRUE;
        case STYLE_CMD_PREV_ELEMENT:
        case STYLE_CMD_NEXT_ELEMENT: stepElement(w, wp, lp); return TRUE;
        default: return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK PageStdColourRampProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (StylePageParentMessage(w, message, wp, lp, &result)) return result;
    StdPageState& s = StdPages();
    switch (message) {
    case WM_INITDIALOG:
        PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case STYLE_CMD_REFRESH: refreshRamp(w); return TRUE;
        case STYLE_CMD_APPLY: applyRamp(w, true); return TRUE;
        case STYLE_CMD_APPLY_QUIET: applyRamp(w, false); return TRUE;
        case STDCOL_SWATCH_FACE:
        case STDCOL_SWATCH_EDGE:
        case STDCOL_SWATCH_SHADOW:
            // Sent by the colour page when its kind changes; only the gradient's kind is set here,
            // and the refresh then shows that colour's gradient.
            s.rampKind = id - STDCOL_SWATCH_FACE;
            refreshRamp(w);
            return TRUE;
        case RAMP_START:
        case RAMP_END:
        case RAMP_XPAR_TOP:
        case RAMP_XPAR_BOTTOM:
        case RAMP_ANGLE:
        case RAMP_CYCLE: rampPositioner(w, id, code); return TRUE;
        case RAMP_RADIAL:
            if (code == BN_CLICKED && !StylePageRefreshing(w)) applyRamp(w, true);
            return TRUE;
        case RAMP_LINK_XPAR:
        case RAMP_LINK_WHERE:
            if (code == BN_CLICKED && !StylePageRefreshing(w)) {
                // Both links are read on either click. They affect only later movements and do not
                // align values that already differ.
                s.linkXpar = StyleChecked(w, RAMP_LINK_XPAR);
                s.linkWhere = StyleChecked(w, RAMP_LINK_WHERE);
            }
            return TRUE;
        case STYLE_CMD_NEXT: StylePageHeader(w, code, STYLE_GROUP_PICKER); return TRUE;
        case STYLE_CMD_PANEL_A:
        case STYLE_CMD_PANEL_B: sendEnginePanel(wp, lp); return TRUE;
        case STYLE_CMD_PREV_ELEMENT:
        case STYLE_CMD_NEXT_ELEMENT:
            // The values are stored with the slot before the panel steps, and the page then
            // reloads from the element it lands on.
            applyRamp(w, true);
            sendEnginePanel(wp, lp);
            refreshRamp(w);
            return TRUE;
        default: return FALSE;
        }
    }
    default:
        return FALSE;
    }
}
