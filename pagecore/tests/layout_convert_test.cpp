/*
 * Takes page records through a tree of KUV structs and back, checking the writer, the reader and
 * the rebuild that gives a page its older form. Most tests build a page, turn it into a tree with
 * treeOf or rebuild it, and then read tree members or the cells of a zeroed Raw record. Links are
 * cell indexes into the page's pool, with -1 for none. Many expected numbers follow from the order
 * in which the reader hands out cells: a layer's characters, its text element, its graphics, then
 * the next layer. Writing a tree also changes some slots of the source page.
 */
#include <thread>

#include "KUV.h"
#include "convert/kuv_pointer.h"
#include "layout_convert.h"
#include "layout_samples.h"
#include "record/layout_internal.h"
#include "td_testsupport.h"

using namespace pagetest;

namespace {

class Convert : public PageTest {};

using Tree = KUVPointer<KUV_Struct>;

// The page is not const because the writer normalises slots in it. A failed write is reported with
// EXPECT, since ASSERT cannot be used in a function that returns a value. Pointers taken from the
// tree are good only while the returned Tree lives.
Tree treeOf(LAYOUT_REC* p) {
    Tree t(CreateKUVStruct());
    EXPECT_TRUE(LayoutToKuvTree(p, t.get()));
    return t;
}
// The cast gives null when the member exists but is not a struct.
KUV_Struct* member(KUV_Struct* s, const char* name) { return dynamic_cast<KUV_Struct*>(s->getVar(name)); }
KUV_Array* arrayMember(KUV_Struct* s, const char* name) { return dynamic_cast<KUV_Array*>(s->getVar(name)); }
int intMember(KUV_Struct* s, const char* name) { return s->getVarAsInt(name); }

// A full page record on the heap, zeroed.
struct Raw {
    std::unique_ptr<LAYOUT_REC> rec{new LAYOUT_REC()};
    // Must stay declared after rec, because members are initialised in the order of declaration.
    LAYOUT_REC* p = rec.get();
};

bool allZero(const LAYOUT_REC* p) {
    auto* b = reinterpret_cast<const uint8_t*>(p);
    return std::all_of(b, b + LAYOUT_REC_BYTES, [](uint8_t v) { return v == 0; });
}

}  // namespace

TEST_F(Convert, TreeShapeOfHeadsAndRecords) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    buildRichPage(p);
    // Layers without text and layers without graphics come out differently: text gives a plain -1,
    // graphics give a placeholder struct.
    p->TEFirst[3] = -1;
    p->GEFirst[5] = -1;
    p->flags |= LF_PICKSELECT;
    TE_RECORD* first = LayoutGetTEByIndex(p, 0);
    first->txFlags |= TX_ITALIC;
    LayoutGetGEByIndex(p, 3)->gPolypoints = 5;  // a kind without points: not followed
    // A leftover link and flag in a style slot. The writer must drop both and not follow cell 44.
    p->textStyle[2].txFirst = 44;
    p->textStyle[2].txFlags |= TX_XLINK;
    p->drawStyle[1].gGENext = 12;
    Tree t = treeOf(p);
    KUV_Struct* root = t.get();

    EXPECT_EQ(intMember(root, "txPickSelect"), 1);
    // The aux_ array holds the records themselves, and the array without the prefix holds their
    // link numbers.
    KUV_Array* texts = arrayMember(root, "aux_TEFirst");
    KUV_Array* heads = arrayMember(root, "TEFirst");
    EXPECT_EQ(texts->getVar(3)->getType(), 1);
    EXPECT_EQ(texts->getVarAsInt(3), -1);
    EXPECT_EQ(heads->getVarAsInt(3), -1);
    KUV_Struct* te = dynamic_cast<KUV_Struct*>(texts->getVar(0));
    ASSERT_NE(te, nullptr);
    // A set flag is -1 here but 1 in txPickSelect above, so code that compares with one fixed
    // value would miss the other.
    EXPECT_EQ(intMember(te, "txItalic"), -1);
    EXPECT_TRUE(member(te, "aux_txFirst")->getVar("type") != nullptr);

    KUV_Array* graphics = arrayMember(root, "aux_GEFirst");
    KUV_Struct* placeholder = dynamic_cast<KUV_Struct*>(graphics->getVar(5));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(intMember(placeholder, "gPolypoints"), -1);
    EXPECT_EQ(intMember(placeholder, "gGENext"), -1);
    EXPECT_EQ(intMember(placeholder, "gPrimitive"), 0);
    EXPECT_EQ(intMember(placeholder, "gCode"), 0);
    // The placeholder counts as a record, so its layer's head is a real cell number and not -1.
    EXPECT_GE(arrayMember(root, "GEFirst")->getVarAsInt(5), 0);
    // rectangle -> polygon -> text box -> kind 2 whose field says 5
    KUV_Struct* g = dynamic_cast<KUV_Struct*>(graphics->getVar(0));
    g = member(member(member(g, "aux_gGENext"), "aux_gGENext"), "aux_gGENext");
    EXPECT_EQ(intMember(g, "gPolypoints"), -1);
    EXPECT_FALSE(g->containsVar("aux_gPolypoints"));
    EXPECT_FALSE(g->containsVar("aux_gGENext"));

    // A text element without characters: txFirst -1 and four zero members.
    KUV_Struct* slot = dynamic_cast<KUV_Struct*>(arrayMember(root, "textStyle")->getVar(2));
    EXPECT_EQ(intMember(slot, "txFirst"), -1);
    KUV_Struct* none = member(slot, "aux_txFirst");
    EXPECT_EQ(none->countVars(), 4);
    // The OR is zero only if all four members are zero.
    EXPECT_EQ(intMember(none, "txChar") | intMember(none, "txCWidth") | intMember(none, "txCAdj") |
                  intMember(none, "txCKern"),
              0);
    // The source's slots are normalised.
    EXPECT_EQ(p->textStyle[2].txFirst, -1);
    EXPECT_FALSE(p->textStyle[2].txFlags & TX_XLINK);
    EXPECT_EQ(p->drawStyle[1].gGENext, -1);

    // The string list's head and its first record's "index" are one object.
    KUV* head = root->getVar("SEFirst");
    KUV* index = member(root, "aux_SEFirst")->getVar("index");
    EXPECT_EQ(head, index);
    EXPECT_GE(head->asInt(), 0);
    EXPECT_EQ(root->getVar("VLSFirst"), member(root, "aux_VLSFirst")->getVar("index"));
    // The string goes into the tree as its whole 75-byte field, not just up to its zero.
    EXPECT_EQ(dynamic_cast<KUV_MemBlock*>(member(root, "aux_SEFirst")->getVar("seString"))->getSize(), 75);
    EXPECT_EQ(dynamic_cast<KUV_MemBlock*>(member(root, "aux_VLSFirst")->getVar("VLSHeader"))->getSize(),
              VlsRecordDataSize(LayoutRec<VLSHeader>(p, p->VLSFirst)));
}

TEST_F(Convert, LinkNumbersCountFromTheTail) {
    Page pg(false);
    LAYOUT_REC* p = pg.p;
    int16_t ids[3] = {101, 102, 103};
    for (int16_t id : ids) LayoutNewColorRecord(p, id);
    Tree t = treeOf(p);
    KUV_Struct* r0 = member(t.get(), "aux_CRFirst");
    KUV_Struct* r1 = member(r0, "aux_CRNext");
    KUV_Struct* r2 = member(r1, "aux_CRNext");
    EXPECT_EQ(intMember(r2, "CRNext"), -1);
    // The last record is numbered first: each link is the cell its successor gets.
    const int c = intMember(r1, "CRNext");
    EXPECT_EQ(intMember(r0, "CRNext"), c + 8);
    // So the last record sits at c, the middle one at c + 8 and the first at c + 16: a colour
    // record takes 8 cells.
    EXPECT_EQ(intMember(t.get(), "CRFirst"), c + 16);

    EXPECT_EQ(VlsRecordDataSize(nullptr), 0);
    VLSHeader empty{};
    EXPECT_EQ(VlsRecordDataSize(&empty), 0);
    EXPECT_EQ(VlsRecordSize(&empty), 0);
}

TEST_F(Convert, ReaderLaysListsOutInCanonicalOrder) {
    Page pg(false);
    LAYOUT_REC* p = pg.p;
    // Written out of order on purpose: layer 1 first, then layer 0.
    p->TEFirst[1] = int16_t(makeText(p, "C", 300));
    p->TEFirst[0] = int16_t(makeText(p, "AB", 100));
    int ge = LayoutAllocCells(p, 32);
    auto* g = LayoutRec<GE_RECORD>(p, ge);
    g->gPrimitive = GE_POLYGON;
    g->gGENext = -1;
    g->TEFirst = -1;
    g->gPolypoints = -1;
    p->GEFirst[0] = int16_t(ge);
    p->xLayer = 3;
    p->flags |= LF_BIT10;
    Tree t = treeOf(p);

    // A false free index. The reader must work out its own from what it laid down, or the check
    // against laid fails.
    t->getVar("TXXFree")->assign(500);
    Raw out;
    ASSERT_TRUE(KuvTreeToLayout(t.get(), out.p));
    LAYOUT_REC* q = out.p;
    // layer 0: 3 characters, the text element, the graphic; then layer 1.
    EXPECT_EQ(q->TEFirst[0], 3);
    EXPECT_EQ(LayoutRec<TE_RECORD>(q, 3)->txFirst, 0);
    EXPECT_EQ(q->GEFirst[0], 7);
    EXPECT_EQ(LayoutRec<GE_RECORD>(q, 7)->gPolypoints, -1);
    EXPECT_EQ(LayoutRec<TE_RECORD>(q, q->TEFirst[1])->txFirst, 11);
    EXPECT_EQ(q->TEFirst[1], 13);
    // Nine placeholders of 4 cells, as layer 1 has text but no graphic and needs one too: 17 + 36
    // = 53.
    int laid = 17 + 4 * 9;  // layers 2-9: a placeholder each
    EXPECT_EQ(q->TXXFree, laid);
    EXPECT_EQ(q->TXXFreeEnd, LAYOUT_CELLS - 1);
    EXPECT_EQ(q->xLayer, 3);
    EXPECT_FALSE(q->flags & LF_BIT10);
    EXPECT_EQ(textOf(q, LayoutRec<TE_RECORD>(q, 3)), "AB");
    // The free cells form a chain: each links to the one after it, and the pool's last cell ends
    // it with -1.
    EXPECT_EQ(lay::freeLink(q, LAYOUT_CELLS - 1), -1);
    EXPECT_EQ(lay::freeLink(q, laid), laid + 1);

    // A tree without "pFLAGS" fails with the library's exception.
    t->removeVar("pFLAGS");
    bool thrown = false;
    try {
        KuvTreeToLayout(t.get(), out.p);
    } catch (KUVNoSuchElementException* e) {
        thrown = true;
        // The library throws a pointer, so the handler has to release the exception itself.
        DeleteKUVException(e);
    }
    EXPECT_TRUE(thrown);
    // The tree still lacks pFLAGS, so a plain false here means that the null destination is
    // refused before that member is read.
    EXPECT_FALSE(KuvTreeToLayout(t.get(), nullptr));
}

TEST_F(Convert, ReaderRefusesWhatDoesNotFit) {
    Page pg(false);
    Tree t = treeOf(pg.p);
    // An extension record of 600,000 bytes is refused, not wrapped to a small size.
    Tree v(CreateKUVStruct());
    v->addVar("type", "VLSHeader");
    // Cut to 16 bits, 600,000 would become 10,176 and pass for a record that fits.
    KUVPointer<KUV_MemBlock> big(CreateKUVMemBlock(600000, nullptr));
    v->addVar("VLSHeader", big.get());
    v->addVar("vClass", 3);
    v->addVar("vCode", 1);
    v->addVar("next", -1);
    t->addVar("aux_VLSFirst", v.get());
    Raw out;
    EXPECT_FALSE(KuvTreeToLayout(t.get(), out.p));

    // A draw-style slot of kind 13 comes back without a text head.
    Page q(false);
    q.p->drawStyle[4].gPrimitive = GE_TEXTBOX;
    // A leftover link in a slot that owns no text; copied as it is, it would point into cells of
    // some other record.
    q.p->drawStyle[4].TEFirst = 3;
    Tree t2 = treeOf(q.p);
    ASSERT_TRUE(KuvTreeToLayout(t2.get(), out.p));
    EXPECT_EQ(out.p->drawStyle[4].TEFirst, -1);
}

TEST_F(Convert, RebuildGivesTheVersion35Form) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    buildRichPage(p);
    // The calls by index work on the layer in xLayer, so it is set before each group of edits
    // below.
    p->xLayer = 0;
    // Three lines in layer 0, the third with attributes the old form lacks.
    TE_RECORD* second = LayoutGetTEByIndex(p, 1);
    TE_RECORD* third = LayoutNewTEAfter(p, second, 1);
    LayoutInitTEChars(p, third);
    third->txEdgeType = 3 | 0x40;
    third->txSCaps |= TX_NEWSTYLE;
    third->txFont = 0x7801;
    p->textStyle[5].txFont = int16_t(0xFFFF);
    // layer 2: rectangle, text box, oval; layer 3: a text box alone; layer 4: nothing
    p->xLayer = 2;
    LayoutGetGEByIndex(p, 0)->gPrimitive = 1;
    ASSERT_TRUE(LayoutInsertGE(p, 0, 0));
    ASSERT_TRUE(LayoutInsertGE(p, 1, 0));
    LayoutGetGEByIndex(p, 1)->gPrimitive = GE_TEXTBOX;
    LayoutGetGEByIndex(p, 1)->TEFirst = int16_t(makeText(p, "gone", 50));
    LayoutGetGEByIndex(p, 2)->gPrimitive = 3;
    // The only graphic of this layer is dropped by the rebuild, which leaves the head at -1. Layer
    // 4 is empty from the start and gets a placeholder instead.
    p->xLayer = 3;
    LayoutGetGEByIndex(p, 0)->gPrimitive = GE_TEXTPATH;
    LayoutGetGEByIndex(p, 0)->gPolypoints = -1;
    p->GEFirst[4] = -1;
    // Extension records of class 1 (120 bytes) and 8 (152 bytes); a string of class 4.
    SE_RECORD* font = LayoutFindSERecord(p, 4, 2, 1);
    std::strcpy(font->seString, "Arial");
    VLSHeader* style = LayoutFindVLSRecord(p, 8, 9, 1, 152);
    style->data[0] = 1;
    // At 120 letters without a zero, this is longer than the 75 bytes of a string record and must
    // be cut on conversion.
    VLSHeader* one = LayoutFindVLSRecord(p, 1, 3, 1, 120);
    for (int i = 0; i < 120; ++i) one->data[i] = uint8_t('a' + i % 26);
    p->xLayer = 1;
    p->slyVersion = 5;
    p->pixelAspect = 1.5f;

    Raw out;
    ASSERT_TRUE(LayoutRebuildThroughKuv(out.p, p));
    LAYOUT_REC* q = out.p;
    EXPECT_EQ(q->fileCode, 0xADE0);
    EXPECT_EQ(q->slyVersion, 4);
    EXPECT_EQ(float(q->pixelAspect), 0.0f);
    EXPECT_EQ(uint32_t(q->pInfo), 0u);
    EXPECT_EQ(q->xLayer, 1);
    // The old form has no extension records: the class 1 record comes back as a string and the
    // class 8 record is gone.
    EXPECT_EQ(q->VLSFirst, -1);
    q->xLayer = 0;
    TE_RECORD* t3 = LayoutRec<TE_RECORD>(q, LayoutRec<TE_RECORD>(q, LayoutRec<TE_RECORD>(q, q->TEFirst[0])->txTENext)->txTENext);
    EXPECT_EQ(t3->txEdgeType, 0);
    EXPECT_FALSE(TxNewStyle(t3));
    // The font word keeps the bits of 0x87FF: 0x7801 becomes 0x0001, and 0xFFFF in the style slot
    // becomes 0x87FF.
    EXPECT_EQ(t3->txFont, 0x0001);
    EXPECT_EQ(uint16_t(q->textStyle[5].txFont), 0x87FF);
    EXPECT_EQ(textOf(q, LayoutRec<TE_RECORD>(q, q->TEFirst[0])), "Hello");
    // layer 2 keeps rectangle and oval, linked in that order
    int g0 = q->GEFirst[2];
    ASSERT_GE(g0, 0);
    EXPECT_EQ(GePrimitive(LayoutRec<GE_RECORD>(q, g0)), 1);
    int g1 = LayoutRec<GE_RECORD>(q, g0)->gGENext;
    ASSERT_GE(g1, 0);
    EXPECT_EQ(GePrimitive(LayoutRec<GE_RECORD>(q, g1)), 3);
    EXPECT_EQ(LayoutRec<GE_RECORD>(q, g1)->gGENext, -1);
    EXPECT_EQ(q->GEFirst[3], -1);
    // an empty layer gets a placeholder of kind 0
    ASSERT_GE(q->GEFirst[4], 0);
    const GE_RECORD* ph = LayoutRec<GE_RECORD>(q, q->GEFirst[4]);
    EXPECT_EQ(ph->gPrimitive, 0);
    EXPECT_EQ(ph->gPolypoints, -1);
    EXPECT_EQ(ph->gGENext, -1);
    // strings in list order (class 4 and the page's class-1 name), then the converted class 1
    std::vector<int> classes;
    std::vector<std::string> names;
    for (int i = q->SEFirst; i != -1; i = LayoutRec<SE_RECORD>(q, i)->seLink) {
        classes.push_back(LayoutRec<SE_RECORD>(q, i)->seClass);
        // Read with a fixed length, because the converted name fills all 75 bytes and has no
        // terminator.
        names.push_back(std::string(LayoutRec<SE_RECORD>(q, i)->seString, 75));
    }
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0], 4);
    EXPECT_EQ(classes[1], 1);
    EXPECT_EQ(classes[2], 1);
    EXPECT_EQ(names[2].substr(0, 3), "abc");
    // The last byte of the field is still a letter: 74 % 26 is 22, which gives w.
    EXPECT_EQ(names[2][74], char('a' + 74 % 26));
    EXPECT_EQ(LayoutRec<SE_RECORD>(q, q->SEFirst)->seCode, 2);

    // Saved unstamped and loaded again, the page keeps its text, graphics and names.
    td_test::TempDir dir;
    Page copy;
    // Copies just the used bytes of the rebuilt record into a complete page, which is then the one
    // saved.
    ASSERT_EQ(LayoutCopyInPreservingRuntime(copy.p, q, LayoutGetUsedBytes(q)), 1);
    const std::string path = dir.file("v35.sly");
    ASSERT_GT(LayoutSaveRaw(copy.p, path.c_str(), 0), 0);
    std::vector<uint8_t> file = readFile(path);
    // The file starts with the code, low byte first, and the version follows in the third byte.
    EXPECT_EQ(file[0] | file[1] << 8, 0xADE0);
    EXPECT_EQ(file[2], 4);
    Page back;
    ASSERT_EQ(LayoutLoadRaw(back.p, path.c_str(), 0), 0);
    EXPECT_EQ(countOf(2754), 0);
    back.p->xLayer = 0;
    EXPECT_EQ(textOf(back.p, LayoutGetTEByIndex(back.p, 0)), "Hello");
    EXPECT_EQ(textOf(back.p, LayoutGetTEByIndex(back.p, 1)), "AB");
    // Names of classes 0-2 become extension records again on the way in.
    VLSHeader* sky = LayoutFindVLSRecord(back.p, 1, 7, 0, 0);
    ASSERT_NE(sky, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(sky->data), "C:\\BACK\\SKY.TGA");
    VLSHeader* converted = LayoutFindVLSRecord(back.p, 1, 3, 0, 0);
    ASSERT_NE(converted, nullptr);
    // The string constructor stops at a zero, so a size of 75 shows that loading put a terminator
    // behind the letters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(converted->data)).size(), 75u);
    EXPECT_NE(back.p->CRFirst, -1);
    EXPECT_EQ(back.p->backDrop, p->backDrop);
}

TEST_F(Convert, RebuildOfACompactPagePacksFromCellZero) {
    Page pg(false);
    LAYOUT_REC* p = pg.p;
    p->TEFirst[0] = int16_t(makeText(p, "xyz", 80));
    LayoutNewColorRecord(p, LayoutRec<TE_RECORD>(p, p->TEFirst[0])->txID);
    Raw out;
    ASSERT_TRUE(LayoutRebuildThroughKuv(out.p, p));
    EXPECT_EQ(out.p->TEFirst[0], 4);  // 4 characters first
    // Characters take cells 0 to 3, the text element 4 to 7, ten placeholders 8 to 47 and the
    // colour record 48 to 55, so 56 is the first free cell.
    EXPECT_EQ(out.p->TXXFree, 4 + 4 + 10 * 4 + 8);
    EXPECT_EQ(out.p->TXXFreeEnd, LAYOUT_CELLS - 1);
    EXPECT_EQ(out.p->CRFirst, 48);
}

TEST_F(Convert, AFailedRebuildLeavesTheDestinationZero) {
    // Ten layers on one long shared text: the tree holds more than a pool.
    Page pg(false);
    LAYOUT_REC* p = pg.p;
    std::string text(3500, 'q');
    int te = makeText(p, text.c_str(), 100);
    // The source holds the text once, but the tree gets a copy for each layer: 10 x 3,501
    // characters are 35,010 cells, more than a 16-bit link can number.
    for (int L = 0; L < LAYOUT_LAYERS; ++L) p->TEFirst[L] = int16_t(te);
    Raw out;
    // Filled with non-zero bytes, so the zeros found later must come from the failed call.
    std::memset(out.p, 0x5A, sizeof *out.p);
    EXPECT_FALSE(LayoutRebuildThroughKuv(out.p, p));
    EXPECT_TRUE(allZero(out.p));
    EXPECT_FALSE(LayoutRebuildThroughKuv(out.p, nullptr));
}

// The longest line a pool holds nests one struct per character; writer, clone,
// reader and release run on a thread of the default stack size.
TEST_F(Convert, DeepestPageOnADefaultStack) {
    auto page = std::make_unique<LAYOUT_REC>();
    LAYOUT_REC* p = page.get();
    LayoutResetToDefault(p, 0, 0);
    const int chars = 31000;
    auto* te = LayoutRec<TE_RECORD>(p, 0);
    LayoutInitDefaultTE(p, te);
    te->txTEExt = te->txTENext = -1;
    // The line is laid out by hand: the text element takes cells 0 to 3, the characters follow one
    // to a cell from 4 on, and the last one is the terminator with link -1.
    te->txFirst = 4;
    for (int i = 0; i < chars; ++i) {
        auto* c = LayoutRec<TX_CHAR>(p, 4 + i);
        c->txChar = uint16_t(i + 1 == chars ? 0 : 'a' + i % 26);
        c->txCNext = int16_t(i + 1 == chars ? -1 : 4 + i + 1);
    }
    p->TEFirst[0] = 0;
    p->TXXFree = int16_t(4 + chars);
    LayoutExtendCellPool(p, LAYOUT_CELLS);
    auto out = std::make_unique<LAYOUT_REC>();
    bool ok = false;
    // The result is written through a reference, so ok and the output may be read only after the
    // join.
    std::thread worker([&] { ok = LayoutRebuildThroughKuv(out.get(), p); });
    worker.join();
    ASSERT_TRUE(ok);
    LAYOUT_REC* q = out.get();
    // The reader puts the characters first, so the text element moves from cell 0 to cell 31,000
    // and the line now starts at 0.
    EXPECT_EQ(q->TEFirst[0], chars);
    EXPECT_EQ(LayoutRec<TE_RECORD>(q, chars)->txFirst, 0);
    EXPECT_EQ(lay::count(q, 0, 1), chars);
    // Cell chars - 2 holds the last letter; the one after it is the terminator. This shows that
    // the far end of the chain arrived in order.
    EXPECT_EQ(LayoutRec<TX_CHAR>(q, chars - 2)->txChar, uint16_t('a' + (chars - 2) % 26));
}
