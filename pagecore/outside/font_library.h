// The font library (glw32) as the page engine calls it. Its operations are
// reached through one table of entry points, filled by the engine DLL with the
// library's exports; the platform-free code calls them through the wrappers
// below and gets plain failures (0, NULL, -1) while no library is bound, so it
// builds and runs without the library. The records exchanged with the library
// are declared here in the engine's terms; the DLL's binding checks that they
// match the library's own declarations.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
// One font of the library's list (140 bytes).
struct FontDescriptor {
    char name[114];        // 0: zero-terminated, at most 113 characters used
    uint8_t library[16];   // 114: the library's
    uint16_t code;         // 130: the library's font code
    uint16_t styles;       // 132: the library's: styles the family has (bit 0 italic, bit 1 bold)
    int16_t metric1;       // 134: ascent
    int16_t metric2;       // 136: descent
    uint16_t kind;         // 138: 1 the library's own fonts, 5 other fonts
};
static_assert(sizeof(FontDescriptor) == 140);
static_assert(offsetof(FontDescriptor, code) == 130 && offsetof(FontDescriptor, metric1) == 134 &&
              offsetof(FontDescriptor, kind) == 138);

// Information on an opened font (148 bytes). The engine reads the ascent and
// descent (font units) and the 32-bit value at byte 136 (the cell, ascent +
// descent, in the outlines' design units: the outline size a text height stands for).
enum : int { FONT_INFO_BYTES = 148, FONT_INFO_ASCENT = 132, FONT_INFO_DESCENT = 134, FONT_INFO_CELL = 136 };
struct FontInfoBlock {
    uint8_t bytes[FONT_INFO_BYTES];
    int16_t ascent() const { return int16_t(bytes[FONT_INFO_ASCENT] | bytes[FONT_INFO_ASCENT + 1] << 8); }
    int16_t descent() const { return int16_t(bytes[FONT_INFO_DESCENT] | bytes[FONT_INFO_DESCENT + 1] << 8); }
    int32_t value136() const {
        return int32_t(uint32_t(bytes[FONT_INFO_CELL]) | uint32_t(bytes[FONT_INFO_CELL + 1]) << 8 |
                       uint32_t(bytes[FONT_INFO_CELL + 2]) << 16 | uint32_t(bytes[FONT_INFO_CELL + 3]) << 24);
    }
};
static_assert(sizeof(FontInfoBlock) == FONT_INFO_BYTES);

// One glyph as the library gives it (FontGlyphMetrics). Rows count from the top
// of the font's cell, y downwards, font units; ink lies in [lower, upper).
// The raster: the rows lower..upper-1 one after the other, each 16-bit run
// lengths alternating background and foreground from background, adding up to
// width (the row store's 2-byte encoding, flag bit 0).
struct FontGlyphMetrics {
    int16_t lower;         // first ink row
    int16_t upper;         // one past the last ink row; lower >= upper: no ink
    int16_t width;         // raster width (handed to the row store as its input width)
    int16_t leftBearing;   // font units
    int16_t advance;       // font units x 96 / 25
    uint8_t flags;         // bit 0: 2-byte run lengths
    uint8_t reserved;
    uint32_t code;
    uint32_t runCount;
    const uint16_t* runs;  // NULL without raster; owned by the library's font
};
static_assert(offsetof(FontGlyphMetrics, flags) == 10 && offsetof(FontGlyphMetrics, runs) == 20);

// Whole-run shaping results (3,592 bytes).
struct GlyphRunBuffer {
    uint16_t glyphs[256];   // 0
    int32_t carets[256];    // 512
    int32_t advances[256];  // 1536
    int32_t clusters[256];  // 2560
    int32_t glyphCount;     // 3584: capacity before shaping (128)
    int32_t flags;          // 3588: bit 1 right to left
};
static_assert(sizeof(GlyphRunBuffer) == 3592 && offsetof(GlyphRunBuffer, glyphCount) == 3584);
#pragma pack(pop)

// The library's entry points, by ordinal.
struct FontLibraryOps {
    uint32_t (*openLibrary)(void* instance, const char* fontFile, int32_t a, int32_t b);      // 3
    int32_t (*closeLibrary)(uint32_t library);                                                // 4
    int32_t (*getVersion)(int32_t a, int32_t b, int32_t which, void* out8);                    // 5
    uint32_t (*openFont)(uint32_t library, const char* name, int32_t size, int32_t style);    // 6
    int32_t (*closeFont)(uint32_t library, uint32_t font);                                    // 7
    const FontGlyphMetrics* (*getGlyph)(uint32_t font, uint32_t code, const FontGlyphMetrics** out);  // 8
    int32_t (*getFontInfo)(uint32_t font, FontInfoBlock* out);                                // 9
    int32_t (*getGlyphMetrics)(uint32_t font, uint32_t code, FontGlyphMetrics* out);          // 10
    int32_t (*getFontList)(FontDescriptor* out);                                              // 11
    int32_t (*shapeRun)(uint32_t font, const char* bytes, int32_t count, GlyphRunBuffer* run);  // 12
    int32_t (*getFontStyles)(const char* name);                                               // 14
    char* (*getDisplayName)(const char* name, int32_t withNumber, char* buffer);              // 17
    int32_t (*getKerning)(uint32_t font, uint32_t code, uint32_t next);                       // 27
    int32_t (*glyphOutline)(uint32_t library, uint32_t font, uint32_t code, int32_t vertical, void* metrics,
                            uint32_t bufferSize, void* buffer, const void* matrix);          // 51
    uint32_t (*fontReference)(uint32_t library, uint32_t font);                               // 52
    int32_t (*breakAnywhere)(uint32_t font, uint32_t code);                                   // 53
    uint32_t (*verticalForm)(uint32_t font, uint32_t code);                                   // 61
    int32_t (*hasCaseMapping)(uint32_t font, uint32_t code);                                  // 62
};

// Binds the library (NULL unbinds); returns the previous table. The DLL binds
// the real library when it loads; a test may bind another table to provoke a
// library failure.
const FontLibraryOps* FontLibraryBind(const FontLibraryOps* ops);
const FontLibraryOps* FontLibraryBound();

// The engine's library handle (0 while the library is not open).
uint32_t FontLibraryHandle();
void FontLibrarySetHandle(uint32_t library);

// Font handles as a page's work block keeps them (a void* slot).
inline void* FontHandleToSlot(uint32_t font) { return reinterpret_cast<void*>(uintptr_t(font)); }
inline uint32_t FontHandleFromSlot(void* slot) { return uint32_t(reinterpret_cast<uintptr_t>(slot)); }

// Wrappers, one per ordinal; each gives the failure value when no library is bound.
uint32_t FontLibOpenLibrary(void* instance, const char* fontFile);
int32_t FontLibCloseLibrary(uint32_t library);
int32_t FontLibGetVersion(void* out8);
uint32_t FontLibOpenFont(uint32_t library, const char* name, int32_t size, int32_t style);
int32_t FontLibCloseFont(uint32_t library, uint32_t font);
const FontGlyphMetrics* FontLibGetGlyph(uint32_t font, uint32_t code, const FontGlyphMetrics** out);
int32_t FontLibGetFontInfo(uint32_t font, FontInfoBlock* out);
int32_t FontLibGetGlyphMetrics(uint32_t font, uint32_t code, FontGlyphMetrics* out);
int32_t FontLibGetFontList(FontDescriptor* out);
int32_t FontLibShapeRun(uint32_t font, const char* bytes, int32_t count, GlyphRunBuffer* run);
int32_t FontLibGetFontStyles(const char* name);
char* FontLibGetDisplayName(const char* name, int32_t withNumber, char* buffer);  // buffer of 128
int32_t FontLibGetKerning(uint32_t font, uint32_t code, uint32_t next);
int32_t FontLibGlyphOutline(uint32_t library, uint32_t font, uint32_t code, int32_t vertical, void* metrics,
                            uint32_t bufferSize, void* buffer, const void* matrix);
uint32_t FontLibFontReference(uint32_t library, uint32_t font);
int32_t FontLibBreakAnywhere(uint32_t font, uint32_t code);
uint32_t FontLibVerticalForm(uint32_t font, uint32_t code);
int32_t FontLibHasCaseMapping(uint32_t font, uint32_t code);
