// The progress of a built-in filter run: the record its progress callbacks get
// as user data, and the two callbacks.
#pragma once
#include <windows.h>

#include <stdint.h>

struct FilterRunProgressRecord {
    void* window;         // the toolkit's progress window, null until the first report
    HWND owner;
    char name[1024];      // "%.1000s" of the filter's name
    int32_t cancelled;
};

// Opens the progress window at the first report, then shows done x 100 / total.
void FilterRunProgress(int32_t done, int32_t total, void* record);
// 1 once the progress window was cancelled (remembered for the rest of the run).
int32_t FilterRunAbortCheck(void* record);

class PaintContext;
struct FilterHeader;

// The Filter page: the window property holding its plug-in container, and its
// opacity positioner (0..100).
extern const char kFilterPageContainerProperty[];  // "this is my plugin container, this is my gun"
constexpr int kFilterPageOpacity = 31490;

// The context's filter run: the filter selected on the Filter page run by the
// context's driver (ApplyFilterHere) at the page's opacity x 255 / 100. 0 when
// the page, the selection or the driver is missing, or the run failed; else 1.
int32_t PaintContextApplyPageFilter(PaintContext* context, HWND filterPage, const FilterHeader* selected);
