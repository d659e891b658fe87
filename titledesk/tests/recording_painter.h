// A painter that records what is drawn: texts with their colours, fills, lines,
// separators and bitmap copies. Every character measures 4 x 13 pixels.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "job/job_paint.h"

// Records one drawing call, with fields whose meaning depends on kind. RecordingPainter appends
// these to ops in call order, stamping text, lines and bitmaps with the colours or pen set at that
// moment, so a test can check both the order and the state of the drawing.
struct PaintOp {
    enum Kind { kText, kFill, kLine, kSeparator, kBitmap, kEdge, kCopyRow } kind;
    int32_t x = 0, y = 0, x2 = 0, y2 = 0;
    std::string text;
    uint32_t fg = 0, bg = 0;
    void* bitmap = nullptr;
    int pen = -1;
};

class RecordingPainter : public JobPainter {
public:
    std::vector<PaintOp> ops;
    std::map<void*, JobSize> bitmapSizes;
    uint32_t fg = 0, bg = 0;
    int pen = -1;
    bool stripAvailable = true, inStrip = false;

    // Width is 4 per character and an empty text has no height: 5 characters give 20 x 13, none
    // give 0 x 0.
    JobSize Measure(const char*, int32_t n) override { return {4 * n, n ? 13 : 0}; }
    void SetTextColour(uint32_t c) override { fg = c; }
    void SetBackColour(uint32_t c) override { bg = c; }
    uint32_t TextColour() override { return fg; }
    uint32_t BackColour() override { return bg; }
    void Text(int32_t x, int32_t y, const char* t, int32_t n) override
    {
        PaintOp op{PaintOp::kText};
        op.x = x;
        op.y = y;
        // Copies exactly n characters, so the text needs no terminator; n must not be negative,
        // since the cast would make it huge.
        op.text.assign(t, size_t(n));
        op.fg = fg;
        op.bg = bg;
        ops.push_back(op);
    }
    int SelectPen(int p) override
    {
        // Hands back the previous pen so that the caller can restore it; -1 means none was
        // selected yet.
        int old = pen;
        pen = p;
        return old;
    }
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override
    {
        PaintOp op{PaintOp::kLine};
        op.x = x0, op.y = y0, op.x2 = x1, op.y2 = y1, op.pen = pen;
        ops.push_back(op);
    }
    void Separator(const int* columns, int count, int32_t x, int32_t y, int32_t height) override
    {
        PaintOp op{PaintOp::kSeparator};
        // x2 holds x plus the number of columns, not a right edge, and pen holds the first column,
        // so columns needs at least one entry.
        op.x = x, op.y = y, op.x2 = x + count, op.y2 = y + height, op.pen = columns[0];
        ops.push_back(op);
    }
    bool BitmapSize(void* b, JobSize* size) override
    {
        // A bitmap must be registered in bitmapSizes first; for an unknown one the result is false
        // and size stays untouched.
        auto it = bitmapSizes.find(b);
        if (it == bitmapSizes.end())
            return false;
        *size = it->second;
        return true;
    }
    void Bitmap(void* b, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y) override
    {
        PaintOp op{PaintOp::kBitmap};
        // x and y are the destination, but x2 and y2 are the source's far corner: sx 10 with w 20
        // gives x2 30 wherever it is drawn.
        op.bitmap = b, op.x = x, op.y = y, op.x2 = sx + w, op.y2 = sy + h, op.fg = fg, op.bg = bg;
        ops.push_back(op);
    }
    void Fill(const JobRect& r, uint32_t colour) override
    {
        PaintOp op{PaintOp::kFill};
        // The fill colour goes into the op's bg only; the painter's own background colour stays as
        // set.
        op.x = r.left, op.y = r.top, op.x2 = r.right, op.y2 = r.bottom, op.bg = colour;
        ops.push_back(op);
    }
    void Edge(int32_t y, int32_t width) override
    {
        PaintOp op{PaintOp::kEdge};
        op.y = y, op.x2 = width;
        ops.push_back(op);
    }
    // Assigns and returns in one step: with stripAvailable false the call fails and inStrip stays
    // false.
    bool BeginRowStrip(int32_t, int32_t) override { return inStrip = stripAvailable; }
    void CopyRow(int32_t y) override
    {
        PaintOp op{PaintOp::kCopyRow};
        op.y = y;
        ops.push_back(op);
    }
    void EndRowStrip() override { inStrip = false; }

    std::vector<PaintOp> Of(PaintOp::Kind kind) const
    {
        std::vector<PaintOp> r;
        for (const PaintOp& op : ops)
            if (op.kind == kind)
                r.push_back(op);
        return r;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> r;
        for (const PaintOp& op : Of(PaintOp::kText))
            r.push_back(op.text);
        return r;
    }
    // Returns the first match in drawing order, or null. The pointer leads into ops, so a later
    // drawing call may invalidate it.
    const PaintOp* FindText(const std::string& t) const
    {
        for (const PaintOp& op : ops)
            if (op.kind == PaintOp::kText && op.text == t)
                return &op;
        return nullptr;
    }
};
