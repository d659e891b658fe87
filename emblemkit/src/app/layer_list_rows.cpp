/*
 * Maps layers to the page's five rows, converts opacity and queues row updates. Layers count from
 * 1 at the bottom, so row 0 shows the highest. The queue holds at most one entry per layer.
 */
#include "layer_list_rows.h"

#include <algorithm>
#include <cmath>

int32_t LayerRowLayer(int32_t count, int32_t scroll, int32_t row) {
    if (row < 0 || row >= kLayerRows || count <= 0) return 0;
    if (count < kLayerRows) return row < count ? count - row : 0;
    // With 8 layers and scroll 2, row 0 shows layer 6 and row 4 layer 2.
    const int32_t layer = count - row - scroll;
    return layer >= 1 && layer <= count ? layer : 0;
}

int32_t LayerRowOf(int32_t count, int32_t scroll, int32_t layer) {
    if (layer < 1 || layer > count) return -1;
    // The inverse of LayerRowLayer; scroll is likewise ignored below five layers.
    const int32_t row = count - (count < kLayerRows ? 0 : scroll) - layer;
    return row >= 0 && row < kLayerRows ? row : -1;
}

int32_t LayerScrollMaximum(int32_t count) { return std::max(0, count - kLayerRows); }

int32_t LayerOpacityPercent(int32_t opacity) { return int32_t(std::lround(opacity * 100.0 / 255.0)); }

// 20 percent gives 51, which reads back as 20.
int32_t LayerPercentOpacity(double percent) {
    return std::clamp(int32_t(std::lround(percent * 255.0 * 0.01)), 0, 255);
}

void LayerUpdateQueue::Notice(int32_t layer, bool thumbnail) {
    if (layer == 0) {
        entries_.clear();
        entries_.push_back({thumbnail, 0});
        return;
    }
    bool keep = thumbnail;
    for (auto i = entries_.begin(); i != entries_.end();) {
        if (i->layer == layer) {
            keep = keep || i->thumbnail;
            i = entries_.erase(i);
        } else {
            ++i;
        }
    }
    entries_.push_back({keep, layer});
}

bool LayerUpdateQueue::Take(LayerUpdate* out) {
    if (entries_.empty()) return false;
    // Copied, because the erasing below would invalidate a reference.
    const LayerUpdate first = entries_.front();
    if (out) *out = first;
    if (first.layer == 0) {
        entries_.clear();
        return true;
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const LayerUpdate& e) { return e.layer == first.layer; }),
                   entries_.end());
    return true;
}
