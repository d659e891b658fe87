#include "contourworks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Writes outlines in the native layout: polygon headers (cb, type 24, start),
// then line (1) and quadratic (2) records, 16.16 fixed.
class NativeOutline {
public:
    NativeOutline& polygon(double x, double y) {
        start_ = bytes_.size();
        u32(0);
        u32(24);
        fixed(x);
        fixed(y);
        patch();
        return *this;
    }
    NativeOutline& line(std::initializer_list<double> xy) { return record(1, xy); }
    NativeOutline& spline(std::initializer_list<double> xy) { return record(2, xy); }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    NativeOutline& record(int type, std::initializer_list<double> xy) {
        u16(std::uint16_t(type));
        u16(std::uint16_t(xy.size() / 2));
        for (double v : xy) fixed(v);
        patch();
        return *this;
    }
    void patch() {
        std::uint32_t cb = std::uint32_t(bytes_.size() - start_);
        std::memcpy(&bytes_[start_], &cb, 4);
    }
    void u32(std::uint32_t v) { for (int i = 0; i < 4; ++i) bytes_.push_back(std::uint8_t(v >> (8 * i))); }
    void u16(std::uint16_t v) { bytes_.push_back(std::uint8_t(v)); bytes_.push_back(std::uint8_t(v >> 8)); }
    void fixed(double v) { u32(std::uint32_t(std::int32_t(std::lround(v * 65536)))); }
    std::vector<std::uint8_t> bytes_;
    std::size_t start_ = 0;
};

struct Built {
    explicit Built(std::vector<std::uint8_t>& b, int32_t em = 2048) : o(ContourCreate()) {
        ContourOutlineSource s{b.data(), int32_t(b.size())};
        o->Build(&s, 'A', em, 8);
    }
    ~Built() { ContourRelease(o); }
    ContourOutline* o;
};

double Area2(const OutlineVertex* v, int n) {
    double a = 0;
    for (int i = 0; i < n; ++i) a += v[i].x * v[(i + 1) % n].y - v[(i + 1) % n].x * v[i].y;
    return a;
}

double TriangleArea(const ContourOutline* co, int part) {
    auto* o = const_cast<ContourOutline*>(co);
    const OutlineVertex* v = o->vertices(part);
    const uint32_t* idx = o->indices(part);
    double sum = 0;
    for (int i = 0; i < o->indexCount(part); i += 3) {
        const OutlineVertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
        sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    }
    return sum;
}

void ExpectIndicesInRange(ContourOutline* o) {
    for (int i = 0; i < o->partCount(); ++i)
        for (int k = 0; k < o->indexCount(i); ++k) EXPECT_LT(o->indices(i)[k], uint32_t(o->part(i)->vertexCount));
}

TEST(ContourOutline, SquareIsOneClockwisePartOfTwoTriangles) {
    NativeOutline n;
    // Counter-clockwise as given, with the closing point repeated.
    n.polygon(0, 0).line({100, 0, 100, 100, 0, 100, 0, 0});
    Built b(n.bytes(), 1000);
    ContourOutline* o = b.o;
    ASSERT_EQ(o->status(), CONTOUR_OK);
    ASSERT_EQ(o->partCount(), 1);
    EXPECT_EQ(o->part(0)->outerCount, 4);
    EXPECT_EQ(o->part(0)->holeCount, 0);
    EXPECT_EQ(o->indexCount(0), 6);
    EXPECT_LT(Area2(o->vertices(0), 4), 0);  // clockwise, y up
    EXPECT_DOUBLE_EQ(TriangleArea(o, 0), 10000);
    EXPECT_EQ(o->vertices(0)[0].z, 0.0);
    EXPECT_DOUBLE_EQ(o->unitsPerEm(), 1000);
    const OutlineMetrics* m = o->metrics();
    EXPECT_EQ(m->xMin, 0);
    EXPECT_EQ(m->yMax, 100);
    EXPECT_EQ(m->height, 100u);
    EXPECT_EQ(m->refX, 0);
    EXPECT_EQ(m->refY, 100);
    ExpectIndicesInRange(o);
}

TEST(ContourOutline, RingHasACounterClockwiseHoleAndTrianglesCoveringTheRing) {
    NativeOutline n;
    n.polygon(0, 0).line({0, 200, 200, 200, 200, 0});            // outer, clockwise
    n.polygon(50, 50).line({50, 150, 150, 150, 150, 50});        // hole given clockwise too
    Built b(n.bytes());
    ContourOutline* o = b.o;
    ASSERT_EQ(o->status(), CONTOUR_OK);
    ASSERT_EQ(o->partCount(), 1);
    const OutlinePart* p = o->part(0);
    EXPECT_EQ(p->outerCount, 4);
    ASSERT_EQ(p->holeCount, 1);
    EXPECT_EQ(OutlinePartHole(p, 0)->pointCount, 4);
    EXPECT_EQ(OutlinePartHole(p, 0)->firstVertex, 4);
    EXPECT_EQ(o->holePoints(0, 0), o->vertices(0) + 4);
    EXPECT_LT(Area2(o->vertices(0), 4), 0);
    EXPECT_GT(Area2(o->holePoints(0, 0), 4), 0);
    EXPECT_NEAR(TriangleArea(o, 0), 200.0 * 200 - 100.0 * 100, 1e-6);
    ExpectIndicesInRange(o);
}

TEST(ContourOutline, SeparateSquaresAndAnIslandInAHoleMakeParts) {
    NativeOutline two;
    two.polygon(0, 0).line({10, 0, 10, 10, 0, 10});
    two.polygon(20, 0).line({30, 0, 30, 10, 20, 10});
    Built a(two.bytes());
    EXPECT_EQ(a.o->partCount(), 2);
    NativeOutline island;
    island.polygon(0, 0).line({100, 0, 100, 100, 0, 100});
    island.polygon(20, 20).line({80, 20, 80, 80, 20, 80});
    island.polygon(40, 40).line({60, 40, 60, 60, 40, 60});
    Built b(island.bytes());
    ASSERT_EQ(b.o->partCount(), 2);
    EXPECT_EQ(b.o->part(0)->holeCount, 1);
    EXPECT_EQ(b.o->part(1)->holeCount, 0);
    EXPECT_NEAR(TriangleArea(b.o, 1), 400, 1e-6);
    EXPECT_LT(Area2(b.o->vertices(1), 4), 0);
}

TEST(ContourOutline, QuadraticsAreFlattenedAndRepeatsDropped) {
    NativeOutline n;
    // One quadratic with two controls (an implied midpoint), then lines; a repeated point.
    n.polygon(0, 0).spline({50, 100, 100, 100, 100, 0}).line({100, 0, 100, -10, 0, -10});
    Built b(n.bytes());
    ASSERT_EQ(b.o->status(), CONTOUR_OK);
    // 2 quadratics x 8 segments, then (100, -10) and (0, -10); the start point.
    EXPECT_EQ(b.o->part(0)->outerCount, 1 + 16 + 2);
    EXPECT_EQ(b.o->metrics()->yMax, 100);
    EXPECT_DOUBLE_EQ(b.o->vertices(0)[4].x, 43.75);  // halfway along the first curve
    EXPECT_DOUBLE_EQ(b.o->vertices(0)[4].y, 75);
    // Fewer than three distinct points: no contour at all.
    NativeOutline thin;
    thin.polygon(0, 0).line({10, 10, 10, 10, 0, 0});
    Built t(thin.bytes());
    EXPECT_EQ(t.o->status(), CONTOUR_OK);
    EXPECT_EQ(t.o->partCount(), 0);
}

TEST(ContourOutline, MalformedBuffersGiveStatusTwoAndNoParts) {
    auto base = [] {
        NativeOutline n;
        n.polygon(0, 0).line({10, 0, 10, 10});
        return n.bytes();
    };
    struct Case {
        const char* what;
        void (*spoil)(std::vector<std::uint8_t>&);
    } cases[] = {
        {"type other than 24", [](auto& b) { b[4] = 25; }},
        {"polygon size past the end", [](auto& b) { b[0] = std::uint8_t(b.size() + 4); }},
        {"polygon size below its header", [](auto& b) { b[0] = 12; }},
        {"record count zero", [](auto& b) { b[18] = 0; }},
        {"record points past the polygon", [](auto& b) { b[18] = 3; }},
        {"record type unknown", [](auto& b) { b[16] = 7; }},
        {"cut inside a header", [](auto& b) { b.resize(b.size() + 8, 0); }},
        {"cut inside a record", [](auto& b) { b.erase(b.end() - 4, b.end()); b[0] = std::uint8_t(b.size()); }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = base();
        c.spoil(b);
        Built built(b);
        EXPECT_EQ(built.o->status(), CONTOUR_MALFORMED) << c.what;
        EXPECT_EQ(built.o->partCount(), 0) << c.what;
    }
    ContourOutline* o = ContourCreate();
    ContourOutlineSource empty{nullptr, 0};
    o->Build(&empty, 'A', 2048, 8);
    EXPECT_EQ(o->status(), CONTOUR_MALFORMED);
    ContourRelease(o);
}

// Callback answers in turn: the size query, then the fill.
struct CallbackScript {
    int32_t sizeAnswer, fillAnswer;
    std::vector<std::uint8_t> outline;
    void* seenReference = nullptr;
    int calls = 0;
};
CallbackScript* g_script = nullptr;

int32_t ScriptedCallback(void* ref, uint32_t, void* metrics, uint32_t size, void* buffer, const void*) {
    g_script->seenReference = ref;
    ++g_script->calls;
    std::int16_t inc = 77;
    std::memcpy(static_cast<std::uint8_t*>(metrics) + 16, &inc, 2);
    if (!buffer) return g_script->sizeAnswer;
    std::memcpy(buffer, g_script->outline.data(), std::min<std::size_t>(size, g_script->outline.size()));
    return g_script->fillAnswer;
}

// Everything an outline gives, for comparing two builds.
struct Snapshot {
    int status = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Snapshot& o) const { return status == o.status && bytes == o.bytes; }
};
Snapshot Take(ContourOutline* o) {
    Snapshot s;
    s.status = o->status();
    auto add = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        s.bytes.insert(s.bytes.end(), b, b + n);
    };
    add(o->metrics(), sizeof(OutlineMetrics));
    for (int i = 0; i < o->partCount(); ++i) {
        const OutlinePart* p = o->part(i);
        add(p, 20 + 8 * std::size_t(std::max(p->holeCount, 1)));
        add(o->vertices(i), sizeof(OutlineVertex) * std::size_t(p->vertexCount));
        add(o->indices(i), sizeof(uint32_t) * std::size_t(o->indexCount(i)));
    }
    return s;
}

// Outlines are made once per bytes and steps and then taken as made: a build
// again gives the same parts, and other bytes or other steps their own.
TEST(ContourOutline, AnOutlineBuiltAgainIsTheSameAndAChangedOneItsOwn) {
    struct Case {
        const char* what;
        double holeX;  // the hole's right side
        int32_t steps;
        double area;
    } cases[] = {
        {"a ring", 150, 8, 200.0 * 200 - 100.0 * 100},
        {"its hole one unit wider", 151, 8, 200.0 * 200 - 101.0 * 100},
        {"a ring of fewer steps", 150, 2, 0},
        {"a ring of more steps", 150, 16, 0},
    };
    const auto buildInto = [](ContourOutline* o, const Case& c) {
        NativeOutline n;
        n.polygon(0, 0).line({0, 200, 200, 200, 200, 0});
        n.polygon(50, 50).line({50, 150, c.holeX, 150, c.holeX, 50});
        n.polygon(300, 0).line({300, 40}).spline({340, 60, 380, 40}).line({380, 0});  // a curve: steps count
        ContourOutlineSource src{n.bytes().data(), int32_t(n.bytes().size())};
        o->Build(&src, 'A', 2048, c.steps);
    };
    auto build = [&](const Case& c) {
        ContourOutline* o = ContourCreate();
        buildInto(o, c);
        Snapshot s = Take(o);
        EXPECT_EQ(o->partCount(), 2) << c.what;
        for (int i = 0; i < o->partCount() && c.area > 0; ++i)
            if (o->part(i)->holeCount == 1) {
                EXPECT_NEAR(TriangleArea(o, i), c.area, 1e-6) << c.what;
            }
        ContourRelease(o);
        return s;
    };
    std::vector<Snapshot> first;
    for (const Case& c : cases) first.push_back(build(c));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(first[i].status, CONTOUR_OK) << cases[i].what;
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_TRUE(build(cases[i]) == first[i]) << cases[i].what;
    for (std::size_t i = 1; i < std::size(cases); ++i) EXPECT_FALSE(first[i] == first[0]) << cases[i].what;
    EXPECT_FALSE(first[2] == first[3]);
    // One object built again and again: what it holds is its last build's
    // alone, whether that came from the kept outlines, failed, or was new.
    ContourOutline* o = ContourCreate();
    buildInto(o, cases[0]);
    EXPECT_TRUE(Take(o) == first[0]);
    const uint8_t junk[3] = {1, 2, 3};
    ContourOutlineSource bad{junk, int32_t(sizeof junk)};
    o->Build(&bad, 'A', 2048, 8);
    EXPECT_NE(o->status(), CONTOUR_OK);
    EXPECT_EQ(o->partCount(), 0);
    buildInto(o, cases[1]);
    EXPECT_TRUE(Take(o) == first[1]);
    ContourRelease(o);
}

TEST(ContourOutline, CallbackResultsAreCheckedBeforeUse) {
    NativeOutline n;
    n.polygon(0, 0).line({10, 0, 10, 10});
    const int32_t size = int32_t(n.bytes().size());
    struct Case {
        int32_t sizeAnswer, fillAnswer, status;
    } cases[] = {
        {size, size, CONTOUR_OK},
        {-1, size, CONTOUR_MALFORMED},
        {0, 0, CONTOUR_MALFORMED},
        {size, size + 1, CONTOUR_MALFORMED},
        {size, -5, CONTOUR_MALFORMED},
        {0x7FFFFFFF, size, CONTOUR_MALFORMED},
    };
    for (const Case& c : cases) {
        CallbackScript s{c.sizeAnswer, c.fillAnswer, n.bytes()};
        g_script = &s;
        int ref = 0;
        ContourOutline* o = ContourCreate();
        o->BuildFromCallback(&ref, 5, 2048, &ScriptedCallback, 'B', 8);
        EXPECT_EQ(o->status(), c.status) << c.sizeAnswer << " " << c.fillAnswer;
        EXPECT_EQ(s.seenReference, &ref);
        EXPECT_DOUBLE_EQ(o->unitsPerEm(), 2048);
        if (c.status == CONTOUR_OK) {
            EXPECT_EQ(o->partCount(), 1);
            EXPECT_EQ(o->metrics()->advanceX, 77);
        } else {
            EXPECT_EQ(o->partCount(), 0);
        }
        ContourRelease(o);
    }
    // The same bytes built from a buffer: the advances are that build's own (none).
    ContourOutlineSource src{n.bytes().data(), size};
    ContourOutline* b = ContourCreate();
    b->Build(&src, 'B', 2048, 8);
    EXPECT_EQ(b->status(), CONTOUR_OK);
    EXPECT_EQ(b->metrics()->advanceX, 0);
    ContourRelease(b);
    ContourOutline* o = ContourCreate();
    o->BuildFromCallback(nullptr, 0, 2048, nullptr, 'B', 8);
    EXPECT_EQ(o->status(), CONTOUR_CALLBACK_FAILED);
    ContourRelease(o);
    g_script = nullptr;
}

}  // namespace
