/*
 * Shows a scrollable run of kLayerRows rows onto the layers of a document and turns clicks, edits
 * and drags on them into calls on the layer manager. The manager answers through LayerPageChanged,
 * which queues the change while the page is active; a timer works off one entry per tick, and a
 * handled command empties the queue at once. Rows are thus drawn from what the manager reports,
 * not from what the user did. State hangs on the page and its thumbnails as window properties, set
 * up in WM_INITDIALOG and torn down in WM_DESTROY.
 */
#include "layer_page.h"

#include <vector>

#include "brush_page.h"
#include "corvane_item.h"
#include "layer_list_rows.h"
#include "paint_context.h"
#include "paint_context_tessel.h"
#include "panel_pages.h"
#include "tool_palette.h"
#include "tundra32_tracking.h"
#include "wrenmix_view.h"

namespace {

const char kContextProperty[] = "Paint Context";
const char kManagerProperty[] = "The pointer to a layer manager that the tab communicates with.";
const char kQueueProperty[] = "A pointer to a list of views that must be updated.";
const char kActiveProperty[] = "The layer tab is currently active.";
// Set while the rows are current or their changes are queued. A change arriving while the page is
// inactive removes it, and the next activation then redraws everything.
const char kNoRedrawProperty[] = "The layer tab does not need to be redrawn on set active";
const char kRightTimerProperty[] = "I have a right timer";
const char kLeftTimerProperty[] = "I have a left timer";
const char kViewProperty[] = "Associated Vaneview";
const char kThumbProcProperty[] = "layer page: the thumbnail's own procedure";

enum : int { kDragCursor = 30700 };
constexpr uint32_t kDragFlags = 0xA800;
constexpr UINT kScrollDelay = 400, kQueueDelay = 100;

// Registered once per run. A failed registration gives 0, which acceptingWindow checks before
// sending.
UINT scrapbookNotify() {
    static const UINT m = RegisterWindowMessageA("SCRAPBOOK_NOTIFY");
    return m;
}

// The presence of the property is the flag; the value 1 merely keeps it from being null.
bool flag(HWND page, const char* name) { return GetPropA(page, name) != nullptr; }
void setFlag(HWND page, const char* name, bool on) {
    if (on)
        SetPropA(page, name, reinterpret_cast<HANDLE>(1));
    else
        RemovePropA(page, name);
}

// Null until the first LayerPageChanged stores the manager, and again after LayerPageDetach, so
// callers must check it.
LayerManager* managerOf(HWND page) { return static_cast<LayerManager*>(GetPropA(page, kManagerProperty)); }
LayerUpdateQueue* queueOf(HWND page) { return static_cast<LayerUpdateQueue*>(GetPropA(page, kQueueProperty)); }
HWND thumbnail(HWND page, int32_t row) { return GetDlgItem(page, kLayerFirstThumbnail + row); }

int32_t scrollValue(HWND page) { return PositionerWhole(page, kLayerScroll); }
// Asks for slot 2 of the positioner, the one refreshAll writes the maximum to; a missing control
// counts as 0.
int32_t scrollMaximum(HWND page) {
    HWND w = GetDlgItem(page, kLayerScroll);
    return w ? int32_t(SendMessageA(w, kPositionerGet, kPositionerWhole | 2, 0)) : 0;
}
int32_t layerCount(HWND page) {
    LayerManager* m = managerOf(page);
    return m ? m->GetLayerCount() : 0;
}

// The opacity controls are five ids apart, the others one: row 2 uses kLayerFirstOpacity + 10 but
// kLayerFirstName + 2. SW_SHOWNA keeps the focus where it is.
void showRow(HWND page, int32_t row, bool on) {
    const int ids[] = {kLayerFirstName + row, kLayerFirstSelect + row, kLayerFirstVisible + row,
                       kLayerFirstOpacity + 5 * row, kLayerFirstThumbnail + row, kLayerFirstFrame + row,
                       kLayerFirstSecondFrame + row};
    for (int id : ids)
        if (HWND w = GetDlgItem(page, id)) ShowWindow(w, on ? SW_SHOWNA : SW_HIDE);
}

void setButton(HWND page, int id, bool pressed) {
    if (HWND b = GetDlgItem(page, id)) SendMessageA(b, kButtonStateMessage, pressed ? kButtonPress : kButtonRelease, 1);
}

// Draws one row from the manager's data. Layer 0 stands for a row without a layer, which is
// hidden, as is any row while there is no manager.
void updateRow(HWND page, int32_t row, int32_t layer, bool withThumbnail) {
    if (row < 0 || row >= kLayerRows) return;
    LayerManager* m = managerOf(page);
    if (layer == 0 || !m) {
        showRow(page, row, false);
        return;
    }
    char name[1025] = {};
    m->GetLayerName(layer, name);
    char shown[1025] = {};
    GetDlgItemTextA(page, kLayerFirstName + row, shown, sizeof shown);
    // Written only when it differs, because setting the text of an edit control throws away its
    // caret position and selection.
    if (lstrcmpA(shown, name) != 0) SetDlgItemTextA(page, kLayerFirstName + row, name);
    SetPositionerWhole(page, kLayerFirstOpacity + 5 * row, LayerOpacityPercent(m->GetLayerOpacity(layer)));
    setButton(page, kLayerFirstSelect + row, m->GetActiveLayer() == layer);
    // The button is pressed for a hidden layer, the reverse of the visible flag.
    setButton(page, kLayerFirstVisible + row, !m->IsLayerVisible(layer));
    showRow(page, row, true);
    if (!withThumbnail) return;
    HWND thumb = thumbnail(page, row);
    auto* view = thumb ? static_cast<WrenWindowView*>(GetPropA(thumb, kViewProperty)) : nullptr;
    // Without a view the row keeps its text and buttons and goes without a picture.
    if (!view) return;
    // The layer is drawn into the view's image here; the window gets it later, when thumbnailProc
    // handles WM_PAINT.
    m->CopyLayerToTarget(WrenWindowViewImage(view), layer);
    InvalidateRect(thumb, nullptr, FALSE);
}

// Brings the scroll range in line with the layer count before placing the rows. If deleting a
// layer lowers the maximum from 3 to 2 while the position is 3, the position is pulled back to 2
// first, so the rows are computed from a valid one.
void refreshAll(HWND page) {
    const int32_t count = layerCount(page);
    const int32_t maximum = LayerScrollMaximum(count);
    if (scrollMaximum(page) != maximum) SetPositionerWhole(page, kLayerScroll, maximum, 2);
    int32_t scroll = scrollValue(page);
    if (scroll > maximum || scroll < 0) {
        scroll = scroll < 0 ? 0 : maximum;
        SetPositionerWhole(page, kLayerScroll, scroll);
    }
    for (int32_t row = 0; row < kLayerRows; ++row) updateRow(page, row, LayerRowLayer(count, scroll, row), true);
}

// One queue entry: a layer's row, or every row.
bool workOne(HWND page) {
    LayerUpdateQueue* q = queueOf(page);
    LayerUpdate u{};
    if (!q || !q->Take(&u)) return false;
    if (u.layer == 0) {
        refreshAll(page);
    } else {
        const int32_t row = LayerRowOf(layerCount(page), scrollValue(page), u.layer);
        // A layer scrolled out of view has no row and its entry is dropped; nothing is lost, as
        // scrolling redraws the rows from the manager.
        if (row >= 0) updateRow(page, row, u.layer, u.thumbnail);
    }
    return true;
}

// Ends when the queue is empty or the page has none.
void workAll(HWND page) {
    while (workOne(page)) {
    }
}

int32_t rowLayer(HWND page, int32_t row) { return LayerRowLayer(layerCount(page), scrollValue(page), row); }

// The thumbnails' subclass: the view paints the window; presses go to the page.
LRESULT CALLBACK thumbnailProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const WPARAM id = WPARAM(GetDlgCtrlID(w));
    switch (msg) {
    case WM_PAINT:
        PaintAssociatedView(w);
        return 0;
    // Claims the background is erased, since the view paints the window and an erase in between
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: SendMessageA(GetParent(w), kThumbLeftDown, id, lp); return 0;
    case WM_LBUTTONUP: SendMessageA(GetParent(w), kThumbLeftUp, id, lp); return 0;
    case WM_RBUTTONDOWN: SendMessageA(GetParent(w), kThumbRightDown, id, lp); return 0;
    case WM_RBUTTONUP: SendMessageA(GetParent(w), kThumbRightUp, id, lp); return 0;
    case WM_NCHITTEST: return HTCLIENT;  // a static would let the clicks through
    default: break;
    }
    // Missing for a moment in initPage, between the change of procedure and the storing of the old
    // one; DefWindowProcA takes messages that arrive then.
    auto own = reinterpret_cast<WNDPROC>(GetPropA(w, kThumbProcProperty));
    return own ? CallWindowProcA(own, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
}

// Registering with the context comes last because the listener is called at once and needs the
// queue. The page is not active yet, so that first call stores the manager and leaves the drawing
// to activate.
void initPage(HWND page, PaintContext* context) {
    SetPropA(page, kContextProperty, context);
    SetPropA(page, kQueueProperty, new LayerUpdateQueue);
    for (int32_t row = 0; row < kLayerRows; ++row) {
        HWND thumb = thumbnail(page, row);
        if (!thumb) continue;
        RECT c{};
        GetClientRect(thumb, &c);
        // A side of 0 is raised to 1, so the view is not asked for an empty image.
        if (WrenWindowView* view = WrenWindowViewCreate(c.right > 0 ? c.right : 1, c.bottom > 0 ? c.bottom : 1, 0)) {
            WrenWindowViewAttach(view, thumb);
            WrenWindowViewScrolling(view, 0);
            WrenImageClear(WrenWindowViewImage(view));
            SetPropA(thumb, kViewProperty, view);
        }
        SetPropA(thumb, kThumbProcProperty,
                 reinterpret_cast<HANDLE>(SetWindowLongPtrA(thumb, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(thumbnailProc))));
    }
    for (int32_t row = 0; row < kLayerRows; ++row) showRow(page, row, false);
    SetPositionerWhole(page, kLayerScroll, 0, 1);
    SetPositionerWhole(page, kLayerScroll, 0, 2);
    SetPositionerWhole(page, kLayerScroll, 0);
    // Registering adds the listener to the document's layer manager, which calls it at once.
    PaintContextSetLayerList(context, page);
}

// The order matters: the listener goes first, so that no change reaches a page whose queue is
// deleted. Each thumbnail gets its own procedure back before its view is freed, so no later paint
// goes through thumbnailProc to a freed view. The child windows still exist at this point, as
// Windows destroys them after the parent's WM_DESTROY.
void destroyPage(HWND page) {
    PaintContext* context = static_cast<PaintContext*>(GetPropA(page, kContextProperty));
    PaintContextSetLayerList(context, nullptr);
    if (LayerManager* m = managerOf(page)) m->RemoveLayerChangeListener(LayerPageChanged, page);
    for (UINT_PTR t : {kLayerQueueTimer, kLayerScrollRightTimer, kLayerScrollLeftTimer}) KillTimer(page, t);
    for (int32_t row = 0; row < kLayerRows; ++row) {
        HWND thumb = thumbnail(page, row);
        if (!thumb) continue;
        if (HANDLE own = RemovePropA(thumb, kThumbProcProperty))
            SetWindowLongPtrA(thumb, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        WrenWindowViewFree(static_cast<WrenWindowView*>(RemovePropA(thumb, kViewProperty)));
    }
    delete static_cast<LayerUpdateQueue*>(RemovePropA(page, kQueueProperty));
    for (const char* p : {kContextProperty, kManagerProperty, kActiveProperty, kNoRedrawProperty, kRightTimerProperty,
                          kLeftTimerProperty})
        RemovePropA(page, p);
}

// Starts the queue timer and redraws the rows only if a change was missed while the page was
// inactive.
void activate(HWND page) {
    SetTimer(page, kLayerQueueTimer, kQueueDelay, nullptr);
    setFlag(page, kActiveProperty, true);
    if (managerOf(page) && !flag(page, kNoRedrawProperty)) {
        refreshAll(page);
        setFlag(page, kNoRedrawProperty, true);
    }
}

// Entries still queued stay there and are worked off after the next activation.
void deactivate(HWND page) {
    KillTimer(page, kLayerQueueTimer);
    setFlag(page, kActiveProperty, false);
}

void autoScroll(HWND page, int32_t step) {
    const int32_t value = scrollValue(page) + step;
    // A step past either end is dropped, so the timer may keep running at the last position
    // without effect.
    if (value < 0 || value > scrollMaximum(page)) return;
    SetPositionerWhole(page, kLayerScroll, value);
    refreshAll(page);
}

// The row whose control sent a command, and which of its controls it is.
bool rowControl(int id, int first, int32_t* row) {
    if (id < first || id >= first + kLayerRows) return false;
    *row = id - first;
    return true;
}

// Returns whether the command was handled. Layer changes are not drawn here; they come back
// through LayerPageChanged, and LayerPageProc empties the queue after a true result.
bool command(HWND page, int id, int code) {
    LayerManager* m = managerOf(page);
    int32_t row = 0;
    if (rowControl(id, kLayerFirstName, &row)) {
        // A name is taken over when its field loses the focus, not at every keystroke.
        if (code != EN_KILLFOCUS || !m) return false;
        const int32_t layer = rowLayer(page, row);
        if (!layer) return false;
        char text[1025] = {}, name[1025] = {};
        GetDlgItemTextA(page, id, text, sizeof text);
        m->GetLayerName(layer, name);
        // Leaving the field without an edit changes nothing, so the manager is not called.
        if (lstrcmpA(text, name) != 0) m->SetLayerName(layer, text);
        return true;
    }
    if (rowControl(id, kLayerFirstSelect, &row)) {
        if (code != BN_CLICKED || !m) return false;
        if (const int32_t layer = rowLayer(page, row)) m->SetActiveLayer(layer);
        return true;
    }
    if (rowControl(id, kLayerFirstVisible, &row)) {
        if (code != BN_CLICKED || !m) return false;
        const int32_t layer = rowLayer(page, row);
        HWND b = GetDlgItem(page, id);
        if (layer && b) m->SetLayerVisible(layer, (SendMessageA(b, kButtonStateMessage, 0, 0) & 1) ? 1 : 0);
        return true;
    }
    // Only the first of the five ids belonging to a row counts: an offset of 10 is row 2, an
    // offset of 11 is refused.
    if (id >= kLayerFirstOpacity && id < kLayerFirstOpacity + 5 * kLayerRows && (id - kLayerFirstOpacity) % 5 == 0) {
        if ((code != 4 && code != 5 && code != 8) || !m) return false;
        row = (id - kLayerFirstOpacity) / 5;
        if (const int32_t layer = rowLayer(page, row))
            m->SetLayerOpacity(layer, LayerPercentOpacity(PositionerDouble(page, id)));
        return true;
    }
    if (id == kLayerScroll) {
        if (code != 4 && code != 5 && code != 8) return false;
        refreshAll(page);
        return true;
    }
    // What remains are plain buttons that act on the active layer or on the whole stack, so no row
    // is looked up.
    if (code != BN_CLICKED || !m) return false;
    switch (id) {
    case kLayerMergeVisible: m->MergeVisibleLayers(); return true;
    case kLayerMergeAll: m->MergeAllLayers(); return true;
    case kLayerMergeUp: m->MergeActiveWithLayerAbove(); return true;
    case kLayerMergeDown: m->MergeActiveWithLayerBelow(); return true;
    case kLayerNew: m->NewLayerAboveActive(); return true;
    case kLayerDuplicate: m->DuplicateActiveLayer(); return true;
    case kLayerDelete: m->DeleteActiveLayer(); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- the drag

struct Drag {
    HWND page;
    std::vector<HWND> targets;  // the page, its thumbnails, Delete and Duplicate Layer
    bool isTarget(HWND w) const {
        for (HWND t : targets)
            if (t == w) return true;
        return false;
    }
};

// A window of this thread that takes images announced through SCRAPBOOK_NOTIFY:
// the window, or failing that its parent. A window of another thread would get
// the image by address from here, so it counts as refusing and is not asked.
HWND acceptingWindow(HWND w) {
    for (HWND c : {w, w ? GetParent(w) : nullptr}) {
        // A window that fails the thread test is skipped, but its parent is still tried.
        if (!c || GetWindowThreadProcessId(c, nullptr) != GetCurrentThreadId()) continue;
        if (scrapbookNotify() && SendMessageA(c, scrapbookNotify(), 7, 0) != 0) return c;
    }
    return nullptr;
}

void scrollTimer(HWND page, UINT_PTR id, const char* name, bool on) {
    // Nothing happens when the timer is already in the wanted state. Calling SetTimer again would
    // restart the 400 ms, and repeated calls during a drag could keep it from ever running out.
    if (on == flag(page, name)) return;
    if (on)
        SetTimer(page, id, kScrollDelay, nullptr);
    else
        KillTimer(page, id);
    setFlag(page, name, on);
}

void stopScrolling(HWND page) {
    scrollTimer(page, kLayerScrollRightTimer, kRightTimerProperty, false);
    scrollTimer(page, kLayerScrollLeftTimer, kLeftTimerProperty, false);
}

// Over the page: scrolls on towards the thumbnails the pointer is past.
void armScrolling(HWND page) {
    int32_t x = 0, y = 0;
    // Without a pointer position the timers stay as they are.
    if (!TundraDragPosition(&x, &y)) return;
    RECT first{}, last{};
    bool any = false;
    for (int32_t row = 0; row < kLayerRows; ++row) {
        HWND t = thumbnail(page, row);
        if (!t || !IsWindowVisible(t)) continue;
        RECT r{};
        // Screen coordinates, to match the drag position; hidden rows are left out, so first and
        // last bound the thumbnails in view.
        GetWindowRect(t, &r);
        if (!any) first = r;
        last = r;
        any = true;
    }
    scrollTimer(page, kLayerScrollRightTimer, kRightTimerProperty, any && x > last.right);
    scrollTimer(page, kLayerScrollLeftTimer, kLeftTimerProperty, any && x < first.right);
}

// Called by the drag loop to ask about the window under the pointer. Over the bare page it arms
// the scrolling; over anything else, thumbnails included, scrolling stops before the answer is
// worked out.
intptr_t dragAnswer(int32_t kind, void* window, void* user) {
    auto* d = static_cast<Drag*>(user);
    if (kind == TUNDRA_DRAG_RELEASE) return 1;
    HWND w = static_cast<HWND>(window);
    if (w == d->page) {
        armScrolling(d->page);
        return 1;
    }
    stopScrolling(d->page);
    if (d->isTarget(w)) return 1;
    return acceptingWindow(w) ? 1 : TUNDRA_DRAG_REFUSE;
}

}  // namespace

// Runs the whole drag and then acts on the window it ended over: a thumbnail moves the layer, the
// two buttons duplicate or delete it, and another accepting window is given a copy of its image.
void DragLayerThumbnail(HWND page, int32_t layer) {
    LayerManager* m = managerOf(page);
    if (!m || layer < 1) return;
    Drag d{page, {page}};
    HWND source = nullptr;
    for (int32_t row = 0; row < kLayerRows; ++row) {
        HWND t = thumbnail(page, row);
        d.targets.push_back(t);
        if (rowLayer(page, row) == layer) source = t;
    }
    d.targets.push_back(GetDlgItem(page, kLayerDelete));
    d.targets.push_back(GetDlgItem(page, kLayerDuplicate));
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(page, GWLP_HINSTANCE));
    HCURSOR cursor = LoadCursorA(module, MAKEINTRESOURCEA(kDragCursor));
    HWND over = static_cast<HWND>(TundraDragLoop(source ? source : page, cursor, kDragFlags, dragAnswer, &d));
    // The drag can end while a scroll timer is armed, and the page would then go on scrolling by
    // itself.
    stopScrolling(page);
    if (!over || over == page) return;
    for (int32_t row = 0; row < kLayerRows; ++row)
        if (over == thumbnail(page, row)) {
            // Looked up after the drag, because scrolling during it may have put another layer in
            // this row.
            const int32_t target = rowLayer(page, row);
            if (!target) return;
            // Selected even when dropped on its own thumbnail, so a press without a real move
            // works as a click.
            m->SetActiveLayer(layer);
            if (target != layer) m->MoveLayer(layer, target);
            return;
        }
    if (over == GetDlgItem(page, kLayerDuplicate)) {
        m->DuplicateLayer(layer);
        return;
    }
    if (over == GetDlgItem(page, kLayerDelete)) {
        m->DeleteLayer(layer);
        return;
    }
    // The answer given during the drag was not kept, so the window is asked again before an image
    // is made for it.
    HWND taker = acceptingWindow(over);
    if (!taker) return;
    // The copy is owned here and freed once CorvaneDropImage has returned.
    WrenImage* copy = m->CopyLayerImage(layer);
    if (!copy) return;
    char name[1025] = {};
    m->GetLayerName(layer, name);
    CorvaneDropImage(taker, copy, name);
    WrenImageFree(copy);
}

void LayerPageChanged(void* manager, int32_t layer, uintptr_t thumbnail, void* user) {
    HWND page = static_cast<HWND>(user);
    // Stored even for an inactive page, since activate needs the manager for its refresh.
    SetPropA(page, kManagerProperty, manager);
    if (!flag(page, kActiveProperty)) {
        setFlag(page, kNoRedrawProperty, false);
        return;
    }
    setFlag(page, kNoRedrawProperty, true);
    LayerUpdateQueue* q = queueOf(page);
    // Without a queue the change is drawn straight away.
    if (!q) {
        if (layer == 0)
            refreshAll(page);
        else
            updateRow(page, LayerRowOf(layerCount(page), scrollValue(page), layer), layer, thumbnail != 0);
        return;
    }
    // Layer 0 means every row, and that refresh includes the thumbnails whatever the caller
    // passed.
    q->Notice(layer, layer == 0 || thumbnail != 0);
}

// Cuts the page off from one manager. Its queued entries name layers of that manager and are
// discarded, and the next activation with a manager draws afresh. The stored pointer is removed
// only if it is still this one, so a manager that has replaced it stays.
void LayerPageDetach(HWND page, LayerManager* manager) {
    if (!page || !manager) return;
    manager->RemoveLayerChangeListener(LayerPageChanged, page);
    if (managerOf(page) == manager) RemovePropA(page, kManagerProperty);
    if (LayerUpdateQueue* q = queueOf(page)) q->Clear();
    setFlag(page, kNoRedrawProperty, false);
}

// Gives 0 for a row that is hidden or does not exist.
int32_t LayerPageRowLayer(HWND page, int32_t row) {
    HWND w = GetDlgItem(page, kLayerFirstName + row);
    return w && IsWindowVisible(w) ? rowLayer(page, row) : 0;
}

size_t LayerPageQueued(HWND page) {
    LayerUpdateQueue* q = queueOf(page);
    return q ? q->Size() : 0;
}

INT_PTR CALLBACK LayerPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        initPage(page, reinterpret_cast<PaintContext*>(lp));
        return TRUE;
    case WM_DESTROY:
        destroyPage(page);
        return FALSE;
    case kPageEntered:
        activate(page);
        return TRUE;
    case kPageLeft:
        deactivate(page);
        return TRUE;
    case WM_TIMER:
        // One entry per tick spreads the work: five queued changes take about half a second at 100
        // ms each.
        if (wp == kLayerQueueTimer) workOne(page);
        if (wp == kLayerScrollRightTimer) autoScroll(page, 1);
        if (wp == kLayerScrollLeftTimer) autoScroll(page, -1);
        return TRUE;
    case WM_COMMAND:
        if (!command(page, LOWORD(wp), HIWORD(wp))) return FALSE;
        // Shows the effect of the user's action at once instead of waiting for the timer.
        workAll(page);
        return TRUE;
    case kThumbLeftDown: case kThumbLeftUp: {
        // The thumbnails send their control id, which gives the row; a row without a layer ignores
        // the press.
        const int32_t row = int32_t(wp) - kLayerFirstThumbnail;
        const int32_t layer = row >= 0 && row < kLayerRows ? rowLayer(page, row) : 0;
        if (!layer) return TRUE;
        if (msg == kThumbLeftDown)
            DragLayerThumbnail(page, layer);
        else if (LayerManager* m = managerOf(page))
            m->SetActiveLayer(layer);
        return TRUE;
    }
    case kThumbRightDown: case kThumbRightUp:
        return TRUE;
    default:
        // Mouse moves and left-button messages also go to the parent, with the coordinates still
        // relative to this page.
        if (msg >= WM_MOUSEMOVE && msg <= WM_LBUTTONUP)
            if (HWND parent = GetParent(page)) SendMessageA(parent, msg, wp, lp);
        return FALSE;
    }
}
