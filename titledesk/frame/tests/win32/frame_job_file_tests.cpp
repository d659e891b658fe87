// The frame's side of the job file operations over the program's own hosts: a Save
// As over an existing file keeps the job's on-line files when they changed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/program_parts.h"
#include "hwb32.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/image_mgr.h"
#include "jobfile/win32/job_file_ops.h"
#include "online/online_files.h"
#include "playout/playout.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "frame_test_support.h"

namespace {

// Runs whatever the queue holds and returns once it is empty, without waiting for more.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

bool isFile(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

class FrameJobFile : public ::testing::Test {
protected:
    // The work folder, the program file name and the scripted Yes are in place before the parts
    // are installed and the frame is loaded, so the frame starts with them.
    void SetUp() override {
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
        FrameRuntimeClasses();
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        const std::string program = dir.file("titledesk.exe");
        std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%s", program.c_str());
        theAppState.m_nHostType = 0;
        theAppState.m_nMode = 0;
        g_settings = ProgramSettings{};
        TundraScriptMessageBox(TUNDRA_ID_YES);  // every question, also the on-line files', answered Yes
        InstallProgramParts();
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr));
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = frame;
        pump();
    }
    void TearDown() override {
        JobDatabaseClose();
        // The application lets go of its pointer before the window dies. Nothing deletes the frame
        // here, because an MFC frame window deletes itself when its window is destroyed.
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = nullptr;
        if (frame) frame->DestroyWindow();
        frame = nullptr;
        pump();
        SB_Close();
        FreeJobEvents();
        g_frameHooks = FrameHooks{};
        JobInstallHost(nullptr);
        PlayoutInstallHost(nullptr);
        TundraScriptMessageBox(0);
        _putenv_s("TD_WORK_DIR", "");
    }
    td_test::TempDir dir;
    CMainFrame* frame = nullptr;
};

}  // namespace

TEST_F(FrameJobFile, SaveAsOverAFileKeepsTheOnlineFilesOnlyWhenTheyChanged) {
    struct Case { const char* what; bool stale; bool kept; };
    // Each round has its own pair of names, EDITED.VLM to OVER2.VLM and STALE.VLM to OVER1.VLM, so
    // the second never meets files left by the first.
    for (const Case c : {Case{"events changed", false, false}, Case{"on-line files changed", true, true}}) {
        SCOPED_TRACE(c.what);
        // The open job, one event with a layout line whose on-line file exists.
        const std::string job = dir.file(c.stale ? "STALE.VLM" : "EDITED.VLM");
        std::snprintf(JobPaths().jobPath, sizeof JobPaths().jobPath, "%s", job.c_str());
        JobPathWithoutExtension(JobPaths().jobPath, JobPaths().jobBase, sizeof JobPaths().jobBase);
        ASSERT_TRUE(JobDatabaseOpen(nullptr, job.c_str()));
        JobRenameOnlineFilesDir(job.c_str());
        auto* e = new CJobEvent(1, 0);
        e->InsertLine(0, 14);
        theAppState.m_pFirstEvent = e;
        // The event's first line is its header, so the inserted layout line is the one after it.
        CJobAction* line = e->m_firstLine->m_next;
        char online[MAX_PATH] = {};
        ASSERT_TRUE(JobMakeOnlineFileName(0, line, online));
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before it is looked for.
        std::ofstream(online, std::ios::binary) << "rendered";
        ASSERT_TRUE(isFile(online));
        line->m_changed = 1;
        // The line counts as changed in both rounds. This flag alone separates them, and it raises
        // the change state from 1 to 2.
        line->m_onlineStale = c.stale ? 1 : 0;
        ASSERT_EQ(JobGetChangeState(), c.stale ? 2 : 1);

        // Save As over an existing file.
        const std::string other = dir.file(c.stale ? "OVER1.VLM" : "OVER2.VLM");
        std::ofstream(other, std::ios::binary) << "an older job";
        // The destination is set beforehand, and the check after the command shows that the job
        // path took it over.
        std::snprintf(JobFiles().automationName, sizeof JobFiles().automationName, "%s", other.c_str());
        frame->OnFileSaveAs();
        EXPECT_EQ(_stricmp(JobPaths().jobPath, other.c_str()), 0) << JobPaths().jobPath;
        // The path was built before the save, so this looks for the first job's file, not one made
        // under the new name.
        EXPECT_EQ(isFile(online), c.kept) << online;

        JobDatabaseClose();
        delete theAppState.m_pFirstEvent;
        // The list head would otherwise still point at the deleted event in the next round and in
        // TearDown.
        theAppState.m_pFirstEvent = nullptr;
    }
}
