// The off-screen renderer: sizes the image from the model's bounds, renders the lit
// walls and the face mask at four times the output size, combines them and reduces
// the result to a BGRA image with coverage alpha; also the material swatch.
#pragma once
#include <cstdint>
#include <memory>

#include "../model/glyph_model.h"
#include "offscreen.h"

namespace solidtype {

class GlyphRenderer {
public:
    explicit GlyphRenderer(GlyphModel& model);
    virtual ~GlyphRenderer();

    void SetSideColour(int c1, int c2, int c3);
    void SetFaceColour(int c1, int c2, int c3);
    void SetLight0(int intensity, int angleA, int angleB);
    void SetLight1(int intensity, int angleA, int angleB);
    void SetShininess(int shininess) { shininess_ = shininess; }
    void SetSwatchFace(bool on) { swatchFace_ = on; }

    // Takes the model's bounds: the output size in pixels.
    void AttachModel();
    // Renders the model; the pixels stay valid until the next render.
    std::uint8_t* RenderGlyph();
    // Drops the previous image and hands out an empty one (0 x 0, a valid address).
    std::uint8_t* RenderEmpty();
    // The swatch, 14 x 14 without a window, else the window's size.
    std::uint8_t* RenderSwatch(void* window);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int SwatchWidth() const { return swatch_ ? swatch_->Width() : 0; }
    int SwatchHeight() const { return swatch_ ? swatch_->Height() : 0; }

    // The largest supersampled buffer a pass draws into.
    static constexpr int kMaxSampleWidth = 2880;
    static constexpr int kMaxSampleHeight = 1944;

private:
    void LitPass(int w, int h);
    void MaskPass(int w, int h);
    void SetupView(int w, int h);
    void SetupLights();
    void ComputeOffsets();
    void ResetSurfaces();
    bool EnsurePassSurfaces(int w, int h);

    GlyphModel& model_;
    // The image handed out (replaced by every render) and the swatch.
    std::unique_ptr<OffscreenSurface> colour_, swatch_;
    // The supersampled buffers of the two passes. They only grow, so that GL keeps
    // drawing into buffers of one size; a pass draws into their lower-left w x h.
    std::unique_ptr<OffscreenSurface> passColour_, passMask_;
    int width_ = 0, height_ = 0;
    float side_[4] = {0, 0, 0, 0};
    float face_[4] = {0, 0, 0, 0};
    int light0_[3] = {0, 0, 0};
    int light1_[3] = {0, 0, 0};
    int shininess_ = 5;
    bool swatchFace_ = false;
};

}  // namespace solidtype
