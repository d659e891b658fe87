// The settings file read and written through the platform's profile functions.
#include <gtest/gtest.h>

#include <fstream>

#include "td_testsupport.h"
// The platform part of the settings lives only inside the DLL: built here too.
#include "window/engine/settings_win32.cpp"

namespace {
std::vector<int>& shown() {
    static std::vector<int> v;
    return v;
}
}  // namespace

TEST(SettingsFile, ReadAndWriteThroughTheProfileFunctions) {
    td_test::TempDir dir;
    std::string path = dir.file("velmor.ini");
    {
        std::ofstream f(path);
        f << "[Configuration]\r\nHorzResolution=1920\r\nVertResolution=1080\r\nScanMode=pal\r\n"
             "KeyingType=INTERNALE\r\n[Preferences]\r\nSafeTitleArea=5,5,95,95\r\nColorModel=RGB\r\n"
             "VideoFilter=1,2,1\r\n";
    }
    ASSERT_EQ(ConfigReadSettingsFile(1, path.c_str()), 1);
    const EngineSettings& s = CgSettings();
    EXPECT_EQ(s.pageWidth, 1920);
    EXPECT_EQ(s.hardwareHeight, 1080);
    EXPECT_EQ(s.scanMode, 1);
    EXPECT_EQ(s.externalKeying, 1);
    EXPECT_EQ(s.safeTitle[2], 95);
    EXPECT_EQ(s.colorModel, 5);
    EXPECT_EQ(s.videoFilter[1], 2);
    EXPECT_EQ(s.pageHeight, 1080);

    CgSettings().colorModel = 3;
    ProfileFileSource out(path.c_str());
    ConfigSaveSettingsTo(out);
    char buf[32];
    GetPrivateProfileStringA("Preferences", "ColorModel", "", buf, sizeof buf, path.c_str());
    EXPECT_STREQ(buf, "HSV");
    GetPrivateProfileStringA("Configuration", "HorzResolution", "", buf, sizeof buf, path.c_str());
    EXPECT_STREQ(buf, "1920");  // other keys are kept

    EXPECT_EQ(ConfigReadSettingsFile(1, dir.file("missing.ini").c_str()), 0);
    EXPECT_EQ(CgSettings().pageWidth, 720);  // the defaults
}

TEST(SettingsFile, MissingFileWarnsAndBuildsTables) {
    char ini[MAX_PATH + 16];
    ConfigSettingsFilePath(nullptr, ini, sizeof ini);
    if (GetFileAttributesA(ini) != INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "a settings file lies beside the tests";
    shown().clear();
    EngineMessageHandler old = CgSetMessageHandler([](int id, const char*, const char*, int) { shown().push_back(id); });
    // The engine's own settings file would lie beside this test program.
    EXPECT_EQ(ConfigLoadSettings(1), 1);
    EXPECT_EQ(shown(), std::vector<int>{2757});
    EXPECT_EQ(MultiplyTable[128][128], 64);
    EXPECT_EQ(DetectCaptureBoard(), -1);  // no probe driver here
    CgSetMessageHandler(old);
}
