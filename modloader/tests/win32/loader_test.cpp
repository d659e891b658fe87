// The loader driven through its exports, with the client libraries built beside
// the tests copied under names of each test's own.
#include "modloader.h"
#include "td_testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using LoadFn = HMODULE(WINAPI*)(const char*, DWORD);
using RegisterFn = int(WINAPI*)(HINSTANCE, DWORD);
using RegisterNamedFn = int(WINAPI*)(const char*, HINSTANCE, DWORD);
using HooksFn = void(WINAPI*)(const ModloaderTestHooks*);
using TagFn = int(WINAPI*)();

struct BoxSeen {
    std::string text, caption;
    unsigned style;
};
// The hooks are plain function pointers without a context argument, so the script and its record
// are globals. SetUp resets them, which keeps one test's boxes and answers out of the next.
std::vector<BoxSeen> g_boxes;
std::deque<int> g_answers;
bool g_truncate = false;

// Stands in for the message box: records the request, then hands out the scripted answers in
// order. With {IDRETRY, IDIGNORE} the first box gets Retry and the second Ignore. An unscripted
// box is cancelled, so no test waits for a user.
int ScriptedBox(const char* text, const char* caption, unsigned style) {
    g_boxes.push_back({text, caption, style});
    if (g_answers.empty()) return IDCANCEL;
    int a = g_answers.front();
    g_answers.pop_front();
    return a;
}

DWORD TruncatingName(HMODULE m, char* buf, DWORD size) {
    DWORD n = GetModuleFileNameA(m, buf, size);
    if (!g_truncate) return n;
    // As the system answers for a name longer than the buffer: cut, and the full size.
    std::memset(buf, 'x', size - 1);
    // The cut name is still a terminated string, so its text alone does not show that it is
    // incomplete. The caller has to notice the returned length, which equals the buffer size, or
    // the last error.
    buf[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

const char kUser[] = "Software\\Classes\\Brightfjord";
std::string BinDir() {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    return fs::path(exe).parent_path().string();
}

// Tells which client build was really loaded, since the copies share file names: 'A' or 'B' in
// these tests, -1 when the module has no ClientTag. In the tests below build a accepts version 5
// but not 7, and build b accepts 7 but not 12.
int TagOf(HMODULE m) {
    auto f = reinterpret_cast<TagFn>(reinterpret_cast<void*>(GetProcAddress(m, "ClientTag")));
    return f ? f() : -1;
}

std::string PathOf(HMODULE m) {
    char buf[MAX_PATH] = {};
    GetModuleFileNameA(m, buf, MAX_PATH);
    return buf;
}

// A null value creates the key but leaves its default value unset. The stored length includes the
// terminating zero. A failing assertion leaves this helper only, and the calling test goes on.
void SetDefault(HKEY root, const std::string& key, const char* value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    if (value) RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
    RegCloseKey(k);
}

// "<missing>" marks a failed query, so an absent key can be told from one that holds empty text.
std::string ReadDefault(HKEY root, const std::string& key) {
    char buf[512] = {};
    LONG size = sizeof buf;
    if (RegQueryValueA(root, key.c_str(), buf, &size) != ERROR_SUCCESS) return "<missing>";
    return buf;
}

// Gives each test the loader's exports, scripted boxes and a chosen elevation, and undoes what the
// test left in modules, files and registry keys. Modules in held_, files in copies_ and key names
// in names_ are cleaned up by TearDown, so whatever bypasses Load, Copy or Register must be
// released or listed by the test itself.
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib_);
        load_ = lib_.ordinal<LoadFn>(1);
        reg_ = lib_.ordinal<RegisterFn>(2);
        regNamed_ = lib_.ordinal<RegisterNamedFn>(3);
        hooks_ = lib_.ordinal<HooksFn>(900);
        ASSERT_TRUE(load_ && reg_ && regNamed_ && hooks_);
        g_boxes.clear();
        g_answers.clear();
        g_truncate = false;
        // Also installs the scripted box and the name hook, so it has to come after the exports
        // are resolved and before a test loads anything.
        SetElevated(0);
        ClearFlags();
    }
    void TearDown() override {
        // Modules go first, because Windows does not delete a library file while it is mapped into
        // a process.
        for (HMODULE m : held_) FreeLibrary(m);
        for (auto& f : copies_) {
            std::error_code ec;
            fs::remove(f, ec);
        }
        // Names are removed under both roots, since a test may register as a normal or as an
        // elevated process. Deleting a key that is not there merely returns an error, which is
        // ignored.
        for (auto& n : names_) {
            RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(kUser) + "\\dll32\\" + n).c_str());
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kUser) + "\\dll32\\" + n).c_str());
        }
        ClearFlags();
        hooks_(nullptr);
    }
    void SetElevated(int e) {
        ModloaderTestHooks h = {ScriptedBox, e, TruncatingName};
        hooks_(&h);
    }
    static void ClearFlags() {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) RegDeleteTreeA(root, (std::string(kUser) + "\\Flags").c_str());
    }
    static void SetFlag(const char* flag, const char* value, HKEY root = HKEY_CURRENT_USER) {
        SetDefault(root, std::string(kUser) + "\\Flags\\" + flag, value);
    }
    // Copies client `which` (a, b, nocheck) to dir\file and removes it afterwards.
    std::string Copy(const char* which, const std::string& dir, const std::string& file) {
        fs::create_directories(dir);
        std::string to = (fs::path(dir) / file).string();
        std::string from = (fs::path(BinDir()) / (std::string("mlclient_") + which + ".dll")).string();
        // FALSE lets the copy replace a file left behind by an earlier run.
        EXPECT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from;
        copies_.push_back(to);
        return to;
    }
    void Register(HKEY root, const std::string& name, const std::string& path, const char* version = "5") {
        // Noted before the keys are written, so TearDown removes them even if a write fails
        // halfway.
        names_.push_back(name);
        std::string key = std::string(kUser) + "\\dll32\\" + name;
        SetDefault(root, key + "\\version", version);
        SetDefault(root, key + "\\path", path.c_str());
    }
    HMODULE Load(const std::string& name, DWORD wanted) {
        HMODULE m = load_(name.c_str(), wanted);
        if (m) held_.push_back(m);
        return m;
    }

    td_test::Module lib_{"modloader.dll"};
    LoadFn load_ = nullptr;
    RegisterFn reg_ = nullptr;
    RegisterNamedFn regNamed_ = nullptr;
    HooksFn hooks_ = nullptr;
    // One entry stands for one reference that TearDown will release. A test that frees such a
    // module itself must clear the list, or the reference would be given back twice.
    std::vector<HMODULE> held_;
    std::vector<std::string> copies_, names_;
    td_test::TempDir tmp_;
};

TEST_F(Loader, BareNamesLoadBesideTheExecutableAndNeverFromTheCurrentFolder) {
    Copy("a", BinDir(), "mlt_beside.dll");
    HMODULE m = Load("mlt_beside.dll", 3);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TagOf(m), 'A');
    EXPECT_TRUE(g_boxes.empty());

    // Only in the current folder: not loaded, and the box names "module not found".
    Copy("a", tmp_.path().string(), "mlt_cwd.dll");
    char old[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, old);
    SetCurrentDirectoryA(tmp_.path().string().c_str());
    HMODULE planted = Load("mlt_cwd.dll", 1);
    // Restored before the checks, so that a failing assertion cannot leave the following tests in
    // the temporary folder.
    SetCurrentDirectoryA(old);
    EXPECT_EQ(planted, nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "Error Loading mlt_cwd.dll");
    EXPECT_EQ(g_boxes[0].text, "Error 126: Unknown Error");
    // The masks pick out the icon and the button set, so other style bits do not affect the
    // comparison.
    EXPECT_EQ(g_boxes[0].style & (MB_ICONMASK | MB_TYPEMASK), unsigned(MB_ICONSTOP | MB_OK));
}

TEST_F(Loader, RegisteredPathsLoadExactlyThatFileAndFallBackSilently) {
    SetFlag("Usemodloader", "TRUE");
    Copy("a", BinDir(), "mlt_reg.dll");
    std::string registered = Copy("b", tmp_.file("libs"), "mlt_reg.dll");
    Register(HKEY_CURRENT_USER, "mlt_reg", registered);
    // The entry records version "5", yet a request for 7 succeeds: the library's own CheckVersion
    // decides, not the recorded text.
    HMODULE m = Load("mlt_reg.dll", 7);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TagOf(m), 'B');
    EXPECT_TRUE(fs::equivalent(PathOf(m), registered));
    FreeLibrary(m);
    held_.clear();

    // A registered path that no longer exists: the plain name, without a box.
    Register(HKEY_CURRENT_USER, "mlt_gone", tmp_.file("gone\\mlt_gone.dll"));
    Copy("a", BinDir(), "mlt_gone.dll");
    m = Load("mlt_gone.dll", 3);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TagOf(m), 'A');

    // A relative registered path is no registration, even with the file there.
    Copy("b", tmp_.file("plant"), "mlt_rel.dll");
    Copy("a", BinDir(), "mlt_rel.dll");
    Register(HKEY_CURRENT_USER, "mlt_rel", "plant\\mlt_rel.dll");
    char old[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, old);
    // From this folder the relative path would lead to build b, so the tag 'A' below shows that
    // the entry was not followed.
    SetCurrentDirectoryA(tmp_.path().string().c_str());
    m = Load("mlt_rel.dll", 3);
    SetCurrentDirectoryA(old);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TagOf(m), 'A');
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Loader, UnsatisfiedVersionsFallBackThenAsk) {
    SetFlag("Usemodloader", "");
    // The registered copy answers 0: released, and the plain name answers.
    std::string registered = Copy("a", tmp_.file("r"), "mlt_ver.dll");
    Register(HKEY_CURRENT_USER, "mlt_ver", registered);
    Copy("b", BinDir(), "mlt_ver.dll");
    HMODULE m = Load("mlt_ver.dll", 7);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TagOf(m), 'B');
    EXPECT_TRUE(g_boxes.empty());
    // Looks the rejected copy up by its full path, because the plain name would find the copy that
    // was loaded after it.
    EXPECT_EQ(GetModuleHandleA(registered.c_str()), nullptr);
    FreeLibrary(m);
    held_.clear();

    // Both answer 0: "Incorrect Version"; OK keeps it, Cancel releases it.
    for (int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer);
        g_boxes.clear();
        g_answers = {answer};
        // Build a stops short of 7 and build b short of 12, so neither the registered nor the
        // plain copy satisfies this request and the user is asked.
        m = Load("mlt_ver.dll", 12);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].caption, "Incorrect Version");
        EXPECT_NE(g_boxes[0].text.find("mlt_ver.dll in your system is incorrect."), std::string::npos);
        // The second button, Cancel, must be the default, so pressing Enter does not accept the
        // wrong version.
        EXPECT_EQ(g_boxes[0].style & (MB_ICONMASK | MB_TYPEMASK | MB_DEFMASK),
                  unsigned(MB_ICONEXCLAMATION | MB_OKCANCEL | MB_DEFBUTTON2));
        if (answer == IDOK) {
            ASSERT_NE(m, nullptr);
            FreeLibrary(m);
            held_.clear();
        } else {
            EXPECT_EQ(m, nullptr);
        }
        // Holds for both answers: after OK the test's single FreeLibrary unloads the copy, after
        // Cancel the loader has already released it.
        EXPECT_EQ(GetModuleHandleA("mlt_ver.dll"), nullptr);
    }
}

TEST_F(Loader, AlreadyLoadedOlderOrConflictingCopies) {
    std::string path = Copy("a", BinDir(), "mlt_old.dll");
    // The test takes its own reference first, so the loader meets a module that is already in the
    // process.
    HMODULE first = LoadLibraryA(path.c_str());
    ASSERT_NE(first, nullptr);

    // Abort: null, and the extra reference is given back.
    g_answers = {IDABORT};
    EXPECT_EQ(Load("mlt_old.dll", 7), nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "Older DLL Already Loaded");
    // rfind with position 0 finds the text only at the start, so this compares the opening of the
    // message and leaves the rest open.
    EXPECT_EQ(g_boxes[0].text.rfind("The module " + PathOf(first) + " has already been loaded\nand is an older version of mlt_old.dll.", 0), 0u);
    EXPECT_EQ(g_boxes[0].style & (MB_ICONMASK | MB_TYPEMASK), unsigned(MB_ICONEXCLAMATION | MB_ABORTRETRYIGNORE));

    // Retry asks again after reloading; Ignore returns the loaded copy.
    g_boxes.clear();
    g_answers = {IDRETRY, IDIGNORE};
    HMODULE again = Load("mlt_old.dll", 7);
    EXPECT_EQ(again, first);
    EXPECT_EQ(g_boxes.size(), 2u);
    FreeLibrary(again);
    held_.clear();
    // With the handed-out reference already freed, this drops the test's own. The module can
    // disappear only if the Abort and Retry rounds kept no reference.
    FreeLibrary(first);
    EXPECT_EQ(GetModuleHandleA("mlt_old.dll"), nullptr) << "every reference taken was given back";

    // A satisfied copy is handed out with one more reference, without a box.
    first = LoadLibraryA(path.c_str());
    g_boxes.clear();
    EXPECT_EQ(Load("mlt_old.dll", 5), first);
    EXPECT_TRUE(g_boxes.empty());
    // Releases the test's own reference; the one from Load is in held_ and goes in TearDown.
    FreeLibrary(first);

    std::string np = Copy("nocheck", BinDir(), "mlt_nocheck.dll");
    HMODULE nc = LoadLibraryA(np.c_str());
    g_answers = {IDABORT};
    // A client exports CheckVersion only when CLIENT_VERSION is above 0. A loaded copy that cannot
    // be asked is reported as conflicting, not as older, even for version 1.
    EXPECT_EQ(Load("mlt_nocheck.dll", 1), nullptr);
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_EQ(g_boxes.back().caption, "Conflicting DLL Already Loaded");
    EXPECT_NE(g_boxes.back().text.find("is an obsolete/incompatible version of mlt_nocheck.dll."), std::string::npos);
    FreeLibrary(nc);
}

TEST_F(Loader, FlagsSwitchRegistryLoading) {
    std::string registered = Copy("b", tmp_.file("f"), "mlt_flag.dll");
    Register(HKEY_CURRENT_USER, "mlt_flag", registered);
    Copy("a", BinDir(), "mlt_flag.dll");
    // Either flag is enough to turn registry loading on: "0" with "yes" is on, "FALSE" with "0" is
    // off, and no flag at all is off. The overlong text counts as off although it is neither "0"
    // nor "false".
    struct Case { const char* first; const char* second; bool on; } cases[] = {
        {"TRUE", nullptr, true},   {"", nullptr, true},      {"false", nullptr, false}, {"0", nullptr, false},
        {nullptr, nullptr, false}, {"0", "yes", true},       {"FALSE", "0", false},     {nullptr, "1", true},
        {"a-value-far-too-long", nullptr, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.first ? c.first : "<none>") + " / " + (c.second ? c.second : "<none>"));
        ClearFlags();
        if (c.first) SetFlag("Usemodloader", c.first);
        if (c.second) SetFlag("HeadSmashedInBuffaloJump", c.second);
        // Both builds accept version 3, so the flags alone decide which one loads. The module must
        // be freed before the next row, or the copy still in the process could answer for the same
        // name.
        HMODULE m = load_("mlt_flag.dll", 3);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(TagOf(m), c.on ? 'B' : 'A');
        FreeLibrary(m);
    }
}

TEST_F(Loader, ElevatedProcessesReadTheMachineClassesOnly) {
    SetFlag("Usemodloader", "1", HKEY_CURRENT_USER);
    SetFlag("Usemodloader", "1", HKEY_LOCAL_MACHINE);
    std::string a = Copy("a", tmp_.file("user"), "mlt_elev.dll");
    std::string b = Copy("b", tmp_.file("machine"), "mlt_elev.dll");
    Register(HKEY_CURRENT_USER, "mlt_elev", a);
    Register(HKEY_LOCAL_MACHINE, "mlt_elev", b);
    // Both roots hold the flag and an entry for the same name, so the tag tells which root was
    // used: 'B' for the machine's, 'A' for the user's.
    for (int elevated : {1, 0}) {
        SCOPED_TRACE(elevated);
        SetElevated(elevated);
        HMODULE m = load_("mlt_elev.dll", 3);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(TagOf(m), elevated ? 'B' : 'A');
        FreeLibrary(m);
    }
    // Only the user's flag set: an elevated process does not see it.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kUser) + "\\Flags").c_str());
    Copy("a", BinDir(), "mlt_elev.dll");
    SetElevated(1);
    HMODULE m = load_("mlt_elev.dll", 3);
    ASSERT_NE(m, nullptr);
    // Compared by path, because the user's registered copy and the one beside the executable are
    // both build a and carry the same tag.
    EXPECT_TRUE(fs::equivalent(PathOf(m), fs::path(BinDir()) / "mlt_elev.dll"));
    FreeLibrary(m);
}

TEST_F(Loader, RegistrationWritesVersionAndPath) {
    std::string path = Copy("a", tmp_.file("reg"), "mlt_self.dll");
    HMODULE m = LoadLibraryA(path.c_str());
    ASSERT_NE(m, nullptr);
    // The loader writes these keys itself, without the Register helper, so they are listed by hand
    // for TearDown.
    names_ = {"mlt_self", "MltOther"};
    std::string key = std::string(kUser) + "\\dll32\\mlt_self";
    struct Case { DWORD version; const char* text; } cases[] = {{0x100, "100"}, {0, "0"}, {0x241074A, "241074a"}};
    for (auto& c : cases) {
        EXPECT_EQ(reg_(m, c.version), 1);
        EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, key + "\\version"), c.text);
        // Compares the files rather than the strings, so another spelling of the same path still
        // passes.
        EXPECT_TRUE(fs::equivalent(ReadDefault(HKEY_CURRENT_USER, key + "\\path"), path));
    }
    EXPECT_EQ(regNamed_("MltOther", m, 0x241074A), 1);
    // The given name picks the key, while the path comes from the module handle. Both entries
    // therefore hold the same path.
    EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, std::string(kUser) + "\\dll32\\MltOther\\path"),
              ReadDefault(HKEY_CURRENT_USER, key + "\\path"));
    SetElevated(1);
    EXPECT_EQ(reg_(m, 7), 1);
    EXPECT_EQ(ReadDefault(HKEY_LOCAL_MACHINE, key + "\\version"), "7");

    // A module name that did not fit is not registered.
    SetElevated(0);
    // Removes what the loop wrote, so "<missing>" below proves that the two refused registrations
    // left no version behind.
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    g_truncate = true;
    EXPECT_EQ(reg_(m, 0x100), 0);
    EXPECT_EQ(regNamed_("mlt_self", m, 0x100), 0);
    EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, key + "\\version"), "<missing>");
    g_truncate = false;
    FreeLibrary(m);

    // The loader registered itself when it was attached.
    std::string self = ReadDefault(HKEY_CURRENT_USER, std::string(kUser) + "\\dll32\\modloader\\version");
    // The library was attached before SetUp could install the hooks, so the scripted elevation had
    // no part in choosing the root. Either one may hold the entry.
    if (self == "<missing>") self = ReadDefault(HKEY_LOCAL_MACHINE, std::string(kUser) + "\\dll32\\modloader\\version");
    EXPECT_EQ(self, "100");
}

TEST_F(Loader, FailedLoadsShowTheirErrorText) {
    // A file that is no library at all.
    std::string bad = tmp_.file("mlt_bad.dll");
    FILE* f = fopen(bad.c_str(), "wb");
    fputs("not a library", f);
    fclose(f);
    EXPECT_EQ(Load(bad, 1), nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "Error Loading " + bad);
    // The exact code for a malformed file is left open; the prefix and the fallback sentence are
    // what is checked. A missing file, further down, must give 126.
    EXPECT_EQ(g_boxes[0].text.rfind("Error ", 0), 0u);
    EXPECT_NE(g_boxes[0].text.find("Unknown Error"), std::string::npos);
    g_boxes.clear();
    EXPECT_EQ(Load(tmp_.file("nothing-here.dll"), 1), nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "Error 126: Unknown Error");
}

}  // namespace

namespace {

// An installing program asks the button library to register itself with the loader.
TEST_F(Loader, PushkitRegistersItselfThroughTheLoader) {
    HMODULE pushkit = LoadLibraryA("pushkit.dll");
    ASSERT_NE(pushkit, nullptr);
    auto yourself = reinterpret_cast<int(WINAPI*)(HMODULE)>(
        reinterpret_cast<void*>(GetProcAddress(pushkit, "REGRegisterYourself")));
    ASSERT_NE(yourself, nullptr);
    // One call registers the library under all three names, each with the same version and the
    // same path.
    names_ = {"pushkit", "CCBtn", "CCWnd"};
    EXPECT_EQ(yourself(lib_.handle()), 1);
    std::string path = PathOf(pushkit);
    for (const char* name : {"pushkit", "CCBtn", "CCWnd"}) {
        std::string key = std::string(kUser) + "\\dll32\\" + name;
        EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, key + "\\version"), "241074a") << name;
        EXPECT_TRUE(fs::equivalent(ReadDefault(HKEY_CURRENT_USER, key + "\\path"), path)) << name;
    }
    // Registered, it loads by name through the registry, and its CheckVersion answers.
    SetFlag("Usemodloader", "TRUE");
    // The name matches no copied file, so the registry entry has to lead to the library. It is
    // already loaded, and the same handle comes back with one more reference, which held_ keeps.
    HMODULE m = Load("CCBtn", 0x241074A);
    EXPECT_EQ(m, pushkit);
    EXPECT_TRUE(g_boxes.empty());
    FreeLibrary(pushkit);
}

}  // namespace
