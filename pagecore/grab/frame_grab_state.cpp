// Crop insets, channel states and the thumbnail refresh counter.
#include "grab/frame_grab_state.h"

CropRect FrameGrabCrop(int32_t width, int32_t height, double percent) {
    if (!(percent > 0)) percent = 0;  // also a NaN
    if (percent > 100) percent = 100;
    CropRect r;
    // Half a percent per side; truncation can leave a pixel over, as width 5 at 100 percent gives
    // inset 2 and width 1.
    r.insetX = int32_t(double(width) * percent * 0.005);
    r.insetY = int32_t(double(height) * percent * 0.005);
    r.width = width - 2 * r.insetX;
    r.height = height - 2 * r.insetY;
    return r;
}

uint32_t FrameGrabChannelMask(int32_t channel) { return channel >= 0 && channel <= 30 ? 1u << channel : 0u; }

namespace {
int channelOf(uint32_t mask) {
    switch (mask) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    // Combined masks such as 3, and those of channels 4 to 30, have no state here.
    default: return -1;
    }
}
}  // namespace

int ChannelStates::set(uint32_t mask, int32_t value) {
    const int c = channelOf(mask);
    if (c < 0) return 0;
    state[c] = value;
    return 1;
}

int32_t ChannelStates::get(uint32_t mask, int32_t fallback) const {
    const int c = channelOf(mask);
    return c < 0 ? fallback : state[c];
}

void ChannelStates::clear() {
    for (int32_t& s : state) s = 0;
}

int32_t LayerCycle::next(int32_t layerCount) {
    const int32_t period = 2 * (layerCount > 0 ? layerCount : 1);
    // The remainder also folds the counter into a shorter period when layerCount drops. With 5
    // layers from 0, calls give 0, -1, 1, -1 up to 4, -1, then repeat.
    counter = (counter + 1) % period;
    if (counter < 0) counter += period;
    return counter & 1 ? counter / 2 : -1;
}
