// The main frame's platform-free layout and service rules: the bar record reader,
// the free client rectangle, the drag rectangles' clamp and drop nudge, and the
// small text and colour services of the editing-host link.
#pragma once
#include <stddef.h>
#include <stdint.h>

// A rectangle as the window system gives it (right and bottom exclusive).
struct LayoutRect {
    int left, top, right, bottom;
};

// The visible flag of a bar record "left,top,right,bottom,floating,visible", read
// right to left: the text after the last comma. -1 when the record is missing or
// empty, or has no comma (then it only holds the left edge): nothing changes.
int BarRecordVisibleFlag(const char* record);
// The whole record read right to left; fields that are missing stay 0. Answers the
// number of commas seen (5 for a full record).
struct BarRecord {
    int left, top, right, bottom, floating, visible;
};
int ReadBarRecord(const char* record, BarRecord* out);

// The frame's client rectangle less its dock bars and status bar (the sizes the
// frame measures); a negative bottom becomes 0.
struct FreeClientInputs {
    LayoutRect client;
    int leftDockWidth, rightDockWidth;
    int topDockHeight, bottomDockHeight;
    int statusHeight;
    int sizingFrameHeight, borderHeight;
};
LayoutRect FreeClientRect(const FreeClientInputs& in);

// Moves the rectangle by the distance the point lies outside it, per axis, so that
// the point ends inside or on the edge.
void ClampOffsetRect(LayoutRect* rect, int x, int y);

// The drop nudge against the target dock bar: a drop whose lower edge lies in the
// dock bar's upper half moves down by half its height plus 2, one whose upper edge
// is at or below the middle moves up by as much, any other stays.
void NudgeDropRect(LayoutRect* drop, const LayoutRect& dockBar);

// The directory part of a path (without drive, file name and extension), as
// "\a\" for "C:\a\b.txt"; false when the path has none. out: at least 260 bytes.
bool PathDirectoryPart(const char* path, char* out, size_t outSize);

// The string at the 0-based index in a list of names one after another, each ended
// by a zero byte, the list ended by an empty name. The walk never reads past the
// block's size: a name that runs to the block's end is the last one, and an index
// past the end answers null.
const char* NameListEntry(const char* block, size_t blockSize, int index);

// "TMP.KSF" in the directory of the program file (the text up to its last
// backslash); the bare name when the path has no backslash.
void TempImageName(const char* programPath, char* out, size_t outSize);

// byte 0 in bits 0-7, byte 1 in 8-15, byte 2 in 16-23, 0xFF in 24-31.
uint32_t ColorToArgb(const uint8_t rgb[3]);

// A host value (double) as the 32-bit integer the host message carries: false for
// a NaN (nothing is sent), values beyond the range clamped to it, others truncated.
bool HostDoubleToInt32(double value, int32_t* out);
