// Title and animation imports into the current job.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "datakeep.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "jobfile/job_command_rules.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/job_file_ops.h"
#include "tundra32.h"

// Null while no job host is installed, so callers must test the line before using it.
CJobAction* JobFileUi::TakeLine() { return JobHostInstalled() ? CurrentTakePage() : nullptr; }

namespace {

void EnterFolder(const char* folder)
{
    // An empty folder falls back to the job's; when both are empty the current folder stays.
    const char* dir = *folder ? folder : JobFiles().jobDir;
    if (*dir)
        SetCurrentDirectoryA(dir);
}

void KeepCurrentFolder(char* folder, size_t size)
{
    GetCurrentDirectoryA(DWORD(size), folder);
}

// The chosen file's folder becomes the current folder, as the open dialog leaves it
// (a path typed whole does not always move it).
void EnterFolderOf(const char* path)
{
    char folder[MAX_PATH];
    snprintf(folder, sizeof folder, "%s", path);
    // A bare file name has no backslash and leaves the current folder as it is.
    if (char* slash = strrchr(folder, '\\')) {
        *slash = 0;
        SetCurrentDirectoryA(folder);
    }
}

}  // namespace

// Takes the length from the record count of the animation's table. A file or table that cannot be
// opened skips only the frame counts; the storage cell and the redraw still follow, and the result
// is still true.
bool JobApplyAnimationFrames(JobFileUi& ui, CJobAction* line, const char* animationPath)
{
    CJobCell* cell = line ? line->FindCell(4) : nullptr;
    if (!cell || !line->m_mainBlock)
        return false;
    const int file = DkOpen(nullptr, animationPath, DK_KEY_NUMBER);
    if (file >= 0) {
        int32_t result = 0;
        const int table = DkOpenTable(file, &result, "ForwardFrames");
        if (table >= 0) {
            const int32_t frames = JobAnimationFrameCount(DkRecordCount(table));
            if (frames > 0) {
                CFramesCell* f = static_cast<CFramesCell*>(cell);
                // The three counts and the page's event length are set together so that the line
                // and its page agree.
                f->m_frames = frames;
                f->m_step = frames;
                f->m_secondCount = frames;
                ui.SetPageEventLength(line->m_mainBlock, double(frames));
            }
            // The table is closed before the file it was opened from.
            DkClose(table);
        }
        DkClose(file);
    }
    if (CJobCell* storage = line->FindCell(22))
        static_cast<CValueCell*>(storage)->m_value = 2;
    ui.RedrawLine(line);
    return true;
}

void JobImportAnimation(JobFileUi& ui)
{
    JobFileState& st = JobFiles();
    EnterFolder(st.animationDir);
    // The pattern is handed to the dialog in the same buffer that brings the path back.
    char path[MAX_PATH] = "*.kaf";
    if (ui.AskAnimationFile(path, sizeof path) && *path) {
        EnterFolderOf(path);
        snprintf(st.animationImport, sizeof st.animationImport, "%s", path);
        // The page load takes the path from the shared state while this flag is set, so path and
        // flag must be in place before the commands below, and the flag is cleared right after
        // them.
        st.animationImportOn = true;
        if (ui.AppMode() != 0)
            ui.PageEngineCommand(997, 0);
        ui.PageEngineCommand(996, 0);
        ui.PageEngineCommand(999, 0);
        st.animationImportOn = false;
        ui.SetVideoFormat(nullptr, 10);
        // Runs after the page commands, so the counts go to the line that is current once they are
        // done.
        JobApplyAnimationFrames(ui, ui.TakeLine(), path);
    }
    // Reached after a cancel too: whatever folder is current by then is kept and written to the
    // settings.
    KeepCurrentFolder(st.animationDir, sizeof st.animationDir);
    ui.WriteDirectories();
}

void JobImportTitles(JobFileUi& ui, bool cgr)
{
    JobFileState& st = JobFiles();
    EnterFolder(st.titleDir);
    // Remembered across the loop, so that several old-style files start the conversion commands
    // once, after the last import.
    bool convert = false;
    // Room for sixteen full paths, since a multiple selection returns all its names in one buffer.
    std::vector<char> buffer(MAX_PATH * 16, 0);
    snprintf(buffer.data(), buffer.size(), "%s", cgr ? "*.CGR" : "*.QCG");
    const bool multiple = JobSettings().hostType == 6;
    if (ui.AskTitleFiles(cgr, multiple, buffer.data(), buffer.size())) {
        const std::vector<std::string> files = JobSelectedFiles(buffer.data(), buffer.size());
        if (!files.empty())
            EnterFolderOf(files[0].c_str());
        for (size_t i = 0; i < files.size(); ++i) {
            ui.ImportTitleFile(cgr, files[i].c_str());
            // Looked up again for each file, because the import and the inserted line can change
            // which line is current.
            CJobAction* line = Job().FirstEvent() ? ui.TakeLine() : nullptr;
            if (line && line->m_mainBlock) {
                if (!cgr) {
                    ui.SetWaitCursor(true);
                    const bool old = ui.IsOldLayout(line->m_mainBlock);
                    ui.SetWaitCursor(false);
                    if (old) {
                        char text[520];
                        if (TundraLoadString(nullptr, 22051, text, sizeof text) <= 0)
                            snprintf(text, sizeof text, "%s",
                                     "This playlist contains old-style layouts. You must run Edit->Update Job "
                                     "Templates to convert them.");
                        ui.Box(text, MB_ICONQUESTION);
                        convert = true;
                    }
                }
                if (line->FindCell(4))
                    ui.RedrawLine(line);
                // Marks the line as changed, so the import counts as an unsaved edit.
                line->m_changed = 1;
            }
            // Only between files: three files insert two lines, and no empty line is left after
            // the last.
            if (i + 1 < files.size())
                ui.InsertLineAfterCurrent();
        }
        ui.PageEngineCommand(863, 0);
    }
    if (convert) {
        ui.MainCommand(128, 0);
        ui.MainCommand(369, 1);
    }
    KeepCurrentFolder(st.titleDir, sizeof st.titleDir);
    ui.WriteDirectories();
}
