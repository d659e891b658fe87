// Saving and opening the job file. A save writes the whole job into a new file
// beside the job file (the job path plus ".TMP"), copies the previous version over
// the backup and only then moves the new file over the job file, so an interrupted
// or failed save always leaves the previous version whole. An open checks the file
// and, when it is damaged, sets it aside and takes a checked copy of the backup.
// The main frame's members are thin calls into these; what they show and ask goes
// through JobFileUi, which the frame fills and tests script.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "job/job_host.h"

// Program-wide state of the job file operations.
struct JobFileState {
    int32_t sourceHandle = -1;     // the previous version, open while a save copies from it
    bool saving = false;           // lines and cells write their records
    bool writeAll = false;         // every line and cell counts as changed
    bool secondPass = false;       // only what changed since the first pass is written
    bool reading = false;          // lines and cells read their records
    bool loading = false;          // a load runs
    bool jobIsNew = false;         // the job file did not exist when it was opened
    bool untitled = false;         // the job path is the untitled work file
    bool quietLoad = false;        // reload without space and integrity checks, prompts or recent entry
    bool convertLayouts = false;   // the job is marked for the template update
    char jobDir[260] = {};         // the job path's folder
    char automationName[260] = {}; // a name the automation object set for the next open or Save As
    int promptMode = 0;            // the automation's: 0 ask, 1 Yes to every save question, 2 no question
    bool shutdown = false;         // Windows shuts down or the user logs off
    bool savingFromPrompt = false; // the save question's save runs
    bool firstNew = true;          // no new job made yet in this run
    bool firstOpen = true;         // the program's first job not yet opened
    bool onlineMode = false;       // the job's on-line files are rendered and played
    bool saveAsConfirmed = false;  // the last Save As took a name from its dialog or the host took the title
    bool noSpaceCheck = false;     // a new job's load goes on whatever the space
    char titleDir[260] = {};       // the title import/export folder; empty: the job directory
    char animationDir[260] = {};   // the animation folder; empty: the job directory
    char animationImport[260] = {};// the animation the page load takes while the flag is set
    bool animationImportOn = false;
    std::vector<int32_t> cutFiles; // job numbers whose on-line files go at the next save
};
JobFileState& JobFiles();

// What the operations show and ask. Only what a program without a frame really does
// has a body here: the toolkit's box, the recent jobs, the file dialogs, the job
// model's own change marks, playback buffers and on-line files, and the sharing test.
// Every member that reaches the frame, its views or the page engine is the frame's
// (tests script it through a test-only base).
class JobFileUi {
public:
    virtual ~JobFileUi() {}
    // A message box (the toolkit's, product caption); the button pressed.
    virtual int Box(const char* text, uint32_t style);
    // The progress window: opened at 0 of total with a status line, status changes,
    // closed (closing a closed one does nothing).
    virtual void ProgressOpen(int32_t total, const char* status) = 0;
    virtual void ProgressStatus(const char* status) = 0;
    virtual void ProgressClose() = 0;
    virtual void SetWaitCursor(bool wait) = 0;
    // Stores the edit in progress into the job (page engine command 999 with force).
    virtual void StoreEdit(int force) = 0;
    // The path enters the recent jobs (JobAddRecentJob).
    virtual void AddRecentJob(const char* path);
    // The on-line save dialog of host types 2, 3 and 20 (the on-line run's).
    virtual void SaveOnlineFiles() = 0;
    virtual void ClearChangeMarks();
    virtual void SetFrameTitle() = 0;
    // The job, title and animation folders (JobFiles()) written to the settings file.
    virtual void WriteDirectories() = 0;
    // The sequencer's positions reset before a load; the views brought up to date after.
    virtual void ResetViews() = 0;
    virtual void UpdateViews() = 0;
    // The editor is given the loaded job's page (CG mode), or the event bar and the
    // pane show the loaded job (sequencer mode).
    virtual void ShowLoadedPage() = 0;
    virtual void RunPanelReload() = 0;
    virtual intptr_t PageEngineCommand(int id, intptr_t argument) = 0;
    virtual void MainCommand(int id, intptr_t argument) = 0;
    // The page engine's layout version test (true: an old-style layout).
    virtual bool IsOldLayout(const void* page) = 0;
    // Save As: the path chosen in the job file dialog (false: cancelled).
    // (The job file dialog in save mode.)
    virtual bool AskSaveAsPath(char* path, size_t size);
    // The title goes to the host (Save As and Save of the plug-in host types); true
    // when the host took it.
    virtual bool HandTitleToHost() = 0;
    // The job's on-line output files removed (their question asked).
    virtual void RemoveOnlineOutputFiles() { JobRemoveOnlineFilesAsked(); }
    static void JobRemoveOnlineFilesAsked();
    virtual void ScrapBookSaved() = 0;
    // The job's change state is "on-line files changed".
    virtual bool OnlineFilesChanged() = 0;
    // Another process holds the file open.
    virtual bool FileOpenElsewhere(const char* path);

    // The job file commands' use of the frame.
    virtual int AppMode() = 0;                  // 0 CG, 1 sequencer, 2 FX
    virtual void SwitchMode(int mode, int flag) = 0;
    // The job's locked playback buffers released (on-line mode off).
    virtual void ReleasePlaybackBuffers();
    // The main toolbar's button at index shown released; a message to the client window.
    virtual void ReleaseToolButton(int index) = 0;
    virtual void ClientMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // The editing host's background copy and received file names freed (a new job).
    virtual void FreeHostCopies() = 0;
    // The job file dialog in open, save or delete mode: true with the chosen path.
    // (PromptJobFileName.)
    virtual bool AskJobFileName(int mode, char* path, size_t size);
    // The recent-jobs menus are filled again from the settings.
    virtual void RecentJobsChanged() = 0;
    // The frame redrawn, its pending messages dispatched, the mode's view focused.
    virtual void Redraw() = 0;
    virtual void DispatchPending() = 0;
    virtual void FocusModeView() = 0;

    // The imports' use of the frame.
    // The current take line (CurrentTakePage unless replaced).
    virtual CJobAction* TakeLine();
    // The class library's open dialog of animations: true with the path.
    virtual bool AskAnimationFile(char* path, size_t size) = 0;
    // The toolkit's open dialog of title files (cgr: ".CGR", else ".QCG"; multiple
    // selection allowed): true with its result buffer as it stands.
    virtual bool AskTitleFiles(bool cgr, bool multiple, char* buffer, size_t size) = 0;
    // The title file read into the job (the frame's ImportQcgFile or ImportCgrFile).
    virtual void ImportTitleFile(bool cgr, const char* path) = 0;
    // A new line after the current one, which becomes current (between the files of
    // a multiple selection).
    virtual void InsertLineAfterCurrent() = 0;
    // The page's event length (the page engine's, as a double) and the video format
    // of the line's page (null: the current page).
    virtual void SetPageEventLength(void* page, double frames) = 0;
    virtual void SetVideoFormat(CJobAction* line, int eventType) = 0;
    // The line redrawn in the sequencer when it is shown in sequencer mode.
    virtual void RedrawLine(CJobAction* line) = 0;
};

// The job, title and animation folders of JobFiles() written to [Preferences] of the
// settings file ("LayoutDirectory", "QCGDirectory", "AnimationDirrectory").
void JobSaveDirectories();

// The job file dialog's modes.
enum { kJobDialogOpen = 0, kJobDialogSave = 1, kJobDialogDelete = 2 };

// The job database's records for the job model's host: the open job file, and the
// previous version while a save copies from it.
bool JobFileRecordsOpen();
JobBlock JobFileReadRecord(int32_t key);
bool JobFileReadInto(int32_t key, void* buffer, int32_t size);
// At most capacity bytes of the record; its size, 0 when absent, damaged or empty.
int32_t JobFileReadRecordInto(int32_t key, void* buffer, int32_t capacity);
bool JobFileWriteRecord(int32_t key, const void* data, int32_t size);
bool JobFileDeleteRecord(int32_t key);
bool JobFileSourceOpen();
JobBlock JobFileReadSourceRecord(int32_t key);
bool JobFileCopyFromSource(int32_t key);

// The cut list: job numbers of removed events, whose on-line files the next save deletes.
void JobAddCutFile(int32_t number);
void JobRemoveCutFiles();

// Results of the save operations.
enum JobSaveResult {
    kJobSaveFailed = -1,     // shown; the job file and its backup are as they were
    kJobSaveNothing = 0,     // not for this host type, refused or cancelled
    kJobSaved = 1,
};
// The Save command: the job rewritten under its path, the previous version kept as
// the backup. The job path is JobPaths().jobPath.
int JobSaveFile(JobFileUi& ui);
// Save As: the job written under a path chosen by the operator (or the automation
// name), read back from the new file.
int JobSaveAs(JobFileUi& ui);

// Opens the path as the job (path in capitals afterwards, 260 bytes): 1 when the job
// was read; 0 when no file could be opened, the disk is too full (nothing changed)
// or a damaged file could not be set aside.
int JobLoadDatabase(JobFileUi& ui, char* path, bool newJob);
// The Open command's body: a job asked for in the job file dialog, or the name given
// (haveName) or set by the automation, becomes the job; when it cannot be read the
// previous job path and its database come back after "Error opening file!".
void JobOpenJobFile(JobFileUi& ui, bool haveName, const char* name);
// Reads every event of the open job database into a new job.
void JobReadRecords(JobFileUi& ui);
// The job path for a job another program names (null: the first recent job, else
// the untitled job in the current folder), the on-line base prepared.
void JobOpenCommandLine(const char* path, const char* firstRecent);
// The same with the first recent job of the settings file.
void OpenCommandLineJob(const char* path);

// Copies the on-line picture of the current line beside the job file (OemFlags bit 3).
void JobCopyOnlinePicture();

// The job database's main-frame owner for boxes and datakeep.
void* JobFileOwner();

// ---------------------------------------------------------------- job file commands

// The on-line mode switched off: the playback buffers released and, for the host
// types that show it (New: all but 2, 3 and 20; Save As: all but 2 and 3), the
// toolbar button and the client window's layout refresh.
void JobOnlineModeOff(JobFileUi& ui, bool saveAsForm);
// New: the untitled work file in the program's folder becomes the job; false when
// the question about the changed job was cancelled (the job stays).
bool JobFileNew(JobFileUi& ui);
// Save by host type.
void JobFileSaveCommand(JobFileUi& ui);
// The question whether the changed job is saved: 0 when the operator cancelled.
int JobQuerySave(JobFileUi& ui, int force, int closing);
// Delete: a job file chosen in the dialog's delete mode, with its backup and on-line files.
void JobFileDelete(JobFileUi& ui);
// Windows shuts down or the user logs off.
void JobEndSession(JobFileUi& ui, bool ending);
// The recent jobs of the settings file ([Job List] "program1" to "program5"), newest first.
std::vector<std::string> JobReadRecentJobs(int hostType);
// The value of "program1" (empty when none), 128 bytes.
void ReadFirstRecentJob(char* buffer, size_t size);
// Puts the path at the top of the recent jobs and writes the list.
void JobAddRecentJob(JobFileUi& ui, const char* path);
// Opens recent job id (230 to 234).
void JobOpenRecentJob(JobFileUi& ui, int id);
// The first job of the program's run: the most recent one, or a new job.
void JobOpenInitialJob(JobFileUi& ui, bool crashRecovered);
// ---------------------------------------------------------------- imports

// The counts of an animation's "ForwardFrames" table given to the line and its page
// (a count below 1 changes nothing); the line's storage location becomes 2. False
// when the line has no frames cell or no page.
bool JobApplyAnimationFrames(JobFileUi& ui, CJobAction* line, const char* animationPath);
// Import Animation, Import QCG and Import CGR.
void JobImportAnimation(JobFileUi& ui);
void JobImportTitles(JobFileUi& ui, bool cgr);

// Another process holds the file open (it cannot be opened for reading and writing
// without sharing).
bool JobFileHeldElsewhere(const char* path);
// TRUE, after telling the operator, when another process holds the file open.
int IsFileOpenElsewhere(const char* path);
