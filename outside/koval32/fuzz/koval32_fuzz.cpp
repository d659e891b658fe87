// Fuzz target of the image reader: any bytes as image-file bytes or a packed DIB
// in memory, as encoded bytes handed to the conversion from memory, and as a file
// it reads (its header, then its first rows). Whatever is accepted has the size it
// reports; nothing is read outside the bytes or written outside the rows given.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "codec.h"
#include "koval32.h"

namespace {

struct TempFile {
    std::string path;
    TempFile() {
        char name[] = "/tmp/koval32-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
    }
    ~TempFile() { std::remove(path.c_str()); }
};

struct Pin {
    uint32_t h;
    explicit Pin(void* p) : h(kvPinPointer(p)) {}
    ~Pin() { kvUnpinPointer(h); }
};

// Rows [0, rows) of an image of w pixels, into a buffer of just those rows.
int DecodeRows(ImageSourceRecord& s, int w, int rows) {
    std::vector<uint32_t> px(size_t(w) * rows);
    int32_t span[2] = {w * 4, rows};
    Pin row(px.data()), spanPin(span);
    ImageTargetRecord t{};
    t.form = KV_FORM_TAG;
    t.width = uint16_t(w);
    t.rows = uint16_t(rows);
    t.bitsPerPixel = 32;
    t.pixelFormat = KV_PIXELS;
    t.rowAddress = row.h;
    t.rowSpan = spanPin.h;
    return kvConvert(&s, &t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TempFile file;
    {
        kv::Pixels out;
        if (kv::DecodeImageBytes(data, size, out) == KV_OK &&
            (out.width <= 0 || out.height <= 0 || out.px.size() != size_t(out.width) * size_t(out.height)))
            __builtin_trap();
    }
    std::vector<uint8_t> bytes(data, data + size);  // the conversion reads exactly these
    if (!bytes.empty()) {
        Pin pixels(bytes.data());
        ImageSourceRecord s{};
        s.form = KV_FORM_TAG;
        s.options = KV_SOURCE_MEMORY;
        s.pixels = pixels.h;
        s.dataSize = uint32_t(size);
        s.formatCode = size >= 2 && data[0] == 'B' && data[1] == 'M' ? 2 : 14;
        if (kvConvert(&s, nullptr) == KV_OK) {
            if (s.width == 0 || s.height == 0) __builtin_trap();
            (void)DecodeRows(s, std::min<int>(s.width, 64), std::min<int>(s.height, 8));
        }
    }
    FILE* f = std::fopen(file.path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    std::strncpy(s.path, file.path.c_str(), sizeof s.path - 1);
    if (kvConvert(&s, nullptr) == KV_OK) {
        if (s.width == 0 || s.height == 0) __builtin_trap();
        (void)DecodeRows(s, std::min<int>(s.width, 64), std::min<int>(s.height, 8));
    }
    return 0;
}
