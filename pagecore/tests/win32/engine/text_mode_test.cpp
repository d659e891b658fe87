// Text modes driven by a headless user: characters typed through the engine
// panel, selections made by dragging across lines, double clicks and bands,
// and undo from the menu.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit_text.h"
#include "edit_update.h"
#include "editor_driver.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "redraw_queue.h"
#include "text_model.h"
#include "wrenmix.h"

namespace {

class TextModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = std::make_unique<driver::EditorDriver>();
        p = d->page();
        ASSERT_NE(p, nullptr);
        p->xLayer = 0;
        p->pTYPE = 0;
        if (LayoutWorkBlock* w = LayoutGetWorkBlock(p)) w->renderOrigin[0] = w->renderOrigin[1] = 0;
        EditSetMode(EDIT_INPUT_FREE_TEXT);
        d->selectTool(TOOL_TEXT_CURSOR);
        d->command(165);  // the first line emptied
        while (LayoutLastTEIndex(p) > 0) {
            select(LayoutLastTEIndex(p));
            d->command(162);
        }
        select(0);
        ASSERT_EQ(text(0), "");
    }
    void TearDown() override { d.reset(); }

    // Characters as the host forwards them to the engine panel (command 1422).
    void type(const std::string& s) {
        for (char c : s) {
            MSG m{};
            m.message = WM_CHAR;
            m.wParam = WPARAM(uint8_t(c));
            SendMessageA(d->enginePanel(), WM_COMMAND, 1422, reinterpret_cast<LPARAM>(&m));
        }
    }
    // The page image's pixels (the colour bytes).
    std::vector<uint32_t> framePixels() {
        const auto* image = static_cast<const WrenImage*>(LayoutGetFrameImage(p));
        std::vector<uint32_t> out;
        if (!image || !image->pixels) return out;
        for (int y = 0; y < image->height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(image->pixels) +
                                                                size_t(y) * size_t(image->stride));
            for (int x = 0; x < image->width; ++x) out.push_back(row[x] & 0xFFFFFF);
        }
        return out;
    }
    std::string text(int index) {
        std::string out;
        TE_RECORD* t = LayoutGetTEByIndex(p, index);
        if (!t) return "<none>";
        for (int i = 0; i < 4096; ++i) {
            const uint16_t c = TEGetCharAt(p, t, i);
            if (!c) break;
            out += char(c);
        }
        return out;
    }
    TE_RECORD* select(int index) {
        p->TEIndex[0] = int16_t(index);
        TE_RECORD* t = LayoutGetCurrentTE(p);
        LayoutSetCurTE(p, t);
        return t;
    }
    // The bounds of line index; the current line is kept.
    EngineRect bounds(int index) {
        const int16_t saved = p->TEIndex[0];
        select(index);
        EngineRect r{};
        LayoutGetTEBounds(p, &r, 1, nullptr);
        select(saved);
        return r;
    }
    // The x of the boundary before character k of line index.
    int charX(int index, int k) {
        const int16_t saved = p->TEIndex[0];
        TE_RECORD* t = select(index);
        int x = 0;
        TEGetCharPosition(p, t, k, &x, nullptr);
        select(saved);
        return x;
    }
    // The middle of the gap before character k of line index, at the line's middle.
    void at(int index, int k, int* x, int* y) {
        const EngineRect r = bounds(index);
        *x = charX(index, k) + 1;
        *y = (r.top + r.bottom) / 2;
    }
    EditorState& s() { return d->state(); }

    std::unique_ptr<driver::EditorDriver> d;
    LAYOUT_REC* p = nullptr;
};

}  // namespace

TEST_F(TextModeTest, TypingThroughThePanelReachesThePageButACharacterSentToTheViewDoesNot) {
    type("ONE\rTWO");
    ASSERT_EQ(LayoutLastTEIndex(p), 1);
    EXPECT_EQ(text(0), "ONE");
    EXPECT_EQ(text(1), "TWO");
    EXPECT_EQ(p->TEIndex[0], 1);
    // The view takes no characters itself: they come as the host's accelerators and panel keys.
    d->typeChar('X');
    EXPECT_EQ(text(1), "TWO");
}

TEST_F(TextModeTest, ADragAcrossTwoLinesSelectsFromTheAnchorToTheNearestBoundary) {
    type("ONE\rTWO");
    int x0, y0, x1, y1;
    at(0, 1, &x0, &y0);
    at(1, 2, &x1, &y1);
    d->drag(x0, y0, x1, y1);
    EXPECT_TRUE(LayoutGetPickSelect(p));
    EXPECT_EQ(s().selStart.elementIndex, 0);
    EXPECT_EQ(s().selStart.charIndex, 1);
    EXPECT_EQ(s().selEnd.elementIndex, 1);
    EXPECT_EQ(s().selEnd.charIndex, 2);
    EXPECT_EQ(s().textCapture, 0);
    // Shift+Del takes the picked characters of both lines.
    d->command(165);
    EXPECT_EQ(text(0) + (LayoutLastTEIndex(p) > 0 ? text(1) : ""), "OO");
}

TEST_F(TextModeTest, ADoubleClickKeepsTheWordThePickSelected) {
    type("ONE TWO");
    int x, y;
    at(0, 5, &x, &y);
    d->press(x, y, 0, true);
    d->release(x, y);
    EXPECT_TRUE(LayoutGetPickSelect(p));
    EXPECT_EQ(s().selStart.charIndex, 4);
    EXPECT_EQ(s().selEnd.charIndex, 7);
}

TEST_F(TextModeTest, ABandSelectsTheLinesWhoseBaselinesItCrossesAndAFlatBandNothing) {
    type("ONE\rTWO\rTHREE\rFOUR");
    ASSERT_EQ(LayoutLastTEIndex(p), 3);
    select(0);
    const EngineRect one = bounds(1);
    const int base3 = LayoutGetTEByIndex(p, 3)->txBase;
    const int x = p->pXPIXELS - 60;
    d->drag(x, one.top + 1, x + 20, base3 + 1);
    EXPECT_TRUE(LayoutGetPickSelect(p));
    EXPECT_EQ(s().selStart.elementIndex, 1);
    EXPECT_EQ(s().selStart.charIndex, 0);
    EXPECT_EQ(s().selEnd.elementIndex, 3);
    EXPECT_EQ(s().selEnd.charIndex, 4);
    EXPECT_EQ(s().bandActive, 0);

    d->click(x, one.top + 5);  // the selection goes
    select(0);
    d->drag(x, one.top + 1, x + 40, one.top + 1);
    EXPECT_FALSE(LayoutGetPickSelect(p));
}

// The selection highlight and a drag's band are inverted onto the view: a repaint of
// the view while they show keeps them (inverted again on top), so when they go no
// box or bar of them is left behind.
TEST_F(TextModeTest, AHighlightOrBandRepaintedWhileShownLeavesNothingWhenItGoes) {
    type("ONE\rTWO\rTHREE");
    HWND v = d->view();
    const EngineRect two = bounds(1);
    const int x = p->pXPIXELS - 60;
    const struct {
        const char* what;
        std::function<void()> show, end;
    } cases[] = {
        {"a selection highlight", [&] { d->command(2954); }, [&] { d->command(2978); }},  // Shift+Home, then Home
        {"a selection highlight under markers shown again",
         [&] {
             d->command(2954);
             EditBeginUpdate(0);  // the caret and the markers hidden (their places restored) and shown
             EditEndUpdate();
         },
         [&] { d->command(2978); }},
        {"a band", [&] { d->press(x, two.top + 1); d->moveTo(x + 20, two.top + 1); d->moveTo(x + 30, two.top + 1); },
         [&] { d->release(x + 30, two.top + 1); }},
    };
    // The pixels of the view that a whole repaint changes.
    auto changedByARepaint = [&] {
        const std::vector<uint32_t> shown = driver::windowPixels(v);
        RedrawWindow(v, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const std::vector<uint32_t> repainted = driver::windowPixels(v);
        size_t differ = shown.size() == repainted.size() ? 0 : shown.size() + repainted.size();
        for (size_t i = 0; i < shown.size() && i < repainted.size(); ++i) differ += shown[i] != repainted[i];
        return differ;
    };
    for (const auto& c : cases) {
        c.show();
        harness::DrainMessages();
        EXPECT_EQ(changedByARepaint(), 0u) << c.what << " is gone after a repaint";
        c.end();
        harness::DrainMessages();
        EXPECT_EQ(changedByARepaint(), 0u) << c.what << " left pixels behind";
    }
}

TEST_F(TextModeTest, UndoFromTheMenuRestoresTheLineItEmptied) {
    type("ONE");
    d->command(165);  // Shift+Del: the line emptied, with an undo snapshot first
    EXPECT_EQ(text(0), "");
    d->command(160);
    p = d->page();  // the snapshot may come back as another page record
    EXPECT_EQ(text(0), "ONE");
}

// After each edit the view shows what a whole repaint of it shows (the page and the
// markers of the table), and the page image what a render of the whole page gives:
// no box, bracket, bar or letter of an earlier state is left on either.
TEST_F(TextModeTest, AfterEachEditTheViewShowsNoMarkerOfAnEarlierState) {
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"typing", [&] { type("HELLO"); }},
        {"style 10", [&] { d->command(1010); }},
        {"typing after the style", [&] { type(" WORLD"); }},
        {"style 9", [&] { d->command(1009); }},
        {"a new line", [&] { type("\rTWO"); }},
        {"style 12", [&] { d->command(1012); }},
        {"the line emptied (Shift+Del)", [&] { d->command(165); }},
        {"typing on the emptied line", [&] { type("NEW"); }},
    };
    HWND v = d->view();
    for (const Step& s : steps) {
        s.act();
        harness::DrainMessages();
        // The view as shown and as a whole repaint shows it.
        const std::vector<uint32_t> shown = driver::windowPixels(v);
        RedrawWindow(v, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const std::vector<uint32_t> repainted = driver::windowPixels(v);
        ASSERT_EQ(shown.size(), repainted.size());
        ASSERT_FALSE(shown.empty());
        RECT rc{};
        GetClientRect(v, &rc);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != repainted[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "after " << s.what << ": stale pixels, the first at (" << first % size_t(rc.right)
                              << ", " << first / size_t(rc.right) << ")";
        // The page image, its queued redraws done, is what a render of the whole page
        // gives: no letter of an earlier state is left in it.
        while (EditFlushOneDeferredRedraw()) {
        }
        const std::vector<uint32_t> image = framePixels();
        EditRefreshPage(p, REFRESH_BACKDROP);
        const std::vector<uint32_t> rendered = framePixels();
        ASSERT_EQ(image.size(), rendered.size());
        differ = 0;
        for (size_t i = 0; i < image.size(); ++i)
            if (image[i] != rendered[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "after " << s.what << ": the page image differs from the page, first at pixel "
                              << first;
    }
}

