// The settings record of ordinal 15 from a template of the test program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "td_testsupport.h"
#include "tundra32.h"

namespace {

#pragma pack(push, 1)
// One-byte packing keeps the layout free of gaps: after the six bytes of trigger, normal alignment
// would put two padding bytes before flags. The guard stands after the last field the call is
// expected to fill.
struct Record {
    TundraSettingsRecordHead head;
    uint32_t colours[6];
    uint32_t groupHeader;
    char trigger[6];
    uint32_t flags;
    uint32_t guard;
};
#pragma pack(pop)

}  // namespace

TEST(SettingsRecord, FilledFromTheFileOrTheTemplateDefaults) {
    td_test::TempDir dir;
    SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
    std::string ini = dir.file("velmor.ini");
    struct Case {
        const char* background;  // in the file, or none
        const char* trigger;
        const char* group;
        uint32_t wantBackground[3];
        const char* wantTrigger;
        uint32_t wantGroup;
    };
    // A null entry means that the key is left out of the file, which is not the same as the empty
    // trigger of the third case. In the second case the third colour, 0x1000000, is expected back
    // as 0.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, {0x10, 0x20, 0x30}, "Timed", 1},
        {"0xff,0xC0C0C0,0x1000000", "Time Code", "false", {0xFF, 0xC0C0C0, 0}, "Time ", 0},  // cut to 5
        {"0x5", "", "TRUE", {0x5, 0, 0}, "", 1},  // missing colours stay as cleared
    };
    for (const Case& c : cases) {
        // A null key deletes the whole section, so no value of the case before is left behind.
        WritePrivateProfileStringA("Preferences", nullptr, nullptr, ini.c_str());
        if (c.background) WritePrivateProfileStringA("Preferences", "BackgroundColours", c.background, ini.c_str());
        if (c.trigger) WritePrivateProfileStringA("Preferences", "DefaultTriggerType", c.trigger, ini.c_str());
        if (c.group) WritePrivateProfileStringA("Preferences", "DefaultToGroupHeader", c.group, ini.c_str());
        Record r;
        std::memset(&r, 0, sizeof r);
        // Set after the clearing and compared at the end, so a write past flags shows up.
        r.guard = 0xA5A5A5A5;
        ASSERT_EQ(TundraFillSettingsRecord(GetModuleHandleA(nullptr), 8103, &r), 1);
        EXPECT_EQ(r.head.fieldsFilled, 5u);
        EXPECT_EQ(r.colours[0], 1u);
        EXPECT_EQ(r.colours[2], 3u);
        // The background colours are the second half of the array, colours[3] to colours[5]; the
        // first three do not depend on the case.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(r.colours[3 + i], c.wantBackground[i]) << i;
        EXPECT_EQ(r.groupHeader, c.wantGroup);
        EXPECT_STREQ(r.trigger, c.wantTrigger);
        EXPECT_EQ(r.flags, 4u);
        EXPECT_EQ(r.guard, 0xA5A5A5A5u);
    }
    Record r{};
    EXPECT_EQ(TundraFillSettingsRecord(GetModuleHandleA(nullptr), 8999, &r), 0);
    SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
}
