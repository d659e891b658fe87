// The sliders and the curve graph as windows, and the Levels and Curves
// dialogs driven by a script on the owner's timer.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "color_adjust.h"
#include "dialog_script.h"
#include "win32/graph_window.h"
#include "win32/histogram.h"
#include "win32/sliders.h"

using namespace ui_test;

namespace {

// A parent that counts the WM_COMMAND notifications of its children.
int gCommands = 0;
// Counts any WM_COMMAND whatever the child or the code, so a test that wants the count of one
// control must keep the others quiet.
LRESULT CALLBACK CountingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) ++gCommands;
    return DefWindowProcA(w, m, wp, lp);
}

// Owns a hidden popup window for the length of a test. Its destructor also takes down children
// that are still there, as Windows destroys them with their parent.
struct Parent {
    HWND w;
    Parent() {
        // A static local, so the class is registered by the first Parent and later ones skip it; a
        // second RegisterClassA with the same name would fail.
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = CountingProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "SieveCountingParent";
            return RegisterClassA(&wc) != 0;
        }();
        (void)registered;
        w = CreateWindowA("SieveCountingParent", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    }
    ~Parent() { DestroyWindow(w); }
    // For a child window the menu argument carries the control id. Tests with several children
    // pass different ids to keep them apart.
    HWND child(int width, int height, int id = 7) {
        return CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, w, HMENU(INT_PTR(id)),
                             nullptr, nullptr);
    }
};

// Clears the count before it pumps, so it reports only the notifications still waiting in the
// queue. It works because the controls post them; one sent directly would arrive earlier and be
// wiped by the reset.
int CommandsAfterPump() {
    gCommands = 0;
    Pump();
    return gCommands;
}

// The graph returns a float as the raw bits of the message result. The low 32 bits are copied
// over, since a plain conversion would turn the bit pattern into a large number.
float FloatOf(LRESULT r) {
    const uint32_t bits = uint32_t(r);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
// The reverse of FloatOf, for passing a float in lParam: 64 travels as 0x42800000. Going through
// an unsigned value keeps the upper half zero on 64-bit builds.
LPARAM BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return LPARAM(bits);
}

}  // namespace

// The slider starts with its thumbs at 0 and at the client width of 200. Setting the range to 255
// keeps the second thumb's value at 200 but moves it on screen, to 200 * 200 / 255, about pixel
// 157, which is where the press has to land.
TEST(SliderWindows, TwoThumbsReportAndNotifyPerMoveAndRelease) {
    Parent p;
    HWND s = p.child(200, 12);
    ASSERT_EQ(SubclassBiSlider(s), 0);
    EXPECT_EQ(SendMessageA(s, 0x401, 0, 0), 0);
    EXPECT_EQ(SendMessageA(s, 0x402, 0, 0), 200);
    EXPECT_EQ(SendMessageA(s, 0x403, 0, 0), 0);
    EXPECT_EQ(SendMessageA(s, 0x404, 0, 0), 200);
    EXPECT_EQ(SendMessageA(s, 0x409, 0, 255), 1);
    EXPECT_EQ(SendMessageA(s, 0x402, 0, 0), 200);
    Pump();
    EXPECT_EQ(CommandsAfterPump(), 0);  // programmatic changes never notify
    // Press at thumb 1's pixel (157), two moves, release: three notifications.
    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(157, 5));
    SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 5));
    // Pixel 300 is past the 200-pixel client area, so the thumb has to stop at the right edge,
    // which stands for 255.
    SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 5));
    SendMessageA(s, WM_LBUTTONUP, 0, MAKELPARAM(300, 5));
    EXPECT_EQ(CommandsAfterPump(), 3);
    EXPECT_EQ(SendMessageA(s, 0x402, 0, 0), 255);  // limited to the client width
    // The drag took hold of the second thumb alone; the first stays where it was.
    EXPECT_EQ(SendMessageA(s, 0x401, 0, 0), 0);
    // A release without a press notifies too.
    SendMessageA(s, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(CommandsAfterPump(), 1);
    DestroyWindow(s);
    EXPECT_EQ(GetPropA(s, kBiSliderProperty), nullptr);
}

// The first half checks that thumbs cannot cross. The second half has no expectations after the
// setup: getting through the messages to a slider of no width is the test.
TEST(SliderWindows, ThreeThumbsAndZeroWidePlaceholdersSurvive) {
    Parent p;
    HWND t = p.child(200, 12);
    ASSERT_EQ(SubclassTriSlider(t), 0);
    SendMessageA(t, 0x407, 0, 250);  // the left onto the right
    // Asked for 250, the left thumb stops at 198, two short of the client width of 200, and so
    // stays left of the others.
    EXPECT_EQ(SendMessageA(t, 0x401, 0, 0), 198);
    float f = 0.25f;
    SendMessageA(t, 0x40D, 0, LPARAM(&f));
    SendMessageA(t, 0x40C, 0, LPARAM(&f));
    EXPECT_FLOAT_EQ(f, 0.25f);
    // A zero-wide slider: a click, a drag and a paint divide by nothing.
    HWND zero = p.child(0, 12, 8), zeroBi = p.child(0, 12, 9);
    ASSERT_EQ(SubclassTriSlider(zero), 0);
    ASSERT_EQ(SubclassBiSlider(zeroBi), 0);
    for (HWND w : {zero, zeroBi}) {
        SendMessageA(w, 0x40B, 0, 0);
        SendMessageA(w, 0x409, 0, 0);
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(9, 3));
        SendMessageA(w, WM_LBUTTONUP, 0, 0);
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
    }
    Pump();
    DestroyWindow(zero);
    DestroyWindow(zeroBi);
}

// Takes one graph through its messages in order, each part building on the state left by the last:
// the two end points, a third point, a snapshot, freehand mode, the snapshot restored, and finally
// a wider window.
TEST(GraphWindow, MessagesOfTheCurveGraph) {
    Parent p;
    HWND g = p.child(129, 129);
    RECT r;
    GetClientRect(g, &r);
    // The numbers below count on a client area of exactly 129 pixels, giving coordinates 0 to 128,
    // so a border would spoil them.
    ASSERT_EQ(r.right, 129);
    ASSERT_EQ(SubclassGraphWindow(g), 0);
    EXPECT_FLOAT_EQ(FloatOf(SendMessageA(g, 0x405, 0, BitsOf(64))), 64);
    EXPECT_EQ(SendMessageA(g, 0x406, 0, 0), 1);
    EXPECT_EQ(SendMessageA(g, 0x40F, 0, 0), 2);
    // A point comes back packed, x in the low word and y in the high word. Point 1 is the right
    // end of the starting diagonal, at 128, 128.
    EXPECT_EQ(SendMessageA(g, 0x412, 0, 1), LRESULT(128 | 128 << 16));
    EXPECT_EQ(SendMessageA(g, 0x412, 0, 99), -1);  // outside the points: refused
    // There is no point 99 to remove, so the count that comes back is still 2.
    EXPECT_EQ(SendMessageA(g, 0x410, 0, 99), 2);
    EXPECT_EQ(SendMessageA(g, 0x411, 0, MAKELPARAM(64, 20)), 3);
    // The size is asked for first, as the caller supplies the buffer that 0x40D fills.
    const auto size = size_t(SendMessageA(g, 0x40C, 0, 0));
    std::vector<uint8_t> saved(size), again(size);
    EXPECT_EQ(size_t(SendMessageA(g, 0x40D, 0, LPARAM(saved.data()))), size);
    SendMessageA(g, 0x407, 0, 0);  // to freehand: notifies
    // Nothing has been pumped since the graph was created, so a count of 1 also shows that adding
    // a point and trying to remove one by message queued no notification.
    EXPECT_EQ(CommandsAfterPump(), 1);
    EXPECT_FLOAT_EQ(FloatOf(SendMessageA(g, 0x405, 0, BitsOf(128))), 128);
    EXPECT_EQ(size_t(SendMessageA(g, 0x40E, 0, LPARAM(saved.data()))), size);
    // Saved again after the restore and compared byte for byte, which covers the whole saved state
    // and not just the points.
    SendMessageA(g, 0x40D, 0, LPARAM(again.data()));
    EXPECT_EQ(again, saved);
    // The mode belongs to the snapshot: the graph had been switched to freehand and is back at 1.
    EXPECT_EQ(SendMessageA(g, 0x406, 0, 0), 1);
    // A snapshot from a wider graph is refused.
    HWND wide = p.child(300, 129, 9);
    ASSERT_EQ(SubclassGraphWindow(wide), 0);
    std::vector<uint8_t> other(size_t(SendMessageA(wide, 0x40C, 0, 0)));
    SendMessageA(wide, 0x40D, 0, LPARAM(other.data()));
    // Restoring answers with the size when it succeeds and 0 when it refuses, as here for a
    // snapshot of a graph 300 pixels wide.
    EXPECT_EQ(SendMessageA(g, 0x40E, 0, LPARAM(other.data())), 0);
    // Widened after setup: drawn freehand to the new right edge without leaving the samples.
    SendMessageA(g, 0x407, 0, 0);
    // Grows the window from 129 to 260 pixels after the graph was set up, so the drag below passes
    // columns that did not exist then.
    SetWindowPos(g, nullptr, 0, 0, 260, 129, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(g, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 60));
    SendMessageA(g, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(259, 60));
    SendMessageA(g, WM_LBUTTONUP, 0, 0);
    InvalidateRect(g, nullptr, TRUE);
    UpdateWindow(g);
    // Window y runs downward and curve values upward, so a stroke at y 60 in a graph 129 high
    // reads as 69.
    EXPECT_FLOAT_EQ(FloatOf(SendMessageA(g, 0x405, 0, BitsOf(128))), 129 - 60);
    DestroyWindow(wide);
    DestroyWindow(g);
    EXPECT_EQ(GetPropA(g, kGraphProperty), nullptr);
}

// The dialogs -------------------------------------------------------------------

namespace {

// CB_SETCURSEL does not notify the parent, so the selection change is sent by hand; without it the
// dialog would go on editing the previous channel. The tests use 0 for RGB, 1 for red and 2 for
// green.
Step Select(int channel) {
    return Check([=](HWND d) {
        SendDlgItemMessageA(d, 27604, CB_SETCURSEL, channel, 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(27604, CBN_SELCHANGE), LPARAM(GetDlgItem(d, 27604)));
    });
}
KUV_Struct* StructOf(KUV* k) { return dynamic_cast<KUV_Struct*>(k); }
// The source's own histogram of a channel (0 luminance, 1 red).
std::vector<int32_t> SourceHistogram(Image& image, int channel) {
    std::vector<int32_t> c(256);
    for (int y = 0; y < image.im->height; ++y)
        for (int x = 0; x < image.im->width; ++x) {
            const uint32_t p = image.at(x, y);
            // Channel 0 counts luminance and any other number counts red, so this cannot check
            // green or blue. Alpha plays no part. The counts add up to the number of pixels, 960
            // for a 40 by 24 source.
            ++c[channel == 0 ? PixelLuminance(p) : (p >> 16) & 255];
        }
    return c;
}
// Reads the counts from the state attached to the histogram control and copies them, so a later
// redraw cannot alter what a test has kept. The result is empty if the control has no state.
std::vector<int32_t> Histogram(HWND d) {
    auto* s = static_cast<HistogramState*>(GetPropA(GetDlgItem(d, 27602), kHistogramProperty));
    return s ? std::vector<int32_t>(s->counts, s->counts + s->bins) : std::vector<int32_t>{};
}

// Keeps the base's default size of 40 by 24, which the expected image below has to repeat.
class LevelsCurvesDialog : public DialogTest {};

}  // namespace

// Edits red and RGB in turn and watches the histogram shown for each. A change to a channel's
// entry must show in the RGB histogram, while a change to the RGB entry itself must not.
TEST_F(LevelsCurvesDialog, LevelsEditsEachChannelWithItsHistogram) {
    FilterHeader* h = EnumFilters(19);
    KUV* params = GetFilterDefKuv(&run_, h);
    // Set before the dialog opens, to check where the middle thumb starts: 0.5 squared is 0.25,
    // and a quarter of 255 is about 64.
    StructOf(StructOf(params)->getVar("RGB"))->setVar("gamma", 2.0);
    int32_t middle = -1, bins = -1;
    std::vector<int32_t> rgbFirst, rgbAfterRedChange, rgbAfterRgbChange, red;
    int32_t inBlackMax = -1;
    script({Check([&](HWND d) {
                middle = int32_t(SendDlgItemMessageA(d, 27675, 0x402, 0, 0));
                bins = int32_t(SendDlgItemMessageA(d, 27602, HISTOGRAM_GETBINS, 0, 0));
            }),
            Select(1),
            Check([&](HWND d) {
                // Taken before the red entry is changed, so it can be compared with the untouched
                // source.
                red = Histogram(d);
                SendDlgItemMessageA(d, 27650, kSetValue, 0x1020, 60);  // red input black
            }),
            Select(0), Check([&](HWND d) { rgbAfterRedChange = Histogram(d); }),
            Check([&](HWND d) {
                // The same positioners serve whichever channel is selected. 27650 was red's input
                // black a few steps ago and is RGB's now, so the Select steps decide which entry
                // an edit reaches.
                SendDlgItemMessageA(d, 27660, kSetValue, 0x1020, 30);  // RGB output black
                inBlackMax = int32_t(SendDlgItemMessageA(d, 27650, kGetValue, 0x1002, 0));
            }),
            Select(1), Select(0), Check([&](HWND d) { rgbAfterRgbChange = Histogram(d); }), WaitForPreview(),
            Press(IDOK)});
    EXPECT_EQ(h->editParams(&run_, params, nullptr, h), 31);
    ASSERT_TRUE(scriptDone());
    EXPECT_EQ(bins, 256);
    // Gamma 2: the middle thumb a quarter of the way.
    EXPECT_NEAR(middle, 255 / 4, 1);
    // The red histogram is the source's red channel.
    EXPECT_EQ(red, SourceHistogram(source_, 1));
    // The RGB histogram follows the channel entries, not the RGB entry.
    EXPECT_EQ(rgbAfterRedChange, rgbAfterRgbChange);
    // Shows that the edit to red did reach the RGB histogram; otherwise the equality above would
    // hold trivially.
    EXPECT_NE(rgbAfterRedChange, SourceHistogram(source_, 0));
    auto* redParams = StructOf(StructOf(params)->getVar("red"));
    // Each edit landed in the entry of the channel selected at the time: 60 in red, 30 in RGB.
    EXPECT_EQ(redParams->getVarAsInt("lDomain"), 60);
    EXPECT_EQ(StructOf(StructOf(params)->getVar("RGB"))->getVarAsInt("lRange"), 30);
    EXPECT_EQ(inBlackMax, 254);  // one below the input white after the first change
    // The result is what ApplyFilter gives.
    Image expected(40, 24);
    FilterImage again = RunOf(source_.im, expected.im);
    // The parameters used here are the ones the dialog left behind, so this also checks that OK
    // stored what the preview was showing.
    EXPECT_EQ(ApplyFilter(&again, params, nullptr, h), 0);
    EXPECT_TRUE(target_.sameAs(expected));
    DeleteKUV(params);
    std::free(h);
}

// Switches between green and RGB while both are being edited, to show that each keeps its own mode
// and curve. After OK it reads the stored knots and map, then opens the dialog a second time to
// check Cancel.
TEST_F(LevelsCurvesDialog, CurvesKeepsEachChannelsEditorAndWritesKnotsAsInts) {
    FilterHeader* h = EnumFilters(20);
    KUV* params = GetFilterDefKuv(&run_, h);
    std::vector<float> mapAt;
    int32_t greenMode = -1;
    script({WaitForPreview(),
            Select(2),
            Press(27678),  // green arbitrary
            Check([&](HWND d) { greenMode = int32_t(SendDlgItemMessageA(d, 27605, 0x406, 0, 0)); }),
            Select(0),
            Check([&](HWND d) {
                HWND editor = GetDlgItem(d, 27605);
                RECT rc;
                GetClientRect(editor, &rc);
                // A knot at the middle, pulled up: the RGB map changes.
                SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.right / 2, rc.bottom / 4));
                // The press adds the knot and the release ends the drag, so later messages do not
                // move it.
                SendMessageA(editor, WM_LBUTTONUP, 0, 0);
            }),
            Select(2), Press(27677),  // green back to the spline
            Check([&](HWND d) { mapAt.push_back(FloatOf(SendDlgItemMessageA(d, 27605, 0x405, 0, BitsOf(128)))); }),
            Press(IDOK)});
    KUV* before = params->clone();
    // No step waits for the preview after the last edit, so it may or may not be finished when OK
    // arrives. Only an answer of at least 1 is certain.
    EXPECT_GE(h->editParams(&run_, params, nullptr, h), 1);
    ASSERT_TRUE(scriptDone());
    // Mode 0 is freehand and 1 the spline, both in the editor's answer and in the stored parameter
    // checked at the end of this session.
    EXPECT_EQ(greenMode, 0);
    ASSERT_EQ(mapAt.size(), 1u);
    EXPECT_NEAR(mapAt[0], 128, 2);  // the converted identity
    auto* channels = dynamic_cast<KUV_Array*>(StructOf(params)->getVar("channel"));
    auto* rgb = StructOf(channels->getVar(0));
    // The two end knots and the one added by the click.
    EXPECT_EQ(rgb->getVarAsInt("num knots"), 3);
    auto* knots = dynamic_cast<KUV_Array*>(rgb->getVar("knot list"));
    ASSERT_EQ(knots->countVars(), 3);
    EXPECT_EQ(StructOf(knots->getVar(0))->getVar("x value")->getType(), KUV_TYPE_INT);
    EXPECT_EQ(StructOf(knots->getVar(2))->getVarAsInt("x value"), 255);  // through the pixel grid and back
    EXPECT_NEAR(StructOf(knots->getVar(1))->getVarAsInt("x value"), 127, 2);
    auto* map = dynamic_cast<KUV_Array*>(rgb->getVar("map"));
    // The knot sits a quarter of the way down, which is about 191 of 255; an unchanged curve would
    // give 128 here. The limit of 150 separates the two with room for rounding.
    EXPECT_GT(map->getVarAsInt(128), 150);
    // A spline through a raised knot can swing above its end points, so every entry is checked
    // against the top of the range.
    for (int i = 0; i < 256; ++i) ASSERT_LE(map->getVarAsInt(i), 255);
    EXPECT_EQ(StructOf(channels->getVar(2))->getVarAsInt("mode"), 1);
    DeleteKUV(before);
    // Cancel after edits leaves the object as it was.
    KUV* kept = params->clone();
    script({Check([&](HWND d) {
                HWND editor = GetDlgItem(d, 27605);
                SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 10));
                SendMessageA(editor, WM_LBUTTONUP, 0, 0);
            }),
            Press(IDCANCEL)});
    EXPECT_EQ(h->editParams(&run_, params, nullptr, h), 0);
    EXPECT_TRUE(params->isEqual(kept));
    DeleteKUV(kept);
    DeleteKUV(params);
    std::free(h);
}

// A freehand channel is drawn into the editor from its map; knots of one x
// from a caller give a map that is finite and inside 0..255 everywhere.
TEST_F(LevelsCurvesDialog, CurvesTakesFreehandMapsAndKnotsOfOneX) {
    FilterHeader* h = EnumFilters(20);
    KUV* params = GetFilterDefKuv(&run_, h);
    auto* channels = dynamic_cast<KUV_Array*>(StructOf(params)->getVar("channel"));
    auto* green = StructOf(channels->getVar(2));
    green->setVar("mode", 0);
    auto* greenMap = dynamic_cast<KUV_Array*>(green->getVar("map"));
    // A falling line, 255 down to 0, which cannot be mistaken for the default identity if the
    // dialog ignores the map.
    for (int i = 0; i < 256; ++i) greenMap->setVar(i, 255 - i);
    auto* rgb = StructOf(channels->getVar(0));
    auto* knots = dynamic_cast<KUV_Array*>(rgb->getVar("knot list"));
    knots->removeAllVars();
    // Two knots share x 100 with different heights. A slope between them would divide by 100 -
    // 100, which is the case this test is after.
    for (auto [x, y] : {std::pair{0, 0}, {100, 50}, {100, 200}, {255, 255}}) {
        KUV_Struct* k = CreateKUVStruct();
        k->addVar("x value", x);
        k->addVar("y value", y);
        knots->appendVar(static_cast<KUV*>(k));
        // Gives up the creator's reference once the knot is in the list; from here on the list
        // keeps it alive.
        k->release();
    }
    // The count is stored apart from the list, so it has to be brought into line by hand.
    rgb->setVar("num knots", 4);
    std::vector<float> greenCurve;
    int32_t greenChecked = -1;
    script({Check([](HWND d) { SendDlgItemMessageA(d, 27605, 0x407, 0, 1); }),  // same mode: the map follows the editor
            Select(2),
            Check([&](HWND d) {
                // The button for arbitrary curves must be checked merely by selecting the channel,
                // since its stored mode is 0.
                greenChecked = int32_t(IsDlgButtonChecked(d, 27678));
                // Compared with 255 - x: 64 should give 191 and 250 should give 5. The last probe
                // stops at 250 to stay clear of the final column.
                for (float x : {0.0f, 64.0f, 128.0f, 192.0f, 250.0f})
                    greenCurve.push_back(FloatOf(SendDlgItemMessageA(d, 27605, 0x405, 0, BitsOf(x))));
            }),
            Press(IDOK)});
    EXPECT_GE(h->editParams(&run_, params, nullptr, h), 1);
    ASSERT_TRUE(scriptDone());
    EXPECT_EQ(greenChecked, BST_CHECKED);
    ASSERT_EQ(greenCurve.size(), 5u);
    // The stroke ends on the last column's left edge: that column keeps its start.
    const float want[5] = {255, 191, 127, 63, 5};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(greenCurve[i], want[i], 4) << i;
    auto* rgbMap = dynamic_cast<KUV_Array*>(rgb->getVar("map"));
    ASSERT_EQ(rgbMap->countVars(), 256);
    // Goes through all 256 entries, as a bad slope at x 100 could spoil just a few of them.
    for (int i = 0; i < 256; ++i) {
        ASSERT_GE(rgbMap->getVarAsInt(i), 0) << i;
        ASSERT_LE(rgbMap->getVarAsInt(i), 255) << i;
    }
    // Past the double knot the curve should climb normally to its end. A straight line from 100,
    // 200 to 255, 255 gives about 253 at x 250, inside the tolerance of 6.
    EXPECT_NEAR(rgbMap->getVarAsInt(250), 250, 6);
    DeleteKUV(params);
    std::free(h);
}
