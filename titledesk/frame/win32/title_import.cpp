/*
 * Imports one title file into the job's current take line. The file is read and checked whole, its
 * parts are copied to new heap blocks, and only a complete set is swapped into the line, so a
 * failure part way leaves the line as it was. Deleting the old events waits for the checks and
 * comes before the take line is fetched. The engine, the strip and the host window are told
 * afterwards, also when no title was taken.
 */
#include "frame/win32/title_import.h"

#include <windows.h>

#include <cstring>

#include "app/win32/app_state.h"
#include "app/win32/titler_app.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "hostlink/core/host_block.h"
#include "hostlink/core/host_protocol.h"
#include "hostlink/win32/host_link.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "job/job_records.h"
#include "cg_engine.h"
#include "layout_rec.h"
#include "tundra32.h"
#include "views/win32/frame/engine_services.h"

namespace enp = EditorNotifyProtocol;

bool (*g_pfnReadTitleFileBytes)(const char* path, std::vector<uint8_t>* bytes) = nullptr;

namespace {

// A set g_pfnReadTitleFileBytes replaces the file system access entirely, the size limit included.
// Otherwise the file is opened for shared reading and read with one call.
bool readWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    if (g_pfnReadTitleFileBytes) return g_pfnReadTitleFileBytes(path, bytes);
    HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // Sizes from 2 GiB up are refused, so the casts to size_t and DWORD below lose nothing.
    bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < (int64_t(1) << 31);
    if (ok) {
        bytes->resize(size_t(size.QuadPart));
        DWORD got = 0;
        // An empty file counts as read, without a ReadFile call; a read that comes back short is a
        // failure.
        ok = bytes->empty() || (::ReadFile(file, bytes->data(), DWORD(bytes->size()), &got, nullptr) &&
                                got == bytes->size());
    }
    ::CloseHandle(file);
    if (!ok) bytes->clear();
    return ok;
}

// While no hook is set the engine counts as not running, and the page engine commands that ask
// here first are skipped.
bool engineRuns() { return g_pfnPageEngineRuns && g_pfnPageEngineRuns(); }
bool fxBarExists() { return theAppState.m_pFxView != nullptr; }
void waitCursor(bool on) { ::SetCursor(on ? theAppState.m_hWaitCursor : theAppState.m_hArrowCursor); }

// The new parts of the line, all made before any is handed over.
struct NewParts {
    // The struct owns these blocks until handOver passes them to a line. It has no destructor, so
    // whoever holds it must call free() or hand it over.
    void* page = nullptr;
    void* text = nullptr;
    void* third = nullptr;
    JobBlock image = nullptr;
    bool complete = false;
    void free() {
        JobHeapFree(page);
        JobHeapFree(text);
        JobHeapFree(third);
        if (image && JobHostInstalled()) Job().BlockFree(image);
        *this = NewParts{};
    }
};

// An absent part gives null without being a failure. The flag is only ever set, never cleared, so
// one flag can gather the result of several copies.
void* copyBlock(const uint8_t* bytes, size_t size, bool* failed) {
    if (!bytes || !size) return nullptr;
    void* p = JobHeapAlloc(size);
    if (!p) *failed = true;
    else std::memcpy(p, bytes, size);
    return p;
}

// All or nothing: if one allocation fails, the blocks already made are released and complete stays
// false.
NewParts makeParts(const TitleFileContents& c) {
    NewParts n;
    bool failed = false;
    n.page = copyBlock(c.pagePart, c.pagePartLength, &failed);
    n.text = copyBlock(c.textBlock, c.textBlockLength, &failed);
    n.third = copyBlock(c.thirdBlock, c.thirdBlockLength, &failed);
    if (c.image) {
        n.image = JobBlockFromBytes(c.image, c.imageLength);  // moveable, zero-filled
        if (!n.image) failed = true;
    }
    if (failed) n.free();
    else n.complete = true;
    return n;
}

// The line takes the new parts: its page, its two blocks and its image replaced
// (released where the file has none), its source file name the path.
void handOver(CJobAction* line, NewParts& n, const char* path) {
    // Each old block is released before its pointer is overwritten, as the line holds the pointer
    // that is needed to free it.
    JobHeapFree(line->m_thirdBlock);
    line->m_thirdBlock = n.third;
    JobHeapFree(line->m_secondBlock);
    line->m_secondBlock = n.text;
    JobHeapFree(line->m_mainBlock);
    line->m_mainBlock = n.page;
    if (line->m_image) Job().BlockFree(line->m_image);
    line->m_image = n.image;
    // Called once all four pointers are new, so nothing it reads from them is a released block.
    line->MainBlockChanged();
    // A path longer than the field is cut to fit and still ends in a zero.
    std::snprintf(line->m_sourceName1, sizeof line->m_sourceName1, "%s", path);
    // Ownership has moved to the line; without this reset the caller's parts.free() would release
    // blocks the line now uses.
    n = NewParts{};
}

void resetStrip() {
    if (JobListStrip* strip = Job().Strip()) strip->SetPosition(1, 0, 1);
}

void refreshAfterNoPath(CMainFrame* frame) {
    resetStrip();
    if (engineRuns()) {
        // CallbackTargetLine names the take line only while command 889 runs and is null again
        // before the next commands. The line's own hook gets the command if it has one, otherwise
        // the page engine.
        CJobAction* take = FrameTakePage();
        CallbackTargetLine = take;
        if (take && take->m_sendHook) take->m_sendHook(nullptr, WM_COMMAND, 889, 0);
        else SendPageEngineCommand(889, 0);
        CallbackTargetLine = nullptr;
        SendPageEngineCommand(997, -2);
        SendPageEngineCommand(999, 1);
        Job().RebuildStrip();
    }
    (void)frame;
    JobDeselectOtherEvents(nullptr);
    waitCursor(false);
}

// A speed of 0 leaves the current speed alone.
void applySpeed(uint32_t speed) {
    if (!speed) return;
    if (CurrentPageEventType() == 4) {  // an animation page: the effects component takes it
        EffectsDialogCommand(nullptr, WM_COMMAND, 876, LPARAM(speed));
        return;
    }
    if (!engineRuns()) return;
    if (CJobAction* take = FrameTakePage(); take && take->m_mainBlock)
        CgSetEventSpeed(static_cast<LAYOUT_REC*>(take->m_mainBlock), double(speed));
    CgSetEventSpeed(nullptr, double(speed));
}

}  // namespace

int ImportTitleFile(CMainFrame* frame, const char* path, int replace, TitleFileKind kind) {
    if (!frame || !JobHostInstalled()) return 0;
    const bool qcg = kind == TitleFileKind::Qcg;
    const int host = theAppState.m_nHostType;
    // Host type 12 keeps its events, yet a nonzero replace still leads it into the replace branch
    // of the refresh below.
    const bool replacing = replace && host != 12;
    g_bStartupDone = 1;  // the host timer sees the program at work

    // The file is read and checked whole before anything of the job changes.
    std::vector<uint8_t> bytes;
    bool opened = false;
    TitleFileError error = TitleFileError::None;
    TitleFileContents contents;
    if (path && *path) {
        opened = readWholeFile(path, &bytes);
        if (!opened) TraceLine("I...COULD NOT OPEN FILE\n");
        else error = ReadTitleFile(bytes.data(), bytes.size(), kind, LAYOUT_REC_BYTES, &contents);
    }
    const bool haveFile = path && *path;
    const bool good = haveFile && opened && error == TitleFileError::None;
    // With no path the events go at once; with a path they go only for a file that opened and
    // passed its checks.
    if (replacing && (!haveFile || good)) DeleteJobEvents();

    waitCursor(true);
    // The delete above can leave the job empty, so an event is made again before FrameTakePage is
    // asked for a line.
    if (!JobFindEventById(1)) JobPutEvent("", 1, 4);
    if (!Job().FirstEvent()) MakeFirstEvent();

    if (!haveFile) {
        refreshAfterNoPath(frame);
        return 0;
    }

    bool taken = false;
    // Only a wrong magic brings up a message box; other read errors pass here without one.
    if (opened && error == TitleFileError::BadMagic)
        TundraMessageBox(frame->GetSafeHwnd(), MB_ICONEXCLAMATION, 0, "Ruv", "Invalid QCG File");
    if (good) {
        NewParts parts = makeParts(contents);
        CJobAction* line = FrameTakePage();
        if (parts.complete && line) {
            handOver(line, parts, path);
            taken = true;
        }
        // Empty after a hand-over; otherwise this releases the copies that found no take line.
        parts.free();
    }
    if (qcg && opened) g_bNewTitle = 0;

    if (!replace) {
        if (engineRuns()) {
            SendPageEngineCommand(997, 0);
            if (fxBarExists()) FxDialogCommand(WM_COMMAND, 997, 0);
            SendPageEngineCommand(999, 1);
            if (fxBarExists()) FxDialogCommand(WM_COMMAND, 999, 0);
        }
        waitCursor(false);
    } else {
        resetStrip();
        // Host type 12 skips these engine commands once a title was taken, but its strip is still
        // rebuilt. The value sent with 997 tells the cases apart: -3 with a new title, -2 without.
        if (engineRuns() && (!taken || host != 12)) {
            SendPageEngineCommand(997, taken ? -3 : -2);
            if (fxBarExists()) FxDialogCommand(WM_COMMAND, 997, 0);
            SendPageEngineCommand(999, 1);
            if (fxBarExists()) FxDialogCommand(WM_COMMAND, 999, 0);
        }
        Job().RebuildStrip();
    }
    if (frame->m_hHostWindow) SendHostMessage(frame->m_hHostWindow, enp::QCG_ACTIVATED, 0, "S QCG_ACTIVATED 0L\n");
    // Comes after the engine refresh and depends on the file being good, not on the line having
    // taken it.
    if (qcg && good) applySpeed(contents.speed);
    if (host != 11 && host != 12 && host != 14 && host != 15) {
        CTitlerApp* app = static_cast<CTitlerApp*>(AfxGetApp());
        if (app && app->m_bServerStart && frame->m_hHostParentWindow)
            SendHostMessage(frame->m_hHostParentWindow, enp::QCG_ACTIVATED, 0, "S QCG_ACTIVATED 0L\n");
        frame->ShowFrame(1);
        frame->FocusModeView();
    }
    if (host != 6) JobDeselectOtherEvents(nullptr);
    waitCursor(false);
    // A good file still answers 0 when memory ran out or there was no take line.
    return taken ? 1 : 0;
}

int ImportQcgTitleFile(CMainFrame* frame, const char* path, int replace) {
    return ImportTitleFile(frame, path, replace, TitleFileKind::Qcg);
}

int ImportCgrTitleFile(CMainFrame* frame, const char* path, int replace) {
    return ImportTitleFile(frame, path, replace, TitleFileKind::Cgr);
}
