// The run panel's dialog (template 11048): the panel's behaviour over the dialog's
// controls, the list and both entries subclassed for their keys, and the run's input
// poll over the thread's message queue.
#pragma once
#include <windows.h>

#include "classlib.h"
#include "playout/run_panel.h"

class CJobRunPanelDlg : public CDialog, public RunPanel {
public:
    CJobRunPanelDlg();
    ~CJobRunPanelDlg() override;

    BOOL OnInitDialog() override;
    // Esc: the video processor's stop request; the panel stays open.
    void OnCancel() override;
    void OnOK() override {}
    // The first free timer id from 3 to 15 (-1: none).
    void StartTimer();
    void OnTimer(UINT_PTR id);

    // RunPanel's controls.
    int ListCount() override;
    std::string ListText(int index) override;
    int ListSelection() override;
    void ListSetSelection(int index) override;
    void ListClear() override;
    void ListAdd(const char* text) override;
    void ListCenter(int index) override;
    void ListRedraw(bool on) override;
    std::string ControlText(int id) override;
    void SetControlText(int id, const char* text) override;
    void SetStatus(const char* text) override { SetControlText(kPanelStatus, text); }
    void SetField(int id, const char* text) override { SetControlText(id, text); }
    void EnableControl(int id, bool enable) override;
    bool HasFocus(int id) override;
    void FocusControl(int id) override;
    bool IsChecked(int id) override;
    bool ShiftHeld() override;
    bool CtrlHeld() override;
    bool KeyCompare(const char* a, const char* b) override;
    // Ctrl+Take: the chosen image file at the output size to the page engine (892).
    void TakeImageFile() override;
    // The output size of the display settings (set by the program).
    int outputWidth = 720, outputHeight = 486;
    void SuspendStoreThreads() override;
    void ResumeStoreThreads() override;
    void ArrowCursor() override;
    enum { kToolbarStopIndex = 9 };
    void EnableToolbarStop() override;
    uint64_t FreePhysicalMemory() override;
    bool TakePress(PanelPress* press) override;
    bool PeekCommand(int* id) override;
    void RemoveCommand() override;
    bool TakeKey(int* key) override;
    void PressStopButton() override;

    // The window procedure of the subclassed list and entries.
    static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Subclass(int id);
    DECLARE_MESSAGE_MAP()
};

// The first top-level window whose title begins with the prefix, case ignored;
// windows without a title are passed over. No prefix: none.
HWND FindWindowByTitlePrefix(const char* prefix);
