// Frame hand-over to the host: thumbnails as packed 24-bit bitmaps (one pending
// buffer, sent at most once per change), 24- and 32-bit bitmap files, the frame
// in the layouts of the hand-over modes, and page copies.
#include <windows.h>

#include <cstring>
#include <string>

#include "engine_settings.h"
#include "engine_util.h"
#include "file_seam.h"
#include "image_filters.h"
#include "layout_runtime.h"
#include "window/engine_state.h"
#include "wrenmix_draw.h"

namespace {

#pragma pack(push, 2)
struct InfoHeader {
    uint32_t size;
    int32_t width, height;
    uint16_t planes, bitCount;
    uint32_t compression, imageSize;
    int32_t xPelsPerMeter, yPelsPerMeter;
    uint32_t colorsUsed, colorsImportant;
};
// The two-byte packing puts size at offset 2, right after type. With natural alignment it would
// move to offset 4 and the struct would no longer have its 14 bytes.
struct FileHeader {
    uint16_t type;
    uint32_t size;
    uint16_t reserved1, reserved2;
    uint32_t offBits;
};
#pragma pack(pop)
// Both structs are copied byte for byte into the blocks, so a change in their layout has to stop
// the build.
static_assert(sizeof(InfoHeader) == 40 && offsetof(InfoHeader, bitCount) == 14 && offsetof(InfoHeader, colorsUsed) == 32);
static_assert(sizeof(FileHeader) == 14 && offsetof(FileHeader, size) == 2 && offsetof(FileHeader, offBits) == 10);

// BitmapInfoHeaderInit states 256 colours for 24-bit images, so a reader expects 256 * 4 = 1024
// bytes of table between the header and the pixels.
constexpr int64_t kPackedHead = 40 + 1024;  // header and the room of a colour table
constexpr int64_t kSpare = 2;
constexpr int64_t kFileHead = 14 + 40;
// Keeps the sizes within 32 bits: 4096 * 4096 * 4 is 67108864 bytes.
constexpr int32_t kMaxSide = 4096;
constexpr size_t kMaxPath = 260;  // with its terminating zero

// Guards the pending thumbnail together with its length and its sent mark; the three change as
// one.
CRITICAL_SECTION g_lock;
bool g_lockMade = false;
// Owned here and kept after it was sent, so that the next thumbnail can be compared with it.
uint8_t* g_pending = nullptr;
int32_t g_pendingLength = 0;
int g_pendingSent = 0;
LAYOUT_REC* g_transfer = nullptr;

struct HandoverLock {
    // CgFrameHandoverInit must have run before, since the section cannot be entered until it is
    // initialised.
    HandoverLock() { EnterCriticalSection(&g_lock); }
    ~HandoverLock() { LeaveCriticalSection(&g_lock); }
};

bool sideOk(int32_t w, int32_t h) { return w >= 1 && w <= kMaxSide && h >= 1 && h <= kMaxSide; }

void memoryFailure() { CgShowEngineMessage(2781, nullptr, "Pagecore.dll", MSG_OWNER_ANY); }

// The path with the extension ".BMP", or "" when it would not fit.
std::string bmpPath(const char* path) {
    std::string p(path);
    size_t slash = p.rfind('\\'), dot = p.rfind('.');
    // A dot counts as the start of an extension only after the last backslash: "C:\a.b\frame"
    // becomes "C:\a.b\frame.BMP", not "C:\a.BMP".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
    p += ".BMP";
    return p.size() < kMaxPath ? p : std::string();
}

int writeReplacing(const char* path, const void* data, size_t size) {
    if (!path) return 0;
    std::string target = bmpPath(path);
    if (target.empty()) return 0;
    return CgWriteFileReplacing(target.c_str(), data, size) == CG_WRITE_DONE ? 1 : 0;
}

void fileHeader(uint8_t* at, int64_t fileSize) {
    // 0x4D42 is stored low byte first and so reads "BM" in the file.
    FileHeader f{0x4D42, uint32_t(fileSize), 0, 0, uint32_t(kFileHead)};
    std::memcpy(at, &f, sizeof f);
}

// Rows of a 32-bit image as stored rows, last row first (bitmap order).
void copyRowsBottomUp(uint8_t* pixels, const WrenImage* im) {
    const size_t row = size_t(im->width) * 4;
    // Writing starts at the last stored row and steps backwards. With width 2 and height 3 a row
    // has 8 bytes, and the image rows go to offsets 16, 8 and 0.
    uint8_t* last = pixels + row * size_t(im->height - 1);
    WrenCopy2D(last, -ptrdiff_t(row), im->pixels, im->stride, row, im->height);
}

uint8_t* allocBlock(int64_t bytes) {
    // The upper limit is that of int32_t, the type in which block lengths are passed to the host.
    if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
    return static_cast<uint8_t*>(CgMemAlloc(size_t(bytes)));
}

}  // namespace

void CgFrameHandoverInit() {
    // A repeated call must not initialise the section again, as it may be in use.
    if (g_lockMade) return;
    InitializeCriticalSection(&g_lock);
    g_lockMade = true;
}

void CgFrameHandoverClear() {
    if (!g_lockMade) return;
    HandoverLock l;
    CgMemFree(g_pending);
    g_pending = nullptr;
    g_pendingLength = 0;
    g_pendingSent = 0;
    CgMemFree(g_transfer);
    g_transfer = nullptr;
}

int CgPendingThumbnail(int32_t* length, int* sent) {
    if (!g_lockMade) return 0;
    HandoverLock l;
    if (length) *length = g_pending ? g_pendingLength : 0;
    if (sent) *sent = g_pendingSent;
    return g_pending ? 1 : 0;
}

// The header is copied in by memcpy because in a file it starts at offset 14, which is not aligned
// for its 32-bit fields.
void BitmapInfoHeaderInit(void* header, int32_t width, int32_t height, int32_t bitsPerPixel) {
    InfoHeader h{};
    h.size = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = uint16_t(bitsPerPixel);
    h.colorsUsed = h.colorsImportant = bitsPerPixel == 32 ? 0 : 256;
    std::memcpy(header, &h, sizeof h);
}

// 1 when the file was written or the thumbnail handed over or kept; 0 on any
// failure (an old file is then left as it was).
int CgSendFrameAsBitmap(WrenImage* image, const char* path, int32_t width, int32_t height, int32_t flag) {
    if (!image || !image->pixels || !sideOk(width, height) || image->width <= 0 || image->height <= 0) return 0;
    // Widened before multiplying. A 160 x 120 thumbnail has 57600 pixel bytes, which makes 58666
    // bytes as a packed block and 57656 as a file.
    const int64_t pixelBytes = int64_t(width) * height * 3;
    const int64_t head = path ? kFileHead : kPackedHead;
    const int64_t total = head + pixelBytes + kSpare;
    uint8_t* block = allocBlock(total);
    if (!block) {
        memoryFailure();
        return 0;
    }
    if (path) fileHeader(block, total);
    BitmapInfoHeaderInit(block + (path ? 14 : 0), width, height, 24);
    // The first image row is written to the last stored row and the negative stride walks back
    // from there: at 160 x 120 it lands 480 * 119 = 57120 bytes after the head.
    const int stride = width * 3;
    // The frame image's rows are page-width pixels one after the other.
    ImageRowsToRGB24(image->pixels, block + head + int64_t(stride) * (height - 1), image->stride / 4, image->height,
                     width, height, -stride);
    if (path) {
        int ok = writeReplacing(path, block, size_t(total));
        CgMemFree(block);
        return ok;
    }
    // With the flag set the block goes to the host at once and is freed after the call; the
    // pending thumbnail and its sent mark stay untouched.
    if (flag) {
        CgCallHostNotify(CG_NOTIFY_THUMBNAIL, block, int32_t(total));
        CgMemFree(block);
        return 1;
    }
    HandoverLock l;
    if (g_pending) {
        // Comparing the shorter length is enough, because the header at the start holds width and
        // height and blocks of different dimensions differ there. An equal thumbnail keeps the old
        // block and its sent mark, so it is not sent twice.
        int32_t n = g_pendingLength < total ? g_pendingLength : int32_t(total);
        if (std::memcmp(g_pending, block, size_t(n)) == 0) {
            CgMemFree(block);
            return 1;
        }
        CgMemFree(g_pending);
    }
    g_pending = block;
    g_pendingLength = int32_t(total);
    g_pendingSent = 0;
    return 1;
}

// Returns 1 once for each new pending thumbnail. With sendFlag 0 the thumbnail is marked as sent
// without reaching the host. The host is called with the lock held, so other threads that need it
// wait until the callback returns.
int CgNotifyHostFrameReady(int sendFlag) {
    if (!g_lockMade) return 0;
    HandoverLock l;
    if (!g_pending || g_pendingSent) return 0;
    if (sendFlag) {
        CgCallHostNotify(CG_NOTIFY_THUMBNAIL, g_pending, g_pendingLength);
        LAYOUT_REC* page = CgCurrentLayout();
        auto* frame = page ? static_cast<WrenImage*>(LayoutGetFrameImage(page)) : nullptr;
        // These are the frame's own pixels, not a copy, and they go out only when the rxUpdate
        // setting is on.
        if (CgSettings().rxUpdate && frame && frame->pixels)
            CgCallHostNotify(CG_NOTIFY_FRAME_PIXELS, frame->pixels, int32_t(page->pYLINES) * frame->stride);
    }
    g_pendingSent = 1;
    return 1;
}

int CgSendFrameImage(int32_t mode, WrenImage* image, const char* path, int keep) {
    if (!image || !image->pixels || !sideOk(image->width, image->height)) return 0;
    // A negative mode writes a file, 4 and 5 hand over bare pixels, and 7 a header with pixels;
    // other modes are refused before anything is allocated.
    if (mode >= 0 && mode != 4 && mode != 5 && mode != 7) return 0;
    const int64_t pixels = int64_t(image->width) * image->height * 4;
    // For 720 x 576 the pixels take 1658880 bytes: that is the whole block in modes 4 and 5,
    // 1658922 bytes in mode 7 and 1658936 as a file.
    const int64_t total = mode == 7 ? 40 + pixels + kSpare : mode >= 0 ? pixels : kFileHead + pixels + kSpare;
    uint8_t* block = allocBlock(total);
    if (!block) {
        memoryFailure();
        return 0;
    }
    if (mode == 4 || mode == 5) {
        const size_t row = size_t(image->width) * 4;
        // Rows stay in image order, first row first, and any padding in the source stride is
        // dropped.
        WrenCopy2D(block, ptrdiff_t(row), image->pixels, image->stride, row, image->height);
    } else {
        int64_t at = 0;
        if (mode < 0) {
            fileHeader(block, total);
            at = 14;
        }
        BitmapInfoHeaderInit(block + at, image->width, image->height, 32);
        copyRowsBottomUp(block + at + 40, image);
    }
    if (mode >= 0) {
        CgCallHostNotify(mode, block, int32_t(total));
        // With keep set the block is not freed here and stays valid after the notification.
        if (!keep) CgMemFree(block);
        return 1;
    }
    int ok = writeReplacing(path, block, size_t(total));
    if (!keep) CgMemFree(block);
    return ok;
}

intptr_t CgSendPageCopyToHost(LAYOUT_REC* page, int32_t size) {
    page = CgPageOrCurrent(page);
    if (!page || size <= 0) return 0;
    if (size > LAYOUT_REC_BYTES) size = LAYOUT_REC_BYTES;
    // Allocated on the first call and reused until CgFrameHandoverClear frees it, so a later page
    // copy overwrites the earlier one.
    if (!g_transfer) g_transfer = static_cast<LAYOUT_REC*>(CgMemAlloc(sizeof(LAYOUT_REC)));
    if (!g_transfer) {
        memoryFailure();
        return 0;
    }
    std::memcpy(g_transfer, page, size_t(size));
    // The runtime state is cleared in the copy, so the engine's own page keeps its state.
    LayoutClearRuntimeState(g_transfer);
    return CgCallHostNotify(CG_NOTIFY_PAGE, g_transfer, size);
}
