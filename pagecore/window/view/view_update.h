// Room view/: the page view window with its input, markers and overlays, the
// update bracket and resizing of the view, the preview window, and the text
// of the current layer.
//
// The engine window's side of the update bracket: the status window, the
// refresh of page rectangles into the view and onto the video output, the
// page images after a size change, the preview window of the layout list, the
// registry's thumbnail callback and the timed step run of a page's fourth layer.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

struct WrenImage;
struct CgTakeRequest;
struct EngineRect;
struct RegThumbnailRequest;

// Shows text (at most 99 characters kept) in the engine's status window; NULL
// only answers the window.
void* CgSetStatusText(const char* text);
// Refreshes a page rectangle (left, top, right, bottom; NULL: the render's
// dirty rectangle) in the view and, with a live-output render flag, on the
// video processor.
void ViewInvalidatePageRect(const int32_t* rect);
void CgUpdateFrameAndPostage(WrenImage* image);
// After the page size changed: new page-sized images and the scroll bars of the
// page's event type.
void ViewResizePageImages(LAYOUT_REC* page);
// The panels told when the status changes (WM_COMMAND 1215): the general-specs
// panel always, the effect-tabs panel on a Roll page; NULL while not open.
struct EnginePanelWindows {
    void* generalSpecs;
    void* effectTabs;
};
EnginePanelWindows& CgEnginePanels();
// What a size change restores beside the images (the view overlays' state and
// the overlay image); NULL entries are skipped.
struct ViewResizeHooks {
    void (*restoreViewState)(LAYOUT_REC* page);  // zoom, grid and ruler state
    void (*rebuildOverlays)(LAYOUT_REC* page);   // the overlay image, when there is one
};
ViewResizeHooks& ViewResizeHooksGet();
// Fills the bracket's hooks with the view and the panel (done when the engine
// loads; also what tests call to restore them).
void ViewUpdateInstallHooks();

// The preview window: one per process, a child of the host window.
extern "C" intptr_t CgCCWndProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PreviewWindowCreate();
void PreviewWindowShow();
void PreviewWindowHide();
// point: a screen point (x, y), required; image may be NULL (only moves).
void PreviewWindowSetImage(WrenImage* image, const int32_t* point);
void* PreviewWindowHandle();
WrenImage* PreviewWindowImage();

// The registry browser's thumbnail callback: 1 when the request holds a bitmap.
int32_t TemplateRecordThumbnail(int32_t kind, int32_t number, RegThumbnailRequest* request);

// A periodic waitable timer: due one period after the start, then every period.
struct PeriodicTimer {
    void* handle;
    int32_t period;  // milliseconds
};
void PeriodicTimerCreate(PeriodicTimer* timer);
void PeriodicTimerStart(PeriodicTimer* timer);
void PeriodicTimerCancel(PeriodicTimer* timer);

// The stepped output of a page event (request may be NULL).
void PlayoutRunTimedSteps(LAYOUT_REC* page, const CgTakeRequest* request);
// What the step callback gets: the run's timer and its output value.
struct PlayoutStepContext {
    PeriodicTimer* timer;
    int32_t output;
};
// The render callback of the run: one step per drawn element (rectangle of the
// frame image); the call without a rectangle is no step.
void PlayoutStepCallback(LAYOUT_REC* page, const EngineRect* drawn, void* context);
// The steps put out since the last run began.
int32_t PlayoutStepCount();
// Sends the frame image to the video processor when it has the output size
// (operation 2), then updates the rectangle (inclusive) with each of the
// kinds (operation 14): 1 when sent.
int PlayoutSendFrameRect(WrenImage* frame, const int32_t* rect, const intptr_t* kinds, int count);
