// Shared helpers of the frame grab, map and layers tests.
#include "grab_test_support.h"

#include <cstring>

#include "cg_engine.h"
#include "corvane_transfer.h"
#include "engine_harness.h"
#include "koval32.h"
#include "window/host/library_requests.h"

namespace grabtest {

namespace {

// A hook procedure gets no user data, so the tips are kept here and not in the recorder. The map
// is emptied when a recorder is made and can still be read after it is gone.
std::map<HWND, std::string> g_tips;

// Sees messages sent with SendMessage before the window procedure does; posted ones do not pass
// here. The text is copied at once, since the sender's pointer may not outlast the call.
LRESULT CALLBACK sentHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION) {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
        if (m->message == 0x40E && m->wParam == 0x1D0 && m->lParam)
            g_tips[m->hwnd] = reinterpret_cast<const char*>(m->lParam);
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

std::string g_caption;
std::function<void(HWND)> g_act;

void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
    HWND d = FindWindowA(nullptr, g_caption.c_str());
    if (!d || !IsWindowVisible(d)) return;
    // The timer is stopped and the action moved out before it runs, so a message loop inside act
    // cannot start it twice and act may itself call WhenDialogAppears.
    KillTimer(nullptr, id);
    auto act = std::move(g_act);
    g_act = nullptr;
    if (act) act(d);
}

Library g_library;

}  // namespace

TooltipRecorder::TooltipRecorder() {
    g_tips.clear();
    hook_ = SetWindowsHookExA(WH_CALLWNDPROC, sentHook, nullptr, GetCurrentThreadId());
}
TooltipRecorder::~TooltipRecorder() {
    if (hook_) UnhookWindowsHookEx(hook_);
}
std::map<HWND, std::string>& TooltipRecorder::tips() { return g_tips; }

void WhenDialogAppears(const char* caption, std::function<void(HWND)> act) {
    g_caption = caption;
    g_act = std::move(act);
    // Without a window the id given is ignored and the system picks one, which is why tick stops
    // the timer by the id it receives.
    SetTimer(nullptr, 0, 20, tick);
}

Library& HostLibraryState() { return g_library; }

int32_t HostLibraryCallback(void* call) {
    auto** block = static_cast<void**>(call);
    auto* r = static_cast<LibraryRequest*>(block[0]);
    auto* t = static_cast<ImageTargetRecord*>(block[1]);
    Library& l = g_library;
    ++l.calls;
    l.library = block[2] ? static_cast<const char*>(block[2]) : "";
    l.name.assign(r->name, strnlen(r->name, sizeof r->name));
    l.flags = r->flags;
    // The answer travels in the request; the return value is 0 either way. With a non-zero answer
    // neither name nor picture is delivered.
    r->result = l.result;
    if (l.result != 0) return 0;
    if (l.fillWholeName) {
        // All 260 bytes of the name and every reserved byte behind it.
        std::memset(r->name, 'N', sizeof r->name);
        std::memset(r->reserved, 'R', sizeof r->reserved);
    } else {
        std::snprintf(r->name, sizeof r->name, "%s", l.chosen.c_str());
    }
    if (t && t->rowAddress && t->rowSpan) {
        // Rows delivered into the page: row y in the colour plus y, never past the descriptor.
        auto* rows = static_cast<uint8_t*>(kvPointerOf(t->rowAddress));
        const auto* span = static_cast<const int32_t*>(kvPointerOf(t->rowSpan));
        for (int y = 0; rows && span && y < t->rows && y < span[1]; ++y)
            for (int x = 0; x < t->width; ++x) reinterpret_cast<uint32_t*>(rows + ptrdiff_t(y) * span[0])[x] = l.colour + uint32_t(y);
    }
    if (l.deliver && t && t->globalOut) {
        // The block is a head followed by the pixels, 8 * 4 = 32 bytes a row by default. Its
        // handle is left to whoever asked; nothing here frees it.
        const size_t bytes = CorvaneTransferBytes(l.width, l.height);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
        auto* head = static_cast<CorvaneTransferHead*>(GlobalLock(h));
        *head = CorvaneTransferHead{uint32_t(bytes), l.width, l.height, 32, l.width * 4};
        auto* px = reinterpret_cast<uint32_t*>(head + 1);
        for (int32_t i = 0; i < l.width * l.height; ++i) px[i] = l.colour;
        GlobalUnlock(h);
        *static_cast<HGLOBAL*>(kvPointerOf(t->globalOut)) = h;
    }
    return 0;
}

void InstallLibrary() {
    CgSetHostCallbacks(nullptr, 0, harness::HostNotify, harness::HostSnapshot, nullptr, harness::HostString, nullptr,
                       nullptr, HostLibraryCallback, nullptr, 0);
}

}  // namespace grabtest
