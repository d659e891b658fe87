// The outline and solid model of the 3D character renderer: one glyph's contours,
// grouped into outer contours with their holes, and the wall strips built on them.
// Platform-free; coordinates are outline units with y pointing up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace solidtype {

struct Vec3 {
    double x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

// The glyph metrics record of the native outline interface, byte for byte
// (black box width and height, origin of the black box, cell increments).
struct GlyphMetricsRec {
    std::uint32_t gmBlackBoxX;
    std::uint32_t gmBlackBoxY;
    struct { std::int32_t x, y; } gmptGlyphOrigin;
    std::int16_t gmCellIncX;
    std::int16_t gmCellIncY;
};
static_assert(sizeof(GlyphMetricsRec) == 20);
static_assert(offsetof(GlyphMetricsRec, gmptGlyphOrigin) == 8);
static_assert(offsetof(GlyphMetricsRec, gmCellIncX) == 16);

// A 16.16 fixed-point number as the outline interface lays it out.
struct FixedRec {
    std::uint16_t fract;
    std::int16_t value;
};
struct Mat2Rec {
    FixedRec eM11, eM12, eM21, eM22;
};
static_assert(sizeof(FixedRec) == 4);
static_assert(sizeof(Mat2Rec) == 16);

// Fills buffer with the outline of the glyph; returns the bytes written or a
// negative number on failure.
using OutlineCallback = int (*)(void* context, unsigned code, GlyphMetricsRec* metrics,
                                unsigned bufferSize, void* buffer, const Mat2Rec* matrix);

constexpr unsigned kOutlineBufferSize = 131072;

// How the normals at one rim of a wall are sent: the wall's own, flat (facing the
// viewer or away), or softened toward the viewing axis.
enum class RimShading : int { Own = 0, Flat = 1, Soft = 2 };

class GlyphContour {
public:
    // Reverses the point order and toggles the clockwise flag.
    virtual void ReverseContour();

    std::vector<Vec3> points;
    std::uint8_t clockwise = 0;  // 1 clockwise, 0 counter-clockwise (y up)
};

struct WallQuad {
    Vec3 corner[4];  // 0, 1: the edge at z = 0; 2, 3: the back points at 1 and 0
    Vec3 normal[4];
    double angle = 0;  // direction of the edge, [0, 2 pi)
};

struct WallStrip {
    std::vector<WallQuad> quads;  // contour order, closing edge last
};

struct ContourGroup {
    GlyphContour outer;
    std::vector<GlyphContour> holes;
    std::vector<WallStrip> strips;  // outer first, then one per hole
};

struct Bounds {
    double width = 0, height = 0, centreX = 0, centreY = 0;
};

class GlyphModel {
public:
    virtual ~GlyphModel() = default;

    std::vector<ContourGroup> groups;
    int groupCount = 0;
    int polygonCount = 0;
    int extrusionOffset = 0;
    int extrusionDepth = 0;
    int splineSteps = 12;
    RimShading frontRim = RimShading::Own;
    RimShading backRim = RimShading::Own;
    bool inset = false;
    Bounds bounds;
    GlyphMetricsRec metrics{};
    int emSize = 0;
    int pixelHeight = 0;
    int pixelWidth = 0;
    double shearRatio = 0;
    int glyphCode = 0;
    int offsetY = 0;
    int offsetX = 0;

    // Drops the solid of the previous glyph.
    void ClearGroups() {
        groups.clear();
        groupCount = 0;
        polygonCount = 0;
    }
};

// Outline steps.
void ParseOutline(std::vector<GlyphContour>& contours, const std::uint8_t* buffer, std::size_t byteCount,
                  int splineSteps, int* polygonCount);
void RemoveLoops(GlyphContour& contour);
void CutLoop(GlyphContour& contour, std::size_t from, std::size_t to);
void OrientContour(GlyphContour& contour);
void ReverseContour(GlyphContour& contour);
bool SegmentsIntersect(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4);
bool PointInContour(const GlyphContour& contour, double x, double y);
int ContainmentCode(const GlyphContour& a, const GlyphContour& b);
void NestContours(GlyphModel& model, std::vector<GlyphContour>& contours);
void ApplyShear(GlyphContour& contour, const GlyphMetricsRec& metrics, double ratio);

// Solid steps.
struct GlyphRequest {
    void* context = nullptr;
    int fontIdentity = 0;
    int emSize = 0;
    OutlineCallback callback = nullptr;
    int glyphCode = 0;
    int extrusion = 0;
    int pixelHeight = 0;
    int pixelWidth = 0;
    double slant = 0;
    int style = 0;
};

enum class BuildResult { Built, Refused, OutlineFailed };

// Decodes the request into the model, fetches and groups the outline and builds the
// walls and bounds. A request with an em size or pixel height below 1 is refused
// and changes nothing; a failed fetch leaves the model with no groups.
BuildResult BuildGlyph(GlyphModel& model, const GlyphRequest& request);
void DecodeRequest(GlyphModel& model, const GlyphRequest& request);
void BuildRaisedWalls(const GlyphContour& contour, std::vector<WallStrip>& strips, double offset, double depth);
void BuildInsetWalls(const GlyphContour& contour, std::vector<WallStrip>& strips, double offset, double depth);
void ComputeBounds(GlyphModel& model);

bool LineIntersection(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Vec3& out);
Vec3 FaceNormal(const Vec3& p0, const Vec3& p1, const Vec3& p3);
void NormalizeVector(Vec3& v);
double NormalizeAngle(double a);

// Converts a double to int truncating toward zero, saturating outside the int range
// (NaN gives 0).
int TruncToInt(double v);

}  // namespace solidtype
