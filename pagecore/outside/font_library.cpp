/*
 * Passes each font call on to the entry table bound at that moment, or answers with a fixed
 * failure value when no table is bound or its entry is NULL. The table pointer and the library
 * handle are two independent atomics: binding a table leaves the handle as it is, and the wrappers
 * use the handles their caller passes, not the stored one.
 */
#include "outside/font_library.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<const FontLibraryOps*> g_ops{nullptr};
std::atomic<uint32_t> g_library{0};

const FontLibraryOps* ops() { return g_ops.load(std::memory_order_acquire); }
}  // namespace

// Only the pointer is kept, so the table must outlive its binding and calls still running through
// it. Binding the returned table again restores the earlier state.
const FontLibraryOps* FontLibraryBind(const FontLibraryOps* o) { return g_ops.exchange(o); }
const FontLibraryOps* FontLibraryBound() { return ops(); }
uint32_t FontLibraryHandle() { return g_library.load(); }
void FontLibrarySetHandle(uint32_t library) { g_library.store(library); }

// Loads the table once, so the entry tested is the entry called even if another thread binds a new
// table in between. It returns from the enclosing function, so nothing placed after it runs.
#define FONT_CALL(member, fail, ...)                          \
    do {                                                      \
        const FontLibraryOps* o = ops();                      \
        return o && o->member ? o->member(__VA_ARGS__) : fail; \
    } while (0)

uint32_t FontLibOpenLibrary(void* instance, const char* fontFile) {
    FONT_CALL(openLibrary, 0u, instance, fontFile, 0, 0);
}
int32_t FontLibCloseLibrary(uint32_t library) { FONT_CALL(closeLibrary, -1, library); }
int32_t FontLibGetVersion(void* out8) { FONT_CALL(getVersion, 0, 0, 0, 9, out8); }
uint32_t FontLibOpenFont(uint32_t library, const char* name, int32_t size, int32_t style) {
    FONT_CALL(openFont, 0u, library, name, size, style);
}
int32_t FontLibCloseFont(uint32_t library, uint32_t font) { FONT_CALL(closeFont, -1, library, font); }
const FontGlyphMetrics* FontLibGetGlyph(uint32_t font, uint32_t code, const FontGlyphMetrics** out) {
    const FontLibraryOps* o = ops();
    if (!o || !o->getGlyph) {
        if (out) *out = nullptr;
        return nullptr;
    }
    return o->getGlyph(font, code, out);
}
// Without an entry, out stays unwritten, so check the result before reading it.
int32_t FontLibGetFontInfo(uint32_t font, FontInfoBlock* out) { FONT_CALL(getFontInfo, 0, font, out); }
int32_t FontLibGetGlyphMetrics(uint32_t font, uint32_t code, FontGlyphMetrics* out) {
    const FontLibraryOps* o = ops();
    if (!o || !o->getGlyphMetrics) {
        // Zeroed metrics have lower equal to upper, which reads as a glyph without ink.
        if (out) std::memset(out, 0, sizeof *out);
        return 0;
    }
    return o->getGlyphMetrics(font, code, out);
}
int32_t FontLibGetFontList(FontDescriptor* out) { FONT_CALL(getFontList, 0, out); }
int32_t FontLibShapeRun(uint32_t font, const char* bytes, int32_t count, GlyphRunBuffer* run) {
    FONT_CALL(shapeRun, 0, font, bytes, count, run);
}
int32_t FontLibGetFontStyles(const char* name) { FONT_CALL(getFontStyles, 0, name); }
char* FontLibGetDisplayName(const char* name, int32_t withNumber, char* buffer) {
    const FontLibraryOps* o = ops();
    if (o && o->getDisplayName) return o->getDisplayName(name, withNumber, buffer);
    if (buffer) {
        // A 200-character name keeps its first 127 characters, with the terminator at index 127; a
        // NULL name gives an empty string.
        std::strncpy(buffer, name ? name : "", 127);
        buffer[127] = 0;
    }
    return buffer;
}
int32_t FontLibGetKerning(uint32_t font, uint32_t code, uint32_t next) { FONT_CALL(getKerning, 0, font, code, next); }
int32_t FontLibGlyphOutline(uint32_t library, uint32_t font, uint32_t code, int32_t vertical, void* metrics,
                            uint32_t bufferSize, void* buffer, const void* matrix) {
    FONT_CALL(glyphOutline, -1, library, font, code, vertical, metrics, bufferSize, buffer, matrix);
}
uint32_t FontLibFontReference(uint32_t library, uint32_t font) { FONT_CALL(fontReference, 0u, library, font); }
int32_t FontLibBreakAnywhere(uint32_t font, uint32_t code) { FONT_CALL(breakAnywhere, 0, font, code); }
// The fallback is the code itself, so the character keeps its ordinary form.
uint32_t FontLibVerticalForm(uint32_t font, uint32_t code) { FONT_CALL(verticalForm, code, font, code); }
int32_t FontLibHasCaseMapping(uint32_t font, uint32_t code) { FONT_CALL(hasCaseMapping, 0, font, code); }
