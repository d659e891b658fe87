// The program's playout seam: the video processor and the timer layer by their
// entries, the multimedia command strings, the toolkit's warning box, and the monitor
// controls of the program channel bar and the run panel.
#pragma once
#include <windows.h>

#include <string>

#include "playout/playout.h"

class Win32PlayoutHost : public PlayoutHost {
public:
    int32_t Jrx(int32_t operation, intptr_t argument, intptr_t data) override;
    int32_t TimerWait(int32_t reader, int32_t mask, int32_t frames, int32_t (*callback)(int32_t, int32_t, int32_t),
                      int32_t target) override;
    int32_t TimerOpen(int rateCode) override;
    int32_t TimerFrames(int32_t reader) override;
    void TimerPreset(int32_t reader, int32_t frames) override;
    void TimerClose(int32_t reader) override;
    uint32_t TickCount() override;
    PlayoutLocalTime LocalTime() override;
    uint32_t MciCommand(const char* command, char* error) override;
    void Warning(const char* text) override;
    bool MonitorExists(int id) override;
    void MonitorPicture(int id, void* bitmap) override;
    void MonitorCaption(int id, const char* text) override;
    void* MakeThumbnail(CJobAction* line) override;
    bool EffectsCommand(int id, intptr_t argument) override;
    void MainWindowCommand(int id, intptr_t argument) override;
    bool TraceOn() override { return trace; }
    void OnlineFilesDir(char* path) override;
    void TimecodeOffset(Timecode* offset, int* direction) override;
    bool ChannelBarExists() override;

    // The program's windows as they are when asked (null while one is not there): the
    // program channel bar (holding 11007-11009 and 21039-21041), the run panel
    // (holding 5418), the FX bar's effects window and the main frame.
    virtual HWND ChannelBarWindow() = 0;
    virtual HWND RunPanelWindow() = 0;
    virtual HWND EffectsWindow() = 0;
    virtual HWND MainWindow() = 0;
    bool trace = false;
    std::string onlineDir;
    // The monitors' thumbnail size (the job list strip's item).
    RECT thumbnailCell{0, 0, 136, 102};

private:
    HWND Monitor(int id);
};
