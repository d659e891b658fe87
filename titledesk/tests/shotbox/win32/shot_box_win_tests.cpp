// The shot box in a test frame under Wine: presets, play-list and store lookups,
// channels, the pad and the store's drop notices.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "bars/win32/program_channel_bar.h"
#include "button_control_setup.h"
#include "datakeep.h"
#include "fake_job_host.h"
#include "neutral_job_list_links.h"
#include "hostkit.h"
#include "job/job_action.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/job_list_links.h"
#include "online/frame_run_links.h"
#include "shotbox/win32/shot_box_bar.h"
#include "store.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "../../../../outside/store/tests/win32/store_win_util.h"

namespace {

// Runs the shot box bar in a real frame beside a real job list, with a host and links that record
// engine commands, job runs and setups. Tests write the number field, send the bar commands or
// keys, and then look at the field, the current take line and the records; where a click posts a
// further Take, the queue must be pumped first. A derived fixture adds a store with two images.
// Process-wide settings made in SetUp are withdrawn in TearDown.
class Environment : public ::testing::Environment {
public:
    void SetUp() override { SetUpButtonControlTests(); }
};
// Registered during static initialization, before the tests are run; googletest owns and deletes
// the object.
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new Environment);

void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

class ShotHost : public FakeJobHost {
public:
    JobListStrip* realStrip = nullptr;
    std::vector<std::pair<int, intptr_t>> commands;
    // Without a real strip, before SetUp sets it and after TearDown clears it, the fake's own
    // strip answers.
    JobListStrip* Strip() override { return realStrip ? realStrip : FakeJobHost::Strip(); }
    intptr_t SendPageEngineCommand(int id, intptr_t argument) override
    {
        commands.emplace_back(id, argument);
        return 0;
    }
    // The background clip names of pages, as the page engine would answer them.
    std::map<const void*, std::string> clips;
    // Looks the page up by its address alone and never reads it. An unlisted page gives null, and
    // the returned text lives as long as its map entry.
    const char* PageBackgroundClipName(const void* page) override
    {
        auto it = clips.find(page);
        return it == clips.end() ? nullptr : it->second.c_str();
    }
};

struct ShotLinks : NeutralJobListLinks {
    struct Call { CJobAction* line; int mode; };
    std::vector<Call> runs, setups;
    // Nothing is run here; the tests compare the line pointer and the mode that were passed.
    void RunJob(CJobAction* line, int mode) override { runs.push_back({line, mode}); }
    void Setup(CJobAction* line, int mode) override { setups.push_back({line, mode}); }
    bool storeView = false;
    bool StoreViewExists() override { return storeView; }
};

struct ShotBox : ::testing::Test {
    ShotHost h;
    ShotLinks links;
    td_test::TempDir dir;
    CFrameWnd* frame = nullptr;
    CJobList* strip = nullptr;
    CShotBoxBar* bar = nullptr;
    void SetUp() override
    {
        // Set before any window or store exists, so whatever reads it from then on gets this
        // test's temporary folder.
        SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        // Answers message boxes with Yes, which storing a preset needs because it asks first.
        TundraScriptMessageBox(IDYES);
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "shot box test", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 700)));
        strip = new CJobList;
        ASSERT_TRUE(strip->Create(frame, kJobListTemplate, WS_CHILD | WS_VISIBLE | CBRS_LEFT, 502));
        strip->SetEngineReady(true);
        h.realStrip = strip;
        JobListInstallLinks(&links);
        // The width follows the system's scroll bar: one of 17 pixels gives 142 + 17 + 2 = 161.
        // The height is 5 * 114 = 570.
        const int w = 142 + GetSystemMetrics(SM_CXVSCROLL) + 2;
        strip->SetWindowPos(nullptr, 0, 0, w, 5 * 114, SWP_NOZORDER | SWP_SHOWWINDOW);
        bar = new CShotBoxBar;
        ASSERT_TRUE(bar->Create(frame, kShotBoxTemplate, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 11078));
        bar->SendMessage(WM_INITDIALOG, 0, 0);
        Pump();
    }
    void TearDown() override
    {
        // The links and the strip are taken back before the windows go, so that nothing running
        // during destruction reaches them.
        JobListInstallLinks(nullptr);
        h.realStrip = nullptr;
        delete bar;
        delete strip;
        frame->DestroyWindow();
        Pump();
        DeleteJobEvents(h);
        TundraScriptMessageBox(0);
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    }
    std::string Field()
    {
        // Takes at most 63 characters and the closing NUL; longer text would be cut.
        char t[64] = {};
        GetDlgItemTextA(bar->m_hWnd, kShotNumberField, t, sizeof t);
        return t;
    }
    void SetField(const char* text) { SetDlgItemTextA(bar->m_hWnd, kShotNumberField, text); }
    // The high word of wParam stays 0, as for a click, and an lParam of 0 is what a menu sends.
    void Command(int id, LPARAM lp = 0) { bar->SendMessage(WM_COMMAND, WPARAM(id), lp); }
    // Sets only the check mark; no WM_COMMAND follows from it, so a test that needs the click
    // handled must send that as well.
    void PlayList(bool on) { CheckDlgButton(bar->m_hWnd, kShotSource, on ? BST_CHECKED : BST_UNCHECKED); }
    // Three expanded events of two layout lines each.
    void MakeJob()
    {
        // Gives six layout lines: 1 and 2 belong to event 1, 3 and 4 to event 2, 5 and 6 to event
        // 3.
        for (int i = 0; i < 3; ++i) {
            CJobEvent* e = AppendPlainEvents(h, 1);
            e->InsertLine(0, 14);
            e->m_expanded = 1;
        }
        strip->SetPosition(1, 0, 1);
    }
};

TEST_F(ShotBox, PresetsAreStoredAndRecalledAndAnUnsetOneTakesNothing)
{
    // An unset preset recalls "0", and the Take it posts looks up nothing.
    h.commands.clear();
    Command(kShotPresetFirst + 1);
    Pump();
    EXPECT_EQ(Field(), "0");
    EXPECT_TRUE(h.commands.empty());
    EXPECT_TRUE(links.runs.empty());
    // Stored through the secondary notice with the store source, after the question.
    SetField("1234");
    // The preset's ID goes into the low word and the notice code 18 into the high word; a plain
    // click has 0 there and would recall the preset instead.
    bar->SendMessage(WM_COMMAND, MAKEWPARAM(kShotPresetFirst + 2, 18), 0);
    EXPECT_EQ(bar->LoadPreset(kShotPresetFirst + 2), 1234);
    // With the play-list source the secondary notice stores nothing.
    PlayList(true);
    SetField("77");
    bar->SendMessage(WM_COMMAND, MAKEWPARAM(kShotPresetFirst + 3, 18), 0);
    // 0 is also what a preset that was never stored gives, so 77 was not written.
    EXPECT_EQ(bar->LoadPreset(kShotPresetFirst + 3), 0);
}

TEST_F(ShotBox, APresetRecordWithoutAnEndIsReadAsAText)
{
    // A 300-byte record without a NUL: "42" then filler.
    std::string bytes = "42" + std::string(298, 'x');
    const int file = DkOpen(nullptr, CShotBoxBar::PresetFilePath().c_str(), 0);
    ASSERT_GE(file, 0);
    // Presets are keyed by their control ID.
    const int32_t key = kShotPresetFirst;
    ASSERT_TRUE(DkWrite(file, &key, nullptr, bytes.data(), int32_t(bytes.size())));
    DkClose(file);
    // Reading stops at the first x, so the filler does not disturb the number, and the missing NUL
    // must not lead past the record.
    EXPECT_EQ(bar->LoadPreset(kShotPresetFirst), 42);
    Command(kShotPresetFirst);
    EXPECT_EQ(Field(), "42");
}

TEST_F(ShotBox, PlayListNumbersSelectLinesAndEnterStillTakesOnAnUnknownOne)
{
    MakeJob();
    PlayList(true);
    // Line 2 of event 2 (play-list number 1001) is selected as it is typed.
    SetField("1001");
    // Command 1 is IDOK, which a dialog sends for Enter.
    Command(1);
    CJobAction* current = CurrentTakePage();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->m_eventId, 2);
    EXPECT_EQ(current->m_lineNumber, 2);
    ASSERT_EQ(links.runs.size(), 1u);
    EXPECT_EQ(links.runs[0].line, current);
    EXPECT_EQ(links.runs[0].mode, 8);
    EXPECT_TRUE(h.messages.empty());
    // An unknown number: the message, and the current line is still taken.
    SetField("5005");
    Command(1);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], "Image Not Found!");
    ASSERT_EQ(links.runs.size(), 2u);
    EXPECT_EQ(links.runs[1].line, current);
    // Preview sets the current line up.
    Command(kShotPreview);
    ASSERT_EQ(links.setups.size(), 1u);
    EXPECT_EQ(links.setups[0].line, current);
    EXPECT_EQ(links.setups[0].mode, 0);
}

TEST_F(ShotBox, ChannelsFromOtherWindowsAreClampedButKeysAreNot)
{
    CProgramChannelBar channels;
    ASSERT_TRUE(channels.Create(frame, CRect(200, 0, 400, 150), 3));
    // With one output channel the highest index is 0, so the menu's index 1 is brought down to 0.
    h.channels = 1;
    Command(kShotChannelFirst + 1, 0);  // P2 from a menu with one output channel
    EXPECT_EQ(channels.Channel(), 0);
    EXPECT_EQ(IsDlgButtonChecked(bar->m_hWnd, kShotChannelFirst), BST_CHECKED);
    // The lParam is that of a real key press: repeat count 1 in the low word and F6's scan code
    // 0x40 above it.
    bar->SendMessage(WM_KEYDOWN, VK_F6, 0x00400001);  // F6: not clamped
    EXPECT_EQ(channels.Channel(), 1);
    // One bit for each channel: index 1 gives 1 << 1 = 2.
    EXPECT_EQ(channels.OutputMask(), 2);
    EXPECT_EQ(IsDlgButtonChecked(bar->m_hWnd, kShotChannelFirst + 1), BST_CHECKED);
}

TEST_F(ShotBox, APadDigitGoesIntoTheFieldAndStaysOnTheClipboard)
{
    SetField("");
    Command(kShotDigitFirst + 7);
    Command(kShotDigitFirst + 3);
    EXPECT_EQ(Field(), "73");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    // Holds the last digit only, not 73, because the second press replaced the text of the first.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "3");
    GlobalUnlock(data);
    CloseClipboard();
    Command(kShotClear);
    EXPECT_EQ(Field(), "");
}

// The store's drop onto a preset: the hit query remembers the preset, the drop asks
// and stores the image's number. From another thread or posted nothing is read.
TEST_F(ShotBox, AStoreImageDroppedOnAPresetBecomesItsNumber)
{
    // Registering the same string gives the same message number everywhere, so the test and the
    // bar agree without a shared constant.
    const UINT message = RegisterWindowMessageA("SHOTBOX_STRIP_NOTIFY");
    RECT r;
    GetWindowRect(GetDlgItem(bar->m_hWnd, kShotPresetFirst + 1), &r);
    StoreRecord image{};
    image.number = 321;
    StripNoticeRecord notice{};
    // Window handles have only 32 significant bits, so the narrowing loses nothing in a 64-bit
    // process either.
    notice.window = uint32_t(reinterpret_cast<uintptr_t>(bar->m_hWnd));
    // Screen coordinates of the preset's centre, since GetWindowRect gives screen positions.
    notice.x = (r.left + r.right) / 2;
    notice.y = (r.top + r.bottom) / 2;
    notice.record = hkHandleRegister(&image, STORE_HANDLE_RECORD, nullptr);
    // The query with code 11 has to come before the drop with code 15, which stores into the
    // preset remembered here.
    EXPECT_EQ(bar->SendMessage(message, 11, reinterpret_cast<LPARAM>(&notice)), 1);
    EXPECT_EQ(bar->SendMessage(message, 15, reinterpret_cast<LPARAM>(&notice)), 0);
    EXPECT_EQ(bar->LoadPreset(kShotPresetFirst + 1), 321);
    // The handle refers to a record on this function's stack, so it is released before that goes
    // away.
    hkHandleRelease(notice.record);

    // An address with no record behind it: reading through it would be expected to crash, so
    // getting through the loop is part of the check.
    const LPARAM bogus = 0x1234560;
    for (WPARAM code : {WPARAM(11), WPARAM(15)}) {
        std::atomic<bool> done{false};
        // Starts at a value the bar does not answer with, so the 0 checked below must have come
        // from the call.
        DWORD_PTR answer = 99;
        HWND target = bar->m_hWnd;
        std::thread other([&] {
            SendMessageTimeoutA(target, message, code, bogus, SMTO_NORMAL, 5000, &answer);
            done = true;
        });
        // A message sent from another thread is handled only while this one retrieves messages.
        // Joining at once would hold the sender until its five-second timeout, so the loop waits
        // up to 20 ms for input and pumps until the sender is done.
        while (!done) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Pump();
        }
        other.join();
        EXPECT_EQ(answer, 0u) << code;
        PostMessageA(bar->m_hWnd, message, code, bogus);
        Pump();
    }
    EXPECT_EQ(bar->LoadPreset(kShotPresetFirst + 1), 321);
}

// Lookups in a store of two images.
struct ShotBoxStore : ShotBox {
    void SetUp() override
    {
        // The base comes first because it sets the work folder and the message box answer;
        // TearDown goes the other way round.
        ShotBox::SetUp();
        ASSERT_EQ(OpenStore(dir.path().string().c_str(), nullptr, 1, 0), 0);
        // The images are numbered from 1 in the order they are added, and the tests name them by
        // these numbers.
        ASSERT_TRUE(store_test::AddBlock("img1.bmp", 4, 4));
        ASSERT_TRUE(store_test::AddBlock("img2.bmp", 4, 4));
    }
    void TearDown() override
    {
        CloseStore();
        ShotBox::TearDown();
    }
    int Takes()
    {
        int n = 0;
        // 892 is the engine command a take from the store sends; each match adds 1.
        for (auto& c : h.commands) n += c.first == 892;
        return n;
    }
    std::string LabelOf(CJobAction* a)
    {
        // A missing line or label gives a question mark, so a comparison fails readably instead of
        // following a null pointer.
        CJobCell* c = a ? a->FindCell(6) : nullptr;
        return c ? static_cast<CLabelCell*>(c)->m_text : "?";
    }
};

TEST_F(ShotBoxStore, StoreNumbersAreTakenAndAnUnknownOneIsReportedOnEnterOnly)
{
    SetField("2");
    Command(kShotTake);
    EXPECT_EQ(Takes(), 1);
    SetField("77");
    Command(kShotTake);
    // The Take button passes over an unknown number in silence; the same number with Enter gives
    // the message.
    EXPECT_TRUE(h.messages.empty());
    Command(1);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], "Image Not Found!");
    EXPECT_EQ(Takes(), 1);
}

TEST_F(ShotBoxStore, APresetClickWithThePlayListSourceStillTakesFromTheStore)
{
    SetField("1");
    bar->StorePreset(kShotPresetFirst);
    MakeJob();
    PlayList(true);
    // Drops what building the job may have sent, so that only the click is counted.
    h.commands.clear();
    Command(kShotPresetFirst);
    Pump();  // the Take the click posted
    EXPECT_EQ(Field(), "1");
    EXPECT_EQ(Takes(), 1);
    EXPECT_TRUE(links.runs.empty());
}

TEST_F(ShotBoxStore, TheFirstLearnedTakeFillsTheCurrentLineAndTheNextAddsOne)
{
    MakeJob();
    const int lines = JobCountLines();
    CheckDlgButton(bar->m_hWnd, kShotLearn, BST_CHECKED);
    // Checking the button does not notify the bar, so the click is sent separately.
    Command(kShotLearn);
    SetField("1");
    Command(kShotTake);
    // The first learned take is written into the current line, so the count stays; the second adds
    // a line after it and moves the selection there.
    EXPECT_EQ(JobCountLines(), lines);
    EXPECT_EQ(LabelOf(CurrentTakePage()), "img1.bmp");
    EXPECT_NE(CurrentTakePage()->m_image, nullptr);
    SetField("2");
    Command(kShotTake);
    EXPECT_EQ(JobCountLines(), lines + 1);
    EXPECT_EQ(LabelOf(CurrentTakePage()), "img2.bmp");
    EXPECT_EQ(LabelOf(JobActionAtLine(1)), "img1.bmp");
    EXPECT_EQ(Takes(), 2);
}

// A learned take adds its line quietly and leaves the event bar's scroll flag clear,
// so that the sequencer pane repaints whole after the selection moved.
TEST_F(ShotBoxStore, ALearnedTakeAddsQuietlyAndClearsTheEventBarsScrollFlag)
{
    struct QuietBar : FakeEventBar {
        std::vector<int32_t> quietAtClear;
        void SetPartialRepaint(bool on) override
        {
            // Notes the quiet flag at the moment of each clearing, as it is back to 0 by the time
            // the take returns.
            if (!on) quietAtClear.push_back(g_bQuietUpdate);
            partial = on;
        }
    } events;
    h.bar = &events;
    MakeJob();
    CheckDlgButton(bar->m_hWnd, kShotLearn, BST_CHECKED);
    Command(kShotLearn);
    for (const char* n : {"1", "2"}) {
        // Set again before each take, so a clear flag afterwards is the work of that take.
        events.partial = true;
        SetField(n);
        Command(kShotTake);
        EXPECT_FALSE(events.partial) << n;
    }
    ASSERT_FALSE(events.quietAtClear.empty());
    EXPECT_EQ(events.quietAtClear.back(), 1);  // still within the quiet update
    EXPECT_EQ(g_bQuietUpdate, 0);
    // The bar is a local object, and TearDown still uses the host after it is gone.
    h.bar = nullptr;
}

// Up and Down move the store browse by one row whichever the source; without a store
// view they do nothing.
TEST_F(ShotBoxStore, UpAndDownMoveTheStoreBrowseByARowWithEitherSource)
{
    for (int i = 3; i <= 40; ++i)
        ASSERT_TRUE(store_test::AddBlock(("img" + std::to_string(i) + ".bmp").c_str(), 4, 4));
    int columns = 0, rows = 0;
    StoreGetParams(&columns, &rows, 0, 0);
    ASSERT_GT(columns, 0);
    // The images must fill more than one page and a further row, or Down would have nowhere to go.
    // With 4 columns and 5 rows, 4 * 6 = 24 is below 40.
    ASSERT_LT(columns * (rows + 1), 40);
    auto first = [] {
        StoreRecord* page = StoreGetArray();
        return page ? page->number : -1;
    };
    struct Case { bool play, view; } cases[] = {{false, true}, {true, true}, {false, false}};
    for (const Case& c : cases) {
        PlayList(c.play);
        links.storeView = c.view;
        const int32_t before = first();
        bar->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
        Pump();
        // One row is as many images as there are columns: with 4 columns the first number goes
        // from 1 to 5, and Up brings it back, so each case starts from the same place.
        EXPECT_EQ(first(), before + (c.view ? columns : 0)) << c.play << c.view;
        bar->SendMessage(WM_KEYDOWN, VK_UP, 0);
        Pump();
        EXPECT_EQ(first(), before) << c.play << c.view;
    }
}

// Find: by store number, the line whose page shows that image is selected; by
// play-list number, the current line's image is looked for. Unknown numbers are
// reported (the store's not for an automation-style lParam 1).
TEST_F(ShotBoxStore, FindSelectsTheLineOfTheImageAndReportsUnknownNumbers)
{
    MakeJob();
    // Line 2 shows img2.bmp, line 4 img1.bmp.
    const struct { int line; const char* clip; } pages[] = {{2, "img2.bmp"}, {4, "IMG1.BMP"}};
    for (const auto& p : pages) {
        CJobAction* a = JobActionAtLine(p.line);
        a->FreeMainBlock();
        // A block of its own gives the line a page address that can serve as a key in the host's
        // clip map; the contents do not matter to the fake.
        a->m_mainBlock = JobHeapAlloc(16);
        h.clips[a->PageForEngine()] = p.clip;
    }
    struct Case {
        const char* what;
        bool play;
        const char* number;
        LPARAM lParam;
        int32_t selected;     // the current take line afterwards
        const char* message;  // null: none
    } cases[] = {
        {"store image 2", false, "2", 0, 2, nullptr},
        {"store image 1, another case", false, "1", 0, 4, nullptr},
        {"store, unknown", false, "77", 0, 1, "Image Not Found in Store!"},
        {"store, unknown, quiet", false, "77", 1, 1, nullptr},
        {"play list, unknown", true, "5000", 0, 1, "Image Not Found in Play List!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        strip->SetPosition(1, 0, 1);
        // Puts the selection back, so a case that finds nothing cannot pass or fail on the line
        // left by the one before.
        JobSelectAction(JobActionAtLine(1)->m_eventId, JobActionAtLine(1)->m_lineNumber);
        h.messages.clear();
        PlayList(c.play);
        SetField(c.number);
        Command(kShotFind, c.lParam);
        EXPECT_EQ(JobLineOfAction(CurrentTakePage()), c.selected);
        if (c.message) {
            ASSERT_EQ(h.messages.size(), 1u);
            EXPECT_EQ(h.messages[0], c.message);
        } else {
            EXPECT_TRUE(h.messages.empty());
        }
    }
}
}  // namespace
