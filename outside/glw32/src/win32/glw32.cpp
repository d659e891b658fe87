// The font library over GDI: the font folder's TrueType files are added to the
// process privately, each family becomes one font of the list, and opened fonts
// are GDI fonts selected into the library's memory device context.
#include "glw32.h"
#include "font_families.h"
#include "glw_core.h"
#include "win32/font_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// Serves a C interface for fonts and glyphs from one process-wide library object. Opening it scans
// for font files and builds the family list; after that the list's order stays fixed, because
// opened fonts and cache keys refer to families by index. A glyph request looks first in the
// font's own map, then in a cache shared between fonts, and then asks GDI, which draws through the
// library's single device context with the font selected for the moment. Fonts are counted by
// users and may lose their GDI objects in between; the lookup by handle makes them again. Closing
// the library for the last time ends all its fonts.
constexpr int kMaxSize = 2048;
// The tag keeps a library handle from being 0, the value that reports failure. The first library
// gets 0x474C0001; the serial takes 16 bits and wraps after that.
constexpr uint32_t kLibraryTag = 0x474C0000u;  // library handles: tag | serial
constexpr size_t kSharedCacheBytes = 32u << 20;  // rasters kept across font handles

using Family = glw::FontFamily;

// rec.runs points into this object's own runs vector, so the object is shared by pointer and not
// copied, and the vector must not change once the pointer is set.
struct CachedGlyph {
    GlwGlyph rec{};
    std::vector<uint16_t> runs;
};

// One opened request. The GDI handles may be null while its objects are closed; the measurements,
// kerning and glyphs stay, since the same request gives the same font again.
struct Font {
    // Index into Library::families.
    size_t family = 0;
    int sizeCode = 0;
    // Besides the style bits, bits 8 to 23 hold a code page and bits 24 to 31 a character set plus
    // 1. For example 0x8103A400 asks for code page 932 and character set 128.
    int32_t style = 0;
    UINT codePage = CP_ACP;
    HFONT hfont = nullptr;     // cell height = size code
    HFONT outline = nullptr;   // em height = design units, made on first outline request
    int em = 0;
    // In pixels at the size code. The ascent is the baseline from which glyph rows are counted
    // downwards.
    int ascent = 0, descent = 0;
    bool kerningRead = false;
    // Key: first UTF-16 unit in the high 16 bits, second in the low 16 bits.
    std::unordered_map<uint32_t, int> kerning;
    // Holds a share of each glyph handed out, so a pointer from GlwGetGlyph stays good until this
    // font is erased, even when the shared cache is emptied.
    std::map<uint32_t, std::shared_ptr<CachedGlyph>> glyphs;
    // What GlwGetFontInfo gives, once it has been worked out (the font's
    // request, and so its system font, never changes).
    bool infoKept = false;
    GlwFontInfo info{};
    int users = 1;             // the opener, and one for each registration (54)
};

// Rasters by family, size code, style and code, kept for the fonts opened
// later with the same request (the engine opens and closes fonts as the text
// it draws changes). Emptied whole when it grows past its limit; the fonts
// keep the glyphs they have handed out.
using GlyphKey = std::tuple<size_t, int, int32_t, uint32_t>;

// Native outlines by family, em, style, code page, code and matrix: the engine asks for
// every character's outline each time it draws it, and the system is slow to
// give one. Emptied whole when it grows past its limit.
using OutlineKey = std::tuple<size_t, int, int32_t, UINT, uint32_t, std::string>;
// bytes is empty for a character without contours; that is a valid answer and is kept as well.
struct CachedOutline {
    GLYPHMETRICS metrics{};
    std::vector<uint8_t> bytes;
};
constexpr size_t kOutlineCacheBytes = size_t(16) << 20;

// Glyph metrics as the system gave them (or that it gave none), and whether a
// character has a case mapping the font holds, by family, size code, style and
// code: the engine asks for them for every character each time it lays out or
// draws a line, and each answer costs the system an outline. Emptied whole
// when either grows past its limit.
struct MeasuredGlyph {
    GlwGlyph rec{};
    bool ok = false;
};
constexpr size_t kMeasuredEntries = 1 << 16;

// All state that lives from the first open to the last close. opens counts the openers, and files
// lists just those paths that were added to the process, since each has to be removed again.
struct Library {
    uint32_t handle = 0;
    int opens = 0;
    HDC dc = nullptr;
    std::vector<std::string> files;
    std::vector<Family> families;
    std::map<uint32_t, std::unique_ptr<Font>> fonts;
    uint32_t nextFont = 1;
    std::map<GlyphKey, std::shared_ptr<CachedGlyph>> shared;
    size_t sharedBytes = 0;
    std::map<OutlineKey, CachedOutline> outlines;
    size_t outlineBytes = 0;
    std::map<GlyphKey, MeasuredGlyph> measured;
    std::map<GlyphKey, bool> caseMapped;
};

// Held by each exported function for its whole call, except GlwGetVersion, which touches no shared
// state. The helpers take it as already held.
std::recursive_mutex g_lock;
std::unique_ptr<Library> g_lib;
// Outlives the library, so a handle from a closed library does not match the one opened next.
uint32_t g_serial = 0;

// A FIXED is written fraction first, so {0, 1} is 1.0 and the diagonal is one.
const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

Library* lib(uint32_t handle) {
    return g_lib && g_lib->handle == handle ? g_lib.get() : nullptr;
}

HFONT makeFont(const std::string& face, int height, int32_t style);

// A font whose system objects were closed (57) gets them back on its next use.
Font* font(uint32_t handle) {
    if (!g_lib || handle == 0) return nullptr;
    auto it = g_lib->fonts.find(handle);
    if (it == g_lib->fonts.end()) return nullptr;
    Font* f = it->second.get();
    // The ascent, descent and em read at opening still hold, because the request is the same. The
    // outline font is left for GlwGlyphOutline to make.
    if (!f->hfont) f->hfont = makeFont(g_lib->families[f->family].name, f->sizeCode, f->style);
    return f->hfont ? f : nullptr;
}

int findFamily(const Library& l, const char* name) { return glw::FindFamily(l.families, name); }

bool endsWithNoCase(const std::string& s, const char* ext) {
    size_t n = std::strlen(ext);
    // The length is tested first: the unsigned subtraction would wrap for a name shorter than the
    // extension.
    return s.size() >= n && glw::NameEqualsNoCase(s.substr(s.size() - n), ext);
}

// Walks the folder and its subfolders, the start being depth 0 and the last one read depth 8. A
// folder that cannot be listed adds nothing and does not stop the walk.
void collectFiles(const std::string& dir, std::vector<std::string>& out, int depth) {
    if (depth > 8) return;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string n = fd.cFileName;
        // Following these two entries would walk the same folders again until the depth limit.
        if (n == "." || n == "..") continue;
        std::string p = dir + "\\" + n;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            collectFiles(p, out, depth + 1);
        else if (endsWithNoCase(n, ".ttf") || endsWithNoCase(n, ".ttc"))
            out.push_back(p);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

// The folder named in the settings file beside the executable, or the built-in one when the entry
// is missing or empty.
std::string settingFolder() {
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // A result of MAX_PATH means the path was cut off, and then no settings file is looked for.
    if (n > 0 && n < MAX_PATH) {
        std::string ini(exe, n);
        size_t slash = ini.find_last_of("\\/");
        // The executable's folder is put in front because the profile functions look for a bare
        // file name in the Windows folder.
        ini = (slash == std::string::npos ? std::string() : ini.substr(0, slash + 1)) + "velmor.ini";
        char buf[MAX_PATH] = {};
        GetPrivateProfileStringA("GLW Preferences", "FontFolder", "", buf, MAX_PATH, ini.c_str());
        if (buf[0]) return buf;
    }
    return "Z:\\usr\\share\\fonts\\truetype";
}

// The sign of height chooses the measure: a positive height is that of the cell, a negative one
// that of the em. Opened fonts use the first, outline fonts the second.
HFONT makeFont(const std::string& face, int height, int32_t style) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = (style & GLW_STYLE_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style & GLW_STYLE_ITALIC) ? 1 : 0;
    // The offset of 1 is needed because character set 0 is a real one (ANSI_CHARSET). So 0x81
    // gives 128, 1 gives 0, and 0 leaves the default.
    unsigned cs = (uint32_t(style) >> 24) & 0xFF;  // character set + 1, 0 = default
    lf.lfCharSet = cs ? BYTE(cs - 1) : DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    // The structure was zeroed, so copying one byte less than the field leaves the name
    // terminated.
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

// Ascent and descent of a family at the largest size code.
void familyMetrics(HDC dc, Family& f) {
    HFONT h = makeFont(f.name, kMaxSize, f.styles & GLW_STYLE_BOLD ? 0 : 0);
    if (!h) return;
    HGDIOBJ old = SelectObject(dc, h);
    TEXTMETRICA tm;
    if (GetTextMetricsA(dc, &tm)) {
        f.ascent = int16_t(tm.tmAscent);
        f.descent = int16_t(tm.tmDescent);
    }
    // The font is taken out of the context first, since GDI does not delete a font that is still
    // selected.
    SelectObject(dc, old);
    DeleteObject(h);
}

// Passed through the enumeration's LPARAM. Names are gathered apart from the families so they can
// be sorted before they are appended.
struct EnumState {
    Library* l;
    std::vector<std::string> names;
};

// Returning 1 continues the enumeration, so each rejected font is simply passed over. Names
// starting with '@' are the vertical variants of other fonts.
int CALLBACK enumSystem(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM p) {
    auto* st = reinterpret_cast<EnumState*>(p);
    if (!(type & TRUETYPE_FONTTYPE) || lf->lfFaceName[0] == '@' || lf->lfFaceName[0] == 0) return 1;
    std::string n = lf->lfFaceName;
    // The files added privately are enumerated too, and they already have a family.
    if (findFamily(*st->l, n.c_str()) >= 0) return 1;
    // GDI reports a family once for each character set it supports, so the same name can come many
    // times.
    for (auto& e : st->names)
        if (glw::NameEqualsNoCase(e, n)) return 1;
    st->names.push_back(n);
    return 1;
}

// Merges faces of one name into a family, orders and numbers these, appends the system's families
// and then measures them all. The files must already be added to the process and l.dc must exist,
// because the measuring creates the fonts by name.
void buildFamilies(Library& l, const std::vector<std::vector<glw::FaceInfo>>& faces) {
    for (size_t fi = 0; fi < faces.size(); ++fi) {
        for (auto& face : faces[fi]) {
            std::string name = face.family.substr(0, 113);
            int i = findFamily(l, name.c_str());
            if (i < 0) {
                Family f;
                f.name = name;
                // The faces' outer index equals the index in Library::files, as the two lists grow
                // together. A family spread over several files keeps the first one.
                f.fileIndex = uint16_t(fi);
                l.families.push_back(f);
                i = int(l.families.size() - 1);
            }
            Family& f = l.families[size_t(i)];
            if (face.italic) f.styles |= GLW_STYLE_ITALIC;
            // A heavy face counts as bold even when its bold flag is not set.
            if (face.bold || face.weight >= 600) f.styles |= GLW_STYLE_BOLD;
            if (face.plainSans) f.plainSans = true;
        }
    }
    std::stable_sort(l.families.begin(), l.families.end(), [](const Family& a, const Family& b) {
        return _stricmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    // Code 1 is the font of a new page's text: the first plain sans-serif family
    // comes first, the others follow in name order.
    auto sans = std::find_if(l.families.begin(), l.families.end(), [](const Family& f) { return f.plainSans; });
    // Moves that one family to the front and shifts those before it by one: A, B, Sans, D becomes
    // Sans, A, B, D.
    if (sans != l.families.end()) std::rotate(l.families.begin(), sans, sans + 1);
    // Codes are given after the final ordering, so a code is the position plus 1. The system
    // families appended below get none here.
    for (size_t i = 0; i < l.families.size(); ++i) l.families[i].code = uint16_t(i + 1);

    // The system's other TrueType families follow as fonts of kind 5.
    EnumState st{&l, {}};
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // An empty face name with the default character set asks for every family. The call returns
    // after the last callback, so st may live on the stack.
    EnumFontFamiliesExA(l.dc, &lf, enumSystem, reinterpret_cast<LPARAM>(&st), 0);
    std::sort(st.names.begin(), st.names.end(),
              [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
    for (auto& n : st.names) {
        Family f;
        f.name = n.substr(0, 113);
        f.kind = GLW_KIND_SYSTEM;
        f.styles = GLW_STYLE_ITALIC | GLW_STYLE_BOLD;  // the system makes the missing styles
        l.families.push_back(f);
    }
    for (auto& f : l.families) familyMetrics(l.dc, f);
}

// May be called on a font already closed. Nulling the handles is what tells font() and
// GlwGlyphOutline to make them again.
void closeFont(Font& f) {
    if (f.hfont) DeleteObject(f.hfont);
    if (f.outline) DeleteObject(f.outline);
    f.hfont = f.outline = nullptr;
}

// Fonts go before the files they may come from, and each file is removed with the same flag it was
// added with. It also serves a library whose opening failed before it had a context.
void closeLibrary(Library& l) {
    for (auto& kv : l.fonts) closeFont(*kv.second);
    l.fonts.clear();
    for (auto& p : l.files) RemoveFontResourceExA(p.c_str(), FR_PRIVATE, nullptr);
    if (l.dc) DeleteDC(l.dc);
    l.dc = nullptr;
}

// Selects a font into the library's context for the life of the object.
class Select {
public:
    // Works on g_lib, so it can be used only once the library is in place; code that runs during
    // opening selects by hand.
    Select(HFONT h) : old_(SelectObject(g_lib->dc, h)) {}
    ~Select() { SelectObject(g_lib->dc, old_); }
    HDC dc() const { return g_lib->dc; }

private:
    HGDIOBJ old_;
};

// Whether a code goes to the system as a byte-text character of the font's code
// page (bytes and double-byte pairs) rather than as a Unicode character.
bool isByteCode(const Font& f, uint32_t code) {
    if (code <= 0xFF) return true;
    // In code page 932, 0x82A0 has the lead byte 0x82 and is a byte pair, while 0x3042 has 0x30,
    // no lead byte, and is a Unicode character.
    return code <= 0xFFFF && IsDBCSLeadByteEx(f.codePage, BYTE(code >> 8));
}

// Brings both kinds of code to one UTF-16 unit, for the tables and calls that know Unicode alone.
// In code page 932, 0x82A0 becomes the bytes 82 A0 and then U+3042.
wchar_t toUnicode(const Font& f, uint32_t code) {
    if (!isByteCode(f, code)) return wchar_t(code);
    char b[2];
    int n = 0;
    if (code > 0xFF) b[n++] = char(code >> 8);
    b[n++] = char(code & 0xFF);
    wchar_t w = 0;
    // When the conversion does not give exactly one unit, the low byte stands for itself.
    if (MultiByteToWideChar(f.codePage, 0, b, n, &w, 1) != 1) return wchar_t(code & 0xFF);
    return w;
}

bool hasGlyph(const Font& f, wchar_t c) {
    Select s(f.hfont);
    WORD g = 0xFFFF;
    // With this flag a character the font lacks comes back as 0xFFFF; without it GDI would give
    // the font's default glyph, which looks like a hit.
    if (GetGlyphIndicesW(s.dc(), &c, 1, &g, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) return false;
    return g != 0xFFFF;
}

// Byte codes take the ANSI call, which reads them by the selected font's character set. As with
// the GDI calls, a size of 0 and a null buffer ask for the number of bytes needed.
DWORD glyphOutline(const Font& f, HDC dc, uint32_t code, UINT format, GLYPHMETRICS* gm, DWORD size,
                   void* buf, const MAT2* m) {
    if (isByteCode(f, code)) return GetGlyphOutlineA(dc, code, format, gm, size, buf, m);
    return GetGlyphOutlineW(dc, code, format, gm, size, buf, m);
}

// Metrics of a glyph in the record's terms; false when the system cannot give them.
bool measure(Font& f, uint32_t code, GlwGlyph& g, GLYPHMETRICS& gm, bool& ink) {
    std::memset(&g, 0, sizeof g);
    g.code = code;
    Select s(f.hfont);
    if (glyphOutline(f, s.dc(), code, GGO_METRICS, &gm, 0, nullptr, &kIdentity) == GDI_ERROR) return false;
    GLYPHMETRICS gm2;
    // A blank such as a space has metrics but no contours, so ink is decided by the size of the
    // outline and not by the box.
    DWORD native = glyphOutline(f, s.dc(), code, GGO_NATIVE, &gm2, 0, nullptr, &kIdentity);
    ink = native != GDI_ERROR && native > 0;
    // Set for blanks as well, whose box fields stay 0. A cell increment of 50 pixels becomes 50 x
    // 96 / 25 = 192.
    g.advance = glw::AdvanceForRecord(gm.gmCellIncX);
    g.leftBearing = int16_t(gm.gmptGlyphOrigin.x);
    if (ink) {
        // GDI measures the box's top up from the baseline, the record down from the cell's top.
        // With ascent 80, origin 60 and a box 45 high, rowTop is 20 and rowEnd 65, one past the
        // last row.
        g.rowTop = int16_t(f.ascent - gm.gmptGlyphOrigin.y);
        g.rowEnd = int16_t(g.rowTop + int(gm.gmBlackBoxY));
        g.width = int16_t(gm.gmBlackBoxX);
    }
    return true;
}

}  // namespace

extern "C" {

// While a library is open, a further call counts one more opener and returns the same handle,
// whatever font path it names. Returns 0 when the path does not exist, no font could be added or
// there is no context.
uint32_t GlwOpenLibrary(void*, const char* fontFile, int32_t, int32_t) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (g_lib) {
        ++g_lib->opens;
        return g_lib->handle;
    }
    std::string where = fontFile && fontFile[0] ? fontFile : settingFolder();
    while (where.size() > 3 && (where.back() == '\\' || where.back() == '/')) where.pop_back();
    std::vector<std::string> paths;
    DWORD attr = GetFileAttributesA(where.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) return 0;
    if (attr & FILE_ATTRIBUTE_DIRECTORY)
        collectFiles(where, paths, 0);
    else
        paths.push_back(where);
    // Makes the file order independent of the directory listing; on a shared family name the first
    // file decides the spelling and the file index.
    std::sort(paths.begin(), paths.end());

    auto l = std::make_unique<Library>();
    std::vector<std::vector<glw::FaceInfo>> faces;
    for (auto& p : paths) {
        std::vector<uint8_t> data;
        if (!glw::ReadFontFile(p, data)) continue;
        bool ok = false;
        auto f = glw::ReadFaces(data.data(), data.size(), &ok);
        // Both lists are extended only after the file was parsed and added, which keeps their
        // indices in step.
        if (!ok || AddFontResourceExA(p.c_str(), FR_PRIVATE, nullptr) == 0) continue;
        l->files.push_back(p);
        faces.push_back(std::move(f));
    }
    if (l->files.empty()) return 0;
    l->dc = CreateCompatibleDC(nullptr);
    if (!l->dc) {
        // Takes back the files already added to the process, which would otherwise stay there.
        closeLibrary(*l);
        return 0;
    }
    // Runs before g_lib is set, so the families are complete when the library becomes visible to
    // the other calls.
    buildFamilies(*l, faces);
    l->handle = kLibraryTag | (++g_serial & 0xFFFF);
    l->opens = 1;
    g_lib = std::move(l);
    return g_lib->handle;
}

// Each successful open needs its own close. The last one also closes fonts still open, so their
// handles and glyph pointers end here.
int32_t GlwCloseLibrary(uint32_t library) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Library* l = lib(library);
    if (!l) return -1;
    if (--l->opens > 0) return 0;
    closeLibrary(*l);
    g_lib.reset();
    return 0;
}

int32_t GlwGetVersion(int32_t, int32_t, int32_t which, void* out) {
    // Any other request, or a null out, gives 0 and writes nothing.
    if (which != 9 || !out) return 0;
    GlwVersion v{2, 0, 1, 0};
    std::memcpy(out, &v, sizeof v);
    return v.major;
}

int32_t GlwGetFontList(GlwFontDescriptor* out) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    return g_lib ? glw::FillFontList(g_lib->families, out) : 0;
}

int32_t GlwGetFontStyles(const char* name) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    return g_lib ? glw::FamilyStyles(g_lib->families, name) : 0;
}

char* GlwGetDisplayName(const char* name, int32_t, char* buffer) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    // Stands in for the family list while no library is open, so the name and buffer are still
    // handled in one place.
    static const std::vector<Family> kNone;
    return glw::FamilyDisplayName(g_lib ? g_lib->families : kNone, name, buffer);
}

uint32_t GlwOpenFont(uint32_t library, const char* name, int32_t sizeCode, int32_t style) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Library* l = lib(library);
    if (!l || sizeCode < 1) return 0;
    int fi = findFamily(*l, name);
    if (fi < 0) return 0;
    auto f = std::make_unique<Font>();
    f->family = size_t(fi);
    // Larger requests share the largest size: 3000 opens as 2048, and the caches then see the same
    // key.
    f->sizeCode = std::min(sizeCode, kMaxSize);
    f->style = style;
    UINT cp = (uint32_t(style) >> 8) & 0xFFFF;
    // A code page of 0, or one the system does not have, falls back to the system's ANSI code
    // page.
    f->codePage = cp && IsValidCodePage(cp) ? cp : CP_ACP;
    f->hfont = makeFont(l->families[size_t(fi)].name, f->sizeCode, style);
    if (!f->hfont) return 0;
    {
        Select s(f->hfont);
        TEXTMETRICA tm;
        OUTLINETEXTMETRICA otm;
        otm.otmSize = sizeof otm;
        // The outline metrics exist for scalable fonts alone, so a request GDI answers with a
        // bitmap font is refused here.
        if (!GetTextMetricsA(s.dc(), &tm) || !GetOutlineTextMetricsA(s.dc(), sizeof otm, &otm)) {
            closeFont(*f);
            return 0;
        }
        f->ascent = tm.tmAscent;
        f->descent = tm.tmDescent;
        f->em = int(otm.otmEMSquare);
    }
    uint32_t h = l->nextFont++;
    // Skips 0 when the counter wraps, because 0 means no font.
    if (l->nextFont == 0) l->nextFont = 1;
    l->fonts[h] = std::move(f);
    return h;
}

// Gives -1 for a handle that is not open in this library. Once the last user is gone, glyph
// pointers got through this font must not be used.
int32_t GlwCloseFont(uint32_t library, uint32_t handle) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Library* l = lib(library);
    if (!l) return -1;
    auto it = l->fonts.find(handle);
    if (it == l->fonts.end()) return -1;
    // The opener's close is one user less: a font a list registered stays
    // open for the list until its last release (60).
    if (--it->second->users > 0) return 0;
    closeFont(*it->second);
    l->fonts.erase(it);
    return 0;
}

namespace {

// The font's cell (Windows ascent + descent) in design units, from its OS/2
// table; without one, from the em and the cell at the opened size.
int32_t CellDesignUnits(HDC dc, const TEXTMETRICA& tm, const OUTLINETEXTMETRICA& otm) {
    // GetFontData wants the table's name with its first letter in the lowest byte.
    const DWORD os2 = 'O' | 'S' << 8 | '/' << 16 | DWORD('2') << 24;
    uint8_t win[4];
    if (GetFontData(dc, os2, 74, win, sizeof win) == sizeof win) {
        // Font tables are big-endian, so the values are put together by hand: 07 3E and 01 B2 give
        // 1854 + 434 = 2288.
        const int32_t cell = (win[0] << 8 | win[1]) + (win[2] << 8 | win[3]);
        if (cell > 0) return cell;
    }
    const int ppem = tm.tmHeight - tm.tmInternalLeading;
    if (ppem <= 0) return int32_t(otm.otmEMSquare);
    // Scales the opened cell to the em, rounding to nearest: em 2048, height 115 and leading 15
    // give ppem 100 and (235520 + 50) / 100 = 2355.
    return int32_t((int64_t(otm.otmEMSquare) * tm.tmHeight + ppem / 2) / ppem);
}

}  // namespace

int32_t GlwGetFontInfo(uint32_t handle, GlwFontInfo* out) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    if (!f || !out) return 0;
    if (f->infoKept) {
        *out = f->info;
        return 1;
    }
    std::memset(out, 0, sizeof *out);
    const Family& fam = g_lib->families[f->family];
    Select s(f->hfont);
    TEXTMETRICA tm;
    OUTLINETEXTMETRICA otm;
    otm.otmSize = sizeof otm;
    // A failure here is not kept, so the next call asks the system again.
    if (!GetTextMetricsA(s.dc(), &tm) || !GetOutlineTextMetricsA(s.dc(), sizeof otm, &otm)) return 0;
    std::strncpy(out->faceName, fam.name.c_str(), 63);
    out->sizeCode = f->sizeCode;
    out->style = f->style;
    out->cellHeight = tm.tmAscent + tm.tmDescent;
    out->internalLeading = tm.tmInternalLeading;
    out->externalLeading = tm.tmExternalLeading;
    out->avgCharWidth = tm.tmAveCharWidth;
    out->maxCharWidth = tm.tmMaxCharWidth;
    out->underlinePos = otm.otmsUnderscorePosition;
    out->underlineSize = int32_t(otm.otmsUnderscoreSize);
    out->strikeoutPos = otm.otmsStrikeoutPosition;
    out->strikeoutSize = int32_t(otm.otmsStrikeoutSize);
    out->firstChar = uint8_t(tm.tmFirstChar);
    out->lastChar = uint8_t(tm.tmLastChar);
    out->weight = tm.tmWeight;
    out->italicAngle = otm.otmItalicAngle;
    out->charSet = tm.tmCharSet;
    out->kind = fam.kind;
    out->ascent = int16_t(tm.tmAscent);
    out->descent = int16_t(tm.tmDescent);
    out->outlineCell = CellDesignUnits(s.dc(), tm, otm);
    // System families have no code and report 0.
    out->fontCode = fam.kind == GLW_KIND_LIBRARY ? fam.code : 0;
    f->info = *out;
    f->infoKept = true;
    return 1;
}

uint32_t GlwGetFontReference(uint32_t library, uint32_t handle) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = lib(library) ? font(handle) : nullptr;
    if (!f) return 0;
    // Adding 1 keeps the result from being 0, which means failure. Family index 4 with both low
    // style bits set gives 5 << 4 | 3 = 0x53.
    return uint32_t(f->family + 1) << 4 | uint32_t(f->style & 3);
}

int32_t GlwGetGlyphMetrics(uint32_t handle, uint32_t code, GlwGlyph* glyph) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    if (!f || !glyph) return 0;
    auto it = f->glyphs.find(code);
    if (it != f->glyphs.end()) {
        *glyph = it->second->rec;
        // This call describes the glyph without lending its raster, so a record taken from the
        // font's own glyphs loses its pointer and count.
        glyph->runs = nullptr;
        glyph->runCount = 0;
        return 1;
    }
    // The style carries the requested code page and character set, so one byte code under two code
    // pages has two keys.
    const GlyphKey key{f->family, f->sizeCode, f->style, code};
    auto kept = g_lib->measured.find(key);
    if (kept == g_lib->measured.end()) {
        MeasuredGlyph m;
        GLYPHMETRICS gm;
        bool ink = false;
        m.ok = measure(*f, code, m.rec, gm, ink);
        // A refusal is kept too, as an all-zero record, so the system is not asked again for a
        // character it cannot measure.
        if (!m.ok) std::memset(&m.rec, 0, sizeof m.rec);
        // Emptied before the insertion, so the new entry, which kept points to, survives.
        if (g_lib->measured.size() >= kMeasuredEntries) g_lib->measured.clear();
        kept = g_lib->measured.emplace(key, m).first;
    }
    *glyph = kept->second.rec;
    return kept->second.ok ? 1 : 0;
}

// Looks in the font's glyphs, then in the shared cache, and draws the glyph last. The record
// belongs to the library; the caller must not free it. Null means the font is not open or the
// glyph cannot be measured, and that failure is not remembered here.
const GlwGlyph* GlwGetGlyph(uint32_t handle, uint32_t code, const GlwGlyph** out) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (out) *out = nullptr;
    Font* f = font(handle);
    if (!f) return nullptr;
    auto it = f->glyphs.find(code);
    GlyphKey key{f->family, f->sizeCode, f->style, code};
    if (it == f->glyphs.end()) {
        auto sh = g_lib->shared.find(key);
        if (sh != g_lib->shared.end()) it = f->glyphs.emplace(code, sh->second).first;
    }
    if (it == f->glyphs.end()) {
        auto c = std::make_shared<CachedGlyph>();
        GLYPHMETRICS gm;
        bool ink = false;
        if (!measure(*f, code, c->rec, gm, ink)) return nullptr;
        if (ink) {
            Select s(f->hfont);
            GLYPHMETRICS gb;
            // The first call gives the size, the second fills the buffer.
            DWORD need = glyphOutline(*f, s.dc(), code, GGO_BITMAP, &gb, 0, nullptr, &kIdentity);
            std::vector<uint8_t> bits(need == GDI_ERROR ? 0 : need);
            if (need != GDI_ERROR && need > 0 &&
                glyphOutline(*f, s.dc(), code, GGO_BITMAP, &gb, need, bits.data(), &kIdentity) != GDI_ERROR &&
                glw::BitmapToRuns(bits.data(), bits.size(), int(gb.gmBlackBoxX), int(gb.gmBlackBoxY), c->runs)) {
                // The bitmap's box is the one to describe: it may differ from the metrics' box by a pixel.
                c->rec.rowTop = int16_t(f->ascent - gb.gmptGlyphOrigin.y);
                c->rec.rowEnd = int16_t(c->rec.rowTop + int(gb.gmBlackBoxY));
                c->rec.width = int16_t(gb.gmBlackBoxX);
                c->rec.leftBearing = int16_t(gb.gmptGlyphOrigin.x);
                // Marks a record that has a raster.
                c->rec.flags = 1;
            } else {
                // When the raster cannot be had, the glyph becomes a blank that still has its
                // advance, so text keeps its spacing.
                c->runs.clear();
                c->rec.rowTop = c->rec.rowEnd = c->rec.width = 0;
            }
        }
        c->rec.runCount = uint32_t(c->runs.size());
        // Taken once runs is complete, since a vector that grows may move its storage.
        c->rec.runs = c->runs.empty() ? nullptr : c->runs.data();
        size_t bytes = sizeof(CachedGlyph) + c->runs.size() * sizeof(uint16_t);
        // Glyphs already handed out survive the emptying, because each font holds its own share of
        // them.
        if (g_lib->sharedBytes + bytes > kSharedCacheBytes) {
            g_lib->shared.clear();
            g_lib->sharedBytes = 0;
        }
        g_lib->shared[key] = c;
        g_lib->sharedBytes += bytes;
        it = f->glyphs.emplace(code, std::move(c)).first;
    }
    if (out) *out = &it->second->rec;
    return &it->second->rec;
}

int32_t GlwGetKerning(uint32_t handle, uint32_t code, uint32_t next) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    if (!f) return 0;
    if (!f->kerningRead) {
        // Set before the reading, so a font without pairs is not asked on every call.
        f->kerningRead = true;
        Select s(f->hfont);
        DWORD n = GetKerningPairsW(s.dc(), 0, nullptr);
        if (n > 0 && n < 1000000) {
            std::vector<KERNINGPAIR> pairs(n);
            n = GetKerningPairsW(s.dc(), n, pairs.data());
            // Bounded by both counts, as the second call may give a different number from the
            // first.
            for (DWORD i = 0; i < n && i < pairs.size(); ++i)
                f->kerning[uint32_t(pairs[i].wFirst) << 16 | pairs[i].wSecond] = pairs[i].iKernAmount;
        }
    }
    // The pairs were read as UTF-16, so both codes are converted first. For "AV" the key is
    // 0x00410056; a pair not in the table gives 0.
    auto it = f->kerning.find(uint32_t(toUnicode(*f, code)) << 16 | toUnicode(*f, next));
    return it == f->kerning.end() ? 0 : it->second;
}

uint32_t GlwVerticalForm(uint32_t handle, uint32_t code) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    if (!f) return code;
    uint32_t v = glw::VerticalFormOf(toUnicode(*f, code));
    // The form is used only if the font can draw it. Otherwise the caller gets its own code back,
    // as it does for a font that is not open.
    return v && hasGlyph(*f, wchar_t(v)) ? v : code;
}

int32_t GlwHasCaseMapping(uint32_t handle, uint32_t code) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    if (!f) return 0;
    const GlyphKey key{f->family, f->sizeCode, f->style, code};
    auto kept = g_lib->caseMapped.find(key);
    if (kept == g_lib->caseMapped.end()) {
        wchar_t c = toUnicode(*f, code);
        wchar_t up[2] = {c, 0};
        CharUpperBuffW(up, 1);
        if (g_lib->caseMapped.size() >= kMeasuredEntries) g_lib->caseMapped.clear();
        // The test goes towards upper case: 'a' gives true if the font has 'A', while 'A' and
        // digits map to themselves and give false.
        kept = g_lib->caseMapped.emplace(key, up[0] != c && hasGlyph(*f, up[0])).first;
    }
    return kept->second ? 1 : 0;
}

int32_t GlwIsBreakAnywhere(uint32_t handle, uint32_t code) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    // Works without an open font too; the code is then taken as Unicode unconverted.
    return glw::BreaksAnywhere(f ? uint32_t(toUnicode(*f, code)) : code) ? 1 : 0;
}

// Shapes a run of byte text with GDI's character placement. On entry run->glyphCount is the room
// for glyphs, used up to 256; on return it is the number written. Returns the width, or 0 on
// failure.
int32_t GlwShapeRun(uint32_t handle, const char* bytes, int32_t count, GlwRunBuffer* run) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = font(handle);
    if (!f || !bytes || !run || count < 1) return 0;
    int cap = std::clamp(int(run->glyphCount), 0, 256);
    if (cap < 1 || count > 255) return 0;
    std::vector<UINT> order(static_cast<size_t>(count));
    // Sized for the larger of the two counts, because the advances are read back per glyph while
    // the text is counted in bytes.
    std::vector<int> dx(size_t(std::max(cap, int(count))));
    std::vector<int> carets(static_cast<size_t>(count));
    std::vector<WCHAR> glyphs(static_cast<size_t>(cap));
    GCP_RESULTSA r{};
    r.lStructSize = sizeof r;
    r.lpOrder = order.data();
    r.lpDx = dx.data();
    r.lpCaretPos = carets.data();
    r.lpGlyphs = glyphs.data();
    r.nGlyphs = UINT(cap);
    Select s(f->hfont);
    // Asks just for the processing this font says it needs, out of the four kinds handled here.
    DWORD flags = GetFontLanguageInfo(s.dc()) & (GCP_REORDER | GCP_GLYPHSHAPE | GCP_LIGATE | GCP_DIACRITIC);
    DWORD res = GetCharacterPlacementA(s.dc(), bytes, count, 0, &r, flags);
    if (res == 0) return 0;
    // The result packs the width in the low word and the height in the high word.
    int width = int(LOWORD(res));
    int n = std::min(int(r.nGlyphs), cap);
    for (int i = 0; i < n; ++i) {
        run->glyphs[i] = uint16_t(glyphs[size_t(i)]);
        run->advances[i] = dx[size_t(i)];
    }
    for (int i = 0; i < count; ++i) {
        run->carets[i] = carets[size_t(i)];
        // Gives each byte the index of its glyph, held within the glyphs returned: with n = 3, an
        // order of 5 becomes 2, and with n = 0 it becomes 0.
        run->clusters[i] = int32_t(std::min<UINT>(order[size_t(i)], UINT(std::max(n - 1, 0))));
    }
    // One caret more than there are bytes, at the end of the run, so run->carets needs count + 1
    // places.
    run->carets[count] = width;
    run->glyphCount = n;
    // If the first byte lies after the last one, as in an order of 2, 1, 0, the run goes right to
    // left.
    run->flags = (count > 1 && order[0] > order[size_t(count - 1)]) ? 2 : 0;
    // Glyphs that take no width, such as combining marks, return 1, so that 0 still means failure.
    return width > 0 ? width : (n > 0 ? 1 : 0);
}

int32_t GlwGlyphOutline(uint32_t library, uint32_t handle, uint32_t code, int32_t, void* metrics,
                        uint32_t bufferSize, void* buffer, const void* matrix) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Font* f = lib(library) ? font(handle) : nullptr;
    if (!f) return -1;
    if (!f->outline) {
        // With the em as high as its design units, for example -2048, the outline's coordinates
        // come out in design units.
        f->outline = makeFont(g_lib->families[f->family].name, -f->em, f->style);
        if (!f->outline) return -1;
    }
    GLYPHMETRICS local;
    GLYPHMETRICS* gm = metrics ? static_cast<GLYPHMETRICS*>(metrics) : &local;
    const MAT2* m = matrix ? static_cast<const MAT2*>(matrix) : &kIdentity;
    // The matrix is compared by its bytes. The size code is left out because outlines are made at
    // the em, so all sizes of a font share them.
    OutlineKey key{f->family, f->em, f->style, f->codePage, code, std::string(reinterpret_cast<const char*>(m), sizeof(MAT2))};
    auto kept = g_lib->outlines.find(key);
    if (kept == g_lib->outlines.end()) {
        Select s(f->outline);
        const UINT fmt = GGO_NATIVE | GGO_UNHINTED;
        CachedOutline made;
        const DWORD need = glyphOutline(*f, s.dc(), code, fmt, &made.metrics, 0, nullptr, m);
        // Failures are not kept, so they are asked for again next time.
        if (need == GDI_ERROR) return -1;
        made.bytes.resize(need);
        if (need > 0 && glyphOutline(*f, s.dc(), code, fmt, &made.metrics, need, made.bytes.data(), m) == GDI_ERROR)
            return -1;
        if (g_lib->outlineBytes + need > kOutlineCacheBytes) {
            g_lib->outlines.clear();
            g_lib->outlineBytes = 0;
        }
        g_lib->outlineBytes += need + sizeof(CachedOutline);
        kept = g_lib->outlines.emplace(std::move(key), std::move(made)).first;
    }
    const CachedOutline& o = kept->second;
    *gm = o.metrics;
    const uint32_t need = static_cast<uint32_t>(o.bytes.size());
    // Without a buffer the call reports the bytes needed; the metrics have been filled in by then.
    if (!buffer || bufferSize == 0) return int32_t(need);
    // A buffer that is too small gets nothing, rather than a cut outline.
    if (need > bufferSize) return -1;
    if (need == 0) return 0;
    std::memcpy(buffer, o.bytes.data(), need);
    return int32_t(need);
}

}  // extern "C"

extern "C" {

// Either pointer may be null. Counts above 65535 are reported as 65535, and without a library both
// are 0 and so is the result.
int32_t GlwGetCurrentValues(uint16_t* fontCount, uint16_t* openFonts) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (fontCount) *fontCount = g_lib ? uint16_t(std::min<size_t>(g_lib->families.size(), 0xFFFF)) : 0;
    if (openFonts) *openFonts = g_lib ? uint16_t(std::min<size_t>(g_lib->fonts.size(), 0xFFFF)) : 0;
    return g_lib ? 1 : 0;
}

// Adds a user without touching the GDI objects, so it works on a font whose objects are closed.
// Each registration is to be matched by one GlwReleaseFont.
int32_t GlwRegisterFont(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (!g_lib) return 0;
    auto it = g_lib->fonts.find(handle);
    if (it == g_lib->fonts.end()) return 0;
    ++it->second->users;
    return 1;
}

int32_t GlwOpenFontObjects(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    // The lookup itself makes the closed font object again.
    return font(handle) ? 1 : 0;
}

// Frees the GDI objects of one font or of all, and returns how many had them open. The fonts stay
// listed with their users and glyphs, so handles and glyph pointers remain good.
int32_t GlwCloseFontObjects(uint32_t handle, int32_t all) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (!g_lib) return 0;
    int32_t n = 0;
    for (auto& kv : g_lib->fonts)
        if ((all || kv.first == handle) && kv.second->hfont) {
            closeFont(*kv.second);
            ++n;
        }
    return n;
}

// Lowers the same count as GlwCloseFont, and whichever call brings it to 0 frees the font: open 1,
// register 2, close 1, release 0. Returns the users left, or -1 for an unknown handle.
int32_t GlwReleaseFont(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (!g_lib) return -1;
    auto it = g_lib->fonts.find(handle);
    if (it == g_lib->fonts.end()) return -1;
    if (--it->second->users > 0) return it->second->users;
    closeFont(*it->second);
    g_lib->fonts.erase(it);
    return 0;
}

}  // extern "C"
