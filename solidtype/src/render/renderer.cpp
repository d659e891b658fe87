/*
 * Draws the model with GL at four times the image size in each direction and reduces the result to
 * the final pixels. AttachModel must run first to set the size; RenderGlyph then draws the lit
 * walls into one buffer and the face mask into another, merges them in the first and scales that
 * down. The pass buffers are kept and grown between renders, while the image and swatch are
 * allocated anew. A returned pointer therefore lasts until a later render replaces its surface.
 * RenderSwatch draws a small sample with the same side colour and lights.
 */
#include "renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../model/image_ops.h"
#include "gl_draw.h"
#include "gl_include.h"

namespace solidtype {

namespace {

constexpr float kByteToFloat = 0.003921569f;
constexpr int kSwatchSize = 14;

// GL colour for a material stored as (component 3, 2, 1, alpha), so that the image
// bytes are component 3, 2, 1 in that order whatever the surface's channel order.
void ToGl(const float in[4], float out[4]) {
    const bool swap = SurfaceRedInByte2();
    out[0] = swap ? in[2] : in[0];
    out[1] = in[1];
    out[2] = swap ? in[0] : in[2];
    out[3] = in[3];
}

// The components are stored in reverse, c3 first, and 255 becomes 1.0. Values outside 0 to 255 are
// not clamped here.
void StoreColour(float out[4], int c1, int c2, int c3) {
    out[0] = c3 * kByteToFloat;
    out[1] = c2 * kByteToFloat;
    out[2] = c1 * kByteToFloat;
    out[3] = 1.0f;
}

// A pass that cannot draw leaves its buffer transparent.
void ClearSurface(OffscreenSurface& s) {
    std::memset(s.Pixels(), 0, std::size_t(s.Width()) * std::size_t(s.Height()) * 4);
}

void SetMaterial(const float colour[4], float shininess) {
    float c[4];
    ToGl(colour, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

}  // namespace

GlyphRenderer::GlyphRenderer(GlyphModel& model) : model_(model) {}

GlyphRenderer::~GlyphRenderer() = default;

void GlyphRenderer::SetSideColour(int c1, int c2, int c3) { StoreColour(side_, c1, c2, c3); }
void GlyphRenderer::SetFaceColour(int c1, int c2, int c3) { StoreColour(face_, c1, c2, c3); }

void GlyphRenderer::SetLight0(int intensity, int a, int b) {
    light0_[0] = intensity;
    light0_[1] = a;
    light0_[2] = b;
}

void GlyphRenderer::SetLight1(int intensity, int a, int b) {
    light1_[0] = intensity;
    light1_[1] = a;
    light1_[2] = b;
}

// For example, a pixelWidth of 32, bounds 1024 wide and an emSize of 2048 give a width of 16. An
// emSize of 0 would divide by zero, so it gives an empty image.
void GlyphRenderer::AttachModel() {
    const auto& m = model_;
    if (m.emSize == 0) {
        width_ = height_ = 0;
        return;
    }
    // Negative sizes (a negative pixel width) give an empty image.
    width_ = std::max(0, TruncToInt(double(m.pixelWidth) * m.bounds.width / m.emSize));
    height_ = std::max(0, TruncToInt(double(m.pixelHeight) * m.bounds.height / m.emSize));
}

void GlyphRenderer::ResetSurfaces() {
    colour_ = std::make_unique<OffscreenSurface>();
    swatch_ = std::make_unique<OffscreenSurface>();
}

bool GlyphRenderer::EnsurePassSurfaces(int w, int h) {
    const int haveW = passColour_ ? passColour_->Width() : 0;
    const int haveH = passColour_ ? passColour_->Height() : 0;
    if (w <= haveW && h <= haveH && passMask_) return true;
    // Grow in steps of 256 samples, up to the largest buffer a pass may draw.
    auto grow = [](int need, int have, int limit) {
        // A need of 300 rounds up to 512; if the buffer already has 768 it stays at 768, so
        // growing one side never shrinks the other.
        const int rounded = (need + 255) / 256 * 256;
        return std::min(std::max(rounded, have), limit);
    };
    const int newW = grow(w, haveW, kMaxSampleWidth), newH = grow(h, haveH, kMaxSampleHeight);
    passColour_ = std::make_unique<OffscreenSurface>();
    passMask_ = std::make_unique<OffscreenSurface>();
    if (passColour_->Allocate(newW, newH, false) && passMask_->Allocate(newW, newH, false)) return true;
    passColour_.reset();
    passMask_.reset();
    return false;
}

std::uint8_t* GlyphRenderer::RenderEmpty() {
    swatch_.reset();
    colour_ = std::make_unique<OffscreenSurface>();
    colour_->Allocate(0, 0);
    width_ = height_ = 0;
    return colour_->Pixels();
}

void GlyphRenderer::SetupView(int w, int h) {
    GLint dims[2] = {w, h};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    glViewport(0, 0, std::min(w, int(dims[0])), std::min(h, int(dims[1])));
    // The buffers may be larger than this image: clear only its part.
    glScissor(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    const Bounds& b = model_.bounds;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The bounds fill the viewport exactly. The depth range lets z run from -1000 to 1000, with
    // larger z nearer to the viewer.
    glOrtho(b.centreX - b.width / 2, b.centreX + b.width / 2, b.centreY - b.height / 2, b.centreY + b.height / 2,
            -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Needs the identity modelview matrix already loaded, because GL transforms a light's position by
// it when the position is set.
void GlyphRenderer::SetupLights() {
    const int* lights[2] = {light0_, light1_};
    const GLenum ids[2] = {GL_LIGHT0, GL_LIGHT1};
    for (int i = 0; i < 2; ++i) {
        const float c = lights[i][0] * 0.01f;
        const float colour[4] = {c, c, c, 1.0f};
        glLightfv(ids[i], GL_AMBIENT, colour);
        glLightfv(ids[i], GL_DIFFUSE, colour);
        glLightfv(ids[i], GL_SPECULAR, colour);
        // The two angles are in degrees. With both 0 the light comes from (0, 0, 100), straight
        // from the viewer; a first angle of 90 moves it to the top, (0, 100, 0). The fourth value
        // 0 makes it a directional light, so the distance 100 has no effect.
        const double a = lights[i][1] * 0.017453292519943295;
        const double b = lights[i][2] * 0.017453292519943295;
        const float pos[4] = {float(100 * std::sin(b)), float(100 * std::sin(a) * std::cos(b)),
                              float(100 * std::cos(a) * std::cos(b)), 0.0f};
        glLightfv(ids[i], GL_POSITION, pos);
    }
}

void GlyphRenderer::LitPass(int w, int h) {
    GlPass pass(*passColour_);
    if (!pass.Current()) return ClearSurface(*passColour_);
    float clear[4];
    ToGl(face_, clear);
    // An inset glyph shows the surface farthest from the viewer, so its depth buffer starts at 0
    // and greater values win; a raised one shows the nearest.
    if (model_.inset) {
        glClearColor(clear[0], clear[1], clear[2], 0.0f);
        glDepthFunc(GL_GREATER);
        glClearDepth(0.0);
    } else {
        glClearColor(0, 0, 0, 0);
        glDepthFunc(GL_LESS);
        glClearDepth(1.0);
    }
    glEnable(GL_DEPTH_TEST);
    SetupView(w, h);
    // Raised glyphs start on a transparent black background; inset ones on the face
    // colour with alpha 0.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GL_FILL);
    SetupLights();
    if (model_.polygonCount > 0) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
        SetMaterial(side_, float(shininess_));
        DrawWalls(model_);
    }
}

// Reads the viewport and matrices from GL, so it must run in a current pass after SetupView. When
// the mask pass cannot start, the model keeps its earlier offsets.
void GlyphRenderer::ComputeOffsets() {
    GLint viewport[4] = {0, 0, 0, 0};
    GLdouble mv[16], pr[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    const int vp[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    const auto& m = model_;
    const double ox = m.metrics.gmptGlyphOrigin.x, oy = m.metrics.gmptGlyphOrigin.y;
    double x0 = 0, y0 = 0, xt = 0, yt = 0;
    ProjectPoint(ox, oy, 0, mv, pr, vp, x0, y0);
    ProjectPoint(0, m.bounds.centreY + m.bounds.height / 2, 0, mv, pr, vp, xt, yt);
    // The 0.25 turns samples into image pixels: an origin at x0 = 40 samples gives -1 - 10 = -11.
    model_.offsetX = -1 - TruncToInt(x0 * 0.25);
    model_.offsetY = TruncToInt((y0 - yt) * 0.25);
    // A slanted glyph is measured from a point boxY below the origin, moved left by boxY times the
    // shear ratio.
    if (m.shearRatio > 0) {
        const double boxY = m.metrics.gmBlackBoxY;
        double x1 = 0, y1 = 0;
        ProjectPoint(ox - boxY * m.shearRatio, oy - boxY, 0, mv, pr, vp, x1, y1);
        model_.offsetX = TruncToInt(-x1 * 0.25);
    }
}

void GlyphRenderer::MaskPass(int w, int h) {
    GlPass pass(*passMask_);
    if (!pass.Current()) return ClearSurface(*passMask_);
    glClearColor(0, 0, 0, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    SetupView(w, h);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GL_FILL);
    ComputeOffsets();
    // The colour channels are equal, so the surface's red and blue order does not matter. Alpha 1
    // marks an inset face, 0.5 a raised one.
    if (model_.inset)
        glColor3d(1, 1, 1);
    else
        glColor4d(0.5, 0.5, 0.5, 0.5);
    DrawFaces(model_);
}

std::uint8_t* GlyphRenderer::RenderGlyph() {
    ResetSurfaces();
    const long long w = width_, h = height_;
    const long long sw = 4 * w, sh = 4 * h;
    if (sw > kMaxSampleWidth || sh > kMaxSampleHeight) {
        // Too large for the off-screen buffers: a transparent image, its size capped
        // to what a pass could have drawn, the offsets of the previous glyph.
        width_ = int(std::min<long long>(w, kMaxSampleWidth));
        height_ = int(std::min<long long>(h, kMaxSampleHeight));
        if (!colour_->Allocate(width_, height_)) return RenderEmpty();
        return colour_->Pixels();
    }
    if (!EnsurePassSurfaces(int(sw), int(sh)) || !colour_->Allocate(width_, height_, false)) return RenderEmpty();

    LitPass(int(sw), int(sh));
    MaskPass(int(sw), int(sh));

    Rgba8 fill{{0, 0, 0, 255}};
    // The swatch needs a pass of its own, so it is drawn after the two above have ended.
    if (swatchFace_) {
        const std::uint8_t* sp = RenderSwatch(nullptr);
        fill = FaceFillFromSwatch(sp, std::size_t(SwatchWidth()) * SwatchHeight(), model_.frontRim == RimShading::Own);
    } else {
        for (int c = 0; c < 3; ++c) fill.b[c] = static_cast<std::uint8_t>(TruncToInt(face_[c] * 255.0f));
    }
    std::uint8_t* samples = passColour_->Pixels();
    // The stride is the buffer's full width in pixels, which may exceed sw because the buffers are
    // grown and kept.
    const std::size_t stride = std::size_t(passColour_->Width());
    CombinePasses(samples, passMask_->Pixels(), stride, int(sw), int(sh), model_.inset, fill);
    Downsample4x(samples, stride, colour_->Pixels(), width_, height_);
    return colour_->Pixels();
}

std::uint8_t* GlyphRenderer::RenderSwatch(void* window) {
    int w = kSwatchSize, h = kSwatchSize;
    if (window) {
        int ww = 0, wh = 0;
        if (PlatformWindowSize(window, ww, wh)) {
            w = std::max(0, ww);
            h = std::max(0, wh);
        }
    }
    swatch_ = std::make_unique<OffscreenSurface>();
    const bool drawn = w <= kMaxSampleWidth && h <= kMaxSampleHeight;
    if (!swatch_->Allocate(w, h, !drawn)) {
        swatch_->Allocate(0, 0);
        return swatch_->Pixels();
    }
    if (!drawn) return swatch_->Pixels();  // transparent
    // The pass ends as the function returns, and its end finishes the drawing before the caller
    // reads the pixels.
    GlPass pass(*swatch_);
    if (!pass.Current()) {
        ClearSurface(*swatch_);
        return swatch_->Pixels();
    }

    glClearColor(0, 0, 0, 0);
    glClearDepth(0.0);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glShadeModel(GL_SMOOTH);
    // The side normals are not of unit length, (0, -1, 1) for instance, so GL has to normalise
    // them for the lighting.
    glEnable(GL_NORMALIZE);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.05, 1.05, -1.05, 1.05, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SetupLights();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    SetMaterial(side_, 5.0f);

    // A low pyramid: four sloped quads from the square's edges to the apex.
    struct Side {
        double n[3];
        double e0[2], e1[2];
    };
    static const Side sides[4] = {
        {{0, -1, 1}, {-1, 1}, {1, 1}},
        {{1, 0, 1}, {1, 1}, {1, -1}},
        {{0, 1, 1}, {1, -1}, {-1, -1}},
        {{-1, 0, 1}, {-1, -1}, {-1, 1}},
    };
    const bool ownApex = model_.frontRim == RimShading::Own;
    // Depths on the pyramid run from 0.5 at the base to 0.4975 at the apex, so they pass against
    // the cleared 0.
    glDepthFunc(GL_GREATER);
    glBegin(GL_QUADS);
    for (const auto& s : sides) {
        glNormal3d(s.n[0], s.n[1], s.n[2]);
        glVertex3d(s.e0[0], s.e0[1], 0);
        glVertex3d(s.e1[0], s.e1[1], 0);
        // With the shared normal (0, 0, 1) the shading blends towards the apex; with the side's
        // own normal a face keeps one normal throughout.
        if (ownApex)
            glNormal3d(s.n[0], s.n[1], s.n[2]);
        else
            glNormal3d(0, 0, 1);
        // The apex is sent twice, which folds the quad into a triangle.
        glVertex3d(0, 0, 0.5);
        glVertex3d(0, 0, 0.5);
    }
    glEnd();
    return swatch_->Pixels();
}

}  // namespace solidtype
