// The histogram view: counts kept per window, drawn as one bar per column.
#include "win32/histogram.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Shows an array of counts as vertical bars in a window that already exists. SubclassHistogram
// builds a state with its own copy of the counts, stores it as a window property and installs
// HistogramWndProc, which finds it there for each message. New data passes through
// SetHistogramData, which also updates the maximum that Paint scales by. The state is freed on
// WM_DESTROY or when the window is subclassed again.
HistogramState* StateOf(HWND w) { return static_cast<HistogramState*>(GetPropA(w, kHistogramProperty)); }

void Paint(const HistogramState* s, HWND w, HDC dc) {
    RECT r{};
    GetClientRect(w, &r);
    const int32_t width = r.right, height = r.bottom;
    HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_ACTIVEBORDER));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, background);
    Rectangle(dc, 0, 0, width, height);
    // Also guards the division by maximum below.
    if (s->maximum > 0 && s->bins > 0) {
        for (int32_t x = 0; x < width; ++x) {
            // Spreads the bins over the width: with 256 bins and 128 columns, column 127 shows bin
            // 254. As x stays below width, bin stays below bins.
            const int64_t bin = int64_t(s->bins) * x / width;
            // In 64 bits: a large image's counts times the height overflow 32.
            const int64_t bar = int64_t(height) * s->counts[bin] / s->maximum;
            if (bar <= 0) continue;
            MoveToEx(dc, x, height - 1, nullptr);
            // The end pixel is not drawn, so the line is exactly bar pixels long: height 100,
            // count 50 and maximum 200 give 25 pixels, rows 99 to 75.
            LineTo(dc, x, int32_t(height - bar - 1));
        }
    }
    // The brush must be out of the device context before it is deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(background);
}

}  // namespace

void SetHistogramData(HistogramState* s, int32_t bins, const int32_t* counts) {
    // NULL counts empty the histogram. The buffer never grows: with capacity 256, 300 counts are
    // cut to the first 256.
    const int32_t n = counts ? std::clamp(bins, 0, s->capacity) : 0;
    s->bins = n;
    s->maximum = 0;
    for (int32_t i = 0; i < n; ++i) {
        s->counts[i] = counts[i];
        s->maximum = std::max(s->maximum, counts[i]);
    }
}

extern "C" {

int32_t SubclassHistogram(HWND window, int32_t bins, const int32_t* counts) {
    if (!window || bins < 0) return 1;
    auto* s = static_cast<HistogramState*>(std::calloc(1, sizeof(HistogramState)));
    if (!s) return 1;
    s->capacity = bins;
    // At least one entry, because calloc may return NULL for zero size, which would pass for a
    // lack of memory.
    s->counts = static_cast<int32_t*>(std::calloc(size_t(std::max(bins, 1)), sizeof(int32_t)));
    if (!s->counts) {
        std::free(s);
        return 1;
    }
    SetHistogramData(s, bins, counts);
    // A window subclassed twice keeps one state: the earlier one goes.
    if (HistogramState* old = StateOf(window)) {
        std::free(old->counts);
        std::free(old);
    }
    SetPropA(window, kHistogramProperty, s);
    SetWindowLongPtrA(window, GWLP_WNDPROC, LONG_PTR(HistogramWndProc));
    return 0;
}

LRESULT CALLBACK HistogramWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    HistogramState* s = StateOf(w);
    if (!s) return 0;
    switch (m) {
    case HISTOGRAM_GETBINS: return s->bins;
    case HISTOGRAM_SETDATA:
        // The counts are copied before the message returns, so the caller keeps its array.
        SetHistogramData(s, int32_t(wp), reinterpret_cast<const int32_t*>(lp));
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (dc) Paint(s, w, dc);
        EndPaint(w, &ps);
        return 1;
    }
    case WM_PRINT:
    case WM_PRINTCLIENT:
        // Rendering into a caller's device context (a picture of the window).
        if (wp) Paint(s, w, reinterpret_cast<HDC>(wp));
        return 0;
    case WM_DESTROY:
        // Removed before the frees, so later messages find no state and return 0.
        RemovePropA(w, kHistogramProperty);
        std::free(s->counts);
        std::free(s);
        return 1;
    default: return 0;
    }
}

}  // extern "C"
