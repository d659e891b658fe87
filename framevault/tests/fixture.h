// Shared test helpers: a running library, image files written through koval32,
// and a provider that records the rows asked of it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cache_group.h"
#include "framevault.h"
#include "koval32.h"
#include "td_testsupport.h"

namespace fvtest {

inline uint32_t PixelAt(int x, int y) { return 0xFF000000u | uint32_t((y & 0xFFF) << 12 | (x & 0xFFF)); }

// Writes 32-bit pixels px (w x h, top row first) as an image file of the given depth.
inline void WritePixels(const std::string& path, std::vector<uint32_t>& px, int w, int h, int bits) {
    int32_t span[2] = {w * 4, h};
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    s.form = t.form = KV_FORM_TAG;
    s.pixels = kvPinPointer(px.data());
    s.rowSpan = kvPinPointer(span);
    s.width = uint16_t(w);
    s.height = uint16_t(h);
    s.bitsPerPixel = 32;
    t.bitsPerPixel = uint16_t(bits);
    std::strncpy(t.path, path.c_str(), sizeof t.path - 1);
    int r = kvConvert(&s, &t);
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
    ASSERT_EQ(r, KV_OK) << path;
}

// Writes a width x height file whose pixel (x, y) is PixelAt(x, y) (24-bit BMP or
// TGA keep all of it only below 4096; the tests stay below).
inline void WriteImage(const std::string& path, int w, int h, int bits = 24) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = PixelAt(x, y);
    WritePixels(path, px, w, h, bits);
}

// Writes a w x h file of one colour.
inline void WriteFlat(const std::string& path, int w, int h, uint32_t colour, int bits = 24) {
    std::vector<uint32_t> px(size_t(w) * h, colour);
    WritePixels(path, px, w, h, bits);
}

// Makes memory commits fail while it lives.
struct NoMemory {
    NoMemory() { VLX::platform::SetCommitFailureForTest(true); }
    ~NoMemory() { VLX::platform::SetCommitFailureForTest(false); }
};

inline uint32_t Pixel(WrenImage* im, int x, int y) {
    WrenLockInfo li{};
    EXPECT_TRUE(WrenImageLock(&li, im, 0));
    uint32_t v = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride)[x];
    WrenImageUnlock(&li);
    return v;
}

// Records every call; fills row r with the value r.
struct RowLog {
    std::mutex m;
    std::vector<std::pair<int, int>> calls;
    std::vector<std::string> names;
    static void Provider(const char* name, void* rows, int stride, int first, int end, void* user) {
        auto* log = static_cast<RowLog*>(user);
        {
            std::lock_guard<std::mutex> g(log->m);
            log->calls.emplace_back(first, end);
            log->names.emplace_back(name);
        }
        int width = stride / 4;
        for (int r = first; r < end; ++r) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<char*>(rows) + ptrdiff_t(r - first) * stride);
            for (int x = 0; x < width; ++x) row[x] = uint32_t(r);
        }
    }
};

class Running : public testing::Test {
protected:
    void SetUp() override { lib = std::make_unique<VLX::Library>(); }
    void TearDown() override { lib.reset(); }
    std::string File(const std::string& name) { return VLX::platform::FullPath(dir.file(name).c_str()); }
    td_test::TempDir dir;
    std::unique_ptr<VLX::Library> lib;
};

}  // namespace fvtest
