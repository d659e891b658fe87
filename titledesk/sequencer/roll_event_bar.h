// The sequencer's event bar: the "Event Editor" page that shows the cells of the
// selected line in its controls, takes edited values back into every selected line,
// and carries the commands that move the selection and change the job's structure.
#pragma once
#include <vector>
#include "job/job_event.h"
#include "job/job_operations.h"
#include "timecode/timecode.h"
#include "views/win32/painted_bars.h"
#include "views/win32/painted_dialog.h"

enum {
    IDD_EVENT_EDITOR = 11076,
    kRollSelectLineMessage = 0x40B,
    kRollFieldCount = 9,
};

class CRollEventBar : public CPaintedDialog, public JobEventBar {
    DECLARE_DYNAMIC(CRollEventBar)
public:
    CRollEventBar();
    ~CRollEventBar() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    // Takes over a page window made from template 11076 (as the main frame's page
    // procedure does) and initialises it once.
    BOOL AttachPage(HWND page);

    // JobEventBar: the bar's flags.
    bool RefreshFlag() override { return m_refresh != 0; }
    bool UpdateFlag() override { return m_update != 0; }
    bool OutsideCommitFlag() override { return m_outsideCommit != 0; }
    bool FindMode() override { return m_find != 0; }
    int CurrentTriggerType() override { return m_triggerType; }
    int32_t CurrentRecordKey() override { return m_recordKey; }
    void SetCurrentRecordKey(int32_t key) override { m_recordKey = key; }
    void SetRefreshFlag(bool on) override { m_refresh = on; }
    void SetUpdateFlag(bool on) override { m_update = on; }
    void SetPartialRepaint(bool on) override { m_partialRepaint = on; }
    bool PartialRepaint() override { return m_partialRepaint != 0; }
    bool FieldRepaint() override { return m_fieldRepaint != 0; }
    void SetFieldRepaint(bool on) override { m_fieldRepaint = on; }
    // The pane's reading of the bar: partial painting held over a paint, the footer's
    // status line, a request that the take line show itself (answered once), and
    // whether a cell's reaction acts on one line only.
    bool HoldsPartialPainting() override { return m_holdPartialPainting != 0; }
    bool StatusOption() override { return m_statusOption != 0; }
    bool TakeShowRequest() override
    {
        const bool asked = m_takeShowRequest != 0;
        m_takeShowRequest = 0;
        return asked;
    }
    bool SingleSelection() override { return m_singleSelection != 0; }
    void SetSingleSelection(bool on) override { m_singleSelection = on; }
    bool PageAttached() override { return m_hWnd != nullptr; }
    int PaletteOffset() override { return m_paletteOffset; }
    bool TemplateRefresh() override { return m_templateRefresh != 0; }
    bool VariantOne() override { return m_variantOne != 0; }
    void ResetPalette(int page, int kind) override;
    void ShowEventType(int page, int kind) override;
    // The type controls for a page line's effect (or its absence); turn moves the
    // kinds without a type page of their own to the other variant band.
    void ShowTypeControlsOf(const CJobAction* line, bool turn);
    // JobEventBar: the controls.
    bool ControlVisible(int id) override;
    bool HasControl(int id) override { return Item(id) != nullptr; }
    void SetControlText(int id, const char* text) override;
    void ControlText(int id, char* text, size_t size) override;
    void EnableControl(int id, bool enable) override;
    void SelectListEntry(int id, const char* text) override;
    bool IsChecked(int id) override;
    void CheckControl(int id, bool on) override;
    void FocusControl(int id) override;
    bool HasFocus(int id) override;
    void SelectAllText(int id) override;
    int ListSelection(int id) override;
    void SetListSelection(int id, int index) override;
    void PositionerMessage(int id, int code, const void* value) override;
    void PositionerFormat(int id, const char* format) override;
    void SetControlRedraw(int id, bool on) override;
    void UpdateControl(int id) override;
    void RedrawControl(int id) override;

    // Editing.
    void SelectLine(int32_t eventId, int32_t lineNumber);
    void ApplyProperty(int propertyId, bool allLines);
    void CommitField(HWND window, int key, bool moveFocus);
    void CommitEdits(CJobAction* line);
    void ApplyLabel() { ApplyIfText(5728, 6); }
    void ApplyWait() { ApplyIfText(5770, 19); }
    void ApplySpeed() { ApplyIfText(5760, 4); }
    void ApplySize() { ApplyIfText(5790, 5); }
    void ApplyTimeField(int fieldId);
    void ApplyOutputChannel();
    void BeginFind();
    void FindLine();
    void OnSpeedField();
    void OnApplySpeedToAll();
    void OnStorageLocation();
    void OnLogoInsertOption();
    void OnLogoInsertFile();
    void OnResetBar();
    void FocusSpeedEdit() { FocusAndSelect(5760); }
    void FocusLabelEdit() { FocusAndSelect(5728); }
    void FocusSizeEdit() { FocusAndSelect(5790); }
    LRESULT OnSelectLineMessage(WPARAM wParam, LPARAM lParam);
    void CycleOutputChannel(int command);
    CJobEvent* NextSelectedEvent(CJobEvent* after) { return JobNextSelectedEvent(after); }

    // Line commands.
    void MoveUp(int count, bool repaint, bool commit, bool update);
    void MoveDown(int count, bool repaint, bool commit, bool update);
    void PrevLine() { MoveUp(1, true, true, true); }
    void NextLine() { MoveDown(1, true, true, true); }
    void CommitAndGoToFirst() { CommitAndGoTo(true); }
    void CommitAndGoToLast() { CommitAndGoTo(false); }
    void OnLineUp();
    void OnLineDown();
    void OnFirstLine();
    void OnLastLine();
    void OnEndOfJob();
    void OnExpandAll();
    void OnCollapseAll();
    void OnCopy();
    void OnCut(CJobEvent* only = nullptr);
    void OnCutCommand() { OnCut(nullptr); }
    void OnPaste();
    void OnDeleteEvent();
    void OnAddLine() { AddOrInsert(true); }
    void OnInsertLine() { AddOrInsert(false); }
    void SplitEventAtSelection(CJobEvent* event);
    void OnSplitSelection();
    void OnJoinWithPrevious();
    void SaveSelection();
    void RestoreSelection();

    // The palette and conversion parts that other commands reach.
    void OnEventTemplate();
    void OnConvertEvent();
    void OnTriggerChanged();
    // Time stamps and the live clock.
    Timecode CurrentStampTime();
    void OnToggleLiveClock();
    void StartLiveClock();
    void StopLiveClock();
    void LiveClockTick();
    void StampTriggerTime() { Stamp(5721); }
    void StampSecondTime() { Stamp(5732); }
    // Set only while a stamp is to move on to the next line.
    static int32_t s_advance;
    // The palette button whose press is being handled (0 otherwise).
    static int32_t s_templateButton;

    // State, in order.
    HWND m_fields[20] = {};
    int32_t m_properties[20] = {};
    int32_t m_committing = 0;
    CRect m_clientRect;
    int32_t m_paletteEnabled = 1;
    int32_t m_templateRefresh = 0;
    int32_t m_outsideCommit = 0;
    int32_t m_pageCommit = 0;
    int32_t m_variantOne = 0;
    int32_t m_clockTimer = -1;
    int32_t m_clockOn = 0;
    int32_t m_paletteOffset = 0;
    int32_t m_partialRepaint = 0;
    int32_t m_moving = 0;
    int32_t m_fieldRepaint = 0;
    int32_t m_holdPartialPainting = 0;
    int32_t m_statusOption = 1;
    int32_t m_takeShowRequest = 0;
    int32_t m_singleSelection = 1;
    int32_t m_update = 1;
    int32_t m_focusCommit = 0;
    int32_t m_refresh = 1;
    int32_t m_interactive = 1;
    int32_t m_triggerType = 0;
    int32_t m_defaultNonKeyedCuts = 0;  // the settings' default for new events
    int32_t m_shownPage = -1;
    int32_t m_shownKind = -1;
    int32_t m_recordKey = -1;
    int32_t m_find = 0;
    CJobAction* m_findLine = nullptr;
    std::vector<int32_t> m_selectionStore;

protected:
    void OnCancel() override {}
    afx_msg void OnCancelCommand2() {}
    afx_msg void OnNothing() {}
    afx_msg void OnStorageCommand() { OnStorageLocation(); }
    afx_msg void OnLogoOptionCommand() { OnLogoInsertOption(); }
    afx_msg void OnTimer(UINT_PTR id);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    HWND Item(int id) const { return m_hWnd ? ::GetDlgItem(m_hWnd, id) : nullptr; }
    void FocusAndSelect(int id);
    void Stamp(int fieldId);
    void ApplyIfText(int editId, int propertyId);
    bool CommitCell(CJobCell* cell, bool speedButton, bool speedChecked);
    CJobAction* FirstSelectedLine() const;
    void RepaintPane(bool update = false);
    void BringIntoView(CJobAction* line);
    void CommitAndGoTo(bool first);
    void AddOrInsert(bool add);
    void SelectRange(CJobAction* a, CJobAction* b, bool exclusive);
};

// The dialog bar that hosts the event editor when it is docked: its commands go to
// the event bar's window; its background is the frame's tiled bitmap.
class CRollEditBar : public CPaintedDialogBar {
    DECLARE_DYNAMIC(CRollEditBar)
public:
    explicit CRollEditBar(CRollEventBar* bar = nullptr) : m_bar(bar) {}
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // A press on the bar's surface drags it with the container bars' variant.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CRollEventBar* m_bar;
};

// The "CG Effect" dialog the conversion asks the page event type with (preset shown):
// the chosen type, -1 on Cancel.
extern int (*g_rollChooseEffectType)(void* owner, int preset);
// 2 while a DVE template is handed to the effects library, 1 for a switcher
// template, else 0.
extern int32_t g_rollEffectEditState;
// 1 while a conversion of more than one line runs: the lines' new images do not
// rebuild the job list strip one by one (the host table reads it).
extern int32_t g_rollStripUpdatesHeld;

// The main frame's event bar (null until made), which the functions below act on.
CRollEventBar* RollEventBar();
void SetRollEventBar(CRollEventBar* bar);
// Output channel cycling for commands 21027-21030 over the selected content lines.
void JobCycleOutputChannel(int command);
