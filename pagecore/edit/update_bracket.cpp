// The update bracket, the overlay markers, the outline polygon and the status
// line of the engine panel.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edit_update.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "row_store.h"

namespace {

// The panel's status formats when the engine's strings are not at hand.
constexpr const char* kTextStatus = " STYLE: %d, POS(%03d,%03d), BASE: %d, LAYER %d";
// A format loaded through the hook takes the place of this one in the same call, so it must take
// the same six integers in the same order.
constexpr const char* kObjectStatus = " STYLE: %d, POS(%03d, %03d), SIZE(%03d, %03d), LAYER %d";
constexpr int kTextStatusString = 2825;
constexpr int kObjectStatusString = 2826;

EditUpdateHooks& hooks() { return EditUpdateHooksGet(); }

// Hooks may be unset, so each is tested before its call. Without this one there is no page, and
// callers must cope with null.
LAYOUT_REC* currentPage() { return hooks().currentPage ? hooks().currentPage() : nullptr; }
int editMode() { return hooks().getMode ? hooks().getMode() : 0; }

void renderOrigin(LAYOUT_REC* page, int32_t* x, int32_t* y) {
    const LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    *x = w ? w->renderOrigin[0] : 0;
    *y = w ? w->renderOrigin[1] : 0;
}

int currentLayer(const LAYOUT_REC* page) {
    return page->xLayer >= 0 && page->xLayer < LAYOUT_LAYERS ? page->xLayer : 0;
}

// The state is cleared before the hook runs, so a marker redraw from inside it skips this slot.
// The shown count is left to the caller.
void restoreSlot(OverlayMarkerSlot& s) {
    s.state = 0;
    if (hooks().restoreRect) hooks().restoreRect(s.rect);
}

// The result may point into buffer, so buffer must live until the text is formatted. A missing or
// empty string gives the fallback.
const char* statusFormat(int id, const char* fallback, char* buffer) {
    const char* f = hooks().loadString ? hooks().loadString(id, buffer) : nullptr;
    return f && *f ? f : fallback;
}

}  // namespace

EditUpdateState& EditUpdateGlobals() {
    static EditUpdateState s = [] {
        EditUpdateState e{};
        // No page at an origin of 0 or more has number -1, so the first status update shows its
        // number even without force.
        e.rollPage = -1;
        return e;
    }();
    return s;
}

EditUpdateHooks& EditUpdateHooksGet() {
    static EditUpdateHooks h{};
    return h;
}

void CgNoOperation() {}

// Cuts the text in place: "a;b;c" comes back as "a", with "b" and "c" behind it, each after a
// zero. The caller must know how many parts to expect, as the end is no longer marked. Null comes
// back as null.
char* TextSplitAtSemicolons(char* text) {
    for (char* c = text; c && *c; ++c)
        if (*c == ';') *c = 0;
    return text;
}

void PointFromLParam(intptr_t value, int32_t* x, int32_t* y) {
    // The low word is x and the high word y, both sign-extended because window coordinates can be
    // negative: 0xFFFF0010 gives x = 16 and y = -1.
    if (x) *x = int16_t(uint16_t(uintptr_t(value) & 0xFFFF));
    if (y) *y = int16_t(uint16_t((uintptr_t(value) >> 16) & 0xFFFF));
}

// ---- the bracket ----

void EditBeginUpdate(int pushUndo) {
    EditUpdateHooks& h = hooks();
    LAYOUT_REC* page = currentPage();
    const int mode = editMode();
    if (mode & EDIT_MODE_TEXT) {
        if (h.showTextCaret) h.showTextCaret(0);
        if (h.drawOverlayGuides) h.drawOverlayGuides(0);
        if (h.markerState) h.markerState(0);
    }
    if ((mode & EDIT_MODE_OBJECT) && h.showObjectHandles) h.showObjectHandles(page, 0);
    // The snapshot is taken last in the bracket's opening, still ahead of the caller's edit, so it
    // holds the state to go back to.
    if (pushUndo && page && h.undoPushSnapshot) h.undoPushSnapshot(page);
}

void EditEndUpdate() {
    EditUpdateHooks& h = hooks();
    LAYOUT_REC* page = currentPage();
    if (h.showPickOutline) h.showPickOutline(page, 0);
    // Page and mode are read afresh, not carried over from EditBeginUpdate, so what is shown again
    // fits the mode after the edit.
    const int mode = editMode();
    if (mode & EDIT_MODE_TEXT) {
        if (h.showTextMarkers) h.showTextMarkers(1);
        if (h.showTextCaret) h.showTextCaret(1);
    }
    if ((mode & EDIT_MODE_OBJECT) && h.showObjectHandles) h.showObjectHandles(page, 1);
    CgSetCaretAllowed();
    EditMarkStatusDirty();
    EditUpdatePanelStatus(0);
}

void EditMarkStatusDirty() { EditUpdateGlobals().statusDirty = 1; }
void CgSetCaretAllowed() { EditUpdateGlobals().caretAllowed = 1; }

void EditUpdatePanelStatus(int force) {
    EditUpdateState& s = EditUpdateGlobals();
    EditUpdateHooks& h = hooks();
    const int mode = editMode();
    LAYOUT_REC* page = currentPage();
    if (!(mode & (EDIT_MODE_TEXT | EDIT_MODE_OBJECT)) || !page) return;
    // The page number of a roll; a page without height has none.
    if (page->pYLINES) {
        int32_t ox, oy;
        renderOrigin(page, &ox, &oy);
        // Counts whole page heights from the top of the roll, starting at 1: origin 972 with 486
        // lines gives 972 / 486 + 1 = 3.
        const int32_t number = oy / int32_t(page->pYLINES) + 1;
        if (force || number != s.rollPage) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", number);
            if (h.showPageNumber) h.showPageNumber(text);
            s.rollPage = number;
        }
    }
    char text[160] = "";
    char format[512];
    const int layer = currentLayer(page) + 1;
    if (mode & EDIT_MODE_TEXT) {
        // Without a current element the text stays empty, which blanks the status line, and
        // panelValues keep their last numbers.
        if (TE_RECORD* te = LayoutGetCurrentTE(page)) {
            int32_t x = 0, y = 0;
            if (h.textPosition) h.textPosition(&x, &y);
            std::snprintf(text, sizeof text, statusFormat(kTextStatusString, kTextStatus, format), TxCGroup(te) + 1,
                          int(x), int(y), int(te->txBase), layer);
            s.panelValues[0] = x;
            s.panelValues[1] = y;
        }
    } else if (GE_RECORD* ge = LayoutGetCurrentGE(page)) {
        std::snprintf(text, sizeof text, statusFormat(kObjectStatusString, kObjectStatus, format), int(ge->gCode),
                      int(ge->gCrsr[0]), int(ge->gCrsr[1]), int(ge->gSize[0]), int(ge->gSize[1]), layer);
        s.panelValues[0] = ge->gCrsr[0];
        s.panelValues[1] = ge->gCrsr[1];
    }
    // Cut before the comparison, because the stored text was cut the same way; an uncut long text
    // would differ each time and be shown again on every call.
    text[STATUS_TEXT_CHARS] = 0;
    // Runs ahead of the test for equal text, so the panels hear of every update that gets this
    // far, not just of changed ones.
    if (h.notifyPanels) h.notifyPanels(page->pTYPE == 1);
    if (!force && std::strcmp(text, s.statusText) == 0) return;
    if (h.showStatusText) h.showStatusText(text);
    std::memcpy(s.statusText, text, sizeof s.statusText);
    s.statusDirty = 0;
}

// ---- the outline polygon ----

void EditSetOutlinePolygon(const int32_t* points, int count, int closed, uint32_t flags) {
    CgNoOperation();
    OutlinePolygon& o = EditUpdateGlobals().outline;
    LAYOUT_REC* page = currentPage();
    // One place is held back for the point that closes the polygon. Null points count as none,
    // whatever count says.
    const int n = points ? std::clamp(count, 0, OUTLINE_POINTS - 1) : 0;
    int32_t ox, oy;
    renderOrigin(page, &ox, &oy);
    int32_t box[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        // points is a flat list of x, y pairs in page coordinates; they are moved by the view
        // origin first and then mapped to the window.
        int32_t x = points[2 * i] - ox, y = points[2 * i + 1] - oy;
        if (hooks().pointToWindow) hooks().pointToWindow(&x, &y);
        o.points[i][0] = x;
        o.points[i][1] = y;
        // The first point seeds the box. Starting from the zeros would stretch it to the window's
        // corner.
        if (i == 0 || x < box[0]) box[0] = x;
        if (i == 0 || y < box[1]) box[1] = y;
        if (i == 0 || x > box[2]) box[2] = x;
        if (i == 0 || y > box[3]) box[3] = y;
    }
    int stored = n;
    // A closed polygon repeats its first point; one without points stays empty.
    if (closed) {
        if (n > 0) {
            o.points[n][0] = o.points[0][0];
            o.points[n][1] = o.points[0][1];
            stored = n + 1;
        }
    } else {
        flags += OUTLINE_OPEN;
    }
    o.flags = flags;
    // The box gets a margin of one pixel all round: points (10,20) and (50,60) give 9, 19, 51, 61.
    o.box[0] = box[0] - 1;
    o.box[1] = box[1] - 1;
    o.box[2] = box[2] + 1;
    o.box[3] = box[3] + 1;
    o.count = stored;
    if (stored > 0 && hooks().drawOutline) hooks().drawOutline(&o);
}

// ---- markers ----

int EditInvertRegion(int32_t x, int32_t y, int32_t width, int32_t height, int slot, uint32_t kind, int pageCoordinates,
                     int toggle, int draw) {
    EditUpdateState& s = EditUpdateGlobals();
    // 255 means refused, with nothing changed. The scratch slot cannot be asked for by number; a
    // negative slot is the way to reach it.
    if (!(FontTableStartMode() & 1) || slot >= OVERLAY_SCRATCH_SLOT || s.batchTyping) return 255;
    if (slot < 0) slot = OVERLAY_SCRATCH_SLOT;
    OverlayMarkerSlot& m = s.markers.slots[slot];
    LAYOUT_REC* page = currentPage();
    const uint32_t old = m.state;
    // With toggle, a shown slot is hidden whatever kind says. Without it, a shown slot simply
    // takes the new kind and rectangle, and kind 0 hides.
    uint32_t state = toggle && old ? 0 : kind;
    // In text mode the slots below OVERLAY_ROTATED_HIDDEN are hidden while the current element
    // stands at an angle.
    if ((editMode() & EDIT_MODE_TEXT) && slot < OVERLAY_ROTATED_HIDDEN && page)
        if (TE_RECORD* te = LayoutGetCurrentTE(page); te && TxAngle(te) != 0) state = 0;
    if (state == 0) {
        // Restores the rectangle stored when the marker was shown; the coordinates of this call
        // are not used. The count drops only if the slot was shown, so hiding twice does not count
        // twice.
        restoreSlot(m);
        if (old && s.markers.shown > 0) --s.markers.shown;
        return 0;
    }
    int32_t r[4] = {x, y, x + width, y + height};
    // Page coordinates are moved by the view origin and mapped to the window. Other rectangles are
    // stored as given, except that for text on a path they become the bounds of the turned
    // rectangle.
    if (pageCoordinates) {
        int32_t ox, oy;
        renderOrigin(page, &ox, &oy);
        r[0] -= ox;
        r[2] -= ox;
        r[1] -= oy;
        r[3] -= oy;
        if (hooks().rectToWindow) hooks().rectToWindow(r);
    } else if (page && hooks().isTextOnPath && hooks().isTextOnPath(page)) {
        LayoutRotateRectBounds(page, r);
        // The frame of text on a path is drawn through its turned corners.
        if ((state & 0xFFFF) == OVERLAY_KIND_PATH_FRAME) std::memcpy(s.pathFrame, LayoutRotatedCorners(), sizeof s.pathFrame);
    }
    // An empty rectangle is widened to one pixel: x = 100 with width 0 becomes 100 to 101.
    if (r[2] == r[0]) r[2] = r[0] + 1;
    if (r[3] == r[1]) r[3] = r[1] + 1;
    // Stored before drawing, because the hook receives only the slot number.
    m.state = state;
    std::memcpy(m.rect, r, sizeof r);
    int result = 0;
    if (draw && hooks().drawMarkerShape) result = hooks().drawMarkerShape(slot);
    // Only a change from hidden to shown counts; redrawing a shown slot leaves the number alone.
    if (!old) ++s.markers.shown;
    return result;
}

int EditInvertRegionDefault(int32_t x, int32_t y, int32_t width, int32_t height, int slot, uint32_t kind) {
    // Page coordinates, toggle and draw are all on, so two equal calls show the marker and then
    // hide it.
    return EditInvertRegion(x, y, width, height, slot, kind, 1, 1, 1);
}

void EditRemoveOverlay() {
    // Hiding the pick outline in an object mode removes the handles, which
    // removes the overlay again: the nested call has nothing left to do.
    static bool removing = false;  // the editor runs on one thread
    if (removing) return;
    removing = true;
    EditUpdateState& s = EditUpdateGlobals();
    if (s.outline.count) {
        // The hook is called while the outline still holds its points and count; clearing count
        // afterwards keeps a later removal from calling it again.
        if (hooks().drawOutline) hooks().drawOutline(&s.outline);
        s.outline.count = 0;
    }
    for (OverlayMarkerSlot& m : s.markers.slots)
        if (m.state) restoreSlot(m);
    // restoreSlot does not count down, so the number is reset here in one go.
    s.markers.shown = 0;
    if (hooks().showPickOutline) hooks().showPickOutline(currentPage(), 0);
    removing = false;
}

void EditClearMarkers() {
    CgNoOperation();
    EditUpdateState& s = EditUpdateGlobals();
    // Forgets the markers and the outline without calling any hook, unlike EditRemoveOverlay, so
    // anything already drawn stays until something repaints it.
    for (OverlayMarkerSlot& m : s.markers.slots) m.state = 0;
    s.markers.shown = 0;
    s.outline.count = 0;
    s.outline.flags = 0;
}

// Only shown slots are drawn: a hidden slot's rectangle is stale.
void EditRedrawAllMarkers() {
    if (!hooks().drawMarkerShape) return;
    for (int i = 0; i < OVERLAY_SLOTS; ++i)
        if (EditUpdateGlobals().markers.slots[i].state) hooks().drawMarkerShape(i);
}

int EditIsDragMode2() { return EditUpdateGlobals().dragState == 2 ? 1 : 0; }

// ---- the refresh of a page rectangle ----

int ViewPlanPageRefresh(LAYOUT_REC* page, const int32_t* rect, int liveOutput, int32_t* out) {
    EditUpdateState& s = EditUpdateGlobals();
    // Leaves before the deferred request is looked at, so a full refresh asked for during batch
    // typing is still pending afterwards.
    if (s.batchTyping || !page || !out) return 0;
    if (s.deferredFullRefresh) {
        // Dropping the rectangle makes the visible area the one to refresh. The request is used up
        // by this call even when there is no live output and the caller's rectangle stands.
        if (liveOutput) rect = nullptr;
        s.deferredFullRefresh = 0;
    }
    int32_t r[4];
    if (rect) {
        std::memcpy(r, rect, sizeof r);
    } else {
        EngineRect v{};
        LayoutGetVisibleRect(page, &v);
        r[0] = v.left;
        r[1] = v.top;
        r[2] = v.right;
        r[3] = v.bottom;
    }
    // Edges are inclusive, so equal left and right still mean one column; only crossed edges are
    // empty.
    if (r[0] > r[2] || r[1] > r[3]) return 0;
    int32_t ox, oy;
    renderOrigin(page, &ox, &oy);
    // Clipped first, then tested: a rectangle wholly off the page is empty.
    out[0] = std::max(r[0] - ox, 0);
    // With origin row 486 on a page of 486 lines, rows 480 to 500 become -6 to 14 and are clipped
    // to 0 to 14.
    out[1] = std::max(r[1] - oy, 0);
    out[2] = std::min(r[2] - ox, int32_t(page->pXPIXELS) - 1);
    out[3] = std::min(r[3] - oy, int32_t(page->pYLINES) - 1);
    // out has been written by now even when the result is 0, so the caller must go by the result
    // and not by out.
    return out[0] <= out[2] && out[1] <= out[3] ? 1 : 0;
}
