/*
 * Applies the main frame's title and help rules and runs the two folder choosers for image output.
 * Both choosers go through Choose, which hands the toolkit dialog a hook; ExportTypeHook adds a
 * combo box to the export dialog and, on OK, stores its selection in g_nImageExportType. Choose
 * copies that global to the caller after the dialog has closed. The hook also reads
 * g_nRunningCommand, so the running command has to be set before the dialog opens.
 */
#include "views/win32/frame/frame_services.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include <classlib.h>

#include "app/win32/app_state.h"
#include "tundra32_files.h"
#include "views/host_view_rules.h"

int32_t g_nImageExportType = 0;
int32_t g_nRunningCommand = 0;

namespace {

// kTypeList is the existing control whose place the new combo takes; kExportTypeCombo is the id
// the hook gives that combo and later reads it by.
enum : int { kTypeLabel = 0x441, kTypeList = 0x470, kExportTypeCombo = 0x472 };

int Choose(HWND owner, char* path, int32_t* exportType, const char* title, const char* section, void* hook)
{
    const int answer = TundraDirectoryDialog(owner, title, path, "velmor.ini", section, hook, 0);
    const int result = DirectoryChooserResult(answer, path);
    // On a cancelled dialog the caller's export type keeps its old value. A null exportType means
    // the caller does not want it.
    if (result && exportType)
        *exportType = g_nImageExportType;
    return result;
}

}  // namespace

// The default handling comes in as a callback with an opaque context, so the rule itself needs no
// frame object. A null passOn answers 0 even for an accepted title.
LRESULT FrameSetTextRule(HWND, LPARAM text, LRESULT (*passOn)(void* context), void* context)
{
    if (!FrameTitleAccepted(reinterpret_cast<const char*>(text)))
        return 0;
    return passOn ? passOn(context) : 0;
}

const char* HelpFilePath()
{
    // Static, so the returned pointer stays valid after the call; each call writes the same buffer
    // again.
    static char path[MAX_PATH];
    char program[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, program, sizeof program);
    if (char* slash = std::strrchr(program, '\\'))
        slash[1] = 0;
    else
        program[0] = 0;
    std::snprintf(path, sizeof path, "%sRV.HLP", program);
    return path;
}

LRESULT FrameHelp(int mode)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->m_pszHelpFilePath = HelpFilePath();
    app->WinHelp(0, HELP_CONTENTS);
    // A context of 0 means the mode has no topic, and the contents page stays as the last request.
    if (const uint32_t context = HelpContextForMode(mode))
        app->WinHelp(context, HELP_CONTEXT);
    return 1;
}

int ChooseOnlineDirectory(HWND owner, char* path, int32_t* exportType)
{
    return Choose(owner, path, exportType, "Select Online Output Directory", "Online Images Preferences",
                  reinterpret_cast<void*>(OnlineDirectoryHook));
}

int ChooseExportDirectory(HWND owner, char* path, int32_t* exportType)
{
    return Choose(owner, path, exportType, "Select an Image Directory", "Export All Images Preferences",
                  reinterpret_cast<void*>(ExportTypeHook));
}

// Answering 1 to WM_INITDIALOG lets the dialog set its default focus; 0 leaves other messages to
// the dialog.
UINT_PTR CALLBACK OnlineDirectoryHook(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? 1 : 0; }

UINT_PTR CALLBACK ExportTypeHook(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    HWND dialog = ::GetParent(window);
    if (message == WM_INITDIALOG) {
        ::SendMessageA(dialog, CDM_SETCONTROLTEXT, kTypeLabel, reinterpret_cast<LPARAM>("Export Type:"));
        RECT r{};
        // Two points convert the whole rectangle from screen to dialog coordinates, which the
        // combo's creation needs. If the control is absent the rectangle stays all zero.
        if (HWND list = ::GetDlgItem(dialog, kTypeList)) {
            ::GetWindowRect(list, &r);
            ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        }
        const int w = r.right - r.left, h = r.bottom - r.top;
        // The height of a drop-down combo includes its open list, hence the factor 5: a list
        // control 100 wide and 20 high gives a combo of 101 by 101.
        HWND combo = ::CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                                       r.left, r.top, w + 1, h * 5 + 1, dialog,
                                       reinterpret_cast<HMENU>(INT_PTR(kExportTypeCombo)), nullptr, nullptr);
        if (!combo)
            return 1;
        ::SendMessageA(combo, WM_SETFONT, ::SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
        // The running command decides how many names are offered, counted from the start of the
        // table, so a combo index is also an export type. A remembered type beyond the offered
        // names leaves the combo with no selection.
        const int choices = ExportTypeChoices(g_nRunningCommand);
        for (int i = 0; i < choices; ++i)
            ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kExportTypeNames[i]));
        ::SendMessageA(combo, CB_SETCURSEL, WPARAM(g_nImageExportType), 0);
        return 1;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        const LRESULT selected = ::SendDlgItemMessageA(dialog, kExportTypeCombo, CB_GETCURSEL, 0, 0);
        // With nothing selected, or no combo, the remembered type is kept.
        if (selected != CB_ERR)
            g_nImageExportType = int32_t(selected);
    }
    return 0;
}

// ---------------------------------------------------------------- the frame's handlers

#include "frame/win32/main_frame.h"

LRESULT CMainFrame::OnSetTextRule(WPARAM, LPARAM lParam)
{
    // Default() passes on the message MFC is currently handling with its original parameters, so
    // the callback needs nothing but the frame.
    return FrameSetTextRule(m_hWnd, lParam, [](void* frame) { return static_cast<CMainFrame*>(frame)->Default(); },
                            this);
}

LRESULT CMainFrame::OnHelpRule(WPARAM, LPARAM) { return FrameHelp(theAppState.m_nMode); }
