// The playout's Win32 host over windows a test makes: the program's windows as
// fields, and neutral answers for the rest of the program.
#pragma once
#include "playout/win32/playout_win32.h"

class WindowPlayoutHost : public Win32PlayoutHost {
public:
    HWND channelBar = nullptr, runPanelWindow = nullptr, effectsWindow = nullptr, mainWindow = nullptr;
    int currentChannel = 0;
    HWND ChannelBarWindow() override { return channelBar; }
    HWND RunPanelWindow() override { return runPanelWindow; }
    HWND EffectsWindow() override { return effectsWindow; }
    HWND MainWindow() override { return mainWindow; }
    int CurrentChannel() override { return currentChannel; }
    void PublishToHost(int) override {}
    void SetRedraw(bool) override {}
    void RefreshStripStates() override {}
    void ScrollPaneToCurrent() override {}
    bool PaneOpen() override { return false; }
    uint32_t OemFlags() override { return 0; }
    void* EngineWindow() override { return nullptr; }
};
