// Marker sizes, object handles, polygon points, text grips and the caret.
#include <gtest/gtest.h>

#include "editor_fixture.h"

using namespace pagetest;

namespace {

class EditorMarkers : public EditorTest {
protected:
    // A picked graphic of the current layer at (x, y, w, h).
    GE_RECORD* graphic(int x, int y, int w, int h, int kind = 1) {
        // The layer's current graphic is used while its primitive is 0; after that a new one is
        // added behind the last. The last index is asked for again after the allocation, so that
        // it names the new graphic.
        GE_RECORD* g = LayoutGetCurrentGE(p);
        if (GePrimitive(g) != 0) {
            EXPECT_TRUE(LayoutAllocGEAfter(p, LayoutLastGEIndex(p)));
            g = LayoutGetGEByIndex(p, LayoutLastGEIndex(p));
        }
        g->gPrimitive = uint8_t(kind);
        g->gCode = 1;
        g->gImgWord |= 0x8000u;
        g->gCrsr[0] = int16_t(x);
        g->gCrsr[1] = int16_t(y);
        g->gSize[0] = int16_t(w);
        g->gSize[1] = int16_t(h);
        return g;
    }
    // Also stores the graphic's rectangle as the saved one, from which the scaling of the other
    // picked graphics is measured.
    void makeCurrent(GE_RECORD* g) {
        LayoutSetCurGE(p, g);
        EditorState& s = CgEditorState();
        s.savedGraphicRect[0] = g->gCrsr[0];
        s.savedGraphicRect[1] = g->gCrsr[1];
        s.savedGraphicRect[2] = g->gSize[0];
        s.savedGraphicRect[3] = g->gSize[1];
    }
    std::vector<int> kinds() const {
        std::vector<int> k;
        for (const MarkerCall& m : host.markers) k.push_back(m.kind);
        return k;
    }
};

TEST_F(EditorMarkers, SizesOfAStandardPage) {
    const EditMarkerSizes z = EditGetMarkerSizes(p);
    EXPECT_EQ(z.caret, 3);
    EXPECT_EQ(z.frameWiden, 22);
    EXPECT_EQ(z.lineMark, 2);
    EXPECT_EQ(z.grip, 9);
    EXPECT_EQ(z.handle, 6);
    EXPECT_EQ(z.point, 7);
    EXPECT_EQ(z.pointGripped, 13);
}

TEST(EditorHandles, FramePlacesAndMirroring) {
    // The values are x, y, width and height. With a handle size of 6 the bars lie outside the
    // frame: left at 100 - 6 = 94, width 200 + 12 = 212, right bar at 100 + 200 = 300. Middle
    // handles are centred, at 100 + 200 / 2 - 3 = 197 across and 50 + 80 / 2 - 3 = 87 down.
    const int32_t frame[4] = {100, 50, 200, 80};
    EditHandleRect h[12];
    // The result is the number of entries filled. The four bars come first, so leaving out the
    // other eight does not shift them.
    ASSERT_EQ(EditFrameHandles(frame, 6, false, h), 4);
    ASSERT_EQ(EditFrameHandles(frame, 6, true, h), 12);
    struct Want {
        int kind, x, y, w, h;
    } want[] = {
        {1, 94, 44, 212, 6}, {2, 300, 50, 6, 80}, {3, 94, 130, 212, 6}, {4, 94, 50, 6, 80},
        {9, 197, 44, 6, 6},  {11, 197, 130, 6, 6}, {12, 94, 87, 6, 6},  {10, 300, 87, 6, 6},
        {5, 94, 44, 6, 6},   {6, 300, 44, 6, 6},  {7, 300, 130, 6, 6}, {8, 94, 130, 6, 6},
    };
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(h[i].kind, want[i].kind) << i;
        EXPECT_EQ(h[i].x, want[i].x) << i;
        EXPECT_EQ(h[i].y, want[i].y) << i;
        EXPECT_EQ(h[i].w, want[i].w) << i;
        EXPECT_EQ(h[i].h, want[i].h) << i;
    }
    // Horizontal mirroring swaps left and right, vertical swaps top and bottom, and both together
    // combine: 5 becomes 6, then 7. A handle on the mirror axis stays, as 9 does horizontally, and
    // bar 1 stays even under both.
    struct Mirror {
        int kind;
        bool hz, vt;
        int expected;
    } mirrors[] = {{5, true, false, 6}, {7, true, false, 8}, {10, true, false, 12}, {9, true, false, 9},
                   {5, false, true, 8}, {6, false, true, 7},  {9, false, true, 11},  {12, false, true, 12},
                   {5, true, true, 7},  {1, true, true, 1}};
    for (const Mirror& m : mirrors) EXPECT_EQ(EditMirrorHandleKind(m.kind, m.hz, m.vt), m.expected) << m.kind;
}

TEST_F(EditorMarkers, HandlesOfPickedGraphics) {
    p->pInputMode = EDIT_INPUT_OBJECT;
    GE_RECORD* a = graphic(100, 50, 200, 80);
    GE_RECORD* b = graphic(400, 300, 50, 50);
    GE_RECORD* locked = graphic(10, 10, 5, 5);
    // With this code the graphic gets no handles although it is picked: 16 markers follow, twelve
    // for a and four for b.
    locked->gCode = '?';
    makeCurrent(a);
    EditShowObjectHandles(p, HANDLES_SHOW);
    // The current element: bars and edges; the other picked one bars only; slots upwards from 1.
    EXPECT_EQ(kinds(), (std::vector<int>{1, 2, 3, 4, 9, 11, 12, 10, 5, 6, 7, 8, 1, 2, 3, 4}));
    for (size_t i = 0; i < host.markers.size(); ++i) EXPECT_EQ(host.markers[i].slot, int(i) + 1);
    EXPECT_EQ(host.markers[0].x, 94);
    EXPECT_EQ(host.markers[0].y, 44);
    EXPECT_EQ(host.markers[0].w, 212);
    EXPECT_EQ(host.markers[12].x, 394);
    EXPECT_EQ(host.guidesOn, 1);

    // Without guides the current element shows bars only.
    host.markers.clear();
    EditShowObjectHandles(p, HANDLES_SHOW | HANDLES_NO_GUIDES);
    EXPECT_EQ(kinds(), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(host.guidesOn, 1);

    // Scaling the others: the current grew from a saved width of 0 (counted as 1).
    host.markers.clear();
    // A ratio cannot be taken from a width of 0, hence the 1. The new width of 2 then doubles b's
    // distance and width: its left goes from 101 to 102, and its bar starts 6 before that, at 96.
    CgEditorState().savedGraphicRect[2] = 0;
    a->gSize[0] = 2;
    b->gCrsr[0] = 101;
    b->gSize[0] = 3;
    EditShowObjectHandles(p, HANDLES_SHOW | HANDLES_SCALE_OTHERS | HANDLES_NO_GUIDES);
    ASSERT_EQ(host.markers.size(), 8u);
    // Index 4 is b's first bar, because without guides a has just the four before it.
    EXPECT_EQ(host.markers[4].x, 100 + 2 - 6);  // (101 - 100) x 2 from the saved left
    EXPECT_EQ(host.markers[4].w, 6 + 12);       // width 3 x 2

    host.markers.clear();
    EditShowObjectHandles(p, 0);
    EXPECT_TRUE(host.markers.empty());
    EXPECT_EQ(host.overlayRemoved, 1);
    EXPECT_EQ(host.guidesOff, 1);
    (void)b;
}

TEST_F(EditorMarkers, PolygonPointsStopAtTheLastSlot) {
    p->pInputMode = EDIT_INPUT_OBJECT;
    GE_RECORD* g = graphic(100, 50, 200, 80, GE_POLYGON);
    g->gPolypoints = int16_t(LayoutAllocCells(p, 8));
    ASSERT_GE(g->gPolypoints, 0);
    // The first point must end the chain with -1 before others are inserted behind it. The 299
    // insertions then give 300 points.
    LayoutRec<GE_POINT>(p, g->gPolypoints)->gePNext = -1;
    for (int i = 1; i < 300; ++i) ASSERT_TRUE(LayoutInsertGEPoint(p, g, i - 1));
    int i = 0;
    for (int c = g->gPolypoints; c != -1; c = LayoutRec<GE_POINT>(p, c)->gePNext, ++i) {
        // Point coordinates are in sixteenths of a pixel, so neighbouring points lie one pixel
        // apart and 32 means 2 pixels down.
        LayoutRec<GE_POINT>(p, c)->geX = int16_t(16 * i);
        LayoutRec<GE_POINT>(p, c)->geY = 32;
    }
    makeCurrent(g);
    CgEditorState().gripPointIndex = 3;
    EditShowObjectHandles(p, HANDLES_SHOW);
    ASSERT_FALSE(host.markers.empty());
    EXPECT_EQ(host.markers.back().slot, 254);
    for (const MarkerCall& m : host.markers) EXPECT_LE(m.slot, 254);
    const EditorState& s = CgEditorState();
    // pointSlots maps a slot to a point. Slots 13 to 254 hold points 0 to 241, so the remaining 58
    // get no marker.
    EXPECT_EQ(s.pointSlots[13], 0);  // 12 handles, then the points
    EXPECT_EQ(s.pointSlots[254], 241);
    EXPECT_EQ(s.pointSlots[255], -1);
    // A point marker is centred on the element's position plus the point / 16; the gripped one 6 larger.
    const MarkerCall* first = host.markerInSlot(13);
    EXPECT_EQ(first->kind, MARK_POINT);
    EXPECT_EQ(first->x + first->w / 2, 100);
    EXPECT_EQ(first->y + first->h / 2, 52);
    EXPECT_EQ(host.markerInSlot(16)->w, 13);
    EXPECT_EQ(s.selectedPointIndex, 3);
    // The outline runs through all points.
    ASSERT_EQ(host.polygons.size(), 1u);
    // Two values for each of the 300 points: the slot limit cuts the markers, not the outline.
    EXPECT_EQ(host.polygons[0].size(), 600u);
}

TEST_F(EditorMarkers, CaretRules) {
    lines({"abcde"});
    select(0, 2);
    EditMeasureCurrentText(p);
    EditShowTextCaret(1);
    ASSERT_EQ(host.markers.size(), 1u);
    const MarkerCall caret = host.markers[0];
    EXPECT_EQ(caret.slot, -1);
    EXPECT_EQ(caret.kind, MARK_LINE);
    EXPECT_EQ(caret.toggle, 1);
    EXPECT_EQ(caret.w, 3);
    EXPECT_EQ(caret.x, charX(2) - 1);  // centred on the caret x
    EditShowTextCaret(1);  // unchanged: nothing
    EXPECT_EQ(host.markers.size(), 1u);

    // A pick selection made since: hiding still removes the drawn caret, at its place.
    LayoutSetPickSelect(p);
    // Hiding repeats the region that was drawn. It cannot be worked out afresh from the caret
    // rules, since with a pick selection these give no caret at all, as the next call shows.
    EditShowTextCaret(0);
    ASSERT_EQ(host.markers.size(), 2u);
    EXPECT_EQ(host.markers[1].x, caret.x);
    EXPECT_EQ(host.markers[1].h, caret.h);
    EditShowTextCaret(1);
    EXPECT_EQ(host.markers.size(), 2u);

    // None on rotated text, none outside the text modes.
    LayoutClearPickSelect(p);
    te->txFlags = uint16_t(te->txFlags | (15u << 7));
    EditShowTextCaret(1);
    EXPECT_EQ(host.markers.size(), 2u);
    // Clears the bits set above, together with anything else from bit 7 up, so that the input mode
    // alone is left to suppress the caret.
    te->txFlags &= 0x7F;
    p->pInputMode = EDIT_INPUT_OBJECT;
    EditShowTextCaret(1);
    EXPECT_EQ(host.markers.size(), 2u);
    EXPECT_EQ(CgEditorState().caretState, 0);
}

TEST_F(EditorMarkers, TextMarkersEnterGripsLineMarkAndGuides) {
    lines({"abcde"});
    select(0, 0);
    CgSettings().markerFlags[2] = 1;
    EditShowTextMarkers(1);
    EXPECT_EQ(EditMarkerState(-1), 1);
    const MarkerCall* lineMark = host.markerInSlot(15);
    ASSERT_NE(lineMark, nullptr);
    EXPECT_EQ(lineMark->kind, MARK_LINE);
    EXPECT_EQ(lineMark->y, te->txBase);
    struct Grip {
        int slot, kind;
    } grips[] = {{1, 15}, {2, 16}, {3, 17}, {4, 18}, {5, 13}, {6, 14}};
    for (const Grip& g : grips) {
        const MarkerCall* m = host.markerInSlot(g.slot);
        ASSERT_NE(m, nullptr) << g.slot;
        EXPECT_EQ(m->kind, g.kind) << g.slot;
    }
    // The free-text frame is widened by 22 on each side; the grips are 9 wide.
    const EditorState& s = CgEditorState();
    EXPECT_EQ(host.markerInSlot(1)->x, s.measuredRect[0]);
    EXPECT_EQ(host.markerInSlot(1)->w, 9);
    EXPECT_EQ(s.measuredRect[0], charX(0) - 22);
    EXPECT_EQ(host.markerInSlot(7), nullptr);  // no stored style
    EXPECT_EQ(host.guidesOn, 1);

    // The same state again redraws nothing; hiding removes guides and outline.
    const size_t n = host.markers.size();
    EditShowTextMarkers(1);
    EXPECT_EQ(host.markers.size(), n);
    EditShowTextMarkers(0);
    EXPECT_EQ(host.guidesOff, 1);
    EXPECT_EQ(host.overlayRemoved, 1);
    EXPECT_EQ(s.pickOutlineState, 0);
}

TEST_F(EditorMarkers, VerticalLayerGripSlots) {
    lines({"abcde"});
    // This bit moves the grips to other slots: kinds 15 and 16 appear in slots 7 to 10, while
    // slots 1 to 4, which hold 15 to 18 in the test before, now hold 24 and 25 in turn.
    p->layerTextDirBits = 1;
    TxSetCGroup(te, 9);
    EditShowTextMarkers(3);
    struct Grip {
        int slot, kind;
    } grips[] = {{9, 15}, {10, 16}, {7, 15}, {8, 16}, {1, 24}, {2, 25}, {3, 24}, {4, 25}};
    for (const Grip& g : grips) {
        const MarkerCall* m = host.markerInSlot(g.slot);
        ASSERT_NE(m, nullptr) << g.slot;
        EXPECT_EQ(m->kind, g.kind) << g.slot;
    }
}

TEST_F(EditorMarkers, RubberBandIsDrawnAndRemovedAtOnePlace) {
    EditorState& s = CgEditorState();
    s.bandOrigin[0] = 50;
    s.bandOrigin[1] = 60;
    s.clientPoint[0] = 10;
    s.clientPoint[1] = 100;
    EditDrawRubberBand(1);
    // The extent is the pointer less the origin: 10 - 50 = -40 and 100 - 60 = 40. The drawn
    // rectangle includes its last row, so its bottom is 60 + 40 - 1 = 99.
    EXPECT_EQ(s.bandExtent[0], -40);
    EXPECT_EQ(s.bandExtent[1], 40);
    // The pointer moves before the band is removed. Removal has to reuse the stored extent, or it
    // would miss the band that was drawn.
    s.clientPoint[0] = 500;
    EditDrawRubberBand(0);
    ASSERT_EQ(host.bands.size(), 2u);
    EXPECT_EQ(host.bands[0].left, host.bands[1].left);
    EXPECT_EQ(host.bands[0].bottom, 99);
    // No band is shown any more, so a second removal sends nothing to the host.
    EditDrawRubberBand(0);
    EXPECT_EQ(host.bands.size(), 2u);
}

}  // namespace
