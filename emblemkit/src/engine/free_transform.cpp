// The free transformation's state: its three forms and their conversions, the
// readers and the edits.
#include "free_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane_warp.h"


namespace {

// The state holds angles in radians, while the public calls take and give degrees.
constexpr double kDegrees = 57.29577951308232;
constexpr double kRadians = 0.017453292519943295;

// A projective matrix in rows: (m0 m1 m2 / m3 m4 m5 / m6 m7 m8).
struct Matrix {
    // Applied to column vectors: x becomes (m0 x + m1 y + m2) / (m6 x + m7 y + m8), so m2 and m5
    // carry the translation.
    double m[9];
};

// Widened before subtracting so that extreme edges cannot overflow; an inverted box gives a
// negative size.
double boxWidth(const FreeTransform* s) { return double(int64_t(s->right) - s->left); }
double boxHeight(const FreeTransform* s) { return double(int64_t(s->bottom) - s->top); }

// Fixes the corner order used everywhere below: 0 top left, 1 top right, 2 bottom right, 3 bottom
// left. Edge i runs from corner i to corner (i + 1) % 4, so edge 0 is the top and edge 1 the right
// side.
void boxCorners(const FreeTransform* s, double* x, double* y) {
    x[0] = x[3] = s->left;
    x[1] = x[2] = s->right;
    y[0] = y[1] = s->top;
    y[2] = y[3] = s->bottom;
}

// Rotation and skew work in a space where x is divided by the aspect a: with
// k = 1 / a the map becomes Tx(d) D(1/k) M D(k), D(k) scaling x by k and d
// keeping the translation in pixels.
void applyAspect(Matrix& M, double k) {
    double* m = M.m;
    // Taken from m2 before m2 changes. With m8 at 1 the new m2 is m2 / k + (1 - 1 / k) * m2, which
    // is m2 again. The lines below read the old m6, so it must be scaled last.
    const double d = (1 - 1 / k) * m[2];
    m[0] += k * d * m[6];
    m[1] = m[1] / k + d * m[7];
    m[2] = m[2] / k + d * m[8];
    m[3] = k * m[3];
    m[6] = k * m[6];
}

// T(ox, oy) R(angle) P(px, py) Ky(ky) Kx(kx) S(sx, sy) in closed form, then the aspect.
Matrix relativeMatrix(const FreeTransform* s) {
    const double sx = s->scaleX, sy = s->scaleY, kx = s->skewX, ky = s->skewY, px = s->perspectiveX,
                 py = s->perspectiveY, ox = s->offsetX, oy = s->offsetY;
    const double c = std::cos(s->angle), n = std::sin(s->angle);
    Matrix M;
    double* m = M.m;
    // Without skew and perspective this reduces to sx cos, -sy sin, sx sin and sy cos in m0, m1,
    // m3 and m4, so a positive angle turns the x axis towards the y axis.
    m[0] = sx * (c + ox * px) - sx * ky * n + ox * sx * ky * py;
    m[1] = sy * kx * (ox * px + c) + (ox * py - n) * sy * (kx * ky + 1);
    m[2] = ox;
    m[3] = sx * (n + ky * c + oy * (px + ky * py));
    m[4] = sy * kx * (n + oy * px) + sy * (kx * ky + 1) * (c + oy * py);
    m[5] = oy;
    m[6] = sx * (px + ky * py);
    m[7] = sy * (py + kx * (px + ky * py));
    m[8] = 1;
    // The reciprocal is the counterpart of the call in ensureRelative, which passes the aspect
    // itself; the two undo each other. The aspect must not be zero.
    applyAspect(M, 1 / s->aspect);
    return M;
}

// The fixed origin is the mean of the four points, which for the plain box is its centre. Scaling
// the box 0, 0, 100, 50 by 2 takes corner 0 from (-50, -25) to (-100, -50) about the centre, so it
// ends at (-50, -25).
void mapAboutCentroid(const Matrix& M, double* xs, double* ys) {
    const double cx = (xs[0] + xs[1] + xs[2] + xs[3]) / 4, cy = (ys[0] + ys[1] + ys[2] + ys[3]) / 4;
    const double* m = M.m;
    for (int i = 0; i < 4; ++i) {
        const double x = xs[i] - cx, y = ys[i] - cy;
        const double q = m[6] * x + m[7] * y + m[8];
        xs[i] = (m[0] * x + m[1] * y + m[2]) / q + cx;
        ys[i] = (m[3] * x + m[4] * y + m[5]) / q + cy;
    }
}

// The corners from whichever form is valid.
void cornersOf(const FreeTransform* s, double* xs, double* ys) {
    // Corners win over offsets, and offsets over the relative form. An edit must therefore clear
    // the flags of the forms it did not update, or a stale one would be read here. The state
    // itself is not changed, and with no valid form the box is the answer.
    if (s->cornersValid) {
        std::copy(s->cornerX, s->cornerX + 4, xs);
        std::copy(s->cornerY, s->cornerY + 4, ys);
        return;
    }
    boxCorners(s, xs, ys);
    if (s->offsetsValid) {
        for (int i = 0; i < 4; ++i) {
            xs[i] += s->cornerOffsetX[i];
            ys[i] += s->cornerOffsetY[i];
        }
        return;
    }
    if (s->relativeValid) mapAboutCentroid(relativeMatrix(s), xs, ys);
}

// The matrix that maps box-centred coordinates onto the corners (box-centred too).
Matrix cornersToMatrix(const FreeTransform* s) {
    // First finds the map from the unit square to the corners, then changes its input to pixels
    // from the box centre. Both box sides must be non-zero; ensureRelative tests this before the
    // call.
    const double cx = (double(s->left) + s->right) / 2, cy = (double(s->top) + s->bottom) / 2;
    double X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        X[i] = s->cornerX[i] - cx;
        Y[i] = s->cornerY[i] - cy;
    }
    Matrix M;
    double* m = M.m;
    const double Sx = X[0] - X[1] + X[2] - X[3], Sy = Y[0] - Y[1] + Y[2] - Y[3];
    // Both sums are zero exactly when the corners form a parallelogram, and then no perspective
    // terms are needed.
    if (Sx == 0 && Sy == 0) {
        m[0] = X[1] - X[0];
        m[1] = X[2] - X[1];
        m[2] = X[0];
        m[3] = Y[1] - Y[0];
        m[4] = Y[2] - Y[1];
        m[5] = Y[0];
        m[6] = m[7] = 0;
    } else {
        const double dx1 = X[1] - X[2], dx2 = X[3] - X[2], dy1 = Y[1] - Y[2], dy2 = Y[3] - Y[2];
        const double det = dx1 * dy2 - dx2 * dy1;
        m[6] = (Sx * dy2 - Sy * dx2) / det;
        m[7] = (dx1 * Sy - dy1 * Sx) / det;
        m[0] = X[1] - X[0] + m[6] * X[1];
        m[1] = X[3] - X[0] + m[7] * X[3];
        m[2] = X[0];
        m[3] = Y[1] - Y[0] + m[6] * Y[1];
        m[4] = Y[3] - Y[0] + m[7] * Y[3];
        m[5] = Y[0];
    }
    // From box-centred coordinates to the unit square, m8 brought to 1.
    const double w = boxWidth(s), hgt = boxHeight(s);
    // Substituting u = x / w + 1/2 and v = y / hgt + 1/2 turns the constant of the bottom row into
    // h, and dividing by h brings m8 back to 1.
    const double h = (m[6] + m[7]) / 2 + 1;
    // The translations need the undivided m0, m1, m3 and m4, so they come first. For an unmoved
    // box 100 wide, m0 is 100 and m2 is -50, giving a translation of 50 - 50 = 0 and a scale of
    // 100 / 100 = 1.
    m[2] = ((m[0] + m[1]) / 2 + m[2]) / h;
    m[5] = ((m[3] + m[4]) / 2 + m[5]) / h;
    m[0] = m[0] / w / h;
    m[1] = m[1] / hgt / h;
    m[3] = m[3] / w / h;
    m[4] = m[4] / hgt / h;
    m[6] = m[6] / w / h;
    m[7] = m[7] / hgt / h;
    m[8] = 1;
    return M;
}

// Fills the corners from another valid form and leaves that form valid, since both now describe
// the same shape.
void ensureCorners(FreeTransform* s) {
    if (s->cornersValid) return;
    cornersOf(s, s->cornerX, s->cornerY);
    s->cornersValid = 1;
}

// Goes through the corners, so afterwards they are valid as well.
void ensureOffsets(FreeTransform* s) {
    if (s->offsetsValid) return;
    ensureCorners(s);
    double bx[4], by[4];
    boxCorners(s, bx, by);
    for (int i = 0; i < 4; ++i) {
        s->cornerOffsetX[i] = s->cornerX[i] - bx[i];
        s->cornerOffsetY[i] = s->cornerY[i] - by[i];
    }
    s->offsetsValid = 1;
}

// The relative transform from the corners; its y skew is always 0.
void ensureRelative(FreeTransform* s) {
    if (s->relativeValid) return;
    ensureCorners(s);
    // Nine values describe a shape that the four corners fix with eight, so one has to be chosen.
    // A y skew set through PaintEngineSetTransform2D lasts until the form is rebuilt here; the
    // same shape is then expressed by the other values.
    s->skewY = 0;
    // An empty or inverted box cannot be divided by, so it reads as the identity.
    if (boxWidth(s) <= 0 || boxHeight(s) <= 0) {
        s->offsetX = s->offsetY = s->skewX = s->perspectiveX = s->perspectiveY = s->angle = 0;
        s->scaleX = s->scaleY = 1;
        s->relativeValid = 1;
        return;
    }
    Matrix M = cornersToMatrix(s);
    applyAspect(M, s->aspect);
    const double* m = M.m;
    s->offsetX = m[2];
    s->offsetY = m[5];
    // Subtracting the translation's share of the perspective leaves a = scaleX * sin and b =
    // scaleX * cos.
    const double a = m[3] - m[6] * m[5], b = m[0] - m[6] * m[2];
    // Scale x comes out as zero or positive, so a mirrored shape shows in the angle and scale y.
    // An unrotated box flipped horizontally has a = 0 and b = -1, which reads as a half turn with
    // scale x 1 and scale y -1.
    s->angle = std::atan2(a, b);
    const double sn = std::sin(s->angle), cs = std::cos(s->angle);
    // Divides by the larger of the two so that an angle near a multiple of a quarter turn does not
    // divide by almost zero.
    s->scaleX = std::fabs(sn) >= std::fabs(cs) ? a / sn : b / cs;
    s->perspectiveX = s->scaleX != 0 ? m[6] / s->scaleX : 0;
    // In the same way num = scaleY * (skewX * cos - sin) and den = scaleY * (cos + skewX * sin).
    // Their quotient t no longer holds the scale, so it can be solved for the skew.
    const double num = m[1] - m[7] * m[2], den = m[4] - m[7] * m[5];
    if (den != 0) {
        const double t = num / den, dv = cs - t * sn;
        s->skewX = dv != 0 ? (sn + t * cs) / dv : 0;
    } else {
        // The limit of the quotient as t grows without bound (a quarter turn).
        s->skewX = sn != 0 ? -cs / sn : 0;
    }
    // The two factors that scale y was multiplied by in den and num; again the larger one is the
    // divisor.
    const double e1 = cs + sn * s->skewX, e2 = cs * s->skewX - sn;
    s->scaleY = std::fabs(e1) >= std::fabs(e2) ? den / e1 : num / e2;
    s->perspectiveY = s->scaleY != 0 ? (m[7] - s->scaleY * s->perspectiveX * s->skewX) / s->scaleY : 0;
    s->relativeValid = 1;
}

// Called after an edit of the corners: the other two forms are now out of date and are rebuilt
// when next needed.
void onlyCorners(FreeTransform* s) {
    s->cornersValid = 1;
    s->relativeValid = s->offsetsValid = 0;
}

// Keeps the state from before the first edit; later edits leave it alone until
// FreeTransformDropPrior. The copy gives up the source pointer, so the image keeps one owner, and
// it holds no prior of its own.
void savePrior(FreeTransform* s) {
    if (s->prior) return;
    s->prior = new FreeTransform(*s);
    s->prior->source = nullptr;
    s->prior->prior = nullptr;
}

// Tries the edit on a copy; keeps it only when its quadrilateral is usable.
template <class Edit>
int32_t validated(FreeTransform* s, Edit edit) {
    // A refused edit leaves the state untouched and records no prior. The edit must not call
    // savePrior itself, because a copy hung on the trial would be lost.
    if (!s) return 0;
    FreeTransform trial = *s;
    trial.prior = nullptr;
    edit(&trial);
    if (!FreeTransformIsUsable(&trial)) return 0;
    savePrior(s);
    // The trial carries a null prior, so the real one is put aside before the assignment and put
    // back after it.
    FreeTransform* prior = s->prior;
    *s = trial;
    s->prior = prior;
    return 1;
}

bool validIndex(int32_t i) { return i >= 0 && i < 4; }

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Moves both corners of edge i by (dx, dy), then slides them along the moved
// edge onto the lines of the two neighbouring edges.
void scaleEdge(FreeTransform* s, int32_t i, double dx, double dy) {
    // The box (0, 0) to (100, 50) with its top edge moved by (10, -20) gives t1 = -0.1 and t2 =
    // 0.9. The corners land on (0, -20) and (100, -20): the sideways part disappears and the side
    // edges keep their lines.
    const int j = (i + 1) % 4, p = (i + 3) % 4, o = (i + 2) % 4;
    double* X = s->cornerX;
    double* Y = s->cornerY;
    const double ex = X[j] - X[i], ey = Y[j] - Y[i];
    const double d1x = X[i] - X[p], d1y = Y[i] - Y[p];
    const double d2x = X[j] - X[o], d2y = Y[j] - Y[o];
    const double nix = X[i] + dx, niy = Y[i] + dy;
    const double c1 = cross(ex, ey, d1x, d1y), c2 = cross(ex, ey, d2x, d2y);
    // An edge parallel to a neighbour, or of no length, never meets that line at a single point,
    // so the whole edge is just shifted.
    if (c1 == 0 || c2 == 0) {
        X[i] = nix;
        Y[i] = niy;
        X[j] += dx;
        Y[j] += dy;
        return;
    }
    // Solves for the point on the moved edge, nix + t * ex and niy + t * ey, that lies on the
    // neighbour's line; t is measured in lengths of the original edge.
    const double t1 = cross(X[p] - nix, Y[p] - niy, d1x, d1y) / c1;
    const double t2 = cross(X[o] - nix, Y[o] - niy, d2x, d2y) / c2;
    X[i] = nix + t1 * ex;
    Y[i] = niy + t1 * ey;
    X[j] = nix + t2 * ex;
    Y[j] = niy + t2 * ey;
}

// Slides both corners of edge i along the edge by the projection of (dx, dy).
void skewEdge(FreeTransform* s, int32_t i, double dx, double dy) {
    const int j = (i + 1) % 4;
    const double ex = s->cornerX[j] - s->cornerX[i], ey = s->cornerY[j] - s->cornerY[i];
    // This is the squared length, which makes m a fraction of the edge. For a top edge of (100, 0)
    // and a drag of (10, -20), m is 1000 / 10000 = 0.1, so both corners move 10 to the right and
    // the -20 has no effect.
    const double len = ex * ex + ey * ey;
    if (len == 0) return;
    const double m = (dx * ex + dy * ey) / len;
    for (int k : {i, j}) {
        s->cornerX[k] += m * ex;
        s->cornerY[k] += m * ey;
    }
}

// Reads the corners directly, so callers bring them up to date first.
void edgeMidpoint(const FreeTransform* s, int32_t i, double* x, double* y) {
    const int j = (i + 1) % 4;
    *x = (s->cornerX[i] + s->cornerX[j]) / 2;
    *y = (s->cornerY[i] + s->cornerY[j]) / 2;
}

// The pointer's angle about the box centre (integer halves) moved by the offsets.
double pointerAngle(const FreeTransform* s, double x, double y) {
    // Needs a valid relative form for the offsets. The halves are whole numbers: a box from 0 to
    // 101 is centred on 50.
    const double cx = double((int64_t(s->left) + s->right) / 2) + s->offsetX;
    const double cy = double((int64_t(s->top) + s->bottom) / 2) + s->offsetY;
    return std::atan2(y - cy, x - cx);
}

// Mirrors about the mean of the present corners rather than the box centre, so a moved shape stays
// where it is. The corners keep their indices, which reverses their order around the shape.
void flip(FreeTransform* s, double fx, double fy) {
    savePrior(s);
    ensureCorners(s);
    onlyCorners(s);
    const double m[9] = {fx, 0, 0, 0, fy, 0, 0, 0, 1};
    Matrix M;
    std::copy(m, m + 9, M.m);
    mapAboutCentroid(M, s->cornerX, s->cornerY);
}

// Little-endian fields of the stored block.
void putU32(uint8_t* p, uint32_t v) {
    // Shifts fix the byte order whatever the host uses.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void putF64(uint8_t* p, double d) {
    // Moves the bit pattern through an integer, so the value comes back exactly, including
    // infinities.
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
double getF64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

}  // namespace

namespace fb = free_transform_block;
// These checks tie the offsets to the stored layout, so a changed constant stops the build instead
// of making existing blocks unreadable.
static_assert(fb::kSize == 296 && fb::kPrior + 8 == fb::kSize, "the stored state is 296 bytes");
static_assert(fb::kAspect == fb::kBox + 16 + 4, "4 bytes of padding follow the box");
static_assert(fb::kOffsetX == fb::kRelativeValid + 8 && fb::kRotationStart + 8 == fb::kCornersValid,
              "the relative transform is ten doubles after its padded flag");
static_assert(fb::kCornerX == fb::kCornersValid + 8 && fb::kCornerY + 32 == fb::kOffsetsValid,
              "the corners are eight doubles after their padded flag");
static_assert(fb::kCornerOffsetX == fb::kOffsetsValid + 8 && fb::kCornerOffsetY + 32 == fb::kApplied,
              "the offsets are eight doubles after their padded flag");
static_assert(fb::kAppliedEnables == fb::kApplied + 4 && fb::kAppliedOpacity == fb::kAppliedEnables + 16 &&
                  fb::kPrior == fb::kAppliedOpacity + 4,
              "the applied arguments, the opacity padded to a word");

// Zeroes the block first, so padding has fixed contents and equal states give equal bytes. The
// source and prior pointers are not stored, and the prior field stays zero.
void FreeTransformToBlock(const FreeTransform* s, uint8_t* b) {
    std::memset(b, 0, fb::kSize);
    putU32(b + fb::kBox, uint32_t(s->left));
    putU32(b + fb::kBox + 4, uint32_t(s->top));
    putU32(b + fb::kBox + 8, uint32_t(s->right));
    putU32(b + fb::kBox + 12, uint32_t(s->bottom));
    putF64(b + fb::kAspect, s->aspect);
    putU32(b + fb::kRelativeValid, uint32_t(s->relativeValid));
    // The order must match the pointer list in FreeTransformFromBlock, since each value is found
    // by its position alone.
    const double relative[10] = {s->offsetX, s->offsetY, s->scaleX, s->scaleY, s->skewX, s->skewY,
                                 s->perspectiveX, s->perspectiveY, s->angle, s->rotationStart};
    for (int i = 0; i < 10; ++i) putF64(b + fb::kOffsetX + 8 * i, relative[i]);
    putU32(b + fb::kCornersValid, s->cornersValid);
    putU32(b + fb::kOffsetsValid, uint32_t(s->offsetsValid));
    for (int i = 0; i < 4; ++i) {
        putF64(b + fb::kCornerX + 8 * i, s->cornerX[i]);
        putF64(b + fb::kCornerY + 8 * i, s->cornerY[i]);
        putF64(b + fb::kCornerOffsetX + 8 * i, s->cornerOffsetX[i]);
        putF64(b + fb::kCornerOffsetY + 8 * i, s->cornerOffsetY[i]);
    }
    putU32(b + fb::kApplied, uint32_t(s->applied));
    putU32(b + fb::kAppliedEnables, s->appliedRed);
    putU32(b + fb::kAppliedEnables + 4, s->appliedGreen);
    putU32(b + fb::kAppliedEnables + 8, s->appliedBlue);
    putU32(b + fb::kAppliedEnables + 12, s->appliedAlpha);
    b[fb::kAppliedOpacity] = s->appliedOpacity;
}

// Sets source and prior to null without releasing what they held, so the target must not own
// either at this point.
void FreeTransformFromBlock(FreeTransform* s, const uint8_t* b) {
    s->source = nullptr;
    s->prior = nullptr;
    s->left = int32_t(getU32(b + fb::kBox));
    s->top = int32_t(getU32(b + fb::kBox + 4));
    s->right = int32_t(getU32(b + fb::kBox + 8));
    s->bottom = int32_t(getU32(b + fb::kBox + 12));
    s->aspect = getF64(b + fb::kAspect);
    // The negated test also catches a NaN. The aspect is used as a divisor later, so anything not
    // positive and finite becomes 1.
    if (!(s->aspect > 0) || !std::isfinite(s->aspect)) s->aspect = 1;
    s->relativeValid = getU32(b + fb::kRelativeValid) ? 1 : 0;
    double* relative[10] = {&s->offsetX, &s->offsetY, &s->scaleX, &s->scaleY, &s->skewX, &s->skewY,
                            &s->perspectiveX, &s->perspectiveY, &s->angle, &s->rotationStart};
    for (int i = 0; i < 10; ++i) *relative[i] = getF64(b + fb::kOffsetX + 8 * i);
    // Any non-zero word counts as set and becomes 1.
    s->cornersValid = getU32(b + fb::kCornersValid) ? 1 : 0;
    s->offsetsValid = getU32(b + fb::kOffsetsValid) ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        s->cornerX[i] = getF64(b + fb::kCornerX + 8 * i);
        s->cornerY[i] = getF64(b + fb::kCornerY + 8 * i);
        s->cornerOffsetX[i] = getF64(b + fb::kCornerOffsetX + 8 * i);
        s->cornerOffsetY[i] = getF64(b + fb::kCornerOffsetY + 8 * i);
    }
    // At least one form is valid.
    if (!s->relativeValid && !s->cornersValid && !s->offsetsValid) s->offsetsValid = 1;
    s->applied = getU32(b + fb::kApplied) ? 1 : 0;
    s->appliedRed = getU32(b + fb::kAppliedEnables);
    s->appliedGreen = getU32(b + fb::kAppliedEnables + 4);
    s->appliedBlue = getU32(b + fb::kAppliedEnables + 8);
    s->appliedAlpha = getU32(b + fb::kAppliedEnables + 12);
    s->appliedOpacity = b[fb::kAppliedOpacity];
}

FreeTransform* FreeTransformCreate(int32_t left, int32_t top, int32_t right, int32_t bottom, WrenImage* source,
                                   double aspect) {
    // Takes over the source without adding a reference; FreeTransformDestroy releases it. All
    // three forms start valid and agree: unit scale, corners on the box and zero offsets.
    auto* s = new FreeTransform{};
    s->source = source;
    s->left = left;
    s->top = top;
    s->right = right;
    s->bottom = bottom;
    s->aspect = aspect > 0 && std::isfinite(aspect) ? aspect : 1;
    s->scaleX = s->scaleY = 1;
    s->relativeValid = 1;
    boxCorners(s, s->cornerX, s->cornerY);
    s->cornersValid = 1;
    s->offsetsValid = 1;
    return s;
}

// The prior holds no source, so deleting it is enough. The caller's pointer is cleared, and a
// second call returns 0.
int32_t FreeTransformDestroy(FreeTransform** holder) {
    if (!holder || !*holder) return 0;
    FreeTransform* s = *holder;
    if (s->source) WrenImageFree(s->source);
    delete s->prior;
    delete s;
    *holder = nullptr;
    return 1;
}

// Works the corners out without storing them, so the state can stay const.
void FreeTransformGetCorners(const FreeTransform* s, double* xs, double* ys) {
    if (!s || !xs || !ys) return;
    cornersOf(s, xs, ys);
}

// This is the test that validated applies to each trial; it looks at the resulting corners,
// whichever form they come from.
int32_t FreeTransformIsUsable(const FreeTransform* s) {
    if (!s) return 0;
    double x[4], y[4];
    cornersOf(s, x, y);
    return CorvaneQuadUsable(x, y) ? 1 : 0;
}

// Scales and skews are given in percent, the angle in degrees and the perspective times 10000, so
// a stored scale of 1.5 reads as 150. Null outputs are skipped. The relative form may be rebuilt
// here, which is why the state is not const.
int32_t PaintEngineGetTransform2D(FreeTransform* s, double* ox, double* oy, double* sx, double* sy, double* kx,
                                  double* ky, double* angle, double* px, double* py) {
    if (!s) return 0;
    ensureRelative(s);
    if (ox) *ox = s->offsetX;
    if (oy) *oy = s->offsetY;
    if (sx) *sx = s->scaleX * 100;
    if (sy) *sy = s->scaleY * 100;
    if (kx) *kx = s->skewX * 100;
    if (ky) *ky = s->skewY * 100;
    if (angle) *angle = s->angle * kDegrees;
    if (px) *px = s->perspectiveX * 10000;
    if (py) *py = s->perspectiveY * 10000;
    return 1;
}

namespace {
void writeFour(const double* xs, const double* ys, double* x0, double* y0, double* x1, double* y1, double* x2,
               double* y2, double* x3, double* y3) {
    double* out[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    for (int i = 0; i < 4; ++i) {
        if (out[2 * i]) *out[2 * i] = xs[i];
        if (out[2 * i + 1]) *out[2 * i + 1] = ys[i];
    }
}
}  // namespace

int32_t PaintEngineGetCornerPositions(FreeTransform* s, double* x0, double* y0, double* x1, double* y1, double* x2,
                                      double* y2, double* x3, double* y3) {
    if (!s) return 0;
    ensureCorners(s);
    writeFour(s->cornerX, s->cornerY, x0, y0, x1, y1, x2, y2, x3, y3);
    return 1;
}

// Offsets are distances from the matching box corner, all zero for an untouched shape.
int32_t PaintEngineGetCornerOffsets(FreeTransform* s, double* x0, double* y0, double* x1, double* y1, double* x2,
                                    double* y2, double* x3, double* y3) {
    if (!s) return 0;
    ensureOffsets(s);
    writeFour(s->cornerOffsetX, s->cornerOffsetY, x0, y0, x1, y1, x2, y2, x3, y3);
    return 1;
}

int32_t FreeTransformGetCorner(FreeTransform* s, double* x, double* y, int32_t index, int32_t absolute) {
    if (!s || !validIndex(index)) return 0;
    if (absolute) {
        ensureCorners(s);
        if (x) *x = s->cornerX[index];
        if (y) *y = s->cornerY[index];
    } else {
        ensureOffsets(s);
        if (x) *x = s->cornerOffsetX[index];
        if (y) *y = s->cornerOffsetY[index];
    }
    return 1;
}

// Without absolute the result is the mean of the two corner offsets, which is how far the midpoint
// has moved from its place on the box.
int32_t FreeTransformGetEdgeMidpoint(FreeTransform* s, double* x, double* y, int32_t edge, int32_t absolute) {
    if (!s || !validIndex(edge)) return 0;
    const int j = (edge + 1) % 4;
    double mx, my;
    if (absolute) {
        ensureCorners(s);
        mx = (s->cornerX[edge] + s->cornerX[j]) / 2;
        my = (s->cornerY[edge] + s->cornerY[j]) / 2;
    } else {
        ensureOffsets(s);
        mx = (s->cornerOffsetX[edge] + s->cornerOffsetX[j]) / 2;
        my = (s->cornerOffsetY[edge] + s->cornerOffsetY[j]) / 2;
    }
    if (x) *x = mx;
    if (y) *y = my;
    return 1;
}

int32_t PaintEngineSetTransform2D(FreeTransform* s, const double* ox, const double* oy, const double* sx,
                                  const double* sy, const double* kx, const double* ky, const double* angle,
                                  const double* px, const double* py) {
    return validated(s, [&](FreeTransform* t) {
        // Brings the present values up to date first, because a null argument means keep that one.
        // The units are those of PaintEngineGetTransform2D.
        ensureRelative(t);
        if (ox) t->offsetX = *ox;
        if (oy) t->offsetY = *oy;
        if (sx) t->scaleX = *sx * 0.01;
        if (sy) t->scaleY = *sy * 0.01;
        if (kx) t->skewX = *kx * 0.01;
        if (ky) t->skewY = *ky * 0.01;
        if (angle) t->angle = *angle * kRadians;
        if (px) t->perspectiveX = *px * 0.0001;
        if (py) t->perspectiveY = *py * 0.0001;
        t->relativeValid = 1;
        // The corners and offsets still describe the shape before the edit, so they must not be
        // read again.
        t->cornersValid = 0;
        t->offsetsValid = 0;
    });
}

int32_t PaintEngineSetCorner(FreeTransform* s, double x, double y, int32_t index, int32_t absolute) {
    if (!validIndex(index)) return 0;
    return validated(s, [&](FreeTransform* t) {
        if (absolute) {
            ensureCorners(t);
            t->cornerX[index] = x;
            t->cornerY[index] = y;
            onlyCorners(t);
        } else {
            // All four offsets must be current before one is replaced, since they become the sole
            // valid form and the other three corners depend on them.
            ensureOffsets(t);
            t->cornerOffsetX[index] = x;
            t->cornerOffsetY[index] = y;
            t->offsetsValid = 1;
            t->cornersValid = 0;
            t->relativeValid = 0;
        }
    });
}

// The offset is a plain shift even under perspective, so each corner moves by exactly (dx, dy).
// The shape does not change, and the edit is made directly instead of on a trial.
int32_t PaintEngineTransformMoveBy(FreeTransform* s, double dx, double dy) {
    if (!s) return 0;
    savePrior(s);
    ensureRelative(s);
    s->offsetX += dx;
    s->offsetY += dy;
    s->cornersValid = 0;
    s->offsetsValid = 0;
    return 1;
}

// Records the pointer's angle without changing the shape; PaintEngineTransformRotateTo measures
// from it, so this has to come first.
int32_t PaintEngineTransformBeginRotate(FreeTransform* s, double x, double y) {
    if (!s) return 0;
    savePrior(s);
    ensureRelative(s);
    s->rotationStart = pointerAngle(s, x, y);
    return 1;
}

int32_t PaintEngineTransformRotateTo(FreeTransform* s, double x, double y) {
    if (!s) return 0;
    savePrior(s);
    ensureCorners(s);
    ensureRelative(s);
    const double now = pointerAngle(s, x, y);
    // The turn since the last call. The jump from half a turn to minus half a turn is harmless,
    // because only the sine and cosine of the difference are used.
    const double d = now - s->rotationStart;
    const double c = std::cos(d), n = std::sin(d);
    // A rotation in the space where x is divided by the aspect, written for pixels: with aspect 2,
    // a quarter turn takes (100, 0) to (0, 50).
    const Matrix M{{c, -n * s->aspect, 0, n / s->aspect, c, 0, 0, 0, 1}};
    mapAboutCentroid(M, s->cornerX, s->cornerY);
    onlyCorners(s);
    // The next call turns on from here. Rebuilding the relative form does not touch this field, so
    // it outlives the flags cleared above.
    s->rotationStart = now;
    return 1;
}

int32_t PaintEngineScaleByEdge(FreeTransform* s, double x, double y, int32_t edge, int32_t, int32_t) {
    if (!validIndex(edge)) return 0;
    return validated(s, [&](FreeTransform* t) {
        ensureCorners(t);
        double mx, my;
        edgeMidpoint(t, edge, &mx, &my);
        // The drag is the distance from the edge's present midpoint to the pointer, so repeated
        // calls with one position do not add up.
        scaleEdge(t, edge, x - mx, y - my);
        onlyCorners(t);
    });
}

int32_t PaintEngineScaleByCorner(FreeTransform* s, double x, double y, int32_t corner, int32_t, int32_t) {
    if (!validIndex(corner)) return 0;
    return validated(s, [&](FreeTransform* t) {
        ensureCorners(t);
        const double dx = x - t->cornerX[corner], dy = y - t->cornerY[corner];
        // A corner belongs to the edge that starts at it and the one before it. Dragging corner 2
        // of a 100 by 50 box at the origin to (120, 60) moves the bottom edge down 10, then the
        // right edge out 20; corner 0 stays.
        scaleEdge(t, corner, dx, dy);
        scaleEdge(t, (corner + 3) % 4, dx, dy);
        onlyCorners(t);
    });
}

int32_t PaintEngineSkewByEdge(FreeTransform* s, double x, double y, int32_t edge, int32_t, int32_t) {
    if (!validIndex(edge)) return 0;
    return validated(s, [&](FreeTransform* t) {
        ensureCorners(t);
        double mx, my;
        edgeMidpoint(t, edge, &mx, &my);
        // The edge slides along its own direction, so its length and the opposite edge are
        // unchanged.
        skewEdge(t, edge, x - mx, y - my);
        onlyCorners(t);
    });
}

int32_t PaintEngineSkewByCorner(FreeTransform* s, double x, double y, int32_t corner, int32_t, int32_t) {
    if (!validIndex(corner)) return 0;
    return validated(s, [&](FreeTransform* t) {
        ensureCorners(t);
        const double dx = x - t->cornerX[corner], dy = y - t->cornerY[corner];
        // Slides both edges that meet at the corner, so three corners can move and the opposite
        // one stays. The second slide uses the positions left by the first.
        skewEdge(t, corner, dx, dy);
        skewEdge(t, (corner + 3) % 4, dx, dy);
        onlyCorners(t);
    });
}

// The other three corners stay where they are, so this can turn a rectangle into a shape with
// perspective.
int32_t PaintEngineMoveCornerTo(FreeTransform* s, double x, double y, int32_t corner) {
    if (!validIndex(corner)) return 0;
    return validated(s, [&](FreeTransform* t) {
        ensureCorners(t);
        t->cornerX[corner] = x;
        t->cornerY[corner] = y;
        onlyCorners(t);
    });
}

int32_t PaintEngineMoveEdgeTo(FreeTransform* s, double x, double y, int32_t edge) {
    if (!validIndex(edge)) return 0;
    return validated(s, [&](FreeTransform* t) {
        ensureCorners(t);
        double mx, my;
        edgeMidpoint(t, edge, &mx, &my);
        const int j = (edge + 1) % 4;
        // Both corners get the same shift, so the midpoint lands on (x, y) and the edge keeps its
        // length and direction. The neighbouring edges change direction, unlike in
        // PaintEngineScaleByEdge.
        for (int k : {int(edge), j}) {
            t->cornerX[k] += x - mx;
            t->cornerY[k] += y - my;
        }
        onlyCorners(t);
    });
}

int32_t PaintEngineTransformFlipHorizontal(FreeTransform* s) {
    if (!s) return 0;
    flip(s, -1, 1);
    return 1;
}

int32_t PaintEngineTransformFlipVertical(FreeTransform* s) {
    if (!s) return 0;
    flip(s, 1, -1);
    return 1;
}

// Goes back to the plain box by making zero offsets the sole valid form; the other two are derived
// from it later. The prior is kept.
int32_t PaintEngineTransformReset(FreeTransform* s) {
    if (!s) return 0;
    savePrior(s);
    std::fill(s->cornerOffsetX, s->cornerOffsetX + 4, 0.0);
    std::fill(s->cornerOffsetY, s->cornerOffsetY + 4, 0.0);
    s->offsetsValid = 1;
    s->cornersValid = 0;
    s->relativeValid = 0;
    return 1;
}

// After this the next edit records a new prior, so the state at that moment becomes the one kept.
void FreeTransformDropPrior(FreeTransform* s) {
    if (!s) return;
    delete s->prior;
    s->prior = nullptr;
}
