// Off-screen surfaces as DIB sections in memory DCs, drawn through a bitmap pixel
// format and a WGL context.
#include <windows.h>

#include <GL/gl.h>

#include <cstring>
#include <new>

#include "../render/offscreen.h"

namespace solidtype {

struct OffscreenSurface::Impl {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint8_t* bits = nullptr;
    bool formatSet = false;
    std::uint8_t empty[4] = {0, 0, 0, 0};  // the address of an image with no pixels

    void Release() {
        if (dc && previous) SelectObject(dc, previous);
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
        dc = nullptr;
        bitmap = nullptr;
        previous = nullptr;
        bits = nullptr;
        formatSet = false;
    }
    ~Impl() { Release(); }
};

OffscreenSurface::OffscreenSurface() : impl_(std::make_unique<Impl>()) {}
OffscreenSurface::~OffscreenSurface() = default;

bool OffscreenSurface::Allocate(int width, int height, bool zero) {
    impl_->Release();
    width_ = height_ = 0;
    if (width < 0 || height < 0) return false;
    if (width == 0 || height == 0) {
        width_ = width;
        height_ = height;
        return true;
    }
    impl_->dc = CreateCompatibleDC(nullptr);
    if (!impl_->dc) return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;  // positive: rows bottom first, as GL draws them
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    impl_->bitmap = CreateDIBSection(impl_->dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!impl_->bitmap || !bits) {
        impl_->Release();
        return false;
    }
    impl_->previous = SelectObject(impl_->dc, impl_->bitmap);
    impl_->bits = static_cast<std::uint8_t*>(bits);
    if (zero) std::memset(impl_->bits, 0, std::size_t(width) * std::size_t(height) * 4);
    width_ = width;
    height_ = height;
    return true;
}

std::uint8_t* OffscreenSurface::Pixels() const { return impl_->bits ? impl_->bits : impl_->empty; }

namespace {

PIXELFORMATDESCRIPTOR BitmapFormat() {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// One context for the process, made current on each pass's bitmap in turn (every
// surface gets the same pixel format): a new context per pass would rebuild the
// rasteriser's shaders every time.
struct SharedContext {
    int format = 0;
    HGLRC context = nullptr;
    ~SharedContext() {
        if (context) wglDeleteContext(context);
    }
};
SharedContext g_context;

}  // namespace

struct GlPass::Impl {};

GlPass::GlPass(OffscreenSurface& surface) {
    OffscreenSurface::Impl* s = surface.impl();
    if (!s || !s->dc || !s->bits) return;
    if (!s->formatSet) {
        const PIXELFORMATDESCRIPTOR pfd = BitmapFormat();
        if (!g_context.format) g_context.format = ChoosePixelFormat(s->dc, &pfd);
        if (!g_context.format || !SetPixelFormat(s->dc, g_context.format, &pfd)) return;
        s->formatSet = true;
    }
    if (!g_context.context) g_context.context = wglCreateContext(s->dc);
    if (!g_context.context || !wglMakeCurrent(s->dc, g_context.context)) return;
    current_ = true;
    // Each pass starts from the default state and leaves it so.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
}

GlPass::~GlPass() {
    if (!current_) return;
    glPopAttrib();
    glFinish();
    wglMakeCurrent(nullptr, nullptr);
}

// A 32-bit DIB keeps blue in byte 0 and red in byte 2.
bool SurfaceRedInByte2() { return true; }

bool PlatformWindowSize(void* window, int& width, int& height) {
    RECT r;
    if (!window || !GetWindowRect(static_cast<HWND>(window), &r)) return false;
    width = r.right - r.left;
    height = r.bottom - r.top;
    return true;
}

// The operator sees an OK box; with SOLIDTYPE_QUIET set (unattended runs) the text
// goes to the debugger output instead.
void PlatformAlert(const char* text) {
    char quiet[8] = {0};
    const DWORD n = GetEnvironmentVariableA("SOLIDTYPE_QUIET", quiet, sizeof quiet);
    if (n > 0 && n < sizeof quiet && std::strcmp(quiet, "0") != 0) {
        OutputDebugStringA(text ? text : "");
        return;
    }
    MessageBoxA(nullptr, text ? text : "", "solidtype", MB_OK);
}

}  // namespace solidtype
