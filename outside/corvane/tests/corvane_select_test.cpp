// Selection masks reshaped in place.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "corvane_select.h"

namespace {

struct PlaneFree {
    void operator()(CorvanePlane* p) const { CorvanePlaneFree(p); }
};
using Plane = std::unique_ptr<CorvanePlane, PlaneFree>;

uint8_t at(const CorvanePlane* p, int x, int y) { return p->rows[ptrdiff_t(y) * p->pitch + x]; }

// A 20 x 20 mask selecting the square from (5, 5) to (14, 14).
Plane square() {
    Plane p(CorvanePlaneCreate(20, 20));
    // Right and bottom are exclusive, so 15 makes 14 the last selected column and row.
    const int32_t rect[4] = {5, 5, 15, 15};
    CorvanePlaneFillRect(p.get(), rect, 255);
    return p;
}

// Row 10 of a mask as '#' (255), '.' (0) and '+' (anything between).
std::string row(const CorvanePlane* p, int y = 10) {
    std::string s;
    for (int x = 0; x < p->width; ++x) s += at(p, x, y) == 255 ? '#' : at(p, x, y) == 0 ? '.' : '+';
    return s;
}

}  // namespace

TEST(CorvaneSelect, OutlinesMoveInAndOutAndBecomeBands) {
    // The square covers columns 5 to 14. Contracting by 2 leaves 7 to 12 and expanding by 3 gives
    // 2 to 17. An odd border width puts its extra pixel outside, so width 1 marks columns 4 and
    // 15.
    struct Case {
        const char* what;
        int32_t (*op)(CorvanePlane*, int32_t);
        int32_t amount;
        const char* row10;
    } cases[] = {
        {"contract 2", CorvaneMaskContract, 2, ".......######......."},
        {"expand 3", CorvaneMaskExpand, 3, "..################.."},
        {"border 4: two outside, two inside", CorvaneMaskBorder, 4, "...####......####..."},
        {"border 1: one outside", CorvaneMaskBorder, 1, "....#..........#...."},
        {"smooth keeps a square's straight edges", CorvaneMaskSmooth, 1, ".....##########....."},
    };
    for (const Case& c : cases) {
        Plane p = square();
        EXPECT_EQ(c.op(p.get(), c.amount), 1) << c.what;
        EXPECT_EQ(row(p.get()), c.row10) << c.what;
        Plane q = square();
        EXPECT_EQ(c.op(q.get(), 0), 0) << c.what << ": amount 0";
        EXPECT_EQ(row(q.get()), ".....##########.....") << c.what << ": amount 0 changes nothing";
        EXPECT_EQ(c.op(nullptr, 1), 0);
    }
    // Smoothing rounds corners off: the corner pixel has only 4 of 9 neighbours.
    Plane p = square();
    CorvaneMaskSmooth(p.get(), 1);
    EXPECT_EQ(at(p.get(), 5, 5), 0);
    EXPECT_EQ(at(p.get(), 6, 5), 255);
    // A mask selecting everything stays whole: the edges are not an outline.
    Plane all(CorvanePlaneCreate(8, 8));
    CorvanePlaneFill(all.get(), 255);
    CorvaneMaskContract(all.get(), 3);
    CorvaneMaskFeather(all.get(), 2.0);
    int32_t value = 0;
    EXPECT_TRUE(CorvanePlaneIsUniform(all.get(), &value) && value == 255);
}

TEST(CorvaneSelect, FeatherSoftensOnlyTheOutlineAndSelectFullyHardensIt) {
    Plane p = square();
    ASSERT_EQ(CorvaneMaskFeather(p.get(), 3.0), 1);
    // Within three pixels of the edge soft, beyond them as they were.
    EXPECT_EQ(row(p.get()), "..++++++####++++++..");
    EXPECT_EQ(at(p.get(), 10, 10), 255);
    EXPECT_EQ(at(p.get(), 1, 1), 0);
    EXPECT_GT(at(p.get(), 5, 10), 128) << "the edge's inside stays mostly selected";
    EXPECT_LT(at(p.get(), 4, 10), 128);
    EXPECT_LT(at(p.get(), 3, 10), at(p.get(), 4, 10)) << "falling off outwards";
    // A radius this small is refused, as amount 0 is for the other operations.
    EXPECT_EQ(CorvaneMaskFeather(p.get(), 0.4), 0);

    ASSERT_EQ(CorvaneMaskSelectFully(p.get()), 1);
    // Any byte above 0 becomes 255, so the selection now also takes in the soft columns outside
    // the old square.
    EXPECT_EQ(row(p.get()), "..################..");
    EXPECT_EQ(CorvaneMaskSelectFully(nullptr), 0);
}
