// Page-script writer: the file frame, option lines, background, tab stops,
// palettes, logo and texture definitions and the literal escapes. The text and
// graphics programs are in page_script_text.cpp.
#include "page_script.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "engine_util.h"
#include "fill_paint.h"
#include "file_seam.h"
#include "files/page_script_internal.h"
#include "record/layout_internal.h"

namespace {

const char* const kFillPatterns[24] = {
    "none", "vertical-lines-1", "vertical-lines-2", "horizontal-lines-1", "horizontal-lines-2",
    "cross-hatch-1", "cross-hatch-2", "double-cross-hatch-1", "double-cross-hatch-2", "right-diagonal-1",
    "right-diagonal-2", "left-diagonal-1", "left-diagonal-2", "vertical-mold-1", "vertical-mold-2",
    "horizontal-mold-1", "horizontal-mold-2", "right-diagonal-mold-1", "right-diagonal-mold-2",
    "left-diagonal-mold-1", "left-diagonal-mold-2", "boxes", "blocks", "bricks"};
const char* const kTabJusts[3] = {"left", "center", "right"};
const char* const kBevels[4] = {"none", "flat", "tube", "round"};
const char kTitle[] = "Velmora Layout to KWM Conversion (XKWM) - Version 3.30";

// The standard tm counts years from 1900 and months from 0, hence the offsets: tm_year 124 and
// tm_mon 0 become 2024 and 1.
void localNow(KwmClock* out) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
#if defined(_WIN32)
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    *out = KwmClock{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// A position value as the palette writes it: "1.00" from 100 up, else 0.NN.
void writeFraction(KwmExportContext* c, int v) {
    // The argument is in hundredths: 5 gives "0.05", 75 gives "0.75", and a negative value is
    // written as "0.00".
    if (v >= 100) kwm::print(c, "1.00");
    else kwm::print(c, "0.%02d", v < 0 ? 0 : v);
}

// Leaves out x, the transparency, because writeColourPair decides that pair by itself.
bool sameRgb(const RGBX& a, const RGBX& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The RGB and transparency entries of one style part at index (start and end
// entries at index + 1 and + 2 when the two colours differ).
void writeColourPair(KwmExportContext* c, const RGBX& start, const RGBX& end, int index) {
    // Colour and transparency are decided apart, so one part can mix both forms: two colours with
    // equal x at index 20 give colour entries at 21 and 22 but a single transparency at 20.
    if (sameRgb(start, end)) {
        KwmWriteRgbPalette(c, &start, index);
    } else {
        KwmWriteRgbPalette(c, &start, index + 1);
        KwmWriteRgbPalette(c, &end, index + 2);
    }
    if (start.x == end.x) {
        KwmWriteXparPalette(c, &start, index);
    } else {
        KwmWriteXparPalette(c, &start, index + 1);
        KwmWriteXparPalette(c, &end, index + 2);
    }
}

// One used style part: colours, then positions, texture and angle when
// something was written or optimisation is off.
void writeStylePart(KwmExportContext* c, const RGBX& start, const RGBX& end, int whereStart, int whereEnd,
                    int texture, int angle, int index) {
    // The colour and transparency writers set this flag when they put out a line; clearing it
    // first makes it speak for this part alone. KwmWritePalettes also reads it after the call.
    c->changed = 0;
    writeColourPair(c, start, end, index);
    // Positions need a written colour or transparency even with optimisation off; only texture and
    // angle are let through by that option.
    if (c->changed) KwmWritePosPalette(c, whereStart, whereEnd, index);
    const bool more = c->changed || !c->optimize;
    if (texture != 0 && more) KwmWriteTexturePalette(c, texture, index);
    if (angle != 0 && more) KwmWriteAnglePalette(c, angle, index);
}

// A logo or texture name as a string, its drive letter dropped unless kept.
void writeResourceName(KwmExportContext* c, const std::string& name) {
    // With drives not listed, "C:logo" is written as (logo). The length is tested before the
    // second character is read.
    const char* s = name.c_str();
    if (!c->listDrives && name.size() >= 2 && name[1] == ':') s += 2;
    KwmWriteString(c, s);
}

}  // namespace

// ---- shared with the text and graphics programs ----
namespace kwm {

// Tries a stack buffer first and formats a second time on the heap only when the piece does not
// fit. A formatting error appends nothing.
void print(KwmExportContext* c, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char small[256];
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy, taken beforehand and
    // ended on each way out.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // The count leaves out the terminator: 255 characters still fit, 256 would have been cut, so
    // the test is strictly less.
    if (size_t(n) < sizeof small) {
        c->out->append(small, size_t(n));
    } else {
        // A long piece (a long name) is written whole.
        std::string big(size_t(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        c->out->append(big.data(), size_t(n));
    }
    va_end(again);
}

void put(KwmExportContext* c, const std::string& text) { c->out->append(text); }

// Only the low byte survives: 0xE9 gives \351 and 0xE805 gives \005.
void octal(std::string& out, unsigned code) {
    char b[8];
    std::snprintf(b, sizeof b, "\\%03o", code & 0xFFu);
    out += b;
}

bool extensionName(LAYOUT_REC* p, int vClass, int code, std::string& name) {
    // Cleared first, so a caller that ignores the result, such as KwmWriteBackground, gets an
    // empty string when no record is found.
    name.clear();
    VLSHeader* v = LayoutFindVLSRecord(p, vClass, int16_t(code), 0, 0);
    if (!v) return false;
    const int cell = LayoutCellIndexOf(p, v);
    if (cell < 0) return false;
    // The size is a stored count of cells, so the read is limited twice: to that size and to the
    // cells left before the end of the page. Taking off the header leaves the bytes of the name,
    // or 0 when the record is no bigger than its header.
    size_t cap = size_t(v->size) * LAYOUT_CELL_BYTES;
    const size_t room = size_t(LAYOUT_CELLS - cell) * LAYOUT_CELL_BYTES;
    if (cap > room) cap = room;
    cap = cap > VLS_HEADER_BYTES ? cap - VLS_HEADER_BYTES : 0;
    const char* data = reinterpret_cast<const char*>(v->data);
    // The name ends at its first zero byte, or at the limit when it has none.
    name.assign(data, strnlen(data, cap));
    return true;
}

}  // namespace kwm

KwmScriptHooks& KwmHooks() {
    // One zeroed set for the whole program, made on first use. A null now hook falls back to
    // localNow, and a null lock or unlock is passed over.
    static KwmScriptHooks hooks{};
    return hooks;
}

// An index outside the table gives entry 0, so a bad value in the page still yields a word from
// the table. The 24 must follow the table's length, as must the 23 in KwmWriteBackground.
const char* KwmFillPatternName(int index) { return index >= 0 && index < 24 ? kFillPatterns[index] : kFillPatterns[0]; }
const char* KwmTabJustName(int just) { return just >= 0 && just < 3 ? kTabJusts[just] : kTabJusts[0]; }
const char* KwmBevelName(int bevelType) { return bevelType >= 0 && bevelType < 4 ? kBevels[bevelType] : kBevels[0]; }

// Single backslashes doubled (a doubled one stays as it is); parentheses are
// escaped too, so that an unbalanced one cannot end the string early.
std::string KwmEscapeBackslashes(const char* text) {
    std::string out;
    for (const char* s = text; s && *s; ++s) {
        if (*s == '\\') {
            out += "\\\\";
            // Skipping the second of a pair keeps a doubled backslash at two: a\b and a\\b both
            // come out as a\\b, while three in a row become four.
            if (s[1] == '\\') ++s;
        } else if (*s == '(' || *s == ')') {
            out += '\\';
            out += *s;
        } else {
            out += *s;
        }
    }
    return out;
}

void KwmWriteString(KwmExportContext* c, const char* name) {
    std::string s = "(";
    // Bytes are read as unsigned so that 0xE9 stays above 0x7F and becomes \351; as a signed char
    // it would be negative. A null name gives ().
    for (const unsigned char* b = reinterpret_cast<const unsigned char*>(name); b && *b; ++b) {
        switch (*b) {
        case '(': case ')': case '/': case '\\': case '{': case '}':
            s += '\\';
            s += char(*b);
            break;
        case '\t': s += "\\t"; break;
        case '\n': s += "\\n"; break;
        default:
            if (*b >= 0x20 && *b <= 0x7F) s += char(*b);
            else kwm::octal(s, *b);
        }
    }
    s += ')';
    kwm::put(c, s);
}

// ---- palette entries ----
void KwmWriteRgbPalette(KwmExportContext* c, const RGBX* colour, int index) {
    // With reset on, the script has sent its reset line before the palettes. Black is then left
    // out and does not set changed, so writeStylePart drops the positions too if the transparency
    // is also left out.
    if (c->reset && colour->r == 0 && colour->g == 0 && colour->b == 0) return;
    // Bytes become fractions of one: 255 gives 1.000 and 128 gives 0.502.
    kwm::print(c, "%05.3f %05.3f %05.3f %d setrgbpalette\n", colour->r / 255.0, colour->g / 255.0, colour->b / 255.0,
               index);
    c->changed = 1;
}

void KwmWriteXparPalette(KwmExportContext* c, const RGBX* colour, int index) {
    if (c->reset && colour->x == 0) return;
    kwm::print(c, "%05.3f %d setxparpalette\n", colour->x / 255.0, index);
    c->changed = 1;
}

static void writePositions(KwmExportContext* c, int start, int end, int pIndex, int qIndex) {
    // Start is shifted by 192 and end by 64 before scaling to hundredths, so a pair of zeros reads
    // 0.75 and 0.25, and a start of 63 reaches 255 and is written as 1.00.
    writeFraction(c, (start + 192) * 100 / 255);
    kwm::print(c, " %d setpospalette ", pIndex);
    writeFraction(c, (end + 64) * 100 / 255);
    kwm::print(c, " %d setpospalette\n", qIndex);
}

void KwmWritePosPalette(KwmExportContext* c, int start, int end, int index) {
    // A pair of zeros gets no lines here. The backdrop calls writePositions directly and so writes
    // its pair even when both are zero.
    if (start == 0 && end == 0) return;
    writePositions(c, start, end, index + 1, index + 2);
}

void KwmWriteTexturePalette(KwmExportContext* c, int texture, int index) {
    // Style parts sit at 10 * s + 3 * k, so only part 0, whose index ends in 0, gets a texture
    // line; the parts at 3 and 6 are turned away.
    if (index % 10 != 0) return;
    if (c->reset && texture == 0) return;
    kwm::print(c, "%d %d settxtrpalette\n", texture, index);
}

void KwmWriteAnglePalette(KwmExportContext* c, int angleWord, int index) {
    if (c->reset && angleWord == 0) return;
    int angle = 0;
    DecodeColorAngleWord(angleWord, &angle, nullptr, nullptr);
    // The decoded angle is halved: 90 is written as 45.
    kwm::print(c, "%d %d setanglepalette\n", angle / 2, index);
}

void KwmWriteBackdropPositions(KwmExportContext* c) {
    writePositions(c, c->page->bkDropWhere[0], c->page->bkDropWhere[1], -1, -2);
}

void KwmWriteBackdropPalette(KwmExportContext* c) {
    LAYOUT_REC* p = c->page;
    const RGBX& a = p->bkDropColor[0];
    const RGBX& b = p->bkDropColor[1];
    // Transparency is part of this comparison, so a difference in x alone also takes the long
    // form. A single-colour backdrop uses index -3 and gets no positions or angle.
    if (std::memcmp(&a, &b, sizeof(RGBX)) == 0) {
        KwmWriteRgbPalette(c, &a, -3);
        KwmWriteXparPalette(c, &a, -3);
        return;
    }
    KwmWriteRgbPalette(c, &a, -1);
    KwmWriteRgbPalette(c, &b, -2);
    if (a.x == b.x) {
        KwmWriteXparPalette(c, &a, -3);
    } else {
        KwmWriteXparPalette(c, &a, -1);
        KwmWriteXparPalette(c, &b, -2);
    }
    KwmWriteBackdropPositions(c);
    KwmWriteAnglePalette(c, p->bkDropColorAngle, -3);
}

// ---- sections ----
void KwmWriteBackground(KwmExportContext* c) {
    LAYOUT_REC* p = c->page;
    kwm::print(c, "\n%%%%\n%%%%\tDisplay background.\n%%%%\n");
    if (p->backDrop == 3) {
        KwmWriteBackdropPalette(c);
        const int v = p->backDropPat;
        int index = 0, level = 1;
        if (v != 0) {
            // Trace for 23: level 4, index (23 - 4) / 10 + 1 = 2, so the line is
            // (*vertical-lines-2 4). For 5 the level is 6 and (5 - 6) / 10 is cut to 0, giving
            // index 1.
            level = v % 10 + 1;
            index = (v - level) / 10 + 1;
        }
        // Values from 240 up would run past the table and are written as "none", with the level
        // kept.
        if (index > 23) index = 0;
        kwm::print(c, "(*%s %d) setbackground\n", KwmFillPatternName(index), level);
        return;
    }
    std::string name;
    kwm::extensionName(p, 0, 0, name);  // no record: an empty name
    kwm::put(c, "(" + KwmEscapeBackslashes(name.c_str()) + ") setbackground\n");
}

void KwmWriteTabs(KwmExportContext* c) {
    LAYOUT_REC* p = c->page;
    kwm::print(c, "\n%%%%\n%%%%  Tab positions.\n%%%%\n");
    for (int n = 1; n <= 16; ++n) {
        kwm::print(c, "%d %d settabpos ", p->tabPos[n - 1], n);
        kwm::print(c, "(%s) %d settabjust\n", KwmTabJustName(p->tabJust[n - 1]), n);
    }
}

// Relies on textUsed and drawUsed, which prescan fills; run before it, this would write no
// numbered styles. Text style s starts at 10 * s and graphics style s at 1000 + 10 * s, with the
// parts 3 apart: text style 2 uses 20, 23 and 26, and each part keeps the next two numbers for its
// start and end.
void KwmWritePalettes(KwmExportContext* c) {
    LAYOUT_REC* p = c->page;
    kwm::print(c, "\n%%%%\n%%%%  Text styles palette.\n%%%%\n");
    for (int s = 0; s < 32; ++s)
        for (int k = 0; k < 3; ++k) {
            if (!c->textUsed[s][k]) continue;
            writeStylePart(c, p->TEColor[0][k][s], p->TEColor[1][k][s], p->TEWhere[0][k][s], p->TEWhere[1][k][s],
                           p->TEWhere[2][k][s], p->TECAngle[k][s], 10 * s + 3 * k);
        }
    kwm::print(c, "\n%%%%\n%%%%  Graphics styles palette.\n%%%%\n");
    for (int s = 0; s < 32; ++s)
        for (int k = 0; k < 3; ++k) {
            if (!c->drawUsed[s][k]) continue;
            writeStylePart(c, p->GEColor[0][k][s], p->GEColor[1][k][s], p->GEWhere[0][k][s], p->GEWhere[1][k][s],
                           p->GETMapIndex[k][s], p->GECAngle[k][s], 1000 + 10 * s + 3 * k);
            if (c->changed) kwm::print(c, "\n");
        }
    // Compatible output does not select colour records, so it needs no entries for them.
    if (c->compatible) return;
    kwm::print(c, "\n%%%%\n%%%%  Extended color styles.\n%%%%\n");
    lay::walk(p, p->CRFirst, 8, [&](int i) {
        const COLOR_RECORD* cr = LayoutRec<COLOR_RECORD>(p, i);
        // The same formula stands before selectpalette in styleLines and KwmDisplayText, so the
        // three must change together: CRID 5 gives 10050, 10053 and 10056.
        const int base = (cr->CRID + 1000) * 10;
        for (int k = 0; k < 3; ++k) {
            const int index = base + 3 * k;
            writeColourPair(c, cr->CRColor[0][k], cr->CRColor[1][k], index);
            KwmWritePosPalette(c, cr->CRWhere[0][k], cr->CRWhere[1][k], index);
            if (cr->CRTMapIndex[k] != 0) KwmWriteTexturePalette(c, cr->CRTMapIndex[k], index);
            if (cr->CRCAngle[k] != 0) KwmWriteAnglePalette(c, cr->CRCAngle[k], index);
        }
        return true;
    });
}

void KwmWriteLogos(KwmExportContext* c) {
    // With macros, defineLogo has already put out the names, so the lines refer to LOGOn and stop
    // at its count; otherwise the names are written here.
    const bool macro = c->textMacros && c->macroLogos;
    const int end = macro ? c->logoDefCount : 99;
    bool first = true;
    std::string name;
    for (int n = 0; n < end; ++n) {
        if (!kwm::extensionName(c->page, 1, n, name)) continue;
        // The heading waits for the first name found, so a page without logos gets no empty
        // section.
        if (first) kwm::print(c, "\n%%%%\n%%%%  Logo definitions.\n%%%%\n");
        first = false;
        if (macro) kwm::print(c, "LOGO%d", n);
        else writeResourceName(c, name);
        // The script's number is one above the record code, matching the + 1 before showlogo and
        // logorect.
        kwm::print(c, " %d setlogo\n", n + 1);
    }
}

void KwmWriteTextures(KwmExportContext* c) {
    bool first = true;
    std::string name;
    for (int n = 0; n <= 99; ++n) {
        if (!kwm::extensionName(c->page, 2, n, name)) continue;
        if (first) kwm::print(c, "\n%%%%\n%%%%  Texture definitions.\n%%%%\n");
        first = false;
        writeResourceName(c, name);
        kwm::print(c, " %d settexture\n", n + 1);
    }
}

// ---- the file ----
namespace {

void initContext(KwmExportContext* c, uint32_t options, LAYOUT_REC* page, std::string* out) {
    // Zeroing clears the counters, the used-style tables and the marks for the last font and
    // graphic, which are not set below. The output is held by pointer, so it must outlive the
    // context.
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    c->page = page;
    c->out = out;
    c->options = options;
    // Bit 3 selects macros by name whatever bit 2 says; bit 2 alone selects them by number.
    c->byName = (options & KWM_OPT_MACRO_BY_NAME) != 0;
    c->textMacros = c->byName || (options & KWM_OPT_MACRO_BY_ID) != 0;
    c->compatible = (options & KWM_OPT_COMPATIBLE) != 0;
    c->reset = (options & KWM_OPT_RESET) != 0;
    c->bounding = (options & KWM_OPT_BOUNDING) != 0;
    c->optimize = (options & KWM_OPT_OPTIMIZE) != 0;
    c->listDrives = (options & KWM_OPT_LIST_DRIVES) != 0;
    c->macroLogos = (options & KWM_OPT_MACRO_LOGOS) != 0;
    c->fixedResolution = (options & KWM_OPT_FIXED_RESOLUTION) != 0;
    c->curX = page->tabPos[0];
    c->curY = 0;
    c->curValid = 1;
    // Minimums start high and maximums low, so that the first element seen replaces them. As
    // minTabs starts at 4, it cannot end above 4.
    c->minTextX = 10000;
    c->minTextY = 10000;
    c->maxTextY = 0;
    c->minGraphicX = 10000;
    c->lastGraphicBottom = 10000;
    c->tabsAllTwo = 1;
    c->minTabs = 4;
    c->maxTabs = -1;
}

void writeHeader(KwmExportContext* c) {
    KwmClock t{};
    (KwmHooks().now ? KwmHooks().now : localNow)(&t);
    char when[64];
    std::snprintf(when, sizeof when, "%02d/%02d/%02d  %02d:%02d:%02d", t.month % 100, t.day % 100, t.year % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    kwm::print(c, "%%%%\n");
    kwm::print(c, "%%%%  %s\n", kTitle);
    kwm::print(c, "%%%%  Created: %s\n", when);
    if (c->textMacros) kwm::print(c, c->byName ? "%%%%  >TitleDefs\n" : "%%%%  >IdDefs\n");
    if (c->reset) kwm::print(c, "%%%%  >Reset\n");
    if (c->bounding) kwm::print(c, "%%%%  >Bounding\n");
    if (c->optimize) kwm::print(c, "%%%%  >Optimize\n");
    if (c->listDrives) kwm::print(c, "%%%%  >ListDrives\n");
    if (c->fixedResolution)
        kwm::print(c, "%%%%  >Fixed Resolution (%dH by %dV)\n", c->page->pXPIXELS, c->page->pYLINES);
    kwm::print(c, "%%%%\n");
    if (!c->compatible) kwm::print(c, "\n%%%%currentframebuffer size layer setlayer\n\n");
}

}  // namespace

int KwmWriteBody(KwmExportContext* c) {
    LAYOUT_REC* p = c->page;
    // The writers create colour records and switch layers: the page is kept
    // whole and put back at the end, byte for byte.
    auto* saved = static_cast<LAYOUT_REC*>(CgMemAlloc(sizeof(LAYOUT_REC)));
    if (!saved) return 0;
    std::memcpy(static_cast<void*>(saved), p, sizeof(LAYOUT_REC));
    int ok = 1;
    try {
        // Lack of memory is caught here as well as in KwmWriteScript, so that the restore and the
        // free below still run. Text already appended stays in the output until KwmWriteScript
        // clears it on a 0 result.
        kwm::writeProgram(c);
    } catch (const std::bad_alloc&) {
        ok = 0;
    }
    std::memcpy(static_cast<void*>(p), saved, sizeof(LAYOUT_REC));
    CgMemFree(saved);
    return ok;
}

int KwmWriteScript(uint32_t options, LAYOUT_REC* page, std::string& out) {
    // Cleared before the page is tested, so a 0 result leaves the string empty on each path.
    out.clear();
    if (!page) return 0;
    KwmExportContext c;
    initContext(&c, options, page, &out);
    try {
        writeHeader(&c);
        if (!KwmWriteBody(&c)) {
            out.clear();
            return 0;
        }
        if (!c.compatible) kwm::print(&c, "\n%%%%(snap) effect showeffect\n\n");
        kwm::print(&c, "\n%%%%  Conversion complete.\n");
    } catch (const std::bad_alloc&) {
        out.clear();
        return 0;
    }
    return 1;
}

int KwmExportLayout(uint32_t options, LAYOUT_REC* layout, const char* path) {
    if (!layout || !path || !*path) return 0;
    KwmScriptHooks& h = KwmHooks();
    // Held over both the reading of the page and the writing of the file. KwmWriteScript turns
    // lack of memory into a 0 result, so unlock is still reached after it.
    if (h.lock) h.lock();
    int ok = 0;
    {
        // The whole script is built in memory first, so a failed conversion leaves the file at
        // path untouched. The inner block frees the text before unlock.
        std::string text;
        if (KwmWriteScript(options, layout, text))
            ok = CgWriteFileReplacing(path, text.data(), text.size()) == CG_WRITE_DONE ? 1 : 0;
    }
    if (h.unlock) h.unlock();
    return ok;
}
