// Platform-free rules of the program's small window services: centring, the
// animation file test, popup menus built from text and tidied and the video board
// probe's matching.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

// Position of a width x height window centred over a reference rectangle: x rounded
// down to a multiple of 8 after adding 4. False when the window is not smaller than
// the reference in both directions (the caller then tries a larger window).
bool CenteredOver(int32_t refLeft, int32_t refTop, int32_t refWidth, int32_t refHeight, int32_t width,
                  int32_t height, int32_t* x, int32_t* y);

// True when the lower-cased name contains one of the animation and video
// extensions anywhere.
bool IsAnimationFileName(const char* name);

// The pieces of a menu text split at delim: each at most 255 characters (a longer
// run goes on as the next piece), one delimiter skipped after each; an empty piece
// is a separator. A delimiter at the very end adds nothing.
std::vector<std::string> SplitMenuText(const char* text, char delim);

// Removes leading, doubled and trailing separators and items whose submenu is left
// empty, recursively; the items left. Ops gives count(m), isSeparator(m, i),
// submenu(m, i) (null/empty value for none) and remove(m, i).
template <class Menu, class Ops>
int TidyMenuWith(Menu menu, Ops& ops) {
    int n = ops.count(menu);
    if (n <= 0) return n;
    bool afterSeparator = true;
    for (int i = 0; i < ops.count(menu);) {
        bool separator = ops.isSeparator(menu, i);
        Menu sub = ops.submenu(menu, i);
        if (separator && (afterSeparator || i == ops.count(menu) - 1)) {
            ops.remove(menu, i);
            continue;
        }
        if (sub && TidyMenuWith(sub, ops) <= 0) {
            ops.remove(menu, i);
            continue;
        }
        afterSeparator = separator;
        ++i;
    }
    return ops.count(menu);
}

// The board probe's questions to the slot query driver: one request (slot, query
// index 1-3) answered with a vendor and device id; false when the call failed.
class VideoProbeDevice {
public:
    virtual ~VideoProbeDevice() = default;
    virtual bool Open() = 0;
    virtual bool Query(uint16_t slot, uint16_t index, uint16_t* vendor, uint16_t* device) = 0;
    virtual void Close() = 0;
};
// -1 without the driver, 0 no known board, 1 or 2 the board found first in slots
// 1-31. The device is closed before the answer.
int DetectVideoBoardWith(VideoProbeDevice& device);
