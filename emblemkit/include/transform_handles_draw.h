// Drawing the transformation handles into a device context, and invalidating them.
#pragma once
#include <windows.h>

#include "transform_handles.h"

// Outlines without fill: a black inside-frame outline 3 pixels wide over the
// rectangle, then a light grey one 1 pixel wide inset by 1 pixel. The device
// context's pen and brush are restored.
void DrawOutlinedRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
void DrawOutlinedEllipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// One handle (an ellipse for shape 1, else a square) over its box; all eight in drawing order.
void TransformHandlesDrawHandle(const TransformHandles* handles, HDC dc, int32_t code, TransformHandleMap map,
                                void* user);
void TransformHandlesDraw(const TransformHandles* handles, HDC dc, TransformHandleMap map, void* user);
// Invalidates each of the eight boxes in the window without erasing.
void TransformHandlesInvalidate(const TransformHandles* handles, HWND window, TransformHandleMap map, void* user);
