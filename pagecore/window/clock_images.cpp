// The clock's cell images: the cells laid out from the template text, the
// fixed characters and suffix variants, and the paste of a new text.
#include <windows.h>

#include <cstring>

#include "window/clock.h"
#include "wrenmix.h"
#include "wrenmix_surface.h"

namespace {

const uint32_t kBaseKey = 0x7F007F7Fu;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Width of a character of the clock's font: the element's measure when the
// clock has one, else a fixed share of the height.
int32_t charWidth(ClockContext* c, char ch, int32_t digitWidth) {
    if (isDigit(ch)) return digitWidth;
    const int32_t text = c->height - 2 * c->marginY;
    return ch == ' ' ? text / 4 : (ch == ':' || ch == '.' || ch == ',' || ch == ';') ? text / 4 : text / 2;
}

WrenImage* make(int32_t w, int32_t h) { return WrenImageCreate(w > 0 ? w : 1, h > 0 ? h : 1, 32); }

// Pastes an image onto the canvas at a cell, through the canvas view.
void pasteAt(ClockContext* c, WrenImage* image, int32_t x, int32_t w) {
    if (!image || !c->canvasView || !c->canvas) return;
    WrenViewRestrict(c->canvasView, x, 0, w, c->height);
    WrenImageDrawOver(image, c->canvasView);
    WrenViewRestrict(c->canvasView, 0, 0, c->width, c->height);
}

}  // namespace

int ClockPrepareImages(ClockContext* c, TE_RECORD* /*element*/) {
    if (!c) return 0;
    if (c->height <= 0) c->height = 60 + 2 * c->marginY;
    c->keyPass = 1;
    const int32_t text = c->height - 2 * c->marginY;
    const int32_t digitWidth = text * 3 / 5 > 0 ? text * 3 / 5 : 1;
    const bool hasSuffix = c->s.am || c->s.pm;
    int32_t suffixWidth = 0;
    if (hasSuffix) {
        const int32_t am = c->s.am ? int32_t(std::strlen(c->s.am)) : 0, pm = c->s.pm ? int32_t(std::strlen(c->s.pm)) : 0;
        suffixWidth = (am > pm ? am : pm) * text / 2;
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
        c->cellWidth[n] = charWidth(c, *p, digitWidth);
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
    for (int d = 0; d < 10; ++d) {
        c->keyDigits[d] = make(digitWidth, c->height);
        c->fillDigits[d] = make(digitWidth, c->height);
    }
    if (c->amFill && c->baseFill) WrenImageCopy(c->amFill, c->baseFill);
    if (c->pmFill && c->baseFill) WrenImageCopy(c->pmFill, c->baseFill);
    if (c->amKey && c->baseKey) WrenImageCopy(c->amKey, c->baseKey);
    if (c->pmKey && c->baseKey) WrenImageCopy(c->pmKey, c->baseKey);
    return c->canvas && c->canvasView;
}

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
