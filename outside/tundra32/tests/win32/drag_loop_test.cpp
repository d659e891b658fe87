// The drag loop over a scripted pointer path: the callback's questions, the
// window the drag ends over, refusals, cancels and the pointer's position.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "tundra32_tracking.h"

namespace {

// One question put to the callback, with the pointer's position as reported during that question.
struct Asked {
    int32_t kind;
    HWND window;
    POINT at;
};

// Serves as the callback's user data: it sets the answers beforehand and collects the questions
// for the checks afterwards.
struct Script {
    std::vector<Asked> asked;
    HWND refuse = nullptr;
    // Given to the release question whatever the window; 0 turns the drop down.
    intptr_t releaseAnswer = 1;
    // Static, so that it fits a plain callback pointer; the object comes back through user.
    static intptr_t answer(int32_t kind, void* window, void* user) {
        auto* s = static_cast<Script*>(user);
        Asked a{kind, static_cast<HWND>(window), {}};
        int32_t x = 0, y = 0;
        if (TundraDragPosition(&x, &y)) a.at = {x, y};
        // Recorded before the answer is chosen, so refused questions are counted too.
        s->asked.push_back(a);
        if (kind == TUNDRA_DRAG_RELEASE) return s->releaseAnswer;
        return window == s->refuse ? TUNDRA_DRAG_REFUSE : 1;
    }
};

// SS_NOTIFY matters: without it a static control is transparent to hit tests and the pointer would
// find the window beneath. Topmost keeps other windows from covering the target.
HWND target(int x, int y) {
    return CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE | SS_NOTIFY, x, y, 60, 40, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Points are x, y pairs, so four numbers make two steps. The script has to be set before the loop
// starts.
void* drag(Script& s, std::vector<int32_t> points, int release) {
    TundraScriptDrag(points.data(), int(points.size() / 2), release);
    return TundraDragLoop(nullptr, nullptr, 0xA800, Script::answer, &s);
}

}  // namespace

TEST(TundraDragLoop, ScriptedPathAsksEachWindowAndEndsOverTheLast) {
    // 60 by 40 each and apart: (120, 120) lies in the first and (320, 110) in the second.
    HWND a = target(100, 100), b = target(300, 100);
    ASSERT_TRUE(a && b);
    {
        Script s;
        EXPECT_EQ(drag(s, {120, 120, 320, 110}, 1), b);
        // Two moves and the release.
        ASSERT_EQ(s.asked.size(), 3u);
        EXPECT_EQ(s.asked[0].kind, TUNDRA_DRAG_MOVE);
        EXPECT_EQ(s.asked[0].window, a);
        EXPECT_EQ(s.asked[0].at.x, 120);
        EXPECT_EQ(s.asked[1].window, b);
        EXPECT_EQ(s.asked[1].at.y, 110);
        EXPECT_EQ(s.asked[2].kind, TUNDRA_DRAG_RELEASE);
        EXPECT_EQ(s.asked[2].window, b);
    }
    {
        Script s;
        s.refuse = b;
        EXPECT_EQ(drag(s, {120, 120, 320, 110}, 1), nullptr) << "released over a refusing window";
        EXPECT_EQ(s.asked.size(), 2u) << "a refusing window is not asked about the release";
        s.asked.clear();
        // The refusal counts for the window under the pointer, so an earlier one does not spoil
        // the end of the drag.
        EXPECT_EQ(drag(s, {320, 110, 120, 120}, 1), a) << "moved on to one that takes it";
    }
    {
        Script s;
        s.releaseAnswer = 0;
        EXPECT_EQ(drag(s, {120, 120}, 1), nullptr) << "the release refused";
    }
    {
        Script s;
        EXPECT_EQ(drag(s, {120, 120}, 0), nullptr) << "ended as by Escape";
        // The move alone; a cancelled drag asks no release question.
        EXPECT_EQ(s.asked.size(), 1u);
    }
    int32_t x = -1;
    EXPECT_EQ(TundraDragPosition(&x, nullptr), 0) << "no drag running";
    // A refused query leaves the caller's value untouched.
    EXPECT_EQ(x, -1);
    // Without a script and without a source window there is nothing to drag.
    Script s;
    TundraScriptDrag(nullptr, -1, 0);
    EXPECT_EQ(TundraDragLoop(nullptr, nullptr, 0, Script::answer, &s), nullptr);
    EXPECT_TRUE(s.asked.empty());
    DestroyWindow(a);
    DestroyWindow(b);
}
