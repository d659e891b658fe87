// The default page, layer lists, element ids of loaded pages and fitting a page
// to the display of the settings.
#pragma once
#include "layout_rec.h"

struct LegacyFontName {
    int code;
    const char* name;
};
extern const LegacyFontName kLegacyFontNames[];  // ended by code 0

void LayoutResetToDefault(LAYOUT_REC* page, int ignored, int withLists);
void LayoutInitDefaultGE(GE_RECORD* ge);
void LayoutEnsureLayerLists(LAYOUT_REC* page, const TE_RECORD* templ);
void LayoutAssignElementIds(LAYOUT_REC* page);
void LayoutConvertSymbolCodes(LAYOUT_REC* page);
void LayoutScaleToDisplay(LAYOUT_REC* page, int oldWidth, int oldHeight, double oldAspect, int keyboardLayout);
void LayoutMapLegacyFontCodes(LAYOUT_REC* page);
int LayoutRevealLayerHasText(LAYOUT_REC* page);
