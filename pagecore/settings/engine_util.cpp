// Engine utilities: memory over the utility library, the message seam, engine
// switches, font-code helpers, paths, geometry and page defaults.
#include "engine_util.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "layout_runtime.h"
#include "wrenmix.h"

namespace {
// Wraps the utility library's memory calls with a running byte total, a count of live blocks and a
// settable size from which allocation fails, and keeps the engine's process-wide handlers,
// switches and font hooks. The helpers for font codes, paths, rectangles and page defaults hold no
// state of their own. Blocks counted by CgMemAlloc or CgMemRealloc must go back through CgMemFree,
// or the live count drifts. The counters are atomic, while the handlers and switches are plain
// globals without a lock.
std::atomic<uint32_t> g_memTotal{0};
std::atomic<int64_t> g_memLive{0};
std::atomic<size_t> g_failAtLeast{0};
EngineMessageHandler g_messageHandler = nullptr;
EngineBeepHandler g_beepHandler = nullptr;
EngineSwitches g_switches{0, 0, 0, 0};  // the style link comes on with a host start
}  // namespace

void* CgMemAlloc(size_t size) {
    // The request is added before the limit test and the library call, so refused requests count
    // too. The total does not fall on a free, leaves out reallocations and wraps at 32 bits.
    g_memTotal += uint32_t(size);
    size_t limit = g_failAtLeast;
    // A limit of 0 switches the test off. With a limit of 1000, a request for 1000 bytes fails and
    // one for 999 goes on to the library.
    if (limit && size >= limit) return nullptr;
    void* block = WrenAlloc(size);
    if (block) ++g_memLive;
    return block;
}
void CgMemFree(void* block) {
    if (block) --g_memLive;
    WrenFree(block);
}
void* CgMemRealloc(void* block, size_t size) {
    void* moved = WrenRealloc(block, size);
    // Only a null block that comes back non-null is a new allocation; resizing an existing block
    // leaves the live count as it was.
    if (!block && moved) ++g_memLive;
    return moved;
}
void CgMemCopy(void* d, const void* s, size_t count) { WrenCopy(d, s, count); }
// The library takes the value before the count, the reverse of this signature, so the arguments
// change places.
void CgMemFill(void* d, size_t count, int value) { WrenFill(d, value, count); }
void CgMemFill32(void* d, size_t count, uint32_t value) { WrenFill32(d, value, count); }
void CgMemExchange(void* a, void* b, size_t count) { WrenSwap(a, b, count); }
uint32_t CgMemTotal() { return g_memTotal; }
int64_t CgMemLiveBlocks() { return g_memLive; }
void CgMemFailAtLeast(size_t bytes) { g_failAtLeast = bytes; }

// Returns the handler it replaces so that a caller can put it back later; null silences messages.
EngineMessageHandler CgSetMessageHandler(EngineMessageHandler handler) {
    EngineMessageHandler old = g_messageHandler;
    g_messageHandler = handler;
    return old;
}
void CgShowEngineMessage(int id, const char* text, const char* caption, int owner) {
    if (g_messageHandler) g_messageHandler(id, text, caption, owner);
}
void CgSetBeepHandler(EngineBeepHandler handler) { g_beepHandler = handler; }
void CgBeep() {
    if (g_beepHandler) g_beepHandler();
}

EngineSwitches& CgSwitches() { return g_switches; }
int CgIsDbcsMode() { return g_switches.dbcsMode; }

// With the top bit set, bits 11 to 14 are forced on, so 0x8123 becomes 0xF923. Other codes pass
// unchanged.
int16_t FontCodeNormalize(int16_t code) {
    uint16_t c = uint16_t(code);
    if (c & 0x8000u) c |= 0x7800u;
    return int16_t(c);
}

// When both codes have the top bit, bits 11 to 14 survive only where both have them: 0xF805
// combined with 0x8803 gives 0x8805. Otherwise the first code is returned as it is.
int16_t FontCodeCombine(int16_t code, int16_t other) {
    uint16_t a = uint16_t(code), b = uint16_t(other);
    if (!(a & 0x8000u) || !(b & 0x8000u)) return code;
    const uint16_t bits = 0x7800u;
    return int16_t((a & ~bits) | (a & b & bits));
}

// The result points into the path and leaves out the dot. A dot before the last backslash belongs
// to a folder and is ignored; without a usable dot the whole path is returned.
const char* PathGetExtension(const char* path) {
    if (!path) return "";
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    return dot && (!slash || dot > slash) ? dot + 1 : path;
}

// The extension must bring its own dot: "a.txt" with ".bak" gives "a.bak". The buffer must have
// room for the longer result, since no size is passed.
void PathReplaceExtension(char* path, const char* extension) {
    if (!path || !extension) return;
    char* dot = std::strrchr(path, '.');
    char* slash = std::strrchr(path, '\\');
    if (dot && (!slash || dot > slash)) *dot = 0;
    std::strcat(path, extension);
}

char* PathReplaceFileName(char* path, const char* newName, char* oldNameOut) {
    if (!path) return oldNameOut;
    char* slash = std::strrchr(path, '\\');
    char* name = slash ? slash + 1 : path;
    // The old name has to be copied out before the next step overwrites it in place.
    if (oldNameOut) std::strcpy(oldNameOut, name);
    if (newName) std::strcpy(name, newName);
    return oldNameOut;
}

char* ConfigSettingsFilePathFrom(const char* moduleFileName, char* buffer, size_t size) {
    if (!buffer || size == 0) return buffer;
    // The buffer is emptied first, so each failure below leaves an empty string. The module name
    // must therefore not lie in the same buffer.
    buffer[0] = 0;
    if (!moduleFileName) return buffer;
    const char* slash = std::strrchr(moduleFileName, '\\');
    size_t dir = slash ? size_t(slash - moduleFileName + 1) : 0;
    const char* name = "velmor.ini";
    // The folder part includes its backslash: for "C:\app\x.exe" it is 7 bytes, so 7 + 10 + 1 = 18
    // bytes are needed.
    if (dir + std::strlen(name) + 1 > size) return buffer;
    std::memcpy(buffer, moduleFileName, dir);
    std::strcpy(buffer + dir, name);
    return buffer;
}

// All four edges count as inside, and a null rectangle contains nothing.
int RectContainsPoint(int32_t x, int32_t y, const EngineRect* r) {
    return r && r->left <= x && x <= r->right && r->top <= y && y <= r->bottom;
}

// Returns 0 and leaves the caller's rectangle untouched when nothing of it is visible; the four
// values are written only on success.
int ViewClipToVisible(LAYOUT_REC* page, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    if (!page || !x || !y || !w || !h) return 0;
    int32_t ox = 0, oy = 0;
    if (LayoutWorkBlock* wb = LayoutGetWorkBlock(page)) {
        ox = wb->renderOrigin[0];
        oy = wb->renderOrigin[1];
    }
    int32_t vw = page->pXPIXELS, vh = page->pYLINES;
    // A frame image, when the page has one, overrides the page's own pixel size.
    if (auto* im = static_cast<WrenImage*>(LayoutGetFrameImage(page))) {
        vw = im->width;
        vh = im->height;
    }
    // In 64 bits: rectangles from callers may lie anywhere in the 32-bit range.
    const int64_t right = int64_t(ox) + vw - 1, bottom = int64_t(oy) + vh - 1;
    if (*w <= 0 || *h <= 0) return 0;
    int64_t l = *x, t = *y, r = int64_t(*x) + *w - 1, b = int64_t(*y) + *h - 1;
    if (l > right || t > bottom || r < ox || b < oy) return 0;
    // With origin 0 and a width of 640, x = -10 and w = 30 span -10 to 19 and are cut to 0 to 19,
    // giving x = 0 and w = 20.
    l = std::max<int64_t>(l, ox);
    t = std::max<int64_t>(t, oy);
    r = std::min(r, right);
    b = std::min(b, bottom);
    *x = int32_t(l);
    *y = int32_t(t);
    *w = int32_t(r - l + 1);
    *h = int32_t(b - t + 1);
    return 1;
}

void LayoutInitDefaultTE(LAYOUT_REC* page, TE_RECORD* te) {
    if (!te) return;
    std::memset(te, 0, sizeof *te);
    te->txFont = 1;
    te->txWidth = int16_t(page ? page->pixelAspect * 40 : 40);
    te->txHeight = 40;
    te->txLeading = 8;
    te->txShdwDir = uint8_t((te->txShdwDir & ~7) | 7);
    te->txBase = 120;
}

void LayoutSetTabStop(LAYOUT_REC* page, int index, int position, int justification) {
    if (!page || index < 0 || index > 15) return;
    page->tabPos[index] = int16_t(position);
    page->tabJust[index] = int16_t(justification);
}

void LayoutSetDefaultTabStops(LAYOUT_REC* page) {
    // A width of 640 gives stops at 60, 160, 320, 480 and 580, with the other eleven at 640. The
    // right-hand stops subtract the same quotients the left-hand ones add, so rounding keeps the
    // two sides symmetric.
    int W = page->pXPIXELS;
    LayoutSetTabStop(page, 0, W / 32 + W / 16, 0);
    LayoutSetTabStop(page, 1, W / 4, 0);
    LayoutSetTabStop(page, 2, W / 2, 1);
    LayoutSetTabStop(page, 3, W - W / 4, 2);
    LayoutSetTabStop(page, 4, W - W / 16 - W / 32, 2);
    for (int i = 5; i < 16; ++i) LayoutSetTabStop(page, i, W, 2);
}

EngineFontHooks& CgFontHooks() {
    static EngineFontHooks hooks{};
    return hooks;
}
