// pushkit's load and unload: classes, versions, the loader's registry and the
// life of the global atoms across processes.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "td_testsupport.h"

namespace {

typedef int(WINAPI* VersionFn)(uint32_t);
typedef int(WINAPI* RegisterYourselfFn)(HMODULE);
// TestLoaderLog is declared without WINAPI, so this type leaves it out too; the two have to match
// in calling convention.
typedef const char* (*LogFn)();

// Whether a process other than this one has pushkit.dll loaded (tests run in parallel).
bool otherProcessHasPushkit() {
    // Walks every process in the snapshot and then the modules of each. A process whose module
    // list cannot be opened is passed over, so false means that no holder was seen, not that none
    // exists.
    HANDLE procs = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (procs == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    // The size member has to be filled in before Process32First, which fails otherwise; the same
    // holds for MODULEENTRY32 below.
    PROCESSENTRY32 pe{sizeof pe};
    for (BOOL ok = Process32First(procs, &pe); ok && !found; ok = Process32Next(procs, &pe)) {
        if (pe.th32ProcessID == GetCurrentProcessId()) continue;
        HANDLE mods = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pe.th32ProcessID);
        if (mods == INVALID_HANDLE_VALUE) continue;
        MODULEENTRY32 me{sizeof me};
        for (BOOL m = Module32First(mods, &me); m; m = Module32Next(mods, &me))
            if (lstrcmpiA(me.szModule, "pushkit.dll") == 0) { found = true; break; }
        CloseHandle(mods);
    }
    CloseHandle(procs);
    return found;
}

// Names looked up in the global atom table, which processes of a session share; that is why
// another process can keep them alive.
const char kProp[] = "CCBtn-Quillmarsh-32";
const char kFont[] = "FontAtom for CCBtn - Quillmarsh";

TEST(PushkitLibrary, ExportsByOrdinalAndVersions) {
    td_test::Module m("pushkit.dll");
    ASSERT_TRUE(m);
    auto check = m.ordinal<VersionFn>(8);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(check), reinterpret_cast<void*>(m.named<VersionFn>("CheckVersion")));
    EXPECT_NE(check(0x241074A), 0);
    EXPECT_NE(check(0x2410000), 0);
    // One above the highest accepted value is refused. The next value would be -1 as a signed int
    // and pass a signed upper bound, so the pair also shows that the comparison is unsigned.
    EXPECT_EQ(check(0x241074B), 0);
    EXPECT_EQ(check(0xFFFFFFFF), 0);
    EXPECT_EQ(m.ordinal<VersionFn>(5)(0x2410000), 1);
    EXPECT_EQ(m.ordinal<int(WINAPI*)()>(6)(), 1);
    EXPECT_NE(m.ordinal<void*>(3), nullptr);
    EXPECT_EQ(m.ordinal<void*>(4), m.named<void*>("CCBtnWndProc"));
}

TEST(PushkitLibrary, ClassesWhileLoaded) {
    WNDCLASSEXA wc{sizeof wc};
    {
        td_test::Module m("pushkit.dll");
        ASSERT_TRUE(m);
        ASSERT_TRUE(GetClassInfoExA(nullptr, "CCBtn", &wc));
        EXPECT_EQ(wc.cbWndExtra, 12);
        EXPECT_EQ(wc.style & (CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW),
                  static_cast<UINT>(CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ(wc.hbrBackground, nullptr);
        EXPECT_EQ(reinterpret_cast<void*>(wc.lpfnWndProc), m.named<void*>("CCBtnWndProc"));
        ASSERT_TRUE(GetClassInfoExA(nullptr, "CCWND", &wc));
        EXPECT_EQ(wc.cbWndExtra, 8);
        EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        // A frame window keeps a pointer whole in its slot.
        HWND w = CreateWindowExA(0, "CCWND", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        // The value needs 45 bits; a slot cut to 32 bits would give back 0x56789ABC.
        SetWindowLongPtrA(w, 0, static_cast<LONG_PTR>(0x123456789ABCLL));
        EXPECT_EQ(GetWindowLongPtrA(w, 0), static_cast<LONG_PTR>(0x123456789ABCLL));
        DestroyWindow(w);
        EXPECT_NE(RegisterWindowMessageA("pushkit-Quillmarsh"), 0u);
    }
    // The inner block has ended the Module's life by now, and both classes must be gone with it.
    EXPECT_FALSE(GetClassInfoExA(nullptr, "CCBtn", &wc));
    EXPECT_FALSE(GetClassInfoExA(nullptr, "CCWND", &wc));
}

TEST(PushkitLibrary, RegisterYourselfThroughTheLoader) {
    td_test::Module m("pushkit.dll");
    td_test::Module loader("pushkit_testloader.dll");
    ASSERT_TRUE(m);
    ASSERT_TRUE(loader);
    auto reg = m.ordinal<RegisterYourselfFn>(11);
    ASSERT_NE(reg, nullptr);
    // The stand-in registers the library and "CCBtn" but fails "CCWnd": the result is 0.
    EXPECT_EQ(reg(loader.handle()), 0);
    // The log shows order as well as content: "lib" without a question mark means a non-null
    // module and version 0x241074A, and "CCWnd" was still tried after "CCBtn". It is read before
    // the calls below.
    EXPECT_STREQ(loader.named<LogFn>("TestLoaderLog")(), "lib;CCBtn;CCWnd;");
    // A module without the exports: 0.
    EXPECT_EQ(reg(GetModuleHandleA("kernel32.dll")), 0);
    EXPECT_EQ(reg(nullptr), 0);
}

TEST(PushkitLibrary, LoadFailsWhenTheClassCannotBeRegistered) {
    // Another global class of the name makes the registration fail; the scripted answer
    // keeps the box from blocking.
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CCBtn";
    ASSERT_TRUE(RegisterClassA(&wc));
    SetEnvironmentVariableA("TD_TUNDRA_ANSWER", "1");
    HMODULE m = LoadLibraryA("pushkit.dll");
    SetEnvironmentVariableA("TD_TUNDRA_ANSWER", nullptr);
    EXPECT_EQ(m, nullptr);
    if (m) FreeLibrary(m);
    // While this class stays registered a load fails, so leaving it behind would break later tests
    // in the same process.
    UnregisterClassA("CCBtn", GetModuleHandleA(nullptr));
}

// The atoms live while any process has the library loaded.
TEST(PushkitLibrary, AtomsLiveAsLongAsSomeProcessHasTheLibrary) {
    // The checks need a start without the atoms and without another holder, or their presence and
    // absence would say nothing about this test's own load and unload.
    if (GlobalFindAtomA(kProp) || otherProcessHasPushkit()) GTEST_SKIP() << "another process has pushkit loaded";
    HMODULE m = LoadLibraryA("pushkit.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(GlobalFindAtomA(kProp), 0);
    EXPECT_NE(GlobalFindAtomA(kFont), 0);

    // Process id and tick count keep the event names of parallel runs apart, e.g.
    // pushkit-ready-1234-5000.
    std::string tag = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    std::string readyName = "pushkit-ready-" + tag, quitName = "pushkit-quit-" + tag;
    // Both events must exist before the helper starts, since it only opens them by name and
    // returns 4 if either is missing.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
    HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, quitName.c_str());
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path);
    // Keeps the trailing separator, so the helper's file name can be appended directly.
    dir.resize(dir.find_last_of("\\/") + 1);
    std::string cmd = "\"" + dir + "pushkit_helper.exe\" " + readyName + " " + quitName;
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi));
    // Waiting on the process too makes an early exit of the helper fail the assertion at once
    // instead of after 30 seconds.
    HANDLE waits[2] = {ready, pi.hProcess};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 30000), WAIT_OBJECT_0) << "the helper did not load pushkit";

    // Released only after the helper has signalled its own load, so the library is held by at
    // least one process throughout.
    FreeLibrary(m);
    EXPECT_EQ(GetModuleHandleA("pushkit.dll"), nullptr);
    EXPECT_NE(GlobalFindAtomA(kProp), 0) << "the atoms went while the helper still has the library";
    EXPECT_NE(GlobalFindAtomA(kFont), 0);

    SetEvent(quit);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    // 99 is none of the helper's return values (0, 2, 3, 4), so a failed query cannot pass for
    // success.
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(ready);
    CloseHandle(quit);
    // Skips only if another holder explains the remaining atom; an atom left with no holder seen
    // goes on to fail below.
    if (GlobalFindAtomA(kProp) && otherProcessHasPushkit()) GTEST_SKIP() << "another process loaded pushkit meanwhile";
    EXPECT_EQ(GlobalFindAtomA(kProp), 0);
    EXPECT_EQ(GlobalFindAtomA(kFont), 0);
}

}  // namespace
