// Page tree to page record: the header members by name, then every list laid
// out anew in a scratch pool in canonical order. Only whether a link member is
// -1 is read from the tree; successors are found through the "aux_" members,
// walked iteratively however deep a chain nests.
#include <cstring>
#include <stdexcept>
#include <vector>

#include "convert/kuv_util.h"
#include "layout_convert.h"
#include "row_store.h"

using namespace kt;

namespace {

// Components are narrowed to their low 8 bits, so 300 is stored as 44 and -1 as 255.
void readColour(KUV_Struct* s, RGBX* c) {
    std::memset(c, 0, sizeof *c);
    c->r = uint8_t(intOf(s, "red"));
    c->g = uint8_t(intOf(s, "green"));
    c->b = uint8_t(intOf(s, "blue"));
    c->x = uint8_t(intOf(s, "xpar"));
}
// The record keeps left, top, right, bottom at indexes 0 to 3, while the members are read as left,
// right, top, bottom. Keep name and index paired as the writer's rect does.
void readRect(KUV_Struct* s, int16_t* r) {
    r[0] = int16_t(intOf(s, "left"));
    r[2] = int16_t(intOf(s, "right"));
    r[1] = int16_t(intOf(s, "top"));
    r[3] = int16_t(intOf(s, "bottom"));
}
void readPoint(KUV_Struct* s, int16_t* v) {
    v[0] = int16_t(intOf(s, "x"));
    v[1] = int16_t(intOf(s, "y"));
}
// Asks for exactly n elements, so out must have room for n and the tail of a longer array is
// ignored. Narrowing to 16 bits brings unsigned numbers back: the writer puts a stored GETMapIndex
// of -1 out as 65535, and the cast makes it -1 again.
void readInts(KUV_Array* a, int16_t* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = int16_t(a->getVarAsInt(i));
}
void readColours(KUV_Array* a, RGBX* out, int n) {
    for (int i = 0; i < n; ++i) {
        KUV_Struct* s = structAt(a, i);
        // Called only for its out-of-bounds exception, so that a null struct does not reach
        // readColour.
        if (!s) a->getVar(-1);
        readColour(s, &out[i]);
    }
}

// Only the lowest bit counts, so the 1 and the -1 that the writer uses for a set flag both work:
// -1 & 1 is 1, and with at = 3 the result is 8.
unsigned b1(KUV_Struct* s, const char* n, int at) { return unsigned(intOf(s, n) & 1) << at; }

// Decodes one text element as the tree states it. txFirst, txTEExt and txTENext are still the
// tree's own numbers here; for elements laid out in the pool, placeText and extensionChain put new
// cell numbers over those they lay out anew.
void readTe(KUV_Struct* s, TE_RECORD* t) {
    std::memset(t, 0, sizeof *t);
    t->txFont = int16_t(intOf(s, "txFont"));
    t->txHeight = int16_t(intOf(s, "txHeight"));
    t->txWidth = int16_t(intOf(s, "txWidth"));
    // Bits 0-4 hold txCGroup, bits 5-6 txCFlags and bit 7 txCLocalMod. Group 3, flags 2 and local
    // mod 1 give 3 + 64 + 128 = 195. The masks keep an oversized value out of its neighbour's
    // bits.
    t->txGroupByte = uint8_t((intOf(s, "txCGroup") & 31) | ((intOf(s, "txCFlags") & 3) << 5) |
                             ((intOf(s, "txCLocalMod") & 1) << 7));
    t->txLeading = int8_t(intOf(s, "txLeading"));
    t->txShadow = int8_t(intOf(s, "txShadow"));
    t->txShdwType = int8_t(intOf(s, "txShdwType"));
    t->txShdwDir = uint8_t(intOf(s, "txShdwDir") & 7);
    t->txEdge = int8_t(intOf(s, "txEdge"));
    t->txEdgeType = uint8_t(intOf(s, "txEdgeType") & 3);
    t->txKern = int8_t(intOf(s, "txKern"));
    t->txSCaps = uint8_t((intOf(s, "txSCaps") & 0x7F) | ((intOf(s, "txNewStyle") & 1) << 7));
    t->txSlant = int8_t(intOf(s, "txSlant"));
    t->txTLXPos = int16_t(intOf(s, "txTLXPos"));
    // Seven one-bit flags fill bits 0-6 and a signed 9-bit angle fills bits 7-15. An angle of -45
    // becomes 467 after the mask and adds 59776; the writer turns 467 back into -45.
    unsigned f = b1(s, "txDirty", 0) | b1(s, "txTabLess", 1) | b1(s, "txItalic", 2) | b1(s, "txHQBold", 3) |
                 b1(s, "txXLink", 4) | b1(s, "txGOTEXT", 5) | b1(s, "txUnderline", 6) |
                 (unsigned(intOf(s, "txAngle") & 0x1FF) << 7);
    t->txFlags = uint16_t(f);
    t->txID = int16_t(intOf(s, "txID"));
    t->txTEExt = int16_t(intOf(s, "txTEExt"));
    t->txBase = int16_t(intOf(s, "txBase"));
    t->txIndex = int16_t(intOf(s, "txIndex"));
    t->txFirst = int16_t(intOf(s, "txFirst"));
    t->txTENext = int16_t(intOf(s, "txTENext"));
}

// Decodes one graphic element without placing anything. gPolypoints, TEFirst and gGENext come
// straight from the tree, which is why layerGraphics writes its new numbers into the tree before
// it calls this a second time.
void readGe(KUV_Struct* s, GE_RECORD* g) {
    std::memset(g, 0, sizeof *g);
    g->gPrimitive = uint8_t(intOf(s, "gPrimitive"));
    g->gCode = uint8_t(intOf(s, "gCode"));
    // gClock lives in bit 1, where the writer looks for it; the other bits of gFlags stay 0.
    g->gFlags = uint8_t((intOf(s, "gClock") & 1) << 1);
    g->gBevl = int8_t(intOf(s, "gBevl"));
    g->gBevlType = int8_t(intOf(s, "gBevlType"));
    g->gShdw = int8_t(intOf(s, "gShdw"));
    g->gShdwType = int8_t(intOf(s, "gShdwType"));
    g->gShdwDir = int8_t(intOf(s, "gShdwDir"));
    g->gPolypoints = int16_t(intOf(s, "gPolypoints"));
    g->gID = int16_t(intOf(s, "gID"));
    g->TEFirst = int16_t(intOf(s, "TEFirst"));
    g->TEIndex = int16_t(intOf(s, "TEIndex"));
    // The low byte is gImgCode, bits 8-14 are gGroupCode and bit 15 is gPicked. Code -1, group -2
    // and picked -1 give 255 + 32256 + 32768 = 65279.
    g->gImgWord = uint16_t((intOf(s, "gImgCode") & 0xFF) | ((intOf(s, "gGroupCode") & 0x7F) << 8) |
                           ((intOf(s, "gPicked") & 1) << 15));
    readPoint(structOf(s, "gCrsr"), g->gCrsr);
    readPoint(structOf(s, "gSize"), g->gSize);
    g->gGENext = int16_t(intOf(s, "gGENext"));
}

// The member txCNext must exist although lineOfCells replaces its value straight after this call.
void readChar(KUV_Struct* s, TX_CHAR* c) {
    c->txChar = uint16_t(intOf(s, "txChar"));
    c->txCWidth = int16_t(intOf(s, "txCWidth"));
    c->txCAdj = int8_t(intOf(s, "txCAdj"));
    c->txCKern = int8_t(intOf(s, "txCKern"));
    c->txCNext = int16_t(intOf(s, "txCNext"));
}

void readPointRec(KUV_Struct* s, GE_POINT* g) {
    g->geX = int16_t(intOf(s, "geX"));
    g->geY = int16_t(intOf(s, "geY"));
    g->geFlags = int16_t(intOf(s, "geFlags"));
    g->gePNext = int16_t(intOf(s, "gePNext"));
}

// CRNext is read as the tree has it, then recordList overwrites it with the cell of the real
// successor.
void readColourRecord(KUV_Struct* s, COLOR_RECORD* c) {
    std::memset(c, 0, sizeof *c);
    c->recordSize = uint16_t(intOf(s, "recordSize"));
    c->CRID = int16_t(intOf(s, "CRID"));
    KUV_Array* colours = arrayOf(s, "CRColor");
    KUV_Array* where = arrayOf(s, "CRWhere");
    for (int k = 0; k < 2; ++k) {
        readColours(arrayAt(colours, k), c->CRColor[k], 3);
        readInts(arrayAt(where, k), c->CRWhere[k], 3);
    }
    readInts(arrayOf(s, "CRTMapIndex"), c->CRTMapIndex, 3);
    readInts(arrayOf(s, "CRCAngle"), c->CRCAngle, 3);
    readInts(arrayOf(s, "CRSpare"), c->CRSpare, 4);
    c->CRNewseditIndex = int16_t(intOf(s, "CRNewseditIndex"));
    c->CRNext = int16_t(intOf(s, "CRNext"));
}

// Lays the lists out one run of cells after another. counter is the first unused cell, and ok goes
// from true to false once and stays there, which ends the loops. Besides the page, the tree
// changes too: new cell numbers are assigned to its link members so that a later pass can read
// them.
struct Builder {
    KUV_Struct* root;
    LAYOUT_REC* p;
    std::vector<uint8_t> pool;
    int counter = 0;
    bool ok = true;

    // The next run of cells of the scratch pool, or -1 (and the build fails)
    // when the record would end past the last cell.
    int place(int cells) {
        // Comparing with LAYOUT_CELLS - cells also refuses a record larger than the whole pool,
        // because the right side is then negative. With 3 cells left a request for 4 fails, and
        // from then on a request for 1 fails too, since ok is already false.
        if (!ok || cells < 1 || counter > LAYOUT_CELLS - cells) {
            ok = false;
            return -1;
        }
        int c = counter;
        counter += cells;
        return c;
    }
    // A cell is 8 bytes, so a four-cell record covers 32. Pointers into the pool stay valid while
    // records are placed, because run sizes the pool once beforehand.
    uint8_t* cell(int i) { return &pool[size_t(i) * 8]; }
    template <class T> T* at(int i) { return reinterpret_cast<T*>(cell(i)); }

    // Characters or points along their "aux_" chain: each at the counter, its
    // link the next cell, the last -1. Returns the first cell.
    int lineOfCells(KUV_Struct* first, const char* aux, bool isChar) {
        int head = -1, prev = -1;
        for (KUV_Struct* s = first; s && ok; s = structMember(s, aux)) {
            int c = place(1);
            if (c < 0) break;
            if (isChar) readChar(s, at<TX_CHAR>(c));
            else readPointRec(s, at<GE_POINT>(c));
            int16_t end = -1;
            // In both kinds of record the link is the last two bytes of the cell, so one offset
            // serves characters and points. It starts as -1 and is patched when a successor is
            // placed: three characters from cell 20 get the links 21, 22 and -1.
            std::memcpy(cell(c) + 6, &end, 2);
            if (prev >= 0) {
                int16_t v = int16_t(c);
                std::memcpy(cell(prev) + 6, &v, 2);
            } else {
                head = c;
            }
            prev = c;
        }
        return head;
    }

    // An extension chain of text elements behind their element.
    int extensionChain(KUV_Struct* first) {
        // Two extension records placed from cell 40 land at 40 and 44, with the links 44 and -1.
        int head = -1, prev = -1;
        for (KUV_Struct* s = first; s && ok; s = structMember(s, "aux_txTENext")) {
            int c = place(4);
            if (c < 0) break;
            readTe(s, at<TE_RECORD>(c));
            at<TE_RECORD>(c)->txTENext = -1;
            if (prev >= 0) at<TE_RECORD>(prev)->txTENext = int16_t(c);
            else head = c;
            prev = c;
        }
        return head;
    }

    // Places one text element at the counter with its extension chain behind it.
    int placeText(KUV_Struct* s, bool charsFollow) {
        // The element's four cells are reserved before its characters and extensions, which
        // therefore land behind it. The record itself is completed in the local t and copied in
        // last, when its link numbers are known.
        int c = place(4);
        if (c < 0) return -1;
        TE_RECORD t;
        // For layer text this picks up the txFirst that the first pass of layerText assigned in
        // the tree.
        readTe(s, &t);
        if (charsFollow) {
            KUV_Struct* chars = structMember(s, "aux_txFirst");
            if (chars && t.txFirst != -1) {
                // The number is taken before lineOfCells moves the counter, because the first
                // character goes into exactly that cell.
                t.txFirst = int16_t(counter);
                assignInt(s, "txFirst", counter);
                int first = lineOfCells(chars, "aux_txCNext", true);
                if (first < 0) t.txFirst = -1;
            } else if (!chars) {
                t.txFirst = -1;  // a number without characters under it names no cell
            }
        }
        // Extensions are followed only when the flag is set. As with the characters, the number
        // must be read from counter before the chain is placed.
        if (t.txFlags & TX_XLINK) {
            KUV_Struct* ext = structMember(s, "aux_txTEExt");
            if (ext) {
                t.txTEExt = int16_t(counter);
                assignInt(s, "txTEExt", counter);
                extensionChain(ext);
            } else {
                t.txTEExt = -1;
            }
        }
        // By now the counter has passed everything this element holds, so it already names the
        // cell where the caller's loop will put the next element. An element at 100 with five
        // characters and one extension uses 104-108 and 109-112, and its link is 113.
        t.txTENext = structMember(s, "aux_txTENext") ? int16_t(counter) : int16_t(-1);
        std::memcpy(cell(c), &t, sizeof t);
        return c;
    }

    int16_t layerText(KUV_Struct* first) {
        // (1) the characters of every element, element by element
        for (KUV_Struct* s = first; s && ok; s = structMember(s, "aux_txTENext")) {
            KUV_Struct* chars = structMember(s, "aux_txFirst");
            if (!chars) continue;
            // An element marked -1 has no characters even if a struct hangs there, so nothing is
            // placed and the second pass reads the -1 again.
            if (intOf(s, "txFirst") == -1) continue;
            assignInt(s, "txFirst", counter);
            lineOfCells(chars, "aux_txCNext", true);
        }
        // (2) the elements, each followed by its extension chain
        int head = -1;
        for (KUV_Struct* s = first; s && ok; s = structMember(s, "aux_txTENext")) {
            int c = placeText(s, false);
            if (c >= 0 && head < 0) head = c;
            // placeText leaves txFirst alone when charsFollow is false, so a number with no
            // characters behind it is cleared here.
            if (c >= 0 && !structMember(s, "aux_txFirst")) at<TE_RECORD>(c)->txFirst = -1;
        }
        return int16_t(head);
    }

    int16_t attachedText(KUV_Struct* first) {
        // Unlike layer text, the characters come after their own element. Two elements with 3 and
        // 2 characters from cell 0 give an element at 0, characters in 4-6, an element at 7 and
        // characters in 11-12.
        int head = -1;
        for (KUV_Struct* s = first; s && ok; s = structMember(s, "aux_txTENext")) {
            int c = placeText(s, true);
            if (c >= 0 && head < 0) head = c;
        }
        return int16_t(head);
    }

    int16_t layerGraphics(KUV_Struct* first) {
        // (3) points and attached text of each element
        for (KUV_Struct* s = first; s && ok; s = structMember(s, "aux_gGENext")) {
            // This copy is only decoded so that GeHasPoints and GeHasText can judge the element;
            // it is not stored.
            GE_RECORD g;
            readGe(s, &g);
            if (GeHasPoints(&g) && g.gPolypoints != -1) {
                KUV_Struct* pts = structMember(s, "aux_gPolypoints");
                int head = pts ? lineOfCells(pts, "aux_gePNext", false) : -1;
                // Assigned in the tree for the second pass to read, and -1 when no points were
                // placed.
                assignInt(s, "gPolypoints", head);
            }
            if (GeHasText(&g)) {
                KUV_Struct* text = structMember(s, "aux_TEFirst");
                if (text) {
                    int head = attachedText(text);
                    assignInt(s, "TEFirst", head);
                }
            }
        }
        // (4) the elements
        int head = -1, prev = -1;
        // The elements end up side by side, four cells apart, behind all their points and texts. A
        // single graphic with 4 points and no text from cell 30 has its points in 30-33 and its
        // record at 34.
        for (KUV_Struct* s = first; s && ok; s = structMember(s, "aux_gGENext")) {
            int c = place(4);
            if (c < 0) break;
            readGe(s, at<GE_RECORD>(c));
            at<GE_RECORD>(c)->gGENext = -1;
            if (prev >= 0) at<GE_RECORD>(prev)->gGENext = int16_t(c);
            else head = c;
            prev = c;
        }
        return int16_t(head);
    }

    template <class Read>
    int16_t recordList(const char* aux, const char* auxNext, int cells, int linkOffset, Read&& read) {
        // Shared by the lists whose records have a fixed size. read fills a record of the given
        // number of cells at c and need not care about the link.
        KUV_Struct* first = structMember(root, aux);
        int head = -1, prev = -1;
        for (KUV_Struct* s = first; s && ok; s = structMember(s, auxNext)) {
            int c = place(cells);
            if (c < 0) break;
            read(s, c);
            int16_t end = -1;
            // Must follow read, which may clear the record or store the tree's old link number in
            // it.
            std::memcpy(cell(c) + linkOffset, &end, 2);
            if (prev >= 0) {
                int16_t v = int16_t(c);
                std::memcpy(cell(prev) + linkOffset, &v, 2);
            } else {
                head = c;
            }
            prev = c;
        }
        return int16_t(head);
    }

    int16_t extensionRecords() {
        KUV_Struct* first = structMember(root, "aux_VLSFirst");
        int head = -1, prev = -1;
        for (KUV_Struct* s = first; s && ok; s = structMember(s, "aux_next")) {
            // A member that is not a memory block counts as empty and gives a record with a header
            // alone.
            auto* block = dynamic_cast<KUV_MemBlock*>(s->getVar("VLSHeader"));
            int n = block ? block->getSize() : 0;
            if (n < 0) n = 0;
            // Rounds header plus data up to whole cells: 21 bytes take 3 cells, 24 take 3 and 25
            // take 4. The writer measures data by cells, so padding zeros come back as part of the
            // block.
            int cells = (n + VLS_HEADER_BYTES + 7) / 8;
            // The cell count is stored in the 16-bit size field, so a larger one ends the build.
            if (cells > 0xFFFF) {
                ok = false;
                break;
            }
            int c = place(cells);
            if (c < 0) break;
            std::memset(cell(c), 0, size_t(cells) * 8);
            auto* v = at<VLSHeader>(c);
            v->size = uint16_t(cells);
            v->vClass = uint8_t(intOf(s, "vClass"));
            v->vCode = int16_t(intOf(s, "vCode"));
            v->next = -1;
            if (n) std::memcpy(cell(c) + VLS_HEADER_BYTES, block->getData(), size_t(n));
            if (prev >= 0) at<VLSHeader>(prev)->next = int16_t(c);
            else head = c;
            prev = c;
        }
        return int16_t(head);
    }

    bool run() {
        // Order fixes the cell numbers: for each layer its text then its graphics, then strings,
        // extension records, draw-style points and colour records. Nothing reaches p->cells until
        // all of it has fitted.
        try {
            pool.assign(size_t(LAYOUT_CELLS) * 8, 0);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("Out of memory!");
        }
        // The loop below stores each layer index in p->xLayer, so the tree's value is kept here
        // and put back afterwards.
        const int16_t layer = int16_t(intOf(root, "xLayer"));
        KUV_Array* texts = arrayOf(root, "aux_TEFirst");
        KUV_Array* graphics = arrayOf(root, "aux_GEFirst");
        for (int L = 0; L < LAYOUT_LAYERS && ok; ++L) {
            p->xLayer = int16_t(L);
            // The writer puts the integer -1 in place of an empty text layer. structAt returns
            // null for it, and TEFirst[L] keeps the value the page already has.
            if (KUV_Struct* t = structAt(texts, L)) p->TEFirst[L] = layerText(t);
            if (KUV_Struct* g = structAt(graphics, L)) p->GEFirst[L] = layerGraphics(g);
        }
        p->xLayer = layer;
        if (structMember(root, "aux_SEFirst"))
            p->SEFirst = recordList("aux_SEFirst", "aux_seLink", 10, offsetof(SE_RECORD, seLink), [&](KUV_Struct* s, int c) {
                auto* se = at<SE_RECORD>(c);
                std::memset(se, 0, sizeof *se);
                auto* block = dynamic_cast<KUV_MemBlock*>(s->getVar("seString"));
                int n = block ? block->getSize() : 0;
                // The string field takes at most 75 bytes. A longer block is cut, and a shorter
                // one leaves zeros behind it from the memset.
                if (n > 75) n = 75;
                if (n > 0) std::memcpy(se->seString, block->getData(), size_t(n));
                se->seClass = uint8_t(intOf(s, "seClass"));
                se->seCode = int16_t(intOf(s, "seCode"));
            });
        if (structMember(root, "aux_VLSFirst")) p->VLSFirst = extensionRecords();
        KUV_Array* styles = arrayOf(root, "drawStyle");
        // The 24 slots sit in the page itself and use no cells; only their points go into the
        // pool. The slots must already have been read, because their contents decide here what is
        // laid out.
        for (int i = 0; i < 24 && ok; ++i) {
            GE_RECORD& slot = p->drawStyle[i];
            if (GeHasText(&slot)) slot.TEFirst = -1;  // no text is laid out for a slot
            if (!GeHasPoints(&slot) || slot.gPolypoints == -1) continue;
            KUV_Struct* s = structAt(styles, i);
            KUV_Struct* pts = s ? structMember(s, "aux_gPolypoints") : nullptr;
            int head = pts ? lineOfCells(pts, "aux_gePNext", false) : -1;
            slot.gPolypoints = int16_t(head);
            if (s) assignInt(s, "gPolypoints", head);
        }
        if (structMember(root, "aux_CRFirst"))
            p->CRFirst = recordList("aux_CRFirst", "aux_CRNext", 8, offsetof(COLOR_RECORD, CRNext),
                                    [&](KUV_Struct* s, int c) { readColourRecord(s, at<COLOR_RECORD>(c)); });
        // On failure the page's cells and free-list numbers are left as they were, though list
        // heads may already have changed.
        if (!ok) return false;

        std::memcpy(p->cells, pool.data(), size_t(counter) * 8);
        p->TXXFree = int16_t(counter);
        if (counter < LAYOUT_CELLS) {
            // Threads the unused cells into a free list through their last two bytes. If 500 cells
            // are used, TXXFree is 500, cell 500 links to 501, and so on up to the last cell,
            // which holds -1.
            for (int i = counter; i < LAYOUT_CELLS; ++i) {
                int16_t next = int16_t(i + 1 < LAYOUT_CELLS ? i + 1 : -1);
                std::memcpy(p->cells[i] + 6, &next, 2);
            }
            p->TXXFreeEnd = LAYOUT_CELLS - 1;
        }
        return true;
    }
};

void readHeader(KUV_Struct* r, LAYOUT_REC* p) {
    // The writer puts this out as a signed number, and the cast restores it: -2 becomes 65534
    // again.
    p->fileCode = uint16_t(intOf(r, "fileCode"));
    p->slyVersion = uint16_t(intOf(r, "slyVersion"));
    p->hookWord = uint16_t(intOf(r, "hookWord"));
    p->pXPIXELS = uint16_t(intOf(r, "pXPIXELS"));
    p->pYLINES = uint16_t(intOf(r, "pYLINES"));
    p->pTYPE = uint16_t(intOf(r, "pTYPE"));
    p->pLAYOUT = uint16_t(intOf(r, "pLAYOUT"));
    readRect(structOf(r, "pWINDOW"), p->pWINDOW);
    p->pFLAGS = uint16_t(intOf(r, "pFLAGS"));
    p->pEFFARG = uint16_t(intOf(r, "pEFFARG"));
    p->backDrop = uint8_t(intOf(r, "backDrop"));
    p->backDropPat = uint8_t(intOf(r, "backDropPat"));
    readColours(arrayOf(r, "bkDropColor"), p->bkDropColor, 2);
    // These list heads are provisional. buildTXList replaces them wherever the tree holds a list,
    // and otherwise they stand as read.
    readInts(arrayOf(r, "TEFirst"), p->TEFirst, 10);
    readInts(arrayOf(r, "bkDropWhere"), p->bkDropWhere, 2);
    p->CRFirst = int16_t(intOf(r, "CRFirst"));
    p->SEFirst = int16_t(intOf(r, "SEFirst"));
    p->VLSFirst = int16_t(intOf(r, "VLSFirst"));
    p->bkDropColorAngle = int16_t(intOf(r, "bkDropColorAngle"));
    p->bkIMapMode = int16_t(intOf(r, "bkIMapMode"));
    p->bkDropColorKind = uint8_t(intOf(r, "bkDropColorKind"));
    p->bkDropColorCycle = uint8_t(intOf(r, "bkDropColorCycle"));
    p->bkFilter = uint8_t(intOf(r, "bkFilter") & 1);
    p->pInputMode = uint8_t(intOf(r, "pInputMode"));
    p->layerTextDirBits = uint8_t(intOf(r, "layerTextDirBits"));
    p->bkXVideo = int8_t(intOf(r, "bkXVideo"));
    readInts(arrayOf(r, "GEIndex"), p->GEIndex, 10);
    readInts(arrayOf(r, "GEFirst"), p->GEFirst, 10);
    KUV_Array* a = arrayOf(r, "GEColor");
    KUV_Array* w = arrayOf(r, "GEWhere");
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            readColours(arrayAt(arrayAt(a, i), j), p->GEColor[i][j], 32);
            readInts(arrayAt(arrayAt(w, i), j), p->GEWhere[i][j], 32);
        }
    a = arrayOf(r, "GETMapIndex");
    w = arrayOf(r, "GECAngle");
    for (int i = 0; i < 3; ++i) {
        readInts(arrayAt(a, i), p->GETMapIndex[i], 32);
        readInts(arrayAt(w, i), p->GECAngle[i], 32);
    }
    a = arrayOf(r, "drawStyle");
    for (int i = 0; i < 24; ++i) {
        KUV_Struct* s = structAt(a, i);
        if (!s) a->getVar(-1);
        // Has to happen before buildTXList, which examines the slots in the page and not in the
        // tree.
        readGe(s, &p->drawStyle[i]);
    }
    readInts(arrayOf(r, "TEIndex"), p->TEIndex, 10);
    a = arrayOf(r, "TEColor");
    w = arrayOf(r, "TEWhere");
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            readColours(arrayAt(arrayAt(a, i), j), p->TEColor[i][j], 32);
            readInts(arrayAt(arrayAt(w, i), j), p->TEWhere[i][j], 32);
        }
    a = arrayOf(r, "TECAngle");
    for (int i = 0; i < 3; ++i) readInts(arrayAt(a, i), p->TECAngle[i], 32);
    a = arrayOf(r, "textStyle");
    for (int i = 0; i < 24; ++i) {
        KUV_Struct* s = structAt(a, i);
        if (!s) a->getVar(-1);
        readTe(s, &p->textStyle[i]);
    }
    readInts(arrayOf(r, "tabPos"), p->tabPos, 16);
    readInts(arrayOf(r, "tabJust"), p->tabJust, 16);
    static const char* const kLowFlags[8] = {"_lockStep", "_autoWW", "_showBL", "_showSTA",
                                             "_showHM",   "_showVM", "_showTABS", "_showTXM"};
    unsigned f = 0;
    for (int b = 0; b < 8; ++b) f |= b1(r, kLowFlags[b], b);
    // Bit 10 is given no member and stays 0. The bit numbers must agree with those the writer
    // passes to bit().
    f |= b1(r, "layoutIsDBCS", 8) | b1(r, "TXXReadOnly", 9) | b1(r, "validID", 11) | b1(r, "VAZLayout", 12) |
         b1(r, "validLocalMods", 13) | b1(r, "txPickSelect", 14) | b1(r, "validStillWindow", 15);
    p->flags = uint16_t(f);
    p->_freeStylesTE = uint32_t(intOf(r, "_freeStylesTE"));
    // readInts delivers 16-bit values, so the bytes go through this scratch array. A stored 200 is
    // written to the tree as -56, and the cast to uint8_t makes it 200 again.
    int16_t mru[8];
    readInts(arrayOf(r, "TEStyleMRU"), mru, 8);
    for (int i = 0; i < 8; ++i) p->TEStyleMRU[i] = uint8_t(mru[i]);
    readInts(arrayOf(r, "GEStyleMRU"), mru, 8);
    for (int i = 0; i < 8; ++i) p->GEStyleMRU[i] = uint8_t(mru[i]);
    p->xLayer = int16_t(intOf(r, "xLayer"));
    readInts(arrayOf(r, "newseditTable"), p->newseditTable, 32);
    p->CRFlags = int16_t(intOf(r, "CRFlags"));
    p->renderCRC = uint32_t(intOf(r, "renderCRC"));
    readRect(structOf(r, "pSOFTNESS"), p->pSOFTNESS);
    p->TXXFreeEnd = int16_t(intOf(r, "TXXFreeEnd"));
    p->_freeStylesGE = uint32_t(intOf(r, "_freeStylesGE"));
    KUV_Array* ani = arrayOf(r, "aniFlags");
    for (int i = 0; i < 10; ++i) p->aniFlags[i] = uint8_t(ani->getVarAsInt(i));
    p->TXXFree = int16_t(intOf(r, "TXXFree"));
}

}  // namespace

// Expects the page's drawStyle to be filled in already. Returns false for a null argument or when
// the records do not fit in the pool, and lets exceptions from the tree's accessors pass through.
bool buildTXList(KUV_Struct* root, LAYOUT_REC* page) {
    if (!root || !page) return false;
    Builder b{root, page};
    return b.run();
}

bool KuvTreeToLayout(KUV_Struct* root, LAYOUT_REC* page) {
    if (!page) return false;
    // Cleared before root is tested, so a null root returns false with an all-zero page.
    std::memset(page, 0, sizeof *page);
    if (!root) return false;
    CgDiagnostic("Converting KUV to LAYOUT_REC...");
    readHeader(root, page);
    CgDiagnostic("...running buildTXList()...");
    bool ok = buildTXList(root, page);
    CgDiagnostic("...done.\n");
    return ok;
}
