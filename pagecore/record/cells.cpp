// The cell pool of a page: allocation, the free list, compaction into the
// canonical order, the integrity count and element ids.
#include <vector>

#include "layout_internal.h"

using namespace lay;

namespace {
// Called by LayoutCompact before it moves any cell, unless the page has LF_NQL or LF_PICKSELECT
// set.
LayoutPendingEditHook g_pendingEditHook = nullptr;
constexpr int kReserveLimit = 31488;
// Once the free head passes this index, LayoutAllocCells sets poolNearlyFull; a completed
// LayoutCompact clears it again.
constexpr int kNearlyFull = 30988;
}  // namespace

void LayoutSetPendingEditHook(LayoutPendingEditHook hook) { g_pendingEditHook = hook; }

// Chains all cells in ascending order, 0 to 1 to 2 and so on, with -1 in the last, and empties the
// SE, CR and VLS lists. The TEFirst and GEFirst heads are not touched here.
void LayoutInitCellPool(LAYOUT_REC* p) {
    for (int i = 0; i < LAYOUT_CELLS; ++i) {
        std::memset(p->cells[i], 0, 8);
        setLink(p, i, 1, int16_t(i + 1 < LAYOUT_CELLS ? i + 1 : -1));
    }
    p->TXXFree = 0;
    p->TXXFreeEnd = LAYOUT_CELLS - 1;
    p->SEFirst = p->CRFirst = p->VLSFirst = -1;
}

// Returns the first cell of a zeroed run whose link is -1, or -1 when there is no room. The byte
// count is rounded down to whole cells, so 20 bytes yield 2 cells; callers need to pass multiples
// of 8.
int LayoutAllocCells(LAYOUT_REC* p, int nBytes) {
    int n = nBytes / 8;
    int head = p->TXXFree;
    // The limit is measured from the head of the free list: with the head at 31480, a request for
    // 7 cells passes and one for 8 is refused.
    if (n < 1 || head == -1 || !fits(head, 1) || head + n >= kReserveLimit) return -1;
    int start = -1;
    // A single cell needs no neighbour, so the head is taken without a search.
    if (n == 1) {
        start = head;
        p->TXXFree = freeLink(p, head);
    } else {
        // First fit: a run s..s+n-1 each linked to the next higher cell.
        int pred = -1, s = head, steps = 0;
        while (s != -1 && fits(s, 1) && steps < kMaxSteps) {
            int c = s;
            bool ok = true;
            // Tests n links, not n - 1, so cell s + n must be free as well; it takes the run's
            // place in the free list below. Four cells at 10 need the links 10, 11, 12, 13, 14. A
            // run of exactly n cells is passed over.
            for (int k = 0; k < n; ++k, ++steps) {
                int next = freeLink(p, c);
                if (next != c + 1 || !fits(c + 1, 1)) { ok = false; break; }
                c = next;
            }
            if (ok) { start = s; break; }
            // Check failed at cell c: the next candidate is its successor.
            pred = c;
            s = freeLink(p, c);
            ++steps;
        }
        if (start < 0) return -1;
        if (start == head) p->TXXFree = int16_t(start + n);
        else setLink(p, pred, 1, int16_t(start + n));
    }
    // The allocated run may contain the cell that the tail hint names. Dropping the hint makes
    // freeTail() walk the list next time instead of appending to a cell in use.
    if (p->TXXFreeEnd >= start && p->TXXFreeEnd < start + n) p->TXXFreeEnd = -1;
    std::memset(p->cells[start], 0, size_t(n) * 8);
    setLink(p, start, n, -1);
    if (p->TXXFree > kNearlyFull)
        if (LayoutWorkBlock* w = wb(p)) w->poolNearlyFull = 1;
    return start;
}

// The last cell of the free list (-1 when it is empty); the hint when it holds.
static int freeTail(LAYOUT_REC* p) {
    int hint = p->TXXFreeEnd;
    if (fits(hint, 1) && freeLink(p, hint) == -1 && p->TXXFree != -1) return hint;
    return last(p, p->TXXFree, 1);
}

// Frees a whole chain of equal-sized records, not just the first: it follows the record links
// until -1. To free one record out of a list, its own link must be set to -1 beforehand.
void LayoutFreeCells(LAYOUT_REC* p, int firstCell, int recordBytes) {
    int n = recordBytes / 8;
    if (firstCell == -1 || n < 1 || !fits(firstCell, n)) return;
    int tail = freeTail(p);
    // Chain each record's cells to the next index and follow the record links.
    bool contiguous = true;
    int lastCell = -1, r = firstCell, steps = 0;
    std::vector<uint8_t> seen;  // guards against a record chain that loops
    while (r != -1 && fits(r, n) && steps++ < kMaxSteps) {
        if (lastCell != -1) {
            // The table of visited cells is set up when a second record turns up, so freeing a
            // single record costs no allocation.
            if (seen.empty()) {
                seen.assign(LAYOUT_CELLS, 0);
                seen[firstCell] = 1;
            }
            if (seen[r]) break;
            seen[r] = 1;
        }
        // A record's link sits in the link slot of its last cell, which the next round overwrites,
        // so it is read first. Four-cell records at 20 and 40 end up chained as 20 to 23, then 40
        // to 43.
        int next = getLink(p, r, n);
        if (lastCell != -1) {
            setLink(p, lastCell, 1, int16_t(r));
            if (r != lastCell + 1) contiguous = false;
        }
        for (int k = 0; k < n - 1; ++k) setLink(p, r + k, 1, int16_t(r + k + 1));
        lastCell = r + n - 1;
        r = next;
    }
    if (lastCell == -1) return;
    // A gapless chain that ends right below the free head goes in front, which keeps the list
    // ascending: with the head at 50, freed cells 46 to 49 make 46 the new head. The tail does not
    // change.
    if ((p->flags & LF_NQL) && contiguous && lastCell + 1 == p->TXXFree) {
        setLink(p, lastCell, 1, p->TXXFree);
        p->TXXFree = int16_t(firstCell);
        return;
    }
    setLink(p, lastCell, 1, -1);
    // In other cases the cells go behind the tail; without a tail the free list was empty and they
    // become the list.
    if (tail == -1) p->TXXFree = int16_t(firstCell);
    else setLink(p, tail, 1, int16_t(firstCell));
    p->TXXFreeEnd = int16_t(lastCell);
}

// Relinks every cell from the free head up to newEnd in order, whatever the links were. It is
// meant for a pool where nothing at or above the head is in use, as LayoutCompact leaves it.
void LayoutExtendCellPool(LAYOUT_REC* p, int newEnd) {
    if (newEnd > LAYOUT_CELLS) newEnd = LAYOUT_CELLS;
    int from = p->TXXFree;
    if (!fits(from, 1) || from >= newEnd) {
        // Nothing to chain: an empty list has no tail.
        if (from >= newEnd || from < 0) { p->TXXFree = -1; p->TXXFreeEnd = -1; }
        return;
    }
    for (int i = from; i < newEnd - 1; ++i) setLink(p, i, 1, int16_t(i + 1));
    setLink(p, newEnd - 1, 1, -1);
    p->TXXFreeEnd = int16_t(newEnd - 1);
}

// Takes the free head as the number of used cells, which matches the page after compaction, when
// used cells lie below the head and free ones above. With the list empty, the whole block counts.
int LayoutGetUsedBytes(const LAYOUT_REC* p) {
    int f = p->TXXFree;
    if (f < 0 || f > LAYOUT_CELLS) f = LAYOUT_CELLS;  // damaged head: the whole block
    return LAYOUT_HEADER_BYTES + 8 * f;
}

// ---- compaction ----
namespace {

// Copies each reachable list from the page's cells into the scratch buffer and gives its records
// new indices. It reads by old index from p and writes by new index to out; the two must not be
// mixed. Whatever no list reaches is left behind.
struct Compactor {
    LAYOUT_REC* p;
    uint8_t (*out)[8];
    // Both the number of cells written and the index of the next one.
    int used = 0;
    std::vector<uint8_t> onPath;  // marks records of the list being copied (cycle guard)

    // Copies one list of equal-sized records; returns the new head. Stops at
    // a bad index, a cycle or a full scratch buffer.
    int copyList(int head, int cells) {
        int newHead = -1, prevNew = -1, steps = 0;
        std::vector<int> visited;
        for (int i = head; i != -1 && fits(i, cells) && steps < kMaxSteps; ++steps) {
            if (onPath[i]) break;
            if (used + cells > LAYOUT_CELLS) break;
            onPath[i] = 1;
            visited.push_back(i);
            int next = getLink(p, i, cells);
            int ni = used;
            std::memcpy(out[ni], p->cells[i], size_t(cells) * 8);
            used += cells;
            // Ends the list at each new record until a successor is linked, so a copy cut short by
            // damage or lack of room is still terminated.
            setOutLink(ni, cells, -1);
            if (prevNew == -1) newHead = ni;
            else setOutLink(prevNew, cells, int16_t(ni));
            prevNew = ni;
            i = next;
        }
        // Clearing the marks limits the guard to loops within the list being copied; a record
        // reached later through another list is copied once more.
        for (int v : visited) onPath[v] = 0;
        return newHead;
    }
    // The link is the last two bytes of a record: bytes 30 and 31 for four cells, 78 and 79 for
    // ten.
    void setOutLink(int i, int cells, int16_t v) {
        std::memcpy(reinterpret_cast<uint8_t*>(out) + size_t(i) * 8 + cells * 8 - 2, &v, 2);
    }
    template <class T> T* outRec(int i) { return reinterpret_cast<T*>(out[i]); }

    // A character list; one that lost its end-of-text cell (a damaged page) gets
    // one back, so that its count and the editing at its end hold again.
    int copyChars(int head) {
        const int newHead = copyList(head, 1);
        if (newHead == -1 || used + 1 > LAYOUT_CELLS) return newHead;
        // copyList writes its cells one after another, so the last character is at used - 1.
        auto* last = outRec<TX_CHAR>(used - 1);
        if (last->txChar == 0) return newHead;
        *outRec<TX_CHAR>(used) = TX_CHAR{0, 0, 0, 0, -1};
        last->txCNext = int16_t(used);
        ++used;
        return newHead;
    }

    // An attached text list: each element directly followed by its characters,
    // then its runs, before the next element.
    int copyAttachedText(int head) {
        int newHead = -1, prevNew = -1, steps = 0;
        std::vector<int> visited;
        for (int i = head; i != -1 && fits(i, 4) && steps < kMaxSteps; ++steps) {
            if (onPath[i] || used + 4 > LAYOUT_CELLS) break;
            onPath[i] = 1;
            visited.push_back(i);
            int next = getLink(p, i, 4);
            int ni = used;
            std::memcpy(out[ni], p->cells[i], 32);
            // The element's own cells are taken before its characters and runs are copied, which
            // is what puts it in front of them.
            used += 4;
            auto* te = outRec<TE_RECORD>(ni);
            te->txTENext = -1;
            te->txFirst = int16_t(copyChars(LayoutRec<TE_RECORD>(p, i)->txFirst));
            te->txTEExt = int16_t(copyList(RunHead(LayoutRec<TE_RECORD>(p, i)), 4));
            if (prevNew == -1) newHead = ni;
            else outRec<TE_RECORD>(prevNew)->txTENext = int16_t(ni);
            prevNew = ni;
            i = next;
        }
        for (int v : visited) onPath[v] = 0;
        return newHead;
    }

    int copyVls() {
        int newHead = -1, prevNew = -1, steps = 0;
        std::vector<int> visited;
        // Sizes differ from record to record, so the cell count is read from each one, and vlsOk()
        // must accept the record before its size is used.
        for (int i = p->VLSFirst; i != -1 && vlsOk(p, i) && steps < kMaxSteps; ++steps) {
            int n = vlsCells(p, i);
            if (onPath[i] || used + n > LAYOUT_CELLS) break;
            onPath[i] = 1;
            visited.push_back(i);
            int next = LayoutRec<VLSHeader>(p, i)->next;
            if (n == 0) {  // holds nothing, not even its header: dropped
                i = next;
                continue;
            }
            int ni = used;
            std::memcpy(out[ni], p->cells[i], size_t(n) * 8);
            used += n;
            outRec<VLSHeader>(ni)->next = -1;
            if (prevNew == -1) newHead = ni;
            else outRec<VLSHeader>(prevNew)->next = int16_t(ni);
            prevNew = ni;
            i = next;
        }
        for (int v : visited) onPath[v] = 0;
        return newHead;
    }

    // The order of the steps fixes the layout of the compacted page. List heads in the page and
    // the work block are switched to new indices along the way while p->cells still holds the old
    // records, so the page is inconsistent until LayoutCompact copies the buffer back.
    void run() {
        int16_t savedLayer = p->xLayer;
        LayoutWorkBlock* w = wb(p);
        for (int L = 0; L < LAYOUT_LAYERS; ++L) {
            // (1) characters of the layer's text elements, element by element
            std::vector<int> charHeads, tes;
            walk(p, p->TEFirst[L], 4, [&](int i) {
                tes.push_back(i);
                // tes and charHeads grow together, so the same k below names an element and its
                // copied characters.
                charHeads.push_back(copyChars(LayoutRec<TE_RECORD>(p, i)->txFirst));
                return true;
            });
            // (2) the text elements, each followed by its runs
            int newHead = -1, prevNew = -1;
            for (size_t k = 0; k < tes.size(); ++k) {
                // When the buffer is full, the remaining elements drop off the list, which still
                // ends properly.
                if (used + 4 > LAYOUT_CELLS) break;
                int ni = used;
                std::memcpy(out[ni], p->cells[tes[k]], 32);
                used += 4;
                auto* te = outRec<TE_RECORD>(ni);
                te->txTENext = -1;
                te->txFirst = int16_t(charHeads[k]);
                // The copied element still holds its old run index at this point, and that is what
                // copyList needs; the assignment then replaces it.
                te->txTEExt = int16_t(copyList(RunHead(te), 4));
                if (prevNew == -1) newHead = ni;
                else outRec<TE_RECORD>(prevNew)->txTENext = int16_t(ni);
                prevNew = ni;
            }
            p->TEFirst[L] = int16_t(newHead);
            // (3) per graphic element its points, then its attached text
            std::vector<int> ges, points, texts;
            walk(p, p->GEFirst[L], 4, [&](int i) {
                auto* ge = LayoutRec<GE_RECORD>(p, i);
                ges.push_back(i);
                // An element without points keeps the field's value as it stands, since it is not
                // treated as a cell index then; the next line does the same for text.
                points.push_back(GeHasPoints(ge) ? copyList(ge->gPolypoints, 1) : ge->gPolypoints);
                texts.push_back(GeHasText(ge) ? copyAttachedText(ge->TEFirst) : ge->TEFirst);
                return true;
            });
            // (4) the graphic elements
            newHead = prevNew = -1;
            for (size_t k = 0; k < ges.size(); ++k) {
                if (used + 4 > LAYOUT_CELLS) break;
                int ni = used;
                std::memcpy(out[ni], p->cells[ges[k]], 32);
                used += 4;
                auto* ge = outRec<GE_RECORD>(ni);
                ge->gGENext = -1;
                ge->gPolypoints = int16_t(points[k]);
                ge->TEFirst = int16_t(texts[k]);
                if (prevNew == -1) newHead = ni;
                else outRec<GE_RECORD>(prevNew)->gGENext = int16_t(ni);
                prevNew = ni;
            }
            p->GEFirst[L] = int16_t(newHead);
        }
        p->SEFirst = int16_t(copyList(p->SEFirst, 10));
        p->VLSFirst = int16_t(copyVls());
        // Style slots and the pending element lie outside the cells but own point lists inside
        // them, so their indices have to be moved too.
        for (auto& slot : p->drawStyle)
            if (GeHasPoints(&slot) && slot.gPolypoints != -1) slot.gPolypoints = int16_t(copyList(slot.gPolypoints, 1));
        // With CRFlags at 0 the colour records are not copied, and their cells become free.
        p->CRFirst = p->CRFlags ? int16_t(copyList(p->CRFirst, 8)) : int16_t(-1);
        if (w && GeHasPoints(&w->pendingGE) && w->pendingGE.gPolypoints != -1)
            w->pendingGE.gPolypoints = int16_t(copyList(w->pendingGE.gPolypoints, 1));
        // The pending element's attached text is counted with the page: keep it too.
        if (w && GeHasText(&w->pendingGE) && w->pendingGE.TEFirst != -1)
            w->pendingGE.TEFirst = int16_t(copyAttachedText(w->pendingGE.TEFirst));
        p->xLayer = savedLayer;
    }
};

}  // namespace

// Rebuilds the pool so that used cells come first and free ones follow. Cell indices held across
// this call become invalid. With compaction deferred or the page read-only, nothing moves and just
// the size is returned.
int LayoutCompact(LAYOUT_REC* p) {
    LayoutWorkBlock* w = wb(p);
    if ((w && w->compactDeferred) || (p->flags & LF_READONLY)) return LayoutGetUsedBytes(p);
    // This work comes before the copy so that records deleted by the purge are not carried over.
    if (!(p->flags & LF_NQL)) {
        if (!(p->flags & LF_PICKSELECT) && g_pendingEditHook) g_pendingEditHook(p, 0);
        LayoutRemapFonts(p);
        if (w) LayoutPurgeOrphanRecords(p);
    }
    if (CgIsDbcsMode()) p->flags |= LF_DBCS;
    else p->flags &= uint16_t(~LF_DBCS);
    auto* scratch = static_cast<uint8_t(*)[8]>(CgMemAlloc(size_t(LAYOUT_CELLS) * 8));
    // Without the buffer the cells stay where they are; the hook, font and purge steps have
    // already taken effect.
    if (!scratch) {
        msg(2834, "INTERNAL MEMORY ERROR: NO ROOM FOR COMPACTION", "pagecore.dll", MSG_OWNER_HOST);
        CgBeep();
        return LayoutGetUsedBytes(p);
    }
    Compactor c{p, scratch, 0, std::vector<uint8_t>(LAYOUT_CELLS, 0)};
    c.run();
    std::memcpy(p->cells, scratch, size_t(c.used) * 8);
    CgMemFree(scratch);
    // With 1200 cells used, the free list starts at 1200 and LayoutExtendCellPool chains the rest;
    // a full pool gets an empty list and no tail.
    p->TXXFree = int16_t(c.used < LAYOUT_CELLS ? c.used : -1);
    if (c.used < LAYOUT_CELLS) LayoutExtendCellPool(p, LAYOUT_CELLS);
    else p->TXXFreeEnd = -1;
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    LayoutStoreParamBlock(p);
    if (w) w->poolNearlyFull = 0;
    return LayoutGetUsedBytes(p);
}

// ---- integrity count ----
int LayoutCountFreeCells(LAYOUT_REC* p) {
    if (p->TXXFree == -1) return 0;
    int n = 0;
    for (int i = p->TXXFree; i != -1 && fits(i, 1); i = freeLink(p, i)) {
        // A looping list leaves n at LAYOUT_CELLS + 1, so the sum in LayoutVerifyCellCount cannot
        // come out right and the page is compacted if it has a work block.
        if (++n > LAYOUT_CELLS) {
            msg(2832, "LAYOUT INTEGRITY ERROR - FREECOUNT LIMIT", "pagecore.dll", MSG_OWNER_HOST);
            break;  // a longer list is a cycle
        }
    }
    return n;
}

namespace {
// Characters of an element up to the first code 0, plus its end-of-text cell when
// the list has one (a damaged list without it is then found short, and compaction
// gives it one back).
int charCells(LAYOUT_REC* p, int head) {
    if (head == -1) return 0;
    int n = 0;
    bool ended = false;
    walk(p, head, 1, [&](int i) {
        // Records that the end was found and returns false, which stops the walk; cells chained
        // behind the code 0 are not counted.
        if (LayoutRec<TX_CHAR>(p, i)->txChar == 0) return !(ended = true);
        ++n;
        return true;
    });
    return n + (ended ? 1 : 0);
}
// The two flags let records and characters be counted separately. An element with two runs and
// five characters plus the end cell has 12 record cells and 6 character cells.
int textListCells(LAYOUT_REC* p, int head, bool withChars, bool withRecords) {
    int n = 0;
    walk(p, head, 4, [&](int i) {
        auto* te = LayoutRec<TE_RECORD>(p, i);
        if (withRecords) n += 4 + 4 * count(p, RunHead(te), 4);
        if (withChars) n += charCells(p, te->txFirst);
        return true;
    });
    return n;
}
int attachedCells(LAYOUT_REC* p, const GE_RECORD* ge) {
    return GeHasText(ge) ? textListCells(p, ge->TEFirst, true, true) : 0;
}
int pointCells(LAYOUT_REC* p, const GE_RECORD* ge) {
    return GeHasPoints(ge) && ge->gPolypoints != -1 ? count(p, ge->gPolypoints, 1) : 0;
}
}  // namespace

// The five kinds divide the used cells without overlap: 1 for SE, CR and VLS records, 2 for
// graphic elements with points and attached text, 3 for text elements and runs, 4 for their
// characters, 5 for the pending element's text. A new owner of cells must be added to exactly one
// kind and to Compactor::run.
int LayoutCountCellsByKind(LAYOUT_REC* p, int kind) {
    int16_t savedLayer = p->xLayer;
    int n = 0;
    LayoutWorkBlock* w = wb(p);
    switch (kind) {
    case 1:
        n += 10 * count(p, p->SEFirst, 10) + 8 * count(p, p->CRFirst, 8);
        walkVls(p, [&](int i) { n += vlsCells(p, i); return true; });
        break;
    case 2:
        for (int L = 0; L < LAYOUT_LAYERS; ++L) {
            p->xLayer = int16_t(L);
            walk(p, p->GEFirst[L], 4, [&](int i) {
                auto* ge = LayoutRec<GE_RECORD>(p, i);
                n += 4 + pointCells(p, ge) + attachedCells(p, ge);
                return true;
            });
        }
        // The pending element itself lies in the work block, so its points count here but its
        // record does not.
        if (w) n += pointCells(p, &w->pendingGE);
        for (auto& slot : p->drawStyle) n += pointCells(p, &slot);
        break;
    case 3:
        for (int L = 0; L < LAYOUT_LAYERS; ++L) n += textListCells(p, p->TEFirst[L], false, true);
        break;
    case 4:
        for (int L = 0; L < LAYOUT_LAYERS; ++L) n += textListCells(p, p->TEFirst[L], true, false);
        break;
    case 5:
        if (w) n += attachedCells(p, &w->pendingGE);
        break;
    default:
        break;
    }
    p->xLayer = savedLayer;
    return n;
}

// Free and used cells must add up to LAYOUT_CELLS; a lost or doubly owned cell breaks the sum, and
// compaction rebuilds the pool from what the lists reach. Returns 1 on a mismatch even if no work
// block allowed the compaction. Read-only pages report 0 uncounted.
int LayoutVerifyCellCount(LAYOUT_REC* p, int) {
    if (p->flags & LF_READONLY) return 0;
    int sum = LayoutCountFreeCells(p);
    for (int k = 1; k <= 5; ++k) sum += LayoutCountCellsByKind(p, k);
    if (sum == LAYOUT_CELLS) return 0;
    if (wb(p)) LayoutCompact(p);
    return 1;
}

// ---- element ids ----
void LayoutResetElementIds(LAYOUT_REC* p) {
    if (LayoutWorkBlock* w = wb(p)) {
        w->idCounter = 0;
        std::memset(w->idTable, 0, sizeof w->idTable);
    }
}

// Steps the counter to the next unmarked id without marking it; LayoutMarkElementId does that.
// Returns 0 without a work block or when the counter wraps, and the call after a wrap starts at 1
// again. Ids above 32767 come out negative: 40000 is returned as -25536.
int16_t LayoutNewElementId(LAYOUT_REC* p) {
    LayoutWorkBlock* w = wb(p);
    if (!w) return 0;
    for (int guard = 0; guard < 65536; ++guard) {
        w->idCounter = uint16_t(w->idCounter + 1);
        if (w->idCounter == 0) return 0;
        if (!w->idTable[w->idCounter]) return int16_t(w->idCounter);
    }
    return 0;
}

void LayoutMarkElementId(LAYOUT_REC* p, int16_t id) {
    // The cast turns a negative id back into its table index.
    if (LayoutWorkBlock* w = wb(p)) w->idTable[uint16_t(id)] = 1;
}

static void markTextList(LAYOUT_REC* p, LayoutWorkBlock* w, int head) {
    walk(p, head, 4, [&](int i) {
        auto* te = LayoutRec<TE_RECORD>(p, i);
        // The mark 2 means that the id also has a style of its own; LayoutPurgeOrphanRecords keeps
        // style records for such ids alone.
        w->idTable[uint16_t(te->txID)] = TxNewStyle(te) ? 2 : 1;
        walk(p, RunHead(te), 4, [&](int r) {
                auto* run = LayoutRec<TE_RECORD>(p, r);
                w->idTable[uint16_t(run->txID)] = TxNewStyle(run) ? 2 : 1;
                return true;
            });
        return true;
    });
}

// Marks the ids of all elements that the layer lists reach, attached texts and runs included. The
// counter restarts at 0 as well, so new ids fill the gaps from 1 up.
void LayoutRebuildElementIds(LAYOUT_REC* p) {
    LayoutWorkBlock* w = wb(p);
    if (!w) return;
    LayoutResetElementIds(p);
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        markTextList(p, w, p->TEFirst[L]);
        walk(p, p->GEFirst[L], 4, [&](int i) {
            auto* ge = LayoutRec<GE_RECORD>(p, i);
            w->idTable[uint16_t(ge->gID)] = (ge->gFlags & GE_HASSTYLE) ? 2 : 1;
            if (GeHasText(ge)) markTextList(p, w, ge->TEFirst);
            return true;
        });
    }
    // Style slots use negative ids: slot 8, textStyle[0], has id -9 and table index 65527; slot 31
    // has id -32.
    for (int s = 8; s < 32; ++s)
        if (TxNewStyle(&p->textStyle[s - 8])) w->idTable[uint16_t(int16_t(-(s + 1)))] = 2;
    w->idTable[uint16_t(w->pendingGE.gID)] = 1;
}

// Deletes records whose owning id no longer occurs on the page. The id table is rebuilt first,
// since marks left from deleted elements would keep their records alive.
void LayoutPurgeOrphanRecords(LAYOUT_REC* p) {
    LayoutWorkBlock* w = wb(p);
    if (!w) return;
    LayoutRebuildElementIds(p);
    auto marked = [&](int16_t id) { return w->idTable[uint16_t(id)] != 0; };
    if (p->CRFlags) {
        // A deletion changes the list being walked, so the walk stops there and starts over from
        // the head until a pass deletes nothing.
        for (bool again = true; again;) {
            again = false;
            walk(p, p->CRFirst, 8, [&](int i) {
                auto* cr = LayoutRec<COLOR_RECORD>(p, i);
                if (marked(cr->CRID)) return true;
                deleteRecord(p, &p->CRFirst, 8, i);
                again = true;
                return false;
            });
        }
    }
    for (bool again = true; again;) {
        again = false;
        walk(p, p->SEFirst, 10, [&](int i) {
            auto* se = LayoutRec<SE_RECORD>(p, i);
            // Of the SE records, just those of class SE_TAGNAME belong to an element id; the other
            // classes stay.
            if (se->seClass != SE_TAGNAME || marked(se->seCode)) return true;
            deleteRecord(p, &p->SEFirst, 10, i);
            again = true;
            return false;
        });
    }
    for (bool again = true; again;) {
        again = false;
        walkVls(p, [&](int i) {
            auto* v = LayoutRec<VLSHeader>(p, i);
            // Element data needs an id with either mark, a style record one marked 2: if an
            // element loses its own style, its style record goes while its data stays.
            bool orphan = (v->vClass == VLS_ELEMENT_DATA && !marked(v->vCode)) ||
                          (v->vClass == VLS_STYLE && w->idTable[uint16_t(v->vCode)] != 2);
            if (!orphan) return true;
            deleteVls(p, i);  // by its place: a record of size 0 is found too
            again = true;
            return false;
        });
    }
}
