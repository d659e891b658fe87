// Pixelize, Sharpen and the emboss filters: parameters, pixels, progress and
// the hand-over to their dialogs.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "filter_dialog.h"
#include "fixture.h"
#include "kuv_pointer.h"
#include "pixel_filters.h"

using namespace sieve_test;

namespace {

using Header = std::unique_ptr<FilterHeader, void (*)(void*)>;
Header filterAt(int index) { return Header(EnumFilters(index), std::free); }

KUV_Struct* structOf(KUV* k) { return dynamic_cast<KUV_Struct*>(k); }

KUVPointer<KUV> pixelizeParams(int w, int h) {
    KUVPointer<KUV> p(PixelizeCreateParams(nullptr, nullptr));
    structOf(p.get())->setVar("width", w);
    structOf(p.get())->setVar("height", h);
    return p;
}

// The dialog runner of the tests: records the template and answers a chosen code.
struct DialogSpy {
    static inline int32_t lastTemplate = 0, answer = 0, calls = 0;
    static inline void* lastOwner = nullptr;
    static inline bool lastHadHeader = false, lastLocked = true;
    static inline int lastWidth = 0;
    static int32_t run(int32_t templateId, void* context, void* owner) {
        ++calls;
        lastTemplate = templateId;
        lastOwner = owner;
        if (templateId == kPixelizeDialog) {
            auto* c = static_cast<PixelizeDialogContext*>(context);
            lastLocked = c->valuesLocked != 0;
            lastWidth = structOf(c->params)->getVarAsInt("width");
        } else {
            lastHadHeader = static_cast<FilterDialogContext*>(context)->header != nullptr;
        }
        return answer;
    }
    DialogSpy() { SetFilterDialogRunner(run); calls = 0; }
    ~DialogSpy() { SetFilterDialogRunner(nullptr); }
};

}  // namespace

TEST(FilterParams, TheFourFiltersAndTheirDefaults) {
    struct Entry {
        int index;
        const char* name;
        int32_t templateId;
    };
    for (Entry e : {Entry{0, "Pixelize", kPixelizeDialog}, Entry{16, "Color Emboss", kColorEmbossDialog},
                    Entry{17, "Emboss", kEmbossDialog}, Entry{33, "Sharpen", kSharpenDialog}}) {
        Header h = filterAt(e.index);
        ASSERT_TRUE(h) << e.index;
        EXPECT_STREQ(h->category, "Distortion");
        EXPECT_STREQ(h->name, e.name);
        ASSERT_NE(h->editParams, nullptr);
        KUVPointer<KUV> defaults(GetFilterDefKuv(nullptr, h.get()));
        ASSERT_TRUE(defaults.isSet());
        KUV_Struct* d = structOf(defaults.get());
        if (e.index == 0) {
            EXPECT_EQ(d->getVarAsInt("width"), 1);
            EXPECT_EQ(d->getVarAsInt("height"), 1);
        } else if (e.index == 33) {
            EXPECT_DOUBLE_EQ(d->getVarAsDouble("a double"), 0.9);
        } else {
            EXPECT_EQ(d->getVarAsInt("elevation"), 45);
            EXPECT_EQ(d->getVarAsInt("asimuth"), 180);
            EXPECT_EQ(d->getVarAsInt("depth"), 50);
        }
        // editParams adds what the caller's object lacks, then shows the template
        // over the owner window; without a user interface it counts as cancelled.
        Picture src(2, 2), dst(2, 2);
        FilterImage run = RunOf(src, dst);
        run.ownerWindow = &run;
        KUVPointer<KUV> params(CreateKUVStruct());
        {
            DialogSpy spy;
            DialogSpy::answer = 31;
            EXPECT_EQ(h->editParams(&run, params.get(), nullptr, h.get()), 31);
            EXPECT_EQ(DialogSpy::lastTemplate, e.templateId);
            EXPECT_EQ(DialogSpy::lastOwner, &run);
            EXPECT_EQ(structOf(params.get())->countVars(), d->countVars());
            if (e.index == 0) {
                EXPECT_FALSE(DialogSpy::lastLocked);  // the record starts 0; the dialog locks
                EXPECT_EQ(DialogSpy::lastWidth, 1);
            } else {
                EXPECT_TRUE(DialogSpy::lastHadHeader);
            }
            EXPECT_EQ(h->editParams(nullptr, params.get(), nullptr, h.get()), 0);
            EXPECT_EQ(DialogSpy::calls, 1);
        }
        EXPECT_EQ(h->editParams(&run, params.get(), nullptr, h.get()), 0);
        EXPECT_EQ(sievelab(&run, h.get(), nullptr), 1);  // no dialog: cancelled
        // apply refuses what it cannot use and leaves the target.
        dst.at(0, 0) = 0x11111111u;
        KUVPointer<KUV> array(CreateKUVArray());
        EXPECT_EQ(h->apply(&run, array.get(), nullptr, h.get()), 0);
        EXPECT_EQ(h->apply(&run, nullptr, nullptr, h.get()), 0);
        FilterImage noTarget = run;
        noTarget.target = nullptr;
        EXPECT_EQ(h->apply(&noTarget, params.get(), nullptr, h.get()), 0);
        EXPECT_EQ(h->apply(nullptr, params.get(), nullptr, h.get()), 0);
        EXPECT_EQ(dst.at(0, 0), 0x11111111u);
        // An empty object runs with the defaults.
        KUVPointer<KUV> empty(CreateKUVStruct());
        EXPECT_EQ(ApplyFilter(&run, empty.get(), nullptr, h.get()), 0) << e.name;
        EXPECT_TRUE(structOf(empty.get())->containsVar(e.index == 33 ? "a double" : e.index == 0 ? "width" : "depth"));
    }
}

TEST(Pixelize, CellsAverageByAlphaOverTheCommonArea) {
    {
        // 1 x 1 cells reproduce every pixel, the transparent ones too.
        Picture src(5, 3), dst(5, 3);
        src.pattern();
        src.at(2, 1) = 0x00ABCDEFu;
        EXPECT_EQ(PixelizeCells(dst.im, src.im, 1, 1), 1);
        EXPECT_TRUE(dst.sameAs(src));
        EXPECT_TRUE(dst.padIntact());
    }
    {
        // 10 wide with cells of 4: columns 0-3, 4-7 and 8-9.
        Picture src(10, 1), dst(10, 1);
        for (int x = 0; x < 10; ++x) src.at(x, 0) = 0xFF000000u | uint32_t(x * 10);
        PixelizeCells(dst.im, src.im, 4, 1);
        const uint32_t want[] = {15, 15, 15, 15, 55, 55, 55, 55, 85, 85};
        for (int x = 0; x < 10; ++x) EXPECT_EQ(dst.at(x, 0), 0xFF000000u | want[x]) << x;
    }
    {
        // Opaque red beside transparent: red at alpha 127 in both; an all-transparent
        // cell keeps its bottom-right pixel's colour bytes at alpha 0.
        Picture src(4, 2), dst(4, 2, 0x77777777u);
        src.at(0, 0) = 0xFFFF0000u;
        src.at(1, 0) = 0x000000FFu;
        src.at(2, 0) = 0x00111111u;
        src.at(3, 0) = 0x00222222u;
        src.at(2, 1) = 0x00333333u;
        src.at(3, 1) = 0x00444444u;
        src.at(0, 1) = src.at(1, 1) = 0x00000000u;
        PixelizeCells(dst.im, src.im, 2, 1);
        EXPECT_EQ(dst.at(0, 0), 0x7FFF0000u);
        EXPECT_EQ(dst.at(1, 0), 0x7FFF0000u);
        EXPECT_EQ(dst.at(2, 0), 0x00222222u);
        PixelizeCells(dst.im, src.im, 2, 2);
        EXPECT_EQ(dst.at(2, 1), 0x00444444u);
        EXPECT_EQ(dst.at(0, 1), 0x3FFF0000u);  // 255 over 4 pixels
    }
    {
        // Different sizes and strides wider than the rows: only the common area,
        // each image addressed with its own stride.
        Picture src(6, 5, 0, 7), dst(4, 7, 0x12121212u, 2);
        src.pattern();
        PixelizeCells(dst.im, src.im, 1, 1);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y), y < 5 ? src.at(x, y) : 0x12121212u) << x << "," << y;
        EXPECT_TRUE(dst.padIntact());
        EXPECT_TRUE(src.padIntact());
    }
    {
        // Sizes outside 1..256 from a caller are limited (no zero divisor, no overflow).
        Picture src(300, 2, 0xFFFFFFFFu), dst(300, 2);
        EXPECT_EQ(PixelizeCells(dst.im, src.im, 0, -5), 1);
        EXPECT_TRUE(dst.sameAs(src));
        EXPECT_EQ(PixelizeCells(dst.im, src.im, 1000, 1000), 1);
        EXPECT_EQ(dst.at(255, 1), 0xFFFFFFFFu);  // 256 x 2 cells of white: no overflow
        EXPECT_EQ(dst.at(299, 0), 0xFFFFFFFFu);
    }
    {
        // An empty image has no cell; a failed lock gives 0.
        uint32_t word = 0x12345678u;
        WrenImage empty{1, 0, 1, 4, &word, 0, nullptr, 0, 0, 0};
        Picture src(2, 2, 0xFF000000u);
        EXPECT_EQ(PixelizeCells(&empty, src.im, 2, 2), 1);
        EXPECT_EQ(word, 0x12345678u);
        Picture dst(2, 2, 0x5u);
        WrenTestFailNextLock(0);
        EXPECT_EQ(PixelizeCells(dst.im, src.im, 1, 1), 0);
        WrenTestFailNextLock(-1);
        EXPECT_EQ(dst.at(0, 0), 0x5u);
    }
}

TEST(Pixelize, ApplyAndPreviewReport) {
    Picture src(6, 4), dst(6, 4);
    src.pattern();
    FilterImage run = RunOf(src, dst);
    KUVPointer<KUV> params = pixelizeParams(3, 2);
    Progress p;
    p.stopAnswer = 1;  // the run cannot be stopped midway
    EXPECT_EQ(PixelizeApply(&run, params.get(), &p.record, nullptr), FILTER_DONE);
    EXPECT_EQ(p.reports, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(p.asks, 0);
    EXPECT_EQ(dst.at(0, 0), dst.at(2, 1));
    Picture viaPreview(6, 4);
    Progress q;
    EXPECT_EQ(PixelizePreview(viaPreview.im, src.im, params.get(), &q.record), FILTER_DONE);
    EXPECT_EQ(q.reports, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_TRUE(viaPreview.sameAs(dst));
    WrenTestFailNextLock(0);
    EXPECT_EQ(PixelizeApply(&run, params.get(), nullptr, nullptr), 0);
    WrenTestFailNextLock(-1);
}

TEST(Sharpen, KernelSumsToOneAndUniformAreasStay) {
    const SharpenKernel k = MakeSharpenKernel(0.9);
    float sum = 0;
    for (auto& row : k.weight)
        for (float w : row) sum += w;
    EXPECT_NEAR(sum, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(k.weight[0][1], -1.8f);
    EXPECT_FLOAT_EQ(k.weight[0][0], -0.9f);
    Picture src(5, 4, 0x80406080u), dst(5, 4);
    FilterImage run = RunOf(src, dst);
    KUVPointer<KUV> params(SharpenCreateParams(nullptr, nullptr));
    EXPECT_EQ(SharpenApply(&run, params.get(), nullptr, nullptr), FILTER_DONE);
    EXPECT_TRUE(dst.sameAs(src)) << std::hex << dst.at(2, 2);
    EXPECT_TRUE(dst.padIntact());
    // One pixel: all nine taps on itself.
    Picture one(1, 1, 0xFF102030u), oneOut(1, 1);
    FilterImage r1 = RunOf(one, oneOut);
    EXPECT_EQ(SharpenApply(&r1, params.get(), nullptr, nullptr), FILTER_DONE);
    EXPECT_EQ(oneOut.at(0, 0), 0xFF102030u);
}

TEST(Sharpen, EdgesStayHardAndBytesAreCut) {
    // Left half opaque white, right half transparent black: the overshoot is cut
    // to 255 and 0 in every byte, alpha included.
    Picture src(6, 3), dst(6, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) src.at(x, y) = x < 3 ? 0xFFFFFFFFu : 0x00000000u;
    FilterImage run = RunOf(src, dst);
    KUVPointer<KUV> params(SharpenCreateParams(nullptr, nullptr));
    EXPECT_EQ(SharpenApply(&run, params.get(), nullptr, nullptr), FILTER_DONE);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.at(x, y), src.at(x, y)) << x << "," << y;
    // A mid-grey step: the dark side dips, the bright side rises, within 0..255.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) src.at(x, y) = x < 3 ? 0xFF505050u : 0xFFA0A0A0u;
    structOf(params.get())->setVar("a double", 0.1);
    SharpenApply(&run, params.get(), nullptr, nullptr);
    EXPECT_LT(dst.at(2, 1) & 255, 0x50u);
    EXPECT_GT(dst.at(3, 1) & 255, 0xA0u);
    EXPECT_EQ(dst.at(0, 1), 0xFF505050u);
    EXPECT_EQ(dst.at(2, 1) >> 24, 0xFFu);
}

TEST(Sharpen, ReportsEvery64RowsAndStopsAfterAnyRow) {
    Picture src(3, 130, 0xFF808080u), dst(3, 130);
    FilterImage run = RunOf(src, dst);
    KUVPointer<KUV> params(SharpenCreateParams(nullptr, nullptr));
    Progress p;
    EXPECT_EQ(SharpenApply(&run, params.get(), &p.record, nullptr), FILTER_DONE);
    EXPECT_EQ(p.reports, (std::vector<std::pair<int, int>>{{1, 131}, {64, 131}, {128, 131}}));
    EXPECT_EQ(p.asks, 130);

    struct StopAt {
        Progress p;
        int after;
    } s{{}, 2};
    s.p.record.userData = &s;
    s.p.record.shouldStop = [](void* u) -> int32_t { return --static_cast<StopAt*>(u)->after <= 0; };
    Picture part(3, 130, 0x01010101u);
    FilterImage stopped = RunOf(src, part);
    EXPECT_EQ(SharpenApply(&stopped, params.get(), &s.p.record, nullptr), 0);
    EXPECT_EQ(part.at(1, 1), 0xFF808080u);  // rows done so far stay written
    EXPECT_EQ(part.at(1, 2), 0x01010101u);
    Header h = filterAt(33);
    Picture again(3, 130, 0x01010101u);
    FilterImage viaExport = RunOf(src, again);
    s.after = 2;
    EXPECT_EQ(ApplyFilter(&viaExport, params.get(), &s.p.record, h.get()), 1);

    WrenTestFailNextLock(0);
    EXPECT_EQ(SharpenApply(&run, params.get(), nullptr, nullptr), 0);
    WrenTestFailNextLock(-1);
    // The preview function: the source's own size as the area.
    Picture pv(3, 130);
    EXPECT_EQ(SharpenPreview(pv.im, src.im, params.get(), nullptr), FILTER_DONE);
    EXPECT_TRUE(pv.sameAs(src));
}

TEST(Emboss, BothFiltersRunTheirSteps) {
    for (int index : {16, 17}) {
        Header h = filterAt(index);
        Picture src(6, 5, 0xFF808080u), dst(6, 5);
        FilterImage run = RunOf(src, dst);
        KUVPointer<KUV> params(GetFilterDefKuv(nullptr, h.get()));
        structOf(params.get())->removeVar("depth");
        // Flat grey stays flat; "depth" is added by ApplyFilter.
        EXPECT_EQ(ApplyFilter(&run, params.get(), nullptr, h.get()), 0);
        EXPECT_TRUE(dst.sameAs(src)) << index << std::hex << " " << dst.at(1, 1);
        EXPECT_EQ(structOf(params.get())->getVarAsInt("depth"), 50);
        // Four reports even when a stop is asked; ApplyFilter then gives 1.
        Progress p;
        p.stopAnswer = 1;
        EXPECT_EQ(h->apply(&run, params.get(), &p.record, h.get()), FILTER_DONE);
        EXPECT_EQ(p.reports, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
        EXPECT_EQ(ApplyFilter(&run, params.get(), &p.record, h.get()), 1);
        // A NULL target gives 0 and the source stays.
        FilterImage noTarget = run;
        noTarget.target = nullptr;
        EXPECT_EQ(h->apply(&noTarget, params.get(), nullptr, h.get()), 0);
        EXPECT_EQ(src.at(0, 0), 0xFF808080u);
    }
    // Colour stays with Color Emboss and goes grey with Emboss; the preview
    // functions give what apply gives.
    Picture src(6, 5, 0xC0204080u), colour(6, 5), grey(6, 5), previewed(6, 5);
    for (int y = 0; y < 5; ++y) src.at(4, y) = src.at(5, y) = 0xC0FFFFFFu;
    KUVPointer<KUV> params(EmbossCreateParams(nullptr, nullptr));
    FilterImage rc = RunOf(src, colour), rg = RunOf(src, grey);
    ColorEmbossApply(&rc, params.get(), nullptr, nullptr);
    EmbossApply(&rg, params.get(), nullptr, nullptr);
    EXPECT_EQ(colour.at(0, 0), 0xC0204080u);
    EXPECT_EQ(grey.at(0, 0), 0xC03E3E3Eu);
    EXPECT_NE(colour.at(3, 2), src.at(3, 2));  // the relief shows at the edge
    EXPECT_EQ(ColorEmbossPreview(previewed.im, src.im, params.get(), nullptr), FILTER_DONE);
    EXPECT_TRUE(previewed.sameAs(colour));
    EXPECT_EQ(EmbossPreview(previewed.im, src.im, params.get(), nullptr), FILTER_DONE);
    EXPECT_TRUE(previewed.sameAs(grey));
}
