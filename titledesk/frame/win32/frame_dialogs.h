// The About box, the product picture, the maker's web page and the seams of the
// frame's help and web calls.
#pragma once
#include <windows.h>

#include "classlib.h"

// The About box: the product text in 21017, the product picture in 21016 (when the
// template has it), OK (1) and the web button (22333).
class CAboutBoxDlg : public CDialog {
public:
    CAboutBoxDlg(LPCSTR templateName, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnWebButton();
    DECLARE_MESSAGE_MAP()
};

// The product picture of the host type from the resource pack (the caller owns it);
// null when the pack or the bitmap is missing.
HBITMAP LoadProductBitmap(int flag);
// Opens the setting WebPage of Preferences in the shell when it is a web address.
void OpenMakerWebPage();
// The frame's page of the Preferences dialog behind command 882.
void InstallFrameDialogs();

// Replaceable calls: the system help viewer (WinHelpA), the shell's open of a web
// address, and the engine's double-byte mode (ordinal 37 of pagecore).
extern void (*g_pfnFrameWinHelp)(HWND window, const char* file, UINT command, ULONG_PTR data);
extern void (*g_pfnOpenWebPage)(const char* address);
extern int (*g_pfnEngineDbcsMode)();
