// Helpers shared by the project's tests: temporary folders and, on Windows,
// loading a DLL by name and resolving its exports by ordinal.
#pragma once
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#ifdef _WIN32
#include <windows.h>
#endif

namespace td_test {

// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        auto base = std::filesystem::temp_directory_path();
        for (int i = 0; i < 100; ++i) {
            auto p = base / ("td-" + std::to_string(rd()) + "-" + std::to_string(i));
            std::error_code ec;
            if (std::filesystem::create_directory(p, ec)) { path_ = p; return; }
        }
        throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempDir() { std::error_code ec; std::filesystem::remove_all(path_, ec); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

#ifdef _WIN32
// A DLL loaded by file name for the life of the object.
class Module {
public:
    explicit Module(const char* name) : h_(LoadLibraryA(name)) {}
    ~Module() { if (h_) FreeLibrary(h_); }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    explicit operator bool() const { return h_ != nullptr; }
    HMODULE handle() const { return h_; }
    template <class F> F ordinal(unsigned n) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h_, MAKEINTRESOURCEA(n))));
    }
    template <class F> F named(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h_, name)));
    }

private:
    HMODULE h_;
};

// A visible top-level window of this thread with the class name given, or null;
// with enabledOnly, one that is also enabled (a modal dialog on top, not one
// disabled under a dialog it opened).
inline HWND VisibleThreadWindow(const char* className, bool enabledOnly = false) {
    struct Search {
        const char* name;
        bool enabledOnly;
        HWND found;
    } search{className, enabledOnly, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            char cls[64] = {};
            GetClassNameA(w, cls, sizeof cls);
            if (std::string(cls) != s->name || !IsWindowVisible(w) || (s->enabledOnly && !IsWindowEnabled(w)))
                return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Puts a copy of the bytes on the clipboard as the only format; false on failure.
inline bool PutOnClipboard(UINT format, const void* bytes, size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return false;
    std::memcpy(GlobalLock(memory), bytes, size);
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool placed = SetClipboardData(format, memory) != nullptr;
    CloseClipboard();
    if (!placed) GlobalFree(memory);
    return placed;
}
#endif

}  // namespace td_test
