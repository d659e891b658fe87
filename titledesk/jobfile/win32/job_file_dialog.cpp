/*
 * Runs the job file dialog and the title export prompt, and hands the chosen paths to the caller's
 * buffers. PromptJobFileName builds a CJobFileDialog and runs it modally. While it is up, the
 * dialog calls back into OnInitDone and OnFileNameOK, which relabel the button and complete the
 * typed name. PromptQcgFileName loops over a plain dialog until a name proves usable or the
 * operator cancels, then stores the folder in the shared JobFiles() state. The two JobFileUi
 * members at the end only translate a mode into the flags of PromptJobFileName.
 */
#include "jobfile/win32/job_file_dialog.h"
#include <stdio.h>
#include <string.h>
#include <dlgs.h>
#include "jobfile/job_command_rules.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/job_file_ops.h"
#include "tundra32.h"

namespace {

DWORD JobDialogFlags(BOOL open)
{
    return OFN_HIDEREADONLY | (open ? 0 : OFN_OVERWRITEPROMPT);
}

// The dialog window the hook's child belongs to (Explorer layout), or the hook's.
HWND DialogOf(HWND hook)
{
    HWND parent = hook ? ::GetParent(hook) : nullptr;
    return parent ? parent : hook;
}

}  // namespace

CJobFileDialog::CJobFileDialog(BOOL open, BOOL deleteMode)
    : CFileDialog(open, "VLM", nullptr, JobDialogFlags(open), "Velmora (*.VLM)|*.VLM||", nullptr),
      m_deleteMode(deleteMode)
{
    m_ofn.hwndOwner = nullptr;
    if (deleteMode) {
        char text[64];
        // A missing string resource gives a length of 0 or less, and the English word takes its
        // place.
        if (TundraLoadString(nullptr, 22342, text, sizeof text) <= 0)
            snprintf(text, sizeof text, "%s", "Delete");
        // The dialog keeps only the pointer until DoModal runs, so the text must live in a member;
        // the local buffer is gone by then.
        m_title = text;
        m_ofn.lpstrTitle = m_title;
    }
}

void CJobFileDialog::OnInitDone()
{
    if (m_deleteMode && m_hWnd)
        ::SetDlgItemTextA(DialogOf(m_hWnd), IDOK, "Delete");
}

BOOL CJobFileDialog::OnFileNameOK()
{
    char completed[MAX_PATH];
    if (!m_hWnd) {
        // No window (a scripted dialog): the chosen name is completed where it stands.
        char* name = m_ofn.lpstrFile;
        // Leaves name just after the last separator, so only the file name is completed and the
        // folder part stays untouched.
        for (char* p = m_ofn.lpstrFile; *p; ++p)
            if (*p == '\\' || *p == '/')
                name = p + 1;
        // The strict comparison leaves room for the terminator: an 8-character folder part and an
        // 8-character name need nMaxFile to be at least 17. A longer result leaves the name as it
        // was.
        if (JobDialogCompleteName(name, completed, sizeof completed) &&
            size_t(name - m_ofn.lpstrFile) + strlen(completed) < m_ofn.nMaxFile)
            strcpy(name, completed);
        return FALSE;
    }
    // The typed name as the dialog reports it, completed in the dialog's own
    // file-name field; the dialog then confirms again with the completed name.
    HWND dialog = DialogOf(m_hWnd);
    char typed[MAX_PATH] = {};
    if (::SendMessageA(dialog, CDM_GETSPEC, sizeof typed, (LPARAM)typed) <= 0)
        return FALSE;
    // This ends the second pass. Once the field holds the completed name, completing it again
    // changes nothing and FALSE lets the dialog close; without the comparison, the posted OK would
    // repeat forever.
    if (!JobDialogCompleteName(typed, completed, sizeof completed) || strcmp(completed, typed) == 0)
        return FALSE;
    // The name field is a combo box in some dialog layouts and a plain edit control in others.
    const int field = ::GetDlgItem(dialog, cmb13) ? cmb13 : edt1;
    ::SendMessageA(dialog, CDM_SETCONTROLTEXT, field, (LPARAM)completed);
    ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    // TRUE keeps the dialog open, so the posted OK still finds it there.
    return TRUE;
}

BOOL PromptJobFileName(BOOL open, char* path, size_t pathSize, char* title, size_t titleSize, BOOL deleteMode)
{
    CJobFileDialog dialog(open, deleteMode);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    if (path && pathSize)
        snprintf(path, pathSize, "%s", (LPCSTR)dialog.GetPathName());
    if (title && titleSize)
        snprintf(title, titleSize, "%s", (LPCSTR)dialog.GetFileName());
    return TRUE;
}

BOOL PromptQcgFileName(char* path)
{
    JobFileState& st = JobFiles();
    const char* folder = *st.titleDir ? st.titleDir : st.jobDir;
    for (;;) {
        CFileDialog dialog(FALSE, "QCG", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "Velmora (*.QCG)|*.QCG||",
                           nullptr);
        if (*folder)
            dialog.m_ofn.lpstrInitialDir = folder;
        if (dialog.DoModal() != IDOK) {
            strcpy(path, "0.QCG");
            return FALSE;
        }
        char name[MAX_PATH];
        // A name that cannot be turned into a title file name brings the dialog up again.
        if (!JobQcgFileName(dialog.GetPathName(), name, sizeof name))
            continue;
        // A file that opens for reading proves the name; else one must be creatable.
        bool valid = false;
        HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            // CREATE_NEW fails when the file exists, so the DeleteFileA below can only remove the
            // empty file made by this probe, not an operator's file that could not be read.
            valid = true;
        } else if ((h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)) != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            DeleteFileA(name);
            valid = true;
        }
        if (!valid) {
            char text[600];
            snprintf(text, sizeof text, "%s\nInvalid File Name", name);
            TundraMessageBox(JobFileOwner(), MB_ICONEXCLAMATION, 0, JobSettings().productTitle, text);
            continue;
        }
        // Copied out before name is cut at its last backslash: "D:\TITLES\A.QCG" goes to path and
        // "D:\TITLES" becomes the title folder.
        snprintf(path, MAX_PATH, "%s", name);
        char* slash = strrchr(name, '\\');
        if (slash) {
            *slash = 0;
            SetCurrentDirectoryA(name);
            snprintf(st.titleDir, sizeof st.titleDir, "%s", name);
        }
        JobSaveDirectories();
        return TRUE;
    }
}

bool JobFileUi::AskSaveAsPath(char* path, size_t size)
{
    return PromptJobFileName(FALSE, path, size, nullptr, 0, FALSE) != FALSE;
}

bool JobFileUi::AskJobFileName(int mode, char* path, size_t size)
{
    return PromptJobFileName(mode == kJobDialogOpen, path, size, nullptr, 0, mode == kJobDialogDelete) != FALSE;
}
