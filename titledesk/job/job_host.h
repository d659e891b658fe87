// The one seam through which the job model reaches the program around it: program
// state, the job database's record manager, movable global memory blocks, GDI
// handles and the clock. The program installs one object at start; tests install
// a fake deriving from the neutral answers of the tests. The event bar is reached
// through JobEventBar. Every operation the program implements is pure virtual; only
// operations composed of others have bodies here.
#pragma once
#include <stddef.h>
#include <stdint.h>

class CJobEvent;
class CJobAction;
class JobPainter;

// A movable global memory block (an HGLOBAL in the product).
typedef void* JobBlock;

// The scrap book's pending transfer item: while an image is dragged from the scrap
// book into the job it receives delivered data (global blocks it owns).
struct JobTransferItem {
    JobBlock transferBlock;
    JobBlock sourceImage;
    JobBlock thumbnail;
};

// What the model reads of, and asks of, the sequencer's event bar.
class JobEventBar {
public:
    virtual bool RefreshFlag() = 0;          // editor refresh on
    virtual bool UpdateFlag() = 0;
    virtual bool OutsideCommitFlag() = 0;
    virtual bool FindMode() = 0;
    virtual bool ControlVisible(int id) = 0;
    virtual void SetControlText(int id, const char* text) = 0;
    virtual void EnableControl(int id, bool enable) = 0;
    virtual int CurrentTriggerType() = 0;
    virtual int32_t CurrentRecordKey() = 0;
    virtual void SetCurrentRecordKey(int32_t key) = 0;
    virtual void SelectListEntry(int id, const char* text) = 0;
    virtual void SetRefreshFlag(bool on) = 0;
    virtual void SetUpdateFlag(bool on) = 0;
    virtual void SetPartialRepaint(bool on) = 0;
    virtual bool PartialRepaint() = 0;
    // The sequencer pane's use of the bar.
    virtual bool FieldRepaint() = 0;  // a field commit repaints the pane
    virtual void SetFieldRepaint(bool on) = 0;
    virtual bool HoldsPartialPainting() = 0;
    virtual bool StatusOption() = 0;  // the pane's footer shows the line
    // Whether the bar asks the current take line to show itself (the request cleared).
    virtual bool TakeShowRequest() = 0;
    virtual bool SingleSelection() = 0;
    virtual void SetSingleSelection(bool on) = 0;
    virtual void RedrawControl(int id) = 0;
    // The bar's controls as the cells edit them; a control the bar lacks answers
    // neutrally (no text, unchecked, no selection).
    virtual bool HasControl(int id) = 0;
    virtual void ControlText(int id, char* text, size_t size) = 0;
    virtual bool IsChecked(int id) = 0;
    virtual void CheckControl(int id, bool on) = 0;
    virtual void FocusControl(int id) = 0;
    virtual bool HasFocus(int id) = 0;
    virtual void SelectAllText(int id) = 0;  // start 0, end -1, caret scrolled in
    virtual int ListSelection(int id) = 0;
    virtual void SetListSelection(int id, int index) = 0;  // -1 clears
    // A positioner message (0x521) with its code and value address, and its display
    // format (0x523).
    virtual void PositionerMessage(int id, int code, const void* value) = 0;
    virtual void PositionerFormat(int id, const char* format) = 0;
    virtual void SetControlRedraw(int id, bool on) = 0;
    virtual void UpdateControl(int id) = 0;
    // The bar's state the cells read: its page window attached, the palette page's
    // first variant, the template-refresh flag, the variant-one preference; and the
    // palette's and type controls' reset.
    virtual bool PageAttached() = 0;
    virtual int PaletteOffset() = 0;
    virtual bool TemplateRefresh() = 0;
    virtual bool VariantOne() = 0;
    virtual void ResetPalette(int page, int kind) = 0;
    virtual void ShowEventType(int page, int kind) = 0;
protected:
    ~JobEventBar() {}
};

// What the model reads of, and asks of, the job list strip.
class JobListStrip {
public:
    virtual int32_t FirstVisible() = 0;
    virtual int32_t Offset() = 0;
    virtual int32_t CurrentItem() = 0;         // first visible item + offset, 1-based
    virtual void SetPosition(int32_t firstVisible, int32_t offset, int32_t current) = 0;
    virtual void FitScrollToCount(int32_t count) = 0;
    virtual void EnsureVisible(int32_t line, int32_t offset, int redraw) = 0;
    virtual void Rebuild(int reserved, int32_t currentLine, int redraw) = 0;
    virtual void InvalidateItems(int reserved) = 0;
    virtual int32_t VisibleSlots() = 0;        // columns x rows
    // Redraws the thumbnail of the event's item.
    virtual void UpdateItemThumbnail(CJobEvent* event) = 0;
protected:
    ~JobListStrip() {}
};

// The sequencer pane, while it is open.
class JobPane {
public:
    virtual int32_t TopRow() = 0;
    virtual int32_t SelectedRowOffset() = 0;
    virtual void Repaint() = 0;
    // Inserts a copy of the line into the selected event (the pane's line-copy
    // insertion) and updates the pane.
    virtual void InsertLineCopy(int position, int kind, const CJobAction* line) = 0;
    virtual void ScrollToLine(const CJobAction* line) = 0;
    // Painting: the painter of the pane's window for a cell painted without one
    // (null: the cell paints nothing), the row context around an event's rows, and
    // the right-column offset of the stretching columns.
    virtual JobPainter* AcquirePainter() = 0;
    virtual void ReleasePainter(JobPainter* painter) = 0;
    virtual void PrepareRowContext(JobPainter* painter) = 0;
    virtual void EndRowContext(JobPainter* painter) = 0;
    virtual int32_t RightColumnOffset() = 0;
    // The pane's row-level operations the host table uses: a new line of a kind
    // before (-1) or after (1) the selection, and a new event.
    virtual void InsertLine(int direction, int kind, bool select) = 0;
    virtual CJobEvent* PutEvent(const char* label, int32_t eventId, int32_t flags) = 0;
    // The rows the pane shows, its scroll position (top row) and scroll bar, and an
    // immediate repaint.
    virtual int32_t VisibleRows() const = 0;
    virtual void SetTopRow(int32_t top) = 0;
    virtual void UpdateScrollBar() = 0;
    virtual void RepaintNow() = 0;
protected:
    ~JobPane() {}
};

class JobHost {
public:
    // Program state.
    virtual CJobEvent* FirstEvent() = 0;
    virtual void SetFirstEvent(CJobEvent* head) = 0;
    virtual int AppMode() = 0;                 // 1 is the sequencer
    virtual bool KeepNumbers() = 0;
    virtual bool MessagesSuppressed() = 0;     // an automation command runs
    virtual int OutputChannelCount() = 0;      // 1 to 3
    virtual int DefaultTriggerType() = 0;
    virtual int VariantOnePreference() = 0;    // 0 or 1
    virtual int VideoProcessorVersion() = 0;
    virtual bool EventEditorPageFlag() = 0;    // the main frame's event editor page exists
    virtual bool RunPanelRunning() = 0;        // run panel visible with its run timer set
    virtual JobEventBar* EventBar() = 0;       // null until it exists

    // The job database's record manager.
    virtual bool RecordsOpen() = 0;            // a job file is open
    virtual JobBlock ReadRecord(int32_t key) = 0;
    virtual bool ReadInto(int32_t key, void* buffer, int32_t size) = 0;
    // Copies at most capacity bytes of the record into buffer and answers its whole
    // size; 0 when it is absent, damaged or empty (as ReadRecord's null).
    virtual int32_t ReadRecordInto(int32_t key, void* buffer, int32_t capacity) = 0;
    virtual bool WriteRecord(int32_t key, const void* data, int32_t size) = 0;
    virtual bool DeleteRecord(int32_t key) = 0;
    virtual bool BackupOpen() = 0;
    virtual JobBlock ReadBackupRecord(int32_t key) = 0;
    virtual bool CopyFromBackup(int32_t key) = 0;
    virtual bool SaveInProgress() = 0;
    virtual bool WriteEverything() = 0;
    virtual bool RewriteChanged() = 0;
    virtual bool JobLoading() = 0;
    virtual bool ReadingRecords() = 0;
    virtual void ProgressStep() = 0;

    // Movable global blocks: allocated zeroed; null when out of memory.
    virtual JobBlock BlockAlloc(size_t size) = 0;
    virtual void* BlockLock(JobBlock block) = 0;
    virtual void BlockUnlock(JobBlock block) = 0;
    virtual size_t BlockSize(JobBlock block) = 0;
    virtual void BlockFree(JobBlock block) = 0;
    // The shared DIB object's conversion: stores a packed DIB as a BMP file record under
    // key; the block may be reallocated (its new handle is stored back).
    virtual bool ConvertDibTo(JobBlock* block, int32_t key) = 0;
    // A bitmap resource of the program by name (an HBITMAP), null when there is none.
    virtual void* LoadBitmapResource(const char* name) = 0;
    // GDI objects (bitmaps) the model releases.
    virtual void DeleteGdiObject(void* handle) = 0;
    // Seconds since 1970.
    virtual uint32_t Now() = 0;

    // The job database's image number counter (CImageMgr): the next job number
    // (stored, 1 with no job file open), and the counter set to a number.
    virtual int32_t NextImageNumber() = 0;
    virtual void WriteImageCounter(int32_t number) = 0;
    // The on-line run window runs (job numbers are then not checked against files).
    virtual bool OnlineRunWindowRunning() = 0;
    // Whether the line's on-line file exists, and whether the job has no name of its
    // own yet (its path is the untitled work file).
    virtual bool OnlineFileExists(CJobAction* line) = 0;
    virtual bool JobIsUntitled() = 0;
    // The job list strip (null until it exists) and the sequencer pane (null while closed).
    virtual JobListStrip* Strip() = 0;
    virtual JobPane* Pane() = 0;
    // The event's job numbers noted as on-line cut files to delete at the next save.
    virtual void AddCutFile(int32_t eventId) = 0;
    // The wait cursor while an operation runs, the arrow afterwards.
    virtual void SetWaitCursor(bool wait) = 0;
    // The scrap book's temporary item of that name: whether it exists, and its image
    // block taken out of it (which 0: the block its type keeps the image in, the first
    // for types 1 and 4, else the second; which 2: the second), the item released.
    // Null when there is no such item or block; the caller frees the block.
    virtual bool ScrapHasTmp(const char* name) = 0;
    virtual JobBlock ScrapTakeTmpImage(const char* name, int which) = 0;
    // The name of the next temporary item of a type and value (260 bytes).
    virtual void ScrapBuildTmpName(char* name, int type, uint32_t value) = 0;
    // The scrap book reports less than 1,000,000 free bytes on its drive.
    virtual bool ScrapSpaceLow() = 0;
    // The job keeps on-line (pre-rendered) files.
    virtual bool OnlineFilesFlag() = 0;
    // The main frame's menu items and its controls 190-197 (where a control exists).
    virtual void EnableMenuItem(int id, bool enable) = 0;
    virtual void SetControlOn(int id, bool on) = 0;
    // WM_COMMAND id to the main window, as from its control of that id.
    virtual void SendMainCommand(int id) = 0;
    // A box with OK and the program's caption.
    virtual void ShowMessage(const char* text) = 0;

    // The sequencer's use of the program.
    // The sequencer pane registers itself here while it exists.
    virtual void SetPane(JobPane* pane) = 0;
    // The main frame's on-line save runs its dialog.
    virtual bool OnlineManagerRunning() = 0;
    // The page event type of a page record (0 Still ... 4 Animation, 10).
    virtual int PageEventType(const void* page) = 0;
    // Sets it through the page engine (with the callback target line naming the line).
    virtual void SetPageEventType(const void* page, int type) = 0;
    virtual void SwitchMode(int mode, int flag) = 0;
    virtual int HostType() = 0;
    virtual int SwitcherType() = 0;
    virtual bool ClickPreviewLoad() = 0;  // load the page on a click
    virtual bool ClickPreviewSetup() = 0;  // set the line up on a click
    virtual bool TakeBackState() = 0;
    // The main frame's pending start request and refresh request.
    virtual bool StartRequest() = 0;
    virtual void ClearStartRequest() = 0;
    virtual bool RefreshRequest() = 0;
    virtual void ClearRefreshRequest() = 0;
    virtual void PostMainCommand(int id) = 0;
    // The main frame's tool bar button by index.
    virtual void EnableToolButton(int index, bool enable) = 0;
    virtual void CheckToolButton(int index, bool check) = 0;
    // The main frame's sequencer host window (a window handle), null until made.
    virtual void* SequencerHostWindow() = 0;
    virtual void SetSequencerHostWindow(void* window) = 0;
    virtual void* MainWindow() = 0;
    virtual void* EventBarWindow() = 0;
    virtual void* TabBarWindow() = 0;
    // The sequencer's entry (mode 1) of the program's editor-bar table: made for the
    // sequencer's host window, which it holds as its own window, or removed (null).
    virtual void SetSequencerEditorBar(void* hostWindow) = 0;
    virtual bool SequencerEditorBarExists() = 0;
    // The run panel: whether it exists and is open, its pending manual triggers, and
    // its operations.
    virtual bool RunPanelExists() = 0;
    virtual bool RunPanelOpen() = 0;
    virtual bool RunPanelTriggerPending() = 0;
    virtual void RunPanelFillActionList() = 0;
    virtual void RunPanelSetup(CJobAction* line, int mode) = 0;
    virtual void RunPanelSwitcherTransition(CJobAction* line, int mode) = 0;
    virtual void RunPanelUpdate() = 0;
    virtual void RunPanelPostRunJob() = 0;  // command 5414 with control 5404
    // The shot-box bar: its window visible, and its refresh command 11035.
    virtual bool ShotBoxVisible() = 0;
    virtual void ShotBoxRefresh() = 0;
    // The main frame's focus of the current mode's view, and its active view.
    virtual void FocusModeView() = 0;
    virtual void SetActiveView(void* view) = 0;
    // The job database's record manager object (CImageMgr), null while none exists.
    virtual void* ImageMgr() = 0;
    // WM_COMMAND to the page engine window.
    virtual intptr_t SendPageEngineCommand(int id, intptr_t argument) = 0;

    // The host table's use of the program.
    // The page engine's page queries on a whole page record (null: its current page).
    virtual double PageEventSpeed(const void* page) = 0;
    virtual void SetPageEventSpeed(const void* page, double speed) = 0;
    virtual const char* PageBackgroundClipName(const void* page) = 0;
    virtual bool IsAnimationFileName(const char* name) = 0;
    // The digital store's queries of a file name.
    virtual bool StoreIsInStore(const char* name) = 0;
    virtual bool StoreIsOnCd(const char* name) = 0;
    // The store's base name of a file it knows (into out, size bytes); false when none.
    virtual bool StoreBaseName(const char* name, char* out, size_t size) = 0;
    virtual bool StoreGetRecord(const char* name) = 0;
    virtual bool StoreQuickCheckIfAvail(const char* name) = 0;
    virtual bool FileExists(const char* path) = 0;
    // The host link's position record and its forward-to-host flag; the main frame's
    // FlushHostMessages.
    virtual void SetHostLinkPosition(double position, double range) = 0;
    virtual bool ForwardToHost() = 0;
    virtual void FlushHostMessages() = 0;
    // The pending scrap-book transfer item, null when none.
    virtual JobTransferItem* TransferItem() = 0;
    // The run panel's reload for the current job.
    virtual void RunPanelReload() = 0;
    // The main frame: whether it exists, and its command 995 with a library request
    // record (the record pointer and a busy mark kept meanwhile); its result.
    virtual bool MainFrameExists() = 0;
    virtual int32_t LibraryRequestCommand(void* record) = 0;
    // The product string (the caption of message boxes).
    virtual const char* ProductString() = 0;
    // The preference to group new effect data in "Group" events.
    virtual bool GroupNewEffectData() = 0;
    // The job settings block (record 5 of the job database), a new block or null.
    virtual JobBlock ReadSettingsBlock() { return RecordsOpen() ? ReadRecord(5) : nullptr; }
    // The on-line file of a line: its name made and checked (1 when the file needs
    // making; *exists 1 when it exists); whether it exists (its name into name, 260
    // bytes); the rename of the job's on-line files folder when the job name changed.
    virtual int OnlineFileNeedsUpdate(CJobAction* line, char* name, int* exists) = 0;
    virtual bool OnlineFileExistsNamed(char* name, CJobAction* line) = 0;
    virtual void RenameOnlineFilesDir() = 0;
    // On-line files are updated automatically after a change.
    virtual bool OnlineAutoUpdate() = 0;
    // The output format setting (the on-line file's format).
    virtual int32_t OutputFormat() = 0;
    // An event conversion holds the job list strip's rebuilds off.
    virtual bool StripUpdatesHeld() = 0;
    // The shared thumbnail bitmap is emptied.
    virtual void FreeSharedThumbnail() = 0;
    // A 136 x 102 reduction of an image block (a packed DIB) as a new block, null on
    // failure; a device bitmap made from an image block (null on failure).
    virtual JobBlock ReduceImage(JobBlock image, int32_t width, int32_t height);
    virtual void* BitmapFromGlobalImage(JobBlock image) = 0;
    // The program-wide progress window of an operation: opened at position 1 of total
    // with its status text (ProgressStep advances it), and closed again.
    virtual void ProgressOpen(int32_t total, const char* status) = 0;
    virtual void ProgressClose() = 0;

    // The cells' editing in the event bar.
    // The toolkit's file dialog: path (size bytes) is the proposed name in and the
    // chosen one out; settings names the dialog's settings file. False on cancel.
    virtual bool ChooseFile(char* path, size_t size, const char* settings) = 0;
    // A message box with OK, the product string as caption; by string resource.
    virtual void ShowResMessage(int stringId, const char* text) = 0;
    // The job list's store image output (the 1,532-byte request).
    virtual void OutputStoreImage(int command, int argument, void* request) = 0;
    // The effects dialog's commands, to the effects window or the main frame's window.
    virtual void EffectsDialogCommand(bool mainWindow, int command, uintptr_t argument) = 0;
    // A command of the video processor (JRX).
    virtual intptr_t VideoProcessorCommand(int command, intptr_t a, intptr_t b) = 0;
    // Takes the checked state off a button of the main frame's mode toolbar.
    virtual void UncheckModeToolButton(int index) = 0;
    // The program's pop-up menu by name, tracked at the pointer; the chosen command
    // id, 0 for none.
    virtual int TrackPopupMenuByName(const char* name) = 0;
    // Rebuilds the job list strip as after a change of the job's rows.
    virtual void RebuildStrip() { if (JobListStrip* s = Strip()) s->Rebuild(1, 0, 1); }
    // The program-wide line whose logo insert the effects callbacks edit (null: none).
    virtual void SetInsertEditLine(CJobAction* line) = 0;

    // The event bar's use of the program.
    // The page engine's speed dialog over a speed (owner: the bar's window); its answer.
    virtual double EditSpeedDialog(void* owner, double speed) = 0;
    // The main frame's part of the bar's reset: its controls 192, 1218 and 1239
    // enabled, its menu for the bar, the pane's window made the mode's view window.
    virtual void EventBarReset() = 0;
    // The program's options word (bit 0x40: add on a content line makes an event).
    virtual uint32_t OptionWord() = 0;
    // The keep-numbers flag set and cleared around a split or join.
    virtual void SetKeepNumbers(bool on) = 0;
protected:
    ~JobHost() {}
};

// A record of the job file as read for decoding: a small one into the object
// itself, a larger one into a block. Reading a job takes tens of thousands of
// small records; each costs no block this way.
class JobStoredRecord {
public:
    explicit JobStoredRecord(int32_t key);
    ~JobStoredRecord();
    JobStoredRecord(const JobStoredRecord&) = delete;
    JobStoredRecord& operator=(const JobStoredRecord&) = delete;
    const void* Data() const { return m_data; }  // null when absent
    size_t Size() const { return m_size; }

private:
    alignas(8) unsigned char m_local[1024];
    JobBlock m_block = nullptr;
    const void* m_data = nullptr;
    size_t m_size = 0;
};

// Installs the program's host (once; tests may install theirs per test).
void JobInstallHost(JobHost* host);
JobHost& Job();
// Whether a host is installed (Job() may be asked only then).
bool JobHostInstalled();
