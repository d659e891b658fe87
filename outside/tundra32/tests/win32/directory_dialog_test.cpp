// The folder chooser answered by script: choices, cancels, folders too long for the
// caller's buffer, and the folder kept in the caller's section.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "td_testsupport.h"
#include "tundra32_dialogs.h"
#include "tundra32_files.h"

TEST(TundraDirectoryDialog, ScriptedChoicesCancelsAndTheKeptFolder)
{
    td_test::TempDir dir;
    SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
    const std::string longFolder = "C:\\" + std::string(300, 'd');
    const struct {
        const char* answer;  // nullptr: cancel
        int result;
        const char* path;    // the buffer afterwards
    } cases[] = {
        {"C:\\EXPORT\\STILLS", 1, "C:\\EXPORT\\STILLS"},
        {nullptr, 0, "C:\\BEFORE"},
        {longFolder.c_str(), 0, "C:\\BEFORE"},
    };
    for (const auto& c : cases) {
        char path[260] = "C:\\BEFORE";
        TundraScriptImageDialog(c.answer);
        EXPECT_EQ(TundraDirectoryDialog(nullptr, "Select an Image Directory", path, "velmor.ini",
                                        "Export All Images Preferences", nullptr, 0),
                  c.result);
        EXPECT_STREQ(path, c.path);
    }
    // Only the choice was kept.
    char kept[260] = {};
    const std::string ini = (dir.path() / "velmor.ini").string();
    GetPrivateProfileStringA("Export All Images Preferences", "LastFolder", "", kept, sizeof kept, ini.c_str());
    EXPECT_STREQ(kept, "C:\\EXPORT\\STILLS");

    // A section given as "section\key" names the key; "LastFolder" stays untouched.
    char path[260] = {};
    TundraScriptImageDialog("C:\\PLUG");
    EXPECT_EQ(TundraDirectoryDialog(nullptr, "Select a Plugin Directory", path, "velmor.ini", "Paint\\LastPluginPath",
                                    nullptr, 0),
              1);
    GetPrivateProfileStringA("Paint", "LastPluginPath", "", kept, sizeof kept, ini.c_str());
    EXPECT_STREQ(kept, "C:\\PLUG");
    GetPrivateProfileStringA("Paint", "LastFolder", "", kept, sizeof kept, ini.c_str());
    EXPECT_STREQ(kept, "");
}
