// The view's overlay rectangles on the display surface and the guides drawn
// into the view window with the inverting pen.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edit_mode_switch.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "poly_path.h"
#include "row_store.h"
#include "text_model.h"
#include "edit/win32/editor_host_win32.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/view/overlays.h"
#include "window/view/view_update.h"
#include "wrenmix_overlay.h"

namespace {

// Colours (0x00BBGGRR) and kinds of the overlays.
constexpr uint32_t kSafeTitleColour = 0x80F080, kTabColour = 0xB0B0F0, kGuideColour = 0xF0F0F0;
// place adds 1 to a kind to show an overlay and 2 to hide it, so the low two bits must stay free:
// 0x40 becomes 0x41 or 0x42.
constexpr int32_t kSafeTitleKind = 0x50, kLineKind = 0x40, kCornerKind = 0xC0;
// Indexes into the settings' markerFlags. Index 5, the tag labels, is read directly in
// EditDrawOverlayGuides.
enum { MARKER_TABS = 0, MARKER_SAFE_TITLE = 1, MARKER_HORZ_CENTRE = 3, MARKER_VERT_CENTRE = 4, MARKER_CORNER = 6 };

// The handles start at -1 because 0 counts as a real handle; place creates an overlay only for a
// negative one.
ViewOverlayHandles g_handles = [] {
    ViewOverlayHandles h{};
    h.safeTitle = -1;
    std::fill(std::begin(h.tabs), std::end(h.tabs), -1);
    std::fill(std::begin(h.centre), std::end(h.centre), -1);
    std::fill(std::begin(h.caret), std::end(h.caret), -1);
    return h;
}();
EngineRect g_visible{};
ViewZoomState g_zoom{};

// The handles belong to one surface: a new surface starts without overlays.
int32_t highestHandle() {
    // Stays -1 while no overlay has been made, which is below any overlay count and so never looks
    // stale in surfaceInUse.
    int32_t h = g_handles.safeTitle;
    for (int32_t v : g_handles.tabs) h = std::max(h, v);
    for (int32_t v : g_handles.centre) h = std::max(h, v);
    for (int32_t v : g_handles.caret) h = std::max(h, v);
    return h;
}

// Every routine that uses g_handles must get its surface here, so that handles of an earlier
// surface are dropped first. The result is NULL when there is no display surface.
WrenWindowView* surfaceInUse() {
    WrenWindowView* s = CgDisplaySurface();
    // A new surface (also one made at a freed one's address) holds none of the handles.
    if (s != g_handles.surface || (s && highestHandle() >= WrenOverlayCount(s))) {
        // The old handles are only forgotten, not released. The count check catches a reused
        // address: a highest handle of 15 cannot belong to a surface that has 0 overlays.
        const ViewOverlayHandles fresh = [] {
            ViewOverlayHandles h{};
            h.safeTitle = -1;
            std::fill(std::begin(h.tabs), std::end(h.tabs), -1);
            std::fill(std::begin(h.centre), std::end(h.centre), -1);
            std::fill(std::begin(h.caret), std::end(h.caret), -1);
            return h;
        }();
        g_handles = fresh;
        g_handles.surface = s;
    }
    return s;
}

// One overlay: made or moved to rect and shown, or hidden.
void place(WrenWindowView* s, int32_t& handle, const int32_t* rect, uint32_t colour, int32_t kind, bool show) {
    if (show) {
        // Creation waits until the overlay is first shown. Colour and kind are used for creating
        // only; later calls just move the rectangle.
        if (handle < 0) handle = WrenOverlayCreate(s, rect, colour, kind);
        else WrenOverlayMove(s, handle, rect);
        // Tested again because creation may have left the handle negative.
        if (handle >= 0) WrenOverlayShow(s, handle, kind + 1);
    } else if (handle >= 0) {
        WrenOverlayShow(s, handle, kind + 2);
    }
}

bool marker(int bit) { return CgSettings().markerFlags[bit] != 0; }

LAYOUT_REC* currentPage() { return CgCurrentLayout(); }

// ---- hooks ----

void restoreViewState(LAYOUT_REC*) {
    // A new surface: zoom and channel again; the caret guides come back with the caret.
    ViewZoomApply();
}

void rebuildOverlays(LAYOUT_REC* page) {
    // Reset is 1 throughout, so each routine forgets its handles and makes new overlays for those
    // to be shown. The centre guides get show 1 because they check their own marker flags.
    SafeTitleOverlay(page, marker(MARKER_SAFE_TITLE) ? 1 : 0, 1);
    TabStopOverlay(marker(MARKER_TABS) ? 1 : 0, 1);
    CentreGuideOverlay(1, 1);
}

void showOverlay(int which, int on) {
    // 1 selects the safe title area and any other value the tab stops; existing handles are used
    // again.
    if (which == 1) SafeTitleOverlay(currentPage(), on, 0);
    else TabStopOverlay(on, 0);
}

// Puts the tab lines back under the user's setting, which the tab stops dialog overrides by
// showing them regardless.
void tabStopsBySetting() { TabStopOverlay(marker(MARKER_TABS) ? 1 : 0, 0); }

// Exists only for its side effect: the hooks are filled during static initialisation, without a
// call from elsewhere. The hook accessors must therefore work that early.
const bool g_installed = (ViewOverlaysInstallHooks(), true);

}  // namespace

void ViewOverlaysInstallHooks() {
    ViewResizeHooksGet().restoreViewState = restoreViewState;
    ViewResizeHooksGet().rebuildOverlays = rebuildOverlays;
    CgCommandSeams().showOverlay = showOverlay;
    EditModeSwitchHooksGet().tabStopOverlayBySetting = tabStopsBySetting;
    EditWindowLayer().drawOverlayGuides = EditDrawOverlayGuides;
}

const ViewOverlayHandles& ViewOverlayState() {
    // Drops stale handles before the caller reads them. The returned reference is to the live
    // state, so later overlay calls change what it shows.
    surfaceInUse();
    return g_handles;
}

// Changing the state through this reference has no effect on the surface until ViewZoomApply runs.
ViewZoomState& ViewZoom() { return g_zoom; }

void ViewZoomApply() {
    WrenWindowView* s = CgDisplaySurface();
    if (!s) return;
    WrenWindowViewSetZoomCentre(s, g_zoom.centreX, g_zoom.centreY);
    // The level the surface returns is kept, so g_zoom follows what the surface reports rather
    // than what was asked for.
    g_zoom.level = WrenWindowViewSetZoom(s, g_zoom.level);
    WrenWindowViewSetChannel(s, g_zoom.channel);
}

int SafeTitleOverlay(LAYOUT_REC* page, int show, int reset) {
    WrenWindowView* s = surfaceInUse();
    if (!s) return 0;
    if (reset) g_handles.safeTitle = -1;
    EngineRect a{};
    CgGetSafeTitleArea(CgPageOrCurrent(page), &a);
    const int32_t r[4] = {a.left, a.top, a.right, a.bottom};
    place(s, g_handles.safeTitle, r, kSafeTitleColour, kSafeTitleKind, show != 0);
    WrenOverlayUpdate(s);
    return 1;
}

int TabStopOverlay(int show, int reset) {
    WrenWindowView* s = surfaceInUse();
    LAYOUT_REC* page = currentPage();
    if (!s) return 0;
    // Without this the old handles would be moved; with it, shown stops get new overlays and
    // hidden ones stay at -1.
    if (reset) std::fill(std::begin(g_handles.tabs), std::end(g_handles.tabs), -1);
    for (int i = 0; i < 16; ++i) {
        // A stop is a rectangle of no width over the full page height: a stop at 120 on a 480-line
        // page gives {120, 0, 120, 480}. Without a page all 16 are hidden.
        const int32_t x = page ? page->tabPos[i] : 0, h = page ? page->pYLINES : 0;
        const int32_t r[4] = {x, 0, x, h};
        place(s, g_handles.tabs[i], r, kTabColour, kLineKind, show && page);
    }
    WrenOverlayUpdate(s);
    return 1;
}

int CentreGuideOverlay(int show, int reset) {
    WrenWindowView* s = surfaceInUse();
    LAYOUT_REC* page = currentPage();
    if (!s) return 0;
    if (reset) std::fill(std::begin(g_handles.centre), std::end(g_handles.centre), -1);
    const int32_t w = page ? page->pXPIXELS : s->width, h = page ? page->pYLINES : s->height;
    // Each centre guide reaches one pixel to either side of the middle: with a height of 480 the
    // horizontal one runs from 239 to 241. The surface's own size stands in when there is no page.
    const int32_t horz[4] = {0, h / 2 - 1, w, h / 2 + 1}, vert[4] = {w / 2 - 1, 0, w / 2 + 1, h};
    const int32_t corner[4] = {1, 0, 16, 16};
    // Each guide needs both show and its own flag, so a call with show 1 also hides those whose
    // flag is off.
    place(s, g_handles.centre[0], horz, kGuideColour, kLineKind, show && marker(MARKER_HORZ_CENTRE));
    place(s, g_handles.centre[1], vert, kGuideColour, kLineKind, show && marker(MARKER_VERT_CENTRE));
    place(s, g_handles.centre[2], corner, kGuideColour, kCornerKind, show && marker(MARKER_CORNER));
    WrenOverlayUpdate(s);
    return 1;
}

void EditDrawRulerMarks(LAYOUT_REC* page, int show, int32_t caretX, int32_t caretY, int32_t caretHeight,
                        int32_t lineEndX, int32_t lineEndY, int32_t size, int32_t, int reset) {
    WrenWindowView* s = surfaceInUse();
    if (!s) return;
    // Reset only forgets the handles and returns; the guides appear with the next ordinary call.
    if (reset) {
        std::fill(std::begin(g_handles.caret), std::end(g_handles.caret), -1);
        std::fill(std::begin(g_handles.caretShown), std::end(g_handles.caretShown), 0);
        return;
    }
    page = CgPageOrCurrent(page);
    int32_t ox = 0, oy = 0;
    if (page) EditGetRenderOrigin(page, &ox, &oy);
    // Caret positions are turned into render coordinates by subtracting the origin: a caret at 130
    // with an origin of 100 lands at 30. The box edges and the line end below need the same shift.
    const int32_t x = caretX - ox, top = caretY - oy, bottom = top + caretHeight;
    // The text box the caret is in, or the page width.
    int32_t left = 0, right = page ? page->pXPIXELS : s->width;
    const EditorState& e = CgEditorState();
    // A measured rectangle without width means there is no box to follow, so the guide keeps the
    // full page width.
    if (e.measuredRect[2] > e.measuredRect[0]) {
        left = e.measuredRect[0] - ox;
        right = e.measuredRect[2] - ox;
    }
    const int32_t guides[3][4] = {{x, top, x, bottom},
                                  {left, bottom, right, bottom},
                                  {lineEndX - ox, lineEndY - oy, lineEndX - ox, bottom}};
    for (int i = 0; i < 3; ++i) {
        // A negative size leaves only the caret's own guide; the other two are hidden.
        const bool on = show && (i == 0 || size >= 0);
        place(s, g_handles.caret[i], guides[i], kGuideColour, kLineKind, on);
        g_handles.caretShown[i] = on && g_handles.caret[i] >= 0;
    }
    WrenOverlayUpdate(s);
}

int EditTagLabels(LAYOUT_REC* page, TagLabel* labels, int max) {
    if (!page || !labels || max <= 0) return 0;
    // The current elements are saved here and put back at the end, because the lookups below may
    // change them and drawing labels must not move the user's place.
    int16_t teIndex[10], geIndex[10];
    std::memcpy(teIndex, page->TEIndex, sizeof teIndex);
    std::memcpy(geIndex, page->GEIndex, sizeof geIndex);
    const uint32_t curTE = page->curTE, curGE = page->curGE;
    int n = 0;
    auto add = [&](int16_t id, int32_t x, int32_t y) {
        // An id of 0 or a tag without a name record gives no label and uses up no slot.
        SE_RECORD* se = id ? LayoutFindSERecord(page, SE_TAGNAME, id, 0) : nullptr;
        if (!se || n >= max) return;
        // At most 75 characters and the terminator fit; with the two added spaces the label stays
        // within the 80 bytes of TagLabel::text.
        char name[76] = {};
        LayoutGetLongSEString(page, se, name, sizeof name);
        TagLabel& l = labels[n++];
        std::snprintf(l.text, sizeof l.text, " %s ", name);
        // The box allows 7 pixels per character, the added spaces included: "AB" becomes " AB ",
        // 28 wide and 14 high.
        const int32_t width = int32_t(std::strlen(l.text)) * 7;
        l.rect = EngineRect{x, y, x + width, y + 14};
    };
    // Only elements in the part of the page the view shows get a label.
    EngineRect visible{};
    LayoutGetVisibleRect(page, &visible);
    auto shown = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        // Edges count as inside, so an element that only touches the visible rectangle still gets
        // its label.
        return left <= visible.right && right >= visible.left && top <= visible.bottom && bottom >= visible.top;
    };
    for (int i = 0, last = LayoutLastTEIndex(page); i <= last && n < max; ++i) {
        TE_RECORD* te = LayoutGetTEByIndex(page, i);
        if (!te || !te->txID) continue;
        int x = 0, top = 0;
        TEGetCharPosition(page, te, 0, &x, &top);
        // Width and height count as at least 1, so an empty line is still tested as a small box.
        if (shown(x, top, x + std::max<int>(te->txWidth, 1), top + std::max<int>(te->txHeight, 1))) add(te->txID, x, top + 6);
    }
    for (int i = 0, last = LayoutLastGEIndex(page); i <= last && n < max; ++i) {
        // Size becomes an inclusive edge by taking 1 off. The label hangs from the bottom: a
        // graphic at 100 with height 50 gets its label from 128 to 142.
        GE_RECORD* ge = LayoutGetGEByIndex(page, i);
        if (ge && ge->gID &&
            shown(ge->gCrsr[0], ge->gCrsr[1], ge->gCrsr[0] + ge->gSize[0] - 1, ge->gCrsr[1] + ge->gSize[1] - 1))
            add(ge->gID, ge->gCrsr[0] + 2, ge->gCrsr[1] + ge->gSize[1] - 22);
    }
    // Must run on every path that went through the loops, so no early return may be added between
    // the save and this point.
    std::memcpy(page->TEIndex, teIndex, sizeof teIndex);
    std::memcpy(page->GEIndex, geIndex, sizeof geIndex);
    page->curTE = curTE;
    page->curGE = curGE;
    return n;
}

namespace {

// The tag labels drawn into the view, or their parts of the view painted again.
void tagLabels(HWND view, WrenWindowView* s, LAYOUT_REC* page, int on) {
    TagLabel labels[64];
    const int n = EditTagLabels(page, labels, 64);
    // A null dc selects the restoring branch below. That covers switching off, and also a view
    // that gives no device context.
    HDC dc = on && n ? GetDC(view) : nullptr;
    for (int i = 0; i < n; ++i) {
        int32_t r[4] = {labels[i].rect.left, labels[i].rect.top, labels[i].rect.right, labels[i].rect.bottom};
        // Converts the label from page to window coordinates in place; both drawing and restoring
        // use the result.
        WrenWindowViewConvertRect(s, r, 0);
        if (dc) TextOutA(dc, r[0], r[1], labels[i].text, int(std::strlen(labels[i].text)));
        else WrenWindowViewRestore(s, r);
    }
    if (dc) ReleaseDC(view, dc);
}

}  // namespace

void EditDrawOverlayGuides(int on) {
    LAYOUT_REC* page = currentPage();
    HWND view = static_cast<HWND>(CgEngine().viewWindow);
    WrenWindowView* s = CgDisplaySurface();
    if (!page || !view || !s) return;
    const bool roll = page->pTYPE == 1, crawl = page->pTYPE == 2;
    // The output guides belong to mode 3 and take precedence. The line grid is for a crawl that is
    // standing still in another mode.
    const bool outputGuides = EditGetMode() == 3, grid = !outputGuides && crawl && !s->scrolling;
    // The labels are drawn as plain text, not inverted, so switching them off needs this call too:
    // it restores their rectangles from the surface.
    if (!outputGuides && CgSettings().markerFlags[5]) tagLabels(view, s, page, on);
    if (!outputGuides && !grid) return;
    // Off: the view is painted again from the surface, which holds no guides.
    if (!on) {
        InvalidateRect(view, nullptr, FALSE);
        return;
    }
    HDC dc = GetDC(view);
    if (!dc) return;
    RECT client;
    GetClientRect(view, &client);
    // XOR with a white pen inverts what lies below. The old mode and pen are kept and put back
    // before the device context is released.
    const int oldRop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
    };
    if (outputGuides) {
        // The output rectangle's two corners, the second kept inside the page.
        const int32_t corners[2][2] = {
            {page->pWINDOW[0], page->pWINDOW[1]},
            {std::clamp<int32_t>(page->pWINDOW[2], 0, std::max(page->pXPIXELS - 1, 0)),
             std::clamp<int32_t>(page->pWINDOW[3], 0, std::max(page->pYLINES - 1, 0))}};
        // With a page 640 wide, a right edge of 700 was clamped to 639. The inner max keeps the
        // upper bound at 0 for an empty page, since std::clamp needs its bounds in order.
        for (const auto& c : corners) {
            int32_t x = c[0], y = c[1];
            WrenWindowViewPointToWindow(s, &x, &y);
            // A scrolling crawl gets only the vertical lines and a scrolling roll only the
            // horizontal ones; otherwise each corner gets both.
            if (!(crawl && s->scrolling)) line(client.left, y, client.right, y);
            if (!(roll && s->scrolling)) line(x, client.top, x, client.bottom);
        }
    } else {
        // A crawl's line grid: one line per text line from the first line's top.
        const EditorState& e = CgEditorState();
        // A step of at least 1 keeps y advancing. Five elements have last index 4 and give 6
        // lines, enough to close the last row, unless the client area ends first.
        const int32_t step = std::max(e.lineHeight, 1), lines = LayoutLastTEIndex(page) + 2;
        for (int32_t i = 0, y = e.lineTop; i < lines && y < client.bottom; ++i, y += step) line(0, y, 1024, y);
    }
    SelectObject(dc, oldPen);
    SetROP2(dc, oldRop);
    ReleaseDC(view, dc);
}

RubberPolygonState& EditRubberPolygon() {
    // One shared state, zeroed on first use, so nothing is drawn until a tool has placed points.
    static RubberPolygonState s{};
    return s;
}

void RubberSegment(RubberPolygonState*, int32_t x0, int32_t y0, int32_t x1, int32_t y1, void* dc) {
    HDC d = static_cast<HDC>(dc);
    if (!d) return;
    MoveToEx(d, x0, y0, nullptr);
    // LineTo leaves out its end point, so under XOR a joint between two segments is not inverted
    // twice.
    LineTo(d, x1, y1);
}

void DrawRubberPolygon(void* dc) {
    RubberPolygonState& r = EditRubberPolygon();
    HDC d = static_cast<HDC>(dc);
    // Keeps the copy within the 255 entries of both arrays, whatever count holds.
    const int n = std::clamp(r.count, 0, 255);
    const bool spline = r.mode == 1 || r.mode == 17;
    if (!d || n < 1 || (r.mode != 0 && !spline)) return;
    POINT pts[255];
    for (int i = 0; i < n; ++i) pts[i] = POINT{r.points[i][0], r.points[i][1]};
    const int oldRop = SetROP2(d, R2_XORPEN);
    HPEN dotted = spline ? CreatePen(PS_DOT, 1, RGB(255, 255, 255)) : nullptr;
    // The polyline uses the white stock pen, and so does a spline when the dotted pen could not be
    // created.
    HGDIOBJ oldPen = SelectObject(d, dotted ? static_cast<HGDIOBJ>(dotted) : GetStockObject(WHITE_PEN));
    if (n >= 2) Polyline(d, pts, n);  // the polyline, or a spline's straight legs
    // A curve needs three points; with two, only the straight leg is shown.
    if (spline && n >= 3) {
        // The curve is solid, to stand out from the dotted legs.
        SelectObject(d, GetStockObject(WHITE_PEN));
        PolyPath path;
        std::memset(&path, 0, sizeof path);
        // Captures nothing, so that it converts to a plain function pointer; the device context
        // arrives through arg, handed over in PolyPathMoveTo.
        auto edge = [](PolyPath*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* arg) {
            RubberSegment(&EditRubberPolygon(), x1, y1, x2, y2, arg);
        };
        auto at = [&](int i) { return PolyPoint{pts[i].x, pts[i].y}; };
        PolyPathMoveTo(&path, at(0), at(1), 0, edge, d);
        // Stops before the last point, which the closing or smoothing step takes: with 5 points
        // the loop feeds 2 and 3, with 3 points none.
        for (int k = 2; k + 1 < n; ++k) PolyPathCurveTo(&path, at(k));
        if (r.mode == 17) {
            PolyPathCurveTo(&path, at(n - 1));
            PolyPathClose(&path, 1, 1);
        } else {
            PolyPathSmoothTo(&path, at(n - 1));
        }
    }
    // The dotted pen must be out of the device context before it is deleted.
    SelectObject(d, oldPen);
    if (dotted) DeleteObject(dotted);
    SetROP2(d, oldRop);
}

void LayoutCacheVisibleRect() {
    // Without a current page the rectangle cached earlier stays.
    if (LAYOUT_REC* page = currentPage()) LayoutGetVisibleRect(page, &g_visible);
}

const EngineRect& LayoutCachedVisibleRect() { return g_visible; }

LAYOUT_REC* LayoutGetCurrent() { return CgCurrentLayout(); }
void LayoutSetCurrent(LAYOUT_REC* page) { CgSetCurrentLayout(page); }

void ControlMoveOffDialog(void* dialog, int id) {
    // A null dialog or missing control is ignored. The control is neither hidden nor destroyed,
    // and its place in the z-order, which sets the tab order, stays the same.
    if (HWND c = dialog ? GetDlgItem(static_cast<HWND>(dialog), id) : nullptr)
        SetWindowPos(c, nullptr, 9999, 9999, 4, 4, SWP_NOZORDER | SWP_NOACTIVATE);
}
