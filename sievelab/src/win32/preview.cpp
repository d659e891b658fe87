// The filter preview: a child window showing a filter's result, computed on a
// worker thread whenever new parameters have settled.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "corvane_view.h"
#include "kuv_pointer.h"
#include "sievelab_internal.h"
#include "sievelab_preview.h"
#include "win32/preview_state.h"
#include "wrenmix.h"

namespace {

// New parameters during the pause start another one. With changes at 0 and 100 ms, the worker
// finds restart set at 128, waits again and begins the run at about 256.
constexpr DWORD kSettleMs = 128;
constexpr int kPaintBlock = 200;  // the copy to the window: the placeholders are smaller
enum : UINT { kGetAttribute = 0x410, kSetAttribute = 0x40E };


// Null before the preview is attached and after its window is destroyed.
FilterPreviewState* StateOf(HWND w) { return static_cast<FilterPreviewState*>(GetPropA(w, kPreviewStateProperty)); }

void ShowPreviewProgress(HWND progressWindow, int32_t done, int32_t total) {
    if (!progressWindow) return;
    // The product is formed in 64 bits so large counts do not overflow. 50 of 200 gives 50 * 127 /
    // 200 = 31; a total of 0 gives 0, which also serves to clear the display.
    const uint32_t amount = total ? uint32_t(std::clamp<int64_t>(int64_t(done) * 127 / total, 0, 127)) : 0;
    const auto attr = uint32_t(SendMessageA(progressWindow, kGetAttribute, 0x1F, 0));
    // Replaces the top byte and keeps the low 24 bits: 31 becomes 0x1F000000. At most 127 fits
    // without touching the highest bit.
    SendMessageA(progressWindow, kSetAttribute, 0x7F, LPARAM((attr & 0x00FFFFFFu) | amount << 24));
}

// Called by the running filter on the worker thread, so it posts and leaves the drawing to the
// window. progressReady is a gate: closed here, reopened once the window has shown the value, so a
// fast filter does not flood the queue.
void PreviewProgress(int32_t done, int32_t total, void* data) {
    auto* s = static_cast<FilterPreviewState*>(data);
    if (!s->progressWindow || s->restart.load() || !s->progressReady.load() || !s->running.load()) return;
    s->progressReady = 0;
    PostMessageA(s->window, PREVIEW_PROGRESS, WPARAM(done), LPARAM(total));
}

// Nonzero asks the filter to stop, either because newer parameters were set or because the preview
// is being destroyed.
int32_t PreviewAbortCheck(void* data) { return static_cast<FilterPreviewState*>(data)->restart.load(); }

void ReleaseParams(KUV* params) {
    if (params) GuardFilterCall(0, [&] { DeleteKUV(params); return 0; });
}

// Sleeps until parameters arrive, lets them settle, takes a private copy, runs the filter and
// posts the outcome. Window work is left to the window's thread. A failed wait ends the thread
// just as quit does.
DWORD WINAPI PreviewWorker(void* data) {
    auto* s = static_cast<FilterPreviewState*>(data);
    HANDLE waitFor[2] = {s->quit, s->workEvent};  // quit first: it wins when both are set
    for (;;) {
        if (WaitForMultipleObjects(2, waitFor, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return 0;
        // Cleared before the pause, so a value of 1 after it means that parameters arrived
        // meanwhile. Their event is then still set, and the next wait returns at once.
        s->restart = 0;
        // The pause ends early when the preview goes: its window waits for this thread.
        if (WaitForSingleObject(s->quit, kSettleMs) == WAIT_OBJECT_0) return 0;
        if (s->restart.load()) continue;  // new parameters in the pause: wait for them to settle
        KUV* clone = nullptr;
        uint32_t generation;
        // Parameters and generation are taken under one lock, so the number belongs to exactly the
        // values this run uses. The filter itself runs outside the lock, leaving the setters free
        // to proceed.
        EnterCriticalSection(&s->lock);
        if (s->paramSize > 0)
            std::memcpy(s->workerParams, s->pendingParams, size_t(s->paramSize));
        else if (s->params)
            clone = GuardFilterCall<KUV*>(nullptr, [&] { return s->params->clone(); });
        generation = s->generation;
        LeaveCriticalSection(&s->lock);
        PostMessageA(s->window, PREVIEW_STARTED, 0, 0);
        // A throw of the value library inside a run counts as a run without a result.
        int32_t r = 0;
        if (s->paramSize > 0)
            r = GuardFilterCall(0, [&] { return s->blockApply(s->output, s->source, s->workerParams, &s->progress); });
        else if (clone)
            r = GuardFilterCall(0, [&] { return s->objectApply(s->output, s->source, clone, &s->progress); });
        ReleaseParams(clone);
        if (r & FILTER_DONE) {
            // A copy, so that pointing target at the preview's output leaves the caller's run
            // unchanged.
            FilterImage finished = *s->run;
            finished.target = s->output;
            const bool ok = GuardFilterCall(false, [&] {
                FinishFilterResult(&finished, r);
                return true;
            });
            // The view draws work, so a result written to the caller's target has to be copied
            // there to be seen.
            if (s->output != s->work) WrenImageCopy(s->work, s->output);
            // Records the generation taken at the start, not the present one: if a run for 3 ends
            // after 4 was set, PREVIEW_ISCOMPLETE compares 3 with 4 and answers 0.
            if (ok) s->finishedGeneration = generation;
            PostMessageA(s->window, PREVIEW_RESULT, 0, 0);
        }
        PostMessageA(s->window, PREVIEW_ENDED, 0, 0);
    }
}

// Also takes a half-built state from a failed Attach, hence the test on each handle. The thread
// has to end before anything it uses is freed.
void DestroyState(FilterPreviewState* s) {
    if (!s) return;
    if (s->quit && s->thread) {
        SetEvent(s->quit);
        s->restart = 1;  // a running filter that polls stops
        // The worker posts its messages instead of sending them, so it does not wait on the window
        // while the window waits here. The wait lasts as long as a running filter takes to return.
        WaitForSingleObject(s->thread, INFINITE);
    }
    if (s->thread) CloseHandle(s->thread);
    WrenImageFree(s->work);
    CorvaneViewDestroy(s->view);
    if (s->quit) CloseHandle(s->quit);
    if (s->workEvent) CloseHandle(s->workEvent);
    // pendingParams is the second half of this same block, so one free covers both.
    std::free(s->workerParams);
    ReleaseParams(s->params);
    if (s->lockReady) DeleteCriticalSection(&s->lock);
    delete s;
}

// Keeps only the last of the messages of this kind queued for the window.
bool TakeLatest(HWND w, UINT message, MSG* latest) {
    // latest is written only when a message was found; on false the caller keeps the values it
    // already has.
    bool any = false;
    MSG m;
    while (PeekMessageA(&m, w, message, message, PM_REMOVE)) {
        if (m.message == WM_QUIT) {  // handed out whatever the range: kept for the owning loop
            PostQuitMessage(int(m.wParam));
            break;
        }
        *latest = m;
        any = true;
    }
    return any;
}

// Draws background, image and frame into a memory bitmap and copies it over in one step, which
// avoids flicker. Sizes are raised to at least 1 so an empty client area still gives a valid
// bitmap.
void Paint(FilterPreviewState* s, HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client{};
    GetClientRect(w, &client);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = mem ? CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)) : nullptr;
    if (mem && bm) {
        HGDIOBJ oldBitmap = SelectObject(mem, bm);
        // Asks the parent for its static-control brush so that the background matches the dialog;
        // white is used when it returns none.
        auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(w), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(w)));
        HGDIOBJ oldPen = SelectObject(mem, GetStockObject(NULL_PEN));
        HGDIOBJ oldBrush = SelectObject(mem, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(WHITE_BRUSH));
        // With a null pen Rectangle fills one pixel less on the right and bottom, hence the + 1.
        Rectangle(mem, 0, 0, client.right + 1, client.bottom + 1);
        CorvaneViewDraw(s->view, mem);
        int32_t r[4] = {};
        CorvaneViewImageRect(s->view, r);
        SelectObject(mem, GetStockObject(BLACK_PEN));
        SelectObject(mem, GetStockObject(NULL_BRUSH));
        // Clamped to the client area, so a zoomed image that reaches beyond it still shows a frame
        // at the edge.
        Rectangle(mem, std::max(r[0], 0), std::max(r[1], 0), std::min<int32_t>(r[2], client.right),
                  std::min<int32_t>(r[3], client.bottom));
        BitBlt(dc, 0, 0, kPaintBlock, kPaintBlock, mem, 0, 0, SRCCOPY);
        // The original objects go back first, because a bitmap still selected into a device
        // context cannot be deleted.
        SelectObject(mem, oldBrush);
        SelectObject(mem, oldPen);
        SelectObject(mem, oldBitmap);
    }
    if (bm) DeleteObject(bm);
    if (mem) DeleteDC(mem);
    EndPaint(w, &ps);
}

void Repaint(HWND w) { RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

LRESULT CALLBACK PreviewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    FilterPreviewState* s = StateOf(w);
    if (!s) return DefWindowProcA(w, m, wp, lp);
    switch (m) {
    case PREVIEW_RESULT: {
        MSG later;
        // The message carries no data and the pixels are in work, so queued duplicates are dropped
        // and one refresh serves them all.
        TakeLatest(w, PREVIEW_RESULT, &later);
        CorvaneViewRefresh(s->view);
        if (s->result) GuardFilterCall(0, [&] { s->result(s->work, s->resultData); return 0; });
        Repaint(w);
        return 1;
    }
    case PREVIEW_STARTED:
        // Set on the window's thread, so progress reports made before this message is handled are
        // discarded.
        s->running = 1;
        s->progressReady = 1;
        ShowPreviewProgress(s->progressWindow, 0, 0);
        return 1;
    case PREVIEW_PROGRESS: {
        MSG later;
        // Older reports are skipped: the newest queued one replaces the values of the message in
        // hand.
        if (TakeLatest(w, PREVIEW_PROGRESS, &later)) {
            wp = later.wParam;
            lp = later.lParam;
        }
        ShowPreviewProgress(s->progressWindow, int32_t(wp), int32_t(lp));
        s->progressReady = 1;
        return 1;
    }
    case PREVIEW_ENDED:
        ShowPreviewProgress(s->progressWindow, 0, 0);
        s->running = 0;
        s->progressReady = 0;
        return 1;
    case PREVIEW_ISCOMPLETE: {
        // Only a result finished for the parameters now set counts; before the
        // first run, in the settling pause or during a run the output holds the
        // source's copy or an older result.
        EnterCriticalSection(&s->lock);
        const uint32_t now = s->generation;
        LeaveCriticalSection(&s->lock);
        return now != 0 && s->finishedGeneration.load() == now ? 1 : 0;
    }
    case PREVIEW_COPYRESULT: {
        auto* image = reinterpret_cast<WrenImage*>(lp);
        if (!image) return 0;
        // The caller's image already is the output, so there is nothing to copy.
        if (image == s->output) return 1;
        return WrenImageCopy(image, s->output) ? 1 : 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Capture keeps the moves coming when the pointer leaves the window during a drag.
        SetCapture(w);
        s->dragging = true;
        return 1;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (GetCapture() == w) ReleaseCapture();
        s->dragging = false;
        return 1;
    case WM_MOUSEMOVE: {
        // The cast keeps the sign, as captured coordinates can lie left of or above the window:
        // 0xFFFB becomes -5.
        const int32_t x = int16_t(LOWORD(lp)), y = int16_t(HIWORD(lp));
        if (s->dragging) {
            // Pans against the pointer's movement: from x = 10 to 14 passes -4. The last position
            // is updated without a drag too, so the first step of a drag does not jump.
            CorvaneViewPan(s->view, s->lastX - x, s->lastY - y);
            Repaint(w);
        }
        s->lastX = x;
        s->lastY = y;
        return 1;
    }
    case WM_LBUTTONDBLCLK:
        // A negative key state means Alt is held down.
        if (GetKeyState(VK_MENU) < 0)
            CorvaneViewZoomOut(s->view);
        else
            CorvaneViewZoomIn(s->view);
        Repaint(w);
        return 1;
    case WM_RBUTTONDBLCLK:
        CorvaneViewZoomOut(s->view);
        Repaint(w);
        return 1;
    case WM_PAINT:
        Paint(s, w);
        return 1;
    case WM_DESTROY:
        // Removed before the state is freed, so messages that follow during destruction find no
        // state and go to the default procedure.
        RemovePropA(w, kPreviewStateProperty);
        DestroyState(s);
        return 1;
    default:
        return DefWindowProcA(w, m, wp, lp);
    }
}

// Builds the whole state before touching the window procedure, so a failure returns -1 with the
// old procedure in place. A positive paramSize selects the block form, 0 the object form.
int32_t Attach(HWND window, FilterImage* run, PreviewKuvApplyFunc objectApply, PreviewBlockApplyFunc blockApply,
               int32_t paramSize, HWND progressWindow, PreviewResultFunc result, void* resultData) {
    if (!window || !run || !run->source || paramSize < 0) return -1;
    auto* s = new (std::nothrow) FilterPreviewState;
    if (!s) return -1;
    s->window = window;
    s->run = run;
    s->source = run->source;
    s->result = result;
    s->resultData = resultData;
    s->progress.userData = s;
    s->progress.reportProgress = PreviewProgress;
    s->progress.shouldStop = PreviewAbortCheck;
    if (progressWindow) {
        s->progressWindow = progressWindow;
        ShowWindow(progressWindow, SW_SHOW);
    }
    // Manual reset: once set it stays set, so whichever wait the worker reaches next sees it. The
    // work event resets itself, and several settings before the worker wakes merge into one.
    s->quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    s->workEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    InitializeCriticalSection(&s->lock);
    s->lockReady = true;
    bool ok = s->quit && s->workEvent;
    if (ok && paramSize > 0) {
        s->blockApply = blockApply;
        s->paramSize = paramSize;
        // One zeroed block in two halves: with a paramSize of 24 it has 48 bytes, the worker's
        // copy at 0 and the pending one at 24.
        s->workerParams = static_cast<uint8_t*>(std::calloc(2, size_t(paramSize)));
        s->pendingParams = s->workerParams ? s->workerParams + paramSize : nullptr;
        ok = s->workerParams != nullptr;
    } else if (ok) {
        s->objectApply = objectApply;
        // A placeholder until SetPreviewKuvParams supplies the first real object.
        s->params = GuardFilterCall<KUV*>(nullptr, [] { return static_cast<KUV*>(CreateKUVInt(0)); });
    }
    if (ok) {
        s->work = WrenImageCreate(s->source->width, s->source->height, 1);
        ok = s->work && WrenImageCopy(s->work, s->source);
    }
    if (ok) {
        s->view = CorvaneViewCreate(s->work);
        ok = s->view != nullptr;
    }
    if (!ok) {
        DestroyState(s);
        return -1;
    }
    CorvaneViewAttach(s->view, window);
    CorvaneViewSetCheckerboard(s->view, 0);
    CorvaneViewSetSmoothing(s->view, 0);
    RECT rc{};
    GetClientRect(window, &rc);
    // Fits the longer side: a 400 by 200 source in a 180 by 180 window gets 180 / 400 = 0.45 and
    // shows as 180 by 90.
    const double fit = s->source->width > s->source->height ? double(rc.right) / s->source->width
                                                            : double(rc.bottom) / s->source->height;
    CorvaneViewSetZoom(s->view, fit);
    s->output = s->work;
    if (run->target) {
        WrenImageCopy(run->target, s->work);
        s->output = run->target;
    }
    // Without a worker the preview still shows the source; it never computes.
    s->thread = CreateThread(nullptr, 0, PreviewWorker, s, CREATE_SUSPENDED, nullptr);
    if (s->thread) {
        // The thread was created suspended so that the lower priority applies from its first
        // instruction.
        SetThreadPriority(s->thread, THREAD_PRIORITY_BELOW_NORMAL);
        ResumeThread(s->thread);
    }
    s->attached = true;
    // The property goes in before the procedure is swapped, because PreviewWndProc looks the state
    // up on each message.
    SetPropA(window, kPreviewStateProperty, s);
    SetWindowLongPtrA(window, GWLP_WNDPROC, LONG_PTR(PreviewWndProc));
    return 0;
}

}  // namespace

extern "C" {

int32_t AttachPreview(HWND window, FilterImage* run, PreviewBlockApplyFunc apply, int32_t paramSize,
                      HWND progressWindow, PreviewResultFunc result, void* resultData) {
    return Attach(window, run, nullptr, apply, paramSize, progressWindow, result, resultData);
}

int32_t AttachKuvPreview(HWND window, FilterImage* run, PreviewKuvApplyFunc apply, HWND progressWindow,
                         PreviewResultFunc result, void* resultData) {
    return Attach(window, run, apply, nullptr, 0, progressWindow, result, resultData);
}

// Copies the caller's block, which may be reused on return. A preview attached in the object form
// ignores the call.
void SetPreviewParams(HWND window, const void* params) {
    FilterPreviewState* s = window ? StateOf(window) : nullptr;
    if (!s || s->paramSize == 0 || !params) return;
    EnterCriticalSection(&s->lock);
    std::memcpy(s->pendingParams, params, size_t(s->paramSize));
    s->restart = 1;
    s->progressReady = 0;
    ++s->generation;
    LeaveCriticalSection(&s->lock);
    // Signalled after the new values are in place and the lock is free, so the worker does not
    // wake just to wait for it.
    SetEvent(s->workEvent);
}

void SetPreviewKuvParams(HWND window, KUV* params) {
    FilterPreviewState* s = window ? StateOf(window) : nullptr;
    if (!s || s->paramSize != 0 || !params) return;
    // The caller keeps its object; the preview works on a clone of its own.
    KUV* clone = GuardFilterCall<KUV*>(nullptr, [&] { return params->clone(); });
    // A failed clone leaves the previous parameters and any current run undisturbed.
    if (!clone) return;
    EnterCriticalSection(&s->lock);
    KUV* old = s->params;
    s->params = clone;
    s->restart = 1;
    s->progressReady = 0;
    ++s->generation;
    LeaveCriticalSection(&s->lock);
    // The old object can go once it is swapped out, since the worker clones it under the lock and
    // keeps no pointer to it.
    ReleaseParams(old);
    SetEvent(s->workEvent);
}

}  // extern "C"
