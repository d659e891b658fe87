/*
 * Edits the linked lists that make up a page: 4-cell records for text elements, graphic elements
 * and attribute runs, and 1-cell records for characters and points. Lists are chained by 16-bit
 * cell indices, with -1 as the end. Element lookups start from the head of the page's current
 * layer, and the character edits work on the current text element, whose list ends in a cell of
 * code 0. Attribute runs reuse the text element record but hang from an element's txTEExt; there
 * txFirst is the first character governed and txIndex the number of characters. Edits follow one
 * order: find the cell and its predecessor, allocate, fill, then relink; removal unlinks before it
 * frees.
 */
#include <vector>
// Element lists of a page: text elements, characters, attribute runs,
// graphic elements and their points.
#include <algorithm>
#include <vector>

#include "layout_internal.h"

using namespace lay;

namespace {

// Returns the address of the head slot, not its value, so that linkAfter and unlinkAt can change
// the head itself. An out-of-range layer number falls back to layer 0.
int16_t* teHead(LAYOUT_REC* p) { return &p->TEFirst[layer(p)]; }
int16_t* geHead(LAYOUT_REC* p) { return &p->GEFirst[layer(p)]; }
// The symmetric range lets the result fit an int8_t field without wrapping.
int clamp127(int v) { return std::clamp(v, -127, 127); }

// The cell of character n of a list and its predecessor (-1 for none).
struct CharPos {
    int cell = -1, pred = -1;
};
// When n lies past the end both fields stay -1, so test cell first; pred == -1 means "head of the
// list" only when cell is valid.
CharPos charAt(LAYOUT_REC* p, int head, int n) {
    CharPos r;
    int k = 0, pred = -1;
    walk(p, head, 1, [&](int i) {
        if (k++ == n) { r.cell = i; r.pred = pred; return false; }
        pred = i;
        return true;
    });
    return r;
}

// Links a 4-cell record c right after record `after` of a list (or at the head).
void linkAfter(LAYOUT_REC* p, int16_t* head, int after, int c) {
    // An empty list needs no special case: its head of -1 becomes the new record's link.
    if (after < 0) {
        setLink(p, c, 4, *head);
        *head = int16_t(c);
    } else {
        // The new record must take over the successor before `after` is redirected. In the other
        // order it would read back its own index and link to itself.
        setLink(p, c, 4, getLink(p, after, 4));
        setLink(p, after, 4, int16_t(c));
    }
}

// The record before index n of a list (-1 when n is the head or absent).
int predOf(LAYOUT_REC* p, int head, int cells, int target) {
    // target is a cell index, not a position. The -2 separates "not seen" from "seen at the head",
    // but both come back as -1, so a caller that must tell them apart checks the head itself, as
    // unlinkAt does.
    int pred = -1, found = -2;
    walk(p, head, cells, [&](int i) {
        if (i == target) { found = pred; return false; }
        pred = i;
        return true;
    });
    return found == -2 ? -1 : found;
}

void unlinkAt(LAYOUT_REC* p, int16_t* head, int cells, int cell) {
    if (cell < 0) return;
    int pred = predOf(p, *head, cells, cell);
    int next = getLink(p, cell, cells);
    if (pred < 0) {
        // No predecessor means either the head or a record that is not on this list; in the second
        // case the list and the record are left as they are.
        if (*head != cell) return;
        *head = int16_t(next);
    } else {
        setLink(p, pred, cells, int16_t(next));
    }
    // The removed record must not keep its link: LayoutFreeCells is also given the head of a whole
    // list elsewhere in this code, so a record freed with its old link could take its former
    // successors along.
    setLink(p, cell, cells, -1);
}

void copyStyleRecTE(LAYOUT_REC* p, TE_RECORD* dst, TE_RECORD* src) {
    if (!TxNewStyle(src)) return;
    uint8_t buf[STYLE_REC_BYTES];
    uint8_t* s = LayoutGetStyleRec(p, src, nullptr);
    if (!s) return;
    std::memcpy(buf, s, sizeof buf);  // the copy may move nothing, but keep it independent
    LayoutCopyStyleRec(p, dst, nullptr, 1, buf);
}

// Unlike copyStyleRecTE this does not test a flag on the source; LayoutInsertGE checks GE_HASSTYLE
// before calling.
void copyStyleRecGE(LAYOUT_REC* p, GE_RECORD* dst, GE_RECORD* src) {
    uint8_t buf[STYLE_REC_BYTES];
    uint8_t* s = LayoutGetStyleRec(p, nullptr, src);
    if (!s) return;
    std::memcpy(buf, s, sizeof buf);
    LayoutCopyStyleRec(p, nullptr, dst, 1, buf);
}

// A record copied from another element carries that element's ID, and colour records are looked up
// by ID, so a new element must get its own.
void newGeDefaults(LAYOUT_REC* p, GE_RECORD* ge) {
    ge->gID = LayoutNewElementId(p);
    ge->gFlags = uint8_t(ge->gFlags & ~GE_CLOCK);
    ge->gFlags = uint8_t(CgSwitches().geLocalModDefault ? (ge->gFlags | GE_LOCALMOD) : (ge->gFlags & ~GE_LOCALMOD));
}

}  // namespace

// ---- walking and finding ----
TE_RECORD* LayoutNextTE(LAYOUT_REC* p, TE_RECORD* te) {
    // Null starts at the head of the current layer. The end link of -1 fails the range check in
    // rec and gives null, which ends a caller's loop.
    return rec<TE_RECORD>(p, te ? te->txTENext : *teHead(p));
}
GE_RECORD* LayoutNextGE(LAYOUT_REC* p, GE_RECORD* ge) {
    return rec<GE_RECORD>(p, ge ? ge->gGENext : *geHead(p));
}
// The end-of-text cell is returned like any other character; a caller that wants text alone has to
// stop at code 0.
TX_CHAR* TENextTXChar(LAYOUT_REC* p, TE_RECORD* te, TX_CHAR* ch) {
    if (!te) return nullptr;
    return rec<TX_CHAR>(p, ch ? ch->txCNext : te->txFirst);
}
TX_CHAR* TENextTXCharPtr(LAYOUT_REC* p, TE_RECORD* te, TX_CHAR* ch) { return TENextTXChar(p, te, ch); }
TX_CHAR* LayoutNextTXChar(LAYOUT_REC* p, TX_CHAR* ch) { return TENextTXChar(p, LayoutCurTE(p), ch); }

// A negative index means the first element, while an index past the end gives null.
TE_RECORD* LayoutGetTEByIndex(LAYOUT_REC* p, int n) { return rec<TE_RECORD>(p, nth(p, *teHead(p), 4, std::max(n, 0))); }
GE_RECORD* LayoutGetGEByIndex(LAYOUT_REC* p, int n) { return rec<GE_RECORD>(p, nth(p, *geHead(p), 4, std::max(n, 0))); }

TE_RECORD* LayoutGetCurrentTE(LAYOUT_REC* p) {
    int L = layer(p);
    int i = nth(p, p->TEFirst[L], 4, std::max<int>(p->TEIndex[L], 0));
    // A stored index past the end is reset to 0 and the first element is used: with TEIndex 5 and
    // three elements, nth gives -1, TEIndex becomes 0 and element 0 is returned. On an empty layer
    // the result is null.
    if (i < 0 && p->TEIndex[L] != 0) {
        p->TEIndex[L] = 0;
        i = nth(p, p->TEFirst[L], 4, 0);
    }
    return rec<TE_RECORD>(p, i);
}
GE_RECORD* LayoutGetCurrentGE(LAYOUT_REC* p) {
    int L = layer(p);
    int i = nth(p, p->GEFirst[L], 4, std::max<int>(p->GEIndex[L], 0));
    if (i < 0 && p->GEIndex[L] != 0) {
        p->GEIndex[L] = 0;
        i = nth(p, p->GEFirst[L], 4, 0);
    }
    return rec<GE_RECORD>(p, i);
}

int LayoutLastTEIndex(LAYOUT_REC* p) { return std::max(count(p, *teHead(p), 4) - 1, 0); }
int LayoutGEMaxIndex(LAYOUT_REC* p) { return std::max(count(p, *geHead(p), 4) - 1, 0); }
// Differs from LayoutGEMaxIndex on an empty layer: this gives -1, the other 0. With three elements
// both give 2.
int LayoutLastGEIndex(LAYOUT_REC* p) { return count(p, *geHead(p), 4) - 1; }

TX_CHAR* LayoutGetTXCharPtr(LAYOUT_REC* p, int n) {
    TE_RECORD* te = LayoutCurTE(p);
    return te ? rec<TX_CHAR>(p, charAt(p, te->txFirst, std::max(n, 0)).cell) : nullptr;
}
// A result of 0 stands for no element, an index past the end, or the end-of-text cell; callers
// cannot tell these apart.
uint16_t TEGetCharAt(LAYOUT_REC* p, TE_RECORD* te, int n) {
    if (!te) return 0;
    TX_CHAR* c = rec<TX_CHAR>(p, charAt(p, te->txFirst, std::max(n, 0)).cell);
    return c ? c->txChar : 0;
}
uint16_t LayoutGetTECharAt(LAYOUT_REC* p, int n) { return TEGetCharAt(p, LayoutCurTE(p), n); }

int LayoutCountChars(LAYOUT_REC* p) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return 0;
    int n = 0;
    walk(p, te->txFirst, 1, [&](int i) {
        // The end-of-text cell stops the walk before it is counted, so "AB" gives 2 although its
        // list has three cells.
        if (LayoutRec<TX_CHAR>(p, i)->txChar == 0) return false;
        ++n;
        return true;
    });
    return n;
}

// The returned pointer is the stored point, in sixteenths of a unit relative to the element. The
// copy in out is in whole units with the element's position added: geX 160 in an element at 30
// gives 40. When the point does not exist, out is not written.
GE_POINT* LayoutGetGEPoint(LAYOUT_REC* p, GE_RECORD* ge, int n, GE_POINT* out) {
    if (!ge) return nullptr;
    GE_POINT* pt = rec<GE_POINT>(p, nth(p, ge->gPolypoints, 1, std::max(n, 0)));
    if (pt && out) {
        *out = *pt;
        out->geX = int16_t(pt->geX / 16 + ge->gCrsr[0]);
        out->geY = int16_t(pt->geY / 16 + ge->gCrsr[1]);
    }
    return pt;
}

// ---- text elements ----
void LayoutInitTEChars(LAYOUT_REC* p, TE_RECORD* te) {
    // A single 8-byte cell becomes the whole character list, its zero code marking the end of the
    // text. The old txFirst is overwritten and not freed, so call this on an element that has no
    // characters of its own to lose. If allocation fails txFirst is negative and LayoutInsertChar
    // refuses the element.
    if (!te) return;
    int c = LayoutAllocCells(p, 8);
    te->txFirst = int16_t(c);
    te->txIndex = 0;
    TxSetCGroup(te, 0);
    te->txID = LayoutNewElementId(p);
    TxSetLocalMod(te, false);
}

// Turns a raw copy of a record into a separate element. The copied run chain belongs to the
// source, so the copy drops it, flag and index together. The new ID is set before the colours are
// copied because colour records are found by ID.
static void finishTECopy(LAYOUT_REC* p, TE_RECORD* copy, TE_RECORD* src) {
    copy->txFlags = uint16_t(copy->txFlags & ~TX_XLINK);
    copy->txTEExt = -1;
    TxSetLocalMod(copy, false);
    copy->txID = LayoutNewElementId(p);
    LayoutCopyTEColor(p, copy, src);
    copyStyleRecTE(p, copy, src);
}

// A given source takes precedence over index. The new element follows its source in the list,
// whereas LayoutCloneTEAt puts the copy in front.
TE_RECORD* LayoutNewTEAfter(LAYOUT_REC* p, TE_RECORD* source, int index) {
    // A negative index names the first element, as the index lookups do.
    TE_RECORD* src = source ? source : LayoutGetTEByIndex(p, index);
    if (!src) return nullptr;
    int si = idxOf(p, src);
    int c = LayoutAllocCells(p, 32);
    if (c < 0) return nullptr;
    auto* te = LayoutRec<TE_RECORD>(p, c);
    std::memcpy(te, src, 32);
    if (si >= 0) {
        te->txTENext = src->txTENext;
        src->txTENext = int16_t(c);
    } else {
        te->txTENext = -1;  // a source outside the pool has no list to join
    }
    finishTECopy(p, te, src);
    return te;
}

// The copy takes over position index and the source moves to index + 1. For the first element the
// predecessor is -1 and the copy becomes the head. Returns 0 if there is no such element or no
// room.
int LayoutCloneTEAt(LAYOUT_REC* p, int index) {
    // Compaction runs before a cell index is looked up, so that no index or pointer held below can
    // go stale through it.
    LayoutCompact(p);
    int16_t* head = teHead(p);
    int si = nth(p, *head, 4, std::max(index, 0));
    if (si < 0) return 0;
    int pred = predOf(p, *head, 4, si);
    int c = LayoutAllocCells(p, 32);
    if (c < 0) return 0;
    auto* te = LayoutRec<TE_RECORD>(p, c);
    std::memcpy(te, LayoutRec<TE_RECORD>(p, si), 32);
    linkAfter(p, head, pred, c);
    finishTECopy(p, te, LayoutRec<TE_RECORD>(p, si));
    return 1;
}

// Works on a list of 4-cell records given by its head, which is how normaliseRuns uses it on a run
// chain. index is a position in that list, and the record's own cells are freed as well as
// unlinked.
void LayoutUnlinkTE(LAYOUT_REC* p, int index, int16_t* listHead) {
    if (!listHead) return;
    int i = nth(p, *listHead, 4, index);
    if (i < 0 || index < 0) return;
    unlinkAt(p, listHead, 4, i);
    LayoutFreeCells(p, i, 32);
}

static void moveToLayer(LAYOUT_REC* p, int16_t* heads, int index, int from, int to) {
    if (from < 0 || from >= LAYOUT_LAYERS || to < 0 || to >= LAYOUT_LAYERS || index < 0) return;
    int i = nth(p, heads[from], 4, index);
    if (i < 0) return;
    unlinkAt(p, &heads[from], 4, i);
    // The element arrives at the front of the target layer, which moves the positions there up by
    // one. The target head is read after the unlink, so with equal layers the element simply comes
    // to the front.
    setLink(p, i, 4, heads[to]);
    heads[to] = int16_t(i);
}
void LayoutMoveTEToLayer(LAYOUT_REC* p, int index, int fromLayer, int toLayer) {
    moveToLayer(p, p->TEFirst, index, fromLayer, toLayer);
}
void LayoutMoveGEToLayer(LAYOUT_REC* p, int index, int fromLayer, int toLayer) {
    moveToLayer(p, p->GEFirst, index, fromLayer, toLayer);
}

static int leadingTabs(LAYOUT_REC* p, TE_RECORD* te) {
    int n = 0;
    walk(p, te->txFirst, 1, [&](int i) {
        if (LayoutRec<TX_CHAR>(p, i)->txChar != 9) return false;
        ++n;
        return true;
    });
    // The count is used as an index into tabPos, so it is capped: 20 leading tabs use slot 15.
    return std::min(n, 15);
}

// Sorts by baseline, then by the tab column where baselines are equal. Both stages are bubble
// sorts that swap neighbours on a strict "less than", so equal elements keep their order and a
// pass without a swap ends the stage.
void LayoutSortTEsByBaseline(LAYOUT_REC* p) {
    if (p->flags & LF_NQL) return;
    int L = layer(p);
    std::vector<int> cells;
    walk(p, p->TEFirst[L], 4, [&](int i) { cells.push_back(i); return true; });
    int n = int(cells.size());
    if (n < 2) return;
    // Trading contents instead of relinking keeps the cells array valid for the whole sort. The
    // links are swapped along with the 32 bytes and have to be put back.
    auto swapAt = [&](int k) {  // contents of positions k - 1 and k, links kept
        auto* a = LayoutRec<TE_RECORD>(p, cells[k - 1]);
        auto* b = LayoutRec<TE_RECORD>(p, cells[k]);
        int16_t la = a->txTENext, lb = b->txTENext;
        CgMemExchange(a, b, 32);
        a->txTENext = la;
        b->txTENext = lb;
        // Keeps the index on the same element as its contents move: for a swap at k = 3, index 3
        // becomes 2 and 2 becomes 3.
        if (p->TEIndex[L] == k) p->TEIndex[L] = int16_t(k - 1);
        else if (p->TEIndex[L] == k - 1) p->TEIndex[L] = int16_t(k);
    };
    for (int pass = 0; pass <= n; ++pass) {
        bool swapped = false;
        for (int k = 1; k < n; ++k)
            if (LayoutRec<TE_RECORD>(p, cells[k])->txBase < LayoutRec<TE_RECORD>(p, cells[k - 1])->txBase) {
                swapAt(k);
                swapped = true;
            }
        if (!swapped) break;
    }
    // This relies on the first stage having made equal baselines adjacent. Only neighbours with
    // the same baseline trade places, so the baseline order survives.
    for (int pass = 0; pass <= n; ++pass) {
        bool swapped = false;
        for (int k = 1; k < n; ++k) {
            auto* a = LayoutRec<TE_RECORD>(p, cells[k - 1]);
            auto* b = LayoutRec<TE_RECORD>(p, cells[k]);
            if (a->txBase == b->txBase && p->tabPos[leadingTabs(p, b)] < p->tabPos[leadingTabs(p, a)]) {
                swapAt(k);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
    // The contents may now sit in other cells, so the current element is looked up again through
    // the adjusted index.
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
}

// ---- graphic elements ----
int LayoutAllocGEAfter(LAYOUT_REC* p, int index) {
    int16_t* head = geHead(p);
    int after = -1;
    if (index >= 0) {
        after = nth(p, *head, 4, index);
        if (after < 0) return 0;
    }
    int c = LayoutAllocCells(p, 32);
    if (c < 0) return 0;
    auto* ge = LayoutRec<GE_RECORD>(p, c);
    // Must come before linkAfter: once `after` links to the new record, copying its 32 bytes would
    // give the new record a link to itself.
    if (after >= 0) std::memcpy(ge, LayoutRec<GE_RECORD>(p, after), 32);
    // index -1: the zeroed record goes to the head of the list (the only element
    // of an empty layer).
    linkAfter(p, head, after, c);
    newGeDefaults(p, ge);
    // After a copy this drops the neighbour's point list; in a zeroed record a 0 here would name
    // cell 0 as a point.
    ge->gPolypoints = -1;
    return 1;
}

// As with LayoutCloneTEAt, the copy goes in front of the source and takes over its position.
int LayoutCloneGEAt(LAYOUT_REC* p, int index) {
    int16_t* head = geHead(p);
    int si = nth(p, *head, 4, std::max(index, 0));
    if (si < 0) return 0;
    int pred = predOf(p, *head, 4, si);
    int c = LayoutAllocCells(p, 32);
    if (c < 0) return 0;
    auto* ge = LayoutRec<GE_RECORD>(p, c);
    std::memcpy(ge, LayoutRec<GE_RECORD>(p, si), 32);
    linkAfter(p, head, pred, c);
    newGeDefaults(p, ge);
    return 1;
}

// Copies 30 of the 32 bytes. The last two are the link word, so the destination keeps its place in
// its list.
void GECopyRecord(const GE_RECORD* source, GE_RECORD* destination) { std::memcpy(destination, source, 30); }

// Allocates the element after position index, then, if asked, takes over the neighbour's
// attributes, points and colours. Returns 1 once the record exists, even when a later copying step
// finds nothing to copy.
int LayoutInsertGE(LAYOUT_REC* p, int index, int copyAttributes) {
    if (!LayoutAllocGEAfter(p, index)) return 0;
    if (!copyAttributes || index < 0) return 1;
    int16_t* head = geHead(p);
    GE_RECORD* src = rec<GE_RECORD>(p, nth(p, *head, 4, index));
    GE_RECORD* ge = rec<GE_RECORD>(p, nth(p, *head, 4, index + 1));
    if (!src || !ge) return 1;
    // GECopyRecord overwrites the ID just assigned, so it is saved and put back; otherwise two
    // elements would share one colour record.
    int16_t id = ge->gID;
    GECopyRecord(src, ge);
    ge->gID = id;
    if (src->gFlags & GE_CLOCK) ge->gFlags = uint8_t(ge->gFlags & ~GE_CLOCK);
    if (GeHasPoints(src)) {
        ge->gPrimitive = 1;
        // The copied head still names the source's points. Without this reset GESetPrimitive would
        // free them as the old points of the new element before reading them as the template.
        ge->gPolypoints = -1;
        GESetPrimitive(p, src->gPrimitive, src, ge, 1);
    }
    if (LayoutFindColorRecord(p, src->gID)) {
        COLOR_RECORD* d = LayoutGetGEColorRecord(p, ge);
        // Looked up again because fetching the destination's record may add one, and a pointer
        // taken earlier should not be relied on across that call.
        COLOR_RECORD* s = LayoutFindColorRecord(p, src->gID);
        if (d && s) ColorRecordCopy(p, d, s);
        if (ge->gFlags & GE_HASSTYLE) copyStyleRecGE(p, ge, src);
    } else {
        // 63 is the character '?', which GESetPrimitive also replaces by 1.
        if (src->gCode == 63) ge->gCode = 1;
        LayoutGetGEColorRecord(p, ge);
    }
    return 1;
}

// The layer's GEIndex is not adjusted here; if it now lies past the end, LayoutGetCurrentGE resets
// it to 0.
void LayoutDeleteGEAt(LAYOUT_REC* p, int index) {
    int16_t* head = geHead(p);
    int i = nth(p, *head, 4, index);
    if (i < 0 || index < 0) return;
    unlinkAt(p, head, 4, i);
    LayoutFreeCells(p, i, 32);
}

// ---- characters of the current text element ----
int LayoutInsertChar(LAYOUT_REC* p, int charIndex, uint16_t code, int width, int adjust, int kern) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te || !fits(te->txFirst, 1)) return -1;
    CharPos at = charAt(p, te->txFirst, std::max(charIndex, 0));
    if (at.cell < 0) {  // past the end: in front of the end-of-text cell
        // The count includes the end-of-text cell, so n - 1 is that cell: for "AB" and index 9,
        // count is 3 and the character goes in front of position 2, after B.
        int n = count(p, te->txFirst, 1);
        at = charAt(p, te->txFirst, n - 1);
        if (at.cell < 0) return -1;
    }
    int c = LayoutAllocCells(p, 8);
    if (c < 0) return -1;
    auto* ch = LayoutRec<TX_CHAR>(p, c);
    ch->txChar = code;
    ch->txCWidth = int16_t(width);
    ch->txCAdj = int8_t(clamp127(adjust));
    ch->txCKern = int8_t(clamp127(kern));
    ch->txCNext = int16_t(at.cell);
    if (at.pred < 0) te->txFirst = int16_t(c);
    else LayoutRec<TX_CHAR>(p, at.pred)->txCNext = int16_t(c);
    return c;
}

void LayoutDeleteChar(LAYOUT_REC* p, int index) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te || index < 0) return;
    CharPos at = charAt(p, te->txFirst, index);
    if (at.cell < 0) return;
    auto* ch = LayoutRec<TX_CHAR>(p, at.cell);
    if (ch->txCNext == -1) return;  // the end-of-text cell stays
    if (at.pred < 0) te->txFirst = ch->txCNext;
    else LayoutRec<TX_CHAR>(p, at.pred)->txCNext = ch->txCNext;
    // Cut before freeing for the same reason as in unlinkAt.
    ch->txCNext = -1;
    LayoutFreeCells(p, at.cell, 8);
}

// Unlike TEGetCharAt, a negative index is refused instead of meaning the first character. The
// end-of-text cell counts as a position here, so an index equal to the text length finds it.
static TX_CHAR* curChar(LAYOUT_REC* p, int index) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te || index < 0) return nullptr;
    return rec<TX_CHAR>(p, charAt(p, te->txFirst, index).cell);
}

void LayoutSetCharAt(LAYOUT_REC* p, int index, uint16_t code, int width, int adjust) {
    if (TX_CHAR* c = curChar(p, index)) {
        c->txChar = code;
        c->txCWidth = int16_t(width);
        c->txCAdj = int8_t(clamp127(adjust));
    }
}
void LayoutSetCharCode(LAYOUT_REC* p, int index, uint16_t code) {
    if (TX_CHAR* c = curChar(p, index)) c->txChar = code;
}
void LayoutSetCharWidth(LAYOUT_REC* p, int index, int width) {
    if (TX_CHAR* c = curChar(p, index)) c->txCWidth = int16_t(width);
}
int LayoutAdjustCharAdj(LAYOUT_REC* p, int index, int delta) {
    TX_CHAR* c = curChar(p, index);
    if (!c) return 0;
    // The sum is formed as an int before clamping: 120 + 20 gives 127 where int8_t arithmetic
    // would wrap. The stored value is returned, and 0 is also the answer for a missing character.
    c->txCAdj = int8_t(clamp127(c->txCAdj + delta));
    return c->txCAdj;
}
int LayoutAdjustCharKern(LAYOUT_REC* p, int index, int delta) {
    TX_CHAR* c = curChar(p, index);
    if (!c) return 0;
    c->txCKern = int8_t(clamp127(c->txCKern + delta));
    return c->txCKern;
}

// ---- points ----
int LayoutInsertGEPoint(LAYOUT_REC* p, GE_RECORD* ge, int afterIndex) {
    if (!ge || afterIndex < 0) return 0;
    int at = nth(p, ge->gPolypoints, 1, afterIndex);
    if (at < 0) return 0;
    int c = LayoutAllocCells(p, 8);
    if (c < 0) return 0;
    *LayoutRec<GE_POINT>(p, c) = *LayoutRec<GE_POINT>(p, at);
    LayoutRec<GE_POINT>(p, at)->gePNext = int16_t(c);
    return 1;
}

void LayoutDeleteGEPoint(LAYOUT_REC* p, int index) {
    GE_RECORD* ge = LayoutCurGE(p);
    // At least three points remain: from four one may go, from three none.
    if (!ge || index < 0 || count(p, ge->gPolypoints, 1) < 4) return;
    int i = nth(p, ge->gPolypoints, 1, index);
    if (i < 0) return;
    unlinkAt(p, &ge->gPolypoints, 1, i);
    LayoutFreeCells(p, i, 8);
}

// Besides measuring, this rewrites the stored points relative to the new top left corner, so the
// caller must move gCrsr to out->left and out->top for the shape to stay in place. Example: an
// element at 100 with points 0 and 320 lies at 100 and 120; moving point 0 by -10 gives 90 and
// 120, stored as 0 and 480. A moveIndex of -1 moves no point.
EngineRect* LayoutGetGEPointBounds(LAYOUT_REC* p, GE_RECORD* ge, int moveIndex, int dx, int dy, EngineRect* out) {
    if (!ge || !out || !GeHasPoints(ge) || ge->gPolypoints == -1) return nullptr;
    out->left = out->top = 32767;
    out->right = out->bottom = -1;
    std::vector<int> cells;
    std::vector<int> xs, ys;
    bool tooMany = false;
    walk(p, ge->gPolypoints, 1, [&](int i) {
        if (cells.size() == 128) { tooMany = true; return false; }
        auto* pt = LayoutRec<GE_POINT>(p, i);
        int x = int16_t(pt->geX / 16 + ge->gCrsr[0]), y = int16_t(pt->geY / 16 + ge->gCrsr[1]);
        if (int(cells.size()) == moveIndex) { x += dx; y += dy; }
        cells.push_back(i);
        xs.push_back(x);
        ys.push_back(y);
        out->left = std::min(out->left, x);
        out->top = std::min(out->top, y);
        out->right = std::max(out->right, x);
        out->bottom = std::max(out->bottom, y);
        return true;
    });
    // With more than 128 points nothing is stored, since shifting part of the list would distort
    // the shape; out then covers just the first 128.
    if (tooMany) return out;
    for (size_t k = 0; k < cells.size(); ++k) {
        auto* pt = LayoutRec<GE_POINT>(p, cells[k]);
        // Coordinates were cut to whole units above, so the sixteenths are lost: 327 comes back as
        // 320 when left equals the element's position.
        pt->geX = int16_t((xs[k] - out->left) * 16);
        pt->geY = int16_t((ys[k] - out->top) * 16);
    }
    return out;
}

void LayoutMirrorGEPoints(LAYOUT_REC* p, int horizontal, int vertical) {
    GE_RECORD* ge = LayoutCurGE(p);
    if (!ge) return;
    walk(p, ge->gPolypoints, 1, [&](int i) {
        auto* pt = LayoutRec<GE_POINT>(p, i);
        // Reflects within the element's box in sixteenths: with a width of 20, a point at 80 goes
        // to 320 - 80 = 240.
        if (horizontal) pt->geX = int16_t(ge->gSize[0] * 16 - pt->geX);
        if (vertical) pt->geY = int16_t(ge->gSize[1] * 16 - pt->geY);
        return true;
    });
    EngineRect r;
    // Called for its side effect of shifting the points so that the smallest coordinates are 0;
    // the rectangle itself is not used.
    LayoutGetGEPointBounds(p, ge, -1, 0, 0, &r);
}

// Changes the element's type and builds the matching points, either scaled from templ or as a
// default shape. Returns 1 only when a new point list was made; 0 also covers changes of type that
// need no points. templ must not share its point list with ge, because ge's list is freed before
// templ's is read.
int GESetPrimitive(LAYOUT_REC* p, int primitive, GE_RECORD* templ, GE_RECORD* ge, int clearHigh) {
    if (!ge) return 0;
    uint8_t first = uint8_t((clearHigh ? 0 : (ge->gPrimitive & 0xF0)) | uint8_t(primitive));
    if (ge->gCode == '?') ge->gCode = 1;
    if (p->flags & LF_READONLY) return 0;
    int newPrim = primitive & 15;
    // Nothing to do when the type stays the same, except for a text path, whose points are reset
    // to the default shape.
    if (ge->gPrimitive == uint8_t(primitive) && !templ && newPrim != GE_TEXTPATH) return 0;
    int oldPrim = GePrimitive(ge);
    bool oldHas = GeHasPoints(ge);
    // Polygon and curve use the same kind of point list, so without a template the existing points
    // are kept and just the type changes.
    if (!templ && ((oldPrim == GE_POLYGON && newPrim == GE_CURVE) || (oldPrim == GE_CURVE && newPrim == GE_POLYGON))) {
        ge->gPrimitive = first;
        return 0;
    }
    bool freed = false;
    if (oldHas && ge->gPolypoints != -1) {
        LayoutFreeCells(p, ge->gPolypoints, 8);
        freed = true;
    }
    ge->gPolypoints = -1;
    bool newHas = newPrim == GE_POLYGON || newPrim == GE_CURVE || newPrim == GE_TEXTPATH;
    if (!newHas) {
        ge->gPrimitive = first;
        return 0;
    }
    std::vector<GE_POINT> pts;
    if (templ) {
        int tw = templ->gSize[0], th = templ->gSize[1];
        walk(p, templ->gPolypoints, 1, [&](int i) {
            GE_POINT pt = *LayoutRec<GE_POINT>(p, i);
            // Scales by the ratio of the two sizes: a point at 320 in a template of width 40 lands
            // at 160 in an element of width 20. If either template dimension is 0 the points are
            // taken unscaled, which avoids dividing by zero.
            if (tw && th) {
                pt.geX = int16_t(int32_t(pt.geX) * ge->gSize[0] / tw);
                pt.geY = int16_t(int32_t(pt.geY) * ge->gSize[1] / th);
            }
            pts.push_back(pt);
            return true;
        });
    } else {
        int W = 16 * ge->gSize[0], H = 16 * ge->gSize[1];
        auto add = [&](int x, int y) { pts.push_back(GE_POINT{int16_t(x), int16_t(y), 0, -1}); };
        // Default shapes fill the element's box. For a 20 by 20 element W and H are 320: the text
        // path gets (0,213), (106,0), (213,319), (319,106) and the others the diamond (0,160),
        // (160,319), (319,160), (160,0).
        if (newPrim == GE_TEXTPATH) {
            add(0, int(H * 0.667));
            add(int(W * 0.333), 0);
            add(int(W * 0.667), H - 1);
            add(W - 1, int(H * 0.333));
        } else {
            add(0, H / 2);
            add(W / 2, H - 1);
            add(W - 1, H / 2);
            add(W / 2, 0);
        }
    }
    int headCell = -1, prev = -1;
    int made = 0;
    for (const GE_POINT& pt : pts) {
        int c = LayoutAllocCells(p, 8);
        if (c < 0) continue;  // a point that cannot be inserted is skipped
        auto* np = LayoutRec<GE_POINT>(p, c);
        *np = pt;
        np->gePNext = -1;
        if (prev < 0) headCell = c;
        else LayoutRec<GE_POINT>(p, prev)->gePNext = int16_t(c);
        prev = c;
        ++made;
    }
    ge->gPolypoints = int16_t(headCell);
    // No point was made, either for lack of cells or because the template had none. If the old
    // points are already gone, the old type must go too, or it would stand without its points;
    // otherwise the type is left unchanged.
    if (!made) {
        if (freed) ge->gPrimitive = 0;
        return 0;
    }
    ge->gPrimitive = first;
    return 1;
}

// ---- attribute runs ----
TE_RECORD* LayoutGetCharAttrRun(LAYOUT_REC* p, TE_RECORD* te, int charIndex, int flags) {
    if (!te) return nullptr;
    int idx = charIndex == -1 ? te->txIndex : charIndex;
    // With this flag a position at or past the end of the text steps back by one, so it picks up
    // the attributes of the last character.
    if ((flags & 128) && idx >= 1) {
        CharPos at = charAt(p, te->txFirst, idx);
        if (at.cell < 0 || LayoutRec<TX_CHAR>(p, at.cell)->txChar == 0) --idx;
    }
    TE_RECORD* result = te;
    walk(p, RunHead(te), 4, [&](int i) {
        auto* r = LayoutRec<TE_RECORD>(p, i);
        // The walk goes on after a match, so the last covering run wins. With runs over 0-4 and
        // 3-4, character 4 gets the second, character 2 the first and character 7 the element.
        // LayoutSplitAttrRun depends on this when it appends its run.
        if (r->txFirst <= idx && idx < r->txFirst + r->txIndex) result = r;
        return true;
    });
    if (flags & 1) {
        te->txFlags |= TX_DIRTY;
        result->txFlags |= TX_DIRTY;
        if (p->flags & LF_PICKSELECT) TxSetLocalMod(result, true);
    }
    return result;
}

// Gives one character a run of its own with the attributes it has now. The covering run is not
// shortened; the new one overrides it by standing at the tail of the chain.
int LayoutSplitAttrRun(LAYOUT_REC* p, int charIndex) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return 0;
    TE_RECORD* src = LayoutGetCharAttrRun(p, te, charIndex, 0);
    int si = idxOf(p, src);
    int c = LayoutAllocCells(p, 32);
    if (c < 0) return 0;
    auto* run = LayoutRec<TE_RECORD>(p, c);
    std::memcpy(run, src, 32);
    int tail = last(p, RunHead(te), 4);
    if (tail < 0) te->txTEExt = int16_t(c);
    else LayoutRec<TE_RECORD>(p, tail)->txTENext = int16_t(c);
    te->txFlags |= TX_XLINK;
    run->txFirst = int16_t(charIndex);
    run->txIndex = 1;
    run->txTLXPos = 0;
    // In a run txBase is an offset from the element's baseline, while the element's own txBase is
    // a position, so a run made from the element starts at 0.
    run->txBase = src == te ? 0 : src->txBase;
    run->txTENext = -1;
    run->txFlags = uint16_t(run->txFlags & ~TX_XLINK);
    run->txTEExt = -1;
    run->txID = LayoutNewElementId(p);
    if (!(p->flags & LF_NQL)) {
        // The source is found again by its cell index; te stands in when the index is negative.
        src = si >= 0 ? LayoutRec<TE_RECORD>(p, si) : te;
        if (COLOR_RECORD* scr = LayoutFindColorRecord(p, src->txID)) {
            int16_t sid = src->txID;
            if (COLOR_RECORD* d = LayoutGetTEColorRecord(p, run)) {
                scr = LayoutFindColorRecord(p, sid);
                if (scr) ColorRecordCopy(p, d, scr);
            }
        }
        copyStyleRecTE(p, run, src);
    }
    return 1;
}

static bool flagsEqual(const TE_RECORD* a, const TE_RECORD* b) {
    const uint16_t mask = TX_ITALIC | TX_HQBOLD | TX_UNDERLINE;
    return (a->txFlags & mask) == (b->txFlags & mask) && TxAngle(a) == TxAngle(b);
}

// The tests narrow as arguments are missing: without p colours and style records are skipped, and
// without te baselines are not compared.
int LayoutAttrRunsEqual(LAYOUT_REC* p, TE_RECORD* te, TE_RECORD* a, TE_RECORD* b) {
    if (!a || !b) return 0;
    if (p) {
        COLOR_RECORD* ca = LayoutFindColorRecord(p, a->txID);
        COLOR_RECORD* cb = LayoutFindColorRecord(p, b->txID);
        if (ca && cb) {
            COLOR_RECORD x = *ca, y = *cb;
            // ID and link differ between any two records and say nothing about colour, so they are
            // blanked before the byte comparison.
            x.CRID = y.CRID = 0;
            x.CRNext = y.CRNext = 0;
            if (std::memcmp(&x, &y, 64) != 0) return 0;
        } else if (ca || cb) {
            COLOR_RECORD x = ca ? *ca : *cb;
            // Starting from a copy of x means that fields the text slot does not fill compare
            // equal, ID and link included.
            COLOR_RECORD y = x;
            ColorRecordFromTextSlot(p, &y, TxCGroup(ca ? b : a), 7);
            if (std::memcmp(&x, &y, 64) != 0) return 0;
        } else if (TxCGroup(a) != TxCGroup(b)) {
            return 0;
        }
    }
    if (a->txFont != b->txFont || a->txWidth != b->txWidth || a->txHeight != b->txHeight ||
        (a->txGroupByte & 0x7F) != (b->txGroupByte & 0x7F) || a->txLeading != b->txLeading ||
        a->txShadow != b->txShadow || a->txShdwType != b->txShdwType || a->txShdwDir != b->txShdwDir ||
        a->txEdge != b->txEdge || a->txEdgeType != b->txEdgeType || a->txKern != b->txKern ||
        a->txSCaps != b->txSCaps || a->txSlant != b->txSlant || !flagsEqual(a, b))
        return 0;
    if (p && (p->flags & LF_NQL) && a->txTLXPos != b->txTLXPos) return 0;
    if (TxNewStyle(a) && p) {
        uint8_t sa[STYLE_REC_BYTES];
        uint8_t* ra = LayoutGetStyleRec(p, a, nullptr);
        if (!ra) return 0;
        // Kept in a local copy so that fetching the second record cannot disturb the first.
        std::memcpy(sa, ra, sizeof sa);
        uint8_t* rb = LayoutGetStyleRec(p, b, nullptr);
        if (!rb || std::memcmp(sa, rb, sizeof sa) != 0) return 0;
    }
    if (te) {
        // The element counts as offset 0, matching the way LayoutSplitAttrRun stores txBase in
        // runs.
        int baseA = a == te ? 0 : a->txBase, baseB = b == te ? 0 : b->txBase;
        if (baseA != baseB) return 0;
    }
    return 1;
}

// Reduces the run chain in stages: mark runs that govern a character, delete the others, merge
// equal neighbours, and finally fold the chain into the element if the characters look alike.
static void normaliseRuns(LAYOUT_REC* p, TE_RECORD* te) {
    if ((p->flags & LF_PICKSELECT) || !(te->txFlags & TX_XLINK)) return;
    constexpr uint16_t kMark = 1u << 4;  // bit 4 of a run's flags word (txXLink, unused in runs)
    walk(p, RunHead(te), 4, [&](int i) { LayoutRec<TE_RECORD>(p, i)->txFlags &= uint16_t(~kMark); return true; });
    int nChars = 0;
    walk(p, te->txFirst, 1, [&](int i) {
        uint16_t code = LayoutRec<TX_CHAR>(p, i)->txChar;
        if (code == 0) return false;
        // A tab alone does not keep a run alive, except as the first character when multiple
        // languages are enabled.
        if (code != 9 || (nChars == 0 && CgEnableMultipleLanguages())) {
            TE_RECORD* r = LayoutGetCharAttrRun(p, te, nChars, 0);
            if (r != te) r->txFlags |= kMark;
        }
        ++nChars;
        return true;
    });
    // Delete the unmarked runs, restarting from the head after each deletion.
    for (int guard = 0; guard < kMaxSteps; ++guard) {
        int k = 0, victim = -1;
        walk(p, te->txTEExt, 4, [&](int i) {
            if (!(LayoutRec<TE_RECORD>(p, i)->txFlags & kMark)) { victim = k; return false; }
            ++k;
            return true;
        });
        if (victim < 0) break;
        LayoutUnlinkTE(p, victim, &te->txTEExt);
    }
    if (te->txTEExt == -1) {
        te->txFlags &= uint16_t(~TX_XLINK);
        return;
    }
    // The mark shares its bit with TX_XLINK, so it must not outlast this step; in a run it would
    // read as a run chain of its own.
    walk(p, te->txTEExt, 4, [&](int i) { LayoutRec<TE_RECORD>(p, i)->txFlags &= uint16_t(~kMark); return true; });
    // Move one character from an equal, adjacent successor per pair.
    for (int r = te->txTEExt, steps = 0; fits(r, 4) && steps < kMaxSteps; ++steps) {
        auto* rr = LayoutRec<TE_RECORD>(p, r);
        int s = rr->txTENext;
        if (!fits(s, 4)) break;
        auto* sr = LayoutRec<TE_RECORD>(p, s);
        // Single-character runs at 0, 1 and 2 end as one run of length 3, since an emptied
        // successor is removed and the next one compared. A longer successor gives up one
        // character and stays: 0-2 and 3-4 become 0-3 and 4.
        if (LayoutAttrRunsEqual(p, te, rr, sr) && sr->txFirst == rr->txFirst + rr->txIndex) {
            rr->txIndex++;
            sr->txFirst++;
            sr->txIndex--;
            if (sr->txIndex <= 0) {
                unlinkAt(p, &te->txTEExt, 4, s);
                LayoutFreeCells(p, s, 32);
                continue;  // compare r with its new successor
            }
        }
        r = rr->txTENext;
    }
    // Fold into the element when every character is governed alike.
    TE_RECORD* first = LayoutGetCharAttrRun(p, te, 0, 0);
    bool uniform = true;
    int k = 0;
    walk(p, te->txFirst, 1, [&](int i) {
        uint16_t code = LayoutRec<TX_CHAR>(p, i)->txChar;
        if (code == 0) return false;
        if (code != 9) {
            TE_RECORD* r = LayoutGetCharAttrRun(p, te, k, 0);
            if (r != first && !LayoutAttrRunsEqual(p, te, r, first)) { uniform = false; return false; }
        }
        ++k;
        return true;
    });
    if (!uniform) return;
    TE_RECORD* run = rec<TE_RECORD>(p, te->txTEExt);
    if (!run) return;
    // The element's own leading and low seven flag bits are to survive the fold, so they are saved
    // before TECopyAttributes changes them.
    int8_t leading = te->txLeading;
    uint16_t lowFlags = uint16_t(te->txFlags & 0x7F);
    TECopyAttributes(te, run);
    // TECopyAttributes merges the two font codes; here the run's code replaces the result
    // outright.
    te->txFont = run->txFont;
    LayoutCopyTEColor(p, te, run);
    TxSetLocalMod(te, TxLocalMod(run));
    te->txFlags = uint16_t((run->txFlags & 0xFF80) | lowFlags);
    te->txLeading = leading;
    if (TxNewStyle(run)) copyStyleRecTE(p, te, run);
    // The link is left in place on purpose here: the call gets the head of the chain, and txTEExt
    // is then reset as a whole.
    LayoutFreeCells(p, te->txTEExt, 32);
    te->txTEExt = -1;
    te->txFlags &= uint16_t(~(TX_XLINK | TX_DIRTY));
}

// Mode 0 tidies the runs. Mode 1 gives the characters from `from` up to but not including `to` a
// run each, mode 2 those from `from` to the end of the text. Splitting stops at the first failure,
// leaving earlier splits in place.
void LayoutMergeAttrRuns(LAYOUT_REC* p, int mode, int from, int to) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    if (mode == 0) {
        normaliseRuns(p, te);
    } else if (mode == 1) {
        if (CgSwitches().styleLink) normaliseRuns(p, te);
        for (int i = std::max(from, 0); i < to && i < kMaxSteps; ++i)
            if (!LayoutSplitAttrRun(p, i)) break;
    } else if (mode == 2) {
        normaliseRuns(p, te);
        int n = LayoutCountChars(p);
        for (int i = std::max(from, 0); i < n; ++i)
            if (!LayoutSplitAttrRun(p, i)) break;
    }
}

// Keeps runs in step with text that grows or shrinks by delta at the element's txIndex. With
// txIndex 3 and delta 1, a run starting at 3 or later moves up by one, a run over 1-4 grows to
// 1-5, and one over 1-2, ending right at the position, grows too. A run over 0-1 is untouched.
void TEShiftAttrRuns(LAYOUT_REC* p, TE_RECORD* te, int delta) {
    if (!te) return;
    walk(p, RunHead(te), 4, [&](int i) {
        auto* r = LayoutRec<TE_RECORD>(p, i);
        if (te->txIndex <= r->txFirst) r->txFirst = int16_t(std::clamp(r->txFirst + delta, 0, 9999));
        else if (te->txIndex <= r->txFirst + r->txIndex) r->txIndex = int16_t(std::clamp(r->txIndex + delta, 0, 9999));
        return true;
    });
}

namespace {
LayoutCharPositionHook g_charPosition = nullptr;
}
// One hook serves the whole program; the previous one is returned so that a caller can restore it.
// Null is allowed and makes TEEstimateWidth start at 0.
LayoutCharPositionHook LayoutSetCharPositionHook(LayoutCharPositionHook hook) {
    LayoutCharPositionHook old = g_charPosition;
    g_charPosition = hook;
    return old;
}

// Returns an end position, not a bare width: the start coordinate is included. Up to count
// characters are added, stopping early at the end of the text.
int TEEstimateWidth(LAYOUT_REC* p, TE_RECORD* te, int count) {
    if (!te) return 0;
    int x;
    GE_RECORD* ge = LayoutCurGE(p);
    if ((te->txFlags & TX_GOTEXT) && ge) x = ge->gCrsr[1];  // as the editor has it: the second coordinate
    else x = g_charPosition ? g_charPosition(p, te, 0) : 0;
    const int16_t saved = te->txIndex;
    int i = 0;
    walk(p, te->txFirst, 1, [&](int c) {
        uint16_t code = LayoutRec<TX_CHAR>(p, c)->txChar;
        if (code == 0 || i >= count) return false;
        // LayoutGetCharAttrRun is called with -1 and so reads the position from txIndex, which is
        // borrowed here and restored after the walk.
        te->txIndex = int16_t(i);
        if (code != 9) {
            const TE_RECORD* run = LayoutGetCharAttrRun(p, te, -1, 0);
            // Kern acts as a percentage on top of 100: at height 50, kern 0 adds 50 and kern -50
            // adds 25. Tabs add nothing.
            x += int((run->txKern + 100) * run->txHeight * 0.01);
        }
        ++i;
        return true;
    });
    te->txIndex = saved;
    return x;
}

// Copies appearance without touching ID, links, character list or baseline. The destination keeps
// its own TX_LOCALMOD bit and is marked dirty.
void TECopyAttributes(TE_RECORD* d, const TE_RECORD* s) {
    d->txFont = FontCodeCombine(s->txFont, d->txFont);
    d->txWidth = s->txWidth;
    d->txHeight = s->txHeight;
    d->txGroupByte = uint8_t((d->txGroupByte & TX_LOCALMOD) | (s->txGroupByte & 0x7F));
    d->txLeading = s->txLeading;
    d->txShadow = s->txShadow;
    d->txShdwType = s->txShdwType;
    d->txShdwDir = s->txShdwDir;
    d->txEdge = s->txEdge;
    d->txEdgeType = s->txEdgeType;
    d->txKern = s->txKern;
    d->txSCaps = s->txSCaps;
    d->txSlant = s->txSlant;
    const uint16_t mask = TX_ITALIC | TX_HQBOLD | TX_UNDERLINE;
    d->txFlags = uint16_t((d->txFlags & ~mask) | (s->txFlags & mask) | TX_DIRTY);
}

// The style record itself is not copied, just the flag for it; LayoutInsertGE shows the record
// being copied when that flag is set.
GE_RECORD* GECopyStyleBytes(GE_RECORD* d, const GE_RECORD* s) {
    std::memcpy(d, s, 7);
    d->gFlags = uint8_t((d->gFlags & ~GE_HASSTYLE) | (s->gFlags & GE_HASSTYLE));
    return d;
}
