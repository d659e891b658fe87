// The clock's cell images: the cells laid out from the template text with the
// widths of the element's font, the digits, fixed characters and AM/PM texts
// rendered in the element's style, and the paste of a new text.
#include <windows.h>

#include <cstring>

#include "layout_runtime.h"
#include "line_layout.h"
#include "text_model.h"
#include "text_render.h"
#include "window/playout/clock.h"
#include "wrenmix.h"
#include "wrenmix_surface.h"

namespace {

const uint32_t kBaseKey = 0x7F007F7Fu;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

WrenImage* make(int32_t w, int32_t h) { return WrenImageCreate(w > 0 ? w : 1, h > 0 ? h : 1, 32); }

// Renders characters of the clock element's run: the page's frame image is
// lent to the target image for each character and given back after it, with
// the render origin at the image's corner. Without a page (or a run) the pen
// measures a fixed share of the height and draws nothing.
struct GlyphPen {
    LAYOUT_REC* page;
    TE_RECORD* run;
    LayoutWorkBlock* work;
    int32_t textHeight;

    GlyphPen(LAYOUT_REC* p, TE_RECORD* r, int32_t height)
        : page(p), run(r), work(p && r ? LayoutGetWorkBlock(p) : nullptr), textHeight(height) {}
    bool renders() const { return work != nullptr; }

    TX_CHAR measured(uint8_t code) {
        TX_CHAR ch{code, 0, 0, 0, -1};
        if (renders()) TEMeasureGlyph(page, run, &ch, GLYPH_MEASURE);
        else ch.txCWidth = int16_t(isDigit(char(code)) ? textHeight * 3 / 5 : code == ' ' || code == ':' || code == '.' ||
                                                                                   code == ',' || code == ';'
                                                                               ? textHeight / 4
                                                                               : textHeight / 2);
        return ch;
    }
    int32_t width(uint8_t code) { return measured(code).txCWidth; }
    int32_t width(const char* text) {
        int32_t w = 0;
        for (const char* p = text; p && *p; ++p) w += width(uint8_t(*p));
        return w;
    }
    // One character with its left edge at x and the top of its line at y.
    void draw(WrenImage* into, uint8_t code, int32_t x, int32_t y, int flags) {
        if (!renders() || !into || code <= ' ') return;
        TX_CHAR ch = measured(code);
        void* frame = LayoutGetFrameImage(page);
        const int32_t origin[2] = {work->renderOrigin[0], work->renderOrigin[1]};
        LayoutSetFrameImage(page, into);
        work->renderOrigin[0] = work->renderOrigin[1] = 0;
        const EngineRect clip{0, 0, into->width - 1, into->height - 1};
        TERenderGlyph(page, run, &ch, &clip, StorePosition{x + ch.txCAdj, y}, nullptr, flags);
        LayoutSetFrameImage(page, frame);
        work->renderOrigin[0] = origin[0];
        work->renderOrigin[1] = origin[1];
    }
    int32_t draw(WrenImage* into, const char* text, int32_t x, int32_t y, int flags) {
        for (const char* p = text; p && *p; ++p) {
            draw(into, uint8_t(*p), x, y, flags);
            x += width(uint8_t(*p));
        }
        return x;
    }
};

// The key pass draws the characters' shadows, the fill pass their edges and
// faces: every shadow of the text lies under every face, as in a line render.
const int kKeyPass = TEXT_RENDER_SHADOW_ONLY;
const int kFillPass = TEXT_RENDER_NO_SHADOW;

// Pastes an image onto the canvas at a cell, through the canvas view.
void pasteAt(ClockContext* c, WrenImage* image, int32_t x, int32_t w) {
    if (!image || !c->canvasView || !c->canvas) return;
    WrenViewRestrict(c->canvasView, x, 0, w, c->height);
    WrenImageDrawOver(image, c->canvasView);
    WrenViewRestrict(c->canvasView, 0, 0, c->width, c->height);
}

}  // namespace

int ClockPrepareImagesOnPage(ClockContext* c, LAYOUT_REC* page, TE_RECORD* element) {
    if (!c) return 0;
    if (c->height <= 0) c->height = 60 + 2 * c->marginY;
    c->keyPass = 1;
    const int32_t text = c->height - 2 * c->marginY;
    GlyphPen pen(page, element, text);
    if (pen.renders()) {
        int xs = 0;
        TEGetFontScale(page, element, &xs, nullptr);  // selects the font: its ascent and descent
        c->ascent = pen.work->fontAscent;
        c->descent = pen.work->fontDescent;
    }
    // One width for every digit: the widest of the font's ten.
    int32_t digitWidth = 1;
    for (char d = '0'; d <= '9'; ++d)
        if (pen.width(uint8_t(d)) > digitWidth) digitWidth = pen.width(uint8_t(d));
    const bool hasSuffix = c->s.am || c->s.pm;
    int32_t suffixWidth = 0;
    if (hasSuffix) {
        const int32_t am = pen.width(c->s.am), pm = pen.width(c->s.pm);
        suffixWidth = am > pm ? am : pm;
    }
    const int32_t prefix = hasSuffix && !c->s.suffixAfter ? suffixWidth : 0;
    char templ[160];
    ClockFormatValue(0, c->s.working, templ, sizeof templ, nullptr, 1);
    int32_t x = c->marginX + prefix;
    int n = 0;
    // The last cell is kept for the suffix: a template longer than the table
    // keeps its first characters only.
    for (const char* p = templ; *p && n < CLOCK_CELLS - 1; ++p, ++n) {
        c->cellX[n] = x;
        c->cellWidth[n] = isDigit(*p) ? digitWidth : pen.width(uint8_t(*p));
        x += c->cellWidth[n];
    }
    c->cellCount = n;
    c->cellX[n] = hasSuffix && c->s.suffixAfter ? x : c->marginX;
    c->cellWidth[n] = suffixWidth;
    c->width = x + c->marginX + (c->s.suffixAfter ? suffixWidth : 0);

    c->canvas = make(c->width, c->height);
    c->canvasView = c->canvas ? WrenViewCreate(c->canvas) : nullptr;
    if (c->outputRecord)
        c->outputView = WrenSurfaceViewAt(c->outputRecord, c->elementX - c->marginX, c->elementY - c->marginY, c->width,
                                          c->height);
    WrenImage** backs[6] = {&c->amFill, &c->amKey, &c->pmFill, &c->pmKey, &c->baseFill, &c->baseKey};
    for (WrenImage** b : backs) *b = make(c->width, c->height);
    if (c->baseKey) {
        WrenImageFillPixel(c->baseKey, kBaseKey);
        if (c->outputView && c->outputView->width == c->baseKey->width && c->outputView->height == c->baseKey->height) {
            WrenDisplayLock();
            WrenImageCopy(c->baseKey, c->outputView);
            WrenDisplayUnlock();
        }
    }
    const int32_t top = c->marginY;
    for (int d = 0; d < 10; ++d) {
        c->keyDigits[d] = make(digitWidth, c->height);
        c->fillDigits[d] = make(digitWidth, c->height);
        // A narrower digit is centred in its cell.
        const int32_t left = (digitWidth - pen.width(uint8_t('0' + d))) / 2;
        pen.draw(c->keyDigits[d], uint8_t('0' + d), left, top, kKeyPass);
        pen.draw(c->fillDigits[d], uint8_t('0' + d), left, top, kFillPass);
    }
    for (int i = 0; i < n; ++i)
        if (!isDigit(templ[i])) {
            pen.draw(c->baseKey, uint8_t(templ[i]), c->cellX[i], top, kKeyPass);
            pen.draw(c->baseFill, uint8_t(templ[i]), c->cellX[i], top, kFillPass);
        }
    if (c->amFill && c->baseFill) WrenImageCopy(c->amFill, c->baseFill);
    if (c->pmFill && c->baseFill) WrenImageCopy(c->pmFill, c->baseFill);
    if (c->amKey && c->baseKey) WrenImageCopy(c->amKey, c->baseKey);
    if (c->pmKey && c->baseKey) WrenImageCopy(c->pmKey, c->baseKey);
    if (hasSuffix) {
        const int32_t at = c->cellX[n];
        pen.draw(c->amKey, c->s.am, at, top, kKeyPass);
        pen.draw(c->amFill, c->s.am, at, top, kFillPass);
        pen.draw(c->pmKey, c->s.pm, at, top, kKeyPass);
        pen.draw(c->pmFill, c->s.pm, at, top, kFillPass);
    }
    return c->canvas && c->canvasView;
}

int ClockPrepareImages(ClockContext* c, TE_RECORD* element) { return ClockPrepareImagesOnPage(c, nullptr, element); }

int ClockRefreshText(ClockContext* c, uint32_t value) {
    if (!c) return 0;
    char text[80];
    int morning = 1;
    ClockFormatValue(value, c->s.working, text, sizeof text, &morning, (c->s.flags & CLOCK_FLAG_LEADING_ZEROS) != 0);
    const bool countUp = c->s.mode == CLOCK_MODE_COUNT_UP;
    if ((!countUp || c->drawnOnce) && std::strcmp(text, c->lastText) == 0) return 0;
    WrenImage *key = c->baseKey, *fill = c->baseFill;
    if (c->s.am && morning) key = c->amKey, fill = c->amFill;
    else if (c->s.pm && !morning) key = c->pmKey, fill = c->pmFill;
    if (c->canvas && key) WrenImageCopy(c->canvas, key);
    // Only the characters that have cells are drawn: a text longer than the
    // template (hours past 99) never reads past the cell tables.
    const int cells = c->cellCount < CLOCK_CELLS ? c->cellCount : CLOCK_CELLS - 1;
    for (int pass = c->keyPass ? 0 : 1; pass < 2; ++pass)
        for (int i = 0; i < cells && text[i]; ++i)
            if (isDigit(text[i]))
                pasteAt(c, (pass ? c->fillDigits : c->keyDigits)[text[i] - '0'], c->cellX[i], c->cellWidth[i]);
    if (c->canvas && fill) WrenImageDrawOver(fill, c->canvas);
    std::strncpy(c->lastText, text, sizeof c->lastText - 1);
    c->lastText[sizeof c->lastText - 1] = 0;
    c->drawnOnce = 1;
    return 1;
}
