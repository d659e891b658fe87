// The preview of entered text: the string goes into a short clone of the page,
// so the page's own records stay as they were.
#include "api/page_api.h"
#include "api/page_elements.h"
#include "edit/text_entry_input.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "row_store.h"
#include "text_model.h"

extern "C" int32_t PageApiSetTextEx(LAYOUT_REC* page, const uint16_t* wideText, const char* text, int32_t,
                                    int32_t* outCaretX, int32_t* outBase, int32_t renderFlags) {
    if (!page) return 0;
    int count = 0;
    if (wideText) {
        while (wideText[count]) ++count;
    } else if (text) {
        while (text[count]) ++count;
    }
    if (count == 0) return 0;
    LAYOUT_REC* clone = PageApiCloneLayout(page, count);
    if (!clone) return 0;
    LayoutLoadParamBlock(clone);
    uint16_t* converted = wideText ? nullptr : TextToWideChars(text);
    const uint16_t* s = wideText ? wideText : converted;
    if (s) TextEntryInput(clone, &s, nullptr, 0, nullptr);
    CgMemFree(converted);
    int caretX = 0, lineTop = 0, base = 0;
    if (TE_RECORD* te = LayoutCurTE(clone)) {
        TEGetCharPosition(clone, te, te->txIndex, &caretX, &lineTop);
        base = te->txBase;
    }
    // The clone shares the page's frame image: the entered text shows there.
    EngineRect visible{};
    LayoutGetVisibleRect(clone, &visible);
    LayoutRenderRegion(clone, &visible, 0, 0, 0, 0, (renderFlags & ~1) | 14, nullptr);
    if (outCaretX) *outCaretX = caretX;
    if (outBase) *outBase = base;
    PageApiFreeLayout(clone);
    return 1;
}

extern "C" int32_t PageApiSetText(LAYOUT_REC* page, const uint16_t* wideText, const char* text, int32_t ignored,
                                  int32_t* outCaretX, int32_t* outBase) {
    return PageApiSetTextEx(page, wideText, text, ignored, outCaretX, outBase, 0);
}
