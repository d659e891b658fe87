// Neutral answers of the job model's seams for test fakes: the program implements
// every operation of JobHost, JobEventBar, JobPane and JobListStrip (none has a
// default body), and a test's fake answers only what its case needs.
#pragma once
#include "job/job_host.h"
#include "job/job_operations.h"

// Stands in for the event bar, the list strip, the pane and the program around the job model, so
// that job operations can run without windows. Most members drop their arguments and give a fixed
// answer, and setters here do not change what the matching getters return. The exceptions pass
// control on: the pane hands new lines and events to the job operations, and the host turns
// resource messages into plain ones. The host alone holds state, two public fields that a test can
// set or read.
class NeutralEventBar : public JobEventBar {
public:
    bool HoldsPartialPainting() override { return false; }
    bool StatusOption() override { return true; }
    bool TakeShowRequest() override { return false; }
    bool SingleSelection() override { return true; }
    void SetSingleSelection(bool on) override { (void)on; }
    void RedrawControl(int id) override { (void)id; }
    bool HasControl(int id) override { (void)id; return false; }
    // Leaves an empty string, so a caller can read the text without a control behind it. With size
    // 0 nothing is written, since even the terminator would not fit; with any other size text must
    // point to a buffer.
    void ControlText(int id, char* text, size_t size) override { (void)id; if (size) text[0] = 0; }
    bool IsChecked(int id) override { (void)id; return false; }
    void CheckControl(int id, bool on) override { (void)id; (void)on; }
    void FocusControl(int id) override { (void)id; }
    bool HasFocus(int id) override { (void)id; return false; }
    void SelectAllText(int id) override { (void)id; }
    // Answers -1 because 0 could be taken for the first row. An index given to SetListSelection is
    // not remembered, so the answer stays -1 afterwards.
    int ListSelection(int id) override { (void)id; return -1; }
    void SetListSelection(int id, int index) override { (void)id; (void)index; }
    void PositionerMessage(int id, int code, const void* value) override { (void)id; (void)code; (void)value; }
    void PositionerFormat(int id, const char* format) override { (void)id; (void)format; }
    void SetControlRedraw(int id, bool on) override { (void)id; (void)on; }
    void UpdateControl(int id) override { (void)id; }
    bool PageAttached() override { return false; }
    int PaletteOffset() override { return 0; }
    bool TemplateRefresh() override { return false; }
    bool VariantOne() override { return false; }
    void ResetPalette(int page, int kind) override { (void)page; (void)kind; }
    void ShowEventType(int page, int kind) override { (void)page; (void)kind; }
};

// Holds no pointer to the event it is given, so a test can delete events without detaching them
// from the strip.
class NeutralStrip : public JobListStrip {
public:
    void UpdateItemThumbnail(CJobEvent* event) override { (void)event; }
};

// Draws and scrolls nothing, yet still changes the job: a line or event put in through the pane
// goes to the same job operations that a test can call directly.
class NeutralPane : public JobPane {
public:
    // No painter is ever handed out, so code that draws rows must cope with null here.
    // ReleasePainter has nothing to free for the same reason.
    JobPainter* AcquirePainter() override { return nullptr; }
    void ReleasePainter(JobPainter* painter) override { (void)painter; }
    void PrepareRowContext(JobPainter* painter) override { (void)painter; }
    void EndRowContext(JobPainter* painter) override { (void)painter; }
    int32_t RightColumnOffset() override { return 0; }
    int32_t VisibleRows() const override { return 0; }
    void SetTopRow(int32_t top) override { (void)top; }
    void UpdateScrollBar() override {}
    // Falls back on Repaint, which this class does not override, so a fake that counts repaints
    // there counts the immediate ones too.
    void RepaintNow() override { Repaint(); }
    // Direction, kind and select go through unchanged; the null third argument is fixed here, so a
    // caller of the pane cannot supply one.
    void InsertLine(int direction, int kind, bool select) override { JobAddLineToEvent(direction, kind, nullptr, select); }
    CJobEvent* PutEvent(const char* label, int32_t eventId, int32_t flags) override
    {
        return JobPutEvent(label, eventId, flags);
    }
};

// Plays a program with no main frame, run panel, shot box or stored files. A fake derived from it
// replaces single answers, and the two fields below cover cases that need a changing answer
// without an override.
class NeutralJobHost : public JobHost {
public:
    void SetPageEventType(const void* page, int type) override { (void)page; (void)type; }
    void SwitchMode(int mode, int flag) override { (void)mode; (void)flag; }
    int HostType() override { return 0; }
    int SwitcherType() override { return 0; }
    bool ClickPreviewLoad() override { return false; }
    bool ClickPreviewSetup() override { return false; }
    bool TakeBackState() override { return false; }
    bool StartRequest() override { return false; }
    void ClearStartRequest() override {}
    bool RefreshRequest() override { return false; }
    void ClearRefreshRequest() override {}
    void PostMainCommand(int id) override { (void)id; }
    void EnableToolButton(int id, bool enable) override { (void)id; (void)enable; }
    void CheckToolButton(int id, bool check) override { (void)id; (void)check; }
    void* SequencerHostWindow() override { return nullptr; }
    void SetSequencerHostWindow(void* window) override { (void)window; }
    void* MainWindow() override { return nullptr; }
    void* EventBarWindow() override { return nullptr; }
    void* TabBarWindow() override { return nullptr; }
    // Keeps the window so that SequencerEditorBarExists can answer from it: any non-null value
    // makes the bar exist, and passing null makes it go away again.
    void SetSequencerEditorBar(void* hostWindow) override { sequencerEditorBar = hostWindow; }
    bool SequencerEditorBarExists() override { return sequencerEditorBar != nullptr; }
    void* sequencerEditorBar = nullptr;
    bool RunPanelExists() override { return false; }
    bool RunPanelOpen() override { return false; }
    bool RunPanelTriggerPending() override { return false; }
    void RunPanelFillActionList() override {}
    void RunPanelSetup(CJobAction* line, int mode) override { (void)line; (void)mode; }
    void RunPanelSwitcherTransition(CJobAction* line, int mode) override { (void)line; (void)mode; }
    void RunPanelUpdate() override {}
    void RunPanelPostRunJob() override {}
    bool ShotBoxVisible() override { return false; }
    bool ScrapSpaceLow() override { return scrapSpaceLow; }
    // Read afresh on each ScrapSpaceLow call, so a test can change it between two operations on
    // the same host. It keeps its value until set again, so a test that raises it must lower it
    // before steps that expect enough space.
    bool scrapSpaceLow = false;
    void ShotBoxRefresh() override {}
    int TrackPopupMenuByName(const char* name) override { (void)name; return 0; }
    void FocusModeView() override {}
    void SetActiveView(void* view) override { (void)view; }
    void* ImageMgr() override { return nullptr; }
    intptr_t SendPageEngineCommand(int id, intptr_t argument) override { (void)id; (void)argument; return 0; }
    double PageEventSpeed(const void* page) override { (void)page; return 0.0; }
    // The speed is dropped, so PageEventSpeed still gives 0.0 after a call with, say, 2.5. A test
    // of stored speeds has to override both.
    void SetPageEventSpeed(const void* page, double speed) override { (void)page; (void)speed; }
    const char* PageBackgroundClipName(const void* page) override { (void)page; return nullptr; }
    bool IsAnimationFileName(const char* name) override { (void)name; return false; }
    bool StoreIsInStore(const char* name) override { (void)name; return false; }
    bool StoreIsOnCd(const char* name) override { (void)name; return false; }
    // Fails without writing to out, unlike OnlineFileExistsNamed, which empties its name; the
    // caller must not use out after false.
    bool StoreBaseName(const char* name, char* out, size_t size) override { (void)name; (void)out; (void)size; return false; }
    bool StoreGetRecord(const char* name) override { (void)name; return false; }
    bool StoreQuickCheckIfAvail(const char* name) override { (void)name; return false; }
    bool FileExists(const char* path) override { (void)path; return false; }
    void SetHostLinkPosition(double position, double range) override { (void)position; (void)range; }
    bool ForwardToHost() override { return false; }
    void FlushHostMessages() override {}
    JobTransferItem* TransferItem() override { return nullptr; }
    void RunPanelReload() override {}
    bool MainFrameExists() override { return false; }
    int32_t LibraryRequestCommand(void* record) override { (void)record; return 0; }
    const char* ProductString() override { return ""; }
    bool GroupNewEffectData() override { return false; }
    // Empties the caller's name as well as answering false, so an old name in the buffer cannot
    // pass for a found file. The name may be null; otherwise it needs room for at least one
    // character.
    bool OnlineFileExistsNamed(char* name, CJobAction* line) override { (void)line; if (name) name[0] = 0; return false; }
    void RenameOnlineFilesDir() override {}
    bool OnlineAutoUpdate() override { return false; }
    int32_t OutputFormat() override { return 0; }
    bool StripUpdatesHeld() override { return false; }
    void FreeSharedThumbnail() override {}
    void* BitmapFromGlobalImage(JobBlock image) override { (void)image; return nullptr; }
    void ProgressOpen(int32_t total, const char* status) override { (void)total; (void)status; }
    void ProgressClose() override {}
    bool ChooseFile(char* path, size_t size, const char* settings) override { (void)path; (void)size; (void)settings; return false; }
    // Drops the string number and sends the text on, so a fake that records ShowMessage catches
    // these messages in the same list.
    void ShowResMessage(int stringId, const char* text) override { (void)stringId; ShowMessage(text); }
    void OutputStoreImage(int command, int argument, void* request) override { (void)command; (void)argument; (void)request; }
    void EffectsDialogCommand(bool mainWindow, int command, uintptr_t argument) override { (void)mainWindow; (void)command; (void)argument; }
    intptr_t VideoProcessorCommand(int command, intptr_t a, intptr_t b) override { (void)command; (void)a; (void)b; return 0; }
    void UncheckModeToolButton(int index) override { (void)index; }
    void SetInsertEditLine(CJobAction* line) override { (void)line; }
    // Gives back the speed it was handed, as if the operator had left it alone: 1.5 in, 1.5 out. A
    // fixed 0.0 would look like an edit.
    double EditSpeedDialog(void* owner, double speed) override { (void)owner; return speed; }
    void EventBarReset() override {}
    uint32_t OptionWord() override { return 0; }
    void SetKeepNumbers(bool on) override { (void)on; }
    // Reports 1 for any line, together with an empty name and an exists value of 0. Both outputs
    // are written before the return, so a caller never reads values left from an earlier call.
    int OnlineFileNeedsUpdate(CJobAction* line, char* name, int* exists) override
    {
        (void)line;
        // Either output pointer may be null, and each is tested on its own, so a caller can ask
        // for just one of them.
        if (name)
            name[0] = 0;
        if (exists)
            *exists = 0;
        return 1;
    }
};
