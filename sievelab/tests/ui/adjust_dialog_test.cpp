// The colour adjustment dialogs driven by a script on the owner's timer (the
// record, the preview on its copy, OK and Cancel), and the histogram view.
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "color_adjust.h"
#include "dialog_script.h"
#include "win32/histogram.h"

using namespace ui_test;

namespace {

// Parameter settings the preview has been given since it was attached.
uint32_t PreviewGeneration(HWND d) { return PreviewState(GetDlgItem(d, kPreviewId))->generation; }

KUV_Struct* StructOf(KUV* k) { return dynamic_cast<KUV_Struct*>(k); }
KUV_Array* ArrayOf(KUV* k, const char* name) { return dynamic_cast<KUV_Array*>(StructOf(k)->getVar(name)); }

class AdjustDialog : public DialogTest {};

}  // namespace

// Each dialog: a positioner moved, then OK. After the preview finished the
// dialog ends with 31 and the target holds what ApplyFilter gives for the
// stored values; OK at once ends with 1. Either way the values are written back.
TEST_F(AdjustDialog, OkWritesTheRecordBackAndTakesTheFinishedPreview) {
    struct Case {
        int index, positioner, value;
        const char* variable;  // NULL: Color Balance's red midtone ("shadows"[1])
        const char* property;
    };
    const Case cases[] = {
        {21, 27610, 35, "brightness", "contrast parameters"},
        {21, 27615, -60, "contrast", "contrast parameters"},
        {22, 27645, 5, "number of levels", "threshold value"},
        {23, 27640, 90, "threshold level", "threshold value"},
        {18, 27620, 45, nullptr, "balance parameters"},
    };
    for (const Case& c : cases) {
        for (bool waitForPreview : {true, false}) {
            FilterHeader* h = EnumFilters(c.index);
            ASSERT_TRUE(h);
            KUV* params = GetFilterDefKuv(&run_, h);
            bool propertySet = false;
            std::vector<Step> steps = {Check([&](HWND d) { propertySet = GetPropA(d, c.property) != nullptr; }),
                                       Move(c.positioner, c.value)};
            if (waitForPreview) steps.push_back(WaitForPreview());
            steps.push_back(Press(IDOK));
            script(steps);
            target_.at(0, 0) = 0x01020304u;
            EXPECT_EQ(GetFilterUserKuv(&run_, params, h, nullptr), waitForPreview ? 31 : 1) << c.index;
            ASSERT_TRUE(scriptDone()) << c.index;
            EXPECT_TRUE(propertySet) << c.index;
            const int stored = c.variable ? StructOf(params)->getVarAsInt(c.variable)
                                          : ArrayOf(params, "shadows")->getVarAsInt(1);
            EXPECT_EQ(stored, c.value) << c.index;
            if (waitForPreview) {
                Image expected(40, 24);
                FilterImage again = RunOf(source_.im, expected.im);
                EXPECT_EQ(ApplyFilter(&again, params, nullptr, h), 0);
                EXPECT_TRUE(target_.sameAs(expected)) << c.index;
            }
            DeleteKUV(params);
            std::free(h);
        }
    }
}

TEST_F(AdjustDialog, CancelLeavesTheParametersAndGivesZero) {
    for (int index : {21, 22, 23, 18}) {
        FilterHeader* h = EnumFilters(index);
        KUV* params = GetFilterDefKuv(&run_, h);
        KUV* before = params->clone();
        const int id = index == 21 ? 27615 : index == 22 ? 27645 : index == 23 ? 27640 : 27630;
        script({Move(id, 7), WaitForPreview(), Press(IDCANCEL)});
        // editParams itself, not the export: no restoring of the object around it.
        EXPECT_EQ(h->editParams(&run_, params, nullptr, h), 0) << index;
        ASSERT_TRUE(scriptDone());
        EXPECT_TRUE(params->isEqual(before)) << index;
        DeleteKUV(before);
        DeleteKUV(params);
        std::free(h);
    }
}

TEST_F(AdjustDialog, PositionersStartFromTheRecordWithTheDefaultsAsReset) {
    FilterHeader* h = EnumFilters(21);
    KUV* params = GetFilterDefKuv(&run_, h);
    StructOf(params)->setVar("brightness", 240);  // read as 100
    StructOf(params)->setVar("contrast", -20);
    std::vector<int32_t> seen;
    script({Check([&](HWND d) {
                seen = {Int(d, 27610), Int(d, 27615), Int(d, 27610, 0x1003), Int(d, 27615, 0x1003)};
            }),
            Press(IDOK)});
    EXPECT_EQ(h->editParams(&run_, params, nullptr, h), 1);
    EXPECT_EQ(seen, (std::vector<int32_t>{100, -20, 0, 0}));
    EXPECT_EQ(StructOf(params)->getVarAsInt("brightness"), 100);
    DeleteKUV(params);
    std::free(h);
}

// The tone buttons show that tone's three values and start no preview run;
// a positioner stores into the current tone of its channel.
TEST_F(AdjustDialog, ColorBalanceTonesShowTheirValuesWithoutRestartingThePreview) {
    FilterHeader* h = EnumFilters(18);
    KUV* params = GetFilterDefKuv(&run_, h);
    // Red across the tones in "shadows", green in "midtones", blue in "highlights".
    const int red[3] = {11, 12, 13}, green[3] = {21, 22, 23}, blue[3] = {31, 32, 33};
    for (int i = 0; i < 3; ++i) {
        ArrayOf(params, "shadows")->setVar(i, red[i]);
        ArrayOf(params, "midtones")->setVar(i, green[i]);
        ArrayOf(params, "highlights")->setVar(i, blue[i]);
    }
    std::vector<int32_t> shown;
    uint32_t generation = 0, afterTones = 0;
    auto show = [&](HWND d) {
        for (int id : {27620, 27625, 27630}) shown.push_back(Int(d, id));
    };
    script({Check([&](HWND d) {
                show(d);  // midtones at the start
                shown.push_back(int32_t(IsDlgButtonChecked(d, 27637)));
                shown.push_back(int32_t(IsDlgButtonChecked(d, 27635)));
            }),
            WaitForPreview(), Check([&](HWND d) { generation = PreviewGeneration(d); }), Press(27636),
            Check(show), Press(27638), Check(show),
            Check([&](HWND d) {
                afterTones = PreviewGeneration(d);
                shown.push_back(int32_t(IsDlgButtonChecked(d, 27638)));
            }),
            Move(27625, -50),  // green's highlight
            [](HWND d) {
                CheckDlgButton(d, 27635, BST_UNCHECKED);
                return Press(27635)(d);
            },
            Press(IDOK)});
    EXPECT_EQ(h->editParams(&run_, params, nullptr, h), 1);
    ASSERT_TRUE(scriptDone());
    EXPECT_EQ(shown, (std::vector<int32_t>{12, 22, 32, 1, 1, 11, 21, 31, 13, 23, 33, 1}));
    EXPECT_EQ(afterTones, generation);
    EXPECT_EQ(ArrayOf(params, "midtones")->getVarAsInt(2), -50);
    EXPECT_EQ(ArrayOf(params, "midtones")->getVarAsInt(0), 21);
    EXPECT_FALSE(StructOf(params)->getVarAsBoolean("preserve luminance"));
    DeleteKUV(params);
    std::free(h);
}

TEST_F(AdjustDialog, ThresholdShowsTheSourceLuminanceHistogram) {
    FilterHeader* h = EnumFilters(23);
    KUV* params = GetFilterDefKuv(&run_, h);
    int32_t expected[256] = {};
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) ++expected[PixelLuminance(source_.at(x, y))];
    std::vector<int32_t> counts;
    int32_t bins = -1;
    script({Check([&](HWND d) {
                HWND view = GetDlgItem(d, 27602);
                bins = int32_t(SendMessageA(view, HISTOGRAM_GETBINS, 0, 0));
                auto* s = static_cast<HistogramState*>(GetPropA(view, kHistogramProperty));
                if (s) counts.assign(s->counts, s->counts + s->bins);
            }),
            Press(IDCANCEL)});
    EXPECT_EQ(h->editParams(&run_, params, nullptr, h), 0);
    EXPECT_EQ(bins, 256);
    ASSERT_EQ(counts.size(), 256u);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 40 * 24);
    EXPECT_TRUE(std::equal(counts.begin(), counts.end(), expected));
    DeleteKUV(params);
    std::free(h);
}

// The histogram view alone, drawn into a DIB through WM_PRINT.
namespace {

struct Picture {
    HDC dc = CreateCompatibleDC(nullptr);
    uint32_t* bits = nullptr;
    HBITMAP bitmap;
    HGDIOBJ old;
    int w, h;
    Picture(int w, int h) : w(w), h(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bitmap);
        std::memset(bits, 0x77, size_t(w) * h * 4);
    }
    ~Picture() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    bool black(int x, int y) const { return (bits[size_t(y) * w + x] & 0xFFFFFF) == 0; }
};

HWND MakeView(int w, int h) {
    return CreateWindowA("STATIC", "", WS_POPUP, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(HistogramView, BarsFollowTheCountsAndStayInside) {
    LoadControls();
    constexpr int W = 64, H = 200;
    // One grey over 4096 x 4096 pixels: the count times the height is beyond 32 bits.
    const int32_t counts[4] = {0, 4096 * 4096, 4096 * 4096 / 2, 0};
    HWND view = MakeView(W, H);
    ASSERT_EQ(SubclassHistogram(view, 4, counts), 0);
    EXPECT_EQ(SendMessageA(view, HISTOGRAM_GETBINS, 0, 0), 4);
    {
        Picture p(W, H);
        SendMessageA(view, WM_PRINT, WPARAM(p.dc), PRF_CLIENT);
        for (int y = 0; y < H; ++y) ASSERT_TRUE(p.black(20, y)) << y;  // bin 1: the full height
        EXPECT_TRUE(p.black(40, H - 2));                                 // bin 2: half
        EXPECT_TRUE(p.black(40, H / 2 + 1));
        EXPECT_FALSE(p.black(40, H / 2 - 2));
        EXPECT_FALSE(p.black(8, H / 2));  // bin 0: none
    }
    // More bins than the capacity: the first four are kept; all zero paints the frame only.
    const int32_t zero[6] = {0, 0, 0, 0, 9, 9};
    EXPECT_EQ(SendMessageA(view, HISTOGRAM_SETDATA, 6, LPARAM(zero)), 1);
    EXPECT_EQ(SendMessageA(view, HISTOGRAM_GETBINS, 0, 0), 4);
    auto* s = static_cast<HistogramState*>(GetPropA(view, kHistogramProperty));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->capacity, 4);
    EXPECT_EQ(s->maximum, 0);
    {
        Picture p(W, H);
        SendMessageA(view, WM_PRINT, WPARAM(p.dc), PRF_CLIENT);
        int blackInside = 0;
        for (int y = 1; y < H - 1; ++y)
            for (int x = 1; x < W - 1; ++x) blackInside += p.black(x, y);
        EXPECT_EQ(blackInside, 0);
        EXPECT_TRUE(p.black(0, 10) && p.black(W - 1, 10) && p.black(10, 0) && p.black(10, H - 1));
    }
    // Other messages are answered 0; WM_DESTROY releases the state.
    EXPECT_EQ(SendMessageA(view, WM_USER + 77, 1, 2), 0);
    DestroyWindow(view);
    EXPECT_EQ(GetPropA(view, kHistogramProperty), nullptr);
}
