/*
 * Lays out plug-in buffers and moves pixels between them and a 32-bit image. A shape function
 * comes first: it checks the request and works out the sizes, and only a Ready shape may go to the
 * pack and unpack functions, which check nothing again. The caller allocates shape.bytes in
 * between. Packing and unpacking go row by row, clip each row to the permitted area with the same
 * helper, and take a faster path when a buffer pixel is exactly the four colour planes.
 */
#include "plugin_buffers.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The byte of a stored pixel that holds plane p (red, green, blue, alpha).
constexpr int kPlaneByte[4] = {2, 1, 0, 3};

// Fills the part of the shape common to pixel and mask buffers; out is written only on Ready. A
// rectangle of 10 by 4 with 3 bytes a pixel gives rows of 30 bytes and 120 bytes in all.
PluginBufferVerdict shape(const PluginRect16& r, int32_t planeBytes, int64_t maxSpace, PluginBufferShape* out) {
    if (r.right <= r.left || r.bottom <= r.top) return PluginBufferVerdict::Empty;
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    const int64_t rowBytes = w * planeBytes;
    const int64_t bytes = rowBytes * h;
    if (bytes > maxSpace) return PluginBufferVerdict::Refused;
    out->left = r.left;
    out->top = r.top;
    out->width = int32_t(w);
    out->height = int32_t(h);
    out->pixelBytes = planeBytes;
    out->rowBytes = int32_t(rowBytes);
    out->bytes = bytes;
    return PluginBufferVerdict::Ready;
}

// The columns [from, to) of a buffer row that lie inside the area, for row y.
bool inside(const PluginArea& a, const PluginBufferShape& s, int32_t y, int32_t& from, int32_t& to) {
    // from and to have no meaning when the answer is false. A buffer at left 10 with width 20 and
    // an area from 15 to 25 gives columns 15 to 25.
    if (y < a.top || y >= a.bottom) return false;
    from = std::max(s.left, a.left);
    to = std::min(s.left + s.width, a.right);
    return from < to;
}

// True when a buffer pixel has the same four bytes as a stored pixel, differing only in the order
// of red and blue.
bool allColour(const PluginBufferShape& s) {
    return s.preDummy == 0 && s.postDummy == 0 && s.loPlane == 0 && s.hiPlane == 3;
}

// Blue, green, red, alpha to red, green, blue, alpha and back: bytes 0 and 2
// of each pixel swapped, four pixels at a time where the processor allows.
void swapRedBlue(const uint8_t* from, uint8_t* to, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    // keep holds bytes 1 and 3 in place while bytes 0 and 2 change sides: 0x11223344 becomes
    // 0x11443322.
    const __m128i keep = _mm_set1_epi32(int32_t(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
    for (; i + 4 <= n; i += 4) {
        // Unaligned load and store, because a row or its first column inside the area can start at
        // any address.
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
        const __m128i r = _mm_or_si128(_mm_and_si128(w, keep),
                                       _mm_or_si128(_mm_and_si128(_mm_srli_epi32(w, 16), low),
                                                    _mm_slli_epi32(_mm_and_si128(w, low), 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), r);
    }
#endif
    // Finishes what the groups of four left: with n at 10 and SSE2, pixels 8 and 9. Without SSE2
    // it does the whole row.
    for (; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, from + 4 * i, 4);
        w = (w & 0xFF00FF00u) | (w >> 16 & 0xFFu) | (w & 0xFFu) << 16;
        std::memcpy(to + 4 * i, &w, 4);
    }
}

}  // namespace

PluginBufferVerdict ShapePluginBuffer(const PluginPlaneRequest& q, int64_t maxSpace, PluginBufferShape* out) {
    // Tested before the planes, so an empty rectangle is Empty even if its planes would be
    // refused.
    if (q.rect.right <= q.rect.left || q.rect.bottom <= q.rect.top) return PluginBufferVerdict::Empty;
    if (q.loPlane < 0 || q.hiPlane > 3 || q.hiPlane < q.loPlane || q.preDummy < 0 || q.postDummy < 0)
        return PluginBufferVerdict::Refused;
    // Summed in 64 bits because the dummy counts come from the plug-in and could overflow 32.
    // Planes 0 to 2 with one pre-dummy give 4 bytes.
    const int64_t planeBytes = int64_t(q.preDummy) + (q.hiPlane - q.loPlane + 1) + q.postDummy;
    if (planeBytes > maxSpace) return PluginBufferVerdict::Refused;
    const PluginBufferVerdict v = shape(q.rect, int32_t(planeBytes), maxSpace, out);
    if (v != PluginBufferVerdict::Ready) return v;
    out->loPlane = q.loPlane;
    out->hiPlane = q.hiPlane;
    out->preDummy = q.preDummy;
    out->postDummy = q.postDummy;
    return v;
}

PluginBufferVerdict ShapePluginMask(const PluginRect16& rect, int64_t maxSpace, PluginBufferShape* out) {
    const PluginBufferVerdict v = shape(rect, 1, maxSpace, out);
    if (v == PluginBufferVerdict::Ready) {
        // A single plane without dummies, matching the one byte a pixel passed to shape.
        out->loPlane = out->hiPlane = 0;
        out->preDummy = out->postDummy = 0;
    }
    return v;
}

// The area must already lie within the image, as image.width and image.height are not consulted
// here.
void PackPluginBuffer(const PluginImagePixels& image, const PluginArea& area, const PluginBufferShape& s,
                      int32_t dummyValue, int32_t padding, uint8_t* out) {
    const uint8_t dummy = uint8_t(dummyValue), pad = uint8_t(padding);
    const int32_t planes = s.hiPlane - s.loPlane + 1;
    for (int32_t row = 0; row < s.height; ++row) {
        uint8_t* o = out + intptr_t(row) * s.rowBytes;
        const int32_t y = s.top + row;
        int32_t from, to;
        if (!inside(area, s, y, from, to)) {
            std::memset(o, pad, size_t(s.rowBytes));
            continue;
        }
        // Padding bytes left and right of the usable columns. A row at left 10, width 20 and 3
        // bytes a pixel, with an area from 15 to 25, gets 15 before and 15 after its 30 bytes of
        // pixels.
        const size_t before = size_t(from - s.left) * s.pixelBytes, after = size_t(s.left + s.width - to) * s.pixelBytes;
        std::memset(o, pad, before);
        std::memset(o + size_t(s.rowBytes) - after, pad, after);
        const uint8_t* src = image.base + intptr_t(y) * image.stride + intptr_t(from) * 4;
        uint8_t* p = o + before;
        const int32_t n = to - from;
        if (allColour(s)) {
            swapRedBlue(src, p, n);
            continue;
        }
        for (int32_t i = 0; i < n; ++i, src += 4) {
            // Dummy planes take the dummy value only inside the area; outside it they were filled
            // with padding like the rest of the pixel.
            for (int32_t k = 0; k < s.preDummy; ++k) *p++ = dummy;
            for (int32_t k = 0; k < planes; ++k) *p++ = src[kPlaneByte[s.loPlane + k]];
            for (int32_t k = 0; k < s.postDummy; ++k) *p++ = dummy;
        }
    }
}

// Planes outside loPlane to hiPlane keep their value in the image, dummy bytes are skipped, and
// pixels outside the area are not touched.
void UnpackPluginBuffer(uint8_t* imageBase, intptr_t imageStride, const PluginArea& area, const PluginBufferShape& s,
                        const uint8_t* buffer) {
    const int32_t planes = s.hiPlane - s.loPlane + 1;
    for (int32_t row = 0; row < s.height; ++row) {
        const int32_t y = s.top + row;
        int32_t from, to;
        if (!inside(area, s, y, from, to)) continue;
        const uint8_t* b = buffer + intptr_t(row) * s.rowBytes + size_t(from - s.left) * s.pixelBytes;
        uint8_t* d = imageBase + intptr_t(y) * imageStride + intptr_t(from) * 4;
        const int32_t n = to - from;
        if (allColour(s)) {
            swapRedBlue(b, d, n);
            continue;
        }
        // b advances by the whole buffer pixel, dummies included, while d advances by the four
        // bytes of an image pixel.
        for (int32_t i = 0; i < n; ++i, d += 4, b += s.pixelBytes)
            for (int32_t k = 0; k < planes; ++k) d[kPlaneByte[s.loPlane + k]] = b[s.preDummy + k];
    }
}

void PackPluginMask(const uint8_t* maskRows, intptr_t maskPitch, int32_t maskWidth, int32_t maskHeight,
                    const PluginArea& area, const PluginBufferShape& s, int32_t padding, uint8_t* out) {
    // The mask can be smaller than the area, so the area is first cut down to the mask; this keeps
    // the copy below within the mask's rows.
    const PluginArea a{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, maskWidth),
                       std::min(area.bottom, maskHeight)};
    for (int32_t row = 0; row < s.height; ++row) {
        uint8_t* o = out + intptr_t(row) * s.rowBytes;
        // The whole row is padded first, so rows that are skipped, or all rows when there is no
        // mask, need no further work.
        std::memset(o, uint8_t(padding), size_t(s.rowBytes));
        const int32_t y = s.top + row;
        int32_t from, to;
        if (!maskRows || !inside(a, s, y, from, to)) continue;
        std::memcpy(o + (from - s.left), maskRows + intptr_t(y) * maskPitch + from, size_t(to - from));
    }
}
