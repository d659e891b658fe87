#include "quv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A sample mask buffer of w x h samples with guard bytes on both sides.
struct MaskBuffer {
    MaskBuffer(int w, int h) : w(w), h(h), bytes(std::size_t(w / 4) * (h / 4) * 8 + 2 * kGuard, 0xA5) {}
    static constexpr std::size_t kGuard = 64;
    void* data() { return bytes.data() + kGuard; }
    int at(int sx, int sy) const {
        const auto* words = reinterpret_cast<const std::uint16_t*>(bytes.data() + kGuard);
        std::uint16_t word = words[(std::size_t(sy / 4) * (w / 4) + sx / 4) * 4 + sy % 4];
        return (word >> (12 - 4 * (sx % 4))) & 15;
    }
    bool guardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (bytes[i] != 0xA5 || bytes[bytes.size() - 1 - i] != 0xA5) return false;
        return true;
    }
    int w, h;
    std::vector<std::uint8_t> bytes;
};

// A rasteriser whose window coordinates equal object coordinates (samples).
struct Identity {
    explicit Identity(int w, int h) : r(QuvCreate()) {
        r->Viewport(0, 0, w, h);
        r->MatrixMode(QUV_PROJECTION);
        r->LoadIdentity();
        r->Translate(-1, -1, 0);
        r->Scale(2.0 / w, 2.0 / h, 1);
        r->MatrixMode(QUV_MODELVIEW);
        r->LoadIdentity();
    }
    ~Identity() { QuvDestroy(r); }
    QuvRasterizer* r;
};

void DrawTriangles(QuvRasterizer* r, const std::vector<double>& xy, const std::vector<std::uint32_t>& idx) {
    std::vector<double> rec;
    for (std::size_t i = 0; i < xy.size(); i += 2) rec.insert(rec.end(), {xy[i], xy[i + 1], 0.0});
    r->VertexPointer(2, QUV_DOUBLE, 24, rec.data());
    r->DrawElements(QUV_TRIANGLES, int(idx.size()), QUV_UNSIGNED_INT, idx.data());
}

bool Inside(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
    auto e = [](double x0, double y0, double x1, double y1, double x, double y) {
        return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    double e0 = e(ax, ay, bx, by, px, py), e1 = e(bx, by, cx, cy, px, py), e2 = e(cx, cy, ax, ay, px, py);
    return (e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0);
}

// True when (x, y) lies within 0.01 samples of an edge of triangle t (x, y
// pairs): such points are decided by the snapping and the tie rule.
bool NearAnEdge(const double t[6], double x, double y) {
    auto dist = [&](double x0, double y0, double x1, double y1) {
        double l = std::hypot(x1 - x0, y1 - y0);
        return l == 0 ? 0 : std::fabs((x1 - x0) * (y - y0) - (y1 - y0) * (x - x0)) / l;
    };
    return std::min({dist(t[0], t[1], t[2], t[3]), dist(t[2], t[3], t[4], t[5]), dist(t[4], t[5], t[0], t[1])}) < 0.01;
}

TEST(QuvCoverage, TriangleCoversExactlyTheSamplesWithCentresInside) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-3.0, 35.0);
    for (int trial = 0; trial < 200; ++trial) {
        MaskBuffer buf(32, 32);
        Identity q(32, 32);
        ASSERT_EQ(q.r->Begin(buf.data(), nullptr, 32, 32, 1), 1);
        q.r->SetColour(4);  // mask 5
        double p[6];
        for (double& v : p) v = d(rng);
        DrawTriangles(q.r, {p[0], p[1], p[2], p[3], p[4], p[5]}, {0, 1, 2});
        q.r->End();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                if (NearAnEdge(p, cx, cy)) continue;
                EXPECT_EQ(buf.at(x, y), Inside(p[0], p[1], p[2], p[3], p[4], p[5], cx, cy) ? 5 : 0)
                    << "trial " << trial << " sample " << x << "," << y;
            }
        ASSERT_TRUE(buf.guardsIntact());
    }
}

TEST(QuvCoverage, SharedEdgeCoversEachSampleOnce) {
    // Edges through sample centres, horizontal, vertical and diagonal.
    const std::vector<std::vector<double>> quads = {
        {2.5, 2.5, 13.5, 2.5, 13.5, 13.5, 2.5, 13.5},
        {0, 0, 16, 3.5, 10.5, 16, 1, 9.5},
        {4.5, 0.5, 15.5, 7.5, 4.5, 15.5, 0.5, 7.5},
    };
    for (const auto& qd : quads) {
        MaskBuffer buf(16, 16);
        Identity q(16, 16);
        ASSERT_EQ(q.r->Begin(buf.data(), nullptr, 16, 16, 1), 1);
        q.r->SetColour(0);  // mask 1
        DrawTriangles(q.r, qd, {0, 1, 2});
        q.r->SetColour(0x11);  // OR mask 2
        DrawTriangles(q.r, qd, {0, 2, 3});
        q.r->End();
        int ones = 0, twos = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                EXPECT_NE(buf.at(x, y), 3) << x << "," << y;
                ones += buf.at(x, y) == 1;
                twos += buf.at(x, y) == 2;
            }
        EXPECT_GT(ones, 0);
        EXPECT_GT(twos, 0);
    }
}

TEST(QuvColour, ReplaceOrAndAndClear) {
    struct Case {
        std::uint8_t first, second;
        int expect;
    } cases[] = {
        {2, 4, 5},            // replace
        {2, 0x11, 3 | 2},     // OR of mask 2 into 3
        {6, 0x22, 7 & 3},     // AND of mask 3 into 7
        {6, 0x31, 7 | 2},     // both bits: OR wins
        {6, 255, 0},          // 255 clears
        {14, 15, 0},          // index 15 is mask 0
    };
    for (const Case& c : cases) {
        MaskBuffer buf(8, 8);
        Identity q(8, 8);
        ASSERT_EQ(q.r->Begin(buf.data(), nullptr, 8, 8, 1), 1);
        q.r->SetColour(c.first);
        DrawTriangles(q.r, {0, 0, 8, 0, 8, 8, 0, 8}, {0, 1, 2, 0, 2, 3});
        q.r->SetColour(c.second);
        DrawTriangles(q.r, {0, 0, 4, 0, 4, 8, 0, 8}, {0, 1, 2, 0, 2, 3});
        q.r->End();
        EXPECT_EQ(buf.at(1, 1), c.expect) << int(c.first) << " then " << int(c.second);
        EXPECT_EQ(buf.at(6, 6), (c.first + 1) & 15);
    }
}

// Each operation over triangles many pixels wide (spans of whole words
// between their first and last pixel): every sample inside takes the
// operation with the triangle's mask, every sample outside keeps its mask.
TEST(QuvColour, EveryOperationSampleBySampleOverWideSpans) {
    const std::uint8_t ops[] = {2, 0x13, 0x22, 255, 9};
    const auto apply = [](std::uint8_t op, int was) {
        const int m = (op + 1) & 15;
        if (op == 255) return 0;
        if (op & 0x10) return was | m;
        if (op & 0x20) return was & m;
        return m;
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(-10.0, 138.0);
    for (std::uint8_t op : ops)
        for (int trial = 0; trial < 20; ++trial) {
            MaskBuffer buf(128, 64);
            Identity q(128, 64);
            ASSERT_EQ(q.r->Begin(buf.data(), nullptr, 128, 64, 1), 1);
            q.r->SetColour(6);  // mask 7 over the lower left half
            DrawTriangles(q.r, {-1, -1, 129, 65, -1, 65}, {0, 1, 2});
            double p[6];
            for (double& v : p) v = d(rng);
            q.r->SetColour(op);
            DrawTriangles(q.r, {p[0], p[1] / 2, p[2], p[3] / 2, p[4], p[5] / 2}, {0, 1, 2});
            q.r->End();
            int off = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 128; ++x) {
                    const double cx = x + 0.5, cy = y + 0.5;
                    const double under[6] = {-1, -1, 129, 65, -1, 65}, t[6] = {p[0], p[1] / 2, p[2], p[3] / 2, p[4], p[5] / 2};
                    if (NearAnEdge(under, cx, cy) || NearAnEdge(t, cx, cy)) continue;
                    const int was = Inside(-1, -1, 129, 65, -1, 65, cx, cy) ? 7 : 0;
                    const int want = Inside(t[0], t[1], t[2], t[3], t[4], t[5], cx, cy) ? apply(op, was) : was;
                    off += buf.at(x, y) != want;
                }
            EXPECT_EQ(off, 0) << "operation " << int(op) << ", trial " << trial;
            ASSERT_TRUE(buf.guardsIntact());
        }
}

TEST(QuvBounds, TrianglesOutsideWriteNothingPastTheBuffer) {
    const std::vector<std::vector<double>> tris = {
        {-100, -100, 200, -50, -50, 300},         // covers the whole buffer
        {-1e12, 5, 1e12, 6, 0, 1e12},             // far-reaching, clipped
        {40, 40, 80, 40, 40, 80},                 // wholly outside
        {-20, 10, -5, 0, -5, 20},                 // left of the buffer
        {NAN, 0, 1, 1, 2, 0},                     // not a number: skipped
    };
    for (const auto& t : tris) {
        MaskBuffer buf(12, 8);
        Identity q(12, 8);
        ASSERT_EQ(q.r->Begin(buf.data(), nullptr, 12, 8, 1), 1);
        q.r->SetColour(8);
        DrawTriangles(q.r, t, {0, 1, 2});
        q.r->End();
        EXPECT_TRUE(buf.guardsIntact());
    }
    MaskBuffer whole(12, 8);
    Identity q(12, 8);
    q.r->Begin(whole.data(), nullptr, 12, 8, 1);
    q.r->SetColour(8);
    DrawTriangles(q.r, tris[0], {0, 1, 2});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(whole.at(x, y), 9);
}

TEST(QuvBegin, ClearsTheBufferAndRefusesSizesThatAreNotMultiplesOfFour) {
    MaskBuffer buf(8, 8);
    std::memset(buf.data(), 0xFF, 32);
    Identity q(8, 8);
    EXPECT_EQ(q.r->Begin(buf.data(), nullptr, 8, 8, 1), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(buf.at(x, y), 0);
    for (auto [w, h] : {std::pair{6, 8}, {8, 0}, {-4, 8}, {8, 10}}) {
        MaskBuffer other(8, 8);
        std::vector<std::uint8_t> before = other.bytes;
        EXPECT_EQ(q.r->Begin(other.data(), nullptr, w, h, 1), 0) << w << "x" << h;
        q.r->SetColour(0);
        DrawTriangles(q.r, {0, 0, 8, 0, 0, 8}, {0, 1, 2});
        EXPECT_EQ(other.bytes, before);
    }
    EXPECT_EQ(q.r->Begin(nullptr, nullptr, 8, 8, 1), 0);
}

// gluProject written out: window = viewport of (P * M * v) / w.
TEST(QuvProject, FollowsTheMatricesAndViewportAsGluProject) {
    QuvRasterizer* r = QuvCreate();
    r->Viewport(3, 5, 40, 24);
    r->MatrixMode(QUV_PROJECTION);
    r->LoadIdentity();
    r->Translate(0.25, -0.5, 0);
    r->Scale(0.5, -0.25, 0);
    r->MatrixMode(QUV_MODELVIEW);
    r->LoadIdentity();
    r->Scale(2, 3, 1);
    const double shear[16] = {1, 0.5, 0, 0, 0.2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    r->MultMatrix(shear);
    double wx, wy, wz;
    ASSERT_EQ(r->Project(1.5, -2.0, 0, nullptr, nullptr, nullptr, &wx, &wy, &wz), 1);
    // Model-view: x' = 2 (x + 0.2 y), y' = 3 (0.5 x + y).
    const double mx = 2 * (1.5 + 0.2 * -2.0), my = 3 * (0.5 * 1.5 - 2.0);
    const double nx = 0.25 + 0.5 * mx, ny = -0.5 - 0.25 * my;
    EXPECT_DOUBLE_EQ(wx, 3 + 40 * (nx + 1) / 2);
    EXPECT_DOUBLE_EQ(wy, 5 + 24 * (ny + 1) / 2);
    EXPECT_DOUBLE_EQ(wz, 0.5);
    // Matrices given explicitly replace the current ones.
    const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int32_t vp[4] = {0, 0, 10, 10};
    ASSERT_EQ(r->Project(0.5, 0.5, 0, id, id, vp, &wx, &wy, &wz), 1);
    EXPECT_DOUBLE_EQ(wx, 7.5);
    EXPECT_DOUBLE_EQ(wy, 7.5);
    const double zeroW[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(r->Project(1, 1, 0, id, zeroW, vp, &wx, &wy, &wz), 0);
    QuvDestroy(r);
}

TEST(QuvStrip, PairsFillQuadrilateralsAndAPairAtOnePointFillsOneTriangle) {
    MaskBuffer buf(16, 16);
    Identity q(16, 16);
    q.r->Begin(buf.data(), nullptr, 16, 16, 1);
    q.r->SetColour(1);  // mask 2
    q.r->BeginStrip();
    q.r->Vertex(2, 2);
    q.r->Vertex(2, 6);
    q.r->Vertex(10, 2);
    q.r->Vertex(10, 6);
    q.r->EndStrip();
    // Pairs (A, A') and (A, B'): the wedge A, A', B'.
    q.r->SetColour(2);  // mask 3
    const double a[2] = {4, 10};
    q.r->BeginStrip();
    q.r->VertexAt(a);
    q.r->Vertex(4, 15);
    q.r->VertexAt(a);
    q.r->Vertex(12, 10);
    q.r->EndStrip();
    q.r->End();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            int expect = 0;
            if (cx > 2 && cx < 10 && cy > 2 && cy < 6) expect = 2;
            if (Inside(4, 10, 4, 15, 12, 10, cx, cy)) expect = 3;
            EXPECT_EQ(buf.at(x, y), expect) << x << "," << y;
        }
}

// A strip's quadrilateral (pairs A, A' then B, B') covers exactly the samples
// of its two triangles A A' B and A' B' B drawn as elements: bands along a
// contour (parallelograms of every direction, thin and wide, tiny, with
// horizontal and vertical sides), and quadrilaterals that are not convex,
// fold over or have three corners in a line, in every colour operation.
TEST(QuvStrip, AQuadrilateralCoversWhatItsTwoTrianglesCover) {
    std::mt19937 rng(20261220);
    std::uniform_real_distribution<double> at(-8.0, 72.0), unit(0.0, 1.0);
    const int colours[] = {1, 0x13, 0x24, 255};
    int drawn = 0;
    for (int i = 0; i < 3000; ++i) {
        double p[8];  // A, A', B', B
        const int kind = i % 6;
        if (kind <= 2) {  // a band segment: A to B, both moved by one offset
            const double ax = at(rng), ay = at(rng), len = kind == 0 ? 0.02 + unit(rng) : 30 * unit(rng);
            const double t = unit(rng) * 6.283185307179586, w = kind == 1 ? 0.05 + 12 * unit(rng) : 3 * unit(rng);
            const double n = t + (unit(rng) < 0.5 ? 1.5707963267948966 : -1.5707963267948966);
            const double bx = ax + len * std::cos(t), by = ay + len * std::sin(t);
            const double ox = w * std::cos(n), oy = w * std::sin(n);
            const double q[8] = {ax, ay, ax + ox, ay + oy, bx + ox, by + oy, bx, by};
            std::memcpy(p, q, sizeof q);
        } else if (kind == 3) {  // sides on whole and half samples
            const double x0 = std::floor(at(rng)) + (i % 2) * 0.5, y0 = std::floor(at(rng));
            const double x1 = x0 + std::floor(20 * unit(rng)), y1 = y0 + std::floor(20 * unit(rng)) + 0.5;
            const double q[8] = {x0, y0, x0, y1, x1, y1, x1, y0};
            std::memcpy(p, q, sizeof q);
        } else {  // any four points
            for (double& v : p) v = at(rng);
            if (kind == 5) {  // three in a line
                p[4] = (p[2] + p[6]) / 2;
                p[5] = (p[3] + p[7]) / 2;
            }
        }
        const int colour = colours[i % 4];
        MaskBuffer strip(64, 64), elements(64, 64);
        std::memset(strip.data(), 0x5C, 64 * 64 / 2);
        std::memset(elements.data(), 0x5C, 64 * 64 / 2);
        {
            Identity q(64, 64);
            q.r->Begin(strip.data(), nullptr, 64, 64, 1);
            std::memset(strip.data(), 0x5C, 64 * 64 / 2);  // Begin cleared it: a set background for the operations
            q.r->SetColour(static_cast<std::uint8_t>(colour));
            q.r->BeginStrip();
            q.r->Vertex(p[0], p[1]);
            q.r->Vertex(p[2], p[3]);
            q.r->Vertex(p[6], p[7]);
            q.r->Vertex(p[4], p[5]);
            q.r->EndStrip();
            q.r->End();
        }
        {
            Identity q(64, 64);
            q.r->Begin(elements.data(), nullptr, 64, 64, 1);
            std::memset(elements.data(), 0x5C, 64 * 64 / 2);
            q.r->SetColour(static_cast<std::uint8_t>(colour));
            DrawTriangles(q.r, {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]}, {0, 1, 3, 1, 2, 3});
            q.r->End();
        }
        ASSERT_TRUE(strip.guardsIntact());
        ASSERT_EQ(strip.bytes, elements.bytes) << "case " << i << ": " << p[0] << "," << p[1] << " " << p[2] << ","
                                               << p[3] << " " << p[4] << "," << p[5] << " " << p[6] << "," << p[7];
        drawn += std::memcmp(strip.data(), std::vector<std::uint8_t>(64 * 64 / 2, 0x5C).data(), 64 * 64 / 2) != 0;
    }
    EXPECT_GT(drawn, 1200);  // most cases set samples
}

// The samples a triangle sets, worked out sample by sample from its corners
// snapped to 1/256 sample: a sample is inside where every edge function of the
// counter-clockwise corners is positive, or zero on a top or left edge.
std::vector<bool> TriangleSamplesByHand(const double t[6], int w, int h) {
    std::int64_t x[3], y[3];
    for (int k = 0; k < 3; ++k) {
        x[k] = std::llround(t[2 * k] * 256);
        y[k] = std::llround(t[2 * k + 1] * 256);
    }
    std::vector<bool> in(std::size_t(w) * h, false);
    if ((x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]) < 0) {
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
    }
    if ((x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]) == 0) return in;
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx) {
            const std::int64_t px = sx * 256 + 128, py = sy * 256 + 128;
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                const int k1 = (k + 1) % 3;
                const std::int64_t ex = x[k1] - x[k], ey = y[k1] - y[k];
                const std::int64_t v = ex * (py - y[k]) - ey * (px - x[k]);
                const bool topLeft = ey > 0 || (ey == 0 && ex < 0);
                inside = v > 0 || (v == 0 && topLeft);
            }
            in[std::size_t(sy) * w + sx] = inside;
        }
    return in;
}

// Triangles of every shape, with corners anywhere and corners on sample
// centres and sample rows (where two edges of a side meet on the row itself),
// set exactly the samples the edge rule gives, ties included.
TEST(QuvCoverage, TrianglesFollowTheEdgeRuleSampleBySample) {
    std::mt19937 rng(1220);
    std::uniform_real_distribution<double> at(-6.0, 38.0);
    std::uniform_int_distribution<int> half(-12, 76);
    for (int i = 0; i < 2000; ++i) {
        double t[6];
        for (int k = 0; k < 6; ++k) {
            switch (i % 4) {
                case 0: t[k] = at(rng); break;
                case 1: t[k] = half(rng) / 2.0; break;           // whole and half samples: centres and rows hit
                case 2: t[k] = k % 2 ? half(rng) / 2.0 : at(rng); break;  // corners on sample rows
                default: t[k] = std::floor(at(rng)) + 0.5 + (k == 5 ? 1.0 / 512 : 0); break;
            }
        }
        MaskBuffer buf(32, 32);
        Identity q(32, 32);
        q.r->Begin(buf.data(), nullptr, 32, 32, 1);
        q.r->SetColour(2);  // mask 3
        DrawTriangles(q.r, {t[0], t[1], t[2], t[3], t[4], t[5]}, {0, 1, 2});
        q.r->End();
        ASSERT_TRUE(buf.guardsIntact());
        const std::vector<bool> in = TriangleSamplesByHand(t, 32, 32);
        for (int sy = 0; sy < 32; ++sy)
            for (int sx = 0; sx < 32; ++sx)
                ASSERT_EQ(buf.at(sx, sy), in[std::size_t(sy) * 32 + sx] ? 3 : 0)
                    << "case " << i << " sample " << sx << "," << sy << ": " << t[0] << "," << t[1] << " " << t[2]
                    << "," << t[3] << " " << t[4] << "," << t[5];
    }
}

TEST(QuvValues, RampsAcrossABandAndElementValues) {
    MaskBuffer buf(32, 8);  // value map 8 x 2
    Identity q(32, 8);
    q.r->Begin(buf.data(), nullptr, 32, 8, 1);
    q.r->End();
    std::vector<std::uint8_t> outer(16, 100), inner(16, 100);
    // A band from x = 0 (contour, first of each pair) to x = 32 across the map.
    auto band = [&](void (QuvRasterizer::*vertex)(double, double)) {
        q.r->BeginStrip();
        (q.r->*vertex)(0, 0);
        (q.r->*vertex)(32, 0);
        (q.r->*vertex)(0, 8);
        (q.r->*vertex)(32, 8);
        q.r->EndStrip();
    };
    q.r->SetValueTarget(outer.data());
    band(&QuvRasterizer::OuterRampVertex);
    q.r->SetValueTarget(inner.data());
    band(&QuvRasterizer::InnerRampVertex);
    for (int px = 0; px < 8; ++px) {
        const double t = (4 * px + 2) / 32.0;
        const int outerValue = int(std::lround(245 + (10 - 245) * t));
        const int innerValue = int(std::lround(10 + (245 - 10) * t));
        for (int row = 0; row < 2; ++row) {
            EXPECT_NEAR(outer[row * 8 + px], std::max(100, outerValue), 1) << px;
            EXPECT_NEAR(inner[row * 8 + px], std::min(100, innerValue), 1) << px;
        }
    }
    // DrawElementsValue writes its value over whatever is there.
    q.r->SetValueTarget(outer.data());
    std::vector<double> rec = {0, 0, 0, 32, 0, 0, 32, 8, 0, 0, 8, 0};
    std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    q.r->VertexPointer(2, QUV_DOUBLE, 24, rec.data());
    q.r->DrawElementsValue(QUV_TRIANGLES, 6, QUV_UNSIGNED_INT, idx, 7);
    for (std::uint8_t v : outer) EXPECT_EQ(v, 7);
    // Style values change no coverage.
    q.r->SetStyleValues(3.0f, -2.0f);
    q.r->DrawElementsValue(QUV_TRIANGLES, 6, QUV_UNSIGNED_INT, idx, 9);
    for (std::uint8_t v : outer) EXPECT_EQ(v, 9);
}

}  // namespace
