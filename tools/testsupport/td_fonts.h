// The installed TrueType fonts behind the page engine's font library table, for
// tests and benchmarks: the font library itself (glw32.dll, bound by ordinal)
// under Windows, a FreeType binding in the same units on the host (size codes,
// run-row rasters, native outlines in design units, the information block).
#pragma once
#include "outside/font_library.h"

namespace td_test {

// The table, or NULL when the library cannot be had.
const FontLibraryOps* InstalledFontLibrary();

// Binds the table for the life of the object; the previous table comes back after.
class InstalledFonts {
public:
    InstalledFonts() : ops_(InstalledFontLibrary()), previous_(FontLibraryBind(ops_)) {}
    ~InstalledFonts() { FontLibraryBind(previous_); }
    InstalledFonts(const InstalledFonts&) = delete;
    InstalledFonts& operator=(const InstalledFonts&) = delete;
    explicit operator bool() const { return ops_ != nullptr; }

private:
    const FontLibraryOps* ops_;
    const FontLibraryOps* previous_;
};

}  // namespace td_test
