/*
 * Draws the job model's cells and rows through GDI. A painter wraps one device context and sends
 * its drawing to m_target, which is that context or, between BeginRowStrip and EndRowStrip, an
 * off-screen bitmap copied over row by row. Pens, brushes and strip bitmaps sit in one shared
 * structure that outlives the painters, while the memory contexts that show those bitmaps belong
 * to the painter. GDI will not delete a bitmap that is still selected, so a strip leaves its
 * context before it is remade.
 */
#include "sequencer/seq_paint.h"
#include <string.h>
#include "jobfile/online_names.h"
#include "tundra32.h"

namespace {

// Shared GDI objects of the painting, made on first use and kept.
struct SharedGdi {
    HPEN pens[kJobPenCount] = {};
    HBITMAP separators[2] = {};  // a header's two columns, a content line's three
    int32_t separatorHeight[2] = {};
    HBITMAP edge = nullptr;      // the number box's edge, two pixels high
    int32_t edgeWidth = 0;
    HBITMAP rowStrip = nullptr;  // the off-screen row bitmap
    int32_t rowStripWidth = 0, rowStripHeight = 0;
    HBRUSH channelBrush = nullptr;
    HBRUSH rowBrushes[2] = {};   // normal, selected
    uint32_t rowBrushColours[2] = {};
};

// SharedGdi has no destructor, so its handles last until one of the release functions below
// deletes them.
SharedGdi& Gdi()
{
    static SharedGdi gdi;
    return gdi;
}

// Nulling the handle is what makes the next user create the object again.
template <class T>
void DeleteHandle(T& h)
{
    if (h)
        DeleteObject(h);
    h = nullptr;
}

// The index is not checked here; it must lie in 0 to kJobPenCount - 1, which SelectPen tests
// before it calls.
HPEN Pen(int pen)
{
    SharedGdi& g = Gdi();
    if (!g.pens[pen])
        g.pens[pen] = CreatePen(PS_SOLID, 1, kJobPenColours[pen]);
    return g.pens[pen];
}

// LineTo leaves out its end point, so each column covers exactly height pixels: y = 10 with height
// 3 paints rows 10, 11 and 12. The old pen goes back at the end, so m_pen still describes what the
// painter has selected.
void DrawColumns(HDC dc, const int* columns, int count, int32_t x, int32_t y, int32_t height)
{
    HGDIOBJ old = GetCurrentObject(dc, OBJ_PEN);
    for (int i = 0; i < count; ++i) {
        SelectObject(dc, Pen(columns[i]));
        MoveToEx(dc, x + i, y, nullptr);
        LineTo(dc, x + i, y + height);
    }
    SelectObject(dc, old);
}

// A bitmap of width x height compatible with dc, drawn by paint through a temporary
// memory context; null when it cannot be made.
template <class Paint>
HBITMAP MakeStrip(HDC dc, int32_t width, int32_t height, Paint paint)
{
    // The bitmap is made from dc and not from the new memory context, which starts with a
    // monochrome bitmap and would give a monochrome strip.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    if (!bitmap)
        return nullptr;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) {
        DeleteObject(bitmap);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(mem, bitmap);
    paint(mem);
    // A bitmap can be selected into only one context at a time, so it must leave this one before
    // the caller can use it in its own.
    SelectObject(mem, old);
    DeleteDC(mem);
    return bitmap;
}

// The sizes are cleared with the handles, so the next BeginRowStrip or Edge makes its bitmap
// again. The separator strips stay.
void ReleaseRowStrips()
{
    SharedGdi& g = Gdi();
    DeleteHandle(g.rowStrip);
    DeleteHandle(g.edge);
    g.rowStripWidth = g.rowStripHeight = g.edgeWidth = 0;
}

// The object exists for its constructor, which puts ReleaseRowStrips behind the
// JobReleaseRowStrips hook during static initialisation.
struct InstallRelease {
    InstallRelease() { JobReleaseRowStrips = ReleaseRowStrips; }
} s_installRelease;

}  // namespace

// The context's own colours become the starting m_text and m_back, so UseTarget has valid values
// to carry over even if no colour is set first.
SequencerGdiPainter::SequencerGdiPainter(HDC dc) : m_dc(dc), m_target(dc)
{
    m_oldPen = GetCurrentObject(dc, OBJ_PEN);
    m_oldBkMode = SetBkMode(dc, OPAQUE);
    m_oldText = GetTextColor(dc);
    m_oldBack = GetBkColor(dc);
    m_text = m_oldText;
    m_back = m_oldBack;
}

// EndRowStrip has to run first: it writes the painter's current colours to m_dc, and the saved
// ones must be restored after that.
SequencerGdiPainter::~SequencerGdiPainter()
{
    EndRowStrip();
    SelectObject(m_dc, m_oldPen);
    SetBkMode(m_dc, m_oldBkMode);
    SetTextColor(m_dc, m_oldText);
    SetBkColor(m_dc, m_oldBack);
    if (m_memory)
        DeleteDC(m_memory);
    for (int i = 0; i < 3; ++i)
        if (m_stripDcs[i]) {
            SelectObject(m_stripDcs[i], m_stripDcOld[i]);
            DeleteDC(m_stripDcs[i]);
        }
}

// Puts the context's original bitmap back so the shared strip can be deleted. The context itself
// stays for the next strip.
void SequencerGdiPainter::ReleaseStrip(int which)
{
    if (m_stripDcs[which] && m_stripDcBitmap[which]) {
        SelectObject(m_stripDcs[which], m_stripDcOld[which]);
        m_stripDcBitmap[which] = nullptr;
    }
}

// Slots 0 and 1 hold the separator strips and slot 2 the number box's edge. The bitmap stays
// selected between calls, so repeated copies cost no further selection.
HDC SequencerGdiPainter::StripDc(int which, HBITMAP bitmap)
{
    HDC& dc = m_stripDcs[which];
    if (!dc && !(dc = CreateCompatibleDC(m_dc)))
        return nullptr;
    if (m_stripDcBitmap[which] != bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        // Only the first selection returns the context's original bitmap; later ones return the
        // previous strip, which must not be saved in its place.
        if (!m_stripDcBitmap[which])
            m_stripDcOld[which] = old;
        m_stripDcBitmap[which] = bitmap;
    }
    return dc;
}

HDC SequencerGdiPainter::MemoryDc()
{
    if (!m_memory)
        m_memory = CreateCompatibleDC(m_dc);
    return m_memory;
}

JobSize SequencerGdiPainter::Measure(const char* text, int32_t length)
{
    SIZE s = {0, 0};
    if (!GetTextExtentPoint32A(m_target, text, length, &s))
        s.cx = s.cy = 0;
    return {s.cx, s.cy};
}

// The colour is also kept in m_text, because a change of target has to set it again on the other
// context.
void SequencerGdiPainter::SetTextColour(uint32_t colour)
{
    m_text = colour;
    SetTextColor(m_target, colour);
}

void SequencerGdiPainter::SetBackColour(uint32_t colour)
{
    m_back = colour;
    SetBkColor(m_target, colour);
}

void SequencerGdiPainter::Text(int32_t x, int32_t y, const char* text, int32_t length)
{
    ExtTextOutA(m_target, x, y, 0, nullptr, text, UINT(length), nullptr);
}

// Returns the previous index so a caller can put it back. An index out of range, including the
// initial -1, selects nothing and leaves m_pen as it was.
int SequencerGdiPainter::SelectPen(int pen)
{
    int old = m_pen;
    if (pen >= 0 && pen < kJobPenCount) {
        SelectObject(m_target, Pen(pen));
        m_pen = pen;
    }
    return old;
}

void SequencerGdiPainter::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    MoveToEx(m_target, x0, y0, nullptr);
    LineTo(m_target, x1, y1);
}

// The strip is cached by column count and height, not by the pens in columns, so a given count
// must come with the same pens each time.
void SequencerGdiPainter::Separator(const int* columns, int count, int32_t x, int32_t y, int32_t height)
{
    SharedGdi& g = Gdi();
    const int k = count == 2 ? 0 : 1;
    // A taller strip also serves shorter lines: one made 40 high is copied for a height of 18 by
    // taking its top 18 rows. Only a greater height forces a new one.
    if (!g.separators[k] || g.separatorHeight[k] < height) {
        ReleaseStrip(k);
        DeleteHandle(g.separators[k]);
        g.separators[k] = MakeStrip(m_target, count, height,
                                    [&](HDC mem) { DrawColumns(mem, columns, count, 0, 0, height); });
        g.separatorHeight[k] = g.separators[k] ? height : 0;
    }
    HDC mem = g.separators[k] ? StripDc(k, g.separators[k]) : nullptr;
    if (!mem) {
        // Without a strip the columns are drawn line by line.
        DrawColumns(m_target, columns, count, x, y, height);
        return;
    }
    BitBlt(m_target, x, y, count, height, mem, 0, 0, SRCCOPY);
}

// GetObjectA returns the size of a BITMAP only for a bitmap handle, so a null handle or another
// kind of object gives false and leaves size untouched.
bool SequencerGdiPainter::BitmapSize(void* bitmap, JobSize* size)
{
    BITMAP bm;
    if (!bitmap || GetObjectA(static_cast<HBITMAP>(bitmap), sizeof bm, &bm) != sizeof bm)
        return false;
    *size = {bm.bmWidth, bm.bmHeight};
    return true;
}

void SequencerGdiPainter::Bitmap(void* bitmap, int32_t srcX, int32_t srcY, int32_t width, int32_t height,
                                 int32_t x, int32_t y)
{
    HDC mem = MemoryDc();
    if (!mem || !bitmap)
        return;
    // Selection fails for a bad handle or a bitmap held by another context, and then nothing is
    // drawn. Deselecting right after the copy leaves the bitmap free for its owner.
    HGDIOBJ old = SelectObject(mem, static_cast<HBITMAP>(bitmap));
    if (!old)
        return;
    BitBlt(m_target, x, y, width, height, mem, srcX, srcY, SRCCOPY);
    SelectObject(mem, old);
}

// The channel brush is made on demand, but the row brushes come only from SequencerMakeRowBrushes.
// Until that has run, row colours take the general path at the end.
void SequencerGdiPainter::Fill(const JobRect& r, uint32_t colour)
{
    SharedGdi& g = Gdi();
    RECT rc = {r.left, r.top, r.right, r.bottom};
    HBRUSH brush = nullptr;
    if (colour == kJobChannelBackground) {
        if (!g.channelBrush)
            g.channelBrush = CreateSolidBrush(kJobChannelBackground);
        brush = g.channelBrush;
    } else {
        for (int i = 0; i < 2; ++i)
            if (g.rowBrushes[i] && g.rowBrushColours[i] == colour)
                brush = g.rowBrushes[i];
    }
    if (brush) {
        FillRect(m_target, &rc, brush);
        return;
    }
    // Any other colour: an opaque fill in the background colour.
    COLORREF old = SetBkColor(m_target, colour);
    // With a length of 0 no character is drawn, yet ETO_OPAQUE still fills the rectangle, so odd
    // colours need no brush of their own.
    ExtTextOutA(m_target, 0, 0, ETO_OPAQUE, &rc, "", 0, nullptr);
    SetBkColor(m_target, old);
}

// Unlike a separator, the edge is reused only for the exact width. Its upper row uses the grid pen
// and its lower row the dark pen, and the path without a strip draws the same two lines directly.
void SequencerGdiPainter::Edge(int32_t y, int32_t width)
{
    SharedGdi& g = Gdi();
    if (!g.edge || g.edgeWidth != width) {
        ReleaseStrip(2);
        DeleteHandle(g.edge);
        g.edge = MakeStrip(m_target, width, 2, [&](HDC mem) {
            HGDIOBJ old = SelectObject(mem, Pen(kJobPenGrid));
            MoveToEx(mem, 0, 0, nullptr);
            LineTo(mem, width, 0);
            SelectObject(mem, Pen(kJobPenDark));
            MoveToEx(mem, 0, 1, nullptr);
            LineTo(mem, width, 1);
            SelectObject(mem, old);
        });
        g.edgeWidth = g.edge ? width : 0;
    }
    HDC mem = g.edge ? StripDc(2, g.edge) : nullptr;
    if (!mem) {
        HGDIOBJ old = SelectObject(m_target, Pen(kJobPenGrid));
        MoveToEx(m_target, 0, y, nullptr);
        LineTo(m_target, width, y);
        SelectObject(m_target, Pen(kJobPenDark));
        MoveToEx(m_target, 0, y + 1, nullptr);
        LineTo(m_target, width, y + 1);
        SelectObject(m_target, old);
        return;
    }
    BitBlt(m_target, 0, y, width, 2, mem, 0, 0, SRCCOPY);
}

// A new memory context starts with default font, colours and pen, so the painter's state is
// applied to it. The font has to be read from the old target before m_target changes.
void SequencerGdiPainter::UseTarget(HDC target)
{
    HGDIOBJ font = GetCurrentObject(m_target, OBJ_FONT);
    m_target = target;
    SelectObject(target, font);
    SetBkMode(target, OPAQUE);
    SetTextColor(target, m_text);
    SetBkColor(target, m_back);
    if (m_pen >= 0)
        SelectObject(target, Pen(m_pen));
}

// On false the target stays the device context, and BeginRow and CopyRow do nothing, so the same
// painting calls draw straight to it. A successful call needs EndRowStrip before the next one.
bool SequencerGdiPainter::BeginRowStrip(int32_t width, int32_t height)
{
    SharedGdi& g = Gdi();
    if (width <= 0 || height <= 0)
        return false;
    if (!g.rowStrip || g.rowStripWidth != width || g.rowStripHeight != height) {
        DeleteHandle(g.rowStrip);
        g.rowStrip = CreateCompatibleBitmap(m_dc, width, height);
        g.rowStripWidth = g.rowStrip ? width : 0;
        g.rowStripHeight = g.rowStrip ? height : 0;
    }
    if (!g.rowStrip || !(m_strip = CreateCompatibleDC(m_dc)))
        return false;
    m_stripOld = SelectObject(m_strip, g.rowStrip);
    m_stripWidth = width;
    m_stripHeight = height;
    UseTarget(m_strip);
    return true;
}

void SequencerGdiPainter::BeginRow(int32_t y)
{
    // The strip holds the row with a pixel above and below it.
    if (m_strip)
        SetViewportOrgEx(m_strip, 0, -(y - 1), nullptr);
}

// The source position is logical as well, so y must be the value last given to BeginRow; its
// origin then maps y - 1 to the top of the bitmap.
void SequencerGdiPainter::CopyRow(int32_t y)
{
    if (m_strip)
        BitBlt(m_dc, 0, y - 1, m_stripWidth, m_stripHeight, m_strip, 0, y - 1, SRCCOPY);
}

void SequencerGdiPainter::EndRowStrip()
{
    if (!m_strip)
        return;
    // The font may have changed while the strip was the target, so the current one is carried back
    // to m_dc. The stock font replaces it in the strip, so the real font is not held there when
    // the context is deleted.
    HGDIOBJ font = GetCurrentObject(m_strip, OBJ_FONT);
    SelectObject(m_strip, m_stripOld);
    SelectObject(m_strip, GetStockObject(SYSTEM_FONT));
    DeleteDC(m_strip);
    m_strip = nullptr;
    m_target = m_dc;
    SelectObject(m_dc, font);
    SetTextColor(m_dc, m_text);
    SetBkColor(m_dc, m_back);
}

// A brush is remade only when its colour in the painting state has changed, so repeated calls are
// cheap.
void SequencerMakeRowBrushes()
{
    SharedGdi& g = Gdi();
    const JobPaintState& s = JobPaint();
    const uint32_t colours[2] = {s.rowBackground, s.rowHighlight};
    for (int i = 0; i < 2; ++i) {
        if (g.rowBrushes[i] && g.rowBrushColours[i] == colours[i])
            continue;
        DeleteHandle(g.rowBrushes[i]);
        g.rowBrushes[i] = CreateSolidBrush(colours[i]);
        g.rowBrushColours[i] = colours[i];
    }
}

// Pen makes a deleted pen again on its next use. A pen still selected by a live painter cannot be
// deleted, so this belongs after the painters are gone.
void SequencerFreeRowBrushesAndPens()
{
    SharedGdi& g = Gdi();
    for (HBRUSH& b : g.rowBrushes)
        DeleteHandle(b);
    for (HPEN& p : g.pens)
        DeleteHandle(p);
}

void LoadEventTypeBitmaps(HINSTANCE module)
{
    if (!module)
        module = GetModuleHandleA(nullptr);
    for (int slot = 0; slot < kJobSequencerSlots; ++slot) {
        const int id = JobSequencerBitmapResource(slot);
        if (!id)
            continue;
        // Deleting the earlier bitmap lets the table be loaded again without leaking. A failed
        // load leaves the slot null.
        if (SequencerBitmaps[slot])
            DeleteObject(static_cast<HBITMAP>(SequencerBitmaps[slot]));
        SequencerBitmaps[slot] = LoadBitmapA(module, MAKEINTRESOURCEA(id));
    }
}

// The row brushes and pens are not touched here; SequencerFreeRowBrushesAndPens deletes those.
void FreeEventTypeBitmaps()
{
    for (void*& slot : SequencerBitmaps) {
        if (slot)
            DeleteObject(static_cast<HBITMAP>(slot));
        slot = nullptr;
    }
    SharedGdi& g = Gdi();
    ReleaseRowStrips();
    for (HBITMAP& b : g.separators)
        DeleteHandle(b);
    g.separatorHeight[0] = g.separatorHeight[1] = 0;
    DeleteHandle(g.channelBrush);
}

const char* LoadResString(UINT id)
{
    static char buffer[520];
    // Clearing first means a load that writes nothing yields an empty string, not the previous
    // text. ShowResMessage uses the same buffer, so it also overwrites an earlier result.
    memset(buffer, 0, sizeof buffer);
    TundraLoadString(nullptr, id, buffer, sizeof buffer);
    return buffer;
}

int ShowResMessage(HWND owner, UINT id, int)
{
    return TundraMessageBox(owner, 0, 0, JobSettings().productTitle, LoadResString(id));
}
