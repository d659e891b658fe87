// Paint documents as records of a flat database: a 16-byte header (key 1), the
// selection mask (2), the flattened picture (3) and per layer n a 1,084-byte
// header (10 n), its pixels (10 n + 1) and its mask (10 n + 2), the blobs
// compressed with zlib. Little-endian; pixels in the image library's byte order
// (blue, green, red, alpha), rows packed.
#pragma once
#include <stdint.h>

#include "corvane_plane.h"
#include "wrenmix.h"

namespace paint_document_header {
constexpr int32_t kSize = 16;
constexpr int32_t kLayerCount = 0, kWidth = 4, kHeight = 8, kSelectionBytes = 12;
}  // namespace paint_document_header

namespace paint_layer_header {
constexpr int32_t kSize = 1084;
constexpr int32_t kOpacity = 0, kVisible = 4, kName = 8, kWidth = 1032, kHeight = 1036, kReserved1 = 1040,
                  kReserved2 = 1044, kPixelBytes = 1048, kMaskBytes = 1052, kReserved = 1056;
}  // namespace paint_layer_header

namespace paint_document_keys {
constexpr int32_t kHeader = 1, kSelection = 2, kFlattened = 3;
constexpr int32_t layer(int32_t n) { return 10 * n; }
constexpr int32_t pixels(int32_t n) { return 10 * n + 1; }
constexpr int32_t mask(int32_t n) { return 10 * n + 2; }
}  // namespace paint_document_keys

// One compressed blob: written (true when it was), or read back when it inflates
// to exactly width x height x 4 (or x 1) bytes; null when missing or damaged.
bool WritePixelBlob(int32_t database, int32_t key, int32_t width, int32_t height, const WrenImage* image);
bool WritePlaneBlob(int32_t database, int32_t key, int32_t width, int32_t height, const CorvanePlane* plane);
WrenImage* ReadPixelBlob(int32_t database, int32_t key, int32_t width, int32_t height);
CorvanePlane* ReadPlaneBlob(int32_t database, int32_t key, int32_t width, int32_t height);
