// Growing, extruding and softening glyph coverage for edges and shadows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "glyph_paint.h"
#include "raster/coverage_memo.h"

const uint16_t kCoverageGrain[32] = {256, 252, 254, 250, 256, 250, 254, 250, 252, 254, 256, 256, 256, 254, 250, 252,
                                     252, 254, 250, 254, 252, 248, 256, 250, 250, 254, 250, 252, 254, 250, 252, 256};

namespace {


// Start word of every row of a run list, read with the row lengths limited to
// the width; rows that run out of words read as empty.
struct RowIndex {
    std::vector<int> start;
    const int16_t* runs;
    int words;
    int width;
    RowIndex(const int16_t* r, int wordCount, int w, int rows) : runs(r), words(wordCount), width(w) {
        start.resize(size_t(std::max(rows, 0)) + 1);
        int idx = 0;
        for (int y = 0; y < rows; ++y) {
            start[size_t(y)] = idx;
            for (int x = 0; x < width && idx + 1 < words; idx += 2) x += std::max<int>(runs[idx + 1], 0);
        }
        start[size_t(std::max(rows, 0))] = idx;
    }
    // Row y as bytes (coverage limited to 0..255) into out[0..width).
    void expand(int y, uint8_t* out) const {
        std::memset(out, 0, size_t(width));
        int idx = start[size_t(y)], end = start[size_t(y) + 1];
        for (int x = 0; x < width && idx + 1 < words && idx < end; idx += 2) {
            int cov = std::clamp<int>(runs[idx], 0, 255), len = std::max<int>(runs[idx + 1], 0);
            len = std::min(len, width - x);
            if (cov) std::memset(out + x, cov, size_t(len));
            x += len;
        }
    }
};

// The words of rows whose lengths add up to the width; a walk that does not end
// within a coverage buffer stops there.
int countWords(const int16_t* runs, int width, int rows) {
    int idx = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width && idx + 1 < ROWSTORE_GROW_WORDS; idx += 2) x += std::max<int>(runs[idx + 1], 0);
    return idx;
}

// Appends a row of bytes as (coverage, length) pairs, merging equal runs with
// the row's last pair; false when the capacity is reached.
bool encodeRow(const uint8_t* row, int width, int16_t* out, int& n, int capacity) {
    int x = 0;
    while (x < width) {
        int v = row[x], len = 1;
        while (x + len < width && row[x + len] == v && len < 32767) ++len;
        if (n + 2 > capacity) {
            n = capacity;
            return false;
        }
        out[n++] = int16_t(v);
        out[n++] = int16_t(len);
        x += len;
    }
    return true;
}

}  // namespace

int SoftRadius(int value) { return std::clamp(value + 2, 2, 32); }

void ShadowDirectionStep(int direction, int* dx, int* dy) {
    static const int8_t kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int8_t kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    if (dx) *dx = kDx[direction & 7];
    if (dy) *dy = kDy[direction & 7];
}

int CoverageRowsShiftMax(const int16_t* runs, int width, int rows, int dx, int dy, int16_t* output, int softness,
                         int capacity, int additive) {
    if (!runs || !output || width <= 0 || rows <= 0 || capacity <= 0) return 0;
    const int adx = std::abs(dx), ady = std::abs(dy);
    const int outWidth = width + adx, outRows = rows + ady;
    const int words = countWords(runs, width, rows);
    RowIndex index(runs, words, width, rows);
    // Offsets of the two copies in the output: the moved one by (dx, dy); for
    // a negative step the unmoved one is the one that ends up shifted.
    const int ax = dx < 0 ? adx : 0, ay = dy < 0 ? ady : 0;
    const int bx = dx < 0 ? 0 : adx, by = dy < 0 ? 0 : ady;
    const int shift = std::min(std::max(softness, 0), 8);
    const size_t ow = size_t(outWidth);
    std::vector<uint8_t> a(ow), b(ow), line(static_cast<size_t>(width)), out(ow);
    int n = 0;
    for (int y = 0; y < outRows; ++y) {
        std::fill(a.begin(), a.end(), uint8_t(0));
        std::fill(b.begin(), b.end(), uint8_t(0));
        if (y - ay >= 0 && y - ay < rows) {
            index.expand(y - ay, line.data());
            std::memcpy(a.data() + ax, line.data(), size_t(width));
        }
        if (y - by >= 0 && y - by < rows) {
            index.expand(y - by, line.data());
            std::memcpy(b.data() + bx, line.data(), size_t(width));
        }
        for (int x = 0; x < outWidth; ++x) {
            const int p = a[size_t(x)], q = b[size_t(x)];
            int v;
            if (additive) v = std::min(p + q, 255);
            else v = std::max(p, q) - (std::abs(p - q) >> shift);
            out[size_t(x)] = uint8_t(v);
        }
        if (!encodeRow(out.data(), outWidth, output, n, capacity)) return capacity;
    }
    return n;
}

namespace {

// Coverage as one byte per pixel while a store is grown, so that the passes of
// a growth do not encode and decode the run lists between them.
struct CoverageImage {
    std::vector<uint8_t> px;
    int width = 0, rows = 0;
    uint8_t* row(int y) { return px.data() + size_t(y) * size_t(width); }
    const uint8_t* row(int y) const { return px.data() + size_t(y) * size_t(width); }

    void load(const int16_t* runs, int w, int r) {
        width = w;
        rows = r;
        px.assign(size_t(w) * size_t(r), 0);
        RowIndex index(runs, countWords(runs, w, r), w, r);
        for (int y = 0; y < r; ++y) index.expand(y, row(y));
    }
    // The words encodeRow writes for the image: a pair for every run, a run
    // starting where a byte differs from the one before it.
    long long words() const {
        long long n = 0;
        for (int y = 0; y < rows; ++y) {
            const uint8_t* q = row(y);
            if (width > 32767) {  // long runs are split
                for (int x = 0; x < width;) {
                    int len = 1;
                    while (x + len < width && q[x + len] == q[x] && len < 32767) ++len;
                    n += 2;
                    x += len;
                }
                continue;
            }
            int runs = width > 0 ? 1 : 0;
            for (int x = 1; x < width; ++x) runs += q[x] != q[x - 1];
            n += 2 * runs;
        }
        return n;
    }
    // Encodes into out (capacity words); false when it does not fit.
    bool store(int16_t* out, int capacity, int& n) const {
        n = 0;
        for (int y = 0; y < rows; ++y)
            if (!encodeRow(row(y), width, out, n, capacity)) return false;
        return true;
    }
};

// CoverageRowsShiftMax on a byte image: the image and a copy moved by (dx, dy).
void shiftMaxImage(const CoverageImage& in, CoverageImage& out, int dx, int dy, int softness, int additive) {
    const int adx = std::abs(dx), ady = std::abs(dy);
    out.width = in.width + adx;
    out.rows = in.rows + ady;
    out.px.resize(size_t(out.width) * size_t(out.rows));
    const int ax = dx < 0 ? adx : 0, ay = dy < 0 ? ady : 0;
    const int bx = dx < 0 ? 0 : adx, by = dy < 0 ? 0 : ady;
    const int shift = std::min(std::max(softness, 0), 8);
    const size_t ow = size_t(out.width);
    std::vector<uint8_t> a(ow), b(ow);
    for (int y = 0; y < out.rows; ++y) {
        std::fill(a.begin(), a.end(), uint8_t(0));
        std::fill(b.begin(), b.end(), uint8_t(0));
        if (y - ay >= 0 && y - ay < in.rows) std::memcpy(a.data() + ax, in.row(y - ay), size_t(in.width));
        if (y - by >= 0 && y - by < in.rows) std::memcpy(b.data() + bx, in.row(y - by), size_t(in.width));
        uint8_t* o = out.row(y);
        if (additive) {
            for (size_t x = 0; x < ow; ++x) {
                const unsigned v = unsigned(a[x]) + b[x];
                o[x] = uint8_t(v > 255 ? 255 : v);
            }
        } else {
            // max - |p - q| >> shift, in bytes
            for (size_t x = 0; x < ow; ++x) {
                const uint8_t hi = std::max(a[x], b[x]), lo = std::min(a[x], b[x]);
                o[x] = uint8_t(hi - (uint8_t(hi - lo) >> shift));
            }
        }
    }
}

// One pass of doubling steps (total pixels along (ux, uy)) on the image, as
// growPass does on stores; false when a step's run list would not fit.
bool growImagePass(CoverageImage& cur, CoverageImage& other, int total, int ux, int uy, int softBase, int additive) {
    int done = 0, step = 1;
    while (done < total) {
        step = std::min(step, total - done);
        shiftMaxImage(cur, other, step * ux, step * uy, done + softBase, additive);
        if (other.words() >= ROWSTORE_GROW_WORDS) return false;
        std::swap(cur, other);
        done += step;
        step = done + 2 * step <= total ? 2 * step : total - done;
    }
    return true;
}

// One pass of doubling steps (total pixels along (ux, uy)) between the buffers;
// the result ends in *cur. false when a step does not fit.
bool growPass(RowStore*& cur, RowStore*& other, int total, int ux, int uy, int softBase, int additive) {
    int done = 0, step = 1;
    while (done < total) {
        step = std::min(step, total - done);
        const int rows = cur->lastRow - cur->firstRow + 1;
        const int n = CoverageRowsShiftMax(cur->runs(), cur->width, rows, step * ux, step * uy, other->runs(),
                                           done + softBase, ROWSTORE_GROW_WORDS, additive);
        if (n >= ROWSTORE_GROW_WORDS) return false;
        std::memcpy(other, cur, sizeof(RowStore));
        other->width = cur->width + std::abs(step * ux);
        other->lastRow = cur->lastRow + std::abs(step * uy);
        other->wordCount = n;
        std::swap(cur, other);
        done += step;
        step = done + 2 * step <= total ? 2 * step : total - done;
    }
    return true;
}

}  // namespace

RowStore* RowStoreDilate(const RowStore* store, int e, const TE_RECORD* element, void* bufferA, void* bufferB) {
    if (!store || !bufferA || !bufferB) return nullptr;
    if (store->wordCount < 0 || store->wordCount > ROWSTORE_GROW_WORDS) return nullptr;
    auto* a = static_cast<RowStore*>(bufferA);
    std::memmove(a, store, sizeof(RowStore) + size_t(store->wordCount) * 2);
    if (e <= 0) return a;
    if (a->width <= 0 || a->lastRow < a->firstRow) return nullptr;
    const int d = 2 * int(e * 0.585786438);
    const int diagonal = e - d / 2;
    const int additive = element && element->txHeight < 32 ? 1 : 0;
    // The growth reads the store, e and the additive choice alone.
    const int32_t params[2] = {e, additive};
    CoverageMemoKey key;
    key.add(params, sizeof params);
    key.add(a, sizeof(RowStore) + size_t(a->wordCount) * 2);
    if (CoverageMemoFind(MEMO_STORE_DILATE, key, a, ROWSTORE_GROW_BYTES)) return a;
    const std::vector<uint8_t> input(reinterpret_cast<const uint8_t*>(a),
                                     reinterpret_cast<const uint8_t*>(a) + sizeof(RowStore) + size_t(a->wordCount) * 2);
    // Grown across, down and along both diagonals as bytes, encoded once.
    CoverageImage cur, other;
    cur.load(a->runs(), a->width, a->lastRow - a->firstRow + 1);
    if (!growImagePass(cur, other, d, 1, 0, 8, additive) || !growImagePass(cur, other, d, 0, 1, 8, additive) ||
        !growImagePass(cur, other, diagonal, 1, 1, 5, additive) ||
        !growImagePass(cur, other, diagonal, -1, 1, 5, additive))
        return nullptr;
    int n = 0;
    if (!cur.store(a->runs(), ROWSTORE_GROW_WORDS, n)) return nullptr;
    a->width = cur.width;
    a->lastRow = a->firstRow + cur.rows - 1;
    a->wordCount = n;
    CoverageMemoKey kept;
    kept.add(params, sizeof params);
    kept.add(input.data(), input.size());
    CoverageMemoStore(MEMO_STORE_DILATE, kept, a, sizeof(RowStore) + size_t(n) * 2);
    return a;
}

RowStore* RowStoreExtrude(RowStore* grown, int steps, int dx, int dy, void* bufferB) {
    if (!grown || !bufferB) return nullptr;
    if (steps <= 0 || (dx == 0 && dy == 0)) return grown;
    RowStore* cur = grown;
    RowStore* other = static_cast<RowStore*>(bufferB);
    if (!growPass(cur, other, steps, dx, dy, 5, 0)) return nullptr;
    return cur;
}

void CoverageBoxBlur(uint8_t* p, int width, int rows, int rx, int ry, int step) {
    if (!p || width <= 0 || rows <= 0) return;
    rx = std::clamp(rx, 2, 32);
    ry = std::clamp(ry, 2, 32);
    const int mapWidth = width + rx, mapRows = rows + ry;
    if (step < mapWidth) return;
    // Horizontal: output column x averages input columns x + 1 to x + rx.
    const int kx = 2 * (128 / (rx + 1)) + 2;
    for (int y = 0; y < mapRows; ++y) {
        uint8_t* q = p + ptrdiff_t(y) * step;
        int sum = 0;
        for (int x = 0; x < width; ++x) {
            sum = std::clamp(sum + (q[x + rx] - q[x]) * kx, 0, 65535);
            q[x] = uint8_t(std::min(sum / 256, 255));
        }
        for (int x = width; x < mapWidth; ++x) {
            sum = std::max(sum - q[x] * kx, 0);
            q[x] = uint8_t(std::min(sum / 256, 255));
        }
    }
    // Vertical, the same way down each column.
    const int ky = 2 * (128 / (ry + 1)) + 2;
    for (int x = 0; x < mapWidth; ++x) {
        uint8_t* q = p + x;
        auto at = [&](int y) -> uint8_t& { return q[ptrdiff_t(y) * step]; };
        int sum = 0;
        for (int y = 0; y < rows; ++y) {
            sum = std::clamp(sum + (at(y + ry) - at(y)) * ky, 0, 65535);
            at(y) = uint8_t(std::min(sum / 256, 255));
        }
        for (int y = rows; y < mapRows; ++y) {
            sum = std::max(sum - at(y) * ky, 0);
            at(y) = uint8_t(std::min(sum / 256, 255));
        }
    }
    // Grain over the non-zero bytes, counted from the first.
    long long count = 0;
    for (int y = 0; y < mapRows; ++y)
        for (int x = 0; x < mapWidth; ++x) count += p[ptrdiff_t(y) * step + x] != 0;
    long long i = 0;
    for (int y = 0; y < mapRows; ++y)
        for (int x = 0; x < mapWidth; ++x) {
            uint8_t& v = p[ptrdiff_t(y) * step + x];
            if (!v) continue;
            v = uint8_t(v * kCoverageGrain[(count - 1 - i) % 32] / 256);
            ++i;
        }
}

void SoftenCoverage(const int16_t* runs, uint8_t* output, int width, int rows, int rx, int ry) {
    if (!runs || !output || width <= 0 || rows <= 0) return;
    rx = std::clamp(rx, 2, 32);
    ry = std::clamp(ry, 2, 32);
    const int mapWidth = width + rx;
    const int words = countWords(runs, width, rows);
    RowIndex index(runs, words, width, rows);
    for (int y = 0; y < rows; ++y) index.expand(y, output + ptrdiff_t(y + ry) * mapWidth + rx);
    CoverageBoxBlur(output, width, rows, rx, ry, mapWidth);
}
