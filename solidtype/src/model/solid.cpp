// Solid construction: the request decoded into the model, the side walls of every
// contour as a closed strip of quadrilaterals, and the solid's front-view bounds.
#include "glyph_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace solidtype {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
}  // namespace

int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

double NormalizeAngle(double a) {
    // fmod keeps the sign of a, so -pi/2 stays negative and needs the added turn to become 3 pi/2.
    double r = std::fmod(a, kTwoPi);
    if (r < 0) r += kTwoPi;
    return r;
}

void NormalizeVector(Vec3& v) {
    double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len != 0) {
        v.x /= len;
        v.y /= len;
        v.z /= len;
    }
}

// Cross product of the two edges leaving p0. For a raised wall along +x with offset and depth 10,
// these are (L, 0, 0) and (0, 10, -10), so the normal is (0, 0.71, 0.71).
Vec3 FaceNormal(const Vec3& p0, const Vec3& p1, const Vec3& p3) {
    Vec3 a{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    Vec3 b{p3.x - p0.x, p3.y - p0.y, p3.z - p0.z};
    Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    NormalizeVector(n);
    return n;
}

// Treats both pairs as endless lines in x and y. Near-vertical ones are handled apart because
// their slope would divide by almost 0. On false, out is left unchanged; its z is not set in
// either case.
bool LineIntersection(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Vec3& out) {
    const bool abSteep = std::fabs(b.x - a.x) < 0.00001;
    const bool cdSteep = std::fabs(d.x - c.x) < 0.00001;
    if (abSteep && cdSteep) return false;
    if (abSteep) {
        out.x = a.x;
        out.y = c.y + (d.y - c.y) / (d.x - c.x) * (a.x - c.x);
        return true;
    }
    const double s1 = (b.y - a.y) / (b.x - a.x);
    if (cdSteep) {
        out.x = d.x;
        out.y = a.y + s1 * (d.x - a.x);
        return true;
    }
    const double s2 = (d.y - c.y) / (d.x - c.x);
    if (std::fabs(s1 - s2) < 0.00001) return false;
    out.x = (c.y - s2 * c.x - a.y + s1 * a.x) / (s1 - s2);
    out.y = a.y + s1 * (out.x - a.x);
    return true;
}

namespace {

void BuildWalls(const GlyphContour& contour, std::vector<WallStrip>& strips, double offset, double depth,
                bool inset) {
    const auto& pts = contour.points;
    const std::size_t n = pts.size();
    WallStrip strip;
    strip.quads.resize(n);
    // An empty contour still gets a strip, so strip positions keep matching the outer contour and
    // its holes.
    if (n == 0) {
        strips.push_back(std::move(strip));
        return;
    }
    auto& q = strip.quads;
    const double zb = inset ? depth : -depth;

    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& p = pts[i];
        const Vec3& p1 = pts[(i + 1) % n];
        q[i].corner[0] = {p.x, p.y, 0};
        q[i].corner[1] = {p1.x, p1.y, 0};
        q[i].angle = NormalizeAngle(std::atan2(p1.y - p.y, p1.x - p.x));
        // Raised walls shift to the left of the edge and inset walls to the right, so an edge
        // along +x moves by +y when raised. With the winding set by NestContours, left leads away
        // from the solid and right leads into it.
        const double phi = q[i].angle + (inset ? -kPi / 2 : kPi / 2);
        const double dx = offset * std::cos(phi), dy = offset * std::sin(phi);
        q[i].corner[3] = {p.x + dx, p.y + dy, zb};
        q[i].corner[2] = {p1.x + dx, p1.y + dy, zb};
    }

    // The turn between each quad and its predecessor: pi straight on, below a right turn.
    std::vector<double> turn(n);
    for (std::size_t i = 0; i < n; ++i) {
        const WallQuad& pred = q[(i + n - 1) % n];
        // Adding pi before wrapping puts straight on in the middle of the range: a 90 degree right
        // turn gives pi/2, a left one 3 pi/2.
        double c = std::fmod(q[i].angle - pred.angle + kPi, kTwoPi);
        if (c < 0) c += kTwoPi;
        turn[i] = c;
    }
    auto pred = [&](std::size_t i) -> WallQuad& { return q[(i + n - 1) % n]; };

    // Mitre the back outline where it would otherwise leave a gap or overlap.
    for (std::size_t i = 0; i < n; ++i) {
        const double c = turn[i];
        if (std::fabs(c - kPi) < 0.000001) continue;
        // Raised walls are mitred at right turns and at left turns up to 45 degrees; inset walls
        // mirror this. Other corners keep two separate back points.
        const bool inWindow = inset ? c >= 3 * kPi / 4 : c <= 5 * kPi / 4;
        if (!inWindow) continue;
        Vec3 x;
        WallQuad& pr = pred(i);
        if (LineIntersection(q[i].corner[2], q[i].corner[3], pr.corner[2], pr.corner[3], x)) {
            x.z = zb;
            // Both quads receive the same point, which closes the seam. The point lies on the line
            // of both back edges, so later intersections that use a moved corner still see the
            // right line. At a square raised corner with offset 10 it sits 10 out along both axes.
            pr.corner[2] = x;
            q[i].corner[3] = x;
        }
    }

    for (auto& quad : q) {
        Vec3 nrm = FaceNormal(quad.corner[0], quad.corner[1], quad.corner[3]);
        if (inset) {
            // The inset offset and depth turn the cross product toward negative z; negating it
            // makes both kinds of wall face positive z.
            nrm = {-nrm.x, -nrm.y, -nrm.z};
            NormalizeVector(nrm);
        }
        for (auto& v : quad.normal) v = nrm;
    }

    // Shared normals across gentle corners give smooth shading there.
    for (std::size_t i = 0; i < n; ++i) {
        const double c = turn[i];
        // Raised corners are smoothed for right turns under 18 degrees and left turns up to 45;
        // the inset window is the mirror image. Sharper corners keep separate normals and show a
        // crease.
        const bool smooth = inset ? (c >= 0.75 * kPi && c < 1.1 * kPi) : (c > 0.9 * kPi && c <= 1.25 * kPi);
        if (!smooth) continue;
        WallQuad& pr = pred(i);
        Vec3 v{q[i].normal[0].x + pr.normal[0].x, q[i].normal[0].y + pr.normal[0].y,
               q[i].normal[0].z + pr.normal[0].z};
        NormalizeVector(v);
        pr.normal[1] = v;
        q[i].normal[0] = v;
        Vec3 w{q[i].normal[3].x + pr.normal[2].x, q[i].normal[3].y + pr.normal[2].y,
               q[i].normal[3].z + pr.normal[2].z};
        NormalizeVector(w);
        pr.normal[2] = w;
        q[i].normal[3] = w;
    }

    // Sharp raised spikes: pull the mitred back corner in to 2.8 x offset.
    if (!inset) {
        const double limit = 2.8 * offset;
        for (std::size_t i = 0; i < n; ++i) {
            Vec3& c0 = q[i].corner[0];
            Vec3& c3 = q[i].corner[3];
            const double dx = c3.x - c0.x, dy = c3.y - c0.y;
            const double dist = std::sqrt(dx * dx + dy * dy);
            // An unmitred back point lies just offset away, so only mitred corners get here. With
            // offset 10, a corner at (24, 32) from the front point is 40 away and is scaled to
            // (16.8, 22.4), 28 away. The preceding quad shares the point and must follow, or the
            // strip would open.
            if (dist > limit) {
                c3.x = c0.x + dx * (limit / dist);
                c3.y = c0.y + dy * (limit / dist);
                pred(i).corner[2].x = c3.x;
                pred(i).corner[2].y = c3.y;
            }
        }
    }
    strips.push_back(std::move(strip));
}

int FetchOutline(GlyphModel& model, const GlyphRequest& r, std::vector<std::uint8_t>& buffer) {
    if (!r.callback) return -1;
    buffer.assign(kOutlineBufferSize, 0);
    const Mat2Rec identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    return r.callback(r.context, static_cast<unsigned>(r.glyphCode) & 0xFFFFu, &model.metrics, kOutlineBufferSize,
                      buffer.data(), &identity);
}

}  // namespace

void BuildRaisedWalls(const GlyphContour& contour, std::vector<WallStrip>& strips, double offset, double depth) {
    BuildWalls(contour, strips, offset, depth, false);
}

void BuildInsetWalls(const GlyphContour& contour, std::vector<WallStrip>& strips, double offset, double depth) {
    BuildWalls(contour, strips, offset, depth, true);
}

void ComputeBounds(GlyphModel& model) {
    const WallQuad* first = nullptr;
    for (const auto& g : model.groups) {
        for (const auto& s : g.strips) {
            if (!s.quads.empty()) {
                first = &s.quads[0];
                break;
            }
        }
        if (first) break;
    }
    // With no quads the earlier bounds stay as they were.
    if (!first) return;
    double minX = first->corner[0].x, maxX = minX, minY = first->corner[0].y, maxY = minY;
    // The wider outline sets the extent: raised walls spread toward back corners 2 and 3, while
    // inset walls are widest at corners 0 and 1.
    const int a = model.inset ? 0 : 2;
    for (const auto& g : model.groups) {
        for (const auto& s : g.strips) {
            for (const auto& q : s.quads) {
                for (int k = a; k < a + 2; ++k) {
                    minX = std::fmin(minX, q.corner[k].x);
                    maxX = std::fmax(maxX, q.corner[k].x);
                    minY = std::fmin(minY, q.corner[k].y);
                    maxY = std::fmax(maxY, q.corner[k].y);
                }
            }
        }
    }
    model.bounds = {maxX - minX, maxY - minY, (maxX + minX) / 2, (maxY + minY) / 2};
}

void DecodeRequest(GlyphModel& model, const GlyphRequest& r) {
    // Slant: degrees to a shear in whole steps of 1/128 of the pixel height.
    // (128-bit: an absurd slant at a huge pixel height must not overflow.)
    const __int128 t = TruncToInt(r.slant);
    // The scale is linear in degrees, with 45 giving 128 and so a ratio of about 1. For slant 10
    // and height 100, q = 28, m = 2927 / 128 = 22 and the ratio is 0.22.
    const __int128 q = t * 128 / 45;
    const __int128 m = (__int128(r.pixelHeight) * q + 127) / 128;
    model.shearRatio = double(m) / r.pixelHeight;

    int style = r.style;
    model.inset = style > 4;
    // Styles 5 to 9 reuse the five rim pairs, so 7 is inset with the pair of style 2. A style
    // outside the table leaves the previous rims in place.
    if (model.inset) style -= 5;
    static const RimShading rims[5][2] = {
        {RimShading::Own, RimShading::Own},  {RimShading::Own, RimShading::Soft},
        {RimShading::Soft, RimShading::Own}, {RimShading::Flat, RimShading::Soft},
        {RimShading::Flat, RimShading::Own},
    };
    if (style >= 0 && style <= 4) {
        model.frontRim = rims[style][0];
        model.backRim = rims[style][1];
    }

    model.emSize = r.emSize;
    model.pixelHeight = r.pixelHeight;
    model.pixelWidth = r.pixelWidth;
    model.glyphCode = r.glyphCode;

    const int byExtrusion = TruncToInt(double(r.emSize) * r.extrusion * (1.0 / 508));
    const int onePixel = r.emSize / r.pixelHeight;
    // The bevel is at least one output pixel, measured in outline units. With em size 2048 and
    // height 64 a pixel is 32: extrusion 50 gives 201, while extrusion 5 gives 20 and is raised to
    // 32.
    const int u = byExtrusion > onePixel ? byExtrusion : onePixel;
    model.extrusionOffset = u;
    model.extrusionDepth = u;
}

BuildResult BuildGlyph(GlyphModel& model, const GlyphRequest& r) {
    // Checked before anything is written, and needed because DecodeRequest divides by the pixel
    // height.
    if (r.emSize < 1 || r.pixelHeight < 1) return BuildResult::Refused;
    // Decoding and fetching both come before nesting, which reads the shear ratio from one and the
    // metrics from the other.
    DecodeRequest(model, r);

    std::vector<std::uint8_t> buffer;
    const int got = FetchOutline(model, r, buffer);
    if (got < 0) {
        model.ClearGroups();
        return BuildResult::OutlineFailed;
    }
    // A count above the buffer size is cut to it so that parsing stays inside the buffer. A count
    // of 0 is still a success and yields no groups.
    const std::size_t bytes = std::min<std::size_t>(static_cast<std::size_t>(got), kOutlineBufferSize);

    std::vector<GlyphContour> contours;
    ParseOutline(contours, buffer.data(), bytes, model.splineSteps, &model.polygonCount);
    NestContours(model, contours);

    const double u = model.extrusionOffset;
    for (auto& g : model.groups) {
        g.strips.clear();
        if (model.inset) {
            BuildInsetWalls(g.outer, g.strips, u, model.extrusionDepth);
            for (const auto& h : g.holes) BuildInsetWalls(h, g.strips, u, model.extrusionDepth);
        } else {
            BuildRaisedWalls(g.outer, g.strips, u, model.extrusionDepth);
            for (const auto& h : g.holes) BuildRaisedWalls(h, g.strips, u, model.extrusionDepth);
        }
    }
    ComputeBounds(model);
    return BuildResult::Built;
}

}  // namespace solidtype
