// The host side of the effect plug-in interface. Everything a plug-in hands to
// a service (rectangles, coordinates, sizes, definitions) is checked against
// the worlds and records it names before a pixel or byte is touched.
#include "plugin_host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wrenmix.h"

namespace {

// The state of the one plug-in run that can exist at a time. PluginHostGlobalStart fills it,
// PluginHostParamsSetup adds the parameters, PluginHostSend passes commands on and
// PluginHostGlobalEnd clears it. The three records and the parameter copies are owned here and
// freed by FreeHostRecords; the other pointers are borrowed and outlast a run, except entry, which
// is reset with the records.
struct HostState {
    PluginEntryFunc entry = nullptr;
    PluginInputRecord* input = nullptr;
    PluginOutputRecord* output = nullptr;
    PluginUtilityTable* utility = nullptr;
    // True only while the plug-in handles PLUGIN_PARAMS_SETUP; AddParam refuses definitions at
    // other times.
    bool inSetup = false;
    std::vector<PluginParamDef*> params;
    void* window = nullptr;  // the word that platform data points at
    FilterProgress* progress = nullptr;
    const PluginProgressWindowOps* windowOps = nullptr;
    void* progressWindow = nullptr;
};

// The services ignore the context pointer they are given and work on this object. Nothing here
// locks it, so a run and its callbacks must stay on one thread.
HostState host;

// Stands in table places that offer no service, so that a plug-in calling them gets 0 instead of
// jumping through a null pointer.
int32_t Idle() { return 0; }

// A plug-in leaves its data handles in the output record and looks for them in the input record at
// the next command. Null handles are passed over, so a command that sets none does not wipe those
// of an earlier one.
void CopyHandles() {
    if (!host.input || !host.output) return;
    if (host.output->globalData) host.input->globalData = host.output->globalData;
    if (host.output->sequenceData) host.input->sequenceData = host.output->sequenceData;
    if (host.output->frameData) host.input->frameData = host.output->frameData;
}

// ---- interaction table ----

int32_t AddParam(void*, int32_t, const PluginParamDef* def) {
    // The limit includes the input layer that PluginHostParamsSetup puts first. A refused
    // definition also answers 0, so the plug-in is not told.
    if (!host.inSetup || !def || host.params.size() >= PLUGIN_MAX_PARAMS) return 0;
    auto* copy = static_cast<PluginParamDef*>(std::malloc(sizeof(PluginParamDef)));
    if (!copy) return 0;
    // The record is copied whole because the plug-in's own may be gone once the call returns; the
    // copy lives until the list is freed.
    std::memcpy(copy, def, sizeof *copy);
    host.params.push_back(copy);
    return 0;
}

// The caller's progress record comes first, and the progress window is asked only when that record
// has no shouldStop. With neither, the run goes on.
int32_t ShouldStop(void*) {
    if (host.progress && host.progress->shouldStop) return host.progress->shouldStop(host.progress->userData);
    if (host.progressWindow && host.windowOps) return host.windowOps->cancelled(host.progressWindow) ? 1 : 0;
    return 0;
}

int32_t Progress(void*, int32_t current, int32_t total) {
    if (host.progress && host.progress->reportProgress) {
        host.progress->reportProgress(current, total, host.progress->userData);
        return 0;
    }
    if (host.progressWindow && host.windowOps) {
        // A total of 0 cannot be turned into a percentage, so here the call serves as a question
        // whether to stop.
        if (total == 0) return ShouldStop(nullptr);
        // Widened before multiplying, since current * 100 leaves 32 bits from about 21.5 million
        // on. 50 of 200 gives 25.
        host.windowOps->setPosition(host.progressWindow, int32_t(int64_t(current) * 100 / total));
    }
    return 0;
}

// ---- pixel areas ----

struct Area {
    int32_t left, top, right, bottom;  // right and bottom exclusive
    bool empty() const { return left >= right || top >= bottom; }
};

// The gate before any use of Row: rows must hold all their pixels, which also rules out a negative
// rowBytes.
bool Usable(const PluginWorld* w) { return w && w->pixels && w->width > 0 && w->height > 0 && w->rowBytes >= 4 * w->width; }

Area WholeOf(const PluginWorld* w) { return {0, 0, w->width, w->height}; }

// Narrows a to the rectangle (negative or inverted rectangles give nothing).
Area Narrow(Area a, const PluginRect* r) {
    // No rectangle means no limit. Each side can only move inward, so the result stays inside a
    // whatever r holds: 0..100 narrowed by -5..40 gives 0..40. It may come out inverted, which is
    // why callers test empty().
    if (!r) return a;
    if (r->left > a.left) a.left = r->left;
    if (r->top > a.top) a.top = r->top;
    if (r->right < a.right) a.right = r->right;
    if (r->bottom < a.bottom) a.bottom = r->bottom;
    return a;
}

// Both worlds are aligned at their top left corner, so a coordinate in this area exists in both.
Area Common(const PluginWorld* a, const PluginWorld* b) {
    return {0, 0, a->width < b->width ? a->width : b->width, a->height < b->height ? a->height : b->height};
}

uint32_t* Row(const PluginWorld* w, int32_t y) {
    return reinterpret_cast<uint32_t*>(w->pixels + ptrdiff_t(y) * w->rowBytes);
}

// ---- utility table ----

int32_t Sample(void*, int32_t x, int32_t y, const PluginSampling* sampling, uint32_t* out) {
    if (!sampling || !out || !Usable(sampling->source)) return 0;
    const PluginWorld* w = sampling->source;
    // Coordinates have 16 fraction bits, and the division cuts toward zero: 98304 (1.5) reads
    // pixel 1 and -32768 (-0.5) reads pixel 0. No neighbours are mixed in.
    int32_t px = x / 65536, py = y / 65536;
    // One wrap only: at width 100, 130 becomes 30, while 250 becomes 150 and then ends at 99.
    if (px >= w->width) px -= w->width;
    if (py >= w->height) py -= w->height;
    // Below 0 or still outside after one wrap: the nearest edge.
    px = px < 0 ? 0 : px >= w->width ? w->width - 1 : px;
    py = py < 0 ? 0 : py >= w->height ? w->height - 1 : py;
    *out = Row(w, py)[px];
    return 0;
}

int32_t Blend(void*, const PluginWorld* first, const PluginWorld* second, int32_t ratio, PluginWorld* dest) {
    if (!Usable(first) || !Usable(second) || !Usable(dest)) return 0;
    // 65536 stands for 1, so 32768 mixes evenly. The limits matter because PluginBlendPixel
    // converts its weights to unsigned and needs t within 0..1.
    double t = ratio / 65536.0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    Area a = Common(first, second);
    a = Narrow(a, nullptr);
    if (dest->width < a.right) a.right = dest->width;
    if (dest->height < a.bottom) a.bottom = dest->height;
    for (int32_t y = a.top; y < a.bottom; ++y) {
        const uint32_t *p = Row(first, y), *q = Row(second, y);
        uint32_t* d = Row(dest, y);
        for (int32_t x = a.left; x < a.right; ++x) d[x] = PluginBlendPixel(p[x], q[x], t);
    }
    return 0;
}

// Both rectangles narrow one shared area, and each pixel lands at the coordinates it came from;
// destRect limits the copy but does not move it.
int32_t Copy(void*, const PluginWorld* source, PluginWorld* dest, const PluginRect* sourceRect,
             const PluginRect* destRect) {
    if (!Usable(source) || !Usable(dest)) return 0;
    Area a = Narrow(Common(source, dest), sourceRect);
    a = Narrow(a, destRect);
    // Needed before the loop: an inverted width would turn into a huge size_t in the byte count.
    if (a.empty()) return 0;
    for (int32_t y = a.top; y < a.bottom; ++y)
        std::memmove(Row(dest, y) + a.left, Row(source, y) + a.left, size_t(a.right - a.left) * 4);
    return 0;
}

int32_t Fill(void*, const uint32_t* colour, const PluginRect* rect, PluginWorld* world) {
    if (!colour || !Usable(world)) return 0;
    const Area a = Narrow(WholeOf(world), rect);
    if (a.empty()) return 0;
    for (int32_t y = a.top; y < a.bottom; ++y) {
        uint32_t* row = Row(world, y);
        for (int32_t x = a.left; x < a.right; ++x) row[x] = *colour;
    }
    return 0;
}

// The callback runs row by row, left to right, with pointers straight into both worlds. Its result
// is not used, so it cannot end the loop early.
int32_t Iterate(PluginInputRecord*, int32_t, int32_t, const PluginWorld* source, const PluginRect* rect, void* ref,
                PluginPixelFunc pixel, PluginWorld* dest) {
    if (!pixel || !Usable(source) || !Usable(dest)) return 0;
    const Area a = Narrow(Common(source, dest), rect);
    if (a.empty()) return 0;
    for (int32_t y = a.top; y < a.bottom; ++y) {
        uint32_t *s = Row(source, y), *d = Row(dest, y);
        for (int32_t x = a.left; x < a.right; ++x) pixel(ref, x, y, s + x, d + x);
    }
    return 0;
}

// The block is zeroed, and size 0 still gets one byte, so a null from LockHandle means a null
// handle and not an empty one. The host keeps no list of handles: whoever asked for one must give
// it to DisposeHandle.
PluginHandle* NewHandle(int32_t size) {
    if (size < 0) return nullptr;
    auto* h = static_cast<PluginHandle*>(std::calloc(1, sizeof(PluginHandle)));
    if (!h) return nullptr;
    h->block = std::calloc(1, size ? size_t(size) : 1);
    if (!h->block) {
        // Without a block the half-made handle is given back, so callers see either a whole handle
        // or null.
        std::free(h);
        return nullptr;
    }
    h->size = size;
    return h;
}
// Blocks never move, so locking only returns the address and UnlockHandle has nothing to undo.
void* LockHandle(PluginHandle* h) { return h ? h->block : nullptr; }
void UnlockHandle(PluginHandle*) {}
void DisposeHandle(PluginHandle* h) {
    if (!h) return;
    std::free(h->block);
    std::free(h);
}
// The size asked for, so 0 for a handle whose block is really one byte.
int32_t HandleSize(PluginHandle* h) { return h ? h->size : 0; }

// Writes hue, lightness and saturation in this order, each with 16 fraction bits: a hue of 120 is
// stored as 120 * 65536. Hue, Lightness and Saturation below give plain integers instead.
int32_t ToHls(void*, const uint32_t* pixel, int32_t* hls) {
    if (!pixel || !hls) return 0;
    int32_t h, l, s;
    PluginPixelToHls(*pixel, h, l, s);
    hls[0] = int32_t(uint32_t(h) << 16), hls[1] = int32_t(uint32_t(l) << 16), hls[2] = int32_t(uint32_t(s) << 16);
    return 0;
}
// Scales degrees to 0..255, so 120 becomes 85 and 360 becomes 255.
int32_t Hue(void*, const uint32_t* pixel, int32_t* out) {
    if (!pixel || !out) return 0;
    int32_t h, l, s;
    PluginPixelToHls(*pixel, h, l, s);
    *out = h * 255 / 360;
    return 0;
}
int32_t Lightness(void*, const uint32_t* pixel, int32_t* out) {
    if (!pixel || !out) return 0;
    int32_t h, s;
    PluginPixelToHls(*pixel, h, *out, s);
    return 0;
}
int32_t Saturation(void*, const uint32_t* pixel, int32_t* out) {
    if (!pixel || !out) return 0;
    int32_t h, l;
    PluginPixelToHls(*pixel, h, l, *out);
    return 0;
}
// Hands out the address of host.window, not the window itself, so the plug-in must read through it
// and also sees a window set later by PluginHostSetRun. Other values of which leave out untouched.
int32_t PlatformData(void*, int32_t which, void** out) {
    if (which == 0 && out) *out = &host.window;
    return 0;
}

// Brings functions of different signatures to the one pointer type of the table. The plug-in must
// cast a slot back to the true signature before calling it.
template <class F>
void (*Slot(F f))(void) {
    return reinterpret_cast<void (*)(void)>(f);
}

// The std functions are overloaded; these wrappers have one signature each, so Slot can deduce its
// type from a plain address.
double Atan(double v) { return std::atan(v); }
double Atan2(double a, double b) { return std::atan2(a, b); }
double Ceil(double v) { return std::ceil(v); }
double Cos(double v) { return std::cos(v); }
double Exp(double v) { return std::exp(v); }
double Fabs(double v) { return std::fabs(v); }
double Floor(double v) { return std::floor(v); }
double Fmod(double a, double b) { return std::fmod(a, b); }
double Hypot(double a, double b) { return std::hypot(a, b); }
double Log(double v) { return std::log(v); }
double Log10(double v) { return std::log10(v); }
double Pow(double a, double b) { return std::pow(a, b); }
double Sin(double v) { return std::sin(v); }
double Sqrt(double v) { return std::sqrt(v); }
double Tan(double v) { return std::tan(v); }
double Asin(double v) { return std::asin(v); }
double Acos(double v) { return std::acos(v); }

// The table starts zeroed, so slots not assigned below stay null. The caller owns it;
// FreeHostRecords frees it.
PluginUtilityTable* MakeUtilityTable() {
    auto* t = static_cast<PluginUtilityTable*>(std::calloc(1, sizeof(PluginUtilityTable)));
    if (!t) return nullptr;
    for (int i : {0, 2, 3, 4, 5, 7, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 48, 49, 50, 51, 56})
        t->slots[i] = Slot(&Idle);
    t->slots[PLUGIN_UTIL_SAMPLE] = Slot(&Sample);
    t->slots[PLUGIN_UTIL_BLEND] = Slot(&Blend);
    t->slots[PLUGIN_UTIL_COPY] = Slot(&Copy);
    t->slots[PLUGIN_UTIL_FILL] = Slot(&Fill);
    t->slots[PLUGIN_UTIL_ITERATE] = Slot(&Iterate);
    t->slots[PLUGIN_UTIL_NEW_HANDLE] = Slot(&NewHandle);
    t->slots[PLUGIN_UTIL_LOCK_HANDLE] = Slot(&LockHandle);
    t->slots[PLUGIN_UTIL_UNLOCK_HANDLE] = Slot(&UnlockHandle);
    t->slots[PLUGIN_UTIL_DISPOSE_HANDLE] = Slot(&DisposeHandle);
    // The order is the slot order: entry i goes to PLUGIN_UTIL_ATAN + i, so Cos, fourth in the
    // list, lands at PLUGIN_UTIL_ATAN + 3. Inserting or moving an entry shifts what plug-ins find
    // behind it.
    void (*math[])(void) = {Slot(&Atan),  Slot(&Atan2), Slot(&Ceil),  Slot(&Cos),  Slot(&Exp),
                            Slot(&Fabs),  Slot(&Floor), Slot(&Fmod),  Slot(&Hypot), Slot(&Log),
                            Slot(&Log10), Slot(&Pow),   Slot(&Sin),   Slot(&Sqrt), Slot(&Tan),
                            Slot(&std::sprintf), Slot(&std::strcpy), Slot(&Asin), Slot(&Acos)};
    for (size_t i = 0; i < sizeof math / sizeof *math; ++i) t->slots[PLUGIN_UTIL_ATAN + i] = math[i];
    t->slots[PLUGIN_UTIL_TO_HLS] = Slot(&ToHls);
    t->slots[PLUGIN_UTIL_HUE] = Slot(&Hue);
    t->slots[PLUGIN_UTIL_LIGHTNESS] = Slot(&Lightness);
    t->slots[PLUGIN_UTIL_SATURATION] = Slot(&Saturation);
    t->slots[PLUGIN_UTIL_PLATFORM_DATA] = Slot(&PlatformData);
    t->slots[PLUGIN_UTIL_HANDLE_SIZE] = Slot(&HandleSize);
    return t;
}

// The one place that enters the plug-in's code. Before a start or after an end the records are
// null and the command is dropped.
void Call(int32_t command, PluginParamDef** params, PluginWorld* world) {
    if (host.entry && host.input && host.output)
        host.entry(command, host.input, host.output, params, world, nullptr);
}

}  // namespace

namespace {
void FreeHostRecords();
}  // namespace

// Here alpha is the low byte. At 0 and 1 the pixel is returned untouched, which also keeps the
// colour of transparent pixels.
uint32_t PluginBlendPixel(uint32_t p, uint32_t q, double t) {
    if (t == 1.0) return q;
    if (t == 0.0) return p;
    // Each pixel weighs by its alpha times its share. With t = 0.5, colour 200 at alpha 255 and a
    // transparent partner, pa is 128 and qa 0, so the colour stays 200 and alpha becomes 128.
    const uint32_t pa = uint32_t((1 - t) * (p & 0xFF) + 0.5), qa = uint32_t(t * (q & 0xFF) + 0.5);
    const uint32_t sum = pa + qa;
    // Both weights round up at t = 0.5 and alpha 255, making 128 + 128 = 256, hence the limit. The
    // colours are divided by the unlimited sum, so they cannot pass 255.
    uint32_t out = sum > 255 ? 255 : sum;
    for (int shift = 8; shift < 32; shift += 8) {
        const uint32_t c = sum ? (((p >> shift) & 0xFF) * pa + ((q >> shift) & 0xFF) * qa) / sum : 0;
        out |= c << shift;
    }
    return out;
}

// Hue comes out in degrees, lightness and saturation in 0..255. Red sits at bit 8, green at 16 and
// blue at 24; alpha is ignored.
void PluginPixelToHls(uint32_t pixel, int32_t& hue, int32_t& lightness, int32_t& saturation) {
    // Fixed point with 8 fraction bits; each result rounded on the way out.
    const int64_t r = int64_t((pixel >> 8) & 0xFF) << 8, g = int64_t((pixel >> 16) & 0xFF) << 8,
                  b = int64_t((pixel >> 24) & 0xFF) << 8;
    const int64_t mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int64_t mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    lightness = int32_t(((mx + mn) / 2 + 128) >> 8);
    // Greys have no hue, and leaving here keeps d, and for black and white the saturation's
    // divisor, from being zero below.
    if (mx == mn) {
        hue = saturation = 0;
        return;
    }
    const int64_t d = mx - mn;
    const int64_t s = mx + mn <= (255 << 8) ? (255 << 8) * d / (mx + mn) : (255 << 8) * d / ((510 << 8) - mx - mn);
    int64_t h;
    // The largest channel picks the third of the circle, and the difference of the other two moves
    // within it. Red 255, green 128, blue 0 gives 60 * 128 / 255, rounded to 30.
    if (mx == r) h = (60 << 8) * (g - b) / d;
    else if (mx == g) h = (120 << 8) + (60 << 8) * (b - r) / d;
    else h = (240 << 8) + (60 << 8) * (r - g) / d;
    // Red with more blue than green falls below 0: red 255, blue 128 gives about -30 and becomes
    // 330.
    if (h < 0) h += 360 << 8;
    saturation = int32_t((s + 128) >> 8);
    // Rounding can reach 360: red 255 with blue 1 lies just under the full circle and is not
    // folded back to 0.
    hue = int32_t((h + 128) >> 8);
}

void PluginHostSetProgressWindowOps(const PluginProgressWindowOps* ops) { host.windowOps = ops; }

// Both pointers are kept as they are and are not cleared at the end of a run, so they must stay
// valid until the next call replaces them.
void PluginHostSetRun(FilterProgress* progress, void* ownerWindow) {
    host.progress = progress;
    host.window = ownerWindow;
}

void PluginHostOpenProgress(void* owner) {
    // Only one window at a time; a second call leaves the open one alone. The text takes the
    // plug-in's name from the output record, so it is blank before PluginHostGlobalStart.
    if (!host.windowOps || host.progressWindow) return;
    char text[128];
    std::snprintf(text, sizeof text, "Applying Filter: %s.", PluginHostDisplayName());
    host.progressWindow = host.windowOps->open(owner, text, "Filter Progress");
}

void PluginHostCloseProgress() {
    if (!host.progressWindow) return;
    // A window exists only if windowOps opened it, and the same operations must still be set here.
    host.windowOps->setPosition(host.progressWindow, 100);
    host.windowOps->close(host.progressWindow);
    host.progressWindow = nullptr;
}

// The world borrows the image's pixels and keeps their address after the unlock, so the image must
// outlive it. On failure the world is all zero, which Usable refuses.
bool MakePluginWorld(WrenImage* image, PluginWorld& world) {
    std::memset(&world, 0, sizeof world);
    WrenLockInfo info{};
    if (!image || !WrenImageLock(&info, image, nullptr)) return false;
    world.flags = 2;
    world.pixels = info.base;
    world.rowBytes = info.stride;
    world.width = info.width;
    world.height = info.height;
    world.extent = {0, 0, int16_t(info.height), int16_t(info.width)};
    WrenImageUnlock(&info);
    return true;
}

namespace {

// Frees without telling the plug-in, and copes with a partly filled state since free accepts null.
// Resetting the pointers makes a second call do nothing.
void FreeHostRecords() {
    std::free(host.utility);
    std::free(host.input);
    std::free(host.output);
    for (PluginParamDef* d : host.params) std::free(d);
    host.params.clear();
    host.utility = nullptr, host.input = nullptr, host.output = nullptr, host.entry = nullptr;
    host.inSetup = false;
}

}  // namespace

void PluginHostGlobalStart(PluginEntryFunc entry, int32_t width, int32_t height) {
    FreeHostRecords();  // an earlier run that ended early: its plug-in may be gone, so it is not called
    host.entry = entry;
    host.input = static_cast<PluginInputRecord*>(std::calloc(1, sizeof(PluginInputRecord)));
    host.output = static_cast<PluginOutputRecord*>(std::calloc(1, sizeof(PluginOutputRecord)));
    host.utility = MakeUtilityTable();
    // When a record is missing the rest is dropped again; host.input is then null, and later setup
    // and send calls have no effect.
    if (!host.input || !host.output || !host.utility) return PluginHostGlobalEnd();
    PluginInputRecord& in = *host.input;
    in.interaction = {&Idle, &Idle, &AddParam, &ShouldStop, &Progress, &Idle, &Idle, &Idle, &Idle};
    in.utility = host.utility;
    in.quality = 1;
    in.versionMajor = 3, in.versionMinor = 1;
    const int32_t timing[5] = {30, 1, 60, 1, 1};
    std::memcpy(in.timing, timing, sizeof timing);
    in.width = width, in.height = height;
    in.extent = {0, 0, int16_t(height), int16_t(width)};
    for (int i = 0; i < 6; ++i) in.ratios[i] = 1;
    // The records must be complete before this, as the plug-in may call any service from inside
    // it. CopyHandles follows so that the next command finds the global data.
    Call(PLUGIN_GLOBAL_START, nullptr, nullptr);
    CopyHandles();
}

void PluginHostParamsSetup(WrenImage* image) {
    if (!host.input) return;
    // A repeated setup replaces the list instead of adding to it.
    for (PluginParamDef* d : host.params) std::free(d);
    host.params.clear();
    auto* first = static_cast<PluginParamDef*>(std::calloc(1, sizeof(PluginParamDef)));
    if (!first) return;
    std::strcpy(first->name, "0th param: input image?");
    first->flags = 2;
    MakePluginWorld(image, first->u.layer);
    // Goes in before the plug-in is called, so its own parameters start at index 1.
    host.params.push_back(first);
    host.inSetup = true;
    Call(PLUGIN_PARAMS_SETUP, nullptr, nullptr);
    host.inSetup = false;
    // Counts the input layer too: a plug-in that adds three parameters sees 4.
    host.input->paramCount = int32_t(host.params.size());
    CopyHandles();
}

// Only the frame commands get the world; for others it is replaced by null. Handles are taken over
// after the two start commands, before the commands that follow need them.
void PluginHostSend(int32_t command, PluginWorld* world) {
    const bool frame = command == PLUGIN_FRAME_START || command == PLUGIN_RENDER || command == PLUGIN_FRAME_END;
    Call(command, host.params.empty() ? nullptr : host.params.data(), frame ? world : nullptr);
    if (command == PLUGIN_SEQUENCE_START || command == PLUGIN_FRAME_START) CopyHandles();
}

void PluginHostGlobalEnd() {
    // The plug-in is called while its parameters and handles still exist, then everything is
    // freed. A second call finds no records and sends nothing.
    if (host.input && host.output) Call(PLUGIN_GLOBAL_END, host.params.empty() ? nullptr : host.params.data(), nullptr);
    FreeHostRecords();
}

// The array stays the host's: it is valid until the next setup, start or end, which free the
// definitions.
PluginParamDef** PluginHostParams(int32_t* count) {
    if (count) *count = int32_t(host.params.size());
    return host.params.empty() ? nullptr : host.params.data();
}

const char* PluginHostDisplayName() {
    static char name[33];
    // The plug-in's field may be full and lack a terminator, so the longer buffer is cleared
    // first. The buffer is static, and the next call overwrites the text returned earlier.
    std::memset(name, 0, sizeof name);
    if (host.output) std::memcpy(name, host.output->name, sizeof host.output->name);
    return name;
}

// Null outside a run, so callers must test it; within one, changes to the record are seen by the
// plug-in at its next command.
PluginInputRecord* PluginHostInput() { return host.input; }
