// The state of other parts of the program that the command switch reads and sets, and
// the entries it reaches in them; each entry does nothing until its code sets it.
#include "frame/win32/command_switch.h"

#include "bars/win32/program_channel_bar.h"
#include "frame/win32/main_frame.h"
#include "shotbox/win32/shot_box_bar.h"

int32_t g_bClosing = 0;
int32_t g_bStartupDone = 0;
int32_t g_nPendingVideoFormat = -1;
char* g_pszHostTitleFile = nullptr;
int32_t g_bHostSaveSwitch = 0;
SwitchEntries g_switchEntries;
char g_szPendingImagePath[260] = {};

HWND ShotBoxWindow() {
    if (g_switchEntries.shotBoxWindow) return g_switchEntries.shotBoxWindow();
    if (!g_pMainFrame) return nullptr;
    for (POSITION p = g_pMainFrame->m_listControlBars.GetHeadPosition(); p;) {
        auto* bar = static_cast<CControlBar*>(g_pMainFrame->m_listControlBars.GetNext(p));
        if (auto* box = dynamic_cast<CShotBoxBar*>(bar); box && box->m_hWnd && ::IsWindow(box->m_hWnd))
            return box->m_hWnd;
    }
    return nullptr;
}

void ChannelBarCommand(UINT id) {
    if (g_switchEntries.channelBarCommand) {
        g_switchEntries.channelBarCommand(id);
        return;
    }
    CProgramChannelBar* bar = CProgramChannelBar::Current();
    if (!bar) return;
    if (id == 11005) bar->UseCompactLayout();
    else if (id == 11006) bar->UseChannelLayout();
    else bar->OnRoutedCommand(id);
}
