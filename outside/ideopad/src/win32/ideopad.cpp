// The input method layer over IMM32, with scripted compositions for tests.
#include "ideopad.h"

#include <windows.h>
#include <imm.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Answers input-method calls for a window from its entry in g_scripts when there is one, and
// otherwise from the window's IMM32 context. Text from either source goes through copyOut, which
// fits it to the caller's buffer. g_lock covers the map lookups and is let go before a message is
// sent or IMM32 is called. Placing the candidate window does not consult the scripts.
struct Script {
    std::string text;
    int open = 0;
};
std::mutex g_lock;
std::map<HWND, Script> g_scripts;
int g_lastOpen = 0;  // the state without an input context

// GetFocus can itself return null, so callers still test the handle before asking for a context.
HWND target(void* window) { return window ? static_cast<HWND>(window) : GetFocus(); }

// At most 255 bytes of text, cut before a lead byte that would lose its trail byte.
int32_t copyOut(const char* text, int length, char* buffer) {
    int n = 0;
    while (n < length && n < IDEO_BUFFER_BYTES - 1) {
        // A lead byte that ends the input has no partner and counts as one byte. With 254 single
        // bytes and then a pair, n stops at 254, since 254 + 2 exceeds 255.
        const int step = IsDBCSLeadByte(BYTE(text[n])) && n + 1 < length ? 2 : 1;
        if (n + step > IDEO_BUFFER_BYTES - 1) break;
        n += step;
    }
    std::memcpy(buffer, text, size_t(n));
    buffer[n] = 0;
    return n;
}

}  // namespace

extern "C" {

int32_t IdeoGetComposition(uintptr_t, intptr_t lParam, void* window, char* buffer) {
    if (!buffer) return 0;
    buffer[0] = 0;
    const DWORD which = (lParam & IDEO_RESULT_STRING) ? GCS_RESULTSTR : (lParam & IDEO_COMPOSITION_STRING) ? GCS_COMPSTR : 0;
    if (!which) return 0;
    HWND w = static_cast<HWND>(window);
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_scripts.find(w);
        // The copy is made under the lock because the text belongs to the map entry, which another
        // call may replace. Either bit yields the same scripted text.
        if (it != g_scripts.end()) return copyOut(it->second.text.data(), int(it->second.text.size()), buffer);
    }
    HIMC ctx = w ? ImmGetContext(w) : nullptr;
    if (!ctx) return 0;
    char bytes[1024];
    LONG got = ImmGetCompositionStringA(ctx, which, bytes, sizeof bytes);
    ImmReleaseContext(w, ctx);
    // IMM32 reports errors as negative values, so this covers both failure and an empty string.
    if (got <= 0) return 0;
    return copyOut(bytes, int(got > LONG(sizeof bytes) ? LONG(sizeof bytes) : got), buffer);
}

int32_t IdeoPlaceCandidates(uintptr_t, intptr_t, void* window, int32_t x, int32_t y) {
    HWND w = static_cast<HWND>(window);
    HIMC ctx = w ? ImmGetContext(w) : nullptr;
    if (!ctx) return 1;
    CANDIDATEFORM cand{};
    cand.dwIndex = 0;
    cand.dwStyle = CFS_CANDIDATEPOS;
    cand.ptCurrentPos = POINT{x, y};
    ImmSetCandidateWindow(ctx, &cand);
    COMPOSITIONFORM comp{};
    comp.dwStyle = CFS_POINT;
    comp.ptCurrentPos = POINT{x, y};
    ImmSetCompositionWindow(ctx, &comp);
    ImmReleaseContext(w, ctx);
    return 1;
}

int32_t IdeoIsOpen(void* window) {
    HWND w = target(window);
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_scripts.find(w);
        if (it != g_scripts.end()) return it->second.open;
    }
    HIMC ctx = w ? ImmGetContext(w) : nullptr;
    if (!ctx) return g_lastOpen;
    const int open = ImmGetOpenStatus(ctx) ? 1 : 0;
    ImmReleaseContext(w, ctx);
    return open;
}

int32_t IdeoSetOpen(void* window, int32_t open) {
    HWND w = target(window);
    // Must run before the lock is taken: IdeoIsOpen locks g_lock itself, and std::mutex is not
    // recursive.
    const int previous = IdeoIsOpen(w);
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_scripts.find(w);
        if (it != g_scripts.end()) {
            it->second.open = open ? 1 : 0;
            return previous;
        }
    }
    HIMC ctx = w ? ImmGetContext(w) : nullptr;
    if (!ctx) {
        g_lastOpen = open ? 1 : 0;
        return previous;
    }
    ImmSetOpenStatus(ctx, open ? TRUE : FALSE);
    ImmReleaseContext(w, ctx);
    return previous;
}

int32_t IdeoScriptComposition(void* window, const char* text, uint32_t bits) {
    HWND w = static_cast<HWND>(window);
    if (!w) return 0;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // A first script creates the entry with open at 0; a later one replaces the text and keeps
        // the open state.
        Script& s = g_scripts[w];
        s.text = text ? text : "";
    }
    // Sent after the lock is released, since the window procedure may call IdeoGetComposition,
    // which takes g_lock.
    SendMessageA(w, WM_IME_COMPOSITION, 0, LPARAM(bits));
    return 1;
}

void IdeoClearScript() {
    std::lock_guard<std::mutex> g(g_lock);
    g_scripts.clear();
}

}  // extern "C"
