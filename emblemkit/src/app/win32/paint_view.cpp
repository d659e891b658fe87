// The paint view of the window-bound driver: the view object and its rebuild,
// zoom with the pixel aspect of the video format, zoom at a point and panning,
// the grid and safe-title overlays, the status line, the inverted feedback, the
// crosshair and the selection outline.
#include <cmath>
#include <vector>

#include "paint_driver.h"
#include "paint_feedback.h"
#include "paint_settings_file.h"
#include "paint_window.h"

namespace {

// After the view has drawn a region its adornments are drawn over it again.
void viewDrawn(CorvaneView* view, const int32_t* rect, void* user) {
    // The callback data is the window itself, as RebuildView registers it.
    HWND window = static_cast<HWND>(user);
    if (!rect || !view) return;
    const RECT r{rect[0], rect[1], rect[2], rect[3]};
    RedrawAdornments(window, &r);
}

// Rounds to the nearest whole number for values from zero up: 2.4 gives 2 and 2.5 gives 3.
int32_t rounded(double v) { return int32_t(v + 0.5); }

}  // namespace

// What the layer manager composes into the view's image is redrawn in the
// window as it arrives; during a stroke sample the rectangles are gathered and
// redrawn once at its end.
void PaintDriverTessel::imageChanged(WrenImage* view, WrenChangeHook* hook) {
    auto* d = static_cast<PaintDriverTessel*>(hook->user);
    int32_t r[4];
    if (!d || !d->window_ || !d->view_ || !WrenViewGetRect(view, r)) return;
    // Mapped through the driver's own view (the one the window shows) rather
    // than the window's property: this runs for every rectangle composed.
    CorvaneViewImageToWindow(d->view_, &r[0], &r[1]);
    CorvaneViewImageToWindow(d->view_, &r[2], &r[3]);
    RECT rect{r[0], r[1], r[2], r[3]};
    InflateRect(&rect, 1, 1);  // the edge pixels of a scaled view
    // StrokeTo sets gatherRedraws_ for the length of one base class call; at other times each
    // rectangle goes to the window at once.
    if (d->gatherRedraws_)
        UnionRect(&d->pendingRedraw_, &d->pendingRedraw_, &rect);
    else
        RedrawViewImage(d->window_, &rect);
}

void PaintDriverTessel::StrokeTo(double x, double y, int32_t pressure) {
    gatherRedraws_ = true;
    // Starts empty, so the first UnionRect takes its rectangle as it is: 10..20 and then 40..50
    // across give one redraw of 10..50.
    pendingRedraw_ = RECT{};
    PaintDriver::StrokeTo(x, y, pressure);
    gatherRedraws_ = false;
    if (!IsRectEmpty(&pendingRedraw_)) RedrawViewImage(window_, &pendingRedraw_);
}

namespace {

// Window pixels per image pixel across and down: the zoom times the display
// scale of pixels that are not square, so a scroll keeps a point where it was.
float zoomAcross(const CorvaneView* v) { return float(CorvaneViewZoomInEffect(v) * v->scaleX); }
float zoomDown(const CorvaneView* v) { return float(CorvaneViewZoomInEffect(v) * v->scaleY); }

}  // namespace

// Replaces the view in a fixed order. The window and the layers let go of the old view before it
// is destroyed; the new one is set up and zoomed, then handed to the window, and the layers get
// its image after the overlays are back. Without layers the default size is used and the steps
// that need them are skipped.
void PaintDriverTessel::RebuildView() {
    const int32_t width = layers_ ? layers_->GetWidth() : GetDefaultWidth();
    const int32_t height = layers_ ? layers_->GetHeight() : GetDefaultHeight();
    if (window_) SetPaintWindowView(window_, nullptr);
    // The layers compose into the old view's image, so they must drop it before
    // CorvaneViewDestroy.
    if (layers_) layers_->SetBackgroundImage(nullptr);

    if (view_) {
        if (gridOverlay_) CorvaneViewRemoveGrid(view_, gridOverlay_);
        if (safeTitleOverlay_) CorvaneViewRemoveRect(view_, safeTitleOverlay_);
        CorvaneViewDestroy(view_);
    }
    view_ = nullptr;
    // The ids belonged to the destroyed view. Zero makes SetGrid and SetSafeTitleArea add new
    // overlays instead of changing ones that are gone.
    gridOverlay_ = safeTitleOverlay_ = 0;

    view_ = CorvaneViewNew(width, height);
    if (view_) {
        CorvaneViewShowAlpha(view_, 0);
        CorvaneViewSetCheckerboard(view_, 1);
        CorvaneViewSetScrollBars(view_, 1);
        CorvaneViewAttach(view_, window_);
        CorvaneViewSetDrawCallback(view_, viewDrawn, window_);
        // If this allocation fails the view is still used, but imageChanged is not called for it,
        // so composed changes are not redrawn as they arrive.
        if (auto* hook = static_cast<WrenChangeHook*>(WrenAlloc(sizeof(WrenChangeHook)))) {
            hook->callback = imageChanged;
            hook->user = this;
            WrenImageSetChangeHook(CorvaneViewImage(view_), hook);
        }
        // Needs view_ to be set already, and also gives the new view its display size from the
        // video settings.
        SetZoom(1.0f, true);
    }
    if (window_) SetPaintWindowView(window_, view_);

    if (hostCallbacks_ && hostCallbacks_->notify) {
        int32_t size[2] = {width, height};
        // The host hears the new frame size before its client area is measured, so if it resizes
        // its window in answer, the paint window is fitted to the result.
        host(CN_SIZE_FRAME, size);
        RECT client{};
        if (hostWindow_) GetClientRect(hostWindow_, &client);
        if (window_) MoveWindow(window_, 0, 0, client.right, client.bottom, TRUE);
    } else if (view_) {
        CorvaneViewSetSmoothing(view_, 0);
    }

    // The new view starts without overlays and with alpha off, so the context's settings are
    // applied to it again.
    PaintContextApplyGrid(context_);
    PaintContextApplySafeTitleArea(context_);
    PaintContextApplyAlphaView(context_);

    if (view_ && layers_) layers_->SetBackgroundImage(CorvaneViewImage(view_));

    EndStroke(false);
    RefreshSelectionOutline();
    if (window_) {
        // FALSE leaves the background unerased, and UpdateWindow paints now instead of waiting for
        // the message queue to empty.
        InvalidateRect(window_, nullptr, FALSE);
        UpdateWindow(window_);
    }
}

// Returns the zoom the view has in effect, which need not be the one asked for; without a view or
// appRecord_ it hands the argument back and changes nothing. The video settings are loaded on each
// call, so a new pixel aspect shows at the next zoom.
float PaintDriverTessel::SetZoom(float zoom, bool redraw) {
    if (!view_ || !appRecord_) return zoom;
    const PaintVideoSettings s = PaintLoadVideoSettings(settingsPath(hostCallbacks_));
    if (s.squarePixels) {
        CorvaneViewSquarePixels(view_);
    } else {
        const int32_t width = layers_ ? layers_->GetWidth() : GetDefaultWidth();
        const int32_t height = layers_ ? layers_->GetHeight() : GetDefaultHeight();
        // Pixels that are not square change the display width only; the height is passed on as it
        // is.
        CorvaneViewSetDisplaySize(view_, PaintDisplayWidth(width, PaintPixelAspect(s)), height);
    }
    CorvaneViewSetZoom(view_, zoom);
    PaintContextShowZoom(context_, zoom);
    if (redraw) RedrawViewImage(window_, nullptr);
    return float(CorvaneViewZoomInEffect(view_));
}

float PaintDriverTessel::SetZoomAndRedraw(float zoom) { return SetZoom(zoom, true); }

float PaintDriverTessel::ZoomIn(bool redraw) {
    // The context steps its own zoom, and SetZoom then applies the value read back from it.
    if (appRecord_) PaintContextZoomIn(context_);
    return SetZoom(float(PaintContextGetZoom(context_)), redraw);
}

float PaintDriverTessel::ZoomOut(bool redraw) {
    if (appRecord_) PaintContextZoomOut(context_);
    return SetZoom(float(PaintContextGetZoom(context_)), redraw);
}

// Takes an image point and keeps it at the same place in the window. Its window position is
// measured before and after the zoom, and the view is scrolled by the difference: a point at 200
// before and 300 after gives PaintZoomScroll these two numbers and the new zoom across.
void PaintDriverTessel::ZoomAtPoint(int32_t x, int32_t y) {
    int32_t oldX = x, oldY = y;
    ImagePointToWindow(window_, &oldX, &oldY);
    // The anchor is kept in window coordinates, so a PanTo that follows starts from this point.
    panAnchor_[0] = oldX;
    panAnchor_[1] = oldY;
    // No redraw is asked for here; the one at the end shows zoom and scroll together, without the
    // unscrolled state in between.
    if (modifiers_ & kPaintAlt)
        ZoomOut(false);
    else
        ZoomIn(false);
    int32_t newX = x, newY = y;
    ImagePointToWindow(window_, &newX, &newY);
    const float zoom = view_ ? float(CorvaneViewZoomInEffect(view_)) : 0.0f;
    // A zoom other than zero also means that view_ is set, which zoomAcross and zoomDown need as
    // they read through it.
    if (zoom != 0)
        CorvaneViewScrollImage(view_, PaintZoomScroll(oldX, newX, zoomAcross(view_)),
                               PaintZoomScroll(oldY, newY, zoomDown(view_)));
    RedrawViewImage(window_, nullptr);
}

void PaintDriverTessel::PanTo(int32_t x, int32_t y) {
    int32_t wx = x, wy = y;
    // The pointer arrives as an image point under the present scroll. It is turned back into
    // window coordinates, where the anchor is kept, because the scroll below changes which image
    // point lies under the pointer.
    ImagePointToWindow(window_, &wx, &wy);
    const float zoom = view_ ? float(CorvaneViewZoomInEffect(view_)) : 0.0f;
    if (zoom != 0) {
        CorvaneViewScrollImage(view_, PaintZoomScroll(wx, panAnchor_[0], zoomAcross(view_)),
                               PaintZoomScroll(wy, panAnchor_[1], zoomDown(view_)));
        RedrawViewImage(window_, nullptr);
    }
    // wx and wy were taken before the scroll, so they are still the pointer's place in the window,
    // and the next call scrolls just by the step from here.
    panAnchor_[0] = wx;
    panAnchor_[1] = wy;
}

void PaintDriverTessel::SetGrid(uint32_t colour, int32_t spacing, int32_t style, bool on) {
    // Stored even when there is no view.
    gridSpacing_ = spacing;
    if (!view_) return;
    if (on) {
        // Forces the top byte, the alpha, to opaque: 0x00336699 becomes 0xFF336699.
        colour |= 0xFF000000u;
        // An id of zero means no grid yet, so repeated calls change the one grid instead of piling
        // up new ones.
        if (!gridOverlay_) gridOverlay_ = CorvaneViewAddGrid(view_, spacing, colour, style);
        CorvaneViewGridSpacing(view_, gridOverlay_, spacing);
        CorvaneViewGridStyle(view_, gridOverlay_, style);
        CorvaneViewGridColour(view_, gridOverlay_, colour);
        CorvaneViewRefreshAll(view_);
        return;
    }
    if (gridOverlay_) CorvaneViewRemoveGrid(view_, gridOverlay_);
    CorvaneViewRefreshAll(view_);
    gridOverlay_ = 0;
}

// The rectangle comes from the video size of the settings, not the document's.
void PaintDriverTessel::SetSafeTitleArea(uint32_t colour, bool on) {
    if (!view_) return;
    int32_t rect[4];
    PaintSafeTitleRect(PaintLoadVideoSettings(settingsPath(hostCallbacks_)), rect);
    if (on) {
        // As with the grid, an id of zero means there is no rectangle yet; once added, it is moved
        // and not added again.
        if (!safeTitleOverlay_)
            safeTitleOverlay_ = CorvaneViewAddRect(view_, rect, colour | 0xFF000000u, 0);
        else
            CorvaneViewMoveRect(view_, safeTitleOverlay_, rect);
        CorvaneViewRefreshAll(view_);
        return;
    }
    if (safeTitleOverlay_) CorvaneViewRemoveRect(view_, safeTitleOverlay_);
    CorvaneViewRefreshAll(view_);
    safeTitleOverlay_ = 0;
}

void PaintDriverTessel::UpdateStatus(int32_t x, int32_t y, int32_t tool) {
    const float zoom = view_ ? float(CorvaneViewZoomInEffect(view_)) : 0.0f;
    // Comes before the text is built, so a call turned away here costs no formatting.
    if (!PaintStatusPasses(status_, strokeContext_ != nullptr, x, y, tool, zoom)) return;
    if (!hostCallbacks_ || !hostCallbacks_->notify || !appRecord_) return;
    const int32_t width = layers_ ? layers_->GetWidth() : GetDefaultWidth();
    const int32_t height = layers_ ? layers_->GetHeight() : GetDefaultHeight();
    const std::string line = PaintStatusText(width, height, x, y, view_ != nullptr, zoom, GetToolHint(tool));
    // The text lives only until this function returns, so a host that wants to keep it has to copy
    // it within the call.
    host(CN_STATUS_TEXT, const_cast<char*>(line.c_str()));
}

// Every pointer move tells the host where the pointer is.
// Inverted drawing of image points in the window: kind 0 rectangle, 1 ellipse,
// 2 line, 3 polyline.
void PaintDriverTessel::rubber(int32_t kind, const int32_t* xy, int32_t count, bool closed) {
    // Kinds 0 to 2 read at[0] and at[1], so their callers must pass two points; only the polyline
    // takes another count, and only it uses closed.
    if (!window_ || !xy || count <= 0) return;
    std::vector<POINT> at(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t x = xy[2 * i], y = xy[2 * i + 1];
        ImagePointToWindow(window_, &x, &y);
        at[size_t(i)] = POINT{x, y};
    }
    HDC dc = GetDC(window_);
    if (!dc) return;
    switch (kind) {
    case 0: InvertRectOutline(dc, at[0].x, at[0].y, at[1].x, at[1].y); break;
    case 1: InvertEllipseOutline(dc, at[0].x, at[0].y, at[1].x, at[1].y); break;
    case 2: InvertLine(dc, at[0].x, at[0].y, at[1].x, at[1].y); break;
    default: InvertPolyline(dc, at.data(), count, closed); break;
    }
    ReleaseDC(window_, dc);
}

void PaintDriverTessel::DrawRubberRect(int32_t l, int32_t t, int32_t r, int32_t b) {
    const int32_t p[4] = {l, t, r, b};
    rubber(0, p, 2, false);
}
// Inverting the same pixels twice restores them, so erasing is drawing again. That holds only with
// the same coordinates, zoom and scroll as the drawing, and with nothing redrawn there in between.
void PaintDriverTessel::EraseRubberRect(int32_t l, int32_t t, int32_t r, int32_t b) { DrawRubberRect(l, t, r, b); }
void PaintDriverTessel::DrawRubberEllipse(int32_t l, int32_t t, int32_t r, int32_t b) {
    const int32_t p[4] = {l, t, r, b};
    rubber(1, p, 2, false);
}
void PaintDriverTessel::EraseRubberEllipse(int32_t l, int32_t t, int32_t r, int32_t b) { DrawRubberEllipse(l, t, r, b); }
void PaintDriverTessel::DrawRubberLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t p[4] = {x1, y1, x2, y2};
    rubber(2, p, 2, false);
}
void PaintDriverTessel::EraseRubberLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { DrawRubberLine(x1, y1, x2, y2); }
void PaintDriverTessel::DrawRubberPolyline(const PaintPoint* points, int32_t count, bool closed) {
    // Relies on PaintPoint being two int32_t, x and then y, with no padding, since rubber reads
    // the points as a flat row of pairs.
    rubber(3, reinterpret_cast<const int32_t*>(points), count, closed);
}
void PaintDriverTessel::EraseRubberPolyline(const PaintPoint* points, int32_t count, bool closed) {
    DrawRubberPolyline(points, count, closed);
}

void PaintDriverTessel::DrawCrosshair(int32_t x, int32_t y) {
    if (!window_) return;
    // The image point is stored first, because the next call turns x and y into window coordinates
    // in place.
    crosshairX_ = x;
    crosshairY_ = y;
    ImagePointToWindow(window_, &x, &y);
    RECT client{};
    GetClientRect(window_, &client);
    HDC dc = GetDC(window_);
    if (!dc) return;
    InvertCrosshair(dc, x, y, client.right, client.bottom);
    ReleaseDC(window_, dc);
}

void PaintDriverTessel::EraseCrosshair(int32_t x, int32_t y) {
    if (!window_) return;
    crosshairX_ = crosshairY_ = kPaintNoPoint;
    ImagePointToWindow(window_, &x, &y);
    RECT client{};
    GetClientRect(window_, &client);
    RECT across, down;
    // The strips are redrawn from the view, not inverted a second time as the rubber outlines are,
    // so this also works where the window was repainted since the crosshair was drawn.
    CrosshairStrips(x, y, client.right, client.bottom, &across, &down);
    RedrawViewImage(window_, &across);
    RedrawViewImage(window_, &down);
}

void PaintDriverTessel::SetSelectionOutline(CorvanePlane* mask, bool empty) {
    PaintDriver::SetSelectionOutline(mask, empty);
    if (window_) {
        // The timer runs only for a mask that is not empty; otherwise the one from an earlier
        // selection is stopped.
        outlineTimer_ = mask && !empty;
        if (outlineTimer_)
            SetTimer(window_, kPaintOutlineTimer, kPaintOutlineInterval, nullptr);
        else
            KillTimer(window_, kPaintOutlineTimer);
        RedrawViewImage(window_, nullptr);
    }
    notifyDisplay(layers_);
    // Draws the outline at once instead of leaving it to the first timer tick.
    StepSelectionOutline();
}

void PaintDriverTessel::StepSelectionOutline() {
    AdvanceOutlinePhase(selectionOutline_);
    DrawSelectionOutline();
}

// Only the part of the image inside the client area is outlined, so the
// outline's bitmaps never grow beyond the window however far the view zooms.
void PaintDriverTessel::DrawSelectionOutline() {
    if (!selectionOutline_ || transformActive_ || !view_ || !window_) return;
    RECT image{}, client{}, part{};
    GetViewImageRect(window_, &image);
    GetClientRect(window_, &client);
    if (!IntersectRect(&part, &image, &client)) return;
    double sl = part.left, st = part.top, sr = part.right, sb = part.bottom;
    WindowPointToImageF(window_, &sl, &st);
    WindowPointToImageF(window_, &sr, &sb);
    // Snaps the visible part to whole image pixels and then maps it back, so source and target
    // cover the same pixels. At zoom 4 with the image starting at 0, a window edge at 10 is image
    // 2.5, rounds to 3 and goes back to 12.
    const int32_t source[4] = {rounded(sl), rounded(st), rounded(sr), rounded(sb)};
    double dl = source[0], dt = source[1], dr = source[2], db = source[3];
    ImagePointToWindowF(window_, &dl, &dt);
    ImagePointToWindowF(window_, &dr, &db);
    HDC dc = GetDC(window_);
    if (!dc) return;
    ::DrawSelectionOutline(selectionOutline_, dc, rounded(dl), rounded(dt), rounded(dr) - 1, rounded(db) - 1, source[0],
                           source[1], source[2], source[3]);
    ReleaseDC(window_, dc);
}

void PaintDriverTessel::ShowAlphaChannel(bool on) {
    if (!view_) return;
    CorvaneViewShowAlpha(view_, on ? 1 : 0);
    CorvaneViewRefreshAll(view_);
}

void PaintDriverTessel::HideSelectionOutline(bool hide) {
    // Only a change gets through, so DisableOutline and EnableOutline are not repeated for the
    // same state. The flag is kept even when there is no outline.
    if (outlineHidden_ == uint8_t(hide)) return;
    outlineHidden_ = hide ? 1 : 0;
    if (!selectionOutline_) return;
    if (hide) {
        DisableOutline(selectionOutline_);
        // Hiding needs a redraw to wipe the outline already in the window; showing it again is
        // left to the next DrawSelectionOutline.
        RedrawViewImage(window_, nullptr);
    } else {
        EnableOutline(selectionOutline_);
    }
}
