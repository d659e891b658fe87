/*
 * Holds layout arithmetic and small text and value conversions for the frame, all on memory the
 * caller owns and without state between calls. One reader parses the bar record and the visible
 * flag is taken from its result, so both follow the same right-to-left rule. The drag functions
 * move a rectangle in place and keep its size. The functions that fill a text buffer cut the text
 * to the given size and end it with a zero byte.
 */
#include "frame/core/frame_layout_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Copies the field so that it has a zero byte of its own for strtol. Only the first 31 characters
// count, and a field without a number gives 0.
int toInt(const char* begin, const char* end) {
    char buf[32];
    size_t n = size_t(end - begin);
    if (n >= sizeof buf) n = sizeof buf - 1;
    std::memcpy(buf, begin, n);
    buf[n] = 0;
    return int(std::strtol(buf, nullptr, 10));
}

}  // namespace

int ReadBarRecord(const char* record, BarRecord* out) {
    *out = BarRecord{};
    if (!record || !*record) return 0;
    // Right to left: visible, floating, bottom, right, top; the text before the
    // first comma is the left edge.
    int* fields[] = {&out->visible, &out->floating, &out->bottom, &out->right, &out->top};
    const char* end = record + std::strlen(record);
    int commas = 0;
    while (commas < 5) {
        const char* comma = end;
        while (comma > record && comma[-1] != ',') --comma;
        if (comma == record) break;
        *fields[commas] = toInt(comma, end);
        // The end moves onto the comma, so the next field stops just before it. "1,2,3,4,0,1"
        // fills visible 1, floating 0, bottom 4, right 3, top 2 and then left 1; the short "10,1"
        // gives visible 1 and left 10.
        end = comma - 1;
        ++commas;
    }
    out->left = toInt(record, end);
    return commas;
}

int BarRecordVisibleFlag(const char* record) {
    BarRecord r;
    if (ReadBarRecord(record, &r) == 0) return -1;
    return r.visible;
}

LayoutRect FreeClientRect(const FreeClientInputs& in) {
    LayoutRect r = in.client;
    r.right -= in.leftDockWidth + in.rightDockWidth;
    // The top dock's height comes off the bottom edge as well, since the rectangle's left and top
    // stay where the client's are.
    r.bottom -= in.topDockHeight + in.bottomDockHeight + in.statusHeight + in.sizingFrameHeight + in.borderHeight;
    if (r.bottom < 0) r.bottom = 0;
    return r;
}

void ClampOffsetRect(LayoutRect* rect, int x, int y) {
    // For a rectangle from 10 to 50, x = 60 gives dx = 10 and the rectangle becomes 20 to 60, with
    // the point on its edge.
    int dx = x < rect->left ? x - rect->left : (x > rect->right ? x - rect->right : 0);
    int dy = y < rect->top ? y - rect->top : (y > rect->bottom ? y - rect->bottom : 0);
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
}

void NudgeDropRect(LayoutRect* drop, const LayoutRect& dockBar) {
    // A dock bar from 100 to 140 has half 20 and middle 120: a drop ending at 110 moves down by
    // 22, one starting at 125 moves up by 22.
    int half = (dockBar.bottom - dockBar.top) / 2;
    int middle = dockBar.top + half;
    int d = 0;
    if (dockBar.top <= drop->bottom && drop->bottom <= middle) d = half + 2;
    else if (drop->top >= middle) d = -(half + 2);
    drop->top += d;
    drop->bottom += d;
}

bool PathDirectoryPart(const char* path, char* out, size_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = 0;
    if (!path) return false;
    const char* start = path;
    if (std::strlen(path) >= 2 && path[1] == ':') start = path + 2;
    const char* lastSep = nullptr;
    for (const char* p = start; *p; ++p)
        if (*p == '\\' || *p == '/') lastSep = p;
    if (!lastSep) return false;
    // The last separator is included. A part too long for the buffer is cut, and the answer is
    // still true.
    size_t n = size_t(lastSep - start + 1);
    if (n >= outSize) n = outSize - 1;
    std::memcpy(out, start, n);
    out[n] = 0;
    return true;
}

const char* NameListEntry(const char* block, size_t blockSize, int index) {
    if (!block || index < 0) return nullptr;
    size_t at = 0;
    for (int i = 0;; ++i) {
        if (at >= blockSize || block[at] == 0) return nullptr;  // the list's end
        const void* end = std::memchr(block + at, 0, blockSize - at);
        if (!end) return nullptr;  // a name without its zero byte runs to the block's end: not a name
        if (i == index) return block + at;
        // This may equal blockSize after the last name; the test at the top of the loop then stops
        // before reading that byte.
        at = size_t(static_cast<const char*>(end) - block) + 1;
    }
}

void TempImageName(const char* programPath, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    const char* slash = programPath ? std::strrchr(programPath, '\\') : nullptr;
    if (!slash) {
        std::snprintf(out, outSize, "%s", "TMP.KSF");
        return;
    }
    // The precision keeps the text up to and including the backslash, so "C:\A\x.exe" gives
    // "C:\A\TMP.KSF".
    std::snprintf(out, outSize, "%.*sTMP.KSF", int(slash - programPath + 1), programPath);
}

uint32_t ColorToArgb(const uint8_t rgb[3]) {
    // The bytes 0x12, 0x34, 0x56 give 0xFF563412.
    return uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16 | 0xFF000000u;
}

bool HostDoubleToInt32(double value, int32_t* out) {
    if (std::isnan(value)) return false;
    // The limits are tested before the cast, because converting a double outside the integer's
    // range is undefined.
    if (value >= 2147483647.0) *out = INT32_MAX;
    else if (value <= -2147483648.0) *out = INT32_MIN;
    else *out = int32_t(value);
    return true;
}
