// The frame's image exports: every line of the job rendered into a folder (170),
// the store's selected images written into a folder (21038), the engine's own
// single image export (113) and the title exports (21044, 21120); the text and
// subtitle exports (115, 171, 172) are handed on through g_switchEntries.textExport.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/progress_dlg.h"
#include "app/win32/shell_links.h"
#include "cg_engine.h"
#include "frame/core/image_export_rules.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/title_export.h"
#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_queries.h"
#include "joblist/win32/job_list.h"
#include "koval32.h"
#include "store.h"
#include "tundra32.h"
#include "tundra32_tab_dialog.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/engine_services.h"
#include "views/win32/frame/frame_services.h"

namespace {

enum { kProgressTitle = 212 };

// A missing string and an empty one both give the fallback.
std::string resourceText(UINT id, const char* fallback) {
    char text[520] = {};
    if (TundraLoadString(nullptr, id, text, sizeof text) <= 0) return fallback;
    return text;
}

// The directory dialog of the exports over the frame; false when no drive folder
// was chosen.
bool chooseFolder(CMainFrame* frame, UINT command, std::string* folder, int32_t* type) {
    char path[MAX_PATH] = {};
    // The running command is replaced only while the dialog is open and is put back before the
    // result is tested, so a cancelled dialog leaves it unchanged too.
    const int32_t running = g_nRunningCommand;
    g_nRunningCommand = int32_t(command);
    const int chosen = ChooseExportDirectory(frame->m_hWnd, path, type);
    g_nRunningCommand = running;
    if (!chosen || !ExportFolderAccepted(path)) return false;
    *folder = ExportFolderWithSlash(path);
    return true;
}

// The progress window of an export, or null when it cannot be made.
CProgressDlg* openProgress(CMainFrame* frame, int32_t total, const std::string& title) {
    auto* dialog = new CProgressDlg("PACIFY", frame);
    if (!dialog->m_hWnd) {
        delete dialog;
        return nullptr;
    }
    // Set only once the window exists; closeProgress deletes the dialog and clears this pointer,
    // so each successful open needs its close.
    g_pProgressDlg = dialog;
    dialog->SetActiveWindow();
    dialog->Invalidate();
    dialog->UpdateWindow();
    dialog->SetProgress(1, total);
    dialog->SetFocus();
    dialog->SetActiveWindow();
    dialog->UpdateWindow();
    dialog->SetDlgItemText(kProgressTitle, title.c_str());
    return dialog;
}

// Accepts null, so the exports can call it whether or not the window could be made.
void closeProgress(CProgressDlg* dialog) {
    if (dialog) {
        dialog->DestroyWindow();
        delete dialog;
    }
    g_pProgressDlg = nullptr;
}

// The line is shortened to the control's width and painted at once, because the export loop does
// not wait for the message loop to repaint it.
void showStatus(CProgressDlg* dialog, const std::string& path) {
    if (!dialog) return;
    HWND control = ::GetDlgItem(dialog->m_hWnd, kProgressTitle);
    char text[600];
    std::snprintf(text, sizeof text, "Exporting Image %s", path.c_str());
    char fitted[600];
    TundraFitText(control, text, '.', fitted, sizeof fitted);
    ::SetWindowTextA(control, fitted);
    ::UpdateWindow(control);
}

int ask(CMainFrame* frame, UINT style, const std::string& text) {
    return TundraMessageBox(frame->m_hWnd, style | MB_ICONQUESTION, 0, GetProductString(), text.c_str());
}

// Renders the current page (the line loaded into the engine) into path.
void renderPage(const std::string& path) {
    // An event of type 4 is set to 0 for the render and back to 4 afterwards. Other types are left
    // alone, as is the -1 given when no engine runs.
    const bool animation = CurrentPageEventType() == 4;
    if (animation) SetPageEventType(nullptr, 0);
    // The request lives on the stack and its path points into the caller's string, so both are
    // valid only until the command returns.
    struct {
        const char* path;
        int32_t mode;
    } request{path.c_str(), g_settings.stillRenderMode};
    SendPageEngineCommand(900, LPARAM(&request));
    if (animation) SetPageEventType(nullptr, 4);
}

void frameExportCommand(CMainFrame* frame, UINT id) {
    switch (id) {
    case 170: frame->ExportAllImages(); break;
    case 21038: frame->ExportStoreImages(); break;
    case 21044: case 21120: frame->ExportTitleCommand(id); break;
    default: break;
    }
}

}  // namespace

void InstallExportCommands() { g_switchEntries.exportCommand = frameExportCommand; }

// Loads each line into the page engine in turn and renders what the engine then holds. For the
// title types that still is an intermediate step, from which ExportQcgTitle makes the title file.
// The engine's page changes along the way, so the current line is remembered first and the display
// is brought back at the end.
void CMainFrame::ExportAllImages() {
    SendPageEngineCommand(999, 0);  // 1
    std::string folder;
    int32_t type = 0;
    if (!chooseFolder(this, 170, &folder, &type)) return;  // 2
    CJobAction* remembered = FrameTakePage();  // 3
    const char* extension = ImageExportExtension(type, true);
    std::string questionFormat = resourceText(22246, "The file %s exists. Overwrite it?");
    const std::string overwriteAll = resourceText(22247, "Overwrite every existing file without asking?");
    CProgressDlg* progress =
        openProgress(this, JobHostInstalled() ? JobCountActions() : 0, resourceText(22216, "Exporting Images..."));  // 4
    bool all = false, cancel = false;
    for (CJobEvent* e = JobHostInstalled() ? Job().FirstEvent() : nullptr; e && !cancel; e = e->m_next) {  // 5
        // Starts after the event's first line, so an event with no further lines exports nothing.
        for (CJobAction* line = e->m_firstLine ? e->m_firstLine->m_next : nullptr; line && !cancel; line = line->m_next) {
            if (progress) progress->Step();
            // The target must be set before command 997 and cleared again before the next line;
            // the branch for a path that is too long therefore clears it itself.
            CallbackTargetLine = line;
            SendPageEngineCommand(997, 0);
            CJobCell* label = line->FindCell(6);
            const std::string path = folder + LabelFileName(label ? label->ShortName() : "", extension);
            if (!ExportPathFits(path)) {
                CallbackTargetLine = nullptr;
                continue;
            }
            showStatus(progress, path);
            bool skip = false;
            // Two lines with the same label give the same path, so the second can meet the file
            // just written for the first and bring up the question.
            if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES && !all) {
                char text[800];
                std::snprintf(text, sizeof text, questionFormat.c_str(), path.c_str());
                const int answer = ask(this, MB_YESNOCANCEL, text);
                // Cancel ends both loops and keeps the files already written. Yes overwrites this
                // file and then asks whether to stop asking for the rest of the run. No skips this
                // line only.
                if (answer == IDCANCEL) {
                    cancel = true;
                    skip = true;
                } else if (answer == IDYES) {
                    if (ask(this, MB_YESNO, overwriteAll) == IDYES) all = true;
                } else {
                    skip = true;
                }
            }
            if (!skip) {
                std::string still = path;
                // True by default, so a plain image is never deleted. For a title the answer is
                // taken before the render, since afterwards the file would exist in any case; only
                // a .KSF that was not there before is removed again.
                bool existed = true;
                if (type >= kExportQcg) {
                    // The still that the title file carries, beside it.
                    const size_t dot = still.rfind('.');
                    // Only the extension changes: a title path ending in Name.ext gets its still
                    // as Name.KSF in the same folder.
                    still = (dot == std::string::npos ? still : still.substr(0, dot)) + ".KSF";
                    existed = ::GetFileAttributesA(still.c_str()) != INVALID_FILE_ATTRIBUTES;
                }
                renderPage(still);
                if (type > kExportPct) {
                    ExportQcgTitle(nullptr, type, line, still.c_str());
                    if (!existed) ::DeleteFileA(still.c_str());
                }
            }
            CallbackTargetLine = nullptr;
        }
    }
    if (CJobList* strip = ProgramJobList(); strip && strip->GetSafeHwnd()) {  // 6
        if (remembered) strip->EnsureVisible(JobLineOfAction(remembered), 0, TRUE);
        strip->UpdateWindow();
    }
    if (JobHostInstalled())
        if (JobPane* pane = Job().Pane()) pane->Repaint();
    // Sent with CallbackTargetLine null again, so the engine is no longer directed at an exported
    // line.
    SendPageEngineCommand(997, 0);
    closeProgress(progress);
}

// Each selected image is read from the store into a global memory block, and that block is then
// converted into a file. The records arrive in batches, so the loop counts both its place in the
// whole selection and its place in the current batch.
void CMainFrame::ExportStoreImages() {
    std::string folder;
    int32_t type = 0;
    if (!chooseFolder(this, 21038, &folder, &type)) return;  // 1
    int total = 0, batch = 0;  // 2
    StoreRecord* records = StoreGetSelected(&total, StoreGetFolioNum(0), &batch);
    ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // An answer with records but no total still has to be freed.
    if (!records || total <= 0) {
        if (records) StoreFree(records);
        return;
    }
    const char* extension = ImageExportExtension(type, false);
    CProgressDlg* progress = openProgress(this, total, "Exporting Images...");  // 3
    int inBatch = 0;
    for (int i = 0; i < total; ++i) {  // 4
        // The last argument carries the start index in and the batch size out. With 25 images in
        // batches of 10, i = 10 frees the first batch and asks from 10 on. A null or empty batch
        // ends the export early.
        if (inBatch >= batch) {
            StoreFree(records);
            int start = i;
            records = StoreGetSelected(nullptr, StoreGetFolioNum(0), &start);
            batch = start;
            inBatch = 0;
            if (!records || batch <= 0) break;
        }
        // Refers into the current batch, so it must not be used after the batch is freed.
        const StoreRecord& r = records[inBatch++];
        ImageSourceRecord source;
        ImageTargetRecord target;
        std::memset(&source, 0, sizeof source);
        std::memset(&target, 0, sizeof target);
        source.options = STORE_READ_DIB;
        // The precision stops the copy at the field's width, so a name that fills it without a
        // zero byte is not read past its end.
        std::snprintf(source.path, sizeof source.path, "%.*s", int(sizeof r.storeName), r.storeName);
        HGLOBAL image = nullptr;
        target.bitsPerPixel = 32;
        // The read stores its memory handle in the local image through this pinned pointer, which
        // is released right after the call, whether or not it succeeded.
        target.globalOut = kvPinPointer(&image);
        const int read = StoreReadImage(m_hWnd, &source, &target, &r);
        kvUnpinPointer(target.globalOut);
        if (read && image) {
            const std::string path = folder + StoreImageFileName(r.number, extension);
            // Both records are reused for the conversion and cleared first, so that the store
            // name, the options and the bit depth of the read do not carry over.
            std::memset(&source, 0, sizeof source);
            std::memset(&target, 0, sizeof target);
            source.form = target.form = KV_FORM_TAG;
            source.globalBlock = kvPinPointer(image);
            std::snprintf(target.path, sizeof target.path, "%s", path.c_str());
            // A path that is too long skips only the conversion; the block is still unpinned and
            // freed.
            if (ExportPathFits(path)) kvConvert(&source, &target);
            kvUnpinPointer(source.globalBlock);
        }
        // Frees the block also when the read reported failure but left a handle.
        if (image) ::GlobalFree(image);
        if (progress) progress->Step();
    }
    if (records) StoreFree(records);  // the last batch too
    closeProgress(progress);
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}
