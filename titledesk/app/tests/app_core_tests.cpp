// The shell's platform-free decisions: host types, the command line, the boot count,
// the settings value forms, the shell keys and the centring arithmetic.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "app/core/command_line.h"
#include "app/core/host_types.h"
#include "app/core/settings_values.h"
#include "app/core/shell_keys.h"

// Checks the OemType map at both ends of its range (-2 and 23), one step beyond each, and at the
// three values inside it that select nothing.
TEST(HostTypes, OemTypeSelectsHostTypeOrKeepsIt) {
    struct Case { int oem; bool selects; int host; };
    // OemType 15 and 17 both select host type 15, so the map cannot be inverted.
    const Case cases[] = {{-3, false, 0}, {-2, true, 0}, {-1, true, 0}, {0, true, 0}, {1, true, 2},
                          {2, true, 3},   {4, true, 1},   {5, true, 6},  {6, true, 8},  {7, true, 9},
                          {10, false, 0}, {11, true, 12}, {12, true, 14}, {13, false, 0}, {14, false, 0},
                          {15, true, 15}, {17, true, 15}, {18, true, 18}, {21, true, 21}, {22, true, 5},
                          {23, true, 22}, {24, false, 0}, {99, false, 0}};
    for (const Case& c : cases) {
        // 77 is no host type, so finding it afterwards proves that a refused value left the output
        // untouched.
        int host = 77;
        EXPECT_EQ(HostTypeFromOemType(c.oem, &host), c.selects) << c.oem;
        EXPECT_EQ(host, c.selects ? c.host : 77) << c.oem;
    }
}

// Compares the table with the number lists that the header comments promise, so a changed flag in
// one row shows up here.
TEST(HostTypes, TableAnswersEveryBranch) {
    // 7, 13 and 17 are gaps inside the table's range; 23 and -1 lie outside it.
    for (int t : {7, 13, 17, 23, -1}) EXPECT_EQ(FindHostType(t), nullptr) << t;
    for (int t : {1, 5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 21}) EXPECT_TRUE(IsPluginHostType(t)) << t;
    for (int t : {0, 2, 3, 4, 20, 22}) EXPECT_FALSE(IsPluginHostType(t)) << t;
    // Runs over the gaps as well, where the missing entry must answer false instead of being
    // dereferenced.
    for (int t = 0; t <= 22; ++t) EXPECT_EQ(SwitchesProcessorOff(t), t == 0 || t == 2 || t == 3 || t == 20) << t;
    // Type 4 has an entry whose registry key is null, which differs from having no entry: a caller
    // must check both pointers.
    EXPECT_EQ(FindHostType(4)->registryKey, nullptr);
    EXPECT_STREQ(FindHostType(0)->registryKey, "Velmora-CG Apexa");
    // Type 22 shows that asking the version and switching off are separate flags; one does not
    // imply the other.
    EXPECT_TRUE(FindHostType(22)->askVersion);
    EXPECT_FALSE(FindHostType(22)->switchOff);
    EXPECT_TRUE(ReadsPaletteDisplay(21));
    EXPECT_FALSE(ReadsPaletteDisplay(16));
    EXPECT_TRUE(PatternWaitsForBackground(19));
    // 16, 18 and 21 are plug-ins excluded by number, while 0 and 2 fail because they are no
    // plug-ins.
    for (int t : {16, 18, 21, 0, 2}) EXPECT_FALSE(PatternWaitsForBackground(t)) << t;
    EXPECT_EQ(StillRenderMode(11), 1);
    EXPECT_EQ(StillRenderMode(0), 2);
    EXPECT_STREQ(HelpFileName(1), "HALDENHELP.HLP");
    EXPECT_STREQ(HelpFileName(0), "QCGAPP.HLP");
}

// Feeds one table of texts through the switch scan, then checks the job name and the length limit
// on their own.
TEST(CommandLine, SwitchesAndJobName) {
    struct Case { const char* text; int host; bool silent; bool embedding; bool hostGiven; uint64_t hostWindow; };
    // In "-H1234 -S" the digits end at the blank and the scan goes on to find S; "-h" without
    // digits must leave the window as not given. The lone "-" ends the scan, because no letter
    // follows it.
    const Case cases[] = {
        {"", 0, false, false, false, 0},
        {"-S", 0, true, false, false, 0},
        {"/s", 0, true, false, false, 0},
        {"-S", 6, false, false, false, 0},  // host type 6 ignores S
        {"-H1234 -S", 5, true, false, true, 1234},
        {"-h", 5, false, false, false, 0},
        {"-Embedding", 0, false, true, false, 0},
        {"/EMBEDDING", 0, false, false, false, 0},  // only the dash form, any case
        {"-eMbEdDiNg", 0, false, true, false, 0},
        {"-?S", 0, false, false, false, 0},  // the character after ? is skipped
        {"-OS", 0, false, false, false, 0},
        {"C:\\jobs\\my-big show.vlm", 0, false, false, false, 0},  // "-b" is the B switch
        {"C:\\a-sb.vlm", 0, true, false, false, 0},                // the S inside a path counts
        {"-", 0, false, false, false, 0},
    };
    for (const Case& c : cases) {
        CommandLineSwitches s = ScanCommandLine(c.text, c.host);
        EXPECT_EQ(s.silent, c.silent) << c.text;
        EXPECT_EQ(s.embedding, c.embedding) << c.text;
        EXPECT_EQ(s.hostWindowGiven, c.hostGiven) << c.text;
        EXPECT_EQ(s.hostWindow, c.hostWindow) << c.text;
    }
    // Blanks and dashes inside the path are kept, although the scan above reads the same dash as a
    // switch.
    EXPECT_EQ(CommandLineJobName("c:\\jobs\\my-big show.vlm"), "C:\\JOBS\\MY-BIG SHOW.VLM");
    // As the shell's open command passes it.
    EXPECT_EQ(CommandLineJobName("\"c:\\jobs\\my show.vlm\" "), "C:\\JOBS\\MY SHOW.VLM");
    // 255 characters is the longest text that is still handed over.
    EXPECT_TRUE(CanHandOverArgument(std::string(255, 'a').c_str()));
    EXPECT_FALSE(CanHandOverArgument(std::string(300, 'a').c_str()));
}

// The cases cover an empty file, digits followed by other text, and both ways of reaching the
// upper limit.
TEST(BootCounter, CountsSaturatesAndRewrites) {
    struct Case { const char* bytes; int32_t count; };
    // 2147483646 reaches INT32_MAX through the added 1, whereas 2147483647 already saturates
    // inside the digit loop, before anything is added.
    const Case cases[] = {{"", 1}, {"2", 3}, {"1", 2}, {"12x", 13}, {"x", 1},
                          {"2147483646", INT32_MAX}, {"2147483647", INT32_MAX},
                          {"999999999999999999999999", INT32_MAX}};
    for (const Case& c : cases) EXPECT_EQ(BootCountFromFile(c.bytes, std::strlen(c.bytes)), c.count) << c.bytes;
    // With size 0 the digit 7 must not be read, so the result equals that of an empty file.
    EXPECT_EQ(BootCountFromFile("7", 0), 1);  // only the bytes read count
    EXPECT_EQ(BootCountText(3), "3");
}

// Covers windows smaller and larger than the screen, since division and rounding behave
// differently below zero.
TEST(WindowMath, CentresWithXSnappedToEight) {
    EXPECT_EQ(CenteredWindowX(1000, 1022), -8);  // (W - w) / 2 = -11
    EXPECT_EQ(CenteredWindowX(1024, 400), 312);  // 312 + 4 = 316 -> 312
    EXPECT_EQ(CenteredWindowX(1024, 390), 320);  // 317 + 4 = 321 -> 320
    // 667 / 2 drops the half and gives 333; the vertical position is not snapped.
    EXPECT_EQ(CenteredWindowY(768, 101), 333);
    // -3 / 2 goes towards zero and gives -1, not -2.
    EXPECT_EQ(CenteredWindowY(100, 103), -1);
}

// Takes each text reader through accepted spellings and near misses, to fix where matching is
// strict.
TEST(SettingsValues, NumbersSwitchesAndTexts) {
    EXPECT_EQ(ProfileInteger("0x04", -1), 4);
    EXPECT_EQ(ProfileInteger("0x12c", -1), 300);
    EXPECT_EQ(ProfileInteger("-7", 0), -7);
    EXPECT_EQ(ProfileInteger("", -1), -1);
    EXPECT_EQ(ProfileInteger("abc", 5), 5);
    // The 32-bit pattern of all ones comes back as -1 and is not clamped.
    EXPECT_EQ(ProfileInteger("0xFFFFFFFF", 0), -1);
    EXPECT_EQ(LeadingNumber("25px"), 25);
    EXPECT_EQ(LeadingNumber("x"), 0);
    EXPECT_TRUE(SwitchIsOn("true"));
    // A trailing blank makes the switch read as off, since the text is not trimmed.
    EXPECT_FALSE(SwitchIsOn("TRUE "));
    EXPECT_FALSE(SwitchIsOn("1"));
    EXPECT_EQ(OutputFormatIndex("RX"), 3);
    // "bmp" falls back to index 0, which is "KSF", and not to "BMP" at index 1.
    EXPECT_EQ(OutputFormatIndex("bmp"), 0);  // case sensitive
    EXPECT_EQ(TriggerTypeIndex("GPI Trigger"), 2);
    // Unlike output formats, an unknown trigger type is reported as -1, so the caller can tell it
    // from "Manual" at index 0.
    EXPECT_EQ(TriggerTypeIndex("timed"), -1);
    struct Aspect { const char* text; int value; };
    // "4:3" gives 0 through the general fallback, just as the empty text and "16:10" do.
    for (Aspect a : {Aspect{"16:9", 1}, {"0", 2}, {"4:3", 0}, {"", 0}, {"16:10", 0}})
        EXPECT_EQ(AspectFromText(a.text), a.value) << a.text;
    EXPECT_STREQ(AspectText(1), "16:9");
    EXPECT_STREQ(AspectText(2), "0");
    EXPECT_EQ(AspectText(3), nullptr);
    // "PALX" shows that the whole text is compared, not its beginning.
    for (auto [text, rate] : {std::pair<const char*, int>{"pal", 25}, {"PAL", 25}, {"PALX", 30}, {"NTSC", 30}})
        EXPECT_EQ(FrameRateFromScanMode(text), rate) << text;
}

// Checks which numbers are taken, how many are counted, and that the remaining drives are cleared.
TEST(SettingsValues, DiskPerformanceTakesNumbersThatABlankEnds) {
    struct Case { const char* text; int filled; int32_t a, b, c; };
    // "1 2 3" loses its last number because no blank follows it, so two drives are filled; for the
    // same reason "0" alone fills none.
    const Case cases[] = {{"1 2 3 ", 3, 1, 2, 3}, {"1 2 3", 2, 1, 2, 0}, {"0", 0, 0, 0, 0}, {"", 0, 0, 0, 0},
                          {"-5  7 ", 2, -5, 7, 0}};
    for (const Case& c : cases) {
        int32_t drives[kDriveCount];
        // Filling the array with a non-zero pattern makes the later zero checks prove that the
        // function clears it.
        std::memset(drives, 0x55, sizeof drives);
        EXPECT_EQ(ParseDiskPerformance(c.text, drives), c.filled) << c.text;
        EXPECT_EQ(drives[0], c.a) << c.text;
        EXPECT_EQ(drives[1], c.b) << c.text;
        EXPECT_EQ(drives[2], c.c) << c.text;
        EXPECT_EQ(drives[25], 0) << c.text;
    }
    std::string many;
    // Thirty numbers for 26 drives: reading must stop at drive Z, which holds 26, and write
    // nothing past the array.
    for (int i = 1; i <= 30; ++i) many += std::to_string(i) + " ";
    int32_t drives[kDriveCount];
    EXPECT_EQ(ParseDiskPerformance(many.c_str(), drives), 26);
    EXPECT_EQ(drives[25], 26);
}

// Follows the colour lists from the default texts through parsing, writing and the conversion of
// the old layout.
TEST(SettingsValues, ColourListsAndTheOldLayout) {
    uint32_t fg[10] = {}, bg[10] = {};
    // The arrays start at zero, so the non-zero colours checked below must come from the parsed
    // text.
    ParseColourList(kDefaultForegroundColours, fg);
    ParseColourList(kDefaultBackgroundColours, bg);
    EXPECT_EQ(bg[0], 0xFFFFu);
    EXPECT_EQ(bg[9], 0xC0C0C0u);
    EXPECT_FALSE(ConvertOldColourLists(fg, bg));  // a converted file is left alone
    // Writing uses lower-case digits without padding, so the text differs from the default in case
    // but parses to the same values.
    EXPECT_EQ(ColourListText(bg), "0xffff,0xc0c0c0,0xffff,0xc0c0c0,0xc0c0c0,0xc0c0c0,0xc0c0c0,0xc0c0c0,0xc0c0c0,0xc0c0c0");

    // The distinct foreground values show where each one ends up; the final 0 in the backgrounds
    // marks the old layout.
    uint32_t ofg[10] = {1, 2, 3, 4, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    uint32_t obg[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 0};
    ASSERT_TRUE(ConvertOldColourLists(ofg, obg));
    const uint32_t wantFg[10] = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
    // The 9 at index 3 is the one old background that survives. Foregrounds 0x44 to 0x66 are
    // dropped, having no place in the new layout.
    const uint32_t wantBg[10] = {0x11, 0x22, 0x33, 9, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ofg[i], wantFg[i]) << i;
        EXPECT_EQ(obg[i], wantBg[i]) << i;
    }
    EXPECT_FALSE(ConvertOldColourLists(ofg, obg));  // converted once

    // A fill of 7 makes kept entries visible: the unreadable second one and those after the end of
    // the text.
    uint32_t part[10] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    ParseColourList("0x1,junk,0x3", part);  // entries that are no number keep their value
    EXPECT_EQ(part[0], 1u);
    EXPECT_EQ(part[1], 7u);
    EXPECT_EQ(part[2], 3u);
    EXPECT_EQ(part[3], 7u);
}

// Checks the placement limits at load and save, then the flags and format names for raw OemType
// values.
TEST(SettingsValues, PlacementAndOemRewrites) {
    FramePlacement p{3, 4, 640, 480};
    EXPECT_TRUE(FixPlacementAtLoad(p, 1280, 1024));
    EXPECT_EQ(p.x, 25);
    EXPECT_EQ(p.width, 1230);
    EXPECT_EQ(p.height, 974);
    // The height of 900 would be enough, but the width of 600 is not, so the height is reset to
    // 500 as well.
    FramePlacement s{10, 10, 600, 900};
    EXPECT_TRUE(FixPlacementAtSave(s));
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.width, 700);
    EXPECT_EQ(s.height, 500);
    // Exactly 700 x 500 counts as large enough, so both functions leave it alone.
    FramePlacement big{10, 10, 700, 500};
    EXPECT_FALSE(FixPlacementAtSave(big));
    // The screen size of 1 x 1 plays no part, because the function returns before using it.
    EXPECT_FALSE(FixPlacementAtLoad(big, 1, 1));

    OemRewrite two = OemRewriteAccepted(2, 0x07);
    // Bits 0 and 2 of 0x07 must survive; bit 1 alone is cleared.
    EXPECT_TRUE(two.writeFlags);
    EXPECT_EQ(two.flags, 0x05u);
    EXPECT_STREQ(two.outputFormat, "RX");
    OemRewrite one = OemRewriteAccepted(1, 0x04);
    EXPECT_EQ(one.flags, 0x0Cu);
    EXPECT_STREQ(one.outputFormat, "KSF");
    // -2 and 6 are the ends of the accepted range; these values name a format but leave the flags
    // unwritten.
    for (int raw : {-2, -1, 0, 3, 6}) {
        EXPECT_FALSE(OemRewriteAccepted(raw, 0).writeFlags) << raw;
        EXPECT_STREQ(OemRewriteAccepted(raw, 0).outputFormat, "KSF") << raw;
    }
    // 7 is the first value past the range, so no format name is given.
    EXPECT_EQ(OemRewriteAccepted(7, 0).outputFormat, nullptr);
    EXPECT_STREQ(OemRewriteRefused(2), "RX");
    EXPECT_STREQ(OemRewriteRefused(0), "KSF");
    EXPECT_EQ(OemRewriteRefused(9), nullptr);
}

// Checks key order and count by host type, then reads commands back in quoted, old and incomplete
// form.
TEST(ShellKeys, KeysByHostTypeAndTheQuotedCommand) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ShellCommandKeys(0), (V{"VelmorFileType\\Shell\\Open\\Command", "VelmoraFileType\\Shell\\Open\\Command"}));
    EXPECT_EQ(ShellCommandKeys(9), (V{"VelmorFileType_Kestrel\\Shell\\Open\\Command",
                                      "VelmoraFileType_Kestrel\\Shell\\Open\\Command"}));
    // Type 16 writes the suffixed pair first and the plain pair after it; the comparison depends
    // on that order.
    EXPECT_EQ(ShellCommandKeys(16),
              (V{"VelmorFileType_BXR\\Shell\\Open\\Command", "VelmoraFileType_BXR\\Shell\\Open\\Command",
                 "VelmorFileType\\Shell\\Open\\Command", "VelmoraFileType\\Shell\\Open\\Command"}));
    // Type 5 has a table entry but no suffix, so it gets one pair.
    EXPECT_EQ(ShellCommandKeys(5).size(), 2u);

    const char* path = "C:\\Program Files\\Velmora\\titledesk.exe";
    std::string cmd = ShellOpenCommand(path);
    EXPECT_EQ(cmd, "\"C:\\Program Files\\Velmora\\titledesk.exe\" \"%1\"");
    // The round trip has to keep the blank in "Program Files", which the quotes protect.
    EXPECT_EQ(ProgramPathFromOpenCommand(cmd.c_str()), path);
    EXPECT_EQ(ProgramPathFromOpenCommand("C:\\V\\titledesk.exe %1"), "C:\\V\\titledesk.exe");  // old form
    // The missing closing quote must not lose the path: everything after the opening quote is
    // returned.
    EXPECT_EQ(ProgramPathFromOpenCommand("\"C:\\x y"), "C:\\x y");
}
