// Room specs/: the specs window and its pages (general, size, colour edit,
// background, tab stops, font browser), the colour and texture swatches, the
// style samples, the style buttons and the styles page.
//
// The specs window: its tab container and pages, the colour edit
// page and the background page.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

struct WrenImage;

typedef intptr_t (*SpecsPageProc)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

extern "C" intptr_t CgCreateSpecsTabWindow(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
extern "C" intptr_t PageColourEditProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
extern "C" intptr_t PageBackgroundSpecsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The pages of the window for the start-up options and the "nqltags"
// preference, in order: count of entries written (at most 8).
struct SpecsTabEntry {
    const char* templateName;  // a name, or MAKEINTRESOURCE of a number
    int titleId;
    SpecsPageProc procedure;
    bool withValue;            // added with creation value 1
};
int SpecsTabPlan(uint32_t options, int nqlTags, SpecsTabEntry out[8]);

// Selects the background page (index 5) of the specs window.
void SpecsShowBackgroundPage();
// Shows the effect tab of the current page's event type, hides the others and
// refreshes the shown one (a type of 6 or more: all hidden).
void EffectTabsShowCurrent();
// The tab container while the window exists (NULL otherwise).
void* SpecsTabContainer();
// Destroys the colour edit page and the style set's colour page when they
// exist (the specs window's close and the engine's shutdown).
void SpecsDestroyPageWindows();
// The buttons 1330.. show count pattern groups from first (bitmap and hint).
void PatternButtonsShow(void* dialog, int first, int count);

// Pages and dialogs of other engine parts the specs window hosts,
// filled with the engine's own; a test may replace one, and a NULL entry takes
// the least form beside it.
struct SpecsPageHooks {
    SpecsPageProc logoMapProc;      // "Q_LOGOMAP". NULL: the page shows its template alone
    SpecsPageProc newsEditProc;     // "CGNewsEdit". NULL: likewise
    SpecsPageProc newsEditAltProc;  // "CGDATASOURCE" / "CGNewsEdit_2". NULL: likewise
    SpecsPageProc textureMapProc;   // "Q_TEXTUREMAP" run modally with 1. NULL: cancelled (0)
    SpecsPageProc imageFilterProc;  // "Q_IMGFILTER" run modally with the filter word. NULL: unchanged
    // The background library choice. NULL: BackgroundSetFromLibrary.
    int32_t (*backgroundFromLibrary)(LAYOUT_REC* page, WrenImage* image, char* name, int refresh, int32_t width,
                                     int32_t height, int32_t x, int32_t y, int mode);
};
SpecsPageHooks& SpecsHooks();

// The colour edit page's kept state (across openings).
struct ColourEditState {
    void* window = nullptr;
    void* picker = nullptr;
    uint32_t colour = 0;      // red low byte
    int kind = 0;             // 0-2 text, 3-5 graphic
    uint8_t key[32] = {};     // the element the page edits
    bool haveKey = false;
    int part = 2;             // 0 top, 1 bottom, 2 solid
    uint32_t texture = 0, savedTexture = 0;
    bool constrainXpar = false, constrainWhere = false;
};
ColourEditState& ColourEditKept();

struct BackgroundPageState {
    void* window = nullptr;
    void* picker = nullptr;
    uint32_t colour = 0;
    int part = 2;
    bool constrainXpar = false, constrainWhere = false;
    int firstGroup = 0;
    int group = 0;            // the group chosen (or shown at refresh)
};
BackgroundPageState& BackgroundKept();
