// The run panel's behaviour: its list of the job's lines, the entries that pick a
// line by job number or label, the take buttons, the key handlers and the input poll
// of runs. The dialog around it (win32) fills in the control operations; tests fake
// them.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "playout/playout.h"

enum {
    kRunNumberEntry = 5400, kRunLabelEntry = 5401, kRunPreview = 5402, kRunTake = 5403, kRunFocusTarget = 5404,
    kRunStop = 5405, kRunList = 5407, kRunFreeRam = 5408, kRunNumberButton = 5415, kRunLabelButton = 5416,
    kRunJobButton = 5414, kRunTakeAdvance = 5417, kRunCycle = 5420, kRunLiveUpdate = 5433, kRunLivePlaylist = 5441,
};
// The keys the panel's handlers know (virtual-key codes).
enum {
    kKeyEnter = 0x0D, kKeyEscape = 0x1B, kKeySpace = 0x20, kKeyEnd = 0x23, kKeyHome = 0x24, kKeyUp = 0x26,
    kKeyDown = 0x28, kKeyPadPlus = 0x6B,
};

// The label column of a list item: after the first 5 characters and any blanks, cut
// at the last tab; empty when nothing follows.
std::string ListItemLabel(const char* item);
// Replaces every blank of text by c.
void BlanksToChar(char* text, char c);
void BlanksToChar(std::string* text, char c);
// A list item: the job number, three blanks, the label, a tab and the short name.
std::string RunPanelItemText(CJobAction* line);
// The n-th line (0-based) of the job in flat order, headers included, and its
// event's id (0 when none).
CJobAction* JobActionAtListIndex(int32_t index, int32_t* eventId);
// The key of an item or entry text the number search compares: its first 5
// characters (4 when the fifth is not a digit) with up to 4 leading zeros skipped.
std::string NumberSearchKey(const char* text, bool entry);
// Whether an event's lines are taken together: it shows as one row (collapsed).
bool JobEventGrouped(const CJobEvent* event);

// One pending user input of a run, as the poll takes it from the queue.
struct PanelPress {
    int control;  // the control under a left-button press (0 none)
};

class RunPanel : public CJobRunPanel {
public:
    RunPanel();
    ~RunPanel() override;

    // ---- the controls (the dialog's; faked by tests)
    virtual int ListCount() = 0;
    virtual std::string ListText(int index) = 0;
    virtual int ListSelection() = 0;  // -1: none
    virtual void ListSetSelection(int index) = 0;
    virtual void ListClear() = 0;
    virtual void ListAdd(const char* text) = 0;
    // The list's redrawing switched off and on again (on: the list is redrawn).
    virtual void ListRedraw(bool on) = 0;
    // Scrolls so that a row beyond the visible ones stands in the middle.
    virtual void ListCenter(int index) = 0;
    virtual std::string ControlText(int id) = 0;
    virtual void SetControlText(int id, const char* text) = 0;
    virtual void EnableControl(int id, bool enable) = 0;
    virtual bool HasFocus(int id) = 0;
    // Focuses a control; entries get their whole text selected.
    virtual void FocusControl(int id) = 0;
    virtual bool IsChecked(int id) = 0;
    virtual bool ShiftHeld() = 0;
    virtual bool CtrlHeld() = 0;
    // The digital store's wildcard comparison and its threads.
    virtual bool KeyCompare(const char* a, const char* b) = 0;
    virtual void SuspendStoreThreads() = 0;
    virtual void ResumeStoreThreads() = 0;
    virtual void ArrowCursor() = 0;
    // Re-enables button 9 of the main frame's toolbar.
    virtual void EnableToolbarStop() = 0;
    // Ctrl+Take: the image file dialog and command 892 with the image.
    virtual void TakeImageFile() = 0;
    virtual uint64_t FreePhysicalMemory() = 0;
    // The run's input queue: a left-button press (removed), a pending command
    // (peeked; removed only on request) and a key press (removed).
    virtual bool TakePress(PanelPress* press) = 0;
    virtual bool PeekCommand(int* id) = 0;
    virtual void RemoveCommand() = 0;
    virtual bool TakeKey(int* key) = 0;
    // Sends the Stop button a left-button press at (4, 4).
    virtual void PressStopButton() = 0;

    // ---- the panel
    void FillList();
    void Reload();
    // The list refilled from the current job, its selection on the selected line.
    void FillActionList();
    void EnableControls();
    void EnableEntry(int force);
    void SelectCurrentLine();
    void OnListSelection();
    void OnCheckBoxes();
    void SetEntryMode(int mode);

    void OnRunJob();
    void OnTake();
    void OnTakeAndAdvance();
    void OnPreview();
    void OnEnter();
    void OnCancel();
    void AbortRun();
    // Selection change, label kill focus (take false) and double click (take true).
    void FillEntriesFromList(bool take);
    void SearchByLabel();
    void SearchByNumber();
    // "+" and "-" typed into an entry.
    void OnEntryUpdate(int id);
    // Key handlers: true when the key goes on to the control.
    bool OnListKey(int key);
    bool OnEntryKeyDown(int id, int key);
    bool OnEntryKeyUp(int id, int key);

    // CJobRunPanel
    int PollInput() override;
    void OnTimer(int id) override;
    void SelectListLine(CJobAction* line) override;
    void TrackListSelection() override { OnListSelection(); }
    void SelectSecondItem() override;

    int initGuard = 0;
    CJobAction* lastTracked = nullptr;
    int entryMode = 0;

protected:
    // Brings a line into the job list strip and the sequencer pane.
    virtual void ShowLineInJob(CJobAction* line, bool higher);
    CJobAction* SelectedLine();
    void SelectIndex(int index);
    void ShowFreeMemory();
    bool IgnoredDuringGpiRun() const;
    void StopKey(bool sendStop);
    int PollOnce();
};
