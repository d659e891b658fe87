// The file dialog request and its dialog form, the video format record from
// the settings, and pictures placed on the video frame.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "bridge_endpoints.h"

using namespace bridge;

namespace {

// Owns the texts behind one dialog spec: the constructor has FileSpecBuild fill them and the
// destructor frees them, so they are released even when an ASSERT leaves the test early. Don't
// copy a Spec, since both copies would then free the same title and filter.
struct Spec {
    FileDialogSpec s{};
    Spec(bool save, const FileSpecTexts& t) { FileSpecBuild(&s, save, t); }
    ~Spec() { FileSpecFreeTexts(&s); }
};

// Takes an explicit length because dialog filters hold embedded NULs; building the string from the
// bare pointer would stop at the first one.
std::string z(const char* bytes, size_t n) { return std::string(bytes, n); }

}  // namespace

// Each row runs one set of texts through FileSpecBuild. An empty name becomes "File" and an empty
// extension becomes "*.*". The save flag picks the title text: "Bring in %s %d%n" serves the open
// row and turns into "Bring in Logo %d%n", while "Save %x" serves the save row.
TEST(FileDialogSpecBuild, TitlesFiltersAndDefaults) {
    struct Case {
        bool save;
        FileSpecTexts texts;
        const char* title;
        const char* filter;
        const char* formatName;
    } cases[] = {
        {true, {"Text", "txt", "", "", "", ""}, "Export Text", "Text|*.txt|All Files|*.*", "Text"},
        {false, {"", "", "", "", "", ""}, "Import File", "File|*.*|All Files|*.*", "File"},
        // Texts from the string table; a format without "%s" is used as it stands and
        // nothing else in it is interpreted.
        {false, {"Logo", "lgo", "Bring in %s %d%n", "", "Every file", ""}, "Bring in Logo %d%n",
         "Logo|*.lgo|Every file|*.*", "Logo"},
        {true, {"Doc", "", "", "Save %x", "", ""}, "Save %x", "Doc|*.*|All Files|*.*", "Doc"},
    };
    for (const auto& c : cases) {
        Spec spec(c.save, c.texts);
        EXPECT_EQ(spec.s.direction, c.save ? uint32_t(FILE_SPEC_SAVE) : uint32_t(FILE_SPEC_OPEN));
        ASSERT_TRUE(spec.s.title && spec.s.filter);
        EXPECT_STREQ(spec.s.title, c.title);
        EXPECT_STREQ(spec.s.filter, c.filter);
        EXPECT_EQ(spec.s.separator, '|');
        EXPECT_STREQ(spec.s.formatName, c.formatName);
        EXPECT_STREQ(spec.s.fileName, "");
    }
}

// Overlong texts are shortened rather than refused: 120 and 300 characters both come out as 79,
// still terminated.
TEST(FileDialogSpecBuild, FieldsAreCutToTheirSizes) {
    FileSpecTexts t;
    t.name = std::string(120, 'n');
    t.settingsFile = std::string(300, 's');
    Spec spec(true, t);
    EXPECT_EQ(std::string(spec.s.settingsFile), std::string(79, 's'));
    EXPECT_EQ(std::string(spec.s.formatName), std::string(79, 'n'));
    // Four bytes hold three characters and the terminator, so "abcdef" becomes "abc". The same
    // buffer is then reused to show that a null source clears the old text instead of leaving it.
    char field[4];
    CopyCut(field, sizeof field, "abcdef");
    EXPECT_STREQ(field, "abc");
    CopyCut(field, sizeof field, nullptr);
    EXPECT_STREQ(field, "");
}

TEST(FileDialogForm, FilterInDialogFormExtensionTitleAndFlags) {
    {
        FileSpecTexts t{"Text", "txt", "", "", "", ""};
        Spec spec(true, t);
        CopyCut(spec.s.suggestedName, sizeof spec.s.suggestedName, "notes.txt");
        FileDialogForm f = FileSpecDialogForm(spec.s);
        // The "|" separators of the spec's filter become NULs, with one more NUL closing the list.
        // The length counts them all: 5 + 6 + 10 + 4 + 1 = 26.
        EXPECT_EQ(f.filter, z("Text\0*.txt\0All Files\0*.*\0\0", 26));
        EXPECT_EQ(f.defaultExtension, "txt");
        EXPECT_EQ(f.title, "Export Text");
        EXPECT_EQ(f.initialName, "notes.txt");
        // Save and open share 0x8000C. A save adds 0x2, and the open further down adds 0x1000
        // instead.
        EXPECT_EQ(f.flags, 0x8000Eu);
    }
    {
        // An open with any extension: no default extension; without title or filter
        // the built-in ones.
        Spec spec(false, FileSpecTexts{});
        FileDialogForm f = FileSpecDialogForm(spec.s);
        EXPECT_EQ(f.defaultExtension, "");
        EXPECT_EQ(f.flags, 0x8100Cu);
        // Freeing by hand takes away title and filter, so the next form has to fall back to the
        // built-in ones. The Spec destructor frees again at the end of the block, so
        // FileSpecFreeTexts must tolerate a second call on the same spec.
        FileSpecFreeTexts(&spec.s);
        f = FileSpecDialogForm(spec.s);
        EXPECT_EQ(f.filter, z("All Files\0*.*\0\0", 15));
        EXPECT_EQ(f.title, "Import File");
        // The fallback title is chosen from the direction each time a form is made, so changing
        // the field alone is enough to switch it.
        spec.s.direction = FILE_SPEC_SAVE;
        EXPECT_EQ(FileSpecDialogForm(spec.s).title, "Export File");
    }
}

// A 0x prefix reads as hexadecimal and a leading 0 as octal, so "0x10,010" gives 16 and 8. Comma,
// semicolon, colon and space all separate. An unreadable or empty entry still uses up its place:
// "1,x7,3" gives 1, 0, 3, not 1, 3.
TEST(AutoNumbers, ListsWithOneSeparatorEach) {
    struct Case {
        const char* text;
        int32_t want[4];
    } cases[] = {
        {"10,10,90,90", {10, 10, 90, 90}},
        {"10,10,90", {10, 10, 90, 0}},
        {"0x10,010,90,90", {16, 8, 90, 90}},
        {"5;6:7 8", {5, 6, 7, 8}},
        {"a,20", {0, 20, 0, 0}},
        {"1,x7,3", {1, 0, 3, 0}},
        {"1,,3,4", {1, 0, 3, 4}},
        {"-4,+5", {-4, 5, 0, 0}},
        {"0x1F;017", {31, 15, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The slots start at zero, so a 0 in the wanted values means either a parsed zero or a
        // place that got no number.
        int32_t v[4] = {0, 0, 0, 0};
        ParseNumberList(c.text, v, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.want[i]) << c.text << " #" << i;
    }
    // A failed parse must leave the value alone and set end back to the start of the text; the
    // starting 7 would show an unwanted write.
    int32_t v = 7;
    const char* end = nullptr;
    const char* text = "x1";
    EXPECT_FALSE(ParseAutoNumber(text, &end, &v));
    EXPECT_EQ(v, 7);
    EXPECT_EQ(end, text);
}

// Each row lists just the keys it sets; the rest come from the defaults. ScanMode "ntsc" in lower
// case gives the same scan 2 and rate 25 as "PAL", and an aspect with a zero part, "4:0", becomes
// 1:1. A short SafeTitleArea ends in 0, not in the default 90.
TEST(VideoFormatSettings, KeysDefaultsAndOddValues) {
    using Keys = std::map<std::string, std::string>;
    struct Case {
        Keys keys;
        uint32_t board, scan, rate, width, height, ax, ay, safe[4], caps;
    } cases[] = {
        {{}, 2, 1, 30, 640, 480, 4, 3, {10, 10, 90, 90}, 0x30000003u},
        {{{"ScanMode", "ntsc"}}, 2, 2, 25, 640, 480, 4, 3, {10, 10, 90, 90}, 0x30000003u},
        {{{"ScanMode", "PAL"}, {"HorzResolution", "720"}, {"VertResolution", "576"}, {"BoardID", "3"}},
         3, 2, 25, 720, 576, 4, 3, {10, 10, 90, 90}, 0x300DB6C3u},
        {{{"ASPECT", "4:0"}, {"BoardID", "1"}}, 1, 1, 30, 640, 480, 1, 1, {10, 10, 90, 90}, 0x30000003u},
        {{{"ASPECT", "16:9"}, {"BoardID", "7"}, {"SafeTitleArea", "10,10,90"}}, 7, 1, 30, 640, 480, 16, 9,
         {10, 10, 90, 0}, 0u},
        {{{"SafeTitleArea", "0x10,010,90,90"}}, 2, 1, 30, 640, 480, 4, 3, {16, 8, 90, 90}, 0x30000003u},
    };
    for (const auto& c : cases) {
        VideoFormatRecord r;
        // Filling the record with 0xCC first makes a checked field that VideoFormatFromSettings
        // forgets to set show up as a wrong value, not as a lucky zero.
        std::memset(&r, 0xCC, sizeof r);
        // The section argument is ignored, and a missing key returns the caller's own fallback, so
        // the first row checks the defaults built into VideoFormatFromSettings.
        VideoFormatFromSettings(&r, [&](const char*, const char* key, const char* fallback) {
            auto it = c.keys.find(key);
            return it == c.keys.end() ? std::string(fallback) : it->second;
        });
        EXPECT_EQ(r.boardId, c.board);
        EXPECT_EQ(r.scanFlags, c.scan);
        EXPECT_EQ(r.frameRate, c.rate);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.aspectX, c.ax);
        EXPECT_EQ(r.aspectY, c.ay);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.safeTitle[i], c.safe[i]);
        EXPECT_EQ(r.boardCaps, c.caps);
        // The fixed words, and nothing of the run time in the record.
        EXPECT_EQ(r.headerSize, 24u);
        EXPECT_EQ(r.blockCount, 1u);
        EXPECT_EQ(r.block0Size, 88u);
        EXPECT_EQ(r.capsId, 0x2C0000F3u);
        EXPECT_EQ(r.settingsName, 0u);
        EXPECT_EQ(r.flags, 0u);
    }
}

// Each axis is worked out separately. A smaller picture is moved in on the frame, a larger one is
// cut equally at both sides: 800 by 240 on 640 by 480 gives sx = (800 - 640) / 2 = 80 and dy =
// (480 - 240) / 2 = 120. Odd differences round down, so width 1 lands at 639 / 2 = 319 and height
// 481 starts at source row 0.
TEST(FramePlacement, CentredAndCutToTheFrame) {
    struct Case {
        int32_t fw, fh, w, h;
        FramePlacement want;
    } cases[] = {
        {640, 480, 320, 240, {0, 0, 160, 120, 320, 240}},
        {640, 480, 640, 480, {0, 0, 0, 0, 640, 480}},
        {640, 480, 800, 600, {80, 60, 0, 0, 640, 480}},
        {640, 480, 800, 240, {80, 0, 0, 120, 640, 240}},
        {640, 480, 1, 481, {0, 0, 319, 0, 1, 480}},
    };
    for (const auto& c : cases) {
        FramePlacement p = CentreOnFrame(c.fw, c.fh, c.w, c.h);
        EXPECT_EQ(p.sx, c.want.sx);
        EXPECT_EQ(p.sy, c.want.sy);
        EXPECT_EQ(p.dx, c.want.dx);
        EXPECT_EQ(p.dy, c.want.dy);
        EXPECT_EQ(p.width, c.want.width);
        EXPECT_EQ(p.height, c.want.height);
    }
}

// Width sits in the low 16 bits and height in the next 16. The byte count is width * height * 4,
// and 65535 * 65535 * 4 = 17179344900 does not fit in 32 bits, so the product must be formed in
// 64.
TEST(ImageSizeWords, SixteenBitFieldsAndSixtyFourBitBytes) {
    uintptr_t s = ImageSizeWord(0xFFFF, 0xFFFF);
    EXPECT_EQ(ImageSizeWidth(s), 0xFFFFu);
    EXPECT_EQ(ImageSizeHeight(s), 0xFFFFu);
    EXPECT_EQ(ImageSizeBytes(s), 17179344900ull);
    EXPECT_EQ(ImageSizeWord(320, 240), uintptr_t(240) << 16 | 320);
    EXPECT_EQ(ImageSizeBytes(ImageSizeWord(0, 240)), 0u);
}
