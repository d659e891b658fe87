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
