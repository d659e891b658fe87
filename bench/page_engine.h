// The page engine set up as the page benchmarks of the host build draw: default
// settings and tables, each line's own colours, the 2D character painter's static
// build bound, the font library over the installed fonts.
#pragma once
#include <cstdio>
#include <cstring>

#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "outside/glyph_painter.h"
#include "row_store.h"
#include "td_fonts.h"

namespace bench {

// Starts the engine over fonts; the font table's index of DejaVu Sans, or -1
// after saying what is missing.
inline int StartPageEngine(const char* name, const td_test::InstalledFonts& fonts) {
    ConfigSetDefaults(1);
    ConfigBuildBlendTables(1);
    BuildTintTable();
    CgSwitches().styleLink = 0;
    GlyphPainterBind(&GlyphworksPainterOps());
    if (!fonts || FontLibraryOpen(nullptr, nullptr, 1) != 1) {
        std::printf("%s: no font library\n", name);
        return -1;
    }
    for (int i = 0; i < CgFontTableCount(); ++i)
        if (std::strcmp(CgFontTable()[i].name, "DejaVu Sans") == 0) return i;
    std::printf("%s: DejaVu Sans is not in the font folder\n", name);
    return -1;
}

}  // namespace bench
