// Loading by registered name and version, registration, and the boxes that put
// conflicts to the user.
#include "modloader.h"
#include "names.h"

#include <cstdio>
#include <string>

#ifndef LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
// These three blocks supply the search flags when the Windows headers in use do not define them.
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#endif
#ifndef LOAD_LIBRARY_SEARCH_APPLICATION_DIR
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#endif
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

using namespace modloader;

namespace {

// Shared by the whole module and consulted on each call, so a new table takes effect at once. No
// lock guards it.
ModloaderTestHooks g_hooks = {nullptr, -1, nullptr};

// Both prefixes end in a backslash because the name is appended directly.
const char kRegistrations[] = "Software\\Classes\\Brightfjord\\dll32\\";
const char kFlags[] = "Software\\Classes\\Brightfjord\\Flags\\";

int Box(const std::string& text, const std::string& caption, unsigned style) {
    // The replacement receives the style without MB_TASKMODAL, which is added only for the real
    // box.
    if (g_hooks.messageBox) return g_hooks.messageBox(text.c_str(), caption.c_str(), style);
    return MessageBoxA(nullptr, text.c_str(), caption.c_str(), style | MB_TASKMODAL);
}

bool Elevated() {
    if (g_hooks.elevated >= 0) return g_hooks.elevated != 0;
    HANDLE token = nullptr;
    // A failed query counts as not elevated, so reads then cover both roots and writes go to the
    // user's classes.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION e = {};
    DWORD got = 0;
    bool elevated = GetTokenInformation(token, TokenElevation, &e, sizeof e, &got) && e.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}

// The merged classes view, done explicitly: an elevated process reads the machine's
// classes only, any other the user's first and then the machine's. Writes go to the
// machine's classes when elevated, else to the user's.
int ReadRoots(HKEY roots[2]) {
    if (Elevated()) {
        roots[0] = HKEY_LOCAL_MACHINE;
        return 1;
    }
    roots[0] = HKEY_CURRENT_USER;
    roots[1] = HKEY_LOCAL_MACHINE;
    return 2;
}

HKEY WriteRoot() { return Elevated() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

static_assert(REG_SZ == 1 && REG_EXPAND_SZ == 2);  // the text types RegisteredPathOfEntry and FlagRecordEnables take

// The default value of an open key read into buf (size bytes).
DefaultValueRead QueryDefault(HKEY k, char* buf, DWORD size) {
    // n goes in as the buffer size and comes back as the length. When the value is too large the
    // call fails and n holds the size needed, so the count is set to 0 instead.
    DWORD type = 0, n = size;
    LONG r = RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &n);
    DefaultValueRead v{DefaultValueRead::Failed, type, buf, r == ERROR_SUCCESS ? n : 0, size};
    if (r == ERROR_SUCCESS) v.status = DefaultValueRead::Read;
    // The key is already open, so this code means that it has no default value. A key that cannot
    // be opened is reported as Failed by ReadDefault.
    if (r == ERROR_FILE_NOT_FOUND) v.status = DefaultValueRead::NoValue;
    return v;
}

// The default value of `sub` under `key` read into buf.
DefaultValueRead ReadDefault(HKEY key, const char* sub, char* buf, DWORD size) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(key, sub, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return DefaultValueRead{DefaultValueRead::Failed, 0, buf, 0, size};
    // The result points into buf and does not own it, so the caller must keep buf alive while
    // using it.
    DefaultValueRead v = QueryDefault(k, buf, size);
    RegCloseKey(k);
    return v;
}

bool FlagOn(const char* flag) {
    HKEY roots[2];
    int count = ReadRoots(roots);
    std::string path = std::string(kFlags) + flag;
    for (int i = 0; i < count; ++i) {
        HKEY k = nullptr;
        // Only a key that cannot be opened moves on to the next root. The first one that opens
        // decides, so a user's flag set to "0" hides the machine's.
        if (RegOpenKeyExA(roots[i], path.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) continue;
        // Room for 15 characters and a terminator. A longer value makes the read fail and leaves
        // the flag off.
        char buf[16] = {};
        DefaultValueRead v = QueryDefault(k, buf, sizeof buf);
        RegCloseKey(k);
        return FlagRecordEnables(v);
    }
    return false;   // a missing key leaves it off
}

bool RegistryLoadingEnabled() { return FlagOn("Usemodloader") || FlagOn("HeadSmashedInBuffaloJump"); }

// The registered path of `registered`, when its entry exists, both subkeys read and the
// path is an absolute one read whole.
bool RegisteredPath(const std::string& registered, std::string& path) {
    HKEY roots[2];
    int count = ReadRoots(roots);
    std::string keyPath = kRegistrations + registered;
    for (int i = 0; i < count; ++i) {
        HKEY k = nullptr;
        if (RegOpenKeyExA(roots[i], keyPath.c_str(), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &k) != ERROR_SUCCESS)
            continue;
        char version[64] = {};
        char file[MAX_PATH] = {};
        DefaultValueRead v = ReadDefault(k, "version", version, sizeof version);
        // When the version was not read, its failed result also stands for the path, which makes
        // RegisteredPathOfEntry return -1 without a second read.
        DefaultValueRead f = v.status == DefaultValueRead::Read ? ReadDefault(k, "path", file, sizeof file) : v;
        RegCloseKey(k);
        int found = RegisteredPathOfEntry(v, f, path);
        // An entry that could not be read lets the next root answer, whereas a refused path ends
        // the search with false.
        if (found < 0) continue;
        return found > 0;
    }
    return false;
}

DWORD ModuleFileName(HMODULE module, char* buf, DWORD size) {
    if (g_hooks.moduleFileName) return g_hooks.moduleFileName(module, buf, size);
    return GetModuleFileNameA(module, buf, size);
}

// The module's full file name; false when it did not fit in MAX_PATH.
bool FullName(HMODULE module, std::string& name) {
    char buf[MAX_PATH] = {};
    DWORD n = ModuleFileName(module, buf, MAX_PATH);
    // GetModuleFileNameA returns the buffer size when it had to cut the name short, so n equal to
    // MAX_PATH is a failure too.
    if (n == 0 || n >= MAX_PATH) return false;
    name.assign(buf, n);
    return true;
}

using CheckVersionFn = int(WINAPI*)(DWORD);

CheckVersionFn CheckVersionOf(HMODULE m) {
    return reinterpret_cast<CheckVersionFn>(reinterpret_cast<void*>(GetProcAddress(m, "CheckVersion")));
}

bool Satisfies(HMODULE m, DWORD wanted) {
    CheckVersionFn check = CheckVersionOf(m);
    // A module without a CheckVersion export never satisfies a request, whatever version is
    // wanted.
    return check && check(wanted) != 0;
}

std::string Format(const char* pattern, const std::string& a, const std::string& b = {}, const std::string& c = {}) {
    // The first pass only measures. The buffer gets one extra byte for the terminator, which is
    // trimmed off at the end. Patterns may hold at most three %s; arguments beyond those in the
    // pattern are ignored.
    int n = std::snprintf(nullptr, 0, pattern, a.c_str(), b.c_str(), c.c_str());
    std::string out(std::size_t(n > 0 ? n : 0) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, a.c_str(), b.c_str(), c.c_str());
    out.resize(out.size() - 1);
    return out;
}

void ErrorBox(const char* captionPattern, const std::string& file, DWORD code) {
    Box(LoadErrorText(code), Format(captionPattern, file), MB_ICONSTOP | MB_OK);
}

const char kObsolete[] =
    "The module %s has already been loaded\nand is an obsolete/incompatible version of %s.\n"
    "Another application that uses this module may be running.\n\n"
    "You may choose ABORT to close the current application,\nor close the other application and press RETRY\n"
    "or choose IGNORE to continue with this application\nusing the loaded version of %s, AT YOUR OWN RISK.";
const char kOlder[] =
    "The module %s has already been loaded\nand is an older version of %s.\n"
    "Another Bright Fjord application may be running.\n\n"
    "You may choose ABORT to close the current application,\nor close the other application and press RETRY,\n"
    "or choose IGNORE to continue this application\nusing the loaded version of %s, AT YOUR OWN RISK.";
const char kIncorrect[] =
    "The version of %s in your system is incorrect.\nChoose CANCEL to close this application\n"
    "or choose OK to continue with the incorrect version\nAT YOUR OWN RISK.";

// Result hands a module to the caller, Retry asks Load to go on and load afresh, and Fail ends the
// request with null.
enum class Step { Result, Retry, Fail };

// A module of that name is loaded already: take one more reference and ask it.
Step AlreadyLoaded(HMODULE loaded, const std::string& file, const char* name, DWORD wanted, HMODULE& result) {
    for (;;) {
        std::string path;
        if (!FullName(loaded, path)) path = file;
        // GetModuleHandleA adds no reference, so the module is loaded again by its full path to
        // gain one that the caller can later free.
        HMODULE again = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!again) {
            ErrorBox("Error (Re-)Loading %s", file, GetLastError());
            return Step::Fail;
        }
        if (Satisfies(again, wanted)) {
            result = again;
            return Step::Result;
        }
        // The box depends on the export: a module that has CheckVersion but declines is called
        // older, one without it obsolete.
        bool hasCheck = CheckVersionOf(again) != nullptr;
        int answer = hasCheck ? Box(Format(kOlder, path, name, name), "Older DLL Already Loaded",
                                    MB_ICONEXCLAMATION | MB_ABORTRETRYIGNORE)
                              : Box(Format(kObsolete, path, name, name), "Conflicting DLL Already Loaded",
                                    MB_ICONEXCLAMATION | MB_ABORTRETRYIGNORE);
        // Ignoring the conflict keeps the reference just taken, as the caller now owns it.
        if (answer == IDIGNORE) {
            result = again;
            return Step::Result;
        }
        // Must precede the new lookup: while this reference is held the module stays loaded, and
        // Retry could never find it gone.
        FreeLibrary(again);
        if (answer != IDRETRY) return Step::Fail;
        loaded = GetModuleHandleA(file.c_str());
        if (!loaded) return Step::Retry;   // the other holder let go meanwhile: load afresh
    }
}

HMODULE Load(const char* name, DWORD wanted) {
    std::string registryPath;
    bool registryLoad = RegistryLoadingEnabled() && RegisteredPath(RegisteredNameFromPath(name), registryPath);
    // registryLoad only ever changes from true to false, so the loop falls back from the
    // registered path to the plain name at most once.
    for (;;) {
        std::string file = registryLoad ? registryPath : std::string(name);
        // When the result is Step::Retry neither return is taken, and control runs on to the fresh
        // load below.
        if (HMODULE loaded = GetModuleHandleA(file.c_str())) {
            HMODULE result = nullptr;
            Step s = AlreadyLoaded(loaded, file, name, wanted, result);
            if (s == Step::Result) return result;
            if (s == Step::Fail) return nullptr;
        }
        HMODULE m = nullptr;
        DWORD error = 0;
        if (registryLoad) {
            m = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        } else if (IsBareFileName(file)) {
            // Beside the executable first, then the application and system folders only:
            // never the current folder or PATH.
            char exe[MAX_PATH] = {};
            // Asks the system directly instead of using ModuleFileName, so the test hook does not
            // change where libraries are searched for.
            DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
            if (n > 0 && n < MAX_PATH) {
                std::string beside = PathBesideExecutable(exe, file);
                m = LoadLibraryExA(beside.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
            }
            if (!m) m = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        } else {
            m = LoadLibraryA(file.c_str());
        }
        // Taken straight after the load, before other calls can replace the thread's last error.
        if (!m) error = GetLastError();
        if (!m) {
            // Only "not found" errors fall back to the plain name. A registered file that exists
            // but will not load for another reason is reported to the user.
            if (registryLoad && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_MOD_NOT_FOUND)) {
                registryLoad = false;
                continue;
            }
            ErrorBox("Error Loading %s", file, error);
            return nullptr;
        }
        if (Satisfies(m, wanted)) return m;
        // A registered library of the wrong version is released and the plain name tried before
        // the user is asked anything.
        if (registryLoad) {
            FreeLibrary(m);
            registryLoad = false;
            continue;
        }
        std::string path;
        if (!FullName(m, path)) path = file;
        // MB_DEFBUTTON2 makes Cancel the default, so pressing Enter does not accept the wrong
        // version.
        int answer = Box(Format(kIncorrect, path), "Incorrect Version", MB_ICONEXCLAMATION | MB_OKCANCEL | MB_DEFBUTTON2);
        if (answer == IDOK) return m;
        FreeLibrary(m);
        return nullptr;
    }
}

int Register(const std::string& registered, HINSTANCE module, DWORD version) {
    std::string path;
    // An empty name would otherwise write the values beneath the common parent key.
    if (!FullName(module, path) || registered.empty()) return 0;
    HKEY k = nullptr;
    std::string keyPath = kRegistrations + registered;
    if (RegCreateKeyExA(WriteRoot(), keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return 0;
    std::string v = VersionText(version);
    // Given a subkey name, RegSetValueA creates that subkey and sets its default value, which is
    // the layout RegisteredPath reads back through ReadDefault.
    bool ok = RegSetValueA(k, "version", REG_SZ, v.c_str(), DWORD(v.size())) == ERROR_SUCCESS;
    // ok stands last so that the path is written even when the version failed. Success needs both.
    ok = RegSetValueA(k, "path", REG_SZ, path.c_str(), DWORD(path.size())) == ERROR_SUCCESS && ok;
    RegCloseKey(k);
    return ok ? 1 : 0;
}

}  // namespace

extern "C" {

HMODULE WINAPI REGLoadLibrary(const char* name, DWORD wantedVersion) {
    if (!name || !*name) return nullptr;
    // The error mode belongs to the whole process, so the previous one is put back after the load.
    // Meanwhile the system's own critical-error boxes stay away and Load shows its own.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE m = Load(name, wantedVersion);
    SetErrorMode(previous);
    return m;
}

int WINAPI REGRegisterLibrary(HINSTANCE module, DWORD version) {
    std::string path;
    if (!FullName(module, path)) return 0;
    // The name comes from the file: a module at "C:\app\kuv.dll" is recorded as "kuv".
    return Register(RegisteredNameFromPath(path), module, version);
}

int WINAPI REGRegisterNamedLibrary(const char* name, HINSTANCE module, DWORD version) {
    if (!name || !*name) return 0;
    return Register(name, module, version);
}

void WINAPI ModloaderSetTestHooks(const ModloaderTestHooks* hooks) {
    // The table is copied, so the caller's may go away, but the functions it points to must stay
    // loaded while it is in force.
    g_hooks = hooks ? *hooks : ModloaderTestHooks{nullptr, -1, nullptr};
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    // Runs once per process, when the library is loaded, and records version 0x100 as "100". The
    // result is ignored, so a registry that refuses the write does not stop the library from
    // loading.
    if (reason == DLL_PROCESS_ATTACH) REGRegisterLibrary(self, 0x100);
    return TRUE;
}

}  // extern "C"
