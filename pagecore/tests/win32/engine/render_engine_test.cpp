// The text render inside the engine DLL: the painter bound to glyphworks.dll,
// system colours, and the missing-surface message with its title and owner.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine_harness.h"
#include "layout_runtime.h"
#include "text_render.h"
#include "tundra32.h"
#include "window/engine_state.h"

using namespace harness;

TEST(EngineRender, ThePainterIsBoundAndSystemColoursArePixels) {
    EXPECT_NE(GlyphPainterBound(), nullptr);
    for (int index : {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT}) {
        const COLORREF c = GetSysColor(index);
        // COLORREF keeps red in its low byte while the expected pixel has red in bits 16 to 23
        // under an opaque alpha, so a system colour of RGB(10, 20, 30), held as 0x001E140A, must
        // come back as 0xFF0A141E.
        EXPECT_EQ(SysColorBGRA(index), 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 |
                                           uint32_t(GetBValue(c)))
            << index;
    }
}

TEST(EngineRender, AnExtendedRunWithoutASurfaceIsReportedOncePerContext) {
    ScriptedBoxes boxes;  // the notices are read from the log
    Host().clear();
    InstallHostCallbacks();
    auto engine = std::make_unique<RunningEngine>();
    LAYOUT_REC* page = CgCurrentLayout();
    ASSERT_NE(page, nullptr);
    TE_RECORD run{};
    run.txHeight = 40;
    run.txWidth = 40;
    run.txSCaps = TX_NEWSTYLE;
    RowStore outline{};
    RowStoreInit(&outline);
    GlyphPlacement g{};
    g.ch.txChar = 'A';
    g.run = &run;
    g.raster = &outline;
    FaceContext face{};
    // Starting the engine may log messages of its own, so the log is emptied here and the count
    // below covers just the two render calls.
    TundraClearMessageLog();
    // Both calls share one FaceContext. Each returns the no-surface code, yet the log ends with a
    // single entry, so the context suppresses the repeated message but not the result.
    EXPECT_EQ(GlyphRenderFace(page, &g, nullptr, &face, 0), GLYPH_FACE_NO_SURFACE);
    EXPECT_EQ(GlyphRenderFace(page, &g, nullptr, &face, 0), GLYPH_FACE_NO_SURFACE);
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[128] = {}, text[256] = {};
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "Warning from pagecore.dll");
    EXPECT_STREQ(text, "Unable to draw character from extended style!  Please try Undo!");
    // Reset by hand, because the end of the scope would destroy the engine after the custom
    // controls were released.
    engine.reset();
    CgReleaseCustomControls();
}
