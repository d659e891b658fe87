/*
 * Checks how font file bytes are read into faces, how 1-bit glyph bitmaps become run lengths, a
 * few character and advance rules, and lookups in a table of font families. The face tests load
 * installed fonts through readAll, pass the raw bytes to glw::ReadFaces, and then cut or alter
 * such bytes to see them refused. The run tests go the other way round as well: picture turns the
 * runs back into text, which is compared with the image that was drawn. The family tests build
 * their table in memory with twoFamilies and need no installed font.
 */
#include "font_families.h"
#include "glw_core.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "win32/font_file.h"
#endif

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> readAll(const std::string& path) {
#ifdef _WIN32
    // The library's own read: a test program beside this one that adds the same
    // font to its list can hold the file against other opens for a moment.
    std::vector<uint8_t> data;
    // Wine by default shows the host's root folder as drive Z:, so the Unix path works behind that
    // prefix. Clearing on failure gives callers the same sign as the other branch: an empty
    // vector.
    if (!glw::ReadFontFile("Z:" + path, data)) data.clear();
    return data;
#else
    std::ifstream f(path, std::ios::binary);
    // If the file did not open, the first iterator already equals the end one, so the result is
    // empty and callers have to check for that.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
#endif
}

const char* kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* kSerifItalic = "/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf";

TEST(GlwFaces, ReadsFamilyAndStyleOfRealFiles) {
    // A plain sans face is upright, regular, proportional and not condensed.
    struct Case { const char* path; const char* family; bool bold, italic, plainSans; } cases[] = {
        {kSansBold, "DejaVu Sans", true, false, false},
        {kSerifItalic, "Liberation Serif", false, true, false},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans", false, false, true},
        {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "Liberation Sans", false, false, true},
        {"/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf", "DejaVu Math TeX Gyre", false, false, false},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVu Sans Mono", false, false, false},
        {"/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf", "Liberation Sans Narrow", false,
         false, false},
        {"/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", "Liberation Serif", false, false, false},
    };
    for (auto& c : cases) {
        auto data = readAll(c.path);
        ASSERT_FALSE(data.empty()) << c.path;
        bool ok = false;
        auto faces = glw::ReadFaces(data.data(), data.size(), &ok);
        ASSERT_TRUE(ok) << c.path;
        // Fatal, because faces[0] is read below and would be out of range on an empty result.
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_EQ(faces[0].family, c.family);
        EXPECT_EQ(faces[0].bold, c.bold) << c.path;
        EXPECT_EQ(faces[0].italic, c.italic) << c.path;
        EXPECT_EQ(faces[0].plainSans, c.plainSans) << c.path;
    }
}

TEST(GlwFaces, DamagedFilesGiveNoFacesAndStayInside) {
    auto data = readAll(kSansBold);
    // The cuts below copy up to 4096 bytes from the start, so a shorter file would put their end
    // iterator out of range.
    ASSERT_GT(data.size(), 4096u);
    bool ok = true;
    // Cut short: the table directory points past the end.
    for (size_t n : {size_t(0), size_t(11), size_t(200), size_t(4096)}) {
        // Each cut is a vector of its own with n bytes, so a read past n leaves the allocation
        // instead of landing in the rest of the font.
        std::vector<uint8_t> cut(data.begin(), data.begin() + n);
        EXPECT_TRUE(glw::ReadFaces(cut.data(), cut.size(), &ok).empty()) << n;
        EXPECT_FALSE(ok);
    }
    // A table count far larger than the file.
    auto big = data;
    // Bytes 4 and 5 hold the big-endian table count, now 65535. At 16 bytes an entry the directory
    // alone would take 1048560 bytes.
    big[4] = 0xFF;
    big[5] = 0xFF;
    EXPECT_TRUE(glw::ReadFaces(big.data(), big.size(), &ok).empty());
    // A collection header whose face offsets lie outside.
    std::vector<uint8_t> ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2, 0x7F, 0, 0, 0, 0, 0, 0, 16};
    // The header claims two faces in 20 bytes. The first offset, 0x7F000000, is far outside; the
    // second, 16, is inside but leaves 4 bytes, too few for a face's 12-byte header.
    EXPECT_TRUE(glw::ReadFaces(ttc.data(), ttc.size(), &ok).empty());
    EXPECT_FALSE(ok);
    const char text[] = "not a font at all, just text";
    EXPECT_TRUE(glw::ReadFaces(reinterpret_cast<const uint8_t*>(text), sizeof text, &ok).empty());
}

// Rows of runs back to a picture of '#' and '.'.
std::vector<std::string> picture(const std::vector<uint16_t>& runs, int width, int rows) {
    std::vector<std::string> out;
    size_t i = 0;
    for (int y = 0; y < rows; ++y) {
        std::string row;
        // Colour starts again at background in each row, so a row beginning with ink needs an
        // empty first run: {0, 2, 7, 1} at width 10 gives "##.......#".
        bool fg = false;
        while (int(row.size()) < width) {
            EXPECT_LT(i, runs.size());
            // EXPECT_LT does not stop the function, so this return keeps the next line from
            // reading past the runs. The picture then comes back with rows missing.
            if (i >= runs.size()) return out;
            row.append(runs[i++], fg ? '#' : '.');
            fg = !fg;
        }
        // Rows have no end marker, only their sum, so a run that crosses into the next row shows
        // up here as a row that is too long.
        EXPECT_EQ(int(row.size()), width);
        out.push_back(row);
    }
    EXPECT_EQ(i, runs.size());
    return out;
}

TEST(GlwRuns, BitmapRowsBecomeRunsStartingWithBackground) {
    // 3 rows of width 10, each padded to 4 bytes.
    const uint8_t bits[] = {
        0xC0, 0x40, 0, 0,   // ##.......#   starts with ink
        0x00, 0x00, 0, 0,   // ..........   empty
        0x1F, 0xC0, 0, 0,   // ...#######   ends with ink
    };
    std::vector<uint16_t> runs;
    ASSERT_TRUE(glw::BitmapToRuns(bits, sizeof bits, 10, 3, runs));
    // The leftmost pixel is a byte's highest bit, so 0x40 in the second byte is column 9. Runs
    // stop at row ends: the empty row's 10 and the next row's 3 stay apart although both are
    // background.
    EXPECT_EQ(runs, (std::vector<uint16_t>{0, 2, 7, 1, 10, 3, 7}));
    auto pic = picture(runs, 10, 3);
    EXPECT_EQ(pic, (std::vector<std::string>{"##.......#", "..........", "...#######"}));
}

TEST(GlwRuns, RunsMatchThePixelsAcrossByteEdgesWithPaddingIgnored) {
    // Rows mixing whole bytes of one colour with changes at every bit
    // position; the padding past the width is set and must not be read.
    uint32_t seed = 12345;
    // The fixed seed and unsigned wraparound repeat the same noise on each run. Bits 16 and up are
    // used because the lowest bits of such a generator repeat after very few steps.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
    for (int width : {1, 7, 8, 9, 15, 16, 31, 32, 33, 63, 64, 65, 77, 129, 200, 451}) {
        const int rows = 12, stride = glw::BitmapStride(width);
        // The loop below clears background pixels inside the width only, so the padding stays ink
        // and would lengthen a row's runs if it were read.
        std::vector<uint8_t> bits(size_t(stride) * rows, 0xFF);
        std::vector<std::string> want;
        for (int y = 0; y < rows; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                // Stretches of blank, of ink and of noise, a few bytes each
                // or (odd rows) longer than 64 pixels.
                const int kind = (x / (y % 2 ? 150 : 24) + y) % 3;
                // In row 0, columns 0 to 23 are blank, 24 to 47 ink and 48 to 71 noise; in row 1,
                // columns 0 to 149 are ink and noise follows.
                const bool on = kind == 0 ? false : kind == 1 ? true : (next() & 1) != 0;
                uint8_t& byte = bits[size_t(y) * stride + size_t(x / 8)];
                // Column 10, for example, is bit 0x20 of the row's second byte.
                const uint8_t bit = uint8_t(0x80 >> (x % 8));
                byte = on ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
                row += on ? '#' : '.';
            }
            want.push_back(row);
        }
        std::vector<uint16_t> runs;
        ASSERT_TRUE(glw::BitmapToRuns(bits.data(), bits.size(), width, rows, runs));
        EXPECT_EQ(picture(runs, width, rows), want) << "width " << width;
        for (size_t i = 1; i < runs.size(); ++i)
            if (runs[i] == 0) {
                // Only a row's first run (background before ink) may be empty.
                size_t sum = 0, k = 0;
                while (k < i) sum += runs[k++];
                // The sum of the runs before i is the pixel position where run i starts; a
                // multiple of the width means the start of a row.
                EXPECT_EQ(sum % size_t(width), 0u) << "empty run inside a row, width " << width;
            }
    }
}

TEST(GlwRuns, ShortBitmapIsRefused) {
    const uint8_t bits[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint16_t> runs;
    EXPECT_FALSE(glw::BitmapToRuns(bits, sizeof bits, 33, 1, runs));  // needs 8 bytes
    // One byte would hold a row of 8 pixels, but rows are padded to 4 bytes, so two rows need 8.
    EXPECT_FALSE(glw::BitmapToRuns(bits, sizeof bits, 8, 2, runs));
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(glw::BitmapStride(1), 4);
    EXPECT_EQ(glw::BitmapStride(33), 8);
}

TEST(GlwChars, VerticalFormsBreaksAndAdvances) {
    EXPECT_EQ(glw::VerticalFormOf(0x3001), 0xFE11u);
    EXPECT_EQ(glw::VerticalFormOf(0xFF08), 0xFE35u);
    // Zero means that the character has no vertical form.
    EXPECT_EQ(glw::VerticalFormOf('A'), 0u);
    EXPECT_TRUE(glw::BreaksAnywhere(0x4E00));
    EXPECT_TRUE(glw::BreaksAnywhere(0x30A2));
    EXPECT_FALSE(glw::BreaksAnywhere('a'));
    EXPECT_FALSE(glw::BreaksAnywhere(0xE0));
    // The advance is the record times 96/25. A record of 100000 would give 384000 and is held at
    // 32767, the largest 16-bit signed value.
    EXPECT_EQ(glw::AdvanceForRecord(25), 96);
    EXPECT_EQ(glw::AdvanceForRecord(100), 384);
    EXPECT_EQ(glw::AdvanceForRecord(1), 4);  // 3.84 rounded
    EXPECT_EQ(glw::AdvanceForRecord(100000), 32767);
    EXPECT_TRUE(glw::NameEqualsNoCase("DejaVu Sans", "dejavu SANS"));
    EXPECT_FALSE(glw::NameEqualsNoCase("DejaVu Sans", "DejaVu Sans Mono"));
}

}  // namespace

namespace {

// The family table as the library and the host tests' stand-in both look it up.
struct ServedFamily : glw::FontFamily {
    // The extra member makes the elements larger than a plain FontFamily, so the lookups must step
    // through the table by the derived type's size.
    int faces = 0;
};

std::vector<ServedFamily> twoFamilies() {
    std::vector<ServedFamily> t(2);
    t[0].name = "DejaVu Sans";
    t[0].styles = GLW_STYLE_BOLD;
    t[0].code = 1;
    t[0].fileIndex = 3;
    t[0].ascent = 1900;
    t[0].descent = 480;
    t[1].name = "Wide Latin";
    t[1].kind = GLW_KIND_SYSTEM;
    t[1].code = 7;  // a system family's code is not the library's to hand out
    t[1].styles = GLW_STYLE_ITALIC | GLW_STYLE_BOLD;
    return t;
}

TEST(GlwFamilies, NamesAreFoundWhateverTheirCase) {
    const auto t = twoFamilies();
    const struct {
        const char* name;
        int index;
        int32_t styles;
        const char* shown;
    } cases[] = {
        {"DejaVu Sans", 0, GLW_STYLE_BOLD, "DejaVu Sans"},
        {"dejavu SANS", 0, GLW_STYLE_BOLD, "DejaVu Sans"},
        {"WIDE LATIN", 1, GLW_STYLE_ITALIC | GLW_STYLE_BOLD, "Wide Latin"},
        {"DejaVu", -1, 0, "DejaVu"},
        {"", -1, 0, ""},
        {nullptr, -1, 0, ""},
    };
    for (const auto& c : cases) {
        // Building a std::string from a null pointer is undefined, so the null case gets a label
        // of its own.
        const std::string label = c.name ? c.name : "(null)";
        EXPECT_EQ(glw::FindFamily(t, c.name), c.index) << label;
        EXPECT_EQ(glw::FamilyStyles(t, c.name), c.styles) << label;
        char buffer[128];
        // With no zero byte left in the buffer, the string comparison holds only if the call wrote
        // the terminator, even for an empty name.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(glw::FamilyDisplayName(t, c.name, buffer), buffer);
        EXPECT_STREQ(buffer, c.shown) << label;
    }
    EXPECT_EQ(glw::FamilyDisplayName(t, "DejaVu Sans", nullptr), nullptr);
}

TEST(GlwFamilies, TheListDescribesEachFamilyAndCutsLongNames) {
    auto t = twoFamilies();
    t[1].name = std::string(120, 'n');  // longer than a descriptor holds
    // A null array asks for the count alone, so a caller can size its array first.
    EXPECT_EQ(glw::FillFontList(t, nullptr), 2);
    GlwFontDescriptor d[2];
    // The nonzero fill shows that fields expected to be 0, the reserved bytes among them, are
    // really written.
    std::memset(d, 0xAB, sizeof d);
    ASSERT_EQ(glw::FillFontList(t, d), 2);
    EXPECT_STREQ(d[0].name, "DejaVu Sans");
    EXPECT_EQ(d[0].fileIndex, 3);
    EXPECT_EQ(d[0].code, 1);
    EXPECT_EQ(d[0].styles, GLW_STYLE_BOLD);
    EXPECT_EQ(d[0].ascent, 1900);
    EXPECT_EQ(d[0].descent, 480);
    EXPECT_EQ(d[0].kind, GLW_KIND_LIBRARY);
    // The 120 letters are cut to 113, followed by a terminator.
    EXPECT_EQ(std::strlen(d[1].name), 113u);
    EXPECT_EQ(d[1].fileIndex, 0xFFFF);
    // The table holds code 7 for this family, but a system family is listed with code 0.
    EXPECT_EQ(d[1].code, 0);
    EXPECT_EQ(d[1].kind, GLW_KIND_SYSTEM);
    for (uint8_t b : d[1].reserved) EXPECT_EQ(b, 0);
}

}  // namespace
