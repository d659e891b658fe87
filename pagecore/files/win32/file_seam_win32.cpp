// The file seam over the Windows file API, and the display following a page
// loaded under "NoLayoutScale": both installed when the engine DLL loads.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "engine_settings.h"
#include "file_seam.h"
#include "layout_file.h"
#include "window/engine/report.h"

namespace {

// Reads whole files, writes new ones through a temp file and saves a page's size to the settings
// file, all over Win32 calls. A write creates a temp file, fills it, closes it and moves it onto
// the target, so the target keeps its old content until the move. The handle travels between those
// steps as a plain pointer, and must be closed before the move because it was opened without
// sharing. The counter is shared by all calls in the process.
std::atomic<unsigned> g_counter{0};

// Returns 0 with the whole file in out, 1 when it cannot be opened or fully read, 2 when it is
// larger than cap. out is empty after a failure; an empty file also leaves it empty but returns 0.
int winReadWhole(const char* path, size_t cap, std::vector<uint8_t>& out) {
    out.clear();
    if (!path) return 1;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size) || size.QuadPart < 0) {
        CloseHandle(h);
        return 1;
    }
    if ((unsigned long long)size.QuadPart > cap) {
        CloseHandle(h);
        return 2;
    }
    out.resize(size_t(size.QuadPart));
    size_t done = 0;
    while (done < out.size()) {
        DWORD got = 0;
        // Pieces of at most 1 MiB keep the count within a DWORD. A read of 0 bytes means the file
        // became shorter after it was measured, and the size test below turns that into a failure.
        DWORD want = DWORD(out.size() - done > (1u << 20) ? (1u << 20) : out.size() - done);
        if (!ReadFile(h, out.data() + done, want, &got, nullptr) || got == 0) break;
        done += got;
    }
    CloseHandle(h);
    if (done != out.size()) {
        out.clear();
        return 1;
    }
    return 0;
}

void* winCreateTemp(const char* target, std::string& tempPath) {
    std::string t(target);
    // The temp file goes in the target's own folder, so the final move stays on one volume; the
    // move does not allow copying to another.
    size_t cut = t.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? std::string() : t.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? t : t.substr(cut + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        // The process id separates processes and the counter separates calls: page.x in process 12
        // at count 0 becomes ~page.x.12.0.tmp.
        std::snprintf(suffix, sizeof suffix, ".%lu.%u.tmp", GetCurrentProcessId(), g_counter.fetch_add(1));
        tempPath = folder + "~" + name + suffix;
        // A target near the longest path the system takes still gets its temp
        // file beside it: a short name in place of the target's.
        if (tempPath.size() >= MAX_PATH) tempPath = folder + "~td" + suffix;
        HANDLE h = CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        // CREATE_NEW refuses a name already in use, which is worth another try; any other error
        // would recur, so it ends the loop.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
    }
    return nullptr;
}

size_t winWrite(void* handle, const void* data, size_t count) {
    DWORD put = 0;
    if (!WriteFile(static_cast<HANDLE>(handle), data, DWORD(count), &put, nullptr)) return 0;
    return put;
}

int winClose(void* handle) {
    HANDLE h = static_cast<HANDLE>(handle);
    // The handle is closed even when the flush fails, but 0 needs both to succeed.
    BOOL flushed = FlushFileBuffers(h);
    BOOL closed = CloseHandle(h);
    return flushed && closed ? 0 : 1;
}

int winReplace(const char* tempPath, const char* target) {
    return MoveFileExA(tempPath, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : 1;
}

void winRemove(const char* path) { DeleteFileA(path); }

// The display follows the page: its size into the settings file, then the
// host and the panel are told.
void displayFollow(LAYOUT_REC*, int width, int height) {
    HWND host = static_cast<HWND>(CgHostWindow());
    HWND panel = static_cast<HWND>(CgMainWindow());
    if (!host && !panel) return;
    HMODULE engine = nullptr;
    // An address inside this module finds the module that holds this code, not the program's; the
    // reference count is unchanged, so nothing is released afterwards.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&displayFollow), &engine);
    char path[MAX_PATH + 16];
    if (ConfigSettingsFilePath(engine, path, sizeof path)) {
        char value[16];
        std::snprintf(value, sizeof value, "%d", width);
        WritePrivateProfileStringA("Configuration", "HorzResolution", value, path);
        std::snprintf(value, sizeof value, "%d", height);
        WritePrivateProfileStringA("Configuration", "VertResolution", value, path);
    }
    if (host) SendMessageA(host, WM_COMMAND, 894, 0);
    if (panel) SendMessageA(panel, WM_COMMAND, 894, 2);
}

const bool g_installed = [] {
    CgFileOperations() = CgFileOps{winReadWhole, winCreateTemp, winWrite, winClose, winReplace, winRemove};
    LayoutSetDisplayFollowHook(displayFollow);
    return true;
}();

}  // namespace
