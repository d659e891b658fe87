// Piece cutting: the character pieces become rectangles that do not overlap,
// each listing every character that covers it.
//
// The cells of the edge grid are made column by column, and in a column only
// from the row ranges of the pieces that cover it, so the work follows the
// pieces' overlaps rather than the square of their number. The result is the
// grid walk's: cells in column order, each list in piece order, vertical
// merges of equal lists in neighbouring rows, empty cells dropped.
#include <algorithm>
#include <cstdint>
#include <span>

#include "model.h"

namespace glyphworks {

void ReleasePiece(Piece& piece) { std::vector<int32_t>().swap(piece.records); }

namespace {

// Steps 1 and 2: drop what lies wholly outside, clip the rest.
void Clip(std::vector<Piece>& list, const int32_t clip[4]) {
    const int64_t cx = clip[0], cy = clip[1], right = cx + clip[2], bottom = cy + clip[3];
    std::vector<Piece> kept;
    kept.reserve(list.size());
    for (Piece& p : list) {
        const int64_t x = p.x, y = p.y, w = p.width, h = p.height;
        if (x > right || x + w < cx || y > bottom || y + h < cy) {
            ReleasePiece(p);
            continue;
        }
        int64_t nx = x, nw = w, ny = y, nh = h;
        if (nx < cx) {
            nw -= cx - nx;
            nx = cx;
        }
        if (nx + nw > right) nw = right - nx;
        if (ny < cy) {
            nh -= cy - ny;
            ny = cy;
        }
        if (ny + nh > bottom) nh = bottom - ny;
        p.x = static_cast<int32_t>(nx);
        p.width = static_cast<int32_t>(nw);
        p.y = static_cast<int32_t>(ny);
        p.height = static_cast<int32_t>(nh);
        kept.push_back(std::move(p));
    }
    list.swap(kept);
}

std::vector<int64_t> Edges(const std::vector<Piece>& list, bool horizontal) {
    std::vector<int64_t> e;
    e.reserve(2 * list.size());
    for (const Piece& p : list) {
        const int64_t a = horizontal ? p.x : p.y, n = horizontal ? p.width : p.height;
        e.push_back(a);
        e.push_back(a + n);
    }
    std::sort(e.begin(), e.end());
    e.erase(std::unique(e.begin(), e.end()), e.end());
    return e;
}

int32_t IndexOf(const std::vector<int64_t>& edges, int64_t v) {
    return static_cast<int32_t>(std::lower_bound(edges.begin(), edges.end(), v) - edges.begin());
}

}  // namespace

void CutList(std::vector<Piece>& list, const int32_t clip[4]) {
    Clip(list, clip);
    const std::vector<int64_t> xs = Edges(list, true), ys = Edges(list, false);
    if (xs.size() < 2 || ys.size() < 2) return;
    const size_t columns = xs.size() - 1;
    // Each piece's cell range: columns [c0, c1), rows [r0, r1).
    struct Span {
        int32_t c0, c1, r0, r1, record;
    };
    std::vector<Span> spans;
    spans.reserve(list.size());
    for (const Piece& p : list) {
        Span s{IndexOf(xs, p.x), IndexOf(xs, int64_t(p.x) + p.width), IndexOf(ys, p.y), IndexOf(ys, int64_t(p.y) + p.height),
               p.records.empty() ? 0 : p.records.front()};
        spans.push_back(s);
    }
    // Pieces covering each column, in piece order: column c's are
    // byColumn[columnStart[c] .. columnStart[c + 1]) (counted, then placed).
    std::vector<size_t> columnStart(columns + 1, 0);
    const auto covers = [](const Span& s) { return s.c0 < s.c1 && s.r0 < s.r1; };
    for (const Span& s : spans)
        if (covers(s))
            for (int32_t c = s.c0; c < s.c1; ++c) ++columnStart[static_cast<size_t>(c) + 1];
    for (size_t c = 0; c < columns; ++c) columnStart[c + 1] += columnStart[c];
    std::vector<int32_t> byColumn(columnStart[columns]);
    {
        std::vector<size_t> next(columnStart.begin(), columnStart.end() - 1);
        for (size_t i = 0; i < spans.size(); ++i)
            if (covers(spans[i]))
                for (int32_t c = spans[i].c0; c < spans[i].c1; ++c)
                    byColumn[next[static_cast<size_t>(c)]++] = static_cast<int32_t>(i);
    }
    std::vector<Piece> out;
    std::vector<int32_t> bounds, records;
    for (size_t c = 0; c < columns; ++c) {
        const std::span<const int32_t> active(byColumn.data() + columnStart[c], byColumn.data() + columnStart[c + 1]);
        if (active.empty()) continue;
        bounds.clear();
        for (int32_t i : active) {
            bounds.push_back(spans[static_cast<size_t>(i)].r0);
            bounds.push_back(spans[static_cast<size_t>(i)].r1);
        }
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        size_t previous = SIZE_MAX;  // the last kept cell of this column, while the run is unbroken
        int32_t previousEnd = -1;    // its last row + 1
        for (size_t b = 0; b + 1 < bounds.size(); ++b) {
            const int32_t r0 = bounds[b], r1 = bounds[b + 1];
            records.clear();
            for (int32_t i : active) {
                const Span& s = spans[static_cast<size_t>(i)];
                if (s.r0 <= r0 && r0 < s.r1) records.push_back(s.record);
            }
            if (records.empty()) {
                previous = SIZE_MAX;  // an empty cell breaks the run
                continue;
            }
            if (previous != SIZE_MAX && previousEnd == r0 && out[previous].records == records) {
                out[previous].height = static_cast<int32_t>(ys[static_cast<size_t>(r1)] - out[previous].y);
                previousEnd = r1;
                continue;
            }
            Piece cell;
            cell.x = static_cast<int32_t>(xs[c]);
            cell.width = static_cast<int32_t>(xs[c + 1] - xs[c]);
            cell.y = static_cast<int32_t>(ys[static_cast<size_t>(r0)]);
            cell.height = static_cast<int32_t>(ys[static_cast<size_t>(r1)] - ys[static_cast<size_t>(r0)]);
            cell.records = records;
            out.push_back(std::move(cell));
            previous = out.size() - 1;
            previousEnd = r1;
        }
    }
    for (Piece& p : list) ReleasePiece(p);
    list.swap(out);
}

void CutSoftShadowPieces(CharacterAssembly& a) { CutList(a.softShadowPieces, a.clipRect); }

void CutPieces(CharacterAssembly& a) {
    CutSoftShadowPieces(a);
    CutList(a.pieces, a.clipRect);
}

void ClipPieces(CharacterAssembly& a) { Clip(a.pieces, a.clipRect); }

}  // namespace glyphworks
