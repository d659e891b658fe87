/*
 * Draws outlines, lines and a crosshair by inverting the pixels beneath, so the same call made
 * twice leaves the picture as it was. Each drawing function checks its arguments and then holds an
 * Inverting object, whose destructor restores brush and drawing mode on return. CrosshairStrips
 * draws nothing and only works out areas to repaint.
 */
#include "paint_feedback.h"

#include <vector>

namespace {

// Inverting pen and no fill for one drawing, restored afterwards.
struct Inverting {
    HDC dc;
    int oldRop;
    HGDIOBJ oldBrush;
    explicit Inverting(HDC d) : dc(d), oldRop(SetROP2(d, R2_NOT)), oldBrush(SelectObject(d, GetStockObject(NULL_BRUSH))) {}
    ~Inverting() {
        SelectObject(dc, oldBrush);
        SetROP2(dc, oldRop);
    }
};

}  // namespace

void InvertRectOutline(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!dc) return;
    Inverting on(dc);
    // GDI leaves out the right and bottom edges, so the + 1 puts the outline on right and bottom
    // themselves.
    Rectangle(dc, left, top, right + 1, bottom + 1);
}

void InvertEllipseOutline(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!dc) return;
    Inverting on(dc);
    Ellipse(dc, left, top, right + 1, bottom + 1);
}

void InvertLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!dc) return;
    Inverting on(dc);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void InvertPolyline(HDC dc, const POINT* points, int32_t count, bool closed) {
    if (!dc || !points || count < 2) return;
    // Copied so that the closing point can be added without touching the caller's array.
    std::vector<POINT> line(points, points + count);
    if (closed) line.push_back(points[0]);
    Inverting on(dc);
    Polyline(dc, line.data(), int(line.size()));
}

void InvertCrosshair(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!dc) return;
    Inverting on(dc);
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, height - 2);
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, width - 2, y);
}

void CrosshairStrips(int32_t x, int32_t y, int32_t width, int32_t height, RECT* across, RECT* down) {
    if (across) *across = RECT{0, y - 1, width, y + 1};
    if (down) *down = RECT{x - 1, 0, x + 1, height};
}
