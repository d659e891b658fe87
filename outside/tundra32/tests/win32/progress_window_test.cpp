// The progress window: its text line and position, and Cancel seen by the query.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "tundra32_progress.h"

namespace {

TEST(TundraProgress, TextPositionAndCancel) {
    void* w = TundraProgressOpen(nullptr, 1, 0);
    ASSERT_NE(w, nullptr);
    TundraProgressSetTitle(w, "Filter Progress");
    TundraProgressSetText(w, "Applying Filter: Twirl.");
    TundraProgressSetRange(w, 100);
    TundraProgressSetPosition(w, 40);
    char text[64] = {};
    TundraProgressGetText(w, text, sizeof text);
    EXPECT_STREQ(text, "Applying Filter: Twirl.");
    char title[64] = {};
    GetWindowTextA(static_cast<HWND>(w), title, sizeof title);
    EXPECT_STREQ(title, "Filter Progress");
    EXPECT_EQ(TundraProgressGetPosition(w), 40);
    EXPECT_EQ(TundraProgressCancelled(w), 0);
    TundraProgressPressCancel(nullptr);
    EXPECT_EQ(TundraProgressCancelled(w), 1);
    TundraProgressClose(w);
    EXPECT_FALSE(IsWindow(static_cast<HWND>(w)));
    EXPECT_EQ(TundraProgressCancelled(w), 0);
    EXPECT_EQ(TundraProgressGetPosition(w), -1);
    TundraProgressClose(nullptr);
}

// Moves reported close together reach the bar gathered: the last one shows once
// the interval has passed and the Cancel query has handled the waiting messages.
// A Cancel click that waits in the queue is seen by the query.
TEST(TundraProgress, BarFollowsGatheredMovesAndQueuedCancelIsSeen) {
    void* w = TundraProgressOpen(nullptr, 1, 0);
    ASSERT_NE(w, nullptr);
    HWND bar = GetDlgItem(static_cast<HWND>(w), 102);
    ASSERT_NE(bar, nullptr);
    TundraProgressSetRange(w, 100);
    TundraProgressSetPosition(w, 10);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 10);  // the first move shows at once
    for (int p = 11; p <= 60; ++p) TundraProgressSetPosition(w, p);
    EXPECT_EQ(TundraProgressGetPosition(w), 60);
    const DWORD start = GetTickCount();
    while (SendMessageA(bar, PBM_GETPOS, 0, 0) != 60 && GetTickCount() - start < 5000) {
        EXPECT_EQ(TundraProgressCancelled(w), 0);
        Sleep(5);
    }
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 60);
    TundraProgressClose(w);

    void* other = TundraProgressOpen(nullptr, 1, 0);
    ASSERT_NE(other, nullptr);
    PostMessageA(static_cast<HWND>(other), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(TundraProgressCancelled(other), 1);
    EXPECT_EQ(TundraProgressCancelled(other), 1);
    TundraProgressClose(other);
}

}  // namespace
