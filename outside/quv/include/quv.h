// quv: a small triangle rasteriser with a GL-like interface. It draws triangles
// and strips of vertex pairs into a sample mask buffer (4 x 4 samples of 4 bits
// per pixel, 8 bytes per pixel) and into one-byte-per-pixel value maps.
//
// Sample mask buffer: row by row, pixel by pixel; a pixel is four 16-bit words,
// word r holding sample row r; in a word, sample column c is the 4-bit field at
// bits 12 - 4c to 15 - 4c. Window coordinates are sample coordinates: x = 0 is
// the left sample column, y = 0 the first sample row.
//
// Coverage: a sample is covered when its centre (sx + 0.5, sy + 0.5) lies inside
// the triangle; a sample on an edge belongs to the triangle for which the edge is
// a top or left edge, so two triangles sharing an edge cover each sample once.
// Vertices are snapped to 1/256 sample. Nothing is ever written outside the
// buffer or the value map.
#pragma once
#include <stdint.h>

enum {
    QUV_MODELVIEW = 0x1700,
    QUV_PROJECTION = 0x1701,
    QUV_TRIANGLES = 4,
    QUV_DOUBLE = 0x140A,
    QUV_UNSIGNED_INT = 0x1405,
};

// The rasteriser object (made by QuvCreate, ordinal 21; destroyed by QuvDestroy,
// ordinal 22). Its operations, in this order:
class QuvRasterizer {
public:
    // Targets the sample mask buffer of width x height samples (positive
    // multiples of 4) and clears it. Returns 0 (and targets nothing) for other
    // sizes or a null buffer. pixelBase and the last argument are kept only.
    virtual int Begin(void* samples, void* pixelBase, int32_t width, int32_t height, int32_t flags) = 0;
    // Value draws go to this map: one byte per pixel, (width / 4) x (height / 4)
    // of the last Begin; each pixel is sampled at its centre.
    virtual void SetValueTarget(uint8_t* map) = 0;
    virtual void MultMatrix(const double* m) = 0;  // 16 doubles, column order
    virtual void Viewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void MatrixMode(uint32_t mode) = 0;    // QUV_MODELVIEW or QUV_PROJECTION
    virtual void LoadIdentity() = 0;
    virtual void Translate(double x, double y, double z) = 0;
    virtual void Scale(double x, double y, double z) = 0;
    // The sample mask buffer is complete; later draws write nothing until Begin.
    virtual void End() = 0;
    // size 2 (or 3), type QUV_DOUBLE, stride in bytes (0: tightly packed).
    virtual void VertexPointer(int32_t size, uint32_t type, int32_t stride, const void* vertices) = 0;
    // Fills the triangles (mode QUV_TRIANGLES, indices QUV_UNSIGNED_INT) with the current colour.
    virtual void DrawElements(uint32_t mode, int32_t count, uint32_t type, const void* indices) = 0;
    virtual void VertexAt(const double* point) = 0;  // x, y
    virtual void Vertex(double x, double y) = 0;
    // A strip vertex of an outer value-map band: the pair's first vertex has 245,
    // its second 10; the map keeps the larger of its byte and the band's value.
    virtual void OuterRampVertex(double x, double y) = 0;
    virtual void EndStrip() = 0;
    // Starts a strip of vertex pairs: consecutive pairs (A, A'), (B, B') fill the
    // triangles A, A', B and A', B', B (when A = B, the triangle A, A', B').
    virtual void BeginStrip() = 0;
    // Colour for later triangles: mask m = (colour + 1) mod 16 replaces the
    // sample's mask, or is OR-ed in (bit 0x10, which wins when both bits are set)
    // or AND-ed in (bit 0x20); 255 clears the sample to 0.
    virtual void SetColour(uint8_t colour) = 0;
    // Kept with the object; changes no coverage.
    virtual void SetStyleValues(float a, float b) = 0;
    // gluProject: window coordinates of (x, y, z); null matrices and viewport take
    // the current ones. Returns 1, or 0 when the point has w = 0.
    virtual int Project(double x, double y, double z, const double* model, const double* projection,
                        const int32_t* viewport, double* wx, double* wy, double* wz) = 0;
    // A strip vertex of an inner value-map band: the pair's first vertex has 10,
    // its second 245; the map keeps the smaller of its byte and the band's value.
    virtual void InnerRampVertex(double x, double y) = 0;
    // Fills the triangles with value into the value map.
    virtual void DrawElementsValue(uint32_t mode, int32_t count, uint32_t type, const void* indices,
                                   uint8_t value) = 0;
};

extern "C" {
QuvRasterizer* QuvCreate();                  // 21
void QuvDestroy(QuvRasterizer* rasterizer);  // 22: NULL ignored
}
