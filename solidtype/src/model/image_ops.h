// Pixel work of the renderer that needs no GL: the face fill, combining the lit and
// mask passes, the 4 x 4 down-sample with coverage alpha, and point projection.
// Images are 32-bit pixels, rows bottom first, byte 3 alpha.
#pragma once
#include <cstddef>
#include <cstdint>

namespace solidtype {

struct Rgba8 {
    std::uint8_t b[4];
};

// Bytes 0-2 of the face fill sampled from a swatch image of count pixels: the mean
// of the first 16 pixels when meanOfFirst16, else the brightest pixel (first on ties).
Rgba8 FaceFillFromSwatch(const std::uint8_t* swatch, std::size_t count, bool meanOfFirst16);

// Raised: where the mask's byte 0 is set the colour pixel becomes the face fill.
// Inset: the colour pixel's alpha becomes the mask's byte 0.
void CombinePasses(std::uint8_t* colour, const std::uint8_t* mask, std::size_t pixels, bool inset, Rgba8 face);
// The same over the width x height pixels at the start of two images whose rows are
// stridePixels apart.
void CombinePasses(std::uint8_t* colour, const std::uint8_t* mask, std::size_t stridePixels, int width, int height,
                   bool inset, Rgba8 face);

// Reduces the (4 width) x (4 height) image in src to width x height pixels in dst:
// each output pixel averages the covered samples of its 4 x 4 block and of the
// neighbouring rows and columns around it (up to 32), alpha = 255 x covered / 32.
// dst may be src.
void Downsample4x(const std::uint8_t* src, std::uint8_t* dst, int width, int height);
// The same from a sample image whose rows are srcStridePixels apart (at least
// 4 x width).
void Downsample4x(const std::uint8_t* src, std::size_t srcStridePixels, std::uint8_t* dst, int width, int height);

// Projects as the GL does (column-major matrices); leaves x and y unchanged when
// the clip w is 0.
void ProjectPoint(double x, double y, double z, const double modelview[16], const double projection[16],
                  const int viewport[4], double& winX, double& winY);

}  // namespace solidtype
