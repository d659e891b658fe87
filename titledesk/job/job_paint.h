// What the sequencer's cells and rows share for painting: the painter they draw
// through, the program-wide painting state (column scale, colours, the last text
// extent), the sequencer bitmap table and the small text helpers. The decisions
// (which text, icon, colour and column) are made here without the platform; the
// sequencer supplies a painter over a device context.
#pragma once
#include <stdint.h>
#include "job/job_cell.h"

struct JobSize { int32_t cx, cy; };

// The one-pixel solid pens of the row painting.
enum JobPen { kJobPenGrid = 0, kJobPenBlack, kJobPenLight, kJobPenDark, kJobPenWhite, kJobPenCount };
extern const uint32_t kJobPenColours[kJobPenCount];

// Colours (0x00BBGGRR) the cells set themselves.
enum : uint32_t {
    kJobColourRed = 0x0000FF,
    kJobColourYellow = 0x00FFFF,
    kJobChannelBackground = 0x6E6505,
    kJobPaneGrey = 0x808080,
};

// The columns of a cell separator, left to right: a header line's two and a
// content line's three.
extern const int kJobHeaderSeparator[2];
extern const int kJobContentSeparator[3];

class JobPainter {
public:
    // The extent of the first length characters.
    virtual JobSize Measure(const char* text, int32_t length) = 0;
    virtual void SetTextColour(uint32_t colour) = 0;
    virtual void SetBackColour(uint32_t colour) = 0;
    virtual uint32_t TextColour() = 0;
    virtual uint32_t BackColour() = 0;
    // Text drawn opaquely (the background colour behind the glyphs), not clipped.
    virtual void Text(int32_t x, int32_t y, const char* text, int32_t length) = 0;
    // Selects a pen; answers the pen it replaced (-1 when it was none of them).
    virtual int SelectPen(int pen) = 0;
    // A line in the current pen, the end point excluded.
    virtual void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
    // A separator of count one-pixel columns (pens, left to right) from x.
    virtual void Separator(const int* columns, int count, int32_t x, int32_t y, int32_t height) = 0;
    // A bitmap's size; false when it cannot be read.
    virtual bool BitmapSize(void* bitmap, JobSize* size) = 0;
    // Copies a block of a bitmap; a monochrome one takes the text colour for its
    // black pixels and the background colour for its white ones.
    virtual void Bitmap(void* bitmap, int32_t srcX, int32_t srcY, int32_t width, int32_t height, int32_t x,
                        int32_t y) = 0;
    virtual void Fill(const JobRect& rect, uint32_t colour) = 0;
    // A grid-colour line at y and a dark grey line at y + 1, width pixels long.
    virtual void Edge(int32_t y, int32_t width) = 0;
    // The off-screen row strip: rows are drawn into it (BeginRow) and copied to the
    // device at their place (CopyRow). False when it cannot be made.
    virtual bool BeginRowStrip(int32_t width, int32_t height) { (void)width; (void)height; return false; }
    virtual void BeginRow(int32_t y) { (void)y; }
    virtual void CopyRow(int32_t y) { (void)y; }
    virtual void EndRowStrip() {}

protected:
    ~JobPainter() {}
};

// A painter that draws nothing and measures every text as empty: cells still take
// their columns and paint positions without a device.
JobPainter* JobNullPainter();

// Program-wide painting state (user-interface thread only).
struct JobPaintState {
    double columnScale = 1.0;          // at least 1.0, set by the pane's layout
    uint32_t rowBackground = 0xC0C0C0;
    uint32_t rowHighlight = 0xCFFFC0;  // selected row background
    uint32_t rowText = 0x646464;
    uint32_t highlightText = 0x202020;
    JobSize textExtent = {0, 0};       // of the last text a cell measured
};
JobPaintState& JobPaint();

// A value times the column scale, truncated toward zero.
int32_t JobScaled(int32_t value);
// The number column: 36 x scale.
int32_t JobNumberColumnWidth();
// The row text colour of a header: each channel divided by 4.
uint32_t JobHeaderTextColour(uint32_t colour);
// The colours a cell that sets them uses (highlight non-zero: the highlighted ones;
// on a header line the unhighlighted text colour is divided by 4).
void JobCellColours(const CJobCell* cell, int highlight, uint32_t* text, uint32_t* background);

// The sequencer bitmap table: one monochrome bitmap per variant code.
enum { kJobSequencerSlots = 160 };
extern void* SequencerBitmaps[kJobSequencerSlots];
// The bitmap resource of a slot, 0 for an empty slot (and outside 0-159).
int JobSequencerBitmapResource(int slot);
// The bitmap at a code; null for an empty slot and for a code outside the table.
void* JobSequencerBitmap(int code);

// Shortens text in place until it measures narrower than width (the last extent is
// kept in the painting state); a text that exactly fills the width loses its last
// character.
void FitTextToWidth(char* text, JobPainter* painter, int32_t width);
// value with digits significant digits, "0" appended when it ends with ".".
void FormatDoubleText(double value, int digits, char* buffer);

// The column separator of a cell at x (a header's two columns at x, a content
// line's three from x - 1).
void DrawCellSeparator(const CJobCell* cell, JobPainter* painter, int32_t x, int32_t y, int32_t height);

// Released when any event is destroyed: the row painting's off-screen strips
// (set by the sequencer; nothing without it).
extern void (*JobReleaseRowStrips)();

// The kind of an effect cell's value; -1 for none.
// A variant code moved into the band of an effect kind (codes of other kinds kept).
int JobNormaliseVariant(int kind, int value);
// What a storage cell shows: the icon set (0 ON1, 1 ON2), its location (-1: no
// icon) and the text colour its monochrome icon takes.
class CStorageCell;
void JobStorageAppearance(const CStorageCell* cell, int highlight, int* set, int* location, uint32_t* text);

// Which lines the host functions and the sequencer pane's clicks edit: 0 pages and
// content lines, 1 switcher lines, 2 and 3 DVE lines (the pane takes clicks at 0).
extern int SequencerEditTarget;
