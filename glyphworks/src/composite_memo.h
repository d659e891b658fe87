// A memo of composited surfaces: the layer pixels a surface's compositing
// leaves in a rectangle, kept under everything the compositing reads (the
// characters' drawings, placements and painters, the clip, the floating-point
// mode) and the rectangle's pixels before. A title drawn frame after frame over
// the same pixels then composites each of its surfaces once. An entry is used
// only when its key bytes and its pixels before are the same, bit for bit; the
// oldest entries go when the memo passes its size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sample_memo.h"

namespace glyphworks {

// A rectangle of layer pixels: row r starts at base + (y + r) * pitch + x.
struct PixelRegion {
    uint32_t* base = nullptr;
    ptrdiff_t pitch = 0;  // pixels
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t* Row(int32_t r) const { return base + (static_cast<ptrdiff_t>(y) + r) * pitch + x; }
    size_t Pixels() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
};

// True when an entry of this key and this many pixels may be kept at all.
bool CompositeMemoMayKeep(const SampleMemoKey& key, size_t pixels);
// True when the key was asked about before (among the last few thousand keys):
// only then is a composite worth keeping, so that pages whose lines change from
// frame to frame (text, places) do not pay for copies that are never used.
bool CompositeMemoSeenBefore(const SampleMemoKey& key);
// Writes the kept pixels after into the region when an entry has the key and
// the region's present pixels as its pixels before; false otherwise.
bool CompositeMemoApply(const SampleMemoKey& key, const PixelRegion& region);
// The region's present pixels, row by row.
std::vector<uint32_t> CompositeMemoCopy(const PixelRegion& region);
// Keeps the region's present pixels as what the key gives over `before`.
void CompositeMemoStore(const SampleMemoKey& key, std::vector<uint32_t> before, const PixelRegion& region);
// Drops every entry and sets the size the memo may reach (0: nothing is kept).
void CompositeMemoReset(size_t budgetBytes);
struct CompositeMemoCounts {
    size_t entries, bytes, hits, misses;
};
CompositeMemoCounts CompositeMemoStats();

}  // namespace glyphworks
