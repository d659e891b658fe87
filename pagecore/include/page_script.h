// Page-script export: one page written as a program text in the page-script
// language (extension .KWM), from which an outside interpreter rebuilds it.
// The writer is platform-free and writes into a growing text; the export
// replaces the destination file only once the whole text was made.
#pragma once
#include <stdint.h>

#include <string>

#include "layout_rec.h"

// Bits of the option word.
enum : uint32_t {
    KWM_OPT_MACRO_BY_ID = 1u << 2,
    KWM_OPT_MACRO_BY_NAME = 1u << 3,
    KWM_OPT_COMPATIBLE = 1u << 4,
    KWM_OPT_RESET = 1u << 5,
    KWM_OPT_BOUNDING = 1u << 6,
    KWM_OPT_OPTIMIZE = 1u << 8,
    KWM_OPT_LIST_DRIVES = 1u << 9,
    KWM_OPT_MACRO_LOGOS = 1u << 12,
    KWM_OPT_FIXED_RESOLUTION = 1u << 13,
};

// Display modes of KwmDisplayText.
enum : int {
    KWM_SHOW_PLAIN = 0,
    KWM_SHOW_BY_NAME = 1,
    KWM_SHOW_BOUNDING = 98,
    KWM_SHOW_PRESCAN = 99,  // comments and font lines only
    KWM_SHOW_RESET = 100,   // forget the last font element
};

struct KwmClock {
    int year, month, day, hour, minute, second;
};

// What the writer reaches outside the page. The DLL installs the engine lock
// and the font table's display names; the clock is the C library's local time
// unless a test fixes it. Unset members fall back to those defaults (no lock,
// the font table's entry names through CgFontHooks).
struct KwmScriptHooks {
    void (*lock)();
    void (*unlock)();
    // Writes the display name of an engine font-table entry into a 128-byte buffer.
    void (*displayName)(int index, char* buffer);
    void (*now)(KwmClock* out);
};
KwmScriptHooks& KwmHooks();

struct KwmExportContext {
    LAYOUT_REC* page;
    std::string* out;
    uint32_t options;
    // Switches of the option word.
    int textMacros, byName, compatible, reset, bounding, optimize, listDrives, macroLogos, fixedResolution;
    // Counters: text definitions, text displays, logo definitions.
    int defCount, displayCount, logoDefCount;
    int stdTextCount;
    // The current point of the output; curValid 0 when the interpreter's point is unknown.
    int curX, curY, curValid;
    // The element whose font was last written.
    TE_RECORD lastFont;
    int haveLastFont;
    // The last graphic element that wrote style lines.
    GE_RECORD lastGraphic;
    int haveLastGraphic;
    int changed;
    uint8_t textUsed[32][3], drawUsed[32][3];
    int graphicCount;
    // Bounding values.
    int minTextX, minTextY, maxTextY, minGraphicX, lastGraphicBottom;
    int tabsAllTwo, minTabs, maxTabs;
};

// Writes the whole page script of page into out. 1 when it was written whole,
// 0 when the page copy or the text could not be allocated (out then holds
// nothing usable). The page is restored before it returns.
int KwmWriteScript(uint32_t options, LAYOUT_REC* page, std::string& out);

// Exports page as a page-script file at path under the engine lock: 1 when the
// whole file was written, else 0 and a previous file at path is left as it was.
int KwmExportLayout(uint32_t options, LAYOUT_REC* layout, const char* path);

// Pieces of the writer, each given the context.
int KwmWriteBody(KwmExportContext* c);
void KwmWriteBackground(KwmExportContext* c);
void KwmWriteTabs(KwmExportContext* c);
void KwmWritePalettes(KwmExportContext* c);
void KwmWriteRgbPalette(KwmExportContext* c, const RGBX* colour, int index);
void KwmWriteXparPalette(KwmExportContext* c, const RGBX* colour, int index);
void KwmWritePosPalette(KwmExportContext* c, int start, int end, int index);
void KwmWriteTexturePalette(KwmExportContext* c, int texture, int index);
void KwmWriteAnglePalette(KwmExportContext* c, int angleWord, int index);
void KwmWriteBackdropPalette(KwmExportContext* c);
void KwmWriteBackdropPositions(KwmExportContext* c);
void KwmWriteLogos(KwmExportContext* c);
void KwmWriteTextures(KwmExportContext* c);
void KwmWriteString(KwmExportContext* c, const char* name);
std::string KwmEscapeBackslashes(const char* text);

void KwmDefineTextById(KwmExportContext* c, TE_RECORD* te);
void KwmDefineTextByName(KwmExportContext* c, TE_RECORD* te);
void KwmDefineBoxText(KwmExportContext* c, TE_RECORD* te);
void KwmDisplayText(KwmExportContext* c, TE_RECORD* te, int index, int mode);
std::string KwmResolveFont(KwmExportContext* c, int16_t fontReference);
void KwmWriteFont(KwmExportContext* c, const TE_RECORD* te, const char* fontName);
void KwmWriteGraphics(KwmExportContext* c, int pass);

// The name literals of the format.
const char* KwmFillPatternName(int index);   // "none" outside 0-23
const char* KwmTabJustName(int just);        // "left" outside 0-2
const char* KwmBevelName(int bevelType);     // "none" outside 0-3
