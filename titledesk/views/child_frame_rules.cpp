/*
 * Decides sizes and places of child frames from plain numbers, without asking the system for
 * anything. For the aspect fit, the screen factor feeds the ratio, the hardware resolution may
 * limit the box, and AspectFitSize does the arithmetic before borders are added. The placement,
 * roll frame and frame grab rules stand apart from that chain and keep no state.
 */
#include "views/child_frame_rules.h"

#include "views/aspect_fit.h"

double AspectScreenFactor(int screenWidth, int screenHeight)
{
    if (screenHeight <= 0)
        return 1.0;
    // On 1280 x 1024 this is 1 / (1.25 x 0.75), about 1.067, which turns the 4:3 ratio from 0.75
    // into 0.8; 1280 x 960 gives exactly 1.
    if (screenWidth == 1280 || (screenWidth == 2560 && screenHeight == 1024))
        return 1.0 / ((1280.0 / screenHeight) * 3.0 / 4.0);
    return 1.0;
}

namespace {
bool hardwareKnown(const AspectInputs& in) { return in.xHardware >= 1 && in.yHardware >= 1; }
}  // namespace

double AspectRatioOf(const AspectInputs& in)
{
    const double k = AspectScreenFactor(in.screenWidth, in.screenHeight);
    const double fourThree = 3.0 * k / 4.0;
    if (in.aspect == 1)
        return 900.0 * k / 1600.0;
    // The hardware ratio is returned without the screen factor. Aspect 1 has already returned
    // above, so it wins over oneToOne.
    const bool fromHardware = in.aspect == 2 || in.oneToOne;
    if (fromHardware && hardwareKnown(in))
        return double(in.yHardware) / double(in.xHardware);
    return fourThree;
}

bool AspectLimitsBox(const AspectInputs& in) { return in.hostType != 20 && hardwareKnown(in); }

void AspectFitFrameSizeRule(const AspectInputs& in, bool maximised, const FrameBorderMetrics& borders,
                            int availableRight, int availableBottom, int boundingRight, int boundingBottom, int* w,
                            int* h)
{
    if (!w || !h)
        return;
    int boxW = boundingRight, boxH = boundingBottom;
    if (AspectLimitsBox(in)) {
        if (boxW > in.xHardware)
            boxW = in.xHardware;
        if (boxH > in.yHardware)
            boxH = in.yHardware;
    }
    AspectFitSize(AspectRatioOf(in), boxW, boxH, availableRight, availableBottom, w, h);
    // Borders go on after the fit so that the client area, not the outer frame, has the video
    // shape; the outer size may therefore exceed the box.
    if (!maximised) {
        *w += 2 * borders.cxFrame + 2 * borders.cxEdge;
        *h += borders.cyCaption + 2 * borders.cyFrame + 2 * borders.cyEdge;
    }
}

bool PlacementToSave(const FramePlacementValues& in, FramePlacementValues* out)
{
    if (in.dx == 0 || in.dy == 0)
        return false;
    *out = in;
    if (out->x < 0)
        out->x = 0;
    if (out->y < 0)
        out->y = 0;
    return true;
}

FramePlacementValues ValidatePlacement(const FramePlacementValues& p, int freeLeft, int freeTop, int freeRight,
                                       int freeBottom)
{
    // The edges are half open: with a free right edge of 800, x 500 and dx 300 end at 800 and the
    // placement is dropped.
    auto inside = [&](int x, int y) { return x >= freeLeft && x < freeRight && y >= freeTop && y < freeBottom; };
    if (!inside(p.x, p.y) || !inside(p.x + p.dx, p.y + p.dy))
        return FramePlacementValues{};
    return p;
}

int SnapRollFrameHeight(int height, int a, int b, int cyCaption, int cyFrame, int cyBorder)
{
    // With height 500, a 30 and b 40, the remainder 430 % 20 is 10, so 470 is left before the
    // caption and borders are added. A height below a + b gives a negative remainder and is raised
    // instead.
    return height - ((height - a - b) % 20) + cyCaption + 2 * cyFrame + 4 * cyBorder - 20;
}

FrameGrabPlace FrameGrabPlacement(const FrameGrabInputs& in, FrameGrabFit fit, void* context)
{
    // A limit of 0 or less means no limit, so an unknown video size cuts nothing.
    auto cut = [](int v, int limit) { return limit > 0 && v > limit ? limit : v; };
    FrameGrabPlace place;
    int w = in.sizeWidth, h = in.sizeHeight;
    if (in.maximised) {
        w = in.clientWidth;
        h = in.clientHeight;
        const bool pal = in.frameRate == 25;
        const int limitW = pal ? 768 : 648, limitH = pal ? 576 : 486;
        if (!(w <= limitW && h <= limitH) && !in.oneToOne) {
            w = cut(w, limitW);
            h = cut(h, limitH);
        }
        // The fit runs after the cut to the frame rate's limits, so it has the last word on the
        // shape; a null fit is skipped.
        if (fit)
            fit(context, &w, &h);
        // Centring uses the size before the borders come off: a parent 1000 wide and a width of
        // 640 give x 180.
        place.x = (in.parentWidth - cut(w, in.videoWidth)) / 2;
        place.y = (in.parentHeight - cut(h, in.videoHeight)) / 2;
        w -= 4 * in.cxBorder;
        h -= 4 * in.cyBorder;
    }
    // 8 x 6 marks a size that is not to be applied, which also covers a real size of 8 x 6.
    if (w == 0 || h == 0) {
        w = 8;
        h = 6;
    }
    place.width = cut(w, in.videoWidth);
    place.height = cut(h, in.videoHeight);
    place.apply = !(w == 8 && h == 6) && (in.mode == 5 || !in.maximised);
    return place;
}
