// Whole-file exports through the file endpoint: the probe component writes its
// records into a database the endpoint opened beside the chosen file, the party
// component its tree into a compound file; the chosen file is replaced only when
// the whole exchange succeeded, also when the exporting process is killed.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bridge_endpoints.h"
#include "bridge_host.h"
#include "datakeep.h"
#include "endpoint_party.h"
#include "probe.h"
#include "probe_testing.h"
#include "td_testsupport.h"
#include "tundra32_dialogs.h"

namespace {

using endpoint_test::g_party;

constexpr uint32_t kPaintDocument = 0x2FE00010u;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Nobody holds the file: it opens for reading and writing with no sharing.
bool unheld(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// A database of count records, key k holding text and k.
void writeDatabase(const std::string& path, int count, const std::string& text) {
    DeleteFileA(path.c_str());
    const int h = DkOpenDual(nullptr, path.c_str());
    ASSERT_GE(h, 0);
    for (int32_t k = 1; k <= count; ++k) {
        std::string b = text;
        b.append(reinterpret_cast<const char*>(&k), 4);
        ASSERT_EQ(DkWrite(h, &k, nullptr, b.data(), int32_t(b.size())), 1);
    }
    DkClose(h);
}

// Whether the file is a whole database of exactly those records.
bool holdsDatabase(const std::string& path, int count, const std::string& text) {
    const int h = DkOpenDual(nullptr, path.c_str());
    if (h < 0) return false;
    bool ok = DkCheck(h, 0) != 0 && DkRecordCount(h) == count;
    for (int32_t k = 1; ok && k <= count; ++k) {
        std::string want = text;
        want.append(reinterpret_cast<const char*>(&k), 4);
        std::string got(size_t(std::max(0, DkReadInto(h, &k, nullptr, nullptr, 0))), '\0');
        ok = !got.empty() && DkReadInto(h, &k, nullptr, got.data(), int32_t(got.size())) == int32_t(got.size()) &&
             got == want;
    }
    DkClose(h);
    return ok;
}

ExchangeFormatDescriptor paintDocument() {
    ExchangeFormatDescriptor d{};
    d.format = kPaintDocument;
    d.medium = EXCHANGE_MEDIUM_DATABASE;
    d.options = 2;
    d.importWord = d.exportWord = 0x20000001;
    d.name = reinterpret_cast<uintptr_t>("Paint Document");
    return d;
}

// The bridge's host with its file endpoint, and the probe component attached to
// it offering the paint document as a database.
class DatabaseMedium : public ::testing::Test {
protected:
    td_test::TempDir work;
    HWND frame = nullptr;
    HMODULE probe = nullptr;
    ComponentInstance component{};
    ProbeSendHostFn sendHost = nullptr;
    ProbeSetRecordsFn setRecords = nullptr;
    ProbeSetGiveFn setGive = nullptr;

    void SetUp() override {
        CoInitialize(nullptr);
        BridgeHostInstance = ComponentInstance{};
        for (auto& e : BridgeEndpoints) e = ComponentInstance{};
        for (auto& e : BridgeEndpointEntries) e = nullptr;
        BridgeEndpointEntries[BRIDGE_ENDPOINT_FILE] = FileEndpointNotify;
        BridgeEndpointEntries[BRIDGE_ENDPOINT_NULL] = NullEndpointNotify;
        _putenv_s("TD_WORK_DIR", work.path().string().c_str());
        SetEnvironmentVariableA("TD_WORK_DIR", work.path().string().c_str());
        std::ofstream(work.file("velmor.ini")) << "[Preferences]\r\n";
        frame = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_EQ(BridgeHostStart(frame, GetModuleHandleA(nullptr)), 1);

        probe = LoadLibraryA(probe_testing::binFile("componentprobe.dll").c_str());
        ASSERT_TRUE(probe);
        fn<ProbeClearFn>("ProbeClear")();
        sendHost = fn<ProbeSendHostFn>("ProbeSendHost");
        setRecords = fn<ProbeSetRecordsFn>("ProbeSetRecords");
        setGive = fn<ProbeSetGiveFn>("ProbeSetGive");
        const ExchangeFormatDescriptor offered = paintDocument();
        fn<ProbeSetFormatsFn>("ProbeSetFormats")(&offered, 1);
        component.notify = fn<ComponentNotify>("EMBNotify");
        ASSERT_EQ(ComponentSend(&component, &BridgeHostInstance, CN_ATTACH, 0, nullptr), 1);
    }
    void TearDown() override {
        if (probe) {
            fn<ProbeClearFn>("ProbeClear")();
            FreeLibrary(probe);
        }
        BridgeHostStop();
        DestroyWindow(frame);
        _putenv_s("TD_WORK_DIR", "");
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
        CoUninitialize();
    }
    template <class F> F fn(const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(probe, name)));
    }
    // The component exports its paint document (host code 2037) into the file chosen
    // in the save dialog (none: cancelled).
    intptr_t exportInto(const char* chosen) {
        TundraScriptImageDialog(chosen);
        ExchangeFormatDescriptor d = paintDocument();
        return sendHost(&component, CN_HOST_EXCHANGE, 0, &d);
    }
};

TEST_F(DatabaseMedium, TheChosenFileIsReplacedOnlyByAWholeExchange) {
    struct Case {
        const char* what;
        intptr_t answer;      // the probe's answer after writing its records
        bool cancel;          // the save dialog is cancelled
        bool staleTemporary;  // an earlier export left its temporary file
        bool replaced;
    } cases[] = {
        {"the component answers 1", 1, false, false, true},
        {"the component writes three records and answers 0", 0, false, false, false},
        {"the dialog is cancelled", 1, true, false, false},
        {"a stale temporary file is there", 1, false, true, true},
    };
    for (const Case& c : cases) {
        const std::string chosen = work.file("logo.pdb"), temporary = chosen + ".~tsb";
        writeDatabase(chosen, 5, "earlier document");
        const std::string before = slurp(chosen);
        if (c.staleTemporary) std::ofstream(temporary) << "left by a killed export";
        setRecords(3, c.answer);
        EXPECT_EQ(exportInto(c.cancel ? nullptr : chosen.c_str()), c.replaced ? 1 : 0) << c.what;
        if (c.replaced) {
            EXPECT_TRUE(holdsDatabase(chosen, 3, "probe")) << c.what;
        } else {
            EXPECT_EQ(slurp(chosen), before) << c.what << ": byte for byte";
        }
        EXPECT_EQ(exists(temporary), c.cancel && c.staleTemporary) << c.what;
        EXPECT_TRUE(unheld(chosen)) << c.what << ": no handle open";
        DeleteFileA(temporary.c_str());
    }
}

// The helper: exports 1,500 records of 4 KiB into the file named by
// TD_DB_EXPORT_INTO, signalling the event TD_DB_EXPORT_EVENT as it starts and
// that name with "-done" when the export is over.
TEST_F(DatabaseMedium, Helper) {
    const char* path = std::getenv("TD_DB_EXPORT_INTO");
    const char* event = std::getenv("TD_DB_EXPORT_EVENT");
    if (!path || !event) GTEST_SKIP() << "run by the kill test";
    std::vector<char> give(4096);
    for (size_t i = 0; i < give.size(); ++i) give[i] = char('a' + i % 26);
    setGive(give.data(), uint32_t(give.size()));
    setRecords(1500, 1);
    HANDLE started = OpenEventA(EVENT_MODIFY_STATE, FALSE, event);
    HANDLE done = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(event) + "-done").c_str());
    SetEvent(started);
    EXPECT_EQ(exportInto(path), 1);
    SetEvent(done);
    CloseHandle(started);
    CloseHandle(done);
}

std::string selfPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Runs the helper exporting into path, killed delay ms after it started its
// export (a negative delay: left to finish). The milliseconds its export took.
DWORD runHelper(const std::string& path, int delay) {
    const std::string eventName = "td-db-export-" + std::to_string(GetCurrentProcessId());
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, (eventName + "-done").c_str());
    SetEnvironmentVariableA("TD_DB_EXPORT_INTO", path.c_str());
    SetEnvironmentVariableA("TD_DB_EXPORT_EVENT", eventName.c_str());
    std::string command = "\"" + selfPath() + "\" --gtest_filter=DatabaseMedium.Helper";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    DWORD ran = 0;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        HANDLE both[2] = {started, pi.hProcess};
        WaitForMultipleObjects(2, both, FALSE, INFINITE);
        const DWORD start = GetTickCount();
        if (delay >= 0 && WaitForSingleObject(pi.hProcess, DWORD(delay)) == WAIT_TIMEOUT)
            TerminateProcess(pi.hProcess, 9);
        HANDLE ends[2] = {done, pi.hProcess};
        WaitForMultipleObjects(2, ends, FALSE, INFINITE);
        ran = GetTickCount() - start;
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    SetEnvironmentVariableA("TD_DB_EXPORT_INTO", nullptr);
    SetEnvironmentVariableA("TD_DB_EXPORT_EVENT", nullptr);
    CloseHandle(started);
    CloseHandle(done);
    return ran;
}

TEST_F(DatabaseMedium, AKilledExportLeavesTheChosenFileAsItWasOrNewAndWhole) {
    const std::string chosen = work.file("logo.pdb");
    std::string give(4096, '\0');
    for (size_t i = 0; i < give.size(); ++i) give[i] = char('a' + i % 26);
    writeDatabase(chosen, 5, "earlier document");
    const std::string before = slurp(chosen);
    const DWORD full = runHelper(chosen, -1);
    ASSERT_TRUE(holdsDatabase(chosen, 1500, give)) << "the helper exports when left to finish";
    const unsigned seed = GetTickCount();
    std::mt19937 random(seed);
    int old = 0, replaced = 0;
    for (int i = 0; i < 10; ++i) {
        std::ofstream(chosen, std::ios::binary | std::ios::trunc) << before;
        const int delay = int(std::uniform_int_distribution<DWORD>(0, full + full / 10)(random));
        runHelper(chosen, delay);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", killed after " + std::to_string(delay) + " of " +
                     std::to_string(full) + " ms");
        EXPECT_TRUE(unheld(chosen)) << "no handle open";
        if (slurp(chosen) == before)
            ++old;
        else if (holdsDatabase(chosen, 1500, give))
            ++replaced;
        else
            ADD_FAILURE() << "the chosen file is neither the earlier one nor the whole new one";
    }
    EXPECT_EQ(old + replaced, 10);
    std::printf("killed exports: %d left the earlier file, %d the new one (%lu ms a whole export)\n", old, replaced,
                static_cast<unsigned long>(full));
}

// Compound files: the component's tree goes into a file beside the chosen one,
// which replaces it only when the exchange succeeded.
TEST_F(DatabaseMedium, AStorageExportAnsweringZeroLeavesTheChosenFile) {
    g_party.reset();
    g_party.inst = ComponentInstance{};
    g_party.inst.notify = endpoint_test::PartyNotify;
    for (intptr_t answer : {0, 1}) {
        const std::string chosen = work.file("state.stg");
        std::ofstream(chosen, std::ios::binary | std::ios::trunc) << "an earlier state";
        g_party.transferAnswer = answer;
        TundraScriptImageDialog(chosen.c_str());
        ComponentExchangeRecord rec;
        ExchangeFormatDescriptor d{};
        d.format = 9;
        d.medium = EXCHANGE_MEDIUM_STORAGE;
        d.exportWord = 0x20000001;
        ExchangeRecordInit(&rec, &d);
        EXPECT_EQ(FileEndpointDispatch(&BridgeEndpoints[BRIDGE_ENDPOINT_FILE], &g_party.inst, &BridgeHostInstance, &rec),
                  answer);
        EXPECT_EQ(slurp(chosen) == "an earlier state", answer == 0) << answer;
        EXPECT_FALSE(exists(chosen + ".~tsb")) << answer;
        if (answer) {
            EXPECT_EQ(endpoint_test::FileTree(chosen).size(), 4u) << "the component's whole tree";
        }
    }
}

// The exchange database a host opens itself and hands a component in a direct
// exchange.
TEST_F(DatabaseMedium, OpenExchangeDatabaseCreatesBesideTheFileAndCloseKeepsOrDeletes) {
    const std::string chosen = work.file("direct.pdb"), temporary = chosen + ".~tsb";
    struct Case {
        const char* what;
        bool named;   // the spec names the file (else the dialog chooses it)
        int create;
        int keep;
        int records;  // records in the chosen file afterwards (5: as it was)
    } cases[] = {
        {"created and kept", true, 1, 1, 2},
        {"created and not kept", true, 1, 0, 5},
        {"chosen in the dialog, created and kept", false, 1, 1, 2},
        {"the file itself", true, 0, 0, 7},
    };
    for (const Case& c : cases) {
        writeDatabase(chosen, 5, "earlier document");
        const std::string before = slurp(chosen);
        FileDialogSpec spec{};
        spec.direction = FILE_SPEC_SAVE;
        if (c.named)
            bridge::CopyCut(spec.fileName, sizeof spec.fileName, chosen.c_str());
        else
            TundraScriptImageDialog(chosen.c_str());
        const int h = OpenExchangeDatabase(0, &spec, c.create, frame);
        ASSERT_GT(h, 0) << c.what;
        EXPECT_STREQ(spec.fileName, chosen.c_str()) << c.what;
        EXPECT_EQ(exists(temporary), c.create != 0) << c.what;
        EXPECT_EQ(DkRecordCount(h), c.create ? 0 : 5) << c.what << ": a fresh database";
        for (int32_t k = 6; k <= 7; ++k) ASSERT_EQ(DkWrite(h, &k, nullptr, "new", 3), 1);
        if (c.create) {
            EXPECT_EQ(slurp(chosen), before) << c.what << ": untouched while open";
        }
        EXPECT_EQ(CloseExchangeDatabase(h, c.keep), 1) << c.what;
        EXPECT_FALSE(exists(temporary)) << c.what;
        const int back = DkOpenDual(nullptr, chosen.c_str());
        EXPECT_EQ(DkRecordCount(back), c.records) << c.what;
        DkClose(back);
        if (c.records == 5) {
            EXPECT_EQ(slurp(chosen), before) << c.what << ": byte for byte";
        }
    }

    // An existing handle is given back, the new one closed and its file deleted;
    // a cancelled choice opens nothing.
    FileDialogSpec spec{};
    spec.direction = FILE_SPEC_SAVE;
    bridge::CopyCut(spec.fileName, sizeof spec.fileName, chosen.c_str());
    EXPECT_EQ(OpenExchangeDatabase(77, &spec, 1, nullptr), 77);
    EXPECT_FALSE(exists(temporary));
    FileDialogSpec empty{};
    empty.direction = FILE_SPEC_SAVE;
    TundraScriptImageDialog(nullptr);
    EXPECT_EQ(OpenExchangeDatabase(0, &empty, 1, nullptr), 0);
    EXPECT_EQ(CloseExchangeDatabase(0, 1), 0);
    EXPECT_TRUE(unheld(chosen));
}

}  // namespace
