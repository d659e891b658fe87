// Object mode on a page of graphic elements: the band pick, drags with their
// proportions and mirroring, creation from the band, and the commands over
// the picked elements and the holding record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "edit_object.h"
#include "edit_update.h"
#include "editor_fixture.h"
#include "engine_settings.h"
#include "image_sources.h"
#include "koval32.h"
#include "layout_ops.h"
#include "layout_runtime.h"

using namespace pagetest;

namespace {

constexpr uint16_t kPicked = 0x8000u;

// Picture sizes the host delivers, by name.
std::map<std::string, std::pair<int, int>>& pictures() {
    static std::map<std::string, std::pair<int, int>> m;
    return m;
}
int32_t servePicture(void* block) {
    auto* src = static_cast<ImageSourceRecord*>(static_cast<void**>(block)[0]);
    auto it = pictures().find(src->path);
    if (it == pictures().end()) return -1;
    src->width = uint16_t(it->second.first);
    src->height = uint16_t(it->second.second);
    src->bitsPerPixel = 32;
    src->delivered = 0;
    return 0;
}

class ObjectEdit : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        p->pInputMode = EDIT_INPUT_OBJECT;
        CgSettings().pixelAspect = 1.25;
        s().hitCode = -1;
        s().gripPointIndex = -1;
        s().selectedPointIndex = -1;
        pictures().clear();
    }
    void TearDown() override {
        CgSetHostCallbacks(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        EditorTest::TearDown();
    }
    EditorState& s() { return CgEditorState(); }

    // Element n of the layer: the page's placeholder becomes the first one.
    GE_RECORD* shape(int kind, int x, int y, int w, int h, int code = 1) {
        GE_RECORD* ge;
        if (!madeFirst[p->xLayer]) {
            madeFirst[p->xLayer] = true;
            ge = current(0);
            GESetPrimitive(p, 0, nullptr, ge, 1);
        } else {
            const int last = LayoutLastGEIndex(p);
            EXPECT_TRUE(LayoutInsertGE(p, last, 0));
            ge = current(last + 1);
        }
        ge->gCode = uint8_t(code);
        ge->gCrsr[0] = int16_t(x), ge->gCrsr[1] = int16_t(y);
        ge->gSize[0] = int16_t(w), ge->gSize[1] = int16_t(h);
        GESetPrimitive(p, kind, nullptr, ge, 1);
        ge->gImgWord &= uint16_t(~kPicked);
        return ge;
    }
    GE_RECORD* at(int i) { return LayoutGetGEByIndex(p, i); }
    GE_RECORD* current(int i) {
        p->GEIndex[p->xLayer] = int16_t(i);
        GE_RECORD* ge = LayoutGetCurrentGE(p);
        LayoutSetCurGE(p, ge);
        return ge;
    }
    int currentIndex() { return p->GEIndex[p->xLayer]; }
    bool picked(int i) { return (at(i)->gImgWord & kPicked) != 0; }
    void pick(int i) { at(i)->gImgWord |= kPicked; }
    std::vector<int> rect(int i) { return {at(i)->gCrsr[0], at(i)->gCrsr[1], at(i)->gSize[0], at(i)->gSize[1]}; }

    void point(int x, int y) {
        s().pagePoint[0] = s().clientPoint[0] = x;
        s().pagePoint[1] = s().clientPoint[1] = y;
    }
    // A drag of the current element by its handle hit from one point to another.
    void drag(int hit, int x0, int y0, int x1, int y1, int shift = 0, int ctrl = 0) {
        s().hitCode = hit;
        point(x0, y0);
        EditObjectHandleMouseDown(shift, ctrl);
        point(x1, y1);
        EditObjectDragMove(shift, ctrl);
        EditObjectMouseUp();
    }
    // A band drawn with the current tool from one point to another.
    void band(int x0, int y0, int x1, int y1) {
        s().hitCode = -1;
        point(x0, y0);
        EditObjectMouseDown(0, 0);
        point(x1, y1);
        EditObjectRubberBandEnd();
    }
    void key(int code) { EditObjectKey(p, code, 0); }
    GE_RECORD& holding() { return LayoutGetWorkBlock(p)->pendingGE; }
    // A picture of w x h named for logo code.
    void picture(int16_t code, int w, int h) {
        CgSetHostCallbacks(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, servePicture, nullptr, 0);
        const std::string name = "logo" + std::to_string(code) + ".tga";
        VLSHeader* v = LayoutFindVLSRecord(p, 1, code, 1, int(name.size()) + 1);
        ASSERT_NE(v, nullptr);
        std::memcpy(v->data, name.c_str(), name.size() + 1);
        pictures()[name] = {w, h};
    }
    // The text of the attached line of a graphic.
    std::string attachedText(GE_RECORD* ge) {
        std::string out;
        if (ge->TEFirst < 0) return "<none>";
        auto* t = LayoutRec<TE_RECORD>(p, ge->TEFirst);
        for (int i = 0; i < 64; ++i) {
            const uint16_t c = TEGetCharAt(p, t, i);
            if (!c) break;
            out += char(c);
        }
        return out;
    }
    // A text box with its own line of text.
    GE_RECORD* textBox(int x, int y, const char* text) {
        shape(GE_TEXTBOX, x, y, 200, 40);
        const int index = currentIndex();
        TE_RECORD caret = *LayoutCurTE(p);
        current(index);
        EXPECT_EQ(EditAttachTextToGraphic(p, &caret), 1);
        LayoutSwapGEText(p, 1);
        te = LayoutCurTE(p);
        line(text);
        LayoutSwapGEText(p, 0);
        return at(index);
    }

    bool madeFirst[LAYOUT_LAYERS] = {};
};

TEST_F(ObjectEdit, BandPicksEveryElementWithACornerInsideAndKeepsOrChangesTheCurrent) {
    shape(1, 100, 100, 50, 50);   // 0
    shape(1, 300, 100, 50, 50);   // 1
    shape(1, 100, 300, 50, 50);   // 2
    struct Case {
        const char* what;
        int x, y, w, h, current;
        std::vector<int> picked;
        int expectCurrent;
    };
    const Case cases[] = {
        // The band's corner touches only element 0's bottom-right corner (149, 149).
        {"one corner", 149, 149, 100, 100, 2, {0}, 0},
        {"negative extents", 360, 160, -270, -70, 2, {0, 1}, 1},
        {"current stays", 90, 90, 300, 300, 1, {0, 1, 2}, 1},
        {"nothing", 500, 400, 10, 10, 1, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current(c.current);
        s().bandOrigin[0] = c.x, s().bandOrigin[1] = c.y;
        s().bandExtent[0] = c.w, s().bandExtent[1] = c.h;
        EditPickGraphicsInBand(p);
        std::vector<int> got;
        for (int i = 0; i < 3; ++i)
            if (picked(i)) got.push_back(i);
        EXPECT_EQ(got, c.picked);
        EXPECT_EQ(currentIndex(), c.expectCurrent);
    }
}

TEST_F(ObjectEdit, CornerDragsKeepProportionsByModifier) {
    struct Case {
        int shift, ctrl;
        std::vector<int> expect;
    };
    // A 200 x 100 element at (100, 100); its top-left corner goes to (60, 80): width 240.
    const Case cases[] = {
        {0, 0, {60, 80, 240, 120}},
        {1, 0, {60, 8, 240, 192}},   // 240 / 1.25
        {0, 1, {60, 56, 240, 144}},  // 240 x 0.75 / 1.25
        {1, 1, {60, 80, 240, 120}},  // 240 x the element's own 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << c.ctrl);
        madeFirst[0] = false;
        shape(1, 100, 100, 200, 100);
        drag(MARK_TOP_LEFT, 100, 100, 60, 80, c.shift, c.ctrl);
        EXPECT_EQ(rect(0), c.expect);
    }
}

TEST_F(ObjectEdit, DegenerateSizesReachNoDivision) {
    // A 0 x 0 element from a loaded page, both modifiers: its aspect counts as 1.
    shape(1, 100, 100, 0, 0);
    drag(MARK_BOTTOM_RIGHT, 100, 100, 149, 129, 1, 1);
    EXPECT_EQ(rect(0), (std::vector<int>{100, 100, 50, 50}));
    // A logo whose picture could not be read: the pixel aspect.
    madeFirst[0] = false;
    GE_RECORD* logo = shape(12, 100, 100, 100, 50);
    logo->gImgWord = uint16_t((logo->gImgWord & 0xFF00) | 7);
    picture(7, 0, 100);
    drag(MARK_BOTTOM_RIGHT, 199, 149, 349, 149, 1, 0);
    EXPECT_EQ(rect(0), (std::vector<int>{100, 100, 250, 200}));
    // The logo command on it: the same rule.
    s().chosenSymbol = 7;
    key(1173);
    EXPECT_EQ(at(0)->gSize[1], 200);
}

TEST_F(ObjectEdit, LogosKeepTheirPicturesProportions) {
    GE_RECORD* logo = shape(12, 100, 100, 100, 100);
    logo->gImgWord = uint16_t((logo->gImgWord & 0xFF00) | 5);
    picture(5, 200, 100);
    drag(MARK_BOTTOM_RIGHT, 199, 199, 399, 250, 1, 0);
    EXPECT_EQ(rect(0), (std::vector<int>{100, 100, 300, 150}));
    // Command 1173 makes a logo of the chosen picture with its proportions.
    shape(1, 10, 10, 120, 30);
    s().chosenSymbol = 5;
    key(1173);
    EXPECT_EQ(GePrimitive(at(1)), 12);
    EXPECT_EQ(at(1)->gImgWord & 0xFF, 5);
    EXPECT_EQ(at(1)->gSize[1], 60);
}

TEST_F(ObjectEdit, DraggingAnEdgePastTheOtherMirrorsAndGoesOnFromTheOtherSide) {
    GE_RECORD* poly = shape(GE_POLYGON, 100, 100, 100, 50);
    std::vector<int> before;
    for (int i = 0; i < 4; ++i) before.push_back(LayoutGetGEPoint(p, poly, i, nullptr)->geX);
    s().hitCode = MARK_LEFT;
    point(100, 120);
    EditObjectHandleMouseDown(0, 0);
    point(260, 120);  // past the right edge at 199
    EditObjectDragMove(0, 0);
    EXPECT_TRUE(poly->gPrimitive & 0x40);
    EXPECT_EQ(s().hitCode, MARK_RIGHT);
    EXPECT_EQ(poly->gCrsr[0], 200);
    EXPECT_EQ(poly->gSize[0], 60);
    // The points are mirrored: the leftmost became the rightmost.
    const int first = LayoutGetGEPoint(p, poly, 0, nullptr)->geX, third = LayoutGetGEPoint(p, poly, 2, nullptr)->geX;
    EXPECT_LT(before[0], before[2]);
    EXPECT_GT(first, third);
    // The drag goes on as a right-edge drag.
    point(300, 120);
    EditObjectDragMove(0, 0);
    EXPECT_EQ(rect(0), (std::vector<int>{200, 100, 101, 50}));
    EXPECT_TRUE(poly->gPrimitive & 0x40);
    EditObjectMouseUp();
    EXPECT_EQ(s().dragOp, 0);
}

TEST_F(ObjectEdit, ADragThatScrollsIsUndoneOnAStillPageOnly) {
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        madeFirst[0] = false;
        p->pTYPE = uint16_t(type);
        LayoutGetWorkBlock(p)->renderOrigin[1] = 0;
        shape(1, 100, 400, 50, 60);
        drag(HIT_BODY, 120, 420, 120, 480);  // the centre goes below the page
        EXPECT_EQ(rect(0), type == 0 ? (std::vector<int>{100, 400, 50, 60}) : (std::vector<int>{100, 460, 50, 60}));
        EXPECT_EQ(LayoutGetWorkBlock(p)->renderOrigin[1], type == 0 ? 0 : 243);
    }
}

TEST_F(ObjectEdit, ShiftControlBodyDragsMoveTheElementToAnotherLayer) {
    struct Case {
        int dy, layer;
    };
    for (const Case c : {Case{64, 0}, Case{-64, 4}, Case{-20, 2}}) {
        SCOPED_TRACE(c.dy);
        p->xLayer = 2;
        madeFirst[2] = false;
        LayoutEnsureLayerLists(p, nullptr);
        GE_RECORD* ge = shape(1, 100, 100, 50, 50, 3);
        const int16_t id = ge->gID;
        pick(currentIndex());
        drag(HIT_BODY, 120, 120, 120, 120 + c.dy, 1, 1);
        EXPECT_EQ(p->xLayer, c.layer);
        EXPECT_EQ(LayoutCurGE(p)->gID, id);
        EXPECT_EQ(LayoutCurGE(p)->gCrsr[1], 100);  // the rectangle stays
    }
}

TEST_F(ObjectEdit, BandsCreateTheToolsElements) {
    struct Case {
        int tool, w, h, kind, bevel, bevelType;
    };
    const Case cases[] = {
        {TOOL_ROUND_CORNER, 100, 60, 5, 8, -1},
        {TOOL_RECTANGLE, 100, 60, 1, 0, 1},
        {TOOL_POLYGON, -80, -40, 10, 0, -1},
        {TOOL_OVAL, 0, 60, -1, 0, -1},  // no width: nothing
    };
    shape(1, 600, 400, 10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const int before = LayoutLastGEIndex(p);
        s().currentTool = c.tool;
        band(200, 200, 200 + c.w, 200 + c.h);
        EXPECT_EQ(s().currentTool, TOOL_SELECT);
        EXPECT_EQ(s().currentStyleButton, 0);
        if (c.kind < 0) {
            EXPECT_EQ(LayoutLastGEIndex(p), before);
            continue;
        }
        ASSERT_EQ(LayoutLastGEIndex(p), before + 1);
        GE_RECORD* ge = LayoutCurGE(p);
        EXPECT_EQ(GePrimitive(ge), c.kind);
        EXPECT_EQ(ge->gBevl, c.bevel);
        if (c.bevelType >= 0) {
            EXPECT_EQ(ge->gBevlType, c.bevelType);
        }
        const int x = c.w < 0 ? 200 + c.w + 1 : 200, y = c.h < 0 ? 200 + c.h + 1 : 200;
        EXPECT_EQ(rect(currentIndex()), (std::vector<int>{x, y, std::abs(c.w), std::abs(c.h)}));
        EXPECT_TRUE(picked(currentIndex()));
        EXPECT_EQ(GeHasPoints(ge), ge->gPolypoints != -1);
        EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    }
}

TEST_F(ObjectEdit, TextBoxesTakeTheCaretRecordAndPendingStyleButtonsTheirSlot) {
    te->txHeight = 48;
    shape(1, 600, 400, 10, 10);
    s().currentTool = TOOL_TEXT_BOX;
    band(100, 100, 300, 200);
    GE_RECORD* box = LayoutCurGE(p);
    ASSERT_EQ(GePrimitive(box), GE_TEXTBOX);
    EXPECT_EQ(rect(currentIndex()), (std::vector<int>{100, 100, 200, 48}));
    TE_RECORD* attached = LayoutCurTE(p);  // swapped in
    ASSERT_NE(attached, nullptr);
    EXPECT_TRUE(attached->txFlags & TX_GOTEXT);
    EXPECT_EQ(attached->txHeight, 48);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    LayoutSwapGEText(p, 0);

    // On a vertical layer the box is one line wide at the band's right.
    p->layerTextDirBits = 1;
    s().currentTool = TOOL_TEXT_BOX;
    band(100, 100, 300, 200);
    EXPECT_EQ(rect(currentIndex()), (std::vector<int>{252, 100, 48, 100}));
    LayoutSwapGEText(p, 0);
    p->layerTextDirBits = 0;

    // A pending style button: its draw slot and colours.
    p->GEColor[0][0][4] = RGBX{11, 22, 33, 0};
    s().currentStyleButton = 2005;
    s().currentTool = TOOL_RECTANGLE;
    point(100, 300);
    s().hitCode = -1;
    EditObjectMouseDown(0, 0);
    point(150, 340);
    EditObjectRubberBandEnd();
    GE_RECORD* rectangle = LayoutCurGE(p);
    EXPECT_EQ(rectangle->gCode, 5);
    EXPECT_EQ(LayoutGetGEColorRecord(p, rectangle)->CRColor[0][0].g, 22);
}

TEST_F(ObjectEdit, NudgesMoveThePickedElementsOnly) {
    shape(1, 100, 100, 50, 20);
    shape(1, 200, 100, 50, 20);
    shape(1, 300, 100, 50, 20);
    key(2958);  // nothing picked
    EXPECT_EQ(at(0)->gCrsr[0], 100);
    pick(0);
    pick(2);
    current(2);
    const int cases[][3] = {{2958, 1, 0}, {2957, -1, 0}, {2945, 10, 0}, {2946, 0, 10}, {2942, 0, 20}, {2943, 0, -20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        const int x0 = at(0)->gCrsr[0], y0 = at(0)->gCrsr[1], x1 = at(1)->gCrsr[0];
        key(c[0]);
        EXPECT_EQ(at(0)->gCrsr[0], x0 + c[1]);
        EXPECT_EQ(at(0)->gCrsr[1], y0 + c[2]);
        EXPECT_EQ(at(1)->gCrsr[0], x1);
        EXPECT_EQ(currentIndex(), 2);
    }
}

TEST_F(ObjectEdit, DrawingOrderMovesThroughTheHoldingRecord) {
    for (int i = 0; i < 4; ++i) shape(1, 100 + 10 * i, 100, 50, 20, i + 1);
    auto codes = [&] {
        std::vector<int> c;
        for (int i = 0; i < 4; ++i) c.push_back(at(i)->gCode);
        return c;
    };
    current(3);
    key(1196);  // the last to the front: nothing
    current(0);
    key(1195);  // the first to the back: nothing
    EXPECT_EQ(codes(), (std::vector<int>{1, 2, 3, 4}));
    current(2);
    const int16_t id = at(2)->gID;
    key(1195);
    EXPECT_EQ(codes(), (std::vector<int>{3, 1, 2, 4}));
    EXPECT_EQ(currentIndex(), 0);
    EXPECT_EQ(at(0)->gID, id);
    key(1196);
    EXPECT_EQ(codes(), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(currentIndex(), 3);
    current(1);
    key(201);  // one place to the front
    EXPECT_EQ(codes(), (std::vector<int>{1, 4, 2, 3}));
    EXPECT_EQ(currentIndex(), 2);
    key(209);  // and back again
    EXPECT_EQ(codes(), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_EQ(holding().gPrimitive, 0);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(ObjectEdit, CopiedTextBoxesKeepTheirText) {
    GE_RECORD* box = textBox(100, 100, "Hello");
    const int boxIndex = currentIndex();
    shape(1, 300, 300, 40, 40, 2);
    shape(GE_POLYGON, 400, 300, 40, 40, 3);
    current(boxIndex);
    key(2191);
    current(boxIndex + 1);
    key(2191);  // releases the held box and its text
    current(boxIndex + 2);
    key(1195);  // through the holding record again
    box = nullptr;
    for (int i = 0; i <= LayoutLastGEIndex(p); ++i)
        if (GePrimitive(at(i)) == GE_TEXTBOX) box = at(i);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(attachedText(box), "Hello");
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    // A held box pasted is a box of its own.
    current(LayoutLastGEIndex(p));
    for (int i = 0; i <= LayoutLastGEIndex(p); ++i)
        if (at(i) == box) current(i);
    key(2191);
    key(3192);
    GE_RECORD* pasted = LayoutCurGE(p);
    EXPECT_NE(pasted, box);
    EXPECT_EQ(attachedText(pasted), "Hello");
    EXPECT_NE(pasted->TEFirst, box->TEFirst);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    // With no room for a copy of its text a box is not held at all.
    while (LayoutAllocCells(p, 8) >= 0) {
    }
    key(2191);
    EXPECT_EQ(holding().gPrimitive, 0);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(attachedText(pasted), "Hello");
}

TEST_F(ObjectEdit, CutCopyAndPaste) {
    shape(1, 100, 100, 100, 50, 2);
    shape(1, 37, 45, 60, 0, 3);  // a held size with a zero side
    shape(1, 500, 300, 80, 40, 4);
    const int16_t firstId = at(0)->gID;
    current(0);
    key(2191);
    key(3192);
    GE_RECORD* pasted = LayoutCurGE(p);
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_EQ(rect(1), (std::vector<int>{310, 218, 100, 50}));
    EXPECT_NE(pasted->gID, firstId);
    EXPECT_EQ(pasted->gCode, 2);
    const int count = LayoutLastGEIndex(p);
    key(3192);  // the holding record is empty now
    EXPECT_EQ(LayoutLastGEIndex(p), count);

    // Paste onto the current element: its position, the held size...
    current(0);
    key(2191);
    current(3);
    key(2192);
    EXPECT_EQ(rect(3), (std::vector<int>{500, 300, 100, 50}));
    EXPECT_EQ(at(3)->gCode, 2);
    // ...unless the held size has a zero side.
    current(2);
    key(2191);
    current(3);
    key(2192);
    EXPECT_EQ(rect(3), (std::vector<int>{500, 300, 100, 50}));
    EXPECT_EQ(at(3)->gCode, 3);

    // Cut takes the element out; the next becomes current.
    const int before = LayoutLastGEIndex(p);
    current(1);
    const int16_t cutId = at(1)->gID;
    key(2211);
    EXPECT_EQ(LayoutLastGEIndex(p), before - 1);
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_TRUE(picked(1));
    EXPECT_EQ(holding().gID, cutId);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

// The held copy is the clipboard: compacting the page or a change of editing mode
// (entering a box) keeps it with its own points; a paste gets every point.
class ObjectPaste : public ObjectEdit {};

TEST_F(ObjectPaste, KeepsPointsAfterPendingEditEnds) {
    // As the engine does it: the end of an edit resets the editor's pending state.
    auto savedReset = CgTextHooks().resetEditState;
    CgTextHooks().resetEditState = [](LAYOUT_REC* page) {
        LayoutWorkBlock* w = LayoutGetWorkBlock(page);
        w->pendingGE.gPrimitive = 0;
        w->pendingGE.gID = 0;
        w->pendingGE.gCode = '?';
    };
    struct { const char* what; void (*end)(LAYOUT_REC*); } cases[] = {
        {"compaction", [](LAYOUT_REC* page) { LayoutCompact(page); }},
        {"a change of mode", [](LAYOUT_REC* page) { LayoutEndPendingEditKeepHeld(page, 1); }},
    };
    GE_RECORD* poly = shape(GE_POLYGON, 100, 100, 100, 100);
    shape(1, 300, 300, 40, 40, 2);
    std::vector<std::pair<int, int>> points;
    GE_POINT pt{};
    // Points are kept in page coordinates: compared from the element's corner.
    for (int i = 0; LayoutGetGEPoint(p, poly, i, &pt); ++i)
        points.push_back({pt.geX - poly->gCrsr[0], pt.geY - poly->gCrsr[1]});
    ASSERT_EQ(points.size(), 4u);
    for (auto& c : cases) {
        current(0);
        key(2191);
        c.end(p);
        ASSERT_EQ(GePrimitive(&holding()), GE_POLYGON) << c.what;
        current(LayoutLastGEIndex(p));
        key(3192);
        GE_RECORD* pasted = LayoutCurGE(p);
        ASSERT_EQ(GePrimitive(pasted), GE_POLYGON) << c.what;
        ASSERT_NE(pasted->gPolypoints, -1) << c.what;
        std::vector<std::pair<int, int>> got;
        for (int i = 0; LayoutGetGEPoint(p, pasted, i, &pt); ++i)
            got.push_back({pt.geX - pasted->gCrsr[0], pt.geY - pasted->gCrsr[1]});
        EXPECT_EQ(got, points) << c.what;
        EXPECT_NE(pasted->gPolypoints, LayoutGetGEByIndex(p, 0)->gPolypoints) << c.what;
        EXPECT_EQ(LayoutVerifyCellCount(p), 0) << c.what;
    }
    // Loading another page's content still empties the holding record.
    current(0);
    key(2191);
    LayoutEndPendingEdit(p, 1);
    EXPECT_EQ(GePrimitive(&holding()), 0);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    CgTextHooks().resetEditState = savedReset;
}

TEST_F(ObjectEdit, PolygonPoints) {
    GE_RECORD* poly = shape(GE_POLYGON, 100, 100, 100, 100);
    // Points (0, 50), (50, 99), (99, 50), (50, 0): deleting the last leaves the bounds of three.
    s().selectedPointIndex = 3;
    key(8);
    EXPECT_EQ(rect(0), (std::vector<int>{100, 150, 100, 50}));
    EXPECT_EQ(s().selectedPointIndex, -1);
    // Three points stay: a delete changes nothing.
    s().selectedPointIndex = 1;
    key(8);
    EXPECT_EQ(rect(0), (std::vector<int>{100, 150, 100, 50}));
    // Inserting selects the new point.
    s().selectedPointIndex = 0;
    key(32);
    EXPECT_EQ(s().selectedPointIndex, 1);
    EXPECT_NE(LayoutGetGEPoint(p, poly, 3, nullptr), nullptr);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(ObjectEdit, DuplicatesGridAndStyleCodes) {
    shape(1, 37, 45, 50, 20, 2);
    shape(1, 665, 100, 50, 20, 2);  // near the right edge
    current(1);
    key(13);
    EXPECT_EQ(currentIndex(), 2);
    EXPECT_EQ(rect(2), (std::vector<int>{665, 104, 50, 20}));
    current(0);
    key(10);
    EXPECT_EQ(currentIndex(), 0);
    EXPECT_EQ(rect(0), (std::vector<int>{33, 41, 50, 20}));
    EXPECT_EQ(rect(1), (std::vector<int>{37, 45, 50, 20}));
    key(65);
    EXPECT_EQ(rect(0), (std::vector<int>{32, 32, 50, 20}));
    key(158);
    for (int i = 0; i <= LayoutLastGEIndex(p); ++i) {
        EXPECT_EQ(at(i)->gCrsr[0] & 15, 0) << i;
        EXPECT_EQ(at(i)->gCrsr[1] & 15, 0) << i;
    }
    key(66);
    EXPECT_EQ(at(0)->gCode, 0);
    key(86);
    EXPECT_EQ(at(0)->gCode, '>');
    const int16_t grid = CgSettings().cgFlagsCopy[1];
    key(71);
    EXPECT_NE(CgSettings().cgFlagsCopy[1], grid);
    key(71);
    EXPECT_EQ(CgSettings().cgFlagsCopy[1], grid);
    // A style button: its slot.
    key(2007);
    EXPECT_EQ(at(0)->gCode, 7);
}

TEST_F(ObjectEdit, NextAndPreviousFollowTheReadingOrder) {
    shape(1, 300, 100, 10, 10);  // 0
    shape(1, 100, 100, 10, 10);  // 1
    shape(1, 200, 50, 10, 10);   // 2
    shape(1, 50, 200, 10, 10);   // 3
    shape(1, 400, 200, 10, 10);  // 4
    current(2);
    std::vector<int> forward, back;
    for (int i = 0; i < 5; ++i) {
        key(9);
        forward.push_back(currentIndex());
    }
    EXPECT_EQ(forward, (std::vector<int>{1, 0, 3, 4, 4}));
    for (int i = 0; i < 5; ++i) {
        key(143);
        back.push_back(currentIndex());
    }
    EXPECT_EQ(back, (std::vector<int>{3, 0, 1, 2, 2}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(picked(i), i == 2) << i;
}

TEST_F(ObjectEdit, MovingPickedElementsToAnotherLayer) {
    p->xLayer = 1;
    GE_RECORD* a = shape(1, 10, 10, 10, 10, 2);
    shape(1, 30, 10, 10, 10, 3);
    shape(1, 50, 10, 10, 10, 4);
    const int16_t aId = a->gID;
    pick(0);
    pick(2);
    current(2);
    const int16_t cId = at(2)->gID;
    // Into the same layer: nothing moves, and the call ends.
    EditMoveGraphicToLayer(p, 1, 1);
    EXPECT_EQ(LayoutLastGEIndex(p), 2);
    EditMoveGraphicToLayer(p, 3, 1);
    EXPECT_EQ(p->xLayer, 3);
    EXPECT_EQ(LayoutCurGE(p)->gID, cId);
    std::vector<int16_t> ids;
    for (GE_RECORD* ge = LayoutNextGE(p, nullptr); ge; ge = LayoutNextGE(p, ge))
        if (GePrimitive(ge) && ge->gCode != '?') ids.push_back(ge->gID);
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_NE(std::find(ids.begin(), ids.end(), aId), ids.end());
    p->xLayer = 1;
    EXPECT_EQ(LayoutLastGEIndex(p), 0);
    EXPECT_TRUE(picked(0));
    EXPECT_EQ(at(0)->gCode, 3);

    // With the pool full the scan still ends.
    p->xLayer = 1;
    pick(0);
    while (LayoutAllocCells(p, 8) >= 0) {
    }
    EditMoveGraphicToLayer(p, 5, 1);
    EXPECT_EQ(p->xLayer, 5);
}

}  // namespace
