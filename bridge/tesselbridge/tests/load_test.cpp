// The component loader with the probe component: install folder, registry
// records, relative paths, failures and unloading.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "component_records.h"
#include "probe.h"
#include "probe_testing.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace fs = std::filesystem;

namespace {

using probe_testing::binFile;
using probe_testing::ShellKey;

// Loads copies of the probe library through ComponentLoad and checks the record, the instance and
// the current directory afterwards. LoadFixture lays out a component and a host module in a
// temporary folder and starts from a copy of a built-in record, which a test edits before loading.
// AppsRecord supplies registry values for the length of a scope, and Scripted does the same for
// message box answers and their log. The last test goes on from loading to a full exchange between
// two loaded copies. Modules have to be unloaded before their folder goes, because Windows does
// not delete the file of a loaded library.
std::string currentDir() {
    char buf[MAX_PATH];
    GetCurrentDirectoryA(sizeof buf, buf);
    return buf;
}

// One record subkey of the apps key, with a name of its own, removed afterwards.
class AppsRecord {
public:
    explicit AppsRecord(const std::string& name) : name_(name) {
        std::string path = std::string(COMPONENT_APPS_KEY) + "\\" + name;
        RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    }
    ~AppsRecord() {
        // The handle is closed first because a deleted key only disappears once its last handle is
        // closed. The key has to be gone at the end of the scope, as tests also check what happens
        // without it.
        RegCloseKey(key_);
        HKEY apps;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, COMPONENT_APPS_KEY, 0, KEY_ALL_ACCESS, &apps) == ERROR_SUCCESS) {
            RegDeleteKeyA(apps, name_.c_str());
            RegCloseKey(apps);
        }
    }
    // Type and size are stored just as given, which lets a test write text without its zero or a
    // number of the wrong width.
    void raw(const char* value, DWORD type, const void* data, DWORD size) {
        RegSetValueExA(key_, value, 0, type, static_cast<const BYTE*>(data), size);
    }
    // The size counts the closing zero, as the registry expects for REG_SZ.
    void text(const char* value, const std::string& s) { raw(value, REG_SZ, s.c_str(), DWORD(s.size() + 1)); }
    void number(const char* value, uint32_t v) { raw(value, REG_DWORD, &v, 4); }

private:
    std::string name_;
    HKEY key_ = nullptr;
};

// Sets the scripted answer and clears the log at both ends of its scope, so a count of 1 refers to
// this test's own box and nothing carries over to the next test.
struct Scripted {
    Scripted() { TundraScriptMessageBox(TUNDRA_ID_OK); TundraClearMessageLog(); }
    ~Scripted() { TundraScriptMessageBox(0); TundraClearMessageLog(); }
    // The log call fills only the buffers it is given: text() passes no title buffer and title()
    // no text buffer. With neither, the tests use its result as the number of logged boxes.
    static std::string text(int i) {
        char t[512] = {};
        TundraMessageLog(i, nullptr, 0, t, sizeof t);
        return t;
    }
    static std::string title(int i) {
        char t[128] = {};
        TundraMessageLog(i, t, sizeof t, nullptr, 0);
        return t;
    }
};

struct LoadFixture : ::testing::Test {
    td_test::TempDir install;  // the component copies and the host module
    td_test::TempDir elsewhere;
    HMODULE host = nullptr;
    ComponentRecord rec{};
    ComponentInstance inst{};
    // The current directory belongs to the whole process, so it is saved here and put back in
    // TearDown.
    std::string savedDir;
    // Record names (also registry subkeys) of this process: short enough for the name field.
    std::string uniq = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount() % 100000);

    void SetUp() override {
        savedDir = currentDir();
        // The copy bears the file name of the built-in Animation record, so that record finds it
        // unchanged. The second copy has another name and is therefore a separate module, whose
        // folder serves as the host folder.
        ASSERT_TRUE(CopyFileA(binFile("componentprobe.dll").c_str(), install.file("brightfjordfx.dll").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(binFile("componentprobe.dll").c_str(), install.file("host.dll").c_str(), FALSE));
        host = LoadLibraryA(install.file("host.dll").c_str());
        ASSERT_TRUE(host);
        // A copy, so tests can edit the fields without touching the built-in table.
        rec = ComponentBuiltInRecords[COMPONENT_ANIMATION];
    }
    void TearDown() override {
        // Runs after each test, including those that loaded nothing or have already unloaded, so
        // ComponentUnload must accept a record without a module. Both modules are released, and
        // the current directory is moved out of the temporary folders, before the TempDir members
        // are destroyed.
        ComponentUnload(&rec);
        if (host) FreeLibrary(host);
        SetCurrentDirectoryA(savedDir.c_str());
    }
    // Needs a loaded rec.module. The step through void* avoids a direct cast between unrelated
    // function pointer types.
    template <class F> F probe(const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(rec.module), name)));
    }
};

TEST_F(LoadFixture, RelativePathFromHostFolderEvenWithAnotherCurrentDirectory) {
    // The new current directory holds no component, so a relative path resolved against it would
    // fail.
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.path().string().c_str()));
    std::string before = currentDir();
    ASSERT_EQ(ComponentLoad(&rec, &inst, host), 1);
    EXPECT_EQ(currentDir(), before);
    ASSERT_TRUE(rec.module);
    EXPECT_EQ(inst.module, rec.module);
    char file[MAX_PATH];
    GetModuleFileNameA(static_cast<HMODULE>(rec.module), file, sizeof file);
    // Checks which file was really loaded, since a library of the same name could also be found
    // elsewhere.
    EXPECT_TRUE(fs::equivalent(file, install.file("brightfjordfx.dll")));
    EXPECT_STREQ(rec.Path, "brightfjordfx.dll");  // no write-back without bit 4

    // The instance is filled from the record and the probe answers through it.
    EXPECT_EQ(inst.id, 0x2C800000u);
    EXPECT_STREQ(inst.name, "Animation");
    // The instance points into the record instead of holding a copy, so the record must stay in
    // place for as long as the instance is used.
    EXPECT_EQ(inst.privateData, &rec.privateData);
    EXPECT_EQ(inst.privateData->type, 4u);
    ASSERT_TRUE(inst.notify);
    // Menu, accelerators and icon are checked only after this attach. It is also the one call the
    // probe has logged when its count is read below.
    EXPECT_EQ(ComponentSend(&inst, nullptr, CN_ATTACH, 0, nullptr), 1);
    EXPECT_TRUE(inst.menu);
    EXPECT_TRUE(inst.accelerators);
    EXPECT_TRUE(inst.icon);
    auto count = probe<ProbeLogCountFn>("ProbeLogCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(count(), 1);

    // An instance already named keeps its name and id.
    ComponentUnload(&rec);
    EXPECT_FALSE(rec.module);
    // A zeroed instance has an empty name and takes the record's name and id. This one has a name,
    // so both its own values must survive the load.
    ComponentInstance named{};
    std::strcpy(named.name, "Mine");
    named.id = 77;
    rec.flags = COMPONENT_FLAG_WRITE_BACK;
    ASSERT_EQ(ComponentLoad(&rec, &named, host), 1);
    EXPECT_STREQ(named.name, "Mine");
    EXPECT_EQ(named.id, 77u);
    EXPECT_TRUE(fs::equivalent(rec.Path, install.file("brightfjordfx.dll")));  // written back
}

TEST_F(LoadFixture, FailuresRestoreTheDirectoryAndReportOnlyWithBit31) {
    Scripted s;
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.path().string().c_str()));
    std::string before = currentDir();
    std::strcpy(rec.Path, "missing-component.dll");
    EXPECT_EQ(ComponentLoad(&rec, &inst, host), 0);
    EXPECT_EQ(currentDir(), before);
    EXPECT_EQ(TundraMessageLog(0, nullptr, 0, nullptr, 0), 0);
    // Without an entry point notify stays null, which is how a caller holding only the instance
    // can see the failure.
    EXPECT_FALSE(inst.notify);

    rec.flags = COMPONENT_FLAG_REPORT;
    EXPECT_EQ(ComponentLoad(&rec, &inst, host), 0);
    EXPECT_EQ(currentDir(), before);
    ASSERT_EQ(TundraMessageLog(0, nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(Scripted::title(0), "Animation");
    // rfind with position 0 tests for a prefix. What follows "Error " is left out of the
    // comparison because it depends on the system.
    EXPECT_EQ(Scripted::text(0).rfind("Could not load Animation (missing-component.dll);  Error ", 0), 0u)
        << Scripted::text(0);

    // A missing entry: the library stays loaded, the box names the entry.
    TundraClearMessageLog();
    std::strcpy(rec.Path, "brightfjordfx.dll");
    // Only the entry name is wrong, so the load fails after the library is already in memory. The
    // result is 0 although rec.module is set, and the record still has to be unloaded, which
    // TearDown does.
    std::strcpy(rec.NotifyFunc, "NoSuchNotify");
    EXPECT_EQ(ComponentLoad(&rec, &inst, host), 0);
    EXPECT_TRUE(rec.module);
    EXPECT_EQ(inst.module, rec.module);
    EXPECT_FALSE(inst.notify);
    ASSERT_EQ(TundraMessageLog(0, nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(Scripted::text(0).rfind("Could not find NoSuchNotify in Animation (brightfjordfx.dll);  Error ", 0), 0u)
        << Scripted::text(0);
    EXPECT_EQ(currentDir(), before);
}

TEST_F(LoadFixture, TypeWithoutBit0NeverLoads) {
    // 2 has bit 0 clear. The file named by the record exists, so the type alone is what stops the
    // load.
    rec.Type = 2;
    EXPECT_EQ(ComponentLoad(&rec, &inst, host), 0);
    EXPECT_FALSE(rec.module);
    EXPECT_FALSE(inst.notify);
    EXPECT_EQ(ComponentLoad(nullptr, &inst, host), 0);
}

TEST_F(LoadFixture, BareNameFromTheShellOpenCommandFolder) {
    td_test::TempDir hostDir;  // the host module lies elsewhere, so only the install folder finds it
    ASSERT_TRUE(CopyFileA(binFile("componentprobe.dll").c_str(), hostDir.file("other-host.dll").c_str(), FALSE));
    HMODULE otherHost = LoadLibraryA(hostDir.file("other-host.dll").c_str());
    ASSERT_TRUE(otherHost);
    // The folder has to be taken from both forms of the command line: with the program in quotes,
    // and without quotes, where the argument follows after a space.
    struct Case {
        const char* what;
        std::string command;
    } cases[] = {
        {"quoted", "\"" + install.file("titledesk.exe") + "\" \"%1\""},
        {"old unquoted", install.file("titledesk.exe") + " %1"},
    };
    for (const auto& c : cases) {
        ShellKey key(c.command);
        // The previous round left a full path in the record, so each round starts again from the
        // bare name.
        rec = ComponentBuiltInRecords[COMPONENT_ANIMATION];
        rec.flags = COMPONENT_FLAG_INSTALL_FIRST;
        inst = ComponentInstance{};
        ASSERT_EQ(ComponentLoad(&rec, &inst, otherHost), 1) << c.what;
        EXPECT_TRUE(fs::equivalent(rec.Path, install.file("brightfjordfx.dll"))) << c.what << ": " << rec.Path;
        ComponentUnload(&rec);

        // Without an instance only the record is filled.
        rec = ComponentBuiltInRecords[COMPONENT_ANIMATION];
        rec.flags = COMPONENT_FLAG_INSTALL_FALLBACK;
        // With no instance the result 1 means that the path was found; the library is not loaded
        // and module stays null.
        EXPECT_EQ(ComponentLoad(&rec, nullptr, otherHost), 1) << c.what;
        EXPECT_FALSE(rec.module);
        EXPECT_TRUE(fs::equivalent(rec.Path, install.file("brightfjordfx.dll"))) << c.what;
    }
    {
        // An install folder that leaves no room for the name counts as not found.
        ShellKey key("\"C:\\" + std::string(250, 'd') + "\\titledesk.exe\" \"%1\"");
        rec = ComponentBuiltInRecords[COMPONENT_ANIMATION];
        rec.flags = COMPONENT_FLAG_INSTALL_FIRST;
        // The folder takes 3 + 250 + 1 = 254 characters and the file name 17 more. That makes 271,
        // while Path has room for 259 and the closing zero. The bare name must stay as it was, not
        // cut short.
        EXPECT_EQ(ComponentLoad(&rec, nullptr, otherHost), 0);
        EXPECT_STREQ(rec.Path, "brightfjordfx.dll");
    }
    // Frees the module before hostDir, a local of this test, removes its folder.
    FreeLibrary(otherHost);
}

TEST_F(LoadFixture, RegistryRecordFillsFieldsAndBinaryPrivateDataIsFreedOnUnload) {
    // The record's name is also the subkey name. The process id and tick count in it keep test
    // runs from meeting in the same key.
    std::strcpy(rec.name, ("probe-" + uniq).c_str());
    rec.flags = COMPONENT_FLAG_REGISTRY;
    AppsRecord key(rec.name);
    key.number("Id", 4242);
    key.number("Version", 3);
    key.text("Path", install.file("brightfjordfx.dll"));
    key.text("NotifyFunc", "EMBNotify");
    const unsigned char blob[6] = {1, 2, 3, 4, 5, 6};
    key.raw("PrivateData", REG_BINARY, blob, sizeof blob);
    ASSERT_EQ(ComponentLoad(&rec, &inst, host), 1);
    EXPECT_EQ(rec.Id, 4242u);
    EXPECT_EQ(rec.Version, 3u);
    EXPECT_STREQ(rec.NotifyFunc, "EMBNotify");
    // The load adds the allocated bit to the flags the test had set. That bit tells
    // ComponentUnload that privateData.value is an address it has to free.
    EXPECT_EQ(rec.flags, COMPONENT_FLAG_REGISTRY | COMPONENT_FLAG_PRIVATE_ALLOCATED);
    EXPECT_EQ(rec.privateData.type, static_cast<uint32_t>(REG_BINARY));
    ASSERT_NE(rec.privateData.value, 0u);
    EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(rec.privateData.value), blob, sizeof blob), 0);
    EXPECT_EQ(inst.id, 4242u);
    ComponentUnload(&rec);
    EXPECT_FALSE(rec.module);
    // The flag and the value are both cleared, so the second unload in TearDown finds nothing left
    // to free.
    EXPECT_EQ(rec.flags & COMPONENT_FLAG_PRIVATE_ALLOCATED, 0u);
    EXPECT_EQ(rec.privateData.value, 0u);

    // A 32-bit value is held in place; nothing is allocated.
    uint32_t v = 0x1234;
    // Replaces the binary value of the same name, and the next load must then treat value as the
    // number itself, not as an address.
    key.raw("PrivateData", REG_DWORD, &v, 4);
    ASSERT_EQ(ComponentLoad(&rec, nullptr, host), 1);
    EXPECT_EQ(rec.privateData.value, 0x1234u);
    EXPECT_EQ(rec.flags & COMPONENT_FLAG_PRIVATE_ALLOCATED, 0u);
}

TEST_F(LoadFixture, MalformedRegistryValuesLeaveTheBuiltInFields) {
    struct Case {
        const char* what;
        const char* value;
        DWORD type;
        // The strings are built with an explicit length where they contain zero bytes, as a plain
        // literal would end at the first one.
        std::string data;
    } cases[] = {
        {"260-byte Path without zero", "Path", REG_SZ, std::string(260, 'p')},
        {"overlong NotifyFunc", "NotifyFunc", REG_SZ, std::string(64, 'n')},
        {"Flags as text", "Flags", REG_SZ, std::string("7\0", 2)},
        {"2-byte Type", "Type", REG_BINARY, std::string("\x03\x00", 2)},
        {"8-byte Id", "Id", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"8-byte type-4 PrivateData", "PrivateData", REG_DWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"empty binary PrivateData", "PrivateData", REG_BINARY, std::string()},
    };
    for (const auto& c : cases) {
        rec = ComponentBuiltInRecords[COMPONENT_ANIMATION];
        std::strcpy(rec.name, ("bad-" + uniq).c_str());
        rec.flags = COMPONENT_FLAG_REGISTRY;
        // A snapshot of the whole record. The byte comparison below catches a change in any field,
        // not only in the one the bad value was meant for.
        ComponentRecord before = rec;
        {
            AppsRecord key(rec.name);
            key.raw(c.value, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
            EXPECT_EQ(ComponentLoad(&rec, nullptr, host), 1) << c.what;  // the subkey is there
        }
        EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0) << c.what;
    }
    // A Path of exactly 259 characters fits with its zero.
    rec = ComponentBuiltInRecords[COMPONENT_ANIMATION];
    std::strcpy(rec.name, ("fit-" + uniq).c_str());
    rec.flags = COMPONENT_FLAG_REGISTRY;
    {
        AppsRecord key(rec.name);
        key.raw("Path", REG_SZ, std::string(259, 'q').c_str(), 259);  // stored without its zero
        EXPECT_EQ(ComponentLoad(&rec, nullptr, host), 1);
    }
    // The value was stored without a zero, so the loader has to add it: 259 characters and the
    // zero fill the 260 bytes exactly. The length shows that nothing was cut off and that the text
    // ends where it should.
    EXPECT_EQ(std::strlen(rec.Path), 259u);
    // No subkey: not found.
    std::strcpy(rec.name, ("none-" + uniq).c_str());
    EXPECT_EQ(ComponentLoad(&rec, nullptr, host), 0);
}

}  // namespace

namespace {

// Two probe copies exchange a memory block through the dispatch, in both record layouts.
TEST(ProbeExchange, MemoryBlockBetweenTwoProbesInBothLayouts) {
    td_test::TempDir dir;
    ComponentRecord records[2];
    // Index 0 is the receiver and 1 the giver throughout. Loading two separate files gives each
    // party its own module, with its own formats, log and blocks.
    ComponentInstance parties[2] = {};
    const char* files[2] = {"receiver.dll", "giver.dll"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(CopyFileA(binFile("componentprobe.dll").c_str(), dir.file(files[i]).c_str(), FALSE));
        records[i] = ComponentBuiltInRecords[COMPONENT_EMBLEMKIT];
        // The path is absolute, so the load can do without a host module to resolve it against.
        std::strcpy(records[i].Path, dir.file(files[i]).c_str());
        ASSERT_EQ(ComponentLoad(&records[i], &parties[i], nullptr), 1);
    }
    auto fn = [&](int i, const char* name) { return GetProcAddress(static_cast<HMODULE>(records[i].module), name); };
    // The two lists overlap in single bits: 0x10 is shared by 0x10 and 0x14, and 0x1 by 0x1 and
    // 0x7. The medium logged at the end must therefore be 0x10.
    ExchangeFormatDescriptor recvList[] = {{0, 0x10, 0, 0x1, 0, 0, nullptr, nullptr}};
    ExchangeFormatDescriptor giveList[] = {{0, 0x14, 0, 0, 0x7, 0, nullptr, nullptr}};
    reinterpret_cast<ProbeSetFormatsFn>(fn(0, "ProbeSetFormats"))(recvList, 1);
    reinterpret_cast<ProbeSetFormatsFn>(fn(1, "ProbeSetFormats"))(giveList, 1);
    const char msg[] = "hello world";
    reinterpret_cast<ProbeSetGiveFn>(fn(1, "ProbeSetGive"))(msg, sizeof msg);
    ComponentInstance host{};
    for (auto& p : parties) ASSERT_EQ(ComponentSend(&p, &host, CN_ATTACH, 0, nullptr), 1);

    // The same exchange runs once per layout. ExchangeDispatch gets only a void pointer and has to
    // recognise the layout from the record.
    for (bool old : {false, true}) {
        ComponentExchangeRecord cur;
        ExchangeFormatDescriptor d{9, 0, 0, 1, 0, 0, nullptr, nullptr};
        ExchangeRecordInit(&cur, &d);
        ComponentExchangeRecordOld oldRec{};
        oldRec.format = d;
        void* rec = old ? static_cast<void*>(&oldRec) : &cur;
        EXPECT_EQ(ExchangeDispatch(&parties[0], &parties[1], &host, rec), 1) << old;
        char got[32] = {};
        // The expected size is 12: eleven characters and the closing zero, which was given along
        // with the text.
        EXPECT_EQ(reinterpret_cast<ProbeReceivedFn>(fn(0, "ProbeReceived"))(got, sizeof got), sizeof msg) << old;
        EXPECT_STREQ(got, msg);
        // The giver made the block, so its count shows whether the block was released at the end
        // of the exchange.
        EXPECT_EQ(reinterpret_cast<ProbeLiveBlocksFn>(fn(1, "ProbeLiveBlocks"))(), 0) << old;
        // The record must still have the layout it came with; it is not converted in place.
        EXPECT_EQ(ExchangeRecordIsCurrent(rec), old ? 0 : 1);
        // The probe logged each step with the layout it saw.
        auto count = reinterpret_cast<ProbeLogCountFn>(fn(1, "ProbeLogCount"));
        ProbeLogEntry e{};
        // Takes the giver's last logged step. Its flags, 48, have the receiver bit 1 clear, as
        // they should for the giving side.
        reinterpret_cast<ProbeLogGetFn>(fn(1, "ProbeLogGet"))(count() - 1, &e);
        EXPECT_EQ(e.code, static_cast<uint32_t>(CN_EXCHANGE));
        EXPECT_EQ(e.flags, 48u);
        EXPECT_EQ(e.currentLayout, old ? 0 : 1);
        EXPECT_EQ(e.medium, 0x10u);
        EXPECT_EQ(e.words[1], sizeof msg);
    }
    // Unloads both copies before dir removes their files at the end of the test.
    for (auto& r : records) ComponentUnload(&r);
}

}  // namespace
