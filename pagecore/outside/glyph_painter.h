// The 2D character painter (glyphworks) as the page engine calls it: one table
// of its entry points, bound by the engine DLL to the library's ordinals (the
// host tests bind the same functions of the painter's static build). The
// records exchanged are the painter's own (glyphworks.h). Nothing bound: no
// surface can be made, so extended-style text is reported as not drawable.
#pragma once
#include <stdint.h>

#include "glyphworks.h"

struct GlyphPainterOps {
    GlyphSurface* (*createSurface)(WrenImage* layer, double pixelRatio);                        // 1
    void (*closeSurface)(GlyphSurface* surface);                                                // 2
    void (*newCh)(GlyphSurface* surface, const void* outline, uint32_t code, int32_t unitsPerEm);  // 3
    void (*setFace)(GlyphSurface* surface, const FaceRecord* face);                             // 4
    void (*setFragment)(GlyphSurface* surface, int8_t colourIndex, int32_t type, double width, double angle,
                        double distance);                                                       // 5
    int32_t (*finishCharacter)(GlyphSurface* surface, int32_t mode, int32_t flags);             // 6
    void (*newChCbk)(GlyphSurface* surface, void* fontReference, int32_t fontValue, int32_t fontInformation,
                     ContourOutlineCallback callback, uint32_t code);                           // 7
    void (*setNullColor)(GlyphSurface* surface, int32_t colourIndex);                           // 10
    void (*setColor)(GlyphSurface* surface, int32_t colourIndex, uint32_t colour);              // 11
    void (*setRamp)(GlyphSurface* surface, int32_t colourIndex, const RampRecord* ramp);        // 12
    void (*setBevel)(GlyphSurface* surface, int32_t colourIndex, const BevelRecord* bevel);     // 13
    void (*setSoftShadowColor)(GlyphSurface* surface, int32_t colourIndex, double softness, uint32_t colour,
                               double offsetX, double offsetY);                                 // 14
    void (*setBevelTexture)(GlyphSurface* surface, int32_t colourIndex, const BevelRecord* bevel,
                            const TextureRecord* texture, double mix);                          // 15
    void (*setRampTexture)(GlyphSurface* surface, int32_t colourIndex, const RampRecord* ramp,
                           const TextureRecord* texture, double mix);                           // 16
    const char* (*takeLastWarning)();                                                           // 101
};

// The painter's own functions as the table: the engine DLL binds them through the
// library's ordinals, host programs from its static build.
inline const GlyphPainterOps& GlyphworksPainterOps() {
    static const GlyphPainterOps ops = {
        CreateSurface, CloseSurface, NewCh,    SetFace,  SetFragment,        FinishCharacter, NewChCbk,    SetNullColor,
        SetColor,      SetRamp,      SetBevel, SetSoftShadowColor, SetBevelTexture, SetRampTexture, TakeLastWarning,
    };
    return ops;
}

// Binds the painter (NULL unbinds); returns the previous table.
const GlyphPainterOps* GlyphPainterBind(const GlyphPainterOps* ops);
// The bound table when every entry is set, else NULL.
const GlyphPainterOps* GlyphPainterBound();
