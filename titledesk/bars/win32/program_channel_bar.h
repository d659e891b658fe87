// The program channel bar: the video processor's output channels (one to three) as
// picture panes, the system's current output channel, the Program/Preview switch,
// the single-pane and all-channels layouts, the rendering flags PGM, PRV and FX of
// the settings file, and the drop of digital store images onto a channel.
#pragma once
#include <classlib.h>

#include <stdint.h>

enum : int {
    kChannelProgramPreview = 11000,  // checked: Preview
    kChannelButtonFirst = 11001,     // 11001 + k: output channel k
    kChannelAllLayout = 11005,
    kChannelSingleLayout = 11006,
    kChannelPictureFirst = 11007,    // 11007 + k: channel k's program pane
    kChannelPreviewFirst = 21039,    // 21039 + k: its preview pane
    kChannelFlagPgm = 11103,
    kChannelFlagPrv = 11104,
    kChannelFlagFx = 11106,
    kChannelClear = 11113,
};

class CProgramChannelBar;

// What the bar asks of the main frame and the components around it; the frame fills
// these in (null: that step is left out).
struct ChannelBarLinks {
    // The dock-drag loop without the border shift, re-docking the mode bar and
    // repainting; false when the press is not a drag.
    bool (*dockDrag)(CProgramChannelBar* bar, CPoint point) = nullptr;
    // After a layout change of the docked bar: the current mode's container bar, when
    // docked, re-docked beside it.
    void (*redockModeBar)(CProgramChannelBar* bar) = nullptr;
    // The height of the CG bar's window, 0 when it has none.
    int (*cgBarHeight)() = nullptr;
    // The job list strip's first item window.
    HWND (*stripFirstItem)() = nullptr;
    // The shot box bar's window while it is in use.
    HWND (*shotBoxWindow)() = nullptr;
    // A page is current for take.
    bool (*takePageCurrent)() = nullptr;
    void (*startEffects)() = nullptr;
    // The settings-changed command 894 to the page engine and the DVE component.
    void (*tellSettingsChanged)() = nullptr;
    // The video processor's entry (1, 14, mask).
    intptr_t (*videoProcessor)(int command, int parameter, intptr_t argument) = nullptr;
    // The job list strip's store image output (kind 24 program, 0 preview).
    void (*outputStoreImage)(int kind, const void* record) = nullptr;
};
ChannelBarLinks& ChannelBarLinksNow();
// Fills the links from the main frame and registers the frame's maker of bar 11051.
void InstallChannelBarLinks();

class CProgramChannelBar : public CDialogBar {
public:
    CProgramChannelBar();
    ~CProgramChannelBar() override;
    // The main frame's bar from template 11069.
    BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id);
    // A bar without the template (a plain child of parent at rect, its controls
    // made here) for hosts that carry no template 11069.
    BOOL Create(CWnd* parent, const RECT& rect, int channels);

    // The set-up: panes, radio buttons, the rendering boxes from the settings file.
    virtual BOOL OnInitDialog();
    BOOL ReloadSettings() { return OnInitDialog(); }
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;

    void ShowAllChannels();
    void ShowSingleChannel();
    void UseChannelLayout() { ShowAllChannels(); }
    void UseCompactLayout() { ShowSingleChannel(); }
    void OnProgramPreviewToggle();
    // Radio button id 11001 to 11003: the current channel, its radio checked (here
    // and on the shot box), its pane shown in the single-pane layout.
    void UpdateChannelButtons(int id);
    // Pane id 11007 to 11009: the current channel, and the take of the current page.
    void SelectChannel(int id);
    // "CLR": the channel's mask to the video processor.
    void ApplyChannel();
    // Box id 11103, 11104 or 11106.
    void ToggleRenderingFlag(int id);
    // PROGRAM_STRIP_NOTIFY as it arrives: a record is read only when the notice was
    // sent from this thread.
    LRESULT OnProgramStripNotify(WPARAM code, LPARAM record);
    // The commands the main frame's command switch routes to the bar; false for
    // another id.
    bool OnRoutedCommand(UINT id);

    // The main frame's output channel setting as a mask (several channels at once).
    void SetOutputMask(int mask) { m_mask = mask; }
    int Channel() const { return m_channel; }
    int OutputMask() const { return m_mask; }
    int ChannelCount() const;
    bool PreviewChecked() const;
    bool AllChannels() const { return m_bAllChannels != 0; }

    // Per channel, the items last put to program and to preview.
    int32_t m_programItem[3] = {};
    int32_t m_previewItem[3] = {};

    // The program's one bar while its window exists (null otherwise).
    static CProgramChannelBar* Current();
    // The last channel index a strip notice pointed at (-1 until one did).
    static int NotedStripChannel();
    static void ResetForTest();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int findChannelWindow(HWND window) const;
    int findChannelAt(POINT screen) const;
    void placePanes(int from);
    void drop(const void* storeRecord);
    HWND item(int id) const { return m_hWnd ? ::GetDlgItem(m_hWnd, id) : nullptr; }

    int m_channels = 1;
    bool m_fromTemplate = false;
    int32_t m_bAllChannels = 0;
    int m_channel = 0;
    int m_mask = 1;
};
