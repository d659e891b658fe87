// Caret, text markers, pick outline, object handles, polygon points and the
// rubber band.
#include "editor_markers.h"

#include <algorithm>
#include <vector>

#include "editor_host.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "record/layout_internal.h"
#include "text_model.h"

namespace {

// Prefers the element the editor has set and falls back to the layout's own. The result can still
// be null on a page without text, so each user tests it before reading fields.
TE_RECORD* currentTE(LAYOUT_REC* p) {
    TE_RECORD* te = LayoutCurTE(p);
    return te ? te : LayoutGetCurrentTE(p);
}

// True when input mode bit 2 is set and the current graphic is a text path. locateCaret and
// EditShowTextCaret both ask here, so the caret's point and the shape drawn around it follow the
// same case.
bool onPath(LAYOUT_REC* p) {
    GE_RECORD* g = LayoutCurGE(p);
    return (p->pInputMode & 2) && g && GePrimitive(g) == GE_TEXTPATH;
}

bool isPicked(const GE_RECORD* g) { return (g->gImgWord & 0x8000u) != 0; }

// Enters one marker in page coordinates, drawn at once; slots past the last are not entered.
void mark(int slot, int kind, int x, int y, int w, int h) {
    if (slot < 0 || slot > MARK_SLOT_LAST) return;
    EditHost().invertRegion(x, y, w, h, slot, kind, 1, 0, 1);
}

// The caret line: x (horizontal) or y (vertical) of the caret, and for text
// on a path the point on the path.
void locateCaret(LAYOUT_REC* p, TE_RECORD* te) {
    EditorState& s = CgEditorState();
    if (onPath(p)) {
        // The table lives just for this lookup. The x the layout gives the character is used as
        // the distance to travel along the path, and the point reached is cut to whole page units.
        TextPathTable* table = new TextPathTable();
        GEBuildPathFromPoints(table, p, LayoutCurGE(p));
        double at[2] = {0, 0};
        PathPositionAtDistance(table, TEGetCharXFromLayout(p, te, te->txIndex), at);
        delete table;
        s.caretPoint[0] = int32_t(at[0]);
        s.caretPoint[1] = int32_t(at[1]);
    } else if (EditIsVerticalLayer(p)) {
        // The column edge here, like lineTop in the horizontal case, is read from the last
        // measurement and not worked out again, so EditMeasureCurrentText has to run first.
        s.caretPoint[0] = s.measuredRect[0];
        s.caretPoint[1] = TEEstimateWidth(p, te, te->txIndex);
    } else {
        s.caretPoint[0] = TEGetCharXFromLayout(p, te, te->txIndex);
        s.caretPoint[1] = s.lineTop;
    }
}

// Brings the caret into view after locateCaret has set caretPoint. It gives up when the line does
// not fit the page, then handles the vertical and the horizontal axis in turn and redraws at most
// once for both.
void autoScroll(LAYOUT_REC* p) {
    EditorState& s = CgEditorState();
    EditorHost& h = EditHost();
    if (EditCheckLineFits(p, 0, 3) != 0) return;
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    const int caretY = EditIsVerticalLayer(p) ? s.caretPoint[1] : s.lineTop;
    bool moved = false;
    // With 480 visible lines, origin 0 and the caret at 500, EditComputeScrollOffset gives 240.
    // The view then spans 240 to 719 and the caret sits just past its middle.
    if (caretY < oy || caretY > oy + p->pYLINES - 1) {
        const int y = EditComputeScrollOffset(caretY, p->pYLINES);
        if (y != oy) {
            h.setScrollOrigin(p, ox, y);
            // The origin is read back because the host may refuse an axis for this page type. Only
            // a real change counts as movement, and the new oy goes into the horizontal step so
            // that it keeps the vertical scroll.
            int32_t nx, ny;
            EditGetRenderOrigin(p, &nx, &ny);
            moved = ny != oy;
            oy = ny;
        }
    }
    if (h.horizontalScrolling(p)) {
        const int caretX = s.caretPoint[0];
        if (caretX < ox || caretX > ox + p->pXPIXELS - 1) {
            const int x = EditComputeScrollOffset(caretX, p->pXPIXELS);
            if (x != ox) {
                h.setScrollOrigin(p, x, oy);
                int32_t nx, ny;
                EditGetRenderOrigin(p, &nx, &ny);
                moved = moved || nx != ox;
            }
        }
    }
    if (moved) {
        EditRefreshPage(p, 0);
        h.updateView();
    }
}

// Places the grips and bars around the text from measuredRect and lineHeight, so the text must
// have been measured, and widened where that applies, beforehand. The two layouts number their
// slots differently.
void textGrips(LAYOUT_REC* p, TE_RECORD* te) {
    const EditorState& s = CgEditorState();
    const EditMarkerSizes z = EditGetMarkerSizes(p);
    const int l = s.measuredRect[0], t = s.measuredRect[1], r = s.measuredRect[2], b = s.measuredRect[3];
    const int c = z.caret;
    const bool stored = TxCGroup(te) >= 8;
    if (!EditIsVerticalLayer(p)) {
        const int H = s.lineHeight;
        // With this flag each grip takes half the width, so the left and right grips meet: l = 100
        // and r = 300 give g = 100, covering 100 to 199 and 200 to 299. Otherwise the grip has its
        // fixed size.
        const int g = (te->txFlags & 2) ? (r - l) / 2 : z.grip;
        mark(1, MARK_GRIP_TOP_LEFT, l, t, g, c);
        mark(2, MARK_GRIP_TOP_RIGHT, r - g, t, g, c);
        mark(3, MARK_GRIP_BOTTOM_LEFT, l, t + H - c, g, c);
        mark(4, MARK_GRIP_BOTTOM_RIGHT, r - g, t + H - c, g, c);
        mark(5, MARK_TEXT_LEFT_BAR, l - c, t, c, H);
        mark(6, MARK_TEXT_RIGHT_BAR, r, t, c, H);
        // Groups from 8 up get a second pair of bars, placed inside the text just past each grip.
        if (stored) {
            mark(7, MARK_TEXT_LEFT_BAR, l + g, t, c, H);
            mark(8, MARK_TEXT_RIGHT_BAR, r - g - c, t, c, H);
        }
    } else {
        // The column: grips along y, bars above and below.
        const int W = r - l + 1;
        const int g = (te->txFlags & 2) ? (b - t) / 2 : z.grip;
        mark(9, MARK_GRIP_TOP_LEFT, l, t, c, g);
        mark(10, MARK_GRIP_TOP_RIGHT, l, b - g, c, g);
        mark(7, MARK_GRIP_TOP_LEFT, r - c, t, c, g);
        mark(8, MARK_GRIP_TOP_RIGHT, r - c, b - g, c, g);
        mark(1, MARK_TEXT_TOP_BAR, l, t - c, W, c);
        mark(2, MARK_TEXT_BOTTOM_BAR, l, b, W, c);
        if (stored) {
            mark(3, MARK_TEXT_TOP_BAR, l, t + g, W, c);
            mark(4, MARK_TEXT_BOTTOM_BAR, l, b - g - c, W, c);
        }
    }
}

}  // namespace

// Derives the marker sizes from the page size with integer division. A page of 720 by 480 gives
// caret 3, frameWiden 22, lineMark 2, grip 9, handle 6, point 7 and pointGripped 13. Small pages
// can yield 0, which is why the caret and the line mark are raised to at least 1 where they are
// used.
EditMarkerSizes EditGetMarkerSizes(const LAYOUT_REC* p) {
    EditMarkerSizes z{};
    if (!p) return z;
    z.caret = p->pYLINES / 128;
    z.frameWiden = p->pXPIXELS / 32;
    z.lineMark = p->pXPIXELS / 250;
    z.grip = p->pXPIXELS / 80;
    z.handle = p->pYLINES / 72;
    z.point = p->pYLINES / 64;
    z.pointGripped = z.point + 6;
    return z;
}

// Takes the frame as x, y, width, height and returns how many entries it wrote, 4 or 12, so out
// needs room for all twelve. Bars come first: when slots run short in EditShowObjectHandles, the
// small squares are what gets lost.
int EditFrameHandles(const int32_t f[4], int s, bool withEdges, EditHandleRect out[12]) {
    const int x = f[0], y = f[1], w = f[2], h = f[3];
    int n = 0;
    // The bars lie outside the frame. Top and bottom are longer by s at each end and cover the
    // corners, while the sides stop at the frame's height, so bars do not overlap. Frame 100, 50,
    // 200, 80 with s = 6 gives a top bar at 94, 44 of 212 by 6.
    out[n++] = {MARK_BAR_TOP, x - s, y - s, w + 2 * s, s};
    out[n++] = {MARK_BAR_RIGHT, x + w, y, s, h};
    out[n++] = {MARK_BAR_BOTTOM, x - s, y + h, w + 2 * s, s};
    out[n++] = {MARK_BAR_LEFT, x - s, y, s, h};
    if (!withEdges) return n;
    // Each edge square is centred on its bar: x = 100, w = 200 and s = 6 put it at 197.
    out[n++] = {MARK_TOP, x + (w - s) / 2, y - s, s, s};
    out[n++] = {MARK_BOTTOM, x + (w - s) / 2, y + h, s, s};
    out[n++] = {MARK_LEFT, x - s, y + (h - s) / 2, s, s};
    out[n++] = {MARK_RIGHT, x + w, y + (h - s) / 2, s, s};
    out[n++] = {MARK_TOP_LEFT, x - s, y - s, s, s};
    out[n++] = {MARK_TOP_RIGHT, x + w, y - s, s, s};
    out[n++] = {MARK_BOTTOM_RIGHT, x + w, y + h, s, s};
    out[n++] = {MARK_BOTTOM_LEFT, x - s, y + h, s, s};
    return n;
}

// Tells which handle a grip becomes once the frame is flipped. The flips are applied one after the
// other, so 5 with both set goes to 6 and then to 7. Kinds outside 5 to 12 pass through unchanged.
int EditMirrorHandleKind(int kind, bool horizontal, bool vertical) {
    if (horizontal) {
        switch (kind) {
        case 5: kind = 6; break;
        case 6: kind = 5; break;
        case 7: kind = 8; break;
        case 8: kind = 7; break;
        case 10: kind = 12; break;
        case 12: kind = 10; break;
        default: break;
        }
    }
    if (vertical) {
        switch (kind) {
        case 5: kind = 8; break;
        case 8: kind = 5; break;
        case 6: kind = 7; break;
        case 7: kind = 6; break;
        case 9: kind = 11; break;
        case 11: kind = 9; break;
        default: break;
        }
    }
    return kind;
}

// A negative argument only reads. Setting a state draws nothing, but it decides whether the next
// EditShowTextMarkers call sees a change and does its full work.
int EditMarkerState(int state) {
    EditorState& s = CgEditorState();
    if (state >= 0) s.markerState = state;
    return s.markerState;
}

void EditMeasureCurrentText(LAYOUT_REC* p) {
    if (!p) return;
    EditorState& s = CgEditorState();
    TE_RECORD* te = currentTE(p);
    // LayoutGetTEBounds is given no element, so the fallback element has to be made current before
    // it is measured.
    if (te && !LayoutCurTE(p)) LayoutSetCurTE(p, te);
    EngineRect r{};
    LayoutGetTEBounds(p, &r, 1, nullptr);
    s.measuredRect[0] = r.left;
    s.measuredRect[1] = r.top;
    s.measuredRect[2] = r.right;
    s.measuredRect[3] = r.bottom;
    s.lineTop = r.top;
    // Both edges belong to the rectangle, hence the 1: top 100, bottom 139 and leading 4 give 44
    // for horizontal text, but 40 in a vertical layer.
    s.lineHeight = r.bottom - r.top + 1 + (te && !EditIsVerticalLayer(p) ? te->txLeading : 0);
}

// State bit 1 measures the text and shows its markers, bit 2 holds back the automatic scroll, and
// 0 takes everything away. Without a page nothing is stored.
void EditShowTextMarkers(int state) {
    LAYOUT_REC* p = EditHost().currentPage();
    if (!p) return;
    EditorState& s = CgEditorState();
    EditorHost& h = EditHost();
    // An unchanged state skips measuring and scrolling, yet object handles are entered again in
    // modes 2 and 4, so they follow an element that has moved or changed size.
    if (state == s.markerState) {
        if (p->pInputMode & 6) EditShowObjectHandles(p, state ? 3 : 0);
        return;
    }
    s.markerState = state;
    TE_RECORD* te = currentTE(p);
    if ((state & 1) && te) {
        EditMeasureCurrentText(p);
        // The widening must come after the measurement and before EditShowPickOutline, since
        // textGrips and the line mark below take their left and right edges from measuredRect.
        if ((p->pInputMode & 1) && !EditIsVerticalLayer(p)) {
            const int widen = EditGetMarkerSizes(p).frameWiden;
            s.measuredRect[0] -= widen;
            s.measuredRect[2] += widen;
        }
        locateCaret(p, te);
        // Comes after locateCaret because the scroll decision reads the caret point.
        if (!(state & 2)) autoScroll(p);
    }
    if (state == 0 || !te) {
        h.drawOverlayGuides(0);
        EditShowPickOutline(p, 0);
        return;
    }
    if (!(state & 1)) return;
    const EditMarkerSizes z = EditGetMarkerSizes(p);
    const bool rotated = TxAngle(te) != 0;
    if (CgSettings().markerFlags[2]) {
        const int base = te->txBase;
        // Rotated text gets two squares of 12 by 12, centred vertically on the base line at either
        // end of the text. Unrotated text gets one line across the whole width.
        if (rotated) {
            mark(MARK_SLOT_LINE, MARK_LINE, s.measuredRect[0], base - 6, 12, 12);
            mark(MARK_SLOT_LINE2, MARK_LINE, s.measuredRect[2] - 12, base - 6, 12, 12);
        } else {
            mark(MARK_SLOT_LINE, MARK_LINE, s.measuredRect[0], base, s.measuredRect[2] - s.measuredRect[0] + 1,
                 std::max(z.lineMark, 1));
        }
    }
    EditShowPickOutline(p, 1);
    if (rotated) {
        TEBoundsDetail detail{};
        EngineRect r{};
        // A second measurement is needed for the four corners, which measuredRect does not keep.
        LayoutGetTEBounds(p, &r, 1, &detail);
        h.drawOutlinePolygon(detail.corners, 4, 1, 0);
    }
    h.drawOverlayGuides(1);
}

// Besides switching the caret on, state shortens it for horizontal text by that many lines at each
// end. With lineTop 100, lineHeight 40 and state 1 it runs from 101 to 138.
void EditShowTextCaret(int state) {
    EditorState& s = CgEditorState();
    if (state == s.caretState) return;
    EditorHost& h = EditHost();
    if (!state) {
        // A drawn caret is always removed, whatever the page holds now.
        const EngineRect& r = s.caretRect;
        // Uses the rectangle saved when the caret was drawn, so the same pixels are hit even if
        // the text has since moved or been measured anew.
        h.invertRegion(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, -1, MARK_LINE, 1, 1, 1);
        s.caretState = 0;
        return;
    }
    LAYOUT_REC* p = h.currentPage();
    // A caret needs a text or path mode and no selection, and rotated text gets none. On these
    // exits caretState stays 0 or as it was, so a later call can try again.
    if (!p || !(p->pInputMode & 3) || LayoutGetPickSelect(p)) return;
    TE_RECORD* te = currentTE(p);
    if (!te || TxAngle(te) != 0) return;
    locateCaret(p, te);
    const int c = std::max(EditGetMarkerSizes(p).caret, 1);
    EngineRect r;
    if (onPath(p)) {
        // On a path the caret stands upright, rising one line height from the path point whatever
        // the path's direction there.
        r = EngineRect{s.caretPoint[0] - c / 2, s.caretPoint[1] - s.lineHeight, s.caretPoint[0] - c / 2 + c - 1,
                       s.caretPoint[1]};
    } else if (EditIsVerticalLayer(p)) {
        r = EngineRect{s.measuredRect[0], s.caretPoint[1] - c / 2, s.measuredRect[2], s.caretPoint[1] - c / 2 + c - 1};
    } else {
        // Centres the caret on its x: width 3 at x = 200 covers 199 to 201.
        const int x = s.caretPoint[0] - c / 2;
        r = EngineRect{x, s.lineTop + state, x + c - 1, s.lineTop + s.lineHeight - state - 1};
    }
    h.invertRegion(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, -1, MARK_LINE, 1, 1, 1);
    s.caretRect = r;
    s.caretState = state;
}

// Acts only when the state changes, apart from entering the object handles again. Mode bit 1 is
// tested first, so a page with both bits set shows the text grips, which need a fresh measurement.
void EditShowPickOutline(LAYOUT_REC* p, int state) {
    if (!p) return;
    EditorState& s = CgEditorState();
    if (state == s.pickOutlineState) {
        if (p->pInputMode & 6) EditShowObjectHandles(p, state ? 3 : 0);
        return;
    }
    s.pickOutlineState = state;
    if (!state) {
        EditHost().removeOverlay();
        return;
    }
    if (p->pInputMode & 1) {
        if (TE_RECORD* te = currentTE(p)) textGrips(p, te);
    } else if (p->pInputMode & 2) {
        EditShowObjectHandles(p, 3);
    }
}

// Enters the frames of the picked graphics, then the points of the current one, all drawing on one
// run of slots that starts at 1. Without the show flag or a current graphic it clears the overlay
// and the guides instead.
void EditShowObjectHandles(LAYOUT_REC* p, int flags) {
    if (!p) return;
    EditorState& s = CgEditorState();
    EditorHost& h = EditHost();
    GE_RECORD* current = LayoutCurGE(p);
    if (!(flags & HANDLES_SHOW) || !current) {
        h.removeOverlay();
        h.drawOverlayGuides(0);
        return;
    }
    const bool guides = !(flags & HANDLES_NO_GUIDES);
    if (guides) h.drawOverlayGuides(1);
    // dx, dy and the two factors describe how the current graphic differs from its saved
    // rectangle. Saved sizes below 2 count as 1, which rules out a division by zero.
    const int dx = current->gCrsr[0] - s.savedGraphicRect[0], dy = current->gCrsr[1] - s.savedGraphicRect[1];
    const int savedW = s.savedGraphicRect[2] < 2 ? 1 : s.savedGraphicRect[2];
    const int savedH = s.savedGraphicRect[3] < 2 ? 1 : s.savedGraphicRect[3];
    const double sx = double(current->gSize[0]) / savedW, sy = double(current->gSize[1]) / savedH;
    const bool scaleOthers = flags & HANDLES_SCALE_OTHERS;
    const int hs = EditGetMarkerSizes(p).handle;
    // Entries left at -1 mark slots that carry no point; the walk below fills in the others.
    for (int16_t& slot : s.pointSlots) slot = -1;
    int slot = 1;
    for (GE_RECORD* g = LayoutNextGE(p, nullptr); g && slot <= MARK_SLOT_LAST; g = LayoutNextGE(p, g)) {
        if (!isPicked(g) || GePrimitive(g) == 0 || g->gCode == '?') continue;
        int32_t frame[4] = {g->gCrsr[0], g->gCrsr[1], g->gSize[0], g->gSize[1]};
        // The others' records stay untouched and only their drawn frames follow. Saved x 100 and
        // width 200, now 120 and 400, give dx = 20 and sx = 2, so a graphic at 150 with width 50
        // is shown at 220 with width 100.
        if (scaleOthers && g != current) {
            // The frame where it lies relative to the current element's saved frame.
            frame[0] = s.savedGraphicRect[0] + dx + int((g->gCrsr[0] - s.savedGraphicRect[0]) * sx);
            frame[1] = s.savedGraphicRect[1] + dy + int((g->gCrsr[1] - s.savedGraphicRect[1]) * sy);
            frame[2] = int(g->gSize[0] * sx);
            frame[3] = int(g->gSize[1] * sy);
        }
        EditHandleRect handles[12];
        // Only the current graphic gets corner and edge handles, using twelve slots; the other
        // picked ones use four for their bars.
        const int n = EditFrameHandles(frame, hs, g == current && guides, handles);
        for (int i = 0; i < n && slot <= MARK_SLOT_LAST; ++i, ++slot)
            mark(slot, handles[i].kind, handles[i].x, handles[i].y, handles[i].w, handles[i].h);
    }
    if (!GeHasPoints(current)) return;
    const EditMarkerSizes z = EditGetMarkerSizes(p);
    // While a single point is gripped the shape itself is being edited, so the points are not
    // scaled along with the frame.
    const bool scalePoints = scaleOthers && s.gripPointIndex < 0;
    std::vector<int32_t> xy;
    int index = 0;
    lay::walk(p, current->gPolypoints, 1, [&](int c) {
        const GE_POINT* pt = LayoutRec<GE_POINT>(p, c);
        // Points are stored in sixteenths relative to the graphic's corner. They are cut to whole
        // units only after scaling: 40 is 2.5, and doubled it becomes 5, not 4.
        double px = pt->geX / 16.0, py = pt->geY / 16.0;
        if (scalePoints) {
            px *= sx;
            py *= sy;
        }
        const int x = current->gCrsr[0] + int(px), y = current->gCrsr[1] + int(py);
        // The outline takes each point walked, including those for which no slot is left.
        xy.push_back(x);
        xy.push_back(y);
        if (slot <= MARK_SLOT_LAST) {
            const bool gripped = index == s.gripPointIndex;
            const int size = gripped ? z.pointGripped : z.point;
            if (gripped) s.selectedPointIndex = index;
            mark(slot, MARK_POINT, x - size / 2, y - size / 2, size, size);
            s.pointSlots[slot] = int16_t(index);
            ++slot;
        }
        ++index;
        return true;
    });
    const int kind = GePrimitive(current);
    h.drawOutlinePolygon(xy.data(), int(xy.size() / 2), kind != GE_TEXTPATH, kind != GE_POLYGON);
}

// Fixes the band's corner in client coordinates and the drag's start in page coordinates, both
// from the same press. The origin must be set before the first draw, which measures its extent
// from it.
void EditStartRubberBandAtPress() {
    EditorState& s = CgEditorState();
    s.bandOrigin[0] = s.clientPoint[0];
    s.bandOrigin[1] = s.clientPoint[1];
    s.dragStart[0] = s.pagePoint[0];
    s.dragStart[1] = s.pagePoint[1];
    s.bandExtent[0] = s.bandExtent[1] = 0;
    s.bandActive = 1;
    EditDrawRubberBand(1);
    EditHost().captureMouse(1);
}

void EditDrawRubberBand(int on) {
    EditorState& s = CgEditorState();
    EditorHost& h = EditHost();
    if (on) {
        // Drawing the same rectangle a second time removes it, so bandRect has to stay unchanged
        // between the two draws and bandDrawn tells whether one is showing.
        if (s.bandDrawn) h.drawRubberBand(s.bandRect);
        s.bandExtent[0] = s.clientPoint[0] - s.bandOrigin[0];
        s.bandExtent[1] = s.clientPoint[1] - s.bandOrigin[1];
        const int x0 = s.bandOrigin[0], y0 = s.bandOrigin[1];
        // The band may run in either direction, so the corners are put in order. From 100 to 150
        // it covers 100 to 149; from 100 to 60 the extent is -40 and it covers 59 to 100.
        const int x1 = x0 + s.bandExtent[0] - 1, y1 = y0 + s.bandExtent[1] - 1;
        s.bandRect = EngineRect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
        h.drawRubberBand(s.bandRect);
        s.bandDrawn = 1;
    } else if (s.bandDrawn) {
        h.drawRubberBand(s.bandRect);
        s.bandDrawn = 0;
    }
}
