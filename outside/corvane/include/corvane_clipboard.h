// corvane: images on the clipboard as device-independent bitmaps (CF_DIB).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// A device-independent bitmap block (an information header, the colour masks
// or palette, the rows) read into a new 32-bit image, or NULL when the block
// does not hold what its header promises. Read: header sizes 40, 52, 56, 108
// and 124; 1, 4, 8, 16, 24 and 32 bits per pixel; no compression, or colour
// masks for 16 and 32 bits; a palette of at most 2^bits entries; rows bottom-up
// or top-down. Sizes are computed in 64 bits against the block's size, and an
// image is at most 65,535 pixels a side and 2^27 pixels in all. 32-bit pixels
// whose alpha bytes are all 0 are read as opaque; palette entries are opaque.
struct WrenImage* CorvaneImageFromDib(const void* block, size_t size);
// Writes the image as a bottom-up 32-bit bitmap with a 40-byte header (its
// alpha in the fourth byte) into out when capacity allows; returns the bytes
// it needs (0 for NULL or an image that cannot be locked).
size_t CorvaneImageToDib(struct WrenImage* image, void* out, size_t capacity);

// The image put on the clipboard (as CF_DIB) with owner as the clipboard's
// owner window; 1 on success. The caller keeps the image.
int32_t CorvaneImageToClipboard(struct WrenImage* image, void* owner);
// The clipboard's CF_DIB read into a new image (the caller releases it), or
// NULL when there is none or it is refused as above.
struct WrenImage* CorvaneImageFromClipboard(void* owner);

#ifdef __cplusplus
}
#endif
