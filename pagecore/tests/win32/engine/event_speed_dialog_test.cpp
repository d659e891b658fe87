// The speed dialog over the current page: the speed it shows for a duration
// and what OK and Cancel give back.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>

#include "cg_engine.h"
#include "effect_values.h"
#include "engine_harness.h"
#include "tests/page_fixture.h"
#include "window/engine_state.h"
#include "window/engine/engine_util_controls.h"
#include "window/playout/event_speed_dialog.h"

namespace {

// What the operator does once the dialog is up: reads the shown speed, sets a
// new one (or not) and ends with OK or Cancel.
struct Operator {
    double shown = -1, minimum = -1, maximum = -1, step = -1;
    double set = 0;  // 0: keep the shown value
    int end = IDOK;
};
Operator* g_op = nullptr;

void CALLBACK act(HWND, UINT, UINT_PTR id, DWORD) {
    HWND d = FindWindowA(nullptr, "Set Duration from Speed");
    if (!d) return;
    KillTimer(nullptr, id);
    auto get = [&](WPARAM selector) {
        double v = -1;
        SendDlgItemMessageA(d, SPEED_DIALOG_POSITIONER, 0x520, selector | 0x900, LPARAM(&v));
        return v;
    };
    g_op->shown = get(0);
    g_op->minimum = get(1);
    g_op->maximum = get(2);
    g_op->step = get(4);
    if (g_op->set > 0) SendDlgItemMessageA(d, SPEED_DIALOG_POSITIONER, 0x521, 0x900, LPARAM(&g_op->set));
    PostMessageA(d, WM_COMMAND, g_op->end, 0);
}

intptr_t run(Operator& op, int32_t frames) {
    g_op = &op;
    SetTimer(nullptr, 0, 30, act);
    return EventRunSpeedDialog(nullptr, frames);
}

struct SpeedDialog : ::testing::Test {
    pagetest::Page page;
    void SetUp() override {
        ASSERT_EQ(CtlplacerAcquire(0x2410000), 1);
        page.p->pTYPE = EVENT_ROLL;
        page.p->pYLINES = 486;
        CgSetCurrentLayout(page.p);
    }
    void TearDown() override {
        CgSetCurrentLayout(nullptr);
        CtlplacerRelease();
    }
};

}  // namespace

TEST_F(SpeedDialog, ShowsTheSpeedOfTheDurationAndGivesSpeedTimes100) {
    const int32_t extent = EffectContentExtent(page.p);
    ASSERT_EQ(extent, 486);  // one screen of an empty roll
    struct Case {
        int32_t frames;
        double set;
        int end;
        double shown;
        intptr_t result;
    } cases[] = {
        {20, 0, IDOK, 6.075, 607},       // 48600 / 80 = 607.5: shown without rounding to the step
        {20, 6.0, IDOK, 6.075, 600},
        {20, 12.5, IDCANCEL, 6.075, 607}, // Cancel gives back the speed it opened with
        {0, 0, IDOK, 121.5, 12150},       // 0 frames count as 1
    };
    for (const Case& c : cases) {
        Operator op;
        op.set = c.set;
        op.end = c.end;
        EXPECT_EQ(run(op, c.frames), c.result) << c.frames << " " << c.set;
        EXPECT_NEAR(op.shown, c.shown, 1e-9) << c.frames;
        EXPECT_EQ(op.minimum, 1.0);
        EXPECT_EQ(op.maximum, 9999.0);
        EXPECT_NEAR(op.step, 0.1, 1e-12);
    }
    // Speed 6.0 gives back the frames of the duration: trunc(48600 / 2400).
    EXPECT_EQ(EffectSpeedToFrames(extent, 600), 20);
}

namespace {
struct HostSpeedDialog : SpeedDialog {
    void SetUp() override {
        SpeedDialog::SetUp();
        harness::Host().clear();
        harness::InstallHostCallbacks();
        // The display the host's page is fitted to: the page's own size.
        page.p->pXPIXELS = 720;
        kept = CgSettings();
        CgSettings().pageWidth = page.p->pXPIXELS;
        CgSettings().pageHeight = page.p->pYLINES;
    }
    void TearDown() override {
        CgSettings() = kept;
        harness::Host().clear();
        SpeedDialog::TearDown();
    }
    EngineSettings kept;
    // The host's page: this page's bytes with another duration.
    void hostGives(uint16_t frames, uint16_t flags) {
        const uint16_t keepFrames = page.p->pEFFARG, keepFlags = page.p->pFLAGS;
        page.p->pEFFARG = frames;
        page.p->pFLAGS = flags;
        LayoutCompact(page.p);  // as a page is stored
        const auto* b = reinterpret_cast<const uint8_t*>(page.p);
        harness::Host().snapshotPages.emplace_back(b, b + LAYOUT_REC_BYTES);
        page.p->pEFFARG = keepFrames;
        page.p->pFLAGS = keepFlags;
    }
};
}  // namespace

TEST_F(HostSpeedDialog, TheHostsPageIsEditedAndItsNewDurationGivenBack) {
    page.p->pEFFARG = 77;
    // No page from the host: -1 and the current page as it was.
    EXPECT_EQ(CgEditSpeedDialog(nullptr), -1);
    EXPECT_EQ(page.p->pEFFARG, 77);
    const uint32_t work = page.p->pInfo;
    const int32_t extent = EffectContentExtent(page.p);
    // Both pages last 20 frames (speed 6.075); 12.15 is chosen: 10 frames.
    struct Case {
        uint16_t flags;
        uint16_t given;
        int32_t stored;
    } cases[] = {
        {0, 20, 10},                   // frames
        {EFFECT_REGULATE, 607, 1215},  // the page keeps the speed x 100 itself
    };
    for (const Case& c : cases) {
        hostGives(c.given, c.flags);
        Operator op;
        op.set = 12.15;
        g_op = &op;
        SetTimer(nullptr, 0, 30, act);
        EXPECT_EQ(CgEditSpeedDialog(nullptr), EffectSpeedToFrames(extent, 1215)) << c.flags;
        EXPECT_EQ(EffectSpeedToFrames(extent, 1215), 10);
        EXPECT_NEAR(op.shown, 6.075, 1e-9) << "the host page's duration";
        EXPECT_EQ(page.p->pEFFARG, c.stored) << c.flags;
        EXPECT_EQ(page.p->pInfo, work) << "run-time fields kept";
    }
}
