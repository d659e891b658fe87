// Times the image manager on a 1920 x 1080 image:
//   hit     IMGetImage + IMReturnImage of an image already cached
//   miss    the first load of the image from a PNG file (Windows only) and from
//           TGA files (plain and run-length), dropped again with IMRefreshImage
//   scaled  IMGetScaledImage to 720 x 405 with the source cached, the scaled
//           canvas made anew each time; and the same Get once it is cached
// and prints microseconds per call and megapixels (of the 1920 x 1080 source)
// per second. Where MagickCore is present (host build), each file is also read
// by it into the same 32-bit pixels, and the scaling done by its ResizeImage
// (Triangle filter) of the decoded image, one thread, with the ratio ours / its.
// Under Windows the same files are decoded by the Windows Imaging Component into
// 32-bit BGRA pixels and its scaler (linear) makes the 720 x 405 picture, with
// the ratio ours / its (a file type it has no decoder for is said so).
#ifdef _WIN32
#include <initguid.h>
#include <windows.h>
#include <wincodec.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef HAVE_MAGICK
#include <magick/MagickCore.h>
#endif

#include "cache_group.h"
#include "framevault.h"
#include "koval32.h"

namespace {

const int W = 1920, H = 1080;

bool Write(const std::string& path, const std::vector<uint32_t>& px, int bits, uint16_t options) {
    int32_t span[2] = {W * 4, H};
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    s.form = t.form = KV_FORM_TAG;
    s.pixels = kvPinPointer(const_cast<uint32_t*>(px.data()));
    s.rowSpan = kvPinPointer(span);
    s.width = W;
    s.height = H;
    s.bitsPerPixel = 32;
    t.bitsPerPixel = uint16_t(bits);
    t.options = options;
    std::strncpy(t.path, path.c_str(), sizeof t.path - 1);
    int r = kvConvert(&s, &t);
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
    return r == KV_OK;
}

double Report(const char* what, int calls, const std::function<void()>& body, double ours = 0) {
    body();  // warm
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) body();
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / calls;
    std::printf("%-44s %10.1f us/call %10.1f MP/s", what, us, (double(W) * H / 1e6) / (us / 1e6));
    if (ours > 0) std::printf("   ours / theirs %.2f", ours / us);
    std::printf("\n");
    return us;
}

#ifdef HAVE_MAGICK
// MagickCore reading the file into 32-bit BGRA pixels.
void MagickRead(const std::string& path, std::vector<uint32_t>& out) {
    ExceptionInfo* ex = AcquireExceptionInfo();
    ImageInfo* info = AcquireImageInfo();
    std::snprintf(info->filename, sizeof info->filename, "%s", path.c_str());
    Image* im = ReadImage(info, ex);
    if (!im) std::printf("MagickCore could not read %s\n", path.c_str()), std::exit(1);
    ExportImagePixels(im, 0, 0, im->columns, im->rows, "BGRA", CharPixel, out.data(), ex);
    DestroyImage(im);
    DestroyImageInfo(info);
    DestroyExceptionInfo(ex);
}
#endif

#ifdef _WIN32
// The Windows Imaging Component: files decoded and pictures scaled into BGRA.
class Wic {
public:
    Wic() {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory_))))
            factory_ = nullptr;
    }
    ~Wic() {
        if (factory_) factory_->Release();
        CoUninitialize();
    }
    bool ok() const { return factory_ != nullptr; }
    bool read(const std::string& path, std::vector<uint32_t>& out) {
        const std::wstring wide(path.begin(), path.end());
        IWICBitmapDecoder* decoder = nullptr;
        IWICBitmapFrameDecode* frame = nullptr;
        IWICBitmapSource* bgra = nullptr;
        bool done = SUCCEEDED(factory_->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                                 WICDecodeMetadataCacheOnDemand, &decoder)) &&
                    SUCCEEDED(decoder->GetFrame(0, &frame)) &&
                    SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &bgra)) &&
                    SUCCEEDED(bgra->CopyPixels(nullptr, W * 4, UINT(out.size() * 4), reinterpret_cast<BYTE*>(out.data())));
        if (bgra) bgra->Release();
        if (frame) frame->Release();
        if (decoder) decoder->Release();
        return done;
    }
    IWICBitmap* bitmapOf(const std::vector<uint32_t>& px) {
        IWICBitmap* b = nullptr;
        if (FAILED(factory_->CreateBitmapFromMemory(W, H, GUID_WICPixelFormat32bppBGRA, W * 4, UINT(px.size() * 4),
                                                    reinterpret_cast<BYTE*>(const_cast<uint32_t*>(px.data())), &b)))
            return nullptr;
        return b;
    }
    bool scale(IWICBitmap* source, int w, int h, std::vector<uint32_t>& out) {
        IWICBitmapScaler* scaler = nullptr;
        const bool done = SUCCEEDED(factory_->CreateBitmapScaler(&scaler)) &&
                          SUCCEEDED(scaler->Initialize(source, UINT(w), UINT(h), WICBitmapInterpolationModeLinear)) &&
                          SUCCEEDED(scaler->CopyPixels(nullptr, UINT(w * 4), UINT(out.size() * 4),
                                                       reinterpret_cast<BYTE*>(out.data())));
        if (scaler) scaler->Release();
        return done;
    }

private:
    IWICImagingFactory* factory_ = nullptr;
};
#endif

}  // namespace

int main() {
    auto dir = std::filesystem::temp_directory_path() / "framevault-bench";
    std::filesystem::create_directories(dir);
    // A picture-like image: smooth gradients with a little texture.
    std::vector<uint32_t> px(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint32_t r = uint32_t(x * 255 / W), g = uint32_t(y * 255 / H), b = uint32_t((x ^ y) & 63) + 96;
            px[size_t(y) * W + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    VLX::Library lib;
#ifdef HAVE_MAGICK
    MagickCoreGenesis("framevault_bench", MagickFalse);
    SetMagickResourceLimit(ThreadResource, 1);  // ours is one thread
#endif
#ifdef _WIN32
    Wic wic;
    if (!wic.ok()) std::printf("(no Windows Imaging Component: no reference)\n");
#endif
    IMSetCacheSize(64 * 1024);  // keep everything this program makes
    std::printf("framevault: 1920 x 1080 source images (%.2f MP)\n", double(W) * H / 1e6);

    struct File { const char* label; std::string path; int bits; uint16_t options; };
    std::vector<File> files = {{"miss: first load of a 32-bit TGA", (dir / "a.tga").string(), 32, 0x8000},
                               {"miss: first load of a 32-bit run-length TGA", (dir / "r.tga").string(), 32, 0},
                               {"miss: first load of a PNG", (dir / "a.png").string(), 32, 0}};
    for (File& f : files) {
        if (!Write(f.path, px, f.bits, f.options)) {
            std::printf("%-44s (no encoder for this file type here)\n", f.label);
            continue;
        }
        const char* name = f.path.c_str();
        const double ours = Report(f.label, 20, [&] {
            IMRefreshImage(name);  // the idle image drops its pixels
            WrenImage* im = IMGetImage(name);
            if (!im) std::printf("load failed\n"), std::exit(1);
            IMReturnImage(im);
        });
#ifdef HAVE_MAGICK
        std::vector<uint32_t> theirs(size_t(W) * H);
        Report("  MagickCore ReadImage of the same file", 20, [&] { MagickRead(f.path, theirs); }, ours);
#elif defined(_WIN32)
        std::vector<uint32_t> theirs(size_t(W) * H);
        if (!wic.ok()) {
        } else if (!wic.read(f.path, theirs)) {
            std::printf("  (the Imaging Component has no decoder for this file)\n");
        } else {
            Report("  Imaging Component decode of the same file", 20, [&] { wic.read(f.path, theirs); }, ours);
        }
#else
        (void)ours;
#endif
    }
    const char* name = files[0].path.c_str();
    Report("hit: IMGetImage of a cached image", 20000, [&] { IMReturnImage(IMGetImage(name)); });
    IMReturnImage(IMGetImage(name));
    const double scaled = Report("scaled: render 1920 x 1080 to 720 x 405", 50, [&] {
        lib.group.scaled.FlushIdle();
        WrenImage* im = IMGetScaledImage(name, 720, 405);
        if (!im) std::printf("scale failed\n"), std::exit(1);
        IMReturnImage(im);
    });
#ifdef HAVE_MAGICK
    {
        ExceptionInfo* ex = AcquireExceptionInfo();
        Image* source = ConstituteImage(W, H, "BGRA", CharPixel, px.data(), ex);
        Report("  MagickCore ResizeImage (Triangle) of it", 50, [&] {
            Image* r = ResizeImage(source, 720, 405, TriangleFilter, 1.0, ex);
            if (r) DestroyImage(r);
        }, scaled);
        DestroyImage(source);
        DestroyExceptionInfo(ex);
    }
#elif defined(_WIN32)
    if (wic.ok()) {
        IWICBitmap* source = wic.bitmapOf(px);
        std::vector<uint32_t> out(size_t(720) * 405);
        if (source && wic.scale(source, 720, 405, out))
            Report("  Imaging Component scaler (linear) of it", 50, [&] { wic.scale(source, 720, 405, out); }, scaled);
        else
            std::printf("  (the Imaging Component could not scale the picture)\n");
        if (source) source->Release();
    }
#else
    (void)scaled;
#endif
    Report("scaled: IMGetScaledImage once cached", 20000, [&] { IMReturnImage(IMGetScaledImage(name, 720, 405)); });
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
#ifdef HAVE_MAGICK
    MagickCoreTerminus();
#endif
    return 0;
}
