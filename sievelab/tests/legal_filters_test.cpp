// Video-legal colour arithmetic and the legalize and mark filters: signal
// levels, the two correction methods, limits from parameters, marks, progress.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "filter_dialog.h"
#include "fixture.h"
#include "kuv_pointer.h"
#include "legal_filters.h"
#include "video_legal.h"

using namespace sieve_test;

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kYellow = 0xFFFFFF00u, kBlue = 0xFF0000FFu,
                   kRed = 0xFFFF0000u, kMidGrey = 0xFF808080u;

uint32_t Grey(int v) { return 0xFF000000u | uint32_t(v) * 0x010101u; }
int R(uint32_t p) { return int(p >> 16 & 255); }
int G(uint32_t p) { return int(p >> 8 & 255); }
int B(uint32_t p) { return int(p & 255); }
// The colour-difference direction of a pixel (the hue), unscaled.
double U(uint32_t p) { return 437.0 * B(p) - 289.0 * G(p) - 147.0 * R(p); }
double V(uint32_t p) { return 615.0 * R(p) - 515.0 * G(p) - 100.0 * B(p); }
// A corrected pixel keeps the hue of the original or has become a grey (whose
// thousandth of U is no hue of its own).
bool KeepsHue(uint32_t p, uint32_t out) {
    return (R(out) == G(out) && G(out) == B(out)) || U(p) * U(out) + V(p) * V(out) >= 0;
}

using Header = std::unique_ptr<FilterHeader, void (*)(void*)>;
Header filterAt(int index) { return Header(EnumFilters(index), std::free); }
KUV_Struct* structOf(KUV* k) { return dynamic_cast<KUV_Struct*>(k); }

// One row of pixels through a filter's apply with the given parameters.
std::vector<uint32_t> Filtered(FilterApplyFunc apply, const std::vector<uint32_t>& pixels, KUV* params = nullptr,
                          int32_t* result = nullptr) {
    Picture source(int(pixels.size()), 1), target(int(pixels.size()), 1);
    for (size_t i = 0; i < pixels.size(); ++i) source.at(int(i), 0) = pixels[i];
    FilterImage run = RunOf(source, target);
    const int32_t r = apply(&run, params, nullptr, nullptr);
    if (result) *result = r;
    EXPECT_TRUE(target.padIntact());
    std::vector<uint32_t> out;
    for (size_t i = 0; i < pixels.size(); ++i) out.push_back(target.at(int(i), 0));
    return out;
}

double NtscPeak(uint32_t p) {
    double hi, lo;
    NtscExcursion(p, &hi, &lo);
    return hi;
}
double NtscTrough(uint32_t p) {
    double hi, lo;
    NtscExcursion(p, &hi, &lo);
    return lo;
}

}  // namespace

TEST(VideoLegal, SignalPeaksOfBothStandards) {
    struct Case {
        uint32_t pixel;
        double ntscPeak, ntscTrough, palPeak, palTrough;
    };
    const Case cases[] = {
        {kBlack, 7.5, 7.5, 300, 300},
        {kWhite, 100.0925, 99.9075, 1000.7, 999.3},
        {kYellow, 130.83, 48.08, 1233.3, 607.1},
        {kBlue, 59.51, -23.42, 693.6, 66.0},
        {kRed, 93.65, -23.33, 951.9, 66.7},
    };
    for (const Case& c : cases) {
        double hi, lo;
        NtscExcursion(c.pixel, &hi, &lo);
        EXPECT_NEAR(hi, c.ntscPeak, 0.05) << std::hex << c.pixel;
        EXPECT_NEAR(lo, c.ntscTrough, 0.05) << std::hex << c.pixel;
        PalSignalPeaks(c.pixel, &hi, &lo);
        EXPECT_NEAR(hi, c.palPeak, 0.1) << std::hex << c.pixel;
        EXPECT_NEAR(lo, c.palTrough, 0.1) << std::hex << c.pixel;
    }
    // A grey's only colour difference is U, a thousandth of its level: its
    // excursion is symmetric about its luma, span x 0.001 x level / 255 wide.
    for (int v = 0; v < 256; ++v) {
        double hi, lo;
        NtscExcursion(Grey(v), &hi, &lo);
        EXPECT_NEAR(hi - lo, 2 * 92.5 * 0.001 * v / 255, 1e-9) << v;
        EXPECT_NEAR((hi + lo) / 2, 7.5 + 92.5 * v / 255, 1e-9) << v;
        PalExcursion(Grey(v), &hi, &lo);
        EXPECT_NEAR(hi - lo, 2 * 700 * 0.001 * v / 255, 1e-9) << v;
    }
    EXPECT_EQ(NtscLegalMax(), 100.0);
    EXPECT_EQ(NtscLegalMin(), -10.0);
    EXPECT_EQ(PalLegalMax(), 1000.0);
    EXPECT_EQ(PalLegalMin(), 230.0);
}

TEST(VideoLegalArithmetic, WhiteUIsOneThousandth) {
    // U of white is 0.437 - 0.289 - 0.147 and V is 0: the chroma is U alone.
    double hi, lo;
    NtscExcursion(kWhite, &hi, &lo);
    EXPECT_NEAR((hi - 100) / 92.5, 0.001, 1e-12);
    EXPECT_NEAR(hi, 100.0925, 1e-9);
    EXPECT_NEAR(lo, 99.9075, 1e-9);
    PalExcursion(kWhite, &hi, &lo);
    EXPECT_NEAR(hi, 1000.7, 1e-9);
    EXPECT_NEAR(lo, 999.3, 1e-9);
    // So white is not quite legal with the fixed limits, and is legal with its own.
    EXPECT_EQ(IsNtscLegal(kWhite, 100, -10), 0);
    EXPECT_EQ(IsPalLegal(kWhite, 1000, 230), 0);
    EXPECT_EQ(IsNtscLegal(kWhite, 100.0925 + 1e-9, -10), 1);
    EXPECT_EQ(IsPalLegal(kWhite, 1000.7 + 1e-9, 230), 1);
    // With green at 255 the whole overshoot comes from the chroma, which white
    // has just enough of: the correction leaves a grey of the same luma.
    EXPECT_EQ(MakeNtscLegal(kWhite), kWhite);
    EXPECT_EQ(MakePalLegal(kWhite), kWhite);
    // The fourth byte is the input's.
    EXPECT_EQ(MakeNtscLegal(0x12FFFFFFu) >> 24, 0x12u);
}

TEST(VideoLegal, LimitsAreInclusive) {
    EXPECT_EQ(IsLegalNtscPixel(kBlack, 7.5, 7.5), 1);
    EXPECT_EQ(IsLegalPalPixel(kBlack, 300, 300), 1);
    for (uint32_t p : {kYellow, kBlue, kRed, 0xFF3366CCu}) {
        const double hi = NtscPeak(p), lo = NtscTrough(p);
        EXPECT_EQ(IsNtscLegal(p, hi, lo), 1) << std::hex << p;
        EXPECT_EQ(IsNtscLegal(p, std::nextafter(hi, 0.0), lo), 0) << std::hex << p;
        EXPECT_EQ(IsNtscLegal(p, hi, std::nextafter(lo, 200.0)), 0) << std::hex << p;
    }
    // The alpha byte plays no part.
    for (uint32_t alpha : {0u, 0x80u, 0xFFu}) {
        EXPECT_EQ(IsPalLegal(alpha << 24 | 0xFFFF00u, 1000, 230), 0);
        EXPECT_EQ(IsPalLegal(alpha << 24 | 0x808080u, 1000, 230), 1);
    }
}

TEST(VideoLegal, SplitTakesTheLumaShareByGreen) {
    // Blues without green under the minimum: three quarters of the shortfall
    // raise the luma, the last quarter comes from the chroma. Colours with
    // green 255 over the maximum: the chroma alone gives it all. (Colours
    // whose corrected bytes stay inside 0..255, so the bytes show it.)
    struct Case {
        uint32_t pixel;
        double lumaShare;
    };
    for (Case c : {Case{0xFF0000C8u, 0.75}, Case{0xFF3C00FFu, 0.75}, Case{0xFFC8FF3Cu, 0.0}, Case{0xFF00FF28u, 0.0}}) {
        double hi, lo, hi2, lo2;
        NtscExcursion(c.pixel, &hi, &lo);
        const uint32_t out = MakeNtscLegal(c.pixel);
        NtscExcursion(out, &hi2, &lo2);
        const double lumaBefore = (hi + lo) / 2, lumaAfter = (hi2 + lo2) / 2;
        const double e = hi > 100 ? hi - 100 : -10 - lo;
        ASSERT_GT(e, 0) << std::hex << c.pixel;
        const double moved = hi > 100 ? lumaBefore - lumaAfter : lumaAfter - lumaBefore;
        // Whole bytes cost up to about one IRE.
        EXPECT_NEAR(moved, c.lumaShare * e, 1.0) << std::hex << c.pixel;
        EXPECT_NEAR(hi > 100 ? hi2 : lo2, hi > 100 ? 100 : -10, 1.0) << std::hex << c.pixel;
        EXPECT_NE(out, c.pixel);
    }
    // The fourth byte passes through every method.
    for (uint32_t fourth : {0u, 0x5Au, 0xFFu}) {
        const uint32_t p = fourth << 24 | 0xFFFF00u;
        EXPECT_EQ(MakeNtscLegal(p) >> 24, fourth);
        EXPECT_EQ(MakePalLegal(p) >> 24, fourth);
        EXPECT_EQ(LegalizeNtscCentred(p, 100, -10) >> 24, fourth);
        EXPECT_EQ(MakeNtscLegal(p) & 0xFFFFFFu, MakeNtscLegal(0xFFFF00u) & 0xFFFFFFu);
    }
}

TEST(VideoLegal, PixelsWithoutChromaOrWithLittleStayFiniteAndKeepTheirHue) {
    // Limits that greys cross: a grey has almost no chroma to lose, and an excess
    // beyond a pixel's chroma leaves it grey rather than turning its hue round.
    for (int v = 0; v < 256; ++v) {
        for (uint32_t out : {LegalizeNtscSplit(Grey(v), 50, 20), LegalizePalSplit(Grey(v), 600, 500),
                             LegalizeNtscCentred(Grey(v), 50, 20), LegalizePalCentred(Grey(v), 600, 500)}) {
            EXPECT_EQ(R(out), G(out)) << v;
            EXPECT_EQ(G(out), B(out)) << v;
        }
    }
    // White brought to the middle of 50 (the limit) and 100 (its own trough): 75 IRE.
    EXPECT_NEAR(R(LegalizeNtscCentred(kWhite, 50, 20)), (75 - 7.5) / 92.5 * 255, 1.5);
    for (uint32_t p : {0xFFFFFFE6u, 0xFFE6FFFFu, 0xFFFFE6FFu, 0xFF0A0A14u}) {
        for (uint32_t out : {LegalizeNtscCentred(p, 40, 20), LegalizeNtscSplit(p, 40, 20),
                             LegalizePalCentred(p, 600, 500), LegalizeNtscCentred(p, 120, 50)})
            EXPECT_TRUE(KeepsHue(p, out)) << std::hex << p << " " << out;
    }
}

TEST(LegalizeFilters, RegisteredUnderLegalize) {
    struct Entry {
        int index;
        const char* name;
        bool params;
    };
    for (Entry e : {Entry{27, "Simple NTSC Legalize", false}, Entry{28, "Complex NTSC Legalize", true},
                    Entry{29, "Mark NTSC Illegal Colors", true}, Entry{30, "Simple PAL Legalize", false},
                    Entry{31, "Complex PAL Legalize", true}, Entry{32, "Mark PAL Illegal Colors", true}}) {
        Header h = filterAt(e.index);
        ASSERT_TRUE(h) << e.index;
        EXPECT_STREQ(h->category, "Legalize");
        EXPECT_STREQ(h->name, e.name);
        EXPECT_EQ(h->createParams != nullptr, e.params);
        EXPECT_EQ(h->editParams != nullptr, e.params);
        EXPECT_EQ(h->pluginData, nullptr);
    }
    EXPECT_EQ(SimpleNtscRegister(nullptr), 0);
    EXPECT_EQ(MarkPalRegister(nullptr), 0);
}

TEST(LegalizeFilters, SimpleKeepsGreysAndPullsSaturatedColoursIn) {
    struct Standard {
        FilterApplyFunc apply;
        int (*legal)(uint32_t, double, double);
        double upper, lower, slack;
    };
    for (Standard s : {Standard{SimpleNtscApply, IsNtscLegal, 100, -10, 1.0},
                       Standard{SimplePalApply, IsPalLegal, 1000, 230, 8.0}}) {
        std::vector<uint32_t> greys;
        for (int v = 0; v < 256; ++v) greys.push_back(Grey(v) & (v % 2 ? 0xFFFFFFFFu : 0x7FFFFFFFu));
        int32_t result = 0;
        EXPECT_EQ(Filtered(s.apply, greys, nullptr, &result), greys);
        EXPECT_EQ(result, FILTER_DONE);
        const std::vector<uint32_t> bright = {kYellow, kBlue, kRed};
        const std::vector<uint32_t> out = Filtered(s.apply, bright);
        for (size_t i = 0; i < bright.size(); ++i) {
            EXPECT_NE(out[i], bright[i]);
            EXPECT_EQ(s.legal(out[i], s.upper + s.slack, s.lower - s.slack), 1) << std::hex << out[i];
        }
    }
}

TEST(LegalizeFilters, ComplexSqueezesPeaksBetweenSoftAndHardLimits) {
    KUVPointer<KUV> params(ComplexNtscCreateParams(nullptr, nullptr));
    KUV_Struct* p = structOf(params.get());
    EXPECT_EQ(p->getVarAsInt("hard low  limit"), -20);
    EXPECT_EQ(p->getVarAsInt("soft low  limit"), -10);
    EXPECT_EQ(p->getVarAsInt("soft high limit"), 100);
    EXPECT_EQ(p->getVarAsInt("hard high limit"), 110);
    // Within the soft limits nothing changes; pure yellow's peak goes to
    // 100 + 30.8 x 10 / 31, its trough (inside) stays the low end. White's peak
    // is a little over the soft limit and is squeezed the same way.
    const std::vector<uint32_t> inside = {kBlack, kMidGrey, 0xFF806040u, 0x00C08040u};
    EXPECT_EQ(Filtered(ComplexNtscApply, inside, params.get()), inside);
    EXPECT_EQ(Filtered(ComplexNtscApply, {kWhite}, params.get())[0],
              LegalizeNtscToLimits(kWhite, 100 + (NtscPeak(kWhite) - 100) * 10 / 31, NtscTrough(kWhite)));
    EXPECT_NE(Filtered(ComplexNtscApply, {kWhite}, params.get())[0], kWhite);
    const double newHigh = 100 + (NtscPeak(kYellow) - 100) * 10 / 31;
    EXPECT_NEAR(newHigh, 109.9, 0.05);
    const uint32_t yellow = Filtered(ComplexNtscApply, {kYellow}, params.get())[0];
    EXPECT_EQ(yellow, LegalizeNtscToLimits(kYellow, newHigh, NtscTrough(kYellow)));
    EXPECT_LE(NtscPeak(yellow), 110);
    // Blue's trough is squeezed towards the hard low limit.
    const double newLow = -10 - (-10 - NtscTrough(kBlue)) * 10 / 14;
    EXPECT_EQ(Filtered(ComplexNtscApply, {kBlue}, params.get())[0], LegalizeNtscToLimits(kBlue, NtscPeak(kBlue), newLow));

    KUVPointer<KUV> pal(ComplexPalCreateParams(nullptr, nullptr));
    KUV_Struct* q = structOf(pal.get());
    EXPECT_EQ(q->getVarAsInt("hard low  limit"), 160);
    EXPECT_EQ(q->getVarAsInt("soft low  limit"), 230);
    EXPECT_EQ(q->getVarAsInt("soft high limit"), 1000);
    EXPECT_EQ(q->getVarAsInt("hard high limit"), 1070);
    EXPECT_EQ(Filtered(ComplexPalApply, inside, pal.get()), inside);
    double hi, lo;
    PalExcursion(kWhite, &hi, &lo);
    EXPECT_EQ(Filtered(ComplexPalApply, {kWhite}, pal.get())[0], LegalizePalToLimits(kWhite, 1000 + (hi - 1000) * 70 / 240, lo));
    PalExcursion(kYellow, &hi, &lo);
    EXPECT_EQ(Filtered(ComplexPalApply, {kYellow}, pal.get())[0],
              LegalizePalToLimits(kYellow, 1000 + (hi - 1000) * 70 / 240, lo));
    // Missing variables come from the defaults; an array is refused.
    KUVPointer<KUV_Struct> empty(CreateKUVStruct());
    EXPECT_EQ(Filtered(ComplexNtscApply, {kYellow}, empty.get())[0], yellow);
    KUVPointer<KUV_Array> array(CreateKUVArray());
    int32_t result = -1;
    EXPECT_EQ(Filtered(ComplexNtscApply, {kYellow}, array.get(), &result)[0], 0u);
    EXPECT_EQ(result, 0);
}

TEST(LegalizeFilters, ComplexWithSoftLimitsGreysCrossKeepsGreysGreyAndHues) {
    KUVPointer<KUV> params(ComplexNtscCreateParams(nullptr, nullptr));
    structOf(params.get())->setVar("soft high limit", 50);
    structOf(params.get())->setVar("hard high limit", 100);
    std::vector<uint32_t> greys;
    for (int v = 0; v < 256; ++v) greys.push_back(Grey(v));
    const std::vector<uint32_t> out = Filtered(ComplexNtscApply, greys, params.get());
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(R(out[v]), G(out[v])) << v;
        EXPECT_EQ(G(out[v]), B(out[v])) << v;
    }
    EXPECT_LT(R(out[255]), 255);  // bright greys are pulled down
    std::vector<uint32_t> colours;
    for (uint32_t c = 0; c < 8; ++c)
        colours.push_back(0xFF000000u | (c & 4 ? 0xFF0000u : 0) | (c & 2 ? 0xFF00u : 0) | (c & 1 ? 0xFFu : 0));
    for (uint32_t tint : {0xFFFFFFE6u, 0xFFE6FFFFu, 0xFFFFE6FFu, 0xFFC8C8D2u}) colours.push_back(tint);
    const std::vector<uint32_t> squeezed = Filtered(ComplexNtscApply, colours, params.get());
    for (size_t i = 0; i < colours.size(); ++i)
        EXPECT_TRUE(KeepsHue(colours[i], squeezed[i])) << std::hex << colours[i] << " " << squeezed[i];
    // The lowest Soft Upper and highest Soft Lower the dialog allows.
    structOf(params.get())->setVar("soft high limit", 0);
    structOf(params.get())->setVar("soft low  limit", 100);
    for (uint32_t p : Filtered(ComplexNtscApply, greys, params.get())) EXPECT_EQ(R(p), B(p));
}

TEST(MarkFilters, MarkPalWithTheDefaults) {
    Picture source(4, 1), target(4, 1);
    FilterImage run = RunOf(source, target);
    run.opacity = 200;
    KUVPointer<KUV> params(MarkPalCreateParams(&run, nullptr));
    KUV_Struct* p = structOf(params.get());
    EXPECT_EQ(p->getVarAsInt("illegal PAL colour"), 0);
    EXPECT_EQ(p->getVarAsInt("alpha for PAL illegal"), 200);
    EXPECT_EQ(p->getVarAsInt("high mV value"), 1000);
    EXPECT_EQ(p->getVarAsInt("low mV value"), 230);
    p->setVar("alpha for PAL illegal", 255);
    // Legal pixels are copied with their alpha, whatever it is; illegal ones
    // become opaque black. White peaks at 1000.7 mV: illegal.
    const std::vector<uint32_t> in = {kBlack, kWhite, kMidGrey, 0x00808080u, kYellow, kBlue, kRed, 0x00FFFF00u};
    int32_t result = 0;
    const std::vector<uint32_t> out = Filtered(MarkPalApply, in, params.get(), &result);
    EXPECT_EQ(result, FILTER_DONE | FILTER_NO_OPACITY);
    EXPECT_EQ(out, (std::vector<uint32_t>{kBlack, 0xFF000000u, kMidGrey, 0x00808080u, 0xFF000000u, 0xFF000000u,
                                          0xFF000000u, 0xFF000000u}));
    // On the limit is legal: black's trough is exactly 300 mV.
    p->setVar("low mV value", 300);
    p->setVar("illegal PAL colour", 0x123456);
    p->setVar("alpha for PAL illegal", 0x40);
    EXPECT_EQ(Filtered(MarkPalApply, {kBlack, 0xFF010101u}, params.get()), (std::vector<uint32_t>{kBlack, 0xFF010101u}));
    p->setVar("low mV value", 301);
    EXPECT_EQ(Filtered(MarkPalApply, {kBlack}, params.get())[0], 0x40123456u);
}

TEST(MarkFilters, MarkNtscMarksYellowBlueAndWhiteOnly) {
    KUVPointer<KUV> params(MarkNtscCreateParams(nullptr, nullptr));
    KUV_Struct* p = structOf(params.get());
    EXPECT_EQ(p->getVarAsInt("illegal NTSC colour"), 0);
    EXPECT_EQ(p->getVarAsInt("alpha for NTSC illegal"), 255);  // no image: full
    EXPECT_EQ(p->getVarAsInt("high IRE value"), 100);
    EXPECT_EQ(p->getVarAsInt("low IRE value"), -10);
    p->setVar("illegal NTSC colour", 0x00FF00);
    std::vector<uint32_t> in = {kYellow, kBlue, kWhite, kBlack};
    for (int v = 0; v < 256; v += 15) in.push_back(Grey(v));
    std::vector<uint32_t> expected = in;
    // White (also the last grey) peaks at 100.0925 IRE: over the limit.
    expected[0] = expected[1] = expected[2] = expected.back() = 0xFF00FF00u;
    int32_t result = 0;
    EXPECT_EQ(Filtered(MarkNtscApply, in, params.get(), &result), expected);
    EXPECT_EQ(result, 18);
}

TEST(MarkFilters, UnusableParamsOrImagesWriteNothing) {
    for (FilterApplyFunc apply : {MarkPalApply, MarkNtscApply, ComplexPalApply}) {
        Picture source(3, 2, kYellow), target(3, 2, 0x11111111u);
        FilterImage run = RunOf(source, target);
        KUVPointer<KUV_Array> array(CreateKUVArray());
        EXPECT_EQ(apply(&run, array.get(), nullptr, nullptr), 0);
        EXPECT_EQ(apply(&run, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(target.at(0, 0), 0x11111111u);
        // The images are free again for the next run.
        KUVPointer<KUV_Struct> params(CreateKUVStruct());
        EXPECT_NE(apply(&run, params.get(), nullptr, nullptr), 0);
        EXPECT_NE(target.at(0, 0), 0x11111111u);
        target.at(0, 0) = 0x11111111u;
        WrenTestFailNextLock(0);
        EXPECT_EQ(apply(&run, params.get(), nullptr, nullptr), 0);
        WrenTestFailNextLock(-1);
        EXPECT_EQ(target.at(0, 0), 0x11111111u);
        run.source = nullptr;
        EXPECT_EQ(apply(&run, params.get(), nullptr, nullptr), 0);
    }
}

namespace {
struct AcceptingDialog {
    static int32_t run(int32_t, void*, void*) { return FILTER_ACCEPTED; }
    AcceptingDialog() { SetFilterDialogRunner(run); }
    ~AcceptingDialog() { SetFilterDialogRunner(nullptr); }
};
}  // namespace

TEST(MarkFilters, ThroughTheRunTheMarkAlphaIsTheOpacityAndNotBlendedAgain) {
    AcceptingDialog dialog;
    for (int index : {29, 32}) {
        Header h = filterAt(index);
        Picture source(2, 1), target(2, 1);
        source.at(0, 0) = kYellow;
        source.at(1, 0) = kMidGrey;
        FilterImage run = RunOf(source, target);
        run.opacity = 128;
        EXPECT_EQ(sievelab(&run, h.get(), nullptr), 0) << index;
        EXPECT_EQ(target.at(0, 0), 0x80000000u) << index;
        EXPECT_EQ(target.at(1, 0), kMidGrey) << index;
    }
}

TEST(LegalizeFilters, ProgressEverySixtyFourRowsAndStops) {
    for (int index : {27, 28, 29, 30, 31, 32}) {
        Header h = filterAt(index);
        Picture source(3, 130, kYellow), target(3, 130, 0x11111111u);
        FilterImage run = RunOf(source, target);
        KUVPointer<KUV> params(GetFilterDefKuv(&run, h.get()));
        Progress progress;
        EXPECT_NE(h->apply(&run, params.get(), &progress.record, h.get()), 0) << index;
        EXPECT_EQ(progress.reports, (std::vector<std::pair<int, int>>{{1, 131}, {64, 131}, {128, 131}})) << index;
        EXPECT_EQ(progress.asks, 130) << index;
        // Stopped at the third row's end: three rows written, 0 from apply, and
        // the run as a whole gives 1.
        Picture stopped(3, 130, 0x11111111u);
        FilterImage again = RunOf(source, stopped);
        Progress stopper;
        stopper.record.shouldStop = [](void* u) { return ++static_cast<Progress*>(u)->asks >= 3 ? 1 : 0; };
        EXPECT_EQ(h->apply(&again, params.get(), &stopper.record, h.get()), 0) << index;
        EXPECT_NE(stopped.at(2, 2), 0x11111111u) << index;
        EXPECT_EQ(stopped.at(0, 3), 0x11111111u) << index;
        EXPECT_TRUE(stopped.padIntact());
        stopper.asks = 0;
        EXPECT_EQ(ApplyFilter(&again, params.get(), &stopper.record, h.get()), 1) << index;
    }
}
