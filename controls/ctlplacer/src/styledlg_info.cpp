// The dialog editor's interface of ctlplacer: the control record from its strings.
#include <windows.h>
#include <custcntl.h>

#include <cstring>

#include "ctlplacer_internal.h"

// Fills the caller's control record for a dialog editor: class name, description and default text
// come from string resources 0 to 2, then a default size and style, with CCStyleDlg as the style
// editor.
extern "C" BOOL WINAPI CCStyleDlg(HWND parent, LPCCSTYLEA record);

extern "C" UINT WINAPI CustomControlInfoA(LPCCINFOA info) {
    if (!info) return 1;
    // Clears the fields that nothing below sets.
    std::memset(info, 0, sizeof *info);
    LoadStringA(cp::g.module, 0, info->szClass, CCHCCCLASS);
    LoadStringA(cp::g.module, 1, info->szDesc, CCHCCDESC);
    LoadStringA(cp::g.module, 2, info->szTextDefault, CCHCCTEXT);
    info->cxDefault = 20;
    info->cyDefault = 8;
    info->flStyleDefault = 0x500002A5;
    info->cStyleFlags = 0;
    info->aStyleFlags = nullptr;
    info->lpfnStyle = CCStyleDlg;
    return 1;
}
