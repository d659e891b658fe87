// The Gaussian, motion and radial blurs: coefficients, pixels, edges, progress
// and stops, rectangles, strides and failed locks.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "blur_filters.h"
#include "fixture.h"
#include "gaussian_lines.h"
#include "kuv_pointer.h"
#include "row_bands.h"

using namespace sieve_test;

namespace {

using Header = std::unique_ptr<FilterHeader, void (*)(void*)>;
// Checks the three blurs against results obtained another way: a plain scalar recurrence for the
// Gaussian, worked numbers for motion, and fixed points, limits and repeat runs for radial.
// Filters are fetched by index and mostly run through ApplyFilter, where 0 means a result and 1
// none; BlurLayer and the image functions are also called directly with their own return codes.
// Forced lock failures, the thread count and the choice of line kernels are settings outside the
// pictures, so a test that changes them sets them again before it ends.
Header filterAt(int index) { return Header(EnumFilters(index), std::free); }
KUV_Struct* structOf(KUV* k) { return dynamic_cast<KUV_Struct*>(k); }

// Channel 0 is the lowest byte, blue; 1 is green, 2 red and 3 alpha.
int channel(uint32_t p, int c) { return int((p >> (8 * c)) & 255); }
// Alpha is compared like the colours, so callers that care only about colour mask it off both
// values first.
bool closeTo(uint32_t a, uint32_t b, int tolerance) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(channel(a, c) - channel(b, c)) > tolerance) return false;
    return true;
}

// Answers "stop" from the given ask on (1-based), and records reports.
struct StopOn {
    Progress p;
    int at;
    explicit StopOn(int at) : at(at) {
        // The callbacks find the object through this pointer, so a StopOn must stay where it was
        // built; a copy would still report to the original.
        p.record.userData = this;
        p.record.reportProgress = [](int32_t s, int32_t t, void* u) { static_cast<StopOn*>(u)->p.reports.emplace_back(s, t); };
        p.record.shouldStop = [](void* u) -> int32_t {
            auto* s = static_cast<StopOn*>(u);
            // The ask is counted before the comparison: with at = 2 the first ask gives 1 >= 2,
            // carry on, and the second 2 >= 2, stop. Later asks get the same answer, so a blur
            // that went on asking would show up in the count.
            return ++s->p.asks >= s->at ? 1 : 0;
        };
    }
};

// Blurs the picture in place over its full rectangle and passes on BlurLayer's own code, which is
// 0 after a full run and -1 after a stop.
int32_t blur(Picture& p, double sh, double sv, int extend = 1, FilterProgress* progress = nullptr) {
    return BlurLayer(p.im, 0, 0, p.w, p.h, sh, sv, extend, progress);
}

// The blur written out plainly, one pixel and one channel at a time: each
// line's causal sums y and anticausal sums z with every term of the
// recurrence, the edge terms, the alpha rule, and the output; the vertical
// causal sums kept in floats between the passes.
using Sums = std::array<double, 4>;  // blue, green, red (times alpha), alpha
// Colours are weighted by alpha so that transparent pixels add no colour to their neighbours. For
// 0x80FF0000 red becomes 255 * 128 = 32640 beside an alpha of 128, and plainOutput divides them
// back to 255.
Sums productsOf(uint32_t p) {
    const double a = p >> 24;
    return {channel(p, 0) * a, channel(p, 1) * a, channel(p, 2) * a, a};
}
// nearbyint rounds halves to even in the default rounding mode, so 2.5 becomes 2 and 3.5 becomes
// 4. The clamp takes in sums that the recurrence pushes slightly below 0 or above 255.
uint8_t rounded(double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); }
uint32_t plainOutput(uint32_t old, const Sums& s) {
    const uint8_t a = rounded(s[3]);
    // Where alpha rounds to 0 the pixel keeps its old colour bytes and gets alpha 0. This also
    // guards the division below, since any alpha that rounds to 1 or more is above 0.
    if (!a) return old & 0x00FFFFFFu;
    const double inv = 1 / s[3];
    return rounded(s[0] * inv) | uint32_t(rounded(s[1] * inv)) << 8 | uint32_t(rounded(s[2] * inv)) << 16 |
           uint32_t(a) << 24;
}
void plainLine(std::vector<uint32_t>& px, const RecursiveGaussian& g, bool extend, bool floatCausal) {
    const int n = int(px.size());
    // Four zero entries on each side let the recurrence reach four places back or ahead without
    // bounds checks. Pixel i therefore lives at index i + 4, and the line runs from 4 to n + 3.
    std::vector<Sums> x(size_t(n) + 8), y(size_t(n) + 8), z(size_t(n) + 8);
    for (int i = 0; i < n; ++i) x[size_t(i) + 4] = productsOf(px[size_t(i)]);
    auto alphaRule = [](Sums& e) {
        // Applied to each sum as soon as it is computed, because the following sums read it back
        // through the d terms. Doing it after the loop would give different bytes.
        if (e[3] <= 0) e[0] = e[1] = e[2] = 0;
    };
    for (int i = 4; i < n + 4; ++i) {
        Sums& e = y[size_t(i)];
        for (int k = 0; k < 4; ++k) {
            e[k] = g.n[0] * x[i][k] + g.n[1] * x[i - 1][k] + g.n[2] * x[i - 2][k] + g.n[3] * x[i - 3][k] +
                   g.n[4] * x[i - 4][k] - g.d[1] * y[i - 1][k] - g.d[2] * y[i - 2][k] - g.d[3] * y[i - 3][k] -
                   g.d[4] * y[i - 4][k];
            if (extend)
                for (int j = i - 4 + 1; j <= 4; ++j) e[k] += x[4][k] * (g.n[j] - g.ec[j]);
        }
        alphaRule(e);
    }
    // Runs backwards because each sum needs the four after it. It starts at the neighbour, i + 1:
    // the pixel itself is already counted by n[0] in the causal sum and would otherwise count
    // twice.
    for (int i = n + 3; i >= 4; --i) {
        Sums& e = z[size_t(i)];
        for (int k = 0; k < 4; ++k) {
            e[k] = g.m[0] * 0.0 + g.m[1] * x[i + 1][k] + g.m[2] * x[i + 2][k] + g.m[3] * x[i + 3][k] +
                   g.m[4] * x[i + 4][k] - g.d[1] * z[i + 1][k] - g.d[2] * z[i + 2][k] - g.d[3] * z[i + 3][k] -
                   g.d[4] * z[i + 4][k];
            if (extend)
                for (int j = n + 3 - i + 1; j <= 4; ++j) e[k] += x[size_t(n) + 3][k] * (g.m[j] - g.ea[j]);
        }
        alphaRule(e);
    }
    for (int i = 0; i < n; ++i) {
        Sums s;
        for (int k = 0; k < 4; ++k) {
            const double c = y[size_t(i) + 4][k];
            // Only the causal half passes through float; the anticausal half is added in double.
            // Rounding both, or neither, could change a byte in the vertical pass, and the
            // comparison allows no tolerance.
            s[k] = (floatCausal ? double(float(c)) : c) + z[size_t(i) + 4][k];
        }
        px[size_t(i)] = plainOutput(px[size_t(i)], s);
    }
}
void plainBlur(Picture& p, double sh, double sv, bool extend) {
    // A deviation of 0 or less switches its direction off, and anything between 0 and 0.5 is
    // raised to 0.5, so 0.3 blurs as 0.5 does.
    auto deviation = [](double s) { return s <= 0 ? 0 : std::max(s, 0.5); };
    sh = deviation(sh);
    sv = deviation(sv);
    std::vector<uint32_t> line;
    if (sh > 0)
        for (int r = 0; r < p.h; ++r) {
            line.assign(&p.at(0, r), &p.at(0, r) + p.w);
            plainLine(line, RecursiveGaussianCoefficients(sh), extend, false);
            std::copy(line.begin(), line.end(), &p.at(0, r));
        }
    // The columns start from the bytes the row pass wrote, already rounded, not from its exact
    // sums. The order of the passes therefore matters for the result.
    if (sv > 0)
        for (int c = 0; c < p.w; ++c) {
            line.resize(size_t(p.h));
            for (int r = 0; r < p.h; ++r) line[size_t(r)] = p.at(c, r);
            plainLine(line, RecursiveGaussianCoefficients(sv), extend, true);
            for (int r = 0; r < p.h; ++r) p.at(c, r) = line[size_t(r)];
        }
}

}  // namespace

TEST(GaussianBlur, CoefficientsGiveAUnitImpulseResponseOfTheDeviation) {
    for (double sigma : {2.0, 8.0, 32.0}) {
        const RecursiveGaussian g = RecursiveGaussianCoefficients(sigma);
        // The line is long enough for the response to die out on both sides: a deviation of 2
        // gives 57 entries with the impulse at 28, and 32 gives 777 with it at 388.
        const int n = int(sigma * 24) + 9, c = n / 2;
        std::vector<double> x(size_t(n) + 8, 0), y(size_t(n) + 8, 0), z(size_t(n) + 8, 0);
        x[size_t(c) + 4] = 1;
        for (int i = 4; i < n + 4; ++i)
            y[size_t(i)] = g.n[0] * x[i] + g.n[1] * x[i - 1] + g.n[2] * x[i - 2] + g.n[3] * x[i - 3] -
                           g.d[1] * y[i - 1] - g.d[2] * y[i - 2] - g.d[3] * y[i - 3] - g.d[4] * y[i - 4];
        for (int i = n + 3; i >= 4; --i)
            z[size_t(i)] = g.m[1] * x[i + 1] + g.m[2] * x[i + 2] + g.m[3] * x[i + 3] + g.m[4] * x[i + 4] -
                           g.d[1] * z[i + 1] - g.d[2] * z[i + 2] - g.d[3] * z[i + 3] - g.d[4] * z[i + 4];
        double sum = 0, var = 0;
        for (int i = 4; i < n + 4; ++i) {
            // The two halves together form the response, and d is the distance from the impulse.
            // Their sum is the blur's gain and the weighted squares its variance.
            const double v = y[size_t(i)] + z[size_t(i)], d = i - 4 - c;
            sum += v;
            var += v * d * d;
        }
        // A gain of 1 keeps the brightness of even areas, and the root of the variance must come
        // within 3 percent of the deviation asked for.
        EXPECT_NEAR(sum, 1.0, 0.01) << sigma;
        EXPECT_NEAR(std::sqrt(var / sum), sigma, sigma * 0.03) << sigma;
        // These coefficients have to be 0: the loops above leave them out, and a value here would
        // mean a term was missed.
        EXPECT_EQ(g.n[4], 0);
        EXPECT_EQ(g.m[0], 0);
        EXPECT_EQ(g.d[0], 0);
    }
    // The constant is 1.6803: N0 = (1.6803 - 0.6803) k = k.
    const RecursiveGaussian g = RecursiveGaussianCoefficients(1);
    // At a deviation of 1, k is 1 / sqrt(2 pi), about 0.3989.
    EXPECT_NEAR(g.n[0], 1 / std::sqrt(2 * 3.14159265358979323846), 1e-12);
}

// Every instruction set's form, on one thread and on several, gives the plain
// recurrence's bytes: sizes from one pixel to several strips and bands,
// both edge modes, transparent pixels and areas, small and large deviations.
TEST(GaussianBlur, EqualsThePlainRecurrenceOnEveryPath) {
    struct Case {
        int w, h;
        double sh, sv;
    };
    // Lines shorter than the four taps make both edge corrections overlap on the same pixels. The
    // zero deviations run one direction alone, and the uneven sizes leave remainders after whole
    // groups of lines.
    const Case cases[] = {{1, 1, 2, 2},    {1, 9, 1, 3},      {9, 1, 3, 1},   {2, 3, 0.5, 0.5}, {3, 2, 0.3, 7},
                          {5, 5, 4, 0},    {6, 7, 0, 4},      {13, 9, 1.3, 2.2}, {37, 41, 4, 4}, {70, 33, 40, 0.8},
                          {33, 70, 0.8, 40}, {140, 131, 2.5, 6}, {131, 140, 128, 128}};
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 rng(133);
    const GaussianLineKernels* wide = WideGaussianLines();
    for (const Case& c : cases) {
        Picture source(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // Kinds 0 to 2 are transparent, 3 to 5 opaque, and 6 to 9 take their alpha from
                // the top byte of r.
                const uint32_t r = uint32_t(rng()), kind = r % 10;
                // Alpha 0 (also a transparent block), opaque or anything between.
                const uint32_t a = kind < 3 || (x > c.w / 2 && y < c.h / 3) ? 0 : kind < 6 ? 255 : (r >> 24);
                // Colour bytes are random even where alpha is 0, so a path that wrongly changes
                // the colour of a transparent pixel is caught.
                source.at(x, y) = (uint32_t(rng()) & 0x00FFFFFFu) | a << 24;
            }
        for (int extend : {1, 0}) {
            Picture want(c.w, c.h);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) want.at(x, y) = source.at(x, y);
            // Computed once per edge mode and then compared with four runs: wide kernels allowed
            // or not, on one thread and on three.
            plainBlur(want, c.sh, c.sv, extend != 0);
            for (bool allowWide : {true, false})
                for (int threads : {1, 3}) {
                    AllowWideGaussianLines(allowWide);
                    SetFilterThreads(threads);
                    Picture got(c.w, c.h);
                    for (int y = 0; y < c.h; ++y)
                        for (int x = 0; x < c.w; ++x) got.at(x, y) = source.at(x, y);
                    EXPECT_EQ(blur(got, c.sh, c.sv, extend), 0);
                    int wrong = 0;
                    // All mismatches are counted, but only the first three are printed; the count
                    // goes up only when the pixels differ.
                    for (int y = 0; y < c.h; ++y)
                        for (int x = 0; x < c.w; ++x)
                            if (got.at(x, y) != want.at(x, y) && ++wrong <= 3)
                                ADD_FAILURE() << c.w << "x" << c.h << " sigma " << c.sh << "/" << c.sv << " extend "
                                              << extend << (allowWide && wide ? " wide" : " baseline") << " threads "
                                              << threads << " at " << x << "," << y << ": " << std::hex << got.at(x, y)
                                              << " != " << want.at(x, y) << std::dec;
                    EXPECT_TRUE(got.padIntact());
                }
        }
    }
    // Both settings outlast this test, so they are set again for the tests that follow.
    AllowWideGaussianLines(true);
    SetFilterThreads(0);
}

TEST(GaussianBlur, DeviationsAndDirections) {
    Picture base(20, 15);
    base.pattern();
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) base.at(x, y) |= 0xFF000000u;
    auto copy = [&](Picture& p) {
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) p.at(x, y) = base.at(x, y);
    };
    Picture a(20, 15), b(20, 15);
    copy(a);
    copy(b);
    // 0.3 has to give the same picture as 0.5, and the comparison with the base shows that it is
    // blurred rather than skipped.
    blur(a, 0.3, 0.3);
    blur(b, 0.5, 0.5);
    EXPECT_TRUE(a.sameAs(b));
    EXPECT_FALSE(a.sameAs(base));
    // Both off: unchanged, 0, and the final report.
    Progress p;
    copy(a);
    EXPECT_EQ(blur(a, 0, -1, 1, &p.record), 0);
    EXPECT_TRUE(a.sameAs(base));
    ASSERT_FALSE(p.reports.empty());
    EXPECT_EQ(p.reports.back(), (std::pair<int, int>{100, 100}));
    EXPECT_TRUE(a.padIntact());
    // One opaque pixel on transparency: only the blurred direction spreads it,
    // into alpha only; the colour stays wherever alpha is above 0.
    for (auto [sh, sv] : {std::pair{3.0, 0.0}, std::pair{0.0, 3.0}, std::pair{2.0, 5.0}, std::pair{double(NAN), 2.0}}) {
        Picture dot(21, 21, 0x00000000u);
        dot.at(10, 10) = 0xFF4080C0u;
        EXPECT_EQ(blur(dot, sh, sv), 0);
        // A NaN deviation fails this comparison and so counts as off, which is what the last pair
        // expects of BlurLayer.
        const bool horizontal = sh > 0, vertical = sv > 0;
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x) {
                const uint32_t q = dot.at(x, y);
                // Off the dot's row or column, a pixel can be reached only by a blur in that
                // direction; without one it must still be fully zero.
                if ((x != 10 && !horizontal) || (y != 10 && !vertical)) {
                    EXPECT_EQ(q, 0u) << sh << " " << sv << " at " << x << "," << y;
                } else if (q >> 24) {
                    EXPECT_TRUE(closeTo(q & 0xFFFFFF, 0x4080C0u, 1)) << std::hex << q << " at " << std::dec << x << "," << y;
                }
            }
        EXPECT_GT(dot.at(horizontal ? 12 : 10, vertical ? 12 : 10) >> 24, 0u);
        EXPECT_LT(dot.at(10, 10) >> 24, 255u);
    }
}

TEST(GaussianBlur, TransparencyUniformityAndEdges) {
    Picture clear(16, 12);
    // The mask clears alpha and leaves colours that differ from pixel to pixel, so any rewrite of
    // a transparent pixel would show.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) clear.at(x, y) = 0x00FFFFFFu & uint32_t(x * 0x10203 + y * 0x30201);
    Picture before(16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) before.at(x, y) = clear.at(x, y);
    blur(clear, 4, 4);
    EXPECT_TRUE(clear.sameAs(before));  // transparent, colour bytes untouched
    for (double sigma : {0.5, 3.0, 20.0}) {
        Picture flat(30, 20, 0xFF336699u);
        blur(flat, sigma, sigma, 1);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) ASSERT_TRUE(closeTo(flat.at(x, y), 0xFF336699u, 1)) << sigma << " " << x << "," << y;
        Picture open(30, 20, 0xFF336699u);
        // With nothing beyond the edge, the corner loses alpha while the middle keeps more. Its
        // colour stays because the sums are divided by the equally reduced alpha.
        blur(open, sigma, sigma, 0);  // the outside is transparent black
        EXPECT_LT(open.at(0, 0) >> 24, open.at(15, 10) >> 24) << sigma;
        EXPECT_LT(open.at(0, 0) >> 24, 255u) << sigma;
        EXPECT_TRUE(closeTo(open.at(0, 0) & 0xFFFFFF, 0x336699u, 1)) << sigma;  // alpha-weighted: no darkening
    }
}

TEST(GaussianBlur, ProgressStopsRectanglesAndLocks) {
    {
        Picture img(8, 120, 0xFF808080u);
        Progress p;
        EXPECT_EQ(blur(img, 2, 2, 1, &p.record), 0);
        // Both passes count rows, so the total is 2 * 120. The second pass reports 240 minus 100,
        // 50 and 0, and the closing (100, 100) follows once the blur is complete.
        EXPECT_EQ(p.reports, (std::vector<std::pair<int, int>>{
                                 {0, 240}, {50, 240}, {100, 240}, {140, 240}, {190, 240}, {240, 240}, {100, 100}}));
        // One question every five rows: 120 / 5 = 24 in each pass.
        EXPECT_EQ(p.asks, 24 + 24);
        Progress q;
        EXPECT_EQ(blur(img, 2, 0, 1, &q.record), 0);  // one pass: total h
        EXPECT_EQ(q.reports.front(), (std::pair<int, int>{0, 120}));
    }
    {
        // A stop at the second question (row 5): rows 0-4 changed, the rest not, -1, no final report.
        Picture img(10, 12), orig(10, 12);
        img.pattern();
        orig.pattern();
        StopOn s(2);
        EXPECT_EQ(blur(img, 2, 0, 1, &s.p.record), -1);
        for (int y = 0; y < 12; ++y) {
            bool same = true;
            for (int x = 0; x < 10; ++x) same = same && img.at(x, y) == orig.at(x, y);
            EXPECT_EQ(same, y >= 5) << y;
        }
        EXPECT_EQ(s.p.reports, (std::vector<std::pair<int, int>>{{0, 12}}));
        // A stop at the very first question must leave the picture as it was, even with both
        // directions on.
        StopOn now(1);
        Picture untouched(10, 12);
        untouched.pattern();
        EXPECT_EQ(blur(untouched, 2, 2, 1, &now.p.record), -1);
        EXPECT_TRUE(untouched.sameAs(orig));
    }
    {
        // A rectangle is blurred as if it were the whole image; outside it nothing changes.
        Picture img(20, 20, 0xFF000000u), whole(6, 5, 0xFF000000u);
        for (int y = 0; y < 20; ++y) img.at(10, y) = 0xFFFFFFFFu;
        for (int y = 0; y < 5; ++y) whole.at(3, y) = 0xFFFFFFFFu;
        // The right and bottom bounds are exclusive: 7 to 13 and 4 to 9 make 6 by 5 pixels, the
        // size of whole. The white column at x = 10 lands at 10 - 7 = 3 there.
        EXPECT_EQ(BlurLayer(img.im, 7, 4, 13, 9, 1.5, 1.5, 1, nullptr), 0);
        blur(whole, 1.5, 1.5);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 7 && x < 13 && y >= 4 && y < 9;
                const uint32_t want = inside ? whole.at(x - 7, y - 4) : (x == 10 ? 0xFFFFFFFFu : 0xFF000000u);
                EXPECT_EQ(img.at(x, y), want) << x << "," << y;
            }
        // Wholly off the image or empty: unchanged, 0.
        Picture orig(20, 20, 0xFF000000u);
        for (int y = 0; y < 20; ++y) orig.at(10, y) = 0xFFFFFFFFu;
        Picture off(20, 20, 0xFF000000u);
        for (int y = 0; y < 20; ++y) off.at(10, y) = 0xFFFFFFFFu;
        EXPECT_EQ(BlurLayer(off.im, 30, 0, 40, 20, 2, 2, 1, nullptr), 0);
        // Equal left and right bounds make an empty rectangle, which counts as done rather than as
        // an error.
        EXPECT_EQ(BlurLayer(off.im, 5, 5, 5, 10, 2, 2, 1, nullptr), 0);
        EXPECT_TRUE(off.sameAs(orig));
        EXPECT_EQ(BlurLayer(nullptr, 0, 0, 1, 1, 2, 2, 1, nullptr), 0);
    }
    {
        // A failed lock: BlurLayer's own 0, but the filter reports no result.
        Picture src(6, 6), dst(6, 6, 0x11111111u);
        src.pattern();
        Progress p;
        // Arms a failure for the next lock. It is armed again before the second failing run, and
        // -1 turns it off before the runs that must succeed.
        WrenTestFailNextLock(0);
        EXPECT_EQ(blur(dst, 2, 2, 1, &p.record), 0);
        EXPECT_EQ(p.reports, (std::vector<std::pair<int, int>>{{100, 100}}));
        EXPECT_EQ(dst.at(0, 0), 0x11111111u);
        Header h = filterAt(24);
        FilterImage run = RunOf(src, dst);
        KUVPointer<KUV> params(CreateKUVStruct());
        WrenTestFailNextLock(0);
        EXPECT_EQ(ApplyFilter(&run, params.get(), nullptr, h.get()), 1);
        WrenTestFailNextLock(-1);
        EXPECT_EQ(dst.at(3, 3), 0x11111111u);
        // The parameter object started out empty, so this 1.0 is a default that was filled in even
        // though the run gave no result.
        EXPECT_DOUBLE_EQ(structOf(params.get())->getVarAsDouble("gaussian deviation"), 1.0);
        // The filter copies, then blurs the whole target with extended edges.
        EXPECT_EQ(ApplyFilter(&run, params.get(), nullptr, h.get()), 0);
        Picture expect(6, 6);
        expect.pattern();
        blur(expect, 1, 1, 1);
        EXPECT_TRUE(dst.sameAs(expect));
        Picture viaPreview(6, 6);
        // The preview function reports success as FILTER_DONE, whereas ApplyFilter reports it as
        // 0.
        EXPECT_EQ(GaussianBlurPreview(viaPreview.im, src.im, params.get(), nullptr), FILTER_DONE);
        EXPECT_TRUE(viaPreview.sameAs(expect));
    }
}

TEST(MotionBlur, TapWeightsAlongTheSegment) {
    struct Case {
        double angleDegrees;
        std::vector<int> want;  // result at x = 8..12 for a white pixel at 10 on black
    };
    // A distance of 4 centred on the pixel covers five columns. The three inner ones get about a
    // quarter of 255, 63.75 stored as 63, and the ends about an eighth, 31.875 stored as 31 or 32.
    for (const Case& c : {Case{0, {32, 63, 63, 63, 31}}, Case{180, {31, 63, 63, 63, 31}}}) {
        Picture src(24, 9, 0xFF000000u), dst(24, 9);
        for (int y = 0; y < 9; ++y) src.at(10, y) = 0xFFFFFFFFu;
        WrenLockInfo li{};
        ASSERT_TRUE(WrenImageLock(&li, dst.im, src.im));
        // The lock was taken with the target first and the source second, while the blur takes its
        // source first; hence secondBase comes before base.
        EXPECT_EQ(MotionBlurImage(c.angleDegrees * kRadiansPerDegree, 4, li.width, li.height, li.secondBase,
                                  li.secondStride, li.base, li.stride, nullptr),
                  0);
        WrenImageUnlock(&li);
        for (int x = 8; x <= 12; ++x) EXPECT_EQ(channel(dst.at(x, 4), 0), c.want[size_t(x - 8)]) << c.angleDegrees << " " << x;
        EXPECT_EQ(channel(dst.at(6, 4), 0), 0);
        EXPECT_EQ(dst.at(10, 4) >> 24, 255u);
        EXPECT_TRUE(dst.padIntact());
    }
}

TEST(MotionBlur, CopiesBordersTransparencyAndLimits) {
    Header h = filterAt(25);
    auto runWith = [&](Picture& src, Picture& dst, double distance, double angle, FilterProgress* p = nullptr) {
        FilterImage run = RunOf(src, dst);
        KUVPointer<KUV> params(CreateKUVStruct());
        structOf(params.get())->addVar("motion distance", distance);
        structOf(params.get())->addVar("motion angle", angle);
        return ApplyFilter(&run, params.get(), p, h.get());
    };
    Picture src(20, 10), dst(20, 10);
    src.pattern();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) src.at(x, y) |= 0xFF000000u;
    EXPECT_EQ(runWith(src, dst, 0.001, 30), 0);  // one sample: a copy
    EXPECT_TRUE(dst.sameAs(src));
    Picture flat(20, 10, 0xC0336699u), out(20, 10);
    // At the border some taps fall outside. The rest are averaged among themselves, so an even
    // picture keeps both its colour and its alpha of 0xC0.
    EXPECT_EQ(runWith(flat, out, 9, 33), 0);  // border pixels count only their taps inside
    EXPECT_TRUE(out.sameAs(flat));
    Picture clear(20, 10, 0x00336699u), kept(20, 10, 0x7F010203u);
    EXPECT_EQ(runWith(clear, kept, 5, 0), 0);
    // 0x7F010203 becomes 0x00010203: alpha comes from the source, while the colour bytes already
    // in the target are left alone.
    EXPECT_EQ(kept.at(10, 5), 0x00010203u);  // alpha 0, the target's colour bytes
    // A distance beyond 128 (or not finite) is limited.
    Picture distant(300, 3), limited(300, 3);
    EXPECT_EQ(runWith(src, distant, 10000, 0), 0);
    EXPECT_EQ(runWith(src, limited, 128, 0), 0);
    EXPECT_TRUE(distant.sameAs(limited));
    EXPECT_EQ(runWith(src, distant, NAN, NAN), 0);
    // Views with long rows give what packed copies give.
    Picture wide(20, 10, 0, 13), wideOut(20, 10, 0, 5), packedOut(20, 10, 0, 0);
    wide.pattern();
    EXPECT_EQ(runWith(wide, wideOut, 6, 45), 0);
    Picture packed(20, 10, 0, 0);
    packed.pattern();
    EXPECT_EQ(runWith(packed, packedOut, 6, 45), 0);
    EXPECT_TRUE(wideOut.sameAs(packedOut));
    EXPECT_TRUE(wideOut.padIntact());
    // A failed lock is no result.
    Picture untouched(20, 10, 0x11111111u);
    WrenTestFailNextLock(0);
    EXPECT_EQ(runWith(src, untouched, 4, 0), 1);
    WrenTestFailNextLock(-1);
    EXPECT_EQ(untouched.at(5, 5), 0x11111111u);
    // Progress at rows 0, 64, 128; a stop at the next row.
    Picture tall(4, 130, 0xFF808080u), tallOut(4, 130);
    Progress p;
    EXPECT_EQ(runWith(tall, tallOut, 3, 90, &p.record), 0);
    EXPECT_EQ(p.reports, (std::vector<std::pair<int, int>>{{0, 130}, {64, 130}, {128, 130}}));
    // The question is asked once per row, so the third comes at row 2: rows 0 and 1 are written,
    // the others keep their fill, and ApplyFilter reports 1.
    StopOn s(3);
    Picture stopped(4, 130, 0x01010101u);
    EXPECT_EQ(runWith(tall, stopped, 3, 90, &s.p.record), 1);
    EXPECT_EQ(stopped.at(0, 1), 0xFF808080u);
    EXPECT_EQ(stopped.at(0, 2), 0x01010101u);
    // The preview does not copy first either.
    Picture pv(20, 10, 0x7F010203u);
    KUVPointer<KUV> params(MotionBlurCreateParams(nullptr, nullptr));
    EXPECT_EQ(MotionBlurPreview(pv.im, clear.im, params.get(), nullptr), FILTER_DONE);
    EXPECT_EQ(pv.at(3, 3), 0x00010203u);
}

TEST(RadialBlur, CentreAngleAndSampling) {
    Header h = filterAt(26);
    auto runWith = [&](Picture& src, Picture& dst, double angle, double cx, double cy, FilterProgress* p = nullptr) {
        FilterImage run = RunOf(src, dst);
        KUVPointer<KUV> params(CreateKUVStruct());
        structOf(params.get())->addVar("radial blur angle", angle);
        structOf(params.get())->addVar("radial x position", cx);
        structOf(params.get())->addVar("radial y position", cy);
        return ApplyFilter(&run, params.get(), p, h.get());
    };
    Picture src(16, 12), dst(16, 12);
    src.pattern();
    // Alpha runs from 40 at the left to 40 + 13 * 15 = 235 at the right, so it stays within a byte
    // and each column has its own.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) src.at(x, y) = (src.at(x, y) & 0x00FFFFFFu) | uint32_t(40 + 13 * x) << 24;
    EXPECT_EQ(runWith(src, dst, 0, 8, 6), 0);  // no arc: every pixel its own, colours within rounding
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(dst.at(x, y) >> 24, src.at(x, y) >> 24);
            // Alpha comes back exactly, but the colours are multiplied by it and divided again,
            // which can cost one step.
            EXPECT_TRUE(closeTo(dst.at(x, y), src.at(x, y), 1)) << x << "," << y;
        }
    EXPECT_EQ(runWith(src, dst, 90, 5.5, 5.5), 0);
    EXPECT_EQ(dst.at(5, 5), src.at(5, 5));  // the pixel at the centre, copied
    EXPECT_EQ(runWith(src, dst, 4, 5.5, 5.5), 0);  // one pixel of arc is more than half of 4 degrees
    // This pixel's centre is 2 pixels from the blur's centre. There one pixel of arc is half a
    // radian, about 28.6 degrees, well above half of 4, so only the pixel itself is sampled.
    EXPECT_TRUE(closeTo(dst.at(7, 5), src.at(7, 5), 1));
    Picture again(16, 12);
    EXPECT_EQ(runWith(src, again, 90, 5.5, 5.5), 0);
    EXPECT_EQ(runWith(src, dst, 90, 5.5, 5.5), 0);
    EXPECT_TRUE(again.sameAs(dst));  // the jitter restarts with every call
    // A centre outside repeats the edge pixels; one far outside is limited.
    Picture flat(16, 12, 0xFF224466u), out(16, 12);
    EXPECT_EQ(runWith(flat, out, 45, -16, -12), 0);
    EXPECT_TRUE(out.sameAs(flat));
    Picture farOut(16, 12), limited(16, 12);
    EXPECT_EQ(runWith(src, farOut, 30, 1e9, -1e9), 0);
    // For a picture 16 by 12, the far x is held at 32, twice the width, and the far y at -12,
    // minus the height.
    EXPECT_EQ(runWith(src, limited, 30, 32, -12), 0);
    EXPECT_TRUE(farOut.sameAs(limited));
    // Progress (1, h + 1), then every 16th row.
    Picture tall(3, 40, 0xFF808080u), tallOut(3, 40);
    Progress p;
    EXPECT_EQ(runWith(tall, tallOut, 10, 1, 20, &p.record), 0);
    EXPECT_EQ(p.reports, (std::vector<std::pair<int, int>>{{1, 41}, {16, 41}, {32, 41}}));
    // Long rows give what packed rows give; a failed lock is no result.
    Picture wide(16, 12, 0, 9), wideOut(16, 12, 0, 4), packed(16, 12, 0, 0), packedOut(16, 12, 0, 0);
    wide.pattern();
    packed.pattern();
    EXPECT_EQ(runWith(wide, wideOut, 60, 3, 4), 0);
    EXPECT_EQ(runWith(packed, packedOut, 60, 3, 4), 0);
    EXPECT_TRUE(wideOut.sameAs(packedOut));
    Picture untouched(16, 12, 0x11111111u);
    WrenTestFailNextLock(0);
    EXPECT_EQ(runWith(src, untouched, 30, 8, 6), 1);
    WrenTestFailNextLock(-1);
    EXPECT_EQ(untouched.at(4, 4), 0x11111111u);
}

TEST(RadialBlur, LongArcsSumIn64Bits) {
    // 4,000 wide about the left edge over 359 degrees: tens of thousands of
    // samples of up to 65,025 each per pixel.
    Picture white(4000, 2, 0xFFFFFFFFu), out(4000, 2);
    WrenLockInfo li{};
    ASSERT_TRUE(WrenImageLock(&li, out.im, white.im));
    EXPECT_EQ(RadialBlurImage(359 * kRadiansPerDegree, 0, 1, li.width, li.height, li.secondBase, li.secondStride,
                              li.base, li.stride, nullptr),
              0);
    WrenImageUnlock(&li);
    EXPECT_TRUE(out.sameAs(white));
}

TEST(Blurs, DefaultsAndThePreviewsCopy) {
    Picture src(10, 8, 0x00ABCDEFu), dst(10, 8, 0x7F010203u);
    FilterImage run = RunOf(src, dst);
    KUVPointer<KUV> radial(RadialBlurCreateParams(&run, nullptr));
    EXPECT_DOUBLE_EQ(structOf(radial.get())->getVarAsDouble("radial blur angle"), 4.0);
    // The default centre is the middle of the 10 by 8 source; without an image it falls back to 0.
    EXPECT_DOUBLE_EQ(structOf(radial.get())->getVarAsDouble("radial x position"), 5.0);
    EXPECT_DOUBLE_EQ(structOf(radial.get())->getVarAsDouble("radial y position"), 4.0);
    KUVPointer<KUV> none(RadialBlurCreateParams(nullptr, nullptr));
    EXPECT_DOUBLE_EQ(structOf(none.get())->getVarAsDouble("radial x position"), 0.0);
    KUVPointer<KUV> motion(MotionBlurCreateParams(nullptr, nullptr));
    EXPECT_DOUBLE_EQ(structOf(motion.get())->getVarAsDouble("motion distance"), 4.0);
    EXPECT_DOUBLE_EQ(structOf(motion.get())->getVarAsDouble("motion angle"), 0.0);
    // The radial preview copies the source first: transparent results carry its colour bytes.
    EXPECT_EQ(RadialBlurPreview(dst.im, src.im, radial.get(), nullptr), FILTER_DONE);
    // The target held 0x7F010203 before, so these colour bytes can only have come from the copied
    // source. The motion preview, by contrast, keeps the target's.
    EXPECT_EQ(dst.at(2, 2), 0x00ABCDEFu);
    for (int index : {24, 25, 26}) {
        Header h = filterAt(index);
        ASSERT_TRUE(h);
        EXPECT_STREQ(h->category, "Distortion");
        EXPECT_NE(h->editParams, nullptr);
    }
}
