/*
 * Checks how INI text becomes the engine's settings and how they are written back. Most tests feed
 * an in-memory IniTextSource to ConfigReadSettingsFrom and then look at the state behind
 * CgSettings() and CgSettingsState(). The reader's second argument picks the starting point: 1
 * begins from the defaults, 0 from the values now held. Blend and gamma tables are built from
 * settings by separate calls, so a changed setting shows in them after a rebuild. One plain test
 * covers path, rectangle and font code helpers.
 */
#include <cmath>

#include "page_fixture.h"
#include "samples/font_menu_groups.h"

using namespace pagetest;

class Settings : public PageTest {};

TEST_F(Settings, KeysOfTheSettingsFile) {
    struct Case {
        const char* ini;
        // Keys a text leaves out show the defaults: 720 by 486, scan 0, internal keying 1,
        // external 0, colour model 7. Each resolution is capped at 4096 with one message 533, so
        // 5000 on both axes gives two.
        int width, height, scan, internalK, externalK, colour, msgs;
    } cases[] = {
        {"[Configuration]\nHorzResolution=5000\n", 4096, 486, 0, 1, 0, 7, 1},
        {"[Configuration]\nHorzResolution=5000\nVertResolution=5000\n", 4096, 4096, 0, 1, 0, 7, 2},
        {"[Configuration]\nScanMode=pal\nKeyingType=INTERNALE\n", 720, 486, 1, 1, 1, 7, 0},
        {"[Configuration]\nScanMode=SECAM\nKeyingType=EXTERNAL\n[Preferences]\nColorModel=RGB\n", 720, 486, 0, 0, 0, 5, 0},
        {"[preferences]\ncolormodel=4\n", 720, 486, 0, 1, 0, 4, 0},
        {"[Preferences]\nColorModel=X\n", 720, 486, 0, 1, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        messages().clear();
        IniTextSource src(c.ini);
        // Without the 1, the 4096 of the first case would carry over into the third.
        ASSERT_EQ(ConfigReadSettingsFrom(src, 1), 1);
        const EngineSettings& s = CgSettings();
        EXPECT_EQ(s.pageWidth, c.width);
        EXPECT_EQ(s.pageHeight, c.height);
        EXPECT_EQ(s.scanMode, c.scan);
        EXPECT_EQ(s.internalKeying, c.internalK);
        EXPECT_EQ(s.externalKeying, c.externalK);
        EXPECT_EQ(s.colorModel, c.colour);
        EXPECT_EQ(countOf(533), c.msgs);
    }
}

TEST_F(Settings, ListsAndCompositeValues) {
    IniTextSource src(
        "[Configuration]\nRight2leftProcessing=3, 7,9\nwrenmix=C:\\libs\\QUORPLAY.dll extra\nwrenmix2=quorlink.dll\n"
        "[Preferences]\nSafeTitleArea=5,6\nWindowsGamma=2.2\nOnlineOemBitmap=1\nVideoFilter=2,3,2\nTextSize=10,20\n"
        "RenderingFlags=6\nMarkerFlags=65\n");
    ASSERT_EQ(ConfigReadSettingsFrom(src, 1), 1);
    const EngineSettingsState& st = CgSettingsState();
    const EngineSettings& s = st.s;
    EXPECT_EQ(st.rightToLeftFonts[0], 3);
    EXPECT_EQ(st.rightToLeftFonts[2], 9);
    // A list is closed by -1: the values 3, 7 and 9 put it in entry 3, and a list the file does
    // not name has it in entry 0.
    EXPECT_EQ(st.rightToLeftFonts[3], -1);
    EXPECT_EQ(st.arabicFonts[0], -1);
    EXPECT_EQ(s.safeTitle[0], 5);
    EXPECT_EQ(s.safeTitle[1], 6);
    EXPECT_EQ(s.safeTitle[2], 90);  // missing components keep their value
    EXPECT_NEAR(s.windowsGamma[0], 2.2, 1e-6);
    EXPECT_EQ(s.windowsGamma[1], 1.0);
    EXPECT_EQ(s.onlineOemBitmap[0], 100);
    EXPECT_EQ(s.onlineOemBitmap[1], 75);
    EXPECT_EQ(s.videoFilter[1], 3);
    EXPECT_EQ(s.presets[0][1], 20);
    EXPECT_EQ(s.presets[0][2], -1);
    // Flag numbers are spread over arrays by bit: 6 is binary 110, so entry 0 is 0 and entry 1 is
    // 1; 65 is 64 + 1, so entries 0 and 6 are set.
    EXPECT_EQ(s.renderFlags[0], 0);
    EXPECT_EQ(s.renderFlags[1], 1);
    EXPECT_EQ(s.markerFlags[0], 1);
    EXPECT_EQ(s.markerFlags[6], 1);
    EXPECT_EQ(s.clockWarning, 1 | 2 | 4 | 128);
    EXPECT_STREQ(s.customString[2], "AaegZz");
}

TEST_F(Settings, MissingFileKeepsDefaults) {
    IniTextSource none;
    // The read reports 0, yet the defaults are in place afterwards, so the settings hold usable
    // values.
    EXPECT_EQ(ConfigReadSettingsFrom(none, 1), 0);
    EXPECT_EQ(CgSettings().pageWidth, 720);
    EXPECT_EQ(CgSettings().videoFilter[1], 4);
    CgSettings().pageWidth = 1920;
    EXPECT_EQ(ConfigReadSettingsFrom(none, 0), 0);  // a re-read keeps the current values
    EXPECT_EQ(CgSettings().pageWidth, 1920);
}

TEST_F(Settings, WritingBack) {
    IniTextSource src("[Preferences]\nColorModel=RGB\nOther=1\n");
    ConfigReadSettingsFrom(src, 1);
    // The target's own Other=1 must survive the save, while the keys it lacks are added.
    IniTextSource out("[Preferences]\nOther=1\n");
    CgSettings().colorModel = 4;
    CgSettings().scanMode = 1;
    CgSettings().markerFlags[1] = 1;
    ConfigSaveSettingsTo(out);
    EXPECT_EQ(out.getString("Preferences", "ColorModel", "", 20), "4");
    EXPECT_EQ(out.getString("Preferences", "SafeTitleArea", "", 40), "10,10,90,90");
    EXPECT_EQ(out.getString("Configuration", "ScanMode", "", 20), "PAL");
    // The flags are packed again: entry 1 alone is set, so the number is 1 << 1 = 2.
    EXPECT_EQ(out.getInt("Preferences", "MarkerFlags", -1), 2);
    EXPECT_EQ(out.getInt("Preferences", "Other", -1), 1);
    CgSettings().colorModel = 5;
    ConfigSaveSettingsTo(out);
    EXPECT_EQ(out.getString("Preferences", "ColorModel", "", 20), "RGB");
}

TEST_F(Settings, BlendTableSpotValues) {
    // Table indexes 0 to 255 stand for 0 to 1: 128 * 128 / 255 = 64.25 gives 64, and two half
    // alphas combine to 128 + 128 - 64.25 = 191.75, stored as 192.
    EXPECT_EQ(MultiplyTable[255][255], 255);
    EXPECT_EQ(MultiplyTable[255][0], 0);
    EXPECT_EQ(MultiplyTable[128][128], 64);
    for (int d = 0; d < 256; ++d) {
        EXPECT_EQ(AlphaOverTable[255][d], 255);
        EXPECT_EQ(AlphaOverTable[0][d], d);
        EXPECT_EQ(SourceWeightTable[0][d], 0);
    }
    EXPECT_EQ(AlphaOverTable[128][128], 192);
    EXPECT_EQ(SourceWeightTable[255][255], 255);
    // The weight is the source's share of the combined alpha: 128 * 255 / 191.75 is about 170.
    EXPECT_EQ(SourceWeightTable[128][128], 170);
    // The setting reaches the table through the rebuild. With external keying the weight here is
    // the source alpha, 128. The tables are global, so the second rebuild puts the other weights
    // back.
    CgSettings().externalKeying = 1;
    ConfigBuildBlendTables(0);
    EXPECT_EQ(SourceWeightTable[128][128], 128);
    CgSettings().externalKeying = 0;
    ConfigBuildBlendTables(0);
}

TEST_F(Settings, GammaTables) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(GammaTable[0][i], i);
    // 0.05 is below the smallest gamma used and NaN is no number; both must give the table of 0.1.
    ConfigBuildGammaTables(0.05, 0.1, std::nan(""));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(GammaTable[0][i], GammaTable[1][i]);
        EXPECT_EQ(GammaTable[2][i], GammaTable[1][i]);
    }
    ConfigBuildGammaTables(2.2, 1.0, 1.0);
    EXPECT_EQ(GammaTable[0][0], 0);
    EXPECT_EQ(GammaTable[0][255], 255);
    // Values are rounded up: 64 comes to about 136.03 and is stored as 137, where rounding to
    // nearest would give 136.
    EXPECT_EQ(GammaTable[0][64], int(std::ceil(std::pow(64 / 255.0, 1 / 2.2) * 255)));
}

TEST_F(Settings, SafeAreaAndVideoParameters) {
    EngineRect r;
    // Without a page the area is 10 and 90 percent of the settings' 720 by 486. Fractions are
    // dropped: 48.6 becomes 48 and 437.4 becomes 437.
    CgGetSafeTitleArea(nullptr, &r);
    EXPECT_EQ(r.left, 72);
    EXPECT_EQ(r.top, 48);
    EXPECT_EQ(r.right, 648);
    EXPECT_EQ(r.bottom, 437);
    EXPECT_EQ(PageApiGetVideoParameter(4), 30.0);
    EXPECT_EQ(PageApiGetVideoParameter(3), 60.0);
    EXPECT_EQ(PageApiGetVideoParameter(7), -1.0);
    EXPECT_NEAR(PageApiGetVideoParameter(2), (720.0 / 486) / (4.0 / 3), 1e-12);
    // The height of 576 outweighs the word NTSC: parameter 4 goes from 30 to 25.
    IniTextSource pal("[Configuration]\nVertResolution=576\nScanMode=NTSC\n");
    ConfigReadSettingsFrom(pal, 1);
    EXPECT_EQ(PageApiGetVideoParameter(4), 25.0);
    EXPECT_EQ(PageApiGetVideoParameter(5), 0.0);
    CgSettingsState().loaded = 0;
    EXPECT_EQ(PageApiGetVideoParameter(0), -1.0);  // before the settings exist
}

TEST_F(Settings, RegistryAspectValues) {
    // The high word holds 16 and the low word 9. The value 7 further down has a high word of 0, so
    // it is refused and 16:9 stays.
    EXPECT_EQ(ConfigApplyAspectRatioValue(0x100009), 1);
    EXPECT_EQ(CgSettings().aspectX, 16);
    EXPECT_NEAR(CgSettings().pixelAspect, (720.0 / 486) / (16.0 / 9), 1e-12);
    EXPECT_EQ(ConfigApplyAspectRatioValue(7), 0);
    EXPECT_EQ(CgSettings().aspectX, 16);
}

TEST(EngineUtil, PathsGeometryAndDefaults) {
    char path[64] = "C:\\a.dir\\name";
    // The dot in a.dir belongs to a directory, so the extension is appended; the next call finds
    // .ini in the file name and swaps it.
    PathReplaceExtension(path, ".ini");
    EXPECT_STREQ(path, "C:\\a.dir\\name.ini");
    PathReplaceExtension(path, ".vlm");
    EXPECT_STREQ(path, "C:\\a.dir\\name.vlm");
    char old[32];
    PathReplaceFileName(path, "x.txt", old);
    EXPECT_STREQ(old, "name.vlm");
    EXPECT_STREQ(path, "C:\\a.dir\\x.txt");
    char ini[64];
    EXPECT_STREQ(ConfigSettingsFilePathFrom("C:\\prog\\pagecore.dll", ini, sizeof ini), "C:\\prog\\velmor.ini");
    // The path needs 19 bytes with its terminator. A buffer of 8 yields an empty string, not a cut
    // path.
    EXPECT_STREQ(ConfigSettingsFilePathFrom("C:\\prog\\pagecore.dll", ini, 8), "");

    EngineRect r{10, 10, 20, 20};
    // The right and bottom edges count as inside.
    EXPECT_EQ(RectContainsPoint(20, 20, &r), 1);
    EXPECT_EQ(RectContainsPoint(21, 20, &r), 0);

    // A code with the top bit set gets bits 11 to 14 set as well; a positive code passes
    // unchanged.
    EXPECT_EQ(FontCodeNormalize(int16_t(0x8001)), int16_t(0xF801));
    EXPECT_EQ(FontCodeNormalize(5), 5);
    EXPECT_EQ(FontCodeCombine(int16_t(0xB801), int16_t(0x9801)), int16_t(0x9801));  // bits 11-14 set in both
    EXPECT_EQ(FontCodeCombine(int16_t(0xB801), 7), int16_t(0xB801));
}

TEST_F(Settings, DefaultTabsAndClip) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    const int expect[] = {67, 180, 360, 540, 653, 720};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p->tabPos[i], expect[i]);
    EXPECT_EQ(p->tabPos[15], 720);
    EXPECT_EQ(p->tabJust[2], 1);
    // 10 of the 30 pixels lie left of the page, so x moves to 0 and the width shrinks to 20.
    int x = -10, y = 5, w = 30, h = 10;
    EXPECT_EQ(ViewClipToVisible(p, &x, &y, &w, &h), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 20);
    x = 800;
    EXPECT_EQ(ViewClipToVisible(p, &x, &y, &w, &h), 0);
    // Far-off rectangles: no overflow, the visible part or nothing.
    x = -2000000000;
    w = 2000000100;
    EXPECT_EQ(ViewClipToVisible(p, &x, &y, &w, &h), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 100);
    // 2147483000 + 2000 is 1353 more than a 32-bit int can hold, so a plain x + w would overflow.
    x = 2147483000;
    w = 2000;
    EXPECT_EQ(ViewClipToVisible(p, &x, &y, &w, &h), 0);
}

TEST_F(Settings, UnknownWordsKeepThePreviousValue) {
    IniTextSource first("[Configuration]\nScanMode=PAL\nAspect=16:9\n");
    ASSERT_EQ(ConfigReadSettingsFrom(first, 1), 1);
    EXPECT_EQ(CgSettings().scanMode, 1);
    EXPECT_EQ(CgSettings().aspectX, 16);
    EXPECT_NEAR(CgSettings().pixelAspect, (720.0 / 486) / (16.0 / 9), 1e-12);
    IniTextSource reread("[Configuration]\nScanMode=SECAM\nAspect=5:4\n");
    // Read with 0, so PAL and 16:9 are the starting point. An unknown word is no failure: the read
    // still returns 1.
    ASSERT_EQ(ConfigReadSettingsFrom(reread, 0), 1);
    EXPECT_EQ(CgSettings().scanMode, 1);
    EXPECT_EQ(CgSettings().aspectX, 16);
    EXPECT_EQ(CgSettings().aspectY, 9);
}

// The attribute menus' lists: the starter lists without a file or without the key,
// the file's list when it names one, and none when it names an empty one.
TEST_F(Settings, AttributeListsStartFilledAndTheFileReplacesThem) {
    IniTextSource none;
    ConfigReadSettingsFrom(none, 1);
    for (int list : {0, 1, 2, 4, 5}) EXPECT_GT(MenuNumberCount(CgSettings().presets[list]), 3) << list;
    EXPECT_EQ(CgSettings().presets[3][0], -1);  // no draw sizes
    IniTextSource named("[Preferences]\nTextShadow=5,7\nTextEdging=\n");
    // Starting from the defaults restores the starter lists before the file replaces lists 1 and
    // 2.
    ConfigReadSettingsFrom(named, 1);
    const EngineSettings& s = CgSettings();
    EXPECT_EQ(s.presets[1][0], 5);
    EXPECT_EQ(s.presets[1][1], 7);
    EXPECT_EQ(s.presets[1][2], -1);
    EXPECT_EQ(s.presets[2][0], -1);                   // named empty: empty
    EXPECT_GT(MenuNumberCount(s.presets[0]), 3);      // not named: the starter list
    EXPECT_EQ(s.presets[5][1], 1);
}
