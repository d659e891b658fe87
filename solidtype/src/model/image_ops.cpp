/*
 * Builds the finished glyph pixels from plain byte arrays, keeping no state between calls.
 * FaceFillFromSwatch picks one flat colour, which CombinePasses stamps into the lit image through
 * the mask when the glyph is raised; an inset glyph takes its alpha from the mask instead. That
 * alpha byte is what Downsample4x reads as coverage, so combining belongs before shrinking.
 * ProjectPoint stands apart and does matrix arithmetic only.
 */
#include "image_ops.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace solidtype {

Rgba8 FaceFillFromSwatch(const std::uint8_t* swatch, std::size_t count, bool meanOfFirst16) {
    Rgba8 f{{0, 0, 0, 255}};
    if (!swatch || count == 0) return f;
    if (meanOfFirst16) {
        // The mean always divides by 16, as the swatch has at least 16 pixels.
        const std::size_t n = count < 16 ? count : 16;
        for (int c = 0; c < 3; ++c) {
            unsigned sum = 0;
            for (std::size_t i = 0; i < n; ++i) sum += swatch[4 * i + c];
            f.b[c] = static_cast<std::uint8_t>(sum / 16);
        }
        return f;
    }
    std::size_t best = 0;
    // Starting below zero lets an all-black swatch, whose sums are 0, still select pixel 0.
    int bestSum = -1;
    for (std::size_t i = 0; i < count; ++i) {
        int s = swatch[4 * i] + swatch[4 * i + 1] + swatch[4 * i + 2];
        if (s > bestSum) {
            bestSum = s;
            best = i;
        }
    }
    for (int c = 0; c < 3; ++c) f.b[c] = swatch[4 * best + c];
    return f;
}

void CombinePasses(std::uint8_t* colour, const std::uint8_t* mask, std::size_t stridePixels, int width, int height,
                   bool inset, Rgba8 face) {
    // A negative width would turn into a huge count in the size_t cast below.
    if (width <= 0) return;
    for (int r = 0; r < height; ++r) {
        const std::size_t at = 4 * std::size_t(r) * stridePixels;
        CombinePasses(colour + at, mask + at, std::size_t(width), inset, face);
    }
}

void CombinePasses(std::uint8_t* colour, const std::uint8_t* mask, std::size_t pixels, bool inset, Rgba8 face) {
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* c = colour + 4 * i;
        const std::uint8_t m = mask[4 * i];
        if (inset) {
            c[3] = m;
        } else if (m != 0) {
            // Copies alpha too, which FaceFillFromSwatch sets to 255, so a masked pixel counts as
            // covered even if the lit pass drew nothing there.
            std::memcpy(c, face.b, 4);
        }
    }
}

namespace {

struct Accum {
    unsigned sum0 = 0, sum1 = 0, sum2 = 0, k = 0;
    void add(const std::uint8_t* p) {
        if (p[3] != 0) {
            sum0 += p[0];
            sum1 += p[1];
            sum2 += p[2];
            ++k;
        }
    }
};

}  // namespace

void Downsample4x(const std::uint8_t* src, std::uint8_t* dst, int width, int height) {
    Downsample4x(src, std::size_t(width > 0 ? width : 0) * 4, dst, width, height);
}

void Downsample4x(const std::uint8_t* src, std::size_t srcStridePixels, std::uint8_t* dst, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const std::size_t stride = srcStridePixels * 4;  // bytes per row of samples
    // Results go to a scratch image because a block also reads its neighbours' samples, which
    // writing straight into dst would destroy when dst is src. It starts at zero, so a pixel with
    // no covered sample stays transparent black.
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    for (int i = 0; i < height; ++i) {
        const std::uint8_t* rows[4];
        for (int r = 0; r < 4; ++r) rows[r] = src + (std::size_t(i) * 4 + r) * stride;
        const std::uint8_t* below = i > 0 ? rows[0] - stride : nullptr;
        const std::uint8_t* above = i < height - 1 ? rows[3] + stride : nullptr;
        std::uint8_t* o = &out[std::size_t(i) * width * 4];
        for (int j = 0; j < width; ++j, o += 4) {
            const std::size_t c0 = std::size_t(j) * 16;  // byte offset of the block's first column
            Accum a;
            for (int r = 0; r < 4; ++r) {
                const std::uint8_t* p = rows[r] + c0;
                a.add(p);
                a.add(p + 4);
                a.add(p + 8);
                a.add(p + 12);
                if (j > 0) a.add(p - 4);
                if (j < width - 1) a.add(p + 16);
            }
            for (const std::uint8_t* edge : {below, above}) {
                if (!edge) continue;
                const std::uint8_t* p = edge + c0;
                a.add(p);
                a.add(p + 4);
                a.add(p + 8);
                a.add(p + 12);
            }
            if (a.k) {
                o[0] = static_cast<std::uint8_t>(a.sum0 / a.k);
                o[1] = static_cast<std::uint8_t>(a.sum1 / a.k);
                o[2] = static_cast<std::uint8_t>(a.sum2 / a.k);
            }
            // Colour is divided by the covered count, so empty samples do not darken edges, but
            // alpha is divided by the full 32. Beyond the image nothing is covered: in a larger
            // image a fully covered corner pixel has 16 + 4 + 4 = 24 samples and gets 255 x 24 /
            // 32 = 191.
            o[3] = static_cast<std::uint8_t>(255 * a.k / 32);
        }
    }
    std::memcpy(dst, out.data(), out.size());
}

void ProjectPoint(double x, double y, double z, const double mv[16], const double pr[16], const int vp[4],
                  double& winX, double& winY) {
    const double in[4] = {x, y, z, 1};
    double e[4], c[4];
    for (int r = 0; r < 4; ++r) e[r] = mv[r] * in[0] + mv[4 + r] * in[1] + mv[8 + r] * in[2] + mv[12 + r] * in[3];
    for (int r = 0; r < 4; ++r) c[r] = pr[r] * e[0] + pr[4 + r] * e[1] + pr[8 + r] * e[2] + pr[12 + r] * e[3];
    if (c[3] == 0) return;
    // Maps -1..1 onto the viewport: with origin 0 and width 200, a ratio of 0 lands at 100.
    winX = vp[0] + vp[2] * (c[0] / c[3] + 1) / 2;
    winY = vp[1] + vp[3] * (c[1] / c[3] + 1) / 2;
}

}  // namespace solidtype
