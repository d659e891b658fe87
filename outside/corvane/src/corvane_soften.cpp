// Box blur of one-byte images, separable: rows, then columns.
#include "corvane_soften.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Blurs n values read through at(i) (i in [0, count)) into out[first .. first + n).
template <class At>
void BlurLine(At at, int32_t count, int32_t first, int32_t n, int32_t radius, std::vector<uint8_t>& out) {
    // Running sums: prefix[i] holds the total of the first i values, so the sum over lo to hi is
    // one subtraction and the cost per value does not grow with the radius. Unsigned arithmetic
    // keeps that difference right even where the running total wraps, as long as the window's own
    // sum fits.
    std::vector<uint32_t> prefix(static_cast<size_t>(count) + 1, 0);
    for (int32_t i = 0; i < count; ++i) prefix[static_cast<size_t>(i) + 1] = prefix[static_cast<size_t>(i)] + at(i);
    out.resize(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = first + k;
        // Near the ends the window is cut, not padded, and cnt shrinks with it: with count 5,
        // radius 2 and i 0 it spans 0 to 2 and divides by 3. The 64-bit sums keep a huge radius
        // from overflowing.
        const int32_t lo = std::max<int64_t>(0, int64_t(i) - radius), hi = std::min<int64_t>(count - 1, int64_t(i) + radius);
        const uint32_t sum = prefix[static_cast<size_t>(hi) + 1] - prefix[static_cast<size_t>(lo)];
        const uint32_t cnt = static_cast<uint32_t>(hi - lo + 1);
        out[static_cast<size_t>(k)] = static_cast<uint8_t>((sum + cnt / 2) / cnt);
    }
}

}  // namespace

extern "C" void CorvaneSoftenBytes(const CorvaneByteImage* image, const int32_t* rect, int32_t radiusX,
                                   int32_t radiusY, int32_t) {
    if (!image || !rect || !image->pixels || image->width <= 0 || image->height <= 0 ||
        image->rowBytes < image->width)
        return;
    // rect holds left, top, width and height; left -3 with width 10 leaves columns 0 to 6 of a
    // wide enough image.
    const int64_t x0 = std::max<int64_t>(0, rect[0]), y0 = std::max<int64_t>(0, rect[1]);
    const int64_t x1 = std::min<int64_t>(image->width, int64_t(rect[0]) + rect[2]);
    const int64_t y1 = std::min<int64_t>(image->height, int64_t(rect[1]) + rect[3]);
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t rx = std::max(0, radiusX), ry = std::max(0, radiusY);
    const int32_t w = static_cast<int32_t>(x1 - x0), h = static_cast<int32_t>(y1 - y0);
    auto row = [&](int64_t y) { return image->pixels + static_cast<size_t>(y) * static_cast<size_t>(image->rowBytes); };
    std::vector<uint8_t> out;
    if (rx > 0) {
        for (int64_t y = y0; y < y1; ++y) {
            uint8_t* r = row(y);
            // The whole row is read, so pixels outside the rectangle flow into its edges, but only
            // the rectangle is written back.
            BlurLine([&](int32_t i) { return r[i]; }, image->width, static_cast<int32_t>(x0), w, rx, out);
            std::copy(out.begin(), out.end(), r + x0);
        }
    }
    if (ry > 0) {
        for (int64_t x = x0; x < x1; ++x) {
            BlurLine([&](int32_t i) { return row(i)[x]; }, image->height, static_cast<int32_t>(y0), h, ry, out);
            for (int32_t k = 0; k < h; ++k) row(y0 + k)[x] = out[static_cast<size_t>(k)];
        }
    }
}
