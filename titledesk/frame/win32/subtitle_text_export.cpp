/*
 * Writes the current job to a text file, in a sequencer or a subtitle layout. ExportSubtitleText
 * asks for the path, builds the whole text in memory by walking the job's events and their lines,
 * and only then touches the disk, through writeBesideAndRename. The helpers turn one line into
 * either a set of cell fields or the text of its page. InstallTextExports hooks the export to the
 * command switch by setting one entry.
 */
#include "frame/win32/subtitle_text_export.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/progress_dlg.h"
#include "cg_engine.h"
#include "frame/core/subtitle_text_file.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_queries.h"
#include "layout_rec.h"
#include "online/online_files.h"
#include "subtitles/win32/subtitle_export.h"
#include "tundra32_dialogs.h"
#include "tundra32_files.h"

bool (*g_pfnWriteSubtitleTextBytes)(const char* path, const void* bytes, size_t size) = nullptr;

namespace {

// Writes beside the target, then renames over it: the old file stays until the new
// one is whole.
bool writeBesideAndRename(const char* path, const std::string& text) {
    // A set hook takes over completely: no side file, no flush and no rename happen here.
    if (g_pfnWriteSubtitleTextBytes) return g_pfnWriteSubtitleTextBytes(path, text.data(), text.size());
    const std::string beside = std::string(path) + ".new";
    HANDLE file = ::CreateFileA(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    // Empty text skips the write and still counts as success, leaving a file of zero bytes;
    // otherwise a short write is a failure.
    bool ok = text.empty() || (::WriteFile(file, text.data(), DWORD(text.size()), &wrote, nullptr) && wrote == text.size());
    // The call stands left of && ok so it runs even after a failed write; on the next line that
    // same order guarantees the handle is closed before the move or the delete.
    ok = ::FlushFileBuffers(file) && ok;
    ok = ::CloseHandle(file) && ok;
    if (ok) ok = ::MoveFileExA(beside.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) ::DeleteFileA(beside.c_str());
    return ok;
}

bool askPath(CMainFrame* frame, bool subtitle, std::string* path) {
    // The dialog reads this as the suggested name and overwrites it with the chosen path.
    char buffer[MAX_PATH] = "roll.txt";
    TundraFileRequest request{};
    request.ofn.lStructSize = sizeof request.ofn;
    request.ofn.hwndOwner = frame->GetSafeHwnd();
    request.ofn.lpstrFilter = subtitle ? "Subtitle Text Files (*.TXT)\0*.TXT\0" : "Text Files (*.TXT)\0*.TXT\0";
    request.ofn.lpstrFile = buffer;
    request.ofn.nMaxFile = sizeof buffer;
    request.ofn.lpstrDefExt = "txt";
    request.ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    if (!TundraSaveFileDialog(&request)) return false;
    *path = buffer;
    return true;
}

// An absent cell reads as empty text, so callers need no check of their own.
std::string cellText(CJobAction* line, int id) {
    CJobCell* cell = line->FindCell(id);
    if (!cell) return std::string();
    char text[256] = {};
    cell->GetText(text, sizeof text);
    return text;
}

SequencerRecordFields sequencerFields(CJobAction* line) {
    SequencerRecordFields f;
    f.jobNumber = cellText(line, 6);
    f.name = cellText(line, 2);
    f.type = cellText(line, 3);
    // The duration is taken as a number from the cell's m_speed rather than its text; when cell 4
    // is missing or of another type, the record keeps its default.
    if (auto* duration = dynamic_cast<CFramesCell*>(line->FindCell(4))) f.duration = duration->m_speed;
    f.note = cellText(line, 19);
    char online[MAX_PATH] = {};
    int exists = 0;
    f.onlineStale = JobOnlineFileOutOfDate(0, line, online, &exists) != 0;
    f.onlineFile = online;
    f.onlineExists = exists != 0;
    return f;
}

// Text exists only for a line of kind 14 with a page and a running page engine; every other case
// gives an empty string, which the caller passes on as a null record.
std::string pageText(CJobAction* line) {
    const void* page = line->m_kind == 14 ? line->PageForEngine() : nullptr;
    if (!page || !g_pfnPageEngineRuns || !g_pfnPageEngineRuns()) return std::string();
    char text[kSubtitlePageTextBytes] = {};
    CgGetPageText(static_cast<LAYOUT_REC*>(const_cast<void*>(page)), text, sizeof text, 0);
    // Ends the text here whatever the engine wrote, since the string is built up to the first
    // zero.
    text[sizeof text - 1] = 0;
    return text;
}

SubtitleTextDate today() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return SubtitleTextDate{t.wYear, t.wMonth, t.wDay};
}

}  // namespace

void ExportSubtitleText(CMainFrame* frame, int variant) {
    if (!frame || !JobHostInstalled()) return;
    const bool subtitle = variant == 1;
    if (theAppState.m_nMode == 0 && g_pfnPageEngineHostWindow && g_pfnPageEngineHostWindow())
        SendPageEngineCommand(999, 0);  // the page being edited into the job first
    std::string chosen;
    if (!askPath(frame, subtitle, &chosen)) return;
    const std::string path = SubtitleTextPath(chosen);

    ::SetCursor(theAppState.m_hWaitCursor);
    auto* progress = new CProgressDlg("PACIFY", frame);
    // The dialog may have no window; then the export runs on without showing progress, and each
    // later use checks the handle again.
    if (progress->GetSafeHwnd()) {
        g_pProgressDlg = progress;
        progress->SetDlgItemText(212, subtitle ? "Writing Subtitle Text File..." : "Writing Sequencer Text File...");
        progress->SetProgress(1, JobCountActions());
    }
    const auto step = [&] {
        if (progress->GetSafeHwnd()) progress->Step();
    };
    SubtitleTextFile file(subtitle ? SubtitleTextVariant::Subtitle : SubtitleTextVariant::Sequencer);
    const SubtitleTextDate date = today();
    const char* product = GetProductString();
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next) {
        file.BeginEvent(product ? product : "", date, e->m_label);
        for (CJobAction* line = e->m_firstLine; line; line = line->m_next) {
            // An event's first line gets no record, only a progress step; an event with lines A, B
            // and C yields records for B and C.
            if (line != e->m_firstLine) {
                if (subtitle) {
                    const std::string text = pageText(line);
                    file.AddSubtitleRecord(text.empty() ? nullptr : text.c_str());
                } else {
                    file.AddSequencerRecord(sequencerFields(line));
                }
            }
            step();
        }
        step();
    }
    const bool written = writeBesideAndRename(path.c_str(), file.Text());
    if (progress->GetSafeHwnd()) progress->DestroyWindow();
    delete progress;
    g_pProgressDlg = nullptr;
    ::SetCursor(theAppState.m_hArrowCursor);
    if (!written) {
        char text[MAX_PATH + 32];
        std::snprintf(text, sizeof text, "Unable to write %s.", path.c_str());
        TundraAskBox(frame->GetSafeHwnd(), text, product ? product : "", 0x30);
    }
}

void InstallTextExports() {
    g_switchEntries.textExport = [](CMainFrame* frame, UINT id) {
        if (id == 115 || id == 171) ExportSubtitleText(frame, id == 171 ? 1 : 0);
        else if (id == 172) SubtitleExportRun(frame);
    };
}
