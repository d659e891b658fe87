// The sequencer's painting over GDI: the painter of the job model's cells and rows
// on a device context, the shared pens, strips and brushes it keeps, the sequencer
// bitmap table's loading, and the string and message helpers of the program.
#pragma once
#include <windows.h>
#include "job/job_paint.h"

class SequencerGdiPainter : public JobPainter {
public:
    explicit SequencerGdiPainter(HDC dc);
    virtual ~SequencerGdiPainter();
    // Where drawing goes now: the device context, or the off-screen row strip.
    HDC Target() const { return m_target; }

    JobSize Measure(const char* text, int32_t length) override;
    void SetTextColour(uint32_t colour) override;
    void SetBackColour(uint32_t colour) override;
    uint32_t TextColour() override { return m_text; }
    uint32_t BackColour() override { return m_back; }
    void Text(int32_t x, int32_t y, const char* text, int32_t length) override;
    int SelectPen(int pen) override;
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    void Separator(const int* columns, int count, int32_t x, int32_t y, int32_t height) override;
    bool BitmapSize(void* bitmap, JobSize* size) override;
    void Bitmap(void* bitmap, int32_t srcX, int32_t srcY, int32_t width, int32_t height, int32_t x,
                int32_t y) override;
    void Fill(const JobRect& rect, uint32_t colour) override;
    void Edge(int32_t y, int32_t width) override;
    bool BeginRowStrip(int32_t width, int32_t height) override;
    void BeginRow(int32_t y) override;
    void CopyRow(int32_t y) override;
    void EndRowStrip() override;

private:
    void UseTarget(HDC target);
    HDC MemoryDc();

    HDC m_dc;
    HDC m_target;
    HDC m_memory = nullptr;     // for bitmap copies, made on first use
    // The separator strips and the number box edge, each kept selected in a context
    // of its own for the painter's life.
    HDC m_stripDcs[3] = {};
    HGDIOBJ m_stripDcOld[3] = {};
    HBITMAP m_stripDcBitmap[3] = {};
    HDC StripDc(int which, HBITMAP bitmap);
    void ReleaseStrip(int which);
    HDC m_strip = nullptr;      // the off-screen row strip's context
    HGDIOBJ m_stripOld = nullptr;
    int32_t m_stripWidth = 0, m_stripHeight = 0;
    uint32_t m_text = 0, m_back = 0xFFFFFF;
    int m_pen = -1;
    HGDIOBJ m_oldPen;
    int m_oldBkMode;
    COLORREF m_oldText, m_oldBack;
};

// The brushes of the two row backgrounds (normal and selected), made from the
// painting state's colours when the pane first paints.
void SequencerMakeRowBrushes();
// Deletes the row brushes and the pens (the pane's destruction).
void SequencerFreeRowBrushesAndPens();

// The sequencer bitmap table: every slot with a resource gets a bitmap object,
// empty when the resource cannot be loaded (a null module: the program itself).
void LoadEventTypeBitmaps(HINSTANCE module = nullptr);
// Deletes the table's bitmaps, the off-screen row bitmap, the separator strips and
// the channel brush.
void FreeEventTypeBitmaps();

// A string resource of the program in one shared 520-byte buffer (overwritten by
// the next call); empty when there is no such string.
const char* LoadResString(UINT id);
// The toolkit's message box with that string and the program's caption.
int ShowResMessage(HWND owner, UINT id, int captionCode);
