// The page interface: fonts, measuring and entering text, graphic elements and
// their points, colours, string records, element tags, scroll steps and the
// frame offset. Every operation takes the page first (except the font queries)
// and works on the page's current layer and current elements.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

#pragma pack(push, 1)
// The record exchanged by the tag operations (816 bytes).
struct TaggedElementInfo {
    int32_t tagId;         // element id; 0: find the element by tagName
    char tagName[256];     // zero-terminated
    int32_t kind;          // 0 text, 1 graphic, -1 text then graphic (read), 4 picture name (fill)
    int32_t textForm;      // see the tag operations
    uint8_t text[512];     // 16-bit codes or 8-bit text, zero-terminated
    uint8_t element[32];   // a copy of the element's TE_RECORD or GE_RECORD
    int32_t fillFlags;     // fill of a text element: bit 4 re-apply the style, bit 7 to the text entry
};
// Attributes of PageApiPlaceTextAt (84 bytes).
struct TextPlacement {
    int32_t fontIndex;
    double width;
    double height;
    int32_t shadow, shadowDirection, shadowType, edge, edgeType, slant, smallCaps, kern, angle;
    int32_t bold, bold2, italic, leading, charFlags, underline;
    int32_t groupCode;     // below 10,000: ten times the style group; else 10,000 + ten times an element id
};
#pragma pack(pop)
static_assert(sizeof(TaggedElementInfo) == 816);
static_assert(offsetof(TaggedElementInfo, tagName) == 4 && offsetof(TaggedElementInfo, kind) == 260 &&
              offsetof(TaggedElementInfo, textForm) == 264 && offsetof(TaggedElementInfo, text) == 268 &&
              offsetof(TaggedElementInfo, element) == 780 && offsetof(TaggedElementInfo, fillFlags) == 812);
static_assert(sizeof(TextPlacement) == 84);
static_assert(offsetof(TextPlacement, width) == 4 && offsetof(TextPlacement, height) == 12 &&
              offsetof(TextPlacement, shadow) == 20 && offsetof(TextPlacement, edgeType) == 36 &&
              offsetof(TextPlacement, angle) == 52 && offsetof(TextPlacement, bold2) == 60 &&
              offsetof(TextPlacement, leading) == 68 && offsetof(TextPlacement, underline) == 76 &&
              offsetof(TextPlacement, groupCode) == 80);

// A walk over the page's string records.
struct SEIterator {
    LAYOUT_REC* page;
    SE_RECORD* current;  // NULL before the first
    uint8_t filter;      // a class, or 255 for every class but 6
};
enum : int { SE_FILTER_ALL = 255 };

typedef int32_t (*TaggedElementCallback)(void* context, TaggedElementInfo* info);

extern "C" {
// ---- fonts ----
int32_t PageApiFontIdFromIndex(LAYOUT_REC* page, int32_t fontIndex);                     // 103
int32_t PageApiGetFontName(int32_t fontIndex, char* outName);                            // 104
int32_t PageApiFontIndexFromId(LAYOUT_REC* page, int32_t fontReference);                 // 105
int32_t PageApiSetTEFont(LAYOUT_REC* page, int32_t fontIndex);                           // 144
int32_t PageApiQueryFontMetrics(int32_t fontIndex, int32_t size, int32_t bold, int32_t italic, void* out);  // 148

// ---- text ----
int32_t* PageApiGetTextExtent(LAYOUT_REC* page, int32_t* outRect);                       // 102
int32_t PageApiMeasureString(LAYOUT_REC* page, const uint16_t* wideText, const char* text, TE_RECORD* te,
                             int32_t* outWidth, int32_t* outHeight);                     // 118
void* PageApiGetTEScaledMetrics(LAYOUT_REC* page, TE_RECORD* te, void* out);             // 121
int32_t PageApiSetText(LAYOUT_REC* page, const uint16_t* wideText, const char* text, int32_t ignored,
                       int32_t* outCaretX, int32_t* outBase);                            // 122
int32_t PageApiSetTextEx(LAYOUT_REC* page, const uint16_t* wideText, const char* text, int32_t ignored,
                         int32_t* outCaretX, int32_t* outBase, int32_t renderFlags);     // 123
TE_RECORD* PageApiNewLine(LAYOUT_REC* page, int32_t atChar);                             // 124
int32_t PageApiInsertTextEx(LAYOUT_REC* page, const uint16_t* wideText, const char* text, TE_RECORD* styleTE,
                            int32_t* outCaretX, int32_t* outHeight, uint32_t entryFlags);  // 126
int32_t PageApiInsertText(LAYOUT_REC* page, const uint16_t* wideText, const char* text, TE_RECORD* styleTE,
                          int32_t* outCaretX, int32_t* outHeight);                       // 127
int32_t PageApiPlaceTextAt(LAYOUT_REC* page, TE_RECORD* te, double x, double y, const TextPlacement* placement);  // 146
char* PageApiGetPlainText(LAYOUT_REC* page, char* outBuffer);                            // 149
void PageApiSetDefaultTextStyle(LAYOUT_REC* page, TE_RECORD* te);                        // 185

// ---- graphic elements ----
void PageApiRemoveEmptyElements(LAYOUT_REC* page, int32_t mode);                         // 107
// The current layer's text elements without characters removed (the first
// always stays); the others keep their text. What ending a text box or path
// edit does to the attached lines of the element it held.
void PageApiRemoveEmptyLines(LAYOUT_REC* page);
int32_t PageApiSetGEPrimitive(LAYOUT_REC* page, int32_t primitive, int32_t* outRect);    // 108
int32_t PageApiSetGEPoint(LAYOUT_REC* page, double x, double y, int32_t index, int32_t* bounds);  // 109
int32_t PageApiResetGEPrimitive(LAYOUT_REC* page, int32_t ignored);                      // 110
int32_t* PageApiOffsetGEPoints(LAYOUT_REC* page, int32_t* delta);                        // 111
int32_t PageApiNextGE(LAYOUT_REC* page);                                                 // 125
void PageApiApplyDrawStyle(LAYOUT_REC* page, GE_RECORD* ge);                             // 128

// ---- colours ----
void PageApiSetColorTexture(LAYOUT_REC* page, void* element, uint32_t colourKind, int32_t index);        // 129
void PageApiSetColorRGB(LAYOUT_REC* page, void* element, uint32_t colourKind, int32_t part, int32_t red,
                        int32_t green, int32_t blue);                                                    // 130
void PageApiSetColorXpar(LAYOUT_REC* page, void* element, uint32_t colourKind, int32_t part, int32_t xpar);  // 131
void PageApiSetColorWhere(LAYOUT_REC* page, void* element, uint32_t colourKind, int32_t start, int32_t end);  // 132
void PageApiSetColorAngle(LAYOUT_REC* page, void* element, uint32_t colourKind, int32_t angle);          // 133
int32_t PageApiGetColorTexture(LAYOUT_REC* page, void* element, uint32_t colourKind);                   // 134
RGBX* PageApiGetColorEntry(LAYOUT_REC* page, void* element, uint32_t colourKind, int32_t part, int32_t* red,
                           int32_t* green, int32_t* blue, int32_t mark);                                 // 135
int32_t PageApiGetColorXpar(LAYOUT_REC* page, void* element, uint32_t colourKind, int32_t part);        // 136
int32_t PageApiGetColorWhere(LAYOUT_REC* page, void* element, uint32_t colourKind, int32_t* outStart,
                             int32_t* outEnd);                                                           // 137
int32_t PageApiGetColorAngle(LAYOUT_REC* page, void* element, uint32_t colourKind);                     // 138

// ---- records ----
void PageApiMergeLayoutRecords(LAYOUT_REC* page, LAYOUT_REC* sourcePage, int32_t mode);  // 97
SE_RECORD* PageApiFindSERecord(LAYOUT_REC* page, int32_t seClass, int32_t seCode, int32_t mode);  // 106
SEIterator* PageApiNewSEIterator(LAYOUT_REC* page, int32_t filter);                      // 113
int32_t PageApiNextSE(SEIterator* iterator, char* outText, int32_t outSize, int32_t* outClass, int32_t* outCode);  // 114
void PageApiFree(void* block);                                                           // 115

// ---- tags ----
int32_t PageApiFillTaggedElements(LAYOUT_REC* page, TaggedElementInfo* tagInfo);         // 116
int32_t PageApiReadTaggedElement(LAYOUT_REC* page, TaggedElementInfo* tagInfo);          // 117
int32_t PageApiEnumerateTaggedElements(LAYOUT_REC* page, TaggedElementCallback callback, void* context);  // 119
int32_t PageApiGetTaggedElementBounds(LAYOUT_REC* page, TaggedElementInfo* tagInfo, int32_t* rect);      // 120
int32_t PageApiSetElementTag(LAYOUT_REC* page, const char* tagName, TE_RECORD* te, GE_RECORD* ge);      // 145

// ---- view and scrolling ----
void PageApiNoOp(int32_t ignored);                                                       // 139
void PageApiSetRenderOrigin(LAYOUT_REC* page, int32_t x, int32_t y);                     // 140
GE_RECORD* PageApiCrawlScroll(LAYOUT_REC* page, int32_t newOriginX);                     // 141
GE_RECORD* PageApiRollScroll(LAYOUT_REC* page, int32_t newOriginY);                      // 142
void PageApiSetFrameOffset(LAYOUT_REC* page, const int32_t* values);                     // 143
void PageApiGetFrameOffset(LAYOUT_REC* page, int32_t* out);                              // 181
}

// The empty rectangle of a fresh union (left and top the largest value, right
// and bottom the smallest).
void PageApiEmptyRect(int32_t* rect);
// Widens rect (left, top, right, bottom) to hold the rectangle given.
void PageApiUniteRect(int32_t* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
