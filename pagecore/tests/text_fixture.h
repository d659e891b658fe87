// A page whose current line is typed with given widths, and font table
// answers for the text model (no font library: widths are taken as given).
#pragma once
#include "line_layout.h"
#include "page_fixture.h"
#include "text_model.h"

namespace pagetest {

class TextTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        savedFonts = CgFontHooks();
        savedText = CgTextHooks();
        // Every font: ascent 1600, descent 447 (a 2048-unit cell).
        CgFontHooks().entryMetrics = [](LAYOUT_REC*, int16_t, int16_t* a, int16_t* d) {
            *a = 1600;
            *d = 447;
            return 1;
        };
        page = std::make_unique<Page>();
        p = page->p;
        p->pXPIXELS = 720;
        p->pYLINES = 486;
        p->pixelAspect = 1.0f;
        te = LayoutGetCurrentTE(p);
        LayoutSetCurTE(p, te);
        te->txHeight = 40;
        te->txWidth = 40;
        te->txBase = 100;
    }
    void TearDown() override {
        CgFontHooks() = savedFonts;
        CgTextHooks() = savedText;
        CgSettings().trueTypeKerning = 0;
        page.reset();
        PageTest::TearDown();
    }
    // Types text with one width for every character and marks the line measured.
    void line(const char* text, int width = 10) {
        int n = LayoutCountChars(p);
        for (const char* c = text; *c; ++c) LayoutInsertChar(p, n++, uint8_t(*c), width, 0, 0);
        te->txFlags &= uint16_t(~TX_DIRTY);
    }
    void width(int index, int w) { LayoutGetTXCharPtr(p, index)->txCWidth = int16_t(w); }
    // An attribute run over count characters from first, linked last.
    TE_RECORD* run(int first, int count) {
        int c = LayoutAllocCells(p, 32);
        EXPECT_GE(c, 0);
        auto* r = LayoutRec<TE_RECORD>(p, c);
        *r = *te;
        r->txFirst = int16_t(first);
        r->txIndex = int16_t(count);
        r->txTENext = -1;
        r->txBase = 0;
        r->txTLXPos = 0;
        r->txFlags &= uint16_t(~(TX_XLINK | TX_DIRTY));
        if (!(te->txFlags & TX_XLINK)) {
            te->txTEExt = int16_t(c);
            te->txFlags |= TX_XLINK;
        } else {
            TE_RECORD* last = LayoutRec<TE_RECORD>(p, te->txTEExt);
            while (last->txTENext != -1) last = LayoutRec<TE_RECORD>(p, last->txTENext);
            last->txTENext = int16_t(c);
        }
        return r;
    }
    // A glyph's top of a 40-pixel run on the element's baseline.
    int topOf(int height) const { return te->txBase - height * 1600 / 2048; }

    EngineFontHooks savedFonts{};
    TextModelHooks savedText{};
    std::unique_ptr<Page> page;
    LAYOUT_REC* p = nullptr;
    TE_RECORD* te = nullptr;
};

}  // namespace pagetest
