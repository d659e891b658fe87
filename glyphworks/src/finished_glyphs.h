// A cache of finished characters: what one character lays on each pixel of its
// box when it is composited alone (the colour sums of its painters over the
// samples of the pixel's window, and how many samples it holds there), with the
// pixel and window states of its samples, kept under its drawing key (outline,
// box, sub-sample placement, fragments) and its painters. A character drawn
// again, on this frame or a later one, anywhere whole pixels away, is then
// composited from these sums; only where characters overlap sample by sample
// are the samples read again. The entries used longest ago go when the cache
// passes its size.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sample_memo.h"

namespace glyphworks {

struct FinishedGlyph {
    int32_t width = 0, height = 0;  // the box, pixels
    // As the painter table's (PainterTable): made from the samples.
    KeptVector<int8_t> pixelState, windowState;
    KeptVector<int32_t> rowFirst, rowLast;
    uint16_t masks = 0xFFFF;
    // Per box pixel, row by row: red, green and blue each weighted by alpha,
    // and the alpha, summed over the samples of the window (float, as the
    // one-layer compositing sums them), and the window's samples that hold a
    // mask (0: the character lays nothing on the pixel). The sums are made
    // when compositing first needs them (a layer pixel that is not opaque, a
    // mode other than over), once; Bytes counts them from the start.
    mutable KeptVector<float> sums;
    mutable std::once_flag sumsMade;
    KeptVector<uint8_t> totals;
    // Per box pixel, the blend over an opaque layer pixel worked out as far as
    // the sums allow (what the one-layer blend computes for it, in the same
    // precision): channel c becomes colour c + layer c x keep, with the alpha
    // byte of `pixel`. Kept compact, since compositing reads it for every
    // pixel: `kinds` per box pixel (kLeave where the pixel stays as it is,
    // kSolid where the result is `words` whatever the layer pixel, covered
    // throughout; kBlend where `words` is the index of its OverOpaque in
    // `blends`).
    struct OverOpaque {
        float r, g, b;
        uint32_t pixel;
        double keep;
    };
    enum Kind : uint8_t { kLeave = 0, kSolid = 1, kBlend = 2 };
    KeptVector<uint8_t> kinds;
    KeptVector<uint32_t> words;
    KeptVector<OverOpaque> blends;
    // Per blend, the opaque layer pixel it was last laid over and the result
    // (pixel << 32 | result; 0, whose pixel is not opaque, before the first).
    // Compositing reuses the result for the same pixel; only these change
    // once the character is made.
    mutable std::unique_ptr<std::atomic<uint64_t>[]> lastOver;
    size_t Bytes() const {
        return pixelState.size() + windowState.size() + (rowFirst.size() + rowLast.size()) * sizeof(int32_t) +
               totals.size() * 4 * sizeof(float) + totals.size() + kinds.size() + words.size() * sizeof(uint32_t) +
               blends.size() * (sizeof(OverOpaque) + sizeof(uint64_t));
    }
    size_t At(int32_t bx, int32_t by) const { return static_cast<size_t>(by) * static_cast<size_t>(width) + static_cast<size_t>(bx); }
    // The samples held in the window of box pixel (bx, by); 0 outside the box.
    int Total(int32_t bx, int32_t by) const {
        if (bx < 0 || by < 0 || bx >= width || by >= height) return 0;
        return totals[At(bx, by)];
    }
};

std::shared_ptr<const FinishedGlyph> FinishedGlyphFind(const SampleMemoKey& key);
void FinishedGlyphStore(const SampleMemoKey& key, std::shared_ptr<const FinishedGlyph> glyph);
// Drops every entry and sets the size the cache may reach (0: nothing is
// kept, and characters are composited from their samples).
void FinishedGlyphReset(size_t budgetBytes);
// False when the cache keeps nothing.
bool FinishedGlyphKeeping();
struct FinishedGlyphCounts {
    size_t entries, bytes, hits, misses;
};
FinishedGlyphCounts FinishedGlyphStats();

}  // namespace glyphworks
