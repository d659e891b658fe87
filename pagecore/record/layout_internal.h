// Helpers shared by the record layer: bounded walks over cell-index lists.
#pragma once
#include <cstring>

#include "engine_util.h"
#include "layout_ops.h"

namespace lay {

constexpr int kMaxSteps = LAYOUT_CELLS;  // no list can hold more records than the pool has cells

// Record of `cells` cells at index i lies wholly inside the pool.
inline bool fits(int i, int cells) { return i >= 0 && cells >= 1 && i <= LAYOUT_CELLS - cells; }

// The pool addressed as bytes from the start of cell i. A record spans cells, so
// its bytes past the first cell are reached from here, never by indexing past a
// cell's own 8-byte row.
inline uint8_t* cellBytes(LAYOUT_REC* p, int i) {
    return reinterpret_cast<uint8_t*>(p->cells) + size_t(i) * LAYOUT_CELL_BYTES;
}

// The link word of a record: its last 16-bit word.
inline int16_t getLink(LAYOUT_REC* p, int i, int cells) {
    int16_t v;
    std::memcpy(&v, cellBytes(p, i) + cells * 8 - 2, 2);
    return v;
}
inline void setLink(LAYOUT_REC* p, int i, int cells, int16_t v) {
    std::memcpy(cellBytes(p, i) + cells * 8 - 2, &v, 2);
}

inline int16_t freeLink(LAYOUT_REC* p, int i) { return getLink(p, i, 1); }

// Calls fn(index) for each record of a list; stops at a bad index or a cycle.
// fn may return false to stop. Returns the number of records visited.
// A cycle is found by Brent's method (one comparison per step), so a damaged
// list costs at most a few times its distinct records.
template <class F> int walk(LAYOUT_REC* p, int head, int cells, F&& fn) {
    int n = 0, tortoise = -2, power = 1, lam = 1;
    for (int i = head; i != -1 && fits(i, cells) && n < kMaxSteps;) {
        int next = getLink(p, i, cells);
        ++n;
        if (!fn(i)) return n;
        if (power == lam) {
            tortoise = i;
            power *= 2;
            lam = 0;
        }
        ++lam;
        if (next == tortoise) break;
        i = next;
    }
    return n;
}

// The i-th record of a list (0-based), or -1.
inline int nth(LAYOUT_REC* p, int head, int cells, int n) {
    int found = -1, k = 0;
    walk(p, head, cells, [&](int i) {
        if (k++ == n) { found = i; return false; }
        return true;
    });
    return found;
}

inline int count(LAYOUT_REC* p, int head, int cells) {
    return walk(p, head, cells, [](int) { return true; });
}

// The index of the last record of a list, -1 for an empty list.
inline int last(LAYOUT_REC* p, int head, int cells) {
    int l = -1;
    walk(p, head, cells, [&](int i) { l = i; return true; });
    return l;
}

template <class T> inline T* rec(LAYOUT_REC* p, int i) { return fits(i, int(sizeof(T)) / 8) ? LayoutRec<T>(p, i) : nullptr; }

// Head of an element's run chain: -1 unless txXLink says the chain is valid.
inline int RunHead(const TE_RECORD* te) { return (te->txFlags & TX_XLINK) ? te->txTEExt : -1; }

inline int idxOf(LAYOUT_REC* p, const void* r) { return LayoutCellIndexOf(p, r); }

inline int layer(LAYOUT_REC* p) {
    int l = p->xLayer;
    return (l >= 0 && l < LAYOUT_LAYERS) ? l : 0;
}

inline LayoutWorkBlock* wb(LAYOUT_REC* p) { return LayoutGetWorkBlock(p); }

// An extension record can be walked when its header cell lies in the pool and
// its declared size (0 allowed: such a record holds nothing) fits.
inline bool vlsOk(LAYOUT_REC* p, int i) {
    if (!fits(i, 1)) return false;
    int n = LayoutRec<VLSHeader>(p, i)->size;
    return n == 0 || fits(i, n);
}
inline int vlsCells(LAYOUT_REC* p, int i) { return vlsOk(p, i) ? LayoutRec<VLSHeader>(p, i)->size : 0; }

template <class F> int walkVls(LAYOUT_REC* p, F&& fn) {
    int n = 0, tortoise = -2, power = 1, lam = 1;
    for (int i = p->VLSFirst; i != -1 && vlsOk(p, i) && n < kMaxSteps;) {
        int next = LayoutRec<VLSHeader>(p, i)->next;
        ++n;
        if (!fn(i)) return n;
        if (power == lam) {
            tortoise = i;
            power *= 2;
            lam = 0;
        }
        ++lam;
        if (next == tortoise) break;
        i = next;
    }
    return n;
}

// Unlink one record (found by its cell index) from a list and free it alone;
// nothing when the list does not reach it. An extension record of size 0 is
// only unlinked.
void deleteRecord(LAYOUT_REC* p, int16_t* head, int cells, int target);
void deleteVls(LAYOUT_REC* p, int target);

inline void msg(int id, const char* text, const char* caption, int owner) {
    CgShowEngineMessage(id, text, caption, owner);
}

}  // namespace lay
