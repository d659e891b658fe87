// Drawing and invalidating the transformation handles through GDI.
#include "transform_handles_draw.h"

namespace {

// Strokes the shape twice so that it shows on light and dark pictures: a black band 3 pixels wide,
// then a grey line inset by one pixel, which runs along the band's middle. With left = 10 the
// black covers columns 10 to 12 and the grey column 11.
template <class Shape>
void outlined(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, Shape shape) {
    if (!dc) return;
    HPEN black = CreatePen(PS_INSIDEFRAME, 3, RGB(0, 0, 0));
    HPEN grey = CreatePen(PS_INSIDEFRAME, 1, RGB(192, 192, 192));
    // The null brush leaves the inside of the shape unpainted.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, black);
    shape(dc, left, top, right, bottom);
    SelectObject(dc, grey);
    shape(dc, left + 1, top + 1, right - 1, bottom - 1);
    // The old pen goes back first, because GDI does not delete a pen that is still selected into a
    // DC.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(black);
    DeleteObject(grey);
}

}  // namespace

void DrawOutlinedRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    outlined(dc, left, top, right, bottom, [](HDC d, int l, int t, int r, int b) { Rectangle(d, l, t, r, b); });
}

void DrawOutlinedEllipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    outlined(dc, left, top, right, bottom, [](HDC d, int l, int t, int r, int b) { Ellipse(d, l, t, r, b); });
}

void TransformHandlesDrawHandle(const TransformHandles* h, HDC dc, int32_t code, TransformHandleMap map, void* user) {
    TransformHandleRect box;
    if (!dc || !TransformHandlesGetBox(&box, h, code, map, user)) return;
    if (h->shape == 1)
        DrawOutlinedEllipse(dc, box.left, box.top, box.right, box.bottom);
    else
        DrawOutlinedRect(dc, box.left, box.top, box.right, box.bottom);
}

void TransformHandlesDraw(const TransformHandles* h, HDC dc, TransformHandleMap map, void* user) {
    if (!h || !dc) return;
    // The order matters where handles overlap: a later one paints over an earlier one.
    for (int32_t code : kTransformHandleDrawOrder) TransformHandlesDrawHandle(h, dc, code, map, user);
}

void TransformHandlesInvalidate(const TransformHandles* h, HWND window, TransformHandleMap map, void* user) {
    if (!h || !window) return;
    TransformHandleRect boxes[8];
    TransformHandlesGetBoxes(h, boxes, map, user);
    for (const TransformHandleRect& b : boxes) {
        const RECT r{b.left, b.top, b.right, b.bottom};
        // FALSE leaves the background unerased. The right and bottom edges are exclusive here as
        // in Rectangle, so the same box fits both.
        InvalidateRect(window, &r, FALSE);
    }
}
