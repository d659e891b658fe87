// The key dispatch, the update bracket entry, the scroll origin and scroll bar
// of rolls and crawls, and the page's background image.
#include <windows.h>

#include <algorithm>

#include "edit_mode_switch.h"
#include "edit_render_queries.h"
#include "edit_update.h"
#include "editor_markers.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "page_render.h"
#include "text_model.h"
#include "edit/win32/editor_host_win32.h"
#include "window/commands/edit_utilities.h"
#include "window/engine_state.h"
#include "window/view/view_update.h"
#include "wrenmix.h"

namespace {

constexpr int32_t kNotifyScroll = -6;

// The window is read from the engine state at the time of the call and may be null, so callers
// test it before painting or setting a bar.
HWND view() { return static_cast<HWND>(CgEngine().viewWindow); }

// Floor division: a content edge left of the page start rounds away from 0.
int32_t floorDiv(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

void setOrigin(LAYOUT_REC* page, int x, int y) { EditSetScrollOrigin(page, x, y); }

// The lambda runs during static initialisation and puts both functions into the editor's window
// layer before main starts. setOrigin only adapts the parameter types to that slot.
const bool g_installed = [] {
    EditWindowLayer().setScrollOrigin = setOrigin;
    EditWindowLayer().ensureBackImage = LayoutEnsureBackImage;
    return true;
}();

}  // namespace

EditKeyHandlers& EditKeyHandlersGet() {
    static EditKeyHandlers h{};
    return h;
}

ScrollStrip& ViewScrollInfo() {
    static ScrollStrip s{};
    return s;
}

void EditUpdateBracket(int end, int pushUndo) {
    if (end) EditEndUpdate();
    else EditBeginUpdate(pushUndo);
}

// Text inside a text box is handled by hiding the caret, markers and handles by hand; other cases
// run inside EditBeginUpdate and EditEndUpdate. inBox is computed once, before the key, so the
// closing half matches the opening half even when the handler changes the mode or the current
// element.
void EditDispatchKey(int code, int redraw, int pushUndo) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (CgEngine().panelOnly || !page) return;
    const int mode = EditGetMode();
    TE_RECORD* te = LayoutCurTE(page);
    const bool textMode = (mode & 3) != 0;
    const bool inBox = textMode && te && (te->txFlags & TX_GOTEXT);
    if (inBox) {
        EditShowTextCaret(0);
        EditShowTextMarkers(0);
        EditShowObjectHandles(page, 0);
    } else {
        EditBeginUpdate(pushUndo);
    }
    EditKeyHandlers& h = EditKeyHandlersGet();
    if (textMode) {
        if (h.textKey) h.textKey(page, code);
        // Fetched after the handler ran, since the key may have made another element current.
        GE_RECORD* box = LayoutCurGE(page);
        if (inBox && box && GePrimitive(box) == GE_TEXTBOX) {
            LayoutFitGEToText(page, 0);
            // Bits 3 to 5 of gFlags hold the box's fit setting: 0x10 gives 2 and refreshes the
            // buttons, 0 leaves them alone.
            if (((box->gFlags >> 3) & 7) && EditModeSwitchHooksGet().refreshStyleButtons)
                EditModeSwitchHooksGet().refreshStyleButtons(box->gCode, 1);
        }
        if (redraw) {
            EngineRect r{};
            LayoutGetTEBounds(page, &r, BOUNDS_EXTENTS, nullptr);
            const int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
            // The bounds are measured after the key, and UpdateWindow paints them at once instead
            // of leaving the paint to the message queue.
            ViewInvalidatePageRect(rect);
            if (HWND v = view()) UpdateWindow(v);
        }
    } else if (mode & 4) {
        if (h.objectKey) h.objectKey(page, code, 0);
    }
    if (inBox) {
        EditShowObjectHandles(page, HANDLES_SHOW);
        EditShowTextMarkers(1);
        EditShowTextCaret(1);
    } else {
        EditEndUpdate();
    }
    CgPanelPendingKey() = 0;
}

void EditSetScrollOrigin(LAYOUT_REC* page, int32_t x, int32_t y) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w) return;
    const int type = page->pTYPE;
    // Type 2 keeps both offsets and type 1 keeps y; for other types both are forced to 0, so an
    // offset left from an earlier type cannot shift the page.
    w->renderOrigin[0] = type == 2 ? x : 0;
    w->renderOrigin[1] = type == 1 || type == 2 ? y : 0;
    if ((type == 1 || type == 2) && view() && CgSettingsState().loaded) EditUpdateScrollBar(view(), type == 1 ? 1 : 0);
}

void EditUpdateScrollBar(void* window, int bar) {
    LAYOUT_REC* page = CgCurrentLayout();
    ScrollStrip& s = ViewScrollInfo();
    s.window = window;
    s.bar = bar ? 1 : 0;
    if (!page || !page->pXPIXELS || !page->pYLINES) return;
    const LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    const int32_t width = page->pXPIXELS, height = page->pYLINES;
    if (!s.bar) {
        EngineRect r{};
        LayoutGetContentBounds(page, 2, &r);
        // The range is widened to whole screens on both sides. With width 720, left -100 gives
        // -720 and right 1500 gives (2 + 1) * 720 - 1 = 2159.
        s.minimum = floorDiv(r.left, width) * width;
        s.maximum = (r.right / width + 1) * width - 1;
        s.page = width;
        s.position = w ? w->renderOrigin[0] : 0;
    } else {
        s.minimum = 0;
        s.maximum = LayoutCountScreens(page, 0) * height - 1;
        s.page = height;
        s.position = w ? w->renderOrigin[1] : 0;
    }
    if (window) {
        // The system bar stops the thumb at maximum - page + 1, so a range up to 2159 with page
        // 720 scrolls to 1440 at most.
        SCROLLINFO info{sizeof info, SIF_ALL, s.minimum, s.maximum, UINT(s.page), s.position, 0};
        SetScrollInfo(static_cast<HWND>(window), s.bar ? SB_VERT : SB_HORZ, &info, TRUE);
    }
    // The host is told even when window is null and no bar was set.
    double values[2] = {double(s.position), double(s.maximum)};
    CgCallHostNotify(kNotifyScroll, values, int32_t(sizeof values));
}

WrenImage* LayoutEnsureBackImage(LAYOUT_REC* page) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w || !page->pXPIXELS || !page->pYLINES) return nullptr;
    // The work block keeps the image, so later calls return the same one.
    if (!w->backdropImage) w->backdropImage = WrenImageCreate(page->pXPIXELS, page->pYLINES, 1);
    return w->backdropImage;
}
