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
// SetRamp's argument: four corner colours, a band (half-width, colour, angle in
// radians, shift from the box centre in half-diagonals).
struct RampRecord {
    int32_t reserved;   // 0: not read
    uint32_t corner1;   // 4: top left
    uint32_t corner2;   // 8: top right
    uint32_t corner3;   // 12: bottom right
    uint32_t corner4;   // 16: bottom left
    double size;        // 24
    uint32_t bandColour;  // 32
    double angle;       // 40
    double offset;      // 48
};

// Bevel kinds.
enum {
    GW_FLAT_OUT = 0,
    GW_GLOW = 2,
    GW_FLAT_IN = 3,
    GW_PIPE = 5,
};

struct BevelRecord {
    int32_t kind;         // 0
    uint32_t highColour;  // 4
    uint32_t lowColour;   // 8
    double balance;       // 16
    double size;          // 24: pixels
};

// Texels: width x height four-byte texels, row after row, in the colour word's
// channel order; they must stay valid until the surface is closed.
struct TextureRecord {
    const void* texels;   // 0
    int32_t width;        // 8
    int32_t height;       // 12
    int32_t offsetX;      // 16
    int32_t offsetY;      // 20
    double angle;         // 24: degrees (textured ramps only)
};

// PaintRampSwatch's image: rows of exactly width pixels.
struct SwatchImage {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
};

#ifdef __cplusplus
static_assert(sizeof(FaceRecord) == 72, "face record");
static_assert(sizeof(RampRecord) == 56 && offsetof(RampRecord, corner1) == 4 && offsetof(RampRecord, corner4) == 16 &&
                  offsetof(RampRecord, size) == 24 && offsetof(RampRecord, bandColour) == 32 &&
                  offsetof(RampRecord, angle) == 40 && offsetof(RampRecord, offset) == 48,
              "ramp record");
static_assert(sizeof(BevelRecord) == 32 && offsetof(BevelRecord, highColour) == 4 &&
                  offsetof(BevelRecord, lowColour) == 8 && offsetof(BevelRecord, balance) == 16 &&
                  offsetof(BevelRecord, size) == 24,
              "bevel record");
static_assert(sizeof(TextureRecord) == 32 && offsetof(TextureRecord, width) == 8 &&
                  offsetof(TextureRecord, offsetX) == 16 && offsetof(TextureRecord, angle) == 24,
              "texture record");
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
void SetNullColor(GlyphSurface* surface, int32_t colourIndex);                                // 10
void SetColor(GlyphSurface* surface, int32_t colourIndex, uint32_t colour);                   // 11
void SetRamp(GlyphSurface* surface, int32_t colourIndex, const RampRecord* ramp);             // 12
void SetBevel(GlyphSurface* surface, int32_t colourIndex, const BevelRecord* bevel);          // 13
void SetSoftShadowColor(GlyphSurface* surface, int32_t colourIndex, double softness, uint32_t colour,
                        double offsetX, double offsetY);                                      // 14
void SetBevelTexture(GlyphSurface* surface, int32_t colourIndex, const BevelRecord* bevel,
                     const TextureRecord* texture, double mix);                               // 15
void SetRampTexture(GlyphSurface* surface, int32_t colourIndex, const RampRecord* ramp,
                    const TextureRecord* texture, double mix);                                // 16
void PaintRampSwatch(const SwatchImage* image, const RampRecord* ramp);                       // 100
const char* TakeLastWarning(void);                                                            // 101

#ifdef __cplusplus
}
#endif
