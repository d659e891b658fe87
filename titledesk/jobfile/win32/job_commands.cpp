// The job file commands: New, Save by host type, the save question, Delete, the
// end of the Windows session and the recent jobs.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "datakeep.h"
#include "job/job_operations.h"
#include "job/job_playback.h"
#include "jobfile/job_command_rules.h"
#include "jobfile/job_paths.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/image_mgr.h"
#include "jobfile/win32/job_file_ops.h"
#include "online/online_files.h"
#include "tundra32.h"

namespace {

bool IsFile(const char* path)
{
    // False for a directory as well as for a missing path; JobFileNew relies on this to choose
    // between deleting a file and removing a directory.
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Text(uint32_t id, const char* fallback)
{
    char buffer[520];
    if (TundraLoadString(nullptr, id, buffer, sizeof buffer) <= 0)
        return fallback;
    return buffer;
}

std::string SettingsPath()
{
    char path[MAX_PATH] = "velmor.ini";
    MakeProgramPath(path, sizeof path);
    return path;
}

// Without a job host there is nothing that could have changed, so 0 keeps callers from asking to
// save.
int ChangeState() { return JobHostInstalled() ? JobGetChangeState() : 0; }

}  // namespace

void JobFileUi::AddRecentJob(const char* path) { JobAddRecentJob(*this, path); }

void JobSaveDirectories()
{
    const std::string ini = SettingsPath();
    const JobFileState& st = JobFiles();
    WritePrivateProfileStringA("Preferences", "LayoutDirectory", st.jobDir, ini.c_str());
    WritePrivateProfileStringA("Preferences", "AnimationDirrectory", st.animationDir, ini.c_str());
    WritePrivateProfileStringA("Preferences", "QCGDirectory", st.titleDir, ini.c_str());
}

void JobFileUi::ReleasePlaybackBuffers()
{
    if (JobHostInstalled())
        JobFreeAllLockedBuffers();
}

void JobFileUi::JobRemoveOnlineFilesAsked()
{
    if (JobHostInstalled())
        JobRemoveOnlineFiles(0);
}

void JobOnlineModeOff(JobFileUi& ui, bool saveAsForm)
{
    const int host = JobSettings().hostType;
    JobFiles().onlineMode = false;
    ui.ReleasePlaybackBuffers();
    // The two forms differ only for host type 20: Save As releases the button and sends the
    // messages there, while the New and recent job commands do not. Types 2 and 3 get neither in
    // both forms.
    const bool shows = saveAsForm ? host != 2 && host != 3 : host != 2 && host != 3 && host != 20;
    if (shows) {
        ui.ReleaseToolButton(8);
        ui.ClientMessage(0x465, 1, 0);
        ui.ClientMessage(0x464, 0, 1);
    }
}

// Returns false only when the save question stops it. By then the page edit may have been stored
// and online mode is already off, but the old job is still open.
bool JobFileNew(JobFileUi& ui)
{
    JobFileState& st = JobFiles();
    if (*st.jobDir)
        SetCurrentDirectoryA(st.jobDir);
    // The editor's page is stored before the change state is read, so a last edit counts as a
    // change. The first New in mode 0 skips this and clears the flag.
    if (ui.AppMode() == 0) {
        if (st.firstNew)
            st.firstNew = false;
        else
            ui.PageEngineCommand(999, 0);
    }
    if (st.onlineMode)
        JobOnlineModeOff(ui, false);
    char untitled[MAX_PATH] = "UNTITLED.VLQ";
    MakeProgramPath(untitled, sizeof untitled);
    // Too little space only warns; the new job is still made.
    if (!GetFreeDiskSpaceIfEnough(untitled, 1024000))
        ui.Box("WARNING not enough space to open file (1MB minimum)!", MB_ICONEXCLAMATION);
    if (ChangeState()) {
        if (!JobQuerySave(ui, 0, 0))
            return false;
        if (!st.quietLoad)
            ui.Redraw();
    }
    ui.FreeHostCopies();
    // The database must be closed before the deletes below, because Windows does not normally
    // delete a file that is held open.
    JobDatabaseClose();
    RemoveEmptyOnlineFilesDirectory();
    const char* old = JobPaths().jobPath;
    // A job still marked new leaves nothing behind when it is given up. The untitled file is left
    // out here since it is deleted below in any case. RemoveDirectoryA succeeds only on an empty
    // directory, so one with contents stays.
    if (st.jobIsNew && *old && _stricmp(old, untitled) != 0) {
        if (IsFile(old))
            DeleteFileA(old);
        else
            RemoveDirectoryA(old);
    }
    ui.ResetViews();
    // Removing the leftover untitled file makes the load below start from an empty job instead of
    // the last one's records.
    DeleteFileA(untitled);
    st.untitled = true;
    // The space warning was already given above, so the check is off for this one load and must be
    // switched on again after it.
    st.noSpaceCheck = true;
    JobLoadDatabase(ui, untitled, true);
    st.noSpaceCheck = false;
    ui.ScrapBookSaved();
    // Cleared after the load, so that marks set while loading do not make the fresh job look
    // changed.
    ui.ClearChangeMarks();
    ui.SetFrameTitle();
    CImageMgr mgr;
    mgr.ReadTimecodeOffset();
    ui.UpdateViews();
    return true;
}

void JobFileSaveCommand(JobFileUi& ui)
{
    switch (JobSaveRouteFor(JobSettings().hostType)) {
    case kSaveRouteSwitchAndPublish:
        ui.SwitchMode(0, 1);
        // fall through
    case kSaveRoutePublish:
        ui.HandTitleToHost();
        ui.SetFrameTitle();
        break;
    case kSaveRoutePublishChecked:
        // The marks go only when the hand-over is reported as taken; the plain publish routes
        // leave them standing.
        if (ui.HandTitleToHost()) {
            ui.SetFrameTitle();
            ui.ClearChangeMarks();
        }
        break;
    case kSaveRouteQuery:
        // Force is 1, so the job is saved without a question even when nothing has changed.
        JobQuerySave(ui, 1, 0);
        break;
    }
}

namespace {

// The save of the question: Save for a named job, Save As for the untitled one; the
// result 0 after a Save As that took no name from its dialog.
int SaveFromQuestion(JobFileUi& ui, bool fromPrompt)
{
    JobFileState& st = JobFiles();
    // With no open database there is nothing to save, which counts as success so that the caller
    // goes on.
    if (JobDb().handle < 0)
        return 1;
    // Set only while the save runs; it tells the save operations whether the user's prompt led to
    // them, and must be cleared on the way out.
    st.savingFromPrompt = fromPrompt;
    int result = 1;
    if (st.untitled || JobPathIsUntitled(JobPaths().jobPath)) {
        JobSaveAs(ui);
        result = st.saveAsConfirmed ? 1 : 0;
    } else {
        JobSaveFile(ui);
    }
    st.savingFromPrompt = false;
    return result;
}

}  // namespace

// Returns 1 when the caller may go on and 0 when it must stop, after Cancel or a Save As without a
// name. Answering No also gives 1. With force the save runs without waiting for an answer.
int JobQuerySave(JobFileUi& ui, int force, int closing)
{
    JobFileState& st = JobFiles();
    const int host = JobSettings().hostType;
    // Prompt mode 2 neither asks nor saves, even with force; mode 1 acts as if Yes had been
    // answered; mode 0 shows the box.
    if (st.promptMode == 2)
        return 1;
    // Before the first job is opened there is no job to save.
    if (!*JobPaths().jobPath && JobDb().handle < 0)
        return 1;
    const int state = ChangeState();
    if (force || state) {
        const int id = JobSaveQuestionId(host, state);
        const bool onlineCase = id == kQuestionOnlineFiles;
        std::string question;
        if (id == kQuestionChanges) {
            question = Text(22071, "Save Changes?");
        } else if (id == kQuestionChangesIn) {
            char text[800];
            // The format comes from a string resource, so any replacement text must keep its
            // single %s for the path.
            snprintf(text, sizeof text, Text(22057, "Save Changes in %s").c_str(),
                     JobSaveQuestionPath(JobPaths().jobPath).c_str());
            question = text;
        } else {
            question = Text(22083, "You have made changes to on-line files. To maintain on-line integrity you must "
                                   "save this joblist file! Save changes ?");
        }
        if (!force) {
            const int answer = st.promptMode == 1 ? IDYES : ui.Box(question.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                return 0;
            if (answer == IDYES) {
                if (!SaveFromQuestion(ui, true))
                    return 0;
                // After a save for the online files question the output files are kept; after an
                // ordinary one they are removed.
                if (st.promptMode == 0 && !onlineCase)
                    ui.RemoveOnlineOutputFiles();
                return 1;
            }
            if (st.promptMode == 0)
                ui.RemoveOnlineOutputFiles();
            return 1;
        }
        // Closing at the end of the session: the box is shown, its answer not used.
        if (closing && st.shutdown)
            ui.Box(question.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (!SaveFromQuestion(ui, false))
            return 0;
    }
    // Reached only after a forced save or when nothing had changed, as the answered question
    // returns above. For host types 2 and 3 the output files survive only while online mode is on
    // and the program is not closing.
    if ((host == 2 || host == 3) && (!st.onlineMode || closing))
        ui.RemoveOnlineOutputFiles();
    return 1;
}

void JobFileDelete(JobFileUi& ui)
{
    JobFileState& st = JobFiles();
    if (*st.jobDir)
        SetCurrentDirectoryA(st.jobDir);
    char path[MAX_PATH] = {};
    if (!ui.AskJobFileName(kJobDialogDelete, path, sizeof path) || !*path)
        return;
    // The active job is refused before the confirmation is asked; case is ignored, as Windows file
    // names do.
    if (_stricmp(path, JobPaths().jobPath) == 0) {
        ui.Box("Cannot delete the active file!", MB_ICONEXCLAMATION);
        return;
    }
    if (ui.Box("Are you sure you wish to delete this file! All the corresponding online files, backup files, and "
               "online directory will be erased!",
               MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    JobRemoveOnlineFilesOf(path);
    DeleteFileA(path);
    char bak[MAX_PATH];
    if (JobSiblingPath(path, "bak", bak, sizeof bak))
        DeleteFileA(bak);
}

void JobEndSession(JobFileUi& ui, bool ending)
{
    // Windows also reports a session end that was called off; nothing may be saved or deleted
    // then.
    if (!ending)
        return;
    ui.Redraw();
    // The page in the editor is stored first so that the forced save below includes it.
    if (ui.AppMode() == 0)
        ui.PageEngineCommand(999, 0);
    ui.FocusModeView();
    JobFiles().shutdown = true;
    ui.DispatchPending();
    JobQuerySave(ui, 1, 0);
    char boot[MAX_PATH] = "BOOT.DAT";
    MakeProgramPath(boot, sizeof boot);
    // Deleted last, after the save has returned; a session cut off earlier leaves the file in
    // place.
    DeleteFileA(boot);
}

// ---------------------------------------------------------------- recent jobs

std::vector<std::string> JobReadRecentJobs(int hostType)
{
    std::vector<std::string> paths;
    if (JobKeepsNoRecentList(hostType))
        return paths;
    const std::string ini = SettingsPath();
    for (int i = 1; i <= kJobRecentMax; ++i) {
        char value[128] = {};
        GetPrivateProfileStringA("Job List", JobRecentKey(i).c_str(), "", value, sizeof value, ini.c_str());
        // The first entry without a path ends the list: with entries 1, 2 and 4 filled, only two
        // paths are returned.
        const char* path = JobRecentEntryPath(value);
        if (!path)
            break;
        paths.push_back(path);
    }
    return paths;
}

void ReadFirstRecentJob(char* buffer, size_t size)
{
    if (!size)
        return;
    // Gives the raw entry text, not passed through JobRecentEntryPath; the buffer becomes an empty
    // string when the entry is missing.
    GetPrivateProfileStringA("Job List", "program1", "", buffer, DWORD(size), SettingsPath().c_str());
}

void OpenCommandLineJob(const char* path)
{
    char first[128] = {};
    // The first recent entry is read only when no path was given; otherwise it is passed on empty.
    if (!path || !*path)
        ReadFirstRecentJob(first, sizeof first);
    JobOpenCommandLine(path, first);
}

void JobAddRecentJob(JobFileUi& ui, const char* path)
{
    const int host = JobSettings().hostType;
    if (JobKeepsNoRecentList(host))
        return;
    std::vector<std::string> paths = JobReadRecentJobs(host);
    if (!JobRecentAdd(&paths, path))
        return;
    const std::string ini = SettingsPath();
    // The whole list is written again from 1, because adding a path can shift the others and each
    // entry's text carries its own number.
    for (size_t i = 0; i < paths.size(); ++i)
        WritePrivateProfileStringA("Job List", JobRecentKey(int(i + 1)).c_str(),
                                   JobRecentEntryText(int(i + 1), paths[i].c_str()).c_str(), ini.c_str());
    ui.RecentJobsChanged();
}

void JobOpenRecentJob(JobFileUi& ui, int id)
{
    JobFileState& st = JobFiles();
    JobFilePaths& paths = JobPaths();
    ui.StoreEdit(0);
    if (st.onlineMode)
        JobOnlineModeOff(ui, false);
    const std::vector<std::string> recent = JobReadRecentJobs(JobSettings().hostType);
    const size_t index = size_t(id - kJobRecentFirstId);
    // With three recent jobs, the first id and the two after it open a job; any other id starts a
    // new job once the save question lets it.
    if (id < kJobRecentFirstId || index >= recent.size()) {
        if (JobQuerySave(ui, 0, 0))
            JobFileNew(ui);
        return;
    }
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s", recent[index].c_str());
    // The job already open is not loaded again; only the title and the flags below are brought up
    // to date.
    if (strcmp(path, paths.jobPath) != 0) {
        if (!IsFile(path)) {
            ui.Box("File does not exist!", MB_ICONEXCLAMATION);
            JobFileNew(ui);
            return;
        }
        // Asked before anything is closed, so a cancel leaves the current job open.
        if (!JobQuerySave(ui, 0, 0))
            return;
        JobDatabaseClose();
        RemoveEmptyOnlineFilesDirectory();
        ui.ResetViews();
        if (!JobLoadDatabase(ui, path, false)) {
            // The old job is closed by now, so its marks are cleared first; otherwise JobFileNew
            // would ask to save a job that is gone.
            ui.ClearChangeMarks();
            JobFileNew(ui);
            return;
        }
    }
    ui.SetFrameTitle();
    // An opened job must not stay marked as new, or the next JobFileNew would delete its file.
    st.jobIsNew = false;
    st.untitled = JobPathIsUntitled(paths.jobPath);
}

void JobOpenInitialJob(JobFileUi& ui, bool crashRecovered)
{
    JobFileState& st = JobFiles();
    char useStrip[16] = {};
    GetPrivateProfileStringA("Preferences", "UseJobStrip", "TRUE", useStrip, sizeof useStrip, SettingsPath().c_str());
    // The last job is reopened only at the first call, with the preference at TRUE (also its
    // default) and no crash recovery. If the recent list is empty, JobOpenRecentJob falls back to
    // a new job itself.
    if (st.firstOpen && _stricmp(useStrip, "TRUE") == 0 && !crashRecovered)
        JobOpenRecentJob(ui, kJobRecentFirstId);
    else
        JobFileNew(ui);
    st.firstOpen = false;
    ui.UpdateViews();
}

int IsFileOpenElsewhere(const char* path)
{
    // A path that is missing or is a directory counts as not open, and no box is shown for it.
    if (!IsFile(path) || !JobFileHeldElsewhere(path))
        return FALSE;
    char text[600];
    snprintf(text, sizeof text, "The file %s is open by another process!\nPlease try again later.", path);
    MessageBoxA(static_cast<HWND>(JobFileOwner()), text, JobSettings().productTitle, MB_ICONEXCLAMATION);
    return TRUE;
}
