#include "tessellate.h"

#ifdef _WIN32
#include <windows.h>
#define CW_GLU_CALLBACK CALLBACK
#else
#define CW_GLU_CALLBACK
#endif
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>

namespace contourworks {

namespace {

#ifdef _WIN32
using TessFn = void(CALLBACK*)();
#else
using TessFn = _GLUfuncptr;
#endif

struct TessState {
    std::vector<std::uint32_t>* indices;
    std::vector<Point>* extra;
    std::uint32_t base;  // index of the first extra vertex
    bool failed = false;
};

// Vertex data are the vertex indices themselves.
void* AsData(std::uintptr_t index) { return reinterpret_cast<void*>(index); }

void CW_GLU_CALLBACK TessBegin(GLenum, void*) {}
void CW_GLU_CALLBACK TessEnd(void*) {}
void CW_GLU_CALLBACK TessEdgeFlag(GLboolean, void*) {}  // its presence asks for plain triangles
void CW_GLU_CALLBACK TessVertex(void* vertex, void* user) {
    auto* s = static_cast<TessState*>(user);
    s->indices->push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vertex)));
}
void CW_GLU_CALLBACK TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
    auto* s = static_cast<TessState*>(user);
    *out = AsData(s->base + s->extra->size());
    s->extra->push_back({coords[0], coords[1]});
}
void CW_GLU_CALLBACK TessError(GLenum, void* user) { static_cast<TessState*>(user)->failed = true; }

}  // namespace

bool Tessellate(const PartContours& part, std::vector<std::uint32_t>& indices, std::vector<Point>& extra) {
    indices.clear();
    extra.clear();
    GLUtesselator* tess = gluNewTess();
    if (!tess) return false;
    std::vector<GLdouble> coords;
    std::size_t total = part.outer.size();
    for (const auto& h : part.holes) total += h.size();
    coords.reserve(3 * total);
    TessState state{&indices, &extra, static_cast<std::uint32_t>(total)};
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, 0, 0, 1);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessFn>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessFn>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessFn>(&TessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessFn>(&TessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessFn>(&TessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessFn>(&TessError));
    std::uintptr_t next = 0;
    gluTessBeginPolygon(tess, &state);
    auto contour = [&](const Contour& c) {
        gluTessBeginContour(tess);
        for (const Point& p : c) {
            coords.push_back(p.x);
            coords.push_back(p.y);
            coords.push_back(0.0);
            gluTessVertex(tess, &coords[coords.size() - 3], AsData(next++));
        }
        gluTessEndContour(tess);
    };
    contour(part.outer);
    for (const auto& h : part.holes) contour(h);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (state.failed || indices.size() % 3 != 0) {
        indices.clear();
        extra.clear();
        return false;
    }
    return true;
}

}  // namespace contourworks
