// The registry browser's thumbnail callback and the timed step run that puts
// out the elements of a page's fourth layer one after another.
#include <windows.h>

#include "engine_settings.h"
#include "jrx32.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "timed_steps.h"
#include "vlmhive.h"
#include "window/engine_state.h"
#include "window/playout/playout.h"
#include "window/view/view_update.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace {

int32_t g_steps = 0;

}  // namespace

int32_t TemplateRecordThumbnail(int32_t kind, int32_t number, RegThumbnailRequest* request) {
    const int type = kind == 1 ? THUMB_RECORD_PAGE : kind == 14 ? THUMB_RECORD_IMAGE : 0;
    if (!type || !request) return 0;
    int32_t size = 0;
    void* data = RegGetRecord(type, number, nullptr, &size);
    int made = 0;
    ThumbnailPixels px{};
    const EngineWindowState& e = CgEngine();
    if (data && ThumbnailRecordParse(type, data, size, e.thumbnailWidth, e.thumbnailHeight, &px)) {
        if (WrenImage* image = WrenImageWrap(const_cast<void*>(px.pixels), px.width, px.height, px.width * 4)) {
            if (void* bitmap = WrenImageBitmapAt(image, px.width, px.height)) {
                request->reserved = 0;
                request->bitmap = uint32_t(reinterpret_cast<uintptr_t>(bitmap));
                made = 1;
            }
            WrenImageFree(image);
        }
    }
    if (data) RegFreeMem(data);
    return made;
}

void PeriodicTimerCreate(PeriodicTimer* timer) {
    if (!timer) return;
    timer->handle = CreateWaitableTimerA(nullptr, FALSE, nullptr);
    timer->period = 0;
}

void PeriodicTimerStart(PeriodicTimer* timer) {
    if (!timer || !timer->handle) return;
    LARGE_INTEGER due;
    due.QuadPart = -int64_t(timer->period) * 10000;  // relative, in 100 ns
    SetWaitableTimer(timer->handle, &due, timer->period, nullptr, nullptr, TRUE);
}

void PeriodicTimerCancel(PeriodicTimer* timer) {
    if (!timer || !timer->handle) return;
    CancelWaitableTimer(timer->handle);
    CloseHandle(timer->handle);
    timer->handle = nullptr;
}

int32_t PlayoutStepCount() { return g_steps; }

void PlayoutStepCallback(LAYOUT_REC* page, const EngineRect* drawn, void* context) {
    auto* c = static_cast<PlayoutStepContext*>(context);
    // The render's call before a layer's text draws nothing: not a step.
    if (!c || !page || !drawn) return;
    // The tick of the auto-reset timer (the wait resets it), at most two periods.
    if (c->timer && c->timer->handle && c->timer->period > 0)
        WaitForSingleObject(c->timer->handle, DWORD(c->timer->period) * 2);
    // Each step shows the whole frame on the program.
    if (WrenImage* frame = static_cast<WrenImage*>(LayoutGetFrameImage(page))) {
        const EngineRect whole = {0, 0, frame->width - 1, frame->height - 1};
        RevealStepRecord step{nullptr, 0, 1, 0};
        RevealStepOutput(page, &whole, &step);
    }
    ++g_steps;
}

void PlayoutRunTimedSteps(LAYOUT_REC* page, const CgTakeRequest* request) {
    if (!page) return;
    const int32_t output = request ? int32_t(request->channels) : 1;
    const int steps = PlayoutCountLayerElements(page, STEP_LAYER);
    if (steps <= 0) return;
    const int fps = PlayoutFramesPerSecond(CgSettings().scanMode);
    g_steps = 0;
    const int32_t period = PlayoutStepPeriod(page, steps, fps);
    PeriodicTimer timer{};
    PeriodicTimerCreate(&timer);
    timer.period = period;
    PeriodicTimerStart(&timer);
    PlayoutStepContext context{&timer, output};
    // The layer rendered into the frame image element by element, each a step.
    LayoutRenderToImage(page, STEP_LAYER, STEP_LAYER, PlayoutStepCallback, &context, 0);
    PeriodicTimerCancel(&timer);
}
