// A mask plane into an image's alpha.
#include "corvane_mask.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {

// Multiplies the alpha by the mask where the two overlap from their top-left corners; pixels
// beyond the plane keep their alpha. A mode other than 3 changes nothing and gives 0.
int32_t CorvaneMaskIntoAlpha(WrenImage* image, const CorvanePlane* plane, int32_t mode) {
    if (mode != 3 || !image || !image->pixels || !plane || !plane->rows) return 0;
    const int32_t w = std::min(image->width, plane->width), h = std::min(image->height, plane->height);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(image->pixels) + ptrdiff_t(y) * image->stride);
        const uint8_t* m = plane->rows + ptrdiff_t(y) * plane->pitch;
        for (int32_t x = 0; x < w; ++x) {
            // Scales with rounding: alpha 200 under mask 128 gives (25600 + 127) / 255 = 100.
            const uint32_t a = ((row[x] >> 24) * m[x] + 127) / 255;
            row[x] = (row[x] & 0x00FFFFFFu) | a << 24;
        }
    }
    return 1;
}

}  // extern "C"

extern "C" {

int32_t CorvaneMaskIntoImage(WrenImage* image, const CorvanePlane* plane, uint32_t colour) {
    if (!image || !image->pixels || !plane || !plane->rows) return 0;
    const int32_t w = std::min(image->width, plane->width), h = std::min(image->height, plane->height);
    // The bytes of colour run opposite to those of a pixel: to[0], from bits 16 to 23, goes into
    // the pixel's low byte, so colour 0x0000FF paints 0xFF0000.
    const int32_t to[3] = {int32_t((colour >> 16) & 255), int32_t((colour >> 8) & 255), int32_t(colour & 255)};
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(image->pixels) + ptrdiff_t(y) * image->stride);
        const uint8_t* m = plane->rows + ptrdiff_t(y) * plane->pitch;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t k = m[x];
            if (!k) continue;
            if (k == 255) {
                row[x] = (row[x] & 0xFF000000u) | uint32_t(to[2]) << 16 | uint32_t(to[1]) << 8 | uint32_t(to[0]);
                continue;
            }
            uint32_t p = row[x] & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {  // blue, green, red from the low byte up
                const uint32_t sh = 8 * c, from = (row[x] >> sh) & 255;
                // For from 0, to 255 and k 128, v is 32640 + 128 = 32768, and the next line turns
                // it into 128 without a division.
                const uint32_t v = from * (255 - k) + uint32_t(to[c]) * k + 128;  // rounded v / 255
                p |= ((v + (v >> 8)) >> 8) << sh;
            }
            row[x] = p;
        }
    }
    return 1;
}

}  // extern "C"

namespace {

// A one-dimensional kernel whose inner weights are all equal (a box, its two
// ends weighted apart): a running sum along each line.
bool boxAlong(CorvanePlane* plane, const std::vector<int32_t>& k, bool alongRows) {
    // Each refusal comes before the plane is written, so on false the caller can still run the
    // full sum on unchanged pixels. Only the weights between the two ends must match: {64, 255,
    // 255, 64} qualifies.
    const int32_t n = int32_t(k.size());
    if (n < 3) return false;
    for (int32_t i = 2; i < n - 1; ++i)
        if (k[size_t(i)] != k[1]) return false;
    const int64_t inner = k[1], first = k.front(), last = k.back();
    // The divisor is the whole kernel's sum even near the borders, where pixels beyond the line
    // count as 0, so results fade towards the edges just as in the two-dimensional sum.
    const int64_t total = inner * (n - 2) + first + last, half = total / 2;
    if (total <= 0) return false;
    const int32_t lines = alongRows ? plane->height : plane->width, len = alongRows ? plane->width : plane->height;
    const int32_t c = n / 2;  // the kernel's centre: offsets -c .. n - 1 - c
    const ptrdiff_t step = alongRows ? 1 : plane->pitch;
    // A copy of the line, since results overwrite the plane while later pixels still need the old
    // values. The n zeros on either side keep all kernel offsets inside the buffer; only the
    // middle is refilled for each line.
    std::vector<int32_t> src(size_t(len) + size_t(n) * 2, 0);
    for (int32_t line = 0; line < lines; ++line) {
        uint8_t* base = alongRows ? plane->rows + ptrdiff_t(line) * plane->pitch : plane->rows + line;
        for (int32_t i = 0; i < len; ++i) src[size_t(i + n)] = base[ptrdiff_t(i) * step];
        auto at = [&](int32_t i) { return int64_t(src[size_t(i + n)]); };  // 0 beyond the line
        // inner: offsets -c + 1 .. n - 2 - c
        int64_t sum = 0;
        for (int32_t o = -c + 1; o <= n - 2 - c; ++o) sum += at(o);
        for (int32_t i = 0; i < len; ++i) {
            const int64_t v = sum * inner + at(i - c) * first + at(i + n - 1 - c) * last;
            base[ptrdiff_t(i) * step] = uint8_t((v + half) / total);
            // Moves the inner window one pixel on, so the cost per pixel does not grow with the
            // kernel. With n 5 and c 2, the window at i 0 covers -1 to 1; adding pixel 2 and
            // dropping pixel -1 makes it 0 to 2.
            sum += at(i + n - 1 - c) - at(i - c + 1);
        }
    }
    return true;
}

}  // namespace

extern "C" {

// One pass along rows or columns for a one-dimensional kernel, else the full
// two-dimensional sum.
int32_t CorvanePlaneConvolve(CorvanePlane* plane, const CorvanePlane* kernel) {
    if (!plane || !plane->rows || !kernel || !kernel->rows || kernel->width < 1 || kernel->height < 1) return 0;
    const int32_t kw = kernel->width, kh = kernel->height, w = plane->width, h = plane->height;
    std::vector<int32_t> k(size_t(kw) * kh);
    int64_t total = 0;
    for (int32_t y = 0; y < kh; ++y)
        for (int32_t x = 0; x < kw; ++x) total += k[size_t(y) * kw + x] = kernel->rows[ptrdiff_t(y) * kernel->pitch + x];
    // A kernel of zeros would make the division below fail, so it is refused with the plane
    // untouched.
    if (total <= 0 || w < 1 || h < 1) return 0;
    if ((kh == 1 || kw == 1) && boxAlong(plane, k, kh == 1)) return 1;
    // The sums read this tightly packed copy, because the plane is overwritten row by row while
    // neighbouring rows still need its old values.
    std::vector<uint8_t> src(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y) std::memcpy(&src[size_t(y) * w], plane->rows + ptrdiff_t(y) * plane->pitch, size_t(w));
    const int32_t cx = kw / 2, cy = kh / 2;
    const int64_t half = total / 2;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = plane->rows + ptrdiff_t(y) * plane->pitch;
        // Limits the kernel rows to those lying over the plane: at y 0 with kh 5 and cy 2, rows 2
        // to 4 remain if the plane has at least three rows.
        const int32_t ky0 = std::max(0, cy - y), ky1 = std::min(kh, h - y + cy);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t kx0 = std::max(0, cx - x), kx1 = std::min(kw, w - x + cx);
            int64_t sum = 0;
            for (int32_t ky = ky0; ky < ky1; ++ky) {
                // The source row's pixel under kernel column kx is x - cx + kx (in
                // the row for every kx in kx0 .. kx1).
                const uint8_t* s = &src[size_t(y + ky - cy) * w];
                const int32_t* kr = &k[size_t(ky) * kw];
                for (int32_t kx = kx0; kx < kx1; ++kx) sum += int64_t(kr[kx]) * s[x - cx + kx];
            }
            // Dividing by the full total keeps the result within a byte, but kernel parts outside
            // the plane count as 0: a corner of an all-255 plane under an even 3 x 3 kernel
            // becomes 255 x 4 / 9, rounded to 113.
            out[x] = uint8_t((sum + half) / total);
        }
    }
    return 1;
}

}  // extern "C"
