// The engine window's side of the update bracket: the status window and the
// panel's page number, the view image's coordinates and XOR drawing for the
// marker list, the refresh of page rectangles into the view and onto the video
// output, and the page images after a size change.
#include <windows.h>

#include <cstring>

#include "edit_render_queries.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "jrx32.h"
#include "layout_runtime.h"
#include "edit/win32/editor_host_win32.h"
#include "window/playout/effect_tabs.h"
#include "window/engine_state.h"
#include "window/strings.h"
#include "window/view/view_markers.h"
#include "window/view/view_update.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace {

constexpr int kPageNumberControl = 1190;
constexpr UINT kButtonSetAttribute = 0x40E;
constexpr WPARAM kButtonCaption = 0x171;
constexpr WPARAM kPanelRefresh = 1215;
// The video processor's rectangle updates: program, preview, keyed preview.
constexpr intptr_t kOutputProgram = 1, kOutputPreview = 2, kOutputKeyedPreview = 16385;

HWND hwnd(void* w) { return static_cast<HWND>(w); }

char g_statusText[STATUS_TEXT_CHARS + 1];

// The engine window's value of the render flags for live output.
bool liveFlag(int bit) { return CgSettings().renderFlags[bit] != 0; }

// A marker laid or moved is drawn on the view's class context at once.
int drawSlot(int slot) {
    HWND view = hwnd(CgEngine().viewWindow);
    if (!view || slot < 0 || slot >= OVERLAY_SLOTS) return 0;
    HDC dc = GetDC(view);
    if (!dc) return 0;
    EditDrawMarkerShape(dc, slot);
    ReleaseDC(view, dc);
    return 1;
}

void drawOutline(HDC dc, const OutlinePolygon* o) {
    if (!dc || !o || o->count < 2) return;
    POINT pts[OUTLINE_POINTS];
    for (int i = 0; i < o->count; ++i) pts[i] = POINT{o->points[i][0], o->points[i][1]};
    int old = SetROP2(dc, R2_NOT);
    Polyline(dc, pts, o->count);
    SetROP2(dc, old);
}

void drawOutlineOnView(const OutlinePolygon* o) {
    HWND view = hwnd(CgEngine().viewWindow);
    if (!view) return;
    HDC dc = GetDC(view);
    drawOutline(dc, o);
    if (dc) ReleaseDC(view, dc);
}

// After the page image is painted, the shown markers, the outline, the selection
// highlight and the band go on top again.
void paintOverlays(void* dc) {
    EditUpdateState& s = EditUpdateGlobals();
    EditDrawAllMarkerShapes(dc);
    if (s.outline.count) drawOutline(static_cast<HDC>(dc), &s.outline);
    EditRepaintInvertedOverlays(dc);
}

void showPageNumber(const char* text) {
    HWND panel = hwnd(CgEngine().controlWindow);
    if (HWND c = panel ? GetDlgItem(panel, kPageNumberControl) : nullptr)
        SendMessageA(c, kButtonSetAttribute, kButtonCaption, reinterpret_cast<LPARAM>(text));
}

void notifyPanels(int rollPage) {
    const EnginePanelWindows& p = CgEnginePanels();
    if (p.generalSpecs) SendMessageA(hwnd(p.generalSpecs), WM_COMMAND, kPanelRefresh, 0);
    // The Roll tab of the effect settings, while it is open.
    void* roll = p.effectTabs ? p.effectTabs : EffectTabWindow(1);
    if (rollPage && roll) SendMessageA(hwnd(roll), WM_COMMAND, kPanelRefresh, 0);
}

const char* loadString(int id, char* buffer) { return CgLoadString(nullptr, uint32_t(id), buffer); }

void showStatus(const char* text) { CgSetStatusText(text); }

void rectToWindow(int32_t* rect) {
    if (WrenWindowView* v = CgDisplaySurface()) WrenWindowViewConvertRect(v, rect, 0);
}
void pointToWindow(int32_t* x, int32_t* y) {
    if (WrenWindowView* v = CgDisplaySurface()) WrenWindowViewPointToWindow(v, x, y);
}
void restoreRect(const int32_t* rect) {
    if (WrenWindowView* v = CgDisplaySurface()) WrenWindowViewRestore(v, rect);
}

void drawGuides(int on) {
    if (EditWindowLayer().drawOverlayGuides) EditWindowLayer().drawOverlayGuides(on);
}
void pushUndo(LAYOUT_REC* page) { UndoPushSnapshot(page); }

// A page image of the page's new size in place of the old one.
void renewImage(WrenImage*& image, const LAYOUT_REC* page) {
    if (!image) return;
    WrenImageFree(image);
    image = WrenImageCreate(page->pXPIXELS, page->pYLINES, 1);
}

void beginUpdate(int pushUndo) { EditBeginUpdate(pushUndo); }
void endUpdate() { EditEndUpdate(); }

const bool g_installed = (ViewUpdateInstallHooks(), true);

}  // namespace

ViewResizeHooks& ViewResizeHooksGet() {
    static ViewResizeHooks h{};
    return h;
}

EnginePanelWindows& CgEnginePanels() {
    static EnginePanelWindows p{};
    return p;
}

void ViewUpdateInstallHooks() {
    EditUpdateHooks& h = EditUpdateHooksGet();
    h.currentPage = CgCurrentLayout;
    h.isTextOnPath = EditIsTextOnPath;
    h.drawOverlayGuides = drawGuides;
    h.undoPushSnapshot = pushUndo;
    h.rectToWindow = rectToWindow;
    h.pointToWindow = pointToWindow;
    h.restoreRect = restoreRect;
    h.drawMarkerShape = drawSlot;
    h.drawOutline = drawOutlineOnView;
    h.loadString = loadString;
    h.showPageNumber = showPageNumber;
    h.notifyPanels = notifyPanels;
    h.showStatusText = showStatus;
    EngineShutdownHooks& e = CgEngineHooks();
    e.editBeginUpdate = beginUpdate;
    e.editEndUpdate = endUpdate;
    e.paintOverlays = paintOverlays;
}

void* CgSetStatusText(const char* text) {
    HWND status = hwnd(CgEngine().statusWindow);
    if (text) {
        std::strncpy(g_statusText, text, STATUS_TEXT_CHARS);
        g_statusText[STATUS_TEXT_CHARS] = 0;
        if (status) SetWindowTextA(status, g_statusText);
    }
    return status;
}

void CgUpdateFrameAndPostage(WrenImage* image) {
    WrenImagePublish(image);
    PostageRequestRender();
}

int PlayoutSendFrameRect(WrenImage* frame, const int32_t* rect, const intptr_t* kinds, int count) {
    const EngineSettings& s = CgSettings();
    // The processor reads a whole output frame from the address: only a frame
    // of the output size is sent.
    if (!frame || !frame->pixels || frame->width != s.pageWidth || frame->height != s.pageHeight) return 0;
    if (!JRX(2, frame->stride, reinterpret_cast<intptr_t>(frame->pixels))) return 0;
    int16_t r16[4] = {int16_t(rect[0]), int16_t(rect[1]), int16_t(rect[2]), int16_t(rect[3])};
    for (int i = 0; i < count; ++i) JRX(14, kinds[i], reinterpret_cast<intptr_t>(r16));
    return 1;
}

void ViewInvalidatePageRect(const int32_t* rect) {
    LAYOUT_REC* page = CgCurrentLayout();
    const bool live = liveFlag(1) || liveFlag(2);
    int32_t r[4];
    if (!page || !ViewPlanPageRefresh(page, rect, live ? 1 : 0, r)) return;
    WrenImage* frame = static_cast<WrenImage*>(LayoutGetFrameImage(page));
    WrenWindowView* surface = CgDisplaySurface();
    HWND view = hwnd(CgEngine().viewWindow);
    if (surface && view && frame) {
        int32_t w[4] = {r[0], r[1], r[2] + 1, r[3] + 1};
        WrenWindowViewConvertRect(surface, w, 0);
        if (WrenImage* part = WrenViewCreate(frame)) {
            WrenViewRestrictRect(part, r);
            CgUpdateFrameAndPostage(part);
            WrenImageFree(part);
        }
        RECT rc{w[0], w[1], w[2], w[3]};
        InvalidateRect(view, &rc, FALSE);
        UpdateWindow(view);
    }
    if (!live) return;
    intptr_t kinds[3];
    int n = 0;
    if (liveFlag(2)) {
        kinds[n++] = kOutputPreview;
        kinds[n++] = kOutputKeyedPreview;
    }
    if (liveFlag(1)) kinds[n++] = kOutputProgram;
    PlayoutSendFrameRect(frame, r, kinds, n);
}

void ViewResizePageImages(LAYOUT_REC* page) {
    if (!page) return;
    EngineWindowState& e = CgEngine();
    HWND view = hwnd(e.viewWindow);
    if (WrenWindowView* s = CgDisplaySurface()) WrenWindowViewScrolling(s, 0);
    const bool current = page == CgCurrentLayout();
    // The view's surface is the page's frame image while the page is shown:
    // both are made anew at the new size, and so are the page's own images.
    if (current) DisplaySurfaceDestroy();
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(page)) {
        const bool lent = w->ownFrameImage && LayoutGetFrameImage(page) == w->ownFrameImage;
        renewImage(w->ownFrameImage, page);
        if (lent) LayoutSetFrameImage(page, w->ownFrameImage);
        renewImage(w->secondImage, page);
    }
    if (current) DisplaySurfaceCreate(page);
    // A scrolled page keeps its origin on a whole line of the new height.
    EditScrollToTop(page);
    if (ViewResizeHooksGet().restoreViewState) ViewResizeHooksGet().restoreViewState(page);
    if (ViewResizeHooksGet().rebuildOverlays) ViewResizeHooksGet().rebuildOverlays(page);
    WrenWindowView* s = CgDisplaySurface();
    if (s && view) WrenWindowViewAttach(s, view);
    const int type = page->pTYPE;
    const bool scrolls = type == 1 || type == 2;
    if (s) WrenWindowViewScrolling(s, scrolls ? 1 : 0);
    if (view) {
        ShowScrollBar(view, SB_VERT, type == 1);
        ShowScrollBar(view, SB_HORZ, type == 2);
        InvalidateRect(view, nullptr, FALSE);
    }
}
