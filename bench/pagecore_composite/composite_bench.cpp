// Composites a full frame of text-like coverage rows (strokes over half of each
// row) into the frame image with a flat colour and with a gradient texture, at
// 1920 x 1080 and 720 x 486, and compares with memcpy of the same frame and
// (host build) pixman's OVER of the same colour or texture through an a8 mask
// of the same coverage, or (Windows) GDI's AlphaBlend of the same colour or
// texture times that coverage as a premultiplied bitmap. Prints megapixels per
// second of frame area.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine_settings.h"
#include "layout_ops.h"
#include "row_store.h"
#ifdef HAVE_PIXMAN
#include <pixman.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// One stroke of text: soft edge, core, soft edge, then a gap.
const int kStroke[][2] = {{64, 1}, {192, 1}, {255, 3}, {192, 1}, {64, 1}, {0, 7}};

// Coverage of row y at column x (the same for stores and the a8 mask).
void denseRow(int width, int y, uint8_t* out) {
    std::memset(out, 0, size_t(width));
    if ((y / 24) % 3 == 2) return;  // line gaps
    int x = (y * 7) % 14;           // strokes shift from row to row
    while (x < width / 2 + (y % 5) * 40) {  // strokes over about half the row
        for (const auto& run : kStroke)
            for (int k = 0; k < run[1] && x < width; ++k) out[x++] = uint8_t(run[0]);
    }
}

// Stores of bands of rows, built from the dense rows.
struct Band {
    std::vector<uint8_t> bytes;
    int y;
    const RowStore* store() const { return reinterpret_cast<const RowStore*>(bytes.data()); }
};

std::vector<Band> buildBands(int width, int height) {
    std::vector<Band> bands;
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int y0 = 0; y0 < height; y0 += 32) {
        int rows = std::min(32, height - y0);
        std::vector<int16_t> words;
        for (int r = 0; r < rows; ++r) {
            denseRow(width, y0 + r, row.data());
            for (int x = 0; x < width;) {
                int v = row[size_t(x)], n = 0;
                while (x < width && row[size_t(x)] == v && n < 32000) ++x, ++n;
                words.push_back(int16_t(v));
                words.push_back(int16_t(n));
            }
        }
        Band b;
        b.y = y0;
        b.bytes.resize(sizeof(RowStore) + words.size() * 2);
        RowStore s{};
        RowStoreInit(&s);
        s.firstRow = 0;
        s.lastRow = rows - 1;
        s.width = width;
        s.wordCount = int32_t(words.size());
        s.hSizeFactor = s.vSizeFactor = 1.0;
        std::memcpy(b.bytes.data(), &s, sizeof s);
        std::memcpy(b.bytes.data() + sizeof s, words.data(), words.size() * 2);
        bands.push_back(std::move(b));
    }
    return bands;
}

// TD_BENCH_ITERATIONS=n runs each measurement exactly n times (for instruction
// counts under a profiler). Otherwise each is timed in seven trials of at least
// a tenth of a second and the best trial counts, which keeps the figures steady
// on a shared machine.
int fixedIterations() {
    const char* v = std::getenv("TD_BENCH_ITERATIONS");
    return v ? std::atoi(v) : 0;
}

template <class F> double mpixPerSecond(int width, int height, F&& fn) {
    const int fixed = fixedIterations();
    double best = 0;
    for (int trial = 0; trial < (fixed > 0 ? 1 : 7); ++trial) {
        int iterations = 0;
        auto start = Clock::now();
        double seconds = 0;
        do {
            fn();
            ++iterations;
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        } while (fixed > 0 ? iterations < fixed : (seconds < 0.1 || iterations < 2));
        best = std::max(best, double(width) * height * iterations / seconds / 1e6);
    }
    return best;
}

void runSize(int width, int height) {
    auto rec = std::make_unique<LAYOUT_REC>();
    auto work = std::make_unique<LayoutWorkBlock>();
    LAYOUT_REC* page = rec.get();
    LayoutSetWorkBlock(page, work.get());
    page->pXPIXELS = uint16_t(width);
    page->pYLINES = uint16_t(height);
    WrenImage* frame = WrenImageCreate(width, height, 1);
    LayoutSetFrameImage(page, frame);
    const uint32_t backdrop = 0xFF102040u, colour = 0xFFE0C040u;
    WrenImageFillPixel(frame, backdrop);
    LayoutSetFillColor(page, colour);

    // A vertical gradient texture of 256 rows, the width of the frame.
    WrenImage* gradient = WrenImageCreate(width, 256, 1);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < width; ++x)
            gradient->pixels[size_t(y) * width + x] = 0xFF000000u | uint32_t(y) << 16 | uint32_t((x * 255) / width) << 8 | 0x40;
    FillContext texture{};
    texture.textureIndex = 1;
    WrenImageLock(&texture.texture, gradient, 0);
    texture.preparedHeight = 256;

    std::vector<Band> bands = buildBands(width, height);
    size_t words = 0;
    for (auto& b : bands) words += size_t(b.store()->wordCount);

    auto composite = [&](FillContext* fill) {
        for (const Band& b : bands)
            RowStoreCompositeRows(page, nullptr, StorePosition{0, b.y}, 0, nullptr, b.store(), nullptr, fill, nullptr, 0);
    };
    double flat = mpixPerSecond(width, height, [&] { composite(nullptr); });
    double tex = mpixPerSecond(width, height, [&] { composite(&texture); });

    std::vector<uint32_t> copy(size_t(width) * height);
    double mem = mpixPerSecond(width, height, [&] {
        std::memcpy(copy.data(), frame->pixels, copy.size() * 4);
        asm volatile("" ::: "memory");
    });

    std::printf("%d x %d: %zu run words in %zu stores\n", width, height, words, bands.size());
    std::printf("  flat colour     %8.1f Mpix/s\n", flat);
    std::printf("  gradient texture%8.1f Mpix/s\n", tex);
    std::printf("  memcpy of frame %8.1f Mpix/s   (flat at %.2fx of memcpy)\n", mem, mem / flat);
#ifdef HAVE_PIXMAN
    {
        std::vector<uint8_t> mask(size_t(width) * height);
        for (int y = 0; y < height; ++y) denseRow(width, y, &mask[size_t(y) * width]);
        pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, width, height, reinterpret_cast<uint32_t*>(mask.data()),
                                                     width);
        std::vector<uint32_t> dstBits(size_t(width) * height, backdrop);
        pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, dstBits.data(), width * 4);
        pixman_color_t c{uint16_t(0xE0 * 257), uint16_t(0xC0 * 257), uint16_t(0x40 * 257), 0xFFFF};
        pixman_image_t* solid = pixman_image_create_solid_fill(&c);
        pixman_image_t* g = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, 256, gradient->pixels, width * 4);
        pixman_image_set_repeat(g, PIXMAN_REPEAT_NORMAL);
        double pf = mpixPerSecond(width, height, [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, solid, m, d, 0, 0, 0, 0, 0, 0, width, height);
        });
        double pt = mpixPerSecond(width, height, [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, g, m, d, 0, 0, 0, 0, 0, 0, width, height);
        });
        std::printf("  pixman OVER a8  %8.1f Mpix/s   (flat: ours %.2fx of pixman)\n", pf, flat / pf);
        std::printf("  pixman texture  %8.1f Mpix/s   (texture: ours %.2fx of pixman)\n", pt, tex / pt);
        pixman_image_unref(g);
        pixman_image_unref(solid);
        pixman_image_unref(d);
        pixman_image_unref(m);
    }
#elif defined(_WIN32)
    {
        // GDI: the colour or the texture times the same coverage as a premultiplied
        // DIB (made outside the timing), laid over the frame with AlphaBlend.
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        auto dib = [&](HDC dc, void** bits) { return CreateDIBSection(dc, &bi, DIB_RGB_COLORS, bits, nullptr, 0); };
        HDC frameDc = CreateCompatibleDC(nullptr), flatDc = CreateCompatibleDC(nullptr), texDc = CreateCompatibleDC(nullptr);
        void *frameBits = nullptr, *flatBits = nullptr, *texBits = nullptr;
        HBITMAP frameBitmap = dib(frameDc, &frameBits), flatBitmap = dib(flatDc, &flatBits), texBitmap = dib(texDc, &texBits);
        HGDIOBJ oldFrame = SelectObject(frameDc, frameBitmap), oldFlat = SelectObject(flatDc, flatBitmap),
                oldTex = SelectObject(texDc, texBitmap);
        std::vector<uint8_t> row(static_cast<size_t>(width));
        auto premultiplied = [](uint32_t c, uint32_t a) {
            const uint32_t r = (c >> 16 & 0xFF) * a / 255, g = (c >> 8 & 0xFF) * a / 255, b = (c & 0xFF) * a / 255;
            return a << 24 | r << 16 | g << 8 | b;
        };
        for (int y = 0; y < height; ++y) {
            denseRow(width, y, row.data());
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                static_cast<uint32_t*>(frameBits)[i] = backdrop;
                static_cast<uint32_t*>(flatBits)[i] = premultiplied(colour, row[size_t(x)]);
                static_cast<uint32_t*>(texBits)[i] =
                    premultiplied(gradient->pixels[size_t(y % 256) * size_t(width) + size_t(x)], row[size_t(x)]);
            }
        }
        const BLENDFUNCTION over{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        const double gf = mpixPerSecond(width, height, [&] {
            AlphaBlend(frameDc, 0, 0, width, height, flatDc, 0, 0, width, height, over);
            GdiFlush();
        });
        const double gt = mpixPerSecond(width, height, [&] {
            AlphaBlend(frameDc, 0, 0, width, height, texDc, 0, 0, width, height, over);
            GdiFlush();
        });
        std::printf("  GDI AlphaBlend  %8.1f Mpix/s   (flat: ours %.2fx of GDI)\n", gf, flat / gf);
        std::printf("  GDI texture     %8.1f Mpix/s   (texture: ours %.2fx of GDI)\n", gt, tex / gt);
        SelectObject(frameDc, oldFrame);
        SelectObject(flatDc, oldFlat);
        SelectObject(texDc, oldTex);
        for (HBITMAP b : {frameBitmap, flatBitmap, texBitmap}) DeleteObject(b);
        for (HDC dc : {frameDc, flatDc, texDc}) DeleteDC(dc);
    }
#else
    std::printf("  pixman: not in this build\n");
#endif
    WrenImageUnlock(&texture.texture);
    LayoutSetFrameImage(page, nullptr);
    LayoutSetWorkBlock(page, nullptr);
    WrenImageFree(gradient);
    WrenImageFree(frame);
}

}  // namespace

int main() {
    ConfigSetDefaults(1);
    ConfigBuildBlendTables(1);
    BuildTintTable();
    std::printf("Compositing coverage rows into the frame image (strokes over half of each row)\n");
    runSize(1920, 1080);
    runSize(720, 486);
    return 0;
}
