// The arithmetic of the view, size-and-attributes, safe title, tab stop and font
// browser pages: what a control shows for a stored value and what a control's
// value stores, kept apart from the windows.
#pragma once
#include <stddef.h>
#include <stdint.h>

// ---- the edge-attribute byte ----
// Bits 0-1 edge type (3: bevel), bits 2-3 colour option, bits 4-6 bevel
// profile, bit 7 inner bevel (text) or "match edge" (graphics).
enum : int { EDGE_COMBO_TYPE = 1509, EDGE_COMBO_COLOUR = 2038, EDGE_COMBO_PROFILE = 2039 };
// The byte after choosing item of combo; graphics take no edge type (the byte
// is returned unchanged for it).
uint8_t EdgeByteWrite(uint8_t byte, int combo, int item, int graphic);
enum : int { EDGE_SHOW_NONE = 0, EDGE_SHOW_TEXT = 1, EDGE_SHOW_GRAPHIC = 2 };
struct EdgeCombosView {
    int type, colour, profile;  // the items shown
    int profileEnabled, colourEnabled;
    uint8_t byte;  // the element's byte afterwards (a graphic's bit 7 sets bits 2 and 3)
};
EdgeCombosView EdgeByteRead(uint8_t byte, int how);

// ---- shadows ----
// Drop, Offset, Extrude store their kind; Soft stores 8 + softness (0-29).
enum : int { SHADOW_SOFT = 3, SHADOW_SOFTNESS_DEFAULT = 7, SHADOW_SOFTNESS_MAX = 29 };
int ShadowTypeCode(int kind, int softness);
void ShadowTypeDecode(int code, int* kind, int* softness);

// ---- text width and its percentage of the height (pixel aspect a) ----
// A height of 0 counts as 1, so the percentage is always finite.
double TypeWidthPercent(int width, int height, double aspect);
double TypeWidthPercentStep(int height, double aspect);
// trunc(height x a x percent x 0.01 + 0.49) into width: 0 (width kept) when the
// result is not a finite value of the field's range.
int TypeWidthFromPercent(int height, double aspect, double percent, int16_t* width);
int TypeWidthReset(int height, double aspect);

// ---- safe title area (left, top, right, bottom per cent) ----
// The edge's value kept inside 0..100 and off the opposite edge.
int SafeTitleLimitEdge(const int32_t area[4], int edge, int value);

// ---- tab stops ----
// The stop's position kept 2 pixels from its neighbours; the first stop from 0,
// stops 9 and 15 below the page width.
int TabStopClamp(const int16_t tabPos[16], int index, int value, int pageWidth);
int TabStopFromPercent(int pageWidth, double percent);
double TabStopPercent(int position, int pageWidth);

// ---- font browser ----
// The first of rows shown fonts for a scroll position: 0..max(0, total - rows).
int FontBrowserFirstRow(int position, int total, int rows);

// ---- scroll strip ----
// The position after request code (line 0/1 and the private 1015/1014, page
// 2/3, thumb 4/5 with thumb, end of scroll 8): 1 with *position set, 0 for
// codes not handled.
int ScrollStripStep(int minimum, int maximum, int page, int lineStep, int code, int thumb, int32_t* position);

// ---- small dialogs ----
// The update request of "Update Job Templates".
uint32_t UpdateJobMask(int approveAll, int background, int textStyles, int drawStyles, int tabStops);
// The bytes of the page copy: the used bytes and 16 more, never past the record.
size_t UpdateJobCopyBytes(size_t usedBytes, size_t recordBytes);
// The page of a multi-screen roll or crawl that position lies on (1-based).
int GeneralSpecsPageOf(int position, int extent);
// Up from 127.5, else down.
int RoundAwayFromMiddle(double value);
