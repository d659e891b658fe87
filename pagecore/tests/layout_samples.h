// Pages with every kind of record, for the layout file and conversion tests.
#pragma once
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "layout_file.h"
#include "page_fixture.h"

namespace pagetest {

inline TE_RECORD* currentTE(LAYOUT_REC* p) {
    TE_RECORD* te = LayoutGetCurrentTE(p);
    LayoutSetCurTE(p, te);
    return te;
}

// A text element with characters, made in the pool; returns its cell.
inline int makeText(LAYOUT_REC* p, const char* text, int16_t base) {
    int c = LayoutAllocCells(p, 32);
    auto* te = LayoutRec<TE_RECORD>(p, c);
    LayoutInitDefaultTE(p, te);
    te->txBase = base;
    te->txTEExt = te->txTENext = -1;
    int prev = -1;
    te->txFirst = -1;
    std::string s = std::string(text) + '\0';
    for (char ch : s) {
        int k = LayoutAllocCells(p, 8);
        auto* tc = LayoutRec<TX_CHAR>(p, k);
        tc->txChar = uint8_t(ch);
        tc->txCWidth = 10;
        tc->txCNext = -1;
        if (prev >= 0) LayoutRec<TX_CHAR>(p, prev)->txCNext = int16_t(k);
        else LayoutRec<TE_RECORD>(p, c)->txFirst = int16_t(k);
        prev = k;
    }
    LayoutRec<TE_RECORD>(p, c)->txID = LayoutNewElementId(p);
    return c;
}

// Layer 0: two lines (the first with an attribute run), a polygon of three
// points and a text box with its own line; a colour record, a string record
// and an extension record; layer 1 keeps its default line.
inline void buildRichPage(LAYOUT_REC* p) {
    TE_RECORD* te = currentTE(p);
    typeText(p, "Hello");
    LayoutSplitAttrRun(p, 2);
    LayoutRec<TE_RECORD>(p, te->txTEExt)->txHeight = 60;  // unlike the line: compaction keeps the run
    TE_RECORD* second = LayoutNewTEAfter(p, te, 0);
    LayoutInitTEChars(p, second);  // its own characters, not a copy of the first line's
    p->TEIndex[p->xLayer] = 1;
    currentTE(p);
    typeText(p, "AB");
    LayoutGetTEColorRecord(p, LayoutGetTEByIndex(p, 0));

    ASSERT_TRUE(LayoutInsertGE(p, 0, 0));
    GE_RECORD* poly = LayoutGetGEByIndex(p, 1);
    poly->gCode = 2;
    GESetPrimitive(p, GE_POLYGON, nullptr, poly, 1);
    LayoutInsertGEPoint(p, poly, 0);
    LayoutInsertGEPoint(p, poly, 1);

    ASSERT_TRUE(LayoutInsertGE(p, 1, 0));
    GE_RECORD* box = LayoutGetGEByIndex(p, 2);
    box->gPrimitive = GE_TEXTBOX;
    box->gCode = 3;
    box->TEFirst = int16_t(makeText(p, "Box", 200));
    ASSERT_TRUE(LayoutInsertGE(p, 2, 0));
    LayoutGetGEByIndex(p, 3)->gCode = 4;
    LayoutGetGEByIndex(p, 3)->gPrimitive = 2;

    SE_RECORD* se = LayoutFindSERecord(p, 1, 7, 1);
    std::strcpy(se->seString, "C:\\BACK\\SKY.TGA");
    VLSHeader* v = LayoutFindVLSRecord(p, 3, 5, 1, 20);
    for (int i = 0; i < 20; ++i) v->data[i] = uint8_t(i + 1);
    LayoutCompact(p);
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace pagetest
