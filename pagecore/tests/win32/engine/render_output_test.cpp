// A still page built through the element operations, rendered for output into
// a 1920 x 1080 frame image and written as PNG and BMP through the image
// library. The probes (backdrop, rectangle face, text) go to a side file that
// the check step reads back from both images with standard tools.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "colour_access.h"
#include "engine_harness.h"
#include "fill_paint.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_export.h"
#include "page_render.h"
#include "text_model.h"
#include "window/engine_state.h"
#include "wrenmix.h"

using namespace harness;

namespace {

// The build's program folder as a Windows path (Z: is the root under Wine).
std::string outputFolder() {
    const char* bin = std::getenv("TD_BIN_DIR");
    if (!bin || !*bin) return ".";
    std::string s = bin[0] == '/' ? std::string("Z:") + bin : std::string(bin);
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

}  // namespace

TEST(RenderOutput, AStillPageRendersForAirAndWritesPngAndBmp) {
    Host().clear();
    InstallHostCallbacks();
    auto engine = std::make_unique<RunningEngine>();
    LAYOUT_REC* page = CgCurrentLayout();
    ASSERT_NE(page, nullptr);
    LayoutWorkBlock* work = LayoutGetWorkBlock(page);
    ASSERT_NE(work, nullptr);
    const int W = 1920, H = 1080;
    const uint16_t keepW = page->pXPIXELS, keepH = page->pYLINES;
    void* keepFrame = LayoutGetFrameImage(page);
    WrenImage* keepBackground = work->backdropImage;
    page->pXPIXELS = W;
    page->pYLINES = H;
    page->pTYPE = 0;
    page->pixelAspect = 1.0f;
    WrenImage* frame = WrenImageCreate(W, H, 1);
    WrenImage* background = WrenImageCreate(W, H, 1);
    ASSERT_TRUE(frame && background);
    LayoutSetFrameImage(page, frame);
    work->backdropImage = background;
    work->renderOrigin[0] = work->renderOrigin[1] = 0;

    // A vertical gradient backdrop from dark blue to black, painted into the background image.
    page->backDrop = 3;
    page->backDropPat = 0;
    LayoutSetColorRGB(page, nullptr, 65535, 0, 0, 0, 160);
    LayoutSetColorRGB(page, nullptr, 65535, 1, 0, 0, 20);
    LayoutSetColorAngle(page, nullptr, 65535, 90);
    LayoutSetColorXpar(page, nullptr, 65535, 2, 0);
    LayoutDrawBackdrop(page, background);

    // A text element in the first font of the font folder.
    page->xLayer = 0;
    ASSERT_GT(CgFontTableCount(), 0);
    TE_RECORD* te = LayoutGetCurrentTE(page);
    ASSERT_NE(te, nullptr);
    LayoutSetCurTE(page, te);
    te->txFont = int16_t(CgFontTable()[0].code);
    te->txHeight = te->txWidth = 120;
    te->txEdge = te->txShadow = 0;
    te->txBase = 900;
    te->txTLXPos = 200;
    te->txFlags &= uint16_t(~0xFF80u);
    LayoutSetColorRGB(page, te, 0, 2, 255, 0, 0);
    LayoutSetColorXpar(page, te, 0, 2, 0);
    LayoutStoreTextStyle(page, te, 1);  // the element's style slot takes its colours
    const char* text = "Render 25";
    for (int i = 0; text[i]; ++i) LayoutInsertChar(page, i, uint8_t(text[i]), 0, 0, 0);
    te->txFlags |= TX_DIRTY;
    LayoutUpdateCharWidths(page);

    // A bevelled rectangle with a hard shadow.
    ASSERT_TRUE(LayoutAllocGEAfter(page, LayoutLastGEIndex(page)));
    GE_RECORD* ge = LayoutGetGEByIndex(page, LayoutLastGEIndex(page));
    ge->gPrimitive = 1;
    ge->gCode = 1;
    ge->gCrsr[0] = 300;
    ge->gCrsr[1] = 200;
    ge->gSize[0] = 600;
    ge->gSize[1] = 300;
    ge->gBevl = 12;
    ge->gBevlType = 1;
    ge->gShdw = 10;
    ge->gShdwType = 1;
    ge->gShdwDir = 7;
    LayoutSetColorRGB(page, ge, 3, 2, 0, 200, 0);
    LayoutSetColorRGB(page, ge, 4, 2, 180, 180, 180);
    LayoutSetColorRGB(page, ge, 5, 2, 0, 0, 0);
    for (uint32_t kind = 3; kind <= 5; ++kind) LayoutSetColorXpar(page, ge, kind, 2, 0);
    LayoutStoreDrawStyle(page, ge, 1);

    EXPECT_EQ(LayoutRenderToImage(page, 0, 3, nullptr, nullptr, 1), 0);

    auto px = [&](int x, int y) { return frame->pixels[size_t(y) * size_t(frame->stride / 4) + size_t(x)]; };
    const uint32_t back = px(5, 5), face = px(600, 350);
    EXPECT_EQ(back >> 24, 255u);
    EXPECT_LT(back & 0xFFFFFF, 0x0000FFu + 1);  // blue only
    EXPECT_GT(back & 0xFF, 100u);
    EXPECT_EQ(face >> 24, 255u);
    EXPECT_GT((face >> 8) & 0xFF, 100u);  // green, shaded by the bevel's face shade
    EXPECT_EQ(face & 0xFF00FF, 0u);
    int tx = -1, ty = -1;
    for (int y = 900 - 120; y <= 900 && tx < 0; ++y)
        for (int x = 200; x < 1200; ++x)
            if (px(x, y) == 0xFFFF0000u) {
                tx = x;
                ty = y;
                break;
            }
    ASSERT_GE(tx, 0) << "no fully covered text pixel";

    const std::string folder = outputFolder();
    const std::string png = folder + "\\render_output.png", bmp = folder + "\\render_output.bmp";
    std::remove(png.c_str());
    std::remove(bmp.c_str());
    EXPECT_EQ(ImageExportByExtension(page, frame, png.c_str(), 0, 0, W, H, 0), 1);
    EXPECT_EQ(ImageExportByExtension(page, frame, bmp.c_str(), 0, 0, W, H, 0), 1);
    if (FILE* f = std::fopen((folder + "\\render_output.txt").c_str(), "w")) {
        for (auto [x, y] : {std::pair{5, 5}, std::pair{600, 350}, std::pair{tx, ty}}) {
            const uint32_t v = px(x, y);
            std::fprintf(f, "%d %d %u %u %u\n", x, y, (v >> 16) & 255, (v >> 8) & 255, v & 255);
        }
        std::fclose(f);
    }

    LayoutSetFrameImage(page, keepFrame);
    work->backdropImage = keepBackground;
    page->pXPIXELS = keepW;
    page->pYLINES = keepH;
    WrenImageFree(frame);
    WrenImageFree(background);
    engine.reset();
    CgReleaseCustomControls();
}
