// The paint view's settings read from a settings file in the work folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>

#include "paint_settings_file.h"
#include "td_testsupport.h"

namespace {

// Checks how paint settings are read from velmor.ini and what replaces missing or unusable values.
// Each case builds a WorkDir, which points TD_WORK_DIR at its own temporary folder, so loads given
// nullptr find the file there. That variable is process-wide, so two WorkDirs must not overlap.
struct WorkDir {
    td_test::TempDir dir;
    WorkDir() { SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str()); }
    ~WorkDir() { SetEnvironmentVariableA("TD_WORK_DIR", nullptr); }
    // The temporary stream closes at the end of the statement, so the text is on disk before any
    // load; a second call replaces the whole file.
    void settings(const char* text) { std::ofstream(dir.file("velmor.ini")) << text; }
};

}  // namespace

TEST(PaintSettingsFile, WithoutAFileTheNtscDefaults) {
    WorkDir w;
    const PaintVideoSettings s = PaintLoadVideoSettings(nullptr);
    EXPECT_TRUE(s.ntsc);
    EXPECT_EQ(s.width, 720);
    EXPECT_EQ(s.height, 486);
    EXPECT_FALSE(IsPalScanMode(nullptr));
}

TEST(PaintSettingsFile, ScanModeOfEitherSectionMakesItPal) {
    for (const char* text : {"[Configuration]\nScanMode=PAL\n", "[Preferences]\nScanMode=Pal\n"}) {
        WorkDir w;
        w.settings(text);
        EXPECT_TRUE(IsPalScanMode(nullptr)) << text;
        EXPECT_EQ(PaintLoadVideoSettings(nullptr).height, 576) << text;
        SetPaintSettingsPath(w.dir.file("velmor.ini").c_str());
        EXPECT_FALSE(IsNtscScanMode());
        // The path outlives this pass, but its folder does not, so it is reset before w goes.
        SetPaintSettingsPath(nullptr);
    }
}

TEST(PaintSettingsFile, ValuesOfTheFileAndTheirFallbacks) {
    WorkDir w;
    w.settings(
        "[Configuration]\nHorzResolution=abc\nVertResolution=-5\nAspect=16:9\n"
        "[Preferences]\nOneToOneAspectRatio=1\nSafeTitleArea=20, 20, 80, 80\n");
    const PaintVideoSettings s = PaintLoadVideoSettings(w.dir.file("velmor.ini").c_str());
    EXPECT_EQ(s.width, 720);
    EXPECT_EQ(s.height, 486);
    EXPECT_EQ(s.aspectX, 16);
    EXPECT_EQ(s.aspectY, 9);
    EXPECT_TRUE(s.squarePixels);
    int32_t r[4];
    PaintSafeTitleRect(s, r);
    // Percentages of the frame: 720 * 20 / 100 = 144, and 486 * 80 / 100 = 388.8, cut to 388.
    EXPECT_EQ(r[0], 144);
    EXPECT_EQ(r[3], 388);
    w.settings("[Configuration]\nHorzResolution=\n");  // present but empty: not a number
    EXPECT_EQ(PaintLoadVideoSettings(nullptr).width, 720);
}
