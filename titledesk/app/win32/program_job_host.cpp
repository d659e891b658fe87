/*
 * Implements the job model's host interface on top of the running program. Most methods forward
 * one call to program-wide state, the open job file, the scrap book, the store or the class
 * library. Parts of the main frame that cannot be called directly go through the function pointers
 * in frame; a method whose pointer is null does nothing or answers a neutral value. Main window
 * calls go through mainFrame() and mainWindow(), and toolbar changes through setButtonBitsAt(), so
 * calls made before the frame has a window fall through quietly.
 */
#include "app/win32/program_job_host.h"

#include <cstdio>
#include <cstring>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/progress_dlg.h"
#include "app/win32/shell_links.h"
#include "app/win32/titler_app.h"
#include "classlib.h"
#include "hwb32.h"
#include "job/win32/job_host_win32.h"
#include "jobfile/win32/image_mgr.h"
#include "jobfile/win32/job_file_ops.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/job_list_links.h"
#include "jrx32.h"
#include "online/online_files.h"
#include "online/frame_run_links.h"
#include "online/online_run_dlg.h"
#include "playout/playout.h"
#include "playout/run_panel.h"
#include "playout/win32/run_panel_dlg.h"
#include "sequencer/roll_event_bar.h"
#include "sequencer/roll_toolkit.h"
#include "store.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "views/view_rules.h"
#include "shotbox/win32/shot_box_bar.h"
#include "views/win32/popup_menu.h"
#include "views/win32/dib_bitmap.h"

namespace {

enum { kProgressStatus = 212 };

CFrameWnd* mainFrame() {
    CWnd* w = AfxGetMainWnd();
    auto* f = w ? dynamic_cast<CFrameWnd*>(w) : nullptr;
    // A frame object can exist without a window, so the handle is tested too. Callers may then use
    // the result for window calls after one null test.
    return f && f->GetSafeHwnd() ? f : nullptr;
}

HWND mainWindow() {
    CFrameWnd* f = mainFrame();
    return f ? f->GetSafeHwnd() : nullptr;
}

// The main toolbar.
CToolBar* mainToolBar() {
    CFrameWnd* f = mainFrame();
    return f ? dynamic_cast<CToolBar*>(f->GetControlBar(AFX_IDW_TOOLBAR)) : nullptr;
}

// The button of a command, or -1.
int toolButtonIndex(CToolBar* bar, int id) {
    if (!bar || !bar->GetSafeHwnd()) return -1;
    // GetItemID is unsigned, so it is cast before it is compared with the signed command id. The
    // first match wins when a command appears twice.
    for (int i = 0, n = bar->GetCount(); i < n; ++i)
        if (int(bar->GetItemID(i)) == id) return i;
    return -1;
}

// Changes only the given bits and keeps the button's other style bits. A missing bar or an index
// outside 0 to count - 1 is ignored, which also absorbs the -1 that toolButtonIndex gives for an
// unknown command.
void setButtonBitsAt(CToolBar* bar, int index, UINT bits, bool on) {
    if (!bar || !bar->GetSafeHwnd() || index < 0 || index >= bar->GetCount()) return;
    UINT style = bar->GetButtonStyle(index);
    bar->SetButtonStyle(index, on ? style | bits : style & ~bits);
}

void setToolButtonBits(int id, UINT bits, bool on) {
    CToolBar* bar = mainToolBar();
    setButtonBitsAt(bar, toolButtonIndex(bar, id), bits, on);
}

}  // namespace

// Never destroyed: the state object's destructor and other exit code still reach
// the job model after the static objects of this file would be gone.
ProgramJobHost& TheProgramJobHost() {
    static ProgramJobHost* host = new ProgramJobHost;
    return *host;
}

// ---------------------------------------------------------------- program state

CJobEvent* ProgramJobHost::FirstEvent() { return theAppState.m_pFirstEvent; }
void ProgramJobHost::SetFirstEvent(CJobEvent* head) { theAppState.m_pFirstEvent = head; }
int ProgramJobHost::AppMode() { return theAppState.m_nMode; }
bool ProgramJobHost::MessagesSuppressed() { return theAppState.m_bAutomationCall != 0; }

int ProgramJobHost::OutputChannelCount() {
    int n = theAppState.m_nOutputChannels;
    // Clamps the stored count to 1 through 3, so a caller can count on at least one channel: 0
    // gives 1, 2 stays 2 and 5 gives 3.
    return n < 1 ? 1 : n > 3 ? 3 : n;
}

int ProgramJobHost::DefaultTriggerType() { return g_settings.defaultTrigger; }
int ProgramJobHost::VideoProcessorVersion() { return theAppState.m_nVideoProcessorVersion; }
JobEventBar* ProgramJobHost::EventBar() { return RollEventBar(); }
int ProgramJobHost::HostType() { return theAppState.m_nHostType; }
uint32_t ProgramJobHost::OptionWord() { return theAppState.m_nJobOptions; }
const char* ProgramJobHost::ProductString() { return GetProductString(); }
// Tests a single bit of the word that OptionWord() returns whole: options of 0x41 give true, 0x3F
// gives false.
bool ProgramJobHost::GroupNewEffectData() { return (theAppState.m_nJobOptions & 0x40u) != 0; }
int32_t ProgramJobHost::OutputFormat() { return g_settings.outputFormat; }
bool ProgramJobHost::OnlineFilesFlag() { return g_onlineMode != 0; }

// ---------------------------------------------------------------- the job database

bool ProgramJobHost::RecordsOpen() { return JobFileRecordsOpen(); }
JobBlock ProgramJobHost::ReadRecord(int32_t key) { return JobFileReadRecord(key); }
bool ProgramJobHost::ReadInto(int32_t key, void* buffer, int32_t size) { return JobFileReadInto(key, buffer, size); }
int32_t ProgramJobHost::ReadRecordInto(int32_t key, void* buffer, int32_t capacity)
{
    return JobFileReadRecordInto(key, buffer, capacity);
}
bool ProgramJobHost::WriteRecord(int32_t key, const void* data, int32_t size) {
    return JobFileWriteRecord(key, data, size);
}
bool ProgramJobHost::DeleteRecord(int32_t key) { return JobFileDeleteRecord(key); }
// What this interface calls the backup is the job file layer's source file; the two read and copy
// methods below use the same one.
bool ProgramJobHost::BackupOpen() { return JobFileSourceOpen(); }
JobBlock ProgramJobHost::ReadBackupRecord(int32_t key) { return JobFileReadSourceRecord(key); }
bool ProgramJobHost::CopyFromBackup(int32_t key) { return JobFileCopyFromSource(key); }
// This flag and the ones below are read from the job file state on each call, so an answer holds
// only for the moment and should not be kept across a load or save.
bool ProgramJobHost::SaveInProgress() { return JobFiles().saving; }
bool ProgramJobHost::WriteEverything() { return JobFiles().writeAll; }
bool ProgramJobHost::RewriteChanged() { return JobFiles().secondPass; }
bool ProgramJobHost::JobLoading() { return JobFiles().loading; }
bool ProgramJobHost::ReadingRecords() { return JobFiles().reading; }
bool ProgramJobHost::JobIsUntitled() { return JobFiles().untitled; }
void ProgramJobHost::AddCutFile(int32_t eventId) { JobAddCutFile(eventId); }
void* ProgramJobHost::ImageMgr() { return theAppState.m_pImageMgr; }

// Without a record manager (no frame yet) a job counts from 1 and keeps no counter.
int32_t ProgramJobHost::NextImageNumber() {
    return theAppState.m_pImageMgr ? theAppState.m_pImageMgr->NextImageNumber() : 1;
}
void ProgramJobHost::WriteImageCounter(int32_t number) {
    if (theAppState.m_pImageMgr) theAppState.m_pImageMgr->WriteImageCounter(number);
}

// The dialog object alone is not enough: it must also have its window.
bool ProgramJobHost::OnlineRunWindowRunning() { return g_onlineRunDlg && g_onlineRunDlg->GetSafeHwnd(); }
// Reading the request leaves it set. Whoever acts on it has to call ClearStartRequest, or the next
// poll sees the same request again.
bool ProgramJobHost::StartRequest() { return g_bOnlineToggleRequest != 0; }
void ProgramJobHost::ClearStartRequest() { g_bOnlineToggleRequest = 0; }

bool ProgramJobHost::OnlineFileExists(CJobAction* line) {
    char path[260] = {};
    int exists = 0;
    // The out-of-date check also reports whether the file exists, and only that part is used here;
    // its return value and the path are dropped.
    JobOnlineFileOutOfDate(0, line, path, &exists);
    return exists != 0;
}

int ProgramJobHost::OnlineFileNeedsUpdate(CJobAction* line, char* name, int* exists) {
    char path[260] = {};
    int there = 0;
    int r = JobOnlineFileOutOfDate(0, line, path, &there);
    // The copy is bounded by 260, the size of the local path, not by a size from the caller. A
    // name buffer passed here must therefore hold 260 bytes; null skips the copy.
    if (name) std::snprintf(name, 260, "%s", path);
    if (exists) *exists = there;
    return r;
}

bool ProgramJobHost::OnlineFileExistsNamed(char* name, CJobAction* line) {
    char path[260] = {};
    int there = 0;
    JobOnlineFileOutOfDate(0, line, path, &there);
    // The name is written whether or not the file exists, so the caller can use it for a file
    // still to be made. As above, it needs room for 260 bytes.
    if (name) std::snprintf(name, 260, "%s", path);
    return there != 0;
}

void ProgramJobHost::RenameOnlineFilesDir() { JobRenameOnlineFilesDir(JobPaths().jobPath); }

// ---------------------------------------------------------------- memory and pictures

JobBlock ProgramJobHost::BlockAlloc(size_t size) { return JobWin32BlockAlloc(size); }
void* ProgramJobHost::BlockLock(JobBlock block) { return JobWin32BlockLock(block); }
void ProgramJobHost::BlockUnlock(JobBlock block) { JobWin32BlockUnlock(block); }
size_t ProgramJobHost::BlockSize(JobBlock block) { return JobWin32BlockSize(block); }
void ProgramJobHost::BlockFree(JobBlock block) { JobWin32BlockFree(block); }
void ProgramJobHost::DeleteGdiObject(void* handle) { JobWin32DeleteGdiObject(handle); }
void* ProgramJobHost::BitmapFromGlobalImage(JobBlock image) { return JobWin32BitmapFromGlobalImage(image); }
uint32_t ProgramJobHost::Now() { return JobWin32Now(); }

// The shared DIB object writes the record; the block goes back to the caller, as
// the conversion may have replaced it.
bool ProgramJobHost::ConvertDibTo(JobBlock* block, int32_t key) {
    if (!block || !*block) return false;
    // The shared DIB object may already hold a picture. Its handle is set aside while the caller's
    // block takes its place, and no return may come between here and the restore below.
    HGLOBAL keptDib = g_sharedDib.m_hDib;
    g_sharedDib.m_hDib = static_cast<HGLOBAL>(*block);
    g_sharedDib.ConvertTo(0, key, 0, false);
    // ConvertTo answers 0 both on success and on failure when it writes; the record
    // tells which.
    bool ok = RecordsOpen();
    if (ok) {
        // Four bytes are read back under the key as the test. With no open database the answer is
        // false, yet the block still goes back to the caller.
        int32_t probe = 0;
        ok = ReadInto(key, &probe, sizeof probe);
    }
    *block = g_sharedDib.m_hDib;
    // Comes after the caller's handle has been taken out; the other order would lose a block that
    // the conversion had replaced.
    g_sharedDib.m_hDib = keptDib;
    return ok;
}

void* ProgramJobHost::LoadBitmapResource(const char* name) {
    // The class library's instance handle serves while the application state has none yet. The
    // loaded bitmap belongs to the caller, who must delete it.
    HINSTANCE module = theAppState.m_hInstance ? theAppState.m_hInstance : AfxGetInstanceHandle();
    return name ? ::LoadBitmapA(module, name) : nullptr;
}

// ---------------------------------------------------------------- the scrap book

bool ProgramJobHost::ScrapHasTmp(const char* name) { return name && *name && SB_InScrapBook(name); }

JobBlock ProgramJobHost::ScrapTakeTmpImage(const char* name, int which) {
    if (!ScrapHasTmp(name)) return nullptr;
    ScrapbookItem item{};
    item.image = 1;
    item.preview = 1;
    if (!SB_GetTmp(name, &item)) return nullptr;
    // Picks which of the item's blocks to copy. A which of 2 forces 36; otherwise kinds 1 and 4
    // use 24 and other kinds 36. So kind 4 gives 24 for which 0, but 36 for which 2.
    int offset = which == 2 ? 36 : (item.kind == 1 || item.kind == 4) ? 24 : 36;
    JobBlock taken = nullptr;
    if (HGLOBAL source = static_cast<HGLOBAL>(SB_ItemGetBlock(&item, offset))) {
        // The item frees its blocks; the caller gets a copy of its own.
        SIZE_T size = ::GlobalSize(source);
        const void* from = ::GlobalLock(source);
        // An empty block or a failed lock leaves taken null, and the caller gets no image.
        if (from && size) {
            taken = JobWin32BlockAlloc(size);
            if (void* to = JobWin32BlockLock(taken)) {
                std::memcpy(to, from, size);
                JobWin32BlockUnlock(taken);
            }
        }
        // Unlocks only after a successful lock, which keeps the source's lock count balanced.
        if (from) ::GlobalUnlock(source);
    }
    // The item's blocks are given up only now, because the copy above reads from one of them.
    // Moving these calls before the copy would leave source dangling.
    SB_ItemSetBlock(&item, 24, nullptr);
    SB_ItemSetBlock(&item, 36, nullptr);
    SB_ItemSetBlock(&item, 20, nullptr);
    return taken;
}

void ProgramJobHost::ScrapBuildTmpName(char* name, int type, uint32_t value) {
    if (name) SB_BuildTmpName(name, type, value);
}

// Turns the scrap book's answer round: SB_CheckSpace says whether there is enough, this says
// whether there is too little.
bool ProgramJobHost::ScrapSpaceLow() { return !SB_CheckSpace(1000000); }

// ---------------------------------------------------------------- the store and files

bool ProgramJobHost::StoreIsInStore(const char* name) { return name && ::StoreIsInStore(name); }

JobTransferItem* (*g_pfnScrapbookTransferItem)() = nullptr;

// A drop of a job line onto the scrap book, else the frame's pending scrap-book item.
JobTransferItem* ProgramJobHost::TransferItem() {
    if (JobTransferItem* strip = JobListPendingScrapRecord()) return strip;
    return g_pfnScrapbookTransferItem ? g_pfnScrapbookTransferItem() : nullptr;
}
bool ProgramJobHost::StoreIsOnCd(const char* name) { return name && ::StoreIsOnCd(name); }
bool ProgramJobHost::StoreBaseName(const char* name, char* out, size_t size) {
    const char* base = name ? ::StoreBaseName(name) : nullptr;
    // False leaves out untouched. That covers a null name, a name without a base part, and a
    // missing or zero-sized buffer.
    if (!base || !*base || !out || !size) return false;
    // A base name too long for the buffer is cut and still terminated, and the method still
    // returns true: with size 5, "title1" becomes "titl".
    std::snprintf(out, size, "%s", base);
    return true;
}
bool ProgramJobHost::StoreGetRecord(const char* name) {
    // The record is a scratch copy that ends with the call; the caller learns only whether the
    // lookup succeeded.
    StoreRecord record{};
    return name && *name && ::StoreGetRecord(name, nullptr, &record);
}
bool ProgramJobHost::StoreQuickCheckIfAvail(const char* name) { return name && ::StoreQuickCheckIfAvail(name); }
bool ProgramJobHost::FileExists(const char* path) {
    if (!path || !*path) return false;
    DWORD a = ::GetFileAttributesA(path);
    // A directory of that name does not count as a file, and neither does a path whose attributes
    // cannot be read.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
bool ProgramJobHost::IsAnimationFileName(const char* name) { return name && ::IsAnimationFileName(name); }

// ---------------------------------------------------------------- the main frame

JobListStrip* ProgramJobHost::Strip() { return ProgramJobStrip(); }

void ProgramJobHost::EnableMenuItem(int id, bool enable) {
    HWND w = mainWindow();
    HMENU menu = w ? ::GetMenu(w) : nullptr;
    if (menu) ::EnableMenuItem(menu, UINT(id), MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

// Takes a command id and looks the button up, unlike the two methods below, which take the
// button's position on the bar.
void ProgramJobHost::SetControlOn(int id, bool on) { setToolButtonBits(id, TBBS_CHECKED, on); }
// The main toolbar's buttons by index (button 9 the run's stop, 8 its start).
void ProgramJobHost::EnableToolButton(int index, bool enable) {
    // The toolbar style has a bit for disabled, not for enabled, so the flag is inverted.
    setButtonBitsAt(mainToolBar(), index, TBBS_DISABLED, !enable);
}
void ProgramJobHost::CheckToolButton(int index, bool check) { setButtonBitsAt(mainToolBar(), index, TBBS_CHECKED, check); }

void ProgramJobHost::SendMainCommand(int id) {
    // Sent, not posted: the frame has handled the command by the time this returns. Use
    // PostMainCommand when the caller must finish first.
    if (HWND w = mainWindow()) ::SendMessageA(w, WM_COMMAND, WPARAM(id), 0);
}

void ProgramJobHost::PostMainCommand(int id) {
    // Only queues the command and returns at once, so its effects are not yet visible to the
    // caller.
    if (HWND w = mainWindow()) ::PostMessageA(w, WM_COMMAND, WPARAM(id), 0);
}

void* ProgramJobHost::MainWindow() { return mainWindow(); }
bool ProgramJobHost::MainFrameExists() { return mainWindow() != nullptr; }

void ProgramJobHost::SwitchMode(int mode, int flag) {
    // The request is dropped when the running application object is not a CTitlerApp.
    if (auto* app = dynamic_cast<CTitlerApp*>(AfxGetApp())) app->SwitchMode(mode, flag);
}

void ProgramJobHost::SetWaitCursor(bool wait) {
    HCURSOR c = wait ? theAppState.m_hWaitCursor : theAppState.m_hArrowCursor;
    // Falls back to the system's own cursor when the application state has not loaded one. System
    // cursors are shared, so nothing is freed.
    if (!c) c = ::LoadCursorA(nullptr, wait ? IDC_WAIT : IDC_ARROW);
    ::SetCursor(c);
}

bool ProgramJobHost::RunPanelExists() { return g_jobRunPanel != nullptr; }

void ProgramJobHost::RunPanelReload() {
    // Needs only the panel object, while RunPanelUpdate below also insists on its window.
    if (auto* panel = dynamic_cast<RunPanel*>(g_jobRunPanel)) panel->Reload();
}

intptr_t ProgramJobHost::SendPageEngineCommand(int id, intptr_t argument) {
    return frame.engineCommand ? frame.engineCommand(id, argument) : 0;
}

intptr_t ProgramJobHost::VideoProcessorCommand(int command, intptr_t a, intptr_t b) {
    return JRX(command, a, b);
}

// ---------------------------------------------------------------- boxes and progress

void ProgramJobHost::ShowMessage(const char* text) {
    TundraAskBox(mainWindow(), text ? text : "", GetProductString(), MB_OK);
}

void ProgramJobHost::ShowResMessage(int stringId, const char* text) {
    char buf[512] = {};
    HINSTANCE module = theAppState.m_hInstance ? theAppState.m_hInstance : AfxGetInstanceHandle();
    // The string resource comes first. The given text is shown when the id is 0 or when the
    // resource is missing or empty, so callers can pass both.
    if (stringId && ::LoadStringA(module, UINT(stringId), buf, sizeof buf) > 0) ShowMessage(buf);
    else ShowMessage(text);
}

void ProgramJobHost::ProgressOpen(int32_t total, const char* status) {
    // A window that is already open is reused, whoever opened it. m_ownsProgress changes only when
    // this host creates one, and that flag later decides whether ProgressClose may delete it.
    if (!g_pProgressDlg) {
        g_pProgressDlg = new CProgressDlg("PACIFY", AfxGetMainWnd());
        m_ownsProgress = true;
        // If the window could not be made, the object is removed and the global reset, so that
        // ProgressStep and ProgressClose find nothing to work on.
        if (!g_pProgressDlg->GetSafeHwnd()) {
            delete g_pProgressDlg;
            g_pProgressDlg = nullptr;
            m_ownsProgress = false;
            return;
        }
    }
    HWND w = g_pProgressDlg->GetSafeHwnd();
    // A null status leaves the text of a reused window as it was.
    if (status) ::SetDlgItemTextA(w, kProgressStatus, status);
    // The bar restarts at 1 for new and reused windows alike; the update after it paints the
    // window now, without waiting for the message loop.
    g_pProgressDlg->SetProgress(1, total);
    ::UpdateWindow(w);
}

void ProgramJobHost::ProgressStep() {
    if (g_pProgressDlg) g_pProgressDlg->Step();
}

void ProgramJobHost::ProgressClose() {
    // A progress window created elsewhere stays open, as its creator still holds it. A repeated
    // close is harmless because the pointer is reset below.
    if (!g_pProgressDlg || !m_ownsProgress) return;
    delete g_pProgressDlg;  // its window goes with it
    g_pProgressDlg = nullptr;
    m_ownsProgress = false;
}

// ---------------------------------------------------------------- the frame's entries

std::string ProgramJobHost::FrameEntriesMissing() const {
    // Builds a list separated by spaces: with only engineCommand and tabBarWindow unset the result
    // is "engineCommand tabBarWindow". The checks are written by hand, so a new member of
    // ProgramFrameEntries needs its own line here or its absence goes unreported.
    std::string missing;
    auto check = [&missing](const void* entry, const char* name) {
        if (entry) return;
        // The space goes in before each name but the first, so the list has none at either end and
        // stays empty when nothing is missing.
        if (!missing.empty()) missing += ' ';
        missing += name;
    };
    const ProgramFrameEntries& f = frame;
    check(reinterpret_cast<const void*>(f.engineCommand), "engineCommand");
    check(reinterpret_cast<const void*>(f.runPanelRunning), "runPanelRunning");
    check(reinterpret_cast<const void*>(f.pageEventType), "pageEventType");
    check(reinterpret_cast<const void*>(f.setPageEventType), "setPageEventType");
    check(reinterpret_cast<const void*>(f.pageEventSpeed), "pageEventSpeed");
    check(reinterpret_cast<const void*>(f.setPageEventSpeed), "setPageEventSpeed");
    check(reinterpret_cast<const void*>(f.pageBackgroundClipName), "pageBackgroundClipName");
    check(reinterpret_cast<const void*>(f.editSpeedDialog), "editSpeedDialog");
    check(reinterpret_cast<const void*>(f.libraryRequest), "libraryRequest");
    check(reinterpret_cast<const void*>(f.effectsDialogCommand), "effectsDialogCommand");
    check(reinterpret_cast<const void*>(f.focusModeView), "focusModeView");
    check(reinterpret_cast<const void*>(f.eventBarReset), "eventBarReset");
    check(reinterpret_cast<const void*>(f.tabBarWindow), "tabBarWindow");
    check(reinterpret_cast<const void*>(f.setSequencerEditorBar), "setSequencerEditorBar");
    check(reinterpret_cast<const void*>(f.sequencerEditorBarExists), "sequencerEditorBarExists");
    check(reinterpret_cast<const void*>(f.onlineDialogRunning), "onlineDialogRunning");
    check(reinterpret_cast<const void*>(f.onlineAutoUpdate), "onlineAutoUpdate");
    check(reinterpret_cast<const void*>(f.shotBoxWindow), "shotBoxWindow");
    return missing;
}

// ---------------------------------------------------------------- sequencer state

bool ProgramJobHost::OnlineManagerRunning() { return frame.onlineDialogRunning && frame.onlineDialogRunning(); }
int ProgramJobHost::SwitcherType() { return g_settings.switcherType; }
bool ProgramJobHost::ClickPreviewLoad() { return g_settings.clickPreviewLoad != 0; }
bool ProgramJobHost::ClickPreviewSetup() { return g_settings.clickPreviewSetup != 0; }
bool ProgramJobHost::TakeBackState() { return g_settings.takeBack != 0; }
// The on-line files are brought up to date after a change while the frame's on-line
// refresh option is on.
bool ProgramJobHost::OnlineAutoUpdate() { return frame.onlineAutoUpdate && frame.onlineAutoUpdate(); }
bool ProgramJobHost::StripUpdatesHeld() { return g_rollStripUpdatesHeld != 0; }

// The shared thumbnail bitmap of the host table's image delivery.
CDibBitmap g_sharedThumbnail;
void ProgramJobHost::FreeSharedThumbnail() { g_sharedThumbnail.Free(); }

int32_t ProgramJobHost::LibraryRequestCommand(void* record) {
    return frame.libraryRequest ? frame.libraryRequest(record) : 0;
}

void ProgramJobHost::SetHostLinkPosition(double position, double range) {
    // Both values are only stored; HostLinkPosition() and HostLinkRange() give them back.
    m_hostPosition = position;
    m_hostRange = range;
}

// The link's protocol has no message that carries the editor's position to the
// editing host, and nothing turns forwarding on: the record is only kept.
void ProgramJobHost::FlushHostMessages() {}

// ---------------------------------------------------------------- page queries

int ProgramJobHost::PageEventType(const void* page) { return frame.pageEventType ? frame.pageEventType(page) : 0; }

// A line's page copy is set through its line (the callback target line naming it
// meanwhile), so that the stored page takes the type and the copy is made again.
void ProgramJobHost::SetPageEventType(const void* page, int type) {
    if (!frame.setPageEventType) return;
    // Null means the page is not a line's copy. The entry then gets the page itself, and the
    // target line stays as it was.
    CJobAction* line = JobLineOfEnginePage(page);
    CJobAction* saved = CallbackTargetLine;
    if (line) CallbackTargetLine = line;
    frame.setPageEventType(line, line ? nullptr : page, type);
    // Restored before MainBlockChanged, so the redirection covers the frame's call alone and a
    // target set through SetInsertEditLine survives.
    CallbackTargetLine = saved;
    if (line) line->MainBlockChanged();
}

double ProgramJobHost::PageEventSpeed(const void* page) {
    return frame.pageEventSpeed ? frame.pageEventSpeed(page) : 0.0;
}

// The speed set on a line's page copy goes back into the line's page.
void ProgramJobHost::SetPageEventSpeed(const void* page, double speed) {
    if (!frame.setPageEventSpeed) return;
    frame.setPageEventSpeed(page, speed);
    // Has to follow the speed change, since the line takes over what is in the page copy at this
    // moment.
    if (CJobAction* line = JobLineOfEnginePage(page)) line->EnginePageWritten();
}

const char* ProgramJobHost::PageBackgroundClipName(const void* page) {
    return frame.pageBackgroundClipName ? frame.pageBackgroundClipName(page) : nullptr;
}

// The engine's dialog over the host's page; without a page the speed stays.
double ProgramJobHost::EditSpeedDialog(void* owner, double speed) {
    if (!frame.editSpeedDialog) return speed;
    const int32_t chosen = frame.editSpeedDialog(owner);
    // Any negative answer keeps the old speed, while 0 is a real choice. From a speed of 30, an
    // answer of -1 returns 30.0, 12 returns 12.0 and 0 returns 0.0.
    return chosen < 0 ? speed : double(chosen);
}

// ---------------------------------------------------------------- the cells' editing

bool ProgramJobHost::ChooseFile(char* path, size_t size, const char* settings) {
    // The file dialog is owned by whichever window of this thread is active, which need not be the
    // main frame.
    return RollChooseLogoFile(::GetActiveWindow(), path, size, settings);
}

void ProgramJobHost::OutputStoreImage(int command, int argument, void* request) {
    // Requests are dropped while the job list has no window.
    if (CJobList* strip = ProgramJobList(); strip && strip->GetSafeHwnd())
        strip->OutputStoreImage(command, argument, request);
}

void ProgramJobHost::EffectsDialogCommand(bool mainWindow, int command, uintptr_t argument) {
    if (frame.effectsDialogCommand) frame.effectsDialogCommand(mainWindow, command, argument);
}

// The mode toolbar (the frame's host toolbar, bar 29000): the button's checked bit
// off and its released bit on.
void ProgramJobHost::UncheckModeToolButton(int index) {
    CFrameWnd* f = mainFrame();
    CToolBar* bar = f ? dynamic_cast<CToolBar*>(f->GetControlBar(29000)) : nullptr;
    setButtonBitsAt(bar, index, TBBS_CHECKED, false);
    setButtonBitsAt(bar, index, TBBS_DISABLED, true);
}

// Leaves the target line in place after the call, unlike SetPageEventType, which puts the earlier
// one back. The caller has to set it again when the edit is over.
void ProgramJobHost::SetInsertEditLine(CJobAction* line) { CallbackTargetLine = line; }

// ---------------------------------------------------------------- windows and the run panel

void* ProgramJobHost::EventBarWindow() {
    CRollEventBar* bar = RollEventBar();
    return bar ? bar->GetSafeHwnd() : nullptr;
}
void* ProgramJobHost::TabBarWindow() { return frame.tabBarWindow ? frame.tabBarWindow() : nullptr; }
void ProgramJobHost::SetSequencerEditorBar(void* hostWindow) {
    // The pointer must be a window handle; null is passed on too, as it asks the frame to remove
    // the bar.
    if (frame.setSequencerEditorBar) frame.setSequencerEditorBar(static_cast<HWND>(hostWindow));
}
bool ProgramJobHost::SequencerEditorBarExists() {
    return frame.sequencerEditorBarExists && frame.sequencerEditorBarExists();
}
void ProgramJobHost::FocusModeView() {
    if (frame.focusModeView) frame.focusModeView();
}
void ProgramJobHost::SetActiveView(void* view) {
    // The cast from void* is unchecked. The caller must pass a pointer that was a CView* when it
    // was converted; a pointer to another base of the same object would be misread.
    if (CFrameWnd* f = mainFrame()) f->SetActiveView(static_cast<CView*>(view));
}
void ProgramJobHost::EventBarReset() {
    if (frame.eventBarReset) frame.eventBarReset();
}

namespace {
// Gives the panel only when it is the dialog kind and has its window, so callers can use its
// handle directly. A panel of another class yields null here even though RunPanelExists() is true.
CJobRunPanelDlg* runPanel() {
    auto* panel = dynamic_cast<CJobRunPanelDlg*>(g_jobRunPanel);
    return panel && panel->GetSafeHwnd() ? panel : nullptr;
}
}  // namespace

bool ProgramJobHost::RunPanelOpen() {
    CJobRunPanelDlg* panel = runPanel();
    // Open means visible on the screen; a hidden panel still exists but answers false.
    return panel && ::IsWindowVisible(panel->GetSafeHwnd());
}
// Asks through the base pointer, so it also works for a panel that runPanel() would reject.
bool ProgramJobHost::RunPanelTriggerPending() { return g_jobRunPanel && g_jobRunPanel->ManualTriggerPending(); }
void ProgramJobHost::RunPanelFillActionList() {
    if (CJobRunPanelDlg* panel = runPanel()) panel->FillActionList();
}
// Called on the class and not on a panel object, so this and the transition below are passed on
// even when no panel is open.
void ProgramJobHost::RunPanelSetup(CJobAction* line, int mode) { CJobRunPanel::Setup(line, mode); }
void ProgramJobHost::RunPanelSwitcherTransition(CJobAction* line, int mode) {
    CJobRunPanel::RunSwitcherTransition(line, mode);
}
// The panel refilled for the job that is about to run.
void ProgramJobHost::RunPanelUpdate() {
    if (CJobRunPanelDlg* panel = runPanel()) panel->Reload();
}
// The shot box: the frame's bar while its window is shown; its number field follows
// the sequencer's line (11035).
bool ProgramJobHost::ShotBoxVisible() {
    const HWND box = frame.shotBoxWindow ? frame.shotBoxWindow() : nullptr;
    return box && ::IsWindowVisible(box);
}
void ProgramJobHost::ShotBoxRefresh() {
    // Sent even when the bar is hidden, as only the window itself is tested here.
    if (const HWND box = frame.shotBoxWindow ? frame.shotBoxWindow() : nullptr) ::SendMessageA(box, WM_COMMAND, WPARAM(kShotShowNumber), 0);
}

// A menu resource of the program's, tracked at the pointer with a temporary owner.
int ProgramJobHost::TrackPopupMenuByName(const char* name) {
    // The menu object belongs to this method and is deleted once tracking ends, after the chosen
    // command has been read.
    CPopupMenu* menu = CreatePopupMenuObject(0, name, reinterpret_cast<UINT_PTR>(AfxGetResourceHandle()), nullptr);
    if (!menu) return 0;
    // The command is in the low word of the result. A menu that could not be created returns 0
    // above.
    const int command = int(LOWORD(TrackPopupMenuObject(menu, 0, nullptr)));
    delete menu;
    return command;
}

void ProgramJobHost::RunPanelPostRunJob() {
    // Imitates a click on the run button: the high word of WPARAM is 0, which is the clicked
    // notification. LPARAM carries the handle of the focus target control, not of the button.
    // Because the message is posted, the caller finishes before the job starts to run.
    if (CJobRunPanelDlg* panel = runPanel())
        ::PostMessageA(panel->GetSafeHwnd(), WM_COMMAND, WPARAM(kRunJobButton),
                       LPARAM(::GetDlgItem(panel->GetSafeHwnd(), kRunFocusTarget)));
}
