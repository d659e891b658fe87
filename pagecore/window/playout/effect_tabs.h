// The event settings of a page: the stand-alone dialogs of each event type,
// the per-type tab pages and the page that hosts them.
#pragma once
#include <stdint.h>

#include "layout_rec.h"
#include "take_request.h"

// Control ids of the settings templates. A positioner drives the controls
// of the ids after it as its parts: positioners stand 20 ids apart.
enum : int {
    EFX_LEFT = 1400, EFX_TOP = 1420, EFX_RIGHT = 1440, EFX_BOTTOM = 1460,
    EFX_SOFT_LEFT = 1480, EFX_SOFT_TOP = 1500, EFX_SOFT_RIGHT = 1520, EFX_SOFT_BOTTOM = 1540,
    EFX_SHOW_MARKERS = 1310, EFX_FRAME_ACCURATE = 1311,
    EFX_SPEED_COMBO = 1320, EFX_FRAMES_COMBO = 1321, EFX_SPEED = 1560, EFX_FRAMES = 1580,
    EFX_SECONDS_TEXT = 1324, EFX_FRAMES_TEXT = 1325, EFX_BY_FRAMES = 1326, EFX_BY_SPEED = 1327,
    EFX_DIRECTION_1 = 1328, EFX_DIRECTION_2 = 1329, EFX_REGULATE = 1330, EFX_SUBPIXEL = 1331, EFX_PAGE_CRAWL = 1332,
    EFX_OVERLAY = 1340, EFX_MANUAL = 1341, EFX_BY_LINE = 1342, EFX_BY_CHARACTER = 1343, EFX_DURATION = 1600,
    EFX_LAYER = 1620, EFX_EXPORT_BACKGROUND = 1361, EFX_AS_LINES = 1362, EFX_AS_OBJECT = 1363, EFX_AS_CHARACTERS = 1364,
    EFX_SPEED_DIALOG = 1216, EFX_LOAD = 1215, EFX_STORE = 1217, EFX_TAKE = 184, EFX_RESET = 1105,
    EFX_OK = 1351, EFX_CANCEL = 1350, EFX_HOST_CHANGED = 875,
};

// What a Take runs: the playout's set-up and take of a page, and the end of a
// running clock. The playout fills these in; a hook left NULL is skipped.
struct EffectTakeHooks {
    int (*setupEvent)(LAYOUT_REC* page, CgTakeRequest* request, void* requestingWindow);
    int (*takeEvent)(LAYOUT_REC* page, CgTakeRequest* request);
    void (*destroyClock)();
};
EffectTakeHooks& EffectTakeHooksGet();

intptr_t DlgEffectTabsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The modal settings dialog of the current page's type (Clock: the clock dialog).
intptr_t EffectSettingsDialogRun(void* parent);
// The settings template of an event type, stand-alone or as a tab.
const char* EffectTemplateName(int type, int tab);
// Which tabs exist: all six, the Clock tab only while "noClock" is 0.
void EffectTabsConfigure(int noClock);
// The tab window of an event type under the host page (NULL when none).
void* EffectTabWindow(int type);
// The effect settings window of the page's event type shown, the others hidden,
// and the shown one told to read the page again (WM_COMMAND 1215).
void EventShowTypePanel(LAYOUT_REC* page);

void EventResetWindowAndSpeed(LAYOUT_REC* page);
int EffectFillFrameChoices(void* dialog, LAYOUT_REC* page, int32_t current, int32_t content);
void EffectShowSpeedControls(void* dialog, int show);
int PositionerKeepBelow(void* dialog, int a, int b);
int PositionerKeepAbove(void* dialog, int a, int b);
