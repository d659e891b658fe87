// The shell's pieces in this process: the settings file, the transparent pattern,
// the progress window, the state object's window helper and the registered messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/control_libraries.h"
#include "app/win32/frame_placement.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/program_job_host.h"
#include "app/win32/progress_dlg.h"
#include "fake_job_host.h"
#include "job/job_event.h"
#include "joblist/win32/job_list.h"
#include "sequencer/roll_event_bar.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "wrenmix_backdrop.h"

namespace {

// MFC needs one CWinApp object in the process before AfxWinInit runs. The tests also use it to
// hold the main window: makeFrame sets its m_pMainWnd and TearDown clears it again.
CWinApp g_testApp("TitledeskAppTests");

// gtest builds a new Shell for each test, so the folder and the frame start fresh, but
// theAppState, g_settings and the job host live as long as the process. SetUp resets only part of
// that state; a test that changes another field, such as m_nChildShowCommand or m_nOutputChannels,
// has to put it back itself.
class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before each test, while MFC is to be initialised once per process, hence a
        // static flag and not a member.
        static bool init = false;
        if (!init) {
            AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
            init = true;
        }
        // Sends the program's settings file into this test's own folder, where set() and get()
        // open the same velmor.ini. It has to come before the first load or save.
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());  // the C library's copy too
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        // LoadDirectories falls back on the folder of this path, so it must be a real path with a
        // backslash in it.
        GetModuleFileNameA(nullptr, theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile);
        theAppState.m_nHostType = 0;
        theAppState.m_nOemFlags = 0;
        g_settings = ProgramSettings{};
        g_bNoHostBackground = 1;
        // 7 is IDNO: message boxes are answered No without waiting for a user. A test that wants
        // Yes scripts 6, which is IDYES.
        TundraScriptMessageBox(7);
        // Empties the log so that boxes() counts from 0 in each test.
        TundraClearMessageLog();
    }
    void TearDown() override {
        if (frame) {
            // Cleared before the window goes: MFC posts a quit message when the thread's main
            // window is destroyed, and that WM_QUIT would stay in the queue for the message loops
            // of later tests.
            g_testApp.m_pMainWnd = nullptr;
            // A CFrameWnd deletes itself once its window is destroyed, so there is no delete here
            // and the pointer is dead after this call.
            frame->DestroyWindow();
            frame = nullptr;
        }
        TundraScriptMessageBox(0);
        // An empty value removes the variable from the environment.
        _putenv_s("TD_WORK_DIR", "");
    }
    // The section or key is created when it is missing. Tests that must delete a key call the
    // profile function themselves with a null value.
    void set(const char* section, const char* key, const char* value) {
        WritePrivateProfileStringA(section, key, value, dir.file("velmor.ini").c_str());
    }
    std::string get(const char* section, const char* key) {
        char buf[512] = {};
        GetPrivateProfileStringA(section, key, "<none>", buf, sizeof buf, dir.file("velmor.ini").c_str());
        return buf;
    }
    // The frame is created without WS_VISIBLE, so it stays hidden. Call it at most once per test,
    // as TearDown destroys just the frame held in the member.
    void makeFrame() {
        frame = new CFrameWnd;
        frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW);
        g_testApp.m_pMainWnd = frame;
    }
    // Index -1 with no buffers asks the log for its number of entries; an index from 0 up reads
    // one entry, as the job host test does.
    int boxes() { return TundraMessageLog(-1, nullptr, 0, nullptr, 0); }
    // A member, so it exists before SetUp puts its path into the environment and is removed only
    // after TearDown.
    td_test::TempDir dir;
    // Null until makeFrame. The window object owns itself; this pointer only lets TearDown destroy
    // it.
    CFrameWnd* frame = nullptr;
};

}  // namespace

// Follows the three values that the first load settles together. OemType is translated to a host
// type (1 to 2, 2 to 3, 7 to 9; 10, 13, 99 and a missing key to 0), and for some types the load
// also rewrites the format and the flags in the file. For "2", flags 0x7 lose bit 1 and become
// 0x5, and the format becomes RX.
TEST_F(Shell, HostTypeAndOutputFormatRulesOfTheFirstLoad) {
    struct Case {
        const char* oemType;   // nullptr: missing
        const char* format;    // OnLineOutputFormat in the file
        const char* flags;     // OemFlags in the file
        int wantHost;
        const char* wantFormat;
        const char* wantFlags;
        // Position of the format's name in the program's list: KSF 0, TGA 2, RX 3, PCT 4. An
        // unknown name gives 0 while its text stays in the file, as the "bmp" row shows.
        int wantIndex;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 0, "KSF", "<none>", 0},
        {"2", "TGA", "0x7", 3, "RX", "0x5", 3},  // bit 1 cleared
        {"1", "TGA", "0x4", 2, "KSF", "0xc", 0},  // bit 3 set
        {"7", "TGA", "0x4", 9, "TGA", "0x4", 2},  // nothing rewritten
        {"10", "TGA", nullptr, 0, "TGA", "<none>", 2},
        {"13", "bmp", nullptr, 0, "bmp", "<none>", 0},  // case sensitive: KSF
        {"99", "PCT", nullptr, 0, "PCT", "<none>", 4},
    };
    for (const Case& c : cases) {
        // A null key deletes the whole section, so no row inherits keys from the row before it.
        WritePrivateProfileStringA("Preferences", nullptr, nullptr, dir.file("velmor.ini").c_str());
        if (c.oemType) set("Preferences", "OemType", c.oemType);
        if (c.format) set("Preferences", "OnLineOutputFormat", c.format);
        if (c.flags) set("Preferences", "OemFlags", c.flags);
        // Reset as well as the file: a load without a format keeps the index in memory, so an old
        // index would leak into the next row.
        g_settings = ProgramSettings{};
        theAppState.m_nHostType = 0;
        LoadPreferences(0);
        const char* what = c.oemType ? c.oemType : "missing";
        EXPECT_EQ(theAppState.m_nHostType, c.wantHost) << what;
        EXPECT_EQ(get("Preferences", "OnLineOutputFormat"), c.wantFormat) << what;
        EXPECT_EQ(get("Preferences", "OemFlags"), c.wantFlags) << what;
        EXPECT_EQ(g_settings.outputFormat, c.wantIndex) << what;
    }
}

// The argument of LoadPreferences separates the two kinds of load: 0 takes the file as it is, 1
// treats a new host type as a change the user has to confirm.
TEST_F(Shell, LaterLoadsKeepTheFormatAndAskBeforeAHostChange) {
    set("Preferences", "OemType", "0");
    LoadPreferences(0);
    // A missing format keeps the current one (its own name is the default).
    g_settings.outputFormat = 3;
    // A null value deletes this one key; the first load had written KSF into it.
    WritePrivateProfileStringA("Preferences", "OnLineOutputFormat", nullptr, dir.file("velmor.ini").c_str());
    LoadPreferences(0);
    EXPECT_EQ(g_settings.outputFormat, 3);

    // 0 -> 6 without a main frame, then with one answered No: refused, 0 written back.
    set("Preferences", "OemType", "6");
    // Without a main window the change is refused with no question at all, which is why the log is
    // still empty below.
    LoadPreferences(1);
    EXPECT_EQ(theAppState.m_nHostType, 0);
    EXPECT_EQ(get("Preferences", "OemType"), "0");
    EXPECT_EQ(boxes(), 0);
    // From here on there is a main window, so the same change now brings up a box.
    makeFrame();
    set("Preferences", "OemType", "6");
    LoadPreferences(1);
    EXPECT_EQ(boxes(), 1);
    EXPECT_EQ(theAppState.m_nHostType, 0);
    EXPECT_EQ(get("Preferences", "OemType"), "0");
    // The key was deleted above, so a load has written it since. The text is not the name of index
    // 3, which is RX.
    EXPECT_EQ(get("Preferences", "OnLineOutputFormat"), "KSF");
    // Answered Yes: host type 8.
    TundraScriptMessageBox(6);
    set("Preferences", "OemType", "6");
    // The key had to be set to 6 again first, since the refusal wrote 0 over it. OemType 6 becomes
    // host type 8, while the file keeps the 6.
    LoadPreferences(1);
    EXPECT_EQ(theAppState.m_nHostType, 8);
    EXPECT_EQ(get("Preferences", "OemType"), "6");
}

// One file is loaded, checked, changed, loaded again and then saved. The order matters: the second
// load needs the lists the first one converted, and the saves need the settings both loads left in
// memory.
TEST_F(Shell, ColoursPlacementAspectAndSwitches) {
    set("Preferences", "BackgroundColours", "0x1,0x2,0x3,0x4,0x5,0x6,0x7,0x8,0x9,0x0");
    set("Preferences", "ForegroundColours", "0x10,0x20,0x30,0x40,0x50,0x60,0x70,0x80,0x90,0xa0");
    set("Preferences", "DisplayDX", "640");
    set("Preferences", "DisplayDY", "480");
    set("Preferences", "OEMFlags", "0x24");
    set("Preferences", "DefaultTriggerType", "Time Code");
    set("Configuration", "Aspect", "16:9");
    set("Configuration", "LastAspect", "0");
    // The profile calls trim blanks around a value: a final blank survives in quotes.
    set("Configuration", "DiskPerformance", "\"1 2 3 \"");
    LoadPreferences(0);
    // The conversion moves entries between the lists: background entries 1 to 3 take foreground
    // entries 5 to 7 (0x50, 0x60, 0x70), entry 4 stays 0x4 and the last six become 0xc0c0c0. The
    // foreground list keeps its first four entries and the rest become 0.
    EXPECT_EQ(get("Preferences", "BackgroundColours"),
              "0x50,0x60,0x70,0x4,0xc0c0c0,0xc0c0c0,0xc0c0c0,0xc0c0c0,0xc0c0c0,0xc0c0c0");
    EXPECT_EQ(get("Preferences", "ForegroundColours"), "0x10,0x20,0x30,0x40,0x0,0x0,0x0,0x0,0x0,0x0");
    EXPECT_EQ(g_settings.selectedBack, COLORREF(0x50));
    EXPECT_EQ(g_settings.unselectedFore, COLORREF(0x20));
    // The strip's two colours come from the background list: the third entry is stripColour20, the
    // fourth stripColour10.
    EXPECT_EQ(g_settings.stripColour10, COLORREF(0x4));
    EXPECT_NE(g_settings.selectedBrush, nullptr);
    EXPECT_EQ(theAppState.m_nOemFlags, 0x24u);  // the page's OEMFlags is the key read
    EXPECT_EQ(g_settings.defaultTrigger, 3);
    // The 640 by 480 in the file is not taken, with no position beside it. The frame gets a margin
    // of 25 pixels on both sides instead: on a screen 1920 wide, x is 25 and the width 1870.
    EXPECT_EQ(g_settings.frame.x, 25);
    EXPECT_EQ(g_settings.frame.width, GetSystemMetrics(SM_CXSCREEN) - 50);
    EXPECT_EQ(g_settings.frame.height, GetSystemMetrics(SM_CYSCREEN) - 50);
    // "16:9" is index 1. The text "0" is index 2, and the save below turns index 2 back into "0".
    EXPECT_EQ(g_settings.aspect, 1);
    EXPECT_EQ(g_settings.lastAspect, 2);
    // The numbers fill the array from index 0, so "1 2 3 " ends at drives[2] and drives[3] stays
    // 0.
    EXPECT_EQ(g_settings.drives[2], 3);
    EXPECT_EQ(g_settings.drives[3], 0);
    EXPECT_EQ(theAppState.m_nJobOptions & 0x40u, 0x40u);  // template default TRUE

    // Converted once: the next load leaves the lists alone.
    set("Preferences", "BackgroundColours", "0x50,0x60,0x70,0x4,0xc0c0c0,0x1,0xc0c0c0,0xc0c0c0,0xc0c0c0,0xC0C0C0");
    set("Preferences", "DefaultTriggerType", "nonsense");
    // The sixth colour and the capital letters in the last one are there to show up a rewrite:
    // converting again would replace the 0x1, and writing the list out again would lose the
    // capitals.
    LoadPreferences(0);
    EXPECT_EQ(get("Preferences", "BackgroundColours"),
              "0x50,0x60,0x70,0x4,0xc0c0c0,0x1,0xc0c0c0,0xc0c0c0,0xc0c0c0,0xC0C0C0");
    EXPECT_EQ(g_settings.defaultTrigger, 3);  // an unknown name keeps the index

    g_settings.frame = FramePlacement{40, 40, 600, 900};
    g_settings.aspect = 2;
    // The saved placement is not the one set above: the file gets 0, 700 and 500 although memory
    // holds 40, 40, 600 and 900. Aspect 2 writes "0" to both aspect keys.
    SavePreferences();
    EXPECT_EQ(get("Preferences", "DisplayX"), "0");
    EXPECT_EQ(get("Preferences", "DisplayDX"), "700");
    EXPECT_EQ(get("Preferences", "DisplayDY"), "500");
    EXPECT_EQ(get("Configuration", "Aspect"), "0");
    EXPECT_EQ(get("Configuration", "LastAspect"), "0");
    // The test never sets this key, so the TRUE was written by the program.
    EXPECT_EQ(get("Preferences", "DefaultToGroupHeader"), "TRUE");
    // 7 is none of the aspects with a text of their own. The "4:3" put into the file next must
    // survive the save.
    g_settings.aspect = 7;
    set("Configuration", "Aspect", "4:3");
    SavePreferences();
    EXPECT_EQ(get("Configuration", "Aspect"), "4:3");  // another value writes neither
}

// The job list strip of the main frame takes the third and fourth background colours;
// its items are made again only when one of them changed. The event bar keeps its copies
// of the default trigger and of the non-keyed-cuts default.
TEST_F(Shell, StripColoursAndTheEventBarsTriggerFollowTheSettings) {
    // Declared first so that it outlives both the strip and the bar, which are gone before it is
    // destroyed.
    FakeJobHost host;
    UseControlLibraries();
    makeFrame();
    auto* strip = new CJobList;
    ASSERT_TRUE(strip->Create(frame, kJobListTemplate, WS_CHILD | WS_VISIBLE | CBRS_LEFT, 502));
    strip->SetEngineReady(true);  // items are made again only once the page engine runs
    strip->SetWindowPos(nullptr, 0, 0, 142 + GetSystemMetrics(SM_CXVSCROLL) + 2, 3 * 114, SWP_NOZORDER | SWP_SHOWWINDOW);
    // The bar gets no window in this test; the loads below still update its fields.
    CRollEventBar bar;
    // Same values as the third and fourth colours of the first row, so that row counts as no
    // change.
    g_settings.stripColour20 = 0x30;
    g_settings.stripColour10 = 0x40;
    struct Case {
        const char* background;
        const char* trigger;
        const char* nonKeyed;
        bool relaid;
        COLORREF colour20, colour10;
        int barTrigger, barNonKeyed;
    };
    // The rows build on each other, so their order matters: each load is compared with what the
    // row before left. Row 2 changes only the third colour and row 3 only the fourth, and both
    // relay. Row 4 changes the first two, which the strip does not use. The unknown trigger in row
    // 2 keeps the 2 from row 1.
    const Case cases[] = {
        {"0x1,0x2,0x30,0x40,0x5,0x6,0x7,0x8,0x9,0xa", "GPI Trigger", "TRUE", false, 0x30, 0x40, 2, 1},
        {"0x1,0x2,0x31,0x40,0x5,0x6,0x7,0x8,0x9,0xa", "nonsense", "FALSE", true, 0x31, 0x40, 2, 0},
        {"0x1,0x2,0x31,0x41,0x5,0x6,0x7,0x8,0x9,0xa", "PC Clock", "TRUE", true, 0x31, 0x41, 4, 1},
        {"0x9,0x9,0x31,0x41,0x5,0x6,0x7,0x8,0x9,0xa", "Manual", "FALSE", false, 0x31, 0x41, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.background);
        set("Preferences", "BackgroundColours", c.background);
        set("Preferences", "DefaultTriggerType", c.trigger);
        set("Preferences", "DefaultNonKeyedCuts", c.nonKeyed);
        strip->m_floatWidth = -7;  // a relayout sets it again
        LoadPreferences(0);
        EXPECT_EQ(strip->m_floatWidth != -7, c.relaid);
        EXPECT_EQ(bar.m_triggerType, c.barTrigger);
        EXPECT_EQ(bar.m_defaultNonKeyedCuts, c.barNonKeyed);
        // Fetched again in each row, since a relayout makes new item windows and an old handle
        // would be dead.
        HWND item = strip->ItemWindow(0);
        ASSERT_NE(item, nullptr);
        uintptr_t selected = 0, plain = 0;
        // Message 0x410 takes a property number in wParam and writes the value through the pointer
        // in lParam: 0x25 reads the selected colour, 0x15 the plain one.
        SendMessageA(item, 0x410, 0x25, reinterpret_cast<LPARAM>(&selected));
        SendMessageA(item, 0x410, 0x15, reinterpret_cast<LPARAM>(&plain));
        // Items take their colours when they are made, so only rows that made them again are
        // compared.
        if (c.relaid) {
            EXPECT_EQ(selected, c.colour20);
            EXPECT_EQ(plain, c.colour10);
        }
    }
    // Deleted here, while its parent frame and the host still exist; TearDown destroys the frame
    // later.
    delete strip;
}

// A changed MultiChannel value is asked about once, and only by a load with argument 1. The log is
// not cleared in between, so boxes() is a running total.
TEST_F(Shell, MultiChannelAsksOnceAfterTheDialog) {
    makeFrame();
    set("Configuration", "MultiChannel", "0");
    LoadPreferences(0);
    EXPECT_EQ(boxes(), 0);  // the first load takes the value
    set("Configuration", "MultiChannel", "1");
    LoadPreferences(1);
    EXPECT_EQ(boxes(), 1);
    EXPECT_EQ(g_settings.relaunch, 0);  // answered No
    // The same value again asks nothing: the load before had already taken it, even though the
    // answer was No.
    LoadPreferences(1);
    EXPECT_EQ(boxes(), 1);
    set("Configuration", "MultiChannel", "0");
    LoadPreferences(0);  // picked up silently first
    // The load just above took the new 0 without a question, so this one sees no difference and
    // the total stays at 1.
    LoadPreferences(1);
    EXPECT_EQ(boxes(), 1);
}

TEST_F(Shell, DirectoriesAndScanMode) {
    struct Case { const char* scan; int rate; };
    // Only the first entry names Case, which fixes the element type of the list for the others.
    // "PALX" gives 30, so the whole text has to match and not just its start. The null entry
    // deletes the key.
    for (Case c : {Case{"pal", 25}, {"PALX", 30}, {nullptr, 30}}) {
        WritePrivateProfileStringA("Configuration", "ScanMode", c.scan, dir.file("velmor.ini").c_str());
        LoadDirectories();
        EXPECT_EQ(g_settings.frameRate, c.rate) << (c.scan ? c.scan : "missing");
    }
    std::string folder = theAppState.m_szProgramFile;
    // Cuts the program's path at its last backslash. The job folder has no key in the file, so it
    // defaults to this folder.
    folder = folder.substr(0, folder.find_last_of('\\'));
    EXPECT_EQ(std::string(g_settings.jobFolder), folder);
    std::snprintf(g_settings.titleFolder, sizeof g_settings.titleFolder, "C:\\titles");
    SaveDirectories();
    EXPECT_EQ(get("Preferences", "QCGDirectory"), "C:\\titles");
    // The animation folder was never set, so the default from LoadDirectories is what gets saved.
    // The key must be spelled exactly as it is here.
    EXPECT_EQ(get("Preferences", "AnimationDirrectory"), folder);
}

// Writes below HKEY_LOCAL_MACHINE, so the test needs an account that may do so; otherwise the
// first assertion ends it.
TEST_F(Shell, BoardAspectReadsOnlyAFourByteValue) {
    const char* keyName = "SOFTWARE\\REELB2\\BACKPLANE0\\SETTINGS";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // taken is the expected return value. aspect is the variable afterwards, still 5 where the
    // value is refused.
    struct Case { DWORD type; std::vector<uint8_t> bytes; bool taken; int32_t aspect; };
    const Case cases[] = {
        {REG_DWORD, {0x09, 0x00, 0x10, 0x00}, true, 1},
        {REG_DWORD, {0x03, 0x00, 0x04, 0x00}, true, 0},
        {REG_DWORD, {0x01, 0x00, 0x00, 0x00}, false, 5},
        {REG_BINARY, std::vector<uint8_t>(16, 0x09), false, 5},  // never read into the 32-bit variable
    };
    for (const Case& c : cases) {
        RegSetValueExA(key, "AspectRatio", 0, c.type, c.bytes.data(), DWORD(c.bytes.size()));
        // 5 is a result no accepted row gives, so a variable left alone can be told from one that
        // was written.
        int32_t aspect = 5;
        EXPECT_EQ(ReadBoardAspect(&aspect), c.taken) << c.bytes.size();
        EXPECT_EQ(aspect, c.aspect) << c.bytes.size();
    }
    RegCloseKey(key);
    // Deletes the whole REELB2 branch and not only the key made above, so that the last check
    // meets a missing key.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\REELB2");
    int32_t aspect = 5;
    EXPECT_FALSE(ReadBoardAspect(&aspect));
}

TEST_F(Shell, TransparentPatternLoadsOnlyItsTiles) {
    // Drops the top byte and compares just the colour. 0xDEAD stands for no backdrop, because 0
    // would look like a black pixel.
    auto firstPixel = []() -> uint32_t {
        const WrenImage* b = WrenBackdrop(0);
        return b ? b->pixels[0] & 0xFFFFFFu : 0xDEADu;
    };
    set("Preferences", "BackgroundPattern", "12");  // tile 963: black
    // The bitmap number is 951 plus the setting: 0 is tile 951 and 12 is tile 963, the last one.
    LoadBackgroundPattern(0);
    ASSERT_NE(WrenBackdrop(0), nullptr);
    EXPECT_EQ(WrenBackdrop(0)->width, 16);
    EXPECT_EQ(firstPixel(), 0u);

    // -351 would be bitmap 600 as a 16-bit id; 13 is past the tiles: the tile stays.
    for (const char* n : {"-351", "13", "-1"}) {
        set("Preferences", "BackgroundPattern", n);
        // -1 would be 950, just below the first tile. The refused numbers leave the black tile of
        // setting 12 in place, so the first pixel stays 0.
        LoadBackgroundPattern(0);
        EXPECT_EQ(firstPixel(), 0u) << n;
    }

    // Host type 1 while the host's background shows: the setting changes, not the tile.
    set("Preferences", "BackgroundPattern", "0");  // tile 951: dark grey corner
    theAppState.m_nHostType = 1;
    g_bNoHostBackground = 0;
    LoadBackgroundPattern(1);
    EXPECT_EQ(firstPixel(), 0u);
    g_bNoHostBackground = 1;
    // Nothing but the flag changed since the last call: with the host's background off, the
    // setting already in the file now loads its tile.
    LoadBackgroundPattern(1);
    EXPECT_EQ(firstPixel(), 0x606060u);
    // Host type 0 at once.
    set("Preferences", "BackgroundPattern", "12");
    theAppState.m_nHostType = 0;
    g_bNoHostBackground = 0;
    // The flag is 0 again, but with host type 0 it does not hold the tile back.
    LoadBackgroundPattern(1);
    EXPECT_EQ(firstPixel(), 0u);
}

TEST_F(Shell, ProgressWindowStaysOpenAndFindsItsTemplate) {
    // GetModuleHandleA finds only a module that is already loaded, so classlib.dll must be in the
    // process by now.
    HMODULE other = GetModuleHandleA("classlib.dll");
    ASSERT_NE(other, nullptr);
    // Points MFC's resource lookup at a module other than the program. The constructor must still
    // find its template, and it leaves the lookup at the program's module instead of putting this
    // one back.
    AfxSetResourceHandle(other);
    // The constructor creates the window itself; there is no separate Create call.
    CProgressDlg* dlg = new CProgressDlg("PACIFY", nullptr);
    ASSERT_NE(dlg->GetSafeHwnd(), nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleA(nullptr));
    HWND w = dlg->GetSafeHwnd();
    char title[128] = {};
    GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ(title, GetProductString());

    SendMessageA(w, WM_COMMAND, IDCANCEL, 0);
    // Escape is posted to the Cancel button so that it passes through IsDialogMessageA in the loop
    // below, which turns it into a cancel command as in a real dialog.
    PostMessageA(GetDlgItem(w, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(w, &m)) DispatchMessageA(&m);
    EXPECT_TRUE(IsWindow(w));

    auto bar = [&] {
        char t[16] = {};
        GetWindowTextA(GetDlgItem(w, 179), t, sizeof t);
        return std::string(t);
    };
    char cls[32] = {};
    GetClassNameA(GetDlgItem(w, 179), cls, sizeof cls);
    EXPECT_STREQ(cls, "CCBtn");
    // The gauge: the bar's second colour property in all three states (0x7F).
    auto gauge = [&] {
        uintptr_t v = 0;
        SendMessageA(GetDlgItem(w, 179), 0x410, 0x7F, reinterpret_cast<LPARAM>(&v));
        return uint32_t(v);
    };
    struct Case { int32_t position, total; const char* text; uint32_t value; };
    // The fill is worked out from the whole percentage: 1 of 3 is 33, and 33 * 127 / 100 is 41,
    // where 127 / 3 would give 42. The top byte of the value is 0x80 plus the fill, so 41 gives
    // 0xA9. For 3 of 0 the text says 300% while the fill stops at 127.
    const Case cases[] = {
        {1, 3, "33%", 0xA9808080u},   // fill 41
        {1, 4, "25%", 0x9F808080u},   // fill 31
        {4, 4, "100%", 0xFF808080u},  // fill 127
        {3, 0, "300%", 0xFF808080u},  // a total of 0 counts as 1; the fill stays in its bits
        {0, 5, "0%", 0x80808080u},
    };
    for (const Case& c : cases) {
        dlg->SetProgress(c.position, c.total);
        EXPECT_EQ(bar(), c.text) << c.position << "/" << c.total;
        EXPECT_EQ(gauge(), c.value) << c.position << "/" << c.total;
    }
    // SetRange also starts the count again from 0, so the first Step is 1 of 2.
    dlg->SetRange(2);
    dlg->Step();
    EXPECT_EQ(bar(), "50%");
    dlg->Step();
    dlg->Step();  // past the total: not shown
    EXPECT_EQ(bar(), "100%");
    EXPECT_EQ(gauge(), 0xFF808080u);
    // The position counts on past the total; only the display stops.
    EXPECT_EQ(dlg->m_nPosition, 3);
    dlg->SetProgress(5, 0);
    dlg->SetRange(0);
    dlg->Step();  // a total of 0: the position moves, nothing is shown
    EXPECT_EQ(dlg->m_nPosition, 1);
    // Left over from SetProgress(5, 0): the step changed the position but not the text.
    EXPECT_EQ(bar(), "500%");
    // Deleting the object takes the window with it.
    delete dlg;
    EXPECT_FALSE(IsWindow(w));
}

// The data-bound dialog of the toolkit (the settings dialog shows its pages with it).
extern "C" intptr_t TundraBoundDialog(void* instance, const char* templateName, void* parent, void* procedure,
                                      intptr_t parameter, int32_t modeless, int32_t);

// Each gamma value has a positioner (950, 960, 970) and an edit field one id higher. The page
// fills them from the key, keeps each pair in step and writes all three back on OK.
TEST_F(Shell, GeneralPageGammaPositionersReadAndWriteTheirKey) {
    UseControlLibraries();
    set("Preferences", "WindowsGamma", "1.5,0.8,2.25");
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, "STATIC", "host", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr));
    // The 1 asks for a modeless page: the call returns the window at once, and the test can drive
    // it with messages.
    HWND page = reinterpret_cast<HWND>(TundraBoundDialog(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(8001),
                                                         host.GetSafeHwnd(), nullptr, 0, 1, 0));
    ASSERT_NE(page, nullptr);
    auto value = [&](int id) {
        // Message 0x520 writes a double through the pointer in lParam. A control that did not
        // answer would leave the -1.
        double d = -1;
        SendDlgItemMessageA(page, id, 0x520, 0x900, LPARAM(&d));
        return d;
    };
    auto edit = [&](int id) {
        char t[32] = {};
        GetDlgItemTextA(page, id, t, sizeof t);
        return std::string(t);
    };
    char cls[32] = {};
    GetClassNameA(GetDlgItem(page, 950), cls, sizeof cls);
    EXPECT_STREQ(cls, "ctlplacer");
    EXPECT_DOUBLE_EQ(value(950), 1.5);
    EXPECT_DOUBLE_EQ(value(960), 0.8);
    EXPECT_DOUBLE_EQ(value(970), 2.25);
    // The edit fields show two decimals, while the file keeps the short form: "1.50" on the page,
    // "1.5" in the key.
    EXPECT_EQ(edit(951), "1.50");
    EXPECT_EQ(edit(971), "2.25");
    double g = 1.25;
    // Message 0x521 is the counterpart that sets the value; the edit field beside it must follow
    // without any typing.
    SendDlgItemMessageA(page, 960, 0x521, 0x900, LPARAM(&g));
    EXPECT_EQ(edit(961), "1.25");
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // Only the middle value was changed; the other two are written back as they were read.
    EXPECT_EQ(get("Preferences", "WindowsGamma"), "1.5,1.25,2.25");
    DestroyWindow(page);
    host.DestroyWindow();
}

TEST_F(Shell, CentringAndTheEmptyJob) {
    int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    // Wider than the screen on purpose, so that centring asks for a negative left edge. The result
    // is -8 and not the exact -11; the size is kept and the vertical position is exact, 490 on a
    // screen 1080 high.
    HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, W + 22, 100, nullptr, nullptr, nullptr, nullptr);
    CenterWindowOnScreen(w);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, -8);  // (W - w) / 2 = -11
    EXPECT_EQ(r.right - r.left, W + 22);
    EXPECT_EQ(r.top, (H - 100) / 2);
    DestroyWindow(w);

    // System cursors are shared, so loading one twice gives the same handle and the handles can be
    // compared. The cross is a cursor the program would not leave behind when it deletes events.
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    SetCursor(cross);
    theAppState.DeleteAllEvents();
    EXPECT_EQ(GetCursor(), cross);  // an empty job leaves the cursor alone

    FakeJobHost host;
    theAppState.LoadCursors(GetModuleHandleA(nullptr));
    EXPECT_NE(theAppState.m_hCursor400, nullptr);
    EXPECT_NE(theAppState.m_hCursor404, nullptr);
    // Three events linked by m_next. The list hands them over to DeleteAllEvents, so the test does
    // not free them.
    CJobEvent* first = new CJobEvent(1, 0);
    first->m_next = new CJobEvent(2, 0);
    first->m_next->m_next = new CJobEvent(3, 0);
    theAppState.m_pFirstEvent = first;
    theAppState.DeleteAllEvents();
    EXPECT_EQ(theAppState.m_pFirstEvent, nullptr);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

namespace {
// Written only by the window procedure, which runs on the thread that created the window whichever
// thread sends.
bool g_ownSend = false;
LRESULT CALLBACK recordSend(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Has to be asked while the message is being handled, as the answer is about the send in
    // progress.
    if (msg == WM_USER + 7) g_ownSend = IsOwnThreadSend();
    return DefWindowProcA(w, msg, wp, lp);
}
}  // namespace

TEST_F(Shell, RegisteredMessagesAndTheAddressRule) {
    const std::pair<UINT, const char*> names[] = {
        {g_uTamselLoadNotify, "TAMSEL_LOAD_NOTIFY"},     {g_uTamselSaveNotify, "TAMSEL_SAVE_NOTIFY"},
        {g_uEditorNotify, "EDITOR_NOTIFY"},              {g_uHaldenNotify, "HALDEN_NOTIFY"},
        {g_uWqtNotify, "WQT_NOTIFY"},                    {g_uScrapbookNotify, "SCRAPBOOK_NOTIFY"},
        {g_uJobstripNotify, "JOBSTRIP_NOTIFY"},          {g_uProgramStripNotify, "PROGRAM_STRIP_NOTIFY"},
        {g_uShotboxStripNotify, "SHOTBOX_STRIP_NOTIFY"},
    };
    for (auto& [value, name] : names) {
        EXPECT_NE(value, 0u) << name;
        // Windows gives the same number for the same name, so registering again returns the value
        // the program got at start.
        EXPECT_EQ(value, RegisterWindowMessageA(name)) << name;
    }
    EXPECT_EQ(HostMessageFor(1), g_uHaldenNotify);
    EXPECT_EQ(HostMessageFor(9), g_uEditorNotify);

    WNDCLASSA wc{};
    wc.lpfnWndProc = recordSend;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ShellSendProbe";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "ShellSendProbe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A send within one thread calls the procedure directly, so the result is there when the call
    // returns.
    SendMessageA(w, WM_USER + 7, 0, 0);
    EXPECT_TRUE(g_ownSend);
    // This send blocks its thread until the test's thread handles the message. Joining at once
    // would hang both.
    std::thread other([w] { SendMessageA(w, WM_USER + 7, 0, 0); });
    // PeekMessageA also delivers sends waiting from other threads. The flag is still true from the
    // first send, and its change to false ends the loop, after 200 rounds of 5 ms at the latest.
    for (int i = 0; i < 200 && g_ownSend; ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(5);
    }
    other.join();
    EXPECT_FALSE(g_ownSend);  // sent from another thread: no address may be read
    DestroyWindow(w);

    HWND edit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CloseInputMethod(edit);
    EXPECT_FALSE(IsInputMethodOpen(edit));
    DestroyWindow(edit);
}

// The program's job host: the progress window and boxes it shows, and what it answers
// from the program-wide state.
TEST_F(Shell, ProgramJobHostOpensStepsAndClosesTheProgressWindow) {
    // The host is one object for the whole process, so whatever a test sets in it must be undone
    // before the end.
    ProgramJobHost& h = TheProgramJobHost();
    // Reads through the global dialog pointer, so call it only while a progress window is open.
    auto text = [](int id) {
        char t[64] = {};
        GetDlgItemTextA(g_pProgressDlg->GetSafeHwnd(), id, t, sizeof t);
        return std::string(t);
    };
    h.ProgressOpen(4, "Reading Job");
    ASSERT_NE(g_pProgressDlg, nullptr);
    HWND w = g_pProgressDlg->GetSafeHwnd();
    ASSERT_TRUE(IsWindow(w));
    EXPECT_EQ(text(212), "Reading Job");
    EXPECT_EQ(text(179), "25%");  // opened at 1 of the total
    h.ProgressStep();
    EXPECT_EQ(text(179), "50%");
    h.ProgressOpen(2, "Saving Job");  // a second open keeps the window
    EXPECT_EQ(g_pProgressDlg->GetSafeHwnd(), w);
    EXPECT_EQ(text(212), "Saving Job");
    // The second open starts again at 1, now of 2. The step made before it does not count.
    EXPECT_EQ(text(179), "50%");
    h.ProgressClose();
    EXPECT_EQ(g_pProgressDlg, nullptr);
    EXPECT_FALSE(IsWindow(w));
    h.ProgressClose();  // closed already: nothing
    h.ProgressStep();

    // A window an operation opened itself is that operation's to close.
    g_pProgressDlg = new CProgressDlg("PACIFY", nullptr);
    w = g_pProgressDlg->GetSafeHwnd();
    // The host uses the window it finds, but as it did not create it, its close leaves both window
    // and pointer alone.
    h.ProgressOpen(3, "Export");
    EXPECT_EQ(g_pProgressDlg->GetSafeHwnd(), w);
    h.ProgressClose();
    ASSERT_NE(g_pProgressDlg, nullptr);
    EXPECT_TRUE(IsWindow(w));
    delete g_pProgressDlg;
    // Cleared by hand after the delete; otherwise the next ProgressOpen would take the dead
    // pointer for an open window.
    g_pProgressDlg = nullptr;
}

TEST_F(Shell, ProgramJobHostAnswersFromTheProgram) {
    ProgramJobHost& h = TheProgramJobHost();
    h.ShowMessage("Cannot read the job");
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[128] = {}, body[128] = {};
    TundraMessageLog(0, title, sizeof title, body, sizeof body);
    EXPECT_STREQ(title, GetProductString());
    EXPECT_STREQ(body, "Cannot read the job");

    struct Name { const char* name; bool animation; };
    // ".avi" counts anywhere in the name and in either case, so "open.avi.bak" is accepted. Empty
    // and null names are not animations.
    for (const Name& n : {Name{"C:\\CLIPS\\OPEN.AVI", true}, Name{"open.avi.bak", true}, Name{"open", false},
                          Name{"", false}, Name{nullptr, false}})
        EXPECT_EQ(h.IsAnimationFileName(n.name), n.animation) << (n.name ? n.name : "null");

    struct Channels { int32_t state, answer; };
    // The stored number is held between 1 and 3: 0 answers 1, and 7 answers 3.
    for (const Channels& c : {Channels{0, 1}, Channels{2, 2}, Channels{3, 3}, Channels{7, 3}}) {
        theAppState.m_nOutputChannels = c.state;
        EXPECT_EQ(h.OutputChannelCount(), c.answer) << c.state;
    }
    // Put back by hand, since SetUp does not reset this field.
    theAppState.m_nOutputChannels = 1;

    JobBlock b = h.BlockAlloc(24);
    ASSERT_NE(b, nullptr);
    // At least 24: the block may be larger than asked for.
    EXPECT_GE(h.BlockSize(b), 24u);
    auto* p = static_cast<const uint8_t*>(h.BlockLock(b));
    ASSERT_NE(p, nullptr);
    // A new block is filled with zeros. It must be locked to be read, and unlocked before it is
    // freed.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(p[i], 0) << i;
    h.BlockUnlock(b);
    h.BlockFree(b);
    EXPECT_EQ(h.BlockAlloc(0), nullptr);

    // The page engine's commands go through the frame's entry once it is there.
    EXPECT_EQ(h.SendPageEngineCommand(997, 0), 0);
    // Static so that the lambda below can reach it without a capture. It is cleared because a
    // static would keep its entries if the test ran again in the same process.
    static std::vector<std::pair<int, intptr_t>> sent;
    sent.clear();
    h.frame.engineCommand = [](int id, intptr_t a) -> intptr_t {
        sent.emplace_back(id, a);
        return 5;
    };
    EXPECT_EQ(h.SendPageEngineCommand(999, 1), 5);
    // Taken out again because the host outlives this test. The command sent before the entry was
    // set is not in the list, hence the count of 1.
    h.frame.engineCommand = nullptr;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::pair<int, intptr_t>(999, 1)));
    // Without a frame the job has no strip and numbers from 1.
    EXPECT_EQ(h.Strip(), nullptr);
    EXPECT_EQ(h.NextImageNumber(), 1);
}

TEST_F(Shell, FramePlacementsAreWrittenByTheirRules) {
    const RECT moved{10, -5, 410, 295};
    // The handle is not a real window; the numbers come from the rectangle. The height is 295 -
    // (-5) = 300, measured from the true top and not from the 0 that is written for y.
    SaveFramePlacement("RollView", reinterpret_cast<HWND>(1), &moved);
    EXPECT_EQ(get("Preferences", "RollViewx"), "10");
    EXPECT_EQ(get("Preferences", "RollViewy"), "0");  // negative as 0
    EXPECT_EQ(get("Preferences", "RollViewdx"), "400");
    EXPECT_EQ(get("Preferences", "RollViewdy"), "300");
    const RECT flat{5, 5, 5, 100};  // a frame's empty size writes nothing
    // The width is 5 - 5 = 0, so the values of the first save remain.
    SaveFramePlacement("RollView", reinterpret_cast<HWND>(1), &flat);
    EXPECT_EQ(get("Preferences", "RollViewx"), "10");
    RECT back = LoadFramePlacement("RollView");
    EXPECT_EQ(back.left, 10);
    // The right edge is rebuilt from position and size: 10 + 400.
    EXPECT_EQ(back.right, 410);

    // Without a placement: the maximised state, and "LayoutView"'s with it.
    theAppState.m_nChildShowCommand = 0;
    // Without a rectangle only the maximised state is at stake, and a show command of 0 writes
    // none.
    SaveFramePlacement("StoreView", nullptr, nullptr);
    EXPECT_EQ(get("Preferences", "StoreViewmaximized"), "<none>");
    theAppState.m_nChildShowCommand = SC_MAXIMIZE;
    SaveFramePlacement("StoreView", nullptr, nullptr);
    // 61488 is SC_MAXIMIZE, 0xF030, written in decimal.
    EXPECT_EQ(get("Preferences", "StoreViewmaximized"), "61488");
    EXPECT_EQ(get("Preferences", "LayoutViewmaximized"), "61488");
    theAppState.m_nChildShowCommand = SC_RESTORE;
}

// Compares each current value with its Prev or Last key. A difference in the resolution or the
// aspect sets the placements of LayoutView and FrameView to 0; RollView keeps its own.
TEST_F(Shell, ResolutionOrAspectChangesResetTheEngineViewsPlacements) {
    struct Case { const char* horz; const char* prevHorz; const char* aspect; const char* lastAspect; bool reset; };
    const Case cases[] = {
        {"720", "720", "4:3", "4:3", false},
        {"720", "640", "4:3", "4:3", true},
        {"720", "720", "16:9", "4:3", true},
    };
    for (const Case& c : cases) {
        for (const char* view : {"LayoutView", "FrameView", "RollView"}) {
            set("Preferences", (std::string(view) + "x").c_str(), "100");
            set("Preferences", (std::string(view) + "dx").c_str(), "300");
        }
        set("Configuration", "HorzResolution", c.horz);
        set("Configuration", "PrevHorzResolution", c.prevHorz);
        set("Configuration", "VertResolution", "486");
        set("Configuration", "PrevVertResolution", "486");
        set("Configuration", "Aspect", c.aspect);
        set("Configuration", "LastAspect", c.lastAspect);
        g_settings = ProgramSettings{};
        LoadPreferences(0);
        const char* want = c.reset ? "0" : "100";
        EXPECT_EQ(get("Preferences", "LayoutViewx"), want) << c.prevHorz << " " << c.aspect;
        EXPECT_EQ(get("Preferences", "FrameViewdx"), c.reset ? "0" : "300") << c.prevHorz << " " << c.aspect;
        EXPECT_EQ(get("Preferences", "RollViewx"), "100") << c.prevHorz << " " << c.aspect;  // not the engine's
    }
}

namespace {

// What the engine's host window and its parent see while the settings are reloaded.
struct HostSeen {
    std::vector<bool> exitSizeMoveWhileParentZoomed;  // one entry per WM_EXITSIZEMOVE
    bool parentMaximised = false;                     // a WM_SIZE with SIZE_MAXIMIZED
    HWND host = nullptr;
};
// Global because window procedures get no other way to reach the test's data.
HostSeen g_hostSeen;

LRESULT CALLBACK hostParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_SIZE && wp == SIZE_MAXIMIZED) g_hostSeen.parentMaximised = true;
    return ::DefWindowProcA(w, m, wp, lp);
}
LRESULT CALLBACK hostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Records the parent's state at the moment of the message; by the end of the load it would no
    // longer show.
    if (m == WM_EXITSIZEMOVE) g_hostSeen.exitSizeMoveWhileParentZoomed.push_back(::IsZoomed(::GetParent(w)) != 0);
    return ::DefWindowProcA(w, m, wp, lp);
}

}  // namespace

// Each row loads a changed resolution and aspect and checks two things: how the host window is
// laid out again, and whether the new values are stored as the previous ones. They are stored only
// if an engine window exists.
TEST_F(Shell, ReloadedSettingsLayTheEnginesHostWindowOutAgainAndKeepTheNewResolution) {
    WNDCLASSA parentClass{0, hostParentProc, 0, 0, ::GetModuleHandleA(nullptr), nullptr, nullptr, nullptr, nullptr,
                          "HostParentTest"};
    WNDCLASSA hostClass{0, hostProc, 0, 0, ::GetModuleHandleA(nullptr), nullptr, nullptr, nullptr, nullptr,
                        "HostWindowTest"};
    ::RegisterClassA(&parentClass);
    ::RegisterClassA(&hostClass);
    struct Case { bool engineUp; int childShow; size_t exits; bool parentMaximised; bool moved; bool saved; };
    const Case cases[] = {
        {false, int(SC_RESTORE), 0, false, false, false},  // no engine window: nothing laid out, nothing kept
        {true, int(SC_RESTORE), 2, true, false, true},     // parent maximised and restored between two exits
        {true, int(SC_MAXIMIZE), 0, false, true, true},    // the host moved by its own border, parent repainted
    };
    for (const Case& c : cases) {
        HWND parent = ::CreateWindowExA(0, "HostParentTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                        ::GetModuleHandleA(nullptr), nullptr);
        HWND host = ::CreateWindowExA(0, "HostWindowTest", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 100, 80,
                                      parent, nullptr, ::GetModuleHandleA(nullptr), nullptr);
        ::ShowWindow(parent, SW_SHOWNORMAL);
        ::ValidateRect(parent, nullptr);
        // Reset after the windows are created and shown, so that only messages from the load
        // count. The parent was validated for the same reason: the update check below must see
        // only what the load invalidated.
        g_hostSeen = HostSeen{};
        g_hostSeen.host = c.engineUp ? host : nullptr;
        theAppState.m_nChildShowCommand = c.childShow;
        // Stands in for the engine's own answer. It captures nothing and reads the global, which
        // is null in the first row.
        g_pfnPageEngineHostWindow = [] { return g_hostSeen.host; };
        set("Configuration", "HorzResolution", "720");
        set("Configuration", "PrevHorzResolution", "640");
        set("Configuration", "Aspect", "16:9");
        set("Configuration", "LastAspect", "4:3");
        g_settings = ProgramSettings{};
        LoadPreferences(0);
        // Taken out before the parent is destroyed, so that no later load is handed a dead window.
        g_pfnPageEngineHostWindow = nullptr;

        EXPECT_EQ(g_hostSeen.exitSizeMoveWhileParentZoomed.size(), c.exits) << c.engineUp << c.childShow;
        // Both exit messages must reach the host while the parent has its normal size, before it
        // is maximised and after it is restored.
        for (bool zoomed : g_hostSeen.exitSizeMoveWhileParentZoomed) EXPECT_FALSE(zoomed) << c.childShow;
        EXPECT_EQ(g_hostSeen.parentMaximised, c.parentMaximised) << c.engineUp << c.childShow;
        EXPECT_FALSE(::IsZoomed(parent)) << c.childShow;
        RECT r{};
        ::GetWindowRect(host, &r);
        POINT at{r.left, r.top};
        ::ScreenToClient(parent, &at);
        const int border = ::GetSystemMetrics(SM_CXBORDER);
        // In the maximised case the host sits at minus its border width, which puts the border
        // just outside the parent's client area: -1 with a border of one pixel. In the other rows
        // it stays at 10, where it was created.
        EXPECT_EQ(at.x, c.moved ? -border : 10) << c.childShow;
        EXPECT_EQ(::GetUpdateRect(parent, nullptr, FALSE) != 0, c.moved) << c.childShow;
        // With no engine window the 640 stays in memory and in the file, so the difference from
        // 720 is still there for a later load.
        EXPECT_EQ(g_settings.prevHorzResolution, c.saved ? 720 : 640) << c.engineUp;
        EXPECT_EQ(get("Configuration", "PrevHorzResolution"), c.saved ? "720" : "640") << c.engineUp;
        EXPECT_EQ(get("Configuration", "LastAspect"), c.saved ? "16:9" : "4:3") << c.engineUp;
        ::DestroyWindow(parent);
    }
    theAppState.m_nChildShowCommand = int(SC_RESTORE);
}
