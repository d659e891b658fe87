// Page backdrops, gradient painters and the fill painter of a colour kind.
//
// Gradient painters are blocks of the page's memory pool holding a painter of
// the image library; they are released in reverse order of creation. A
// painter is also a FillPainter (row_store.h): the compositor paints its rows
// through paintRow.
#pragma once
#include <stdint.h>

#include "layout_rec.h"
#include "row_store.h"

struct WrenImage;

// Image-library colour: blue, green, red, alpha = 255 - transparency.
uint32_t ColorToCorvaneColor(const RGBX* colour);

// NULL without a pool block (nothing is asked of the library then).
FillPainter* GradientPainterCreate(LAYOUT_REC* page, WrenImage* image, const RGBX* colour0, const RGBX* colour1,
                                   const RGBX* colour2, int start, int end, int angle, int width, int height,
                                   int cycle, int kind);
void GradientPainterPaintRow(FillPainter* painter, uint32_t* row, int column, int rowIndex, int width, int flags);
void GradientPainterDestroy(LAYOUT_REC* page, FillPainter* painter);
// A two-colour gradient over the whole image at its own size; noDither
// non-zero: no dither whatever the setting says.
void ImagePaintGradientFill(LAYOUT_REC* page, WrenImage* image, const RGBX* colour0, const RGBX* colour1, int start,
                            int end, int angle, int cycle, int kind, int16_t noDither);

// Painter of a colour kind of an element (colour A of part A, colour B of
// part B), or NULL: for equal colours the layout's fill colour is set to
// colour A's pixel instead. Kind 65535 is the page backdrop.
FillPainter* FillPainterCreate(LAYOUT_REC* page, void* element, uint32_t kind, int width, int height, int partA,
                               int partB);
// The same; flat (may be NULL) tells a flat fill (1) from a missing painter (0).
FillPainter* FillPainterCreateEx(LAYOUT_REC* page, void* element, uint32_t kind, int width, int height, int partA,
                                 int partB, int* flat);
void FillPainterDestroy(LAYOUT_REC* page, FillPainter* painter);
void DecodeColorAngleWord(int word, int* angle, int* cycle, int* fillKind);
void DecodeShadowTypeCode(int code, int* kind, int* depth);

// The backdrop.
void LayoutDrawBackdrop(LAYOUT_REC* page, WrenImage* image);
void LayoutPaintBackdropFill(LAYOUT_REC* page, WrenImage* image);  // NULL: the frame image
void LayoutPaintBackdropPattern(LAYOUT_REC* page, WrenImage* image);

// The engine's output hook: when on, finished images go to the library's hook.
void CgSetOutputHookOn(int on);
int CgOutputHookOn();
void ImageNotifyOutput(LAYOUT_REC* page, WrenImage* image);

// Named backgrounds come from the engine window's background library
// (BackgroundSetFromLibrary: page, image, name, 0, 0, 0, width, height, 0;
// width and height -1: the image's own size). The window installs it here;
// without it a named backdrop leaves the image as it is.
typedef int (*BackgroundLoader)(LAYOUT_REC* page, WrenImage* image, const char* name, int a, int b, int c, int width,
                                int height, int d);
void CgSetBackgroundLoader(BackgroundLoader loader);
