// Object-mode mouse: picking, the rubber band, creating elements from it, and
// moving, resizing, mirroring and reshaping the current graphic element with
// the other picked elements following.
#include "edit_object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "edit/edit_sync_box_text_to_graphic.h"
#include "edit/draw_style_users.h"
#include "edit_mode_switch.h"
#include "edit_pick.h"
#include "edit_update.h"
#include "edit_utilities.h"
#include "editor_host.h"
#include "editor_markers.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "image_sources.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "poly_path.h"
#include "text_model.h"

namespace {

// An element with this gCode is left out of rubber-band picks, and a press while it is current
// maps to style button 2001.
constexpr int kNeverPicked = '?';
// The picked flag shares gImgWord with the picture code that logoAspect reads from the low byte,
// so setPicked changes this one bit and keeps the rest.
constexpr uint16_t kPicked = 0x8000u;
constexpr int kLogo = 12;
// Applied on release only; during a drag a size may be smaller, or negative until it is mirrored.
constexpr int kMinSize = 4;

// Set when a drag moved a polygon point (a reshape that leaves the frame as it was).
bool g_pointMoved = false;

EditorState& state() { return CgEditorState(); }
// An xLayer out of range counts as layer 0, which keeps the per-layer arrays GEIndex, TEIndex and
// TEFirst indexed within bounds.
int layerOf(const LAYOUT_REC* p) { return p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0; }
bool picked(const GE_RECORD* ge) { return (ge->gImgWord & kPicked) != 0; }
void setPicked(GE_RECORD* ge, bool on) {
    if (ge) ge->gImgWord = uint16_t(on ? (ge->gImgWord | kPicked) : (ge->gImgWord & ~kPicked));
}
bool pickable(const GE_RECORD* ge) { return GePrimitive(ge) != 0 && ge->gCode != kNeverPicked; }

// index is the element's position in the LayoutNextGE walk, counted from 0. It has to be stored
// first, because LayoutGetCurrentGE takes only the page and finds the record from there.
GE_RECORD* makeCurrent(LAYOUT_REC* p, int index) {
    p->GEIndex[layerOf(p)] = int16_t(index);
    GE_RECORD* ge = LayoutGetCurrentGE(p);
    LayoutSetCurGE(p, ge);
    return ge;
}

// The saved frame (x, y, width, height) is the baseline of a drag: restoreRect goes back to it,
// sameAsSaved compares with it, and EditMoveAttachedText derives the shift and scale of the other
// picked elements from it.
void saveRect(const GE_RECORD* ge) {
    EditorState& s = state();
    s.savedGraphicRect[0] = ge->gCrsr[0];
    s.savedGraphicRect[1] = ge->gCrsr[1];
    s.savedGraphicRect[2] = ge->gSize[0];
    s.savedGraphicRect[3] = ge->gSize[1];
}
void restoreRect(GE_RECORD* ge) {
    const EditorState& s = state();
    ge->gCrsr[0] = s.savedGraphicRect[0];
    ge->gCrsr[1] = s.savedGraphicRect[1];
    ge->gSize[0] = s.savedGraphicRect[2];
    ge->gSize[1] = s.savedGraphicRect[3];
}
bool sameAsSaved(const GE_RECORD* ge) {
    const EditorState& s = state();
    return ge->gCrsr[0] == s.savedGraphicRect[0] && ge->gCrsr[1] == s.savedGraphicRect[1] &&
           ge->gSize[0] == s.savedGraphicRect[2] && ge->gSize[1] == s.savedGraphicRect[3];
}

void redrawCurrent(LAYOUT_REC* p, int mode) {
    EngineRect r{};
    LayoutGetCurrentGEBounds(p, &r, BOUNDS_EXTENTS);
    EditRenderRegion(p, &r, 0, 0, 0, 0, mode);
}

double pixelAspect() {
    const double a = CgSettings().pixelAspect;
    // Callers divide by this value, so zero, negative, infinite and NaN settings all become 1.0.
    return a > 0 && std::isfinite(a) ? a : 1.0;
}

// A saved size below 1 counts as 1: elements of size 0 come with loaded pages.
int atLeastOne(int v) { return v < 1 ? 1 : v; }

// The width / height of a logo's picture, or the pixel aspect when it has
// none or the picture has no size.
double logoAspect(LAYOUT_REC* p, GE_RECORD* ge) {
    // Only the low byte is the picture code; the top bit of the same word is the picked flag and
    // must be masked off.
    const int16_t code = int16_t(ge->gImgWord & 0xFF);
    if (!LayoutFindVLSRecord(p, 1, code, 0, 0)) return pixelAspect();
    PictureInfo info{};
    LayoutLoadPictureForElement(p, 1, code, ge->gSize[1], 32767, 32767, nullptr, nullptr, &info);
    // A picture that could not be read is reported with kind 0.
    if (info.kindWord == 0 || info.width == 0 || info.height == 0) return pixelAspect();
    return double(info.width) / double(info.height);
}

void refreshStyleButtons() {
    if (auto f = EditModeSwitchHooksGet().refreshStyleButtons) f(-1, 1);
}

void showHandles(LAYOUT_REC* p, int flags) { EditShowObjectHandles(p, flags); }

// The band's corners in page coordinates (render origin included), normalised.
void bandRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    const EditorState& s = state();
    int32_t x = s.bandOrigin[0], y = s.bandOrigin[1], w = s.bandExtent[0], h = s.bandExtent[1];
    // A band drawn 30 to the left from x 100 has extent -30 and comes out as 70 to 100.
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
    *x0 = x;
    *y0 = y;
    *x1 = x + w;
    *y1 = y + h;
}

// The click entered the text of a text box or path.
void enterAttachedText(LAYOUT_REC* p) {
    EditorState& s = state();
    // The swap makes the element's own text the page's text, so it has to come before the hit test
    // and before TEIndex is set. A click that misses every record lands on record 0.
    LayoutSwapGEText(p, 1);
    int t = EditHitTestText(p, s.pagePoint[0], s.pagePoint[1], nullptr);
    if (t < 0) t = 0;
    p->TEIndex[layerOf(p)] = int16_t(t);
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    EditSetMode(EDIT_INPUT_ATTACHED);
    EditSwitchMode(SWITCH_RESET);
    EditEndUpdate();
}

}  // namespace

int EditMirrorHandleX(int hit) { return EditMirrorHandleKind(hit, true, false); }
int EditMirrorHandleY(int hit) { return EditMirrorHandleKind(hit, false, true); }

int EditNoGraphicPicked(LAYOUT_REC* p) {
    if (!p) return 1;
    int n = 0;
    // The count against LAYOUT_CELLS ends the walk even if the element links form a loop.
    for (GE_RECORD* ge = LayoutNextGE(p, nullptr); ge && n < LAYOUT_CELLS; ge = LayoutNextGE(p, ge), ++n)
        if (picked(ge)) return 0;
    return 1;
}

// Returns 0 both when element 0 is the first one picked and when nothing is picked, so a caller
// has to make sure that a pick exists.
int EditFirstPickedGraphic(LAYOUT_REC* p) {
    if (!p) return 0;
    int n = 0;
    for (GE_RECORD* ge = LayoutNextGE(p, nullptr); ge && n < LAYOUT_CELLS; ge = LayoutNextGE(p, ge), ++n)
        if (picked(ge)) return n;
    return 0;
}

void EditObjectMouseDown(int shift, int control) {
    (void)shift;
    LAYOUT_REC* p = EditHost().currentPage();
    EditorState& s = state();
    // A hitCode of 0 or more means the press already has a target on the current element; picking
    // is only for presses that missed it.
    if (!p || s.hitCode >= 0) return;
    GE_RECORD* ge = LayoutCurGE(p);
    if (ge) {
        saveRect(ge);
        // Style button 0 means none chosen, so the current element supplies it: gCode 5 gives
        // 2005, which EditCreateGraphicElement turns back into 5 for a new element.
        if (s.currentStyleButton == 0) s.currentStyleButton = 2000 + (ge->gCode == kNeverPicked ? 1 : ge->gCode);
    }
    const bool creating = EditIsCreatingTool(s.currentTool);
    const int hit = EditHitTestGraphic(p, s.pagePoint[0], s.pagePoint[1]);
    if (hit >= 0 && !creating) {
        // Handles are drawn for the current element, so they go off before makeCurrent can change
        // which one that is.
        showHandles(p, 0);
        if (control) {
            EditSetMode(EDIT_INPUT_OBJECT);
            GE_RECORD* h = LayoutGetGEByIndex(p, hit);
            setPicked(h, !picked(h));
            if (EditNoGraphicPicked(p)) setPicked(h, true);  // the last pick stays
            // With elements 2 and 5 picked, a control click on 5 unpicks it and 2 becomes current;
            // another on 2 leaves it picked, being the last. The current element is thus one of
            // the picked ones.
            makeCurrent(p, picked(h) ? hit : EditFirstPickedGraphic(p));
        } else {
            EditUnpickAllGraphics(p);
            setPicked(makeCurrent(p, hit), true);
        }
        LayoutSwapGEText(p, 0);
        ge = makeCurrent(p, p->GEIndex[layerOf(p)]);
        // A plain click goes straight into the element's text and leaves before HIT_BODY is set; a
        // control click picks the same element as an object.
        if (ge && GeHasText(ge) && !control) {
            enterAttachedText(p);
            return;
        }
        showHandles(p, HANDLES_SHOW);
        EditUpdatePanelStatus(0);
        s.hitCode = HIT_BODY;
        return;
    }
    if (creating) {
        // A creating tool draws its band over elements too.
        EditStartRubberBandAtPress();
        return;
    }
    // Nothing hit with a selecting tool.
    showHandles(p, 0);
    EditUnpickAllGraphics(p);
    // The current element stays picked after a click on empty space, so a following drag still has
    // an element to work on.
    setPicked(LayoutCurGE(p), true);
    if (control) {
        EditSetMode(EDIT_INPUT_OBJECT);
        LayoutSwapGEText(p, 0);
        // With the page's own text swapped in, a control click on empty space can select a text
        // record. If none is hit, the element's text is swapped back in.
        const int t = EditHitTestText(p, s.pagePoint[0], s.pagePoint[1], nullptr);
        if (t >= 0) {
            p->TEIndex[layerOf(p)] = int16_t(t);
            LayoutSetCurTE(p, LayoutGetCurrentTE(p));
            s.markerState = 0;
        } else {
            LayoutSwapGEText(p, 1);
            EditUpdatePanelStatus(0);
        }
        EditHost().toolPanelCommand(t >= 0 ? TOOL_PANEL_TEXT_HIT : TOOL_PANEL_NO_TEXT_HIT);
    } else {
        EditStartRubberBandAtPress();
    }
    showHandles(p, HANDLES_SHOW);
    EditUpdatePanelStatus(0);
}

void EditObjectHandleMouseDown(int shift, int control) {
    LAYOUT_REC* p = EditHost().currentPage();
    EditorState& s = state();
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    if (!ge) return;
    // The snapshot is taken before the drag changes anything, so one undo step covers the whole
    // drag.
    if (auto push = EditUpdateHooksGet().undoPushSnapshot) push(p);
    s.textCapture = 0;
    g_pointMoved = false;
    saveRect(ge);
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    s.savedOriginY = oy;
    const int hit = s.hitCode;
    const bool body = hit == HIT_BODY || hit == 0 || (hit == MARK_BAR_TOP && GePrimitive(ge) == GE_TEXTPATH);
    if (body && shift && control) {
        s.dragOp = OBJECT_DRAG_LAYER;
        // Each layer is 32 units of vertical drag. Layer 3 starts at 96, and dragging up by 32
        // gives 128, which EditObjectMouseUp divides back to layer 4.
        s.layerAccumulator = layerOf(p) * 32;
    } else {
        if (hit == HIT_BODY) {
            EditRedrawCurrentGraphic(p, 1);
        } else if (hit == HIT_POINT) {
            showHandles(p, 0);
            showHandles(p, HANDLES_SHOW | HANDLES_SCALE_OTHERS);
            EditRedrawDrawStyleUsers(p, ge->gCode);
        } else {
            EditRedrawDrawStyleUsers(p, ge->gCode);
        }
        s.dragOp = OBJECT_DRAG_MOVE;
    }
    s.pressAnchor[0] = s.pagePoint[0];
    s.pressAnchor[1] = s.pagePoint[1];
    // Height over width at the press, so a 200 by 100 element gives 0.5. It is kept for the whole
    // drag, since the live frame changes with every step; atLeastOne prevents a division by zero.
    s.aspect = double(atLeastOne(s.savedGraphicRect[3])) / double(atLeastOne(s.savedGraphicRect[2]));
    EditHost().captureMouse(1);
}

void EditObjectDragMove(int shift, int control) {
    LAYOUT_REC* p = EditHost().currentPage();
    EditorState& s = state();
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    if (!ge || !s.dragOp) return;
    // The anchor moves along with the pointer, so dx and dy are the step since the last call. Body
    // moves add these steps, while the edge and corner handles use the absolute page position mx,
    // my.
    const int dx = s.pagePoint[0] - s.pressAnchor[0], dy = s.pagePoint[1] - s.pressAnchor[1];
    s.pressAnchor[0] = s.pagePoint[0];
    s.pressAnchor[1] = s.pagePoint[1];
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    const int mx = s.pagePoint[0] + ox, my = s.pagePoint[1] + oy;

    // An element dragged wholly out of the visible page goes back.
    const int left = ge->gCrsr[0], top = ge->gCrsr[1];
    const int right = left + ge->gSize[0] - 1, bottom = top + ge->gSize[1] - 1;
    // This tests the frame left by the previous step. dragOp stays set, so the drag continues from
    // the restored frame.
    if (left >= ox + p->pXPIXELS || right < ox || top >= oy + p->pYLINES || bottom < oy) {
        restoreRect(ge);
        showHandles(p, 0);
        showHandles(p, HANDLES_SHOW | HANDLES_SCALE_OTHERS | HANDLES_NO_GUIDES);
        return;
    }

    int hit = s.hitCode;
    int x1 = left, y1 = top, x2 = right, y2 = bottom;
    bool topSide = false, bottomSide = false;
    if (s.dragOp == OBJECT_DRAG_LAYER && (hit == 0 || hit == 1 || hit == HIT_BODY)) {
        // Dragging up makes dy negative and raises the layer. The frame must stay untouched here,
        // because EditObjectMouseUp looks at the layer only when the frame equals the saved one.
        s.layerAccumulator -= dy;
        EditUpdatePanelStatus(0);
        return;  // the rectangle stays; the layer is chosen on release
    }
    switch (hit) {
    case 0: case 1: case 2: case 3: case 4: case HIT_BODY:
        x1 += dx, x2 += dx, y1 += dy, y2 += dy;
        break;
    // topSide and bottomSide tell the proportion step below which edge may move to fit the height.
    // The right handle counts as bottomSide, so its new width can set the height; the top and left
    // handles set neither and are never constrained.
    case MARK_TOP_LEFT: x1 = mx, y1 = my, topSide = true; break;
    case MARK_TOP_RIGHT: x2 = mx, y1 = my, topSide = true; break;
    case MARK_BOTTOM_RIGHT: x2 = mx, y2 = my, bottomSide = true; break;
    case MARK_BOTTOM_LEFT: x1 = mx, y2 = my, bottomSide = true; break;
    case MARK_TOP: y1 = my; break;
    case MARK_RIGHT: x2 = mx, bottomSide = true; break;
    case MARK_BOTTOM: y2 = my, bottomSide = true; break;
    case MARK_LEFT: x1 = mx; break;
    case HIT_POINT: {
        EngineRect r{};
        if (GeHasPoints(ge) && LayoutGetGEPointBounds(p, ge, s.gripPointIndex, dx, dy, &r) && r.right >= r.left) {
            x1 = r.left, y1 = r.top, x2 = r.right, y2 = r.bottom;
        }
        // A point inside the outline can move without changing the frame, and on release such a
        // drag would otherwise look like a plain click.
        if (dx || dy) g_pointMoved = true;
        break;
    }
    default: break;
    }
    ge->gCrsr[0] = int16_t(x1);
    ge->gCrsr[1] = int16_t(y1);
    // Both edges belong to the element, so x1 10 and x2 19 make a width of 10.
    ge->gSize[0] = int16_t(x2 - x1 + 1);
    ge->gSize[1] = int16_t(y2 - y1 + 1);

    // Proportions.
    const double pa = pixelAspect();
    const double w = ge->gSize[0];
    const bool one = (shift != 0) != (control != 0);
    double height = ge->gSize[1];
    bool constrained = false;
    if (topSide && (shift || control)) {
        // At width 200 and pixel aspect 1, shift gives height 200, control gives 150, and both
        // keys with a saved aspect of 0.5 give 100.
        height = shift && control ? w * s.aspect : shift ? w / pa : w * 0.75 / pa;
        constrained = true;
    } else if (bottomSide && shift && control) {
        height = w * s.aspect;
        constrained = true;
    } else if (bottomSide && one) {
        // For a logo either key alone keeps the picture's own shape: a 640 by 480 picture at width
        // 320 gets height 240.
        if (GePrimitive(ge) == kLogo) height = w / logoAspect(p, ge);
        else height = shift ? w / pa : w * 0.75 / pa;
        constrained = true;
    }
    if (constrained) {
        ge->gSize[1] = int16_t(std::lround(height));
        // A top handle keeps the bottom edge in place: with y2 199 and a new height of 50 the top
        // becomes 150.
        if (topSide) ge->gCrsr[1] = int16_t(y2 - ge->gSize[1] + 1);
    }

    // A size turned negative mirrors the element; the drag goes on from the other side.
    if (hit >= MARK_TOP_LEFT && hit <= MARK_LEFT) {
        // With the left edge at 50, a right handle pulled to 39 gives width -10, which becomes 40
        // to 49. The handle must change sides too: still taken as the right one, it would make the
        // width negative again at 38.
        if (ge->gSize[0] < 0) {
            ge->gCrsr[0] = int16_t(ge->gCrsr[0] + ge->gSize[0]);
            ge->gSize[0] = int16_t(-ge->gSize[0]);
            ge->gPrimitive ^= 0x40;
            hit = EditMirrorHandleX(hit);
            if (GeHasPoints(ge)) LayoutMirrorGEPoints(p, 1, 0);
        }
        if (ge->gSize[1] < 0) {
            ge->gCrsr[1] = int16_t(ge->gCrsr[1] + ge->gSize[1]);
            ge->gSize[1] = int16_t(-ge->gSize[1]);
            ge->gPrimitive ^= 0x20;
            hit = EditMirrorHandleY(hit);
            if (GeHasPoints(ge)) LayoutMirrorGEPoints(p, 0, 1);
        }
        s.hitCode = hit;
    }
    if (GeHasText(ge) && ((ge->gFlags >> 3) & 7)) EditSyncBoxTextToGraphic(p, 0);
    showHandles(p, 0);
    showHandles(p, HANDLES_SHOW | HANDLES_SCALE_OTHERS | HANDLES_NO_GUIDES);
    EditUpdatePanelStatus(0);
}

void EditObjectMouseUp() {
    LAYOUT_REC* p = EditHost().currentPage();
    EditorState& s = state();
    if (!s.dragOp) return;
    EditHost().captureMouse(0);
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    if (!ge) {
        s.dragOp = 0;
        return;
    }
    if (sameAsSaved(ge) && !(GeHasPoints(ge) && g_pointMoved)) {
        // The clamp keeps the layer in range however far the drag went: -40 / 32 is -1 and becomes
        // layer 0.
        const int target = std::clamp(s.layerAccumulator / 32, 0, LAYOUT_LAYERS - 1);
        if (s.dragOp == OBJECT_DRAG_LAYER && target != layerOf(p)) {
            showHandles(p, 0);
            const int old = layerOf(p);
            EditMoveGraphicToLayer(p, target, old);
            EditObjectHooks& h = EditObjectHooksGet();
            if (h.layersDialogOpen && h.layersDialogOpen() && h.layersDialogDrawPreview) h.layersDialogDrawPreview(p, old);
            showHandles(p, HANDLES_SHOW);
        } else {
            EditRedrawDrawStyleUsers(p, ge->gCode);
        }
        s.dragOp = 0;
        return;
    }
    showHandles(p, 0);
    // The minimum has to be in place before scrolling and before the other elements follow, as
    // both work from the final frame.
    ge->gSize[0] = int16_t(std::max<int>(ge->gSize[0], kMinSize));
    ge->gSize[1] = int16_t(std::max<int>(ge->gSize[1], kMinSize));
    if (EditScrollGraphicIntoView(p) && (p->pTYPE == 0 || p->pTYPE == 3)) {
        // A still or reveal page never scrolls to follow an element.
        restoreRect(ge);
        int32_t ox, oy;
        EditGetRenderOrigin(p, &ox, &oy);
        // savedOriginY is the vertical origin from the moment of the press, so this takes back the
        // scroll that EditScrollGraphicIntoView has just made.
        EditHost().setScrollOrigin(p, ox, s.savedOriginY);
        EditRefreshPage(p, 0);
    } else {
        // During the drag only the current element changed; the other picked elements catch up
        // here in one go, measured from the frame saved at the press.
        EditMoveAttachedText(p);
        ge = LayoutCurGE(p);
        if (ge && !GeHasText(ge)) LayoutStoreDrawStyle(p, ge, 0);
        redrawCurrent(p, 7);
    }
    showHandles(p, HANDLES_SHOW);
    s.dragOp = 0;
}

void EditObjectRubberBandEnd() {
    LAYOUT_REC* p = EditHost().currentPage();
    EditorState& s = state();
    if (p && s.bandActive) {
        EditDrawRubberBand(0);
        s.bandActive = 0;
        showHandles(p, 0);
        // The band in page coordinates, from the press point to the release point.
        int32_t ox, oy;
        EditGetRenderOrigin(p, &ox, &oy);
        // dragStart and pagePoint do not include the render origin, so it is added to the corner;
        // the extent is a difference and needs none.
        s.bandOrigin[0] = s.dragStart[0] + ox;
        s.bandOrigin[1] = s.dragStart[1] + oy;
        s.bandExtent[0] = s.pagePoint[0] - s.dragStart[0];
        s.bandExtent[1] = s.pagePoint[1] - s.dragStart[1];
        if (!EditIsCreatingTool(s.currentTool)) {
            EditPickGraphicsInBand(p);
            showHandles(p, HANDLES_SHOW);
        } else {
            if (auto push = EditUpdateHooksGet().undoPushSnapshot) push(p);
            // A press and release on the same row or column has no area and creates nothing.
            if (s.bandExtent[0] != 0 && s.bandExtent[1] != 0) EditCreateGraphicElement(p, s.currentTool);
            EditEndUpdate();
        }
        EditHost().captureMouse(0);
        EditSelectDefaultTool(0);
    }
    // Cleared even when no band was active, so the next press takes the style from the current
    // element again.
    s.currentStyleButton = 0;
}

void EditPickGraphicsInBand(LAYOUT_REC* p) {
    if (!p) return;
    int32_t x0, y0, x1, y1;
    bandRect(&x0, &y0, &x1, &y1);
    auto inside = [&](int x, int y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
    GE_RECORD* current = LayoutCurGE(p);
    bool currentPicked = false;
    int last = -1, n = 0;
    for (GE_RECORD* ge = LayoutNextGE(p, nullptr); ge && n < LAYOUT_CELLS; ge = LayoutNextGE(p, ge), ++n) {
        setPicked(ge, false);
        if (!pickable(ge)) continue;
        const int l = ge->gCrsr[0], t = ge->gCrsr[1], r = l + ge->gSize[0] - 1, b = t + ge->gSize[1] - 1;
        // One corner inside the band is enough. An element that surrounds the band, say 50 to 250
        // around a band of 100 to 200 both ways, has no corner in it and is not picked.
        if (inside(l, t) || inside(r, t) || inside(l, b) || inside(r, b)) {
            setPicked(ge, true);
            last = n;
            if (ge == current) currentPicked = true;
        }
    }
    // The current element stays current if the band caught it; otherwise the last one caught in
    // list order takes over. With nothing caught, the old current element is picked again.
    if (!currentPicked && last >= 0) current = makeCurrent(p, last);
    if (current) {
        setPicked(current, true);
        saveRect(current);
    }
}

// Gives the current graphic a text record of its own, with the attributes of record and a single
// empty character. Returns 0 if there is no current graphic, no record or no room; cells already
// taken are then released and the graphic is unchanged.
int EditAttachTextToGraphic(LAYOUT_REC* p, const TE_RECORD* record) {
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    if (!ge || !record) return 0;
    const int L = layerOf(p);
    const int16_t keptFirst = p->TEFirst[L], keptIndex = p->TEIndex[L];
    const uint32_t keptTE = p->curTE;
    TE_RECORD attributes{};
    std::memcpy(&attributes, record, 30);
    COLOR_RECORD* sourceColour = LayoutFindColorRecord(p, record->txID);
    const int cell = LayoutAllocCells(p, 32);
    if (cell < 0) return 0;
    const int ch = LayoutAllocCells(p, 8);
    if (ch < 0) {
        LayoutFreeCells(p, cell, 32);
        return 0;
    }
    auto* te = LayoutRec<TE_RECORD>(p, cell);
    std::memcpy(te, &attributes, 30);
    // The links copied from the source record lead into its text, so both are cut; -1 ends a
    // chain.
    te->txTENext = -1;
    te->txTEExt = -1;
    te->txFlags &= uint16_t(~TX_XLINK);
    *LayoutRec<TX_CHAR>(p, ch) = TX_CHAR{0, 0, 0, 0, -1};
    te->txFirst = int16_t(ch);
    te->txIndex = 0;
    // Colour records are found by element id. With the source's id the new text would share its
    // colour record instead of getting its own copy below.
    te->txID = LayoutNewElementId(p);
    TxSetLocalMod(te, false);
    ge->TEFirst = int16_t(cell);
    ge->TEIndex = 0;
    // The page points at the new record for a while because calls such as EditBaselineFromFont
    // take only the page. The page's own text position is put back at the end.
    p->TEFirst[L] = int16_t(cell);
    p->TEIndex[L] = 0;
    LayoutSetCurTE(p, te);
    if (COLOR_RECORD* d = LayoutGetTEColorRecord(p, te); d && sourceColour && d != sourceColour)
        ColorRecordCopy(p, d, sourceColour);
    if (TxNewStyle(record)) {
        if (uint8_t* style = LayoutGetStyleRec(p, const_cast<TE_RECORD*>(record), nullptr))
            LayoutCopyStyleRec(p, te, nullptr, 1, style);
    }
    EditBaselineFromFont(p);
    te->txFlags |= TX_GOTEXT;
    p->TEFirst[L] = keptFirst;
    p->TEIndex[L] = keptIndex;
    p->curTE = keptTE;
    return 1;
}

void EditCreateGraphicElement(LAYOUT_REC* p, int toolId) {
    const EditorTool* tool = EditFindTool(toolId);
    if (!p || !tool) return;
    EditorState& s = state();
    LayoutSwapGEText(p, 0);
    const int L = layerOf(p);
    const int index = p->GEIndex[L];
    const bool withText = toolId == TOOL_TEXT_BOX || toolId == TOOL_TEXT_PATH;
    if (!LayoutInsertGE(p, index, withText ? 0 : 1)) return;
    // The new element goes in right after the current one, hence index + 1.
    GE_RECORD* ge = makeCurrent(p, index + 1);
    if (!ge) return;
    GESetPrimitive(p, 0, nullptr, ge, 1);  // no kind yet (a copied point list is released)
    ge->TEFirst = -1;
    ge->TEIndex = 0;
    ge->gCrsr[0] = int16_t(s.bandOrigin[0]);
    ge->gCrsr[1] = int16_t(s.bandOrigin[1]);
    ge->gSize[0] = int16_t(std::abs(s.bandExtent[0]));
    ge->gSize[1] = int16_t(std::abs(s.bandExtent[1]));
    ge->gBevl = 0;
    // The press point stays part of the element: from x 100 with extent -30 the size is 30 and the
    // left edge 71, so it covers 71 to 100.
    if (s.bandExtent[0] < 0) ge->gCrsr[0] = int16_t(ge->gCrsr[0] + s.bandExtent[0] + 1);
    if (s.bandExtent[1] < 0) ge->gCrsr[1] = int16_t(ge->gCrsr[1] + s.bandExtent[1] + 1);
    GESetPrimitive(p, tool->kind, nullptr, ge, 1);
    switch (toolId) {
    case TOOL_RECTANGLE:
    case TOOL_HPANEL:
    case TOOL_VPANEL: ge->gBevlType = 1; break;
    case TOOL_ROUND_CORNER:
    case TOOL_ROUND_RECT:
    // The bevel grows with the frame: 120 by 80 gives 200 / 20 = 10.
    case TOOL_CLIPPED_CORNER: ge->gBevl = int8_t((ge->gSize[0] + ge->gSize[1]) / 20); break;
    default: break;
    }
    if (withText) {
        setPicked(ge, true);
        const TE_RECORD* caret = EditGetCaretTE(p);
        TE_RECORD record{};
        if (caret) record = *caret;
        if (caret && EditAttachTextToGraphic(p, caret) && toolId == TOOL_TEXT_BOX) {
            if (EditIsVerticalLayer(p)) {
                // A new text box shrinks to one line. In a vertical layer the right edge stays: x
                // 100, width 200 and line height 40 give x 260, width 40. Otherwise the top stays
                // and the height shrinks.
                ge->gCrsr[0] = int16_t(ge->gCrsr[0] + ge->gSize[0] - record.txHeight);
                ge->gSize[0] = record.txHeight;
            } else {
                ge->gSize[1] = record.txHeight;
            }
        }
        LayoutVerifyCellCount(p);
        LayoutSwapGEText(p, 1);
        refreshStyleButtons();
    }
    ge = LayoutCurGE(p);
    // Buttons 2001 to 2032 stand for draw styles 1 to 32, whose colours are copied in; with
    // another value the element keeps the code it has.
    if (s.currentStyleButton >= 2001 && s.currentStyleButton <= 2032) {
        ge->gCode = uint8_t(s.currentStyleButton - 2000);
        ColorRecordFromDrawSlot(p, LayoutGetGEColorRecord(p, ge), ge->gCode);
    }
    EditUnpickAllGraphics(p);
    setPicked(LayoutCurGE(p), true);
    redrawCurrent(p, 3);
}

// Passes the current element's change since saveRect on to the other picked elements. They are
// shifted by the same distance and scaled by the same ratio: when the current one grows from width
// 100 to 150, one of width 80 becomes 120.
void EditMoveAttachedText(LAYOUT_REC* p) {
    GE_RECORD* current = p ? LayoutCurGE(p) : nullptr;
    if (!current) return;
    EditorState& s = state();
    const int dx = current->gCrsr[0] - s.savedGraphicRect[0], dy = current->gCrsr[1] - s.savedGraphicRect[1];
    const int w0 = atLeastOne(s.savedGraphicRect[2]), h0 = atLeastOne(s.savedGraphicRect[3]);
    const int w = current->gSize[0], h = current->gSize[1];
    const double fx = double(w) / w0, fy = double(h) / h0;
    // When a single point was dragged the frame was derived from the points, so scaling them to it
    // would move them a second time.
    const bool scalePoints = s.gripPointIndex < 0 || s.hitCode != HIT_POINT;
    const int L = layerOf(p);
    const int16_t savedIndex = p->GEIndex[L];
    int n = 0;
    for (GE_RECORD* ge = LayoutNextGE(p, nullptr); ge && n < LAYOUT_CELLS; ge = LayoutNextGE(p, ge), ++n) {
        const bool isCurrent = ge == current;
        if (!isCurrent && !picked(ge)) continue;
        // redrawCurrent works on the page's current element, so each one is made current for its
        // turn and the old index is put back after the loop.
        makeCurrent(p, n);
        if (!isCurrent) {
            // Drawn once before the change, while the bounds still give the old place, and again
            // afterwards at the new one.
            redrawCurrent(p, 0x83);
            ge->gCrsr[0] = int16_t(ge->gCrsr[0] + dx);
            ge->gCrsr[1] = int16_t(ge->gCrsr[1] + dy);
            ge->gSize[0] = int16_t(int64_t(ge->gSize[0]) * w / w0);
            ge->gSize[1] = int16_t(int64_t(ge->gSize[1]) * h / h0);
        }
        if (GeHasPoints(ge) && scalePoints && (fx != 1.0 || fy != 1.0)) GETransformPoints(p, ge, fx, fy);
        if (!isCurrent) redrawCurrent(p, 3);
    }
    makeCurrent(p, savedIndex);
    // The new frame becomes the baseline, so a second call without a further change moves nothing.
    saveRect(current);
}
