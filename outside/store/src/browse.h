// Platform-free rules of the browse window: the stamp grid, scrolling by rows and
// pages, and the transition record's fields.
#pragma once
#include "store.h"

namespace stc {

// Scroll codes as the window's scroll bar sends them.
enum ScrollCode {
    kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3,
    kThumbPosition = 4, kThumbTrack = 5, kTop = 6, kBottom = 7, kEndScroll = 8,
};

// Stamps in rows and columns with a gap between and around them, the scroll bar
// at the right.
struct Grid {
    int stampWidth = STORE_STAMP_WIDTH, stampHeight = STORE_STAMP_HEIGHT;
    int gap = STORE_GAP, scrollWidth = 16;
    int columns = 4, rows = 3;

    // Whole stamps that fit a client size (one at least, a page of at most
    // STORE_STAMPS_MAX stamps).
    void Fit(int width, int height);
    int Page() const { return columns * rows; }
    int OuterWidth() const { return gap + columns * (stampWidth + gap) + scrollWidth; }
    int OuterHeight() const { return gap + rows * (stampHeight + gap); }
    // The top left corner of stamp i of the page.
    int StampX(int i) const { return gap + (i % columns) * (stampWidth + gap); }
    int StampY(int i) const { return gap + (i / columns) * (stampHeight + gap); }

    // Scrolling: the first shown image (the offset) runs from 0 to the last whole
    // page; the scroll bar counts rows.
    int LastOffset(int images) const;
    int RowOf(int offset) const;    // the scroll position of an offset
    int ScrollRows(int images) const;  // rows the scroll bar ranges over
    // The offset a scroll code (with the thumb's position) moves to.
    int Scroll(int code, int position, int offset, int images) const;
};

// The transition record of a store record, and the record's transition from a
// page's answer (effect -1 in the answer keeps the record's).
void TransitionOf(const StoreRecord& r, StoreTransitionRecord& t);
bool ApplyTransition(const StoreTransitionRecord& t, StoreRecord& r);

}  // namespace stc
