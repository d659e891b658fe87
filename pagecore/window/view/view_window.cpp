// The page view window (class Q_CHARGEN): its drawing objects, the display
// surface that holds the page image, painting from it, the Roll/Crawl seam and
// the colour picker's eyedropper answer.
#include <windows.h>

#include "engine_settings.h"
#include "layout_runtime.h"
#include "window/engine_state.h"
#include "window/view/view_input.h"
#include "window/view/view_markers.h"
#include "window/view/view_resizing.h"
#include "wrenmix_draw.h"
#include "wrenmix_view.h"

namespace {

constexpr COLORREF kOverlay = 0xFAFAFA;
constexpr COLORREF kOverlayBack = 0x404040;

// The state of the one page view. DisplaySurfaceCreate and DisplaySurfaceDestroy set and clear
// surface, context, frame and surfacePage together; frame points into the surface's image and must
// not outlive it.
struct ViewState {
    WrenWindowView* surface = nullptr;
    WrenDrawContext* context = nullptr;
    uint32_t* frame = nullptr;       // the surface's pixels: rows of page-width pixels
    // The page whose frame image was replaced by the surface's, kept so that the tear-down can
    // undo it.
    LAYOUT_REC* surfacePage = nullptr;
    RECT client{};
    int16_t resizing = 0;
    // Drawing objects and what the class context held before.
    HPEN defaultPen = nullptr, dottedPen = nullptr, nullPen = nullptr;
    HBRUSH defaultBrush = nullptr, hatchedBrush = nullptr, blackBrush = nullptr;
    HFONT overlayFont = nullptr;
    HGDIOBJ oldPen = nullptr, oldBrush = nullptr, oldFont = nullptr;
};
ViewState g_view;

// The eyedropper query of the colour picker.
struct ColourQuery {
    // The sender fills x and y in view window pixels; colour is written only when found becomes 1.
    int32_t x, y;
    uint32_t colour;
    int32_t found;
};

void makeDrawingObjects(HWND w) {
    HDC dc = GetDC(w);
    if (!dc) return;
    ViewState& v = g_view;
    v.defaultPen = CreatePen(PS_SOLID, 0, kOverlay);
    v.dottedPen = CreatePen(PS_DOT, 0, kOverlay);
    v.nullPen = CreatePen(PS_NULL, 0, 0);
    v.defaultBrush = CreateSolidBrush(kOverlay);
    v.hatchedBrush = CreateHatchBrush(HS_BDIAGONAL, kOverlay);
    v.blackBrush = CreateSolidBrush(0);
    v.overlayFont = CreateFontA(14, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // The selections and colours set here outlast ReleaseDC only in a class or window-owned
    // context; a common one would come back with its defaults. The old objects are kept for
    // deleteDrawingObjects.
    v.oldPen = SelectObject(dc, v.defaultPen);
    v.oldBrush = SelectObject(dc, v.defaultBrush);
    v.oldFont = SelectObject(dc, v.overlayFont);
    SetTextColor(dc, kOverlay);
    SetBkColor(dc, kOverlayBack);
    ReleaseDC(w, dc);
}

void deleteDrawingObjects(HWND w) {
    ViewState& v = g_view;
    // A set oldPen tells that the objects were selected. They must leave the context before they
    // are deleted, since GDI does not delete a pen or brush that is still selected.
    if (HDC dc = v.oldPen ? GetDC(w) : nullptr) {
        SelectObject(dc, v.oldPen);
        SelectObject(dc, v.oldBrush);
        SelectObject(dc, v.oldFont);
        ReleaseDC(w, dc);
    }
    for (HGDIOBJ* o : {reinterpret_cast<HGDIOBJ*>(&v.defaultPen), reinterpret_cast<HGDIOBJ*>(&v.dottedPen),
                       reinterpret_cast<HGDIOBJ*>(&v.nullPen), reinterpret_cast<HGDIOBJ*>(&v.defaultBrush),
                       reinterpret_cast<HGDIOBJ*>(&v.hatchedBrush), reinterpret_cast<HGDIOBJ*>(&v.blackBrush),
                       reinterpret_cast<HGDIOBJ*>(&v.overlayFont)}) {
        if (*o) DeleteObject(*o);
        *o = nullptr;
    }
    v.oldPen = v.oldBrush = v.oldFont = nullptr;
}

void drawSeam(HDC dc, LAYOUT_REC* page) {
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    // Without a work block the origin counts as 0, for which ViewSeamRow answers -1 and no seam is
    // drawn.
    int32_t y = ViewSeamRow(page, w ? w->renderOrigin[1] : 0);
    if (y < 0 || !g_view.surface) return;
    // Both ends are page coordinates, turned into window coordinates one by one. LineTo leaves out
    // its end point, hence the page width and not the width less one.
    int32_t x0 = 0, y0 = y, x1 = page->pXPIXELS, y1 = y;
    WrenWindowViewPointToWindow(g_view.surface, &x0, &y0);
    WrenWindowViewPointToWindow(g_view.surface, &x1, &y1);
    HGDIOBJ old = SelectObject(dc, g_view.dottedPen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, g_view.defaultPen ? static_cast<HGDIOBJ>(g_view.defaultPen) : old);
}

// The page image goes first because it would cover the seam and the overlays. BeginPaint and
// EndPaint run even with no page or surface, otherwise Windows would keep sending WM_PAINT.
void paint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    DisplaySurfacePaint(g_view.surface, &ps);
    LAYOUT_REC* page = CgCurrentLayout();
    if (!CgEngine().panelOnly && page && dc) {
        drawSeam(dc, page);
        if (CgEngineHooks().paintOverlays) CgEngineHooks().paintOverlays(dc);
    }
    EndPaint(w, &ps);
    if (CgEngineHooks().quickEditFillText) CgEngineHooks().quickEditFillText();
}

// Answers through the sender's own record, so lParam must be a pointer valid in this process; a
// message sent from another thread is ignored and its record stays untouched.
void eyedropper(uintptr_t wParam, intptr_t lParam) {
    if (wParam != 0 || !lParam || !CgLocalSender()) return;
    auto* q = reinterpret_cast<ColourQuery*>(lParam);
    // Cleared first, so that each early return below reads as no colour found.
    q->found = 0;
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page || !g_view.surface || !g_view.frame) return;
    int32_t x = q->x, y = q->y;
    WrenWindowViewPointToPage(g_view.surface, &x, &y);
    if (x < 0 || x >= page->pXPIXELS || y < 0 || y >= page->pYLINES) return;
    uint32_t p = FrameImageGetPixel(page, x, y);
    // Pixels less than half opaque give no colour: alpha 127 is refused, 128 accepted.
    if ((p >> 24) < 128) return;
    q->found = 1;
    // Swaps red and blue from the pixel's order to that of a COLORREF: 0xFF102030 becomes
    // 0x302010.
    q->colour = ((p >> 16) & 255) | (((p >> 8) & 255) << 8) | ((p & 255) << 16);
}

LRESULT resize(HWND w, LPARAM lParam) {
    EngineWindowState& e = CgEngine();
    if (!e.editorReady || lParam == 0) return 1;
    RECT old = g_view.client;
    g_view.client = RECT{0, 0, LOWORD(lParam), HIWORD(lParam)};
    if (old.right == g_view.client.right || old.bottom == g_view.client.bottom) return 0;
    EngineShutdownHooks& h = CgEngineHooks();
    if (h.editBeginUpdate) h.editBeginUpdate(0);
    // The flag is up just for the reattachment; InvalidateRect only marks the area, so the
    // painting it asks for comes after the flag is down.
    g_view.resizing = 1;
    WrenWindowViewAttach(g_view.surface, w);
    InvalidateRect(w, nullptr, FALSE);
    g_view.resizing = 0;
    if (h.editEndUpdate) h.editEndUpdate();
    return 0;
}

}  // namespace

// Answers 1 for posted messages too: ISMEX_NOSEND only says that no other thread sent the current
// one.
int CgLocalSender() { return InSendMessageEx(nullptr) == ISMEX_NOSEND ? 1 : 0; }

WrenWindowView* CgDisplaySurface() { return g_view.surface; }
uint32_t* CgEngineFrameImage() { return g_view.frame; }
// Tests the first and the last object that makeDrawingObjects creates, as a sign for the whole
// set.
int CgViewDrawingObjectsMade() { return g_view.defaultPen && g_view.overlayFont ? 1 : 0; }
int CgViewResizing() { return g_view.resizing; }
void CgViewSetResizing(int on) { g_view.resizing = int16_t(on ? 1 : 0); }

// The view keeps ownership: callers may select the object but not delete it, and must not hold it
// past WM_DESTROY.
void* CgViewObject(ViewObject which) {
    const ViewState& v = g_view;
    switch (which) {
    case VIEW_DEFAULT_PEN: return v.defaultPen;
    case VIEW_DOTTED_PEN: return v.dottedPen;
    case VIEW_NULL_PEN: return v.nullPen;
    case VIEW_DEFAULT_BRUSH: return v.defaultBrush;
    case VIEW_HATCHED_BRUSH: return v.hatchedBrush;
    case VIEW_BLACK_BRUSH: return v.blackBrush;
    case VIEW_OVERLAY_FONT: return v.overlayFont;
    }
    return nullptr;
}

// Finds the row where the wrapped page image starts over, or -1 for none. With 1080 lines an
// origin of 100 gives 980; an origin of -100 is first brought to 980 and gives 100.
int32_t ViewSeamRow(const LAYOUT_REC* page, int32_t verticalOrigin) {
    if (!page || (page->pTYPE != 1 && page->pTYPE != 2) || verticalOrigin == 0 || page->pYLINES == 0) return -1;
    int32_t h = page->pYLINES, m = verticalOrigin % h;
    if (m < 0) m += h;
    return h - m;
}

void DisplaySurfaceCreate(LAYOUT_REC* page) {
    // An existing surface is kept, so a change of page or size needs DisplaySurfaceDestroy first.
    if (g_view.surface || !page || !page->pXPIXELS || !page->pYLINES) return;
    ViewState& v = g_view;
    v.surface = WrenWindowViewCreate(page->pXPIXELS, page->pYLINES, CgSettings().bandedOutput);
    if (!v.surface) return;
    v.context = WrenDrawContextCreate();
    WrenImage* frame = WrenWindowViewImage(v.surface);
    // Takes the page's previous frame image, so it has to run before LayoutSetFrameImage replaces
    // that image below.
    WrenDrawContextAttach(v.context, static_cast<WrenImage*>(LayoutGetFrameImage(page)));
    v.frame = frame ? frame->pixels : nullptr;
    WrenDrawContextSelect(v.context, frame);
    // The renderer draws the page into the surface's image.
    LayoutSetFrameImage(page, frame);
    v.surfacePage = page;
    WrenWindowViewEnable(v.surface, 1);
}

void DisplaySurfaceDestroy() {
    ViewState& v = g_view;
    // Runs before the surface is freed, as the page would otherwise keep pointing to a freed
    // image. A frame image set by someone else in the meantime is left alone.
    if (v.surfacePage && v.surface && LayoutGetFrameImage(v.surfacePage) == WrenWindowViewImage(v.surface) &&
        v.surfacePage == CgCurrentLayout())
        LayoutSetFrameImage(v.surfacePage, nullptr);
    if (v.surface) WrenWindowViewFree(v.surface);
    if (v.context) WrenDrawContextFree(v.context);
    v.surface = nullptr;
    v.context = nullptr;
    v.frame = nullptr;
    v.surfacePage = nullptr;
}

void DisplaySurfacePaint(WrenWindowView* surface, const void* paintRecord) {
    if (!surface || !paintRecord) return;
    const RECT& r = static_cast<const PAINTSTRUCT*>(paintRecord)->rcPaint;
    if (r.right <= r.left || r.bottom <= r.top) return;
    // The paint rectangle excludes its right and bottom edges while the restore takes inclusive
    // ones: 0 to 100 becomes 0 to 99.
    int32_t rect[4] = {r.left, r.top, r.right - 1, r.bottom - 1};
    WrenWindowViewPaintMode(surface, 1);
    WrenWindowViewRestore(surface, rect);
    WrenWindowViewPaintMode(surface, 0);
}

// Rows wrap around but columns do not: with 1080 lines, y = -1 reads row 1079 and y = 1085 row 5,
// while an x outside gives 0. The page supplies only the size; the pixels are those of the current
// surface.
uint32_t FrameImageGetPixel(LAYOUT_REC* page, int32_t x, int32_t y) {
    page = CgPageOrCurrent(page);
    if (!page || !g_view.frame || !page->pYLINES || x < 0 || x >= page->pXPIXELS) return 0;
    int32_t h = page->pYLINES, row = y % h;
    if (row < 0) row += h;
    return g_view.frame[size_t(row) * page->pXPIXELS + size_t(x)];
}

extern "C" intptr_t CgViewWndProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND w = static_cast<HWND>(window);
    EngineWindowState& e = CgEngine();
    // The tear-down runs whatever the engine's state, so nothing is left behind.
    if (message == WM_DESTROY) {
        deleteDrawingObjects(w);
        PostageStopThread();
        DisplaySurfaceDestroy();
        return 0;
    }
    // The settings must be loaded before the window is made: a 0 answer to WM_NCCREATE makes its
    // creation fail.
    if (!CgSettingsState().loaded) return 0;
    // The message number is known only at run time, so it cannot be a case label; the test against
    // 0 keeps WM_NULL from matching an entry that is still 0.
    if (message != 0 && message == e.messages[3]) {
        eyedropper(wParam, lParam);
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        GetClientRect(w, &g_view.client);
        makeDrawingObjects(w);
        ViewLoadCursors();
        DisplaySurfaceCreate(CgCurrentLayout());
        WrenWindowViewAttach(g_view.surface, w);
        SetFocus(w);
        return 0;
    case WM_MOVE:
        WrenWindowViewAttach(g_view.surface, w);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_SIZE:
        return resize(w, lParam);
    case WM_PAINT:
        paint(w);
        return 0;
    case WM_CLOSE:
        // WM_CLOSE stops here, because the default procedure would destroy the window.
        CgEngineMessage(2792, "Pagecore.dll", CG_BOX_INFO);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, so Windows does not fill it before paint draws the
        // image, which would flicker.
        return 1;
    default: {
        intptr_t result = 0;
        // Input handling gets the first say; what it does not take goes to the default procedure.
        if (ViewInputMessage(w, message, wParam, lParam, &result)) return result;
        return DefWindowProcA(w, message, wParam, lParam);
    }
    }
}
