// The tab stops dialog ("Q_EDITTABS") and the font browser ("Q_FONTBROWSE").
#pragma once
#include <stdint.h>

#include "layout_rec.h"

intptr_t DlgEditTabsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DlgFontBrowseProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The font browser's sample of a row: the style slot's text drawn in the font
// on the button. Filled by the style samples; NULL: the rows show names only.
struct FontBrowserHooks {
    void (*renderSample)(void* button, LAYOUT_REC* page, int styleSlot, const char* text, int scale, int16_t fontCode);
};
FontBrowserHooks& FontBrowserHooksGet();
// The font indices the five rows show (-1: empty) and the renders made since
// the dialog opened (tests).
const int32_t* FontBrowserRows();
int FontBrowserRenders();
