// What the frame grab keeps besides its windows: the crop insets, the state of
// the four output channels and the channel mask chosen; and the layers
// dialog's round-robin refresh of its thumbnails.
#pragma once
#include <stdint.h>

// The crop: percent of the width and height taken off, half on each side.
struct CropRect {
    int32_t insetX, insetY;     // trunc(W x crop x 0.005), trunc(H x crop x 0.005)
    int32_t width, height;      // W - 2 insetX, H - 2 insetY
};
CropRect FrameGrabCrop(int32_t width, int32_t height, double percent);

// Channel states: live video, still graphic, a grabbed frame.
enum : int32_t { CHANNEL_LIVE = -1, CHANNEL_STILL = -2, CHANNEL_GRABBED = 0 };

// The output channel mask of a channel number: 1 << channel for 0-30, 0 (no
// channel) otherwise.
uint32_t FrameGrabChannelMask(int32_t channel);

// The four channels' states, addressed by a channel mask (1, 2, 4, 8); any
// other mask keeps and gives no state.
struct ChannelStates {
    int32_t state[4] = {0, 0, 0, 0};
    // 1 when the mask named one channel and its state was set.
    int set(uint32_t mask, int32_t value);
    // The state of the mask's channel; fallback for a mask that names none.
    int32_t get(uint32_t mask, int32_t fallback = 0) const;
    void clear();
};

// The layers dialog's refresh counter: the forms show 5 (form 1) or 10 layers,
// and each cycle call refreshes one layer every second call, in turn.
struct LayerCycle {
    int32_t counter = 0;
    // Advances for a form of layerCount layers; the layer to draw, or -1.
    int32_t next(int32_t layerCount);
};
