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

bool OffscreenSurface::Allocate(int width, int height) {
    impl_->bytes.reset();
    width_ = height_ = 0;
    if (width < 0 || height < 0) return false;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    impl_->bytes.reset(new (std::nothrow) std::uint8_t[bytes ? bytes : 4]);
    if (!impl_->bytes) return false;
    std::memset(impl_->bytes.get(), 0, bytes ? bytes : 4);
    width_ = width;
    height_ = height;
    return true;
}

std::uint8_t* OffscreenSurface::Pixels() const { return impl_->bytes.get(); }

struct GlPass::Impl {
    OSMesaContext context = nullptr;
};

GlPass::GlPass(OffscreenSurface& surface) : impl_(std::make_unique<Impl>()) {
    if (surface.Width() <= 0 || surface.Height() <= 0 || !surface.Pixels()) return;
    impl_->context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!impl_->context) return;
    current_ = OSMesaMakeCurrent(impl_->context, surface.Pixels(), GL_UNSIGNED_BYTE, surface.Width(),
                                 surface.Height()) == GL_TRUE;
}

GlPass::~GlPass() {
    if (current_) glFinish();
    if (impl_->context) {
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        OSMesaDestroyContext(impl_->context);
    }
}

bool SurfaceRedInByte2() { return false; }

bool PlatformWindowSize(void*, int&, int&) { return false; }

void PlatformAlert(const char* text) { std::fprintf(stderr, "solidtype: %s\n", text ? text : ""); }

}  // namespace solidtype
