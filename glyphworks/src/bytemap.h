// A small bitmap: width x height bytes from the heap (-1), width x height x 4
// bytes from the heap (0), or a DIB section of the given depth in a memory DC
// (the platform's part, present only in the DLL).
#pragma once
#include <cstddef>
#include <cstdint>

namespace glyphworks {

class ByteMap {
public:
    ByteMap() = default;
    ~ByteMap() { Release(); }
    ByteMap(const ByteMap&) = delete;
    ByteMap& operator=(const ByteMap&) = delete;

    // Releases what the map held, then makes the new form; false when it cannot.
    bool Create(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t usage);
    void Release();
    uint8_t* Bits() const { return heapBits ? heapBits : dibBits; }

    uint8_t* heapBits = nullptr;
    void* dib = nullptr;
    void* previousBitmap = nullptr;
    uint8_t* dibBits = nullptr;
    int32_t width = 0, height = 0;
    size_t byteSize = 0;
    void* dc = nullptr;
};

// The DIB-section form, installed by the DLL at load.
struct ByteMapPlatform {
    bool (*create)(ByteMap& map, int32_t width, int32_t height, int32_t bitsPerPixel, int32_t usage);
    void (*release)(ByteMap& map);
};
void SetByteMapPlatform(const ByteMapPlatform* platform);

}  // namespace glyphworks
