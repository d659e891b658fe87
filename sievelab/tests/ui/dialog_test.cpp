// The filter dialogs driven by a script on the owner's timer: positioners,
// reset values, the live preview and the answer OK and Cancel give the run.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialog_script.h"

using namespace ui_test;

namespace {

// The control writes its answer through the pointer in lParam, not into the message result. The
// starting -1 survives if no such control exists, so a wrong id shows up as -1 and not as a
// plausible zero.
double Double(HWND d, int id, WPARAM which = 0x900) {
    double v = -1;
    SendDlgItemMessageA(d, id, kGetValue, which, LPARAM(&v));
    return v;
}

// The filter's apply, counted: the header's slot is the caller's to fill.
FilterApplyFunc gRealApply = nullptr;
// Counts only calls through a header that header() has patched. Tests that run several filters in
// one body must clear it themselves, as SetUp runs once for the whole test.
int gApplies = 0;
// Passes everything on to gRealApply and returns its answer unchanged, so the filter behaves as
// before apart from the count. header() must have run first, or gRealApply is still null.
int32_t CountedApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    ++gApplies;
    return gRealApply(image, params, progress, header);
}

// Gives null when the object is not a struct. The callers use the result at once, so pass only
// objects known to be structs.
KUV_Struct* StructOf(KUV* k) { return dynamic_cast<KUV_Struct*>(k); }

// The 48 by 32 size is relied on below: the expected images are built with the same size, and the
// ranges checked for the radial centre follow from it.
class FilterDialog : public DialogTest {
protected:
    FilterDialog() : DialogTest(48, 32) {}
    void SetUp() override {
        DialogTest::SetUp();
        gApplies = 0;
    }
    // Fetches a filter's header and puts the counter in its apply slot. There is one gRealApply
    // for all headers, so the last one fetched decides where calls go: finish with one filter
    // before asking for the next. The caller frees the header with std::free.
    FilterHeader* header(int index) {
        FilterHeader* h = EnumFilters(index);
        gRealApply = h->apply;
        h->apply = CountedApply;
        return h;
    }
};

}  // namespace

// For each filter: a positioner moved and OK pressed at once runs the filter
// with the new value; OK once the preview has finished takes the preview's
// result and runs nothing. Either way the target is what ApplyFilter gives.
TEST_F(FilterDialog, OkYieldsThePreviewedResultOnlyWhenItIsFinished) {
    // The property is a window property that the open dialog must carry; it shows that the right
    // dialog came up. The variable names the parameter the positioner edits, and is not read for
    // filters 0 and 33, which are set by hand further down.
    struct Case {
        int index, positioner, value;
        const char* variable;
        const char* property;
    };
    const Case cases[] = {
        {0, 27695, 6, "width", "Pixelate properties"},
        {33, 27810, 0, "a double", "sharpen properties"},
        {16, 27685, 90, "asimuth", "colour emboss properties"},
        {17, 27690, 80, "depth", "emboss properties"},
        {24, 27745, 3, "gaussian deviation", "blur's one parameter"},
        {25, 27755, 30, "motion angle", "motion blur parameters"},
        {26, 27760, 40, "radial blur angle", "radial blur properties"},
    };
    for (const Case& c : cases) {
        for (bool waitForPreview : {false, true}) {
            FilterHeader* h = header(c.index);
            // Fourteen passes, seven filters with and without the wait, share one SetUp, so the
            // count starts again here.
            gApplies = 0;
            bool propertySet = false;
            std::vector<Step> steps = {
                Check([&](HWND d) { propertySet = GetPropA(d, c.property) != nullptr; }),
                c.index == 33 ? Step([](HWND d) {
                    // This filter's positioner holds a double, which 0x920 takes by address, while
                    // Move sends a whole number with 0x1020. A local is enough, because
                    // SendDlgItemMessageA returns only after the message has been handled.
                    double level = 0.3;
                    SendDlgItemMessageA(d, 27810, kSetValue, 0x920, LPARAM(&level));
                    return true;
                })
                              : Move(c.positioner, c.value)};
            // The wait has to stand between the change and OK; before the change it could be
            // satisfied by the preview of the old value.
            if (waitForPreview) steps.push_back(WaitForPreview());
            steps.push_back(Press(IDOK));
            script(steps);
            // Marks the target, so that the result of the previous pass cannot match by being left
            // in place.
            target_.at(0, 0) = 0x01020304u;
            EXPECT_EQ(sievelab(&run_, h, nullptr), 0) << c.index;
            ASSERT_TRUE(scriptDone()) << c.index;
            EXPECT_TRUE(propertySet) << c.index;
            // OK after a finished preview takes over its pixels, so the counted slot is not
            // called; OK at once leaves the work to one call after the dialog. This comes before
            // ApplyFilter below, whose own use of the header must not enter the count.
            EXPECT_EQ(gApplies, waitForPreview ? 0 : 1) << c.index << " " << waitForPreview;
            // The same values through ApplyFilter.
            Image expected(48, 32);
            // Same source but a separate target, so the two results can be compared pixel by
            // pixel.
            FilterImage again = RunOf(source_.im, expected.im);
            KUV* params = GetFilterDefKuv(&again, h);
            if (c.index == 33)
                StructOf(params)->setVar("a double", 0.3);
            else if (c.index == 0) {
                StructOf(params)->setVar("width", c.value);
                StructOf(params)->setVar("height", c.value);  // locked: both move
            } else
                StructOf(params)->setVar(c.variable, c.value);
            EXPECT_EQ(ApplyFilter(&again, params, nullptr, h), 0);
            EXPECT_TRUE(target_.sameAs(expected)) << c.index << " " << waitForPreview;
            DeleteKUV(params);
            std::free(h);
        }
    }
}

// Starts with unequal sizes, 2 and 3. Moving the width to 8 while the button is unchecked takes
// the height to 8 as well; once it is checked, moving the height to 5 leaves the width at 8.
// Cancel must then undo both.
TEST_F(FilterDialog, PixelizeLocksTheSizesUntilTheButtonIsChecked) {
    FilterHeader* h = header(0);
    KUV_Struct* params = CreateKUVStruct();
    params->addVar("width", 2);
    params->addVar("height", 3);
    std::vector<int32_t> seen;
    script({
        Check([&](HWND d) {
            // Current values first, then the reset values (0x1003), which are 1 and 1 whatever the
            // caller passed in, then the state of the button.
            seen = {Int(d, 27695), Int(d, 27700), Int(d, 27695, 0x1003), Int(d, 27700, 0x1003),
                    int32_t(SendDlgItemMessageA(d, 27705, BM_GETCHECK, 0, 0))};
        }),
        Move(27695, 8),
        Check([&](HWND d) {
            // The height's positioner is read as well as the parameters, since the lock has to
            // move the control and the stored value together.
            seen.push_back(Int(d, 27700));
            seen.push_back(params->getVarAsInt("width"));
            seen.push_back(params->getVarAsInt("height"));
        }),
        [](HWND d) {
            // BM_SETCHECK changes the state without notifying the parent, and Press sends the
            // notification without touching the state. Both are needed, in this order, for the
            // dialog to see a checked button.
            SendDlgItemMessageA(d, 27705, BM_SETCHECK, BST_CHECKED, 0);
            return Press(27705)(d);
        },
        Move(27700, 5),
        Check([&](HWND d) {
            seen.push_back(Int(d, 27695));
            seen.push_back(params->getVarAsInt("width"));
            seen.push_back(params->getVarAsInt("height"));
        }),
        Press(IDCANCEL),
    });
    EXPECT_EQ(GetFilterUserKuv(&run_, params, h, nullptr), 0);
    ASSERT_TRUE(scriptDone());
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 1, 1, BST_UNCHECKED, 8, 8, 8, 8, 8, 5}));
    // Cancel: the caller's object as it was.
    EXPECT_EQ(params->getVarAsInt("width"), 2);
    // While the dialog was open this same object held 8 and 5, so these checks show a real
    // restore.
    EXPECT_EQ(params->getVarAsInt("height"), 3);
    EXPECT_EQ(gApplies, 0);
    DeleteKUV(params);
    std::free(h);
}

// Current and reset values come from different places: the first from the caller's parameters, the
// second from the filter's defaults. Each case therefore passes in a value that differs from its
// default, such as 0.25 against 0.9.
TEST_F(FilterDialog, PositionersStartFromTheParametersWithTheDefaultsAsReset) {
    {
        FilterHeader* h = header(33);
        KUV_Struct* params = CreateKUVStruct();
        params->addVar("a double", 0.25);
        double now = 0, reset = 0;
        script({Check([&](HWND d) {
                    now = Double(d, 27810);
                    reset = Double(d, 27810, 0x903);
                }),
                [](HWND d) {
                    double level = 0.5;
                    SendDlgItemMessageA(d, 27810, kSetValue, 0x920, LPARAM(&level));
                    return true;
                },
                WaitForPreview(), Press(IDOK)});
        // The answer is 31 when OK follows a finished preview, 1 when OK is pressed without
        // waiting, as in the loop below, and 0 on Cancel.
        EXPECT_EQ(GetFilterUserKuv(&run_, params, h, nullptr), 31);
        EXPECT_NEAR(now, 0.25, 1e-6);
        EXPECT_NEAR(reset, 0.9, 1e-6);
        EXPECT_NEAR(params->getVarAsDouble("a double"), 0.5, 1e-6);
        DeleteKUV(params);
        std::free(h);
    }
    // Both emboss dialogs use the same three positioner ids, so one script serves them.
    for (int index : {16, 17}) {
        FilterHeader* h = header(index);
        KUV_Struct* params = CreateKUVStruct();
        params->addVar("elevation", 30);  // the others are added from the defaults
        std::vector<int32_t> seen;
        script({Check([&](HWND d) {
                    for (int id : {27680, 27685, 27690}) seen.push_back(Int(d, id));
                    for (int id : {27680, 27685, 27690}) seen.push_back(Int(d, id, 0x1003));
                }),
                Move(27680, 60), Press(IDOK)});
        EXPECT_EQ(GetFilterUserKuv(&run_, params, h, nullptr), 1) << index;
        // Only the elevation differs between the halves: 30 from the caller, 45 as its reset. The
        // other two show their defaults in both.
        EXPECT_EQ(seen, (std::vector<int32_t>{30, 180, 50, 45, 180, 50})) << index;
        EXPECT_EQ(params->getVarAsInt("elevation"), 60);
        DeleteKUV(params);
        std::free(h);
    }
}

TEST_F(FilterDialog, BlurPositionersTakeDoublesAndTheRadialCentreMayLieOutside) {
    // ids, variables and values run in parallel, and one index picks a positioner, its parameter
    // and the new value.
    struct Case {
        int index;
        std::vector<int> ids;
        std::vector<const char*> variables;
        std::vector<double> values, resets;  // resets empty: none set
    };
    const Case cases[] = {
        {24, {27745}, {"gaussian deviation"}, {2.5}, {1.0}},
        {25, {27750, 27755}, {"motion distance", "motion angle"}, {7.5, 45}, {4.0, 0.0}},
        {26, {27760, 27765, 27770}, {"radial blur angle", "radial x position", "radial y position"}, {12, 30, 10}, {}},
    };
    for (const Case& c : cases) {
        FilterHeader* h = header(c.index);
        KUV_Struct* params = CreateKUVStruct();
        // A second set of defaults, independent of the object the dialog edits, to compare the
        // starting positions with.
        KUV* defaults = GetFilterDefKuv(&run_, h);
        KUV_Struct* d = StructOf(defaults);
        std::vector<double> seen, resets, stored;
        std::vector<int32_t> ranges;
        script({Check([&](HWND dlg) {
                    for (int id : c.ids) seen.push_back(Double(dlg, id));
                    for (int id : c.ids) resets.push_back(Double(dlg, id, 0x903));
                    // Lower and upper bounds of the two centre positioners. They are read in each
                    // dialog but compared only for filter 26.
                    ranges = {Int(dlg, 27765, 0x1001), Int(dlg, 27765, 0x1002), Int(dlg, 27770, 0x1001),
                              Int(dlg, 27770, 0x1002)};
                }),
                [&](HWND dlg) {
                    // All moves fit in one tick because each message is handled before the next is
                    // sent. Reading the parameter straight after the move shows that the dialog
                    // stores a change at once, not on OK.
                    for (size_t i = 0; i < c.ids.size(); ++i) {
                        double v = c.values[i];
                        SendDlgItemMessageA(dlg, c.ids[i], kSetValue, 0x920, LPARAM(&v));
                        stored.push_back(params->getVarAsDouble(c.variables[i]));
                    }
                    return true;
                },
                Press(IDCANCEL)});
        EXPECT_EQ(GetFilterUserKuv(&run_, params, h, nullptr), 0);
        ASSERT_TRUE(scriptDone());
        // The positioners started from the merged parameters (the defaults here);
        // Cancel gave the caller's empty object back.
        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_NEAR(seen[i], d->getVarAsDouble(c.variables[i]), 1e-9) << c.index << " " << c.variables[i];
        // Exact comparison is fine here, since values such as 2.5 and 7.5 have exact binary forms.
        EXPECT_EQ(stored, c.values) << c.index;  // each change stored as a double
        EXPECT_EQ(params->countVars(), 0);
        for (size_t k = 0; k < c.resets.size(); ++k) EXPECT_NEAR(resets[k], c.resets[k], 1e-9) << c.index;
        // The centre may lie one image size outside on each side: for 48 by 32 that is -48 to 96
        // across and -32 to 64 down.
        if (c.index == 26) EXPECT_EQ(ranges, (std::vector<int32_t>{-48, 96, -32, 64}));
        DeleteKUV(defaults);
        DeleteKUV(params);
        std::free(h);
    }
}
