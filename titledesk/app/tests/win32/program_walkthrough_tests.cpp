// The operator's first title, step by step as docs/first-title.md tells it: a new
// job, a title typed on the CG page, the job saved, the page taken to air from the
// job strip and the output picture found in the configured folder.
//
// With TD_DOCS_PICTURES set to a folder (tools/docs-pictures does this, under a
// real X display), each step also asks for a picture of the screen: the test writes
// <name>.want holding the screen rectangle to keep and waits until the script has
// taken the picture and removed the file. Without it the steps run and are checked
// alone, so the guide cannot drift from the program.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "automation_client.h"
#include "program_operator.h"

namespace {

namespace fs = std::filesystem;

std::string picturesFolder() {
    const char* p = std::getenv("TD_DOCS_PICTURES");
    return p && *p ? p : "";
}

// Lets the program paint what the last step changed (and the screen show it, when
// a picture follows).
void settle(HWND frame) {
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
    if (!picturesFolder().empty()) Sleep(1500);
}

// A picture of the window's rectangle on the screen (only when pictures are asked for).
bool picture(const char* name, HWND window) {
    const std::string folder = picturesFolder();
    if (folder.empty()) return true;
    RECT r{};
    if (!window || !GetWindowRect(window, &r)) return false;
    const std::string want = folder + "\\" + name + ".want";
    {
        std::ofstream out(want + ".new", std::ios::binary);
        out << r.left << " " << r.top << " " << (r.right - r.left) << " " << (r.bottom - r.top) << "\n";
    }
    fs::rename(want + ".new", want);
    for (int waited = 0; waited < 60000; waited += 100) {
        if (!fs::exists(want)) return true;
        Sleep(100);
    }
    return false;
}

}  // namespace

TEST(ProgramWalkThrough, ANewJobsTypedTitleIsSavedAndTakenToAirFromTheJobStrip) {
    ProgramOperator op;
    const std::string frames = op.file("frames"), jobs = op.file("jobs");
    fs::create_directory(frames);
    fs::create_directory(jobs);
    op.run.put("velmor.ini", "[Preferences]\nOemShowMaximized=1\n[Configuration]\nScanMode=NTSC\nJrxFrameFolder=" +
                                 frames + "\n");
    ASSERT_TRUE(op.start()) << "the program did not start";
    settle(op.frame);
    EXPECT_TRUE(picture("start", op.frame));

    // File > New, then the title typed on the CG page.
    ASSERT_TRUE(op.command(100));
    ASSERT_TRUE(op.type("EVENING NEWS"));
    settle(op.frame);
    EXPECT_TRUE(picture("title", op.frame));

    // A style from the panel's style buttons: a click on the second text slot.
    HWND style = program_driver::descendant(op.frame, 1002);
    ASSERT_NE(style, nullptr) << "the panel has no style buttons";
    DWORD_PTR done = 0;
    ASSERT_TRUE(SendMessageTimeoutA(GetParent(style), WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED), LPARAM(style),
                                    SMTO_NORMAL, 30000, &done));
    settle(op.frame);
    EXPECT_TRUE(picture("style", op.frame));

    // File > Save As, into a job folder of the operator's.
    const std::string job = jobs + "\\evening.vlm";
    op.choose(job);
    ASSERT_TRUE(op.command(104));
    EXPECT_TRUE(fs::exists(job)) << "Save As wrote no job file";
    std::string title = op.title();
    for (char& c : title) c = char(std::tolower(uint8_t(c)));
    EXPECT_NE(title.find("evening.vlm"), std::string::npos) << op.title();
    settle(op.frame);

    // A click on the job strip's first item keeps the page in the job's line, a
    // double-click takes it to air.
    ASSERT_TRUE(op.command(MAKEWPARAM(18000, BN_CLICKED)));
    ASSERT_TRUE(op.command(MAKEWPARAM(18000, BN_DOUBLECLICKED)));
    const std::string output = frames + "\\frame000001.png";
    EXPECT_TRUE(program_driver::waitForFile(output, 30000)) << "the take wrote no output picture";
    settle(op.frame);
    EXPECT_TRUE(picture("air", op.frame));
    if (!picturesFolder().empty() && fs::exists(output))
        fs::copy_file(output, picturesFolder() + "\\output-frame.png", fs::copy_options::overwrite_existing);

    EXPECT_TRUE(op.exit()) << "the program did not end";
}

// The guide's automation: with RemoteAccess=TRUE another program creates
// "VELMORA.REMOTECG", opens the saved job (FileIO 1) and takes its page (Take).
TEST(ProgramWalkThrough, AnotherProgramOpensTheSavedJobAndTakesItThroughTheAutomationObject) {
    ProgramOperator op;
    const std::string frames = op.file("frames"), job = op.file("evening.vlm");
    fs::create_directory(frames);
    op.run.put("velmor.ini", "[Preferences]\nRemoteAccess=TRUE\n[Configuration]\nJrxFrameFolder=" + frames + "\n");
    // The operator's start registers the object; the job is made and saved.
    ASSERT_TRUE(op.start()) << "the program did not start";
    ASSERT_TRUE(op.command(100));
    ASSERT_TRUE(op.type("EVENING NEWS"));
    ASSERT_TRUE(op.command(MAKEWPARAM(18000, BN_CLICKED)));  // the page kept in the job's line
    ASSERT_TRUE(op.command(MAKEWPARAM(18000, BN_DOUBLECLICKED)));
    ASSERT_TRUE(program_driver::waitForFile(frames + "\\frame000001.png", 30000));
    op.choose(job);
    ASSERT_TRUE(op.command(104));
    ASSERT_TRUE(fs::exists(job));
    ASSERT_TRUE(op.exit());

    // The automation system starts the program again for the client, in the
    // client's environment (the same work folder).
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"VELMORA.REMOTECG", &clsid), S_OK) << "the object was not registered";
    SetEnvironmentVariableA("TD_WORK_DIR", op.run.dir.path().string().c_str());
    SetEnvironmentVariableA("TD_TUNDRA_ANSWER", "7");
    AutomationClient cg;
    const HRESULT made =
        CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&cg.d));
    SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    SetEnvironmentVariableA("TD_TUNDRA_ANSWER", nullptr);
    ASSERT_EQ(made, S_OK);

    VARIANT r = cg.call(L"GetWindow", {AutomationClient::i2(0)});
    HWND served = reinterpret_cast<HWND>(static_cast<intptr_t>(V_I4(&r)));  // widened back
    DWORD pid = 0;
    GetWindowThreadProcessId(served, &pid);
    HANDLE server = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
    // The served program's page engine starts on its first routed message, as
    // painting does on a screen.
    ASSERT_TRUE(program_driver::wakeWindows(served, 60000));
    cg.call(L"FileIO", {AutomationClient::i2(1), AutomationClient::text(job), AutomationClient::i2(0)});
    char title[512] = {};
    GetWindowTextA(served, title, sizeof title);
    std::string lower = title;
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    EXPECT_NE(lower.find("evening.vlm"), std::string::npos) << "FileIO 1 did not open the job: " << title;
    cg.call(L"Take", {AutomationClient::i2(0)});
    EXPECT_TRUE(program_driver::waitForFile(frames + "\\frame000002.png", 30000))
        << "the automation's take wrote no output picture";

    cg.d->Release();
    if (server) {
        EXPECT_EQ(WaitForSingleObject(server, 60000), WAIT_OBJECT_0) << "the served program did not end";
        CloseHandle(server);
    }
    CoUninitialize();
}
