/*
 * Makes the choices behind the sequencer's painting, such as colours, bitmap slots, cell text and
 * separators, and leaves the drawing to whichever JobPainter is passed in. Scale, colours and the
 * last text extent live in the one JobPaintState that JobPaint returns, so a change there takes
 * effect at the next call that reads it.
 */
#include "job/job_paint.h"
#include <stdio.h>
#include <string.h>

const uint32_t kJobPenColours[kJobPenCount] = {0x808080, 0x000000, 0xC0C0C0, 0x5C5C5C, 0xEBEBEB};
const int kJobHeaderSeparator[2] = {kJobPenGrid, kJobPenWhite};
const int kJobContentSeparator[3] = {kJobPenWhite, kJobPenGrid, kJobPenDark};

void* SequencerBitmaps[kJobSequencerSlots];
void (*JobReleaseRowStrips)() = nullptr;
int SequencerEditTarget = 0;

namespace {
// Colours and pen are remembered although nothing is drawn, so code that saves a value and
// restores it later gets the right one back. The zero extent lets FitTextToWidth leave a text
// uncut for any positive width.
class NullPainter : public JobPainter {
public:
    uint32_t text = 0, back = 0;
    int pen = -1;
    JobSize Measure(const char*, int32_t) override { return {0, 0}; }
    void SetTextColour(uint32_t c) override { text = c; }
    void SetBackColour(uint32_t c) override { back = c; }
    uint32_t TextColour() override { return text; }
    uint32_t BackColour() override { return back; }
    void Text(int32_t, int32_t, const char*, int32_t) override {}
    int SelectPen(int p) override
    {
        int old = pen;
        pen = p;
        return old;
    }
    void Line(int32_t, int32_t, int32_t, int32_t) override {}
    void Separator(const int*, int, int32_t, int32_t, int32_t) override {}
    bool BitmapSize(void*, JobSize*) override { return false; }
    void Bitmap(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void Fill(const JobRect&, uint32_t) override {}
    void Edge(int32_t, int32_t) override {}
};
}  // namespace

JobPainter* JobNullPainter()
{
    static NullPainter painter;
    return &painter;
}

JobPaintState& JobPaint()
{
    static JobPaintState state;
    return state;
}

int32_t JobScaled(int32_t value)
{
    return int32_t(double(value) * JobPaint().columnScale);
}

int32_t JobNumberColumnWidth() { return JobScaled(36); }

// Each channel is isolated before its shift, so no bits run into the channel below: 0x646464 (100
// per channel) becomes 0x191919 (25).
uint32_t JobHeaderTextColour(uint32_t c)
{
    return (((c & 0xFF) >> 2) & 0xFF) | ((((c >> 8) & 0xFF) >> 2) << 8) | ((((c >> 16) & 0xFF) >> 2) << 16);
}

void JobCellColours(const CJobCell* cell, int highlight, uint32_t* text, uint32_t* background)
{
    const JobPaintState& s = JobPaint();
    *background = highlight ? s.rowHighlight : s.rowBackground;
    if (highlight)
        *text = s.highlightText;
    else
        *text = cell->m_head.lineNumber == 1 ? JobHeaderTextColour(s.rowText) : s.rowText;
}

// Slots 98-127 and 130 upward are gaps. Slot 33 gives 701, slot 65 gives 802 and slot 129 gives
// 903.
int JobSequencerBitmapResource(int slot)
{
    if (slot >= 0 && slot < 32)
        return 600 + slot;
    if (slot >= 32 && slot < 64)
        return 700 + slot - 32;
    if (slot >= 64 && slot < 96)
        return 801 + slot - 64;
    if (slot == 96 || slot == 97)
        return 900 + slot - 96;
    if (slot == 128 || slot == 129)
        return 902 + slot - 128;
    return 0;
}

void* JobSequencerBitmap(int code)
{
    // A stored variant can lie outside every band; only codes inside the table have
    // a bitmap.
    return code >= 0 && code < kJobSequencerSlots ? SequencerBitmaps[code] : nullptr;
}

void FitTextToWidth(char* text, JobPainter* painter, int32_t width)
{
    JobPaintState& s = JobPaint();
    for (;;) {
        size_t n = strlen(text);
        s.textExtent = painter->Measure(text, int32_t(n));
        if (s.textExtent.cx < width || n == 0)
            return;
        text[n - 1] = 0;
        if (n == 1)
            return;
    }
}

void FormatDoubleText(double value, int digits, char* buffer)
{
    // The general format keeps the decimal point of a whole number ("25."), and the
    // "0" behind it completes it.
    sprintf(buffer, "%.*g", digits, value);
    size_t n = strlen(buffer);
    // A point, an exponent, inf or nan needs nothing more: 25 at 6 digits prints as "25" and
    // becomes "25.0", while 1000000 prints as "1e+06" and stays.
    if (strpbrk(buffer, ".eni"))
        return;
    strcpy(buffer + n, ".0");
}

void DrawCellSeparator(const CJobCell* cell, JobPainter* painter, int32_t x, int32_t y, int32_t height)
{
    // Starting a content line one pixel further left puts its grid column at x, in line with the
    // grid column of a header.
    if (cell->m_head.lineNumber == 1)
        painter->Separator(kJobHeaderSeparator, 2, x, y, height);
    else
        painter->Separator(kJobContentSeparator, 3, x - 1, y, height);
}
