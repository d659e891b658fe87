/*
 * Computes the strip's geometry and position from plain numbers, with no state of its own: the
 * caller passes sizes, a Grid and a Position, and gets a new layout back or the Position changed
 * in place. The layout functions turn pixels into cell counts by dividing by the pitch, and
 * CellRect turns a cell back into pixels with the same pitch. SetTopClamped and ApplyScroll share
 * the rule that the view may run one empty slot past the last line. Labels, bitmap checks and drop
 * zones stand apart from these.
 */
#include "joblist/core/strip_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace joblist {

Grid NormaliseGrid(int rows, int columns)
{
    // Rows win when both counts exceed 1: 3 by 2 becomes 3 by 1. Counts of 0 or below end as 1.
    if (rows > 1) columns = 1;
    else if (columns > 1) rows = 1;
    return Grid{std::max(rows, 1), std::max(columns, 1)};
}

Layout DockedLayout(int availWidth, int availHeight, bool horizontal, int scrollWidth)
{
    int rows = std::max((availHeight - 24) / kPitchY, 0);
    int columns = std::max(availWidth / kPitchX, 0);
    if (rows > 1) columns = 1;
    else if (columns > 1) rows = 1;
    Layout l;
    if (horizontal) {
        l.grid = Grid{1, columns};
        l.size = Size{columns * kPitchX + scrollWidth + 2, kPitchY};
    } else {
        l.grid = Grid{rows, 1};
        l.size = Size{kPitchX + scrollWidth + 2, rows * kPitchY};
    }
    return l;
}

Layout FloatingSnap(int w, int h, Size lastFloating, int scrollHeight)
{
    Layout l;
    l.grid = NormaliseGrid((h - 4) / kPitchY, w / kPitchX);
    // The remainder below a whole cell is dropped: with a scroll height of 17, a width of 300
    // gives 300 - 16 + 19 = 303, and a height of 350 gives 350 - 8 + 4 = 346.
    l.size.cx = w ? w - w % kPitchX + scrollHeight + 2 : lastFloating.cx;
    l.size.cy = h ? h - h % kPitchY + 4 : lastFloating.cy;
    return l;
}

Size FloatingSizeOf(Grid g, int scrollHeight)
{
    return Size{g.columns * kPitchX + scrollHeight + 2, g.rows * kPitchY + 4};
}

Grid GridForClient(int cx, int cy)
{
    // The 4 added counts a row that is up to 4 pixels short: a height of 338 gives 342 / 114 = 3
    // rows.
    return NormaliseGrid((cy + 4) / kPitchY, cx / kPitchX);
}

CellPlan PlanCells(int cx, int cy)
{
    // A row is planned while its top is less than cy - 110, so the cell has to fit: cy = 342
    // admits the tops 0, 114 and 228, which are under 232, hence 3 rows.
    CellPlan p;
    while (p.rows * kPitchY < cy - kCellHeight && p.rows < kSlotCount) ++p.rows;
    while (p.columns * kPitchX < cx - kCellWidth && p.columns < kSlotCount) ++p.columns;
    return p;
}

Rect CellRect(int row, int column, int cx, int cy, bool floating, int scrollWidth)
{
    Rect r;
    if (floating) {
        r.left = column * kPitchX + 2;
        r.top = row * kPitchY + 4;
    } else {
        r.left = column == 0 ? (cx - kCellWidth - scrollWidth) / 2 : column * kPitchX + 2;
        r.top = row * kPitchY + (cy % kPitchY) / 2;
    }
    r.right = r.left + kCellWidth;
    r.bottom = r.top + kCellHeight;
    return r;
}

int ScrollRangeMax(int lineCount, int rows)
{
    return std::max(lineCount - rows + 1, 0);
}

void SetTopClamped(Position& p, Grid g, int lineCount, int top)
{
    const int visible = g.rows * g.columns;
    // Ten lines and three slots give m = 11, so a top of 12 comes back to 8. In a job shorter than
    // the window m equals visible, and the top becomes 0.
    const int m = std::max(lineCount + 1, visible);
    p.topLine = top;
    if (p.topLine + visible > m) p.topLine = m - visible;
    if (p.topLine < 0) p.topLine = 0;
}

bool ApplyScroll(Position& p, Grid g, int lineCount, int code, int thumb)
{
    const Position before = p;
    const int visible = g.rows * g.columns;
    const int m = std::max(lineCount + 1, g.rows);
    switch (code) {
    case kLineUp:
    case kPageUp:
        if (p.topLine >= g.columns) p.topLine -= g.columns;
        break;
    case kLineDown:
    case kPageDown:
        p.topLine += g.columns;
        if (p.topLine + visible > m) p.topLine -= g.columns;
        break;
    case kThumbPosition:
    case kThumbTrack:
        SetTopClamped(p, g, lineCount, thumb);
        break;
    case kTop:
        p.topLine = 0;
        p.currentSlot = 1;
        break;
    case kBottom:
        p.topLine = m - visible;
        p.currentSlot = g.rows;
        break;
    default:
        break;
    }
    if (p.topLine < 0) p.topLine = 0;
    return p.topLine != before.topLine || p.currentSlot != before.currentSlot;
}

void FitScrollToCount(Position& p, int n)
{
    while (p.currentSlot + p.topLine > n) {
        if (p.currentSlot > 1) --p.currentSlot;
        else if (p.topLine > 0) --p.topLine;
        else break;
    }
    p.currentLine = p.currentSlot + p.topLine;
}

bool ScrollLineIntoView(Position& p, Grid g, int a, int b)
{
    const int visible = g.rows * g.columns;
    const int oldTop = p.topLine;
    const int target = a + b;
    // A hinted target above the window would leave the slot at 0 or below; it is
    // placed like an unhinted one.
    if (b != 0 && target <= p.topLine + 1 && a < 1) {
        a = target;
        b = 0;
    }
    if (target > p.topLine + visible) {
        p.currentSlot = visible;
        p.topLine = target - visible;
    } else if (target > p.topLine + 1) {
        p.currentSlot = target - p.topLine;
    } else if (b == 0) {
        p.currentSlot = visible;
        p.topLine = a - visible;
        if (p.topLine < 0) {
            p.currentSlot += p.topLine;
            p.topLine = 0;
        }
    } else {
        p.topLine = b;
        p.currentSlot = a;
    }
    p.currentLine = p.currentSlot + p.topLine;
    return p.topLine != oldTop;
}

void ClickItem(Position& p, int itemId, int lineCount)
{
    p.currentSlot = itemId - (kFirstItemId - 1);
    p.currentLine = p.currentSlot + p.topLine;
    // A click on the empty slot after the last line is kept; slots further on fall back to it.
    FitScrollToCount(p, lineCount + 1);
}

std::string NumberLabel(int eventId, int lineInEvent)
{
    char text[48];
    std::snprintf(text, sizeof text, "%02ld%03ld  ", long(eventId) - 1, long(lineInEvent) - 1);
    return text;
}

std::string OnlineFileLabel(const char* onlineFileName)
{
    const char* name = onlineFileName ? onlineFileName : "";
    if (const char* slash = std::strrchr(name, '\\')) name = slash + 1;
    std::string label(name);
    for (char& c : label) c = char(std::toupper(static_cast<unsigned char>(c)));
    label += ' ';
    return label;
}

namespace {
uint32_t Rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

bool CheckPackedDib(const void* block, size_t size, DibLayout* out)
{
    constexpr uint32_t kInfoHeader = 40, kLargestHeader = 124;
    constexpr uint32_t kRgb = 0, kBitFields = 3;
    if (!block || size < kInfoHeader) return false;
    const uint8_t* d = static_cast<const uint8_t*>(block);
    DibLayout l;
    l.headerSize = Rd32(d);
    if (l.headerSize < kInfoHeader || l.headerSize > kLargestHeader || l.headerSize > size) return false;
    l.width = int32_t(Rd32(d + 4));
    l.height = int32_t(Rd32(d + 8));
    const uint16_t planes = Rd16(d + 12);
    l.bits = Rd16(d + 14);
    const uint32_t compression = Rd32(d + 16);
    const uint32_t coloursUsed = Rd32(d + 32);
    if (planes != 1) return false;
    if (l.width < 1 || l.width > kMaxThumbnailSide) return false;
    // The bound is tested before the sign is changed, because negating the smallest 32-bit value
    // would overflow; 0 makes the next check fail.
    const int32_t rows = l.height < 0 ? (l.height < -kMaxThumbnailSide ? 0 : -l.height) : l.height;
    if (rows < 1 || rows > kMaxThumbnailSide) return false;
    const uint16_t b = l.bits;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return false;
    size_t masks = 0;
    if (compression == kBitFields) {
        if (b != 16 && b != 32) return false;
        masks = l.headerSize == kInfoHeader ? 12 : 0;  // longer headers hold the masks
    } else if (compression != kRgb) {
        return false;
    }
    size_t colours;
    if (b <= 8) {
        const uint32_t full = 1u << b;
        if (coloursUsed > full) return false;
        colours = coloursUsed ? coloursUsed : full;
    } else {
        if (coloursUsed > 256) return false;
        colours = coloursUsed;
    }
    l.tableBytes = masks + colours * 4;
    l.bitsOffset = l.headerSize + l.tableBytes;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, so 12 bytes.
    l.rowsBytes = ((size_t(l.width) * b + 31) / 32) * 4 * size_t(rows);
    // Comparing with the space left avoids a sum that could wrap.
    if (l.bitsOffset > size || l.rowsBytes > size - l.bitsOffset) return false;
    if (out) *out = l;
    return true;
}

int ZoneOverItem(const Rect& item, int columns, int x, int y)
{
    if (columns <= 1) {
        if (y >= item.bottom - 6) return kZoneAfter;
        if (y <= item.top + 6) return kZoneBefore;
    } else {
        if (x >= item.right - 6) return kZoneRight;
        if (x <= item.left + 6) return kZoneLeft;
    }
    return kZoneOn;
}

int ZoneBetweenItems(const Rect* items, int count, int columns, int lastRowFirst,
                     const Rect& strip, int x, int y)
{
    for (int i = 0; i < count; ++i) {
        const Rect& it = items[i];
        if (columns <= 1 && x >= strip.left && x <= strip.right) {
            // Up to 2 pixels above an item counts as before it; further up the point belongs to
            // the item above, if there is one.
            if (y <= it.top) return (it.top - y <= 2 || i == 0) ? kZoneBefore : kZoneAfter;
            if (i >= lastRowFirst && y > it.top) return (y - it.bottom >= 2) ? kZoneAfter : kZoneBefore;
        } else if (columns > 1 && y >= strip.top && y <= strip.bottom) {
            if (x <= it.left) return (it.left - x <= 1) ? kZoneRight : kZoneLeft;
        }
    }
    return kZoneOn;
}

void StepAfterAddedLine(Position& p, Grid g)
{
    const int visible = std::max(g.rows * g.columns, 1);
    // With three slots the highlight moves from 1 to 3 over two added lines, then the top line
    // advances instead.
    if (p.currentSlot < std::min(5, visible)) ++p.currentSlot;
    else ++p.topLine;
    p.currentLine = p.currentSlot + p.topLine;
}

int AutoScrollPeriod(int distance)
{
    // Distance 0 gives 1,000 ms, 4 gives 500, and 40 gives 1000 / 11 = 90.
    return 1000 / (std::max(distance, 0) / 4 + 1);
}

void AutoScrollStep(Position& p, Grid g, int lineCount, bool up)
{
    if (up) {
        if (p.topLine > 0) {
            --p.topLine;
            SetTopClamped(p, g, lineCount, p.topLine);
        }
    } else {
        // The limit is applied to the raised value, so at the end of the job the step has no
        // effect.
        ++p.topLine;
        SetTopClamped(p, g, lineCount, p.topLine + 1);
    }
}

}  // namespace joblist
