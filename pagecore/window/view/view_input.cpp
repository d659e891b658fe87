// The page view's input: mouse routing to the editing engine, the popup, the
// cursor choice, the caret timer, keys, scrolling and far-east input.
#include "window/view/view_input.h"

#include <windows.h>

#include <cmath>

#include "edit/attribute_commands.h"
#include "edit_mode_switch.h"
#include "edit_update.h"
#include "editor_markers.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "ideopad.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "page_render.h"
#include "redraw_queue.h"
#include "api/page_elements.h"
#include "window/engine/charsets.h"
#include "window/commands/edit_utilities.h"
#include "window/engine_state.h"
#include "window/strings.h"
#include "window/view/view_update.h"
#include "wrenmix_draw.h"

namespace {

// Turns the page view's window messages into editing handler calls and changes to the shared
// editor state. Mouse presses and moves are first decoded into a window point, a page point and
// modifier flags, which the handlers and the cursor choice read later. The cursor choice leaves a
// hit code that a following press uses to tell a handle from plain text, and a non-zero click
// count marks the time between press and release. Gaining focus starts a timer that blinks the
// caret and works off deferred redraws between mouse operations; losing focus stops it. Input
// method text is inserted into the page while it is still being composed and replaced until the
// result arrives.
enum : int { KEY_SHIFT = 4, KEY_CTRL = 8 };
enum : int { MODE_TEXT = 1, MODE_PICK = 2, MODE_OBJECT = 4 };
// Clears the low four bits, which rounds down to a multiple of 16 for negative values too: 37
// becomes 32 and -5 becomes -16.
constexpr int kGridMask = ~15;
constexpr UINT kPopupFlags = TPM_CENTERALIGN | TPM_RIGHTBUTTON;  // 6
constexpr WPARAM kOpenStatus = 8;                                // IMN_SETOPENSTATUS
constexpr int kFirstPendingStyle = 2001;

ViewInputState g_input = [] {
    ViewInputState s{};
    s.inputCharset = 1;
    s.panelProc = CgMessageProc;
    return s;
}();

HWND hwnd(void* w) { return static_cast<HWND>(w); }
ViewEditHandlers& handlers() { return ViewEditHandlersGet(); }
EditorState& editor() { return CgEditorState(); }
bool gridSnap() { return CgSettings().cgFlagsCopy[1] != 0; }

void origin(LAYOUT_REC* p, int32_t* x, int32_t* y) { EditGetRenderOrigin(p, x, y); }

// The mouse point: window point, modifier flags and the page point.
void decodePoint(LPARAM lParam, WPARAM keys, bool snap) {
    EditorState& s = editor();
    // The signed cast matters when the mouse is captured outside the window: a low word of 0xFFFB
    // must read as -5, not 65531.
    s.clientPoint[0] = int16_t(LOWORD(lParam));
    s.clientPoint[1] = int16_t(HIWORD(lParam));
    // Holds the masked bit (4 here, 8 for control), not 1; shiftFlag and ctrlFlag reduce it to the
    // 0 or 1 that the handlers take.
    s.shiftDown = uint16_t(keys & KEY_SHIFT);
    s.controlDown = uint16_t(keys & KEY_CTRL);
    s.pagePoint[0] = s.clientPoint[0];
    s.pagePoint[1] = s.clientPoint[1];
    // Without a display surface the page point stays equal to the window point.
    if (WrenWindowView* v = CgDisplaySurface()) WrenWindowViewPointToPage(v, &s.pagePoint[0], &s.pagePoint[1]);
    // Snapping follows the conversion, so the grid lies in page coordinates and does not shift
    // with the view.
    if (snap) {
        s.pagePoint[0] &= kGridMask;
        s.pagePoint[1] &= kGridMask;
    }
}
void snapPagePoint() {
    if (!gridSnap()) return;
    editor().pagePoint[0] &= kGridMask;
    editor().pagePoint[1] &= kGridMask;
}

int shiftFlag() { return editor().shiftDown ? 1 : 0; }
int ctrlFlag() { return editor().controlDown ? 1 : 0; }

// Text mode, or the pick mode without modifiers: the text handlers take the mouse.
bool textRouting(int mode) { return (mode & MODE_TEXT) || ((mode & MODE_PICK) && !shiftFlag() && !ctrlFlag()); }

bool currentTextOnGraphic(LAYOUT_REC* p) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    return te && (te->txFlags & TX_GOTEXT);
}

LRESULT press(HWND w, WPARAM keys, LPARAM lParam, bool doubleClick) {
    EditHoldDeferredRedraws(0);
    SetFocus(w);
    EditorState& s = editor();
    s.clickCount = doubleClick ? 2 : 1;
    const int mode = EditGetMode();
    decodePoint(lParam, keys, (mode & (MODE_PICK | MODE_OBJECT)) && gridSnap());
    ViewEditHandlers& h = handlers();
    LAYOUT_REC* page = CgCurrentLayout();
    // The exact opposite of textRouting, which moves and releases use, so the two must change
    // together. Pick mode alone goes on to the text handlers below; pick mode with Shift or Ctrl
    // held is handled here as an object press.
    if (!(mode & MODE_TEXT) && (!(mode & (MODE_TEXT | MODE_PICK)) || shiftFlag() || ctrlFlag())) {
        if (mode & (MODE_PICK | MODE_OBJECT)) {
            if (h.objectMouseDown) h.objectMouseDown(shiftFlag(), ctrlFlag());
            // Codes of 0 and up mean that the cursor choice found something under the mouse; -1
            // means nothing was hit.
            if (s.hitCode >= 0) {
                if (currentTextOnGraphic(page)) {
                    EditShowTextCaret(0);
                    EditShowTextMarkers(0);
                }
                if (h.objectHandleMouseDown) h.objectHandleMouseDown(shiftFlag(), ctrlFlag());
            }
        } else if (h.rubberBandStart) {
            h.rubberBandStart(shiftFlag(), ctrlFlag());
        }
        return 0;
    }
    // Measured before any text handler runs, so it reflects the box height at the moment of the
    // press.
    const int m = ViewDragZone();
    EditShowTextCaret(0);
    // Codes above 0 are markers or side zones, where a drag starts at once. Code 0 is the inside
    // of the text, where the text handler must take the press first.
    if (s.hitCode > 0) {
        if (h.textDragStart) h.textDragStart(shiftFlag(), ctrlFlag());
        return 0;
    }
    if (h.textMouseDown) h.textMouseDown(shiftFlag(), ctrlFlag());
    if (!s.textCapture) return 0;
    // A press near the text box's top or bottom edge on picked text drags it.
    if (mode == MODE_TEXT && page) {
        int32_t ox, oy;
        origin(page, &ox, &oy);
        const int y = s.pagePoint[1] + oy;
        // Setting the control flag makes ctrlFlag true below, so the edge press becomes a drag
        // without the key. With a box from 100 to 300 and a zone of 20, that is any y below 120 or
        // above 280.
        if (y > s.measuredRect[3] - m || y < s.measuredRect[1] + m) s.controlDown = 1;
    }
    if ((s.currentTool == TOOL_SELECT || ctrlFlag()) && h.textDragStart) h.textDragStart(shiftFlag(), ctrlFlag());
    return 0;
}

void redrawBand() {
    EditDrawRubberBand(0);
    EditDrawRubberBand(1);
}

LRESULT move(HWND w, UINT message, WPARAM keys, LPARAM lParam) {
    // Decoded without snapping, since text selection needs the exact point; the drag branches snap
    // it themselves. This comes before the hover return because the cursor choice reads the stored
    // point while no button is down.
    decodePoint(lParam, keys, false);
    EditorState& s = editor();
    if (s.clickCount == 0) return DefWindowProcA(w, message, keys, lParam);
    const int mode = EditGetMode();
    ViewEditHandlers& h = handlers();
    if (textRouting(mode)) {
        if (s.dragOp) {
            snapPagePoint();
            if (h.textDragMove) h.textDragMove(shiftFlag(), ctrlFlag());
        } else if (s.bandActive) {
            redrawBand();
        } else if (h.textMouseSelect) {
            h.textMouseSelect(shiftFlag(), ctrlFlag());
        }
    } else if (mode & (MODE_PICK | MODE_OBJECT)) {
        if (s.dragOp) {
            snapPagePoint();
            if (h.objectDragMove) h.objectDragMove(shiftFlag(), ctrlFlag());
        } else if (s.bandActive) {
            redrawBand();
        }
    }
    return 0;
}

// Takes no message parameters, so the handlers see the point and modifiers of the last press or
// move. Those stored modifiers also decide again between the text and object routes.
LRESULT release() {
    EditorState& s = editor();
    ViewEditHandlers& h = handlers();
    if (s.clickCount != 0) {
        // Cleared before the handlers run, so a move arriving from inside one of them counts as
        // hovering.
        s.clickCount = 0;
        const int mode = EditGetMode();
        if (textRouting(mode)) {
            // Both end handlers are called whether or not a drag was started, so they have to cope
            // with a plain click. The drag ends before the mouse-up handler runs.
            if (h.textDragEnd) h.textDragEnd(1);
            if (h.textMouseUp) h.textMouseUp();
            EditShowTextCaret(1);
        } else if (mode & (MODE_PICK | MODE_OBJECT)) {
            if (h.objectMouseUp) h.objectMouseUp();
            if (h.objectRubberBandEnd) h.objectRubberBandEnd();
            if (h.sizePageRedraw) h.sizePageRedraw();
            if (currentTextOnGraphic(CgCurrentLayout())) {
                EditShowTextMarkers(1);
                EditShowTextCaret(1);
            }
        } else if (h.textRubberBandEnd) {
            h.textRubberBandEnd();
        }
        if (EditModeSwitchHooksGet().refreshStyleButtons) EditModeSwitchHooksGet().refreshStyleButtons(0, 1);
    }
    // Runs even when no press was recorded, while press passes 0 at its start.
    EditHoldDeferredRedraws(1);
    return 0;
}

LRESULT popup(HWND w, WPARAM keys, LPARAM lParam) {
    SetFocus(w);
    decodePoint(lParam, keys, false);
    EngineWindowState& e = CgEngine();
    if (handlers().prepareMenu) handlers().prepareMenu(e.popupMenu);
    POINT pt{editor().clientPoint[0], editor().clientPoint[1]};
    // TrackPopupMenu takes screen coordinates. The chosen command is sent to the control window,
    // not to this view.
    ClientToScreen(w, &pt);
    if (e.popupMenu) TrackPopupMenu(static_cast<HMENU>(e.popupMenu), kPopupFlags, pt.x, pt.y, 0, hwnd(e.controlWindow), nullptr);
    return 0;
}

// ---- cursor choice ----

void setCursor(void* c) {
    // A null cursor is recorded as well, but leaves the one on screen unchanged.
    g_input.lastCursor = c;
    if (c) SetCursor(static_cast<HCURSOR>(c));
}
void* handleCursor(int kind) { return kind >= 0 && kind < VIEW_HANDLE_CURSORS ? g_input.handleCursors[kind] : nullptr; }
void* textCursor(int slot) { return slot >= 0 && slot < VIEW_TEXT_CURSORS ? g_input.textCursors[slot] : nullptr; }
int layerTextSlot(LAYOUT_REC* p) { return EditIsVerticalLayer(p) ? 7 : 0; }

// Every marker under the window point grown by a pixel; later slots win; the
// path frame (23) never takes part.
void markerHitTest() {
    EditorState& s = editor();
    const int x = s.clientPoint[0], y = s.clientPoint[1];
    const OverlayMarkerList& list = EditUpdateGlobals().markers;
    for (int i = 0; i < OVERLAY_SLOTS; ++i) {
        // The kind sits in the low 16 bits of the state; 0 there means the slot has nothing to
        // hit.
        const int kind = int(list.slots[i].state & 0xFFFF);
        if (kind == 0 || kind == VIEW_KIND_PATH_FRAME) continue;
        const int32_t* r = list.slots[i].rect;
        if (x < r[0] - 1 || x > r[2] + 1 || y < r[1] - 1 || y > r[3] + 1) continue;
        s.hitCode = kind;
        setCursor(handleCursor(kind));
        if (kind == MARK_POINT) s.gripPointIndex = s.pointSlots[i];
    }
}

void objectCursor(LAYOUT_REC* p, int mode, int X, int Y) {
    EditorState& s = editor();
    // During a drag the hit code from the press is kept, so the cursor does not change when the
    // mouse leaves the handle.
    if (s.dragOp) {
        setCursor(handleCursor(s.hitCode));
        return;
    }
    if (s.bandActive) return;
    s.hitCode = -1;
    s.gripPointIndex = -1;
    const int tool = s.currentTool;
    if (tool == 0 || tool == TOOL_SELECT) {
        markerHitTest();
        // A marker takes precedence over the graphic's body, which is tested only when none was
        // hit.
        if (s.hitCode >= 0) return;
    }
    EngineRect r{};
    LayoutGetCurrentGEBounds(p, &r, 1);
    // Each side moves in by one pixel only if the size exceeds 2, so the box cannot turn inside
    // out: 10 to 13 becomes 11 to 12.
    if (r.right - r.left > 2) ++r.left, --r.right;
    if (r.bottom - r.top > 2) ++r.top, --r.bottom;
    const bool toolOk = tool == 0 || tool == TOOL_SELECT || (tool == TOOL_TEXT_CURSOR && (mode & MODE_PICK));
    GE_RECORD* ge = LayoutCurGE(p);
    if (RectContainsPoint(X, Y, &r) && toolOk && ge && GePrimitive(ge) != 0) {
        s.hitCode = 19;
        setCursor(handleCursor(19));
    }
}

void pickCursor(LAYOUT_REC* p, int X, int Y) {
    EditorState& s = editor();
    s.hitCode = -1;
    s.gripPointIndex = -1;
    EngineRect r{};
    LayoutGetCurrentGEBounds(p, &r, 1);
    TE_RECORD* te = LayoutCurTE(p);
    const int tool = s.currentTool;
    if (X > r.left && X < r.right && Y > r.top && Y < r.bottom && tool != TOOL_ROTATE && (!te || TxAngle(te) == 0)) {
        GE_RECORD* ge = LayoutCurGE(p);
        if (ge && GePrimitive(ge) == GE_TEXTPATH) {
            // Code 1 makes a press on a text path start a drag at once, without going through the
            // text mouse-down handler.
            s.hitCode = 1;
            setCursor(handleCursor(1));
        } else if (!ctrlFlag() && tool != TOOL_SELECT) {
            // With the text box tool the code stays -1, so unless a marker is hit below, the
            // default cursor handling takes over.
            if (tool != TOOL_TEXT_BOX) {
                setCursor(textCursor(layerTextSlot(p)));
                s.hitCode = 0;
            }
        } else {
            s.hitCode = 0;
            setCursor(handleCursor(1));
        }
    }
    // Tested last, so a marker lying over the text replaces the choice made above.
    markerHitTest();
}

void textCursorChoice(LAYOUT_REC* p, int X, int Y) {
    EditorState& s = editor();
    s.hitCode = -1;
    const int32_t* b = s.measuredRect;
    const int left = b[0] + 1, top = b[1] + 1, right = b[2] - 1, bottom = b[3] - 1;
    TE_RECORD* te = LayoutCurTE(p);
    const bool rotated = te && TxAngle(te) != 0;
    const int tool = s.currentTool;
    if (X > left && X < right && Y > top && Y < bottom && tool != TOOL_ROTATE) {
        if (rotated) {
            if (ctrlFlag()) {
                s.hitCode = 0;
                setCursor(handleCursor(1));
            } else {
                const int h = (b[2] - b[0]) / 2;
                // The left and right halves give different codes. For a box from 100 to 200 the
                // half width is 50, so X 149 gives 3 and X 150 gives 4.
                if (X - b[0] < h) {
                    s.hitCode = 3;
                    setCursor(textCursor(3));
                } else if (b[2] - X <= h) {
                    s.hitCode = 4;
                    setCursor(textCursor(4));
                }
            }
            return;
        }
        const int m = ViewDragZone();
        // The text cursor appears only between the two drag zones. With a box from 100 to 300 and
        // a zone of 20, y from 120 to 280 counts as text, matching the strict comparisons in
        // press; nearer the edges the move cursor shows that a press will drag.
        if (!ctrlFlag() && tool != TOOL_SELECT && Y >= b[1] + m && Y <= b[3] - m) {
            if (tool == TOOL_TEXT_BOX) return;
            setCursor(textCursor(layerTextSlot(p)));
            s.hitCode = 0;
        } else {
            s.hitCode = 0;
            setCursor(handleCursor(1));
        }
        return;
    }
    if (rotated) return;
    const int x = s.clientPoint[0], y = s.clientPoint[1];
    const OverlayMarkerList& list = EditUpdateGlobals().markers;
    // Here the slot number serves as hit code and text cursor index at once, so slots 1 to 6 must
    // keep the order of the cursor table. The first match wins, with a margin of three pixels.
    for (int slot = 1; slot <= 6; ++slot) {
        const int32_t* r = list.slots[slot].rect;
        if (!list.slots[slot].state || x < r[0] - 3 || x > r[2] + 3 || y < r[1] - 3 || y > r[3] + 3) continue;
        s.hitCode = slot;
        setCursor(textCursor(slot));
        return;
    }
}

LRESULT cursorChoice(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CgEngine().panelOnly) return 0;
    EditorState& s = editor();
    g_input.lastCursor = nullptr;
    LAYOUT_REC* p = CgCurrentLayout();
    // While the text handlers hold the mouse, the hit code is left as it was, and it alone decides
    // the return below.
    if (p && !s.textCapture) {
        int32_t ox, oy;
        origin(p, &ox, &oy);
        const int X = s.pagePoint[0] + ox, Y = s.pagePoint[1] + oy;
        const int mode = EditGetMode();
        if (mode & MODE_OBJECT) objectCursor(p, mode, X, Y);
        else if (mode & MODE_PICK && !(mode & MODE_TEXT)) pickCursor(p, X, Y);
        else if (mode & MODE_TEXT) textCursorChoice(p, X, Y);
        else {
            s.hitCode = -1;
            setCursor(handleCursor(0));
        }
    }
    // With nothing hit, the default procedure picks the cursor.
    if (s.hitCode >= 0) return 0;
    return DefWindowProcA(w, message, wParam, lParam);
}

// ---- caret timer ----

void startCaretTimer(HWND w) {
    // Reopens the input method only if stopCaretTimer found it open when focus was lost.
    if (CgSettings().useCustomIME && g_input.imeWasOpen) IdeoSetOpen(w, 1);
    if (g_input.caretTimer) return;
    // Takes the first id for which a timer can be set. If all sixteen fail, caretTimer stays 0 and
    // the next focus gain tries again.
    for (UINT_PTR id = 1; id <= 16; ++id)
        if (SetTimer(w, id, VIEW_CARET_PERIOD, nullptr)) {
            g_input.caretTimer = id;
            return;
        }
}

void stopCaretTimer(HWND w) {
    if (CgSettings().useCustomIME) {
        // The return value is taken as the state before closing, which the next focus gain
        // restores.
        g_input.imeWasOpen = IdeoSetOpen(w, 0) ? 1 : 0;
        if (g_input.imeWasOpen) EditSetTextSelection(CgCurrentLayout(), 0, 0, 0);
    }
    EditShowTextCaret(0);
    if (g_input.caretTimer) KillTimer(w, g_input.caretTimer);
    g_input.caretTimer = 0;
}

// Tells whether the caret's place lies in the visible part of the page. Plain text needs text mode
// and text on a graphic needs pick mode; any other pairing counts as out of view.
bool caretInView(LAYOUT_REC* p, TE_RECORD* te, int mode) {
    int32_t ox, oy;
    origin(p, &ox, &oy);
    const bool onGraphic = (te->txFlags & TX_GOTEXT) != 0;
    if (!onGraphic && (mode & MODE_TEXT)) {
        const int line = EditIsVerticalLayer(p) ? TEEstimateWidth(p, te, te->txIndex) : te->txBase;
        // The lower end is exclusive: with an origin of 200 and 480 lines, 200 to 679 are in view.
        return line >= oy && line < oy + p->pYLINES;
    }
    if (onGraphic && (mode & MODE_PICK)) {
        GE_RECORD* ge = LayoutCurGE(p);
        // A graphic counts as visible as soon as part of its height is, unlike plain text, which
        // is judged by a single line.
        return ge && ge->gCrsr[1] + ge->gSize[1] >= oy && ge->gCrsr[1] < oy + p->pYLINES;
    }
    return false;
}

void caretTick(HWND w) {
    EngineWindowState& e = CgEngine();
    if (e.shuttingDown[0]) return;
    EditorState& s = editor();
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    const int mode = EditGetMode();
    const int phase = g_input.caretPhase;
    if (!te) {
        EditShowTextCaret(0);
    } else {
        const int tool = s.currentTool;
        const bool toolOk = tool == 0 || tool == TOOL_TEXT_CURSOR || tool == TOOL_SELECT;
        // The caret blinks only while this view has the focus and no drag, capture or rubber band
        // is active; otherwise it is hidden on every tick.
        if (GetFocus() == w && EditUpdateGlobals().caretAllowed && !e.panelOnly && !s.dragOp && !s.textCapture &&
            !s.bandActive && toolOk && caretInView(p, te, mode)) {
            // Phase 0 hides the caret and phases 1 and 2 show it, so at 333 ms a tick it is off
            // for a third of each second or so.
            EditShowTextCaret(phase != 0);
            if (phase == 0 && CgEngineHooks().quickEditFillText) CgEngineHooks().quickEditFillText();
        } else {
            EditShowTextCaret(0);
        }
    }
    if (te && LayoutCurGE(p) && s.currentStyleButton >= kFirstPendingStyle && (mode & (MODE_TEXT | MODE_PICK)) &&
        handlers().showPendingStyle)
        handlers().showPendingStyle(phase != 0);
    g_input.caretPhase = (phase + 1) % 3;
    // Redraw work waits until no mouse operation is under way, and then one flush call is made per
    // tick.
    if (p && !s.dragOp && !s.textCapture && !s.bandActive) {
        if (EditMarkerState(-1) == 0 && (mode & (MODE_TEXT | MODE_PICK))) EditShowPickOutline(p, 0);
        EditFlushOneDeferredRedraw();
    }
}

// ---- keys and scrolling ----

LRESULT keyDown(WPARAM key, LPARAM lParam) {
    if (key == VK_BACK) {
        EditBackspaceSeen() = 1;
    } else if (key >= VK_LEFT && key <= VK_DOWN) {
        if (g_input.panelProc) g_input.panelProc(CgEngine().controlWindow, WM_COMMAND, key, lParam);
    }
    return 0;
}

LRESULT scroll(HWND w, UINT message, WPARAM wParam) {
    LAYOUT_REC* p = CgCurrentLayout();
    const bool vertical = message == WM_VSCROLL;
    if (!p) return 0;
    EditSetTextSelection(p, 0, 0, 0);
    EditBeginUpdate(0);
    if (vertical) EditShowPickOutline(p, 0);
    WrenWindowView* v = CgDisplaySurface();
    // A view that scrolls itself gets the raw message; otherwise the scroll strip is tracked here
    // and the page is rendered again from the new origin.
    if (v && WrenWindowViewScrollsItself(v) > 0) {
        WrenWindowViewScrollMessage(v, message, wParam);
    } else {
        EditUpdateScrollBar(w, vertical ? 1 : 0);
        ScrollStrip& strip = ViewScrollInfo();
        // A line step is half of the visible extent, so 480 visible lines scroll by 240. It is set
        // before tracking, which works on this strip.
        strip.lineStep = (vertical ? p->pYLINES : p->pXPIXELS) / 2;
        if (ScrollStripTrack(&strip, wParam)) {
            if (LayoutWorkBlock* b = LayoutGetWorkBlock(p)) {
                // Index 0 of the origin is horizontal and 1 vertical. The origin must be stored
                // before rendering, because the call below reads it back.
                b->renderOrigin[vertical ? 1 : 0] = strip.position;
                EngineRect dirty{};
                LayoutRenderRegion(p, nullptr, b->renderOrigin[0], b->renderOrigin[1], p->pXPIXELS, p->pYLINES, 3, &dirty);
            }
        }
    }
    CgSetCaretAllowed();
    if (vertical) EditShowTextMarkers(3);
    return 0;
}

// ---- far-east input ----

LRESULT imeNotify(HWND w, WPARAM wParam, LPARAM lParam) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (!CgSettings().useCustomIME || wParam != kOpenStatus || !p)
        return DefWindowProcA(w, WM_IME_NOTIFY, wParam, lParam);
    // The stored value is the index plus one, so that 1 can stand for a closed input method.
    const int charset = IdeoIsOpen(w) ? LocaleCharsetIndex(uint32_t(uintptr_t(GetKeyboardLayout(0)))) + 1 : 1;
    g_input.inputCharset = int16_t(charset);
    if (LayoutWorkBlock* b = LayoutGetWorkBlock(p)) b->inputCharset = int16_t(charset);
    // The candidate window is placed only under code page 932; elsewhere the default procedure
    // finishes the message after the character set has been stored.
    if (GetACP() != 932) return DefWindowProcA(w, WM_IME_NOTIFY, wParam, lParam);
    EngineRect r{};
    LayoutGetTEBounds(p, &r, 1, nullptr);
    // Puts the candidates on the side away from the text. On a page 720 wide, a box starting at
    // 100 gives x 540, and one starting at 400 gives x 72.
    int32_t x = r.left < p->pXPIXELS / 2 ? int32_t(p->pXPIXELS * 0.75) : int32_t(p->pXPIXELS * 0.1);
    int32_t y = int32_t(p->pYLINES * 0.25);
    if (WrenWindowView* v = CgDisplaySurface()) WrenWindowViewPointToWindow(v, &x, &y);
    IdeoPlaceCandidates(wParam, lParam, w, x, y);
    return 1;
}

// Inserts each composition string as real text and then selects it, so that the next one
// overwrites it. A result string ends the cycle and drops the selection.
LRESULT composition(HWND w, WPARAM wParam, LPARAM lParam) {
    LAYOUT_REC* p = CgCurrentLayout();
    CgSetStatusText("WM_IME_COMPOSITION");
    char buffer[IDEO_BUFFER_BYTES];
    IdeoGetComposition(wParam, lParam, w, buffer);
    // Returns before the update bracket is touched, since every path after it must reach the
    // closing call at the end.
    if (!p) return 0;
    EditUpdateBracket(0, 0);
    const int layer = p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0;
    LayoutWorkBlock* block = LayoutGetWorkBlock(p);
    if (lParam & IDEO_COMPOSITION_STRING) {
        // Automatic wrapping is off during the insertion. Only the saved bit is put back, so a
        // layout that had it off keeps it off.
        const uint16_t autoWrap = p->flags & LF_AUTOWW;
        p->flags &= uint16_t(~LF_AUTOWW);
        // The start is recorded for the first string only; later strings replace the text from
        // that same place.
        if (!g_input.compositionActive) {
            TE_RECORD* te = LayoutCurTE(p);
            g_input.compositionStart[0] = p->TEIndex[layer];
            g_input.compositionStart[1] = te ? te->txIndex : 0;
            g_input.compositionActive = 1;
        }
        if (block) block->inputCharset = int16_t(LocaleCharsetIndex(uint32_t(uintptr_t(GetKeyboardLayout(0)))) + 1);
        PageApiInsertTextEx(p, nullptr, buffer, nullptr, nullptr, nullptr, 16);
        p->flags |= autoWrap;
        if (block) block->inputCharset = 0;
        if (!(lParam & IDEO_RESULT_STRING)) {
            // The next composition string replaces this one.
            EditSetTextSelection(p, g_input.compositionStart[0], g_input.compositionStart[1], 1);
            EditSetTextSelection(p, 0, 0, -1);
            const EditorState& s = editor();
            // Works on the selection just made, so it has to follow the two selection calls.
            LayoutMergeAttrRuns(p, 1, s.selStart.charIndex, s.selEnd.charIndex);
        }
    }
    // A message can carry both strings at once. Then the text was inserted above without being
    // selected, and this step closes the composition.
    if (lParam & IDEO_RESULT_STRING) {
        g_input.compositionStart[0] = g_input.compositionStart[1] = 0;
        g_input.compositionActive = 0;
        EditSetTextSelection(p, 0, 0, 0);
    }
    if (lParam & (IDEO_COMPOSITION_STRING | IDEO_RESULT_STRING)) {
        EngineRect r{};
        LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
        const int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
        ViewInvalidatePageRect(rect);
        // Paints at once instead of waiting for the next paint message, so the typed text follows
        // the keys.
        UpdateWindow(w);
    }
    EditUpdateBracket(1, 0);
    return 0;
}

bool imeSwallowed(UINT m) {
    return m == WM_IME_STARTCOMPOSITION || m == WM_IME_ENDCOMPOSITION || (m >= WM_IME_CONTROL && m <= WM_IME_CHAR) ||
           m == WM_IME_KEYDOWN || m == WM_IME_KEYUP;
}

}  // namespace

ViewEditHandlers& ViewEditHandlersGet() {
    // Created on first call with every entry null, so handlers can be filled in at any point
    // during start-up and callers test each one before use.
    static ViewEditHandlers h{};
    return h;
}

ViewInputState& ViewInput() { return g_input; }

void ViewLoadCursors() {
    HINSTANCE inst = static_cast<HINSTANCE>(CgModuleInstance());
    auto engine = [&](const char* name) -> void* {
        HCURSOR c = LoadCursorA(inst, name);
        // The engine module is searched first and the program's own file second. If neither has
        // the cursor, the entry is null and setCursor leaves the screen cursor alone.
        return c ? c : LoadCursorA(GetModuleHandleA(nullptr), name);
    };
    auto system = [](LPCSTR id) -> void* { return LoadCursorA(nullptr, id); };
    const char* const text[VIEW_TEXT_CURSORS] = {"QCG_TEXT",   "QCG_SCALE",  "QCG_SCALE",  "QCG_ROTATE",
                                                 "QCG_ROTATE", "QCG_EXTEND", "QCG_EXTEND", "QCG_JTEXT"};
    for (int i = 0; i < VIEW_TEXT_CURSORS; ++i) g_input.textCursors[i] = engine(text[i]);
    void** h = g_input.handleCursors;
    // Kinds not assigned below stay null; hitting one still sets the hit code but does not change
    // the cursor.
    for (int i = 0; i < VIEW_HANDLE_CURSORS; ++i) h[i] = nullptr;
    h[0] = system(IDC_ARROW);
    h[1] = h[2] = h[3] = h[4] = h[19] = engine("QCG_MOVE");
    h[5] = h[7] = system(IDC_SIZENWSE);
    h[6] = h[8] = system(IDC_SIZENESW);
    h[9] = h[11] = system(IDC_SIZENS);
    h[10] = h[12] = system(IDC_SIZEWE);
    h[20] = system(IDC_CROSS);
    h[21] = engine("QCG_SELECT");
}

int ViewDragZone() {
    const EditorState& s = editor();
    const double rate = CgSettings().hitZoneMarginRate;
    if (rate == 0) return int(std::ceil(10.0));
    // Rounded up, so a box 95 high with a rate of 0.1 gives 10 pixels. A rate of 0 never gets here
    // and yields a fixed 10.
    return int(std::ceil(double(s.measuredRect[3] - s.measuredRect[1]) * rate));
}

// A return of 0 leaves *result untouched and the caller has to handle the message. In panel-only
// state the mouse messages are still taken, with result 0 and no editing.
int ViewInputMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    HWND w = hwnd(window);
    const bool panelOnly = CgEngine().panelOnly != 0;
    const bool customIme = CgSettings().useCustomIME != 0;
    LRESULT r = 0;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!panelOnly) r = press(w, wParam, lParam, message == WM_LBUTTONDBLCLK);
        break;
    case WM_MOUSEMOVE:
        if (!panelOnly) r = move(w, message, wParam, lParam);
        break;
    case WM_LBUTTONUP:
        if (!panelOnly) r = release();
        break;
    case WM_RBUTTONDOWN:
        if (!panelOnly) r = popup(w, wParam, lParam);
        break;
    case WM_RBUTTONUP: break;
    case WM_SETCURSOR: r = cursorChoice(w, message, wParam, lParam); break;
    case WM_SETFOCUS: startCaretTimer(w); break;
    case WM_KILLFOCUS: stopCaretTimer(w); break;
    case WM_TIMER: caretTick(w); break;
    case WM_KEYDOWN: r = keyDown(wParam, lParam); break;
    case WM_INPUTLANGCHANGE:
        EditBeginUpdate(0);
        g_input.inputCharset = int16_t(wParam + 1);
        EditEndUpdate();
        break;
    case WM_HSCROLL:
    case WM_VSCROLL: r = scroll(w, message, wParam); break;
    case WM_IME_NOTIFY: r = imeNotify(w, wParam, lParam); break;
    case WM_IME_COMPOSITION:
        r = customIme ? composition(w, wParam, lParam) : DefWindowProcA(w, message, wParam, lParam);
        break;
    default:
        // Only the listed input method messages are taken here; everything else goes back to the
        // caller.
        if (!imeSwallowed(message)) return 0;
        // With the custom input method these messages are answered with 1 and kept from the
        // default procedure, which would otherwise act on them itself.
        r = customIme ? 1 : DefWindowProcA(w, message, wParam, lParam);
        break;
    }
    *result = r;
    return 1;
}
