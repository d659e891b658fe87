// The region render's fault guard and the engine window's part of the render
// hooks: view refresh, the current page and the host window's command.
//
// The guard is a vectored exception handler: a recoverable fault on a thread
// inside a guarded call has its context moved to a landing routine, which
// jumps back into the guard; every other exception is passed on.
#include <windows.h>

#include "page_render.h"
#include "window/engine_state.h"
#include "window/engine/report.h"
#include "window/view/view_update.h"

namespace {

struct GuardFrame {
    void* jump[5];
    volatile int active;
};

thread_local GuardFrame* t_frame = nullptr;

[[noreturn]] void landing() { __builtin_longjmp(t_frame->jump, 1); }

LONG CALLBACK renderFaultHandler(EXCEPTION_POINTERS* e) {
    GuardFrame* f = t_frame;
    if (!f || !f->active || !LayoutRenderFaultFilter(uint32_t(e->ExceptionRecord->ExceptionCode)))
        return EXCEPTION_CONTINUE_SEARCH;
    f->active = 0;
    // Resume in the landing routine as if it had been called below the
    // faulting frame (16-byte alignment before the return address).
    CONTEXT* c = e->ContextRecord;
    DWORD64 sp = (c->Rsp - 512) & ~DWORD64(15);
    c->Rsp = sp - 8;
    c->Rip = reinterpret_cast<DWORD64>(&landing);
    return EXCEPTION_CONTINUE_EXECUTION;
}

__attribute__((noinline)) int guardedCall(void (*body)(void*), void* arg) {
    static PVOID handler = AddVectoredExceptionHandler(1, renderFaultHandler);
    (void)handler;
    GuardFrame frame{};
    GuardFrame* volatile previous = t_frame;
    t_frame = &frame;
    if (__builtin_setjmp(frame.jump)) {
        t_frame = previous;
        return 1;
    }
    frame.active = 1;
    body(arg);
    frame.active = 0;
    t_frame = previous;
    return 0;
}

void postHost(int command, intptr_t lParam) {
    if (HWND host = static_cast<HWND>(CgHostWindow())) PostMessageA(host, WM_COMMAND, WPARAM(command), LPARAM(lParam));
}

const bool g_installed = [] {
    RenderHooks& h = CgRenderHooks();
    h.guard = guardedCall;
    h.invalidatePageRect = ViewInvalidatePageRect;
    h.currentLayout = CgCurrentLayout;
    h.postHostCommand = postHost;
    return true;
}();

}  // namespace
