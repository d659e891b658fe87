// The mode menus' rules: the tools menu by mode and host type, the play list menu's
// removal and the FX item's follow of the page's event type.
#include <gtest/gtest.h>

#include <vector>

#include "frame/core/mode_menu_rules.h"

namespace {

std::vector<uint32_t> Ids(const std::vector<ToolsMenuItem>& items)
{
    std::vector<uint32_t> ids;
    for (const ToolsMenuItem& i : items)
        ids.push_back(i.id);
    return ids;
}

TEST(ToolsMenu, ModeCommandsFirstThenTheModesBarsAndTheCommonBars)
{
    EXPECT_EQ(Ids(ToolsMenuItemsBefore()), (std::vector<uint32_t>{128, 132, 134, 135, 130, 0, 0, 29000}));
    const struct {
        int mode;
        std::vector<uint32_t> ids;
    } cases[] = {
        {0, {501, 506, 21026, 502, 59393, 11055}}, {1, {11049, 11046, 502, 59393, 11055}},
        {2, {11065, 11066, 502, 59393, 11055}},    {3, {502, 59393, 11055}},
        {5, {11043, 502, 59393, 11055}},           {6, {11040, 11041, 502, 59393, 11055}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ids(ToolsMenuItemsAfter(c.mode)), c.ids) << c.mode;
    // Every item has a caption.
    for (int mode = 0; mode <= 6; ++mode)
        for (const ToolsMenuItem& i : ToolsMenuItemsAfter(mode))
            EXPECT_TRUE(i.stringId || i.text) << i.id;
}

TEST(ToolsMenu, HostTypesThatGetItAndThatLoseThePlaylist)
{
    for (int host = 0; host <= 23; ++host) {
        const bool tools = host == 5 || host == 6 || host == 8 || host == 19;
        const bool drop = host == 5 || (host >= 9 && host <= 12) || host == 14 || host == 15 ||
                          (host >= 18 && host <= 22);
        EXPECT_EQ(HostGetsToolsMenu(host), tools) << host;
        EXPECT_EQ(HostDropsPlaylistMenu(host), drop) << host;
    }
}

TEST(FxFollow, StillsSendFxModeBackAndAnimationShowsTheFxWindowInCgMode)
{
    const struct {
        int type, host, mode;
        bool view, visible;
        bool ordinary, back, hide, show, enable;
    } cases[] = {
        {0, 0, 2, true, true, false, true, true, false, true},     // a still in FX mode: back to CG, hidden
        {5, 0, 0, true, false, false, false, false, false, true},  // nothing shown to hide
        {1, 2, 0, true, true, false, false, true, false, false},   // host 2 disables the item
        {4, 0, 0, true, false, false, false, false, true, true},   // animation in CG mode: shown
        {4, 0, 2, true, false, false, false, false, false, true},  // not outside the CG mode
        {4, 0, 0, true, true, false, false, false, false, true},   // already shown
        {4, 20, 0, true, false, false, false, false, false, false},
        {4, 0, 0, false, false, false, false, false, false, true},  // no FX view yet
        {7, 0, 0, true, true, true, false, false, false, false},   // any other type: the bar update
    };
    for (const auto& c : cases) {
        const FxFollow f = FxFollowFor(c.type, c.host, c.mode, c.view, c.visible);
        EXPECT_EQ(f.ordinary, c.ordinary) << c.type << "/" << c.host << "/" << c.mode;
        EXPECT_EQ(f.backToCg, c.back) << c.type << "/" << c.host << "/" << c.mode;
        EXPECT_EQ(f.hideFx, c.hide) << c.type << "/" << c.host << "/" << c.mode;
        EXPECT_EQ(f.showFx, c.show) << c.type << "/" << c.host << "/" << c.mode;
        EXPECT_EQ(f.enable, c.enable) << c.type << "/" << c.host << "/" << c.mode;
    }
}

}  // namespace
