// A 1,920-pixel Brush drag over a 1920 x 1080 document in a 1920 x 1080 paint
// window at zoom 1, with a 64-pixel soft tip, delivered tick by tick: a move,
// then the stroke timer's message. Per tick: the milliseconds from the timer
// message to the end of the view's redraw (the window updated), beside the
// engine alone painting the same segment into an image of its own and
// StretchDIBits of the tick's changed rectangle into the window; and beside
// what a Windows program painting with GDI does per tick: the tick's dabs of
// the same tip (a premultiplied 32-bit bitmap) laid with AlphaBlend into a DIB
// section of the document, then the changed rectangle BitBlt into the window.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "paint_brush.h"
#include "paint_context_stub.h"
#include "paint_driver.h"
#include "paint_window.h"
#include "plugin_lifetime.h"
#include "stroke_curve.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kTip = 64, kStep = 16;

double nowMs() {
    static LARGE_INTEGER f = [] {
        LARGE_INTEGER v;
        QueryPerformanceFrequency(&v);
        return v;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

// The context of the run: the Brush tool, white, the soft tip, Speed 65.
class BenchContext final : public PaintContextStub {
public:
    BrushStrokeParams brush{};
    void GetBrushStroke(BrushStrokeParams* out) override { *out = brush; }
    int32_t GetTool() override { return 30; }
};

LRESULT CALLBACK hostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

struct Stats {
    double median, p95, worst, mean;
};
Stats statsOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    return {v[v.size() / 2], v[size_t(double(v.size() - 1) * 0.95)], v.back(), sum / double(v.size())};
}

// The rectangle a segment's dabs can touch: its sample table widened by the tip.
RECT segmentRect(const StrokeCurve* curve) {
    int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (int i = 0; i < kStrokeCurveSteps; ++i) {
        l = std::min(l, curve->table[i][0] >> 16);
        r = std::max(r, curve->table[i][0] >> 16);
        t = std::min(t, curve->table[i][1] >> 16);
        b = std::max(b, curve->table[i][1] >> 16);
    }
    RECT rc{std::max(l - kTip / 2 - 1, 0), std::max(t - kTip / 2 - 1, 0), std::min(r + kTip / 2 + 2, kWidth),
            std::min(b + kTip / 2 + 2, kHeight)};
    return rc;
}

}  // namespace

int main() {
    // Square pixels at the document's size: an image pixel is a window pixel.
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string work = std::string(dir) + "emblemkit_stroke_view_bench";
    CreateDirectoryA(work.c_str(), nullptr);
    std::ofstream(work + "\\velmor.ini") << "[Configuration]\nHorzResolution=1920\nVertResolution=1080\nAspect=16:9\n";
    _putenv_s("TD_WORK_DIR", work.c_str());
    SetEnvironmentVariableA("TD_WORK_DIR", work.c_str());

    PaintApplicationStart();
    WNDCLASSA wc{};
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "StrokeViewBenchHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, wc.lpszClassName, "stroke view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                kWidth, kHeight, nullptr, nullptr, wc.hInstance, nullptr);

    CorvanePlane* tip = CorvanePlaneCreate(kTip, kTip);
    for (int y = 0; y < kTip; ++y)
        for (int x = 0; x < kTip; ++x) {
            const double d = std::hypot(x + 0.5 - kTip / 2.0, y + 0.5 - kTip / 2.0) / (kTip / 2.0);
            tip->rows[y * tip->pitch + x] = uint8_t(d >= 1 ? 0 : d < 2.0 / 3 ? 255 : 255 * (1 - d) * 3);
        }
    BenchContext context;
    context.brush.tipCopy = tip;
    context.brush.opacity = 255;
    context.brush.spacing = 25;
    context.brush.speed = 65;
    context.brush.softFlag = 1;
    context.brush.halfWidth = context.brush.halfHeight = kTip / 2;

    PaintDriverTessel* driver = NewHostedPaintDriver(kWidth, kHeight, &context, nullptr, nullptr, host, nullptr);
    HWND paint = driver->Window();
    driver->SetZoom(1.0f, true);
    UpdateWindow(paint);
    RECT image{};
    GetViewImageRect(paint, &image);

    // The engine alone: the same segments into a document with a display image of its own.
    WrenImage* doc = WrenImageCreate(kWidth, kHeight, 1);
    WrenImage* display = WrenImageCreate(kWidth, kHeight, 1);
    WrenImageFillPixel(doc, 0xFF000000);
    PaintEngine* engine = PaintEngineCreate(doc);
    PaintEngineAttachDisplay(engine, display);
    StrokeCurve* curve = NewStrokeCurve();
    double samples[9];

    // The blit: a 1920 x 1080 DIB of the document's pixels.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = -kHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFF404040u);

    // GDI: the document as a DIB section, the tip as a premultiplied white bitmap.
    HDC gdiDoc = CreateCompatibleDC(nullptr);
    void* docBits = nullptr;
    HBITMAP docBitmap = CreateDIBSection(gdiDoc, &bi, DIB_RGB_COLORS, &docBits, nullptr, 0);
    HGDIOBJ docOld = SelectObject(gdiDoc, docBitmap);
    PatBlt(gdiDoc, 0, 0, kWidth, kHeight, BLACKNESS);
    BITMAPINFO tipInfo = bi;
    tipInfo.bmiHeader.biWidth = kTip;
    tipInfo.bmiHeader.biHeight = -kTip;
    HDC gdiTip = CreateCompatibleDC(nullptr);
    void* tipBits = nullptr;
    HBITMAP tipBitmap = CreateDIBSection(gdiTip, &tipInfo, DIB_RGB_COLORS, &tipBits, nullptr, 0);
    HGDIOBJ tipOld = SelectObject(gdiTip, tipBitmap);
    for (int ty = 0; ty < kTip; ++ty)
        for (int tx = 0; tx < kTip; ++tx) {
            const uint32_t a = tip->rows[ty * tip->pitch + tx];
            static_cast<uint32_t*>(tipBits)[ty * kTip + tx] = a << 24 | a << 16 | a << 8 | a;
        }
    const BLENDFUNCTION over{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const int dabStep = std::max(1, int(kTip * context.brush.spacing / 100));
    int nextDab = 0;

    std::vector<double> tick, alone, blit, redraw, area, gdi;
    const int y = kHeight / 2;
    auto at = [&](int x) { return MAKELPARAM(image.left + x, image.top + y); };
    SendMessageA(paint, WM_LBUTTONDOWN, MK_LBUTTON, at(0));
    for (int i = 0; i < 3; ++i) samples[i] = 0.5, samples[3 + i] = y + 0.5, samples[6 + i] = 255;
    AddStrokeSegment(curve, 0, samples, 0);
    BrushStrokeParams brush = context.brush;
    HDC dc = GetDC(paint);
    int count = 0;
    for (int x = kStep; x < kWidth; x += kStep, ++count) {
        SendMessageA(paint, WM_MOUSEMOVE, MK_LBUTTON, at(x));
        const double t0 = nowMs();
        SendMessageA(paint, WM_TIMER, kPaintStrokeTimer, 0);
        UpdateWindow(paint);
        GdiFlush();
        tick.push_back(nowMs() - t0);

        for (int c = 0; c < 3; ++c) samples[3 * c] = samples[3 * c + 1], samples[3 * c + 1] = samples[3 * c + 2];
        samples[2] = x + 0.5;
        samples[5] = y + 0.5;
        samples[8] = 255;
        AddStrokeSegment(curve, count == 0 ? 5 : 6, samples, count == 0 ? 0 : 1);
        const double t1 = nowMs();
        PaintEngineStrokeSegment(engine, 1, 1, 1, 1, &brush, reinterpret_cast<const PaintStrokePoint*>(curve->table),
                                 kStrokeCurveSteps, 0xFFFFFFFF, 0xFF000000, 0, 255, 0);
        alone.push_back(nowMs() - t1);

        const RECT r = segmentRect(curve);
        area.push_back(double(r.right - r.left) * double(r.bottom - r.top));
        const double t2 = nowMs();
        StretchDIBits(dc, image.left + r.left, image.top + r.top, r.right - r.left, r.bottom - r.top, r.left,
                      kHeight - r.bottom, r.right - r.left, r.bottom - r.top, pixels.data(), &bi, DIB_RGB_COLORS,
                      SRCCOPY);
        GdiFlush();
        blit.push_back(nowMs() - t2);

        const double t4 = nowMs();
        for (; nextDab <= x; nextDab += dabStep)
            AlphaBlend(gdiDoc, nextDab - kTip / 2, y - kTip / 2, kTip, kTip, gdiTip, 0, 0, kTip, kTip, over);
        BitBlt(dc, image.left + r.left, image.top + r.top, r.right - r.left, r.bottom - r.top, gdiDoc, r.left, r.top,
               SRCCOPY);
        GdiFlush();
        gdi.push_back(nowMs() - t4);

        RECT w = r;
        OffsetRect(&w, image.left, image.top);
        const double t3 = nowMs();
        RedrawViewImage(paint, &w);
        GdiFlush();
        redraw.push_back(nowMs() - t3);
    }
    ReleaseDC(paint, dc);
    SendMessageA(paint, WM_LBUTTONUP, 0, at(kWidth - 1));

    SelectObject(gdiTip, tipOld);
    DeleteObject(tipBitmap);
    DeleteDC(gdiTip);
    SelectObject(gdiDoc, docOld);
    DeleteObject(docBitmap);
    DeleteDC(gdiDoc);

    const Stats s = statsOf(tick), e = statsOf(alone), g = statsOf(blit), v = statsOf(redraw), a = statsOf(area);
    const Stats ab = statsOf(gdi);
    std::printf("Brush stroke in the paint view: %d x %d document at zoom 1 in a %d x %d window, %d-pixel soft tip,\n"
                "a %d-pixel drag in %d ticks of %d pixels (the stroke timer's message sent per tick)\n\n",
                kWidth, kHeight, kWidth, kHeight, kTip, kWidth, count, kStep);
    std::printf("%-34s %9s %9s %9s %9s\n", "ms per tick", "median", "p95", "worst", "mean");
    std::printf("%-34s %9.3f %9.3f %9.3f %9.3f\n", "view tick (timer to redrawn)", s.median, s.p95, s.worst, s.mean);
    std::printf("%-34s %9.3f %9.3f %9.3f %9.3f\n", "engine alone, same segment", e.median, e.p95, e.worst, e.mean);
    std::printf("%-34s %9.3f %9.3f %9.3f %9.3f\n", "StretchDIBits of the rectangle", g.median, g.p95, g.worst, g.mean);
    std::printf("%-34s %9.3f %9.3f %9.3f %9.3f\n", "(the view's redraw of it alone)", v.median, v.p95, v.worst, v.mean);
    std::printf("%-34s %9.3f %9.3f %9.3f %9.3f\n", "GDI: AlphaBlend dabs + BitBlt", ab.median, ab.p95, ab.worst, ab.mean);
    std::printf("changed rectangle: median %.0f pixels (the window has %d)\n", a.median, kWidth * kHeight);
    const double budget = 1.5 * (e.median + g.median);
    std::printf("\nmedian tick / (engine + blit) = %.2f (aim <= 1.5: %s); median tick %s 16 ms\n",
                s.median / (e.median + g.median), s.median <= budget ? "met" : "not met",
                s.median < 16 ? "under" : "over");
    std::printf("ratio of the median tick to GDI's (AlphaBlend of the dabs, BitBlt of the rectangle): %.2f\n",
                s.median / ab.median);

    driver->MarkSaved();  // dropped without the save question
    PaintDriver* holder = driver;
    DeletePaintDriver(&holder);
    DestroyWindow(host);
    FreeStrokeCurve(curve);
    PaintEngineDestroy(&engine);
    WrenImageFree(display);
    WrenImageFree(doc);
    CorvanePlaneFree(tip);
    PaintApplicationEnd();
    return 0;
}
