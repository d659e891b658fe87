// Start-up and shutdown of the shell in processes of the probe program.
#include <gtest/gtest.h>

#include <string>

#include "app/win32/titler_app.h"
#include "probe_runner.h"

namespace {

// The first instance's block as the program names it for a probe over dir.
struct ShareBlock {
    HANDLE mapping = nullptr;
    InstanceShareBlock* block = nullptr;
    // TD_WORK_DIR is set only while the name is built, so the name belongs to this run's folder
    // and nothing later in the test process sees it. CreateFileMappingA opens a block of that name
    // if one exists and otherwise makes one filled with zeros. Holding the mapping keeps the block
    // readable after the program's own processes have ended.
    explicit ShareBlock(const ProbeRun& run) {
        SetEnvironmentVariableA("TD_WORK_DIR", run.dir.path().string().c_str());
        CString name = InstanceShareBlockName(ProbeRun::probePath().c_str());
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
        mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(InstanceShareBlock), name);
        if (mapping) block = static_cast<InstanceShareBlock*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    }
    ~ShareBlock() {
        if (block) UnmapViewOfFile(block);
        if (mapping) CloseHandle(mapping);
    }
    // The stored number is widened to pointer size before it becomes a handle. A missing block and
    // a block still holding 0 both give null, which waitForFirstWindow takes as "not yet".
    HWND window() const { return block ? reinterpret_cast<HWND>(static_cast<intptr_t>(block->firstWindow)) : nullptr; }
};

// Looks every 50 ms, so the default of 30000 gives 600 looks. Time is counted by the sleeps asked
// for and not by a clock, so the real wait can be longer. With ms 0 it returns null without
// looking.
HWND waitForFirstWindow(const ShareBlock& share, DWORD ms = 30000) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        if (HWND w = share.window()) return w;
        Sleep(50);
    }
    return nullptr;
}

}  // namespace

TEST(Startup, NormalRunLeavesBootDatWhileRunningAndNoWorkFilesAfter) {
    ProbeRun run;
    run.env = {{"TD_PROBE_QUIT", "1"}, {"TD_TUNDRA_ANSWER", "1"}};
    run.put("UNTITLED.VLM", "x");
    ASSERT_TRUE(run.run());
    auto s = run.state();
    EXPECT_EQ(s["started"], "1");
    EXPECT_EQ(s["bootfile"], "1");  // BOOT.DAT while the program runs
    EXPECT_EQ(s["crash"], "0");
    EXPECT_EQ(s["processor_off"], "1");
    EXPECT_EQ(s["channels_asked"], "1");
    EXPECT_EQ(s["strip_rebuilds"], "1,0,1;");  // the frame's strip, all lines, drawn at once
    EXPECT_EQ(s["clocks_released"], "1");     // the run clock goes first at the end
    EXPECT_EQ(s["clock_left"], "0");
    // count() is used because s["box"] would insert an empty entry, and a box with no text would
    // then look the same as no box.
    EXPECT_EQ(s.count("box"), 0u);
    // UNTITLED.VLM was put there before the run, so its absence shows that the program deleted it.
    for (const char* f : {"BOOT.DAT", "UNTITLED.VLQ", "UNTITLED.VLM"}) EXPECT_FALSE(run.exists(f)) << f;
    EXPECT_EQ(run.ini("Preferences", "OnLineOutputFormat"), "KSF");  // the preferences were saved
}

TEST(Startup, RecoversFromALeftOverBootDat) {
    struct Case { const char* boot; const char* oemType; const char* wantBoot; const char* wantFile; };
    // The count found in BOOT.DAT goes up by one: 2 gives 3, and a number too large for 32 bits
    // stops at 2147483647 and does not wrap. The third row still counts to 3 in memory, while "-"
    // stands for a file that is not there.
    const Case cases[] = {
        {"2", "0", "3", "3"},
        {"999999999999999999999999", "0", "2147483647", "2147483647"},  // saturates
        {"2", "5", "3", "-"},  // host type 6 writes no BOOT.DAT
    };
    for (const Case& c : cases) {
        ProbeRun run;
        run.env = {{"TD_PROBE_QUIT", "1"}, {"TD_TUNDRA_ANSWER", "1"}};
        run.setIni("Preferences", "OemType", c.oemType);
        run.put("BOOT.DAT", c.boot);
        for (const char* f : {"QCGUNDO.DAT", "QCGCIRC.DAT", "UNTITLED.VLQ", "SCRAPBOOK.TMP"}) run.put(f, "stale");
        ASSERT_TRUE(run.run()) << c.boot;
        auto s = run.state();
        EXPECT_EQ(s["boot"], c.wantBoot) << c.boot;
        EXPECT_EQ(s["crash"], "1") << c.boot;
        EXPECT_EQ(s["bootfile"], c.wantFile) << c.boot;
        for (const char* f : {"QCGUNDO.DAT", "QCGCIRC.DAT", "UNTITLED.VLQ", "SCRAPBOOK.TMP", "BOOT.DAT"})
            EXPECT_FALSE(run.exists(f)) << f;
    }
}

TEST(Startup, AStaleFileThatCannotGoIsReportedAndStartUpGoesOn) {
    ProbeRun run;
    run.env = {{"TD_PROBE_QUIT", "1"}, {"TD_TUNDRA_ANSWER", "1"}};
    // Had this 4 been read, the count would be 5; the 1 expected below shows that the content was
    // not used.
    run.put("BOOT.DAT", "4");
    run.put("QCGFONT.DAT", "held");
    run.put("SCRAPBOOK.DAT", "stale");
    // Held open without sharing: BOOT.DAT can be neither read nor deleted, nor the font file.
    HANDLE boot = CreateFileA(run.dir.file("BOOT.DAT").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE font = CreateFileA(run.dir.file("QCGFONT.DAT").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(boot, INVALID_HANDLE_VALUE);
    ASSERT_NE(font, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(run.run());
    // The handles stay open until the run has ended, because their share mode of 0 is what makes
    // the program's reads and deletes fail.
    CloseHandle(boot);
    CloseHandle(font);
    auto s = run.state();
    EXPECT_EQ(s["started"], "1");
    EXPECT_EQ(s["boot"], "1");  // unreadable: counts as found, the count stays 1
    EXPECT_EQ(s["crash"], "1");
    EXPECT_EQ(s["box"], "Velmora was unable to delete one of the temporary files.|Please exit Windows and then re-boot "
                        "your system.");
    EXPECT_FALSE(run.exists("SCRAPBOOK.DAT"));  // the others still go
}

TEST(Startup, TraceFlagFromTheRegistry) {
    const char* key = "software\\Velmora\\rv";
    struct Case { bool keyThere; DWORD value; bool hasValue; const char* trace; DWORD after; };
    // The expected trace is the value's low byte read as a signed number: 0x1FF ends in 0xFF,
    // which is -1, and 0x101 ends in 0x01, which is 1. The stored value itself must come through
    // unchanged.
    const Case cases[] = {{false, 0, false, "0", DWORD(-1)}, {true, 0, false, "0", 0}, {true, 0x1FF, true, "-1", 0x1FF},
                          {true, 0x101, true, "1", 0x101}};
    for (const Case& c : cases) {
        // Unlike the work folder, this key is shared by all runs, so each case first removes what
        // the one before it left.
        RegDeleteTreeA(HKEY_CURRENT_USER, key);
        if (c.keyThere) {
            HKEY k;
            RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
            if (c.hasValue) RegSetValueExA(k, "trace", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.value), 4);
            RegCloseKey(k);
        }
        ProbeRun run;
        run.env = {{"TD_PROBE_QUIT", "1"}, {"TD_TUNDRA_ANSWER", "1"}};
        ASSERT_TRUE(run.run());
        EXPECT_EQ(run.state()["trace"], c.trace) << c.value;
        // v keeps DWORD(-1) when there is no value to read, which tells a missing value from a
        // stored 0.
        DWORD v = DWORD(-1), size = 4;
        RegGetValueA(HKEY_CURRENT_USER, key, "trace", RRF_RT_REG_DWORD, nullptr, &v, &size);
        EXPECT_EQ(v, c.after) << c.value;  // a new key gets no value; an old one without it gets 0
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
}

TEST(Startup, RefusesWhatCannotServe) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        const char* started;
        const char* box;  // the first box's text, or "" for none
    };
    // The space limits are inclusive: exactly 4,096,000 is refused, exactly 8,096,000 still gets
    // the warning, and one more starts without a box. Only the rows that get through set
    // TD_PROBE_QUIT, since a refused start ends by itself.
    const Case cases[] = {
        {"palette", {{"TD_PROBE_COLOUR_BITS", "8"}}, "0",
         "The color palette must be greater than 256 colors for proper operation."},
        {"4,096,000 free", {{"TD_PROBE_FREE_SPACE", "4096000"}}, "0", "Error - not enough disk space (4MB required)!"},
        {"8,096,000 free", {{"TD_PROBE_FREE_SPACE", "8096000"}, {"TD_PROBE_QUIT", "1"}}, "1",
         "Warning - you are running low on disk space (less than 8MB)!"},
        {"8,096,001 free", {{"TD_PROBE_FREE_SPACE", "8096001"}, {"TD_PROBE_QUIT", "1"}}, "1", ""},
        {"no board", {{"TD_PROBE_VERSION", "99"}}, "0", "Board Access Failure !"},
    };
    for (const Case& c : cases) {
        ProbeRun run;
        run.env = c.env;
        run.env["TD_TUNDRA_ANSWER"] = "1";
        // 640 is a marker. A shutdown that saves the preferences replaces it, so finding it
        // afterwards means that nothing was saved.
        run.setIni("Preferences", "DisplayDX", "640");
        ASSERT_TRUE(run.run()) << c.name;
        auto s = run.state();
        EXPECT_EQ(s["started"], c.started) << c.name;
        // Indexing gives an empty string when no box was recorded, so the "" row also passes with
        // the key absent.
        EXPECT_EQ(s["box"], c.box) << c.name;
        if (std::string(c.name) == "palette") {
            EXPECT_EQ(s["boot"], "0") << "ends before any count";
            // Refused before anything was read: the settings file is not saved over.
            EXPECT_EQ(run.ini("Preferences", "DisplayDX"), "640");
        } else {
            EXPECT_NE(run.ini("Preferences", "DisplayDX"), "640") << c.name;  // saved by the shutdown
        }
        EXPECT_FALSE(run.exists("BOOT.DAT")) << c.name;
        // A refused start makes no frame: no strip is rebuilt.
        if (std::string(c.started) == "0") {
            EXPECT_EQ(s["strip_rebuilds"], "") << c.name;
        }
    }
}

TEST(Startup, SilentStartAndShowStates) {
    struct Case { const char* args; const char* maximized; const char* visible; const char* zoomed; };
    // -S alone does not hide the window: with OemShowMaximized at 1 it is still shown maximised,
    // and only with 0 does it stay hidden. The switches of the last row leave a normal, visible
    // window and do not count as a server start.
    const Case cases[] = {{"-S", "1", "1", "1"}, {"-S", "0", "0", "0"}, {"", "1", "1", "1"}, {"-H99999 -Q", "0", "1", "0"}};
    for (const Case& c : cases) {
        ProbeRun run;
        run.env = {{"TD_PROBE_QUIT", "1"}, {"TD_TUNDRA_ANSWER", "1"}};
        run.setIni("Preferences", "OemShowMaximized", c.maximized);
        ASSERT_TRUE(run.run(c.args)) << c.args;
        auto s = run.state();
        EXPECT_EQ(s["started"], "1") << c.args;
        EXPECT_EQ(s["visible"], c.visible) << c.args << " " << c.maximized;
        EXPECT_EQ(s["zoomed"], c.zoomed) << c.args << " " << c.maximized;
        EXPECT_EQ(s["server"], std::string(c.args) == "-S" ? "1" : "0") << c.args;
    }
}

TEST(Startup, CommandLineJobAndEmbedding) {
    ProbeRun run;
    run.env = {{"TD_PROBE_QUIT", "1"}, {"TD_TUNDRA_ANSWER", "1"}};
    // The path is unquoted and holds both a space and "-b", so the job name comes out whole only
    // if the argument is neither cut at the space nor searched for switches inside the name.
    ASSERT_TRUE(run.run("c:\\jobs\\big-b show.vlm"));
    auto s = run.state();
    EXPECT_EQ(s["job"], "C:\\JOBS\\BIG-B SHOW.VLM");
    EXPECT_EQ(s["untitled"], "0");
    EXPECT_EQ(s["help"], "QCGAPP.HLP");
    ProbeRun embedded;
    embedded.env = run.env;
    ASSERT_TRUE(embedded.run("-Embedding"));
    EXPECT_EQ(embedded.state()["embedding"], "1");
}

TEST(Startup, ShellKeysAreQuotedByHostType) {
    struct Case { const char* oemType; std::vector<std::string> keys; std::vector<std::string> absent; };
    const Case cases[] = {
        {"0", {"VelmorFileType", "VelmoraFileType"}, {"VelmorFileType_Kestrel"}},
        {"7", {"VelmorFileType_Kestrel", "VelmoraFileType_Kestrel"}, {"VelmorFileType"}},  // host type 9
        {"16", {"VelmorFileType_BXR", "VelmoraFileType_BXR", "VelmorFileType", "VelmoraFileType"}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        ProbeRun run;
        // The process id and the counter give each case a root of its own, so a key expected to be
        // absent cannot have been left by the case before.
        std::string root = "Software\\TitledeskShellKeyTest\\" + std::to_string(GetCurrentProcessId()) + "_" +
                           std::to_string(n++);
        run.env = {{"TD_PROBE_QUIT", "1"}, {"TD_TUNDRA_ANSWER", "1"}, {"TD_PROBE_SHELL_ROOT", root}};
        run.setIni("Preferences", "OemType", c.oemType);
        ASSERT_TRUE(run.run()) << c.oemType;
        auto value = [&](const std::string& key) {
            char buf[1024] = {};
            // RegQueryValueA overwrites size with the length it found, so each query has to start
            // again from the full buffer size.
            LONG size = sizeof buf;
            std::string full = root + "\\" + key;
            return RegQueryValueA(HKEY_CURRENT_USER, full.c_str(), buf, &size) == ERROR_SUCCESS ? std::string(buf)
                                                                                                 : std::string("<none>");
        };
        // Both the program path and %1 are in quotes, so a path with spaces stays a single
        // argument.
        std::string want = "\"" + ProbeRun::probePath() + "\" \"%1\"";
        for (const std::string& k : c.keys) EXPECT_EQ(value(k + "\\Shell\\Open\\Command"), want) << c.oemType << k;
        for (const std::string& k : c.absent) EXPECT_EQ(value(k + "\\Shell\\Open\\Command"), "<none>") << c.oemType << k;
        EXPECT_EQ(value(".VLM"), "VelmorFileType");
        EXPECT_EQ(value("QCG.DOCUMENT"), "VelmorFileType");
        RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str());
    }
}

TEST(SingleInstance, SecondStartHandsItsJobToTheFirstAndTouchesNothing) {
    ProbeRun first;
    // TD_PROBE_QUIT is left out on purpose: this process has to stay up through all the cases
    // until it gets WM_CLOSE below.
    first.env = {{"TD_TUNDRA_ANSWER", "1"}};
    ShareBlock share(first);
    ASSERT_NE(share.block, nullptr);
    ASSERT_TRUE(first.start());
    HWND window = waitForFirstWindow(share);
    ASSERT_NE(window, nullptr);
    // Written only once the first window is up, so the first's start-up is over with it. A second
    // start that went through a normal run would delete the file, as the normal-run test shows.
    first.put("UNTITLED.VLM", "job");

    struct Case { std::string args; std::string received; };
    // An atom's string holds at most 255 characters, so 300 cannot be handed over that way.
    const std::string longArg(300, 'j');
    const Case cases[] = {
        {"C:\\my jobs\\news-b.vlm", "C:\\my jobs\\news-b.vlm\n"},
        {"", ""},       // no arguments: no atom
        {longArg, ""},  // too long for an atom: nothing posted
    };
    for (const Case& c : cases) {
        // The text received in the round before has to go, or the wait below could accept it as
        // this round's.
        DeleteFileA(first.dir.file("received.txt").c_str());
        ProbeRun second;
        second.env = {{"TD_TUNDRA_ANSWER", "1"}, {"TD_PROBE_QUIT", "1"}};
        // The second runs over the first's folder: same installation.
        std::string folder = first.dir.path().string();
        SetEnvironmentVariableA("TD_WORK_DIR", folder.c_str());
        std::string cmd = "\"" + ProbeRun::probePath() + "\"" + (c.args.empty() ? "" : " " + c.args);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessA is given no environment block, so the child inherits this process's
        // variables as they stand at the call. They must be set before it, and are cleared after
        // it so that later processes do not inherit the first's folder.
        SetEnvironmentVariableA("TD_TUNDRA_ANSWER", "1");
        ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
        SetEnvironmentVariableA("TD_TUNDRA_ANSWER", nullptr);
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        // The first handles the posted notice in its own time: wait for it (or, when none
        // is due, give a posted one the time to arrive).
        std::string want = c.received.empty() ? "-" : c.received;
        // Waits at most 100 times 50 ms, or 5 seconds. When nothing is due the loop ends at once
        // on the missing file, so only the extra wait below gives a stray notice time to show up.
        for (int i = 0; i < 100 && first.file("received.txt") != want; ++i) Sleep(50);
        if (c.received.empty()) {
            Sleep(300);
            SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, nullptr);
        }
        EXPECT_EQ(first.file("received.txt"), want) << c.args.size();
        EXPECT_EQ(first.file("BOOT.DAT"), "1");
        EXPECT_TRUE(first.exists("UNTITLED.VLM"));
        auto s = first.state();  // the second wrote its state into the shared folder
        EXPECT_EQ(s["started"], "0");
        EXPECT_EQ(s["processor_off"], "0");
        EXPECT_EQ(s["channels_asked"], "0");
        // Removed so that the next round cannot pass on this round's state.
        DeleteFileA(first.dir.file("state.txt").c_str());
    }
    // If the three second starts had kept their counts, this would be 4.
    EXPECT_EQ(share.block->counterPlusOne, 1);  // each second start gave its count back
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(first.wait());
    EXPECT_FALSE(first.exists("BOOT.DAT"));
    // Still readable although the process has ended, because share holds its own view of the
    // block.
    EXPECT_EQ(share.block->counterPlusOne, 0);
}

TEST(SingleInstance, SecondStartWhileTheFirstIsStartingHandsNothingOver) {
    ProbeRun run;
    ShareBlock share(run);
    ASSERT_NE(share.block, nullptr);
    share.block->counterPlusOne = 1;  // an instance counted, its window not yet stored
    run.env = {{"TD_TUNDRA_ANSWER", "1"}, {"TD_PROBE_QUIT", "1"}};
    run.put("BOOT.DAT", "1");
    ASSERT_TRUE(run.run("C:\\job.vlm"));
    // The count alone makes this start give way. With no window stored it has nowhere to send the
    // job, yet it does not become the first instance, and BOOT.DAT keeps its 1 where a counted
    // start would write 2.
    EXPECT_EQ(run.state()["started"], "0");
    EXPECT_EQ(run.file("BOOT.DAT"), "1");
    EXPECT_EQ(share.block->counterPlusOne, 1);
}
