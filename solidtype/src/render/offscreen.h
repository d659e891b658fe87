// The seam between the renderer and the platform: an off-screen pixel surface that
// GL can draw into, a GL context made current on one surface for one pass, the size
// of a window, and the message box. One implementation per platform.
#pragma once
#include <cstdint>
#include <memory>

namespace solidtype {

class OffscreenSurface {
public:
    OffscreenSurface();
    virtual ~OffscreenSurface();
    OffscreenSurface(const OffscreenSurface&) = delete;
    OffscreenSurface& operator=(const OffscreenSurface&) = delete;

    // Gives the surface a buffer of width x height 32-bit pixels, rows bottom first,
    // zero-filled unless the caller clears it itself (a pass that GL clears). A size
    // of 0 gets a buffer with no pixels (but a valid address). False when the memory
    // cannot be had.
    bool Allocate(int width, int height, bool zero = true);
    std::uint8_t* Pixels() const;
    int Width() const { return width_; }
    int Height() const { return height_; }

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0;
};

// A GL context made current on one surface for the life of the object; its end
// finishes the drawing and destroys the context, leaving none current.
class GlPass {
public:
    explicit GlPass(OffscreenSurface& surface);
    ~GlPass();
    GlPass(const GlPass&) = delete;
    GlPass& operator=(const GlPass&) = delete;
    bool Current() const { return current_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    bool current_ = false;
};

// True when the surface stores GL's red in byte 2 of a pixel and blue in byte 0
// (the renderer then hands GL its colours in the other order, so that the image
// bytes come out the same on every platform).
bool SurfaceRedInByte2();

// The outer size of a window; false when there is none (or no windows here).
bool PlatformWindowSize(void* window, int& width, int& height);

// Shows an operator message (an OK box where the platform has one).
void PlatformAlert(const char* text);

// Every message of a render goes through here; a test may replace the handler.
using AlertHandler = void (*)(const char* text);
void Alert(const char* text);
AlertHandler SetAlertHandler(AlertHandler handler);  // null restores the platform's

}  // namespace solidtype
