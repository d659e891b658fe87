// The layer compositors: one character, or 2 to 24 overlapping characters, or
// soft shadows, over a rectangle of layer pixels.
#pragma once
#include <cstdint>

#include "finished_glyphs.h"
#include "model.h"

namespace glyphworks {

enum BlendMode : int32_t { BlendOver = 0, BlendMask = 2 };  // any other value: BlendReplace

void PreparePainters(PainterTable& table);
// The finished form of a character pixel's sums over opaque layer pixels:
// kLeave, kSolid with the pixel in solid, or kBlend with the blend in o; and
// the same for four sums at once (each lane as one by one, bit for bit).
FinishedGlyph::Kind OverOpaqueOf(float R, float G, float B, float W, FinishedGlyph::OverOpaque& o, uint32_t& solid);
void OverOpaqueOf4(const float R[4], const float G[4], const float B[4], const float W[4], FinishedGlyph::Kind kind[4],
                   FinishedGlyph::OverOpaque o[4], uint32_t solid[4]);
// The table's pixel and window states, row spans and masks, from its samples.
void PreparePixelStates(PainterTable& table);
void CompositeOne(PainterTable& table, int32_t x, int32_t y, int32_t width, int32_t height);
void CompositeSoftShadowOne(PainterTable& table, int32_t x, int32_t y, int32_t width, int32_t height);

// Members for pieces of several layers: (assembly, index of the piece).
void CompositeTwo(CharacterAssembly& a, size_t piece);
void CompositeThree(CharacterAssembly& a, size_t piece);
void CompositeFour(CharacterAssembly& a, size_t piece);
void CompositeFive(CharacterAssembly& a, size_t piece);
void CompositeSeven(CharacterAssembly& a, size_t piece);
void CompositeTwelve(CharacterAssembly& a, size_t piece);
void CompositeEighteen(CharacterAssembly& a, size_t piece);
void CompositeTwentyFour(CharacterAssembly& a, size_t piece);
void CompositeSoftShadowsTwo(CharacterAssembly& a, size_t piece);
void CompositeSoftShadowsThree(CharacterAssembly& a, size_t piece);
void CompositeSoftShadowsSeven(CharacterAssembly& a, size_t piece);
void CompositeSoftShadowsTwelve(CharacterAssembly& a, size_t piece);
void CompositeSoftShadowsEighteen(CharacterAssembly& a, size_t piece);
void CompositeSoftShadowsTwentyFour(CharacterAssembly& a, size_t piece);

// Composites the assembly's cut pieces (soft shadows first) with the painters
// and pixel states prepared.
void CompositePieces(CharacterAssembly& a);

// The member for a piece of n layers (n >= 2).
void CompositeLayered(CharacterAssembly& a, size_t piece, size_t n);
void CompositeSoftShadowLayered(CharacterAssembly& a, size_t piece, size_t n);

}  // namespace glyphworks
