// glw32: the font technology. TrueType fonts from a configured folder, served
// through GDI: font list, fonts opened at a size code, metrics, kerning, glyph
// rasters as run-length rows, native glyph outlines and whole-run shaping.
//
// Handles (library and font) are 32-bit numbers into the library's own tables,
// never pointers; 0 is no handle. Every operation checks its handle and answers
// a failure for one that is not open. All operations are serialised by one lock
// of the library, so they may be called from any thread.
//
// Units. A font is opened at a size code (8 x the pixel size, at most 2048).
// Its "font units" are the pixels of a cell that is size-code units high:
// ascent + descent of an opened font is the size code, so a caller scales by
// (wanted pixel height) / (ascent + descent). Rasters are drawn in these units
// (eight raster rows per output pixel at the nominal size). Native outlines
// (GlwGlyphOutline) are in the font's design units instead; the value at byte
// 136 of the information block is the cell in those units (Windows ascent +
// descent), the outline size that a text height stands for, as it does for
// the rasters.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Font kinds of the descriptor: the library's own fonts (from the font folder)
// and the other TrueType fonts the system offers.
enum {
    GLW_KIND_LIBRARY = 1,
    GLW_KIND_SYSTEM = 5,
};

// Style bits of GlwOpenFont. Bits 8-23 carry a code page and bits 24-31 a
// character set (both 0: the system's defaults).
enum {
    GLW_STYLE_ITALIC = 0x01,
    GLW_STYLE_BOLD = 0x02,
    GLW_STYLE_SHAPED = 0x30,  // the font is shaped as whole runs (GlwShapeRun)
};

#pragma pack(push, 1)
// One font of the library's list (140 bytes).
typedef struct GlwFontDescriptor {
    char name[114];        // 0: face name, zero-terminated, at most 113 characters
    uint16_t fileIndex;    // 114: the library's: index of the font file (0xFFFF: system font)
    uint8_t reserved[14];  // 116
    uint16_t code;         // 130: the library's font code (1 up, in name order; kind 1 only)
    uint16_t styles;       // 132: styles the family has: bit 0 italic, bit 1 bold
    int16_t ascent;        // 134: ascent at size code 2048, font units
    int16_t descent;       // 136: descent at size code 2048, font units
    uint16_t kind;         // 138: GLW_KIND_*
} GlwFontDescriptor;

// Information on an opened font (148 bytes), filled by GlwGetFontInfo.
typedef struct GlwFontInfo {
    char faceName[64];     // 0
    int32_t sizeCode;      // 64: the size code the font was opened at
    int32_t style;         // 68: the style word it was opened with
    int32_t cellHeight;    // 72: ascent + descent, font units
    int32_t internalLeading;  // 76
    int32_t externalLeading;  // 80
    int32_t avgCharWidth;  // 84
    int32_t maxCharWidth;  // 88
    int32_t underlinePos;  // 92: below the baseline is negative
    int32_t underlineSize; // 96
    int32_t strikeoutPos;  // 100
    int32_t strikeoutSize; // 104
    int32_t firstChar;     // 108
    int32_t lastChar;      // 112
    int32_t weight;        // 116: 400 regular, 700 bold
    int32_t italicAngle;   // 120: tenths of a degree
    int32_t charSet;       // 124
    int32_t kind;          // 128: GLW_KIND_*
    int16_t ascent;        // 132: font units
    int16_t descent;       // 134: font units
    int32_t outlineCell;   // 136: the cell (ascent + descent) in design units of the native outlines
    int32_t fontCode;      // 140: the descriptor's code
    int32_t reserved;      // 144
} GlwFontInfo;

// One glyph (the record behind the engine's glyph fetch). Rows are numbered
// from the top of the font's cell (row 0 is the ascent line), y downwards, in
// font units; ink lies in rows [rowTop, rowEnd), rowTop >= rowEnd means none.
// The raster holds those rows one after the other, each a sequence of 16-bit
// run lengths alternating background and foreground, starting with background
// (a row that starts with ink has a leading 0) and adding up to width; a row
// ends with the run that reaches the width, and the next row starts after it.
typedef struct GlwGlyph {
    int16_t rowTop;        // first ink row
    int16_t rowEnd;        // one past the last ink row
    int16_t width;         // raster columns (0 without raster or ink)
    int16_t leftBearing;   // pen position to raster column 0, font units
    int16_t advance;       // advance width x 96 / 25 (font units x 3.84), rounded
    uint8_t flags;         // bit 0: the raster uses 2-byte run lengths (always, with a raster)
    uint8_t reserved;
    uint32_t code;         // the character code asked for
    uint32_t runCount;     // 16-bit run lengths in the raster
    const uint16_t* runs;  // the raster, or NULL; owned by the font (valid until it is closed)
} GlwGlyph;

// Version block of GlwGetVersion(0, 0, 9, out).
typedef struct GlwVersion {
    uint16_t major, minor, build, reserved;
} GlwVersion;

// Results of GlwShapeRun (3,592 bytes).
typedef struct GlwRunBuffer {
    uint16_t glyphs[256];   // 0: glyph indices of the font
    int32_t carets[256];    // 512: caret x of each character, then the run's end
    int32_t advances[256];  // 1536: advance of each glyph
    int32_t clusters[256];  // 2560: glyph index of each character
    int32_t glyphCount;     // 3584: in: capacity (at most 256); out: glyphs written
    int32_t flags;          // 3588: bit 1: the run reads right to left
} GlwRunBuffer;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(GlwFontDescriptor) == 140, "descriptor size");
static_assert(offsetof(GlwFontDescriptor, code) == 130, "descriptor code");
static_assert(offsetof(GlwFontDescriptor, kind) == 138, "descriptor kind");
static_assert(sizeof(GlwFontInfo) == 148, "information block size");
static_assert(offsetof(GlwFontInfo, ascent) == 132, "information ascent");
static_assert(offsetof(GlwFontInfo, outlineCell) == 136, "information cell");
static_assert(sizeof(GlwRunBuffer) == 3592, "run buffer size");
static_assert(offsetof(GlwRunBuffer, glyphCount) == 3584, "run buffer count");
#endif

// Ordinal 3. Opens the library: registers (privately to the process) every
// TrueType file of the font folder and its sub-folders and builds the font
// list. fontFile names a folder or one font file; NULL takes the setting
// "FontFolder" of section "GLW Preferences" in velmor.ini beside the program,
// else the system's TrueType folder (Z:\usr\share\fonts\truetype). The library
// is opened once per process: a second open returns the same handle and needs
// its own close. Returns 0 when the folder gives no usable font.
uint32_t GlwOpenLibrary(void* instance, const char* fontFile, int32_t reserved1, int32_t reserved2);
// Ordinal 4. Closes the library (the last close closes its fonts and removes its
// font files from the process). 0 on success, -1 for a handle that is not open.
int32_t GlwCloseLibrary(uint32_t library);
// Ordinal 5. With which 9 fills the 8-byte version block and returns the major
// version (1 or more); other requests return 0.
int32_t GlwGetVersion(int32_t a, int32_t b, int32_t which, void* out);
// Ordinal 11. With NULL the number of fonts of the open library; otherwise fills
// that many descriptors and returns the number filled. 0 while none is open.
int32_t GlwGetFontList(GlwFontDescriptor* out);
// Ordinal 14. The styles the family of that name has (bit 0 italic, bit 1 bold),
// 0 for a name the library does not know.
int32_t GlwGetFontStyles(const char* name);
// Ordinal 17. Writes the display form of a font name into buffer (128 bytes):
// the face name as the library lists it (matched without regard to case), or
// the name as given when the library does not know it. withNumber is the
// caller's and changes nothing here. Returns buffer.
char* GlwGetDisplayName(const char* name, int32_t withNumber, char* buffer);

// Ordinal 6. Opens the font of that name (a name of the list, matched without
// regard to case) at the size code (1 to 2048, larger ones are 2048) and
// style. 0 when the name is not in the list or the font cannot be made.
uint32_t GlwOpenFont(uint32_t library, const char* name, int32_t sizeCode, int32_t style);
// Ordinal 7. Closes a font (the opener's use of it: a font registered by 54
// stays open until its last user releases it); 0 on success, -1 for a handle
// that is not open.
int32_t GlwCloseFont(uint32_t library, uint32_t font);
// Ordinal 9. Fills the 148-byte information block; 1, or 0 for a bad handle.
int32_t GlwGetFontInfo(uint32_t font, GlwFontInfo* out);
// Ordinal 52. An identity of the font's face and style (the same for every
// size), for the character painters' caches; 0 for a bad handle.
uint32_t GlwGetFontReference(uint32_t library, uint32_t font);

// Ordinal 10. Fills the glyph's metrics (no raster: runs NULL). 1, or 0 for a
// bad handle or a glyph that cannot be measured (the record is then zeroed).
int32_t GlwGetGlyphMetrics(uint32_t font, uint32_t code, GlwGlyph* glyph);
// Ordinal 8. A glyph with metrics and raster from the font's glyph cache: the
// record and its raster stay valid until the font is closed. Returns the record
// (also stored through out when out is not NULL), or NULL for a bad handle or a
// glyph that cannot be drawn.
const GlwGlyph* GlwGetGlyph(uint32_t font, uint32_t code, const GlwGlyph** out);
// Ordinal 27. Pair kerning between two characters, font units (0 when none).
int32_t GlwGetKerning(uint32_t font, uint32_t code, uint32_t next);
// Ordinal 61. The vertical-writing form of a character when the font has one,
// else the code unchanged.
uint32_t GlwVerticalForm(uint32_t font, uint32_t code);
// Ordinal 62. Nonzero when the character has an upper-case form that the font
// can draw.
int32_t GlwHasCaseMapping(uint32_t font, uint32_t code);
// Ordinal 53. Nonzero when a line may break before or after the character
// anywhere (ideographs, kana, hangul, full-width forms).
int32_t GlwIsBreakAnywhere(uint32_t font, uint32_t code);
// Ordinal 12. Shapes count characters (bytes of the font's code page) as one
// run into the buffer, whose glyphCount holds the capacity on entry. Returns
// the run's width in font units, 0 on failure (also for count < 1).
int32_t GlwShapeRun(uint32_t font, const char* bytes, int32_t count, GlwRunBuffer* run);
// Ordinal 51. The native glyph outline service: writes the outline of code in
// the system's native glyph-outline layout (polygon headers of type 24, line and
// quadratic spline records, 16.16 fixed coordinates, y up) in design units, and
// the glyph metrics (a GLYPHMETRICS) in the same units, transformed by the 2x2
// fixed-point matrix when one is given. vertical is the caller's vertical-text
// flag (the caller passes the vertical form as code). Returns the bytes
// written, or with no buffer the bytes needed; negative on failure.
int32_t GlwGlyphOutline(uint32_t library, uint32_t font, uint32_t code, int32_t vertical,
                        void* metrics, uint32_t bufferSize, void* buffer, const void* matrix);

// Ordinal 28. The library's two current values: the number of fonts of its
// list and the number of fonts open. 1, or 0 (both 0) while it is not open.
int32_t GlwGetCurrentValues(uint16_t* fontCount, uint16_t* openFonts);
// Ordinal 54. Registers one more user of an open font (a font list holding
// it); each user releases it with 60. 1, or 0 for a handle that is not open.
int32_t GlwRegisterFont(uint32_t font);
// Ordinal 56. Makes the system objects of a font closed by 57 again; 1, or 0
// for a handle that is not open. (Every operation on such a font does the same.)
int32_t GlwOpenFontObjects(uint32_t font);
// Ordinal 57. Closes the system objects of a font, or with all nonzero of
// every open font; the handles stay valid. The number of fonts closed.
int32_t GlwCloseFontObjects(uint32_t font, int32_t all);
// Ordinal 60. One user of the font less; the last closes it (the opener counts
// as one). The users left, or -1 for a handle that is not open.
int32_t GlwReleaseFont(uint32_t font);

#ifdef __cplusplus
}
#endif
