// The painter classes behind the setters.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "bytemap.h"
#include "glyphworks.h"
#include "model.h"
#include "sample_memo.h"

namespace glyphworks {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};
Rgba SplitColour(uint32_t word);

class ColorPainter final : public Painter {
public:
    explicit ColorPainter(uint32_t word);
    void Destroy(int freeObject) override;
    double ColorAt(uint32_t x, uint32_t y) override;
};

// Corner ramp with a band; single precision.
struct RampFields {
    Rgba corner[4];
    Rgba band;
    float bandSize = 0, bandAngle = 0, bandOffset = 0;
    float boxWidth = 0, boxHeight = 0, invDiagonal = 0, bandSlope = 0, bandIntercept = 0, bandShiftX = 0,
          bandShiftY = 0;
    void Set(const RampRecord& r);
    void Prepare(int32_t w, int32_t h);
    void Corners(float x, float y, float out[4]) const;
    // Blends the band into the four channels; false off the band.
    void Band(float x, float y, float ch[4]) const;
    // Corners and Band of pixels 0 .. width - 1 of row y, four channels each
    // into out, worked out four corners at a time, in two steps: the corner
    // weights of the row's pixels (four floats a pixel into weights), which
    // depend on the box alone, and the channels from them, so that the ramps
    // of one box share the weights.
    void Weights(int32_t y, int32_t width, float* weights) const;
    void RowFromWeights(int32_t y, int32_t width, const float* weights, float* out) const;
};

class RampPainter;
// Prepare of n ramp painters for one box: the colour tables still to be made
// are made together, each row's corner weights worked out once for all.
void PrepareRamps(RampPainter* const* painters, int n, int32_t width, int32_t height);

class RampPainter final : public Painter {
public:
    explicit RampPainter(const RampRecord& r);
    void Destroy(int freeObject) override;
    double ColorAt(uint32_t x, uint32_t y) override;
    void Prepare(int32_t width, int32_t height, double fracX, double fracY) override;
    RampFields ramp;
    // The colours of every box pixel, shared by the painters of one ramp and
    // box size (a ramp depends on nothing else); empty before Prepare. Where
    // the box holds at most 256 different colours, a palette of them (four
    // channels each) and a palette entry per pixel; otherwise the four
    // channels of every pixel.
    struct Colours {
        // The channels are written in full when made: not cleared first.
        std::vector<float, UnsetAllocator<float>> channels;
        KeptVector<float> palette;
        KeptVector<uint8_t> entries;
    };
    std::shared_ptr<const Colours> colours;
    int32_t coloursWidth = 0, coloursHeight = 0;
};

struct BevelFields {
    Rgba high, low;
    double bevelSize = 0, balance = 0;
    int32_t mapKind = 0;
    int32_t kind = 0;
    double t = 0, oneMinusT = 0;
    int32_t stride = 0;
    int32_t rows = 0;
    void Set(const BevelRecord& b);
};

// What the plain and the textured bevel share: the map and t.
class BevelBase : public Painter {
public:
    uint8_t CoverageAt(uint32_t x, uint32_t y) override;
    void Prepare(int32_t width, int32_t height, double fracX, double fracY) override;
    BevelFields bevel;

protected:
    explicit BevelBase(const BevelRecord& b);
    ~BevelBase() = default;
    // The map byte at (x, y); false without a map or outside it.
    bool MapByte(uint32_t x, uint32_t y, uint8_t& v) const;
    // t for the byte, into bevel.t and oneMinusT.
    void ComputeT(uint8_t v);
};

class BevelPainter final : public BevelBase {
public:
    explicit BevelPainter(const BevelRecord& b) : BevelBase(b) {}
    void Destroy(int freeObject) override;
    double ColorAt(uint32_t x, uint32_t y) override;
};

class SoftShadowPainter final : public Painter {
public:
    SoftShadowPainter(uint8_t colourIndex, uint32_t word, double offsetX, double offsetY, int32_t blurRadius);
    void Destroy(int freeObject) override;
    double ColorAt(uint32_t x, uint32_t y) override;
    uint8_t CoverageAt(uint32_t x, uint32_t y) override;
    void Prepare(int32_t width, int32_t height, double fracX, double fracY) override;

    double offsetX = 0, offsetY = 0;
    int32_t mapKind = 2;
    int32_t stride = 0;
    uint8_t colourIndex = 0;
    int32_t blurRadius = 1;
    int32_t shiftX = 0, shiftY = 0, mapWidth = 0, mapHeight = 0;
};

struct TextureFields {
    int32_t width = 0, height = 0, offsetX = 0, offsetY = 0;
    const uint8_t* texels = nullptr;
    bool Set(const TextureRecord& t);  // false for a texture that cannot be addressed
    const uint8_t* At(uint32_t column, uint32_t row) const {
        return texels + (static_cast<size_t>(row % static_cast<uint32_t>(height)) * static_cast<size_t>(width) +
                         column % static_cast<uint32_t>(width)) * 4;
    }
};

class BevelTexturePainter final : public BevelBase {
public:
    BevelTexturePainter(const BevelRecord& b, const TextureFields& t, double mix);
    void Destroy(int freeObject) override;
    double ColorAt(uint32_t x, uint32_t y) override;
    TextureFields texture;
    double textureWeight, bevelWeight;
};

class RampTexturePainter final : public Painter {
public:
    RampTexturePainter(const RampRecord& r, const TextureFields& t, double angle, double mix);
    void Destroy(int freeObject) override;
    double ColorAt(uint32_t x, uint32_t y) override;
    void Prepare(int32_t width, int32_t height, double fracX, double fracY) override;
    RampFields ramp;
    TextureFields texture;
    double textureAngle, textureSin = 0, textureCos = 1, rampWeight, textureWeight;
};

// The soft-shadow map of a character (softened by corvane 281 when soften is set).
void BuildSoftShadowMap(CharacterGeometry& g, SoftShadowPainter& p, ByteMap& map, bool soften);

// A painter that needs a map: its map kind (0 outer, 2 soft shadow, 3 inner),
// its bevel size in pixels; -1 for the others.
int32_t MapKindOf(Painter* p, double* bevelSize);

}  // namespace glyphworks
