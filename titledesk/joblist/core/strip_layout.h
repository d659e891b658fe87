// The job list strip's arithmetic: the grid of item cells for docked and floating
// layouts, the scroll position rules, item ids and labels, the drop zones and the
// auto-scroll period. Nothing here calls the platform; the strip's window code feeds
// it sizes, rectangles and points in its own client coordinates.
#pragma once
#include <cstdint>
#include <cstddef>
#include <string>

namespace joblist {

constexpr int kCellWidth = 140;           // every item button
constexpr int kCellHeight = 110;
constexpr int kPitchX = kCellWidth + 2;   // from one item to the next across
constexpr int kPitchY = kCellHeight + 4;  // and down
constexpr int kSlotCount = 128;
constexpr int kFirstItemId = 18000;       // slot k is the window with id 18000 + k
constexpr int kLastTakeItemId = 18100;    // a double-click above this id takes nothing

struct Size { int cx = 0, cy = 0; };
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The visible slots: one of the two is 1 once laid out.
struct Grid {
    int rows = 0, columns = 0;
    bool operator==(const Grid&) const = default;
};

// More than one row forces one column and the other way round; each at least 1.
Grid NormaliseGrid(int rows, int columns);

// Docked layout: the grid and the strip's size (without the bar's borders) for the
// space available. scrollWidth is the width of a vertical scroll bar. A vertical
// dock gives one column, a horizontal one one row.
struct Layout { Grid grid; Size size; };
Layout DockedLayout(int availWidth, int availHeight, bool horizontal, int scrollWidth);

// Floating layout while the strip snaps its own client size (w, h) to whole cells.
// scrollHeight is the height of a horizontal scroll bar; a zero w or h keeps the
// last floating width or height.
Layout FloatingSnap(int w, int h, Size lastFloating, int scrollHeight);
// The floating size of a grid, as the first floating layout and a relayout give it.
Size FloatingSizeOf(Grid g, int scrollHeight);

// The grid the size handler lays out for a client size.
Grid GridForClient(int cx, int cy);

// The item cells for a client size: how many rows and columns get windows, and the
// rectangle of the cell at (row, column). Docked, the one column is centred beside
// the scroll bar.
struct CellPlan { int rows = 0, columns = 0; };
CellPlan PlanCells(int cx, int cy);
Rect CellRect(int row, int column, int cx, int cy, bool floating, int scrollWidth);

// The strip's position in the job. currentLine is currentSlot + topLine once settled.
struct Position {
    int currentSlot = 1;  // 1-based among the visible slots
    int currentLine = 1;  // 1-based job line
    int topLine = 0;      // lines scrolled above the first slot
};

// Scroll-bar codes as the system numbers them.
enum ScrollCode { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4,
                  kThumbTrack = 5, kTop = 6, kBottom = 7 };

// The scroll bar's range ends at lineCount - rows + 1 (not below 0).
int ScrollRangeMax(int lineCount, int rows);
// The top line pulled back so that the visible slots do not pass the job's end
// plus one empty slot.
void SetTopClamped(Position& p, Grid g, int lineCount, int top);
// A scroll-bar action; answers whether the slot or top line moved.
bool ApplyScroll(Position& p, Grid g, int lineCount, int code, int thumb);
// Pulls the position back inside a job of n lines: the highlight moves up first,
// then the window scrolls.
void FitScrollToCount(Position& p, int n);
// Makes line a + b current and scrolls it into view; answers whether the top line
// changed. Callers pass (line, 0) or (line - topLine, topLine).
bool ScrollLineIntoView(Position& p, Grid g, int a, int b);
// An item click: the item with this id becomes the current line.
void ClickItem(Position& p, int itemId, int lineCount);
// The slot (0-based) shows the current line.
inline bool SlotIsCurrent(const Position& p, int slot) { return p.topLine + slot + 1 == p.currentLine; }

// An item's command word: id in the low 16 bits, notification code in bits 16 to 23.
inline int CommandItemId(uint32_t word) { return int(word & 0xFFFF); }
inline int CommandCode(uint32_t word) { return int((word >> 16) & 0xFF); }
inline bool IsItemId(int id) { return id >= kFirstItemId && id < kFirstItemId + kSlotCount; }

// Labels: "%02ld%03ld" of the event's id less 1 and the line's number in its event
// less 1, and two spaces; or, from an on-line file name, its name part after the last
// backslash and one space. Both upper-cased. A slot without a line shows " ".
std::string NumberLabel(int eventId, int lineInEvent);
std::string OnlineFileLabel(const char* onlineFileName);
inline const char* EmptyLabel() { return " "; }

// The packed device-independent bitmap of a line's thumbnail (header first), checked
// against the block it lies in: header size, width and height 1 to 4,096, the colour
// table's real size and the rows all within the block.
struct DibLayout {
    int32_t width = 0, height = 0;  // height negative for top-down rows
    uint16_t bits = 0;
    uint32_t headerSize = 0;
    size_t tableBytes = 0;          // colour table or bit-field masks after the header
    size_t bitsOffset = 0;          // pixel rows from the block's start
    size_t rowsBytes = 0;
};
constexpr int32_t kMaxThumbnailSide = 4096;
bool CheckPackedDib(const void* block, size_t size, DibLayout* out);
// A block holding a whole BMP file image.
inline bool IsBmpFileImage(const void* block, size_t size)
{
    return size >= 2 && static_cast<const uint8_t*>(block)[0] == 'B' && static_cast<const uint8_t*>(block)[1] == 'M';
}

// Drop zones of a drag over the strip.
enum DropZone { kZoneOn = 1, kZoneAfter = 2, kZoneBefore = 3, kZoneRight = 4, kZoneLeft = 5 };
// A point over an item's window rectangle.
int ZoneOverItem(const Rect& item, int columns, int x, int y);
// A point over the strip's surface between items: items are the rectangles of the
// slots with windows, in slot order; lastRowFirst is the first slot of the last row.
int ZoneBetweenItems(const Rect* items, int count, int columns, int lastRowFirst,
                     const Rect& strip, int x, int y);

// An event holds at most this many lines (its header included): the job file keys a
// line by its number below 1,000.
constexpr int kMaxEventLines = 998;
// Adding a line after the current one: the highlight moves down while it is above the
// fifth slot and within the visible slots, else the strip scrolls by one line.
void StepAfterAddedLine(Position& p, Grid g);

// The record the strip hands the scrap book for a dropped page (32-bit layout: the
// address slots hold handles of the process-wide table, 0 for none).
#pragma pack(push, 1)
struct ScrapBookRecord {
    int32_t kind;           // 2: a page
    uint8_t zero1[12];
    uint32_t page;          // the line's page record
    uint32_t zero2;
    uint32_t pendingBlock;  // a block the job's callbacks may put here; freed after the add
    int32_t pageSize;       // the page block's size in bytes
    uint32_t bitmap;        // the line's cached thumbnail bitmap
    uint32_t dib;           // its thumbnail block when no bitmap is cached
    char name[324];
};
#pragma pack(pop)
static_assert(sizeof(ScrapBookRecord) == 364);
static_assert(offsetof(ScrapBookRecord, page) == 16);
static_assert(offsetof(ScrapBookRecord, pendingBlock) == 24);
static_assert(offsetof(ScrapBookRecord, pageSize) == 28);
static_assert(offsetof(ScrapBookRecord, bitmap) == 32);
static_assert(offsetof(ScrapBookRecord, dib) == 36);
static_assert(offsetof(ScrapBookRecord, name) == 40);
constexpr int32_t kScrapKindPage = 2;

// Auto-scroll: the period in milliseconds for a pointer d pixels above or below the
// strip, and one step (up one line, down two, clamped).
int AutoScrollPeriod(int distance);
void AutoScrollStep(Position& p, Grid g, int lineCount, bool up);

}  // namespace joblist
