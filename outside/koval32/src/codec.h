// Platform-free readers and writers of BMP and TGA files held in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct RowTarget {
    uint8_t* firstRow;  // where image row `first` goes
    ptrdiff_t stride;   // bytes from one target row to the next
    int width;          // pixels per target row (the copy takes the smaller width)
};

// Reads a BMP or TGA header: KV_OK with width and height, or an error code.
// data holds the first bytes of a file of fileSize bytes (all of the header).
int ProbeBmpTga(const uint8_t* data, size_t size, uint64_t fileSize, int& width, int& height);
// The size in a PNG or JPEG header, from the file's first bytes; KV_FORMAT for
// other files (and a JPEG whose frame header lies further in).
int ProbePngJpeg(const uint8_t* data, size_t size, int& width, int& height);
// Decodes image rows [first, end) (top to bottom) into the target; rows outside
// the image are skipped. KV_FORMAT for a file that is neither BMP nor TGA.
int DecodeBmpTga(const uint8_t* data, size_t size, int first, int end, const RowTarget& t);
// The same for a still page image file (".KSF"), read by the video processor's
// page image reader: KV_ERR_FORMAT when the bytes are not one, KV_ERR_CORRUPT when
// they do not hold a whole still.
int ProbeKsf(const uint8_t* data, size_t size, int& width, int& height);
int DecodeKsf(const uint8_t* data, size_t size, int first, int end, const RowTarget& t);

struct PixelSource {
    const uint8_t* pixels;  // top row, 32-bit blue, green, red, alpha
    ptrdiff_t stride;
    int width, height;
};

// bits: 8 (palette of the image's colours; more than 256 colours fail), 24 or 32.
int EncodeBmp(const PixelSource& s, int bits, std::vector<uint8_t>& out);
// bits: 24 or 32; rle writes run-length packets (none crosses a row).
int EncodeTga(const PixelSource& s, int bits, bool rle, std::vector<uint8_t>& out);

// The engine's still file (type 200) and the picture file of koval32.h's form.
int EncodeKsf(const PixelSource& s, std::vector<uint8_t>& out);
int EncodePct(const PixelSource& s, std::vector<uint8_t>& out);

// File helpers: whole-file read (KV_ERR_OPEN on failure) and a write through a
// temporary file beside the destination, moved over it on success.
int ReadWholeFile(const char* path, std::vector<uint8_t>& out);
// The first maxBytes of a file (all of a smaller one) and the file's real size.
int ReadFilePrefix(const char* path, size_t maxBytes, std::vector<uint8_t>& out, uint64_t& fileSize);
int WriteFileReplacing(const char* path, const std::vector<uint8_t>& bytes);
// Lower-case extension without the dot ("" when none).
std::string ExtensionOf(const char* path);

// Decoders and encoders of other formats, supplied by the platform (Windows
// imaging component); null where there are none.
struct PlatformCodec {
    int (*probe)(const char* path, int& width, int& height);
    int (*decode)(const char* path, int first, int end, const RowTarget& t);
    int (*encode)(const char* path, const std::string& ext, const PixelSource& s);
    // Encoded bytes in memory: the size into width and height, and with a
    // target rows [first, end) into it.
    int (*decodeMemory)(const uint8_t* data, size_t size, int first, int end, const RowTarget* t, int& width,
                        int& height);
};
extern PlatformCodec g_platform;

}  // namespace kv

namespace kv {

// A decoded image: 32-bit pixels (blue, green, red, alpha), top row first.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
};

// Largest image the fitted outputs and byte sources accept (64 Mi pixels).
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

// A packed DIB (header, colour table, bits) or image-file bytes (BMP, TGA; other
// formats through the platform), told apart by their first bytes. Every size is
// checked against `size`.
int DecodeImageBytes(const uint8_t* data, size_t size, Pixels& out);
// The image scaled to fit inside width x height keeping its aspect, centred, the
// rest filled with colour (0x00BBGGRR).
void FitPixels(const Pixels& src, int width, int height, uint32_t colour, Pixels& out);
// The image scaled to fill width x height exactly.
void StretchPixels(const Pixels& src, int width, int height, Pixels& out);
// A packed DIB (40-byte header, colour table for 8 bits, bottom-up rows) of 8, 24
// or 32 bits. 8 bits: the image's own colours when they fit, else 3-3-2 levels.
// choosePalette: more than 256 colours at 8 bits are reduced by median cut.
int BuildPackedDib(const Pixels& p, int bits, std::vector<uint8_t>& out, bool choosePalette = false);

// Platform seams of the handle forms; null where there are none.
struct PlatformHandles {
    int (*readBlock)(void* block, std::vector<uint8_t>& bytes);  // a global block's bytes
    int (*readBitmap)(void* bitmap, Pixels& out);
    int (*putBlock)(const std::vector<uint8_t>& dib, void** block);    // a new movable block
    int (*putBitmap)(const std::vector<uint8_t>& dib, void** bitmap);  // a new DIB section
    int (*putDeviceBitmap)(const std::vector<uint8_t>& dib, void** bitmap);  // a new screen-compatible bitmap
};
extern PlatformHandles g_handles;

}  // namespace kv
