// The program's JobHost: the job model's one way into the running program. It reads
// the program-wide state, the job database of the open job file, the scrap book, the
// store and the settings, shows the program's boxes and its progress window, and
// reaches the main frame through the class library's frame and the few entries the
// frame's installer fills in (the frame's library is linked after this one).
#pragma once
#include <windows.h>

#include <string>

#include "job/job_host.h"

// The frame's parts the host reaches, filled by the frame's installer. Every entry
// is set in the program (FrameEntriesMissing names any that is not).
struct ProgramFrameEntries {
    intptr_t (*engineCommand)(int id, intptr_t argument) = nullptr;  // WM_COMMAND to the page engine window
    bool (*runPanelRunning)() = nullptr;                             // the run panel runs a job
    // The page engine's page queries (null page: the engine's current page).
    int (*pageEventType)(const void* page) = nullptr;
    // A line's page (through the line), else a page record, else the current page.
    void (*setPageEventType)(CJobAction* line, const void* page, int type) = nullptr;
    double (*pageEventSpeed)(const void* page) = nullptr;
    void (*setPageEventSpeed)(const void* page, double speed) = nullptr;
    const char* (*pageBackgroundClipName)(const void* page) = nullptr;
    int32_t (*editSpeedDialog)(void* owner) = nullptr;  // the frames chosen, -1 without a page
    // The main frame.
    int32_t (*libraryRequest)(void* record) = nullptr;  // its command 995
    void (*effectsDialogCommand)(bool mainWindow, int command, uintptr_t argument) = nullptr;
    void (*focusModeView)() = nullptr;
    void (*eventBarReset)() = nullptr;
    void* (*tabBarWindow)() = nullptr;  // the sequencer's tab container window
    // The editor-bar table's sequencer entry: made for a host window, or removed (null).
    void (*setSequencerEditorBar)(HWND hostWindow) = nullptr;
    bool (*sequencerEditorBarExists)() = nullptr;
    bool (*onlineDialogRunning)() = nullptr;
    bool (*onlineAutoUpdate)() = nullptr;
    HWND (*shotBoxWindow)() = nullptr;  // the shot-box bar's window, null while it has none
};

class ProgramJobHost : public JobHost {
public:
    ProgramFrameEntries frame;
    // The names of the entries the installer left unset ("" when none).
    std::string FrameEntriesMissing() const;

    // Program state.
    CJobEvent* FirstEvent() override;
    void SetFirstEvent(CJobEvent* head) override;
    int AppMode() override;
    bool KeepNumbers() override { return m_keepNumbers; }
    void SetKeepNumbers(bool on) override { m_keepNumbers = on; }
    bool MessagesSuppressed() override;
    int OutputChannelCount() override;
    int DefaultTriggerType() override;
    int VariantOnePreference() override { return 0; }
    int VideoProcessorVersion() override;
    bool EventEditorPageFlag() override { return m_eventEditorReady; }
    bool RunPanelRunning() override { return frame.runPanelRunning && frame.runPanelRunning(); }
    JobEventBar* EventBar() override;
    int HostType() override;
    uint32_t OptionWord() override;
    const char* ProductString() override;
    bool GroupNewEffectData() override;
    int32_t OutputFormat() override;
    bool OnlineFilesFlag() override;

    // The job database.
    bool RecordsOpen() override;
    JobBlock ReadRecord(int32_t key) override;
    bool ReadInto(int32_t key, void* buffer, int32_t size) override;
    int32_t ReadRecordInto(int32_t key, void* buffer, int32_t capacity) override;
    bool WriteRecord(int32_t key, const void* data, int32_t size) override;
    bool DeleteRecord(int32_t key) override;
    bool BackupOpen() override;
    JobBlock ReadBackupRecord(int32_t key) override;
    bool CopyFromBackup(int32_t key) override;
    bool SaveInProgress() override;
    bool WriteEverything() override;
    bool RewriteChanged() override;
    bool JobLoading() override;
    bool ReadingRecords() override;
    int32_t NextImageNumber() override;
    void WriteImageCounter(int32_t number) override;
    void* ImageMgr() override;
    bool JobIsUntitled() override;
    void AddCutFile(int32_t eventId) override;
    bool OnlineRunWindowRunning() override;
    // The main frame's on-line toggle request (g_bOnlineToggleRequest).
    bool StartRequest() override;
    void ClearStartRequest() override;
    bool OnlineFileExists(CJobAction* line) override;
    int OnlineFileNeedsUpdate(CJobAction* line, char* name, int* exists) override;
    bool OnlineFileExistsNamed(char* name, CJobAction* line) override;
    void RenameOnlineFilesDir() override;

    // Memory, pictures and the clock.
    JobBlock BlockAlloc(size_t size) override;
    void* BlockLock(JobBlock block) override;
    void BlockUnlock(JobBlock block) override;
    size_t BlockSize(JobBlock block) override;
    void BlockFree(JobBlock block) override;
    bool ConvertDibTo(JobBlock* block, int32_t key) override;
    void* LoadBitmapResource(const char* name) override;
    void DeleteGdiObject(void* handle) override;
    void* BitmapFromGlobalImage(JobBlock image) override;
    uint32_t Now() override;

    // The scrap book's temporary items.
    bool ScrapHasTmp(const char* name) override;
    JobBlock ScrapTakeTmpImage(const char* name, int which) override;
    void ScrapBuildTmpName(char* name, int type, uint32_t value) override;
    bool ScrapSpaceLow() override;

    // The store and files.
    bool StoreIsInStore(const char* name) override;
    JobTransferItem* TransferItem() override;
    bool StoreIsOnCd(const char* name) override;
    bool StoreBaseName(const char* name, char* out, size_t size) override;
    bool StoreGetRecord(const char* name) override;
    bool StoreQuickCheckIfAvail(const char* name) override;
    bool FileExists(const char* path) override;
    bool IsAnimationFileName(const char* name) override;

    // The main frame and its parts.
    JobListStrip* Strip() override;
    JobPane* Pane() override { return m_pane; }
    void SetPane(JobPane* pane) override { m_pane = pane; }
    void EnableMenuItem(int id, bool enable) override;
    void SetControlOn(int id, bool on) override;
    void EnableToolButton(int id, bool enable) override;
    void CheckToolButton(int id, bool check) override;
    void SendMainCommand(int id) override;
    void PostMainCommand(int id) override;
    void* MainWindow() override;
    bool MainFrameExists() override;
    void SwitchMode(int mode, int flag) override;
    void SetWaitCursor(bool wait) override;
    bool RunPanelExists() override;
    void RunPanelReload() override;
    intptr_t SendPageEngineCommand(int id, intptr_t argument) override;
    intptr_t VideoProcessorCommand(int command, intptr_t a, intptr_t b) override;

    // Boxes and the progress window.
    void ShowMessage(const char* text) override;
    void ShowResMessage(int stringId, const char* text) override;
    // Opens the program's progress window (template "PACIFY") with the status in its
    // line 212 and the bar at 1 of total; a second open only restarts the count.
    void ProgressOpen(int32_t total, const char* status) override;
    void ProgressStep() override;
    void ProgressClose() override;

    // The sequencer's program state and preferences.
    bool OnlineManagerRunning() override;
    int SwitcherType() override;
    bool ClickPreviewLoad() override;
    bool ClickPreviewSetup() override;
    bool TakeBackState() override;
    bool RefreshRequest() override { return m_refreshRequest; }
    void ClearRefreshRequest() override { m_refreshRequest = false; }
    // The frame asks the sequencer pane for a refresh once it exists.
    void RequestRefresh() { m_refreshRequest = true; }
    bool OnlineAutoUpdate() override;
    bool StripUpdatesHeld() override;
    void FreeSharedThumbnail() override;
    int32_t LibraryRequestCommand(void* record) override;
    // The host link's position record, its forward-to-host flag and its flush.
    void SetHostLinkPosition(double position, double range) override;
    bool ForwardToHost() override { return m_forwardToHost; }
    void FlushHostMessages() override;
    double HostLinkPosition() const { return m_hostPosition; }
    double HostLinkRange() const { return m_hostRange; }

    // The page engine's page queries.
    int PageEventType(const void* page) override;
    void SetPageEventType(const void* page, int type) override;
    double PageEventSpeed(const void* page) override;
    void SetPageEventSpeed(const void* page, double speed) override;
    const char* PageBackgroundClipName(const void* page) override;
    double EditSpeedDialog(void* owner, double speed) override;

    // The cells' editing.
    bool ChooseFile(char* path, size_t size, const char* settings) override;
    void OutputStoreImage(int command, int argument, void* request) override;
    void EffectsDialogCommand(bool mainWindow, int command, uintptr_t argument) override;
    void UncheckModeToolButton(int index) override;
    void SetInsertEditLine(CJobAction* line) override;

    // The sequencer's windows and the run panel.
    void* EventBarWindow() override;
    void* TabBarWindow() override;
    void SetSequencerEditorBar(void* hostWindow) override;
    bool SequencerEditorBarExists() override;
    void FocusModeView() override;
    void SetActiveView(void* view) override;
    void EventBarReset() override;
    bool RunPanelOpen() override;
    bool RunPanelTriggerPending() override;
    void RunPanelFillActionList() override;
    void RunPanelSetup(CJobAction* line, int mode) override;
    void RunPanelSwitcherTransition(CJobAction* line, int mode) override;
    void RunPanelUpdate() override;
    void RunPanelPostRunJob() override;
    bool ShotBoxVisible() override;
    void ShotBoxRefresh() override;
    int TrackPopupMenuByName(const char* name) override;

    // Set by the event editor page once the event bar took its window.
    void SetEventEditorReady(bool ready) { m_eventEditorReady = ready; }

    // The sequencer host window the sequencer's view makes on its first opening.
    void* SequencerHostWindow() override { return m_sequencerHost; }
    void SetSequencerHostWindow(void* window) override { m_sequencerHost = window; }

private:
    bool m_keepNumbers = false;
    bool m_eventEditorReady = false;
    JobPane* m_pane = nullptr;
    bool m_ownsProgress = false;  // the open progress window is this host's
    void* m_sequencerHost = nullptr;
    bool m_refreshRequest = false;
    bool m_forwardToHost = false;
    double m_hostPosition = 0, m_hostRange = 0;
};

// The program's one host.
ProgramJobHost& TheProgramJobHost();

// The scrap book's pending item as the frame keeps it (set by the frame's scrap-book
// notices); null until the frame is in the program.
extern JobTransferItem* (*g_pfnScrapbookTransferItem)();
