// corvane: pictures handed over by a host's image library, and scaling one
// image into another.
//
// A library transfer block: a 20-byte head, then height rows of 32-bit pixels
// (top row first, stride bytes apart). A host fills it in one movable memory
// block and hands its handle over; the head's bytes field is what the host
// declares the block to hold, never trusted beyond the block's real size.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CorvaneTransferHead {
    uint32_t bytes;         // 0: the whole block, head included
    int32_t width;          // 4
    int32_t height;         // 8
    int32_t bitsPerPixel;   // 12: 32
    int32_t stride;         // 16: bytes from one row to the next (at least width x 4)
} CorvaneTransferHead;

enum { CORVANE_TRANSFER_MOST_SIDE = 16384 };

// Ordinal 405: a new image of the transfer's picture (the caller frees it with
// WrenImageFree); NULL when the head does not fit the block: a declared size
// above blockBytes, a width or height not in 1..16383, other than 32 bits, a
// stride below width x 4, or rows that end past the declared size.
struct WrenImage* CorvaneImageFromTransfer(const void* block, size_t blockBytes);

// The block size a transfer of width x height needs (stride width x 4).
size_t CorvaneTransferBytes(int32_t width, int32_t height);

// Ordinal 23: scales the whole source into the whole destination (either way,
// each pixel the area average of what it covers); 1 on success.
int32_t CorvaneScaleImage(struct WrenImage* destination, const struct WrenImage* source);

#ifdef __cplusplus
}
#endif
