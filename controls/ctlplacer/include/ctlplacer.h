// ctlplacer: the positioner control (window class "ctlplacer") and the dialog hook
// that routes a dialog's messages to the controls made of several windows.
#pragma once
#include <windows.h>

#include <cstdint>

// Style word, low half.
enum : uint32_t {
    CCPS_AUTOUPDATE = 0x1, CCPS_AUTOALIGN = 0x4, CCPS_USEESCAPE = 0x10, CCPS_CLIPCURSOR = 0x20,
    CCPS_AUTODISABLE = 0x40, CCPS_LIVEMSGS = 0x80, CCPS_FASTCURSOR = 0x200, CCPS_OUTOFVIEW = 0x800,
    CCPS_WRAP = 0x1000, CCPS_NODEFAULT = 0x2000, CCPS_NOROUND = 0x4000,
};

// State word.
enum : uint32_t {
    CCPST_GRAY = 0x2, CCPST_HIDDEN = 0x20, CCPST_TRACKING = 0x20000, CCPST_THUMBDBL = 0x800000,
    CCPST_THUMBCLICKED = 0x1000000, CCPST_STARTNOTIFIED = 0x4000000, CCPST_STARTTONOTIFY = 0x8000000,
    CCPST_CHANGETONOTIFY = 0x10000000, CCPST_CLIPPED = 0x20000000, CCPST_EDITDRAG = 0x40000000,
};

// Messages of the positioner.
enum : UINT {
    CCPM_SETTIC = 0x404, CCPM_CLEARTICS = 0x409, CCPM_PARSE = 0x503, CCPM_SETCODE = 0x504,
    CCPM_GETVALUE = 0x520, CCPM_SETVALUE = 0x521, CCPM_SETFORMAT = 0x523, CCPM_SETVALUES = 0x524,
};

// Notification codes.
enum : UINT { CCPN_CHANGED = 4, CCPN_TRACKCHANGE = 5, CCPN_TRACKEND = 8, CCPN_TRACKSTART = 9, CCPN_ASKED = 10 };

// Dialog hook records (native, pointers whole).
typedef LRESULT (*DlgXCallback)(int32_t mask, HWND target, UINT msg, WPARAM wp, LPARAM lp);
struct DlgXRoute {
    uint16_t id;
    HWND target;
    int32_t mask;  // 1 WM_COMMAND, 2 scroll, 4 WM_CTLCOLOR*, 16 owner draw; negative: the callback
    DlgXCallback callback;
};
struct DlgXFill {
    HWND window;
    int kind;  // 2 combo box, 4 list box
    uint16_t firstId, lastId;
    int select;
};
struct DlgXPacket {
    uint32_t reserved;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
enum : WPARAM {
    DLGX_ROUTE = 1, DLGX_UNROUTE = 2, DLGX_INIT = 3, DLGX_FILL = 4, DLGX_BACKGROUND = 5, DLGX_PASS = 6,
    DLGX_SAVEDPROC = 7,
};

extern "C" {
LRESULT CALLBACK ctlplacerEditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ctlplacerWndProc(HWND, UINT, WPARAM, LPARAM);
int WINAPI ctlplacerRegister(uint32_t version);
LRESULT CALLBACK ctlplacerScrollProc(HWND, UINT, WPARAM, LPARAM);
int WINAPI ctlplacerUnregister(void);
int WINAPI CheckVersion(uint32_t required);
LRESULT CALLBACK DlgXProc(HWND, UINT, WPARAM, LPARAM);
BOOL WINAPI InstallDlgX(HWND dialog);
BOOL WINAPI RemoveDlgX(HWND dialog);
}
