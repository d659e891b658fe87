// The Layer list page's rules without windows: which layer each of the five
// rows shows, the scroll range, the opacity as the page shows it, and the queue
// of row updates that change notices leave for the page's timer.
#pragma once
#include <stdint.h>

#include <cstddef>
#include <deque>

constexpr int32_t kLayerRows = 5;

// The layer row (0..4) shows with count layers scrolled by scroll, top layer
// first; 0 for a row that stays hidden (fewer than five layers, or a row
// outside 0..4).
int32_t LayerRowLayer(int32_t count, int32_t scroll, int32_t row);
// The row that shows layer, -1 when none does.
int32_t LayerRowOf(int32_t count, int32_t scroll, int32_t layer);
// The scroll positioner's maximum: count - 5, 0 when that is negative.
int32_t LayerScrollMaximum(int32_t count);
// A layer opacity 0..255 as the page's percent, and a percent back.
int32_t LayerOpacityPercent(int32_t opacity);
int32_t LayerPercentOpacity(double percent);

// Row updates waiting for the timer: an entry names a layer (0: all rows) and
// whether its thumbnail is drawn again.
struct LayerUpdate {
    bool thumbnail;
    int32_t layer;
};

class LayerUpdateQueue {
public:
    // A notice for a layer replaces that layer's waiting entry by one at the end
    // (keeping a thumbnail redraw the replaced one asked for); a notice for all
    // rows replaces every entry by {thumbnail, 0}.
    void Notice(int32_t layer, bool thumbnail);
    // Takes the first entry: for a layer, every entry of that layer goes with
    // it; for all rows, the whole queue. False when the queue is empty.
    bool Take(LayerUpdate* out);
    void Clear() { entries_.clear(); }
    bool Empty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }

private:
    std::deque<LayerUpdate> entries_;
};
