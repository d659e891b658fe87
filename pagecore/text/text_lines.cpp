// Lines of a layer: neighbours, new lines, text box fitting, crawl trimming,
// attached text and the end of a pending graphic edit.
#include <algorithm>
#include <cstring>

#include "engine_settings.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text/text_chars.h"
#include "text_model.h"

using namespace textwalk;

namespace {

// The hooks of the record layer that the model answers.
const bool g_installed = [] {
    // These calls run while a namespace-scope constant is initialised, so they must not depend on
    // objects of other source files that are initialised dynamically.
    LayoutSetPendingEditHook(LayoutEndPendingEditKeepHeld);  // compaction carries the held points
    LayoutSetCharPositionHook([](LAYOUT_REC* p, TE_RECORD* te, int i) {
        int x = 0;
        TEGetCharPosition(p, te, i, &x, nullptr);
        return x;
    });
    return true;
}();

}  // namespace

// LayoutMergeAttrRuns works on the current line, so each line is made current in turn. CurrentLine
// restores the index and the element, but LF_PICKSELECT stays cleared.
void LayoutMergeAttrRunsAll(LAYOUT_REC* p) {
    if (!p) return;
    CurrentLine keep(p);
    const int n = lay::count(p, p->TEFirst[lay::layer(p)], 4);
    for (int k = 0; k < n; ++k) {
        if (!keep.select(k)) break;
        p->flags &= uint16_t(~LF_PICKSELECT);
        LayoutMergeAttrRuns(p, 0, 0, 0);
    }
}

int LayoutGetTETop(LAYOUT_REC* p, int delta) {
    if (!p) return 0;
    CurrentLine keep(p);
    TE_RECORD* te = keep.select(keep.index() + delta);
    if (!te) return 0;
    int top = 0;
    // Character 0 seeds the minimum, so an empty line, for which the walk visits nothing, still
    // has a top.
    TEGetCharPosition(p, te, 0, nullptr, &top);
    const int16_t savedIndex = te->txIndex;
    forEachCharPosition(p, te, [&](int i, TX_CHAR*, int, int t) {
        te->txIndex = int16_t(i);
        top = std::min(top, t);
        return true;
    });
    te->txIndex = savedIndex;
    return top;
}

int LayoutGetTERightEdge(LAYOUT_REC* p, int delta) {
    if (!p) return 0;
    CurrentLine keep(p);
    if (!keep.select(keep.index() + delta)) return 0;
    EngineRect r{};
    LayoutGetTEBounds(p, &r, 1, nullptr);
    return r.right;
}

// The new line takes the attributes at the caret and becomes current. With lines at 100 and 140
// and step 40 after the first, shiftMode 1 gives 100, 140, 180 and shiftMode -1 gives 60, 100,
// 140, the middle one being new. Other modes move only the new line.
int LayoutInsertTEAfterCurrent(LAYOUT_REC* p, int step, int shiftMode, int sort, int copyTabs) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te) return 0;
    // Without start and end pointers the call returns the number of leading tabs. It is taken here
    // because the current line changes below.
    const int tabs = TEFindTabField(p, te, 9999, nullptr, nullptr);
    TE_RECORD attributes = *LayoutGetCaretAttrRun(p, te);
    // A run's txBase is an offset from its line, so the line's own baseline has to replace it
    // before the copy serves as a line.
    attributes.txBase = te->txBase;
    TE_RECORD* line = LayoutNewTEAfter(p, te, -1);
    if (!line) return 0;
    const int L = lay::layer(p);
    p->TEIndex[L] = int16_t(p->TEIndex[L] + 1);
    LayoutSetCurTE(p, line);
    // The whole record is overwritten next, so its identity and its link to the following line are
    // saved first.
    const int16_t id = line->txID, next = line->txTENext;
    *line = attributes;
    line->txID = id;
    line->txTENext = next;
    // The copied heads still name cells of the old line. They are reset so that the two lines
    // never share runs or characters.
    line->txTEExt = -1;
    line->txFirst = -1;
    line->txIndex = 0;
    line->txFlags = uint16_t(line->txFlags & ~(TX_XLINK | 0xFF80u));
    p->flags &= uint16_t(~LF_PICKSELECT);

    auto newList = [&] {
        int c = LayoutAllocCells(p, 8);
        if (c < 0) return false;
        *LayoutRec<TX_CHAR>(p, c) = TX_CHAR{0, 0, 0, 0, -1};
        line->txFirst = int16_t(c);
        line->txIndex = 0;
        return true;
    };
    // The baseline must stay at least pYLINES below 32767; with 480 lines the limit is 32287. Past
    // it the line still gets an empty character list and stays current, although 0 is returned.
    if (line->txBase + step > 32767 - p->pYLINES) {
        newList();
        return 0;
    }
    const int lineCell = LayoutCellIndexOf(p, line);
    bool after = false;
    lay::walk(p, p->TEFirst[L], 4, [&](int i) {
        auto* e = LayoutRec<TE_RECORD>(p, i);
        if (i == lineCell) {
            after = true;
            if (shiftMode != -1) e->txBase = int16_t(e->txBase + step);
        } else if (shiftMode == 1 && after) {
            e->txBase = clamp16(e->txBase + step);
        } else if (shiftMode == -1 && !after) {
            e->txBase = clamp16(e->txBase - step);
        }
        return true;
    });
    GE_RECORD* box = LayoutCurGE(p);
    if ((line->txFlags & TX_GOTEXT) && box && GePrimitive(box) == GE_TEXTBOX) LayoutFitGEToText(p, 0);
    bool allTabs = true;
    const bool listMade = newList();
    if (listMade && copyTabs) {
        for (int k = 0; k < tabs; ++k)
            if (LayoutInsertChar(p, 0, 9, 0, 0, 0) < 0) {
                allTabs = false;
                break;
            }
    }
    if (sort) LayoutSortTEsByBaseline(p);
    if (!copyTabs) return 1;
    return listMade && allTabs ? 1 : 0;
}

// Horizontal lines stack their heights and leave the top in place. In a vertical layer the lines
// are columns that add up to the width. A nonzero keep takes the other dimension from the measured
// extents.
void LayoutFitGEToText(LAYOUT_REC* p, int keep) {
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    if (!ge) return;
    EngineRect b{};
    if (keep) LayoutGetCurrentGEBounds(p, &b, BOUNDS_EXTENTS);
    int x = ge->gCrsr[0], w = ge->gSize[0], h = ge->gSize[1];
    const int L = lay::layer(p);
    if (verticalLayer(p)) {
        // Columns grow leftwards from the right edge: a box at 200 of width 50 with columns of 30
        // and 40 ends at x 180 and width 70. A column that would bring x to 0 or below widens the
        // box without moving it.
        x += w;
        w = 0;
        if (keep) h = b.bottom - b.top + 1;
        lay::walk(p, p->TEFirst[L], 4, [&](int i) {
            auto* te = LayoutRec<TE_RECORD>(p, i);
            const int stepWidth = te->txHeight + te->txLeading;
            w += stepWidth;
            if (x > stepWidth) x -= stepWidth;
            return true;
        });
    } else {
        h = 0;
        if (keep) {
            const int bw = b.right - b.left + 1;
            // The right edge stays put: x 100 and width 80 with measured width 60 give x 120.
            x = x + w - bw;
            w = bw;
        }
        lay::walk(p, p->TEFirst[L], 4, [&](int i) {
            auto* te = LayoutRec<TE_RECORD>(p, i);
            h += te->txHeight + te->txLeading;
            return true;
        });
    }
    ge->gCrsr[0] = clamp16(x);
    ge->gSize[0] = clamp16(w);
    ge->gSize[1] = clamp16(h);
}

// Removes leading characters that end more than a page width left of the page and returns their
// width, by which the caller can move x. With 640 pixels, x -700 and widths of 30, the first
// character ends at -670 and goes; the second ends at -640 and stays.
int TEDropScrolledChars(LAYOUT_REC* p, TE_RECORD* te, int x) {
    if (!p || !te) return 0;
    const bool kerning = CgSettings().trueTypeKerning != 0;
    int sum = 0, dropped = 0, stopCell = -1, lastDropped = -1;
    forEachChar(p, te, [&](int i, int cell, TX_CHAR* ch) {
        if (ch->txChar == 10) sum = 0;
        int w = ch->txCWidth + ch->txCKern;
        if (kerning)
            if (TX_CHAR* n = nextChar(p, ch)) w += TEPairKerning(p, te, i, ch->txChar, n->txChar);
        if ((long long)x + sum + w >= -(long long)p->pXPIXELS) {
            stopCell = cell;
            return false;
        }
        sum += w;
        ++dropped;
        lastDropped = cell;
        return true;
    });
    // An empty line comes here too and returns 0, as does a line that loses nothing. A txFirst of
    // -1 tells the two apart.
    if (stopCell < 0) {
        // Every character lies out: the whole list goes, the caller removes the line.
        LayoutFreeCells(p, te->txFirst, 8);
        te->txFirst = -1;
        te->txIndex = 0;
        return sum;
    }
    if (dropped == 0) return 0;
    // The chain is cut behind the last dropped cell before it is freed; otherwise the kept
    // characters would be released too.
    LayoutRec<TX_CHAR>(p, lastDropped)->txCNext = -1;
    LayoutFreeCells(p, te->txFirst, 8);
    te->txFirst = int16_t(stopCell);
    lay::walk(p, lay::RunHead(te), 4, [&](int i) {
        auto* r = LayoutRec<TE_RECORD>(p, i);
        // A run's txFirst is a character index and its txIndex a length. A run at 2 of length 5
        // with 4 characters dropped has first -2, so its length becomes 3 and it starts at 0.
        int first = r->txFirst - dropped;
        int count = r->txIndex;
        if (first < 0) {
            count = std::max(count + first, 0);
            first = 0;
        }
        r->txFirst = int16_t(first);
        r->txIndex = int16_t(count);
        return true;
    });
    // Runs that no longer govern a character other than a tab are removed.
    for (int guard = 0; guard < lay::kMaxSteps && (te->txFlags & TX_XLINK); ++guard) {
        // One run is removed per pass, because unlinking changes the chain being walked. k is the
        // run's position in the chain, which LayoutUnlinkTE expects.
        int k = 0, victim = -1;
        lay::walk(p, te->txTEExt, 4, [&](int i) {
            auto* r = LayoutRec<TE_RECORD>(p, i);
            bool governs = false;
            forEachChar(p, te, [&](int c, int, TX_CHAR* ch) {
                if (c >= r->txFirst + r->txIndex) return false;
                if (c >= r->txFirst && ch->txChar != 9 && LayoutGetCharAttrRun(p, te, c, 0) == r) governs = true;
                return !governs;
            });
            if (!governs) {
                victim = k;
                return false;
            }
            ++k;
            return true;
        });
        if (victim < 0) break;
        LayoutUnlinkTE(p, victim, &te->txTEExt);
    }
    if (te->txTEExt == -1) te->txFlags &= uint16_t(~TX_XLINK);
    te->txIndex = int16_t(std::max(te->txIndex - dropped, 0));
    return sum;
}

// Exchanging the list heads is its own inverse, so TX_GOTEXT on the first lines decides which side
// holds the box text. Nothing happens if both sides look alike or the wanted state already stands.
void LayoutSwapGEText(LAYOUT_REC* p, int mode) {
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    if (!ge || !GeHasText(ge)) return;
    TE_RECORD* cur = LayoutCurTE(p);
    TE_RECORD* attached = GEFirstAttachedTE(p, ge);
    const bool boxShown = cur && (cur->txFlags & TX_GOTEXT);
    const bool boxFirst = attached && (attached->txFlags & TX_GOTEXT);
    if (boxShown == boxFirst) return;
    if (mode == 0 ? !boxShown : boxShown) return;
    const int L = lay::layer(p);
    std::swap(p->TEFirst[L], ge->TEFirst);
    std::swap(p->TEIndex[L], ge->TEIndex);
    // The current element still points into the list that just left the layer, so it is looked up
    // again.
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
}

namespace {

void endPendingEdit(LAYOUT_REC* p, int swap, bool keepHeld) {
    if (!p) return;
    // The box text goes back first, so the merge that follows runs over the layer's own lines.
    if (swap) LayoutSwapGEText(p, 0);
    LayoutMergeAttrRunsAll(p);
    TextModelHooks& h = CgTextHooks();
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(p)) {
        GE_RECORD& g = w->pendingGE;
        const int prim = GePrimitive(&g);
        // Held points are kept only if a pending element exists; without a primitive the edit ends
        // in full.
        keepHeld = keepHeld && prim != 0;
        if (!keepHeld && GeHasPoints(&g) && g.gPolypoints != -1) {
            LayoutFreeCells(p, g.gPolypoints, 8);
            g.gPolypoints = -1;
        }
        if ((prim == GE_TEXTBOX || prim == GE_TEXTPATH) && h.removeEmptyElements) {
            // The attached lines stand in the layer while empty ones are removed.
            const int L = lay::layer(p);
            std::swap(p->TEFirst[L], g.TEFirst);
            std::swap(p->TEIndex[L], g.TEIndex);
            h.removeEmptyElements(p, 2);
            // The removal may have changed the head and the index, and this second exchange
            // carries the new values back into the pending element.
            std::swap(p->TEFirst[L], g.TEFirst);
            std::swap(p->TEIndex[L], g.TEIndex);
            LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        }
    }
    if (h.resetEditState && !keepHeld) h.resetEditState(p);
    if (h.setTextSelection) h.setTextSelection(p, 0, 0, 0);
}

}  // namespace

void LayoutEndPendingEdit(LAYOUT_REC* p, int swap) { endPendingEdit(p, swap, false); }
void LayoutEndPendingEditKeepHeld(LAYOUT_REC* p, int swap) { endPendingEdit(p, swap, true); }

// The line and its runs each hold their own style, so all of them are reloaded. Nothing is done
// while LF_NQL is set.
void LayoutRefreshCurrentTEStyle(LAYOUT_REC* p) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te || (p->flags & LF_NQL)) return;
    LayoutLoadTextStyle(p, te, 0, 7);
    lay::walk(p, lay::RunHead(te), 4, [&](int i) {
        LayoutLoadTextStyle(p, LayoutRec<TE_RECORD>(p, i), 0, 7);
        return true;
    });
}
