// The dialog editor's interface of pushkit: the control record and its style flags.
#include <windows.h>
#include <custcntl.h>

#include <cstring>

#include "button_internal.h"

// Describes the button control to a dialog editor. CustomControlInfoA fills the caller's record
// with the class name, default size, style and text, and points it at the g_flags table and at
// CCStyleDlg, the editor's way into the style dialog. StyleFlags hands the same table to the rest
// of the library, so both sides read one list.
extern "C" BOOL WINAPI CCStyleDlg(HWND parent, LPCCSTYLEA record);

namespace {

// Per-process constant data: the twelve structures, then the twelve flags.
CCSTYLEFLAGA g_flags[24] = {
    {CCBS_TABLOOK, 0xF000, const_cast<LPSTR>("CCBS_TABLOOK")},
    {CCBS_OLDWINDOWS, 0xF000, const_cast<LPSTR>("CCBS_OLDWINDOWS")},
    {CCBS_CHICAGO, 0xF000, const_cast<LPSTR>("CCBS_CHICAGO")},
    {CCBS_RAISED, 0xF000, const_cast<LPSTR>("CCBS_RAISED")},
    {CCBS_SUNKEN, 0xF000, const_cast<LPSTR>("CCBS_SUNKEN")},
    {CCBS_FLAT, 0xF000, const_cast<LPSTR>("CCBS_FLAT")},
    {CCBS_BORDER, 0xF000, const_cast<LPSTR>("CCBS_BORDER")},
    {CCBS_SEMIFLAT, 0xF000, const_cast<LPSTR>("CCBS_SEMIFLAT")},
    {CCBS_BEVELED, 0xF000, const_cast<LPSTR>("CCBS_BEVELED")},
    {CCBS_WINDOWSISH, 0xF000, const_cast<LPSTR>("CCBS_WINDOWSISH")},
    {CCBS_SHADOW, 0xF000, const_cast<LPSTR>("CCBS_SHADOW")},
    {CCBS_TECHNOID, 0xF000, const_cast<LPSTR>("CCBS_TECHNOID")},
    {CCBS_AUTO, 0, const_cast<LPSTR>("CCBS_AUTO")},
    {CCBS_CHECK, 0, const_cast<LPSTR>("CCBS_CHECK")},
    {CCBS_INITASDEF, 0, const_cast<LPSTR>("CCBS_INITASDEF")},
    {CCBS_SHOWFOCUS, 0, const_cast<LPSTR>("CCBS_SHOWFOCUS")},
    {CCBS_RADIO, 0, const_cast<LPSTR>("CCBS_RADIO")},
    {CCBS_REPEAT, 0, const_cast<LPSTR>("CCBS_REPEAT")},
    {CCBS_STAYDOWN, 0, const_cast<LPSTR>("CCBS_STAYDOWN")},
    {CCBS_VERBOSE, 0, const_cast<LPSTR>("CCBS_VERBOSE")},
    {CCBS_INITSELD, 0, const_cast<LPSTR>("CCBS_INITSELD")},
    {CCBS_PRESSCLICK, 0, const_cast<LPSTR>("CCBS_PRESSCLICK")},
    {CCBS_SHOWDEFAULT, 0, const_cast<LPSTR>("CCBS_SHOWDEFAULT")},
    {CCBS_STATIC, 0, const_cast<LPSTR>("CCBS_STATIC")},
};

}  // namespace

namespace pk {
// The pointer carries no length: callers have to know that there are 24 entries.
const CCSTYLEFLAGA* StyleFlags() { return g_flags; }
}

extern "C" UINT WINAPI CustomControlInfoA(LPCCINFOA info) {
    // A null record asks only how many controls the library describes; the answer is one.
    if (!info) return 1;
    std::memset(info, 0, sizeof *info);
    std::strcpy(info->szClass, "CCBtn");
    info->flOptions = 0;
    std::strcpy(info->szDesc, "CCBtn!!!");
    info->cxDefault = 40;
    info->cyDefault = 14;
    // WS_CHILD and WS_VISIBLE (0x50000000) plus 0xD001: 0xD000 lies in the structure field masked
    // by 0xF000, and the low bit is a separate flag.
    info->flStyleDefault = 0x5000D001;
    info->flExtStyleDefault = 0;
    info->flCtrlTypeMask = 0;
    std::strcpy(info->szTextDefault, "0`2`171`CCBtn");
    // Must match the length of g_flags, since the editor walks the array by this count.
    info->cStyleFlags = 24;
    info->aStyleFlags = g_flags;
    info->lpfnStyle = CCStyleDlg;
    info->lpfnSizeToText = nullptr;
    return 1;
}
