// Stands in for the automation module: writes how it was started (its working
// folder and its show state) to "remote_report.txt" beside itself. Only the
// platform's own libraries, so the copy runs from any folder.
#include <windows.h>

int main() {
    char report[MAX_PATH + 32] = {};
    const DWORD n = ::GetModuleFileNameA(nullptr, report, MAX_PATH);
    int cut = int(n);
    while (cut > 0 && report[cut - 1] != '\\' && report[cut - 1] != '/') --cut;
    report[cut] = 0;
    char partial[MAX_PATH + 32];
    ::lstrcpyA(partial, report);
    ::lstrcatA(partial, "remote_report.part");
    ::lstrcatA(report, "remote_report.txt");

    char text[MAX_PATH + 64] = {};
    const DWORD folder = ::GetCurrentDirectoryA(MAX_PATH, text);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ::GetStartupInfoA(&si);
    const int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1;
    ::wsprintfA(text + folder, "\n%d\n", show);

    HANDLE f = ::CreateFileA(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    ::WriteFile(f, text, DWORD(::lstrlenA(text)), &written, nullptr);
    ::CloseHandle(f);
    ::MoveFileExA(partial, report, MOVEFILE_REPLACE_EXISTING);
    return 0;
}
