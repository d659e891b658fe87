// The time-code edit control over an edit window, the "TimeCode Offset" dialog that
// edits the job's offset and direction with it, and the "CG Effect" type dialog.
#pragma once
#include <classlib.h>

#include "timecode/timecode_edit.h"
#include "views/win32/painted_dialog.h"

class CTimecodeEdit : public CEdit, private TimecodeEditWindow {
public:
    explicit CTimecodeEdit(int32_t frameRate);
    ~CTimecodeEdit() override;

    void SetTime(int32_t h, int32_t m, int32_t s, int32_t f) { core.SetTime(h, m, s, f); }
    void GetTime(int32_t& h, int32_t& m, int32_t& s, int32_t& f) { core.GetTime(h, m, s, f); }
    void Commit() { core.Commit(); }
    void SetOverwriteEntry() { core.SetOverwriteEntry(); }
    void SetRightEntryOnce() { core.SetRightEntryOnce(); }
    void SetAutoRightEntry() { core.SetAutoRightEntry(); }
    bool IsOverwriteEntry() const { return core.IsOverwriteEntry(); }
    bool IsRightEntry() const { return core.IsRightEntry(); }
    bool IsAutoRightEntry() const { return core.IsAutoRightEntry(); }
    void ToggleRightEntry() { core.ToggleRightEntry(); }
    void TrackCaret() { core.TrackCaret(); }
    int NearestSelectionEnd() { return core.NearestSelectionEnd(); }

    TimecodeEditCore core;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;

private:
    void GetText(char* out12) override;
    void SetText(const char* text) override;
    void GetSel(int& start, int& end) override;
    void SetSel(int start, int end) override;
    int CaretChar() override;
    void ScrollCaret() override;
    void Default() override;
    void Beep() override;

    // The message being handled, for Default.
    UINT m_msg = 0;
    WPARAM m_wParam = 0;
    LPARAM m_lParam = 0;
    LRESULT m_result = 0;
};

class CTimecodeOffsetDlg : public CPaintedDialog {
public:
    explicit CTimecodeOffsetDlg(CWnd* parent);
    ~CTimecodeOffsetDlg() override;
    BOOL OnInitDialog() override;
    // Stores the offset shown and the direction (with OK and Cancel alike).
    BOOL DestroyWindow() override;

    CTimecodeEdit* edit = nullptr;
};

class CEffectTypeDlg : public CPaintedDialog {
public:
    explicit CEffectTypeDlg(CWnd* parent);
    BOOL OnInitDialog() override;

    int32_t type = 0;
    int32_t chosen = 0;

protected:
    void OnOK() override;
};
