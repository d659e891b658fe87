// contourworks: glyph outlines as parts with contours and triangle lists.
//
// An outline object takes one glyph in the native glyph-outline layout (polygon
// headers of type 24, line and quadratic spline records, 16.16 fixed, y up),
// either through an outline callback or from a buffer, flattens each quadratic
// into the given number of segments, drops repeated points and contours of
// fewer than three distinct points, orients outer contours clockwise and holes
// counter-clockwise (so the left-hand side of every contour is outside the ink),
// nests contours by containment into parts (an island in a hole starts a new
// part) and triangulates each part with the GLU tessellator.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 4)
// A vertex record: x, y and 0.0 (24 bytes).
struct OutlineVertex {
    double x, y, z;
};

struct OutlineHole {
    int32_t pointCount;   // points of the hole
    int32_t firstVertex;  // its first record in the part's vertices
};

// One part: its outer contour, its holes, the vertex and index counts. The hole
// entries follow the header; read them through OutlinePartHole.
struct OutlinePart {
    int32_t vertexCount;  // 0: outer points + hole points + combine vertices
    int32_t indexCount;   // 4: three per triangle
    int32_t outerCount;   // 8: points of the outer contour (records 0 .. outerCount - 1)
    int32_t reserved;     // 12
    int32_t holeCount;    // 16
    OutlineHole holes[1]; // 20: holeCount entries
};

// The glyph's metrics, outline units.
struct OutlineMetrics {
    double xMin, yMin, xMax, yMax;  // 0: the ink box
    double advanceX, advanceY;      // 32, 40: the cell increments of the glyph
    uint32_t height;                // 48: yMax - yMin, rounded
    int32_t refX, refY;             // 52, 56: the ink box's left and top (xMin, yMax, rounded)
    int32_t reserved;               // 60
};
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(OutlineVertex) == 24, "vertex record");
static_assert(offsetof(OutlinePart, outerCount) == 8 && offsetof(OutlinePart, holeCount) == 16 &&
                  offsetof(OutlinePart, holes) == 20, "part layout");
static_assert(offsetof(OutlineMetrics, advanceX) == 32 && offsetof(OutlineMetrics, height) == 48 &&
                  offsetof(OutlineMetrics, refX) == 52 && offsetof(OutlineMetrics, refY) == 56, "metrics layout");

inline const OutlineHole* OutlinePartHole(const OutlinePart* part, int32_t j) {
    return reinterpret_cast<const OutlineHole*>(reinterpret_cast<const unsigned char*>(part) + 20 + 8 * j);
}
#endif

// The outline callback: writes the glyph's outline in the native layout into
// buffer (or, with a null buffer, returns the bytes it needs) and fills the
// 20-byte glyph metrics; returns the bytes written, negative on failure. The
// first argument is the caller's font reference, handed on unchanged.
typedef int32_t (*ContourOutlineCallback)(void* fontReference, uint32_t code, void* glyphMetrics,
                                          uint32_t bufferSize, void* buffer, const void* matrix);

// Build's first argument: an outline buffer in the native layout.
struct ContourOutlineSource {
    const void* buffer;
    int32_t byteCount;
};

// Results of status().
enum {
    CONTOUR_OK = 0,
    CONTOUR_CALLBACK_FAILED = 1,
    CONTOUR_MALFORMED = 2,
    CONTOUR_TESSELLATOR_ERROR = 3,
};

#ifdef __cplusplus
// The outline object, made by ContourCreate (ordinal 2), released by
// ContourRelease (ordinal 3). Its operations, in this order:
class ContourOutline {
public:
    // Asks the callback for the outline's size (null buffer), then for the
    // outline; unitsPerEm becomes fontInformation (the font's native em).
    virtual int32_t BuildFromCallback(void* fontReference, int32_t fontValue, int32_t fontInformation,
                                      ContourOutlineCallback callback, uint32_t code, int32_t steps) = 0;
    // source is a ContourOutlineSource; unitsPerEm becomes b.
    virtual int32_t Build(const void* source, uint32_t code, int32_t b, int32_t steps) = 0;
    virtual void Unused() = 0;
    virtual const OutlineMetrics* metrics() = 0;
    virtual int32_t partCount() = 0;
    virtual const OutlinePart* part(int32_t i) = 0;
    // Outer contour, then each hole, then the tessellator's combine vertices.
    virtual const OutlineVertex* vertices(int32_t i) = 0;
    virtual const OutlineVertex* holePoints(int32_t i, int32_t j) = 0;
    virtual const uint32_t* indices(int32_t i) = 0;
    virtual int32_t indexCount(int32_t i) = 0;
    virtual double unitsPerEm() = 0;
    virtual int32_t status() = 0;
};

extern "C" {
ContourOutline* ContourCreate();                // 2
void ContourRelease(ContourOutline* outline);   // 3: NULL ignored
}
#endif
