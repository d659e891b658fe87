// The structural check of a page that enters the engine: header ranges, every
// list of the cell pool whole, ending inside the used cells, no cell in two
// records. A record reached again through the same kind of link from another
// list is a shallow copy and is accepted; reached again in the same walk it is
// a cycle.
#include <cstring>
#include <vector>

#include "layout_file.h"

namespace {

enum Kind : uint8_t { K_TEXT = 1, K_RUN, K_CHAR, K_GRAPHIC, K_POINT, K_COLOR, K_STRING, K_EXT };

int16_t linkAt(const LAYOUT_REC* p, int i, int cells) {
    int16_t v;
    // The pool as bytes: a record's last word lies past its first cell's row.
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(p->cells) + size_t(i) * 8 + cells * 8 - 2, 2);
    return v;
}

struct Checker {
    const LAYOUT_REC* p;
    int limit;
    std::vector<uint32_t> walkOf;
    std::vector<int32_t> startOf;
    std::vector<uint8_t> kindOf;
    uint32_t walks = 0;
    bool ok = true;

    explicit Checker(const LAYOUT_REC* page)
        : p(page), limit(page->TXXFree), walkOf(size_t(LAYOUT_CELLS), 0), startOf(size_t(LAYOUT_CELLS), -1),
          kindOf(size_t(LAYOUT_CELLS), 0) {}

    // 0 bad, 1 newly claimed (look inside), 2 a shallow copy of a checked record.
    int claim(int i, int cells, uint8_t kind, uint32_t walk) {
        if (i < 0 || cells < 1 || i > limit - cells) return 0;
        if (walkOf[size_t(i)]) {
            if (walkOf[size_t(i)] != walk && startOf[size_t(i)] == i && kindOf[size_t(i)] == kind) return 2;
            return 0;
        }
        for (int c = i; c < i + cells; ++c)
            if (walkOf[size_t(c)]) return 0;
        for (int c = i; c < i + cells; ++c) {
            walkOf[size_t(c)] = walk;
            startOf[size_t(c)] = i;
            kindOf[size_t(c)] = kind;
        }
        return 1;
    }

    // Walks a list of fixed-size records; inner(i) checks what a new record holds.
    template <class F> void list(int head, int cells, uint8_t kind, F&& inner) {
        uint32_t walk = ++walks;
        for (int i = head, steps = 0; ok && i != -1; ++steps) {
            if (steps > LAYOUT_CELLS) { ok = false; return; }
            int r = claim(i, cells, kind, walk);
            if (r == 0) { ok = false; return; }
            if (r == 2) return;  // the rest was checked with the first list that holds it
            int next = linkAt(p, i, cells);
            inner(i);
            i = next;
        }
    }
    void plain(int head, int cells, uint8_t kind) {
        list(head, cells, kind, [](int) {});
    }

    void text(int head) {
        list(head, 4, K_TEXT, [&](int i) {
            const auto* te = reinterpret_cast<const TE_RECORD*>(p->cells[i]);
            plain(te->txFirst, 1, K_CHAR);
            if (te->txFlags & TX_XLINK) plain(te->txTEExt, 4, K_RUN);
        });
    }

    void graphics(int head) {
        list(head, 4, K_GRAPHIC, [&](int i) {
            const auto* ge = reinterpret_cast<const GE_RECORD*>(p->cells[i]);
            if (GeHasPoints(ge)) plain(ge->gPolypoints, 1, K_POINT);
            if (GeHasText(ge)) text(ge->TEFirst);
        });
    }

    void extensions() {
        uint32_t walk = ++walks;
        for (int i = p->VLSFirst, steps = 0; ok && i != -1; ++steps) {
            if (steps > LAYOUT_CELLS || i < 0 || i >= limit) { ok = false; return; }
            const auto* v = reinterpret_cast<const VLSHeader*>(p->cells[i]);
            int cells = v->size ? v->size : 1;
            int r = claim(i, cells, K_EXT, walk);
            if (r == 0) { ok = false; return; }
            if (r == 2) return;
            i = v->next;
        }
    }

    bool run() {
        for (int L = 0; L < LAYOUT_LAYERS && ok; ++L) {
            text(p->TEFirst[L]);
            graphics(p->GEFirst[L]);
        }
        for (const GE_RECORD& slot : p->drawStyle)
            if (ok && GeHasPoints(&slot) && slot.gPolypoints != -1) plain(slot.gPolypoints, 1, K_POINT);
        if (ok && p->CRFlags) plain(p->CRFirst, 8, K_COLOR);
        if (ok) plain(p->SEFirst, 10, K_STRING);
        if (ok) extensions();
        return ok;
    }
};

}  // namespace

int LayoutCheckStructure(const LAYOUT_REC* p) {
    if (!p) return 0;
    if (p->TXXFree < 0 || p->TXXFree > LAYOUT_CELLS) return 0;
    if (p->pXPIXELS < 1 || p->pXPIXELS > 4096 || p->pYLINES < 1 || p->pYLINES > 4096) return 0;
    if (p->xLayer < 0 || p->xLayer >= LAYOUT_LAYERS) return 0;
    Checker c(p);
    return c.run() ? 1 : 0;
}
