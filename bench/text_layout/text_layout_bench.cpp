// Lays out a page of 10 lines of 40 characters in DejaVu Sans Bold at 72
// pixels on a 1920 x 1080 page and prints microseconds per line for:
//   cold   widths dirty: the character widths measured, then placements and bounds
//   warm   widths measured: placements and bounds only
//   raw    the font library's metrics call (ordinal 10) for the same characters
// and beside them what a program laying out its own text uses for the same
// lines: GetTextExtentExPoint of each line (its extent and every character's
// position) under Windows, and elsewhere FreeType's layout loop over
// DejaVuSans-Bold.ttf at 72 pixels (character index, kerning, glyph load,
// advance and bounding box per character).
#ifdef _WIN32
#include <windows.h>
#elif defined(HAVE_FREETYPE)
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "default_page.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text_model.h"
#include "font_table.h"
#include "td_fonts.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLines = 10, kChars = 40, kRounds = 200;
// Exactly kChars characters before the terminator, so indexes taken modulo kChars reach all of the
// text and never the terminating zero.
const char kText[] = "The quick brown fox jumps over a lazy do";

double since(Clock::time_point t) { return std::chrono::duration<double, std::micro>(Clock::now() - t).count(); }

// The characters of line k.
void lineText(int k, char* out) {
    for (int i = 0; i < kChars; ++i) out[i] = kText[(i + k) % kChars];
}

// An outside library laying out the same lines; place() returns a checksum of
// every line's extent, or -1 when it has no font.
#ifdef _WIN32
class Reference {
public:
    Reference() {
        dc_ = CreateCompatibleDC(nullptr);
        // A negative height asks GDI for a character height of 72 pixels, without the internal
        // leading that a positive cell height would include.
        font_ = CreateFontA(-72, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS,
                            ANTIALIASED_QUALITY, DEFAULT_PITCH, "DejaVu Sans");
        old_ = SelectObject(dc_, font_);
        // GDI may substitute another font when the named one is absent; this reads back the face
        // really selected, which is printed beside the figures.
        GetTextFaceA(dc_, sizeof face_, face_);
    }
    ~Reference() {
        // The font must be deselected before it is deleted, so the original object goes back into
        // the context first.
        SelectObject(dc_, old_);
        DeleteObject(font_);
        DeleteDC(dc_);
    }
    const char* name() const { return "GetTextExtentExPoint"; }
    const char* face() const { return face_; }
    long place() {
        long sum = 0;
        char text[kChars];
        int dx[kChars];
        for (int k = 0; k < kLines; ++k) {
            lineText(k, text);
            SIZE size{};
            // With a null fit pointer the maximum extent of 0 is ignored, and dx receives the
            // running extent of all 40 characters.
            if (!GetTextExtentExPointA(dc_, text, kChars, 0, nullptr, dx, &size)) return -1;
            sum += size.cx + dx[kChars / 2];
        }
        return sum;
    }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
    char face_[LF_FACESIZE] = "";
};
#elif defined(HAVE_FREETYPE)
class Reference {
public:
    Reference() {
        // The size is set only once library and face are both open. After a failure face_ stays
        // null and place() returns -1.
        if (FT_Init_FreeType(&lib_) == 0 &&
            FT_New_Face(lib_, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, &face_) == 0)
            FT_Set_Pixel_Sizes(face_, 0, 72);
    }
    ~Reference() {
        // The face belongs to the library, so it is released first.
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    const char* name() const { return "FreeType layout loop"; }
    const char* face() const { return face_ ? face_->family_name : "(none)"; }
    long place() {
        if (!face_) return -1;
        long sum = 0;
        char text[kChars];
        FT_Pos pos[kChars];
        for (int k = 0; k < kLines; ++k) {
            lineText(k, text);
            // Positions are in 26.6 fixed point, 64 units to the pixel. left and right start at 0,
            // so the box always includes the line's origin.
            FT_Pos pen = 0, left = 0, right = 0;
            FT_UInt previous = 0;
            for (int i = 0; i < kChars; ++i) {
                // The cast through uint8_t keeps a character above 127 from turning into a huge
                // code where char is signed.
                const FT_UInt glyph = FT_Get_Char_Index(face_, FT_ULong(uint8_t(text[i])));
                // Glyph 0 is the missing glyph and also marks the start of a line, so neither case
                // asks for a kerning pair.
                if (FT_HAS_KERNING(face_) && previous && glyph) {
                    FT_Vector d;
                    FT_Get_Kerning(face_, previous, glyph, FT_KERNING_DEFAULT, &d);
                    pen += d.x;
                }
                if (FT_Load_Glyph(face_, glyph, FT_LOAD_DEFAULT) != 0) return -1;
                const FT_Glyph_Metrics& m = face_->glyph->metrics;
                // Stored after kerning but before the advance, so this is where the character
                // itself starts.
                pos[i] = pen;
                left = std::min(left, pen + m.horiBearingX);
                right = std::max(right, pen + m.horiBearingX + m.width);
                pen += face_->glyph->advance.x;
                previous = glyph;
            }
            // The shift turns 26.6 into whole pixels, 4608 becoming 72. Adding one stored position
            // makes the checksum depend on the positions as well as the extent.
            sum += long((right - left) >> 6) + long(pos[kChars / 2] >> 6);
        }
        return sum;
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};
#endif

}  // namespace

int main() {
    ConfigSetDefaults(1);
    // This object has to stay alive for the whole of main, since the fonts it provides are used
    // until the library is closed.
    td_test::InstalledFonts fonts;
    if (!fonts) {
        std::printf("text_layout: no font library\n");
        return 1;
    }
    if (FontLibraryOpen(nullptr, nullptr, 1) != 1) {
        std::printf("text_layout: the font library could not be opened\n");
        return 1;
    }
    // An index into the font table, not a font code; the code is read from that entry when the
    // lines are set up.
    int sans = -1;
    for (int i = 0; i < CgFontTableCount(); ++i)
        if (std::strcmp(CgFontTable()[i].name, "DejaVu Sans") == 0) sans = i;
    if (sans < 0) {
        std::printf("text_layout: DejaVu Sans is not in the font folder\n");
        return 1;
    }
    auto page = std::make_unique<LAYOUT_REC>();
    auto work = std::make_unique<LayoutWorkBlock>();
    LAYOUT_REC* p = page.get();
    // The page refers to the work block until it is detached at the end, so the block must live at
    // least that long.
    LayoutSetWorkBlock(p, work.get());
    LayoutResetToDefault(p, 0, 1);
    p->pXPIXELS = 1920;
    p->pYLINES = 1080;
    std::vector<TE_RECORD*> lines;
    TE_RECORD* te = LayoutGetCurrentTE(p);
    for (int k = 0; k < kLines; ++k) {
        if (k) {
            te = LayoutNewTEAfter(p, te, -1);
            LayoutInitTEChars(p, te);
        }
        LayoutSetCurTE(p, te);
        te->txFont = int16_t(CgFontTable()[sans].code);
        te->txHeight = te->txWidth = 72;
        te->txFlags |= TX_HQBOLD;
        // Baselines run from 100 to 964 in steps of 96, so all ten lie inside the 1080 lines of
        // the page.
        te->txBase = int16_t(100 + 96 * k);
        // The same rotation as lineText(), so the engine and the outside reference lay out
        // identical characters.
        for (int i = 0; i < kChars; ++i) LayoutInsertChar(p, i, uint8_t(kText[(i + k) % kChars]), 0, 0, 0);
        lines.push_back(te);
    }
    std::vector<GlyphPlacement> entries(GLYPH_PLACEMENT_MAX);
    auto layOut = [&](bool dirty) {
        for (TE_RECORD* line : lines) {
            // The width and layout calls take only the page and work on its current element, so
            // each line is made current first.
            LayoutSetCurTE(p, line);
            // Setting the flag forces the widths to be measured again. A warm pass leaves it alone
            // and therefore has to follow a cold one.
            if (dirty) line->txFlags |= TX_DIRTY;
            LayoutUpdateCharWidths(p);
            TEBuildLineLayout(p, entries.data(), GLYPH_PLACEMENT_MAX, nullptr, 0);
            EngineRect r;
            LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
        }
    };
    auto raw = [&] {
        LayoutSetCurTE(p, lines[0]);
        TESelectFont(p, lines[0]);
        const uint32_t font = FontHandleFromSlot(work->fontHandle);
        FontGlyphMetrics g;
        int sum = 0;
        for (TE_RECORD* line : lines)
            for (int i = 0; i < kChars; ++i) {
                FontLibGetGlyphMetrics(font, TEGetCharAt(p, line, i), &g);
                sum += g.advance;
            }
        return sum;
    };
#if defined(_WIN32) || defined(HAVE_FREETYPE)
    Reference outside;
    // An untimed first call, so that one-time costs in the outside library stay out of the
    // measured rounds.
    outside.place();
#endif
    layOut(true);  // the font opened and its glyph cache filled once
    raw();
    double cold = 0, warm = 0, metrics = 0, reference = 0;
    long referenceCheck = 0;
    int check = 0;
    // The measurements alternate within each round, so a slow spell of the machine is spread over
    // them and does not fall on one. Cold comes before warm because it leaves the widths measured.
    for (int r = 0; r < kRounds; ++r) {
        auto t = Clock::now();
        layOut(true);
        cold += since(t);
        t = Clock::now();
        layOut(false);
        warm += since(t);
        t = Clock::now();
        check += raw();
        metrics += since(t);
#if defined(_WIN32) || defined(HAVE_FREETYPE)
        t = Clock::now();
        // A failed call adds -1 each round, so without a font the total ends at -200; the sign is
        // tested before the reference is printed.
        referenceCheck += outside.place();
        reference += since(t);
#endif
    }
    // The totals cover 200 * 10 = 2000 lines: 100,000 us in all would print as 50 us per line.
    const double perLine = 1.0 / (kRounds * kLines);
    EngineRect r;
    // The rounds leave the last line current, so the first is selected again before its bounds are
    // read.
    LayoutSetCurTE(p, lines[0]);
    LayoutGetTEBounds(p, &r, 0, nullptr);
    std::printf("text_layout: %d lines of %d characters, DejaVu Sans Bold at 72 pixels, %d rounds\n", kLines, kChars,
                kRounds);
    std::printf("  first line: %d..%d x %d..%d (checksum %d)\n", r.left, r.right, r.top, r.bottom, check);
    std::printf("  cold (widths measured, placements, bounds): %8.2f us per line\n", cold * perLine);
    std::printf("  warm (placements, bounds):                  %8.2f us per line, %8.2f us per page\n",
                warm * perLine, warm * perLine * kLines);
    std::printf("  raw metrics calls (ordinal 10):             %8.2f us per line\n", metrics * perLine);
    // Both totals cover the same number of lines, so their ratio needs no scaling.
    std::printf("  cold / raw: %.2f (aim 1.5 or less); warm page under 1 ms: %s\n", cold / metrics,
                warm * perLine * kLines < 1000 ? "yes" : "no");
#if defined(_WIN32) || defined(HAVE_FREETYPE)
    if (referenceCheck >= 0) {
        // The padding shrinks as the two names grow. It is held at 1 or more because printf takes
        // a negative width as left alignment in a field of that size: names of 20 and 11
        // characters would give -7.
        std::printf("  %s (%s):%*s%8.2f us per line (checksum %ld)\n", outside.name(), outside.face(),
                    std::max(1, 24 - int(std::strlen(outside.name()) + std::strlen(outside.face()))), "",
                    reference * perLine, referenceCheck);
        std::printf("  ratio to %s: cold %.2f, warm %.2f\n", outside.name(), cold / reference, warm / reference);
    } else {
        std::printf("  %s: no font, no reference\n", outside.name());
    }
#else
    std::printf("  (no outside reference in this build: FreeType missing)\n");
#endif
    // Teardown runs from user to provider: the font selection is released while the work block and
    // library still exist, then the page lets go of the block, and the library and font table
    // close last.
    FontReleaseSelection(work.get());
    LayoutSetWorkBlock(p, nullptr);
    FontLibraryClose();
    FontTableFree();
    return 0;
}
