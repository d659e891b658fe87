// Drawing contexts, the display gamma, the two-dimensional copy and the page
// view's switches of window views.
#include <cstring>
#include <mutex>

#include "window_view_list.h"
#include "wrenmix_draw.h"
#include "wrenmix_surface.h"

namespace {

std::mutex g_gammaLock;
uint8_t g_gamma[3][256];
bool g_gammaOn = false;

}  // namespace

extern "C" {

// Calls nest: each on takes the display lock once and each off gives one back, so they must be
// paired. An off at depth 0 does nothing, which keeps the lock from being released more often than
// it was taken here.
void WrenWindowViewPaintMode(WrenWindowView* v, int32_t on) {
    if (!v) return;
    if (on) {
        WrenDisplayLock();
        ++v->painting;
    } else if (v->painting > 0) {
        // Lowered before the unlock, so the depth changes only while the display lock is held.
        --v->painting;
        WrenDisplayUnlock();
    }
}

void WrenWindowViewPointToPage(WrenWindowView* v, int32_t* x, int32_t* y) {
    if (v) wrenmix::WindowToPage(v, x, y);
}

int32_t WrenWindowViewScrollsItself(WrenWindowView*) { return 0; }
int32_t WrenWindowViewScrollMessage(WrenWindowView*, uint32_t, uintptr_t) { return 0; }

void WrenWindowViewEnable(WrenWindowView* v, int32_t on) {
    if (v) v->disabled = on ? 0 : 1;
}

WrenDrawContext* WrenDrawContextCreate(void) {
    auto* c = static_cast<WrenDrawContext*>(WrenAlloc(sizeof(WrenDrawContext)));
    if (c) c->kind = 4;
    return c;
}

void WrenDrawContextFree(WrenDrawContext* c) { WrenFree(c); }

// Only the pointer is swapped; the old one goes back to the caller, who can restore it later.
WrenImage* WrenDrawContextAttach(WrenDrawContext* c, WrenImage* image) {
    if (!c) return nullptr;
    WrenImage* old = c->source;
    c->source = image;
    return old;
}

WrenImage* WrenDrawContextSelect(WrenDrawContext* c, WrenImage* image) {
    if (!c) return nullptr;
    WrenImage* old = c->target;
    c->target = image;
    return old;
}

void WrenSetDisplayGamma(const uint8_t* tables) {
    std::lock_guard<std::mutex> g(g_gammaLock);
    // Off until proven needed: null tables leave it off, and so do tables that map every value to
    // itself. The first entry that differs from its index, such as 12 at index 10, turns it on.
    g_gammaOn = false;
    if (!tables) return;
    std::memcpy(g_gamma, tables, sizeof g_gamma);
    for (int c = 0; c < 3 && !g_gammaOn; ++c)
        for (int i = 0; i < 256; ++i)
            if (g_gamma[c][i] != i) {
                g_gammaOn = true;
                break;
            }
}

const uint8_t* WrenDisplayGamma(void) {
    std::lock_guard<std::mutex> g(g_gammaLock);
    return g_gammaOn ? &g_gamma[0][0] : nullptr;
}

// The pitches are signed byte steps, so a negative one walks a bottom-up image. memmove covers
// overlap within a row, while rows are copied strictly first to last.
void WrenCopy2D(void* destination, ptrdiff_t dp, const void* source, ptrdiff_t sp, size_t rowBytes, int32_t rows) {
    if (!destination || !source || rows <= 0 || !rowBytes) return;
    auto* d = static_cast<uint8_t*>(destination);
    auto* s = static_cast<const uint8_t*>(source);
    for (int32_t y = 0; y < rows; ++y, d += dp, s += sp) std::memmove(d, s, rowBytes);
}

}  // extern "C"
