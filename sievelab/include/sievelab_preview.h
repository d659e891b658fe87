// sievelab on Windows: the filter preview control and the test seam of the
// filter dialogs. The preview turns a child window of a dialog into a live
// picture of a filter run on a worker thread.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "sievelab.h"

#ifdef __cplusplus
extern "C" {
#endif

// Preview functions: (output image, source image, parameters, progress record)
// -> result flags; FILTER_DONE when the output holds a result. The raw form
// gets a pointer to the preview's copy of the parameter block.
typedef int32_t (*PreviewBlockApplyFunc)(struct WrenImage* output, struct WrenImage* source, const void* params,
                                         struct FilterProgress* progress);
typedef int32_t (*PreviewKuvApplyFunc)(struct WrenImage* output, struct WrenImage* source, KUV* params,
                                       struct FilterProgress* progress);
typedef void (*PreviewResultFunc)(struct WrenImage* image, void* userData);

// Messages of the preview window.
enum {
    PREVIEW_RESULT = 0x600,      // worker: a new result is in the work image
    PREVIEW_STARTED = 0x601,     // worker: a run has started
    PREVIEW_PROGRESS = 0x602,    // worker: done (wParam) of total (lParam)
    PREVIEW_ENDED = 0x603,       // worker: a run has ended
    PREVIEW_ISCOMPLETE = 0x800,  // 1 when the output holds the finished result for the parameters now set
    PREVIEW_COPYRESULT = 0x801   // lParam: image of the output's size, receives the result; 1 when copied
};

// Both answer 0, or -1 when the preview cannot be set up. The run record's
// source is previewed; its target, when set, receives every result.
int32_t AttachPreview(HWND window, struct FilterImage* run, PreviewBlockApplyFunc apply, int32_t paramSize,
                      HWND progressWindow, PreviewResultFunc result, void* resultData);
int32_t AttachKuvPreview(HWND window, struct FilterImage* run, PreviewKuvApplyFunc apply, HWND progressWindow,
                         PreviewResultFunc result, void* resultData);
// New parameters: the worker runs again once they have settled for 128 ms.
// Each call is ignored by a preview of the other form.
void SetPreviewParams(HWND window, const void* params);
void SetPreviewKuvParams(HWND window, KUV* params);

// Test seam: hook(dialog, data) is called at the end of every filter dialog's
// WM_INITDIALOG (NULL removes it).
typedef void (*FilterDialogTestHook)(HWND dialog, void* data);
void SetFilterDialogTestHook(FilterDialogTestHook hook, void* data);

#ifdef __cplusplus
}
#endif
