// An automation client in a process of its own: the program registers its object
// when a user starts it with remote access on; the automation system then starts it
// again through the registry's local-server entry, the client drives it, and the
// program ends with the client's last release.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/win32/titler_app.h"
#include "automation_client.h"
#include "probe_runner.h"
#include "program_driver.h"

namespace {

// {87D2F27D-470E-47A6-BAAA-FE23B0FB9E98}
const CLSID kRemoteClass = {0x87d2f27d, 0x470e, 0x47a6, {0xba, 0xaa, 0xfe, 0x23, 0xb0, 0xfb, 0x9e, 0x98}};
const char kClassKey[] = "CLSID\\{87D2F27D-470E-47A6-BAAA-FE23B0FB9E98}";

std::string keyText(const std::string& key) {
    char value[1024] = {};
    LONG size = sizeof value;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) return "<none>";
    return value;
}

HWND frameOf(const ProbeRun& run, DWORD limitMs) {
    SetEnvironmentVariableA("TD_WORK_DIR", run.dir.path().string().c_str());
    CString name = InstanceShareBlockName(run.program.c_str());
    SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    HWND frame = nullptr;
    for (DWORD waited = 0; waited < limitMs && !frame; waited += 100) {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
        if (mapping) {
            if (auto* block = static_cast<InstanceShareBlock*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))) {
                frame = reinterpret_cast<HWND>(static_cast<intptr_t>(block->firstWindow));
                UnmapViewOfFile(block);
            }
            CloseHandle(mapping);
        }
        if (!frame) Sleep(100);
    }
    return frame;
}

TEST(RemoteClient, DrivesTheProgramStartedThroughItsLocalServerEntry) {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "VELMORA.REMOTECG");

    // A user's start with remote access on writes the entries.
    ProbeRun user;
    user.program = ProbeRun::besideTests("titledesk.exe");
    user.env = {{"TD_TUNDRA_ANSWER", "7"}};  // every question answered No
    user.setIni("Preferences", "RemoteAccess", "TRUE");
    ASSERT_TRUE(user.start());
    HWND frame = frameOf(user, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";
    EXPECT_EQ(keyText("VELMORA.REMOTECG\\CLSID"), "{87D2F27D-470E-47A6-BAAA-FE23B0FB9E98}");
    EXPECT_EQ(keyText(std::string(kClassKey) + "\\ProgID"), "VELMORA.REMOTECG");
    EXPECT_EQ(keyText(std::string(kClassKey) + "\\LocalServer32"), "\"" + user.program + "\"");
    PostMessageA(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(user.wait(60000));

    // The automation system's start: the program inherits the client's environment.
    ProbeRun served;
    served.setIni("Preferences", "RemoteAccess", "TRUE");
    SetEnvironmentVariableA("TD_WORK_DIR", served.dir.path().string().c_str());
    SetEnvironmentVariableA("TD_TUNDRA_ANSWER", "7");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"VELMORA.REMOTECG", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, kRemoteClass));
    AutomationClient c;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&c.d)),
              S_OK);
    SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    SetEnvironmentVariableA("TD_TUNDRA_ANSWER", nullptr);

    VARIANT r = c.call(L"GetWindow", {AutomationClient::i2(0)});
    HWND served_frame = reinterpret_cast<HWND>(static_cast<intptr_t>(V_I4(&r)));  // widened back
    ASSERT_TRUE(IsWindow(served_frame));
    DWORD pid = 0;
    GetWindowThreadProcessId(served_frame, &pid);
    EXPECT_NE(pid, GetCurrentProcessId());
    HANDLE server = OpenProcess(SYNCHRONIZE, FALSE, pid);
    EXPECT_NE(server, nullptr);

    // Bar 502 (the job list strip) is a frame command that shows and hides it.
    r = c.call(L"GetWindow", {AutomationClient::i2(1)});
    HWND strip = reinterpret_cast<HWND>(static_cast<intptr_t>(V_I4(&r)));
    ASSERT_TRUE(IsWindow(strip));
    const bool shown = IsWindowVisible(strip) != FALSE;
    r = c.call(L"Command", {AutomationClient::i4(502), AutomationClient::i4(0)});
    EXPECT_EQ(V_BOOL(&r), VARIANT_TRUE);
    EXPECT_NE(IsWindowVisible(strip) != FALSE, shown);
    // A command nobody handles is answered false.
    for (long unknown : {1L, 4242L, 30001L, 45678L, 61234L}) {
        r = c.call(L"Command", {AutomationClient::i4(unknown), AutomationClient::i4(0)});
        EXPECT_EQ(V_BOOL(&r), VARIANT_FALSE) << unknown;
    }
    // A command that would read its argument as an address is refused, not sent.
    r = c.call(L"Command", {AutomationClient::i4(856), AutomationClient::i4(0x10000)});
    EXPECT_EQ(V_BOOL(&r), VARIANT_FALSE);

    // Window query 5 is the sequencer's: none before its view opens; once its pane is
    // made on a paint of the host window (exposed, as a screen does), the host window.
    r = c.call(L"GetWindow", {AutomationClient::i2(5)});
    EXPECT_EQ(V_I4(&r), 0);
    r = c.call(L"Command", {AutomationClient::i4(130), AutomationClient::i4(0)});
    EXPECT_EQ(V_BOOL(&r), VARIANT_TRUE);
    HWND host = program_driver::sequencerHost(served_frame);
    ASSERT_NE(host, nullptr) << "no sequencer view";
    int32_t reported = 0;
    for (DWORD waited = 0; waited < 30000 && !reported; waited += 100) {
        InvalidateRect(host, nullptr, FALSE);
        Sleep(100);
        r = c.call(L"GetWindow", {AutomationClient::i2(5)});
        reported = V_I4(&r);
    }
    EXPECT_EQ(reported, int32_t(uintptr_t(host))) << "window query 5 does not report the sequencer's host";
    c.call(L"Command", {AutomationClient::i4(128), AutomationClient::i4(0)});  // back to CG

    // Opening a job that does not exist makes no job of that name (the dialog
    // road forbids it too): nothing appears in its folder and the title keeps it out.
    const std::filesystem::path missing = served.dir.path() / "nothere.vlm";
    const auto before = std::distance(std::filesystem::directory_iterator(served.dir.path()),
                                      std::filesystem::directory_iterator());
    c.call(L"FileIO", {AutomationClient::i2(1), AutomationClient::text(missing.string()), AutomationClient::i2(0)});
    for (const auto& entry : std::filesystem::directory_iterator(served.dir.path())) {
        std::string name = entry.path().filename().string();
        for (char& ch : name) ch = char(std::tolower(uint8_t(ch)));
        EXPECT_EQ(name.rfind("nothere", 0), std::string::npos) << "made beside the missing job: " << name;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(served.dir.path()),
                            std::filesystem::directory_iterator()),
              before);
    char title[512] = {};
    GetWindowTextA(served_frame, title, sizeof title);
    std::string lower = title;
    for (char& ch : lower) ch = char(std::tolower(uint8_t(ch)));
    EXPECT_EQ(lower.find("nothere"), std::string::npos) << title;

    // The last release ends the program the automation system started.
    c.d->Release();
    if (server) {
        EXPECT_EQ(WaitForSingleObject(server, 60000), WAIT_OBJECT_0);
        CloseHandle(server);
    }
    CoUninitialize();
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "VELMORA.REMOTECG");
}

}  // namespace
