// The main frame's dialogs, help and window entries: Preferences and Page Setup
// (toolkit tab dialogs), the tool-tip switch, the help commands, the About box and
// the maker's web page, the system commands, focus, moving and the end of the
// session; and the frame's broadcast and message box.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/host_types.h"
#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "frame/core/dialog_rules.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/frame_dialogs.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "tundra32.h"
#include "tundra32_tab_dialog.h"
#include "tundra32_tabs.h"
#include "views/win32/bitmap_palette.h"
#include "views/win32/cc_button.h"
#include "views/win32/frame/cg_editor_bar.h"

// Each of these three pointers is tested at the moment of the call, so null leaves the system's
// own route in force and a pointer set later takes effect from the next call.
void (*g_pfnFrameWinHelp)(HWND window, const char* file, UINT command, ULONG_PTR data) = nullptr;
void (*g_pfnOpenWebPage)(const char* address) = nullptr;
int (*g_pfnEngineDbcsMode)() = nullptr;

namespace {

enum : UINT { kToolTipsItem = 21011, kButtonPackageMessage = 0x41B, kButtonImageProperty = 0x1172 };

// The instance kept in the application state wins; while that is null, the framework's instance
// stands in, so resource lookups have a module from the start.
HINSTANCE programInstance() {
    return theAppState.m_hInstance ? static_cast<HINSTANCE>(theAppState.m_hInstance) : AfxGetInstanceHandle();
}

// The fallback is returned when the load reports zero or fewer characters, so a caption or button
// text is present even if the string table lacks the entry.
std::string resourceText(UINT id, const char* fallback) {
    char text[520] = {};
    if (TundraLoadString(nullptr, id, text, sizeof text) <= 0) return fallback;
    return text;
}

// GetModuleHandleA neither loads the engine nor holds a reference to it. Before the engine is in
// the process the answer is therefore false, and the function is looked up again by ordinal 37 on
// each call.
bool engineDoubleByte() {
    if (g_pfnEngineDbcsMode) return g_pfnEngineDbcsMode() != 0;
    HMODULE engine = ::GetModuleHandleA("pagecore.dll");
    auto fn = engine ? reinterpret_cast<int (*)()>(::GetProcAddress(engine, MAKEINTRESOURCEA(37))) : nullptr;
    return fn && fn() != 0;
}

void helpCall(HWND window, const char* file, UINT command, ULONG_PTR data) {
    if (g_pfnFrameWinHelp) g_pfnFrameWinHelp(window, file, command, data);
    else ::WinHelpA(window, file, command, data);
}

// Matches the caption exactly, ampersand included, so "&Help" is found but "Help" is not. The
// result is also null when the matching item is a plain command with no submenu. A bad menu handle
// gives a count of -1 and the loop does not run.
HMENU findPopup(HMENU menu, const char* caption) {
    if (!menu) return nullptr;
    const int n = ::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char text[64] = {};
        ::GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        if (std::strcmp(text, caption) == 0) return ::GetSubMenu(menu, i);
    }
    return nullptr;
}

// The frame's own page of the Preferences dialog (its command 882).
void addGeneralPage(CMainFrame*, LPARAM dialog) {
    // The dialog handle travels in the LPARAM of the broadcast command, so a command 882 that
    // carries no dialog adds nothing.
    if (!dialog) return;
    TundraTabAddPage(reinterpret_cast<void*>(dialog), resourceText(22341, "General").c_str(), programInstance(),
                     MAKEINTRESOURCEA(8001), reinterpret_cast<void*>(&SettingsDialogHook), 0, 0, 0);
}

}  // namespace

void InstallFrameDialogs() {
    // Fills the entry only while it is empty, so a page routine set earlier is kept and repeated
    // calls do no harm.
    if (!g_switchEntries.addPreferencePages) g_switchEntries.addPreferencePages = addGeneralPage;
}

// ---------------------------------------------------------------- the product picture and the About box

HBITMAP LoadProductBitmap(int) {
    // The resource pack is loaded for the one bitmap and freed at once.
    HMODULE pack = ::LoadLibraryA("artpack.dll");
    if (!pack) return nullptr;
    const int id = theAppState.m_nHostType == 6 ? 1006 : 1002;
    // LoadBitmapA creates a GDI object that does not depend on the module, so the handle stays
    // valid after the pack is freed. The caller has to delete it.
    HBITMAP bitmap = ::LoadBitmapA(pack, MAKEINTRESOURCEA(id));
    ::FreeLibrary(pack);
    return bitmap;
}

void OpenMakerWebPage() {
    char address[1024] = {};
    ::GetPrivateProfileStringA("Preferences", "WebPage", "", address, sizeof address, SettingsFilePath());
    // ShellExecuteA with "open" starts programs and documents as readily as pages, so this test
    // must stay ahead of both routes.
    if (!WebAddressAccepted(address)) return;
    if (g_pfnOpenWebPage) g_pfnOpenWebPage(address);
    else ::ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

BEGIN_MESSAGE_MAP(CAboutBoxDlg, CDialog)
    ON_COMMAND(22333, OnWebButton)
END_MESSAGE_MAP()

CAboutBoxDlg::CAboutBoxDlg(LPCSTR templateName, CWnd* parent) : CDialog(templateName, parent) {}

BOOL CAboutBoxDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(21017, AboutVersionText(engineDoubleByte()).c_str());
    // The picture is optional twice over: a template without control 21016 skips the block, and a
    // null bitmap leaves the control as the template made it.
    if (HWND picture = ::GetDlgItem(m_hWnd, 21016)) {
        // The control keeps a copy of its own; ours goes.
        if (HBITMAP bitmap = LoadProductBitmap(0)) {
            ::SendMessageA(picture, 0x40E, kButtonImageProperty, LPARAM(bitmap));
            ::DeleteObject(bitmap);
        }
    }
    return FALSE;
}

// Ends the box with 1, the value of IDOK, without the data exchange that CDialog::OnOK would run
// first.
void CAboutBoxDlg::OnOK() { EndDialog(1); }

void CAboutBoxDlg::OnWebButton() { OpenMakerWebPage(); }

// ---------------------------------------------------------------- shared routines

LRESULT CMainFrame::BroadcastCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ::SendMessageA(window ? window : m_hWnd, message, wParam, lParam);
    // The page engine is given only the two parameters, not the message number, while the effects
    // dialogs get all three. Slots 0 and 2 of g_modeBars decide whether each is called. The
    // receivers' answers are dropped and the result is 1 whatever they return.
    if (g_modeBars[0]) SendPageEngineCommand(UINT(wParam), lParam);
    if (g_modeBars[2]) FxDialogCommand(message, wParam, lParam);
    return 1;
}

int CMainFrame::ProductMessageBox(HWND owner, const char* text, UINT style) {
    return TundraMessageBox(owner, style, 0, GetProductString(), text);
}

// ---------------------------------------------------------------- commands

void CMainFrame::OnPreferences() {
    // The texts are held in named strings so that the pointers handed to the toolkit stay valid
    // until after the dialog is destroyed.
    const std::string ok = resourceText(22323, "&OK"), cancel = resourceText(22324, "&Cancel");  // 1
    const std::string caption = resourceText(22305, "Velmora Preferences");
    void* dialog = TundraTabDialogCreate(m_hWnd, programInstance(), caption.c_str(), 0, 0, 0, 0x400, ok.c_str(),
                                         cancel.c_str(), 0);  // 2
    if (!dialog) return;
    // The send is synchronous, so every receiver has added its pages through the handle in lParam
    // before the dialog starts to run.
    BroadcastCommand(m_hWnd, WM_COMMAND, 882, reinterpret_cast<LPARAM>(dialog));  // 3
    // Only a result of 1 announces changed preferences, with a code worked out from the current
    // mode. The dialog still exists while the receivers handle command 894, so it must be
    // destroyed after this and not before.
    if (TundraTabDialogRun(dialog) == 1)  // 4
        BroadcastCommand(m_hWnd, WM_COMMAND, 894, PreferencesChangeCode(theAppState.m_nMode));
    TundraTabDialogDestroy(dialog);  // 5
}

void CMainFrame::OnPageSetup() {
    // Mode 3 chooses both the caption and the page: "Store Print Preferences" with template 8011.
    // Every other mode gets "Print Preferences" with 8013.
    const bool store = theAppState.m_nMode == 3;
    void* dialog = TundraTabDialogCreate(m_hWnd, programInstance(), store ? "Store Print Preferences" : "Print Preferences",
                                         0, 0, 0, 0, "&OK", "&Cancel", 0);
    if (!dialog) return;
    TundraTabAddPage(dialog, "Print Setup", programInstance(), MAKEINTRESOURCEA(store ? 8011 : 8013), nullptr, 0, 0, 0);
    TundraTabSetFont(dialog, "Myriad Web", 8);
    TundraTabDialogRun(dialog);
    TundraTabDialogDestroy(dialog);
}

void CMainFrame::OnToolTips() {
    // This button exists only to receive kButtonPackageMessage further down. Its style 0x40009083
    // contains WS_CHILD but not WS_VISIBLE, so it does not appear on the frame.
    CCButton temporary;  // 1
    const RECT r{0, 0, 10, 10};
    temporary.Create("", 0x40009083, r, this, 18000);
    // The new state comes from the stored setting and not from the menu tick: a stored 0 turns the
    // tips on, any other value turns them off.
    const bool on = g_settings.toolTips == 0;
    CControlBar* bars[] = {&m_wndCgEditToolBar, &m_wndToolBar,  &m_wndHostToolBar,
                           &m_wndSequencerToolBar, &m_wndFxToolBar, Bar(11058)};
    for (CControlBar* bar : bars) {
        // Bar(11058) can be null, unlike the member bars ahead of it in the list.
        if (!bar) continue;
        const DWORD style = bar->GetBarStyle();
        // Only the tool-tip bit changes; the alignment and border bits read just before are
        // written back as they were.
        bar->SetBarStyle(on ? style | CBRS_TOOLTIPS : style & ~DWORD(CBRS_TOOLTIPS));
    }
    g_settings.toolTips = on ? 1 : 0;
    if (temporary.m_hWnd) ::SendMessageA(temporary.m_hWnd, kButtonPackageMessage, on ? 3 : 2, 0x8000);
    // The item of the "&Help" popup (or wherever the mode's menu holds it).
    HMENU menu = ::GetMenu(m_hWnd);
    const UINT check = MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED);
    HMENU help = findPopup(menu, "&Help");
    // CheckMenuItem answers -1 when the item is not in that menu. The tick is then tried on the
    // whole menu bar, where a search by command also looks into the submenus.
    if (!help || ::CheckMenuItem(help, kToolTipsItem, check) == DWORD(-1))
        if (menu) ::CheckMenuItem(menu, kToolTipsItem, check);
    if (temporary.m_hWnd) temporary.DestroyWindow();  // 4
}

void CMainFrame::OnHelpTopics() {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_CONTENTS);
}

void CMainFrame::OnHelpSearch() {
    CWinApp* app = AfxGetApp();
    std::string name = app && app->m_pszHelpFilePath ? app->m_pszHelpFilePath : "";
    // Drops the folder, so "C:\Apps\titler.hlp" becomes "titler.hlp"; a name without a backslash
    // stays whole. HelpSearchPath then builds the path from the program file and this name.
    if (const size_t slash = name.rfind('\\'); slash != std::string::npos) name = name.substr(slash + 1);
    if (name.empty()) name = HelpFileName(theAppState.m_nHostType);
    const std::string path = HelpSearchPath(theAppState.m_szProgramFile, name.c_str());
    // The contents call comes first so that the viewer has the file open when the second call runs
    // the Search() macro in it.
    helpCall(m_hWnd, path.c_str(), HELP_CONTENTS, 0);
    helpCall(m_hWnd, path.c_str(), HELP_COMMAND, reinterpret_cast<ULONG_PTR>("Search()"));
}

void CMainFrame::OnAbout() {
    auto* about = new CAboutBoxDlg(AboutTemplateName(theAppState.m_nHostType), this);
    about->DoModal();
    delete about;
}

void CMainFrame::OnWebPage() { OpenMakerWebPage(); }

// ---------------------------------------------------------------- window messages

void CMainFrame::OnSysCommand(UINT id, LPARAM lParam) {
    // The whole value is compared: a minimise from the keyboard menu (low bits set)
    // is not held back.
    if (id == SC_MINIMIZE && m_bMinimizeLock) return;
    CMDIFrameWnd::OnSysCommand(id, lParam);
}

void CMainFrame::OnSetFocus(CWnd*) {
    // The frame keeps the keyboard focus; no view is handed it.
}

void CMainFrame::OnKillFocus(CWnd* next) { CMDIFrameWnd::OnKillFocus(next); }

void CMainFrame::OnMove(int x, int y) {
    CMDIFrameWnd::OnMove(x, y);
    // Moves that arrive while the frame is still being created must not overwrite the stored
    // place.
    if (!m_bFrameCreated) return;
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // The window rectangle gives the outer corner in screen coordinates, whereas the x and y of
    // the message describe the client area.
    g_settings.frame.x = r.left;
    g_settings.frame.y = r.top;
}

LRESULT CMainFrame::OnEnterSizeMove(WPARAM, LPARAM) { return 0; }

// Agrees to the end of the session without asking about unsaved work.
BOOL CMainFrame::OnQueryEndSession() { return TRUE; }
