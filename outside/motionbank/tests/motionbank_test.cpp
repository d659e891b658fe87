/*
 * Checks that animation data survives the way from MotionAddObject through MotionGetData to
 * MotionParseData, and that bad arguments and damaged data give errors. The fixture builds one
 * animation of three objects and keeps the pixels and points it passed in, for comparison. Tests
 * take a copy of the data through dataOf, then parse it with a callback that stores each object in
 * a vector. The damage cases change one word or the length of such a copy.
 */
#include "motionbank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../src/motion_data.h"

namespace {

AnimationObjectRecord recordOf(int id, int w, int h, int points, const char* name) {
    AnimationObjectRecord r{};
    r.kind = 1;
    r.id = id;
    r.x = id;
    r.y = 2 * id;
    r.width = w;
    r.height = h;
    r.outlineCount = points;
    std::strncpy(r.name, name, sizeof r.name);
    return r;
}

// A copy of what the callback was shown, since its pointers are valid only during the call.
// hadPoints keeps a null pointer apart from an empty list.
struct Parsed {
    AnimationObjectRecord record;
    std::vector<uint32_t> pixels;
    std::vector<int32_t> points;
    bool hadPoints;
};

int32_t collect(void* context, const AnimationObjectRecord* r, const uint32_t* px, const int32_t* pts) {
    auto& out = *static_cast<std::vector<Parsed>*>(context);
    Parsed p{*r, std::vector<uint32_t>(px, px + r->width * r->height), {}, pts != nullptr};
    if (pts) p.points.assign(pts, pts + 2 * r->outlineCount);
    out.push_back(p);
    return 0;
}

// Copies the block, because a later add or release would invalidate the returned pointer.
std::vector<uint8_t> dataOf(MotionAnimation* a) {
    int32_t size = 0;
    auto* d = static_cast<const uint8_t*>(MotionGetData(a, &size));
    EXPECT_NE(d, nullptr);
    return std::vector<uint8_t>(d, d + size);
}

// Three objects of different sizes, one without outline.
class MotionData : public ::testing::Test {
protected:
    void SetUp() override {
        a = MotionCreate(0, 64, 32);
        ASSERT_NE(a, nullptr);
        // Width, height and outline points: a small object, one that fills the page and has no
        // outline, and a single pixel with 256 points, one fewer than the count refused in the
        // tests below.
        const int sizes[3][3] = {{4, 3, 2}, {64, 32, 0}, {1, 1, 256}};
        for (int i = 0; i < 3; ++i) {
            const int w = sizes[i][0], h = sizes[i][1], n = sizes[i][2];
            std::vector<uint32_t> px(size_t(w * h));
            // Every pixel tells its object and position: pixel 5 of object 1 is 0xFF010005. The
            // index stays below 2,048, so it does not reach the object's bits.
            for (size_t k = 0; k < px.size(); ++k) px[k] = uint32_t(0xFF000000u | (i << 16) | k);
            std::vector<int32_t> pts(size_t(2 * n));
            for (size_t k = 0; k < pts.size(); ++k) pts[k] = int32_t(k * 7 + i);
            AnimationObjectRecord r = recordOf(i + 1, w, h, n, i == 2 ? "a name of exactly thirty-two by" : "obj");
            ASSERT_EQ(MotionAddObject(a, &r, px.data(), n ? pts.data() : nullptr, 0), MOTION_OK);
            pixels.push_back(px);
            points.push_back(pts);
        }
    }
    void TearDown() override { MotionRelease(a); }
    MotionAnimation* a = nullptr;
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<std::vector<int32_t>> points;
};

TEST_F(MotionData, ObjectsComeBackAsAdded) {
    const std::vector<uint8_t> d = dataOf(a);
    std::vector<Parsed> got;
    MotionDataHeader h{};
    ASSERT_EQ(MotionParseData(d.data(), int32_t(d.size()), &h, collect, &got), MOTION_OK);
    EXPECT_EQ(h.width, 64);
    EXPECT_EQ(h.height, 32);
    EXPECT_EQ(h.objectCount, 3);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].record.id, i + 1);
        EXPECT_EQ(got[i].record.y, 2 * (i + 1));
        EXPECT_EQ(got[i].pixels, pixels[i]) << i;
        EXPECT_EQ(got[i].points, points[i]) << i;
        EXPECT_EQ(got[i].hadPoints, !points[i].empty()) << i;
    }
    // Four bytes, so the terminating zero is compared too.
    EXPECT_EQ(std::memcmp(got[0].record.name, "obj", 4), 0);
}

TEST_F(MotionData, DataIsRebuiltAfterAnAdd) {
    // This call also builds and keeps the data; without it the test would not show that an add
    // discards a kept block.
    const size_t before = dataOf(a).size();
    uint32_t px = 0xFFFFFFFFu;
    AnimationObjectRecord r = recordOf(9, 1, 1, 0, "late");
    ASSERT_EQ(MotionAddObject(a, &r, &px, nullptr, 0), MOTION_OK);
    const std::vector<uint8_t> d = dataOf(a);
    EXPECT_GT(d.size(), before);
    MotionDataHeader h{};
    EXPECT_EQ(MotionParseData(d.data(), int32_t(d.size()), &h, nullptr, nullptr), MOTION_OK);
    EXPECT_EQ(h.objectCount, 4);
}

TEST_F(MotionData, DamagedDataIsRefused) {
    const std::vector<uint8_t> good = dataOf(a);
    struct Case {
        const char* what;
        size_t at;        // byte to change (SIZE_MAX: none)
        uint32_t value;   // the 32-bit word written there
        size_t keep;      // bytes kept (0: all)
        int32_t error;
    };
    const size_t first = MOTION_HEADER_BYTES;  // the first object's record
    // 20 + 336 + 16 = 372: the length word follows the record and the 2 outline points of the
    // first object.
    const size_t firstPacked = first + ANIMATION_RECORD_BYTES + 2 * 8;
    // Some cases pass the early checks and fail later. A count of 4 fits the bound on the total
    // size, but no bytes are left after the third object; 0xFFFFFFFF fails at that bound. A packed
    // length of 3 allows up to 3,160 bytes, enough for the 48 wanted, and fails in uncompress.
    // Width 3 expects 36 bytes where 48 are packed.
    const Case cases[] = {
        {"empty", SIZE_MAX, 0, 1, MOTION_ERROR_SIZE},
        {"header only, objects promised", SIZE_MAX, 0, MOTION_HEADER_BYTES, MOTION_ERROR_SIZE},
        {"cut in the last object", SIZE_MAX, 0, good.size() - 1, MOTION_ERROR_SIZE},
        {"bytes behind the last object", SIZE_MAX, 0, good.size() + 1, MOTION_ERROR_SIZE},
        {"wrong tag", 0, 0x12345678u, 0, MOTION_ERROR_FORMAT},
        {"wrong version", 4, 2, 0, MOTION_ERROR_FORMAT},
        {"zero width", 8, 0, 0, MOTION_ERROR_FORMAT},
        {"more objects than data", 16, 4, 0, MOTION_ERROR_SIZE},
        {"huge object count", 16, 0xFFFFFFFFu, 0, MOTION_ERROR_SIZE},
        {"fewer objects than data", 16, 2, 0, MOTION_ERROR_SIZE},
        {"object wider than the page", first + 20, 65, 0, MOTION_ERROR_FORMAT},
        {"negative height", first + 24, 0xFFFFFFFFu, 0, MOTION_ERROR_FORMAT},
        {"too many outline points", first + 28, 257, 0, MOTION_ERROR_FORMAT},
        {"points past the end", first + 28, 256, 0, MOTION_ERROR_FORMAT},
        {"packed length past the end", firstPacked, 0x7FFFFFF0u, 0, MOTION_ERROR_SIZE},
        {"packed length too short", firstPacked, 3, 0, MOTION_ERROR_FORMAT},
        {"pixels the size does not match", first + 20, 3, 0, MOTION_ERROR_FORMAT},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> d = good;
        // As 0 already means all, 1 stands for no bytes. Growing by one appends a zero byte.
        if (c.keep) d.resize(c.keep == 1 ? 0 : c.keep, 0);
        if (c.at != SIZE_MAX) motion::writeU32(d.data() + c.at, c.value);
        std::vector<Parsed> got;
        // An empty vector may return a null pointer, which would be refused as an argument error
        // instead of a size error, so the good data is passed with size 0.
        const int32_t r = MotionParseData(d.empty() ? good.data() : d.data(), int32_t(d.size()), nullptr, collect, &got);
        EXPECT_NE(r, MOTION_OK) << c.what;
        // With 256 points the length word is read 2,032 bytes further on, from whatever the
        // compressed pixels hold there, so only the refusal is certain and not which error.
        if (std::string(c.what) != "points past the end") {
            EXPECT_EQ(r, c.error) << c.what;
        }
    }
}

TEST(Motionbank, RefusesBadArguments) {
    EXPECT_EQ(MotionCreate(0, 0, 10), nullptr);
    EXPECT_EQ(MotionCreate(0, 10, 65536), nullptr);
    MotionAnimation* a = MotionCreate(0, 8, 8);
    ASSERT_NE(a, nullptr);
    uint32_t px[81] = {};
    // The page is 8 x 8: too wide, no height, points counted but not given, too many points, and a
    // negative count.
    const struct {
        int w, h, n;
        bool points;
    } bad[] = {{9, 1, 0, false}, {1, 0, 0, false}, {1, 1, 2, false}, {1, 1, 257, true}, {1, 1, -1, false}};
    // Room for more than the 514 numbers of 257 points, so that case is refused for its count
    // alone.
    int32_t pts[600] = {};
    for (const auto& b : bad) {
        AnimationObjectRecord r = recordOf(1, b.w, b.h, b.n, "x");
        EXPECT_EQ(MotionAddObject(a, &r, px, b.points ? pts : nullptr, 0), MOTION_ERROR_ARGUMENT) << b.w << b.h << b.n;
    }
    AnimationObjectRecord r = recordOf(1, 1, 1, 0, "x");
    EXPECT_EQ(MotionAddObject(a, &r, nullptr, nullptr, 0), MOTION_ERROR_ARGUMENT);
    EXPECT_EQ(MotionAddObject(nullptr, &r, px, nullptr, 0), MOTION_ERROR_ARGUMENT);
    // Starts at -1 so that the size seen below must have been written by the call.
    int32_t size = -1;
    const void* d = MotionGetData(a, &size);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(size, MOTION_HEADER_BYTES);  // nothing was added
    MotionRelease(a);
    MotionRelease(nullptr);
    EXPECT_EQ(MotionParseData(nullptr, 10, nullptr, nullptr, nullptr), MOTION_ERROR_ARGUMENT);
}

TEST_F(MotionData, ACallbackStopsTheParse) {
    const std::vector<uint8_t> d = dataOf(a);
    int calls = 0;
    auto stop = [](void* c, const AnimationObjectRecord*, const uint32_t*, const int32_t*) -> int32_t {
        // Gives 0 for the first object and 1 for the second, so the third must not be reached.
        return ++*static_cast<int*>(c) == 2;
    };
    EXPECT_EQ(MotionParseData(d.data(), int32_t(d.size()), nullptr, stop, &calls), MOTION_ERROR_STOPPED);
    EXPECT_EQ(calls, 2);
}

}  // namespace
