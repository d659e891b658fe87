// Platform-free parts of the font library: reading the faces of a font file,
// turning 1-bit rasters into run-length rows, and character classes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glw {

// One face of a TrueType file (a .ttc holds several).
struct FaceInfo {
    std::string family;     // legacy family name (what the system matches by)
    std::string subfamily;  // "Regular", "Bold", "Italic", ...
    bool bold = false;
    bool italic = false;
    int weight = 400;
    bool plainSans = false;  // an upright, regular, proportional sans-serif text face
};

// Reads the faces of a TrueType or TrueType collection image. Every offset and
// length is checked against the image's size; a damaged or foreign file gives
// no faces (and ok = false), never a read outside the image.
std::vector<FaceInfo> ReadFaces(const uint8_t* data, size_t size, bool* ok = nullptr);

// A 1-bit raster of rows padded to 32 bits (the system's glyph bitmap layout),
// most significant bit first. Appends, for each row, run lengths alternating
// background and foreground starting with background (0 when the row starts
// with ink) and adding up to width; a row ends with its last run, so a reader
// that sums to the width finds where the next row starts.
// Returns false when the bitmap is smaller than rows x stride bytes.
bool BitmapToRuns(const uint8_t* bits, size_t bytes, int width, int rows,
                  std::vector<uint16_t>& runs);

// The number of bytes of one row of such a bitmap.
inline int BitmapStride(int width) { return ((width + 31) / 32) * 4; }

// The vertical presentation form of a character, or 0 when it has none.
uint32_t VerticalFormOf(uint32_t code);

// True for characters around which a line may break anywhere.
bool BreaksAnywhere(uint32_t code);

// Case-insensitive equality of two ASCII names.
bool NameEqualsNoCase(const std::string& a, const std::string& b);

// The advance as the glyph record carries it: font units x 96 / 25, rounded,
// limited to the 16-bit range.
int16_t AdvanceForRecord(int fontUnits);

}  // namespace glw
