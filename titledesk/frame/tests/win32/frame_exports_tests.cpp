// The real frame's title files, image exports, automation back end and dialogs in
// this process: the engine's commands recorded (900 writes a still where it is
// asked), the host a window of the test's own, the toolkit's boxes and dialogs
// scripted.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/progress_dlg.h"
#include "app/win32/shell_links.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_dialogs.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_painting.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/program_parts.h"
#include "frame/win32/remote_backend.h"
#include "frame/win32/title_export.h"
#include "hostlink/core/host_block.h"
#include "hostlink/core/title_records.h"
#include "hostlink/win32/host_link.h"
#include "hwb32.h"
#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_records.h"
#include "jobfile/win32/job_file_ops.h"
#include "koval32.h"
#include "joblist/win32/job_list.h"
#include "playout/playout.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "tundra32_tab_dialog.h"
#include "views/win32/frame/frame_services.h"
#include "frame_test_support.h"

namespace fs = std::filesystem;

namespace {

// Empties the thread's queue without waiting. Messages posted to a window arrive only when they
// are dispatched, so a test calls this after an export and before it looks at FakeHost::posted().
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// A file that cannot be opened gives an empty vector, not an error, so a missing file shows up as
// a wrong size in the test that reads it.
std::vector<uint8_t> bytesOf(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}
// Reads four bytes in the machine's own byte order. Past the end it gives 0, so a comparison with
// 0 proves something only once the size of the data has been checked.
uint32_t word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

// What reached the engine.
struct EngineLog {
    std::vector<UINT> ids;
    std::vector<std::string> renders;  // the paths of 900
    std::string still = "STILL-BYTES";
};
// Global because the engine seam is a plain function pointer with no object behind it. SetUp
// renews it, and so do tests with several cases, so that counts start at zero for each.
EngineLog g_engine;
LRESULT recordEngine(UINT id, LPARAM lParam) {
    g_engine.ids.push_back(id);
    if (id == 900 && lParam) {
        // For command 900 lParam is the address of a pointer to the path, hence the double step.
        // The still must really be written, because the export looks for that file afterwards.
        const char* path = *reinterpret_cast<const char* const*>(lParam);
        g_engine.renders.push_back(path);
        writeFile(path, g_engine.still);
    }
    // Here lParam is the path itself, one level less than with 900.
    if (id == 1235 && lParam) writeFile(reinterpret_cast<const char*>(lParam), "SCRIPT");
    return 1;
}

// The editing host: keeps the copied data and the host messages it is posted.
struct FakeHost {
    static std::string& copied() {
        static std::string s;
        return s;
    }
    static std::vector<std::pair<WPARAM, LPARAM>>& posted() {
        static std::vector<std::pair<WPARAM, LPARAM>> p;
        return p;
    }
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_COPYDATA) {
            auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lp);
            // The sender counts the closing zero byte in cbData, so it is cut off here. A count of
            // 0 is kept at 0, since subtracting 1 from the unsigned value would wrap to a huge
            // length.
            copied().assign(static_cast<const char*>(cds->lpData), cds->cbData ? cds->cbData - 1 : 0);
            return 1;
        }
        // The test on m matters while g_uHostMessage is still 0: without it every WM_NULL would be
        // logged as a host message.
        if (m == g_uHostMessage && m) {
            posted().push_back({wp, lp});
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    HWND window = nullptr;
    // From the second host on RegisterClassA fails because the class exists already. That is
    // harmless, as the window is made from the first registration. The logs are static and outlive
    // each host, so they are emptied here.
    FakeHost() {
        WNDCLASSA c{};
        c.lpfnWndProc = proc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "td_export_host";
        RegisterClassA(&c);
        window = CreateWindowA("td_export_host", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, c.hInstance, nullptr);
        copied().clear();
        posted().clear();
    }
    ~FakeHost() { DestroyWindow(window); }
};

// The commands that reach the frame's window, recorded and kept from the frame when
// they are job file commands (these would open or save files).
struct FrameCommands {
    struct Seen {
        UINT id;
        LPARAM lParam;
        std::string name;
        int prompt;
    };
    static std::vector<Seen>& seen() {
        static std::vector<Seen> s;
        return s;
    }
    // A window procedure gets no object, so the replaced procedure is kept in a static. Only one
    // FrameCommands may live at a time: a second one would store proc as its own predecessor and
    // call itself without end.
    static WNDPROC& previous() {
        static WNDPROC p = nullptr;
        return p;
    }
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_COMMAND) {
            // The name and prompt mode are copied on arrival because RemoteFileIO has them reset
            // by the time it returns. The whole wParam is kept as the id, while the filter below
            // looks at its low word only.
            seen().push_back({UINT(wp), lp, JobFiles().automationName, JobFiles().promptMode});
            const UINT id = LOWORD(wp);
            // These commands are answered with 1 and go no further. Any other command is recorded
            // and still handled by the frame, so its effects do take place.
            if (id == 100 || id == 103 || id == 104 || id == 108 || (id >= 230 && id <= 234)) return 1;
        }
        return CallWindowProcA(previous(), w, m, wp, lp);
    }
    HWND window;
    explicit FrameCommands(HWND frame) : window(frame) {
        seen().clear();
        previous() = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(frame, GWLP_WNDPROC, LONG_PTR(proc)));
    }
    // Puts the frame's own procedure back. As a local of the test body this object ends before
    // TearDown destroys the frame, so the window is still there.
    ~FrameCommands() { SetWindowLongPtrA(window, GWLP_WNDPROC, LONG_PTR(previous())); }
};

// Gives each test a temporary folder as work and current directory, default settings, a recorded
// engine and message boxes answered No. A test calls create() for the frame, usually fills the job
// with makeJob and givePage, then sends commands or calls exports. TearDown undoes the global
// state, since the seams and theAppState outlive the test.
class FrameExports : public ::testing::Test {
protected:
    void SetUp() override {
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
        FrameRuntimeClasses();
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        GetCurrentDirectoryA(sizeof oldDir, oldDir);
        SetCurrentDirectoryA(dir.path().string().c_str());
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        // The program is said to sit in a bin folder below the temporary one. That folder is not
        // made here, so a test that writes beside the program has to create it.
        std::string program = (dir.path() / "bin" / "titledesk.exe").string();
        std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%s", program.c_str());
        theAppState.m_nHostType = 0;
        theAppState.m_nMode = 0;
        theAppState.m_pCGView = nullptr;
        g_settings = ProgramSettings{};
        TundraScriptMessageBox(TUNDRA_ID_NO);
        TundraClearMessageLog();
        InstallProgramParts();
        RegisterFrameBarMaker(11049, nullptr);
        g_engine = EngineLog{};
        g_pfnSendPageEngineCommand = recordEngine;
        g_bNewTitle = 0;
        FreeReceivedFileList();
    }
    void TearDown() override {
        g_pfnSendPageEngineCommand = nullptr;
        g_pfnTitleFileWrite = nullptr;
        g_pfnFrameWinHelp = nullptr;
        g_pfnOpenWebPage = nullptr;
        g_pfnEngineDbcsMode = nullptr;
        TundraScriptTabDialog(0);
        // The application lets go of the frame before its window is destroyed, so m_pMainWnd is
        // not left pointing at a dead window.
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = nullptr;
        if (frame) frame->DestroyWindow();
        frame = nullptr;
        // Messages still waiting are delivered now, so they cannot turn up in the next test. The
        // job's events are freed only after this, when the frame that shows them is gone.
        pump();
        SB_Close();
        FreeJobEvents();
        FreeReceivedFileList();
        g_bNewTitle = 0;
        RegisterFrameBarMaker(502, nullptr);
        JobInstallHost(nullptr);
        PlayoutInstallHost(nullptr);
        theAppState.m_nHostType = 0;
        theAppState.m_nMode = 0;
        // Must come before the TempDir member is destroyed: Windows does not remove a folder that
        // is the current directory of a process.
        SetCurrentDirectoryA(oldDir);
        _putenv_s("TD_WORK_DIR", "");
    }
    bool create(int host = 0) {
        // Set before LoadFrame, so that the frame already finds the host type while it is being
        // created.
        theAppState.m_nHostType = host;
        frame = new CMainFrame;
        if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr)) {
            frame = nullptr;
            return false;
        }
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = frame;
        frame->RecalcLayout();
        pump();
        return true;
    }
    // Events 1..n, each a header and one layout line labelled by labels[i].
    std::vector<CJobAction*> makeJob(const std::vector<const char*>& labels) {
        std::vector<CJobAction*> lines;
        // The first event replaces the head of the program's list and later ones are chained
        // behind it. A second call in one test would cut off the first chain. FreeJobEvents in
        // TearDown releases the events.
        CJobEvent* last = nullptr;
        for (size_t i = 0; i < labels.size(); ++i) {
            auto* e = new CJobEvent(int32_t(i + 1), 0);  // its header and one layout line
            (last ? last->m_next : theAppState.m_pFirstEvent) = e;
            last = e;
            // The first line of an event is its header, so the layout line is the one after it. If
            // there is none, a null pointer is stored, which keeps the result in step with the
            // labels.
            CJobAction* line = e->m_firstLine ? e->m_firstLine->m_next : nullptr;
            if (auto* cell = line ? dynamic_cast<CLabelCell*>(line->FindCell(6)) : nullptr)
                std::snprintf(cell->m_shortName, sizeof cell->m_shortName, "%s", labels[i]);
            lines.push_back(line);
        }
        return lines;
    }
    // A line with a page and a text block of its own.
    void givePage(CJobAction* line, size_t pageSize = 261378, int fill = 0x22) {
        // Both blocks come from JobHeapAlloc and are left to the line; the fixture does not free
        // them. The pointers are overwritten without a look at their old values, so this is meant
        // for a line that has no page yet.
        line->m_mainBlock = JobHeapAlloc(pageSize);
        std::memset(line->m_mainBlock, fill, pageSize);
        line->m_pageName = JobHeapAlloc(6);
        // Six bytes are five letters and the closing zero. This is the 6 in the file sizes the
        // tests add up.
        std::memcpy(line->m_pageName, "title", 6);
        // Has to follow the change of m_mainBlock, so that the line learns of its new page.
        line->MainBlockChanged();
    }
    td_test::TempDir dir;
    char oldDir[MAX_PATH] = {};
    CMainFrame* frame = nullptr;
};

// A block of the program for the host with n bare titles.
std::vector<uint8_t> hostBlock(uint32_t n) {
    // The page is filled with 0x33 so that a test can recognise its first byte in the written
    // file. The titles carry no text, so a file made from one holds only headers and page.
    std::vector<uint8_t> page(HOST_PAGE_RECORD_BYTES, 0x33);
    TitleSource t;
    t.page = page.data();
    t.pageSize = page.size();
    const uint64_t size = HostLinkBlockSize(n, TitleDataLength(t) * n);
    std::vector<uint8_t> block(size_t(size), 0);
    HostLinkBlockWriter writer(block.data(), block.size(), n);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns the block.
    for (uint32_t i = 0; i < n; ++i) EXPECT_TRUE(writer.Add(t, 0));
    return block;
}

}  // namespace

// ---------------------------------------------------------------- title files

TEST_F(FrameExports, ALineBecomesAQcgAndACgrBesideItsStill) {
    ASSERT_TRUE(create());
    CJobAction* line = makeJob({"one"})[0];
    ASSERT_TRUE(line);
    givePage(line);
    const fs::path still = dir.path() / "t.KSF";
    writeFile(still, "RENDERED");
    // With no block the title comes from the line, and the target takes the still's path with its
    // extension changed: t.KSF gives t.QCG. The call returns false here although the file is
    // written, so the result tells nothing about success.
    EXPECT_FALSE(frame->ExportQcgTitle(nullptr, 0, line, still.string().c_str()));
    std::vector<uint8_t> qcg = bytesOf(dir.path() / "t.QCG");
    // 144 bytes of file header, 32 of title header, the page, 6 of text and 8 of still make
    // 261568. The still goes in byte for byte, so plain text will do for an image.
    ASSERT_EQ(qcg.size(), 144u + 32 + 261378 + 6 + 8);
    EXPECT_EQ(word(qcg, 0), 0xF7F5AECBu);
    EXPECT_EQ(word(qcg, 32), 486u);
    EXPECT_EQ(word(qcg, 36), 512u);
    EXPECT_EQ(word(qcg, 40), 0u);  // no page script
    EXPECT_EQ(word(qcg, 44), 0u);
    EXPECT_EQ(word(qcg, 144 + 24), 6u);  // the text block, whole
    EXPECT_EQ(std::string(qcg.end() - 8, qcg.end()), "RENDERED");

    // A .KWM file beside the still is picked up as the page script and put at the end. The word at
    // 40 is then its length, 4, and the word at 44 its offset, 261568, which is the size the file
    // had without it.
    writeFile(dir.path() / "t.KWM", "KWM!");
    frame->ExportQcgTitle(nullptr, 0, line, still.string().c_str());
    qcg = bytesOf(dir.path() / "t.QCG");
    EXPECT_EQ(word(qcg, 40), 4u);
    EXPECT_EQ(word(qcg, 44), 144u + 32 + 261378 + 6 + 8);
    EXPECT_EQ(std::string(qcg.end() - 4, qcg.end()), "KWM!");

    frame->ExportCgrTitle(0, 0, line, still.string().c_str());
    const std::vector<uint8_t> cgr = bytesOf(dir.path() / "t.CGR");
    // A CGR has no 144-byte file header, so it starts with the title header, whose first word is
    // 32. The size is 32 + 261378 + 6 + 8 = 261424; the script still lying beside the still is not
    // added.
    EXPECT_EQ(cgr.size(), 32u + 261378 + 6 + 8);
    EXPECT_EQ(word(cgr, 0), 32u);

    // Without its still nothing is written.
    fs::remove(dir.path() / "t.CGR");
    frame->ExportCgrTitle(0, 0, line, (dir.path() / "none.KSF").string().c_str());
    EXPECT_FALSE(fs::exists(dir.path() / "none.CGR"));
}

// A round trip with a real image: kvConvert writes the still, the frame packs it into a QCG, and
// the link library reads the pixels out of that again.
TEST_F(FrameExports, TheLinkLibraryReadsTheStillBackOutOfTheQcg) {
    ASSERT_TRUE(create());
    CJobAction* line = makeJob({"one"})[0];
    givePage(line, 261378, 0);
    const int w = 16, h = 8;
    std::vector<uint32_t> px(size_t(w) * h);
    // Gives each pixel its own colour with three different channels: pixel 1 is 0xFF030201.
    // Swapped channels or rows in the wrong order would therefore show. Carries out of the low 24
    // bits disappear in the top byte, which is already 0xFF.
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 0x030201u);
    const std::string still = (dir.path() / "r.KSF").string();
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    // The bytes of one row, 16 * 4 = 64, and then the number of rows, 8.
    int32_t span[2] = {w * 4, h};
    s.form = t.form = KV_FORM_TAG;
    // The records hold what kvPinPointer returns, not the addresses themselves. The pixels and
    // span must stay in place until the conversion is done, and only then are both unpinned.
    s.pixels = kvPinPointer(px.data());
    s.rowSpan = kvPinPointer(span);
    s.width = w;
    s.height = h;
    s.bitsPerPixel = 32;
    s.pixelFormat = 0x0600;
    std::snprintf(t.path, sizeof t.path, "%s", still.c_str());
    ASSERT_EQ(kvConvert(&s, &t), KV_OK);
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
    frame->ExportQcgTitle(nullptr, 0, line, still.c_str());
    td_test::Module relay("relaylib.dll");
    ASSERT_TRUE(relay);
    // An export found by ordinal carries no type, so the argument list and __stdcall written here
    // must match the library exactly; the compiler cannot check them.
    auto read = relay.ordinal<int(__stdcall*)(uint32_t, const char*, uint32_t*, int, int, int, int, const void*)>(7);
    ASSERT_NE(read, nullptr);
    std::vector<uint32_t> back(px.size(), 0);
    const std::string qcg = (dir.path() / "r.QCG").string();
    ASSERT_NE(read(0, qcg.c_str(), back.data(), w, h, 0, 0, nullptr), 0);
    // The top byte is masked out, so only the colour has to survive. ASSERT stops at the first
    // wrong pixel, which keeps a failure from printing 128 messages.
    for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(back[i] & 0xFFFFFF, px[i] & 0xFFFFFF) << i;
    // A file that is no title file is refused.
    writeFile(dir.path() / "bad.QCG", std::string(400, 'x'));
    EXPECT_EQ(read(0, (dir.path() / "bad.QCG").string().c_str(), back.data(), w, h, 0, 0, nullptr), 0);
}

TEST_F(FrameExports, AWriteFailingHalfWayKeepsTheEarlierFile) {
    ASSERT_TRUE(create());
    CJobAction* line = makeJob({"one"})[0];
    givePage(line);
    const fs::path still = dir.path() / "t.KSF";
    writeFile(still, "RENDERED");
    writeFile(dir.path() / "t.QCG", "EARLIER");
    // Static because a lambda that captures nothing is what converts to the seam's function
    // pointer. It is set to 0 separately, since a static's initial value would apply only to the
    // first run.
    static int chunks;
    chunks = 0;
    g_pfnTitleFileWrite = [](HANDLE file, const void* data, DWORD size) -> BOOL {
        // The first two writes succeed and the third fails, so the export breaks off with part of
        // the title already on disk.
        if (++chunks > 2) return FALSE;
        DWORD done = 0;
        return WriteFile(file, data, size, &done, nullptr);
    };
    frame->ExportQcgTitle(nullptr, 0, line, still.string().c_str());
    // Shows that the failing write was really reached; otherwise the kept file would prove
    // nothing.
    EXPECT_GT(chunks, 2);
    const std::vector<uint8_t> kept = bytesOf(dir.path() / "t.QCG");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "EARLIER");
    EXPECT_FALSE(fs::exists(dir.path() / "t.QCG.tmp"));
}

TEST_F(FrameExports, ABlockIsWrittenByItsOwnCountAndTheHostTold) {
    // The files are relative to the temporary folder. list is the text the host must get by
    // WM_COPYDATA, and saveExt says whether a host message must follow it.
    struct Case {
        const char* what;
        int host;
        int titleCount;
        bool newTitle;
        const char* received;
        std::vector<std::string> files;
        std::string list;
        bool saveExt;
    } cases[] = {
        {"host 12: three asked of a two-title block", 12, 3, false, nullptr, {"0.QCG", "1.QCG"}, "1.QCG", true},
        {"host 18, a new title", 18, 2, true, "Show_01.qcg", {"show_0.qcg", "show_1.qcg"}, "*show_0.qcg*show_1.qcg",
         true},
        {"host 7: numbered in the program folder, not told", 7, 2, false, nullptr,
         {"bin\\QCG00000.QCG", "bin\\QCG00001.QCG"}, "", false},
    };
    ASSERT_TRUE(create());
    fs::create_directories(dir.path() / "bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for each case starts with empty logs. The frame's handle to it is cleared at
        // the end of the case, before the window is destroyed.
        FakeHost host;
        theAppState.m_nHostType = c.host;
        frame->m_hHostWindow = host.window;
        frame->m_nHostTitleCount = c.titleCount;
        g_bNewTitle = c.newTitle ? 1 : 0;
        if (c.received) SetReceivedFileList(c.received, std::strlen(c.received));
        else FreeReceivedFileList();
        std::vector<uint8_t> block = hostBlock(2);
        // No line and no path are given, so titles and names come from the block and the frame's
        // state. In this form the call returns true, unlike the export of a line.
        EXPECT_TRUE(frame->ExportQcgTitle(block.data(), 0, nullptr, nullptr, block.size()));
        pump();
        for (const std::string& f : c.files) {
            const std::vector<uint8_t> b = bytesOf(dir.path() / f);
            // No text and no still are in the file, so it ends with the page.
            ASSERT_EQ(b.size(), 144u + 32 + HOST_PAGE_RECORD_BYTES) << f;
            EXPECT_EQ(word(b, 0), 0xF7F5AECBu);
            EXPECT_EQ(word(b, 144), 32u);
            EXPECT_EQ(b[144 + 32], 0x33);
            fs::remove(dir.path() / f);
        }
        // The first case asks for three titles but the block holds two. The block's own count
        // decides, so there is no third file.
        EXPECT_FALSE(fs::exists(dir.path() / "2.QCG"));
        EXPECT_EQ(FakeHost::copied(), c.list);
        ASSERT_EQ(FakeHost::posted().size(), c.saveExt ? 1u : 0u);
        if (c.saveExt) {
            EXPECT_EQ(FakeHost::posted()[0].first, 0x80000000u);
            // The message carries the count the host asked for, not the number written: 3 in the
            // first case, though two files exist.
            EXPECT_EQ(FakeHost::posted()[0].second, c.titleCount);
        }
        frame->m_hHostWindow = nullptr;
    }
}

TEST_F(FrameExports, TheHostLinkSeamWritesTheTakeFileOfHostFive) {
    ASSERT_TRUE(create(5));
    ASSERT_NE(g_hostLinkSeams.exportQcgTitle, nullptr);
    FakeHost host;
    frame->m_hHostWindow = host.window;
    frame->m_nHostTitleCount = 1;
    // A relative name, which ends up in the temporary folder because SetUp made that the current
    // directory.
    std::snprintf(g_szTakeFileName, sizeof g_szTakeFileName, "%s", "take.qcg");
    std::vector<uint8_t> block = hostBlock(1);
    const int32_t types[1] = {0};
    // With the take file's path: written there, the host told its name, no QCG_SAVE_EXT.
    EXPECT_EQ(g_hostLinkSeams.exportQcgTitle(frame, 1, block.data(), types, 1), 0);
    pump();
    EXPECT_TRUE(fs::exists(dir.path() / "take.qcg"));
    EXPECT_EQ(FakeHost::copied(), "take.qcg");
    EXPECT_TRUE(FakeHost::posted().empty());
    // Neither SetUp nor TearDown touches this global, so it is emptied here to keep the name out
    // of later tests.
    g_szTakeFileName[0] = 0;
    frame->m_hHostWindow = nullptr;
}

TEST_F(FrameExports, TheQcgCommandLeavesTheScriptButNoStill) {
    ASSERT_TRUE(create());
    makeJob({"one"});
    CJobAction* line = nullptr;
    // Header and layout lines both take up positions in the list, so the first few are tried until
    // the frame's current line is of kind 14. The search does not rely on where the layout line
    // stands.
    for (int current = 0; current < 4 && !(line && line->m_kind == 14); ++current) {
        ProgramJobList()->SetPosition(current, 0, current);
        line = FrameTakePage();
    }
    ASSERT_TRUE(line && line->m_kind == 14);
    givePage(line);
    struct Case {
        // One chosen name has a foreign extension, which must be replaced, and the other has none,
        // so one must be added. The comparison ignores case, as Windows file names do.
        const char* chosen;
        const char* title;
        const char* script;
    } cases[] = {{"Title.txt", "title.qcg", "title.KWM"}, {"plain", "plain.qcg", "plain.KWM"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const std::string chosen = (dir.path() / c.chosen).string();
        TundraScriptImageDialog(chosen.c_str());
        g_engine = EngineLog{};
        // SendMessageA returns only when the command is finished, so the files and the log can be
        // checked straight away.
        SendMessageA(frame->m_hWnd, WM_COMMAND, 21044, 0);
        EXPECT_TRUE(fs::exists(dir.path() / c.title));
        EXPECT_TRUE(fs::exists(dir.path() / c.script));
        ASSERT_EQ(g_engine.renders.size(), 1u);
        EXPECT_FALSE(fs::exists(g_engine.renders[0]));  // the still is gone again
        ASSERT_FALSE(g_engine.ids.empty());
        // Command 999 must come before the render, so that the page is stored before a picture is
        // made of it.
        EXPECT_EQ(g_engine.ids[0], 999u);
    }
    // A still that was there before stays.
    writeFile(dir.path() / "kept.KSF", "OLD");
    const std::string chosen = (dir.path() / "kept.qcg").string();
    TundraScriptImageDialog(chosen.c_str());
    SendMessageA(frame->m_hWnd, WM_COMMAND, 21120, 0);
    EXPECT_TRUE(fs::exists(dir.path() / "kept.KSF"));
    EXPECT_TRUE(fs::exists(dir.path() / "kept.cgr"));
}

// ---------------------------------------------------------------- image exports

TEST_F(FrameExports, ExportAllImagesNamesFilesByLabelInsideTheFolder) {
    ASSERT_TRUE(create());
    // One label for each naming rule: a short number is filled up to five digits, 7 to 00007;
    // letters and longer numbers stay as they are; a backslash becomes an underscore, so ..\x
    // turns into the plain name .._x.
    makeJob({"7", "A7", "123456789", "..\\x"});
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    g_nImageExportType = 1;  // TGA
    TundraScriptImageDialog(out.string().c_str());
    SendMessageA(frame->m_hWnd, WM_COMMAND, 170, 0);
    for (const char* name : {"00007.TGA", "A7.TGA", "123456789.TGA", ".._x.TGA"})
        EXPECT_TRUE(fs::exists(out / name)) << name;
    EXPECT_EQ(g_engine.renders.size(), 4u);
    // This is where the last label would have led if it had been used as a path, one level above
    // the chosen folder.
    EXPECT_FALSE(fs::exists(dir.path() / "x.TGA"));
    EXPECT_EQ(g_pProgressDlg, nullptr);
}

TEST_F(FrameExports, EqualLabelsAskBeforeOverwriting) {
    // Three lines of one label: the second and third find the file of the first.
    struct Case {
        int answer;      // to every question
        size_t renders;
        int questions;
    } cases[] = {
        {TUNDRA_ID_NO, 1, 2},      // both skipped
        {TUNDRA_ID_YES, 3, 2},     // Yes, then Yes to all: the third is not asked
        {TUNDRA_ID_CANCEL, 1, 1},  // the export ends
    };
    ASSERT_TRUE(create());
    makeJob({"same", "same", "same"});
    const fs::path out = dir.path() / "out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The folder is emptied for each case, so the first line never meets an old file and the
        // questions come from the second and third lines alone.
        fs::remove_all(out);
        fs::create_directories(out);
        g_engine = EngineLog{};
        g_nImageExportType = 2;  // BMP
        TundraScriptImageDialog(out.string().c_str());
        TundraScriptMessageBox(c.answer);
        TundraClearMessageLog();
        SendMessageA(frame->m_hWnd, WM_COMMAND, 170, 0);
        EXPECT_EQ(g_engine.renders.size(), c.renders);
        char title[8], text[8];
        // With buffer sizes of 0 only the returned number of entries is of use here.
        EXPECT_EQ(TundraMessageLog(0, title, 0, text, 0), c.questions + 1);  // and the folder dialog's entry
        EXPECT_TRUE(fs::exists(out / "same.BMP"));
    }
}

TEST_F(FrameExports, HeadersOnlyExportNothingButShowAndCloseTheProgress) {
    ASSERT_TRUE(create());
    for (int i = 1; i <= 2; ++i) {
        auto* e = new CJobEvent(i, 0);
        for (CJobAction* line = e->m_firstLine->m_next; line;) {  // only the header stays
            // The next line is read before this one is deleted, as its link goes with it.
            CJobAction* next = line->m_next;
            delete line;
            line = next;
        }
        // The header would otherwise still point at a deleted line, which the export and
        // FreeJobEvents would follow.
        e->m_firstLine->m_next = nullptr;
        e->m_next = theAppState.m_pFirstEvent;
        theAppState.m_pFirstEvent = e;
    }
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    TundraScriptImageDialog(out.string().c_str());
    SendMessageA(frame->m_hWnd, WM_COMMAND, 170, 0);
    EXPECT_TRUE(g_engine.renders.empty());
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_EQ(g_pProgressDlg, nullptr);
    // A folder that is no drive path ends the command at once.
    g_engine = EngineLog{};
    TundraScriptImageDialog("x");
    SendMessageA(frame->m_hWnd, WM_COMMAND, 170, 0);
    ASSERT_EQ(g_engine.ids.size(), 1u);  // only the page stored first
    EXPECT_EQ(g_engine.ids[0], 999u);
}

// ---------------------------------------------------------------- automation

TEST_F(FrameExports, AutomationCommandsNeverHandTheFrameAnAddress) {
    ASSERT_TRUE(create());
    FrameCommands seen(frame->m_hWnd);
    // For 900 and 1235 lParam is used as an address in this process, so a number from an
    // automation caller must not get through. Command 992 is refused only with a value and passes
    // with 0, as shown below.
    EXPECT_EQ(RemoteCommand(900, 0x1000), 0);
    EXPECT_EQ(RemoteCommand(1235, 0x1000), 0);
    EXPECT_EQ(RemoteCommand(992, 0x2000), 0);
    EXPECT_TRUE(FrameCommands::seen().empty());
    RemoteCommand(992, 0);
    RemoteCommand(128, 0);
    ASSERT_EQ(FrameCommands::seen().size(), 2u);
    EXPECT_EQ(FrameCommands::seen()[0].id, 992u);
    EXPECT_EQ(FrameCommands::seen()[1].id, 128u);
    EXPECT_EQ(RemoteSendMessage(WM_NULL, 0, 0), 0);
}

TEST_F(FrameExports, AutomationFileOperationsSetTheNameAndPromptOnlyForTheirCommand) {
    ASSERT_TRUE(create());
    FrameCommands seen(frame->m_hWnd);
    // Longer than MAX_PATH, which is 260, so the name is turned down and no command is sent.
    const std::string longPath(300, 'p');
    // Codes 1, 2 and 3 need a name and send nothing without one. Code 2 only needs it to be there:
    // the command sees "Save", not the path. Codes 0 and 7 work without a name and also show
    // "Save". Codes 4 and -1 send nothing.
    struct Case {
        int16_t code;
        std::string name;
        int16_t prompt;
        UINT command;  // 0: nothing sent
        const char* named;
    } cases[] = {
        {1, "", 2, 0, ""},           {3, "", 1, 0, ""},
        {2, "", 1, 0, ""},           {2, "C:\\any.vlm", 1, 103, "Save"},
        {1, "C:\\j.vlm", 2, 108, "C:\\j.vlm"}, {3, "C:\\k.vlm", 0, 104, "C:\\k.vlm"},
        {0, "", 1, 100, "Save"},     {7, "", 0, 232, "Save"},
        {4, "C:\\j.vlm", 1, 0, ""},  {-1, "C:\\j.vlm", 1, 0, ""},
        {1, longPath, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FrameCommands::seen().clear();
        EXPECT_EQ(RemoteFileIO(c.code, c.name.c_str(), c.prompt), 0);
        // Name and prompt mode hold for the one command only. If they stayed set, a later command
        // from the menu would act as if automation had sent it.
        EXPECT_EQ(JobFiles().promptMode, 0);
        EXPECT_STREQ(JobFiles().automationName, "");
        if (!c.command) {
            EXPECT_TRUE(FrameCommands::seen().empty());
            continue;
        }
        ASSERT_EQ(FrameCommands::seen().size(), 1u);
        EXPECT_EQ(FrameCommands::seen()[0].id, c.command);
        EXPECT_EQ(FrameCommands::seen()[0].name, c.named);
        EXPECT_EQ(FrameCommands::seen()[0].prompt, c.prompt);
    }
}

// The frame's toolbars are the textured toolbars; the CG edit toolbar is the one
// with two lists, which it owns with their font.
TEST_F(FrameExports, TheToolbarsAreColourToolbarsAndTheCgEditToolbarOwnsItsLists) {
    ASSERT_TRUE(create());
    for (CToolBar* bar : {static_cast<CToolBar*>(&frame->m_wndToolBar), static_cast<CToolBar*>(&frame->m_wndHostToolBar),
                          static_cast<CToolBar*>(&frame->m_wndSequencerToolBar),
                          static_cast<CToolBar*>(&frame->m_wndFxToolBar), static_cast<CToolBar*>(&frame->m_wndSpareToolBar)})
        EXPECT_TRUE(bar->IsKindOf(RUNTIME_CLASS(CColorToolBar)));
    CColorToolBarEx& cg = frame->m_wndCgEditToolBar;
    EXPECT_TRUE(cg.IsKindOf(RUNTIME_CLASS(CColorToolBarEx)));
    ASSERT_TRUE(cg.m_pFirstCombo && cg.m_pSecondCombo && cg.m_pComboFont);
    // The frame's accessors must give the toolbar's own lists, not a second pair.
    EXPECT_EQ(&frame->TemplateList(), cg.m_pFirstCombo);
    EXPECT_EQ(&frame->TitleTypeList(), cg.m_pSecondCombo);
    const struct { CComboBox* list; int id; } lists[] = {{cg.m_pFirstCombo, 1221}, {cg.m_pSecondCombo, 1209}};
    for (const auto& l : lists) {
        ASSERT_TRUE(IsWindow(l.list->m_hWnd)) << l.id;
        EXPECT_EQ(GetParent(l.list->m_hWnd), cg.m_hWnd) << l.id;
        EXPECT_EQ(GetDlgCtrlID(l.list->m_hWnd), l.id);
        // Without a created font object there is no handle to compare, so the check is left out in
        // that case.
        if (cg.m_pComboFont->m_hObject)
            EXPECT_EQ(HFONT(SendMessageA(l.list->m_hWnd, WM_GETFONT, 0, 0)), HFONT(cg.m_pComboFont->m_hObject));
    }
}

TEST_F(FrameExports, AutomationWindowsAndTheMethodsThatDoNothing) {
    ASSERT_TRUE(create());
    // Window handles have only 32 significant bits even in 64-bit Windows, so automation can pass
    // them as a 32-bit number.
    EXPECT_EQ(RemoteGetWindow(0), int32_t(uintptr_t(frame->m_hWnd)));
    for (int16_t i : {6, 16, -1, 3}) EXPECT_EQ(RemoteGetWindow(i), 0) << i;  // 3: the engine has not started
    if (CControlBar* strip = frame->Bar(502)) { EXPECT_EQ(RemoteGetWindow(1), int32_t(uintptr_t(strip->m_hWnd))); }
    // Starts out filled, so that the empty reply further down shows it was cleared by the call.
    char reply[8] = "x";
    EXPECT_EQ(RemoteShotBoxControl(1, 2, 3, "a"), 0);
    EXPECT_EQ(RemoteStoreCommand(1, 2, 3, "a"), 0);
    EXPECT_EQ(RemoteCGControl("a", "b", "c", reply), 0);
    EXPECT_STREQ(reply, "");
    EXPECT_EQ(RemoteAppControl("a", "b"), 0);
    EXPECT_EQ(theAppState.m_bAutomationCall, 0);
}

// ---------------------------------------------------------------- dialogs and window entries

TEST_F(FrameExports, PreferencesBroadcastTheChangeByModeOnlyOnOk) {
    struct Case {
        int mode;
        int answer;
        bool applied;
    } cases[] = {{0, 1, true}, {1, 1, true}, {0, 2, false}};
    ASSERT_TRUE(create());
    for (const Case& c : cases) {
        theAppState.m_nMode = c.mode;
        g_engine = EngineLog{};
        // The scripted answer stands for the button pressed: 1 is OK and 2 is Cancel.
        TundraScriptTabDialog(c.answer);
        FrameCommands seen(frame->m_hWnd);
        SendMessageA(frame->m_hWnd, WM_COMMAND, 122, 0);
        bool general = false, changed = false;
        LPARAM code = -1;
        for (const auto& s : FrameCommands::seen()) {
            // Command 882 with a non-zero lParam is expected in each case, also on Cancel, while
            // 894 may come only after OK. Its lParam depends on the mode: 3 in mode 0 and 1 in
            // mode 1.
            general |= s.id == 882 && s.lParam != 0;
            if (s.id == 894) {
                changed = true;
                code = s.lParam;
            }
        }
        EXPECT_TRUE(general) << c.mode;
        EXPECT_GE(TundraLastTabDialogPages(), 1);  // the frame's General page
        EXPECT_EQ(changed, c.applied) << c.mode;
        if (c.applied) { EXPECT_EQ(code, c.mode == 0 ? 3 : 1); }
    }
    theAppState.m_nMode = 0;
}

TEST_F(FrameExports, ToolTipsTwiceRestoreSettingBarsAndCheck) {
    ASSERT_TRUE(create());
    g_settings.toolTips = 1;
    // Taken before the first toggle, so that the last comparison also finds any other style bit
    // lost on the way.
    const DWORD before = frame->m_wndToolBar.GetBarStyle();
    SendMessageA(frame->m_hWnd, WM_COMMAND, 21011, 0);
    EXPECT_EQ(g_settings.toolTips, 0);
    EXPECT_EQ(frame->m_wndToolBar.GetBarStyle() & CBRS_TOOLTIPS, 0u);
    SendMessageA(frame->m_hWnd, WM_COMMAND, 21011, 0);
    EXPECT_EQ(g_settings.toolTips, 1);
    EXPECT_EQ(frame->m_wndToolBar.GetBarStyle(), before | CBRS_TOOLTIPS);
    if (HMENU menu = GetMenu(frame->m_hWnd)) {
        const UINT state = GetMenuState(menu, 21011, MF_BYCOMMAND);
        // GetMenuState gives -1 for a command that is not in the menu. All its bits are set, so
        // without this test a missing entry would pass as checked.
        if (state != UINT(-1)) { EXPECT_TRUE(state & MF_CHECKED); }
    }
}

TEST_F(FrameExports, HelpSearchLooksAboveTheProgramFolder) {
    ASSERT_TRUE(create());
    static std::vector<std::pair<std::string, UINT>> calls;
    calls.clear();
    g_pfnFrameWinHelp = [](HWND, const char* file, UINT command, ULONG_PTR data) {
        calls.push_back({file, command});
        // With HELP_COMMAND the data is the address of a macro string, here the one that opens the
        // search. It must follow the call that shows the contents.
        if (command == HELP_COMMAND) { EXPECT_STREQ(reinterpret_cast<const char*>(data), "Search()"); }
    };
    SendMessageA(frame->m_hWnd, WM_COMMAND, 21015, 0);
    ASSERT_EQ(calls.size(), 2u);
    const std::string folder = dir.path().string();
    EXPECT_EQ(calls[0].first.substr(0, folder.size()), folder);
    // The path starts in the temporary folder but does not go through bin, so the help file is
    // looked for one level above the program.
    EXPECT_EQ(calls[0].first.find("\\bin\\"), std::string::npos);
    EXPECT_EQ(calls[0].second, UINT(HELP_CONTENTS));
    EXPECT_EQ(calls[1].second, UINT(HELP_COMMAND));
}

TEST_F(FrameExports, MinimiseUnderTheLockAndMovesBeforeCreation) {
    ASSERT_TRUE(create());
    ShowWindow(frame->m_hWnd, SW_SHOWNOACTIVATE);
    frame->m_bMinimizeLock = 1;
    SendMessageA(frame->m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsIconic(frame->m_hWnd));
    frame->m_bMinimizeLock = 0;
    SendMessageA(frame->m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(frame->m_hWnd));
    ShowWindow(frame->m_hWnd, SW_RESTORE);

    // A value that neither move below uses, so any store made too early is noticed.
    g_settings.frame.x = g_settings.frame.y = -7;
    frame->m_bFrameCreated = 0;
    SetWindowPos(frame->m_hWnd, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(g_settings.frame.x, -7);
    EXPECT_EQ(g_settings.frame.y, -7);
    frame->m_bFrameCreated = 1;
    // The position differs from the one above on purpose: a move to the same place sends no
    // WM_MOVE, and nothing would be stored.
    SetWindowPos(frame->m_hWnd, nullptr, 48, 36, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r{};
    GetWindowRect(frame->m_hWnd, &r);
    EXPECT_EQ(g_settings.frame.x, r.left);
    EXPECT_EQ(g_settings.frame.y, r.top);
    EXPECT_EQ(SendMessageA(frame->m_hWnd, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(SendMessageA(frame->m_hWnd, WM_ENTERSIZEMOVE, 0, 0), 0);
}

namespace {
// Ends the About box once it is up, keeping its text.
std::string g_aboutText;
bool g_aboutPicture = false;
// The About box is modal, so the command that opens it does not return until it is closed. Its
// message loop does run timers, so this callback can look for the box by its text control. Until
// the box is there it simply waits for the next tick.
void CALLBACK closeAbout(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM out) {
        if (GetDlgItem(w, 21017)) {
            *reinterpret_cast<HWND*>(out) = w;
            return FALSE;
        }
        return TRUE;
    }, LPARAM(&box));
    if (!box) return;
    KillTimer(nullptr, timer);
    char text[128] = {};
    GetDlgItemTextA(box, 21017, text, sizeof text);
    g_aboutText = text;
    g_aboutPicture = GetDlgItem(box, 21016) != nullptr;
    // Posted and not sent, so the box closes from its own loop after this callback has returned.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}
}  // namespace

TEST_F(FrameExports, TheAboutBoxShowsTheProductTextByHostType) {
    struct Case {
        int host;
        bool dbcs;
        const char* text;
        bool picture;
    } cases[] = {{0, false, "Velmora Marquell 4.2.1", true}, {0, true, "Velmora Marquell 4.2.1 (dbcs)", true},
                 {6, false, "Velmora Marquell 4.2.1", false}};
    ASSERT_TRUE(create());
    HMODULE pushkit = LoadLibraryA("pushkit.dll");
    auto reg = pushkit ? reinterpret_cast<int(WINAPI*)(uint32_t)>(GetProcAddress(pushkit, "CCBtnRegister")) : nullptr;
    if (reg) reg(0x241074A);  // the package version the program registers with
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        theAppState.m_nHostType = c.host;
        static bool dbcs;
        dbcs = c.dbcs;
        g_pfnEngineDbcsMode = [] { return dbcs ? 1 : 0; };
        g_aboutText.clear();
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, closeAbout);
        SendMessageA(frame->m_hWnd, WM_COMMAND, 205, 0);
        // Needed when the box never came up: closeAbout stops the timer only once it has found the
        // box.
        KillTimer(nullptr, timer);
        if (!reg && c.picture) continue;  // without the button control the box cannot be made
        EXPECT_EQ(g_aboutText, c.text);
        EXPECT_EQ(g_aboutPicture, c.picture);
    }
    theAppState.m_nHostType = 0;
}

TEST_F(FrameExports, TheWebPageOpensOnlyWebAddresses) {
    ASSERT_TRUE(create());
    static std::vector<std::string> opened;
    opened.clear();
    g_pfnOpenWebPage = [](const char* address) { opened.push_back(address); };
    const std::string ini = static_cast<LPCSTR>(SettingsFilePath());
    // Only the last address may be opened. The empty one and the program path must be dropped
    // without a call, so a settings entry cannot start a program.
    for (const char* address : {"", "c:\\windows\\notepad.exe", "https://example.org/velmora"}) {
        WritePrivateProfileStringA("Preferences", "WebPage", address, ini.c_str());
        SendMessageA(frame->m_hWnd, WM_COMMAND, 241, 0);
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/velmora");
}

TEST_F(FrameExports, PageSetupShowsThePrintPageOfTheMode) {
    ASSERT_TRUE(create());
    for (int mode : {3, 0}) {
        SCOPED_TRACE(mode);
        theAppState.m_nMode = mode;
        TundraScriptTabDialog(1);
        SendMessageA(frame->m_hWnd, WM_COMMAND, 57605, 0);
        EXPECT_EQ(TundraLastTabDialogPages(), 1);
        // Its OK stores the page's settings in their section.
        char value[16] = {};
        // The default "(none)" tells a key that was never written from one with a value. Mode 3
        // must store in its own section, apart from the one used in mode 0.
        GetPrivateProfileStringA(mode == 3 ? "Store Print Preferences" : "Print Preferences", "Rows", "(none)", value,
                                 sizeof value, static_cast<LPCSTR>(SettingsFilePath()));
        EXPECT_STREQ(value, "2");
    }
    theAppState.m_nMode = 0;
}
