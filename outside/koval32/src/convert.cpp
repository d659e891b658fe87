// The conversion entry and the table of addresses behind the records' 4-byte
// address slots.
#include "codec.h"
#include "koval32.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Guards g_pins and g_free as one. Each pin function takes it for itself, and it is not recursive,
// so kvPointerOf must not be called while it is held.
std::mutex g_pinLock;
std::vector<void*> g_pins;      // handle h lives at g_pins[h - 1]
// Used as a stack: the handle released last is given out first. A handle must therefore not be
// used after its unpinning, as the next pin may bind it to another address.
std::vector<uint32_t> g_free;   // handles ready for reuse

// Laid directly over the caller's memory behind the rowSpan slot, so the order and the 32-bit
// width of the fields must stay. The stride counts bytes from one row to the next.
struct RowSpan {
    int32_t stride;
    int32_t rows;
};
// Also laid over caller memory. RowsOf reads only top and bottom, as a half-open range of rows;
// left and right do not crop anything.
struct Rect {
    int32_t left, top, right, bottom;
};

// The search ends at the capacity, so a path that fills its array without a closing zero fails
// here instead of being read past the record.
bool TextFits(const char* text, size_t capacity) { return std::memchr(text, 0, capacity) != nullptr; }

// Asks one reader after another and moves on only while the answer is KV_ERR_FORMAT; any other
// error ends the search. The record's width and height are written only on success.
int ReadHeader(ImageSourceRecord* src) {
    std::vector<uint8_t> head;
    uint64_t fileSize = 0;
    int w = 0, h = 0;
    // The headers (with a palette) lie in the first bytes; sizes are checked
    // against the whole file's.
    int r = kv::ReadFilePrefix(src->path, 64 * 1024, head, fileSize);
    if (r == KV_OK) r = kv::ProbeBmpTga(head.data(), head.size(), fileSize, w, h);
    if (r == KV_ERR_FORMAT && head.size() >= 2 && head[0] == 0xEF && head[1] == 0xBD) {
        // A still page image file: its rows are checked too, so the whole file is read.
        std::vector<uint8_t> file;
        r = kv::ReadWholeFile(src->path, file);
        // ProbeKsf answers KV_ERR_CORRUPT for a file it recognises but cannot read, which stops
        // the chain; KV_ERR_FORMAT lets the readers below have their turn.
        if (r == KV_OK) r = kv::ProbeKsf(file.data(), file.size(), w, h);
    }
    if (r == KV_ERR_FORMAT) r = kv::ProbePngJpeg(head.data(), head.size(), w, h);
    if (r == KV_ERR_FORMAT && kv::g_platform.probe) r = kv::g_platform.probe(src->path, w, h);
    if (r != KV_OK) return r;
    // The record keeps sizes in 16 bits: without this limit a width of 65536 would be stored as 0.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return KV_ERR_FORMAT;
    src->width = uint16_t(w);
    src->height = uint16_t(h);
    return KV_OK;
}

// The rows a target in memory asks for: [first, end) into t; false when the
// target's fields do not describe usable rows.
bool RowsOf(const ImageTargetRecord* dst, kv::RowTarget& t, int& first, int& end) {
    // A zero slot gives a null pointer. That is an error for the row address and the span, but an
    // absent rect just means all rows from 0 to dst->rows.
    auto* row = static_cast<uint8_t*>(kvPointerOf(dst->rowAddress));
    auto* span = static_cast<RowSpan*>(kvPointerOf(dst->rowSpan));
    auto* rect = static_cast<Rect*>(kvPointerOf(dst->rect));
    if (!row || !span || dst->bitsPerPixel != 32 || dst->width == 0) return false;
    first = 0;
    end = dst->rows;
    if (rect) {
        first = rect->top;
        end = rect->bottom;
    }
    // The target has room for dst->rows rows, and image row `first` lands at its start. With 20
    // rows, top 10 and bottom 30 pass, while bottom 31 would write one row too many.
    if (first < 0 || end < first || end - first > dst->rows) return false;
    // Rows must hold four bytes a pixel, 400 for a width of 100. This also refuses negative
    // strides, so rows in memory run downwards.
    if (span->stride < int32_t(dst->width) * 4) return false;
    t = kv::RowTarget{row, span->stride, dst->width};
    return true;
}

// Checks the target before touching the file, then offers the file's bytes to the readers in turn.
// The platform decoder comes last and is given the path, not the bytes.
int DecodeInto(ImageSourceRecord* src, const ImageTargetRecord* dst) {
    kv::RowTarget t{};
    int first, end;
    if (!RowsOf(dst, t, first, end)) return KV_ERR_ARGUMENT;
    // The file's bytes go to a buffer this thread keeps: fresh memory costs a
    // page fault a page, which for large images outweighs the reading.
    thread_local std::vector<uint8_t> file;
    int r = kv::ReadWholeFile(src->path, file);
    if (r == KV_OK) r = kv::DecodeBmpTga(file.data(), file.size(), first, end, t);
    if (r == KV_ERR_FORMAT) r = kv::DecodeKsf(file.data(), file.size(), first, end, t);
    // Swapping with an empty vector gives the memory back, which clear() would not do. Buffers up
    // to 64 MiB stay with the thread for its next image.
    if (file.capacity() > (64u << 20)) std::vector<uint8_t>().swap(file);
    // Only an unknown format goes on to the platform decoder; without one, KV_ERR_FORMAT is what
    // the caller gets.
    if (r != KV_OK && r != KV_ERR_FORMAT) return r;
    if (r == KV_ERR_FORMAT && kv::g_platform.decode) r = kv::g_platform.decode(src->path, first, end, t);
    return r;
}

// Encoded bytes in memory (a resource): sizes are checked against the count.
int DecodeMemory(ImageSourceRecord* src, const ImageTargetRecord* dst) {
    auto* data = static_cast<const uint8_t*>(kvPointerOf(src->pixels));
    const size_t size = src->dataSize;
    if (!data || size == 0) return KV_ERR_ARGUMENT;
    const int format = src->formatCode;
    // Unlike for files, the caller must name the format here, and just these four codes are taken.
    if (format != 2 && format != 14 && format != 9 && format != 4) return KV_ERR_FORMAT;
    int w = 0, h = 0, r;
    if (format == 4) {
        r = kv::ProbeKsf(data, size, w, h);
    } else if (format == 9) {
        if (!kv::g_platform.decodeMemory) return KV_ERR_FORMAT;
        // An empty row range and a null target ask for the size only; the same hook is called
        // again below with the real rows.
        r = kv::g_platform.decodeMemory(data, size, 0, 0, nullptr, w, h);
    } else {
        // The whole file is in memory, so the same size serves as both the bytes at hand and the
        // file size. The check that follows wants code 2 and a leading "BM" to appear together or
        // not at all: "BM" bytes under code 14 are refused.
        r = kv::ProbeBmpTga(data, size, size, w, h);
        // The format code must name what the bytes are.
        if (r == KV_OK && ((format == 2) != (size >= 2 && data[0] == 'B' && data[1] == 'M'))) r = KV_ERR_FORMAT;
    }
    if (r != KV_OK) return r;
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return KV_ERR_FORMAT;
    src->width = uint16_t(w);
    src->height = uint16_t(h);
    // Without a target the call is a size query, and the record already has its answer.
    if (!dst) return KV_OK;
    kv::RowTarget t{};
    int first, end;
    if (!RowsOf(dst, t, first, end)) return KV_ERR_ARGUMENT;
    auto* span = static_cast<RowSpan*>(kvPointerOf(dst->rowSpan));
    // A second limit besides dst->rows: the span's own row count, which applies only when it is
    // positive. A span of 50 rows refuses a range of 51.
    if (span->rows > 0 && end - first > span->rows) return KV_ERR_ARGUMENT;
    if (format == 9) return kv::g_platform.decodeMemory(data, size, first, end, &t, w, h);
    if (format == 4) return kv::DecodeKsf(data, size, first, end, t);
    return kv::DecodeBmpTga(data, size, first, end, t);
}

// Bands of a roll or crawl: each band becomes its own file beside the path,
// NAME_1.EXT, NAME_2.EXT, ... in hand-over order; a band that does not continue
// a file starts again at 1.
std::mutex g_bandLock;
// One count for the whole process, not one per path, so the bands of two rolls must not be handed
// over mixed. Guarded by g_bandLock.
unsigned g_bandNumber = 0;

// Puts the number before the extension: "out\roll.tga" becomes "out\roll_1.tga", and the next
// continued band "out\roll_2.tga".
std::string BandFileName(const char* path, bool continued) {
    unsigned n;
    {
        // Reset and increment happen under one lock, so two threads cannot draw the same number
        // between them.
        std::lock_guard<std::mutex> g(g_bandLock);
        if (!continued) g_bandNumber = 0;
        n = ++g_bandNumber;
    }
    std::string p(path);
    size_t slash = p.find_last_of("\\/");
    size_t dot = p.find_last_of('.');
    // A dot before the last slash belongs to a folder name. "a.b\roll" has no extension and
    // becomes "a.b\roll_1", not "a_1.b\roll".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = p.size();
    return p.substr(0, dot) + "_" + std::to_string(n) + p.substr(dot);
}

// Pixels to the file at path in the format its extension names.
int EncodePixels(const kv::PixelSource& s, const ImageTargetRecord* dst, const char* path) {
    std::string ext = kv::ExtensionOf(path);
    std::vector<uint8_t> bytes;
    int r;
    if (ext == "bmp") {
        // A depth of 0 means the format's default, 24 bits for BMP and 32 for TGA.
        r = kv::EncodeBmp(s, dst->bitsPerPixel ? dst->bitsPerPixel : 24, bytes);
    } else if (ext == "tga") {
        r = kv::EncodeTga(s, dst->bitsPerPixel ? dst->bitsPerPixel : 32, (dst->options & 0x8000) == 0, bytes);
    } else if (ext == "ksf") {
        r = kv::EncodeKsf(s, bytes);
    } else if (ext == "pct") {
        r = kv::EncodePct(s, bytes);
    } else {
        // The platform encoder gets the path and writes the file itself, hence the direct return
        // past WriteFileReplacing.
        return kv::g_platform.encode ? kv::g_platform.encode(path, ext, s) : KV_ERR_FORMAT;
    }
    // The file is written only once the encoding is complete in memory, so a failed encoding does
    // not touch a file already at the path.
    return r == KV_OK ? kv::WriteFileReplacing(path, bytes) : r;
}

int EncodeFrom(const ImageSourceRecord* src, const ImageTargetRecord* dst) {
    auto* px = static_cast<const uint8_t*>(kvPointerOf(src->pixels));
    auto* span = static_cast<const RowSpan*>(kvPointerOf(src->rowSpan));
    if (!px || !span || src->width == 0 || src->height == 0) return KV_ERR_ARGUMENT;
    if (src->bitsPerPixel != 0 && src->bitsPerPixel != 32) return KV_ERR_FORMAT;
    // The span must hold the offset as well as the picture: width 100 at x 20 needs a stride of at
    // least 480 bytes, and height 50 at y 10 needs 60 rows.
    if (span->stride < int32_t(src->width + src->x) * 4 || span->rows < int32_t(src->height + src->y))
        return KV_ERR_ARGUMENT;
    // Moves to the first pixel of the cut-out. With y 2, stride 400 and x 3 that is 2 * 400 + 3 *
    // 4 = 812 bytes in.
    kv::PixelSource s{px + ptrdiff_t(src->y) * span->stride + src->x * 4, span->stride, src->width, src->height};
    if (src->pixelFormat == KV_PIXELS_FLIPPED) {  // bottom row first
        // Starts at the last row in memory and walks backwards, so encoders still see the top row
        // first. With 3 rows of 400 bytes the start moves by 800 and the stride becomes -400.
        s.pixels += ptrdiff_t(s.height - 1) * s.stride;
        s.stride = -s.stride;
    }
    // Declared outside the block below because path may point into it until EncodePixels returns.
    std::string bandPath;
    const char* path = dst->path;
    if (dst->bandCount == KV_BAND_TARGET) {
        if (dst->bandKind != KV_BAND_ROLL && dst->bandKind != KV_BAND_CRAWL) return KV_ERR_ARGUMENT;
        bandPath = BandFileName(dst->path, (src->options & KV_BAND_CONTINUED) != 0);
        path = bandPath.c_str();
    }
    return EncodePixels(s, dst, path);
}

// Resolves the handle and lets the platform hook fill the bytes. Callers treat a nonzero result as
// the error to return.
int ReadBlock(uint32_t handle, std::vector<uint8_t>& bytes) {
    void* block = kvPointerOf(handle);
    if (!block) return KV_ERR_ARGUMENT;
    return kv::g_handles.readBlock ? kv::g_handles.readBlock(block, bytes) : KV_ERR_FORMAT;
}

// The image of a bitmap (272), a global block (268) or image bytes of kind 4;
// `handled` tells whether the source is one of these.
int LoadHandleSource(const ImageSourceRecord* src, kv::Pixels& img, bool& handled) {
    // Set before the checks, so an error in one of the branches is final and kvConvert does not
    // try the record as a file or as pixels. A bitmap wins over a global block, and both win over
    // kind 4.
    handled = true;
    std::vector<uint8_t> bytes;
    if (src->bitmap) {
        void* bitmap = kvPointerOf(src->bitmap);
        if (!bitmap) return KV_ERR_ARGUMENT;
        return kv::g_handles.readBitmap ? kv::g_handles.readBitmap(bitmap, img) : KV_ERR_FORMAT;
    }
    if (src->globalBlock) {
        if (int r = ReadBlock(src->globalBlock, bytes)) return r;
        return kv::DecodeImageBytes(bytes.data(), bytes.size(), img);
    }
    // With KV_SOURCE_MEMORY set, code 4 is left to the memory paths of kvConvert, which read
    // pixels and dataSize themselves.
    if (!(src->options & KV_SOURCE_MEMORY) && src->formatCode == 4) {
        if (src->pixels) {
            auto* data = static_cast<const uint8_t*>(kvPointerOf(src->pixels));
            if (!data || src->dataSize == 0) return KV_ERR_ARGUMENT;
            return kv::DecodeImageBytes(data, src->dataSize, img);
        }
        if (src->kindBlock) {
            if (int r = ReadBlock(src->kindBlock, bytes)) return r;
            return kv::DecodeImageBytes(bytes.data(), bytes.size(), img);
        }
        return KV_ERR_ARGUMENT;
    }
    handled = false;
    return KV_OK;
}

// Accepts a null target, so kvConvert can ask before it knows whether there is one.
bool FittedTarget(const ImageTargetRecord* dst) {
    return dst && (dst->globalOut || dst->bitmapOut || dst->deviceBitmapOut);
}

// A device bitmap of exactly the target's width and rows: filled, or fitted on black.
int PutDeviceBitmap(const kv::Pixels& img, const ImageTargetRecord* dst, uint32_t sourceOptions, void** out) {
    const int w = dst->width, h = dst->rows;
    if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > kv::kMaxPixels) return KV_ERR_ARGUMENT;
    kv::Pixels scaled;
    // Keeping the aspect leaves bars in colour 0, black, where the shapes differ; otherwise the
    // image is stretched over the whole area.
    if (sourceOptions & KV_KEEP_ASPECT) kv::FitPixels(img, w, h, 0, scaled);
    else kv::StretchPixels(img, w, h, scaled);
    std::vector<uint8_t> dib;
    if (int r = kv::BuildPackedDib(scaled, 32, dib)) return r;
    if (!kv::g_handles.putDeviceBitmap) return KV_ERR_FORMAT;
    return kv::g_handles.putDeviceBitmap(dib, out);
}

int FitAndPut(const kv::Pixels& img, const ImageTargetRecord* dst, uint32_t sourceOptions) {
    void** block = dst->globalOut ? static_cast<void**>(kvPointerOf(dst->globalOut)) : nullptr;
    void** bitmap = dst->bitmapOut ? static_cast<void**>(kvPointerOf(dst->bitmapOut)) : nullptr;
    void** device = dst->deviceBitmapOut ? static_cast<void**>(kvPointerOf(dst->deviceBitmapOut)) : nullptr;
    // A zero slot means the output is not wanted; a nonzero slot without an address behind it is
    // an error. All three are checked before anything is written.
    if ((dst->globalOut && !block) || (dst->bitmapOut && !bitmap) || (dst->deviceBitmapOut && !device))
        return KV_ERR_ARGUMENT;
    if (block) *block = nullptr;
    if (bitmap) *bitmap = nullptr;
    if (device) {
        *device = nullptr;
        // A device bitmap has its own scaling and takes its size from width and rows, never from
        // the size pair. Alone, it needs nothing of what follows.
        if (!block && !bitmap) return PutDeviceBitmap(img, dst, sourceOptions, device);
        if (int r = PutDeviceBitmap(img, dst, sourceOptions, device)) return r;
    }
    int64_t w = dst->width, h = dst->rows;
    // The size pair wins over width and rows. When both of those are 0 the image keeps its own
    // size; when just one is 0, the check below refuses it.
    if (dst->sizePair) {
        auto* pair = static_cast<const int32_t*>(kvPointerOf(dst->sizePair));
        if (!pair) return KV_ERR_ARGUMENT;
        w = pair[0];
        h = pair[1];
    } else if (w == 0 && h == 0) {
        w = img.width;
        h = img.height;
    }
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || uint64_t(w) * uint64_t(h) > kv::kMaxPixels)
        return KV_ERR_ARGUMENT;
    kv::Pixels fitted;
    kv::FitPixels(img, int(w), int(h), dst->background, fitted);
    std::vector<uint8_t> dib;
    // One DIB serves both the global block and the bitmap, so the two outputs show the same
    // pixels.
    if (int r = kv::BuildPackedDib(fitted, dst->bitsPerPixel ? dst->bitsPerPixel : 32, dib,
                                   (sourceOptions & KV_CHOOSE_PALETTE) != 0))
        return r;
    if (block) {
        if (!kv::g_handles.putBlock) return KV_ERR_FORMAT;
        if (int r = kv::g_handles.putBlock(dib, block)) return r;
    }
    if (bitmap) {
        if (!kv::g_handles.putBitmap) return KV_ERR_FORMAT;
        if (int r = kv::g_handles.putBitmap(dib, bitmap)) return r;
    }
    return KV_OK;
}

// A decoded image to any target: its size (no target), a fitted output, rows in
// memory or a file.
int Deliver(const kv::Pixels& img, ImageSourceRecord* src, const ImageTargetRecord* dst) {
    if (!dst) {
        src->width = uint16_t(img.width);
        src->height = uint16_t(img.height);
        return KV_OK;
    }
    // The order decides when several targets are set: fitted outputs first, then rows in memory,
    // then the file.
    if (FittedTarget(dst)) return FitAndPut(img, dst, src->options);
    if (dst->rowAddress) {
        kv::RowTarget t{};
        int first, end;
        if (!RowsOf(dst, t, first, end)) return KV_ERR_ARGUMENT;
        // Copies only what image and target share. Columns and rows beyond the image keep what the
        // caller had there.
        const int cols = std::min(t.width, img.width);
        for (int y = first; y < end && y < img.height; ++y)
            std::memcpy(t.firstRow + ptrdiff_t(y - first) * t.stride, &img.px[size_t(y) * img.width], size_t(cols) * 4);
        return KV_OK;
    }
    if (dst->path[0]) {
        kv::PixelSource s{reinterpret_cast<const uint8_t*>(img.px.data()), ptrdiff_t(img.width) * 4, img.width,
                          img.height};
        return EncodePixels(s, dst, dst->path);
    }
    return KV_ERR_ARGUMENT;
}

// An image file (also a still page image file) written as another file, in the
// format the target's extension names.
int ConvertFileToFile(ImageSourceRecord* src, const ImageTargetRecord* dst) {
    thread_local std::vector<uint8_t> file;
    kv::Pixels img;
    int r = kv::ReadWholeFile(src->path, file);
    // Decodes the whole source into memory before the target file is written.
    if (r == KV_OK) r = kv::DecodeImageBytes(file.data(), file.size(), img);
    if (file.capacity() > (64u << 20)) std::vector<uint8_t>().swap(file);
    if (r) return r;
    kv::PixelSource s{reinterpret_cast<const uint8_t*>(img.px.data()), ptrdiff_t(img.width) * 4, img.width,
                      img.height};
    return EncodePixels(s, dst, dst->path);
}

// A file or encoded bytes in memory into a fitted output.
int FitFromFileOrMemory(ImageSourceRecord* src, const ImageTargetRecord* dst) {
    kv::Pixels img;
    int r;
    // The option alone decides: when it is set, a path in the record is ignored.
    if (src->options & KV_SOURCE_MEMORY) {
        auto* data = static_cast<const uint8_t*>(kvPointerOf(src->pixels));
        if (!data || src->dataSize == 0) return KV_ERR_ARGUMENT;
        r = kv::DecodeImageBytes(data, src->dataSize, img);
    } else {
        if (!src->path[0]) return KV_ERR_ARGUMENT;
        thread_local std::vector<uint8_t> file;
        r = kv::ReadWholeFile(src->path, file);
        if (r == KV_OK) r = kv::DecodeImageBytes(file.data(), file.size(), img);
        if (file.capacity() > (64u << 20)) std::vector<uint8_t>().swap(file);
    }
    return r ? r : FitAndPut(img, dst, src->options);
}

}  // namespace

extern "C" {

int kvConvert(ImageSourceRecord* src, const ImageTargetRecord* dst) {
    // The form tag is tested before any other field is read, as the rest of the layout holds only
    // if it matches.
    if (!src || src->form != KV_FORM_TAG || (dst && dst->form != KV_FORM_TAG)) return KV_ERR_ARGUMENT;
    if (!TextFits(src->path, sizeof src->path) || (dst && !TextFits(dst->path, sizeof dst->path)))
        return KV_ERR_ARGUMENT;
    // A nonzero pixels slot makes this a memory source even when the path is filled in.
    bool fileSource = src->path[0] != 0 && src->pixels == 0;
    if (FittedTarget(dst)) {  // outputs read 0 on every failure
        if (auto* out = static_cast<void**>(kvPointerOf(dst->globalOut))) *out = nullptr;
        if (auto* out = static_cast<void**>(kvPointerOf(dst->bitmapOut))) *out = nullptr;
        if (auto* out = static_cast<void**>(kvPointerOf(dst->deviceBitmapOut))) *out = nullptr;
    }
    try {
        kv::Pixels img;
        bool handled = false;
        int r = LoadHandleSource(src, img, handled);
        // Handle sources must go first: they serve every kind of target through Deliver, and the
        // tests below look only at path, pixels and options.
        if (handled) return r ? r : Deliver(img, src, dst);
        // Must come before DecodeMemory, which can fill only rows in memory and would refuse a
        // fitted target.
        if (FittedTarget(dst)) return FitFromFileOrMemory(src, dst);
        if (src->options & KV_SOURCE_MEMORY) return DecodeMemory(src, dst);
        if (fileSource && !dst) return ReadHeader(src);
        // Here dst cannot be null for a file source, since the line above has returned in that
        // case.
        if (fileSource && dst->rowAddress) return DecodeInto(src, dst);
        if (!fileSource && src->pixels && dst && dst->path[0]) return EncodeFrom(src, dst);
        if (fileSource && dst && dst->path[0] && !dst->rowAddress) return ConvertFileToFile(src, dst);
    } catch (const std::bad_alloc&) {
        return KV_ERR_MEMORY;  // buffers of a very large image
    }
    return KV_ERR_ARGUMENT;
}

// Gives an address a handle that fits a 4-byte slot. A result of 0 means failure, for a null
// address or a full table.
uint32_t kvPinPointer(void* address) {
    if (!address) return 0;
    std::lock_guard<std::mutex> g(g_pinLock);
    if (!g_free.empty()) {
        uint32_t h = g_free.back();
        g_free.pop_back();
        g_pins[h - 1] = address;
        return h;
    }
    // Keeps handles within 31 bits; slots freed earlier were already reused above.
    if (g_pins.size() >= 0x7FFFFFFF) return 0;
    g_pins.push_back(address);
    // The size after the push is the index plus one, so the first handle is 1 and 0 stays free to
    // mean none.
    return uint32_t(g_pins.size());
}

// Returns null for 0, for a number never given out and for a released handle, whose slot holds
// null.
void* kvPointerOf(uint32_t handle) {
    std::lock_guard<std::mutex> g(g_pinLock);
    if (handle == 0 || handle > g_pins.size()) return nullptr;
    return g_pins[handle - 1];
}

void kvUnpinPointer(uint32_t handle) {
    std::lock_guard<std::mutex> g(g_pinLock);
    // The null test makes a second unpin do nothing. Otherwise the handle would enter g_free twice
    // and later be given to two addresses.
    if (handle == 0 || handle > g_pins.size() || !g_pins[handle - 1]) return;
    g_pins[handle - 1] = nullptr;
    g_free.push_back(handle);
}

}  // extern "C"
