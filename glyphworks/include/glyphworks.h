// glyphworks: the 2D character painter. A caller opens a surface on a 32-bit
// layer image, adds characters (outline, face, fragments, painters, finish) and
// closes the surface, which composites every finished character into the image.
// The library is driven through these exports by ordinal only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "contourworks.h"

struct WrenImage;
struct GlyphSurface;

#pragma pack(push, 8)
// SetFace's argument: nine doubles.
struct FaceRecord {
    double size;         // character size in pixels: the outline's em scales to it
    double heightScale;
    double widthScale;
    double slantX;       // degrees: x' = x + tan(slantX) y
    double slantY;       // degrees: y' = tan(slantY) x + y
    double posX, posY;   // reference position in layer pixels
    double styleValueA, styleValueB;
};
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(FaceRecord) == 72, "face record");
#endif

// Fragment types.
enum {
    GW_FACE = 0,
    GW_OUTLINE_IN = 1,
    GW_OUTLINE_OUT = 2,
    GW_FACE_SHADOW = 3,
    GW_OUTLINE_IN_SHADOW = 4,
    GW_OUTLINE_OUT_SHADOW = 5,
};

// Colour index bits of SetFragment.
enum {
    GW_COLOUR_OR = 0x10,
    GW_COLOUR_AND = 0x20,
};

#ifdef __cplusplus
extern "C" {
#endif

GlyphSurface* CreateSurface(struct WrenImage* layer, double pixelRatio);                      // 1
void CloseSurface(GlyphSurface* surface);                                                     // 2
void NewCh(GlyphSurface* surface, const void* a, uint32_t code, int32_t b);                   // 3
void SetFace(GlyphSurface* surface, const FaceRecord* face);                                  // 4
void SetFragment(GlyphSurface* surface, int8_t colourIndex, int32_t type, double width, double angle,
                 double distance);                                                            // 5
int32_t FinishCharacter(GlyphSurface* surface, int32_t mode, int32_t flags);                  // 6
void NewChCbk(GlyphSurface* surface, void* fontReference, int32_t fontValue, int32_t fontInformation,
              ContourOutlineCallback callback, uint32_t code);                                // 7
const char* TakeLastWarning(void);                                                            // 101

#ifdef __cplusplus
}
#endif
