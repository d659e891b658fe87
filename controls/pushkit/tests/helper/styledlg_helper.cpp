// Runs the button library's style dialog in a folder without the positioner
// library: closes every message box captioned "CCBtn" and presses OK in the dialog.
// Exit code: 10 x the boxes seen + 1 when the dialog ran and returned non-zero.
#include <windows.h>
#include <custcntl.h>

#include <cstring>

namespace {
int g_boxes = 0;
bool g_dialog = false;

BOOL CALLBACK closeBoxes(HWND w, LPARAM) {
    char cls[16] = {}, title[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, title, sizeof title);
    if (std::strcmp(cls, "#32770") != 0 || !IsWindowVisible(w)) return TRUE;
    if (std::strcmp(title, "CCBtn") == 0) {
        ++g_boxes;
        EndDialog(w, IDOK);
    } else if (std::strcmp(title, "CCBtn Styles") == 0 && !g_dialog) {
        g_dialog = true;
        PostMessageA(w, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
}

void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), closeBoxes, 0); }
}  // namespace

int main() {
    SetEnvironmentVariableA("TD_TUNDRA_ANSWER", nullptr);
    HMODULE m = LoadLibraryA("pushkit.dll");
    if (!m) return 2;
    auto dlg = reinterpret_cast<BOOL(WINAPI*)(HWND, LPCCSTYLEA)>(reinterpret_cast<void*>(GetProcAddress(m, "CCStyleDlg")));
    if (!dlg) return 3;
    CCSTYLEA r{};
    r.flStyle = 0x5000D001;
    std::strcpy(r.szText, "0`2`171`CCBtn");
    UINT_PTR t = SetTimer(nullptr, 0, 30, onTimer);
    BOOL ok = dlg(nullptr, &r);
    KillTimer(nullptr, t);
    int code = g_boxes * 10 + (ok && g_dialog && std::strcmp(r.szText, "0`241`171`CCBtn") == 0 ? 1 : 0);
    FreeLibrary(m);
    return code;
}
