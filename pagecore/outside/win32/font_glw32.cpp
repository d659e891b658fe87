// Binds the engine's font library table to glw32 when the engine DLL loads.
#include "glw32.h"
#include "outside/font_library.h"

#include <cstddef>

// The lambdas below cast record pointers between the engine's types and glw32's without converting
// any field, so the layouts must agree; a mismatch checked here stops the build.
static_assert(sizeof(FontDescriptor) == sizeof(GlwFontDescriptor));
static_assert(offsetof(FontDescriptor, code) == offsetof(GlwFontDescriptor, code) &&
              offsetof(FontDescriptor, metric1) == offsetof(GlwFontDescriptor, ascent) &&
              offsetof(FontDescriptor, kind) == offsetof(GlwFontDescriptor, kind));
// The FONT_INFO constants are byte offsets into the block, hence the direct comparison with
// offsetof.
static_assert(sizeof(FontInfoBlock) == sizeof(GlwFontInfo) &&
              FONT_INFO_ASCENT == offsetof(GlwFontInfo, ascent) &&
              FONT_INFO_DESCENT == offsetof(GlwFontInfo, descent) &&
              FONT_INFO_CELL == offsetof(GlwFontInfo, outlineCell));
static_assert(sizeof(FontGlyphMetrics) == sizeof(GlwGlyph) &&
              offsetof(FontGlyphMetrics, upper) == offsetof(GlwGlyph, rowEnd) &&
              offsetof(FontGlyphMetrics, advance) == offsetof(GlwGlyph, advance) &&
              offsetof(FontGlyphMetrics, flags) == offsetof(GlwGlyph, flags) &&
              offsetof(FontGlyphMetrics, runCount) == offsetof(GlwGlyph, runCount) &&
              offsetof(FontGlyphMetrics, runs) == offsetof(GlwGlyph, runs));
static_assert(sizeof(GlyphRunBuffer) == sizeof(GlwRunBuffer));

namespace {

// Entries are positional and must keep the member order of FontLibraryOps. Functions that take
// glw32's record types are wrapped in captureless lambdas, which convert to plain function
// pointers.
const FontLibraryOps kGlw32 = {
    GlwOpenLibrary,
    GlwCloseLibrary,
    GlwGetVersion,
    GlwOpenFont,
    GlwCloseFont,
    [](uint32_t font, uint32_t code, const FontGlyphMetrics** out) {
        // Both the out pointer and the result are cast, so the caller reads the library's glyph
        // record through the engine's type.
        return reinterpret_cast<const FontGlyphMetrics*>(
            GlwGetGlyph(font, code, reinterpret_cast<const GlwGlyph**>(out)));
    },
    [](uint32_t font, FontInfoBlock* out) { return GlwGetFontInfo(font, reinterpret_cast<GlwFontInfo*>(out)); },
    [](uint32_t font, uint32_t code, FontGlyphMetrics* out) {
        return GlwGetGlyphMetrics(font, code, reinterpret_cast<GlwGlyph*>(out));
    },
    [](FontDescriptor* out) { return GlwGetFontList(reinterpret_cast<GlwFontDescriptor*>(out)); },
    [](uint32_t font, const char* bytes, int32_t count, GlyphRunBuffer* run) {
        return GlwShapeRun(font, bytes, count, reinterpret_cast<GlwRunBuffer*>(run));
    },
    GlwGetFontStyles,
    GlwGetDisplayName,
    GlwGetKerning,
    GlwGlyphOutline,
    GlwGetFontReference,
    GlwIsBreakAnywhere,
    GlwVerticalForm,
    GlwHasCaseMapping,
};

// The initializer runs the bind as a side effect of static initialization; the comma expression
// discards the previous table and yields true.
const bool g_bound = (FontLibraryBind(&kGlw32), true);

}  // namespace
