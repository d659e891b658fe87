// The legalize dialogs driven by a script on the owner's timer: the ordered
// limits of the complex dialogs, and the mark dialogs with their colour picker.
#include <cstdlib>
#include <vector>

#include "dialog_script.h"

using namespace ui_test;

namespace {

// Passed as wParam with kGetValue to choose which of a positioner's whole numbers is returned.
enum : WPARAM { kCurrent = 0x1000, kMinimum = 0x1001, kMaximum = 0x1002, kReset = 0x1003 };

// Null when the object is not a struct; the result is used without a check.
KUV_Struct* StructOf(KUV* k) { return dynamic_cast<KUV_Struct*>(k); }

// Replaces the test pattern with three upright bands, each 16 pixels wide. The strong yellow and
// blue are there to break the limits and the grey to keep within them, so a pixel from each band
// tells whether a filter treated it.
class LegalDialog : public DialogTest {
protected:
    LegalDialog() : DialogTest(48, 32) {}
    // The base goes first because it fills the source with its own pattern, which the bands then
    // overwrite.
    void SetUp() override {
        DialogTest::SetUp();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x)
                source_.at(x, y) = x < 16 ? 0xFFFFFF00u : x < 32 ? 0xFF808080u : 0xFF0000FFu;  // yellow, grey, blue
    }
};

struct ComplexIds {
    int index;
    const char* property;
    // Listed from the lowest limit to the highest, which is not the order of the ids: the hard
    // upper limit has the second lowest id. The rows of the table are filled by position, so keep
    // to this order.
    int hardLow, softLow, softHigh, hardHigh;
    int32_t defaults[4];  // hard low, soft low, soft high, hard high
};
constexpr ComplexIds kComplex[] = {
    {28, "complex make NTSC legal properties", 27725, 27735, 27740, 27730, {-20, -10, 100, 110}},
    {31, "complex make PAL legal properties", 27790, 27800, 27805, 27795, {160, 230, 1000, 1070}},
};

}  // namespace

// Each limit moved bounds its neighbours: Hard Upper the top of Soft Upper,
// Soft Upper the bottom of Hard Upper and the top of Soft Lower, Soft Lower the
// top of Hard Lower and the bottom of Soft Upper, Hard Lower the bottom of Soft Lower.
TEST_F(LegalDialog, ComplexLimitsBoundTheirNeighbours) {
    for (const ComplexIds& c : kComplex) {
        FilterHeader* h = EnumFilters(c.index);
        KUV_Struct* params = CreateKUVStruct();
        // ids, names and the defaults share one order, lowest limit first, so the vectors gathered
        // below can be compared directly.
        const int ids[4] = {c.hardLow, c.softLow, c.softHigh, c.hardHigh};
        // These are lookup keys, so the two spaces before "limit" in the low names must stay.
        const char* names[4] = {"hard low  limit", "soft low  limit", "soft high limit", "hard high limit"};
        // Five below the default, 95 for filter 28 and 995 for filter 31, so that a positioner
        // showing its default instead of the caller's value is noticed.
        params->addVar("soft high limit", c.defaults[2] - 5);  // the others come from the defaults
        std::vector<int32_t> start, resets, bounds, stored;
        const bool ntsc = c.index == 28;
        // Chosen so that every move fits the bounds in force at that moment. For filter 28, soft
        // high 105 is still under the hard high of 110, which then goes to 115; soft low goes to 0
        // and hard low to -15, below it.
        const int32_t softHigh = ntsc ? 105 : 1010, hardHigh = ntsc ? 115 : 1100;
        const int32_t softLow = ntsc ? 0 : 250, hardLow = ntsc ? -15 : 200;
        script({
            Check([&](HWND d) {
                for (int id : ids) start.push_back(Int(d, id));
                for (int id : ids) resets.push_back(Int(d, id, kReset));
            }),
            Move(c.softHigh, softHigh),
            Check([&](HWND d) {
                // The order of these pushes is the order of the expected list further down: first
                // the two neighbours of the soft upper limit, then one or two bounds after each
                // later move.
                bounds.push_back(Int(d, c.hardHigh, kMinimum));
                bounds.push_back(Int(d, c.softLow, kMaximum));
            }),
            Move(c.hardHigh, hardHigh),
            Check([&](HWND d) { bounds.push_back(Int(d, c.softHigh, kMaximum)); }),
            Move(c.softLow, softLow),
            Check([&](HWND d) {
                bounds.push_back(Int(d, c.hardLow, kMaximum));
                bounds.push_back(Int(d, c.softHigh, kMinimum));
            }),
            Move(c.hardLow, hardLow),
            Check([&](HWND d) {
                bounds.push_back(Int(d, c.softLow, kMinimum));
                // Read before Cancel, as the dialog writes into the caller's object while open and
                // puts it back when cancelled.
                for (const char* n : names) stored.push_back(params->getVarAsInt(n));
            }),
            Press(IDCANCEL),
        });
        EXPECT_EQ(GetFilterUserKuv(&run_, params, h, nullptr), 0);
        ASSERT_TRUE(scriptDone()) << c.index;
        // The hook's handle is kept after the dialog closes, so it must be set, which proves that
        // a dialog opened, and no longer name a window.
        EXPECT_TRUE(gDialog && !IsWindow(gDialog));
        std::vector<int32_t> expectedStart(c.defaults, c.defaults + 4);
        expectedStart[2] = c.defaults[2] - 5;
        EXPECT_EQ(start, expectedStart) << c.index;
        EXPECT_EQ(resets, std::vector<int32_t>(c.defaults, c.defaults + 4)) << c.index;
        // For filter 28 this is 105, 105, 115, 0, 0, -15: each moved limit turns up as the bound
        // of its neighbours.
        EXPECT_EQ(bounds, (std::vector<int32_t>{softHigh, softHigh, hardHigh, softLow, softLow, hardLow})) << c.index;
        EXPECT_EQ(stored, (std::vector<int32_t>{hardLow, softLow, softHigh, hardHigh})) << c.index;
        EXPECT_EQ(params->getVarAsInt("soft high limit"), c.defaults[2] - 5);  // cancelled
        DeleteKUV(params);
        std::free(h);
    }
}

// Runs each filter twice, with OK pressed at once and after the preview has finished, and expects
// the same pixels by either route.
TEST_F(LegalDialog, ComplexOkGivesWhatApplyFilterGives) {
    for (const ComplexIds& c : kComplex) {
        for (bool waitForPreview : {false, true}) {
            FilterHeader* h = EnumFilters(c.index);
            // Below the default upper limits of 100 and 1000 but above the lower ones, so the move
            // is accepted and the filter has more to correct.
            const int32_t softHigh = c.index == 28 ? 80 : 900;
            std::vector<Step> steps = {Move(c.softHigh, softHigh)};
            if (waitForPreview) steps.push_back(WaitForPreview());
            steps.push_back(Press(IDOK));
            script(steps);
            // Fills the whole target, so a run that leaves some pixels unwritten cannot pass on
            // the result of an earlier pass.
            WrenImageFillPixel(target_.im, 0x01020304u);
            EXPECT_EQ(sievelab(&run_, h, nullptr), 0);
            ASSERT_TRUE(scriptDone());
            Image expected(48, 32);
            FilterImage again = RunOf(source_.im, expected.im);
            KUV* params = GetFilterDefKuv(&again, h);
            // Only the moved limit is set; the other three stay at the defaults the dialog started
            // from.
            StructOf(params)->setVar("soft high limit", softHigh);
            EXPECT_EQ(ApplyFilter(&again, params, nullptr, h), 0);
            EXPECT_TRUE(target_.sameAs(expected)) << c.index << " " << waitForPreview;
            // Guards the comparison above, which would also hold if neither route changed
            // anything.
            EXPECT_NE(expected.at(0, 0), source_.at(0, 0));  // yellow was treated
            DeleteKUV(params);
            std::free(h);
        }
    }
}

namespace {
// One row per mark dialog: its positioner ids, the names of the parameters they edit, and the
// numbers to start from and move to. newUpper stays above newLower, so neither move runs into the
// other limit.
struct MarkIds {
    int index;
    const char* property;
    int upper, lower, alpha;
    const char *colour, *alphaName, *high, *low;
    int32_t highDefault, lowDefault, newUpper, newLower;
};
constexpr MarkIds kMarks[] = {
    {32, "mark PAL illegal propteries", 27775, 27780, 27785, "illegal PAL colour", "alpha for PAL illegal",
     "high mV value", "low mV value", 1000, 230, 800, 300},
    {29, "mark NTSC illegal propteries", 27710, 27715, 27720, "illegal NTSC colour", "alpha for NTSC illegal",
     "high IRE value", "low IRE value", 100, -10, 90, 5},
};
// The dialog's picker record: the picker's window, then its colour.
struct PickerRecord {
    // The field order has to agree with the dialog's own record, because the test casts the
    // property's raw pointer to this type and nothing checks the layout.
    HWND picker;
    COLORREF colour;
};
}  // namespace

// Follows the upper and lower limits, the alpha and the colour through one session: starting and
// reset values, the bounds each limit sets for the other, the notice from the picker, and last the
// pixels the finished preview leaves in the target.
TEST_F(LegalDialog, MarkDialogsKeepTheLimitsApartAndTakeThePickersColour) {
    for (const MarkIds& c : kMarks) {
        FilterHeader* h = EnumFilters(c.index);
        // No alpha is passed in, so its positioner must take both its start and its reset value
        // from this opacity.
        run_.opacity = 128;
        KUV_Struct* params = CreateKUVStruct();
        params->addVar(c.high, c.highDefault);
        KUV* highVariable = params->getVar(c.high);  // changed in place by the dialog
        bool propertySet = false, frameHidden = false, pickerPlaced = false;
        // Kept outside the script because the record can be reached only through the open dialog's
        // property, while the handle is checked again after it has closed.
        HWND picker = nullptr;
        std::vector<int32_t> start, resets, bounds;
        int32_t colourAfterNotice = -1;
        script({
            Check([&](HWND d) {
                propertySet = GetPropA(d, c.property) != nullptr;
                auto* record = static_cast<PickerRecord*>(GetPropA(d, "colour picker"));
                if (record) picker = record->picker;
                frameHidden = !IsWindowVisible(GetDlgItem(d, 27609));
                RECT frame, placed;
                // Both rectangles are in screen coordinates, so the corners can be compared
                // directly. Only the top left has to match; the picker may differ from the hidden
                // frame in size.
                if (picker && GetWindowRect(GetDlgItem(d, 27609), &frame) && GetWindowRect(picker, &placed))
                    pickerPlaced = placed.left == frame.left && placed.top == frame.top;
                for (int id : {c.upper, c.lower, c.alpha}) start.push_back(Int(d, id));
                for (int id : {c.upper, c.lower, c.alpha}) resets.push_back(Int(d, id, kReset));
            }),
            Move(c.upper, c.newUpper),
            Check([&](HWND d) { bounds.push_back(Int(d, c.lower, kMaximum)); }),
            Move(c.lower, c.newLower),
            Check([&](HWND d) { bounds.push_back(Int(d, c.upper, kMinimum)); }),
            Move(c.alpha, 77),
            // The picker reports pure red (red in the low byte).
            Check([&](HWND d) {
                // Changes the colour in the dialog's own record, then sends the notice as the
                // picker would. The message is handled before the call returns, so the parameter
                // can be read in the next line.
                auto* record = static_cast<PickerRecord*>(GetPropA(d, "colour picker"));
                if (record) record->colour = 0x0000FF;
                SendMessageA(d, WM_COMMAND, MAKEWPARAM(27603, 4), 0);
                colourAfterNotice = params->getVarAsInt(c.colour);
            }),
            WaitForPreview(),
            Press(IDOK),
        });
        EXPECT_EQ(GetFilterUserKuv(&run_, params, h, nullptr), 31) << c.index;
        ASSERT_TRUE(scriptDone()) << c.index;
        EXPECT_TRUE(propertySet);
        EXPECT_TRUE(frameHidden);
        ASSERT_NE(picker, nullptr) << c.index;
        EXPECT_TRUE(pickerPlaced) << c.index;
        EXPECT_FALSE(IsWindow(picker));  // destroyed with the dialog
        EXPECT_EQ(start, (std::vector<int32_t>{c.highDefault, c.lowDefault, 128})) << c.index;
        EXPECT_EQ(resets, (std::vector<int32_t>{c.highDefault, c.lowDefault, 128})) << c.index;
        EXPECT_EQ(bounds, (std::vector<int32_t>{c.newUpper, c.newLower})) << c.index;
        // A COLORREF keeps red in its low byte, while the parameter keeps it in the third, as the
        // pixels do: 0x0000FF in the record becomes 0xFF0000 here.
        EXPECT_EQ(colourAfterNotice, 0xFF0000) << c.index;
        // The variable must be changed in place. Were it replaced by a new object, the pointer
        // taken before the dialog would no longer match.
        EXPECT_EQ(params->getVar(c.high), highVariable);
        EXPECT_EQ(params->getVarAsInt(c.high), c.newUpper);
        EXPECT_EQ(params->getVarAsInt(c.low), c.newLower);
        // 77 is 0x4D, the top byte of the marked pixels below.
        EXPECT_EQ(params->getVarAsInt(c.alphaName), 77);
        // The preview's result: yellow and blue marked in red at alpha 77, grey kept.
        EXPECT_EQ(target_.at(0, 0), 0x4DFF0000u) << std::hex << target_.at(0, 0);
        // x 20 lies in the grey band, 16 to 31, and x 40 in the blue one.
        EXPECT_EQ(target_.at(20, 0), 0xFF808080u);
        EXPECT_EQ(target_.at(40, 0), 0x4DFF0000u);
        DeleteKUV(params);
        std::free(h);
    }
}
