// The 3D character renderer (solidtype) as the page engine calls it: one table
// of its entry points, bound by the engine DLL to the library's ordinals (a
// test binds the same functions of its own build). Nothing bound: no 3D glyph.
#pragma once
#include <stdint.h>

// The renderer's outline request: fills buffer with the glyph's outline in the
// native polygon layout and metrics with its black box; bytes written or < 0.
typedef int (*SolidOutlineFn)(void* context, unsigned code, void* metrics, unsigned bufferSize, void* buffer,
                              const void* matrix);

struct SolidRendererOps {
    int (*setGlyph)(void* context, int fontIdentity, int emSize, SolidOutlineFn callback, int glyphCode,
                    int extrusion, int pixelHeight, int pixelWidth, double slant, int style);  // 2
    void* (*render)();                                                                       // 3
    void (*setSideColour)(int red, int green, int blue);                                     // 4
    void (*setFaceColour)(int red, int green, int blue);                                     // 5
    int (*getWidth)();                                                                       // 6
    int (*getHeight)();                                                                      // 7
    int (*getOffsetX)();                                                                     // 8
    int (*getOffsetY)();                                                                     // 9
    void (*setLight0)(int intensity, int angleA, int angleB);                                // 10
    void (*setLight1)(int intensity, int angleA, int angleB);                                // 11
};

// Binds the renderer (NULL unbinds); returns the previous table.
const SolidRendererOps* SolidRendererBind(const SolidRendererOps* ops);
// The bound table when every entry is set, else NULL.
const SolidRendererOps* SolidRendererBound();
