#include <windows.h>

#include <string>

namespace sb {

bool MoveReplacing(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// TD_WORK_DIR as the process sees it now (the C runtime's copy may be older).
std::string WorkFolder() {
    char dir[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TD_WORK_DIR", dir, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(dir, n) : std::string();
}

std::string ProgramFolder() {
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string s(exe, n < MAX_PATH ? n : 0);
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

}  // namespace sb
