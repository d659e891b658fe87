// Clock text formatting, the settings loaded from a page's clock record, tick
// periods and tick values; the event settings arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "clock_format.h"
#include "effect_values.h"
#include "page_fixture.h"

namespace {

// Clock values are milliseconds, so the expected times are sums of these: 13 * H + 5 * M + 9 * S
// is 47109000, or 13:05:09.
const uint32_t H = 3600000, M = 60000, S = 1000;

// Calls the formatter with a bare pattern, so no mode, flag or suffix text takes part. The result
// is returned as a string because out ends with the call.
std::string fmt(uint32_t v, const char* pattern, int pad, int* morning = nullptr) {
    char out[64];
    ClockFormatValue(v, pattern, out, sizeof out, morning, pad);
    return out;
}

// A record as the clock settings page stores it.
ClockFormatRecord record(uint8_t type, const char* pattern, uint16_t flags = 0) {
    ClockFormatRecord r;
    // Zeroing the record leaves start and stop at 0, so a test sets only the time bytes it needs.
    std::memset(&r, 0, sizeof r);
    r.clockType = type;
    r.separator = ':';
    r.decimal = '.';
    r.positionIndex = 1;
    r.flags = flags;
    std::memcpy(r.amText, "AM", 2);
    std::memcpy(r.pmText, "PM", 2);
    // strncpy fills the rest of the field with zeros, but adds no terminator to a pattern as long
    // as the field.
    std::strncpy(r.pattern, pattern, sizeof r.pattern);
    return r;
}

ClockSettings load(const ClockFormatRecord& r) {
    ClockSettings c;
    ClockLoadSettings(reinterpret_cast<const uint8_t*>(&r), &c);
    return c;
}

// Unlike fmt, this goes through loaded settings, so the mode, the flags and the suffix texts shape
// the result.
std::string compose(const ClockSettings& c, uint32_t v) {
    char out[64];
    ClockComposeText(&c, v, out, sizeof out);
    return out;
}

}  // namespace

// Capital H folds into 12 hours and small h does not. With pad 0 only the first field is padded
// with a blank, while later fields keep their zeros. 't' gives the tenths and 'n' the hundredths,
// so 1230 ms past noon under "ss.tn" shows 1, then 2 and 3.
TEST(ClockFormat, PatternsTable) {
    struct Case {
        uint32_t value;
        const char* pattern;
        int pad;
        const char* want;
    } cases[] = {
        {13 * H + 5 * M + 9 * S, "HH:mm:ss", 0, " 1:05:09"},  // 12-hour hours, first field blank-padded
        {13 * H + 5 * M + 9 * S, "HH:mm:ss", 1, "01:05:09"},
        {30 * H, "hh:mm:ss", 0, "30:00:00"},                  // hours are not folded
        {30 * H, "hh:mm:ss", 1, "30:00:00"},
        {123 * H + 4 * M, "hh:mm", 1, "123:04"},              // the field grows past its width
        {30 * M, "H:mm A", 0, "12:30 A"},                     // 0 hours show as 12
        {13 * H + 30 * M, "H:mm A", 0, "1:30 P"},
        {13 * H + 30 * M, "H:mm a.m.", 0, "1:30 p.m."},       // the rest after 'a' copied as it stands
        {12 * H + 1 * S + 230, "ss.tn", 0, " 1.23"},
        {12 * H + 1 * S + 230, "ss.tn", 1, "01.23"},
        {5 * S, "0ss", 0, "05"},                              // '0' turns padding on and prints nothing
        {5 * S, "[ss]", 0, "[ 5]"},                           // a literal is not the first field
        {59 * M + 59 * S + 990, "mm:ss.tn", 1, "59:59.99"},
        {0, "", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt(c.value, c.pattern, c.pad), c.want) << c.pattern << " " << c.value;
}

TEST(ClockFormat, BeforeNoonAndOutputLimit) {
    // Starts at a value the formatter does not give, so a result that was never written fails the
    // check.
    int morning = -1;
    fmt(11 * H + 59 * M, "hh", 0, &morning);
    EXPECT_EQ(morning, 1);
    fmt(12 * H, "hh", 0, &morning);
    EXPECT_EQ(morning, 0);
    fmt(36 * H, "hh", 0, &morning);  // hours past a day stay afternoon
    EXPECT_EQ(morning, 0);

    char out[6];
    std::memset(out, 'x', sizeof out);
    // A size of 4 leaves room for three characters and the terminator, so "01:02:03" is cut to
    // "01:" and out[4] is the first byte that must stay as it was.
    ClockFormatValue(1 * H + 2 * M + 3 * S, "hh:mm:ss", out, 4, nullptr, 1);
    EXPECT_STREQ(out, "01:");
    EXPECT_EQ(out[4], 'x');  // nothing written past size
    // Long runs are bounded and never overflow.
    std::string runs(300, 's');
    char big[400];
    // The buffer could hold the whole run of 300 letters, so the length of 20 comes from the
    // formatter's own bound and not from the size passed in.
    ClockFormatValue(0, runs.c_str(), big, sizeof big, nullptr, 1);
    EXPECT_EQ(std::strlen(big), 20u);
}

TEST(ClockFormat, SettingsNormaliseThePattern) {
    // Loading derives a working pattern and keeps the stored one unchanged beside it. The 12-hour
    // mode turns hh into HH, the record's separator replaces ':', and its decimal sign replaces
    // the '.' in front of the first 't'; a pattern without 't', such as "mm.ss", keeps its point.
    struct Case {
        uint8_t type;
        const char* pattern;
        char separator, decimal;
        const char* working;
    } cases[] = {
        {CLOCK_MODE_12H, "hh:mm:ss", ':', '.', "HH:mm:ss"},
        {CLOCK_MODE_24H, "hh:mm:ss", ':', '.', "hh:mm:ss"},
        {CLOCK_MODE_COUNT_UP, "hh:mm:ss.t", ';', ',', "hh;mm;ss,t"},
        {CLOCK_MODE_COUNT_UP, "ss.n.t.t", ':', ',', "ss.n,t.t"},  // only the '.' before the first 't'
        {CLOCK_MODE_COUNT_UP, "mm.ss", ':', ',', "mm.ss"},
    };
    for (const Case& c : cases) {
        ClockFormatRecord r = record(c.type, c.pattern);
        r.separator = c.separator;
        r.decimal = c.decimal;
        ClockSettings s = load(r);
        EXPECT_STREQ(s.working, c.working) << c.pattern;
        EXPECT_STREQ(s.pattern, c.pattern);
        EXPECT_EQ(s.workingLength, std::strlen(c.working));
    }
    ClockFormatRecord r = record(CLOCK_MODE_COUNT_DOWN, "hh:mm:ss", CLOCK_FLAG_STOP_AT_LIMIT);
    // The four bytes are hours, minutes, seconds and tenths: 1, 2, 3, 4 is 3723400 ms, and 0, 0,
    // 1, 5 is 1500 ms.
    const uint8_t start[4] = {1, 2, 3, 4}, stop[4] = {0, 0, 1, 5};
    std::memcpy(r.start, start, 4);
    std::memcpy(r.stop, stop, 4);
    ClockSettings s = load(r);
    EXPECT_EQ(s.startValue, 1 * H + 2 * M + 3 * S + 400);
    EXPECT_EQ(s.limitValue, 1 * S + 500);
}

TEST(ClockFormat, SuffixTextsFollowTheFlags) {
    // A suffix needs three things at once: the 12-hour mode, the indicator flag and the flag of
    // the text for that half of the day. If one is missing, the time stands alone.
    const uint16_t both = CLOCK_FLAG_INDICATOR | CLOCK_FLAG_AM | CLOCK_FLAG_PM;
    struct Case {
        uint8_t type;
        uint16_t flags;
        uint8_t after;
        uint32_t value;
        const char* want;
    } cases[] = {
        {CLOCK_MODE_12H, both, 1, 9 * H + 5 * M, " 9:05:00AM"},
        {CLOCK_MODE_12H, both, 0, 21 * H + 5 * M, "PM 9:05:00"},
        {CLOCK_MODE_12H, both | CLOCK_FLAG_LEADING_ZEROS, 1, 21 * H, "09:00:00PM"},
        {CLOCK_MODE_12H, CLOCK_FLAG_INDICATOR | CLOCK_FLAG_AM, 1, 21 * H, " 9:00:00"},  // no PM text set
        {CLOCK_MODE_12H, CLOCK_FLAG_AM | CLOCK_FLAG_PM, 1, 9 * H, " 9:00:00"},         // indicator off
        {CLOCK_MODE_24H, both, 1, 21 * H, "21:00:00"},                                 // only the 12-hour clock
    };
    for (const Case& c : cases) {
        ClockFormatRecord r = record(c.type, "hh:mm:ss", c.flags);
        // 1 puts the suffix behind the time and 0 in front of it, with no space added; the blank
        // in "PM 9:05:00" is the padding of the hour.
        r.positionIndex = c.after;
        EXPECT_EQ(compose(load(r), c.value), c.want) << int(c.flags) << " " << c.value;
    }
}

TEST(ClockFormat, TickPeriodFollowsTheSmallestField) {
    // 'n' needs a tick every 10 ms and 't' every 100 ms. Patterns with neither tick once a second,
    // even when they show no seconds or are empty.
    struct Case {
        const char* pattern;
        int32_t period;
    } cases[] = {{"hh:mm:ss.tn", 10}, {"ss.n", 10}, {"hh:mm:ss.t", 100}, {"hh:mm:ss", 1000}, {"hh:mm", 1000}, {"", 1000}};
    for (const Case& c : cases) EXPECT_EQ(ClockTickPeriod(c.pattern, 0), c.period) << c.pattern;
}

TEST(ClockFormat, TickValuesOfTheModes) {
    // No flags are set, so this countdown has no limit: 1500 ms after go, 2000 - 1500 leaves 500,
    // and running past zero does not report an end.
    ClockFormatRecord r = record(CLOCK_MODE_COUNT_DOWN, "hh:mm:ss");
    r.start[2] = 2;  // 00:00:02
    ClockSettings down = load(r);
    int end = -1;
    const uint32_t go = 10 * H;
    EXPECT_EQ(ClockValueAt(&down, go + 1500, go, &end), 500u);
    EXPECT_EQ(end, 0);
    // Past zero without a limit: held at 0, not the unsigned wrap of 1193 hours.
    const uint32_t v = ClockValueAt(&down, go + 3000, go, &end);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(compose(down, v), " 0:00:00");

    // Settings are taken from the record at load time, so each change to r needs a new load before
    // it counts.
    r.flags = CLOCK_FLAG_STOP_AT_LIMIT | CLOCK_FLAG_LEADING_ZEROS;
    r.start[2] = 10;
    r.stop[2] = 4;
    ClockSettings limited = load(r);
    EXPECT_EQ(ClockValueAt(&limited, go + 5000, go, &end), 5000u);
    EXPECT_EQ(end, 0);
    // 6000 ms reaches the limit exactly, 10000 - 6000 = 4000, and already reports the end. Later
    // ticks hold the limit, even at 60000, where the plain difference would be below zero.
    for (uint32_t later : {6000u, 7000u, 60000u}) {
        EXPECT_EQ(ClockValueAt(&limited, go + later, go, &end), 4000u);
        EXPECT_EQ(end, 1);
    }

    // The stop flag is still set from the countdown. Counting up adds the elapsed time to the
    // start, so 1000 + 2500 passes the limit and is held at 3000. From one second before midnight
    // to 500 ms after it, 1500 ms have elapsed, which gives 2500.
    r.clockType = CLOCK_MODE_COUNT_UP;
    r.start[2] = 1;
    r.stop[2] = 3;
    ClockSettings up = load(r);
    EXPECT_EQ(ClockValueAt(&up, go + 1000, go, &end), 2000u);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(ClockValueAt(&up, go + 2500, go, &end), 3000u);
    EXPECT_EQ(end, 1);
    // Across midnight the count goes on.
    EXPECT_EQ(ClockValueAt(&up, 500, CLOCK_DAY_MS - 1000, &end), 2500u);

    // The time of day is returned as it is: go, the start and stop times and the stop flag left in
    // the record have no effect.
    r.clockType = CLOCK_MODE_24H;
    ClockSettings tod = load(r);
    EXPECT_EQ(ClockValueAt(&tod, 13 * H, go, &end), 13 * H);
    EXPECT_EQ(end, 0);
}

TEST(ClockFormat, PageRecordRoundTripsAndDefaults) {
    pagetest::Page page;
    ClockSettings c;
    // No clock record has been set yet, so this load shows the defaults. The second load reuses c
    // and must replace them.
    ClockLoadSettingsFromPage(page.p, &c);
    EXPECT_STREQ(c.pattern, "hh:mm:ss");
    EXPECT_EQ(c.separator, ':');
    EXPECT_EQ(c.decimal, '.');
    ClockFormatRecord r = record(CLOCK_MODE_COUNT_UP, "mm:ss.t", CLOCK_FLAG_STOP_AT_LIMIT);
    r.decimal = ',';
    LayoutSetClockFormat(page.p, reinterpret_cast<const uint8_t*>(&r));
    ClockLoadSettingsFromPage(page.p, &c);
    EXPECT_STREQ(c.working, "mm:ss,t");
    EXPECT_EQ(c.mode, CLOCK_MODE_COUNT_UP);
}

TEST(EffectValues, SpeedAndFrames) {
    // Two screens of 486 lines.
    EXPECT_EQ(EffectSpeedToFrames(972, 600), 40);
    // The shown speed is in hundredths of the speed that EffectSpeedToFrames takes: 972 * 25 / 40
    // = 607.5, shown as 6.075.
    EXPECT_DOUBLE_EQ(EffectShownSpeed(972, 40), 6.075);
    // Frames are extent * 25 / speed, so 972 at 600 gives 40 for 40.5. Speeds of 0, below 0 and
    // NaN give what speed 1 would, 24300, and so never divide by zero.
    struct Case {
        int32_t extent;
        double speed;
        int32_t frames;
    } cases[] = {{972, 0, 24300}, {972, -3, 24300}, {972, std::nan(""), 24300}, {1920, 100, 480}, {0, 600, 0}};
    for (const Case& c : cases) EXPECT_EQ(EffectSpeedToFrames(c.extent, c.speed), c.frames) << c.speed;
    EXPECT_DOUBLE_EQ(EffectShownSpeed(972, 0), 243.0);        // 0 frames count as 1
    EXPECT_DOUBLE_EQ(EffectShownSpeed(4000000, 1), 9999.0);
}

TEST(EffectValues, BorderPercentsAndKeeping) {
    // The percent is measured against the last position, size - 1, and cut: 359 * 100 / 719 is
    // 49.9 and gives 49. Sizes 1 and 0 have no such span and give 0.
    struct Case {
        int position, size, percent;
    } cases[] = {{0, 720, 0}, {719, 720, 100}, {359, 720, 49}, {0, 1, 0}, {5, 1, 0}, {0, 0, 0}, {1, 2, 100}};
    for (const Case& c : cases) EXPECT_EQ(EffectBorderPercent(c.position, c.size), c.percent) << c.size;
    // Left moved to or past Right: Right - 1 %, and the edge at most right - 2.
    const int right = 500;
    for (int leftPct : {69, 70, 90}) {
        const int kept = EffectKeepBelow(leftPct, 70);
        EXPECT_EQ(kept, 69) << leftPct;
        EXPECT_LE(EffectBorderFromPercent(kept, 720, 0, right - 2), right - 2);
    }
    EXPECT_EQ(EffectKeepBelow(10, 70), 10);
    EXPECT_EQ(EffectKeepAbove(10, 70), 71);
    EXPECT_EQ(EffectKeepAbove(80, 70), 80);
    EXPECT_EQ(EffectBorderFromPercent(100, 720, 0, 719), 719);
    // 20 % of 719 is about 144, below the lower bound, so the edge is raised to 300.
    EXPECT_EQ(EffectBorderFromPercent(20, 720, 300, 719), 300);
}

TEST(EffectValues, FrameChoices) {
    const int32_t content = 972;
    EXPECT_EQ(EffectFrameChoice(content, 1), 247);
    EXPECT_EQ(EffectFrameChoice(content, 9), 31);
    // Choices are numbered from 1 but picked by an index from 0. The pick is the first choice not
    // above the current frames: 247 takes index 0, 246 falls to index 1, and 0, below them all,
    // takes the last.
    struct Case {
        int32_t current;
        int index;
    } cases[] = {{1000, 0}, {247, 0}, {246, 1}, {40, 6}, {34, 7}, {33, 8}, {0, 8}};
    for (const Case& c : cases) EXPECT_EQ(EffectPickFrameChoice(content, c.current), c.index) << c.current;
}

TEST(EffectValues, ResetByType) {
    pagetest::Page page;
    LAYOUT_REC* p = page.p;
    struct Case {
        uint16_t type;
        bool rtl;
        uint16_t flags;
        int16_t top;
        uint16_t arg;
    } cases[] = {
        {EVENT_STILL, false, 0, 0, 120},
        {EVENT_ROLL, true, 0, 0, 120},
        {EVENT_CRAWL, false, 0, int16_t(p->pYLINES * 7 / 10), 120},
        {EVENT_CRAWL, true, EFFECT_REVERSE, int16_t(p->pYLINES * 7 / 10), 120},
        {EVENT_REVEAL, false, EFFECT_REVEAL_CONVERTED, 0, 120},
        {EVENT_ANIMATION, false, 0, 0, 77},
        {EVENT_CLOCK, false, 0, 0, 120},
    };
    for (const Case& c : cases) {
        p->pTYPE = c.type;
        // The fields start with values that a reset must replace, so a field left alone shows up.
        // The flags are overwritten as a whole, not masked.
        p->pFLAGS = 0xFFFF;
        p->pEFFARG = 77;
        p->pWINDOW[0] = p->pWINDOW[1] = 9;
        p->pSOFTNESS[2] = 50;
        p->aniFlags[3] = 2;
        EffectResetWindowAndSpeed(p, c.rtl);
        EXPECT_EQ(p->pFLAGS, c.flags) << c.type;
        EXPECT_EQ(p->pWINDOW[0], 0);
        EXPECT_EQ(p->pWINDOW[1], c.top) << c.type;
        EXPECT_EQ(p->pWINDOW[2], p->pXPIXELS - 1);
        EXPECT_EQ(p->pWINDOW[3], p->pYLINES - 1);
        // An animation keeps its argument of 77 and loses its aniFlags; the other types listed get
        // 120 and keep theirs.
        EXPECT_EQ(p->pEFFARG, c.arg) << c.type;
        EXPECT_EQ(p->pSOFTNESS[2], 0);
        EXPECT_EQ(p->aniFlags[3], c.type == EVENT_ANIMATION ? 0 : 2);
    }
}

TEST(ClockFormat, TheClockElementIsTheTextBoxWithTheClockBit) {
    pagetest::Page page;
    LAYOUT_REC* p = page.p;
    // -1 ends a list, so this empties the layers before the test adds its own elements.
    for (int16_t& f : p->GEFirst) f = -1;
    EXPECT_EQ(ClockFindElement(p, nullptr, nullptr), nullptr);
    // Puts a new element at the head of the layer's list, so the one added last is found first.
    auto add = [&](int layer, uint8_t primitive, uint8_t flags) {
        const int c = LayoutAllocCells(p, 32);
        // An ASSERT macro returns without a value and cannot be used in a lambda that returns a
        // pointer.
        EXPECT_GE(c, 0);
        GE_RECORD* ge = LayoutRec<GE_RECORD>(p, c);
        std::memset(ge, 0, sizeof *ge);
        ge->gPrimitive = primitive;
        ge->gFlags = flags;
        ge->gGENext = p->GEFirst[layer];
        p->GEFirst[layer] = int16_t(c);
        return ge;
    };
    add(2, GE_TEXTBOX, 0);          // a plain text box
    add(3, 1, GE_CLOCK);            // the clock bit on another kind
    // This pointer is used after a further add, so allocating cells must not move the records.
    // That later element goes in front, which puts the clock at index 1.
    GE_RECORD* clock = add(6, GE_TEXTBOX, GE_CLOCK);
    add(6, GE_TEXTBOX, 0);          // before it in the list
    int layer = -1, index = -1;
    EXPECT_EQ(ClockFindElement(p, &layer, &index), clock);
    EXPECT_EQ(layer, 6);
    EXPECT_EQ(index, 1);
    // A list that loops is walked a bounded number of times.
    clock->gFlags = 0;
    // The tail now links back to the head and no element carries both marks, so only a bound on
    // the walk can end the search.
    clock->gGENext = p->GEFirst[6];
    EXPECT_EQ(ClockFindElement(p, &layer, &index), nullptr);
}
