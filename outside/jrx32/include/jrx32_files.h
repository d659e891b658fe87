// Readers of the two picture formats the video processor plays: page image files
// (still, roll and crawl; their reader is the page image format library's) and
// recorder clips. Platform-free. Both check every field against the bytes
// actually given and refuse what does not fit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "page_image_reader.h"

namespace jrx {

bool ReadRecorderClip(const uint8_t* data, size_t size, Picture& out, std::string* why = nullptr);
// True when the bytes begin like a recorder clip.
bool LooksLikeRecorderClip(const uint8_t* data, size_t size);

}  // namespace jrx
