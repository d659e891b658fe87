/*
 * Works out how many stamps fit a window, turns scroll codes into image offsets, and copies
 * transition fields between two record types. Fit must run before the scrolling methods for a new
 * size, as they count in its columns and rows.
 */
#include "browse.h"

#include <algorithm>
#include <cstring>

namespace stc {

void Grid::Fit(int width, int height) {
    // One gap is taken off first, then each stamp counts with a gap of its own: width 430, bar 16,
    // gap 4 and stamps of 100 give 410 / 104 = 3 columns.
    columns = std::max(1, (width - scrollWidth - gap) / std::max(1, stampWidth + gap));
    rows = std::max(1, (height - gap) / std::max(1, stampHeight + gap));
    columns = std::min(columns, int(STORE_STAMPS_MAX));
    rows = std::min(rows, std::max(1, int(STORE_STAMPS_MAX) / columns));
}

int Grid::LastOffset(int images) const { return std::max(0, images - Page()); }

// Rounds up, so a partly passed row counts: with 4 columns, offset 5 is row 2.
int Grid::RowOf(int offset) const { return (std::max(0, offset) + columns - 1) / columns; }

int Grid::ScrollRows(int images) const { return RowOf(LastOffset(images)) + rows; }

int Grid::Scroll(int code, int position, int offset, int images) const {
    const int last = LastOffset(images);
    int to = offset;
    switch (code) {
    case kLineUp: to = offset - columns; break;
    case kLineDown: to = offset + columns; break;
    case kPageUp: to = offset - Page(); break;
    case kPageDown: to = offset + Page(); break;
    case kThumbPosition:
    case kThumbTrack: to = position * columns; break;
    case kTop: to = 0; break;
    case kBottom: to = last; break;
    default: break;
    }
    return std::clamp(to, 0, last);
}

void TransitionOf(const StoreRecord& r, StoreTransitionRecord& t) {
    std::memset(&t, 0, sizeof t);
    t.inFrames = r.inFrames;
    t.outFrames = r.outFrames;
    t.effect = r.effect;
    t.variant = r.effectVariant;
    t.size = r.size;
    t.speed = r.speed;
    t.frames = r.frames;
    t.direction = r.direction;
}

bool ApplyTransition(const StoreTransitionRecord& t, StoreRecord& r) {
    if (t.effect == -1) return false;
    r.inFrames = t.inFrames;
    r.outFrames = t.outFrames;
    r.effect = t.effect;
    r.effectVariant = t.variant;
    // A value too wide for 16 bits stops at the limit instead of wrapping: 40000 becomes 32767.
    r.size = int16_t(std::clamp(t.size, -32768, 32767));
    r.speed = t.speed;
    r.frames = t.frames;
    r.direction = int16_t(std::clamp(t.direction, -32768, 32767));
    return true;
}

}  // namespace stc
