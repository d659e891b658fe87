// The histogram view of the adjustment dialogs: a child window that shows an
// array of bin counts as vertical bars, one per pixel column.
#pragma once
#include <windows.h>

#include <cstdint>

inline constexpr char kHistogramProperty[] = "histogram parameters";

enum : UINT {
    HISTOGRAM_GETBINS = 0x401,  // -> the bin count
    HISTOGRAM_SETDATA = 0x402,  // wParam bin count, lParam int32_t counts -> 1; no repaint of its own
};

// The window's state (its property); the window owns it and the counts.
struct HistogramState {
    int32_t bins;
    int32_t maximum;   // the largest count, never below 0
    int32_t capacity;  // fixed at setup
    int32_t* counts;   // capacity entries
};

extern "C" {
// Turns a child window into the histogram view with a copy of the counts;
// 0, or 1 when memory is short (the window is left as it was).
int32_t SubclassHistogram(HWND window, int32_t bins, const int32_t* counts);
LRESULT CALLBACK HistogramWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}

// Keeps min(bins, capacity) counts and recomputes the maximum.
void SetHistogramData(HistogramState* state, int32_t bins, const int32_t* counts);
