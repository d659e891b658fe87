// Style samples (a text or draw style rendered into a button's picture or an
// image), the styles page, the style buttons and attribute panel, the layout
// list with its thumbnails and the sample cache, and the engine's menus.
#pragma once
#include <stdint.h>

#include "engine_util.h"
#include "layout_rec.h"

struct WrenImage;

// ---- samples ----
// target: SAMPLE_TARGET_THUMBNAIL, SAMPLE_TARGET_LINE or a dialog / button
// window (with base >= 0 the dialog's control base + slot, else the window
// itself). text NULL: the "CustomString1" setting. scale NULL or a height
// (negative: a plain sample). fontCode 0 keeps the element's font. With
// imageFlag 1 (text modes) a new image the caller frees; else the bitmap given
// to the target. 0 on failure.
enum : intptr_t { SAMPLE_TARGET_THUMBNAIL = 0, SAMPLE_TARGET_LINE = 1 };
void* StyleRenderSampleText(void* target, int base, int slot, const char* text, const int32_t* scale,
                            int16_t fontCode, int imageFlag);
void SampleFillBackground(LAYOUT_REC* layout, const EngineRect* box, int plain);
void SampleRenderTextLine(LAYOUT_REC* layout, const EngineRect* box, const int32_t* position, int plain);
void SampleRenderGraphic(LAYOUT_REC* layout, const EngineRect* box, int flags);
void* SampleRenderTextToButton(LAYOUT_REC* layout, void* button, const EngineRect* box, const int32_t* position,
                               int plain);
void* SampleRenderGraphicToButton(LAYOUT_REC* layout, void* button, const EngineRect* box);
// The sample text used for NULL ("CustomString1", at most 7 characters, "a" by default).
const char* SampleDefaultText();

// ---- the styles page ----
struct ScrapbookItem;
// A style button's notice of a scrap-book drag (WM_NOTIFY code 23 carrying
// SCRAPBOOK_NOTIFY): over the button (query 5) accept marks the item and the
// result is -1; a drop (1) of a whole style record puts it into the button's
// slot (its id - firstId) and the result is 1; anything else 0.
intptr_t StyleButtonScrapNotice(const void* notice, int firstId, void (*accept)(ScrapbookItem* item, int slot));
extern "C" intptr_t PageStylesProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void* StylesPageWindow();
int16_t& StylesPageVisible();  // 1 shown, 0 hidden, negative: a repaint waits
// The windows that show styles beside the panel, set by the pages that own
// them while they exist (NULL: none). The style dialog whose buttons take the
// samples at the draw size is the styles page (StylesPageWindow); the layer
// list is the layers dialog; the third attribute window of the refresh is a
// window no page makes, so it has no entry.
struct StyleDependentWindows {
    void* colourPage;         // the colour and texture tab page, told WM_COMMAND 1215 with the attribute windows
    void* colourEdit;         // the current colour-edit window (in place of the styles page)
    void* logoWindow;         // the logo map: logo buttons 1051-1086 named after the logo library's items
    void* backgroundSpecs;    // background name tip on control 1338, refreshed with 1215
};
StyleDependentWindows& CgStyleWindows();

// ---- style buttons and attribute panel ----
void EditRefreshStyleButtons(uint32_t slotMask, int full);
void AttributePanelRefresh();
void AttributeWindowsRefresh();
// The keyboard layout AttributeWindowsRefresh activates: with "EnableMultipleLanguages"
// on in a text mode, the code page of the caret's page-local font in both halves;
// 0 for none.
uint32_t AttributeKeyboardLayout(LAYOUT_REC* page);
void LogoButtonsRefresh();
void ButtonSetColor(void* button, int red, int green, int blue, int property);
void ButtonSetTexts(void* button, const char* text, int32_t value, int clear);
int32_t* StyleButtonSize(int kind, int32_t* size);
const char* FreeSlotMarker();
// Appends one "%d" item per number (a table of 16, ended early by a negative
// value) with consecutive commands from firstCommand, in columns.
void MenuAppendNumbers(void* menu, int unused, int firstCommand, const int32_t* numbers);
intptr_t CgRunDialog(void** outWindow, void* parent, const char* templateName,
                     intptr_t (*procedure)(void*, uint32_t, uintptr_t, intptr_t), intptr_t parameter);
void RefreshLayerWindows();
// Fills the hook tables of the editing engine, the command handler and the
// neighbours with the refreshes here (at load and again at engine start).
void StyleButtonsInstallHooks();
// The panel's small-buttons flag (buttons under 26 pixels high).
int CgPanelSmallButtons();

// ---- layout list and caches ----
void CgLayoutDialog(void* window, LAYOUT_REC* page, int notification);
struct LayoutPreviewState {
    int32_t lastIndex;   // -1: none
    int32_t previewing;
    intptr_t savedProc;
    int32_t itemHeight;
    int32_t step;
};
LayoutPreviewState& CgLayoutPreview();
void LayoutListPreview(LAYOUT_REC* page, LayoutPreviewState* state, int32_t step, int32_t itemHeight);
WrenImage* LibraryStoreThumbnail(int32_t number, WrenImage* image);
void LayoutListRefill(void* window);
void LayoutListSelectCurrent(int refill);
extern "C" intptr_t CgPanelSubclassProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
extern "C" intptr_t DlgLayoutListProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The keep-text choice of the "Change Template" dialog (kept between runs).
int& LayoutDialogKeepText();
// Copies a registry template block of size bytes over page: 0 (page unchanged)
// when it is smaller than a page header or larger than a page record.
int LayoutCopyTemplateBlock(LAYOUT_REC* page, const void* block, int64_t size);
// Loads template number's block over the page as the layout list does (the
// data sources closed and opened again, the text kept when the dialog asks,
// an undo snapshot, the next flush forced); 0 when nothing was loaded.
int LayoutListLoadTemplate(LAYOUT_REC* page, int32_t number, const void* block, int32_t size);
// The previews rendered anew (not read from the registry) since start.
int32_t LayoutPreviewRenders();

void* SampleCacheImage(int32_t a, int32_t b, int32_t c);
void SampleCacheOpen(void* instance, void* owner);
void FontCacheOpen(void* instance, void* owner, int32_t records);
void SampleCacheClose();
// The sample height of the cache (the line sample's) and what the last
// SampleCacheImage did: 1 read, 2 rendered and written.
int32_t SampleCacheHeight();
int SampleCacheLastSource();

// ---- menus ----
int CgPrepareMenu(void* menu);
// Fills the font menu (text and pick modes); also what the font-faces bench runs.
void FontMenuFill(void* menu, LAYOUT_REC* page);
