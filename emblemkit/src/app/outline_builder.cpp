/*
 * Turns a selection mask into a byte map of outline pixels and supplies the stripes the outline is
 * drawn with. BuildOutlinePixels first scans the pixels off the touched borders, then gives each
 * touched border a pass of its own, where selected pixels may be marked too. The passes write
 * nothing but 1, so a corner shared by two borders gets the union of both.
 */
#include "outline_builder.h"

#include <cstddef>

std::vector<uint8_t> BuildOutlinePixels(const uint8_t* mask, int32_t n, int32_t count, int32_t stride,
                                        OutlineEdges edges) {
    std::vector<uint8_t> out;
    if (!mask || n <= 0 || count <= 0) return out;
    out.assign(std::size_t(n) * std::size_t(count), 0);
    // The mask is read by its own stride, while the result is packed at n bytes a row.
    auto at = [&](int32_t x, int32_t y) -> bool { return mask[std::ptrdiff_t(y) * stride + x] != 0; };
    auto set = [&](int32_t x, int32_t y) { out[std::size_t(y) * std::size_t(n) + std::size_t(x)] = 1; };

    // Interior: unselected pixels next to a selected one.
    const int32_t x0 = edges.left ? 1 : 0, x1 = edges.right ? n - 1 : n;
    const int32_t y0 = edges.top ? 1 : 0, y1 = edges.bottom ? count - 1 : count;
    for (int32_t y = y0; y < y1; ++y) {
        // On the first and last row the row itself stands in, which keeps at() inside the mask.
        const int32_t above = y > 0 ? y - 1 : y, below = y < count - 1 ? y + 1 : y;
        for (int32_t x = x0; x < x1; ++x) {
            if (at(x, y)) continue;
            bool near = at(x, above) || at(x, below);
            if (x > 0) near = near || at(x - 1, above) || at(x - 1, y) || at(x - 1, below);
            if (x < n - 1) near = near || at(x + 1, above) || at(x + 1, y) || at(x + 1, below);
            if (near) set(x, y);
        }
    }

    // Borders the mask reaches: the border pixel with its inward neighbour, and
    // the same pair on either side along the border.
    auto vertical = [&](int32_t x, int32_t inward) {
        // A mask one pixel wide has no inward neighbour, and x + inward would leave the row.
        const int32_t xi = n > 1 ? x + inward : x;
        for (int32_t i = 0; i < count; ++i) {
            bool on = at(x, i) || at(xi, i);
            if (i > 0) on = on || at(x, i - 1) || at(xi, i - 1);
            if (i < count - 1) on = on || at(x, i + 1) || at(xi, i + 1);
            if (on) set(x, i);
        }
    };
    auto horizontal = [&](int32_t y, int32_t inward) {
        const int32_t yi = count > 1 ? y + inward : y;
        for (int32_t j = 0; j < n; ++j) {
            bool on = at(j, y) || at(j, yi);
            if (j > 0) on = on || at(j - 1, y) || at(j - 1, yi);
            if (j < n - 1) on = on || at(j + 1, y) || at(j + 1, yi);
            if (on) set(j, y);
        }
    };
    if (edges.left) vertical(0, 1);
    if (edges.right) vertical(n - 1, -1);
    if (edges.top) horizontal(0, 1);
    if (edges.bottom) horizontal(count - 1, -1);
    return out;
}

bool OutlinePatternWhite(int32_t phase, int32_t x, int32_t y) {
    // The remainder of a negative number is not positive in C++, so 8 is added and reduced again:
    // phase 3 at (0, 0) gives -6, then 2, which is not white.
    const int32_t v = ((x + y - 2 * phase) % 8 + 8) % 8;
    return v >= 4;
}
