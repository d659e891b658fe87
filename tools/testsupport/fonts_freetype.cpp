// The font library's table over FreeType, for the host: the TrueType files of
// a folder (default the installed TrueType folder) as families, fonts opened at
// a size code (the cell, ascent + descent, is size-code pixels high), hinted
// 1-bit rasters as run-length rows from the cell's top, advances x 96 / 25, and
// native outlines (polygon headers, line and quadratic spline records, 16.16
// fixed, y up) in design units. A style the family has no face for is served
// by its nearest face, not synthesised.
#include "td_fonts.h"

#include "font_families.h"
#include "glw_core.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <strings.h>

namespace td_test {
namespace {

// The engine's list entry and the library's are one record.
static_assert(sizeof(FontDescriptor) == sizeof(GlwFontDescriptor) &&
              offsetof(FontDescriptor, library) == offsetof(GlwFontDescriptor, fileIndex) &&
              offsetof(FontDescriptor, code) == offsetof(GlwFontDescriptor, code) &&
              offsetof(FontDescriptor, metric1) == offsetof(GlwFontDescriptor, ascent) &&
              offsetof(FontDescriptor, kind) == offsetof(GlwFontDescriptor, kind));

// Larger size codes are cut to this in openFont, and buildFamilies measures every family at it.
constexpr int kMaxSize = 2048;
// The high half of a library handle. openLibrary puts a running serial in the low half, so the
// handle of a closed library does not match the next one opened.
constexpr uint32_t kLibraryTag = 0x46540000u;
constexpr uint32_t kPolygonType = 24;
constexpr uint16_t kPrimLine = 1, kPrimQSpline = 2;

struct Face {
    std::string path;
    int index = 0;
    bool bold = false, italic = false;
};

// The product's family record, with the faces that serve its styles.
struct Family : glw::FontFamily {
    std::vector<Face> faces;
};

// A glyph kept for the life of its font. rec.runs points into runs, so the two must stay together;
// the map holds entries by pointer, which keeps the addresses getGlyph hands out valid until the
// font closes.
struct Cached {
    FontGlyphMetrics rec{};
    std::vector<uint16_t> runs;
};

// An opened font. It has no destructor, so the face must be given to FT_Done_Face before the entry
// is erased. ascent and descent are pixels at ppem.
struct Font {
    size_t family = 0;
    int sizeCode = 0;
    int32_t style = 0;
    FT_Face face = nullptr;
    int ppem = 0;
    int ascent = 0, descent = 0;
    // Keyed by the caller's code before toUnicode, so 0x80 and 0x20AC have separate entries for
    // the same character.
    std::map<uint32_t, std::unique_ptr<Cached>> glyphs;
};

struct Library {
    uint32_t handle = 0;
    // openLibrary calls not yet matched by closeLibrary; the library goes when it reaches 0.
    int opens = 0;
    FT_Library ft = nullptr;
    std::vector<Family> families;
    std::map<uint32_t, std::unique_ptr<Font>> fonts;
    uint32_t nextFont = 1;
};

// Guards the library and its fonts. Loading a glyph overwrites the face's single glyph slot, so
// even plain queries need the lock.
std::recursive_mutex g_lock;
std::unique_ptr<Library> g_lib;
uint32_t g_serial = 0;

// A stale or foreign handle gives null, as does a closed library.
Library* lib(uint32_t handle) { return g_lib && g_lib->handle == handle ? g_lib.get() : nullptr; }

// Looks in the one open library without checking a library handle; callers that are given one
// check it through lib first.
Font* font(uint32_t handle) {
    if (!g_lib) return nullptr;
    auto it = g_lib->fonts.find(handle);
    return it == g_lib->fonts.end() ? nullptr : it->second.get();
}

int findFamily(const Library& l, const char* name) { return glw::FindFamily(l.families, name); }

// Byte codes are characters of the Western code page, as the library takes them.
uint32_t toUnicode(uint32_t code) {
    // Unassigned codes such as 0x81 map to themselves. Codes outside 0x80 to 0x9F pass unchanged,
    // so larger ones are taken as Unicode already.
    static const uint16_t k80[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    return code >= 0x80 && code <= 0x9F ? k80[code - 0x80] : code;
}

uint32_t upperOf(uint32_t c) {
    // In these Latin, Greek and Cyrillic ranges the capital lies 0x20 lower. 0xF7 is the division
    // sign and 0x3C2 the final sigma, which have no capital there.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149) {
        // Capitals and small letters alternate here. Mostly the small one is odd (0x101 gives
        // 0x100), but in these two stretches it is even (0x13A gives 0x139).
        bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddLower ? (c & 1) == 0 : (c & 1) == 1) return c - 1;
    }
    return c;
}

long scaled(long designUnits, int ppem, int em) {
    long v = designUnits * ppem;
    return (v >= 0 ? v + em / 2 : v - em / 2) / em;
}

// The pixels per em that make a cell of sizeCode pixels: the cell is the
// font's Windows ascent + descent.
int ppemFor(FT_Face f, int sizeCode) {
    // Falls back to the face's own ascender and descender when the OS/2 table is missing or its
    // Windows values add up to 0. With em 2048, a cell of 2400 units and size code 20 the result
    // is (40960 + 1200) / 2400 = 17. A cell that is not positive gives 0, which openFace refuses.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    long cell = os2 && os2->usWinAscent + os2->usWinDescent ? long(os2->usWinAscent) + os2->usWinDescent
                                                             : long(f->ascender) - f->descender;
    if (cell <= 0) return 0;
    return int((long(f->units_per_EM) * sizeCode + cell / 2) / cell);
}

void cellMetrics(FT_Face f, int ppem, int& ascent, int& descent) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // Descent counts downwards as a positive number, so the fallback negates the face's descender.
    // The two are rounded separately, and their sum can differ from the size code by a pixel.
    long a = os2 && os2->usWinAscent + os2->usWinDescent ? os2->usWinAscent : f->ascender;
    long d = os2 && os2->usWinAscent + os2->usWinDescent ? os2->usWinDescent : -f->descender;
    ascent = int(scaled(a, ppem, f->units_per_EM));
    descent = int(scaled(d, ppem, f->units_per_EM));
}

// The face that serves a style: the exact one, else one with the same
// boldness, else the first.
const Face& faceFor(const Family& fam, int32_t style) {
    // Bit 1 of the style is italic and bit 2 bold. Style 3 in a family with only regular and bold
    // faces gets the bold one. The family must have a face, which buildFamilies ensures by adding
    // one to each family it creates.
    bool bold = style & 2, italic = style & 1;
    for (auto& f : fam.faces)
        if (f.bold == bold && f.italic == italic) return f;
    for (auto& f : fam.faces)
        if (f.bold == bold) return f;
    return fam.faces.front();
}

// The caller owns the returned face and must release it with FT_Done_Face. g_lib must already be
// set, since its FreeType instance is used here.
FT_Face openFace(const Face& face, int sizeCode, int& ppem) {
    FT_Face f = nullptr;
    if (FT_New_Face(g_lib->ft, face.path.c_str(), face.index, &f)) return nullptr;
    ppem = ppemFor(f, sizeCode);
    if (ppem < 1 || FT_Set_Pixel_Sizes(f, 0, FT_UInt(ppem))) {
        FT_Done_Face(f);
        return nullptr;
    }
    return f;
}

bool readFile(const std::string& path, std::vector<uint8_t>& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file or one above 64 MiB counts as unreadable.
    return !data.empty() && data.size() <= (64u << 20);
}

bool isFontFile(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    return glw::NameEqualsNoCase(e, ".ttf") || glw::NameEqualsNoCase(e, ".ttc");
}

void buildFamilies(Library& l, const std::vector<std::string>& paths) {
    // Files that cannot be read or parsed are skipped, but fi still counts them, so fileIndex is a
    // place in the sorted path list.
    for (size_t fi = 0; fi < paths.size(); ++fi) {
        std::vector<uint8_t> data;
        bool ok = false;
        if (!readFile(paths[fi], data)) continue;
        auto faces = glw::ReadFaces(data.data(), data.size(), &ok);
        if (!ok) continue;
        // A collection's faces that carry no outlines are left out by the reader:
        // its index of a face is its place among those read.
        for (size_t k = 0; k < faces.size(); ++k) {
            const glw::FaceInfo& info = faces[k];
            // Names are cut before the lookup, so families that agree in their first 113
            // characters become one.
            std::string name = info.family.substr(0, 113);
            int i = findFamily(l, name.c_str());
            if (i < 0) {
                Family f;
                f.name = name;
                f.fileIndex = uint16_t(fi);
                l.families.push_back(f);
                i = int(l.families.size() - 1);
            }
            // Taken only after push_back, which may move the families in memory.
            Family& f = l.families[size_t(i)];
            // A weight of 600 or more counts as bold even when the face is not marked so.
            Face face{paths[fi], int(k), info.bold || info.weight >= 600, info.italic};
            if (face.italic) f.styles |= 1;
            if (face.bold) f.styles |= 2;
            f.faces.push_back(face);
        }
    }
    // Sorting comes before the numbering below, as a family's code is its place in name order plus
    // 1. Fonts keep an index into this list, so it must not be reordered once fonts are open.
    std::stable_sort(l.families.begin(), l.families.end(), [](const Family& a, const Family& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    for (size_t i = 0; i < l.families.size(); ++i) {
        Family& f = l.families[i];
        f.code = uint16_t(i + 1);
        int ppem = 0, a = 0, d = 0;
        // Measured on the face that serves the regular style; if it cannot be opened, both values
        // stay 0.
        if (FT_Face face = openFace(faceFor(f, 0), kMaxSize, ppem)) {
            cellMetrics(face, ppem, a, d);
            FT_Done_Face(face);
        }
        f.ascent = int16_t(a);
        f.descent = int16_t(d);
    }
}

void closeLibrary(Library& l) {
    // Faces go before the FreeType instance, because FT_Done_FreeType destroys those still open
    // and their pointers would dangle.
    for (auto& kv : l.fonts) FT_Done_Face(kv.second->face);
    l.fonts.clear();
    if (l.ft) FT_Done_FreeType(l.ft);
    l.ft = nullptr;
}

// Index 0, the font's missing-glyph shape, comes back for a character it lacks, so such a code is
// still measured and drawn.
FT_UInt glyphIndex(const Font& f, uint32_t code) { return FT_Get_Char_Index(f.face, toUnicode(code)); }

// Metrics of a hinted glyph; false when the font cannot load it.
bool measure(Font& f, uint32_t code, FontGlyphMetrics& g, bool& ink) {
    std::memset(&g, 0, sizeof g);
    g.code = code;
    // Hinting for 1-bit output gives the same outline that rasterise renders; embedded bitmaps are
    // passed over so that an outline is loaded.
    if (FT_Load_Glyph(f.face, glyphIndex(f, code), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO))
        return false;
    FT_GlyphSlot s = f.face->glyph;
    // FreeType's advance is in 64ths of a pixel: 672, or 10.5 pixels, becomes (672 + 32) >> 6 = 11
    // before the conversion for the record.
    g.advance = glw::AdvanceForRecord(int((s->advance.x + 32) >> 6));
    ink = s->format == FT_GLYPH_FORMAT_OUTLINE && s->outline.n_points > 0;
    if (ink) {
        FT_BBox box;
        FT_Outline_Get_CBox(&s->outline, &box);
        // Rounded outwards to whole pixels: xMin -10 gives left -1 and xMax 70 gives right 2, a
        // width of 3.
        long left = box.xMin >> 6, right = (box.xMax + 63) >> 6, top = (box.yMax + 63) >> 6,
             bottom = box.yMin >> 6;
        g.leftBearing = int16_t(left);
        // Rows count down from the cell's top. With ascent 16, top 12 and bottom -3, lower is 4
        // and upper 19, the row after the last one inked.
        g.lower = int16_t(f.ascent - top);
        g.upper = int16_t(g.lower + (top - bottom));
        g.width = int16_t(right - left);
    }
    return true;
}

// The rendered 1-bit bitmap of the loaded glyph as run rows.
bool rasterise(Font& f, Cached& c) {
    // Works on whatever glyph the face's slot holds, so it must directly follow measure for the
    // same code.
    FT_GlyphSlot s = f.face->glyph;
    if (FT_Render_Glyph(s, FT_RENDER_MODE_MONO)) return false;
    const FT_Bitmap& b = s->bitmap;
    int w = int(b.width), h = int(b.rows);
    if (w < 1 || h < 1) return false;
    int stride = glw::BitmapStride(w);
    std::vector<uint8_t> bits(size_t(stride) * size_t(h));
    for (int y = 0; y < h; ++y) {
        // With a negative pitch the rows lie bottom first, so they are read from the far end. Rows
        // are copied one by one because the two strides may differ.
        const uint8_t* row = b.pitch >= 0 ? b.buffer + size_t(y) * size_t(b.pitch)
                                          : b.buffer + size_t(h - 1 - y) * size_t(-b.pitch);
        std::memcpy(&bits[size_t(y) * size_t(stride)], row, size_t((w + 7) / 8));
    }
    if (!glw::BitmapToRuns(bits.data(), bits.size(), w, h, c.runs)) return false;
    // The bitmap's own box replaces the one measure took from the outline, so that the record
    // matches the rows in runs.
    c.rec.lower = int16_t(f.ascent - s->bitmap_top);
    c.rec.upper = int16_t(c.rec.lower + h);
    c.rec.width = int16_t(w);
    c.rec.leftBearing = int16_t(s->bitmap_left);
    c.rec.flags = 1;
    return true;
}

#pragma pack(push, 1)
struct Metrics {  // the native outline service's glyph metrics (20 bytes)
    uint32_t blackBoxX, blackBoxY;
    int32_t originX, originY;
    int16_t cellIncX, cellIncY;
};
#pragma pack(pop)
static_assert(sizeof(Metrics) == 20);

struct Matrix {
    double xx = 1, xy = 0, yx = 0, yy = 1;  // x' = xx x + xy y, y' = yx x + yy y
};

// The four 16.16 entries (m11, m12, m21, m22) of the caller's matrix.
Matrix readMatrix(const void* m) {
    Matrix r;
    if (!m) return r;
    int32_t v[4];
    std::memcpy(v, m, sizeof v);
    r.xx = v[0] / 65536.0;
    // The caller's second entry carries x into y' and the third carries y into x', so yx is read
    // before xy. An entry of 0x8000 is 0.5.
    r.yx = v[1] / 65536.0;
    r.xy = v[2] / 65536.0;
    r.yy = v[3] / 65536.0;
    return r;
}

// Native records of a design-unit outline. Each contour starts at an on-curve
// point (the middle of its first two off-curve points when it has none), runs
// of on-curve points become line records, and runs of off-curve points become
// spline records ending at the on-curve point after them (the contour's start
// for the last).
void nativeRecords(const FT_Outline& o, const Matrix& m, std::vector<uint8_t>& out) {
    // Appends one transformed point as 8 bytes, x then y; 1.5 is stored as 98304.
    auto fixed = [&](double x, double y) {
        int32_t p[2] = {int32_t(std::lround((m.xx * x + m.xy * y) * 65536.0)),
                        int32_t(std::lround((m.yx * x + m.yy * y) * 65536.0))};
        out.insert(out.end(), reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + 8);
    };
    // Patches by offset, since out may move in memory whenever it grows.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
    int first = 0;
    for (int c = 0; c < o.n_contours; ++c) {
        int last = o.contours[c], n = last - first + 1;
        // Fewer than two points enclose nothing. first must still advance, or the next contour
        // would begin at the wrong point.
        if (n < 2) {
            first = last + 1;
            continue;
        }
        auto on = [&](int i) { return (FT_CURVE_TAG(o.tags[first + (i % n)]) == FT_CURVE_TAG_ON); };
        // The index wraps at n, so the walk can begin at any point of the contour.
        auto pt = [&](int i) { return o.points[first + (i % n)]; };
        int start = -1;
        for (int i = 0; i < n && start < 0; ++i)
            if (on(i)) start = i;
        // Only the type is known yet. The size in front is filled in once the contour's records
        // are written.
        size_t header = out.size();
        out.resize(out.size() + 8);
        put32(header + 4, kPolygonType);
        double sx, sy;
        if (start >= 0) {
            sx = pt(start).x, sy = pt(start).y;
        } else {  // all off-curve: start between the first two
            start = 0;
            sx = (pt(0).x + pt(1).x) / 2.0, sy = (pt(0).y + pt(1).y) / 2.0;
        }
        fixed(sx, sy);
        // True only when the search found no on-curve point, since start is otherwise such a
        // point.
        bool allOff = !on(start);
        // The contour closes by itself: a last line back to the start is not written.
        for (int i = 1; i < n;) {
            size_t record = out.size();
            out.resize(out.size() + 4);
            uint16_t count = 0;
            if (on(start + i)) {
                put16(record, kPrimLine);
                for (; i < n && on(start + i); ++i, ++count) fixed(pt(start + i).x, pt(start + i).y);
            } else {
                put16(record, kPrimQSpline);
                // For points on, off, on, off the first record holds control point 1 and end point
                // 2; the second holds control point 3 and the start. Both have count 2.
                for (; i < n && !on(start + i); ++i, ++count) fixed(pt(start + i).x, pt(start + i).y);
                // With four off-curve points the run is 1, 2, 3, then 0, and ends at the computed
                // start: count 5.
                if (allOff) {
                    fixed(pt(start).x, pt(start).y);  // the first point is the run's last control point
                    ++count;
                }
                if (i < n) {
                    fixed(pt(start + i).x, pt(start + i).y);
                    ++i;
                } else {
                    fixed(sx, sy);
                }
                ++count;
            }
            put16(record + 2, count);
        }
        // The size covers the header, the start point and all records: a contour of four on-curve
        // points takes 16 + 4 + 3 x 8 = 44 bytes.
        put32(header, uint32_t(out.size() - header));
        first = last + 1;
    }
}

}  // namespace

namespace freetype {

uint32_t openLibrary(void*, const char* fontFile, int32_t, int32_t) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    // While a library is open, another call ignores its font path and only adds to the count.
    if (g_lib) {
        ++g_lib->opens;
        return g_lib->handle;
    }
    std::filesystem::path where = fontFile && fontFile[0] ? fontFile : "/usr/share/fonts/truetype";
    std::vector<std::string> paths;
    std::error_code ec;
    if (std::filesystem::is_directory(where, ec)) {
        for (auto it = std::filesystem::recursive_directory_iterator(
                 where, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && isFontFile(it->path())) paths.push_back(it->path().string());
    } else if (std::filesystem::is_regular_file(where, ec)) {
        paths.push_back(where.string());
    }
    // Directory order varies, so sorting keeps file indexes and the choice among equal faces
    // stable.
    std::sort(paths.begin(), paths.end());
    auto l = std::make_unique<Library>();
    if (paths.empty() || FT_Init_FreeType(&l->ft)) return 0;
    // Set before buildFamilies runs, because openFace takes the FreeType instance from g_lib.
    g_lib = std::move(l);
    buildFamilies(*g_lib, paths);
    if (g_lib->families.empty()) {
        closeLibrary(*g_lib);
        g_lib.reset();
        return 0;
    }
    // The tag keeps the handle from being 0, which means failure.
    g_lib->handle = kLibraryTag | (++g_serial & 0xFFFF);
    g_lib->opens = 1;
    return g_lib->handle;
}

int32_t closeLibrary(uint32_t library) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Library* l = lib(library);
    if (!l) return -1;
    // Earlier closes only lower the count; the last one also releases fonts left open.
    if (--l->opens > 0) return 0;
    td_test::closeLibrary(*l);
    g_lib.reset();
    return 0;
}

int32_t getVersion(int32_t, int32_t, int32_t which, void* out) {
    // Any other selector, or no place for the answer, gives 0.
    if (which != 9 || !out) return 0;
    const uint16_t v[4] = {2, 0, 1, 0};
    std::memcpy(out, v, sizeof v);
    return v[0];
}

int32_t getFontList(FontDescriptor* out) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    // The cast relies on the two descriptor records having the same layout, which the
    // static_assert above checks in part.
    return g_lib ? glw::FillFontList(g_lib->families, reinterpret_cast<GlwFontDescriptor*>(out)) : 0;
}

int32_t getFontStyles(const char* name) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    return g_lib ? glw::FamilyStyles(g_lib->families, name) : 0;
}

char* getDisplayName(const char* name, int32_t, char* buffer) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    static const std::vector<Family> kNone;
    return glw::FamilyDisplayName(g_lib ? g_lib->families : kNone, name, buffer);
}

uint32_t openFont(uint32_t library, const char* name, int32_t sizeCode, int32_t style) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Library* l = lib(library);
    // A wrong library handle, a size code below 1 and an unknown family all end as -1 and so as
    // handle 0.
    int fi = l && sizeCode >= 1 ? findFamily(*l, name) : -1;
    if (fi < 0) return 0;
    auto f = std::make_unique<Font>();
    f->family = size_t(fi);
    f->sizeCode = std::min(sizeCode, kMaxSize);
    f->style = style;
    f->face = openFace(faceFor(l->families[size_t(fi)], style), f->sizeCode, f->ppem);
    if (!f->face) return 0;
    cellMetrics(f->face, f->ppem, f->ascent, f->descent);
    uint32_t h = l->nextFont++;
    // Handle 0 means failure, so the counter skips it when it wraps.
    if (l->nextFont == 0) l->nextFont = 1;
    l->fonts[h] = std::move(f);
    return h;
}

int32_t closeFont(uint32_t library, uint32_t handle) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Library* l = lib(library);
    if (!l) return -1;
    auto it = l->fonts.find(handle);
    if (it == l->fonts.end()) return -1;
    FT_Done_Face(it->second->face);
    l->fonts.erase(it);
    return 0;
}

int32_t getFontInfo(uint32_t handle, FontInfoBlock* out) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    if (!f || !out) return 0;
    std::memset(out, 0, sizeof *out);
    FT_Face face = f->face;
    const Family& fam = g_lib->families[f->family];
    int em = face->units_per_EM;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    // Turns design units into pixels at this font's size.
    auto s = [&](long v) { return int32_t(scaled(v, f->ppem, em)); };
    int32_t v[22] = {};
    v[0] = f->sizeCode;
    v[1] = f->style;
    v[2] = f->ascent + f->descent;
    // A cell of 20 pixels at 17 pixels per em leaves 3.
    v[3] = v[2] - f->ppem;  // internal leading
    if (hhea && os2) {
        // External leading: the line gap less what the Windows cell already adds to the hhea
        // height. With gap 100, cell 2400 and hhea height 2350 it is 50 units; a negative result
        // becomes 0.
        long gap = long(hhea->Line_Gap) - ((long(os2->usWinAscent) + os2->usWinDescent) -
                                           (long(hhea->Ascender) - hhea->Descender));
        v[4] = s(std::max(0L, gap));
    }
    v[5] = os2 ? s(os2->xAvgCharWidth) : 0;
    v[6] = s(face->max_advance_width);
    v[7] = post ? s(post->underlinePosition) : 0;
    v[8] = post ? s(post->underlineThickness) : 0;
    v[9] = os2 ? s(os2->yStrikeoutPosition) : 0;
    v[10] = os2 ? s(os2->yStrikeoutSize) : 0;
    // The character range is cut to what a byte code can reach.
    v[11] = os2 ? std::min<int>(os2->usFirstCharIndex, 0xFF) : 0x20;
    v[12] = os2 ? std::min<int>(os2->usLastCharIndex, 0xFF) : 0xFF;
    v[13] = os2 ? os2->usWeightClass : 400;
    // The angle is in 16.16 degrees and is stored in tenths: -12 degrees gives -120.
    v[14] = post ? int32_t(post->italicAngle * 10 / 65536) : 0;
    v[15] = 0;  // character set: the Western one
    v[16] = 1;  // kind: a font of the folder
    // At most 63 characters are copied into a cleared block, so the name stays terminated.
    std::strncpy(reinterpret_cast<char*>(out->bytes), fam.name.c_str(), 63);
    std::memcpy(out->bytes + 64, v, 17 * 4);
    int16_t ad[2] = {int16_t(f->ascent), int16_t(f->descent)};
    std::memcpy(out->bytes + FONT_INFO_ASCENT, ad, 4);
    // The cell (Windows ascent + descent) in design units: the outline size a text height stands for.
    const long cell = os2 && os2->usWinAscent + os2->usWinDescent ? long(os2->usWinAscent) + os2->usWinDescent
                                                                  : long(face->ascender) - face->descender;
    int32_t tail[2] = {int32_t(cell > 0 ? cell : em), fam.code};
    std::memcpy(out->bytes + FONT_INFO_CELL, tail, 8);
    return 1;
}

uint32_t fontReference(uint32_t library, uint32_t handle) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = lib(library) ? font(handle) : nullptr;
    // Family place 2 with the bold style gives 3 << 4 | 2 = 50. Adding 1 to the place keeps a
    // valid reference from being 0.
    return f ? uint32_t(f->family + 1) << 4 | uint32_t(f->style & 3) : 0;
}

int32_t getGlyphMetrics(uint32_t handle, uint32_t code, FontGlyphMetrics* out) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    if (!f || !out) return 0;
    auto it = f->glyphs.find(code);
    if (it != f->glyphs.end()) {
        *out = it->second->rec;
        // An uncached answer carries no rows, so the cached one drops them as well.
        out->runs = nullptr;
        out->runCount = 0;
        return 1;
    }
    bool ink = false;
    if (!measure(*f, code, *out, ink)) {
        std::memset(out, 0, sizeof *out);
        return 0;
    }
    return 1;
}

const FontGlyphMetrics* getGlyph(uint32_t handle, uint32_t code, const FontGlyphMetrics** out) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (out) *out = nullptr;
    Font* f = font(handle);
    if (!f) return nullptr;
    auto it = f->glyphs.find(code);
    if (it == f->glyphs.end()) {
        auto c = std::make_unique<Cached>();
        bool ink = false;
        // A glyph that fails to load is not cached, and the next call tries again.
        if (!measure(*f, code, c->rec, ink)) return nullptr;
        if (ink && !rasterise(*f, *c)) {
            // An outline that gives no bitmap becomes a blank glyph that keeps its advance.
            c->runs.clear();
            c->rec.lower = c->rec.upper = c->rec.width = 0;
        }
        c->rec.runCount = uint32_t(c->runs.size());
        // Set only when runs has its final content; moving the entry into the map moves the
        // pointer, not the vector.
        c->rec.runs = c->runs.empty() ? nullptr : c->runs.data();
        it = f->glyphs.emplace(code, std::move(c)).first;
    }
    if (out) *out = &it->second->rec;
    return &it->second->rec;
}

int32_t getKerning(uint32_t handle, uint32_t code, uint32_t next) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    if (!f || !FT_HAS_KERNING(f->face)) return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(f->face, glyphIndex(*f, code), glyphIndex(*f, next), FT_KERNING_DEFAULT, &k)) return 0;
    // The kerning comes in 64ths of a pixel and is rounded to whole pixels.
    return int32_t((k.x + 32) >> 6);
}

uint32_t verticalForm(uint32_t handle, uint32_t code) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    // Without a font v is 0, which also keeps the next line from touching f.
    uint32_t v = f ? glw::VerticalFormOf(toUnicode(code)) : 0;
    return v && FT_Get_Char_Index(f->face, v) ? v : code;
}

int32_t hasCaseMapping(uint32_t handle, uint32_t code) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    if (!f) return 0;
    uint32_t c = toUnicode(code), up = upperOf(c);
    // A mapping counts only if the font has a glyph for the capital.
    return up != c && FT_Get_Char_Index(f->face, up) ? 1 : 0;
}

int32_t breakAnywhere(uint32_t handle, uint32_t code) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    return glw::BreaksAnywhere(font(handle) ? toUnicode(code) : code) ? 1 : 0;
}

// One glyph per byte, left to right, with the hinted advances.
int32_t shapeRun(uint32_t handle, const char* bytes, int32_t count, GlyphRunBuffer* run) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    if (!f || !bytes || !run || count < 1 || count > 255) return 0;
    // glyphCount is the capacity on entry and the number of glyphs written on return.
    int cap = std::clamp(int(run->glyphCount), 0, 256);
    if (cap < 1) return 0;
    int n = std::min(int(count), cap), x = 0;
    for (int i = 0; i < count; ++i) {
        // Carets and clusters are filled for every byte, even past the capacity. With 5 bytes and
        // room for 3 glyphs, bytes 3 and 4 get cluster 2 and a caret at the run's end.
        run->carets[i] = x;
        run->clusters[i] = std::min(i, n - 1);
        if (i >= n) continue;
        // Without the cast, bytes from 0x80 up could turn negative and miss the code page table.
        FT_UInt gi = glyphIndex(*f, uint8_t(bytes[i]));
        run->glyphs[i] = uint16_t(gi);
        // Loaded with the same flags as in measure, but the advance stays in plain pixels. A glyph
        // that fails to load takes no width.
        int adv = FT_Load_Glyph(f->face, gi, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO)
                      ? 0
                      : int((f->face->glyph->advance.x + 32) >> 6);
        run->advances[i] = adv;
        x += adv;
    }
    run->carets[count] = x;
    run->glyphCount = n;
    run->flags = 0;
    // 0 means failure, so a run without width answers 1.
    return x > 0 ? x : 1;
}

int32_t glyphOutline(uint32_t library, uint32_t handle, uint32_t code, int32_t, void* metrics, uint32_t bufferSize,
                     void* buffer, const void* matrix) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = lib(library) ? font(handle) : nullptr;
    if (!f) return -1;
    // Unscaled loading gives design units, so the result does not depend on the font's size code.
    if (FT_Load_Glyph(f->face, glyphIndex(*f, code), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP)) return -1;
    FT_GlyphSlot s = f->face->glyph;
    if (s->format != FT_GLYPH_FORMAT_OUTLINE) return -1;
    Matrix m = readMatrix(matrix);
    std::vector<uint8_t> records;
    nativeRecords(s->outline, m, records);
    Metrics gm{};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The first point seeds the box. Control points count too, so the box can be larger than the
    // curve itself.
    for (int i = 0; i < s->outline.n_points; ++i) {
        double px = s->outline.points[i].x, py = s->outline.points[i].y;
        double x = m.xx * px + m.xy * py, y = m.yx * px + m.yy * py;
        if (i == 0 || x < x0) x0 = x;
        if (i == 0 || x > x1) x1 = x;
        if (i == 0 || y < y0) y0 = y;
        if (i == 0 || y > y1) y1 = y;
    }
    long l = long(std::floor(x0)), r = long(std::ceil(x1)), b = long(std::floor(y0)), t = long(std::ceil(y1));
    // A glyph without points, such as a space, still gets a box of 1 by 1.
    gm.blackBoxX = uint32_t(std::max(1L, r - l));
    gm.blackBoxY = uint32_t(std::max(1L, t - b));
    gm.originX = int32_t(l);
    gm.originY = int32_t(t);
    double adv = double(s->advance.x);
    // The advance is the vector (adv, 0) put through the matrix, so a rotation gives it a y part.
    gm.cellIncX = int16_t(std::lround(m.xx * adv));
    gm.cellIncY = int16_t(std::lround(m.yx * adv));
    // Written before the buffer is looked at, so a call that only asks for the size gets the
    // metrics too.
    if (metrics) std::memcpy(metrics, &gm, sizeof gm);
    uint32_t need = uint32_t(records.size());
    // Without a buffer the answer is the number of bytes needed, 0 for a blank glyph. A buffer
    // that is too small gets -1 and no data.
    if (!buffer || bufferSize == 0) return int32_t(need);
    if (need > bufferSize) return -1;
    if (need) std::memcpy(buffer, records.data(), need);
    return int32_t(need);
}

}  // namespace freetype

const FontLibraryOps* InstalledFontLibrary() {
    // The entries are matched by position, so their order must follow the fields of
    // FontLibraryOps.
    static const FontLibraryOps ops = {
        freetype::openLibrary,   freetype::closeLibrary,   freetype::getVersion,     freetype::openFont,
        freetype::closeFont,     freetype::getGlyph,       freetype::getFontInfo,    freetype::getGlyphMetrics,
        freetype::getFontList,   freetype::shapeRun,       freetype::getFontStyles,  freetype::getDisplayName,
        freetype::getKerning,    freetype::glyphOutline,   freetype::fontReference,  freetype::breakAnywhere,
        freetype::verticalForm,  freetype::hasCaseMapping,
    };
    return &ops;
}

}  // namespace td_test
