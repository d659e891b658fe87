// The progress window: its text line and position, and Cancel seen by the query.
#include <gtest/gtest.h>

#include <windows.h>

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

}  // namespace
