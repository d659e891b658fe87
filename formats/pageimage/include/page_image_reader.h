// Reader of page image files (still, roll and crawl) into a picture in page
// order. Platform-free; every field is checked against the bytes actually given
// and what does not fit is refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jrx {

enum class PictureKind { Still, Roll, Crawl };

// A decoded picture in page order. Stills carry their place in the page; a roll is
// its whole height; a crawl is its bands side by side, shown from row bandTop.
struct Picture {
    PictureKind kind = PictureKind::Still;
    int32_t width = 0, height = 0;
    int32_t x = 0, y = 0;
    int32_t bandTop = 0;
    int32_t direction = 0;
    std::vector<uint32_t> pixels;
};

// The most pixels a reader decodes (a 1920 x 1080 page of thirty screens fits).
constexpr size_t kMaxPicturePixels = size_t(64) << 20;
// The widest row the page image coder can carry.
constexpr int32_t kMaxPageImageWidth = 3812;

bool ReadPageImage(const uint8_t* data, size_t size, Picture& out, std::string* why = nullptr);
// True when the bytes begin like a page image file.
bool LooksLikePageImage(const uint8_t* data, size_t size);

}  // namespace jrx
