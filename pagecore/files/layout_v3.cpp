// Conversion of a version-3 page (one layer, 8,000 cells) into the current
// record. Old cell numbers are checked against the old pool, every old list
// walk is bounded and stops at a cycle, and nothing is written past the new pool.
#include <cstring>
#include <vector>

#include "default_page.h"
#include "engine_util.h"
#include "layout_file.h"
#include "layout_ops.h"

namespace {

constexpr int kNewLimit = LAYOUT_CELLS;

// A read-only view of the old file's cells. Once ok is false it stays so and later walks come back
// empty, so the caller may run several walks and test ok once.
struct OldPool {
    const LayoutV3File* f;
    bool ok = true;

    // The subtraction keeps a whole record inside the pool: a 4-cell record in 8,000 cells can
    // start no later than cell 7996.
    bool whole(int i, int cells) const { return i >= 0 && i <= LAYOUT_V3_CELLS - cells; }
    const uint8_t* at(int i) const { return f->cells[i]; }
    int16_t link(int i, int offset) const {
        int16_t v;
        std::memcpy(&v, at(i) + offset, 2);
        return v;
    }
    // The records of an old list in order; fails on a bad number or a cycle.
    std::vector<int> walk(int head, int cells, int linkOffset) {
        std::vector<int> out;
        // One mark per cell stops a loop of links after at most 8,000 records. The marks belong to
        // a single walk, so a character shared by two elements is copied once for each of them.
        std::vector<uint8_t> seen(LAYOUT_V3_CELLS, 0);
        for (int i = head; ok && i != -1;) {
            if (!whole(i, cells) || seen[size_t(i)]) { ok = false; break; }
            seen[size_t(i)] = 1;
            out.push_back(i);
            i = link(i, linkOffset);
        }
        return out;
    }
};

// Hands out cells from 0 upwards and never takes any back; next ends up as the count of used
// cells. After a failed take ok stays false, which stops the loops below.
struct NewPool {
    LAYOUT_REC* p;
    int next = 0;
    bool ok = true;
    // The next run of cells, or -1 when the pool would overflow.
    int take(int cells) {
        if (next > kNewLimit - cells) { ok = false; return -1; }
        int c = next;
        next += cells;
        return c;
    }
    void setLink(int i, int cells, int16_t v) {
        // The link is the last word of a record: for a one-cell record at cell 5 that is byte 40 +
        // 8 - 2 = 46.
        std::memcpy(reinterpret_cast<uint8_t*>(p->cells) + size_t(i) * 8 + cells * 8 - 2, &v, 2);
    }
};

uint8_t newCode(uint8_t c) {
    switch (c) {
    // upgradeAndFit later deletes graphics with code '?', so an old code 15 does not outlive the
    // load unless it is the first or last graphic of its layer.
    case 15: return '?';
    case 14: return '>';
    case 13: return '=';
    default: return c;
    }
}

void convertGraphic(const LayoutV3Graphic& o, GE_RECORD* g) {
    std::memset(g, 0, sizeof *g);
    g->gPrimitive = o.gPrimitive;
    g->gCode = newCode(o.gCode);
    g->gBevlType = o.gBevlType;
    g->gBevl = o.gBevl;
    g->gImgWord = o.gImgCode;
    g->gCrsr[0] = o.gCrsr[0];
    g->gCrsr[1] = o.gCrsr[1];
    g->gSize[0] = o.gSize[0];
    g->gSize[1] = o.gSize[1];
    // The old form has no point list and no attached text: no link names a cell.
    g->gPolypoints = -1;
    g->TEFirst = -1;
    g->gGENext = -1;
}

}  // namespace

int LayoutConvertVersion3(LAYOUT_REC* p, const uint8_t* bytes, size_t size) {
    // The exact size is what allows the bytes to be read as a LayoutV3File. On 0 the page may be
    // half converted, and finishLoad then resets it to the default.
    if (!p || !bytes || size != size_t(LAYOUT_V3_FILE_BYTES)) return 0;
    const auto* f = reinterpret_cast<const LayoutV3File*>(bytes);
    OldPool old{f};
    NewPool pool{p};

    // a. header values
    p->backDrop = f->backDrop;
    p->backDropPat = f->backDropPat;
    std::memcpy(p->bkDropColor, f->bkDropColor, sizeof p->bkDropColor);
    std::memcpy(p->bkDropWhere, f->bkDropWhere, sizeof p->bkDropWhere);
    p->bkDropColorAngle = f->bkDropColorAngle;
    p->bkXVideo = f->bkXVideo;
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 12; ++k) {
            // The old page has one set of colours and one map, and both halves of the new tables
            // get it.
            p->GEColor[g][0][k] = p->GEColor[g][1][k] = f->GEColor[g][k];
            p->GETMapIndex[g][k] = int16_t(f->GETMapIndex[k]);
        }
    std::memcpy(p->tabPos, f->tabPos, sizeof f->tabPos);
    std::memcpy(p->tabJust, f->tabJust, sizeof f->tabJust);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            for (int s = 0; s < 12; ++s) {
                p->TEColor[j][k][s] = f->TEColor[j][k][s];
                p->TEWhere[j][k][s] = f->TEWhere[j][k][s];
            }
    for (int s = 0; s < 4; ++s) {
        p->textStyle[s] = f->textStyle[s];
        convertGraphic(f->drawStyle[s], &p->drawStyle[s]);
    }

    // The old lists, checked before anything is written into the pool.
    std::vector<int> tes = old.walk(f->TEFirst, 4, offsetof(TE_RECORD, txTENext));
    // An old graphic takes 2 cells where the new one takes 4, so five of them grow from 10 cells
    // to 20.
    std::vector<int> ges = old.walk(f->GEFirst, 2, offsetof(LayoutV3Graphic, next));
    std::vector<int> ses = old.walk(f->SEFirst, 10, offsetof(SE_RECORD, seLink));
    if (!old.ok) return 0;

    for (int L = 0; L < LAYOUT_LAYERS; ++L) p->TEFirst[L] = p->GEFirst[L] = -1;
    p->SEFirst = p->CRFirst = p->VLSFirst = -1;

    // b. characters of each element, in list order, from cell 0 on
    std::vector<int16_t> firstChar(tes.size(), -1);
    bool reported = false;
    // Characters are placed before the elements that own them, so firstChar holds each element's
    // new first cell until its record is written; -1 stays for an element with no characters.
    for (size_t k = 0; k < tes.size() && old.ok && pool.ok; ++k) {
        const auto* te = reinterpret_cast<const TE_RECORD*>(old.at(tes[k]));
        std::vector<int> chars = old.walk(te->txFirst, 1, offsetof(TX_CHAR, txCNext));
        if (!old.ok) break;
        if (chars.empty() && !reported) {
            CgShowEngineMessage(2753, "INTERNAL ERROR: FIRST LINE NULL", "Pagecore.dll", MSG_OWNER_HOST);
            CgBeep();
            reported = true;
        }
        int prev = -1;
        for (int c : chars) {
            int n = pool.take(1);
            if (n < 0) break;
            std::memcpy(p->cells[n], old.at(c), 8);
            // The copied link still holds an old cell number. It becomes -1 at once and is set
            // when the next character has a cell, so the last one ends the list.
            pool.setLink(n, 1, -1);
            if (prev >= 0) pool.setLink(prev, 1, int16_t(n));
            else firstChar[k] = int16_t(n);
            prev = n;
        }
    }
    // c. text elements, each followed by its extension records
    int prevTe = -1;
    for (size_t k = 0; k < tes.size() && old.ok && pool.ok; ++k) {
        int n = pool.take(4);
        if (n < 0) break;
        auto* te = LayoutRec<TE_RECORD>(p, n);
        std::memcpy(te, old.at(tes[k]), 32);
        te->txFirst = firstChar[k];
        te->txTENext = -1;
        if (prevTe >= 0) LayoutRec<TE_RECORD>(p, prevTe)->txTENext = int16_t(n);
        else p->TEFirst[0] = int16_t(n);
        prevTe = n;
        if (te->txFlags & TX_XLINK) {
            // The list head comes from the copied record, so it must be walked before the next
            // line overwrites it.
            std::vector<int> ext = old.walk(te->txTEExt, 4, offsetof(TE_RECORD, txTENext));
            te->txTEExt = -1;
            int prevExt = -1;
            for (int e : ext) {
                int m = pool.take(4);
                if (m < 0) break;
                auto* x = LayoutRec<TE_RECORD>(p, m);
                std::memcpy(x, old.at(e), 32);
                x->txTENext = -1;
                if (prevExt >= 0) LayoutRec<TE_RECORD>(p, prevExt)->txTENext = int16_t(m);
                else LayoutRec<TE_RECORD>(p, n)->txTEExt = int16_t(m);
                prevExt = m;
            }
        }
    }
    // d. graphic elements
    int prevGe = -1;
    for (size_t k = 0; k < ges.size() && pool.ok; ++k) {
        int n = pool.take(4);
        if (n < 0) break;
        LayoutV3Graphic o;
        std::memcpy(&o, old.at(ges[k]), sizeof o);
        auto* ge = LayoutRec<GE_RECORD>(p, n);
        convertGraphic(o, ge);
        if (prevGe >= 0) LayoutRec<GE_RECORD>(p, prevGe)->gGENext = int16_t(n);
        else p->GEFirst[0] = int16_t(n);
        prevGe = n;
    }
    // e. string records
    int prevSe = -1;
    for (size_t k = 0; k < ses.size() && pool.ok; ++k) {
        int n = pool.take(10);
        if (n < 0) break;
        auto* se = LayoutRec<SE_RECORD>(p, n);
        std::memcpy(se, old.at(ses[k]), 80);
        se->seLink = -1;
        if (prevSe >= 0) LayoutRec<SE_RECORD>(p, prevSe)->seLink = int16_t(n);
        else p->SEFirst = int16_t(n);
        prevSe = n;
    }
    // The loops above only stop on trouble, so both flags are tested here, before the count of
    // used cells is set.
    if (!old.ok || !pool.ok) return 0;

    // g. the free list behind the converted records
    p->TXXFree = int16_t(pool.next);
    if (pool.next < LAYOUT_CELLS) LayoutExtendCellPool(p, LAYOUT_CELLS);
    else p->TXXFreeEnd = -1;

    // h. layers 1-9: a placeholder graphic and one default text line each
    for (int L = 1; L < LAYOUT_LAYERS; ++L) {
        // From here the free list owns the remaining cells, so cells come from LayoutAllocCells
        // and no longer from pool. Nine layers need two records of 4 cells each, 72 cells, besides
        // the characters of the text lines.
        int g = LayoutAllocCells(p, 32);
        int t = g >= 0 ? LayoutAllocCells(p, 32) : -1;
        if (g < 0 || t < 0) return 0;
        auto* ge = LayoutRec<GE_RECORD>(p, g);
        LayoutInitDefaultGE(ge);
        ge->gGENext = ge->gPolypoints = ge->TEFirst = -1;
        p->GEFirst[L] = int16_t(g);
        p->GEIndex[L] = 0;
        auto* te = LayoutRec<TE_RECORD>(p, t);
        LayoutInitDefaultTE(p, te);
        te->txTEExt = te->txTENext = -1;
        LayoutInitTEChars(p, te);
        p->TEFirst[L] = int16_t(t);
        p->TEIndex[L] = 0;
    }
    p->GEIndex[0] = p->TEIndex[0] = 0;
    p->xLayer = 0;
    return 1;
}
