// The host side of a filter plug-in run: the parameter record and its callback
// tables, the selector sequence, the buffers the plug-in asks for and the
// result applied by opacity, selection mask and channel switches.
//
// Everything a plug-in sets is checked before it is used: rectangles are
// 16-bit and an inverted one is empty, sizes are computed in 64 bits, planes
// outside 0-3 and buffers beyond the record's maximum space are refused (the
// run then fails and nothing is applied), and sample points must lie inside
// the source.
#include "filter_plugin_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "huechooser.h"
#include "paint_driver.h"
#include "paint_settings_file.h"
#include "plugin_buffers.h"
#include "plugin_cache.h"
#include "plugin_colours.h"
#include "sievelab_internal.h"
#include "tundra32.h"
#include "tundra32_progress.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace {

constexpr int32_t kHostSignature = int32_t(0xAA55AA55u);
// The fixed answer of BufferSpace. The limit that requests are checked against is maxSpace, which
// depends on the image size.
constexpr int32_t kBufferSpace = 16777216;
// Sizes and rectangles in the record are 16-bit signed, so a longer side could not be expressed
// there.
constexpr int32_t kLargestSide = 32767;
constexpr int32_t kMonitor[10] = {0x1CCCC, 0xA000, 0x570A, 0x47AE, 0x9851, 0x27AE, 0x11EB, 0x500D, 0x5439, 0x10000};
constexpr UINT kApplyingFilter = 1910, kFilterProgress = 1900;

// Plug-in files are loaded for one run and unloaded after it.
PluginLibraryCache& Libraries() {
    static PluginLibraryCache cache(0);
    return cache;
}

void Debug(const char* format, int32_t value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    OutputDebugStringA(text);
}

// A buffer handed to the plug-in. Its memory is kept for the next tile of the
// run (fresh blocks of a tile's size cost a page fault for every page).
struct Buffer {
    uint8_t* data = nullptr;  // null while no buffer is handed out
    PluginBufferShape shape{};
    uint8_t* memory = nullptr;
    size_t capacity = 0;
    // Makes room for a tile without keeping the old contents, since the caller packs the buffer
    // anew. Capacity drops to 0 before the allocation, so a failed one leaves no size that a later
    // call could take for usable memory.
    bool reserve(int64_t bytes) {
        if (size_t(bytes) > capacity) {
            std::free(memory);
            capacity = 0;
            memory = static_cast<uint8_t*>(std::malloc(size_t(std::max<int64_t>(bytes, 1))));
            if (!memory) return false;
            capacity = size_t(bytes);
        }
        data = memory;
        return true;
    }
    // Gives the memory back at the end of the run; between tiles FreeRunBuffers only withdraws the
    // pointers.
    void release() {
        std::free(memory);
        *this = Buffer{};
    }
};

// All state of one run, living on the stack of RunFilterPlugin. The record points at the callback
// tables and at ownerWord in here, so the object must not be copied or moved once FillRecord has
// run.
struct HostState {
    FilterImage* request = nullptr;
    PluginMetadata* entry = nullptr;
    WrenImage* source = nullptr;
    WrenImage* destination = nullptr;
    const CorvanePlane* mask = nullptr;
    FilterParameterRecord record{};
    Buffer in, out, maskBuffer;
    PluginArea bounds{};
    // Largest size in bytes allowed for one buffer, also reported to the plug-in in the record.
    int64_t maxSpace = 0;
    HWND owner = nullptr;
    HWND ownerWord = nullptr;  // the word platform data points at
    // Set by AbortProc and checked after the selectors, so a cancelled run is dropped even when
    // the plug-in reports success.
    bool aborted = false;
    // Stays set once a request was refused, so the run fails even if the plug-in ignores the error
    // AdvanceState gave it.
    bool refused = false;
    int32_t lastPercent = 0;
    int32_t stateCalls = 0;
    PluginBufferProcs buffers{};
    PluginResourceProcs resources{};
    PluginHandleProcs handles{};
    PluginImageServicesProcs imageServices{};
    PluginPropertyProcs properties{};
    PluginChannelPortProcs channelPorts{};
};

// The callbacks get no context argument, so they find their run here. A non-null value also marks
// a run in progress.
HostState* gHost = nullptr;

void NotImplemented(const char* caption) {
    TundraMessageBox(gHost ? gHost->owner : nullptr, 0, 0, caption, "Not Implemented");
}

// Buffers.

int16_t AllocateBuffer(int32_t size, PluginBufferId* out) {
    if (!out) return FILTER_PARAM_ERROR;
    *out = nullptr;
    if (size < 0) return FILTER_PARAM_ERROR;
    // A size of 0 still gets one byte, so success gives a usable non-null id. The contents start
    // as zeros.
    void* block = std::calloc(size_t(std::max(size, 1)), 1);
    if (!block) return FILTER_MEMORY_ERROR;
    *out = block;
    return FILTER_NO_ERROR;
}
// The id is the address of the block itself, so locking only hands it back and unlocking has
// nothing to do.
void* LockBuffer(PluginBufferId buffer, uint8_t) { return buffer; }
void UnlockBuffer(PluginBufferId) {}
void FreeBuffer(PluginBufferId buffer) { std::free(buffer); }
int32_t BufferSpace() { return kBufferSpace; }

// Resources.

int16_t CountResources(uint32_t) {
    // Each resource callback tells the user and then gives an empty answer: no resources, no
    // handle, or a 0 result.
    NotImplemented("Error");
    return 0;
}
PluginHandle GetResource(uint32_t, int16_t) {
    NotImplemented("Error");
    return nullptr;
}
void DeleteResource(uint32_t, int16_t) { NotImplemented("Error"); }
int16_t AddResource(uint32_t, PluginHandle) {
    NotImplemented("Error");
    return 0;
}

// Handles: a record of the memory and its size.

struct HandleRecord {
    void* memory;
    int32_t size;
};

PluginHandle NewHandle(int32_t size) {
    if (size < 0) return nullptr;
    auto* h = static_cast<HandleRecord*>(std::malloc(sizeof(HandleRecord)));
    if (!h) return nullptr;
    // The memory is apart from the record, so SetHandleSize can move it while the handle the
    // plug-in holds stays the same. It follows that a pointer from LockHandle is stale after a
    // resize.
    h->memory = std::calloc(size_t(std::max(size, 1)), 1);
    h->size = size;
    if (!h->memory) {
        std::free(h);
        return nullptr;
    }
    return h;
}
void DisposeHandle(PluginHandle handle) {
    auto* h = static_cast<HandleRecord*>(handle);
    if (!h) return;
    std::free(h->memory);
    std::free(h);
}
int32_t GetHandleSize(PluginHandle handle) { return handle ? static_cast<HandleRecord*>(handle)->size : 0; }
int16_t SetHandleSize(PluginHandle handle, int32_t size) {
    auto* h = static_cast<HandleRecord*>(handle);
    if (!h || size < 0) return FILTER_PARAM_ERROR;
    void* grown = std::realloc(h->memory, size_t(std::max(size, 1)));
    // When realloc fails the old block is still valid, so the record is changed only after this
    // test and the handle keeps its contents and size.
    if (!grown) return FILTER_MEMORY_ERROR;
    // New bytes are cleared as in NewHandle: growing from 10 to 16 bytes zeroes bytes 10 to 15.
    if (size > h->size) std::memset(static_cast<uint8_t*>(grown) + h->size, 0, size_t(size - h->size));
    h->memory = grown;
    h->size = size;
    return FILTER_NO_ERROR;
}
void* LockHandle(PluginHandle handle, uint8_t) { return handle ? static_cast<HandleRecord*>(handle)->memory : nullptr; }
void UnlockHandle(PluginHandle) {}
void RecoverSpace(int32_t) {}

// Image services: the nearest source sample for each destination position.

bool PlaneUsable(const PluginImagePlane* p) {
    return p && p->data && p->bounds.right > p->bounds.left && p->bounds.bottom > p->bounds.top;
}
// Positions outside the plane are moved to its nearest edge, so coordinates from the plug-in
// cannot lead out of the bounds it declared. The plane must have passed PlaneUsable, because an
// empty one leaves clamp without a legal range.
uint8_t* PlaneByte(const PluginImagePlane* p, int32_t v, int32_t h) {
    v = std::clamp<int32_t>(v, p->bounds.top, p->bounds.bottom - 1);
    h = std::clamp<int32_t>(h, p->bounds.left, p->bounds.right - 1);
    return static_cast<uint8_t*>(p->data) + intptr_t(v - p->bounds.top) * p->rowBytes +
           intptr_t(h - p->bounds.left) * p->columnBytes;
}
// Rounds a 16.16 fixed-point number to the nearest integer: 0x17FFF gives 1 and 0x18000, which is
// 1.5, gives 2. The sum is taken in 64 bits because adding the half could overflow near the top of
// the range.
int32_t Nearest(int32_t fixed) { return int32_t((int64_t(fixed) + 0x8000) >> 16); }

int16_t Interpolate(const PluginImagePlane* source, PluginImagePlane* destination, const PluginRect16* area,
                    const int32_t* coords, bool twoD) {
    // Checks both planes before PlaneByte relies on them. The area may reach beyond the
    // destination and is then clipped, so an area wholly outside writes nothing and still
    // succeeds.
    if (!PlaneUsable(source) || !PlaneUsable(destination) || !area || !coords) return FILTER_PARAM_ERROR;
    const int32_t top = std::max(area->top, destination->bounds.top),
                  bottom = std::min(area->bottom, destination->bounds.bottom);
    const int32_t left = std::max(area->left, destination->bounds.left),
                  right = std::min(area->right, destination->bounds.right);
    // Taken from the area before clipping, because the coordinate table is laid out for the whole
    // area and its rows keep that length.
    const int32_t width = area->right - area->left;
    for (int32_t v = top; v < bottom; ++v)
        for (int32_t h = left; h < right; ++h) {
            // In two dimensions the table holds a vertical and a horizontal coordinate per
            // position: in an area 10 wide, row 2 and column 3 read entries 46 and 47. In one
            // dimension one horizontal coordinate per column serves every row, and the source row
            // is the destination row.
            const int64_t index = twoD ? 2 * (int64_t(v - area->top) * width + (h - area->left)) : h - area->left;
            const int32_t sv = twoD ? Nearest(coords[index]) : v;
            const int32_t sh = Nearest(coords[twoD ? index + 1 : index]);
            *PlaneByte(destination, v, h) = *PlaneByte(source, sv, sh);
        }
    return FILTER_NO_ERROR;
}
// The unnamed last argument has no effect; both entry points take the nearest sample.
int16_t Interpolate1D(const PluginImagePlane* s, PluginImagePlane* d, const PluginRect16* a, const int32_t* c, int16_t) {
    return Interpolate(s, d, a, c, false);
}
int16_t Interpolate2D(const PluginImagePlane* s, PluginImagePlane* d, const PluginRect16* a, const int32_t* c, int16_t) {
    return Interpolate(s, d, a, c, true);
}

// Properties: none is known.

int16_t PropertyAsked(uint32_t key) {
    char text[16] = "**** ";
    // Writes the key as four characters, highest byte first, so 0x41424344 appears as ABCD. With
    // both rows of stars the text takes 15 of the 16 bytes, terminator included.
    for (int i = 0; i < 4; ++i) text[5 + i] = char(key >> (24 - 8 * i));
    std::strcpy(text + 9, " ****");
    OutputDebugStringA(text);
    return -1;
}
int16_t GetProperty(uint32_t, uint32_t key, int32_t, intptr_t*, PluginHandle*) { return PropertyAsked(key); }
int16_t SetProperty(uint32_t, uint32_t key, int32_t, intptr_t, PluginHandle) { return PropertyAsked(key); }

// Channel ports.

int16_t CountLevels(void*, int32_t*) {
    NotImplemented("channel port suite");
    return FILTER_PARAM_ERROR;
}
int16_t ReadPixels(void*, void*, void*, void*) {
    NotImplemented("channel port suite");
    return FILTER_PARAM_ERROR;
}
int16_t WritePixels(void*, void*, void*) {
    NotImplemented("channel port suite");
    return FILTER_PARAM_ERROR;
}

void HostProc(int16_t, intptr_t*) { NotImplemented("HostProc"); }
uint8_t ProcessEvent(void*) {
    NotImplemented("ProcessEventProc");
    return 0;
}

// Abort and progress.

uint8_t AbortProc() {
    void* window = FilterProgressWindow();
    // Without a progress window there is nothing to cancel with, so the answer is to go on.
    if (!gHost || !window || !TundraProgressCancelled(window)) return 0;
    gHost->aborted = true;
    return 1;
}

void ProgressProc(int32_t done, int32_t total) {
    void* window = FilterProgressWindow();
    if (!gHost || !window || done == 0 || total == 0) return;
    // The product is formed in 64 bits, since done can be a pixel count large enough to overflow
    // when multiplied by 100. Thirty of 120 gives 25.
    const int32_t percent = int32_t(int64_t(done) * 100 / total);
    // Only a changed percentage reaches the window, however often the plug-in calls.
    if (percent == gHost->lastPercent) return;
    gHost->lastPercent = percent;
    TundraProgressSetPosition(window, percent);
}

// Buffers of a run.

void FreeRunBuffers(HostState& h) {
    // Withdraws the buffers from the run and the record but keeps their memory for the next tile.
    // With out.data null, a second WriteBack does nothing.
    for (Buffer* b : {&h.in, &h.out, &h.maskBuffer}) {
        b->data = nullptr;
        b->shape = PluginBufferShape{};
    }
    FilterParameterRecord& r = h.record;
    r.inData = r.outData = r.maskData = nullptr;
    r.inRowBytes = r.outRowBytes = r.maskRowBytes = 0;
}

void WriteBack(HostState& h) {
    // Output goes to the destination image only. Input tiles are packed from the source image, so
    // a later tile does not see pixels that are already filtered.
    if (h.out.data) {
        WrenLockInfo li{};
        if (WrenImageLock(&li, h.destination, nullptr)) {
            UnpackPluginBuffer(li.base, li.stride, h.bounds, h.out.shape, h.out.data);
            WrenImageUnlock(&li);
        }
    }
    FreeRunBuffers(h);
}

// One buffer of pixels from an image; false (the run refused) for a request
// that cannot be served.
bool PixelBuffer(HostState& h, WrenImage* image, const PluginPlaneRequest& request, int32_t padding, Buffer& b,
                 void*& data, int32_t& rowBytes) {
    switch (ShapePluginBuffer(request, h.maxSpace, &b.shape)) {
    // An empty request counts as served and leaves the data pointer null, which is how
    // RunSelectors notices a round without any buffer.
    case PluginBufferVerdict::Empty: return true;
    case PluginBufferVerdict::Refused: return false;
    case PluginBufferVerdict::Ready: break;
    }
    WrenLockInfo li{};
    // Space comes first and the lock second, so a failed allocation leaves no image locked. After
    // a failed lock b.data is set although nothing was packed; PrepareBuffers clears it.
    if (!b.reserve(b.shape.bytes) || !WrenImageLock(&li, image, nullptr)) return false;
    PackPluginBuffer(PluginImagePixels{li.base, li.stride, li.width, li.height}, h.bounds, b.shape,
                     h.record.dummyPlaneValue, padding, b.data);
    WrenImageUnlock(&li);
    data = b.data;
    rowBytes = b.shape.rowBytes;
    return true;
}

void DebugRect(const char* label, const PluginRect16& r) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%d %d %d %d ", label, r.top, r.left, r.bottom, r.right);
    OutputDebugStringA(text);
}

// Serves the three rectangles the plug-in left in the record. It expects the previous tile to be
// written back already, because the same memory is filled again.
bool PrepareBuffers(HostState& h) {
    FilterParameterRecord& r = h.record;
    const PluginPlaneRequest in{r.inRect, r.inLoPlane, r.inHiPlane, r.inPreDummyPlanes, r.inPostDummyPlanes};
    const PluginPlaneRequest out{r.outRect, r.outLoPlane, r.outHiPlane, r.outPreDummyPlanes, r.outPostDummyPlanes};
    bool served = PixelBuffer(h, h.source, in, r.inputPadding, h.in, r.inData, r.inRowBytes);
    DebugRect("outRect: ", r.outRect);
    OutputDebugStringA(" - ");
    DebugRect("inRect: ", r.inRect);
    // The output buffer starts with the current destination pixels, so whatever the plug-in leaves
    // untouched goes back as it was.
    served = served && PixelBuffer(h, h.destination, out, r.outputPadding, h.out, r.outData, r.outRowBytes);
    // A mask rectangle in a run without a mask is not an error: maskData just stays null.
    if (served && r.haveMask && h.mask) {
        switch (ShapePluginMask(r.maskRect, h.maxSpace, &h.maskBuffer.shape)) {
        case PluginBufferVerdict::Empty: break;
        case PluginBufferVerdict::Refused: served = false; break;
        case PluginBufferVerdict::Ready:
            if (!h.maskBuffer.reserve(h.maskBuffer.shape.bytes)) {
                served = false;
                break;
            }
            PackPluginMask(h.mask->rows, h.mask->pitch, h.mask->width, h.mask->height, h.bounds,
                           h.maskBuffer.shape, r.maskPadding, h.maskBuffer.data);
            r.maskData = h.maskBuffer.data;
            r.maskRowBytes = h.maskBuffer.shape.rowBytes;
            break;
        }
    }
    // One refusal withdraws all three buffers, so the plug-in does not see a half-prepared record
    // and WriteBack stores nothing from it.
    if (!served) {
        h.refused = true;
        FreeRunBuffers(h);
    }
    return served;
}

// Called by the plug-in from inside a selector to get its next tile without returning. The
// finished tile has to be written back before PrepareBuffers packs new pixels into the same
// memory.
int16_t AdvanceState() {
    if (!gHost) return FILTER_PARAM_ERROR;
    Debug("ERROR CODE : %d", ++gHost->stateCalls);
    WriteBack(*gHost);
    return PrepareBuffers(*gHost) ? FILTER_NO_ERROR : FILTER_PARAM_ERROR;
}

// Display pixels: the map copied into an image of its bounds, the source
// rectangle of it drawn at (column, row).
int16_t DisplayPixels(const PluginPixelMap* map, const PluginVRect* source, int32_t row, int32_t column, void* dc) {
    if (!map || !map->baseAddress) return FILTER_PARAM_ERROR;
    // The differences are taken in 64 bits because the bounds come from the plug-in and may lie
    // anywhere in the 32-bit range.
    const int64_t width = int64_t(map->bounds.right) - map->bounds.left,
                  height = int64_t(map->bounds.bottom) - map->bounds.top;
    // A column step of 3 means pixels without a fourth byte; any other value is read as four bytes
    // per pixel.
    const int32_t pixelBytes = map->columnBytes == 3 ? 3 : 4;
    // A row must hold all its pixels, or the copy below would read past it; this also turns away a
    // negative row step.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide ||
        int64_t(map->rowBytes) < width * pixelBytes)
        return FILTER_PARAM_ERROR;
    WrenImage* image = WrenImageCreate(int32_t(width), int32_t(height), 1);
    WrenLockInfo li{};
    if (!image || !WrenImageLock(&li, image, nullptr)) {
        WrenImageFree(image);
        return FILTER_MEMORY_ERROR;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = static_cast<const uint8_t*>(map->baseAddress) + intptr_t(y) * map->rowBytes;
        auto* d = reinterpret_cast<uint32_t*>(li.base + intptr_t(y) * li.stride);
        // Bytes in the order red, green, blue become 0xAARRGGBB: 0x10, 0x20, 0x30 give 0xFF102030
        // when there is no fourth byte.
        for (int32_t x = 0; x < width; ++x, s += pixelBytes)
            d[x] = uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2] | (pixelBytes == 4 ? uint32_t(s[3]) << 24 : 0xFF000000u);
    }
    WrenImageUnlock(&li);
    // Without a device context or source rectangle nothing is drawn, yet the call succeeds.
    if (dc && source) {
        HBITMAP bitmap = static_cast<HBITMAP>(WrenImageBitmap(image));
        HDC memory = bitmap ? CreateCompatibleDC(static_cast<HDC>(dc)) : nullptr;
        if (memory) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            // The source rectangle is in the map's coordinates while the bitmap starts at 0, so
            // the map's origin is taken off: left 110 in a map starting at 100 is bitmap column
            // 10.
            BitBlt(static_cast<HDC>(dc), column, row, source->right - source->left, source->bottom - source->top,
                   memory, source->left - map->bounds.left, source->top - map->bounds.top, SRCCOPY);
            // The bitmap has to leave the device context before it can be deleted.
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        if (bitmap) DeleteObject(bitmap);
    }
    WrenImageFree(image);
    return FILTER_NO_ERROR;
}

// Colour services.

void SetRgb(PluginColourServicesInfo* info, uint32_t colourRef) {
    // Expects red in the lowest byte, as in a COLORREF, not the 0x00RRGGBB order of the image
    // pixels.
    info->components[0] = int16_t(colourRef & 0xFF);
    info->components[1] = int16_t(colourRef >> 8 & 0xFF);
    info->components[2] = int16_t(colourRef >> 16 & 0xFF);
    info->components[3] = 0;
    info->sourceSpace = PLUGIN_SPACE_RGB;
}

// The answer goes back in the same structure: components are overwritten, and the selector decides
// which spaces are set.
int16_t ColourServices(PluginColourServicesInfo* info) {
    if (!info || !gHost) return FILTER_PARAM_ERROR;
    info->resultGamutValid = 0;
    HostState& h = *gHost;
    switch (info->selector) {
    case 0: {
        // The picker works on this variable, starting from the foreground that RunFilterPlugin
        // stored, and what it leaves there is the answer.
        COLORREF colour = h.entry->foreground;
        static char face[] = "Myriad Web";
        PickColorOptions options{};
        options.version = 304;
        options.options = 14;
        options.fontPointSize = 8;
        options.fontFace = face;
        PickColor(h.owner, 0, &colour, &options, IsNtscScanMode() ? 0x1890 : 0x3810);
        SetRgb(info, colour);
        // A plug-in that names no space gets RGB; the field is written back so that it knows how
        // to read the components.
        if (info->resultSpace == PLUGIN_SPACE_NONE) info->resultSpace = PLUGIN_SPACE_RGB;
        ConvertPluginColour(info->components, PLUGIN_SPACE_RGB, info->resultSpace);
        break;
    }
    case 1:
        ConvertPluginColour(info->components, info->sourceSpace, info->resultSpace);
        break;
    case 2: {
        const PluginPoint16* point = info->parameter.samplePoint;
        // The point must lie in the source image, with bottom and right exclusive, because the
        // pixel is read directly afterwards.
        if (!point || point->v < h.bounds.top || point->v >= h.bounds.bottom || point->h < h.bounds.left ||
            point->h >= h.bounds.right)
            return FILTER_PARAM_ERROR;
        const uint32_t pixel = WrenImagePixel(h.source, point->h, point->v);
        // Swaps red and blue to suit SetRgb: pixel 0x112233 becomes 0x332211 and gives the
        // components 17, 34, 51.
        SetRgb(info, (pixel >> 16 & 0xFF) | (pixel & 0xFF00) | (pixel & 0xFF) << 16);
        info->resultSpace = PLUGIN_SPACE_RGB;
        break;
    }
    case 3: {
        const int16_t* c = info->parameter.specialColour ? h.record.foreground : h.record.background;
        // The record keeps each component in the high byte, so 128 is stored as 0x8000, negative
        // in 16 bits. Shifting and then masking gives 128 again.
        SetRgb(info, uint32_t(c[0] >> 8 & 0xFF) | uint32_t(c[1] >> 8 & 0xFF) << 8 | uint32_t(c[2] >> 8 & 0xFF) << 16);
        info->resultSpace = PLUGIN_SPACE_RGB;
        break;
    }
    default:
        break;
    }
    return FILTER_NO_ERROR;
}

// The record as the host fills it before selector 1.
void FillRecord(HostState& h, bool hasMask) {
    FilterParameterRecord& r = h.record;
    // The casts lose nothing, since RunFilterPlugin lets no side above 32767 through.
    const int16_t width = int16_t(h.bounds.right), height = int16_t(h.bounds.bottom);
    const uint32_t background = h.request->hostWords[1], foreground = h.request->hostWords[0];  // 0x00RRGGBB
    r.abortProc = AbortProc;
    r.progressProc = ProgressProc;
    r.imageSize = PluginPoint16{height, width};
    r.planes = 3;
    r.filterRect = PluginRect16{0, 0, height, width};
    for (int i = 0; i < 3; ++i) {
        // The shifts 16, 8 and 0 pick red, green and blue in turn. The 16-bit colours carry the
        // value in the high byte, so 255 becomes 0xFF00, and the byte colours carry it as it is.
        const int shift = 16 - 8 * i;
        r.background[i] = int16_t((background >> shift & 0xFF) << 8);
        r.foreground[i] = int16_t((foreground >> shift & 0xFF) << 8);
        r.backColour[i] = uint8_t(background >> shift);
        r.foreColour[i] = uint8_t(foreground >> shift);
    }
    r.backColour[3] = 0;
    r.foreColour[3] = 255;
    r.maxSpace = int32_t(h.maxSpace);
    r.haveMask = r.autoMask = hasMask ? 1 : 0;
    r.hostSignature = uint32_t(kHostSignature);
    r.hostProc = HostProc;
    r.imageMode = 3;
    r.horizontalResolution = r.verticalResolution = 0x800000;
    r.wholeSize = PluginPoint16{height, width};
    std::memcpy(r.monitor, kMonitor, sizeof kMonitor);
    // The plug-in gets the address of the window handle, not the handle, so the variable has to
    // live as long as the record.
    r.platformData = &h.ownerWord;
    // In each of these tables the second number is the count of procedures behind it and must
    // change with them.
    h.buffers = PluginBufferProcs{2, 5, AllocateBuffer, LockBuffer, UnlockBuffer, FreeBuffer, BufferSpace};
    h.resources = PluginResourceProcs{3, 4, CountResources, GetResource, DeleteResource, AddResource};
    h.handles = PluginHandleProcs{1, 7, NewHandle, DisposeHandle, GetHandleSize, SetHandleSize,
                                  LockHandle, UnlockHandle, RecoverSpace};
    h.imageServices = PluginImageServicesProcs{1, 2, Interpolate1D, Interpolate2D};
    h.properties = PluginPropertyProcs{1, 2, GetProperty, SetProperty};
    h.channelPorts = PluginChannelPortProcs{1, 3, CountLevels, ReadPixels, WritePixels};
    r.bufferProcs = &h.buffers;
    r.resourceProcs = &h.resources;
    r.processEvent = ProcessEvent;
    r.displayPixels = DisplayPixels;
    r.handleProcs = &h.handles;
    r.supportsDummyPlanes = 1;
    r.filterCase = hasMask ? 5 : 4;
    r.advanceState = AdvanceState;
    r.supportsPadding = 1;
    r.samplingSupport = 1;
    r.inputRate = 0x10000;
    r.colourServices = ColourServices;
    r.inLayerPlanes = r.outLayerPlanes = r.absLayerPlanes = 3;
    r.inTransparencyMask = r.outTransparencyMask = 1;
    r.inColumnBytes = r.outColumnBytes = 3;
    r.inPlaneBytes = r.outPlaneBytes = 1;
    r.imageServices = &h.imageServices;
    r.propertyProcs = &h.properties;
    r.inTileHeight = r.inTileWidth = r.absTileHeight = r.absTileWidth = 128;
    r.outTileHeight = r.outTileWidth = r.maskTileHeight = r.maskTileWidth = 128;
    r.channelPortProcs = &h.channelPorts;
}

// An inverted rectangle counts as unset, just like an empty one.
bool RectangleSet(const PluginRect16& r) { return r.right > r.left && r.bottom > r.top; }

void OpenProgress(HostState& h) {
    char applying[256] = {}, title[256] = {}, text[1400];
    HINSTANCE module = PaintStringModule(nullptr);
    TundraLoadString(module, kApplyingFilter, applying, sizeof applying);
    TundraLoadString(module, kFilterProgress, title, sizeof title);
    // The name is cut to 1000 characters, so it fits the buffer together with the caption.
    std::snprintf(text, sizeof text, "%s: %.1000s", applying, h.entry->name);
    void* window = TundraProgressOpen(h.owner, 1, 0);
    // Published even when null; AbortProc and ProgressProc then do nothing and the filter runs
    // without a window.
    FilterProgressWindow() = window;
    if (!window) return;
    TundraProgressSetText(window, text);
    TundraProgressSetTitle(window, title);
    TundraProgressSetRange(window, 100);
}

void CloseProgress() {
    // A reference, so the null below clears the shared variable and no caller finds the closed
    // window.
    void*& window = FilterProgressWindow();
    if (!window) return;
    TundraProgressSetPosition(window, 100);
    TundraProgressClose(window);
    window = nullptr;
}

// Selectors 1 to 5 and the advance loop; true when every call succeeded.
bool RunSelectors(HostState& h, FilterPluginEntry entry) {
    // One word for the plug-in's own use. It is declared outside the lambda so that it keeps its
    // value from selector to selector.
    intptr_t data = 0;
    int16_t result = 0;
    auto call = [&](int16_t selector) {
        // Cleared before each call, because a plug-in may write the result only when something
        // failed.
        result = 0;
        entry(selector, &h.record, &data, &result);
        return result == 0;
    };
    // The first failing selector stops the chain, and the tile loop is then skipped.
    bool ok = call(FILTER_SELECTOR_PARAMETERS) && call(FILTER_SELECTOR_PREPARE) && call(FILTER_SELECTOR_START);
    if (ok) {
        FreeRunBuffers(h);
        int32_t counter = 0;
        const FilterParameterRecord& r = h.record;
        // The plug-in steers this loop: each CONTINUE sets the next rectangles in the record, and
        // it ends by leaving all three empty. r is a reference, so the test sees the new values.
        while (RectangleSet(r.inRect) || RectangleSet(r.outRect) || RectangleSet(r.maskRect)) {
            Debug("ERROR CODE : %d", counter--);
            // PrepareBuffers has set refused by now, so the run fails although ok is still true.
            if (!PrepareBuffers(h)) break;
            // Rectangles that yield no buffer would repeat without end, for instance a mask
            // rectangle alone in a run without a mask.
            if (!h.in.data && !h.out.data && !h.maskBuffer.data) break;
            if (!call(FILTER_SELECTOR_CONTINUE)) {
                ok = false;
                break;
            }
            // Stores the tile before the next PrepareBuffers reuses its memory.
            WriteBack(h);
        }
    }
    // After a normal end no buffer is open and this changes nothing. After a failed selector an
    // open tile still goes to the destination, but the false result keeps RunFilterPlugin from
    // finishing it.
    WriteBack(h);
    // Sent whatever happened before, and its own result does not count.
    call(FILTER_SELECTOR_FINISH);
    return ok && !h.refused;
}

}  // namespace

void*& FilterProgressWindow() {
    static void* window = nullptr;
    return window;
}

int32_t RunFilterPlugin(FilterImage* request, PluginMetadata* entry) {
    // A plug-in's dialog can pump messages, so another start may arrive while a run is active.
    if (gHost) return 0;  // a run is in progress: its state stays untouched
    if (!request || !request->source || !request->target || !entry) return 0;
    HostState state;
    // From here on there must be no early return: failures travel in ok, so that the cleanup at
    // the end runs and gHost is reset before state goes out of scope.
    gHost = &state;
    state.request = request;
    state.entry = entry;
    const int32_t width = request->source->width, height = request->source->height;
    bool ok = width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide;
    state.bounds = PluginArea{0, 0, width, height};
    // Sixteen bytes per pixel, capped because the record holds the value in 32 bits: 1000 by 800
    // pixels allow 12,800,000 bytes.
    state.maxSpace = std::min<int64_t>(int64_t(width) * height * 16, INT32_MAX);
    auto colourRef = [](uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; };
    // Both colours are stored with red in the lowest byte; ColourServices offers the foreground as
    // the picker's starting colour.
    entry->background = colourRef(request->hostWords[1]);
    entry->foreground = colourRef(request->hostWords[0]);
    HMODULE module = nullptr;
    FilterPluginEntry function = nullptr;
    ok = ok && entry->isFilter && entry->filePath && entry->entryPoint;
    if (ok) module = Libraries().acquire(entry->filePath);
    if (module) function = reinterpret_cast<FilterPluginEntry>(GetProcAddress(module, entry->entryPoint));
    ok = ok && function;
    if (ok) {
        // The run holds its own references, so the images outlast anything done to the request
        // while the plug-in is running.
        state.source = WrenImageAddRef(request->source);
        state.destination = WrenImageAddRef(request->target);
        // The destination starts as a copy of the source, so areas the plug-in does not write keep
        // their original pixels.
        ok = WrenImageCopy(state.destination, state.source) != 0;
        state.mask = request->mask;
        state.owner = static_cast<HWND>(request->ownerWindow);
        state.ownerWord = state.owner;
    }
    if (ok) {
        FillRecord(state, request->mask != nullptr);
        OpenProgress(state);
        ok = RunSelectors(state, function);
        CloseProgress();
        Debug("ERROR CODE : %d", ok ? 0 : 1);
    }
    FreeRunBuffers(state);
    // Frees the memory that FreeRunBuffers keeps for reuse.
    for (Buffer* b : {&state.in, &state.out, &state.maskBuffer}) b->release();
    WrenImageFree(state.source);
    WrenImageFree(state.destination);
    ok = ok && !state.aborted;
    // Reached only when each selector up to the last tile succeeded, no request was refused and
    // the user did not cancel.
    if (ok) FinishFilterResult(request, 0);
    // The library is given up only now, after the last call into the plug-in.
    Libraries().release(module);
    if (state.owner) BringWindowToTop(state.owner);
    gHost = nullptr;
    return ok ? 1 : 0;
}

void ShowPluginAbout(HWND owner, PluginMetadata* entry) {
    if (!entry || !entry->isFilter || !entry->filePath || !entry->entryPoint) return;
    HMODULE module = Libraries().acquire(entry->filePath);
    auto function = module ? reinterpret_cast<FilterPluginEntry>(GetProcAddress(module, entry->entryPoint)) : nullptr;
    // The about call gets its own small zeroed record with nothing but the window filled in. gHost
    // stays as it is, so no run is started, and the cast merely fits the entry point's parameter
    // type.
    if (function) {
        HWND ownerWord = owner;
        auto* about = static_cast<PluginAboutRecord*>(std::calloc(1, sizeof(PluginAboutRecord)));
        if (about) {
            about->platformData = &ownerWord;
            intptr_t data = 0;
            int16_t result = 0;
            function(FILTER_SELECTOR_ABOUT, reinterpret_cast<FilterParameterRecord*>(about), &data, &result);
            std::free(about);
        }
    }
    Libraries().release(module);
}
