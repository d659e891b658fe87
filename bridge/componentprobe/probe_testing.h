// Helpers for tests that drive components: the build's output folder and the
// shell open key, which test programs change only under a named mutex (they
// share the Wine prefix) and put back as it was.
#pragma once
#include <windows.h>

#include <filesystem>
#include <string>

#include "component_records.h"

namespace probe_testing {

inline std::string binFile(const char* name) {
    char buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TD_BIN_DIR", buf, sizeof buf);
    std::string dir;
    if (n > 0 && n < sizeof buf) {
        dir = buf;
    } else {
        GetModuleFileNameA(nullptr, buf, sizeof buf);
        dir = std::filesystem::path(buf).parent_path().string();
    }
    return (std::filesystem::path(dir) / name).string();
}

class ShellKey {
public:
    explicit ShellKey(const std::string& command) {
        mutex_ = CreateMutexA(nullptr, FALSE, "titledesk-test-shell-open-key");
        WaitForSingleObject(mutex_, INFINITE);
        char old[MAX_PATH + 1] = {};
        LONG cb = MAX_PATH;
        had_ = RegQueryValueA(HKEY_CLASSES_ROOT, COMPONENT_SHELL_OPEN_KEY, old, &cb) == ERROR_SUCCESS;
        old_ = old;
        set(command);
    }
    ~ShellKey() {
        if (had_)
            set(old_);
        else
            RegDeleteKeyA(HKEY_CLASSES_ROOT, COMPONENT_SHELL_OPEN_KEY);
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
    ShellKey(const ShellKey&) = delete;
    ShellKey& operator=(const ShellKey&) = delete;
    static void set(const std::string& v) {
        RegSetValueA(HKEY_CLASSES_ROOT, COMPONENT_SHELL_OPEN_KEY, REG_SZ, v.c_str(), static_cast<DWORD>(v.size()));
    }

private:
    HANDLE mutex_;
    bool had_;
    std::string old_;
};

}  // namespace probe_testing
