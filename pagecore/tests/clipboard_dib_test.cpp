// The clipboard DIB writer and reader, the crop insets, the channel states and
// the layers dialog's refresh counter.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "grab/clipboard_dib.h"
#include "grab/frame_grab_state.h"

namespace {

// A W x H image whose pixel is its coordinates (x in red, y in green) and a
// blue that marks the image.
std::vector<uint32_t> coordinates(int32_t w, int32_t h) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = 0x80000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | 0x5A;
    return px;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A CF_DIB block as another program might make it.
std::vector<uint8_t> dib(int32_t w, int32_t h, uint16_t bits, uint32_t compression = 0, uint32_t used = 0,
                         size_t rowsPresent = SIZE_MAX) {
    const size_t stride = (size_t(uint32_t(w)) * bits + 31) / 32 * 4;
    const size_t rows = size_t(h < 0 ? -int64_t(h) : h);
    const size_t extra = (compression == 3 ? 12 : 0) + used * 4;
    std::vector<uint8_t> b(40 + extra + stride * std::min(rows, rowsPresent), 0);
    put32(b, 0, 40);
    put32(b, 4, uint32_t(w));
    put32(b, 8, uint32_t(h));
    b[12] = 1;
    b[14] = uint8_t(bits);
    put32(b, 16, compression);
    put32(b, 32, used);
    if (compression == 3) {
        put32(b, 40, 0xFF0000u);
        put32(b, 44, 0xFF00u);
        put32(b, 48, 0xFFu);
    }
    return b;
}

}  // namespace

TEST(ClipboardDib, TheWrittenRectangleReadsBackBottomRowFirstAtAWidthOfFour) {
    const int32_t W = 720, H = 486;
    std::vector<uint32_t> px = coordinates(W, H);
    struct Case {
        int32_t x, y, w, h;
        int32_t wantW, wantH;
    } cases[] = {
        {36, 24, 650, 438, 648, 438},  // a 650-wide crop gives 648
        {36, 24, 648, 438, 648, 438},
        {0, 0, W, H, W, H},
        {700, 480, 100, 100, 20, 6},   // clipped to the image first
        {0, 0, 3, 10, 0, 0},           // nothing left after rounding
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block(ClipboardDibBytes(c.w, c.h) + 8);
        const size_t used = ClipboardDibWrite(block.data(), block.size(), px.data(), W * 4, W, H, c.x, c.y, c.w, c.h);
        if (c.wantW == 0) {
            EXPECT_EQ(used, 0u) << c.w;
            continue;
        }
        ASSERT_EQ(used, size_t(c.wantW) * size_t(c.wantH) * 3 + 1066) << c.x << "," << c.w;
        EXPECT_EQ(block[14], 24);
        DibPicture pic;
        ASSERT_EQ(ClipboardDibRead(block.data(), used, &pic), 1);
        EXPECT_EQ(pic.width, c.wantW);
        EXPECT_EQ(pic.height, c.wantH);
        // Top-left, bottom-right: coordinates kept, alpha made opaque.
        EXPECT_EQ(pic.pixels.front(), 0xFF000000u | (px[size_t(c.y) * W + size_t(c.x)] & 0xFFFFFF));
        const size_t lastY = size_t(c.y + c.wantH - 1), lastX = size_t(c.x + c.wantW - 1);
        EXPECT_EQ(pic.pixels.back(), 0xFF000000u | (px[lastY * W + lastX] & 0xFFFFFF));
        // The bottom row is stored first.
        EXPECT_EQ(block[40 + 1], uint8_t(lastY & 255));
    }
    std::vector<uint8_t> small(100);
    EXPECT_EQ(ClipboardDibWrite(small.data(), small.size(), px.data(), W * 4, W, H, 0, 0, 8, 8), 0u) << "block too small";
}

TEST(ClipboardDib, ReadsTheFormsOtherProgramsPlace) {
    struct Case {
        int32_t w, h;
        uint16_t bits;
        uint32_t compression, used;
    } cases[] = {{5, 3, 24, 0, 0}, {5, 3, 32, 0, 0}, {5, 3, 32, 3, 0}, {5, -3, 24, 0, 0}, {2, 2, 24, 0, 4}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b = dib(c.w, c.h, c.bits, c.compression, c.used);
        const size_t stride = (size_t(c.w) * c.bits + 31) / 32 * 4;
        const size_t pixelsAt = 40 + (c.compression == 3 ? 12 : 0) + c.used * 4;
        // The first stored row's first pixel is pure red.
        b[pixelsAt + 2] = 0xFF;
        DibPicture pic;
        ASSERT_EQ(ClipboardDibRead(b.data(), b.size(), &pic), 1) << c.bits << " " << c.h;
        EXPECT_EQ(pic.width, c.w);
        EXPECT_EQ(pic.height, c.h < 0 ? -c.h : c.h);
        // Stored first: the bottom row, unless the picture is top-down.
        const size_t at = c.h < 0 ? 0 : size_t(pic.height - 1) * size_t(c.w);
        EXPECT_EQ(pic.pixels[at], 0xFFFF0000u) << c.bits << " " << c.h;
        (void)stride;
    }
}

TEST(ClipboardDib, BadBlocksAreIgnored) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    };
    std::vector<Case> cases;
    cases.push_back({"more rows than the block holds", dib(64, 4000, 24, 0, 0, 10)});
    cases.push_back({"zero width", dib(0, 4, 24)});
    cases.push_back({"zero height", dib(4, 0, 24)});
    cases.push_back({"width 16384", dib(16384, 1, 24, 0, 0, 0)});
    cases.push_back({"8 bits", dib(4, 4, 8, 0, 256)});
    cases.push_back({"run-length", dib(4, 4, 24, 1)});
    cases.push_back({"colour table past the end", dib(4, 4, 24, 0, 0)});
    put32(cases.back().block, 32, 200);
    cases.push_back({"header larger than the block", dib(4, 4, 24)});
    put32(cases.back().block, 0, 1u << 30);
    cases.push_back({"header below 40", dib(4, 4, 24)});
    put32(cases.back().block, 0, 12);
    cases.push_back({"most negative height", dib(4, 4, 24)});
    put32(cases.back().block, 8, 0x80000000u);
    cases.push_back({"short header", std::vector<uint8_t>(20, 0)});
    for (Case& c : cases) {
        DibPicture pic;
        pic.width = 77;
        EXPECT_EQ(ClipboardDibRead(c.block.data(), c.block.size(), &pic), 0) << c.what;
        EXPECT_EQ(pic.width, 77) << c.what << ": untouched";
    }
    EXPECT_EQ(ClipboardDibRead(nullptr, 100, nullptr), 0);
}

TEST(FrameGrab, CropInsetsAndTheSavedRectangle) {
    struct Case {
        int32_t w, h;
        double percent;
        CropRect want;
    } cases[] = {
        {720, 486, 10, {36, 24, 648, 438}},
        {720, 486, 0, {0, 0, 720, 486}},
        {720, 486, 25, {90, 60, 540, 366}},
        {1920, 1080, 3.3, {31, 17, 1858, 1046}},  // truncated, not rounded
        {720, 486, -5, {0, 0, 720, 486}},
    };
    for (const Case& c : cases) {
        const CropRect r = FrameGrabCrop(c.w, c.h, c.percent);
        EXPECT_EQ(r.insetX, c.want.insetX) << c.percent;
        EXPECT_EQ(r.insetY, c.want.insetY) << c.percent;
        EXPECT_EQ(r.width, c.want.width) << c.percent;
        EXPECT_EQ(r.height, c.want.height) << c.percent;
    }
}

TEST(FrameGrab, ChannelMasksAndStates) {
    struct MaskCase {
        int32_t channel;
        uint32_t mask;
    } masks[] = {{0, 1}, {3, 8}, {30, 0x40000000u}, {31, 0}, {40, 0}, {-1, 0}};
    for (const MaskCase& m : masks) EXPECT_EQ(FrameGrabChannelMask(m.channel), m.mask) << m.channel;

    ChannelStates s;
    EXPECT_EQ(s.set(4, CHANNEL_LIVE), 1);
    EXPECT_EQ(s.set(3, CHANNEL_STILL), 0) << "mask 3 names no channel";
    EXPECT_EQ(s.set(0, CHANNEL_STILL), 0);
    EXPECT_EQ(s.get(4), CHANNEL_LIVE);
    EXPECT_EQ(s.get(3, 99), 99);
    for (uint32_t m : {1u, 2u, 8u}) EXPECT_EQ(s.get(m), CHANNEL_GRABBED);
    s.clear();
    EXPECT_EQ(s.get(4), CHANNEL_GRABBED);
}

TEST(LayersDialog, CycleCallsRefreshEachLayerOnceInTurn) {
    struct Case {
        int32_t layers, calls;
    } cases[] = {{10, 20}, {5, 10}};
    for (const Case& c : cases) {
        LayerCycle cycle;
        std::vector<int32_t> drawn;
        int skipped = 0;
        for (int i = 0; i < c.calls; ++i) {
            const int32_t l = cycle.next(c.layers);
            if (l < 0) ++skipped;
            else drawn.push_back(l);
        }
        ASSERT_EQ(int(drawn.size()), c.layers);
        for (int32_t i = 0; i < c.layers; ++i) EXPECT_EQ(drawn[size_t(i)], i);
        EXPECT_EQ(skipped, c.layers) << "every second call draws";
        EXPECT_EQ(cycle.next(c.layers), 0) << "and starts over";
    }
}
