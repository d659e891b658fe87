/*
 * Window placement, name testing, menu splitting and board matching as plain functions that keep
 * no state between calls. Results go out through return values and, for the position, through two
 * pointers that are written only on success. The board search reaches its driver solely through
 * the device object passed in, opening it first and closing it once the slots are done.
 */
#include "views/view_rules.h"

#include <ctype.h>
#include <string.h>

bool CenteredOver(int32_t refLeft, int32_t refTop, int32_t refWidth, int32_t refHeight, int32_t width,
                  int32_t height, int32_t* x, int32_t* y) {
    if (width >= refWidth || height >= refHeight) return false;
    // With refLeft 0, refWidth 800 and width 300 this gives 250 + 4 = 254, which rounds down to
    // 248; a sum of -10 becomes -16.
    int64_t cx = int64_t(refLeft) + (refWidth - width) / 2 + 4;
    // Rounded down, also left of the screen's origin.
    cx = cx >= 0 ? cx / 8 * 8 : -((-cx + 7) / 8 * 8);
    *x = int32_t(cx);
    *y = refTop + (refHeight - height) / 2;
    return true;
}

bool IsAnimationFileName(const char* name) {
    if (!name) return false;
    std::string lower(name);
    for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
    static const char* const kExtensions[] = {".kaf", ".pvd", ".pst", ".avc", ".ply", ".avi"};
    for (const char* e : kExtensions)
        if (lower.find(e) != std::string::npos) return true;
    return false;
}

std::vector<std::string> SplitMenuText(const char* text, char delim) {
    std::vector<std::string> pieces;
    if (!text) return pieces;
    size_t n = strlen(text), at = 0;
    while (at < n) {
        size_t start = at;
        while (at < n && text[at] != delim && at - start < 255) ++at;
        // The 255 limit consumes no character, so a run of 300 gives pieces of 255 and 45.
        pieces.emplace_back(text + start, at - start);
        if (at < n && text[at] == delim) ++at;
    }
    return pieces;
}

namespace {
struct Id {
    uint16_t vendor, device;
};
// A failed query counts as a mismatch.
bool ask(VideoProbeDevice& d, uint16_t slot, uint16_t index, Id want) {
    uint16_t v = 0, dev = 0;
    return d.Query(slot, index, &v, &dev) && v == want.vendor && dev == want.device;
}
}  // namespace

int DetectVideoBoardWith(VideoProbeDevice& device) {
    if (!device.Open()) return -1;
    int kind = 0;
    for (uint16_t slot = 1; slot <= 31 && kind == 0; ++slot) {
        uint16_t vendor = 0, id = 0;
        if (!device.Query(slot, 1, &vendor, &id) || vendor == 0xFFFF) continue;
        if (vendor == 0x102B && id == 0x051A) {
            // All three answers must match; otherwise kind stays 0 and the search goes on with the
            // next slot.
            if (ask(device, slot, 2, {0x102B, 0x8000}) && ask(device, slot, 3, {0x1131, 0x5400})) kind = 1;
        } else if (vendor == 0x102B && id == 0x8000) {
            if (ask(device, slot, 2, {0x9004, 0x8078})) kind = 2;
        }
    }
    device.Close();
    return kind;
}
