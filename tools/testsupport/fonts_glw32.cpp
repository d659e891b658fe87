// The font library's table from glw32.dll's ordinals.
#include "td_fonts.h"

#include <windows.h>

namespace td_test {
namespace {

// F is deduced from the slot, so each entry gets its own function type without a cast at the call.
// An ordinal the DLL does not export stores null.
template <class F> void resolve(HMODULE m, unsigned ordinal, F& slot) {
    slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal))));
}

FontLibraryOps load() {
    // Value-initialised, so a failed load returns a table of nulls.
    FontLibraryOps o{};
    HMODULE m = LoadLibraryA("glw32.dll");  // kept for the life of the process
    if (!m) return o;
    resolve(m, 3, o.openLibrary);
    resolve(m, 4, o.closeLibrary);
    resolve(m, 5, o.getVersion);
    resolve(m, 6, o.openFont);
    resolve(m, 7, o.closeFont);
    resolve(m, 8, o.getGlyph);
    resolve(m, 9, o.getFontInfo);
    resolve(m, 10, o.getGlyphMetrics);
    resolve(m, 11, o.getFontList);
    resolve(m, 12, o.shapeRun);
    resolve(m, 14, o.getFontStyles);
    resolve(m, 17, o.getDisplayName);
    resolve(m, 27, o.getKerning);
    resolve(m, 51, o.glyphOutline);
    resolve(m, 52, o.fontReference);
    resolve(m, 53, o.breakAnywhere);
    resolve(m, 61, o.verticalForm);
    resolve(m, 62, o.hasCaseMapping);
    return o;
}

}  // namespace

const FontLibraryOps* InstalledFontLibrary() {
    // Loaded on the first call only; a failure is kept too, and later calls do not retry.
    static const FontLibraryOps ops = load();
    // Null openLibrary covers both a missing DLL and a missing ordinal 3.
    return ops.openLibrary ? &ops : nullptr;
}

}  // namespace td_test
