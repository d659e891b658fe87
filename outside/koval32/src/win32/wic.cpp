// JPEG and PNG (and any other format the system's imaging component knows)
// through the Windows imaging component.
#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

#include "../codec.h"
#include "koval32.h"

namespace {

// Owns one COM reference and releases it at the end of its scope. Taking the address hands out the
// raw slot without releasing what it holds, so do that only while it is empty. Copying adds no
// reference: two copies would release the same object twice.
template <class T> struct Com {
    T* p = nullptr;
    ~Com() { if (p) p->Release(); }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// COM on this thread for the life of one call.
struct ComScope {
    HRESULT hr;
    ComScope() : hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    // Only a successful CoInitializeEx may be balanced. If the thread already runs in another
    // apartment mode the call fails, and uninitializing here would undo someone else's
    // initialization.
    ~ComScope() { if (SUCCEEDED(hr)) CoUninitialize(); }
};

// The first call counts the characters including the terminator, the second fills the buffer, and
// the resize drops the terminator: "a.png" counts 6 and ends as 5. A failed conversion gives an
// empty string.
std::wstring Wide(const char* s) {
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    std::wstring w(n > 0 ? n : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
    w.resize(wcslen(w.c_str()));
    return w;
}

bool Factory(Com<IWICImagingFactory>& f) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(&f)));
}

// Opens the first frame converted to 32-bit BGRA, from a file or (path NULL)
// from encoded bytes in memory.
int OpenFrame(const char* path, Com<IWICImagingFactory>& f, Com<IWICFormatConverter>& conv, UINT& w, UINT& h,
              const uint8_t* data = nullptr, size_t size = 0) {
    // The factory and the converter belong to the caller, since the converter is still read after
    // this returns; it holds its own references to the frame and what lies behind it. Encoded
    // bytes in memory are not copied by the stream, so they must stay valid until the rows have
    // been copied.
    if (!Factory(f)) return KV_ERR_FORMAT;
    Com<IWICBitmapDecoder> dec;
    HRESULT hr;
    Com<IWICStream> stream;
    if (path) {
        std::wstring wp = Wide(path);
        hr = f->CreateDecoderFromFilename(wp.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &dec);
    } else {
        // The stream takes a 32-bit length; a larger size would be cut off silently by the cast.
        if (size > 0xFFFFFFFFu) return KV_ERR_ARGUMENT;
        if (FAILED(f->CreateStream(&stream)) ||
            FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), DWORD(size))))
            return KV_ERR_MEMORY;
        hr = f->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &dec);
    }
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
        return KV_ERR_OPEN;
    if (FAILED(hr)) return KV_ERR_FORMAT;
    Com<IWICBitmapFrameDecode> frame;
    if (FAILED(dec->GetFrame(0, &frame))) return KV_ERR_CORRUPT;
    if (FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0) return KV_ERR_CORRUPT;
    if (FAILED(f->CreateFormatConverter(&conv))) return KV_ERR_MEMORY;
    // Blue, green, red, alpha in memory is 0xAARRGGBB as a little-endian word.
    if (FAILED(conv->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                WICBitmapPaletteTypeCustom)))
        return KV_ERR_FORMAT;
    return KV_OK;
}

int Probe(const char* path, int& width, int& height) {
    // Declared first so that it is destroyed last: the COM pointers below must be released before
    // COM is shut down on this thread.
    ComScope com;
    Com<IWICImagingFactory> f;
    Com<IWICFormatConverter> conv;
    UINT w = 0, h = 0;
    int r = OpenFrame(path, f, conv, w, h);
    if (r) return r;
    width = int(w);
    height = int(h);
    return KV_OK;
}

int CopyRows(Com<IWICFormatConverter>& conv, UINT w, UINT h, int first, int end, const kv::RowTarget& t);

int Decode(const char* path, int first, int end, const kv::RowTarget& t) {
    ComScope com;
    Com<IWICImagingFactory> f;
    Com<IWICFormatConverter> conv;
    UINT w = 0, h = 0;
    int r = OpenFrame(path, f, conv, w, h);
    if (r) return r;
    return CopyRows(conv, w, h, first, end, t);
}

// With no target this is only a size query. The size is set before any rows are copied, so it is
// valid even when the copy then fails.
int DecodeMemory(const uint8_t* data, size_t size, int first, int end, const kv::RowTarget* t, int& width,
                 int& height) {
    ComScope com;
    Com<IWICImagingFactory> f;
    Com<IWICFormatConverter> conv;
    UINT w = 0, h = 0;
    int r = OpenFrame(nullptr, f, conv, w, h, data, size);
    if (r) return r;
    width = int(w);
    height = int(h);
    return t ? CopyRows(conv, w, h, first, end, *t) : KV_OK;
}

int CopyRows(Com<IWICFormatConverter>& conv, UINT w, UINT h, int first, int end, const kv::RowTarget& t) {
    if (first < 0) first = 0;
    if (end > int(h)) end = int(h);
    if (first >= end) return KV_OK;
    int cols = t.width < int(w) ? t.width : int(w);
    WICRect rc{0, first, cols, end - first};
    // The last row counts only its pixels, not its padding, so a target that ends right there is
    // not overrun: 3 rows of 10 columns at stride 64 give 64 * 2 + 40 = 168 bytes.
    UINT bytes = UINT(t.stride) * UINT(end - first - 1) + UINT(cols) * 4;
    if (FAILED(conv->CopyPixels(&rc, UINT(t.stride), bytes, t.firstRow))) return KV_ERR_CORRUPT;
    return KV_OK;
}

// Writes to a ".tmp" file beside the path and moves it over the path only after everything is
// committed, so a failed write leaves an earlier file as it was. The extension is compared exactly
// and must come in lower case.
int Encode(const char* path, const std::string& ext, const kv::PixelSource& s) {
    GUID container;
    bool jpeg = ext == "jpg" || ext == "jpeg";
    if (ext == "png") container = GUID_ContainerFormatPng;
    else if (jpeg) container = GUID_ContainerFormatJpeg;
    else return KV_ERR_FORMAT;
    ComScope com;
    Com<IWICImagingFactory> f;
    if (!Factory(f)) return KV_ERR_FORMAT;
    std::string tmp = std::string(path) + ".tmp";
    std::wstring wtmp = Wide(tmp.c_str());
    int result = KV_ERR_WRITE;
    {
        // These live in an inner block so that the stream closes the file before it is moved or
        // deleted below.
        Com<IWICStream> stream;
        Com<IWICBitmapEncoder> enc;
        Com<IWICBitmapFrameEncode> frame;
        if (FAILED(f->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(wtmp.c_str(), GENERIC_WRITE)))
            return KV_ERR_WRITE;
        if (FAILED(f->CreateEncoder(container, nullptr, &enc)) ||
            FAILED(enc->Initialize(stream.p, WICBitmapEncoderNoCache)) ||
            FAILED(enc->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
            FAILED(frame->SetSize(UINT(s.width), UINT(s.height)))) {
            result = KV_ERR_WRITE;
        } else {
            WICPixelFormatGUID fmt = jpeg ? GUID_WICPixelFormat24bppBGR : GUID_WICPixelFormat32bppBGRA;
            // The encoder may write back a different format from the one asked for, so the row
            // layout is chosen from what fmt holds afterwards; anything but these two is refused.
            frame->SetPixelFormat(&fmt);
            bool three = fmt == GUID_WICPixelFormat24bppBGR;
            bool ok = three || fmt == GUID_WICPixelFormat32bppBGRA;
            if (!ok) {
            } else if (three) {
                // Three bytes a pixel, rows padded to four bytes.
                UINT stride = (UINT(s.width) * 3 + 3) & ~3u;
                // A width of 37 needs 111 bytes, rounded up to a stride of 112. The fourth source
                // byte, alpha, is dropped.
                std::vector<BYTE> rows(size_t(stride) * s.height);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x)
                        memcpy(&rows[size_t(y) * stride + x * 3], s.pixels + y * s.stride + x * 4, 3);
                ok = SUCCEEDED(frame->WritePixels(UINT(s.height), stride, UINT(rows.size()), rows.data()));
            } else {
                ok = SUCCEEDED(frame->WritePixels(UINT(s.height), UINT(s.stride), UINT(s.stride * s.height),
                                                  const_cast<BYTE*>(s.pixels)));
            }
            // The frame has to be committed before the encoder that contains it.
            if (ok && SUCCEEDED(frame->Commit()) && SUCCEEDED(enc->Commit())) result = KV_OK;
        }
    }
    if (result == KV_OK && !MoveFileExA(tmp.c_str(), path, MOVEFILE_REPLACE_EXISTING)) result = KV_ERR_WRITE;
    if (result != KV_OK) DeleteFileA(tmp.c_str());
    return result;
}

struct Install {
    Install() { kv::g_platform = {Probe, Decode, Encode, DecodeMemory}; }
} g_install;

}  // namespace
