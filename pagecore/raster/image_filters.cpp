// Still image filters: the filter bits, the video-legal limiter and the 15-bit dither.
#include "image_filters.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine_settings.h"

namespace {

// Applies still-image filters, one filter bit per call. Most bits go straight to a library
// routine, while the colour limiter and the dither work on locked pixels here. The limiter depends
// on tables built once for the current scan mode, which must be ready before a row is processed; a
// reset makes the next init rebuild them. The tables and a one-colour cache are shared by all
// callers.
struct LegalTables {
    int16_t luma[3][256], c1[3][256], c2[3][256];
    int64_t chromaSq;
    int32_t lumaChroma;
    double chromaLimit, lumaChromaLimit;
};

LegalTables g_legal;
bool g_legalBuilt = false;
std::mutex g_legalMutex;
uint32_t g_cacheIn = 0, g_cacheOut = 0;

// Runs with g_legalMutex held by VideoLegalTablesInit.
void buildLegal() {
    const bool pal = CgSettings().scanMode == 1;
    const double g = pal ? 1 / 2.8 : 1 / 2.2;
    const double luma[3] = {0.2989, 0.5866, 0.1144};
    const double ntsc1[3] = {0.5959, -0.2741, -0.3218}, ntsc2[3] = {0.2113, -0.5227, 0.3113};
    const double pal1[3] = {-0.1473, -0.2891, 0.4364}, pal2[3] = {0.6149, -0.5145, -0.1004};
    const double* r1 = pal ? pal1 : ntsc1;
    const double* r2 = pal ? pal2 : ntsc2;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 256; ++i) {
            // Values are fixed point with 8192 as 1.0, so a full channel gives 8192 and its first
            // luma share is int(2448.59 + 0.5) = 2449.
            double e = std::pow(i / 255.0, g) * 8192;
            g_legal.luma[k][i] = int16_t(luma[k] * e + 0.5);
            g_legal.c1[k][i] = int16_t(r1[k] * e + 0.5);
            g_legal.c2[k][i] = int16_t(r2[k] * e + 0.5);
        }
    // These are the limits below in table units: 0.5 * 8192 = 4096, squared 16777216, and 1.1 *
    // 8192 is about 9011.
    g_legal.chromaSq = pal ? 16777216 : 19607184;
    g_legal.lumaChroma = pal ? 9011 : 9078;
    g_legal.chromaLimit = pal ? 0.5 : 0.5405405405405406;
    g_legal.lumaChromaLimit = pal ? 1.1 : 1.1081081081081081;
    // A cached result belongs to the old limits; the zero pair simply maps pixel 0 to itself.
    g_cacheIn = g_cacheOut = 0;
    g_legalBuilt = true;
}

void dither(WrenImage* image) {
    WrenLockInfo li;
    if (!WrenImageLock(&li, image, 0)) {
        WrenImageUnlock(&li);
        return;
    }
    const int w = li.width;
    int* e[3];
    // One extra cell lets the last pixel write to err[x + 1].
    for (auto& row : e) row = static_cast<int*>(WrenAlloc(size_t(w + 1) * sizeof(int)));
    if (e[0] && e[1] && e[2]) {
        for (int y = 0; y < li.height; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
            for (int c = 0; c < 3; ++c) {
                const int sh = 8 * c;
                int* err = e[c];
                int carry = err[0];
                err[0] = 0;
                for (int x = 0; x < w; ++x) {
                    uint32_t p = row[x];
                    // A fully transparent pixel stays unchanged and stops the carried error, so it
                    // does not cross a gap between shapes.
                    if ((p >> 24) == 0) {
                        carry = 0;
                        err[x] = 0;
                        continue;
                    }
                    int v = std::clamp(int((p >> sh) & 255) + carry / 2, 0, 255);
                    // Five bits are kept and the top three repeated below them, so 255 stays 255
                    // and 200 becomes 200 | 6 = 206.
                    int q = (v & 0xF8) | (v >> 5);
                    row[x] = (p & ~(0xFFu << sh)) | (uint32_t(q) << sh);
                    int d = v - q;
                    err[x] += 3 * d;
                    carry = 3 * d + err[x + 1];
                    err[x + 1] = 2 * d;
                }
            }
        }
    }
    for (auto& row : e) WrenFree(row);
    WrenImageUnlock(&li);
}

// The filter reads the copy while writing the image, so neighbours are still unfiltered when read.
// Without memory the image stays as it was.
void withCopy(WrenImage* image, void (*op)(WrenImage*, const WrenImage*)) {
    WrenImage* copy = WrenImageCreate(image->width, image->height, 1);
    if (!copy) return;
    WrenImageCopy(copy, image);
    op(image, copy);
    WrenImageFree(copy);
}

}  // namespace

void VideoLegalReset() {
    std::lock_guard<std::mutex> lock(g_legalMutex);
    // Only the flag is cleared; a new scan mode takes effect at the next VideoLegalTablesInit.
    g_legalBuilt = false;
}

void VideoLegalTablesInit() {
    std::lock_guard<std::mutex> lock(g_legalMutex);
    if (!g_legalBuilt) buildLegal();
}

void VideoLegalizeRow(uint32_t* row, int width) {
    const LegalTables& t = g_legal;
    for (int x = 0; x < width; ++x) {
        const uint32_t p = row[x];
        // Runs of one corrected colour skip the arithmetic. Only changed colours are cached, as
        // legal ones leave early.
        if (p == g_cacheIn) {
            row[x] = g_cacheOut;
            continue;
        }
        const int R = (p >> 16) & 255, G = (p >> 8) & 255, B = p & 255;
        const int16_t Y = int16_t(t.luma[0][R] + t.luma[1][G] + t.luma[2][B]);
        const int16_t C1 = int16_t(t.c1[0][R] + t.c1[1][G] + t.c1[2][B]);
        const int16_t C2 = int16_t(t.c2[0][R] + t.c2[1][G] + t.c2[2][B]);
        const int64_t csq = int64_t(C1) * C1 + int64_t(C2) * C2;
        const int64_t room = int64_t(t.lumaChroma) - Y;
        // Comparing squares avoids a root for legal pixels. Y reaches about 8192 at most, below
        // both luma limits, so room stays positive and its square keeps the order.
        if (csq <= t.chromaSq && csq <= room * room) continue;
        const double c = std::hypot(C1 / 8192.0, C2 / 8192.0);
        if (c <= 0) continue;
        // The stricter limit wins: under the PAL limits, c = 0.6 and luma 0.3 give 0.83 and 1.33,
        // so s is 0.83.
        const double s = std::min(t.chromaLimit / c, (t.lumaChromaLimit - Y / 8192.0) / c);
        const double r = R / 255.0, gr = G / 255.0, b = B / 255.0;
        const double y = 0.2989 * r + 0.5866 * gr + 0.1144 * b;
        // Each channel moves toward the grey y by the same factor, which lowers the colour and
        // keeps y. With s = 0.5, v = 1 and y = 0.3, the result is 0.65 * 255, rounded to 166.
        auto fix = [&](double v) { return uint32_t(std::clamp(int(((v - y) * s + y) * 255 + 0.5), 0, 255)); };
        const uint32_t out = (p & 0xFF000000u) | (fix(r) << 16) | (fix(gr) << 8) | fix(b);
        g_cacheIn = p;
        g_cacheOut = out;
        row[x] = out;
    }
}

void ImageApplyColorFilter(WrenImage* image, uint32_t bit) {
    if (!image) return;
    // The whole value is matched, so two bits joined, such as 0x6, reach the default and change
    // nothing.
    switch (bit) {
    case 0x2: WrenFieldRepeat(image, 0); break;
    case 0x4: WrenFieldRepeat(image, 1); break;
    case 0x8: WrenFieldInterpolate(image, 0); break;
    case 0x10: WrenFieldInterpolate(image, 1); break;
    case 0x20: WrenFieldAdaptive(image, 0); break;
    case 0x40: WrenFieldAdaptive(image, 1); break;
    case 0x80: WrenFieldAverage(image, 0); break;
    case 0x100: WrenFieldAverage(image, 1); break;
    case 0x200: WrenImageFlipVertical(image); break;
    case 0x400: WrenImageFlipHorizontal(image); break;
    case 0x800: withCopy(image, WrenBlur); break;
    case 0x1000: withCopy(image, WrenSharpen); break;
    case 0x2000: {
        // The tables must be built before the row loop, since VideoLegalizeRow reads them without
        // checking.
        VideoLegalTablesInit();
        WrenLockInfo li;
        if (WrenImageLock(&li, image, 0))
            for (int y = 0; y < li.height; ++y)
                VideoLegalizeRow(reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride), li.width);
        WrenImageUnlock(&li);
        break;
    }
    case 0x4000: WrenMonochrome(image, image); break;
    case 0x8000: dither(image); break;
    // Does the work of 0x80 and then 0x40 in one call; the next case pairs 0x100 with 0x20.
    case 0x40000:
        WrenFieldAverage(image, 0);
        WrenFieldAdaptive(image, 1);
        break;
    case 0x80000:
        WrenFieldAverage(image, 1);
        WrenFieldAdaptive(image, 0);
        break;
    default: break;
    }
}
