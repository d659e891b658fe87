// The shared scroll-bar tracking of the engine's windows.
#include <windows.h>

#include <algorithm>

#include "edit/specs_rules.h"
#include "window/commands/edit_utilities.h"

namespace {

// Sets up a ScrollStrip with its Windows scroll bar, then moves both as scroll messages come in.
// ScrollStripInit must run first, since ScrollStripTrack works from the range, page and step it
// stored.
int barOf(const ScrollStrip* s) { return s->bar == SCROLL_STRIP_CONTROL ? SB_CTL : s->bar ? SB_VERT : SB_HORZ; }

}  // namespace

void ScrollStripInit(ScrollStrip* s, void* window, int idOrBar, int position, int page, int total, int lineStep) {
    if (!s) return;
    HWND w = static_cast<HWND>(window);
    // 0 and 1 name the window's own horizontal and vertical bars; other values are a child
    // control's id.
    if (idOrBar != 0 && idOrBar != 1) {
        s->window = w ? GetDlgItem(w, idOrBar) : nullptr;
        s->bar = SCROLL_STRIP_CONTROL;
    } else {
        s->window = w;
        s->bar = idOrBar;
    }
    s->minimum = 0;
    s->maximum = total - 1;
    s->page = page;
    s->lineStep = lineStep;
    // With total 100 and page 20 the position stops at 80; a total below the page gives 0.
    s->position = std::max(0, std::min(position, total - page));
    if (s->window) {
        SCROLLINFO info{sizeof info, SIF_ALL | SIF_DISABLENOSCROLL, s->minimum, s->maximum, UINT(std::max(page, 0)),
                        s->position, 0};
        SetScrollInfo(static_cast<HWND>(s->window), barOf(s), &info, TRUE);
    }
}

int ScrollStripTrack(ScrollStrip* s, uintptr_t wParam) {
    if (!s) return 0;
    int32_t pos = s->position;
    // A refused step returns 0 and leaves strip and bar as they were.
    if (!ScrollStripStep(s->minimum, s->maximum, s->page, s->lineStep, int(LOWORD(wParam)), int(HIWORD(wParam)), &pos))
        return 0;
    s->position = pos;
    if (s->window) {
        SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
        SetScrollInfo(static_cast<HWND>(s->window), barOf(s), &info, TRUE);
    }
    return 1;
}
