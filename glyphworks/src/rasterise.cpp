// Fragment rasterisation: the character's transform into the sample buffer, the
// face triangles, the bands along the contours with round joins, the shadow
// sweeps and the bevel value maps.
#include <cmath>

#include "model.h"

namespace glyphworks {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = 0.017453292519943295;

double Normalise(double a) {
    // fmod by a turn, without the library call for the angles met here: below
    // one turn it gives a itself, from one turn to two a - 2 pi, which is exact
    // (a and 2 pi are within a factor of two of each other).
    const double turn = 2 * kPi;
    // The sum ai - p + pi built in Contour can pass one turn, as with 3 pi / 2 - 0 + pi = 5 pi /
    // 2, which comes back as pi / 2.
    if (a >= turn && a < 2 * turn) a -= turn;
    else if (!(a > -turn && a < turn)) a = std::fmod(a, turn);
    // atan2 and fmod can both give negative angles; -pi / 2 becomes 3 pi / 2 here.
    if (a < 0) a += turn;
    return a;
}

double Frac(double v) { return v - std::floor(v); }

// trunc toward zero into int32, saturating (NaN gives 0).
int32_t TruncSat(double v) {
    if (!(v == v)) return 0;
    // The limits are tested before the cast, because converting a double outside the int32 range
    // is undefined behaviour.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

enum class Band { OutlineIn, OutlineOut, InShadow, OutShadow, OuterMap, InnerMap };

// True for the bands that lie at the edge direction minus a quarter turn; the others lie at plus a
// quarter turn.
bool RightHand(Band b) { return b == Band::OutlineIn || b == Band::InShadow || b == Band::InnerMap; }

// Number of steps in a round join that turns by tau. The value maps use a fixed 8; the other bands
// take one step per pi / 16 but at least 3, so a turn of 0.4 (2.04 steps) gets 3.
int JoinSteps(Band b, double tau) {
    if (b == Band::OuterMap || b == Band::InnerMap) return 8;
    const int k = TruncSat(tau / (kPi / 16));
    return k < 3 ? 3 : k;
}

// Sweeps one contour into a strip. Each Emit adds a pair of vertices, one for either side of the
// band, so consecutive pairs enclose a piece of it.
struct Walker {
    QuvRasterizer* r;
    Band band;
    double width;
    double offX, offY;

    void Emit(const OutlineVertex& p, double t) { Emit(p, std::cos(t), std::sin(t)); }
    // The same with the direction's cosine and sine worked out (a segment's two
    // ends share them).
    void Emit(const OutlineVertex& p, double cosT, double sinT) {
        const double qx = p.x + width * cosT, qy = p.y + width * sinT;
        switch (band) {
            case Band::OutlineIn:
            case Band::OutlineOut: {
                const double pt[2] = {p.x, p.y};
                r->VertexAt(pt);
                r->Vertex(qx, qy);
                break;
            }
            // The shadow sweep does not start from the contour itself: it joins the widened edge
            // to the same edge moved by the offset.
            case Band::InShadow:
            case Band::OutShadow:
                r->Vertex(qx, qy);
                r->Vertex(qx + offX, qy + offY);
                break;
            case Band::OuterMap:
                r->OuterRampVertex(p.x, p.y);
                r->OuterRampVertex(qx, qy);
                break;
            case Band::InnerMap:
                r->InnerRampVertex(p.x, p.y);
                r->InnerRampVertex(qx, qy);
                break;
        }
    }

    // Walks the closed contour with p as the previous edge's direction and ai as the current
    // one's. Every edge adds a pair at both its ends; where the band is on the outside of a
    // corner, a fan of pairs around the shared point fills the gap first. Fewer than two points
    // have no direction and draw nothing.
    void Contour(const OutlineVertex* pts, int32_t n) {
        if (!pts || n < 2) return;
        const bool right = RightHand(band);
        const double s = right ? -kPi / 2 : kPi / 2;
        const OutlineVertex& last = pts[n - 1];
        double p = Normalise(std::atan2(pts[0].y - last.y, pts[0].x - last.x));
        if (p == 0) p = 0.000001;
        r->BeginStrip();
        // The strip opens with the closing edge's normal at the first point, so that the join
        // there has a pair to start from.
        Emit(pts[0], p + s);
        for (int32_t i = 0; i < n; ++i) {
            const OutlineVertex& a = pts[i];
            const OutlineVertex& b = pts[(i + 1) % n];
            const double ai = Normalise(std::atan2(b.y - a.y, b.x - a.x));
            // Adding pi makes straight on equal to pi, with turns to either side above or below
            // it, so one comparison per side finds the outer corners. Turns of up to a tenth of pi
            // get no fan; the strip bridges them directly.
            const double d = Normalise(ai - p + kPi);
            if ((right && d > 1.1 * kPi) || (!right && d < 0.9 * kPi)) {
                const double tau = std::fabs(kPi - d);
                const int k = JoinSteps(band, tau);
                // The fan runs from the old normal p + s to the new one ai + s. For a right-hand
                // band with p = 0 and ai = pi / 2, d is 3 pi / 2, tau is pi / 2, and 8 steps of pi
                // / 16 lead from -pi / 2 to 0.
                const double step = (right ? tau : -tau) / k;
                for (int j = 1; j <= k; ++j) Emit(a, p + s + step * j);
            }
            const double t = ai + s, cosT = std::cos(t), sinT = std::sin(t);
            Emit(a, cosT, sinT);
            Emit(b, cosT, sinT);
            p = ai;
        }
        r->EndStrip();
    }
};

// Every contour of the outline: per part the outer contour, then its holes.
template <class F>
void ForEachContour(ContourOutline* o, F&& f) {
    const int32_t parts = o->partCount();
    for (int32_t i = 0; i < parts; ++i) {
        const OutlinePart* part = o->part(i);
        if (!part) continue;
        // The point pointer is passed on unchecked, so the callbacks must deal with null
        // themselves.
        f(o->vertices(i), part->outerCount);
        for (int32_t j = 0; j < part->holeCount; ++j) f(o->holePoints(i, j), OutlinePartHole(part, j)->pointCount);
    }
}

// Width and offsets are copied from the drawing here, so they must be set before the call.
void WalkBands(CharacterDrawing* d, ContourOutline* o, Band band) {
    Walker w{d->rasterizer, band, d->curWidth, d->curOffsetX, d->curOffsetY};
    ForEachContour(o, [&](const OutlineVertex* pts, int32_t n) { w.Contour(pts, n); });
}

// Sweeps the bare contours along the offset, without any width; the face's interior is not filled
// here.
void FaceShadow(CharacterDrawing* d, ContourOutline* o) {
    QuvRasterizer* r = d->rasterizer;
    const double ox = d->curOffsetX, oy = d->curOffsetY;
    ForEachContour(o, [&](const OutlineVertex* pts, int32_t n) {
        if (!pts || n < 1) return;
        r->BeginStrip();
        // Runs to n inclusive so that the first point is repeated and the ring closes.
        for (int32_t i = 0; i <= n; ++i) {
            const OutlineVertex& p = pts[i % n];
            const double pt[2] = {p.x, p.y};
            r->VertexAt(pt);
            r->Vertex(p.x + ox, p.y + oy);
        }
        r->EndStrip();
    });
}

void FaceTriangles(QuvRasterizer* r, ContourOutline* o, bool value, uint8_t v) {
    for (int32_t i = 0; i < o->partCount(); ++i) {
        // Vertices are read as two doubles at a stride of 24 bytes, so the layout of OutlineVertex
        // must keep to that. The pointer is set anew per part, as the indices go with that part's
        // vertices.
        r->VertexPointer(2, QUV_DOUBLE, 24, o->vertices(i));
        if (value) r->DrawElementsValue(QUV_TRIANGLES, o->indexCount(i), QUV_UNSIGNED_INT, o->indices(i), v);
        else r->DrawElements(QUV_TRIANGLES, o->indexCount(i), QUV_UNSIGNED_INT, o->indices(i));
    }
}

// The shift that puts the projected reference point on the next pixel boundary.
double AlignShift(double w) {
    const double c = std::ceil(w);
    const double rem = std::fmod(c, 4.0);  // sign of the dividend
    // With 4 samples to a pixel, w = 5.3 gives c = 6, rem = 2 and a shift of 2.7, landing on 8. A
    // w already on a boundary still moves, by a full 4.
    return (c - w) + 4 - rem;
}

void TransformPass(CharacterDrawing* d, bool second, double tx, double ty) {
    QuvRasterizer* r = d->rasterizer;
    const CharacterGeometry& g = *d->geometry;
    const double W = g.sampleWidth, H = g.sampleHeight;
    r->Viewport(0, 0, g.sampleWidth, g.sampleHeight);
    r->MatrixMode(QUV_PROJECTION);
    r->LoadIdentity();
    // A shift of 2 / W is one sample, so 8 / W times the fraction moves the character by that
    // fraction of a 4-sample pixel.
    if (second) r->Translate(8 * Frac(g.posX) / W, 8 * Frac(g.posY) / H, 0);
    r->Translate(2 * tx / W, 2 * ty / H, 0);
    r->Scale(1 / g.halfWidth, -1 / g.halfHeight, 0);
    r->Translate(-g.centreX, -g.centreY, 0);
    r->MatrixMode(QUV_MODELVIEW);
    r->LoadIdentity();
    r->Scale(g.widthScale, g.heightScale, 1);
    const double shear[16] = {1, std::tan(g.slantY * kDegree), 0, 0, std::tan(g.slantX * kDegree), 1, 0, 0,
                              0, 0, 1, 0, 0, 0, 0, 1};
    r->MultMatrix(shear);
    r->SetStyleValues(static_cast<float>(g.styleValueA), static_cast<float>(g.styleValueB));
}

}  // namespace

// Works in two passes: the first projects the reference point unshifted to learn where it falls,
// the second repeats the transform with the shift that aligns it plus the position's fraction. The
// origin in whole pixels is then read back from the second projection.
void SetupCharacterTransform(CharacterDrawing* d) {
    CharacterGeometry& g = *d->geometry;
    const OutlineMetrics* m = g.outline->metrics();
    QuvRasterizer* r = d->rasterizer;
    TransformPass(d, false, 0, 0);
    double wx = 0, wy = 0, wz = 0;
    r->Project(m->refX, m->refY, 0, nullptr, nullptr, nullptr, &wx, &wy, &wz);
    const double tx = AlignShift(wx), ty = AlignShift(wy);
    TransformPass(d, true, tx, ty);
    double refX = m->refX;
    // A positive slant moves the point used for the origin left by the slant's reach over the
    // height; the alignment shift above is not affected.
    if (g.slantX > 0) refX = m->refX - std::tan(g.slantX * kDegree) * static_cast<double>(m->height);
    r->Project(refX, m->refY, 0, nullptr, nullptr, nullptr, &wx, &wy, &wz);
    // Takes out the fractional shift that the second pass added, in samples.
    int32_t ox = TruncSat(TruncSat(wx) - 4 * Frac(g.posX));
    int32_t oy = TruncSat(TruncSat(wy) - 4 * Frac(g.posY));
    // The step up absorbs rounding just below a boundary: with no fraction, wx = 7.9999 truncates
    // to 7, becomes 8 and gives pixel 2, the same as wx = 8, which goes to 9.
    if (ox - wx > 0.9) --ox;
    else if (ox - wx < 0.9) ++ox;
    if (oy - wy > 0.9) --oy;
    else if (oy - wy < 0.9) ++oy;
    g.originX = ox / 4;
    g.originY = oy / 4;
    r->MatrixMode(QUV_MODELVIEW);
}

// Sets up the rasteriser and draws the fragments in list order, or the face alone in colour 1 for
// mode 2. Without rasterise it still sets the transform, the origin and the current fragment
// state, which the value map functions rely on.
void DrawFragments(CharacterDrawing* d, CharacterRecord* record, int32_t mode, bool rasterise) {
    if (d->fragments.empty()) return;
    CharacterGeometry& g = *d->geometry;
    ContourOutline* o = g.outline;
    QuvRasterizer* r = d->rasterizer;
    d->curFragment = &d->fragments.front();
    // Only a drawing that rasterises targets (and so clears) the samples: the
    // transform alone is set up without a pass over them.
    r->Begin(rasterise ? record->samples : nullptr, record->pixels, g.bufferSampleWidth, g.bufferSampleHeight, 1);
    SetupCharacterTransform(d);
    if (mode == 2) {
        r->SetColour(1);
        if (rasterise) FaceTriangles(r, o, false, 0);
    } else {
        for (Fragment& f : d->fragments) {
            d->curFragment = &f;
            // Skipped after curFragment is set, so such a fragment can still be the current one
            // when the loop ends.
            if (f.colourIndex < -1) continue;
            // An index of -1 is let through and becomes 255 in the cast.
            r->SetColour(static_cast<uint8_t>(f.colourIndex));
            d->curWidth = f.widthUnits;
            d->curOffsetX = f.offsetX;
            d->curOffsetY = f.offsetY;
            if (!rasterise) continue;
            switch (f.type) {
                case 1: WalkBands(d, o, Band::OutlineIn); break;
                case 2: WalkBands(d, o, Band::OutlineOut); break;
                case 3: FaceShadow(d, o); break;
                case 4: WalkBands(d, o, Band::InShadow); break;
                case 5: WalkBands(d, o, Band::OutShadow); break;
                default: FaceTriangles(r, o, false, 0); break;
            }
        }
    }
    r->End();
}

// Needs a current fragment, or the map is left untouched, and uses the transform already in the
// rasteriser. The ramp bands go first and the face, at the constant 245, after them.
void DrawOuterValueMap(CharacterDrawing* d, uint8_t* map, double width) {
    ContourOutline* o = d->curFragment ? d->curFragment->geometry->outline : nullptr;
    if (!o) return;
    d->rasterizer->SetValueTarget(map);
    d->curWidth = width;
    WalkBands(d, o, Band::OuterMap);
    FaceTriangles(d->rasterizer, o, true, 245);
}

void DrawInnerValueMap(CharacterDrawing* d, uint8_t* map, double width) {
    ContourOutline* o = d->curFragment ? d->curFragment->geometry->outline : nullptr;
    if (!o) return;
    d->rasterizer->SetValueTarget(map);
    d->curWidth = width;
    // The order is the reverse of the outer map's: the inner ramp lies within the face, so the
    // constant face goes down before it.
    FaceTriangles(d->rasterizer, o, true, 245);
    WalkBands(d, o, Band::InnerMap);
}

}  // namespace glyphworks
