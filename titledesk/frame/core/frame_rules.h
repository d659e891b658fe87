// The main frame's platform-free decisions: the host toolbar's buttons, the window
// title, the rows of the mode tables and the host-type rules of creation and of the
// store's start.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// One toolbar button: its command (0 for a separator), style (0 push button,
// 1 separator, 2 check box) and image.
struct ToolbarButton {
    uint32_t id;
    int style;
    int image;
};

// The host toolbar of a host type: the buttons left to right and the indices of the
// mode buttons 128, 132, 135 and of 222 (-1 where the set has none).
struct HostToolbarLayout {
    uint32_t mask;
    int count;  // counted from the mask before the buttons are placed
    std::vector<ToolbarButton> buttons;
    int index128 = -1, index132 = -1, index135 = -1, index222 = -1;
};
HostToolbarLayout HostToolbarFor(int hostType);

// Creation's rules by host type.
bool ChannelBarBeforeCgBar(int hostType);   // 2, 3, 4, 7, 13, 17 and above 22
bool HidesJobListStrip(int hostType);       // the plug-in hosts less 6, and 20, 22
bool HidesChannelBar(int hostType);         // as above, and 2, 3, 6
bool SplashMayBeSwitchedOff(int hostType);  // the splash-off flag applies
bool IsPluginHost(int hostType);

// The mode tables have ten rows (modes 0 to 9); any other mode number has none.
enum { kModeRows = 10, kModeBarsPerRow = 4 };
int ModeRow(int mode);
// The start contents of the mode bar table.
extern const uint32_t kStartModeBars[kModeRows][kModeBarsPerRow];
// The document template of a mode (its resource id), 0 for none.
uint32_t ModeTemplate(int mode);

// The store's start: whether the host has a store, the recovery flag and the
// program code handed to the store.
bool HostHasStore(int hostType);
int StoreRecoveryFlag(bool automationStart, int bootCount);
int StoreProgramCode(int hostType);

// The frame title (at most 259 characters). jobPath is turned into capitals in
// place for the stand-alone host types. takeLineText / takeLineName are null when
// there is no current take line.
struct TitleInputs {
    int hostType = 0;
    const char* product = "";
    char* jobPath = nullptr;
    const char* hostTitlePath = "";
    const char* takeLineText = nullptr;
    const char* takeLineName = nullptr;
};
std::string ProductTitleText(const char* product);
std::string FrameTitle(const TitleInputs& in);
enum { kFrameTitleMax = 259 };
