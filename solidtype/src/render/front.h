// The render front: the current request key, the cache of finished images keyed by
// it, and the order of a render.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "../model/glyph_model.h"
#include "renderer.h"

namespace solidtype {

// Everything that decides an image. Word 0 (the caller's context) is a whole
// pointer; the slant is kept as its bit pattern so that equal requests always match.
struct RenderKey {
    std::uintptr_t context = 0;
    std::array<std::uint32_t, 23> words{};  // words[i] is key word i + 1
    bool operator==(const RenderKey&) const = default;

    enum Word { Em = 1, Font, Code, Extrusion, PixelHeight, PixelWidth, Zero7, SlantLo, SlantHi, Style,
                Side = 11, Face = 14, Shininess = 17, Light0 = 18, Light1 = 21 };
    std::uint32_t& at(int word) { return words[word - 1]; }
    std::uint32_t at(int word) const { return words[word - 1]; }
    int asInt(int word) const { return static_cast<int>(at(word)); }
};

struct CachedGlyphImage {
    std::int32_t width = 0, height = 0, offsetX = 0, offsetY = 0;
    std::unique_ptr<std::uint8_t[]> pixels;
};

class GlyphRenderFront {
public:
    static constexpr int kSlots = 100;
    static constexpr std::size_t kCacheLimitBytes = 90000;

    GlyphRenderFront(GlyphModel& model, GlyphRenderer& renderer) : model_(model), renderer_(renderer) {}
    virtual ~GlyphRenderFront() = default;

    void SetGlyph(void* context, int fontIdentity, int emSize, OutlineCallback callback, int code, int extrusion,
                  int pixelHeight, int pixelWidth, double slant, int style);
    void SetSideColour(int c1, int c2, int c3);
    void SetFaceColour(int c1, int c2, int c3);
    void SetLight0(int intensity, int a, int b);
    void SetLight1(int intensity, int a, int b);
    void SetShininess(int shininess);
    std::uint8_t* Render();
    std::uint8_t* RenderSwatch(void* window) { return renderer_.RenderSwatch(window); }

    int Width() const;
    int Height() const;
    int OffsetX() const;
    int OffsetY() const;

private:
    int Lookup() const;
    std::uint8_t* Refuse();

    GlyphModel& model_;
    GlyphRenderer& renderer_;
    RenderKey key_;
    OutlineCallback callback_ = nullptr;
    std::array<RenderKey, kSlots> keys_{};
    std::array<std::unique_ptr<CachedGlyphImage>, kSlots> slots_{};
    std::unique_ptr<std::uint8_t[]> hitCopy_;  // the pixels handed out on the last hit
    int counter_ = 0;
    int hit_ = -1;
};

}  // namespace solidtype
