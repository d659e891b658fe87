// Microseconds of one clock tick (ClockRefreshText of a changed hundredths
// digit and the copy of the clock into the output view) beside the 10 ms tick
// period of a pattern with hundredths. The cell images are rendered from a
// 60-line DejaVu Sans run, as a Clock page's element gives them. Beside it,
// what a Windows program draws per tick for the same clock: the whole time text
// with ExtTextOut (a 60-pixel antialiased DejaVu Sans, its shadow then its face)
// into a memory bitmap of the clock's size, then a BitBlt of that into a DIB of
// the page's size; and the ratio of ours to it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "default_page.h"
#include "engine_settings.h"
#include "font_table.h"
#include "glyph_paint.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_pool.h"
#include "row_store.h"
#include "window/playout/clock.h"
#include "wrenmix.h"
#include "wrenmix_surface.h"

namespace {

// A default page whose current text element is set up for the clock's digits. The pointer p is
// initialised from rec and so must stay declared after it.
struct FontPage {
    std::unique_ptr<LAYOUT_REC> rec{new LAYOUT_REC()};
    std::unique_ptr<LayoutWorkBlock> work{new LayoutWorkBlock()};
    LAYOUT_REC* p = rec.get();
    TE_RECORD* te = nullptr;
    FontPage() {
        LayoutSetWorkBlock(p, work.get());
        LayoutResetToDefault(p, 0, 1);
        work->pagePool = PagePoolCreate(2048000);
        // Fetched after the reset, so the settings below go to the element the page has now.
        te = LayoutGetCurrentTE(p);
        // Looks the font's code up by name, as the element stores the code. When the table has no
        // such name, the element keeps the font the reset gave it.
        for (int i = 0; i < CgFontTableCount(); ++i)
            if (std::strcmp(CgFontTable()[i].name, "DejaVu Sans") == 0) te->txFont = int16_t(CgFontTable()[i].code);
        te->txHeight = te->txWidth = 60;
        te->txShadow = 4;  // a key pass with something in it
    }
    // The releases go through work and so run while it is alive. The page is detached last,
    // because work is destroyed before rec once this body ends.
    ~FontPage() {
        FontReleaseSelection(work.get());
        FillContextRelease(work.get());
        PagePoolDestroy(work->pagePool);
        LayoutSetWorkBlock(p, nullptr);
    }
};

// Where the clock lies on the page and how large it is. tickMicroseconds fills it in and
// gdiTickMicroseconds draws to the same area, so both move the same number of pixels.
struct ClockBox {
    int x, y, width, height;
};

// The counter's reading in microseconds: at a frequency of 10,000,000 a second, 10 counts are 1
// microsecond. Only differences between two readings mean anything.
double now(const LARGE_INTEGER& f) {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1e6 / double(f.QuadPart);
}

// GDI drawing the same clock for the same ticks: microseconds a tick.
double gdiTickMicroseconds(const ClockBox& box, int width, int height, int ticks, char (&face)[LF_FACESIZE]) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // One header describes both bitmaps: first the page's size, then, changed further down, the
    // clock's. The negative heights make the rows top-down.
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    HDC outDc = CreateCompatibleDC(nullptr);
    HBITMAP out = CreateDIBSection(outDc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The objects that were selected before are kept, because a bitmap or font must be out of its
    // device context before it is deleted. The clean-up at the end puts them back.
    HGDIOBJ outOld = SelectObject(outDc, out);
    bi.bmiHeader.biWidth = box.width;
    bi.bmiHeader.biHeight = -box.height;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP clock = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, clock);
    // A negative height asks for 60 pixels of character height, without the internal leading that
    // a positive value would include.
    HFONT font = CreateFontA(-60, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "DejaVu Sans");
    HGDIOBJ oldFont = SelectObject(dc, font);
    // GDI substitutes another font when the named one is missing, so the face really selected is
    // fetched for the report.
    GetTextFaceA(dc, LF_FACESIZE, face);
    SetBkMode(dc, TRANSPARENT);
    const RECT all{0, 0, box.width, box.height};
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    // 3,600,000 ms is one hour. The first tick makes it 3,600,010, which prints as 01:00:00.01.
    uint32_t value = 3600000;
    const double t0 = now(f);
    for (int i = 0; i < ticks; ++i) {
        value += 10;
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", value / 3600000, value / 60000 % 60,
                                    value / 1000 % 60, value / 10 % 100);
        // The text is drawn with a transparent background, so without this the digits of earlier
        // ticks would show through.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetTextColor(dc, RGB(40, 40, 40));
        ExtTextOutA(dc, 4, 4, 0, nullptr, text, UINT(n), nullptr);
        SetTextColor(dc, RGB(255, 255, 255));
        ExtTextOutA(dc, 0, 0, 0, nullptr, text, UINT(n), nullptr);
        BitBlt(outDc, box.x, box.y, box.width, box.height, dc, 0, 0, SRCCOPY);
        // GDI may queue drawing calls. The flush makes each tick pay for its own drawing before
        // the clock is read.
        GdiFlush();
    }
    const double us = (now(f) - t0) / ticks;
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, old);
    DeleteObject(clock);
    DeleteDC(dc);
    SelectObject(outDc, outOld);
    DeleteObject(out);
    DeleteDC(outDc);
    return us;
}

// Sets up one clock on the page, times the given number of ticks and frees the images again. The
// box is filled in on every call, while the line about sizes is printed only when report is true.
double tickMicroseconds(FontPage& page, int width, int height, int ticks, bool report, ClockBox* box) {
    ClockFormatRecord r;
    std::memset(&r, 0, sizeof r);
    r.clockType = CLOCK_MODE_COUNT_UP;
    r.separator = ':';
    r.decimal = '.';
    std::strcpy(r.pattern, "hh:mm:ss.tn");
    static ClockContext c;
    // The context is static, so it still holds the last call's values, among them pointers to
    // images already freed. Clearing it makes each call start afresh.
    std::memset(&c, 0, sizeof c);
    ClockLoadSettings(reinterpret_cast<const uint8_t*>(&r), &c.s);
    c.height = 60;
    c.elementX = width / 4;
    // The clock sits in the lower part of the page: 1080 * 85 / 100 - 30 = 888, and 383 for a
    // height of 486.
    c.elementY = height * 85 / 100 - 30;
    ClockPrepareImagesOnPage(&c, page.p, page.te);
    int inked = 0;
    // Counts the digits that have visible pixels, so that a run with blank cells can be told from
    // a real one in the printed line.
    for (WrenImage* d : c.fillDigits) inked += WrenImageHasVisiblePixel(d);
    WrenImage* output = WrenImageCreate(width, height, 32);
    c.outputView = WrenViewCreate(output);
    // Narrows the view to the clock's box, so that the copy in the loop touches that area only. It
    // comes after the images are prepared, as the width isn't set in this function.
    WrenViewRestrict(c.outputView, c.elementX, c.elementY, c.width, c.height);
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    uint32_t value = 3600000;
    int drawn = 0;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < ticks; ++i) {
        // 10 ms changes the hundredths digit on every pass, so each refresh has something to draw.
        // The check after the loop reports when drawn falls short of ticks.
        value += 10;
        // Taking and giving back the lock is inside the timed loop, so its cost is part of the
        // tick.
        WrenDisplayLock();
        drawn += ClockRefreshText(&c, value);
        WrenImageCopy(c.outputView, c.canvas);
        WrenDisplayUnlock();
    }
    QueryPerformanceCounter(&t1);
    if (drawn != ticks) std::printf("  (only %d of %d ticks drew)\n", drawn, ticks);
    if (report) std::printf("  clock %d x %d px (%d of 10 digits inked) over %d x %d:", c.width, c.height, inked, width, height);
    *box = {c.elementX, c.elementY, c.width, c.height};
    // The view looks into output and is freed before it; canvasView goes before canvas below for
    // the same reason.
    WrenImageFree(c.outputView);
    c.outputView = nullptr;
    WrenImageFree(output);
    WrenImage** all[] = {&c.canvasView, &c.canvas, &c.amFill, &c.amKey, &c.pmFill, &c.pmKey, &c.baseFill, &c.baseKey};
    for (WrenImage** i : all) WrenImageFree(*i);
    for (int d = 0; d < 10; ++d) WrenImageFree(c.keyDigits[d]), WrenImageFree(c.fillDigits[d]);
    // Counts to microseconds, then per tick: 500,000 counts at 10,000,000 a second over 5,000
    // ticks are 10 microseconds.
    return double(t1.QuadPart - t0.QuadPart) * 1e6 / double(f.QuadPart) / ticks;
}

}  // namespace

int main() {
    ConfigSetDefaults(1);
    ConfigBuildBlendTables(1);
    BuildTintTable();
    // Set after ConfigSetDefaults, so that the defaults don't overwrite it.
    CgSettings().useOnlyGLWFonts = 0;
    if (FontLibraryOpen(nullptr, nullptr, 1) != 1) std::printf("(no font library: blank digits)\n");
    std::printf("clock tick, pattern hh:mm:ss.tn (tick period 10 ms = 10000 us)\n");
    const int sizes[2][2] = {{1920, 1080}, {720, 486}};
    {
        // The page lives in an inner block so that its destructor, which releases the font
        // selection, runs before the font library is closed.
        FontPage page;
        for (const auto& s : sizes) {
            ClockBox box{};
            tickMicroseconds(page, s[0], s[1], 200, false, &box);  // warm up
            // The period is 10,000 microseconds, so us / 100 is the percentage: 50 microseconds
            // print as 0.50 %.
            const double us = tickMicroseconds(page, s[0], s[1], 5000, true, &box);
            std::printf(" %.1f us a tick (%.2f %% of the period)\n", us, us / 100.0);
            char face[LF_FACESIZE] = "";
            // GDI gets the same warm-up of 200 ticks, whose result is dropped, before its 5,000
            // measured ones.
            gdiTickMicroseconds(box, s[0], s[1], 200, face);
            const double gdi = gdiTickMicroseconds(box, s[0], s[1], 5000, face);
            std::printf("    GDI ExtTextOut of the time (%s) and BitBlt: %.1f us a tick, ratio ours / GDI %.2f\n", face,
                        gdi, us / gdi);
        }
    }
    FontLibraryClose();
    FontTableFree();
    return 0;
}
