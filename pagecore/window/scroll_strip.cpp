// The shared scroll-bar tracking of the engine's windows.
#include <windows.h>

#include <algorithm>

#include "window/edit_utilities.h"

namespace {

// Turns a scroll-bar notification into a new position for a ScrollStrip, stores it there and, when
// the strip has a window, moves the thumb to match. A result of 1 means the code was handled.
enum : int { LINE_DOWN_PRIVATE = 1014, LINE_UP_PRIVATE = 1015 };

}  // namespace

int ScrollStripTrack(ScrollStrip* s, uintptr_t wParam) {
    if (!s) return 0;
    const int code = int(LOWORD(wParam));
    // A maximum of 23 and a page of 4 give 20, so the last page ends exactly on the maximum.
    const int last = s->maximum - s->page + 1;
    int pos = s->position;
    switch (code) {
    case SB_LINEUP:
    case LINE_UP_PRIVATE: pos = std::max(pos - s->lineStep, s->minimum); break;
    case SB_LINEDOWN:
    case LINE_DOWN_PRIVATE: pos = std::min(pos + s->lineStep, last); break;
    case SB_PAGEUP: pos = std::max(pos - s->page, s->minimum); break;
    case SB_PAGEDOWN: pos = std::min(pos + s->page, last); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = int16_t(HIWORD(wParam)); break;
    case SB_ENDSCROLL: pos = std::clamp(pos, s->minimum, std::max(last, s->minimum)); break;
    default: return 0;
    }
    s->position = pos;
    if (s->window) {
        SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
        SetScrollInfo(static_cast<HWND>(s->window), s->bar ? SB_VERT : SB_HORZ, &info, TRUE);
    }
    return 1;
}
