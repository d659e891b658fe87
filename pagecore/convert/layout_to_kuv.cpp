// Page record to page tree. Lists become chains of nested structs; the writer
// iterates over each list (a text of thousands of characters nests thousands
// of structs deep) and recurses only through the fixed nesting of record kinds
// (graphic, its text, its characters).
//
// Link numbers: a record's link member holds the cell its successor gets in a
// renumbered pool, counted after the successor and everything under it.
#include <cstring>
#include <vector>

#include "convert/kuv_util.h"
#include "layout_convert.h"
#include "record/layout_internal.h"
#include "row_store.h"

using namespace kt;

namespace {

// Reads an unsigned byte as signed, so 200 becomes -56; the reader's cast to uint8_t gives 200
// back.
int s8(uint8_t v) { return int(int8_t(v)); }
int bit(unsigned v, int b) { return int((v >> b) & 1u); }
// The reader's b1 looks only at the lowest bit, so -1 sets the flag just as 1 would.
int sbit(unsigned v, int b) { return -bit(v, b); }  // a signed 1-bit field: 0 or -1

// Thrown when the records met exceed what a page's pool can hold (a page whose
// lists share records would otherwise give a tree many times its size).
struct TreeTooLarge {};

// counter and spent measure different things: counter is the next cell number to hand out in the
// tree, while spent adds up the size of the pool records converted and only serves as a limit.
// write also resets some fields of the page's style slots, so p is not read-only.
struct Writer {
    LAYOUT_REC* p;
    int counter = 0;
    long long spent = 0;  // cells of the records converted so far

    void spend(int cells) {
        // A total of exactly LAYOUT_CELLS is still accepted. The exception unwinds through all the
        // nested lists to LayoutToKuvTree.
        spent += cells;
        if (spent > LAYOUT_CELLS) throw TreeTooLarge{};
    }

    // The records of a list (bounded walk: stops at a bad index or a cycle).
    std::vector<int> records(int head, int cells) {
        // Indexes are gathered before anything is built, because chain has to work from the tail
        // back to the head.
        std::vector<int> out;
        lay::walk(p, head, cells, [&](int i) { out.push_back(i); return true; });
        return out;
    }

    // Builds the structs of a list in order with make(i) (which may advance the
    // counter for what a record holds), then nests them from the tail, each
    // link member set to the counter before the counter passes the successor.
    // Returns the first record's struct; the caller numbers it.
    template <class Make, class Size>
    StructPtr chain(const std::vector<int>& recs, const char* link, const char* auxLink, bool keepLink, Make&& make,
                    Size&& sizeOf) {
        // Contents are built from head to tail, but links are numbered from tail to head. With
        // three characters and the counter at 10, the second one's link is 10, the first one's is
        // 11, and the counter stops at 12, which the caller gives to the first.
        std::vector<StructPtr> built;
        built.reserve(recs.size());
        for (int i : recs) built.push_back(make(i));
        // The last record has no successor in the tree: its link is -1 (the
        // links kept as stored keep their field).
        if (!built.empty() && !keepLink) addInt(built.back().get(), link, -1);
        // The test compares before it decrements, so the body sees k from size - 1 down to 1. A
        // list of one record or none skips the loop.
        for (size_t k = built.size(); k-- > 1;) {
            KUV_Struct* prev = built[k - 1].get();
            if (!keepLink) addInt(prev, link, counter);
            // Going backwards means the successor already carries its whole tail when it is hung
            // here, so no recursion is needed however long the list is.
            addObj(prev, auxLink, built[k].get());
            counter += sizeOf(recs[k]);
            built[k].reset();
        }
        // An empty list gives a null pointer, which callers must test or rule out beforehand.
        return built.empty() ? StructPtr() : std::move(built[0]);
    }

    StructPtr colour(const RGBX& c) {
        StructPtr s = newStruct();
        addInt(s.get(), "red", c.r);
        addInt(s.get(), "green", c.g);
        addInt(s.get(), "blue", c.b);
        addInt(s.get(), "xpar", c.x);
        return s;
    }
    StructPtr rect(const int16_t* r) {
        StructPtr s = newStruct();
        addInt(s.get(), "left", r[0]);
        addInt(s.get(), "right", r[2]);
        addInt(s.get(), "top", r[1]);
        addInt(s.get(), "bottom", r[3]);
        return s;
    }
    StructPtr point(const int16_t* v) {
        StructPtr s = newStruct();
        addInt(s.get(), "x", v[0]);
        addInt(s.get(), "y", v[1]);
        return s;
    }
    // element must append exactly one value per call, because the reader finds array elements by
    // position.
    template <class F> ArrayPtr array(int n, F&& element) {
        ArrayPtr a = newArray();
        for (int i = 0; i < n; ++i) element(a.get(), i);
        return a;
    }
    ArrayPtr ints(const int16_t* v, int n) {
        return array(n, [&](KUV_Array* a, int i) { appendInt(a, v[i]); });
    }
    ArrayPtr colours(const RGBX* c, int n) {
        // The temporary struct lives until the end of the full expression, so the raw pointer from
        // get() is valid throughout the call.
        return array(n, [&](KUV_Array* a, int i) { appendObj(a, colour(c[i]).get()); });
    }

    // ---- records ----
    StructPtr charStruct(int i) {
        const auto* c = LayoutRec<TX_CHAR>(p, i);
        // Spent before the struct is created, so an oversized tree stops growing at the limit.
        spend(1);
        StructPtr s = newStruct();
        s->addVar("type", "TX_CHAR");
        addInt(s.get(), "txChar", c->txChar);
        addInt(s.get(), "txCWidth", c->txCWidth);
        addInt(s.get(), "txCAdj", c->txCAdj);
        addInt(s.get(), "txCKern", c->txCKern);
        addInt(s.get(), "txCNext", c->txCNext);
        return s;
    }
    StructPtr chars(int head) {
        // A character holds nothing further, so make leaves the counter alone and each successor
        // accounts for one cell.
        return chain(records(head, 1), "txCNext", "aux_txCNext", false, [&](int i) { return charStruct(i); },
                     [](int) { return 1; });
    }
    StructPtr pointStruct(int i) {
        const auto* g = LayoutRec<GE_POINT>(p, i);
        spend(1);
        StructPtr s = newStruct();
        s->addVar("type", "GE_POINT");
        addInt(s.get(), "geX", g->geX);
        addInt(s.get(), "geY", g->geY);
        addInt(s.get(), "geFlags", g->geFlags);
        addInt(s.get(), "gePNext", g->gePNext);
        return s;
    }
    StructPtr points(int head) {
        return chain(records(head, 1), "gePNext", "aux_gePNext", false, [&](int i) { return pointStruct(i); },
                     [](int) { return 1; });
    }

    // Unpacks the shared bytes and flag bits into single members. The link members get the stored
    // numbers first; teStruct and chain then set those whose lists are converted.
    void teMembers(KUV_Struct* s, const TE_RECORD* t) {
        s->addVar("type", "TE_RECORD");
        addInt(s, "txFont", t->txFont);
        addInt(s, "txHeight", t->txHeight);
        addInt(s, "txWidth", t->txWidth);
        addInt(s, "txCGroup", t->txGroupByte & 31);
        // Undoes the packing in readTe: a byte of 195 gives group 3, flags 2 and local mod 1.
        addInt(s, "txCFlags", (t->txGroupByte >> 5) & 3);
        addInt(s, "txLeading", t->txLeading);
        addInt(s, "txShadow", t->txShadow);
        addInt(s, "txShdwType", t->txShdwType);
        addInt(s, "txTabLess", sbit(t->txFlags, 1));
        addInt(s, "txCLocalMod", bit(t->txGroupByte, 7));
        addInt(s, "txShdwDir", t->txShdwDir & 7);
        addInt(s, "txEdge", t->txEdge);
        addInt(s, "txEdgeType", t->txEdgeType & 3);
        addInt(s, "txKern", t->txKern);
        addInt(s, "txSCaps", t->txSCaps & 0x7F);
        addInt(s, "txNewStyle", bit(t->txSCaps, 7));
        addInt(s, "txSlant", t->txSlant);
        addInt(s, "txTLXPos", t->txTLXPos);
        // The shift leaves 0 to 511, which is a signed 9-bit number: 400 becomes 400 - 512 = -112,
        // while 255 stays 255.
        int angle = t->txFlags >> 7;
        addInt(s, "txAngle", angle >= 256 ? angle - 512 : angle);
        addInt(s, "txHQBold", sbit(t->txFlags, 3));
        addInt(s, "txItalic", sbit(t->txFlags, 2));
        addInt(s, "txUnderline", sbit(t->txFlags, 6));
        addInt(s, "txID", t->txID);
        addInt(s, "txDirty", sbit(t->txFlags, 0));
        addInt(s, "txGOTEXT", sbit(t->txFlags, 5));
        addInt(s, "txBase", t->txBase);
        addInt(s, "txIndex", t->txIndex);
        addInt(s, "txFirst", t->txFirst);
        addInt(s, "txXLink", sbit(t->txFlags, 4));
        addInt(s, "txTEExt", t->txTEExt);
        addInt(s, "txTENext", t->txTENext);
    }

    // One text element (main or extension) without its successors.
    StructPtr teStruct(const TE_RECORD* t, bool extension, bool slot = false) {
        // Style slots are part of the page header and take nothing from the pool, so they do not
        // count against the limit.
        if (!slot) spend(4);
        StructPtr s = newStruct();
        teMembers(s.get(), t);
        // Extension records get no characters and no extensions of their own. This early return
        // also keeps the recursion through textList one level deep.
        if (extension) {
            addObj(s.get(), "aux_txFirst", nullptr);
            return s;
        }
        // Walked here just to learn whether the head leads to a record at all, since a stored
        // index may be bad; chars then walks the list again.
        std::vector<int> cs = t->txFirst == -1 ? std::vector<int>() : records(t->txFirst, 1);
        if (!cs.empty()) {
            StructPtr first = chars(t->txFirst);
            // chars has numbered all but the first character, so the counter now names that one.
            // Three characters starting from 10 give the links 11 and 10 and a txFirst of 12, and
            // the counter moves on to 13.
            addInt(s.get(), "txFirst", counter);
            addObj(s.get(), "aux_txFirst", first.get());
            counter += 1;
        } else {
            // An element without characters still gets a struct under aux_txFirst. The -1 in
            // txFirst is what tells the reader to ignore it.
            addInt(s.get(), "txFirst", -1);
            StructPtr empty = newStruct();
            addInt(empty.get(), "txChar", 0);
            addInt(empty.get(), "txCWidth", 0);
            addInt(empty.get(), "txCAdj", 0);
            addInt(empty.get(), "txCKern", 0);
            addObj(s.get(), "aux_txFirst", empty.get());
        }
        // Both the flag and a stored index are needed. Otherwise txTEExt keeps the number from
        // teMembers and no aux_txTEExt is added, and for a flagged element the reader then stores
        // -1.
        if ((t->txFlags & TX_XLINK) && t->txTEExt != -1) {
            std::vector<int> ext = records(t->txTEExt, 4);
            if (!ext.empty()) {
                StructPtr first = textList(t->txTEExt, true);
                addInt(s.get(), "txTEExt", counter);
                addObj(s.get(), "aux_txTEExt", first.get());
                counter += 4;
            }
        }
        return s;
    }
    // A list of text elements; the first one's struct (not yet numbered).
    StructPtr textList(int head, bool extension) {
        // make may move the counter for an element's characters and extensions, and all of that
        // happens before chain numbers the elements themselves. The caller adds the last four
        // cells, those of the first element.
        return chain(
            records(head, 4), "txTENext", "aux_txTENext", false,
            [&](int i) { return teStruct(LayoutRec<TE_RECORD>(p, i), extension); }, [](int) { return 4; });
    }

    // A draw-style slot takes no cell and keeps no text (none is read back for it).
    StructPtr geStruct(const GE_RECORD* g, bool slot = false) {
        if (!slot) spend(4);
        StructPtr s = newStruct();
        s->addVar("type", "GE_RECORD");
        // gPrimitive and gCode are unsigned bytes in the record but signed in the tree; the
        // reader's casts restore the same bits.
        addInt(s.get(), "gPrimitive", s8(g->gPrimitive));
        addInt(s.get(), "gCode", s8(g->gCode));
        addInt(s.get(), "gClock", bit(g->gFlags, 1));
        addInt(s.get(), "gBevl", g->gBevl);
        addInt(s.get(), "gBevlType", g->gBevlType);
        addInt(s.get(), "gShdw", g->gShdw);
        addInt(s.get(), "gShdwType", g->gShdwType);
        addInt(s.get(), "gShdwDir", g->gShdwDir);
        // The default for an element without points. It is replaced below only when the stored
        // index leads to at least one record.
        addInt(s.get(), "gPolypoints", -1);
        if (GeHasPoints(g) && g->gPolypoints != -1 && !records(g->gPolypoints, 1).empty()) {
            // points cannot return null here, because the condition has just found the list
            // non-empty.
            StructPtr first = points(g->gPolypoints);
            addInt(s.get(), "gPolypoints", counter);
            addObj(s.get(), "aux_gPolypoints", first.get());
            counter += 1;
        }
        addInt(s.get(), "gID", g->gID);
        addInt(s.get(), "TEFirst", -1);
        // Text hangs under a graphic from the pool but not under a slot, for which TEFirst stays
        // -1.
        if (!slot && GeHasText(g) && g->TEFirst != -1 && !records(g->TEFirst, 4).empty()) {
            StructPtr first = textList(g->TEFirst, false);
            addInt(s.get(), "TEFirst", counter);
            addObj(s.get(), "aux_TEFirst", first.get());
            counter += 4;
        }
        addInt(s.get(), "TEIndex", g->TEIndex);
        addInt(s.get(), "gImgCode", s8(uint8_t(g->gImgWord & 0xFF)));
        // Seven bits read as a signed number: 100 becomes 100 - 128 = -28, and 63 stays 63. The
        // reader masks with 0x7F to get the bits back.
        int group = (g->gImgWord >> 8) & 0x7F;
        addInt(s.get(), "gGroupCode", group >= 64 ? group - 128 : group);
        addInt(s.get(), "gPicked", sbit(g->gImgWord, 15));
        addInt(s.get(), "gGENext", g->gGENext);
        addObj(s.get(), "gCrsr", point(g->gCrsr).get());
        addObj(s.get(), "gSize", point(g->gSize).get());
        return s;
    }
    StructPtr graphicList(int head) {
        // A graphic's points and text are numbered while make runs, so they get lower numbers than
        // any graphic of the same list.
        return chain(
            records(head, 4), "gGENext", "aux_gGENext", false,
            [&](int i) { return geStruct(LayoutRec<GE_RECORD>(p, i)); }, [](int) { return 4; });
    }

    StructPtr colourRecord(int i) {
        const auto* c = LayoutRec<COLOR_RECORD>(p, i);
        // Eight cells, the size that recordList is given for this kind when the tree is read back.
        spend(8);
        StructPtr s = newStruct();
        s->addVar("type", "COLOR_RECORD");
        addInt(s.get(), "recordSize", int16_t(c->recordSize));
        addInt(s.get(), "CRID", c->CRID);
        addObj(s.get(), "CRColor", array(2, [&](KUV_Array* a, int k) {
                                       appendObj(a, colours(c->CRColor[k], 3).get());
                                   }).get());
        addObj(s.get(), "CRWhere", array(2, [&](KUV_Array* a, int k) {
                                       appendObj(a, ints(c->CRWhere[k], 3).get());
                                   }).get());
        // Written unsigned, so a stored -1 appears as 65535; readInts narrows it to -1 again.
        addObj(s.get(), "CRTMapIndex",
               array(3, [&](KUV_Array* a, int k) { appendInt(a, uint16_t(c->CRTMapIndex[k])); }).get());
        addObj(s.get(), "CRCAngle", ints(c->CRCAngle, 3).get());
        addObj(s.get(), "CRSpare", ints(c->CRSpare, 4).get());
        addInt(s.get(), "CRNewseditIndex", c->CRNewseditIndex);
        addInt(s.get(), "CRNext", c->CRNext);
        return s;
    }
    StructPtr stringRecord(int i) {
        const auto* se = LayoutRec<SE_RECORD>(p, i);
        spend(10);
        StructPtr s = newStruct();
        s->addVar("type", "SE_RECORD");
        // All 75 bytes go out whatever the string's length, so bytes behind a terminator are kept
        // as well.
        KUVPointer<KUV_MemBlock> block(CreateKUVMemBlock(75, se->seString));
        if (!block) throw std::runtime_error("Out of memory!");
        addObj(s.get(), "seString", block.get());
        addInt(s.get(), "seClass", int8_t(se->seClass));
        addInt(s.get(), "seCode", se->seCode);
        // This stored number stays in the tree, because the string list is chained with keepLink.
        // It may therefore differ from the new numbering; the reader goes by aux_seLink instead.
        addInt(s.get(), "seLink", se->seLink);
        return s;
    }
    StructPtr extensionRecord(int i) {
        const auto* v = LayoutRec<VLSHeader>(p, i);
        // A record with size 0 still costs one cell, so that such records cannot be converted
        // without limit.
        spend(v->size ? v->size : 1);
        StructPtr s = newStruct();
        s->addVar("type", "VLSHeader");
        int n = VlsRecordDataSize(v);
        // An empty record gets a block of length 0 and a null data pointer, so no address behind
        // the header is formed.
        KUVPointer<KUV_MemBlock> block(CreateKUVMemBlock(unsigned(n), n ? p->cells[i] + VLS_HEADER_BYTES : nullptr));
        if (!block) throw std::runtime_error("Out of memory!");
        addObj(s.get(), "VLSHeader", block.get());
        addInt(s.get(), "vClass", v->vClass);
        addInt(s.get(), "vCode", v->vCode);
        addInt(s.get(), "next", v->next);
        return s;
    }
    std::vector<int> extensionRecords() {
        std::vector<int> out;
        lay::walkVls(p, [&](int i) { out.push_back(i); return true; });
        return out;
    }

    // A list hung under the root: head int, "aux_" struct, and the shared
    // "index" object for the string and extension lists.
    template <class Make, class Size>
    void rootList(KUV_Struct* root, const char* head, const char* aux, const std::vector<int>& recs,
                  const char* link, const char* auxLink, bool keepLink, int cellsOfFirst, bool shareIndex,
                  Make&& make, Size&& sizeOf) {
        // After chain the counter stands at the number that belongs to the first record; it
        // becomes the list head below and is passed only at the end.
        StructPtr first = chain(recs, link, auxLink, keepLink, make, sizeOf);
        if (!first) {
            // An empty list has a head of -1 and no aux member, and the reader lays out nothing
            // when that member is absent.
            addInt(root, head, -1);
            return;
        }
        // With shareIndex the same number object is added under the root and under the first
        // record, not two equal ones.
        KUVPointer<KUV_Int> index(CreateKUVInt(counter));
        if (!index) throw std::runtime_error("Out of memory!");
        addObj(root, head, index.get());
        addObj(root, aux, first.get());
        if (shareIndex) addObj(first.get(), "index", index.get());
        counter += cellsOfFirst;
    }

    // The counter runs on through all sections, so their order decides the numbers: text layers,
    // colour records, strings, extension records, graphic layers, draw-style points. The reader
    // lays its pool out in another order and assigns its own numbers, so the two need not agree.
    void write(KUV_Struct* root) {
        addInt(root, "fileCode", int16_t(p->fileCode));
        addInt(root, "slyVersion", int16_t(p->slyVersion));
        addInt(root, "hookWord", p->hookWord);
        addInt(root, "pXPIXELS", p->pXPIXELS);
        addInt(root, "pYLINES", p->pYLINES);
        addInt(root, "pTYPE", p->pTYPE);
        addInt(root, "pLAYOUT", p->pLAYOUT);
        addInt(root, "pInfo", 0);
        addObj(root, "pWINDOW", rect(p->pWINDOW).get());
        addInt(root, "pFLAGS", p->pFLAGS);
        addInt(root, "pEFFARG", p->pEFFARG);
        addInt(root, "backDrop", p->backDrop);
        addInt(root, "backDropPat", p->backDropPat);
        addObj(root, "bkDropColor", colours(p->bkDropColor, 2).get());

        {
            ArrayPtr aux = newArray(), heads = newArray();
            for (int L = 0; L < LAYOUT_LAYERS; ++L) {
                // A null result covers both a layer marked -1 and a head that leads to no record.
                StructPtr first = p->TEFirst[L] == -1 ? StructPtr() : textList(p->TEFirst[L], false);
                if (first) {
                    appendObj(aux.get(), first.get());
                    // Must come after textList, which has by then numbered everything in the layer
                    // except the first element; the next line passes that element's four cells.
                    appendInt(heads.get(), counter);
                    counter += 4;
                } else {
                    // An integer fills the gap so that the array position still equals the layer
                    // index. The reader sees that it is not a struct and skips the layer.
                    appendInt(aux.get(), -1);
                    appendInt(heads.get(), -1);
                }
            }
            addObj(root, "aux_TEFirst", aux.get());
            addObj(root, "TEFirst", heads.get());
        }
        addObj(root, "bkDropWhere", ints(p->bkDropWhere, 2).get());

        rootList(root, "CRFirst", "aux_CRFirst", p->CRFirst == -1 ? std::vector<int>() : records(p->CRFirst, 8),
                 "CRNext", "aux_CRNext", false, 8, false, [&](int i) { return colourRecord(i); },
                 [](int) { return 8; });
        // Strings and extension records keep their stored links and share the index object, while
        // colour records are renumbered and do not.
        rootList(root, "SEFirst", "aux_SEFirst", p->SEFirst == -1 ? std::vector<int>() : records(p->SEFirst, 10),
                 "seLink", "aux_seLink", true, 10, true, [&](int i) { return stringRecord(i); },
                 [](int) { return 10; });
        // Collected ahead of the call because the first record's own size is needed as an
        // argument. These records vary in length, so each one's size field says how far the
        // counter moves.
        std::vector<int> ext = extensionRecords();
        rootList(root, "VLSFirst", "aux_VLSFirst", ext, "next", "aux_next", true,
                 ext.empty() ? 0 : LayoutRec<VLSHeader>(p, ext[0])->size, true,
                 [&](int i) { return extensionRecord(i); },
                 [&](int i) { return int(LayoutRec<VLSHeader>(p, i)->size); });

        addInt(root, "motionBank", 0);
        addInt(root, "bkDropColorAngle", p->bkDropColorAngle);
        addInt(root, "bkIMapMode", p->bkIMapMode);
        addInt(root, "bkDropColorKind", p->bkDropColorKind);
        addInt(root, "bkDropColorCycle", p->bkDropColorCycle);
        addInt(root, "bkFilter", p->bkFilter & 1);
        addInt(root, "pInputMode", p->pInputMode);
        addInt(root, "layerTextDirBits", p->layerTextDirBits);
        addInt(root, "bkXVideo", p->bkXVideo);
        addObj(root, "GEIndex", ints(p->GEIndex, 10).get());

        {
            ArrayPtr aux = newArray(), heads = newArray();
            for (int L = 0; L < LAYOUT_LAYERS; ++L) {
                StructPtr first = p->GEFirst[L] == -1 ? StructPtr() : graphicList(p->GEFirst[L]);
                // Unlike a text layer, an empty graphic layer gets an element of its own, zero
                // apart from its -1 links. It takes a cell number and four cells of the limit, and
                // the reader lays it out as a normal record.
                if (!first) {
                    GE_RECORD placeholder{};
                    placeholder.gPolypoints = -1;
                    placeholder.gGENext = -1;
                    first = geStruct(&placeholder);
                }
                appendObj(aux.get(), first.get());
                appendInt(heads.get(), counter);
                counter += 4;
            }
            addObj(root, "aux_GEFirst", aux.get());
            addObj(root, "GEFirst", heads.get());
        }
        addObj(root, "GEColor", array(2, [&](KUV_Array* a, int i) {
                                    appendObj(a, array(3, [&](KUV_Array* b, int j) {
                                                     appendObj(b, colours(p->GEColor[i][j], 32).get());
                                                 }).get());
                                }).get());
        addObj(root, "GEWhere", array(2, [&](KUV_Array* a, int i) {
                                    appendObj(a, array(3, [&](KUV_Array* b, int j) {
                                                     appendObj(b, ints(p->GEWhere[i][j], 32).get());
                                                 }).get());
                                }).get());
        addObj(root, "GETMapIndex", array(3, [&](KUV_Array* a, int i) {
                                        appendObj(a, array(32, [&](KUV_Array* b, int j) {
                                                         // Unsigned here, while the angles below go out
                                                         // signed; the reader narrows both to 16 bits.
                                                         appendInt(b, uint16_t(p->GETMapIndex[i][j]));
                                                     }).get());
                                    }).get());
        addObj(root, "GECAngle",
               array(3, [&](KUV_Array* a, int i) { appendObj(a, ints(p->GECAngle[i], 32).get()); }).get());
        // Changes the caller's page, not a copy: a slot belongs to no list, so its link is set to
        // -1 before it is converted.
        for (GE_RECORD& slot : p->drawStyle) slot.gGENext = -1;
        addObj(root, "drawStyle",
               array(24, [&](KUV_Array* a, int i) { appendObj(a, geStruct(&p->drawStyle[i], true).get()); }).get());
        addObj(root, "TEIndex", ints(p->TEIndex, 10).get());
        addObj(root, "TEColor", array(3, [&](KUV_Array* a, int i) {
                                    appendObj(a, array(3, [&](KUV_Array* b, int j) {
                                                     appendObj(b, colours(p->TEColor[i][j], 32).get());
                                                 }).get());
                                }).get());
        addObj(root, "TEWhere", array(3, [&](KUV_Array* a, int i) {
                                    appendObj(a, array(3, [&](KUV_Array* b, int j) {
                                                     appendObj(b, ints(p->TEWhere[i][j], 32).get());
                                                 }).get());
                                }).get());
        addObj(root, "TECAngle",
               array(3, [&](KUV_Array* a, int i) { appendObj(a, ints(p->TECAngle[i], 32).get()); }).get());
        for (TE_RECORD& slot : p->textStyle) {
            // Also done in the page itself. Without the flag, teStruct does not follow txTEExt,
            // and with txFirst at -1 it looks for no characters, so a slot pulls no pool records
            // into the tree.
            slot.txFlags = uint16_t(slot.txFlags & ~TX_XLINK);
            slot.txFirst = -1;
            slot.txIndex = 0;
            slot.txTENext = -1;
        }
        addObj(root, "textStyle",
               array(24, [&](KUV_Array* a, int i) { appendObj(a, teStruct(&p->textStyle[i], false, true).get()); }).get());
        addObj(root, "tabPos", ints(p->tabPos, 16).get());
        addObj(root, "tabJust", ints(p->tabJust, 16).get());
        // Position in the table is the bit number. The reader has the same table, and both must
        // change together.
        static const char* const kLowFlags[8] = {"_lockStep", "_autoWW", "_showBL", "_showSTA",
                                                 "_showHM",   "_showVM", "_showTABS", "_showTXM"};
        for (int b = 0; b < 8; ++b) addInt(root, kLowFlags[b], bit(p->flags, b));
        addInt(root, "TXXReadOnly", bit(p->flags, 9));
        addInt(root, "validID", bit(p->flags, 11));
        addInt(root, "VAZLayout", bit(p->flags, 12));
        // A value with its top bit set appears as a negative integer, and the reader's cast to
        // uint32_t restores it.
        addInt(root, "_freeStylesTE", int(p->_freeStylesTE));
        addInt(root, "layoutIsDBCS", bit(p->flags, 8));
        addInt(root, "validLocalMods", bit(p->flags, 13));
        addInt(root, "txPickSelect", bit(p->flags, 14));
        addInt(root, "validStillWindow", bit(p->flags, 15));
        addObj(root, "TEStyleMRU",
               array(8, [&](KUV_Array* a, int i) { appendInt(a, int8_t(p->TEStyleMRU[i])); }).get());
        addObj(root, "GEStyleMRU",
               array(8, [&](KUV_Array* a, int i) { appendInt(a, int8_t(p->GEStyleMRU[i])); }).get());
        addInt(root, "xLayer", p->xLayer);
        addObj(root, "newseditTable", ints(p->newseditTable, 32).get());
        addInt(root, "CRFlags", p->CRFlags);
        addInt(root, "renderCRC", int(p->renderCRC));
        addObj(root, "pSOFTNESS", rect(p->pSOFTNESS).get());
        // The page's own free-list numbers, unrelated to counter. The reader takes them in at
        // first, then sets its own once its pool is laid out.
        addInt(root, "TXXFreeEnd", p->TXXFreeEnd);
        addInt(root, "_freeStylesGE", int(p->_freeStylesGE));
        addObj(root, "aniFlags", array(10, [&](KUV_Array* a, int i) { appendInt(a, p->aniFlags[i]); }).get());
        addInt(root, "TXXFree", p->TXXFree);
        // These last members are constants and not taken from the record; readHeader does not ask
        // for them.
        addInt(root, "fastDraw", 0);
        addInt(root, "fxData", 0);
        addInt(root, "pUser", 0);
        root->addVar("pSCREENAR", 0.0);
    }
};

}  // namespace

// Size in bytes including the header, since the field counts 8-byte cells: a size of 3 means 24
// bytes. A null record gives 0.
int VlsRecordSize(const VLSHeader* v) { return v ? int(v->size) * 8 : 0; }
int VlsRecordDataSize(const VLSHeader* v) {
    if (!v) return 0;
    // A size too small to cover the header would make this negative, so 0 is returned and no data
    // is read.
    int n = VlsRecordSize(v) - VLS_HEADER_BYTES;
    return n > 0 ? n : 0;
}

// Fills root from page and returns false for a null argument or when the records exceed the limit.
// In the second case root keeps whatever members were added before the stop. Other exceptions,
// such as the one for lack of memory, go on to the caller.
bool LayoutToKuvTree(LAYOUT_REC* page, KUV_Struct* root) {
    if (!page || !root) return false;
    CgDiagnostic("Converting LAYOUT_REC to KUV...");
    Writer w{page};
    try {
        w.write(root);
    } catch (const TreeTooLarge&) {
        CgDiagnostic("...more records than a page holds.\n");
        return false;
    }
    CgDiagnostic("...done.\n");
    return true;
}
