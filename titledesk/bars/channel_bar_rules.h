// Platform-free rules of the program channel bar: its width and pane places, the
// control row, the channel radio buttons' state, the rendering flag bits and the
// reading of their "0x%x" setting.
#pragma once
#include <stdint.h>

enum : int {
    kChannelPaneWidth = 136,
    kChannelPaneHeight = 102,
    kChannelBarWidth = 152,
    kChannelClearRight = 144,  // the "CLR" button's right edge
};

// The left edge of channel index i's panes.
inline int ChannelPaneX(int index) { return 8 + 138 * index; }
// The bar's width: 152, wider by one pane per further channel in the all-channels
// layout.
int ChannelBarWidth(int channels, bool allChannels);
// Channel radio button i (0 to 2) is enabled below the last channel.
inline bool ChannelRadioEnabled(int index, int channels) { return index < channels - 1; }

// One control of the row 11000 to 11005 (index = id - 11000).
struct ChannelRowControl {
    bool present = false;  // the template has it
    int width = 0;         // its current width
    // Out: whether it stands in the row, and its place there.
    bool inRow = false;
    int x = 0, newWidth = 0;
};
// Lays the row out from x = 8, each control right after the previous one; channel
// radio buttons beyond the channel count leave the row. With more than one channel
// every control after 11000 gets (136 - width of 11000) / (channels + 1).
void LayoutChannelControlRow(int channels, ChannelRowControl row[6]);

// The bit of a rendering flag box: PGM 11103 2, PRV 11104 4, FX 11106 8; 0 for
// another id.
uint32_t RenderingFlagBit(int id);
// "RenderingFlags" as written ("0x%x") or as a decimal number; 0 when empty or not
// a number.
uint32_t ParseRenderingFlags(const char* text);
