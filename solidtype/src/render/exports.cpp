// The thirteen exports over the one model, renderer and front of the library.
#include "solidtype.h"

#include <cstddef>

#include "front.h"

namespace {

static_assert(sizeof(SolidGlyphMetrics) == sizeof(solidtype::GlyphMetricsRec));
static_assert(offsetof(SolidGlyphMetrics, gmBlackBoxY) == offsetof(solidtype::GlyphMetricsRec, gmBlackBoxY));
static_assert(offsetof(SolidGlyphMetrics, gmptGlyphOrigin) ==
              offsetof(solidtype::GlyphMetricsRec, gmptGlyphOrigin));
static_assert(sizeof(SolidMat2) == sizeof(solidtype::Mat2Rec));

// Created when the library loads in this order, destroyed in the reverse order.
struct Library {
    solidtype::GlyphModel model;
    solidtype::GlyphRenderer renderer{model};
    solidtype::GlyphRenderFront front{model, renderer};
};
Library g_library;

}  // namespace

extern "C" {

void SolidNoOp(void) {}

int SolidSetGlyph(void* context, int fontIdentity, int emSize, SolidOutlineCallback callback, int glyphCode,
                  int extrusion, int pixelHeight, int pixelWidth, double slant, int style) {
    // The caller's record types have the same layout as the library's own.
    g_library.front.SetGlyph(context, fontIdentity, emSize, reinterpret_cast<solidtype::OutlineCallback>(callback),
                             glyphCode, extrusion, pixelHeight, pixelWidth, slant, style);
    return 1;
}

void* SolidRender(void) { return g_library.front.Render(); }
void SolidSetSideColour(int c1, int c2, int c3) { g_library.front.SetSideColour(c1, c2, c3); }
void SolidSetFaceColour(int c1, int c2, int c3) { g_library.front.SetFaceColour(c1, c2, c3); }
int SolidGetWidth(void) { return g_library.front.Width(); }
int SolidGetHeight(void) { return g_library.front.Height(); }
int SolidGetOffsetX(void) { return g_library.front.OffsetX(); }
int SolidGetOffsetY(void) { return g_library.front.OffsetY(); }
void SolidSetLight0(int intensity, int a, int b) { g_library.front.SetLight0(intensity, a, b); }
void SolidSetLight1(int intensity, int a, int b) { g_library.front.SetLight1(intensity, a, b); }
void* SolidRenderSwatch(SolidWindow window) { return g_library.front.RenderSwatch(reinterpret_cast<void*>(window)); }
void SolidSetShininess(int shininess) { g_library.front.SetShininess(shininess); }

}  // extern "C"
