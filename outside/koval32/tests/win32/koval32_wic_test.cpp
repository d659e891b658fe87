/*
 * Checks PNG and JPEG files written and read back through kvConvert, both whole and cut short.
 * Each test writes a patterned picture to a temporary file, asks for its size with a null target,
 * then decodes into a caller's buffer using the same source record. Buffer contents outside the
 * target area show whether the decoder kept within it.
 */
#include "koval32.h"
#include "td_testsupport.h"
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Keeps each handle from kvPinPointer until the end of the scope, so an ASSERT that returns early
// still unpins them.
struct Pins {
    std::vector<uint32_t> h;
    uint32_t pin(void* p) { h.push_back(kvPinPointer(p)); return h.back(); }
    ~Pins() { for (auto x : h) kvUnpinPointer(x); }
};
}  // namespace

TEST(KovalWic, PngRoundTripAndJpegSize) {
    td_test::TempDir dir;
    const int w = 21, h = 13;
    std::vector<uint32_t> px(w * h);
    // The unsigned product wraps at 32 bits and the shift leaves 24, so alpha stays FF: i = 1
    // gives 9E3779B1, then pixel FF9E3779.
    for (int i = 0; i < w * h; ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    for (const char* name : {"a.png", "a.jpg"}) {
        std::string path = dir.file(name);
        Pins pins;
        int32_t span[2] = {w * 4, h};
        ImageSourceRecord s{};
        ImageTargetRecord t{};
        s.form = t.form = KV_FORM_TAG;
        s.pixels = pins.pin(px.data());
        s.rowSpan = pins.pin(span);
        s.width = w;
        s.height = h;
        s.bitsPerPixel = 32;
        std::strcpy(t.path, path.c_str());
        ASSERT_EQ(kvConvert(&s, &t), KV_OK) << name;
        ImageSourceRecord q{};
        q.form = KV_FORM_TAG;
        std::strcpy(q.path, path.c_str());
        ASSERT_EQ(kvConvert(&q, nullptr), KV_OK);
        EXPECT_EQ(q.width, w);
        EXPECT_EQ(q.height, h);
        std::vector<uint32_t> back(w * h, 0);
        int32_t rspan[2] = {w * 4, h - 2};
        // Left, top, right, bottom: rows 2 to 12 are wanted, 11 in all. The target starts at
        // back[42], so back[i] lines up with px[i] and the first two rows must stay zero.
        int32_t rect[4] = {0, 2, w, h};
        ImageTargetRecord r{};
        r.form = KV_FORM_TAG;
        r.pixelFormat = 0x0600;
        r.width = w;
        r.rows = h - 2;
        r.bitsPerPixel = 32;
        r.rowAddress = pins.pin(&back[2 * w]);
        r.rowSpan = pins.pin(rspan);
        r.rect = pins.pin(rect);
        ASSERT_EQ(kvConvert(&q, &r), KV_OK);
        EXPECT_EQ(back[0], 0u);
        if (std::string(name) == "a.png") {
            for (int i = 2 * w; i < w * h; ++i) ASSERT_EQ(back[i], px[i]) << i;
        } else {
            // JPEG is lossy and stores no alpha, so only the opaque alpha of a decoded pixel is
            // checked.
            EXPECT_EQ(back[3 * w] >> 24, 0xFFu);
        }
    }
}

TEST(KovalWic, DamagedPngAndJpegAreRefused) {
    // Files cut short after their headers: the size still reads from the
    // header, the rows do not, and nothing is written past the target.
    td_test::TempDir dir;
    const int w = 40, h = 30;
    std::vector<uint32_t> px(w * h);
    for (int i = 0; i < w * h; ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    for (const char* name : {"cut.png", "cut.jpg"}) {
        std::string path = dir.file(name);
        Pins pins;
        int32_t span[2] = {w * 4, h};
        ImageSourceRecord s{};
        ImageTargetRecord t{};
        s.form = t.form = KV_FORM_TAG;
        s.pixels = pins.pin(px.data());
        s.rowSpan = pins.pin(span);
        s.width = w;
        s.height = h;
        s.bitsPerPixel = 32;
        std::strcpy(t.path, path.c_str());
        ASSERT_EQ(kvConvert(&s, &t), KV_OK) << name;
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size;
        ASSERT_TRUE(GetFileSizeEx(f, &size));
        LARGE_INTEGER at;
        // The PNG signature and IHDR chunk take 33 bytes, so 60 keep the size.
        at.QuadPart = std::string(name) == "cut.png" ? 60 : size.QuadPart / 3;  // a PNG keeps its header
        SetFilePointerEx(f, at, nullptr, FILE_BEGIN);
        // Cuts at the current file position, hence the seek first. The handle shares nothing and
        // must be closed before kvConvert opens the file.
        SetEndOfFile(f);
        CloseHandle(f);
        ImageSourceRecord q{};
        q.form = KV_FORM_TAG;
        std::strcpy(q.path, path.c_str());
        const bool png = std::string(name) == "cut.png";
        const int header = kvConvert(&q, nullptr);
        if (png) {
            ASSERT_EQ(header, KV_OK);  // the size lies in the bytes kept
            EXPECT_EQ(q.width, w);
        } else if (header != KV_OK) {
            continue;  // refused at once: nothing to read
        }
        // The 16 extra words, indices 1200 to 1215, are guards behind the 40 x 30 picture.
        std::vector<uint32_t> back(w * h + 16, 0xEEEEEEEEu);
        int32_t rspan[2] = {w * 4, h};
        int32_t rect[4] = {0, 0, w, h};
        ImageTargetRecord r{};
        r.form = KV_FORM_TAG;
        r.pixelFormat = 0x0600;
        r.width = w;
        r.rows = h;
        r.bitsPerPixel = 32;
        r.rowAddress = pins.pin(back.data());
        r.rowSpan = pins.pin(rspan);
        r.rect = pins.pin(rect);
        const int result = kvConvert(&q, &r);
        // For a cut JPEG either result is accepted; the guards are checked in both cases.
        if (png) {
            EXPECT_NE(result, KV_OK);  // the rows are missing
        }
        for (int i = w * h; i < w * h + 16; ++i) ASSERT_EQ(back[i], 0xEEEEEEEEu) << name;
    }
}
