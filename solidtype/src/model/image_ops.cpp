#include "image_ops.h"

#include <cstring>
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

void CombinePasses(std::uint8_t* colour, const std::uint8_t* mask, std::size_t pixels, bool inset, Rgba8 face) {
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* c = colour + 4 * i;
        const std::uint8_t m = mask[4 * i];
        if (inset) {
            c[3] = m;
        } else if (m != 0) {
            std::memcpy(c, face.b, 4);
        }
    }
}

void Downsample4x(const std::uint8_t* src, std::uint8_t* dst, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const std::size_t W = std::size_t(width) * 4;
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    auto sample = [&](std::size_t row, std::size_t col, unsigned sum[3], unsigned& k) {
        const std::uint8_t* p = src + 4 * (row * W + col);
        if (p[3] != 0) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
            ++k;
        }
    };
    for (int i = 0; i < height; ++i) {
        const std::size_t r0 = std::size_t(i) * 4;
        for (int j = 0; j < width; ++j) {
            const std::size_t c0 = std::size_t(j) * 4;
            unsigned sum[3] = {0, 0, 0};
            unsigned k = 0;
            for (std::size_t r = r0; r < r0 + 4; ++r)
                for (std::size_t c = c0; c < c0 + 4; ++c) sample(r, c, sum, k);
            for (std::size_t d = 0; d < 4; ++d) {
                if (i > 0) sample(r0 - 1, c0 + d, sum, k);
                if (i < height - 1) sample(r0 + 4, c0 + d, sum, k);
                if (j > 0) sample(r0 + d, c0 - 1, sum, k);
                if (j < width - 1) sample(r0 + d, c0 + 4, sum, k);
            }
            std::uint8_t* o = &out[4 * (std::size_t(i) * width + j)];
            if (k) {
                o[0] = static_cast<std::uint8_t>(sum[0] / k);
                o[1] = static_cast<std::uint8_t>(sum[1] / k);
                o[2] = static_cast<std::uint8_t>(sum[2] / k);
            }
            o[3] = static_cast<std::uint8_t>(255 * k / 32);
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
    winX = vp[0] + vp[2] * (c[0] / c[3] + 1) / 2;
    winY = vp[1] + vp[3] * (c[1] / c[3] + 1) / 2;
}

}  // namespace solidtype
