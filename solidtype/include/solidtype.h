/* The 3D character renderer: one glyph of an outline font as a bevelled, extruded,
   lit solid, handed back as a BGRA image with coverage alpha (rows bottom first).
   Exported by ordinal only; the ordinals are given beside each function. */
#ifndef SOLIDTYPE_H
#define SOLIDTYPE_H

#ifdef _WIN32
#include <windows.h>
typedef GLYPHMETRICS SolidGlyphMetrics;
typedef MAT2 SolidMat2;
typedef HWND SolidWindow;
#else
#include <stdint.h>
/* The glyph metrics and transform records of the native outline interface. */
typedef struct {
    uint32_t gmBlackBoxX;
    uint32_t gmBlackBoxY;
    struct { int32_t x, y; } gmptGlyphOrigin;
    int16_t gmCellIncX;
    int16_t gmCellIncY;
} SolidGlyphMetrics;
typedef struct { uint16_t fract; int16_t value; } SolidFixed;
typedef struct { SolidFixed eM11, eM12, eM21, eM22; } SolidMat2;
typedef void* SolidWindow;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Fills buffer with the glyph's outline in the native polygon layout (outline units,
   y up) and metrics with its black box; returns the bytes written, or a negative
   number on failure. */
typedef int (*SolidOutlineCallback)(void* context, unsigned code, SolidGlyphMetrics* metrics,
                                    unsigned bufferSize, void* buffer, const SolidMat2* matrix);

void SolidNoOp(void);                                                   /* 1 */
int SolidSetGlyph(void* context, int fontIdentity, int emSize, SolidOutlineCallback callback,
                  int glyphCode, int extrusion, int pixelHeight, int pixelWidth, double slant,
                  int style);                                           /* 2 */
void* SolidRender(void);                                                /* 3 */
void SolidSetSideColour(int c1, int c2, int c3);                        /* 4 */
void SolidSetFaceColour(int c1, int c2, int c3);                        /* 5 */
int SolidGetWidth(void);                                                /* 6 */
int SolidGetHeight(void);                                               /* 7 */
int SolidGetOffsetX(void);                                              /* 8 */
int SolidGetOffsetY(void);                                              /* 9 */
void SolidSetLight0(int intensity, int angleA, int angleB);             /* 10 */
void SolidSetLight1(int intensity, int angleA, int angleB);             /* 11 */
void* SolidRenderSwatch(SolidWindow window);                            /* 12 */
void SolidSetShininess(int shininess);                                  /* 13 */

#ifdef __cplusplus
}
#endif

#endif
