// The view page of the specs window: marker switches, layer, page of a
// multi-screen roll or crawl, baseline and left edge of the current element,
// zoom and channel of the view; the safe title area dialog, the job template
// update and the find dialog.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edit_object.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "text_model.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/specs_rules.h"
#include "resources/specs_page_ids.h"
#include "window/commands/commands.h"
#include "window/commands/edit_utilities.h"
#include "window/engine_state.h"
#include "window/specs/general_specs.h"
#include "window/host/host_exchange.h"
#include "window/specs/style_samples.h"
#include "window/view/overlays.h"
#include "window/strings.h"
#include "window/specs/tab_stops.h"
#include "window/view/view_update.h"

namespace {

enum : UINT { kGet = 0x520, kSet = 0x521 };
// Bits combined in wParam: the value's type, whether lParam holds the value itself, and which
// property is set; with neither minimum nor maximum given, the value itself is set.
enum : WPARAM { kI16 = 0x400, kByValue = 0x1000, kMinimum = 1, kMaximum = 2 };
enum : int { kLoad = 1215, kStore = 1217, kValueChanged = 4, kTrackEnded = 8, kTrackStarted = 9 };
enum : int { EVENT_ROLL = 1, EVENT_CRAWL = 2, kLayers = 10 };
enum : int { kSafeTitleMarker = 1, kTabMarker = 0 };

// The order matches EngineSettings::markerFlags, which reload and store index with the same i;
// kTabMarker and kSafeTitleMarker are positions in this list.
const int kMarkerIds[7] = {GS_TAB_STOPS,   GS_SAFE_TITLE, GS_BASELINE_MARK, GS_HORZ_CENTRE,
                           GS_VERT_CENTRE, GS_NQL_TAGS,   GS_MARKER_BIT6};

HWND g_page = nullptr;
// Set while reload fills the controls, so that the change notices this may cause are not taken for
// user input.
bool g_loading = false;
// The screen grid switch is kept here, not in the marker flags.
int g_screenGrid = 0;
UpdateJobRequest g_updateJob{};

// The safe title dialog: the area before it opened and the edge it edits
// (0 left, 1 top, 2 right, 3 bottom).
int32_t g_savedArea[4] = {};
int g_edge = 0;

HWND hwnd(void* w) { return static_cast<HWND>(w); }
LAYOUT_REC* page() { return CgCurrentLayout(); }
int mode() { return EditGetMode(); }
// Modes are bits: 1 and 2 are the text modes, 4 the object mode.
bool textModes() { return (mode() & 3) != 0; }
bool objectMode() { return (mode() & 4) != 0; }

// A missing control, or one that does not answer, reads as 0.
int16_t getI16(HWND d, int id) {
    int16_t v = 0;
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kGet, kI16, LPARAM(&v));
    return v;
}
void setI16(HWND d, int id, int v, WPARAM selector = 0) {
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kSet, selector | kI16 | kByValue, LPARAM(int16_t(v)));
}
void setRange(HWND d, int id, int low, int high) {
    setI16(d, id, low, kMinimum);
    setI16(d, id, high, kMaximum);
}
bool checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
void check(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }

void repaintView() {
    if (HWND v = hwnd(CgEngine().viewWindow)) InvalidateRect(v, nullptr, FALSE);
}

bool isBoxOrPath(const GE_RECORD* ge) {
    const int prim = ge ? ge->gPrimitive & 15 : 0;
    return prim == GE_TEXTBOX || prim == GE_TEXTPATH;
}

// The page position of the current element: its first character in text
// mode 1, else the current graphic.
void elementPosition(LAYOUT_REC* p, int* x, int* y) {
    *x = *y = 0;
    // In text mode 1 a missing text record leaves the position at 0, 0; the graphic is not used
    // instead.
    if (mode() == 1) {
        if (TE_RECORD* te = LayoutCurTE(p)) TEGetCharPosition(p, te, 0, x, y);
    } else if (GE_RECORD* ge = LayoutCurGE(p)) {
        *x = ge->gCrsr[0];
        *y = ge->gCrsr[1];
    }
}

// The left edge shown with the natural left edge: where the element's first
// tab field starts.
int naturalLeft(LAYOUT_REC* p, TE_RECORD* te) {
    int start = 0, end = 0, x = 0, top = 0;
    TEFindTabField(p, te, 0, &start, &end);
    // A negative field start falls back to the first character.
    TEGetCharPosition(p, te, std::max(start, 0), &x, &top);
    return x;
}

// Gives the two numbers the page shows. positionChanged calls it again to turn a typed number into
// a distance, so display and edit have to use the same rule.
void shownBaseAndLeft(LAYOUT_REC* p, int* base, int* left) {
    *base = *left = 0;
    if (mode() == 1) {
        TE_RECORD* te = LayoutCurTE(p);
        if (!te) return;
        *base = TEGetEffectiveBase(p);
        *left = CgSettings().naturalLeftEdge ? naturalLeft(p, te) : TEGetEffectiveLeft(p);
        return;
    }
    if (GE_RECORD* ge = LayoutCurGE(p)) {
        *base = ge->gCrsr[1];
        *left = ge->gCrsr[0];
        // A text path takes its left edge from its text record, while its baseline stays that of
        // the graphic.
        if ((ge->gPrimitive & 15) == GE_TEXTPATH)
            if (TE_RECORD* te = LayoutCurTE(p)) *left = te->txTLXPos;
    }
}

// Fills the page's controls from the settings and the current layout. Without a layout just the
// check boxes are set.
void reload(HWND d) {
    LAYOUT_REC* p = page();
    g_loading = true;
    const EngineSettings& s = CgSettings();
    for (int i = 0; i < 7; ++i) check(d, kMarkerIds[i], s.markerFlags[i] != 0);
    check(d, GS_SCREEN_GRID, g_screenGrid != 0);
    if (p) {
        setRange(d, GS_LAYER, 1, kLayers);
        // Layers are stored from 0 and shown from 1, so xLayer 0 reads as 1 and the range runs to
        // 10.
        setI16(d, GS_LAYER, p->xLayer + 1);
        const bool crawl = p->pTYPE == EVENT_CRAWL;
        // An empty roll or crawl still counts as one screen, which keeps the page range at 1 to 1
        // or more.
        const int screens = std::max(LayoutCountScreens(p, crawl ? 1 : 0), 1);
        char format[64], text[64];
        CgLoadString(nullptr, STR_PAGE_OF, format);
        // The loaded string serves as the format and must take exactly one int, the screen count.
        std::snprintf(text, sizeof text, format, screens);
        SetDlgItemTextA(d, GS_PAGE_COUNT, text);
        setRange(d, GS_PAGE, 1, screens);
        int x, y;
        elementPosition(p, &x, &y);
        // A crawl runs sideways, so its page comes from x and the page width; other pages use y
        // and the page height.
        setI16(d, GS_PAGE, GeneralSpecsPageOf(crawl ? x : y, crawl ? p->pXPIXELS : p->pYLINES));
        int base, left;
        shownBaseAndLeft(p, &base, &left);
        setRange(d, GS_BASELINE, -32000, 32000);
        setRange(d, GS_LEFT_EDGE, -32000, 32000);
        setI16(d, GS_BASELINE, base);
        setI16(d, GS_LEFT_EDGE, left);
        // Rolls and crawls cannot be zoomed from this page.
        if (HWND zoom = GetDlgItem(d, GS_ZOOM)) EnableWindow(zoom, p->pTYPE != EVENT_ROLL && !crawl);
    }
    g_loading = false;
}

void redrawOverlays() {
    const EngineSettings& s = CgSettings();
    EditUpdateScope b(0);
    SafeTitleOverlay(page(), s.markerFlags[kSafeTitleMarker] ? 1 : 0, 0);
    TabStopOverlay(s.markerFlags[kTabMarker] ? 1 : 0, 0);
    CentreGuideOverlay(1, 0);
}

void store(HWND d) {
    EngineSettings& s = CgSettings();
    // Reads every box whichever one was clicked, so the page must have been loaded before;
    // otherwise unloaded boxes would overwrite the flags.
    for (int i = 0; i < 7; ++i) s.markerFlags[i] = checked(d, kMarkerIds[i]) ? 1 : 0;
    g_screenGrid = checked(d, GS_SCREEN_GRID) ? 1 : 0;
    redrawOverlays();
}

void zoomChanged(HWND d) {
    LAYOUT_REC* p = page();
    ViewZoomState& z = ViewZoom();
    // The zoom centres on the caret in text mode 1, else just up and left of the current graphic.
    // With neither, the previous centre stays.
    if (mode() == 1) {
        z.centreX = CgEditorState().caretRect.left;
        z.centreY = CgEditorState().caretRect.top;
    } else if (GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr) {
        z.centreX = ge->gCrsr[0] - 4;
        z.centreY = ge->gCrsr[1] - 4;
    }
    z.level = ClampToRange(getI16(d, GS_ZOOM), 0, 8);
    ViewZoomApply();
    repaintView();
}

void pageChanged(HWND d) {
    LAYOUT_REC* p = page();
    if (!p) return;
    EditUpdateScope b(1);
    // Pages are shown from 1 but scroll from 0: page 3 of a roll 1080 lines high gives n = 2 and a
    // scroll origin of 2160.
    const int n = std::max(getI16(d, GS_PAGE) - 1, 0);
    const bool crawl = p->pTYPE == EVENT_CRAWL;
    if (crawl) EditSetScrollOrigin(p, int32_t(p->pXPIXELS) * n, 0);
    else EditSetScrollOrigin(p, 0, int32_t(p->pYLINES) * n);
    EditRefreshPage(p, 1);
    if (HWND v = hwnd(CgEngine().viewWindow)) EditUpdateScrollBar(v, crawl ? 0 : 1);
}

void layerChanged(HWND d) {
    LAYOUT_REC* p = page();
    if (!p) return;
    {
        EditUpdateScope b(1);
        // The shown number goes back to counting from 0 and is clamped, so 1 becomes 0 and
        // anything above 10 becomes 9.
        p->xLayer = int16_t(ClampToRange(getI16(d, GS_LAYER) - 1, 0, kLayers - 1));
        // The current text and graphic are looked up again after xLayer changes, because the edit
        // mode below is chosen from what the new layer holds.
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        LayoutSetCurGE(p, LayoutGetCurrentGE(p));
        GE_RECORD* ge = LayoutCurGE(p);
        if (ge) ge->gImgWord |= 0x8000;
        // Keeps the mode fitting the new layer's element: a text box or path met in object mode
        // switches to mode 2, and another graphic without text met in a text mode switches to mode
        // 4. Otherwise the mode stays and text and graphic are swapped to match it.
        if (objectMode() && isBoxOrPath(ge)) {
            EditSetMode(2);
            EditSwitchMode(1);
        } else if (textModes() && ge && !isBoxOrPath(ge) && !LayoutCurTE(p)) {
            EditSetMode(4);
            EditSwitchMode(1);
        } else {
            LayoutSwapGEText(p, mode() == 1 ? 0 : 1);
        }
    }
    // Runs after the scope has closed and shows the position and page of the newly current
    // element.
    reload(d);
}

// The lines after the current element move with it.
void shiftFollowingLines(LAYOUT_REC* p, TE_RECORD* current, int d) {
    if (!d) return;
    bool after = false;
    // Lines follow by index, not by height on the page: with d = 10, records after current move
    // down by 10, while current itself and those before it stay.
    for (int i = 0, last = LayoutLastTEIndex(p); i <= last; ++i) {
        TE_RECORD* te = LayoutGetTEByIndex(p, i);
        if (!te) continue;
        if (after) te->txBase = int16_t(te->txBase + d);
        if (te == current) after = true;
    }
}

// Handles both number fields. Graphics take the numbers as they are; text needs them turned into
// offsets or distances, because the shown value can differ from the stored one.
void positionChanged(HWND d, int id, int code) {
    LAYOUT_REC* p = page();
    if (!p || g_loading) return;
    // The snapshot is taken when tracking starts and not on the notices that follow, so undo takes
    // back a whole drag at once.
    if (code == kTrackStarted) UndoPushSnapshot(p);
    const int base = getI16(d, GS_BASELINE), left = getI16(d, GS_LEFT_EDGE);
    {
        EditUpdateScope b(0);
        GE_RECORD* ge = LayoutCurGE(p);
        TE_RECORD* te = LayoutCurTE(p);
        const bool inBox = mode() != 1 || (ge && (ge->gPrimitive & 15) == GE_TEXTBOX && mode() == 2);
        if ((objectMode() || inBox) && ge) {
            // The graphic's cursor is the shown position itself; text attached to it is then moved
            // along.
            ge->gCrsr[1] = int16_t(base);
            ge->gCrsr[0] = int16_t(left);
            EditMoveAttachedText(p);
        } else if (te && (te->txFlags & TX_GOTEXT)) {
            // For this text just the left edge is stored; a baseline change has no effect here.
            te->txTLXPos = int16_t(left);
        } else if (te) {
            // Read before anything changes, so that the differences below are measured from what
            // the user saw.
            int shownBase, shownLeft;
            shownBaseAndLeft(p, &shownBase, &shownLeft);
            // With a pick selection on linked text, the shown baseline is the element's own plus
            // the caret run's offset.
            const bool linked = LayoutGetPickSelect(p) && (te->txFlags & TX_XLINK);
            if (linked && id == GS_BASELINE) {
                // Each picked element's run gets the offset that puts its effective baseline there.
                while (EditNextPickedTE(p, 1, 0)) {
                    TE_RECORD* cur = LayoutCurTE(p);
                    TE_RECORD* run = EditPickedRecord();
                    // For a wanted baseline of 400 and an element at 380, the run gets 20. A run
                    // that is the element's own record is skipped, since its base is not an
                    // offset.
                    if (run && cur && run != cur) run->txBase = int16_t(base - cur->txBase);
                }
            } else {
                // With 300 shown and 310 entered, dBase is 10: the element and the lines after it
                // move by 10. An edit of the left edge normally leaves dBase at 0.
                const int dBase = base - shownBase;
                te->txBase = int16_t(te->txBase + dBase);
                if (id == GS_LEFT_EDGE) {
                    // With the natural left edge on, the shown number is where the first character
                    // falls, not txTLXPos, so the stored value moves by the difference.
                    te->txTLXPos = int16_t(CgSettings().naturalLeftEdge ? te->txTLXPos + (left - shownLeft) : left);
                    te->txFlags |= TX_TABLESS;
                }
                shiftFollowingLines(p, te, dBase);
                // A moved baseline can change the order of the lines, so the records are sorted
                // again, after the shift that relied on the old order.
                LayoutSortTEsByBaseline(p);
            }
        }
        // The style change follows a new value or the end of tracking, not its start, when nothing
        // has changed yet.
        if ((code == kValueChanged || code == kTrackEnded) && textModes())
            if (TE_RECORD* caret = EditGetCaretTE(p)) EditApplyTextStyleChange(p, TxCGroup(caret));
    }
    EditUpdatePanelStatus(0);
}

void editWithDialog(HWND d, const char* name, intptr_t (*proc)(void*, uint32_t, uintptr_t, intptr_t), bool safeTitle) {
    // Writes the boxes to the settings first, so that the marker flags read after the dialog match
    // what the page shows.
    store(d);
    EditUpdateScope b(1);
    CgRunDialog(nullptr, d, name, proc, 0);
    const EngineSettings& s = CgSettings();
    // The dialog may have drawn its overlay with the marker off; drawing it again by the flag
    // restores the user's choice.
    if (safeTitle) SafeTitleOverlay(page(), s.markerFlags[kSafeTitleMarker] ? 1 : 0, 0);
    else TabStopOverlay(s.markerFlags[kTabMarker] ? 1 : 0, 0);
}

// ---- the safe title area dialog ----

void staReload(HWND d) { setI16(d, STA_VALUE, CgSettings().safeTitle[g_edge]); }

// Draws the area whatever the marker flag says, so the user sees the edges being edited.
void staOverlay() { SafeTitleOverlay(page(), 1, 0); }

intptr_t dialogCommand(LAYOUT_REC* p, void* window, uint32_t id, uint32_t code, intptr_t lParam);
intptr_t (*g_previousDialogCommand)(LAYOUT_REC*, void*, uint32_t, uint32_t, intptr_t) = nullptr;

// Sits in front of the previous handler: two ids open dialogs of this page, the rest are passed
// on, or answered with 1 when there was no handler.
intptr_t dialogCommand(LAYOUT_REC* p, void* window, uint32_t id, uint32_t code, intptr_t lParam) {
    switch (id) {
    case 167: CgRunDialog(nullptr, window, "Q_FIND", DlgFindProc, 0); return 1;
    case 369: CgRunDialog(nullptr, window, "Q_UPDATEJOB", DlgUpdateJobProc, 0); return 1;
    default: return g_previousDialogCommand ? g_previousDialogCommand(p, window, id, code, lParam) : 1;
    }
}

// Installs the hook during static initialization; g_previousDialogCommand has a constant
// initializer, so it is not reset afterwards.
const bool g_installed = (GeneralSpecsInstallHooks(), true);

}  // namespace

void GeneralSpecsInstallHooks() {
    CommandSeams& s = CgCommandSeams();
    // A second call must do nothing: otherwise the previous handler would become dialogCommand
    // itself and an unhandled id would recurse without end.
    if (s.dialogCommand != dialogCommand) {
        g_previousDialogCommand = s.dialogCommand;
        s.dialogCommand = dialogCommand;
    }
}

// The mask stays after the dialog closes, while the pending page is set just for the length of the
// page walk.
UpdateJobRequest& CgUpdateJobRequest() { return g_updateJob; }

int TEGetEffectiveBase(LAYOUT_REC* p) {
    p = CgPageOrCurrent(p);
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te) return 0;
    int base = te->txBase;
    TE_RECORD* caret = EditGetCaretTE(p);
    // The caret run's base counts as an offset when linked text is picked: an element at 380 with
    // a run of 20 gives 400. positionChanged does the reverse. When the caret is the element
    // itself, nothing is added, or its base would count twice.
    if (LayoutGetPickSelect(p) && (te->txFlags & TX_XLINK) && caret && caret != te) base += caret->txBase;
    return base;
}

int TEGetEffectiveLeft(LAYOUT_REC* p) {
    p = CgPageOrCurrent(p);
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te) return 0;
    int left = te->txTLXPos;
    TE_RECORD* caret = EditGetCaretTE(p);
    // The same rule as for the baseline, with the left edges of element and run.
    if (LayoutGetPickSelect(p) && (te->txFlags & TX_XLINK) && caret && caret != te) left += caret->txTLXPos;
    return left;
}

intptr_t PageGeneralSpecsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
    HWND d = hwnd(window);
    switch (message) {
    case WM_INITDIALOG: {
        g_page = d;
        CgEnginePanels().generalSpecs = d;
        // Switches whose feature is off in the settings are hidden, though reload and store still
        // handle them.
        if (!CgSettingsState().nqlTags) ShowWindow(GetDlgItem(d, GS_NQL_TAGS), SW_HIDE);
        if (!CgSettings().cgFlags[2]) ShowWindow(GetDlgItem(d, GS_SCREEN_GRID), SW_HIDE);
        setRange(d, GS_ZOOM, 0, 8);
        setI16(d, GS_ZOOM, ViewZoom().level);
        CheckRadioButton(d, GS_SHOW_RGB, GS_SHOW_ALPHA, ViewZoom().channel ? GS_SHOW_ALPHA : GS_SHOW_RGB);
        reload(d);
        return 1;
    }
    case WM_DESTROY:
        // Cleared only if it is still this window, so that a newer page which has registered
        // itself is not forgotten.
        if (g_page == d) g_page = nullptr;
        if (CgEnginePanels().generalSpecs == d) CgEnginePanels().generalSpecs = nullptr;
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case kLoad: reload(d); return 1;
        case kStore: store(d); return 1;
        case GS_TAB_STOPS: case GS_SAFE_TITLE: case GS_BASELINE_MARK: case GS_HORZ_CENTRE: case GS_VERT_CENTRE:
        case GS_NQL_TAGS: case GS_MARKER_BIT6: case GS_SCREEN_GRID:
            // One click stores all the switches, not just the one clicked.
            if (code == BN_CLICKED) store(d);
            return 1;
        case GS_SHOW_RGB: case GS_SHOW_ALPHA:
            if (code != BN_CLICKED) return 1;
            ViewZoom().channel = id == GS_SHOW_ALPHA ? 1 : 0;
            ViewZoomApply();
            repaintView();
            return 1;
        case GS_ZOOM:
            // Acts on finished values and ignores both the start of tracking and the notices from
            // reload.
            if (!g_loading && (code == kValueChanged || code == kTrackEnded)) zoomChanged(d);
            return 1;
        case GS_PAGE:
            if (!g_loading && (code == kValueChanged || code == kTrackEnded)) pageChanged(d);
            return 1;
        case GS_LAYER:
            if (!g_loading && (code == kValueChanged || code == kTrackEnded)) layerChanged(d);
            return 1;
        case GS_BASELINE: case GS_LEFT_EDGE:
            // The start of tracking is let through as well, because positionChanged takes its undo
            // snapshot then.
            if (code == kValueChanged || code == kTrackEnded || code == kTrackStarted) positionChanged(d, id, code);
            return 1;
        case GS_EDIT_SAFE_TITLE: editWithDialog(d, "Q_EDITSTA", DlgSafeTitleProc, true); return 1;
        case GS_EDIT_TABS: editWithDialog(d, "Q_EDITTABS", DlgEditTabsProc, false); return 1;
        default: return 0;
        }
    }
    default: return 0;
    }
}

intptr_t DlgSafeTitleProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
    HWND d = hwnd(window);
    EngineSettings& s = CgSettings();
    switch (message) {
    case WM_INITDIALOG:
        // Edits go straight into the settings so that the overlay can follow them; this copy is
        // what Cancel puts back.
        std::copy(s.safeTitle, s.safeTitle + 4, g_savedArea);
        g_edge = 0;
        CheckRadioButton(d, STA_LEFT, STA_RIGHT, STA_LEFT);
        setRange(d, STA_VALUE, 0, 100);
        staReload(d);
        staOverlay();
        return 1;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case STA_LEFT: g_edge = 0; staReload(d); return 1;
        case STA_TOP: g_edge = 1; staReload(d); return 1;
        // The edge numbers follow the safeTitle array, where right is 2 and bottom 3.
        case STA_BOTTOM: g_edge = 3; staReload(d); return 1;
        case STA_RIGHT: g_edge = 2; staReload(d); return 1;
        case STA_VALUE: {
            if (code != kValueChanged && code != kTrackEnded && code != kTrackStarted) return 1;
            // The limit is worked out from the whole area and the edge being edited, so the stored
            // value can differ from the entered one.
            const int kept = SafeTitleLimitEdge(s.safeTitle, g_edge, getI16(d, STA_VALUE));
            s.safeTitle[g_edge] = kept;
            // While the value changes, the overlay follows; once tracking ends, the control is set
            // to the limited value, which may not be the one dragged to.
            if (code == kTrackEnded) setI16(d, STA_VALUE, kept);
            else staOverlay();
            return 1;
        }
        case STA_RESET:
            // Cancel still brings back the area from before the dialog opened, as g_savedArea is
            // filled only then.
            ConfigSetDefaultSafeTitle();
            staReload(d);
            staOverlay();
            return 1;
        case IDOK:
            staOverlay();
            // The edits are already in the settings; OK is the one way out of the dialog that also
            // saves them.
            ConfigSaveSafeTitleArea();
            EndDialog(d, 0);
            return 1;
        case IDCANCEL:
            std::copy(g_savedArea, g_savedArea + 4, s.safeTitle);
            staOverlay();
            EndDialog(d, 0);
            return 1;
        default: return 0;
        }
    }
    default: return 0;
    }
}

// Asks which parts of the current page to carry over, then has the host walk its pages with a copy
// of it as the source.
intptr_t DlgUpdateJobProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
    HWND d = hwnd(window);
    if (message == WM_INITDIALOG) return 1;
    if (message != WM_COMMAND) return 0;
    const int id = LOWORD(wParam);
    if (id == IDCANCEL) {
        EndDialog(d, 0);
        return 1;
    }
    if (id != IDOK) return 0;
    uint32_t mask = UpdateJobMask(checked(d, UJ_APPROVE_ALL), checked(d, UJ_BACKGROUND), checked(d, UJ_TEXT_STYLES),
                                  checked(d, UJ_DRAW_STYLES), checked(d, UJ_TAB_STOPS));
    // Two switches the template has no boxes for.
    if (GetDlgItem(d, 145) && checked(d, 145)) mask |= 2;
    // The box is looked up first, so a template without it leaves the bit clear.
    if (GetDlgItem(d, 146) && checked(d, 146)) mask |= 4;
    g_updateJob.mask = mask;
    if (LAYOUT_REC* p = page()) {
        // The copy: the used bytes and 16 more, never past the record; the rest zero.
        const size_t bytes = UpdateJobCopyBytes(size_t(std::max(LayoutGetUsedBytes(p), 0)), sizeof(LAYOUT_REC));
        auto* copy = static_cast<LAYOUT_REC*>(CgMemAlloc(sizeof(LAYOUT_REC)));
        // If the allocation fails, no walk starts and the dialog still closes with 1.
        if (copy) {
            std::memcpy(copy, p, bytes);
            // Works on the copy, so the page being edited keeps its runtime state.
            LayoutClearRuntimeState(copy);
            g_updateJob.pendingPage = copy;
            g_updateJob.pendingBytes = int32_t(bytes);
            // The host walks its pages; each page of the copy's template takes its parts.
            HostBatchSetAttributeSource(copy, mask);
            // The walk must be over when this call returns, since the copy is withdrawn as the
            // source and freed right after it.
            HostStartPageWalk(0);
            HostBatchSetAttributeSource(nullptr, 0);
            // The shared request drops its pointer before the memory goes.
            g_updateJob.pendingPage = nullptr;
            g_updateJob.pendingBytes = 0;
            CgMemFree(copy);
        }
    }
    EndDialog(d, 0);
    return 1;
}

intptr_t DlgFindProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == WM_INITDIALOG) return 1;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // OK and Cancel both just close the dialog; the caller can tell them apart by the id given
        // as the result.
        EndDialog(hwnd(window), LOWORD(wParam));
        return 1;
    }
    return 0;
}
