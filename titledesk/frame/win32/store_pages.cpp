/*
 * Builds the store's tab container with its four pages and supplies the dialog procedures behind
 * them. Each procedure first offers painting to the main frame, then binds the page to a
 * long-lived object and answers tab, command and destroy messages. The three detail pages pass
 * most commands on to the frame, while the transition page keeps its values in the cells of a
 * scratch job event and exchanges them with the store through records sent as command notices.
 * Leaving a page makes the store apply the details, so the page's controls must still hold their
 * values then. Bindings are undone in WM_DESTROY, which lets a later page bind the same objects
 * again.
 */
#include "frame/win32/store_pages.h"

#include <cstdio>
#include <cstring>

#include "app/win32/app_state.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/sequencer_pages.h"
#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_variant.h"
#include "sequencer/roll_event_bar.h"
#include "store.h"
#include "timecode/timecode.h"
#include "tundra32_tabs.h"
#include "views/win32/frame/mode_container_bars.h"
#include "views/win32/frame/store_view.h"
#include "views/win32/pointer_notice.h"

// Non-zero makes the transition page answer the store's ask notice from its controls even when the
// effect list is hidden. The page sets it only around the apply command it sends on being left.
int32_t g_bTransitionCommit = 0;

namespace {

enum : UINT { kPageEntered = 0x47B, kPageLeft = 0x47C };
enum {
    kFocusModeView = 5803,
    kShowTransition = STORE_CMD_SHOW_TRANSITION,
    kGiveTransition = STORE_NOTE_TRANSITION,
    kAskTransition = STORE_NOTE_ASK_TRANSITION,
    kApplyDetails = STORE_CMD_APPLY_DETAILS,
    kEffectList = 5727,
    kDuration = 5737,
    kOutTimecode = 5809,
    kInTimecode = 5810,
    // Button 600 + n stands for variant value n, so 607 is value 7. Pressing 631 is the exception:
    // it turns the band of type controls and leaves the variant alone.
    kVariantFirst = 600,
    kVariantLast = 631,
    kRefreshDetails = 30000,
};

// The position in this table is the effect number kept in cell 2 and in the store's record: Cut is
// 0, Louvre 3, Push 5. Reordering the names would change what existing values mean.
const char* const kEffects[] = {"Cut", "Wipe", "Tile", "Louvre", "Dissolve", "Push", ""};

// The toolkit's own handle, not a window; StoreTabs().container holds the window that belongs to
// it.
void* s_container = nullptr;
// These objects outlive the pages. Each is attached to a page window while that exists and has a
// null m_hWnd in between, which is the sign that the next page may bind.
CStoreKeyInfoDlg s_keyInfo;
CDialog s_memo, s_imageInfo;
// Owned here: made at the transition page's first message and deleted in its WM_DESTROY.
CJobEvent* s_scratch = nullptr;
HWND s_transitionPage = nullptr;

HINSTANCE programModule() { return theAppState.m_hInstance ? theAppState.m_hInstance : AfxGetInstanceHandle(); }
HWND mainWindow() { return g_pMainFrame ? g_pMainFrame->GetSafeHwnd() : nullptr; }

void sendAccelerators(HWND page, const char* name) {
    if (HACCEL table = ::LoadAcceleratorsA(programModule(), name))
        ::SendMessageA(page, TUNDRA_TAB_ACCELERATORS, WPARAM(table), 0);
}

// A dialog procedure's return value only says whether the message was handled; what the sender of
// the message receives has to be put in DWLP_MSGRESULT.
INT_PTR answer(HWND page, LRESULT value) {
    ::SetWindowLongPtrA(page, DWLP_MSGRESULT, value);
    return TRUE;
}

// True only when the frame gave a non-zero answer; otherwise the page goes on handling the message
// itself. Windows takes the brush of a control colour message straight from the dialog procedure's
// return value, so callers return the result as it is.
bool passToFrame(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
    if (message != WM_ERASEBKGND && !(message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)) return false;
    HWND frame = mainWindow();
    *result = frame ? ::SendMessageA(frame, message, wParam, lParam) : 0;
    return frame != nullptr && *result != 0;
}

bool editNotice(WPARAM wParam) {
    const UINT code = HIWORD(wParam);
    return code == EN_SETFOCUS || code == EN_KILLFOCUS || code == EN_CHANGE || code == EN_UPDATE;
}

// The commands of the three detail pages: edit notices are dropped, the rest go to
// the main frame.
INT_PTR detailCommand(HWND page, WPARAM wParam, LPARAM lParam) {
    if (editNotice(wParam)) return answer(page, 1);
    if (HWND frame = mainWindow()) ::SendMessageA(frame, WM_COMMAND, wParam, lParam);
    return TRUE;
}

// The handle test keeps a page that is going away from unbinding an object that already belongs to
// another page.
void detach(CWnd& object, HWND page) {
    if (object.m_hWnd == page) object.UnsubclassWindow();
}

void refreshDetails() { StoreUpdateDetails(0, 0, 1); }

// ---------------------------------------------------------------- transition cells

CJobAction* scratchEntry() { return s_scratch ? s_scratch->FindNextActionOfKind(14, nullptr) : nullptr; }

// Null also when the cell is of another class; callers then leave the value concerned untouched.
CValueCell* valueCell(int id) {
    CJobAction* entry = scratchEntry();
    return entry ? dynamic_cast<CValueCell*>(entry->FindCell(id)) : nullptr;
}
CFramesCell* durationCell() {
    CJobAction* entry = scratchEntry();
    return entry ? dynamic_cast<CFramesCell*>(entry->FindCell(4)) : nullptr;
}

// IsWindowVisible is also false when a parent is hidden, so a list on a page that is not in front
// counts as not shown.
bool effectListShown(HWND page) {
    HWND list = ::GetDlgItem(page, kEffectList);
    return list && ::IsWindowVisible(list);
}

void showTimecode(HWND page, int id, int32_t frames) {
    char text[32];
    TimecodeFormat(text, TimecodeFromFrames(frames), 0);
    ::SetDlgItemTextA(page, id, text);
}
// The out and in points have no cell: the text of the two fields is their only store on this page,
// written by takeTransition and parsed back here for giveTransition.
int32_t readTimecode(HWND page, int id) {
    char text[32] = {};
    ::GetDlgItemTextA(page, id, text, sizeof text);
    return TimecodeToFrames(TimecodeParse(text));
}

void showDuration(HWND page) {
    if (CFramesCell* d = durationCell()) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", d->m_speed);
        ::SetDlgItemTextA(page, kDuration, text);
    }
}
// Takes the leading number of the text; text without one, or a negative number, leaves the cell as
// it was. "12.5" gives m_speed 12.5 and m_frames 12, as the cast drops the fraction.
void readDuration(HWND page) {
    char text[32] = {};
    ::GetDlgItemTextA(page, kDuration, text, sizeof text);
    if (CFramesCell* d = durationCell()) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end != text && value >= 0) {
            d->m_speed = value;
            d->m_frames = int32_t(value);
        }
    }
}

// Cell 25 is the duration cell under a second number, see RefreshCellControl; cell 5 has no
// control there, so its refresh changes nothing.
void showCells(HWND page) {
    if (CValueCell* effect = valueCell(2)) ::SendDlgItemMessageA(page, kEffectList, CB_SETCURSEL, effect->m_value, 0);
    for (int id : {3, 5, 25, 2}) RefreshCellControl(page, scratchEntry(), id);
    showDuration(page);
}

// The store's record into the cells, and back.
void takeTransition(HWND page, const StoreTransitionRecord& r) {
    if (CValueCell* c = valueCell(2)) c->m_value = r.effect;
    if (CValueCell* c = valueCell(3)) c->m_value = r.variant;
    if (CValueCell* c = valueCell(5)) c->m_value = r.size;
    if (CFramesCell* d = durationCell()) {
        d->m_speed = r.speed;
        d->m_frames = r.frames;
        d->m_secondCount = r.direction;
    }
    showCells(page);
    showTimecode(page, kOutTimecode, r.outFrames);
    showTimecode(page, kInTimecode, r.inFrames);
}
// The duration text is read first, because typing alone does not reach the cell. Record fields
// whose cell is missing keep what the store put in them.
void giveTransition(HWND page, StoreTransitionRecord* r) {
    readDuration(page);
    if (CValueCell* c = valueCell(2)) r->effect = c->m_value;
    if (CValueCell* c = valueCell(3)) r->variant = c->m_value;
    if (CValueCell* c = valueCell(5)) r->size = c->m_value;
    if (CFramesCell* d = durationCell()) {
        r->speed = d->m_speed;
        r->frames = d->m_frames;
        r->direction = d->m_secondCount;
    }
    r->outFrames = readTimecode(page, kOutTimecode);
    r->inFrames = readTimecode(page, kInTimecode);
}

void fillEffects(HWND page) {
    HWND list = ::GetDlgItem(page, kEffectList);
    // A list that already has entries is left alone, so the names are not added twice and the
    // selection stays.
    if (!list || ::SendMessageA(list, CB_GETCOUNT, 0, 0) > 0) return;
    for (const char* const* name = kEffects; **name; ++name) ::SendMessageA(list, CB_ADDSTRING, 0, LPARAM(*name));
    ::SendMessageA(list, CB_SETCURSEL, 0, 0);
}

// The transition event bar while the page is its window.
CRollEventBar* boundBar(HWND page) {
    CRollEventBar* bar = FrameEventBar(1);
    return bar && bar->m_hWnd == page ? bar : nullptr;
}

// The scratch event's lines and cells edit in the transition event bar.
void pointScratchToBar() {
    CRollEventBar* bar = FrameEventBar(1);
    if (!s_scratch || !bar) return;
    s_scratch->m_panel = bar;
    for (CJobAction* a = s_scratch->m_firstLine; a; a = a->m_next) {
        a->m_panel = bar;
        for (CJobCell* c = a->m_firstCell; c; c = c->m_next) c->m_bar = bar;
    }
}

void makeScratchEvent() {
    // Without an installed job host nothing is made, and the cell helpers then find no cells.
    if (s_scratch || !JobHostInstalled()) return;
    s_scratch = new CJobEvent(1, 4);  // its first content line is a layout line
}

void freeScratchEvent() {
    delete s_scratch;
    s_scratch = nullptr;
}

// The store's transition notices carry a record address: taken only when sent
// from this thread.
StoreTransitionRecord* noticeRecord(HWND page, WPARAM wParam, LPARAM lParam) {
    if (!lParam || !NoticeMayCarryPointer(page, WM_COMMAND, wParam, lParam)) return nullptr;
    return reinterpret_cast<StoreTransitionRecord*>(lParam);
}

INT_PTR transitionCommand(HWND page, WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case kFocusModeView:
        if (g_pMainFrame) g_pMainFrame->FocusModeView();
        return answer(page, 1);
    case kShowTransition:
        StoreOnCommand(kShowTransition, lParam);
        return answer(page, 1);
    // The constants are named from the store's side: what it gives is taken by takeTransition, and
    // what it asks for is filled in by giveTransition. In both notices, effect -1 in the record
    // tells the store that the page took no part.
    case kGiveTransition:
        if (StoreTransitionRecord* r = noticeRecord(page, wParam, lParam)) {
            if (!effectListShown(page)) r->effect = -1;
            else takeTransition(page, *r);
        }
        return answer(page, 1);
    case kAskTransition:
        if (StoreTransitionRecord* r = noticeRecord(page, wParam, lParam)) {
            if (effectListShown(page) || g_bTransitionCommit) giveTransition(page, r);
            else r->effect = -1;
        }
        return answer(page, 1);
    case kEffectList:
        if (code == CBN_SELCHANGE) {
            const int chosen = int(::SendDlgItemMessageA(page, kEffectList, CB_GETCURSEL, 0, 0));
            // CB_GETCURSEL gives -1 when nothing is selected; the cell then keeps its effect.
            if (CValueCell* c = valueCell(2); c && chosen >= 0) c->m_value = chosen;
            if (CJobAction* entry = scratchEntry()) JobFitEffectVariant(entry);
            // Redrawn after JobFitEffectVariant, so that the buttons and the list show what it
            // left in the cells.
            for (int cell : {3, 2}) RefreshCellControl(page, scratchEntry(), cell);
        }
        return answer(page, 1);
    case kDuration:
        // Edit notices carry a non-zero code and are only answered, so typing is not disturbed.
        // With code 0 the text is read and written back from the cell: "2.50" becomes "2.5", and
        // text without a number is replaced by the old value.
        if (code == 0) {
            readDuration(page);
            RefreshCellControl(page, scratchEntry(), 4);
        }
        return answer(page, 1);
    case kRefreshDetails:
        refreshDetails();
        return answer(page, 1);
    default:
        break;
    }
    if (id >= kVariantFirst && id <= kVariantLast) {
        // The page is the transition event bar's window: the bar shows the type
        // controls of the effect (631 turns the band of kinds without a type page of
        // their own) and the variant cell takes the pressed button through it.
        RefreshCellControl(page, scratchEntry(), 2);
        CRollEventBar* bar = boundBar(page);
        CJobAction* entry = scratchEntry();
        if (bar && entry) {
            bar->ShowTypeControlsOf(entry, id == kVariantLast);
            if (id != kVariantLast)
                if (CJobCell* variant = entry->FindCell(3)) variant->TakeFromBar(1);
        } else if (CValueCell* c = valueCell(3); c && id != kVariantLast) {
            c->m_value = id - kVariantFirst;
        }
        RefreshCellControl(page, scratchEntry(), 3);
        return answer(page, 1);
    }
    // Commands without a control handle, such as those from menus and accelerators, count as
    // answered; other control notices get the default handling.
    return lParam == 0 ? answer(page, 1) : FALSE;
}

// ---------------------------------------------------------------- bar maker

CControlBar* makeStoreTabBar(CMainFrame* frame, UINT templateId, DWORD alignment, UINT barId) {
    auto* bar = new CStoreModeBar;
    // The pages need the bar's window as their parent, so they are made only once Create has
    // succeeded.
    if (!bar->Create(frame, MAKEINTRESOURCEA(templateId), alignment | WS_CHILD | WS_VISIBLE, barId)) {
        delete bar;
        return nullptr;
    }
    CreateStoreTabPages(bar->GetSafeHwnd());
    return bar;
}

}  // namespace

INT_PTR CALLBACK KeyInfoPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (passToFrame(message, wParam, lParam, &result)) return result;
    if (message == WM_NCDESTROY) return FALSE;  // nothing is bound again on the way out
    if (message == WM_DESTROY) {
        detach(s_keyInfo, page);
        if (StoreTabs().keyInfo == page) StoreTabs().keyInfo = nullptr;
        return FALSE;
    }
    if (!s_keyInfo.m_hWnd) {
        s_keyInfo.SubclassWindow(page);  // bound before the message is handled
        StoreTabs().keyInfo = page;
    }
    switch (message) {
    case WM_INITDIALOG:
        sendAccelerators(page, MAKEINTRESOURCEA(131));
        s_keyInfo.OnInitDialog();
        refreshDetails();
        return FALSE;
    case WM_COMMAND:
        return detailCommand(page, wParam, lParam);
    // The container also sees the mouse over this page; FALSE still lets the page's default
    // handling run.
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
        if (HWND parent = ::GetParent(page)) ::SendMessageA(parent, message, wParam, lParam);
        return FALSE;
    case kPageLeft:
        StoreOnCommand(kApplyDetails, 0);
        return TRUE;
    }
    return FALSE;
}

namespace {

// "Memo" and "Image Info": bound after their first message.
INT_PTR detailPage(CDialog& object, HWND& slot, const char* accelerators, HWND page, UINT message, WPARAM wParam,
                   LPARAM lParam) {
    INT_PTR result = 0;
    if (passToFrame(message, wParam, lParam, &result)) return result;
    if (message == WM_NCDESTROY) return FALSE;
    if (message == WM_DESTROY) {
        detach(object, page);
        if (slot == page) slot = nullptr;
        return FALSE;
    }
    INT_PTR r = FALSE;
    switch (message) {
    case WM_INITDIALOG:
        sendAccelerators(page, accelerators);
        s_keyInfo.OnInitDialog();
        refreshDetails();
        break;
    case WM_COMMAND:
        r = detailCommand(page, wParam, lParam);
        break;
    case kPageLeft:
        StoreOnCommand(kApplyDetails, 0);
        r = TRUE;
        break;
    }
    // Handling the message may have ended the page, hence the window test. The slot is set before
    // StoreSetTabbedParam, which would otherwise hand the store the old handle.
    if (!object.m_hWnd && ::IsWindow(page)) {
        object.SubclassWindow(page);
        slot = page;
        object.OnInitDialog();
        StoreSetTabbedParam(StoreTabs().container, StoreTabs().memo, StoreTabs().imageInfo);
        refreshDetails();
    }
    return r;
}

}  // namespace

INT_PTR CALLBACK MemoPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return detailPage(s_memo, StoreTabs().memo, MAKEINTRESOURCEA(12001), page, message, wParam, lParam);
}

INT_PTR CALLBACK ImageInfoPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return detailPage(s_imageInfo, StoreTabs().imageInfo, MAKEINTRESOURCEA(131), page, message, wParam, lParam);
}

INT_PTR CALLBACK TransitionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (passToFrame(message, wParam, lParam, &result)) return result;
    // WM_NCDESTROY follows WM_DESTROY; going on from here would make a new scratch event for a
    // window that is nearly gone.
    if (message == WM_NCDESTROY) return FALSE;
    if (message == WM_DESTROY) {
        freeScratchEvent();
        // Detach matches Attach: only the handle is let go, as the bar never replaced the page's
        // window procedure.
        if (CRollEventBar* bar = boundBar(page)) bar->Detach();
        if (s_transitionPage == page) s_transitionPage = nullptr;
        return FALSE;
    }
    if (!s_scratch) {
        makeScratchEvent();
        s_transitionPage = page;
        // The page becomes the transition event bar's window (its messages stay the
        // page's): the bar's control operations act on the page's controls.
        if (CRollEventBar* bar = FrameEventBar(1); bar && !bar->m_hWnd) bar->Attach(page);
        sendAccelerators(page, "IDR_STORETYPETRANS");
    }
    switch (message) {
    case WM_INITDIALOG:
        // The order matters: the list needs its names before showCells can select one, and the
        // duration text goes into the cell before showCells writes the cell back to the field. The
        // refresh comes last, when the page can take a record.
        StoreSetTransition(page);
        fillEffects(page);
        readDuration(page);
        pointScratchToBar();
        showCells(page);
        refreshDetails();
        return FALSE;
    case kPageEntered:
        // The refresh is posted, so it runs after this message has been answered.
        pointScratchToBar();
        ::PostMessageA(page, WM_COMMAND, kRefreshDetails, 0);
        return TRUE;
    case kPageLeft:
        g_bTransitionCommit = 1;
        StoreOnCommand(kApplyDetails, 0);
        g_bTransitionCommit = 0;
        return TRUE;
    case WM_COMMAND:
        return transitionCommand(page, wParam, lParam);
    }
    return FALSE;
}

// While the container's window lives it is returned again and parent is not looked at; null when
// the toolkit makes none.
void* CreateStoreTabPages(HWND parent) {
    if (s_container && ::IsWindow(static_cast<HWND>(TundraTabWindow(s_container)))) return s_container;
    void* instance = programModule();
    void* container = TundraTabCreate(parent, instance, "", 0, 0, 0, 0, 0);
    if (!container) return nullptr;
    HWND window = static_cast<HWND>(TundraTabWindow(container));
    // Set before the pages are added, because detailPage passes this window to the store when a
    // page binds.
    StoreTabs().container = window;
    struct Page {
        const char* name;
        int templateId;
        INT_PTR(CALLBACK* procedure)(HWND, UINT, WPARAM, LPARAM);
    } pages[] = {
        {"Key Info", 11043, KeyInfoPageProc},
        {"Memo", 11061, MemoPageProc},
        {"Image Info", 11067, ImageInfoPageProc},
        {"Transition", 11075, TransitionPageProc},
    };
    for (const Page& p : pages)
        TundraTabAddPage(container, p.name, instance, MAKEINTRESOURCEA(p.templateId),
                         reinterpret_cast<void*>(p.procedure), 0, 0, 0);
    if (HACCEL global = ::LoadAcceleratorsA(programModule(), "IDR_GLOBAL_TAB"))
        ::SendMessageA(window, TUNDRA_TAB_ACCELERATORS, WPARAM(global), 0);
    // Memo and image info may still be null here; detailPage repeats the call as each of them
    // binds.
    StoreSetTabbedParam(window, StoreTabs().memo, StoreTabs().imageInfo);
    s_container = container;
    return container;
}

void* StoreTabContainer() {
    if (s_container && !::IsWindow(static_cast<HWND>(TundraTabWindow(s_container)))) s_container = nullptr;
    return s_container;
}

void RegisterStoreTabBarMaker() {
    // Resource type 5 is a dialog template. Only the "Transition" page's template is looked for,
    // and without it bar 11060 gets no maker here.
    if (::FindResourceA(programModule(), MAKEINTRESOURCEA(11075), MAKEINTRESOURCEA(5)))
        RegisterFrameBarMaker(11060, makeStoreTabBar);
}

// Still owned by the transition page: null before its first message and after its WM_DESTROY, so
// the pointer must not be kept.
CJobEvent* TransitionScratchEvent() { return s_scratch; }

int32_t CountEventsWithSelection(CJobEvent* from) { return JobCountEventsWithSelection(from); }

void RefreshCellControl(HWND page, CJobAction* entry, int cellId) {
    if (!page || !entry) return;
    // Number 25 means cell 4 drawn with redraw held back, so the field does not flicker while its
    // text is replaced. Both early returns come before redraw is switched off, so it cannot stay
    // off.
    const int id = cellId == 25 ? 4 : cellId;
    CJobCell* cell = entry->FindCell(id);
    if (!cell) return;
    HWND duration = ::GetDlgItem(page, kDuration);
    if (cellId == 25 && duration) ::SendMessageA(duration, WM_SETREDRAW, FALSE, 0);
    switch (id) {
    case 2:
        if (auto* c = dynamic_cast<CValueCell*>(cell)) ::SendDlgItemMessageA(page, kEffectList, CB_SETCURSEL, c->m_value, 0);
        break;
    case 3:
        // At most one button is checked: the value wraps at 32, so 35 checks button 603, and a
        // negative value clears them all.
        if (auto* c = dynamic_cast<CValueCell*>(cell))
            for (int b = kVariantFirst; b <= kVariantLast; ++b)
                if (HWND button = ::GetDlgItem(page, b))
                    ::SendMessageA(button, BM_SETCHECK,
                                   c->m_value >= 0 && b - kVariantFirst == c->m_value % 32 ? BST_CHECKED : BST_UNCHECKED,
                                   0);
        break;
    case 4:
        showDuration(page);
        break;
    default:
        break;
    }
    // WM_SETREDRAW does not repaint by itself, so the field is invalidated once drawing is on
    // again.
    if (cellId == 25 && duration) {
        ::SendMessageA(duration, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(duration, nullptr, TRUE);
    }
}
