// Centring text: the visible lines of a layer as a group on the screen page,
// and each line across the page width.
#include <gtest/gtest.h>

#include "edit/centre_text.h"
#include "editor_fixture.h"
#include "layout_ops.h"
#include "line_layout.h"

using namespace pagetest;

namespace {

class Centre : public EditorTest {
protected:
    // The top or bottom of line i's bounds.
    int32_t edge(int i, int which) {
        select(i);
        int32_t r[4] = {};
        LayoutTEVisibility(p, r);
        return r[which];
    }
    // Moves line i so that its top (which 1) or bottom (3) lies at y.
    void place(int i, int which, int y) {
        TE_RECORD* t = select(i);
        t->txBase = int16_t(t->txBase + y - edge(i, which));
        TESetDirty(t);
    }
};

TEST_F(Centre, TheVisibleLinesMoveAsAGroupToTheMiddle) {
    p->pYLINES = 480;
    lines({"one", "two", "three"});
    place(0, 1, 100);
    place(1, 1, 140);
    place(2, 3, 200);
    select(1);
    EditCenterTextVertically();
    EXPECT_EQ(edge(0, 1), 190);
    EXPECT_EQ(edge(2, 3), 290);
    EXPECT_EQ(edge(1, 1), 230);
}

TEST_F(Centre, NoVisibleLineNothingMoves) {
    p->pYLINES = 480;
    lines({"one", "two"});
    place(0, 1, 900);
    place(1, 1, 950);
    const int16_t a = LayoutGetTEByIndex(p, 0)->txBase, b = LayoutGetTEByIndex(p, 1)->txBase;
    EditCenterTextVertically();
    EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txBase, a);
    EXPECT_EQ(LayoutGetTEByIndex(p, 1)->txBase, b);
}

TEST_F(Centre, LinesLoseTheirLeadingTabsAndCentreAcrossThePage) {
    line("\t\t\tabc");
    te->txIndex = 4;
    for (uint16_t type : {uint16_t(2), uint16_t(0)}) {
        SCOPED_TRACE(type);
        p->pTYPE = type;
        EditCenterTextHorizontally(p);
        TE_RECORD* t = LayoutGetTEByIndex(p, 0);
        if (type == 2) {
            EXPECT_EQ(LayoutCountChars(p), 6);  // a crawl page is left as it is
            continue;
        }
        EXPECT_EQ(TEGetCharAt(p, t, 0), uint16_t('a'));
        // The line's offset puts its field's start (three 10-pixel characters) in the middle.
        int x = 0;
        TEGetCharPosition(p, t, 0, &x, nullptr);
        EXPECT_EQ(x + t->txTLXPos, (720 - 30) / 2);
    }
}

}  // namespace
