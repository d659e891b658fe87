// Measures the two coders of the page exports on whole bands:
//  - the colour-cache row coder of the page image files (one coder state over
//    the bands of a file, as a roll export keeps it);
//  - the recorder clip line coder with its colour conversion (4:2:2 samples
//    through the byte tables, then 8-bit run-length lines);
// beside memcpy and zlib's compress2 at level 1 of the same bytes, in one run.
// Bands: 720 x 486 and 1920 x 1080 of antialiased text over a gradient,
// photographic noise and a flat colour. Figures: ms per band, MB/s of 32-bit
// input pixels, and the output size in per cent of the input.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "page_image.h"
#include "recorder_clip.h"

namespace {

struct Band {
    int w, h;
    std::vector<uint32_t> px;
};

uint32_t argb(int a, int r, int g, int b) {
    auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Lines of text-like strokes, antialiased at their edges (coverage in steps),
// over a vertical gradient: what a rendered title band looks like.
Band textBand(int w, int h) {
    Band b{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    std::mt19937 rng(11);
    const int line = std::max(24, h / 12), glyphH = line * 2 / 3;
    for (int y = 0; y < h; ++y) {
        const int shade = 40 + 120 * y / h;
        for (int x = 0; x < w; ++x) b.px[size_t(y) * size_t(w) + size_t(x)] = argb(255, shade / 3, shade / 2, shade);
    }
    for (int top = line / 3; top + glyphH < h; top += line) {
        int x = w / 20;
        while (x < w - w / 20) {
            const int gw = glyphH / 3 + int(rng() % unsigned(glyphH / 2));
            if (rng() % 6 == 0) {  // a word space
                x += gw;
                continue;
            }
            // A glyph: two or three strokes of 1/6 of its width, edges antialiased.
            const int strokes = 2 + int(rng() % 2);
            for (int s = 0; s < strokes; ++s) {
                const double cx = x + (s + 0.5) * gw / strokes, half = gw / 12.0 + 1.0;
                const int y0 = top + (s == 1 ? int(rng() % unsigned(glyphH / 3)) : 0);
                for (int y = y0; y < top + glyphH; ++y)
                    for (int xx = int(cx - half - 1); xx <= int(cx + half + 1); ++xx) {
                        if (xx < 0 || xx >= w) continue;
                        const double cover = std::clamp(half + 0.5 - std::fabs(xx + 0.5 - cx), 0.0, 1.0);
                        const int level = int(cover * 8) * 32;  // eight coverage steps
                        if (!level) continue;
                        uint32_t& p = b.px[size_t(y) * size_t(w) + size_t(xx)];
                        const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), bl = int(p & 255);
                        const int k = std::min(level, 256);
                        p = argb(255, r + (250 - r) * k / 256, g + (245 - g) * k / 256, bl + (230 - bl) * k / 256);
                    }
            }
            x += gw + gw / 5;
        }
    }
    return b;
}

// A smooth picture with photographic grain: nearly every pixel its own colour.
Band noiseBand(int w, int h) {
    Band b{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    std::mt19937 rng(5);
    std::normal_distribution<double> grain(0.0, 6.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            const int r = int(128 + 90 * std::sin(6 * u + 2 * v) + grain(rng));
            const int g = int(110 + 80 * std::cos(4 * v - 3 * u) + grain(rng));
            const int bl = int(100 + 70 * std::sin(5 * u * v + 1) + grain(rng));
            b.px[size_t(y) * size_t(w) + size_t(x)] = argb(255, r, g, bl);
        }
    return b;
}

Band flatBand(int w, int h) { return Band{w, h, std::vector<uint32_t>(size_t(w) * size_t(h), argb(255, 20, 40, 160))}; }

// Best of three timings of at least 0.2 s each: seconds per call.
double timeIt(const std::function<void()>& f) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        int n = 0;
        const auto t0 = std::chrono::steady_clock::now();
        double s = 0;
        do {
            f();
            ++n;
            s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        } while (s < 0.2);
        best = std::min(best, s / n);
    }
    return best;
}

size_t g_sink = 0;  // keeps the results alive

void report(const char* band, const char* coder, double seconds, size_t inBytes, size_t outBytes) {
    std::printf("  %-14s %-26s %9.3f ms/band %9.1f MB/s %7.1f %%\n", band, coder, seconds * 1e3,
                double(inBytes) / seconds / 1e6, 100.0 * double(outBytes) / double(inBytes));
}

}  // namespace

int main() {
    std::printf("Page export coders: ms per band, MB/s of 32-bit input pixels, output in %% of input\n");
    RxColorTables tables;
    RxBuildColorTables(&tables);
    const int sizes[2][2] = {{720, 486}, {1920, 1080}};
    for (auto& sz : sizes) {
        const int w = sz[0], h = sz[1];
        std::printf("%d x %d bands (%zu bytes)\n", w, h, size_t(w) * size_t(h) * 4);
        struct Input {
            const char* name;
            Band band;
        } inputs[] = {{"text", textBand(w, h)}, {"noise", noiseBand(w, h)}, {"flat", flatBand(w, h)}};
        for (auto& in : inputs) {
            const Band& b = in.band;
            const size_t bytes = b.px.size() * 4;
            std::vector<uint8_t> out;
            out.reserve(bytes * 2);

            // The colour-cache coder; its state carries over from band to band.
            ColorCacheCoder coder;
            coder.reset();
            coder.out = &out;
            size_t coded = 0;
            const double cache = timeIt([&] {
                out.clear();
                if (b.w <= CODER_MAX_WIDTH)
                    for (int y = 0; y < b.h; ++y) coder.codeRow(b.px.data() + size_t(y) * size_t(b.w), b.w);
                coded = out.size();
                g_sink += coded;
            });
            report(in.name, "colour-cache coder", cache, bytes, coded);

            // The recorder: colour conversion and line coding of every row.
            std::vector<uint8_t> line(size_t(w) * 2);
            const double rx = timeIt([&] {
                out.clear();
                for (int y = 0; y < h; ++y) {
                    RxEncodeRow(&tables, b.px.data() + size_t(y) * size_t(w), w, line.data());
                    RxRle8EncodeLine(line.data(), w * 2, out);
                }
                coded = out.size();
                g_sink += coded;
            });
            report(in.name, "recorder convert + lines", rx, bytes, coded);
            const double conv = timeIt([&] {
                for (int y = 0; y < h; ++y) RxEncodeRow(&tables, b.px.data() + size_t(y) * size_t(w), w, line.data());
                g_sink += line[0];
            });
            report(in.name, "  of which conversion", conv, bytes, bytes / 2);

            std::vector<uint8_t> copy(bytes);
            const double mc = timeIt([&] {
                std::memcpy(copy.data(), b.px.data(), bytes);
                g_sink += copy[bytes / 2];
            });
            report(in.name, "memcpy", mc, bytes, bytes);

            std::vector<uint8_t> z(compressBound(uLong(bytes)));
            uLongf zn = 0;
            const double zl = timeIt([&] {
                zn = uLongf(z.size());
                compress2(z.data(), &zn, reinterpret_cast<const Bytef*>(b.px.data()), uLong(bytes), 1);
                g_sink += zn;
            });
            report(in.name, "zlib compress2 level 1", zl, bytes, zn);
            std::printf("  %-14s colour-cache / zlib-1 time %.2f; recorder / memcpy time %.1f\n", in.name, cache / zl,
                        rx / mc);
        }
    }
    return g_sink == 0;
}
