// Images, run records and a test filter for the filter library's tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "KUV.h"
#include "corvane_plane.h"
#include "sievelab.h"
#include "wrenmix.h"

namespace sieve_test {

// A 32-bit image over our own memory, with spare words at the end of each row
// (kept at kPad) to see that nothing writes beyond the width.
constexpr uint32_t kPad = 0x5A5A5A5Au;
struct Picture {
    int w, h, rowWords;
    std::vector<uint32_t> px;
    WrenImage* im;
    Picture(int w, int h, uint32_t fill = 0, int spare = 3)
        : w(w), h(h), rowWords(w + spare), px(size_t(rowWords) * h, kPad),
          im(WrenImageWrap(px.data(), w, h, rowWords * 4)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = fill;
    }
    ~Picture() { WrenImageFree(im); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    uint32_t& at(int x, int y) { return px[size_t(y) * rowWords + x]; }
    uint32_t at(int x, int y) const { return px[size_t(y) * rowWords + x]; }
    // Every pixel a different value.
    void pattern(uint32_t seed = 0x12345678u) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = seed ^ (uint32_t(y) * 0x01030507u + uint32_t(x) * 0x0B0D1113u);
    }
    bool padIntact() const {
        for (int y = 0; y < h; ++y)
            for (int x = w; x < rowWords; ++x)
                if (at(x, y) != kPad) return false;
        return true;
    }
    bool sameAs(const Picture& o) const {
        if (o.w != w || o.h != h) return false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) != o.at(x, y)) return false;
        return true;
    }
};

// A run over two images: every channel affected, full opacity, area and extent of the source.
inline FilterImage RunOf(Picture& source, Picture& target) {
    FilterImage r{};
    r.source = source.im;
    r.target = target.im;
    r.width = source.w;
    r.height = source.h;
    r.affectRed = r.affectGreen = r.affectBlue = r.affectAlpha = 1;
    r.opacity = 255;
    r.areaWidth = r.extentWidth = source.w;
    r.areaHeight = r.extentHeight = source.h;
    return r;
}

// The caller's callbacks, recorded.
struct Progress {
    std::vector<std::pair<int, int>> reports;
    int stopAnswer = 0;
    int asks = 0;
    FilterProgress record{};
    Progress() {
        record.userData = this;
        record.reportProgress = [](int32_t step, int32_t total, void* u) {
            static_cast<Progress*>(u)->reports.emplace_back(step, total);
        };
        record.shouldStop = [](void* u) {
            auto* p = static_cast<Progress*>(u);
            ++p->asks;
            return p->stopAnswer;
        };
    }
};

// A filter of the tests' own with the parameters {"level": 5, "table": [1, 2, 3]}:
// its dialog answers a chosen code, its apply writes the level into every target
// pixel and answers a chosen code. Its state travels in the header's plug-in word.
struct TestFilter {
    int creates = 0, edits = 0, applies = 0;
    int32_t editResult = FILTER_ACCEPTED;
    int32_t applyResult = FILTER_DONE;
    bool editChangesLevel = false;      // the dialog's preview edits "level" to 9
    uint32_t previewPixel = 0;          // with FILTER_DONE, the dialog writes this into the target
    int lastLevel = -1;
    bool lastHadTable = false;
    bool applyStoresArrayInName = false;  // apply sets "name" to an array (a string variable refuses)
    FilterHeader header{};

    TestFilter();
    static TestFilter* of(FilterHeader* h) { return static_cast<TestFilter*>(h->pluginData); }
};

KUV* TestDefaults();
void FillTarget(FilterImage* image, uint32_t pixel);

}  // namespace sieve_test
