// The program channel bar in its least working form: the output channel buttons
// 11001-11003 with their picture buttons 11007-11009, the Program/Preview switch
// 11000, the current channel and its output mask, and the answer to the job list
// strip's drop query (PROGRAM_STRIP_NOTIFY code 11).
#pragma once
#include <classlib.h>

enum : int {
    kChannelProgramPreview = 11000,  // checked: a drop cues to preview instead of taking
    kChannelButtonFirst = 11001,     // 11001 + k: output channel k
    kChannelPictureFirst = 11007,    // 11007 + k: its picture (program monitor)
};

class CProgramChannelBar : public CWnd {
public:
    CProgramChannelBar();
    ~CProgramChannelBar() override;
    // A child of parent at rect with the buttons of channels (1 to 3) output channels.
    BOOL Create(CWnd* parent, const RECT& rect, int channels);
    // Records the current channel (button id minus 11001) and its mask 1, 2 or 4,
    // checks its radio button and shows the picture buttons of that channel.
    void UpdateChannelButtons(int id);
    // The main frame's output channel setting as a mask (several channels at once).
    void SetOutputMask(int mask) { m_mask = mask; }
    int Channel() const { return m_channel; }
    int OutputMask() const { return m_mask; }
    int ChannelCount() const { return m_channels; }
    bool PreviewChecked() const;

    // The program's one bar while its window exists (null otherwise).
    static CProgramChannelBar* Current();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_channels = 1;
    int m_channel = 0;
    int m_mask = 1;
};
