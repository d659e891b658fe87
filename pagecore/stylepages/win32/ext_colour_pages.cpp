// The colour pages of the extended text style (one colour layer's swatches,
// gradient, angle, transparency and neon amount, with the ramp preview and
// the swatch copy and paste menu) and the picker page that embeds the colour
// picker for the chosen swatch.
#include <windows.h>

#include <cstring>
#include <map>

#include "colour_access.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "glyphworks.h"
#include "layout_ops.h"
#include "stylepages/ext_page_ids.h"
#include "stylepages/style_ext_values.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/style_values.h"
#include "stylepages/win32/ext_pages.h"
#include "stylepages/win32/style_pages.h"
#include "window/engine_state.h"
#include "window/strings.h"
#include "edit/style_drag.h"

namespace {

// Edits the colours of a text style layer through a page of swatches and a picker page. A click
// passes through chooseSwatch and tellPicker to the picker page, which records the swatch and
// shows its colour. The picker's answer goes to the colour page shown last, is written into the
// checked swatches of the picked elements, then applied and refreshed. Both procedures share one
// ColourState, and ctxOf with target turns a page's kind word and a swatch number into the colour
// entry to use. Controls are mostly set inside a StylePageRefreshScope so that their notifications
// are not taken as user input.
enum : UINT { BUTTON_SET_ATTR = 0x40E, BUTTON_CLEAR_ATTR = 0x40F, BUTTON_RECT = 0x416, PICKER_SET_COLOUR = 0x464 };
enum : int { ATTR_COLOUR = 0x75, ATTR_SECOND = 0x7F, ATTR_BITMAP = 0x5172, ATTR_CAPTION = 0x171 };
constexpr int SWATCHES = 11, CORNERS = 4, FIFTH = 4, SHADOW_PART = 11, MENU_OFFSET = 30, CODE_ADD = 0x4000;

// The state all colour pages share.
struct ColourState {
    int chosen = 0;                       // 0-10, 11 the shadow colour
    HWND visible = nullptr;               // the colour page shown last
    HWND menuControl = nullptr;           // the control the swatch menu was opened on
    HBITMAP preview = nullptr;            // the preview image, made once
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    std::map<HWND, uint32_t> kindWords;   // per page: the kind word of its last refresh
    HWND pickers[STYLE_SET_COUNT] = {};   // one embedded picker per set
    COLORREF pickerColour[STYLE_SET_COUNT] = {};
};
// The single instance is built on first use and serves the pages of all sets, so the chosen swatch
// carries over from one page to the next and has to be brought back into range on refresh.
ColourState& cs() {
    static ColourState s;
    return s;
}

bool textMode(LAYOUT_REC* p) { return p && (p->pInputMode & 3); }
TE_RECORD* caretTE() {
    LAYOUT_REC* p = CgCurrentLayout();
    return textMode(p) ? EditGetCaretTE(p) : nullptr;
}

// What a page works on: its set, kind word and layer.
struct Ctx {
    int set;
    uint32_t kw;
    int layer, edge;
    // These flags change what a swatch number means: with tenEdges it selects an edge, with
    // sheenEdge the fifth swatch belongs to the face, and bevel leaves fewer swatches usable.
    bool tenEdges, sheenEdge, bevel;
};
// Unpacks the kind word: the low byte is the layer and the next byte the edge, so 0x0301 gives
// layer 1 and edge 3. A page that has not been refreshed yet falls back to its set's current word;
// find is used so that this lookup adds no entry to the map.
Ctx ctxOf(HWND w) {
    Ctx c{};
    c.set = StylePageSetOf(w);
    auto it = cs().kindWords.find(w);
    c.kw = it != cs().kindWords.end() ? it->second : StylePagesKindWord(c.set);
    c.layer = int(c.kw & 0xFF);
    c.edge = int((c.kw >> 8) & 0xFF);
    c.tenEdges = c.set == STYLE_SET_TEN_EDGES && c.layer == STYLE_LAYER_EDGE;
    c.sheenEdge = c.set == STYLE_SET_SHEEN && c.layer == STYLE_LAYER_EDGE;
    c.bevel = StyleLayerIsBevel(CgCurrentLayout(), caretTE(), c.kw);
    return c;
}
bool edgeOverFaceEdge(const Ctx& c) { return c.set == STYLE_SET_EDGE_OVER_FACE && c.layer == STYLE_LAYER_EDGE; }

// The kind word and part a swatch addresses.
void target(const Ctx& c, int swatch, uint32_t* kw, int* part) {
    if (swatch == SHADOW_PART) {
        *kw = uint32_t(c.layer);
        *part = SHADOW_PART;
    } else if (c.tenEdges) {
        *kw = uint32_t(STYLE_LAYER_EDGE) | uint32_t(swatch + 1) << 8;
        *part = 0;
    } else if (c.sheenEdge && swatch == FIFTH) {
        *kw = STYLE_LAYER_FACE;
        *part = FIFTH;
    } else {
        *kw = uint32_t(c.layer);
        *part = swatch;
    }
}
// The layer word of the gradient and angle (the face for a Sheen edge).
uint32_t gradientWord(const Ctx& c) { return c.sheenEdge ? uint32_t(STYLE_LAYER_FACE) : uint32_t(c.layer); }

StyleColour colourAt(LAYOUT_REC* p, TE_RECORD* te, uint32_t kw, int part) {
    int32_t x = 0;
    const uint32_t rgb = LayoutGetColorRGBExt(p, te, kw, part, &x);
    return StyleColour{rgb, int(x)};
}

// Corrects the three channels separately and packs them back in the same byte order, dropping the
// top byte. This is for display on buttons only; the colours stored in the layout stay
// uncorrected, so its result must not be written back.
uint32_t gamma(uint32_t rgb) {
    return uint32_t(GammaTable[0][rgb & 0xFF]) | uint32_t(GammaTable[1][(rgb >> 8) & 0xFF]) << 8 |
           uint32_t(GammaTable[2][(rgb >> 16) & 0xFF]) << 16;
}
void paintSwatch(HWND w, int id, uint32_t rgb) {
    if (HWND b = GetDlgItem(w, id)) SendMessageA(b, BUTTON_SET_ATTR, ATTR_COLOUR, LPARAM(gamma(rgb)));
}
void clearSwatch(HWND w, int id) {
    if (HWND b = GetDlgItem(w, id)) SendMessageA(b, BUTTON_CLEAR_ATTR, ATTR_COLOUR, 0);
}

// The checked swatches (0-10), or the shadow part alone.
int checkedSwatches(HWND w, int out[SWATCHES + 1]) {
    if (cs().chosen == SHADOW_PART) {
        out[0] = SHADOW_PART;
        return 1;
    }
    int n = 0;
    for (int i = 0; i < SWATCHES; ++i)
        if (StyleChecked(w, COLSEL_SWATCH_FIRST + i)) out[n++] = i;
    if (n == 0) out[n++] = cs().chosen;
    return n;
}

int gradientStart(LAYOUT_REC* p, TE_RECORD* te, uint32_t kw, int* end) {
    int start = 0, e = 0;
    LayoutGetColorWhereExt(p, te, kw, &start, &e);
    if (end) *end = e;
    return start;
}

// The angle shown: the stored angle halved (the edge's own in set 2).
int shownAngle(LAYOUT_REC* p, TE_RECORD* te, const Ctx& c) {
    if (c.tenEdges) return StyleHalfAngle(LayoutGetColorAngleExt(p, te, uint32_t(STYLE_LAYER_EDGE) | uint32_t(c.edge) << 8));
    return StyleHalfAngle(LayoutGetColorAngleExt(p, te, gradientWord(c)));
}

// ---- the preview ----

void makePreview(HWND button) {
    // Does its work once and keeps the image for later calls, so the size comes from the first
    // button painted. After a failed creation the handle stays null, and the next call tries
    // again.
    ColourState& s = cs();
    if (s.preview || !button) return;
    RECT r{};
    GetClientRect(button, &r);
    s.width = r.right - r.left + 1;
    s.height = r.bottom - r.top + 1;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = s.width;
    // A negative height makes the bitmap top-down, so pixels points at the top row. With 32 bits a
    // pixel, one uint32_t is one pixel and the rows need no padding.
    bi.bmiHeader.biHeight = -s.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    s.preview = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    s.pixels = static_cast<uint32_t*>(bits);
    if (!s.preview) s.width = s.height = 0;
}

}  // namespace

// The record the preview hands the painter for a layer of an element.
RampRecord StyleRampPreviewOf(LAYOUT_REC* p, TE_RECORD* te, uint32_t kw, int set) {
    const int layer = int(kw & 0xFF);
    StyleRampSource src{};
    src.layer = layer;
    src.textHeight = te ? te->txHeight : 0;
    // A shadow has a single colour, so all five parts receive it and the ramp comes out flat.
    if (layer == STYLE_LAYER_SHADOW) {
        const StyleColour shadow = colourAt(p, te, STYLE_LAYER_FACE, SHADOW_PART);
        for (StyleColour& c : src.parts) c = shadow;
    } else {
        for (int i = 0; i < 5; ++i) src.parts[i] = colourAt(p, te, kw, i);
    }
    uint32_t gradient = kw;
    // A Sheen edge borrows its fifth colour, start and end from the face, matching what target and
    // gradientWord address for that page.
    if (set == STYLE_SET_SHEEN && layer == STYLE_LAYER_EDGE) {
        src.parts[FIFTH] = colourAt(p, te, STYLE_LAYER_FACE, FIFTH);
        gradient = STYLE_LAYER_FACE;
        src.layer = STYLE_LAYER_FACE;
    }
    LayoutGetColorWhereExt(p, te, gradient, &src.start, &src.end);
    src.angle = LayoutGetColorAngleExt(p, te, kw);
    return StyleRampPreviewRecord(src);
}

void StylePaintRampPreview(HWND button, LAYOUT_REC* p, TE_RECORD* te, uint32_t kw) {
    if (!button || !te) return;
    makePreview(button);
    ColourState& s = cs();
    if (!s.preview) return;
    const RampRecord r = StyleRampPreviewOf(p, te, kw, StylePageSetOf(GetParent(button)));
    // GDI may batch drawing calls, so pending work on the bitmap has to finish before the painter
    // writes straight into its pixel memory.
    GdiFlush();
    const SwatchImage image{s.pixels, s.width, s.height};
    PaintRampSwatch(&image, &r);
    // The button adopts what it is given and releases it when cleared: it
    // gets a copy, the preview image stays the page's.
    if (HANDLE copy = CopyImage(s.preview, IMAGE_BITMAP, 0, 0, 0))
        SendMessageA(button, BUTTON_SET_ATTR, ATTR_BITMAP, LPARAM(copy));
    InvalidateRect(button, nullptr, FALSE);
}

void SwatchCopyPasteMenu(HWND button, bool pasteEnabled) {
    HMENU menu = CreatePopupMenu();
    if (!menu || !button) return;
    char text[CG_STRING_BYTES];
    // One buffer can serve both items because AppendMenuA copies the string.
    AppendMenuA(menu, MF_STRING | (pasteEnabled ? 0 : MF_GRAYED), COLSEL_CMD_PASTE, CgLoadString(nullptr, STR_PASTE, text));
    AppendMenuA(menu, MF_STRING, COLSEL_CMD_COPY, CgLoadString(nullptr, STR_COPY_COLOUR, text));
    RECT r{};
    GetWindowRect(button, &r);
    // Remembered before the menu opens because the Paste and Copy commands carry no control;
    // copyColour and pasteColour use it to tell a swatch from the preview. It stays set after the
    // menu closes, since TrackPopupMenu posts the command to the owner page.
    cs().menuControl = button;
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, r.left + MENU_OFFSET, r.top, 0, GetParent(button), nullptr);
    DestroyMenu(menu);
}

namespace {

// ---- the colour page ----

void refreshColours(HWND w, LPARAM lp) {
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* te = caretTE();
    ColourState& s = cs();
    // A refresh parameter from any sender: only a real layer and edge.
    if (lp != 0) {
        uint32_t kw = 0;
        // A rejected parameter leaves the former kind word in place and changes nothing on the
        // page.
        if (!StyleKindWordOfRefresh(uint32_t(lp), &kw)) return;
        s.kindWords[w] = kw;
    } else {
        s.kindWords[w] = StylePagesKindWord(StylePageSetOf(w));
    }
    if (!te) return;
    const Ctx c = ctxOf(w);
    const uint8_t* style = StyleRecOfRun(p, te);
    // Setting positioners and check marks below sends notifications back to this page; while the
    // scope is alive the handlers see StylePageRefreshing and do not write the shown values into
    // the text.
    StylePageRefreshScope guard(w);
    // The chosen swatch is shared with the other pages. A shadow page has only the shadow part,
    // and when another layer is shown next the choice must return to an ordinary swatch.
    if (c.layer == STYLE_LAYER_SHADOW) {
        s.chosen = SHADOW_PART;
        paintSwatch(w, COLSEL_SWATCH_FIRST, LayoutGetColorRGBExt(p, te, uint32_t(c.layer), SHADOW_PART, nullptr));
    } else if (s.chosen == SHADOW_PART) {
        s.chosen = 0;
    }
    if (c.set == STYLE_SET_NEON && style) StylePosSet(w, COLSEL_NEON, StyleClamp(style[SR_FLAGS], 0, 100));
    if (c.tenEdges) {
        for (int i = 0; i < SWATCHES; ++i) {
            // With a bevel only the first edge swatch remains usable; the others are cleared and
            // disabled so that they do not show colours that have no effect here.
            const bool usable = !c.bevel || i == 0;
            if (usable) paintSwatch(w, COLSEL_SWATCH_FIRST + i, LayoutGetColorRGBExt(p, te, uint32_t(1) | uint32_t(i + 1) << 8, 0, nullptr));
            else clearSwatch(w, COLSEL_SWATCH_FIRST + i);
            StyleEnable(w, COLSEL_SWATCH_FIRST + i, usable);
        }
        StyleEnable(w, COLSEL_ANGLE, s.chosen < 10);
    } else if (c.layer != STYLE_LAYER_SHADOW) {
        // The highest swatch that may stay chosen: a bevel keeps swatches 0 and 1, other layers 0
        // to 4, and the edge-over-face edge keeps all five even with a bevel. Swatch 3 chosen on a
        // page that turns to a bevel therefore falls back to 0.
        const int last = edgeOverFaceEdge(c) ? FIFTH : c.bevel ? 1 : FIFTH;
        for (int i = 0; i <= FIFTH; ++i) {
            const bool usable = !c.bevel || i < 2 || edgeOverFaceEdge(c);
            uint32_t kw = 0;
            int part = 0;
            target(c, i, &kw, &part);
            if (usable) paintSwatch(w, COLSEL_SWATCH_FIRST + i, LayoutGetColorRGBExt(p, te, kw, part, nullptr));
            else clearSwatch(w, COLSEL_SWATCH_FIRST + i);
            StyleEnable(w, COLSEL_SWATCH_FIRST + i, usable);
        }
        if (s.chosen > last) s.chosen = 0;
    }
    // The shadow part is 11 and the loop ends at 10, so nothing is checked for a shadow.
    for (int i = 0; i < SWATCHES; ++i)
        if (s.chosen == i && !StyleChecked(w, COLSEL_SWATCH_FIRST + i)) StyleCheck(w, COLSEL_SWATCH_FIRST + i, true);
    StylePageRefresh(StylePageFind(c.set, STYLE_GROUP_PICKER, "STDTEXTPIC2"), lp);
    const bool bevelEdge = c.bevel && c.layer == STYLE_LAYER_EDGE;
    StyleEnable(w, COLSEL_SIZE, !bevelEdge);
    StyleEnable(w, COLSEL_OFFSET, !bevelEdge && !(c.tenEdges && s.chosen >= 10));
    // The picker page reads the shared chosen swatch during its refresh, so this has to come after
    // the corrections above.
    StylePageRefresh(StylePageFind(c.set, STYLE_GROUP_PICKER, "NEWCOLORPICK"), lp);

    const uint32_t gw = gradientWord(c);
    int end = 0;
    const int start = gradientStart(p, te, gw, &end);
    StylePosSet(w, COLSEL_ANGLE, shownAngle(p, te, c));
    StylePosSet(w, COLSEL_SIZE, StyleStartShown(int(gw), start));
    // On a ten-edge page the offset is a signed byte per edge in the style record; on other pages
    // the same control shows the end of the gradient.
    if (c.tenEdges && style) StylePosSet(w, COLSEL_OFFSET, StyleRecI8(style, SR_EDGE_OFFSETS + c.edge));
    else StylePosSet(w, COLSEL_OFFSET, StyleEndShown(int(gw), end));
    uint32_t kw = 0;
    int part = 0;
    target(c.sheenEdge ? Ctx{c.set, STYLE_LAYER_FACE, 0, 0, false, false, false} : c, s.chosen, &kw, &part);
    StylePosSet(w, COLSEL_TRANS, StyleByteToPercent(LayoutGetColorXparExt(p, te, kw, part)));

    HWND preview = GetDlgItem(w, COLSEL_PREVIEW);
    if (preview) {
        // The old bitmap is cleared first because a bevel shows two plain colours in its place,
        // and the painter may also give up without supplying a new image.
        SendMessageA(preview, BUTTON_CLEAR_ATTR, ATTR_BITMAP, 0);
        if (!c.bevel) {
            StylePaintRampPreview(preview, p, te, c.kw);
        } else {
            SendMessageA(preview, BUTTON_SET_ATTR, ATTR_COLOUR, LPARAM(gamma(LayoutGetColorRGBExt(p, te, c.kw, 0, nullptr))));
            SendMessageA(preview, BUTTON_SET_ATTR, ATTR_SECOND,
                         LPARAM(gamma(LayoutGetColorRGBExt(p, te, c.kw, 1, nullptr)) + 0x3F000000u));
        }
    }
    if (HWND header = GetDlgItem(w, COLSEL_HEADER))
        if (*StyleSetNames(c.set)) SendMessageA(header, BUTTON_SET_ATTR, ATTR_CAPTION, LPARAM(StyleSetNames(c.set)));
}

// The slot update of the page's writes, then its refresh.
void applyColours(HWND w) {
    // The callback is empty because the callers have already stored their values; this pass over
    // the picked elements only carries the redraw and slot flags.
    StyleWritePickedWith(CgCurrentLayout(), STYLE_WRITE_REDRAW | STYLE_WRITE_APPLY_SLOT, [](LAYOUT_REC*, TE_RECORD*) {});
    StylePageRefresh(w);
}

// The picker page checks the swatch number, makes it the chosen one and loads its colour into the
// picker.
void tellPicker(const Ctx& c, int swatch) {
    if (HWND picker = StylePageFind(c.set, STYLE_GROUP_PICKER, "NEWCOLORPICK"))
        SendMessageA(picker, WM_COMMAND, COLSEL_CMD_SWATCH, swatch);
}

// A plain click leaves only the clicked swatch checked, while CODE_ADD keeps the others, so later
// writes reach all of them. On a ten-edge page the click also selects an edge, which brings the
// edge page, the angle and the offset along with it.
void chooseSwatch(HWND w, int swatch, int code) {
    Ctx c = ctxOf(w);
    ColourState& s = cs();
    s.chosen = swatch;
    // Checking a swatch notifies the page again: not a choice of its own.
    StylePageRefreshScope checking(w);
    if (!(code & CODE_ADD))
        for (int i = COLSEL_SWATCH_FIRST; i <= COLSEL_SWATCH_END; ++i) StyleCheck(w, i, i == COLSEL_SWATCH_FIRST + swatch);
    if (c.tenEdges && swatch < SWATCHES) {
        const int at = StylePagesFind(c.set, STYLE_GROUP_ASPECT, "EDGEWITHFRAGMENTS");
        if (at >= 0) StylePagesSet(c.set)->groups[STYLE_GROUP_ASPECT].entries[at].currentEdge = swatch + 1;
        // The new edge must be stored before ctxOf runs again, or the angle and offset of the
        // previous edge would be shown. Choosing swatch 4 stores edge 5.
        s.kindWords[w] = uint32_t(STYLE_LAYER_EDGE) | uint32_t(swatch + 1) << 8;
        StylePageRefresh(StylePageFind(c.set, STYLE_GROUP_ASPECT, "EDGEWITHFRAGMENTS"));
        c = ctxOf(w);
        LAYOUT_REC* p = CgCurrentLayout();
        TE_RECORD* te = caretTE();
        const uint8_t* style = StyleRecOfRun(p, te);
        StylePageRefreshScope guard(w);
        StylePosSet(w, COLSEL_ANGLE, shownAngle(p, te, c));
        if (style) StylePosSet(w, COLSEL_OFFSET, StyleRecI8(style, SR_EDGE_OFFSETS + c.edge));
        // Swatch 10 is the inside edge, which has neither an angle nor an offset to set.
        StyleEnable(w, COLSEL_ANGLE, swatch < 10);
        StyleEnable(w, COLSEL_OFFSET, swatch < 10);
    }
    tellPicker(c, swatch);
}

// Checks a group of corner swatches: 0 and 1 form the top, 2 and 3 the bottom, 0 and 2 the left, 1
// and 3 the right. With a bevel the lower pair is left out, so the left link checks swatch 0
// alone.
void link(HWND w, int id, int code) {
    const Ctx c = ctxOf(w);
    bool on[5] = {};
    switch (id) {
    case COLSEL_LINK_TOP: on[0] = on[1] = true; break;
    case COLSEL_LINK_BOTTOM: on[2] = on[3] = !c.bevel; break;
    case COLSEL_LINK_LEFT: on[0] = true, on[2] = !c.bevel; break;
    case COLSEL_LINK_RIGHT: on[1] = true, on[3] = !c.bevel; break;
    case COLSEL_LINK_ALL: on[0] = on[1] = true, on[2] = on[3] = !c.bevel; break;
    default: return;
    }
    const bool add = (code & CODE_ADD) != 0;
    StylePageRefreshScope checking(w);
    for (int i = 0; i < CORNERS; ++i)
        if (on[i] || !add) StyleCheck(w, COLSEL_SWATCH_FIRST + i, on[i]);
    // The fifth swatch is outside the corner groups. It stays checked only when a side is added,
    // and the link for all corners unchecks it even then.
    if (!add || id == COLSEL_LINK_ALL) StyleCheck(w, COLSEL_SWATCH_FIRST + FIFTH, false);
    // The first linked swatch becomes the chosen one. If a bevel leaves the group empty, the
    // former choice stays, and checkedSwatches falls back on it.
    for (int i = 0; i < 5; ++i)
        if (on[i]) {
            cs().chosen = i;
            break;
        }
}

// A value into every checked swatch of every picked element.
template <class F> void forChecked(HWND w, int code, bool positioner, F&& fn) {
    const Ctx c = ctxOf(w);
    int swatches[SWATCHES + 1];
    const int n = checkedSwatches(w, swatches);
    auto each = [&](LAYOUT_REC* p, TE_RECORD* run) {
        for (int k = 0; k < n; ++k) {
            uint32_t kw = 0;
            int part = 0;
            target(c, swatches[k], &kw, &part);
            fn(p, run, swatches[k], kw, part);
        }
    };
    if (positioner) StylePagePositioner(w, code, true, each);
    else StyleWritePickedWith(CgCurrentLayout(), 0, each);
}

void repaintPreview(HWND w) {
    const Ctx c = ctxOf(w);
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* te = caretTE();
    // Leaves the preview alone for a bevel, which shows plain colours instead of a ramp, and for
    // layers up to 2 whose texture value has any of its low six bits set.
    if (!te || c.bevel || (c.layer <= 2 && (LayoutGetColorTexture(p, te, uint32_t(c.layer)) & 0x3F) != 0)) return;
    StylePaintRampPreview(GetDlgItem(w, COLSEL_PREVIEW), p, te, c.kw);
}

// Handles a moved positioner. Transparency goes to the checked swatches; angle and offset do so
// only on a ten-edge page and otherwise set one value for the layer. Size and neon ignore the
// check marks.
void positioner(HWND w, int id, int code) {
    if (StylePageRefreshing(w)) return;
    const Ctx c = ctxOf(w);
    const int value = StylePosGet(w, id);
    if ((id == COLSEL_ANGLE || id == COLSEL_OFFSET) && c.tenEdges && c.edge == STYLE_EDGE_COUNT) {
        MessageBeep(MB_OK);  // the inside edge has no angle and no offset of its own
        return;
    }
    const uint32_t gw = gradientWord(c);
    switch (id) {
    case COLSEL_TRANS:
        forChecked(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run, int, uint32_t kw, int part) {
            // An element without this colour entry yields null and is passed over.
            if (RGBX* e = LayoutGetColorEntryExt(p, run, kw, part)) e->x = uint8_t(StylePercentToByte(value));
        });
        break;
    case COLSEL_ANGLE:
        if (c.tenEdges) {
            forChecked(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run, int swatch, uint32_t kw, int) {
                if (swatch < SWATCHES - 1) LayoutSetColorAngleExt(p, run, kw, StyleAngleStored(value));
            });
        } else {
            StylePagePositioner(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run) {
                LayoutSetColorAngleExt(p, run, gw, StyleAngleStored(value));
            });
        }
        break;
    case COLSEL_OFFSET:
        // Swatch n writes entry n + 1, the same place the refresh reads through the edge number.
        // Values are clamped before they are narrowed to a signed byte: -150 on swatch 2 is stored
        // as -100, byte 0x9C, in entry 3.
        if (c.tenEdges) {
            forChecked(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run, int swatch, uint32_t, int) {
                if (uint8_t* s = StyleRecOfRun(p, run); s && swatch < SWATCHES - 1)
                    s[SR_EDGE_OFFSETS + swatch + 1] = uint8_t(int8_t(StyleClamp(value, -100, 100)));
            });
        } else if (c.layer != STYLE_LAYER_SHADOW) {
            // The last argument goes with the values supplied: 2 for the end alone here, 1 for the
            // start alone under the size control, and 3 for both in pasteColour.
            StylePagePositioner(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run) {
                LayoutSetColorWhereExtExact(p, run, gw, 0, StyleEndStored(int(gw), value), 2);
            });
        }
        break;
    case COLSEL_SIZE:
        StylePagePositioner(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run) {
            LayoutSetColorWhereExtExact(p, run, gw, StyleStartStored(int(gw), value), 0, 1);
        });
        break;
    case COLSEL_NEON:
        StylePagePositioner(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run) {
            // The neon amount is kept in the SR_FLAGS byte, where the refresh reads it with the
            // same limits; 130 is stored as 100.
            if (uint8_t* s = StyleRecOfRun(p, run)) s[SR_FLAGS] = uint8_t(StyleClamp(value, 0, 100));
        });
        break;
    default: return;
    }
    if (code == 4 || code == 8) repaintPreview(w);
}

// The picker's colour into every checked swatch.
void pickerColour(HWND w, COLORREF colour) {
    // A COLORREF holds red in its low byte, so 0x0000FF is pure red. Only the three colour bytes
    // of an entry are replaced; its transparency in x is kept.
    const uint32_t rgb = uint32_t(colour) & 0xFFFFFF;
    forChecked(w, 0, false, [&](LAYOUT_REC* p, TE_RECORD* run, int, uint32_t kw, int part) {
        if (RGBX* e = LayoutGetColorEntryExt(p, run, kw, part)) {
            e->r = uint8_t(rgb);
            e->g = uint8_t(rgb >> 8);
            e->b = uint8_t(rgb >> 16);
        }
    });
    int swatches[SWATCHES + 1];
    const int n = checkedSwatches(w, swatches);
    // The shadow part has no button with a matching number, so it is left out here; the refresh
    // that follows the apply command paints it on the first swatch.
    for (int k = 0; k < n; ++k)
        if (swatches[k] < SWATCHES) paintSwatch(w, COLSEL_SWATCH_FIRST + swatches[k], rgb);
    SendMessageA(w, WM_COMMAND, STYLE_CMD_APPLY, 0);
}

// Copies the dragged swatch, transparency included, onto the one it is dropped on. The source
// colour comes from the element at the caret and goes into all picked elements.
void dragSwatch(HWND w, int swatch) {
    const Ctx c = ctxOf(w);
    tellPicker(c, swatch);
    LAYOUT_REC* p = CgCurrentLayout();
    const int dropped = StyleTrackSwatchDrag(p, w, COLSEL_SWATCH_FIRST + swatch) - COLSEL_SWATCH_FIRST;
    // Ends outside the swatches or on the starting one change nothing, which is why the undo step
    // is recorded only after this test and before the first write.
    if (dropped < 0 || dropped >= SWATCHES || dropped == swatch) return;
    StylePagePushUndo(p);
    TE_RECORD* te = caretTE();
    uint32_t fromKw = 0, toKw = 0;
    int fromPart = 0, toPart = 0;
    target(c, swatch, &fromKw, &fromPart);
    target(c, dropped, &toKw, &toPart);
    const StyleColour from = colourAt(p, te, fromKw, fromPart);
    StyleWritePickedWith(p, 0, [&](LAYOUT_REC* pg, TE_RECORD* run) {
        if (RGBX* e = LayoutGetColorEntryExt(pg, run, toKw, toPart)) {
            e->r = uint8_t(from.rgb), e->g = uint8_t(from.rgb >> 8), e->b = uint8_t(from.rgb >> 16);
            e->x = uint8_t(from.xpar);
        }
    });
    paintSwatch(w, COLSEL_SWATCH_FIRST + dropped, from.rgb);
    SendMessageA(w, WM_COMMAND, STYLE_CMD_APPLY, 0);
}

// Gives -1 for no control and for anything but a swatch; copy and paste take that to mean the
// whole ramp.
int swatchOfControl(HWND w, HWND control) {
    const int id = control ? GetDlgCtrlID(control) : 0;
    (void)w;
    return id >= COLSEL_SWATCH_FIRST && id < COLSEL_SWATCH_FIRST + SWATCHES ? id - COLSEL_SWATCH_FIRST : -1;
}

// Copies one colour when the menu was opened on a swatch, otherwise five colours with the gradient
// and angle. On a ten-edge page target turns those five into the colours of edges 1 to 5.
void copyColour(HWND w) {
    const Ctx c = ctxOf(w);
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* te = caretTE();
    if (!te) return;
    StyleColourClipboard& clip = StyleClipboard();
    const int swatch = swatchOfControl(w, cs().menuControl);
    if (swatch >= 0) {
        uint32_t kw = 0;
        int part = 0;
        target(c, swatch, &kw, &part);
        clip.kind = StyleColourClipboard::ONE;
        clip.colours[0] = colourAt(p, te, kw, part);
        return;
    }
    clip.kind = StyleColourClipboard::RAMP;
    for (int i = 0; i < 5; ++i) {
        uint32_t kw = 0;
        int part = 0;
        target(c, i, &kw, &part);
        clip.colours[i] = colourAt(p, te, kw, part);
    }
    const uint32_t gw = gradientWord(c);
    int end = 0;
    const int start = gradientStart(p, te, gw, &end);
    // Start and end are kept as shown, not as stored, so that the ramp can be pasted onto another
    // layer, whose own bias pasteColour adds.
    clip.start = StyleStartShown(int(gw), start);
    clip.end = StyleEndShown(int(gw), end);
    clip.halfAngle = StyleHalfAngle(LayoutGetColorAngleExt(p, te, gw));
}

// The clipboard has to match the place: a single colour goes onto a swatch, a ramp onto the
// preview. Any other pairing returns before the apply command is sent.
void pasteColour(HWND w) {
    const Ctx c = ctxOf(w);
    const StyleColourClipboard& clip = StyleClipboard();
    LAYOUT_REC* p = CgCurrentLayout();
    const int swatch = swatchOfControl(w, cs().menuControl);
    auto set = [](RGBX* e, const StyleColour& v) {
        if (!e) return;
        e->r = uint8_t(v.rgb), e->g = uint8_t(v.rgb >> 8), e->b = uint8_t(v.rgb >> 16);
        e->x = uint8_t(v.xpar);
    };
    if (swatch >= 0 && clip.kind == StyleColourClipboard::ONE) {
        uint32_t kw = 0;
        int part = 0;
        target(c, swatch, &kw, &part);
        StyleWritePickedWith(p, 0, [&](LAYOUT_REC* pg, TE_RECORD* run) { set(LayoutGetColorEntryExt(pg, run, kw, part), clip.colours[0]); });
        {
            // Without the scope, setting the transparency would reach positioner as a user change
            // and be written into all checked swatches.
            StylePageRefreshScope guard(w);
            StylePosSet(w, COLSEL_TRANS, StyleByteToPercent(clip.colours[0].xpar));
        }
        paintSwatch(w, COLSEL_SWATCH_FIRST + swatch, clip.colours[0].rgb);
        tellPicker(c, swatch);
    } else if (swatch < 0 && clip.kind == StyleColourClipboard::RAMP) {
        const uint32_t gw = gradientWord(c);
        StyleWritePickedWith(p, 0, [&](LAYOUT_REC* pg, TE_RECORD* run) {
            for (int i = 0; i < 5; ++i) {
                uint32_t kw = 0;
                int part = 0;
                target(c, i, &kw, &part);
                set(LayoutGetColorEntryExt(pg, run, kw, part), clip.colours[i]);
            }
            // Undoes the halving done when copying: a stored angle of 90 is held as 45 and written
            // back as 90.
            LayoutSetColorAngleExt(pg, run, gw, clip.halfAngle * 2);
            LayoutSetColorWhereExtExact(pg, run, gw, clip.start + StyleStartBias(int(gw)), clip.end + StyleEndBias(int(gw)), 3);
        });
    } else {
        return;
    }
    SendMessageA(w, WM_COMMAND, STYLE_CMD_APPLY, 0);
}

void openMenu(HWND w, int id) {
    const StyleColourClipboard& clip = StyleClipboard();
    // Paste is greyed unless the clipboard holds the kind this control accepts, a ramp for the
    // preview and one colour for a swatch.
    const bool onPreview = id == COLSEL_PREVIEW;
    SwatchCopyPasteMenu(GetDlgItem(w, id), onPreview ? clip.kind == StyleColourClipboard::RAMP
                                                     : clip.kind == StyleColourClipboard::ONE);
}

}  // namespace

INT_PTR CALLBACK PageColourSelectProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (StylePageParentMessage(w, message, wp, lp, &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        if (StylePageSetOf(w) != STYLE_SET_NEON) StyleHideControl(w, COLSEL_NEON);
        // Posted rather than sent, so the first refresh runs once the dialog has been set up.
        PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0);
        return TRUE;
    case WM_SHOWWINDOW:
        if (wp) cs().visible = w;
        return 0;
    case WM_DESTROY:
        // Windows can reuse a window handle, so a leftover kind word could be taken for a later
        // page's. The visible page is cleared too, because the picker sends its colours there.
        cs().kindWords.erase(w);
        if (cs().visible == w) cs().visible = nullptr;
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        if (id >= COLSEL_SWATCH_FIRST && id < COLSEL_SWATCH_FIRST + SWATCHES) {
            if (StylePageRefreshing(w)) return TRUE;
            const int swatch = id - COLSEL_SWATCH_FIRST;
            // Code 0 is a plain choice and CODE_ADD alone an added one; masking that bit lets both
            // reach chooseSwatch, which tells them apart.
            if ((code & ~CODE_ADD) == 0) chooseSwatch(w, swatch, code);
            else if (code == 0x0F) dragSwatch(w, swatch);
            else if (code == 0x12) openMenu(w, id);
            return TRUE;
        }
        if (id >= COLSEL_LINK_LEFT && id <= COLSEL_LINK_ALL) {
            if (StylePageRefreshing(w)) return TRUE;
            if ((code & ~CODE_ADD) == 0) link(w, id, code);
            return TRUE;
        }
        switch (id) {
        case STYLE_CMD_REFRESH: refreshColours(w, lp); return TRUE;
        case STYLE_CMD_APPLY: applyColours(w); return TRUE;
        case STYLE_CMD_APPLY_QUIET: return TRUE;
        case COLSEL_CMD_QUERY_SWATCH:
            // The caller passes the address of an int in lp to receive the chosen swatch.
            if (lp) *reinterpret_cast<int*>(lp) = cs().chosen;
            return TRUE;
        case COLSEL_CMD_COLOUR: pickerColour(w, COLORREF(lp)); return TRUE;
        case COLSEL_CMD_COPY: copyColour(w); return TRUE;
        case COLSEL_CMD_PASTE: pasteColour(w); return TRUE;
        case COLSEL_PREVIEW:
            if (code == 0x12) openMenu(w, id);
            return TRUE;
        case COLSEL_HEADER: StylePageHeader(w, code, STYLE_GROUP_COLOUR); return TRUE;
        case COLSEL_ANGLE:
        case COLSEL_TRANS:
        case COLSEL_NEON:
        case COLSEL_SIZE:
        case COLSEL_OFFSET: positioner(w, id, code); return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

// ---- the picker page ----

namespace {

// The colour of a swatch's part handed to the set's picker.
void showPickerColour(HWND w, int set, uint32_t kw) {
    HWND picker = set >= 0 && set < STYLE_SET_COUNT ? cs().pickers[set] : nullptr;
    int swatch = cs().chosen;
    // A kind word with an edge number already names a single colour, so its part is 0; otherwise
    // the swatch number is the part. The set indexes an array below and must have been checked by
    // the caller.
    int part = swatch == SHADOW_PART ? SHADOW_PART : (int(kw >> 8) ? 0 : swatch);
    const COLORREF colour = COLORREF(LayoutGetColorRGBExt(CgCurrentLayout(), caretTE(), kw, part, nullptr));
    cs().pickerColour[set] = colour;
    if (picker) SendMessageA(picker, PICKER_SET_COLOUR, 0, LPARAM(colour));
    (void)w;
}

// Tells whether the next command may step the header of the picker page, judged by the set and the
// layer of its aspect group.
bool headerSteps(int set, int layer) {
    if (set == STYLE_SET_NEON) return false;
    if (layer == STYLE_LAYER_SHADOW || layer == STYLE_LAYER_OUTLINE_EDGE || layer == STYLE_LAYER_BODY_DEPTH) return false;
    if (layer == STYLE_LAYER_EDGE && (set == STYLE_SET_TEN_EDGES || set == STYLE_SET_SHEEN)) return false;
    return true;
}

}  // namespace

INT_PTR CALLBACK PageColourPickerProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (StylePageParentMessage(w, message, wp, lp, &result)) return result;
    const int set = StylePageSetOf(w);
    const bool validSet = set >= 0 && set < STYLE_SET_COUNT;
    switch (message) {
    case WM_INITDIALOG:
        // The picker is given the address of the set's colour slot, and the PICKER_PLACE case
        // reads the colour back from there, so the slot must outlive the picker window. Only the
        // first page of a set that has the place control creates one.
        if (validSet && !cs().pickers[set] && GetDlgItem(w, PICKER_PLACE))
            cs().pickers[set] = StylePickerCreate(w, PICKER_PLACE, &cs().pickerColour[set]);
        PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0);
        return TRUE;
    case WM_DESTROY:
        // Only the page that holds the picker as its child lets go of it, so closing another page
        // of the same set leaves it usable. The mode is saved while the window still exists.
        if (validSet && cs().pickers[set] && IsChild(w, cs().pickers[set])) {
            StylePickerSaveMode(cs().pickers[set]);
            cs().pickers[set] = nullptr;
        }
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case COLSEL_CMD_SWATCH: {
            // The swatch from any sender: only one the colour pages have.
            uint32_t kw = 0;
            // The test comes before the shared choice is changed, so a swatch number that is
            // refused leaves the present one standing.
            if (!validSet || !StylePickerKindWord(set, StylePagesKindWord(set), int(lp), &kw)) return TRUE;
            cs().chosen = int(lp);
            showPickerColour(w, set, kw);
            return TRUE;
        }
        case STYLE_CMD_REFRESH: {
            if (!validSet) return TRUE;
            uint32_t kw = StylePagesKindWord(set);
            // A parameter of 0 means the set's current kind word; any other value must decode to a
            // real one, or the picker keeps its colour.
            if (lp != 0 && !StyleKindWordOfRefresh(uint32_t(lp), &kw)) return TRUE;
            if (!StylePickerKindWord(set, kw, cs().chosen, &kw)) return TRUE;
            showPickerColour(w, set, kw);
            return TRUE;
        }
        case PICKER_PLACE:
            // The colour goes to the page shown last, whose apply step refreshes it and in turn
            // reloads this picker.
            if (code == 4 && cs().visible && validSet)
                SendMessageA(cs().visible, WM_COMMAND, COLSEL_CMD_COLOUR, LPARAM(cs().pickerColour[set]));
            return TRUE;
        case STYLE_CMD_NEXT:
            if (code == 0 && validSet && headerSteps(set, StylePagesSet(set)->groups[STYLE_GROUP_ASPECT].layer))
                StylePageHeader(w, 0, STYLE_GROUP_PICKER);
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}
