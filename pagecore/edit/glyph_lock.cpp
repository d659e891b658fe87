// Glyphs fetched from the font library under the engine lock. The lock is
// held from the fetch until the caller has used the glyph, so that a worker
// thread measuring text never meets a half-used font.
#include <cstring>

#include "editor_state.h"
#include "layout_runtime.h"
#include "outside/font_library.h"
#include "text_model.h"

const FontGlyphMetrics* FontRenderGlyphLocked(LAYOUT_REC* p, uint32_t code, int mode, void* glyph) {
    if (auto enter = CgTextHooks().lockEnter) enter();
    auto* metrics = static_cast<FontGlyphMetrics*>(glyph);
    auto* slot = static_cast<const FontGlyphMetrics**>(glyph);
    if (glyph) {
        if (mode == 0) std::memset(metrics, 0, sizeof *metrics);
        else *slot = nullptr;
    }
    LayoutWorkBlock* w = p ? LayoutGetWorkBlock(p) : nullptr;
    const uint32_t font = w ? FontHandleFromSlot(w->fontHandle) : 0;
    if (!glyph || !font || !FontLibraryHandle()) return nullptr;
    if (code == 9 && !TESelectedFontShaped()) return nullptr;
    if (EditIsVerticalLayer(p)) code = FontLibVerticalForm(font, code);
    if (mode == 0) return FontLibGetGlyphMetrics(font, code, metrics) ? metrics : nullptr;
    const FontGlyphMetrics* got = FontLibGetGlyph(font, code, slot);
    *slot = got;
    return got;
}

void FontReleaseGlyphLock() {
    if (auto leave = CgTextHooks().lockLeave) leave();
}

void FontReleaseGlyph(uint32_t, const void*) { FontReleaseGlyphLock(); }
