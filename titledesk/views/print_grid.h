// The arithmetic of the contact-sheet and storyboard prints: the grid of cells on a
// page, the page count, the picture size that fits the video frame, the content
// line of a cell, the text lines under a picture and their cut to the cell width,
// and the layout of the store's browse bar. No platform calls.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

class CJobAction;
struct StoreRecord;

enum { kPrintMargin = 40, kPrintMaxRows = 5, kPrintMaxColumns = 4 };

// Rows and columns as stored in the print settings: 0 means 2; at most 5 rows and
// 4 columns.
int32_t PrintRowsOf(uint32_t stored);
int32_t PrintColumnsOf(uint32_t stored);

// The cells of a page: width and height of one cell, the step to the next column
// and row; the first cell is at (0, 0). textHeight is the block of text lines under
// each cell. A cell may come out 0 or less on a small page or with many columns.
struct PrintGrid {
    int32_t rows = 0, columns = 0;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t stepX = 0, stepY = 0;
    int32_t textHeight = 0;
    bool HasPictureArea() const { return cellWidth > 0 && cellHeight > 0; }
};
PrintGrid MakePrintGrid(int32_t pageWidth, int32_t pageHeight, int32_t rows, int32_t columns, int32_t textHeight);

// Pages for items cells of rows x columns (0 items: 0 pages).
int32_t PrintPageCount(int32_t items, int32_t rows, int32_t columns);
// The height of the text block: set lines plus one line of space, 0 when no line is set.
int32_t PrintTextBlockHeight(int32_t lineHeight, int32_t setLines);

struct PrintSize {
    int32_t width = 0, height = 0;
};
// Storyboard: the cell size, shrunk (0.9999 of the cell, then 0.001 less each round)
// while it is larger than the video frame in both directions; truncated.
PrintSize StoryboardPictureSize(int32_t cellWidth, int32_t cellHeight, int32_t frameWidth, int32_t frameHeight);
// Contact sheet: the cell size, unless the image is smaller than the cell in width
// or height: then shrunk the same way while larger than the image in both directions.
PrintSize StorePictureReadSize(int32_t cellWidth, int32_t cellHeight, int32_t imageWidth, int32_t imageHeight);

// The content line (kinds 12 to 14) with the 1-based index in the job, counting
// across the events in order; null past the last.
CJobAction* JobContentLineAt(int32_t index);
// The 1-based index of the line of page p (1-based), row r and column c.
int32_t PrintCellIndex(int32_t page, int32_t rows, int32_t columns, int32_t row, int32_t column);

// The print settings of the contact sheet, in the order of the stored record.
struct StorePrintFlags {
    uint32_t number, title, fileName, fileSize, compressedSize, resolution, keywords;
};
// The record's text lines for the set flags, in print order (number, title,
// keywords, file name, file size, compressed size, resolution).
std::vector<std::string> StoreRecordInfoLines(const StoreRecord& record, const StorePrintFlags& flags);
int32_t StorePrintSetFlags(const StorePrintFlags& flags);

// The storyboard's seven line flags, in the order of the stored record; the third
// prints nothing.
struct StoryboardFlags {
    uint32_t number, name, unused, transition, direction, speed, wait;
};
int32_t StoryboardSetFlags(const StoryboardFlags& flags);
// One text line of a storyboard cell; arrow: the line is followed by the
// direction cell's arrow of the given value.
struct StoryboardLine {
    std::string text;
    bool arrow = false;
    int32_t arrowValue = 0;
};
// The lines of a content line for the set flags; a flag whose cell is missing still
// takes its line (with the bare caption).
std::vector<StoryboardLine> StoryboardTextLines(CJobAction* line, const StoryboardFlags& flags);

// Cuts text from its end until measure(text) is below width - 1 (an empty text stays).
std::string CutTextToWidth(const std::string& text, int32_t width,
                           const std::function<int32_t(const char*, size_t)>& measure);

// The browse bar: every control keeps its left and right edges, becomes 24 high
// (or the toolbar's height less 4 less its top, for a toolbar of 24 or less) and is
// centred in the bar's height, the toolbar's; the bar is as wide as the right edge
// of the first control (19212) plus 4.
struct BarControlRect {
    int32_t id;
    int32_t left, top, right, bottom;
};
struct BrowseBarLayout {
    int32_t width = 0, height = 0;
    std::vector<BarControlRect> controls;
};
BrowseBarLayout LayBrowseBar(int32_t toolbarHeight, const std::vector<BarControlRect>& controls);
