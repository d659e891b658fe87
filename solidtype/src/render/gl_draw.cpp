// Sends the solid to GL: the walls with their rim shading, and the faces through the
// GLU tessellator. Called inside a current off-screen context.
#include "gl_draw.h"

#include <deque>
#include <new>
#include <vector>

#include "gl_include.h"
#include "offscreen.h"

namespace solidtype {

namespace {

// The shading decides how a wall's end catches the light: Flat keeps only the sign of n.z (zero
// counts as negative), Soft cuts z to a fifth before normalising, and the default sends the normal
// as it is.
void SendNormal(const Vec3& n, RimShading shading) {
    switch (shading) {
    case RimShading::Flat:
        glNormal3d(0, 0, n.z > 0 ? 1 : -1);
        break;
    case RimShading::Soft: {
        Vec3 s{n.x, n.y, n.z * 0.2};
        NormalizeVector(s);
        glNormal3d(s.x, s.y, s.z);
        break;
    }
    default:
        glNormal3d(n.x, n.y, n.z);
        break;
    }
}

// Crossing vertices the tessellator creates; the deque keeps their addresses while
// it grows, so the store is bounded only by memory.
struct TessState {
    std::deque<Vec3> crossings;
    bool outOfMemory = false;
};

void SOLID_GLU_CALLBACK TessBegin(GLenum mode) { glBegin(mode); }
void SOLID_GLU_CALLBACK TessVertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
void SOLID_GLU_CALLBACK TessEnd() { glEnd(); }
void SOLID_GLU_CALLBACK TessError(GLenum code) {
    Alert(reinterpret_cast<const char*>(gluErrorString(code)));
}
// GLU calls this where edges cross. The exception is caught here because it must not travel
// through the C library; the flag tells DrawFaces instead.
void SOLID_GLU_CALLBACK TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
    auto* state = static_cast<TessState*>(user);
    try {
        state->crossings.push_back({coords[0], coords[1], coords[2]});
        *out = &state->crossings.back().x;
    } catch (const std::bad_alloc&) {
        state->outOfMemory = true;
        *out = nullptr;
    }
}

}  // namespace

void DrawWalls(const GlyphModel& model) {
    GLboolean rgba = GL_FALSE;
    // The query has to come before glBegin, since GL allows no state queries between glBegin and
    // glEnd.
    glGetBooleanv(GL_RGBA_MODE, &rgba);
    const RimShading first = model.inset ? model.backRim : model.frontRim;
    const RimShading second = model.inset ? model.frontRim : model.backRim;
    glBegin(GL_QUADS);
    for (const auto& g : model.groups) {
        for (const auto& s : g.strips) {
            for (const auto& q : s.quads) {
                // Corners 0 and 1 take the first shading, 2 and 3 the second: frontRim then
                // backRim for a raised model, the reverse for an inset one.
                for (int k = 0; k < 4; ++k) {
                    if (rgba) SendNormal(q.normal[k], k < 2 ? first : second);
                    glVertex3d(q.corner[k].x, q.corner[k].y, q.corner[k].z);
                }
            }
        }
    }
    glEnd();
}

void DrawFaces(const GlyphModel& model) {
    glDisable(GL_DEPTH_TEST);
    // Holes count too: an outline of 4 points with one hole of 4 needs room for 8. GLU holds the
    // addresses until the polygon ends, so the store must not move.
    std::size_t points = 0;
    for (const auto& g : model.groups) {
        points += g.outer.points.size();
        for (const auto& h : g.holes) points += h.points.size();
    }
    std::vector<Vec3> store;
    TessState state;
    GLUtesselator* tess = nullptr;
    try {
        store.reserve(points);
    } catch (const std::bad_alloc&) {
        Alert("Not Enough Memory");
        glEnable(GL_DEPTH_TEST);
        return;
    }
    tess = gluNewTess();
    if (!tess) {
        Alert("Not Enough Memory");
        glEnable(GL_DEPTH_TEST);
        return;
    }
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<SolidTessFn>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<SolidTessFn>(&TessVertex));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<SolidTessFn>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<SolidTessFn>(&TessError));
    // Only this callback is the DATA form, so it alone receives the state passed to
    // gluTessBeginPolygon.
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<SolidTessFn>(&TessCombine));
    glNormal3d(0, 0, 1);

    auto contour = [&](const GlyphContour& c) {
        gluTessBeginContour(tess);
        for (const auto& p : c.points) {
            store.push_back(p);  // never reallocates: reserved for every point
            // GLU reads three doubles here, so x, y and z must lie side by side in Vec3. The
            // second v is what TessVertex later receives.
            GLdouble* v = &store.back().x;
            gluTessVertex(tess, v, v);
        }
        gluTessEndContour(tess);
    };
    for (const auto& g : model.groups) {
        gluTessBeginPolygon(tess, &state);
        contour(g.outer);
        // GLU's default odd winding rule cuts the holes out, whichever way their points run.
        for (const auto& h : g.holes) contour(h);
        gluTessEndPolygon(tess);
        if (state.outOfMemory) {
            Alert("Not Enough Memory");
            break;
        }
    }
    gluDeleteTess(tess);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace solidtype
