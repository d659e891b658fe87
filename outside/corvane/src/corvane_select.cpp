// corvane: selection masks reshaped in place (one-dimensional passes along the
// rows, then the columns).
#include "corvane_select.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

uint8_t* at(CorvanePlane* p, int x, int y) { return p->rows + ptrdiff_t(y) * p->pitch + x; }

bool usable(const CorvanePlane* p) { return p && p->rows && p->width > 0 && p->height > 0; }

// Runs pass over every row (columns false) or every column of the plane. The
// pass gets the line padded with `pad` copies of its edge bytes on each side
// and writes the line's own bytes into out.
template <class Pass>
void eachLine(CorvanePlane* p, bool columns, int pad, Pass pass) {
    const int n = columns ? p->height : p->width;
    const int lines = columns ? p->width : p->height;
    std::vector<int> padded(size_t(n) + 2 * size_t(pad));
    std::vector<int> out(static_cast<size_t>(n));
    for (int l = 0; l < lines; ++l) {
        auto byte = [&](int i) -> uint8_t& { return columns ? *at(p, l, i) : *at(p, i, l); };
        for (int i = 0; i < n; ++i) padded[size_t(pad + i)] = byte(i);
        for (int i = 0; i < pad; ++i) {
            padded[size_t(i)] = padded[size_t(pad)];
            padded[size_t(pad + n + i)] = padded[size_t(pad + n - 1)];
        }
        pass(padded.data(), out.data(), n);
        for (int i = 0; i < n; ++i) byte(i) = uint8_t(out[size_t(i)]);
    }
}

// The largest (or smallest) value within r places of each one: blocks of the
// window's length with running extremes from both ends, so the cost does not
// grow with r.
void extremePass(CorvanePlane* p, int r, bool largest) {
    const int k = 2 * r + 1;
    auto better = [largest](int a, int b) { return largest ? std::max(a, b) : std::min(a, b); };
    std::vector<int> fromStart, fromEnd;
    auto pass = [&](const int* in, int* out, int n) {
        const int m = n + 2 * r;
        fromStart.assign(size_t(m), 0);
        fromEnd.assign(size_t(m), 0);
        for (int i = 0; i < m; ++i) fromStart[size_t(i)] = i % k ? better(fromStart[size_t(i - 1)], in[i]) : in[i];
        for (int i = m - 1; i >= 0; --i)
            fromEnd[size_t(i)] = (i % k != k - 1 && i + 1 < m) ? better(fromEnd[size_t(i + 1)], in[i]) : in[i];
        for (int i = 0; i < n; ++i) out[i] = better(fromEnd[size_t(i)], fromStart[size_t(i + k - 1)]);
    };
    eachLine(p, false, r, pass);
    eachLine(p, true, r, pass);
}

// The rounded mean of the values within r places of each one.
void boxPass(CorvanePlane* p, int r) {
    const int k = 2 * r + 1;
    auto pass = [&](const int* in, int* out, int n) {
        int sum = 0;
        for (int i = 0; i < k; ++i) sum += in[i];
        for (int i = 0; i < n; ++i) {
            out[i] = (sum + k / 2) / k;
            if (i + 1 < n) sum += in[i + k] - in[i];
        }
    };
    eachLine(p, false, r, pass);
    eachLine(p, true, r, pass);
}

// Beyond 1,000,000 pixels every line is in reach anyway.
int limited(int32_t amount) { return int(std::min<int32_t>(amount, 1000000)); }

}  // namespace

extern "C" {

int32_t CorvaneMaskSelectFully(CorvanePlane* mask) {
    if (!usable(mask)) return 0;
    for (int y = 0; y < mask->height; ++y) {
        uint8_t* row = at(mask, 0, y);
        for (int x = 0; x < mask->width; ++x) row[x] = row[x] ? 255 : 0;
    }
    return 1;
}

int32_t CorvaneMaskContract(CorvanePlane* mask, int32_t amount) {
    if (!usable(mask) || amount < 1) return 0;
    extremePass(mask, limited(amount), false);
    return 1;
}

int32_t CorvaneMaskExpand(CorvanePlane* mask, int32_t amount) {
    if (!usable(mask) || amount < 1) return 0;
    extremePass(mask, limited(amount), true);
    return 1;
}

int32_t CorvaneMaskFeather(CorvanePlane* mask, double radius) {
    if (!usable(mask) || !(radius >= 0.5)) return 0;
    const int total = limited(int32_t(std::min(std::ceil(radius), 1e6)));
    // Three passes approach a bell curve; their reaches add up to the radius.
    for (int pass = 0; pass < 3; ++pass) {
        const int r = total / 3 + (pass < total % 3 ? 1 : 0);
        if (r > 0) boxPass(mask, r);
    }
    return 1;
}

int32_t CorvaneMaskSmooth(CorvanePlane* mask, int32_t amount) {
    if (!usable(mask) || amount < 1) return 0;
    boxPass(mask, limited(amount));
    for (int y = 0; y < mask->height; ++y) {
        uint8_t* row = at(mask, 0, y);
        for (int x = 0; x < mask->width; ++x) row[x] = row[x] >= 128 ? 255 : 0;
    }
    return 1;
}

int32_t CorvaneMaskBorder(CorvanePlane* mask, int32_t width) {
    if (!usable(mask) || width < 1) return 0;
    const int w = limited(width);
    const int outside = w - w / 2, inside = w / 2;
    CorvanePlane* inner = CorvanePlaneCreate(mask->width, mask->height);
    if (!inner) return 0;
    CorvanePlaneCopy(inner, mask);
    if (inside > 0) extremePass(inner, inside, false);
    extremePass(mask, outside, true);
    // The band: what the grown outline covers less what the shrunk one keeps.
    for (int y = 0; y < mask->height; ++y) {
        uint8_t* row = at(mask, 0, y);
        const uint8_t* keep = at(inner, 0, y);
        for (int x = 0; x < mask->width; ++x) row[x] = uint8_t(std::max(0, int(row[x]) - int(keep[x])));
    }
    CorvanePlaneFree(inner);
    return 1;
}

}  // extern "C"
