// Previews: a packed DIB decoded through the image library and scaled to the
// tile size, stored as a 32-bit packed DIB.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sb {

// The preview (width x height, 32 bits, bottom-up) of a packed DIB; false when the
// DIB cannot be read.
bool MakePreview(const uint8_t* dib, size_t size, int width, int height, std::vector<uint8_t>& out);

// A 32-bit packed DIB (bottom-up) of rows given top to bottom (blue, green, red, alpha).
std::vector<uint8_t> PackDib32(const uint8_t* rows, int width, int height, ptrdiff_t stride);

}  // namespace sb
