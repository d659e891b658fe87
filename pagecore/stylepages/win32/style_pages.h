// The style pages of the "Color && Texture" tab: the tab's procedure, the page
// protocol every page follows, the pages of the standard style and the face
// page, and the embedded colour picker.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "layout_rec.h"
#include "stylepages/style_page_sets.h"
#include "stylepages/style_page_writes.h"

// ---- the tab ----
INT_PTR CALLBACK PageColourTextureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The set for the current page and editor state.
int StylePagesCurrentSet();
void StylePagesBuildSet(HWND container, int set);
void StylePagesShowSet(int set);
// The window of the set's group-1 page for its current layer (NULL when none).
HWND StylePagesColourPage(int set);
// The tab window while it exists.
HWND StylePagesContainer();
// The procedure of a page template (NULL: not built here).
StylePageProcedure StylePageProcedureFor(const char* templateName);

// What the pages need of engine parts that are not here yet; a NULL entry
// takes the least form given beside it.
struct StylePageHooks {
    // The colour edit page of set 0 ("Q_COLOREDIT"). NULL: set 0 shows no page.
    DLGPROC colourEditProc;
    // The texture map dialog: the chosen texture index (low 6 bits), 0 when
    // cancelled. NULL: 0.
    int (*chooseTexture)(HWND owner, LAYOUT_REC* page);
    // The undo snapshot of the page. NULL: the engine's undo store.
    int (*pushUndo)(LAYOUT_REC* page);
    // The editor's drag flag: 0 raises, 1 lowers. NULL: nothing.
    void (*setDragFlag)(int flag);
};
StylePageHooks& StylePageHooksGet();

// ---- the page protocol ----
// The set a page belongs to (while its set is built: the set being built).
int StylePageSetOf(HWND page);
// The page window of a template in a set, NULL when none.
HWND StylePageFind(int set, int group, const char* templateName);
// The refreshing guard: notifications of a page's own controls are ignored
// while it is set.
bool StylePageRefreshing(HWND page);
struct StylePageRefreshScope {
    explicit StylePageRefreshScope(HWND page);
    ~StylePageRefreshScope();
    StylePageRefreshScope(const StylePageRefreshScope&) = delete;
    StylePageRefreshScope& operator=(const StylePageRefreshScope&) = delete;
    HWND page;
    bool previous;
};
// Colour, background and mouse messages passed to the parent; true with the
// parent's answer in *result when the message is one of them.
bool StylePageParentMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);
// The header button 2051: a click steps to the next page of the group, the
// right button to the previous one. Other codes do nothing.
void StylePageHeader(HWND page, int code, int group);
// The tie of a visible group-0 page of sets 2-7 to its colour page: the layer
// becomes the set's edited layer, the colour page (and the group-2 page, when
// not -1) is shown and the colour page refreshed with refreshParam.
void StylePageShowTie(HWND page, int layer, int group2Page, LPARAM refreshParam);
// The undo snapshot of the page.
void StylePagePushUndo(LAYOUT_REC* page);
// A positioner's notification (code 9 drag start, 4 and 8 final, others
// live): the undo snapshot and drag flag when undo is set, the value written
// into every picked element, the slot stored at a final code.
template <class F> void StylePagePositioner(HWND w, int code, bool undo, F&& write);
void StylePageDragFlag(int flag);
// 1217: the undo snapshot, the writes with the slot redraw and update, and
// the page's refresh. 1454: the writes alone.
template <class F> void StylePageApply(HWND w, bool undo, bool quiet, F&& write);
// Sends the page the refresh command.
void StylePageRefresh(HWND page, LPARAM value = 0);

// Controls.
int StylePosGet(HWND dialog, int id);
void StylePosSet(HWND dialog, int id, int value);
bool StyleChecked(HWND dialog, int id);
void StyleCheck(HWND dialog, int id, bool on);
void StyleEnable(HWND dialog, int id, bool on);
// Moves a control out of view (9999, 9999, 4 x 4).
void StyleHideControl(HWND dialog, int id);
// A list (combo box) emptied and filled with count strings from first.
void StyleListFill(HWND dialog, int id, int firstString, int count);
int StyleListGet(HWND dialog, int id);
void StyleListSet(HWND dialog, int id, int index);

// Empties list 2111 and fills it with the fill modes, selecting nothing.
void StyleFillModeListFill(HWND page);
// True when the layer's fill mode is bevel; never for the edge layer of a
// 10 Edges style.
bool StyleLayerIsBevel(LAYOUT_REC* page, TE_RECORD* te, uint32_t kindWord);

// ---- the pages ----
INT_PTR CALLBACK PageFaceStyleProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageStdColourPickProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageStdColourRampProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageStdEdgeProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageStdShadowProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageStdTextureProc(HWND, UINT, WPARAM, LPARAM);

// The standard pages' kept state (across openings).
struct StdPageState {
    int colourKind = 0, colourPart = 2;       // colour page: kind 0-2, part 0 top, 1 bottom, 2 both
    int rampKind = 0;                         // gradient page
    bool linkXpar = false, linkWhere = false; // its constrain toggles
    TE_RECORD copy{};                         // the caret element at the last refresh
    bool haveCopy = false;
    COLORREF pickerColour = 0;
    HWND picker = nullptr;
    uint32_t enableWord[3] = {};              // texture page: the word "Enable" brings back, per kind
};
StdPageState& StdPages();

// ---- the embedded colour picker ----
// The picker as a modeless child of page in the place of control id, writing
// into colour; NULL when the picker library or its entry is missing.
HWND StylePickerCreate(HWND page, int id, COLORREF* colour);
// The picker's mode word, kept for the next picker.
void StylePickerSaveMode(HWND picker);
// The flags handed to PickColor: the saved mode | 0x81830 | 0x2000 (PAL) or 0x80.
uint32_t StylePickerFlags();

#include "stylepages/win32/style_pages_inline.h"
