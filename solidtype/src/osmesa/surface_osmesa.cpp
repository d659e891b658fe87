// Off-screen surfaces in plain memory, drawn by Mesa's off-screen interface.
#include <GL/osmesa.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "../render/offscreen.h"

namespace solidtype {

struct OffscreenSurface::Impl {
    std::unique_ptr<std::uint8_t[]> bytes;
};

OffscreenSurface::OffscreenSurface() : impl_(std::make_unique<Impl>()) {}
OffscreenSurface::~OffscreenSurface() = default;

bool OffscreenSurface::Allocate(int width, int height, bool zero) {
    impl_->bytes.reset();
    width_ = height_ = 0;
    if (width < 0 || height < 0) return false;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    impl_->bytes.reset(new (std::nothrow) std::uint8_t[bytes ? bytes : 4]);
    if (!impl_->bytes) return false;
    if (zero || !bytes) std::memset(impl_->bytes.get(), 0, bytes ? bytes : 4);
    width_ = width;
    height_ = height;
    return true;
}

std::uint8_t* OffscreenSurface::Pixels() const { return impl_->bytes.get(); }

namespace {

// One context for the process, made current on each pass's buffer in turn: a new
// context per pass would rebuild the rasteriser's shaders every time.
struct SharedContext {
    OSMesaContext context = nullptr;
    ~SharedContext() {
        if (context) OSMesaDestroyContext(context);
    }
    OSMesaContext get() {
        if (!context) context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        return context;
    }
};
SharedContext g_context;

}  // namespace

struct GlPass::Impl {};

GlPass::GlPass(OffscreenSurface& surface) {
    if (surface.Width() <= 0 || surface.Height() <= 0 || !surface.Pixels()) return;
    OSMesaContext context = g_context.get();
    if (!context) return;
    current_ = OSMesaMakeCurrent(context, surface.Pixels(), GL_UNSIGNED_BYTE, surface.Width(),
                                 surface.Height()) == GL_TRUE;
    // Each pass starts from the default state and leaves it so.
    if (current_) glPushAttrib(GL_ALL_ATTRIB_BITS);
}

GlPass::~GlPass() {
    if (!current_) return;
    glPopAttrib();
    glFinish();
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
}

bool SurfaceRedInByte2() { return false; }

bool PlatformWindowSize(void*, int&, int&) { return false; }

void PlatformAlert(const char* text) { std::fprintf(stderr, "solidtype: %s\n", text ? text : ""); }

}  // namespace solidtype
