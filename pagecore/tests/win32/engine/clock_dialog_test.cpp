// The clock settings page over the current page's clock format record.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "clock_format.h"
#include "tests/page_fixture.h"
#include "window/playout/clock_dialog.h"
#include "window/playout/clock_element_edit.h"
#include "window/engine_state.h"
#include "window/engine/engine_util_controls.h"

namespace {

// Opens the clock settings dialog over a test page and checks that its controls and the page's
// clock format record follow each other. The put and stored helpers write and read the record, and
// command plays the dialog's buttons: 1215 loads the controls from the record, 1217 stores them
// back, 1105 restores the defaults and IDOK types the start text into the clock element. SetUp
// calls CtlplacerAcquire and makes the page current before creating the dialog; TearDown destroys
// the windows first, then clears the current page while the fixture still owns it.
struct ClockPage : ::testing::Test {
    pagetest::Page page;
    HWND dialog = nullptr;
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    void SetUp() override {
        ASSERT_EQ(CtlplacerAcquire(0x2410000), 1);
        CgSetCurrentLayout(page.p);
        dialog = static_cast<HWND>(ClockSettingsPageCreate(host));
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override {
        if (dialog) DestroyWindow(dialog);
        DestroyWindow(host);
        CgSetCurrentLayout(nullptr);
        CtlplacerRelease();
    }
    // SendMessage returns after the dialog has handled the command, so a test can read the record
    // or the controls straight away.
    void command(int id, int code = 0) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), 0); }
    ClockFormatRecord stored() {
        ClockFormatRecord r;
        LayoutGetClockFormat(page.p, reinterpret_cast<uint8_t*>(&r));
        return r;
    }
    void put(const ClockFormatRecord& r) { LayoutSetClockFormat(page.p, reinterpret_cast<const uint8_t*>(&r)); }
    bool enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
};

// A record whose texts are those of the selected items.
ClockFormatRecord sample(uint16_t flags) {
    ClockFormatRecord r;
    // Tests compare whole records with memcmp, so the bytes after short texts and any padding must
    // be zero as well.
    std::memset(&r, 0, sizeof r);
    // The indexes count from zero in the combo lists and must match the texts beside them: format
    // 3 is mm:ss, separator 1 is a semicolon, decimal 6 is a comma, AM text 3 is A.M. and PM text
    // 5 is p.m.
    r.clockType = 3;
    r.formatIndex = 3;  // "mm:ss"
    std::memcpy(r.pattern, "mm:ss", 5);
    r.separatorIndex = 1;
    r.separator = ';';
    r.decimalIndex = 6;
    r.decimal = ',';
    r.amIndex = 3;
    std::memcpy(r.amText, "A.M.", 4);
    r.pmIndex = 5;
    std::memcpy(r.pmText, "p.m.", 4);
    const uint8_t start[4] = {1, 2, 3, 4}, stop[4] = {0, 0, 30, 9};
    std::memcpy(r.start, start, 4);
    std::memcpy(r.stop, stop, 4);
    r.positionIndex = 0;
    r.flags = flags;
    return r;
}

}  // namespace

TEST_F(ClockPage, FilledByTheToolkitItStoresTheDefaultPattern) {
    // No command was sent, so the record read here was stored while the dialog was being created.
    const ClockFormatRecord r = stored();
    EXPECT_STREQ(std::string(r.pattern, 8).c_str(), "hh:mm:ss");
    EXPECT_EQ(r.separator, ':');
    EXPECT_EQ(r.decimal, '.');
}

TEST_F(ClockPage, StoreThenLoadKeepsTheRecord) {
    for (uint16_t flags : {uint16_t(0x3F), uint16_t(0), uint16_t(CLOCK_FLAG_STOP_AT_LIMIT | CLOCK_FLAG_LEADING_ZEROS)}) {
        const ClockFormatRecord want = sample(flags);
        put(want);
        command(1215);
        put(sample(0x01));  // the controls, not the page, hold it now
        command(1217);
        const ClockFormatRecord got = stored();
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << flags;
        // A second load and store of the dialog's own result must change nothing, which catches
        // values that drift with each round trip.
        command(1215);
        command(1217);
        const ClockFormatRecord again = stored();
        EXPECT_EQ(std::memcmp(&again, &want, sizeof again), 0) << flags;
    }
}

TEST_F(ClockPage, EnablingFollowsTheFlags) {
    const uint16_t I = CLOCK_FLAG_INDICATOR, E = CLOCK_FLAG_STOP_AT_LIMIT, A = CLOCK_FLAG_AM, P = CLOCK_FLAG_PM;
    struct Case {
        uint16_t flags;
        bool position, endTime, amCombo, pmCombo;
    } cases[] = {
        {0, false, false, false, false},
        {E, false, true, false, false},
        {uint16_t(A | P), false, false, false, false},  // symbols need the indicator
        {I, true, false, false, false},
        {uint16_t(I | A), true, false, true, false},
        {uint16_t(I | P | E), true, true, false, true},
    };
    for (const Case& c : cases) {
        put(sample(c.flags));
        command(1215);
        EXPECT_EQ(enabled(CLOCK_POSITION_COMBO), c.position) << c.flags;
        EXPECT_EQ(enabled(CLOCK_AM_CHECK), c.position) << c.flags;
        // Entries 4 to 7 belong to the stop time and follow the end flag; entries 0 to 3 are the
        // start time and stay enabled in each case.
        for (int i = 4; i < 8; ++i) EXPECT_EQ(enabled(kClockTimePositioners[i]), c.endTime) << c.flags;
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(enabled(kClockTimePositioners[i]));
        EXPECT_EQ(enabled(CLOCK_AM_COMBO), c.amCombo) << c.flags;
        EXPECT_EQ(enabled(CLOCK_PM_COMBO), c.pmCombo) << c.flags;
    }
}

TEST_F(ClockPage, ACheckBoxClickStoresAndResetBringsBackTheDefaults) {
    put(sample(0));
    command(1215);
    CheckDlgButton(dialog, CLOCK_END_CHECK, BST_CHECKED);
    // CheckDlgButton changes the box without notifying the dialog, so the click is sent by hand;
    // that notice is what makes the dialog store.
    command(CLOCK_END_CHECK, BN_CLICKED);
    EXPECT_EQ(stored().flags, CLOCK_FLAG_STOP_AT_LIMIT);
    EXPECT_TRUE(enabled(kClockTimePositioners[4]));

    command(1105);
    const ClockFormatRecord r = stored();
    EXPECT_STREQ(std::string(r.pattern, 8).c_str(), "hh:mm:ss");
    EXPECT_EQ(r.separator, ':');
    EXPECT_EQ(r.decimal, '.');
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, CLOCK_END_CHECK), UINT(BST_UNCHECKED));
}

TEST_F(ClockPage, OkTypesTheStartTextIntoTheClockElement) {
    ASSERT_NE(ClockFindOrCreateElement(page.p, nullptr, nullptr), nullptr);
    put(sample(CLOCK_FLAG_LEADING_ZEROS));  // a count-down from 1:02:03 shown as mm:ss
    command(1215);
    command(IDOK);
    GE_RECORD* ge = ClockFindElement(page.p, nullptr, nullptr);
    ASSERT_NE(ge, nullptr);
    std::string text;
    const TE_RECORD* te = LayoutRec<TE_RECORD>(page.p, ge->TEFirst);
    // Follows the txCNext links from the first character until a negative index or a zero
    // character; the limit of 40 ends the walk if the links form a loop.
    for (int i = te->txFirst, n = 0; i >= 0 && n < 40; ++n) {
        const TX_CHAR* ch = LayoutRec<TX_CHAR>(page.p, i);
        if (!ch->txChar) break;
        text += char(ch->txChar);
        i = ch->txCNext;
    }
    EXPECT_EQ(text, "02;03");  // the record's separator; the start time's minutes and seconds
}
