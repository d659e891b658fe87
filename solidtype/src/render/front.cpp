/*
 * Gathers one request as words of a key and answers it with an image, from a cache when an equal
 * key was rendered before. The setters fill the key; those for colours, lights and shininess also
 * pass the values to the renderer at once. On a miss, Render takes the glyph values back out of
 * the key, has the model built and drawn, and may store a copy of the image. Size and offset
 * queries describe the last Render, so they come after it.
 */
#include "front.h"

#include <cstring>
#include <new>

namespace solidtype {

namespace {
void Put3(RenderKey& k, int word, int a, int b, int c) {
    k.at(word) = static_cast<std::uint32_t>(a);
    k.at(word + 1) = static_cast<std::uint32_t>(b);
    k.at(word + 2) = static_cast<std::uint32_t>(c);
}
}  // namespace

void GlyphRenderFront::SetGlyph(void* context, int fontIdentity, int emSize, OutlineCallback callback, int code,
                                int extrusion, int pixelHeight, int pixelWidth, double slant, int style) {
    key_.context = reinterpret_cast<std::uintptr_t>(context);
    // Signed values keep their bits in the unsigned words: -1 is stored as 0xFFFFFFFF, and asInt
    // in Render gives -1 again.
    key_.at(RenderKey::Em) = static_cast<std::uint32_t>(emSize);
    key_.at(RenderKey::Font) = static_cast<std::uint32_t>(fontIdentity);
    key_.at(RenderKey::Code) = static_cast<std::uint32_t>(code);
    key_.at(RenderKey::Extrusion) = static_cast<std::uint32_t>(extrusion);
    key_.at(RenderKey::PixelHeight) = static_cast<std::uint32_t>(pixelHeight);
    key_.at(RenderKey::PixelWidth) = static_cast<std::uint32_t>(pixelWidth);
    std::uint64_t bits;
    std::memcpy(&bits, &slant, sizeof bits);
    key_.at(RenderKey::SlantLo) = static_cast<std::uint32_t>(bits);
    key_.at(RenderKey::SlantHi) = static_cast<std::uint32_t>(bits >> 32);
    key_.at(RenderKey::Style) = static_cast<std::uint32_t>(style);
    callback_ = callback;
}

void GlyphRenderFront::SetSideColour(int c1, int c2, int c3) {
    Put3(key_, RenderKey::Side, c1, c2, c3);
    renderer_.SetSideColour(c1, c2, c3);
}

void GlyphRenderFront::SetFaceColour(int c1, int c2, int c3) {
    Put3(key_, RenderKey::Face, c1, c2, c3);
    renderer_.SetFaceColour(c1, c2, c3);
}

void GlyphRenderFront::SetLight0(int intensity, int a, int b) {
    Put3(key_, RenderKey::Light0, intensity, a, b);
    renderer_.SetLight0(intensity, a, b);
}

void GlyphRenderFront::SetLight1(int intensity, int a, int b) {
    Put3(key_, RenderKey::Light1, intensity, a, b);
    renderer_.SetLight1(intensity, a, b);
}

void GlyphRenderFront::SetShininess(int shininess) {
    key_.at(RenderKey::Shininess) = static_cast<std::uint32_t>(shininess);
    renderer_.SetShininess(shininess);
}

// The slot test comes first because an empty slot has an all-zero key, which would equal a cleared
// request key. Slot 0 is never filled, so the search starts at 1.
int GlyphRenderFront::Lookup() const {
    for (int i = 1; i < kSlots; ++i)
        if (slots_[i] && keys_[i] == key_) return i;
    return -1;
}

// A request that cannot be built: an empty, transparent image, nothing cached.
std::uint8_t* GlyphRenderFront::Refuse() {
    key_ = RenderKey{};
    model_.offsetX = 0;
    model_.offsetY = 0;
    return renderer_.RenderEmpty();
}

std::uint8_t* GlyphRenderFront::Render() {
    hit_ = -1;
    if (int found = Lookup(); found > 0) {
        hit_ = found;
        key_ = RenderKey{};
        const CachedGlyphImage& img = *slots_[found];
        const std::size_t bytes = std::size_t(img.width) * std::size_t(img.height) * 4;
        // The caller gets a copy, so writing to it cannot spoil the cached image. The copy from an
        // earlier hit is freed here, which ends the life of that pointer.
        hitCopy_.reset();
        hitCopy_.reset(new (std::nothrow) std::uint8_t[bytes ? bytes : 4]);
        if (!hitCopy_) return nullptr;
        std::memcpy(hitCopy_.get(), img.pixels.get(), bytes);
        return hitCopy_.get();
    }

    // A style of 64 or more asks for the swatch fill on the face: 66 gives swatchFace and style 2.
    // The key keeps the full 66, so the two kinds of image are cached apart.
    int style = key_.asInt(RenderKey::Style);
    const bool swatchFace = style >= 64;
    if (swatchFace) style -= 64;

    std::uint64_t bits = (std::uint64_t(key_.at(RenderKey::SlantHi)) << 32) | key_.at(RenderKey::SlantLo);
    GlyphRequest r;
    r.context = reinterpret_cast<void*>(key_.context);
    r.fontIdentity = key_.asInt(RenderKey::Font);
    r.emSize = key_.asInt(RenderKey::Em);
    r.callback = callback_;
    r.glyphCode = key_.asInt(RenderKey::Code);
    r.extrusion = key_.asInt(RenderKey::Extrusion);
    r.pixelHeight = key_.asInt(RenderKey::PixelHeight);
    r.pixelWidth = key_.asInt(RenderKey::PixelWidth);
    std::memcpy(&r.slant, &bits, sizeof bits);
    r.style = style;

    // A zero or negative em size or pixel height (a zeroed key: no request since the
    // last render) and a failed outline fetch are refused before anything is drawn.
    if (r.emSize < 1 || r.pixelHeight < 1) return Refuse();
    renderer_.SetSwatchFace(swatchFace);
    if (BuildGlyph(model_, r) != BuildResult::Built) return Refuse();

    // BuildGlyph must have filled the model by now, as AttachModel takes the image size from it.
    renderer_.AttachModel();
    std::uint8_t* pixels = renderer_.RenderGlyph();

    // The slots are reused in a ring, 1 to 99 and back to 1. The old entry goes before the new one
    // is ready, so a failed allocation leaves an empty slot and the image is still returned.
    counter_ = counter_ >= kSlots - 1 ? 1 : counter_ + 1;
    slots_[counter_].reset();
    keys_[counter_] = RenderKey{};

    const std::size_t bytes = std::size_t(renderer_.Width()) * std::size_t(renderer_.Height()) * 4;
    // An image of 150 x 150 pixels is exactly 90000 bytes and is not cached; 149 x 150, at 89400,
    // is.
    if (bytes >= kCacheLimitBytes) return pixels;

    auto entry = std::unique_ptr<CachedGlyphImage>(new (std::nothrow) CachedGlyphImage);
    if (entry) {
        entry->pixels.reset(new (std::nothrow) std::uint8_t[bytes ? bytes : 4]);
        if (entry->pixels) {
            entry->width = renderer_.Width();
            entry->height = renderer_.Height();
            entry->offsetX = model_.offsetX;
            entry->offsetY = model_.offsetY;
            if (bytes) std::memcpy(entry->pixels.get(), pixels, bytes);
            keys_[counter_] = key_;
            slots_[counter_] = std::move(entry);
        }
    }
    key_ = RenderKey{};
    return pixels;
}

int GlyphRenderFront::Width() const { return hit_ > 0 ? slots_[hit_]->width : renderer_.Width(); }
int GlyphRenderFront::Height() const { return hit_ > 0 ? slots_[hit_]->height : renderer_.Height(); }
int GlyphRenderFront::OffsetX() const { return hit_ > 0 ? slots_[hit_]->offsetX : model_.offsetX; }
int GlyphRenderFront::OffsetY() const { return hit_ > 0 ? slots_[hit_]->offsetY : model_.offsetY; }

}  // namespace solidtype
