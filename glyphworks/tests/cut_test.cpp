// Piece cutting: exact lists for the table of cases, the same result as the grid
// walk written out step by step, and long lines of pieces in bounded time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "model.h"

using namespace glyphworks;

namespace {

// Builds a piece from its rectangle and record list; a field of Piece not set here keeps the value
// that default construction gives it.
Piece P(int x, int y, int w, int h, std::vector<int32_t> r) {
    Piece p;
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    p.records = std::move(r);
    return p;
}

// Order counts, both of the pieces and of the records inside a piece: {1, 2} and {2, 1} differ.
// The expected lists therefore fix the sequence as well as the coverage.
bool Same(const std::vector<Piece>& a, const std::vector<Piece>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width || a[i].height != b[i].height ||
            a[i].records != b[i].records)
            return false;
    return true;
}

std::string Show(const std::vector<Piece>& v) {
    std::string s;
    for (const Piece& p : v) {
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.width) + "," +
             std::to_string(p.height) + "){";
        for (int r : p.records) s += std::to_string(r) + " ";
        s += "} ";
    }
    return s;
}

// Steps 1 to 7 as written: the whole grid, every cell against every piece.
void DirectCut(std::vector<Piece>& list, const int32_t clip[4]) {
    // The clip is x, y, width, height. Its far edges are summed in 64 bits so that a large origin
    // plus a large size cannot overflow.
    const int64_t cx = clip[0], cy = clip[1], right = cx + clip[2], bottom = cy + clip[3];
    std::vector<Piece> kept;
    for (Piece p : list) {
        // The comparisons are strict, so a piece that only touches the clip survives with zero
        // size. With the clip's right edge at 100, a piece at x 100 stays and is trimmed to width
        // 0, while one at x 101 is dropped.
        if (p.x > right || int64_t(p.x) + p.width < cx || p.y > bottom || int64_t(p.y) + p.height < cy) continue;
        if (p.x < cx) {
            // The size shrinks before the origin moves, because the difference needs the old x.
            // For x -5 and width 20 against a clip at 0, the width becomes 15 and then x becomes
            // 0.
            p.width -= int32_t(cx - p.x);
            p.x = int32_t(cx);
        }
        if (int64_t(p.x) + p.width > right) p.width = int32_t(right - p.x);
        if (p.y < cy) {
            p.height -= int32_t(cy - p.y);
            p.y = int32_t(cy);
        }
        if (int64_t(p.y) + p.height > bottom) p.height = int32_t(bottom - p.y);
        kept.push_back(p);
    }
    list = kept;
    // Both edges of each clipped piece become grid lines, even where its size is zero or negative.
    // Such a piece covers no cell itself but can still split the cells of others.
    std::vector<int> xs, ys;
    for (const Piece& p : list) {
        xs.push_back(p.x);
        xs.push_back(p.x + p.width);
        ys.push_back(p.y);
        ys.push_back(p.y + p.height);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // Without two distinct edges on both axes there is no cell, and the list stays as clipped.
    // That is why a lone piece on the right edge comes back with width 0, yet disappears when
    // another piece gives the grid an extent.
    if (xs.size() < 2 || ys.size() < 2) return;
    std::vector<Piece> cells;
    // Cells run down one column before moving to the next, so vertical neighbours are adjacent in
    // the vector. The merge below compares only consecutive cells and depends on this order.
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j) cells.push_back(P(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j], {}));
    // Pieces form the outer loop, so a cell's records follow list order. The ranges are half open:
    // pieces spanning 0 to 10 and 5 to 15 share the cell at 5, but the cell at 10 goes to the
    // second alone. Only the first record is read, so each input piece must have one.
    for (const Piece& p : list)
        for (Piece& c : cells)
            if (p.x <= c.x && c.x < p.x + p.width && p.y <= c.y && c.y < p.y + p.height) c.records.push_back(p.records[0]);
    if (cells.size() >= 2) {
        Piece* prev = &cells[0];
        for (size_t i = 1; i < cells.size(); ++i) {
            Piece& c = cells[i];
            // Joins a cell to the one above when the column and records match. If another piece's
            // edge at y 5 splits a 10 high piece into two cells of 5 with records {1}, the first
            // grows to 10 and the second is emptied. prev stays on the grown cell so a longer run
            // can join it too; empty cells never start a run.
            if (c.x == prev->x && c.width == prev->width && c.y == prev->y + prev->height && !prev->records.empty() &&
                c.records == prev->records) {
                prev->height += c.height;
                c.records.clear();
            } else {
                prev = &c;
            }
        }
    }
    std::vector<Piece> out;
    // Empty records mark both gaps in the grid and cells absorbed by the merge, so this one test
    // removes both.
    for (Piece& c : cells)
        if (!c.records.empty()) out.push_back(c);
    list = out;
}

TEST(PieceCut, TableOfCases) {
    const int32_t clip[4] = {0, 0, 100, 100};
    struct Case {
        const char* what;
        std::vector<Piece> in, out;
    } cases[] = {
        {"same rectangle", {P(0, 0, 10, 10, {1}), P(0, 0, 10, 10, {2})}, {P(0, 0, 10, 10, {1, 2})}},
        {"side by side in x",
         {P(0, 0, 10, 10, {1}), P(5, 0, 10, 10, {2})},
         {P(0, 0, 5, 10, {1}), P(5, 0, 5, 10, {1, 2}), P(10, 0, 5, 10, {2})}},
        {"side by side in y",
         {P(0, 0, 10, 10, {1}), P(0, 5, 10, 10, {2})},
         {P(0, 0, 10, 5, {1}), P(0, 5, 10, 5, {1, 2}), P(0, 10, 10, 5, {2})}},
        {"gap", {P(0, 0, 10, 10, {1}), P(20, 0, 10, 10, {2})}, {P(0, 0, 10, 10, {1}), P(20, 0, 10, 10, {2})}},
        {"right of the clip", {P(101, 0, 10, 10, {1}), P(0, 0, 10, 10, {2})}, {P(0, 0, 10, 10, {2})}},
        {"on the right edge beside others", {P(100, 0, 10, 10, {1}), P(0, 0, 10, 10, {2})}, {P(0, 0, 10, 10, {2})}},
        {"on the right edge alone", {P(100, 0, 10, 10, {1})}, {P(100, 0, 0, 10, {1})}},
        {"single inside", {P(3, 4, 5, 6, {7})}, {P(3, 4, 5, 6, {7})}},
        {"half outside", {P(-5, 90, 20, 20, {1})}, {P(0, 90, 15, 10, {1})}},
        {"empty", {}, {}},
    };
    for (Case& c : cases) {
        CharacterAssembly a;
        std::copy(clip, clip + 4, a.clipRect);
        a.pieces = c.in;
        // The shadow list gets the same input, and the check below expects the same output, so the
        // two lists must be cut independently without mixing their records.
        a.softShadowPieces = c.in;
        CutPieces(a);
        EXPECT_TRUE(Same(a.pieces, c.out)) << c.what << ": " << Show(a.pieces);
        EXPECT_TRUE(Same(a.softShadowPieces, c.out)) << c.what;
    }
    CharacterAssembly a;
    std::copy(clip, clip + 4, a.clipRect);
    // ClipPieces trims without cutting: the first two pieces still overlap from 5 to 10, and the
    // third goes from x -4, width 10, height 200 to x 0, width 6, height 100.
    a.pieces = {P(0, 0, 10, 10, {1}), P(5, 0, 10, 10, {2}), P(-4, 0, 10, 200, {3})};
    ClipPieces(a);
    EXPECT_TRUE(Same(a.pieces, {P(0, 0, 10, 10, {1}), P(5, 0, 10, 10, {2}), P(0, 0, 6, 100, {3})})) << Show(a.pieces);
}

TEST(PieceCut, SameResultAsTheGridWalk) {
    std::mt19937 rng(21);
    for (int trial = 0; trial < 400; ++trial) {
        std::uniform_int_distribution<int> n(1, 12), pos(-10, 60), size(-3, 30), rec(1, 9);
        std::vector<Piece> in;
        const int count = n(rng);
        for (int i = 0; i < count; ++i) {
            // Coarse positions make shared edges and equal rectangles common.
            const int q = trial % 3 == 0 ? 5 : 1;
            // Division then multiplication rounds towards zero to a multiple of q: with q 5, a
            // position of 13 becomes 10 and a size of -3 becomes 0. With q 1, negative sizes reach
            // both cutters.
            in.push_back(P(pos(rng) / q * q, pos(rng) / q * q, size(rng) / q * q, size(rng) / q * q, {rec(rng)}));
        }
        const int32_t clip[4] = {0, 0, 50, 40};
        std::vector<Piece> expect = in, got = in;
        DirectCut(expect, clip);
        CutList(got, clip);
        ASSERT_TRUE(Same(got, expect)) << "trial " << trial << "\n got " << Show(got) << "\nwant " << Show(expect);
    }
}

TEST(PieceCut, LongLinesCutInBoundedTime) {
    // 2,000 characters in a crawl line, each overlapping its neighbours, plus
    // their soft shadows.
    CharacterAssembly a;
    a.clipRect[0] = 0;
    a.clipRect[1] = 0;
    // The clip is far wider than the line, whose last piece ends at 1999 * 30 + 44 = 60014, so
    // nothing is trimmed and the area sum below can be exact.
    a.clipRect[2] = 1 << 30;
    a.clipRect[3] = 200;
    for (int i = 0; i < 2000; ++i) {
        a.pieces.push_back(P(i * 30, 10 + (i % 3), 44, 60, {i + 1}));
        a.softShadowPieces.push_back(P(i * 30 + 4, 14, 56, 70, {i + 1}));
    }
    const auto t0 = std::chrono::steady_clock::now();
    CutPieces(a);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 1.0);
    // Every character's own strip and the overlaps with its neighbours.
    EXPECT_GT(a.pieces.size(), 4000u);
    size_t covered = 0;
    // Counting a piece's area once per record undoes the splitting: an overlap of two characters
    // counts twice, as it did in the input. The sum must equal the 2,000 original areas, so lost
    // or doubled coverage shows up.
    for (const Piece& p : a.pieces) covered += size_t(p.width) * p.height * p.records.size();
    EXPECT_EQ(covered, size_t(2000) * 44 * 60);
}

}  // namespace
