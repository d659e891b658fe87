// The recent jobs in the File menu's "Recent Files..." submenu and the job popup.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "jobfile/win32/recent_menus.h"

namespace {

// A menu bar like the frame's: File with its recent submenu, and the job popup
// with two items of its own.
struct MenuBar {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    HMENU playlist = CreatePopupMenu();
    MenuBar()
    {
        AppendMenuA(recent, MF_STRING, 362, "(none)");
        AppendMenuA(file, MF_STRING, 57601, "&Open...");
        AppendMenuA(file, MF_POPUP, UINT_PTR(recent), "Recent Files...");
        AppendMenuA(bar, MF_POPUP, UINT_PTR(file), "&File");
        AppendMenuA(playlist, MF_STRING, 500, "&Run");
        AppendMenuA(playlist, MF_STRING, 501, "&Stop");
        AppendMenuA(bar, MF_POPUP, UINT_PTR(playlist), "&Playlist");
    }
    ~MenuBar() { DestroyMenu(bar); }
};

std::vector<std::string> Texts(HMENU menu)
{
    std::vector<std::string> out;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        char text[260] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        out.push_back(std::to_string(GetMenuItemID(menu, i)) + ":" + text);
    }
    return out;
}

}  // namespace

TEST(RecentMenus, FindingPopups)
{
    MenuBar m;
    int position = -1;
    EXPECT_EQ(RecentMenuFindItemByText("&Playlist", &position, m.bar), m.playlist);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(RecentMenuFindItemByText("Playlist", nullptr, m.bar), nullptr);   // exact text only
    EXPECT_EQ(RecentMenuFindSubMenuById(362, m.bar), m.recent);
    EXPECT_EQ(RecentMenuFindSubMenuById(501, m.bar), m.playlist);
    EXPECT_EQ(RecentMenuFindSubMenuById(999, m.bar), nullptr);
    EXPECT_EQ(RecentMenuFindSubMenuById(362, nullptr), nullptr);
}

TEST(RecentMenus, BothMenusEndWithTheSameEntries)
{
    MenuBar m, mode;
    // No recent jobs: no separator, no entries.
    FillRecentJobsMenus({m.bar}, {});
    EXPECT_EQ(Texts(m.playlist), (std::vector<std::string>{"500:&Run", "501:&Stop"}));
    EXPECT_EQ(Texts(m.recent), std::vector<std::string>{"362:(none)"});

    FillRecentJobsMenus({m.bar, mode.bar}, {"C:\\JOBS\\A.VLM", "c:\\jobs\\b.vlm"});
    const std::vector<std::string> entries = {"230:&1 C:\\JOBS\\A.VLM", "231:&2 C:\\JOBS\\B.VLM"};
    std::vector<std::string> popup = {"500:&Run", "501:&Stop", "229:"};
    popup.insert(popup.end(), entries.begin(), entries.end());
    for (const MenuBar* b : {&m, &mode}) {
        EXPECT_EQ(Texts(b->recent), entries);
        EXPECT_EQ(Texts(b->playlist), popup);
    }
    // Filled again with a longer list: entries renamed in place, one appended.
    FillRecentJobsMenus({m.bar}, {"C:\\JOBS\\C.VLM", "C:\\JOBS\\A.VLM", "C:\\JOBS\\B.VLM"});
    const std::vector<std::string> three = {"230:&1 C:\\JOBS\\C.VLM", "231:&2 C:\\JOBS\\A.VLM",
                                            "232:&3 C:\\JOBS\\B.VLM"};
    EXPECT_EQ(Texts(m.recent), three);
    popup = {"500:&Run", "501:&Stop", "229:"};
    popup.insert(popup.end(), three.begin(), three.end());
    EXPECT_EQ(Texts(m.playlist), popup);
}
