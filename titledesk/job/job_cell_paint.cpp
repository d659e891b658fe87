// How each cell kind paints itself in its row: the left- and right-packed
// procedures, and per kind its skip, colours, text or icon and text position.
#include <stdio.h>
#include <string.h>
#include "job/job_action.h"
#include "job/job_effects.h"
#include "job/job_event.h"
#include "job/job_paint.h"

namespace {

// The painter of one cell paint: the given one, else the pane's for the paint,
// else one that draws nothing.
class CellPainter {
public:
    // The pane is remembered only when the painter came from its AcquirePainter, so the destructor
    // gives back just what was acquired here. A painter passed in stays the caller's, and with
    // neither one the null painter lets cells paint without null checks.
    CellPainter(JobPainter* dc, JobPane* pane) : m_p(dc)
    {
        if (!m_p && pane && (m_p = pane->AcquirePainter()) != nullptr)
            m_pane = pane;
        if (!m_p)
            m_p = JobNullPainter();
        m_oldPen = m_p->SelectPen(kJobPenBlack);
    }
    ~CellPainter()
    {
        if (m_oldPen >= 0)
            m_p->SelectPen(m_oldPen);
        if (m_pane)
            m_pane->ReleasePainter(m_p);
    }
    JobPainter* operator->() const { return m_p; }
    operator JobPainter*() const { return m_p; }

private:
    JobPainter* m_p;
    JobPane* m_pane = nullptr;
    int m_oldPen;
};

// Texts are built in a zeroed buffer of this size.
typedef char CellText[261];

void SetCellColours(JobPainter* p, const CJobCell* c, int highlight)
{
    uint32_t text, back;
    JobCellColours(c, highlight, &text, &back);
    p->SetTextColour(text);
    p->SetBackColour(back);
}

void DrawTextAt(JobPainter* p, const char* text, int32_t x, int32_t y)
{
    p->Text(x, y, text, int32_t(strlen(text)));
}

// A text fitted to width, drawn at x and centred on the cell's height.
void FittedText(JobPainter* p, char* text, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // No measuring is done here: the centring below reads the extent in JobPaint().textExtent, so
    // the text has to be fitted before that line. With a height of 20 and a text height of 14 the
    // text starts at y + 1 + 3.
    FitTextToWidth(text, p, width);
    DrawTextAt(p, text, x, y + 1 + (height - JobPaint().textExtent.cy) / 2);
}

// Measures a text and keeps its extent as the last one.
JobSize MeasureText(JobPainter* p, const char* text)
{
    return JobPaint().textExtent = p->Measure(text, int32_t(strlen(text)));
}

struct LeftStyle {
    bool setsColours = false;
    int32_t markOffset = 0;    // the highlight mark's x relative to the cell's
    int32_t advance = 2;       // x += width + advance
    bool closingLine = false;  // a line in the current pen instead of the closing separator
};

// The left-packed procedure around a kind's content.
template <class Content>
int PaintLeft(CJobCell* c, JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight,
              const LeftStyle& style, Content content)
{
    CellPainter p(dc, pane);
    if (style.setsColours)
        SetCellColours(p, c, highlight);
    DrawCellSeparator(c, p, *x, *y, kJobRowHeight);
    if (highlight == 1) {
        int32_t mx = *x + style.markOffset;
        c->DrawHighlightMark(&mx, y, p);
    }
    content(static_cast<JobPainter*>(p), *x, *y);
    // Stored before *x moves on, so the head holds the cell's own left edge, narrowed to 16 bits.
    // The width is read after the content has run: with x 10, width 40 and advance 2 the next cell
    // starts at 52.
    c->m_head.paintX = int16_t(*x);
    c->m_head.paintY = int16_t(*y);
    *x += c->m_width + style.advance;
    if (style.closingLine)
        p->Line(*x, *y, *x, *y + kJobRowHeight);
    else
        DrawCellSeparator(c, p, *x, *y, kJobRowHeight);
    return 1;
}

// Where a right-packed cell draws its separators: at its own left column, there and on the row's
// last pixel as well, or at the left-packed position *x instead of at its own column.
enum RightSeparator { kSeparatorAtColumn, kSeparatorAtEdgeAndColumn, kSeparatorAtLeftEnd };

// The right-packed procedure: the cell takes its column from the row's right edge.
template <class Colours, class Content>
int PaintRight(CJobCell* c, JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row,
               int32_t extra, RightSeparator separator, Colours colours, Content content)
{
    int32_t x0 = row->right - c->m_width - extra;
    // Left- and right-packed cells must not overlap: a column that would begin left of *x is not
    // painted, and row->right stays as it was for the next cell. With right 600, width 30 and
    // extra 1 the column is 569, so an *x of 570 skips it.
    if (x0 < *x)
        return 0;
    CellPainter p(dc, pane);
    colours(static_cast<JobPainter*>(p));
    if (separator == kSeparatorAtEdgeAndColumn)
        DrawCellSeparator(c, p, row->right - 1, *y, kJobRowHeight);
    if (separator != kSeparatorAtLeftEnd)
        DrawCellSeparator(c, p, x0, *y, kJobRowHeight);
    if (highlight == 1) {
        int32_t mx = x0;
        c->DrawHighlightMark(&mx, y, p);
    }
    content(static_cast<JobPainter*>(p), x0, *y);
    c->m_head.paintX = int16_t(x0);
    c->m_head.paintY = int16_t(*y);
    // The extra is left out here, so it shifts a cell without adding up: two cells of width 30 and
    // extra 1 in a row ending at 600 get the columns 569 and 539.
    row->right -= c->m_width;
    if (separator == kSeparatorAtLeftEnd)
        DrawCellSeparator(c, p, *x, *y, kJobRowHeight);
    return 1;
}

void NoColours(JobPainter*) {}

// Stretching label and comment columns: the extra room of a pane wider than its
// nominal width goes to them.
int32_t StretchedTextWidth(const CJobCell* c, JobPane* pane, const JobRect* row, int32_t fixed, int32_t base,
                           int32_t adjust)
{
    int32_t w = c->m_nominalWidth <= 120 ? JobScaled(c->m_nominalWidth) : JobScaled(72) + JobScaled(120) + 2;
    if (JobPaint().columnScale > 1.0) {
        int32_t offset = pane ? pane->RightColumnOffset() : 0;
        // Example with the label's numbers, fixed 228, base 466 and adjust -9: if JobScaled(228)
        // gives 285, a right edge of 900 and offset 0 leave 900 - 285 - 466 - 9 = 140 to add.
        int32_t extra = row->right - JobScaled(fixed) - (offset + base) + adjust;
        // Only room is added: a pane narrower than the fixed columns keeps the column.
        if (extra > 0)
            w += extra;
    }
    return w;
}

}  // namespace

// Moves a variant number into the range its effect kind uses, so a number carried over from
// another kind is shifted to fit. Kinds without a case keep the value.
int JobNormaliseVariant(int kind, int value)
{
    switch (kind) {
    case kEffectCut: case kEffectCrossFade:
        // 5 becomes 101; a value from 96 up is already in range and stays.
        return value < 96 ? value + 96 : value;
    case kEffectWipe: case kEffectTile: case kEffectLouvre: case kEffectPush:
        return value >= 96 ? value - 96 : value;
    case kEffectDve: case kEffectSwitcher: case kEffectExternalDve:
        // Values from 32 to 63 lose 32 before 64 is added, so 40 and 8 both become 72.
        if (value < 64)
            return (value >= 32 ? value % 32 : value) + 64;
        return value;
    case kEffectReveal:
        return value < 128 ? value + 128 : value;
    default:
        return value;
    }
}


// Centres the bitmap in the cell less 2 pixels on each side; a larger bitmap is cropped evenly
// instead, by starting inside it. In a cell 34 wide 30 are free: a bitmap 20 wide goes 7 in, one
// 40 wide is drawn from its column 5, 30 wide and 2 in.
void CJobCell::DrawCentredBitmap(JobPainter* dc, void* bitmap, int32_t x, int32_t y)
{
    if (!bitmap)
        return;
    const int32_t aw = m_width - 4, ah = m_height - 4;
    int32_t sx = 0, sy = 0, dx = 0, dy = 0, w = aw, h = ah;
    JobSize size;
    if (dc->BitmapSize(bitmap, &size)) {
        if (size.cx < aw)
            dx = (aw - size.cx) / 2;
        else
            sx = (size.cx - aw) / 2;
        if (size.cy < ah)
            dy = (ah - size.cy) / 2;
        else
            sy = (size.cy - ah) / 2;
        dx += 2;
        dy += 2;
        // Never more than the bitmap holds.
        if (size.cx < w)
            w = size.cx;
        if (size.cy < h)
            h = size.cy;
    }
    if (w > 0 && h > 0)
        dc->Bitmap(bitmap, sx, sy, w, h, x + dx, y + dy);
}

// ---------------------------------------------------------------- left-packed kinds

namespace {
// A cell that paints the name of its value (a value without a name becomes 0).
int PaintNamedValue(CValueCell* c, JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight,
                    const char* const* names, int count, int32_t textOffset)
{
    // The correction is written to the cell, not just used for this paint, and keeps the names[]
    // index below in range. The count must not exceed the table's length.
    if (c->m_value < 0 || c->m_value >= count)
        c->m_value = 0;
    return PaintLeft(c, dc, pane, x, y, highlight, LeftStyle(), [&](JobPainter* p, int32_t cx, int32_t cy) {
        CellText text = {};
        snprintf(text, sizeof text, "%s", names[c->m_value]);
        FittedText(p, text, cx + textOffset, cy, c->m_width, c->m_height);
    });
}
}  // namespace

int CEffectCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect*)
{
    // Taken from the nominal width at each paint, so scaling does not build on an already scaled
    // width.
    m_width = JobScaled(m_nominalWidth);
    return PaintNamedValue(this, dc, pane, x, y, highlight, kJobEffectNames, 10, 3);
}

int CVariantCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect*)
{
    LeftStyle style;
    style.advance = 1;
    // Without an effect cell, or without a line, the separators and mark are still painted but the
    // value is neither adjusted nor drawn.
    CJobCell* effect = m_line ? m_line->FindCell(2) : nullptr;
    return PaintLeft(this, dc, pane, x, y, highlight, style, [&](JobPainter* p, int32_t cx, int32_t cy) {
        if (!effect)
            return;
        int kind = JobEffectKindOfLine(m_line);
        // Painting changes the cell: the adjusted variant is stored, also for the kinds that
        // return just below without an icon.
        m_value = JobNormaliseVariant(kind, m_value);
        if (kind == kEffectRoll || kind == kEffectCrawl || kind == kEffectReveal || kind == kEffectCgEffect ||
            kind == kEffectAnimation)
            return;
        DrawCentredBitmap(p, JobSequencerBitmap(m_value), cx, cy);
    });
}

int CFramesCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect*)
{
    // Without a bar the cell takes no room: *x stays put and the next cell moves up.
    if (!m_bar)
        return 0;
    const void* page = m_line ? m_line->PageForEngine() : nullptr;
    const int type = page ? Job().PageEventType(page) : 0;
    return PaintLeft(this, dc, pane, x, y, highlight, LeftStyle(), [&](JobPainter* p, int32_t cx, int32_t cy) {
        CellText text = {};
        if (m_speedMode) {
            FormatDoubleText(m_speed, 4, text);
        } else if (type == 4 || type == 10) {
            // A zero step or frame count takes the other's value, in the cell itself. Frames 30
            // with step 0 then reads "Fr 30 x 1", frames 30 with step 10 "Fr 10 x 3"; if both are
            // 0, the divisor 1 below avoids a division by zero.
            if (m_step == 0)
                m_step = m_frames;
            if (m_frames == 0)
                m_frames = m_step;
            snprintf(text, sizeof text, "Fr %ld x %ld", long(m_step < 2 ? m_frames : m_step),
                     long(m_frames / (m_step ? m_step : 1)));
        } else {
            snprintf(text, sizeof text, "Fr %ld", long(m_frames));
        }
        FittedText(p, text, cx + 3, cy, m_width, m_height);
    });
}

int CSizeCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect*)
{
    return PaintLeft(this, dc, pane, x, y, highlight, LeftStyle(), [&](JobPainter* p, int32_t cx, int32_t cy) {
        CellText text = {};
        snprintf(text, sizeof text, "S %ld", long(m_value));
        JobSize ext = MeasureText(p, text);
        DrawTextAt(p, text, cx + 2, cy + 1 + (m_height - ext.cy) / 2);
    });
}

int CLabelCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row)
{
    m_width = StretchedTextWidth(this, pane, row, 228, 466, -9);
    return PaintLeft(this, dc, pane, x, y, highlight, LeftStyle(), [&](JobPainter* p, int32_t cx, int32_t cy) {
        CellText text = {};
        snprintf(text, sizeof text, "%s", m_label);
        FitTextToWidth(text, p, m_width);
        int32_t ty = cy + 1 + (m_height - JobPaint().textExtent.cy) / 2;
        // Keeps the text origin at 1 or more in both directions when the cell begins outside the
        // painter's top or left edge: a cx of -5 draws at 1, a cx of 10 at 13.
        DrawTextAt(p, text, cx + 2 < 0 ? 1 : cx + 3, ty < 1 ? 1 : ty);
    });
}

int CCommentCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row)
{
    m_width = StretchedTextWidth(this, pane, row, 156, 438, -7);
    return PaintLeft(this, dc, pane, x, y, highlight, LeftStyle(), [&](JobPainter* p, int32_t cx, int32_t cy) {
        CellText text = {};
        // The percent sign, a blank, 258 characters and the closing zero fill the 261 bytes of
        // CellText exactly, so the precision and the buffer size have to change together.
        snprintf(text, sizeof text, "%% %.258s", m_text);
        FittedText(p, text, cx + 3, cy, m_width, m_height);
    });
}

int CEventNumberCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect*)
{
    m_width = JobScaled(m_nominalWidth);
    LeftStyle style;
    style.markOffset = -1;
    const long id = long(m_event ? m_event->m_id : m_head.eventId);
    return PaintLeft(this, dc, pane, x, y, highlight, style, [&](JobPainter* p, int32_t cx, int32_t cy) {
        CellText text = {};
        // Numbered from zero in thousands: id 1 shows 00000, id 5 shows 04000 and id 12 shows
        // 11000.
        snprintf(text, sizeof text, "%02ld000", id - 1);
        JobSize ext = MeasureText(p, text);
        DrawTextAt(p, text, cx + (m_width + 2 - ext.cx) / 2, cy + (m_height - ext.cy) / 2);
    });
}

int CCrawlSpeedCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect*)
{
    LeftStyle style;
    style.closingLine = true;
    return PaintLeft(this, dc, pane, x, y, highlight, style, [&](JobPainter* p, int32_t cx, int32_t cy) {
        CellText text = {};
        snprintf(text, sizeof text, "CS%% %04ld", long(m_value));
        FittedText(p, text, cx + 3, cy, m_width, m_height);
    });
}

int CWaitCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row)
{
    // row->right shrinks with each right-packed cell painted, so this check keeps the cell clear
    // of any already placed there. From x 500 a width of 60 does not fit before 550.
    if (*x + m_width > row->right || !m_bar)
        return 0;
    LeftStyle style;
    style.setsColours = true;
    return PaintLeft(this, dc, pane, x, y, highlight, style, [&](JobPainter* p, int32_t cx, int32_t cy) {
        // Overrides the text colour PaintLeft has just set; without setsColours a red left by a
        // negative value could carry over to the next paint.
        if (m_value < 0)
            p->SetTextColour(kJobColourRed);
        CellText text = {};
        snprintf(text, sizeof text, "W %ld", long(m_value));
        FittedText(p, text, cx + 3, cy, m_width, m_height);
    });
}

int CTriggerCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect*)
{
    return PaintNamedValue(this, dc, pane, x, y, highlight, kJobTriggerNames, 6, 2);
}

// ---------------------------------------------------------------- right-packed kinds

int CExpandCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row)
{
    return PaintRight(this, dc, pane, x, y, highlight, row, 1, kSeparatorAtColumn, NoColours,
                      [&](JobPainter* p, int32_t x0, int32_t cy) {
                          if (s_collapsed && s_expanded)
                              DrawCentredBitmap(p, m_value ? s_expanded : s_collapsed, x0 + 1, cy);
                      });
}

int CInsertCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row)
{
    return PaintRight(this, dc, pane, x, y, highlight, row, 1, kSeparatorAtColumn, NoColours,
                      [&](JobPainter* p, int32_t x0, int32_t cy) {
                          DrawCentredBitmap(p, s_icons[m_value == 2 ? 2 : m_value == 1 ? 1 : 0], x0 + 1, cy);
                      });
}

// Works out what CStorageCell::Draw paints: set and location index s_icons, with location -1 for
// no icon, and text is the text colour. The colour starts as the cell's normal one and changes
// just where set becomes 1.
void JobStorageAppearance(const CStorageCell* c, int highlight, int* set, int* location, uint32_t* text)
{
    uint32_t back;
    JobCellColours(c, highlight, text, &back);
    const int loc = c->m_value;
    // Locations that name no icon (a job file may hold any word) paint none.
    *location = loc >= 0 && loc <= 2 ? loc : -1;
    const CJobAction* line = c->m_line;
    *set = 0;
    if (!Job().OnlineManagerRunning())
        return;
    if (loc == 2) {
        if (c->m_clipAvailable) {
            *set = 1;
            *text = c->m_notInStore ? 0x202020 : 0xC85E5E;
        }
        return;
    }
    if (!line)
        return;
    // The first match wins: a cue id hides a playback buffer, and that hides an on-line name.
    if (line->m_onlineCueId) {
        *set = 1;
        *text = 0x44BEF5;
    } else if (line->m_playbackBuffer) {
        *set = 1;
        *text = 0x4040DC;
    } else if (line->m_onlineState == 2 && line->m_onlineName[0]) {
        *set = 1;
        *text = 0xC85E5E;
    }
}

int CStorageCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row)
{
    int set, location;
    uint32_t text;
    JobStorageAppearance(this, highlight, &set, &location, &text);
    return PaintRight(
        this, dc, pane, x, y, highlight, row, 0, kSeparatorAtLeftEnd,
        [&](JobPainter* p) {
            // SetCellColours sets both colours, so the text colour from the appearance has to
            // follow it.
            SetCellColours(p, this, highlight);
            p->SetTextColour(text);
        },
        [&](JobPainter* p, int32_t x0, int32_t cy) {
            if (location >= 0)
                DrawCentredBitmap(p, s_icons[set][location], x0, cy);
        });
}

int CChannelCell::Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row)
{
    return PaintRight(
        this, dc, pane, x, y, highlight, row, 0, kSeparatorAtEdgeAndColumn,
        [](JobPainter* p) {
            p->SetTextColour(kJobColourYellow);
            p->SetBackColour(kJobChannelBackground);
        },
        [&](JobPainter* p, int32_t x0, int32_t cy) {
            const int32_t textHeight = MeasureText(p, "123").cy;
            const int32_t box = (m_width - 2) / 3;
            for (int i = 0; i < 3; ++i) {
                // Bits 0 to 2 stand for the numbers 1 to 3, and a value of 0 shows as 1: 5 draws 1
                // and 3.
                bool on = (m_value & (1 << i)) != 0 || (i == 0 && m_value == 0);
                if (!on)
                    continue;
                const int32_t bx = x0 + 2 + i * box;
                p->Fill(JobRect{bx, cy + 1, bx + box, cy + 1 + m_height}, kJobChannelBackground);
                char number[24];
                snprintf(number, sizeof number, "%1ld", long(i + 1));
                DrawTextAt(p, number, bx + 2, cy + 1 + (m_height - textHeight) / 2);
            }
        });
}
