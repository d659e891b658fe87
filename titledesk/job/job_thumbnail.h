// Thumbnails: an image block (a packed device-independent bitmap, or a bitmap file)
// reduced to a new packed 24-bit bitmap of a given size.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "job/job_host.h"

// The reduced image as a new block of the host; null when the image cannot be read
// (every size and offset is checked against the block's size).
JobBlock JobReduceImage(JobBlock image, int32_t width, int32_t height);
// The same on bytes: writes the packed bitmap into out (JobReducedImageSize bytes).
bool JobReduceDib(const void* image, size_t size, int32_t width, int32_t height, void* out);
size_t JobReducedImageSize(int32_t width, int32_t height);
