// Binds the engine's 3D renderer table to solidtype when the engine DLL loads.
#include "outside/solid_renderer.h"
#include "solidtype.h"

namespace {

const SolidRendererOps kSolidtype = {
    [](void* context, int font, int em, SolidOutlineFn callback, int code, int extrusion, int height, int width,
       double slant, int style) {
        return SolidSetGlyph(context, font, em, reinterpret_cast<SolidOutlineCallback>(callback), code, extrusion,
                             height, width, slant, style);
    },
    SolidRender,
    SolidSetSideColour,
    SolidSetFaceColour,
    SolidGetWidth,
    SolidGetHeight,
    SolidGetOffsetX,
    SolidGetOffsetY,
    SolidSetLight0,
    SolidSetLight1,
};

const bool g_bound = (SolidRendererBind(&kSolidtype), true);

}  // namespace
