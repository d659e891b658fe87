// The page engine's connections inside titledesk.exe, driven as an operator
// drives them: the engine's commands sent to the program's frame, the dialogs
// they open answered from this process, and the pages the job file keeps.
#include <gtest/gtest.h>

#include <windows.h>
#include <dlgs.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hwb32.h"
#include "probe_runner.h"
#include "program_driver.h"
#include "program_operator.h"
#include "program_pages.h"
#include "../../../../pagecore/tests/win32/engine/stl_fixture.h"

namespace {

using namespace program_driver;

// The spelling question of the program's thread, when one is shown.
struct Question {
    DWORD thread = 0;
    HWND dialog = nullptr;
};
BOOL CALLBACK findQuestion(HWND w, LPARAM lp) {
    auto* q = reinterpret_cast<Question*>(lp);
    constexpr int kWord = 1002, kStop = 1014;
    if (IsWindowVisible(w) && GetDlgItem(w, kWord) && GetDlgItem(w, kStop)) {
        q->dialog = w;
        return FALSE;
    }
    return TRUE;
}

TEST(ProgramEngine, SpellCheckJobAsksAboutTheMisspeltWordOfEveryPage) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}};
    run.put("words.txt", "the\ncat\ndog\n");
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n[Spelling]\nWordLists=" +
                              run.dir.file("words.txt") + "\n");
    ASSERT_TRUE(run.start());
    HWND frame = waitForFrame(run, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";
    ASSERT_TRUE(wakeWindows(frame, 60000)) << "the page engine did not start";
    // A job of two lines: "the caat" and "teh dog".
    ASSERT_TRUE(command(frame, 100));  // New
    ASSERT_TRUE(type(frame, "the caat"));
    ASSERT_TRUE(command(frame, 875));
    ASSERT_TRUE(command(frame, 1218));  // Log Event
    ASSERT_TRUE(type(frame, "teh dog"));
    ASSERT_TRUE(command(frame, 875));

    // Spell Check Job: each question is read and ignored until none comes for a while.
    PostMessageA(frame, WM_COMMAND, 373, 0);
    std::vector<std::string> asked;
    Question q{GetWindowThreadProcessId(frame, nullptr)};
    for (DWORD quiet = 0; quiet < 8000 && asked.size() < 6;) {
        q.dialog = nullptr;
        EnumThreadWindows(q.thread, findQuestion, reinterpret_cast<LPARAM>(&q));
        if (!q.dialog) {
            Sleep(100);
            quiet += 100;
            continue;
        }
        quiet = 0;
        char word[64] = {};
        GetDlgItemTextA(q.dialog, 1002, word, sizeof word);
        asked.push_back(word);
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(q.dialog, WM_COMMAND, MAKEWPARAM(1011, BN_CLICKED), 0, SMTO_NORMAL, 30000, &answer);  // Ignore
        Sleep(200);
    }
    ASSERT_TRUE(command(frame, 0));  // the program answers again: the check has ended
    PostMessageA(frame, WM_COMMAND, 57665, 0);  // Exit
    run.wait(60000);
    EXPECT_EQ(asked, (std::vector<std::string>{"caat", "teh"}));
}

// The line pages of a saved job: for each page (events 1 to 19, lines 2 to 19) the
// first of the texts it holds, or "?" when it holds none.
std::vector<std::string> savedPages(const std::string& path, const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    if (!std::filesystem::exists(path)) return {"(no job file)"};
    for (const auto& [key, page] : program_pages::linePages(path)) {
        std::string found = "?";
        for (const std::string& t : texts)
            if (program_pages::holdsText(page, t)) {
                found = t;
                break;
            }
        out.push_back(found);
    }
    return out;
}

TEST(ProgramEngine, AnEbuSubtitleImportFillsOnePagePerSubtitle) {
    ProgramOperator op;
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    const std::string stl = op.file("news.stl"), job = op.file("subs.vlm");
    op.run.put("news.stl", stl_fixture::ebuFile(3));
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));  // New
    op.choose(stl);
    ASSERT_TRUE(op.command(119));  // Import EBU subtitles: the walk types one page per subtitle
    op.choose(job);
    ASSERT_TRUE(op.command(32773));  // Save As
    EXPECT_TRUE(op.exit());
    EXPECT_EQ(savedPages(job, {"Line 0", "Line 1", "Line 2"}),
              (std::vector<std::string>{"Line 0", "Line 1", "Line 2"}));
}

// A file dialog of the program's thread (bounded wait): its name field gets the path
// and, when given, the placement radio is clicked first; then OK.
BOOL CALLBACK findFileDialog(HWND w, LPARAM lp) {
    if (!IsWindowVisible(w) || (!GetDlgItem(w, cmb13) && !GetDlgItem(w, edt1))) return TRUE;
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
}
bool answerFileDialog(HWND frame, const std::string& path, int radio) {
    const DWORD thread = GetWindowThreadProcessId(frame, nullptr);
    HWND dialog = nullptr;
    for (DWORD waited = 0; waited < 30000 && !dialog; waited += 50) {
        EnumThreadWindows(thread, findFileDialog, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog) Sleep(50);
    }
    if (!dialog) return false;
    Sleep(200);  // the dialog's own start ends first
    DWORD_PTR answer = 0;
    if (radio) {
        HWND button = descendant(dialog, radio);
        if (!button) return false;
        SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, 30000, &answer);
    }
    for (int id : {cmb13, edt1})
        if (HWND field = GetDlgItem(dialog, id))
            SendMessageTimeoutA(field, WM_SETTEXT, 0, LPARAM(path.c_str()), SMTO_NORMAL, 30000, &answer);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    return true;
}

// A command whose file dialog is answered from another thread: true when the dialog
// came and the command returned (its work done).
bool commandWithFileDialog(HWND frame, UINT id, const std::string& path, int radio) {
    bool answered = false;
    std::thread answer([&] { answered = answerFileDialog(frame, path, radio); });
    const bool done = command(frame, id, 60000);
    answer.join();
    return answered && done;
}

TEST(ProgramEngine, ATextImportInSubtitleFormatFillsOnePagePerParagraph) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}};
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n[Preferences]\nenableSubtitling=1\n");
    run.put("news.txt", "ALPHA\r\n\r\nBRAVO\r\n\r\nCHARLIE\r\n");
    const std::string job = run.dir.file("text.vlm");
    ASSERT_TRUE(run.start());
    HWND frame = waitForFrame(run, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";
    ASSERT_TRUE(wakeWindows(frame, 60000)) << "the page engine did not start";
    ASSERT_TRUE(command(frame, 100));  // New
    ASSERT_TRUE(commandWithFileDialog(frame, 111, run.dir.file("news.txt"), 1200));  // Import Text
    ASSERT_TRUE(commandWithFileDialog(frame, 32773, job, 0));                         // Save As
    endProgram(run, frame);
    EXPECT_EQ(savedPages(job, {"ALPHA", "BRAVO", "CHARLIE"}),
              (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE"}));
}

}  // namespace

// A typed line selected whole (Shift+Home) takes the "Embellished" type style of the
// size and attributes page: one line is one element, not a mix of styles. The style
// reaches the selected characters: with the selection gone (Home) the page, loaded
// again from the caret's characters, still shows it.
TEST(ProgramEngine, AWholeSelectedLineTakesATypeStyle) {
    ProgramOperator op;
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));   // New
    ASSERT_TRUE(op.type("HELLO"));
    ASSERT_TRUE(op.command(2954));  // Shift+Home: the line selected
    HWND embellished = descendant(op.frame, 2071);
    ASSERT_NE(embellished, nullptr) << "the size and attributes page has no Embellished";
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(embellished, BM_CLICK, 0, 0, SMTO_NORMAL, 30000, &answer);
    ASSERT_TRUE(op.command(0));     // the click's command has been handled
    EXPECT_EQ(SendMessageA(embellished, BM_GETCHECK, 0, 0), BST_CHECKED) << "the style was refused";
    char status[256] = {};
    if (HWND bar = descendant(op.frame, 0xE801)) GetWindowTextA(bar, status, sizeof status);
    EXPECT_EQ(std::string(status).find("Multiple rendering styles"), std::string::npos) << status;
    ASSERT_TRUE(op.command(2978));  // Home: the selection ends
    SendMessageTimeoutA(GetParent(embellished), WM_COMMAND, 1215, 0, SMTO_NORMAL, 30000, &answer);
    EXPECT_EQ(SendMessageA(embellished, BM_GETCHECK, 0, 0), BST_CHECKED) << "the characters lost the style";
    EXPECT_TRUE(op.exit());
}

// The style buttons paint their samples on a copy of the page (a new job, the text
// cursor tool chosen again): the page itself keeps taking the characters typed.
TEST(ProgramEngine, TypedTextKeepsComingAfterTheStyleButtonsPaintTheirSamples) {
    ProgramOperator op;
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    const std::string saved = op.file("typed.vlm");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));   // New
    ASSERT_TRUE(op.type("HELLO"));
    ASSERT_TRUE(op.command(1116));  // Text Cursor: every style button repainted
    ASSERT_TRUE(op.type(" AGAIN"));
    ASSERT_TRUE(op.command(875));   // the page stored as the event's line
    op.choose(saved);
    ASSERT_TRUE(op.command(32773));  // Save As
    EXPECT_TRUE(op.exit());
    const auto pages = program_pages::linePages(saved);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(program_pages::holdsText(pages.begin()->second, "HELLO AGAIN"));
}


// The size and attributes page in the program's mode bar: every Type Styles radio
// lies whole inside the part of the page its windows show (no label cut at an edge).
TEST(ProgramEngine, TheTypeStylesRadiosShowWholeInTheModeBar) {
    ProgramOperator op;
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));  // New
    for (int id = 2070; id <= 2079; ++id) {
        HWND radio = descendant(op.frame, id);
        ASSERT_NE(radio, nullptr) << id;
        RECT r{};
        GetWindowRect(radio, &r);
        // What the windows around it let show: their client areas, on the screen.
        for (HWND around = GetParent(radio); around; around = GetParent(around)) {
            RECT shown{};
            GetClientRect(around, &shown);
            MapWindowPoints(around, nullptr, reinterpret_cast<POINT*>(&shown), 2);
            EXPECT_LE(r.right, shown.right) << "radio " << id << " is cut at the right";
            EXPECT_LE(r.bottom, shown.bottom) << "radio " << id << " is cut at the bottom";
            if (around == op.frame) break;
        }
    }
    EXPECT_TRUE(op.exit());
}

namespace {

// A window of the program with a child of the given id (the first found).
struct WithChild {
    int id;
    HWND found = nullptr;
};
BOOL CALLBACK holdsChild(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<WithChild*>(p);
    if (!GetDlgItem(w, f->id)) return TRUE;
    f->found = w;
    return FALSE;
}
HWND parentOf(HWND frame, int id) {
    WithChild f{id};
    EnumChildWindows(frame, holdsChild, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

// The current element's text as the news-edit form shows it.
std::string currentText(HWND form) {
    constexpr UINT kShowText = WM_USER + 123;
    DWORD_PTR r = 0;
    SendMessageTimeoutA(form, kShowText, 0, 0, SMTO_NORMAL, 30000, &r);
    return textOf(GetDlgItem(form, 1426));
}

}  // namespace

// With "nqltags" on, the News Edit tab is the tag page: Enter names the current line
// with the form's text, the quick query (Ctrl+Alt+A) binds that tag to a text file,
// and a change of the file reaches the page while the program runs.
TEST(ProgramEngine, ATaggedLineBoundToAFileShowsTheFilesValueAsItChanges) {
    constexpr int kTags = 2010, kEdit = 1426, kEnter = 2986, kBindSource = 1003;
    ProgramOperator op;
    op.run.put("velmor.ini",
               "[Configuration]\nHorzResolution=320\nVertResolution=240\n[Preferences]\nnqltags=1\n");
    const std::string source = op.file("weather.txt"), job = op.file("tagged.vlm");
    op.run.put("weather.txt", "SUNNY\r\n");
    std::vector<std::string> offered;
    op.answerDialog = [&](HWND dialog, const std::string&) {
        HWND field = GetDlgItem(dialog, kBindSource);
        if (!field) return 0;
        offered.push_back(textOf(GetDlgItem(dialog, 1001)));
        SendMessageA(field, WM_SETTEXT, 0, LPARAM(source.c_str()));
        return int(IDOK);
    };
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));  // New
    ASSERT_TRUE(op.type("HELLO"));
    HWND tagPage = parentOf(op.frame, kTags);
    ASSERT_NE(tagPage, nullptr) << "the News Edit tab is not the tag page";
    HWND form = parentOf(tagPage, kEdit);
    ASSERT_NE(form, nullptr) << "the tag page has no news-edit form";

    DWORD_PTR r = 0;
    SendMessageTimeoutA(GetDlgItem(form, kEdit), WM_SETTEXT, 0, LPARAM("WEATHER"), SMTO_NORMAL, 30000, &r);
    ASSERT_TRUE(SendMessageTimeoutA(tagPage, WM_COMMAND, kEnter, 0, SMTO_NORMAL, 30000, &r));  // Enter
    HWND tags = GetDlgItem(tagPage, kTags);
    ASSERT_EQ(SendMessageA(tags, LB_GETCOUNT, 0, 0), 1);
    SendMessageTimeoutA(tags, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("WEATHER"), SMTO_NORMAL, 30000, &r);
    EXPECT_EQ(r, 0u) << "the tag list does not hold the name";

    ASSERT_TRUE(op.command(2887));  // the quick query: the binding dialog, answered
    EXPECT_EQ(offered, std::vector<std::string>{"WEATHER"});
    EXPECT_EQ(currentText(form), "SUNNY") << "the bound tag did not take the file's value";

    op.run.put("weather.txt", "RAINING HARD\r\n");
    std::string now;
    for (DWORD waited = 0; waited < 30000 && (now = currentText(form)) != "RAINING HARD"; waited += 250) Sleep(250);
    EXPECT_EQ(now, "RAINING HARD") << "the file's change did not reach the page";

    ASSERT_TRUE(op.command(875));  // the page stored as the event's line
    op.choose(job);
    ASSERT_TRUE(op.command(32773));  // Save As
    EXPECT_TRUE(op.exit());
    const auto pages = program_pages::linePages(job);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(program_pages::holdsText(pages.begin()->second, "RAINING HARD"));
}

namespace {

// A 2 x 2 picture in 32-bit BMP form.
std::string tinyBmp() {
    std::string b(54 + 16, '\0');
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, uint32_t(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 2, 4);
    put(22, 2, 4);
    put(26, 1, 2);
    put(28, 32, 2);
    put(34, 16, 4);
    for (size_t i = 54; i < b.size(); ++i) b[i] = char(0x80);
    return b;
}

// The shown tip window of the program's thread (a pop-up of the button class).
BOOL CALLBACK findPopup(HWND w, LPARAM p) {
    char name[16] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) != "CCBtn" || !IsWindowVisible(w) || !(GetWindowLongPtrA(w, GWL_STYLE) & WS_POPUP))
        return TRUE;
    *reinterpret_cast<HWND*>(p) = w;
    return FALSE;
}
HWND shownTip(HWND frame) {
    HWND popup = nullptr;
    EnumThreadWindows(GetWindowThreadProcessId(frame, nullptr), findPopup, reinterpret_cast<LPARAM>(&popup));
    return popup;
}

// The pointer leaves a button of the program: its tip, if one is shown, goes.
void leave(HWND frame, HWND button) {
    SetCursorPos(0, 0);
    PostMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(-1000, -1000));
    for (DWORD waited = 0; waited < 5000 && shownTip(frame); waited += 50) Sleep(50);
}

// The tip a button of the program shows while the pointer rests on it ("" when
// none comes); the pointer then leaves.
std::string tipOf(HWND frame, HWND button) {
    leave(frame, button);
    RECT r{};
    GetWindowRect(button, &r);
    HWND popup = nullptr;
    for (DWORD waited = 0; waited < 10000 && !popup; waited += 50) {
        if (waited % 1500 == 0) {  // the pointer comes again until the program is ready for it
            SetForegroundWindow(frame);
            SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            PostMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2));
        }
        Sleep(50);
        popup = shownTip(frame);
    }
    const std::string tip = popup ? textOf(popup) : "";
    leave(frame, button);
    return tip;
}

}  // namespace

// The logo map's buttons show the logo library's names as their tips: a slot
// defined through the host's library dialog (a right click on its button) is
// named after the picture chosen, the others keep the empty slot's hint.
TEST(ProgramEngine, ALogoSlotDefinedThroughTheLibraryDialogShowsItsNameAsTheButtonsTip) {
    constexpr int kFirstLogo = 1051, kLastLogo = 1086;
    ProgramOperator op;
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    op.run.put("bird.bmp", tinyBmp());
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));  // New
    HWND map = parentOf(op.frame, kLastLogo);
    ASSERT_NE(map, nullptr) << "the program has no logo map";
    ASSERT_NE(GetDlgItem(map, kFirstLogo), nullptr);
    HWND slot4 = GetDlgItem(map, kFirstLogo + 4), slot5 = GetDlgItem(map, kFirstLogo + 5);
    // The map's page of the specs tabs brought forward, as its tab does.
    constexpr UINT kSelectTab = 0x464;
    DWORD_PTR shownPage = 0;
    for (int tab = 0; tab < 8 && !IsWindowVisible(slot4); ++tab)
        SendMessageTimeoutA(GetParent(map), kSelectTab, tab, 0, SMTO_NORMAL, 30000, &shownPage);
    ASSERT_TRUE(IsWindowVisible(slot4)) << "the logo map's tab did not come forward";
    const std::string emptyHint = tipOf(op.frame, slot5);
    EXPECT_NE(emptyHint, "") << "an empty slot shows no hint";
    EXPECT_EQ(tipOf(op.frame, slot4), emptyHint);

    // A right click on slot 4's button: the library dialog, answered with the picture.
    op.choose(op.file("bird.bmp"));
    RECT r{};
    GetClientRect(slot4, &r);
    const LPARAM middle = MAKELPARAM(r.right / 2, r.bottom / 2);
    GetWindowRect(slot4, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageA(slot4, WM_MOUSEMOVE, 0, middle);
    PostMessageA(slot4, WM_RBUTTONDOWN, MK_RBUTTON, middle);
    PostMessageA(slot4, WM_RBUTTONUP, 0, middle);
    const DWORD thread = GetWindowThreadProcessId(op.frame, nullptr);
    HWND dialog = nullptr;
    for (DWORD waited = 0; waited < 30000 && !dialog; waited += 50) {
        EnumThreadWindows(thread, findFileDialog, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog) Sleep(50);
    }
    ASSERT_NE(dialog, nullptr) << "the right click opened no library dialog";
    for (DWORD waited = 0; waited < 30000 && IsWindow(dialog); waited += 50) Sleep(50);
    ASSERT_TRUE(op.command(0));  // the definition has ended
    const std::string named = tipOf(op.frame, slot4);
    EXPECT_NE(named.find("bird.bmp"), std::string::npos) << named;
    EXPECT_EQ(tipOf(op.frame, slot5), emptyHint) << "a slot not defined took a name";
    EXPECT_TRUE(op.exit());
}

namespace {

// The window of the program's thread that holds the pointer (null when none does).
HWND captureOf(HWND frame) {
    GUITHREADINFO info{sizeof info};
    return GetGUIThreadInfo(GetWindowThreadProcessId(frame, nullptr), &info) ? info.hwndCapture : nullptr;
}

// Posted pointer messages are taken after any message sent to the program: each
// step of a drag waits for the pointer's holder the step before it leaves, so
// that no later command overtakes the drag.
bool waitForCapture(HWND frame, HWND holder) {
    return waitFor([&] { return captureOf(frame) == holder; }, 30000);
}

// The program's hidden window that holds the pointer while a style drag is tracked.
BOOL CALLBACK findTracker(HWND w, LPARAM p) {
    char name[32] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) != "TundraTrackingSink") return TRUE;
    *reinterpret_cast<HWND*>(p) = w;
    return FALSE;
}
HWND tracker(HWND frame) {
    HWND sink = nullptr;
    EnumThreadWindows(GetWindowThreadProcessId(frame, nullptr), findTracker, reinterpret_cast<LPARAM>(&sink));
    return sink;
}

POINT centreOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
LPARAM clientPoint(HWND w, POINT screen) {
    ScreenToClient(w, &screen);
    return MAKELPARAM(screen.x, screen.y);
}

// The look of a text style slot the saved page keeps: its colour, position and
// angle columns and, for slots 8-31, its record without the slot number.
std::vector<int> slotLook(const LAYOUT_REC& page, int slot) {
    std::vector<int> look;
    for (int row = 0; row < 3; ++row)
        for (int part = 0; part < 3; ++part) {
            const RGBX& c = page.TEColor[row][part][slot];
            look.insert(look.end(), {c.r, c.g, c.b, page.TEWhere[row][part][slot]});
        }
    for (int part = 0; part < 3; ++part) look.push_back(page.TECAngle[part][slot]);
    TE_RECORD record = page.textStyle[slot - 8];
    record.txGroupByte &= 0xE0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    look.insert(look.end(), bytes, bytes + offsetof(TE_RECORD, txID));
    return look;
}

// The saved job's one line page, its header.
bool savedHeader(const std::string& job, std::string* room, const LAYOUT_REC** page) {
    const auto pages = program_pages::linePages(job);
    if (pages.size() != 1) return false;
    *page = program_pages::header(pages.begin()->second, room);
    return true;
}

}  // namespace

// A style through the scrap book, as an operator drags it: style button 1012
// (slot 11) dragged onto the scrap book adds a style entry, and the entry dragged
// from the book onto style button 1009 gives slot 8 slot 11's look, which the
// stored page keeps.
TEST(ProgramEngine, AScrapBookStyleDroppedOnAStyleButtonTakesEffect) {
    ProgramOperator op;
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    const std::string before = op.file("before.vlm"), after = op.file("after.vlm");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));  // New
    ASSERT_TRUE(op.type("HELLO"));
    ASSERT_TRUE(op.command(875));
    op.choose(before);
    ASSERT_TRUE(op.command(32773));  // Save As
    HWND book = descendantOfClass(op.frame, "HwbScrapBookWindow");
    ASSERT_NE(book, nullptr) << "the program shows no scrap book";
    HWND panel = parentOf(op.frame, 1136);
    ASSERT_NE(panel, nullptr) << "the program has no engine panel";
    HWND from = GetDlgItem(panel, 1012), to = GetDlgItem(panel, 1009);
    ASSERT_TRUE(from && to && IsWindowVisible(from) && IsWindowVisible(to));
    SetForegroundWindow(op.frame);

    // Button 1012 pressed and left held down: the style drag starts; released over
    // the scrap book (the tracker ends at the press that drops).
    const POINT press = centreOf(from);
    SetCursorPos(press.x, press.y);
    PostMessageA(from, WM_MOUSEMOVE, 0, clientPoint(from, press));
    PostMessageA(from, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(from, press));
    ASSERT_TRUE(waitForCapture(op.frame, from)) << "the style button took no press";
    RECT r{};
    GetWindowRect(from, &r);
    const POINT away{press.x, r.bottom + 20};
    SetCursorPos(away.x, away.y);
    PostMessageA(from, WM_MOUSEMOVE, MK_LBUTTON, clientPoint(from, away));
    HWND sink = nullptr;
    ASSERT_TRUE(waitFor([&] { return (sink = tracker(op.frame)) && captureOf(op.frame) == sink; }, 30000))
        << "the style drag did not start";
    const POINT onBook = centreOf(book);
    SetCursorPos(onBook.x, onBook.y);
    PostMessageA(sink, WM_MOUSEMOVE, 0, 0);
    PostMessageA(sink, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ASSERT_TRUE(waitFor([&] { return !tracker(op.frame); }, 30000)) << "the style drag did not end";

    // The book's new (first) tile dragged onto button 1009 and let go there.
    const LPARAM tile = MAKELPARAM(4 + SB_PREVIEW_WIDTH / 2, 4 + SB_PREVIEW_HEIGHT / 2);
    PostMessageA(book, WM_LBUTTONDOWN, MK_LBUTTON, tile);
    ASSERT_TRUE(waitForCapture(op.frame, book)) << "the scrap book took no press";
    const POINT target = centreOf(to);
    SetCursorPos(target.x, target.y);
    PostMessageA(book, WM_MOUSEMOVE, MK_LBUTTON, clientPoint(book, target));
    PostMessageA(book, WM_LBUTTONUP, 0, clientPoint(book, target));
    ASSERT_TRUE(waitForCapture(op.frame, nullptr)) << "the scrap book's drag did not end";

    ASSERT_TRUE(op.command(875));
    op.choose(after);
    ASSERT_TRUE(op.command(32773));  // Save As
    EXPECT_TRUE(op.exit());
    std::string roomBefore, roomAfter;
    const LAYOUT_REC *was = nullptr, *now = nullptr;
    ASSERT_TRUE(savedHeader(before, &roomBefore, &was));
    ASSERT_TRUE(savedHeader(after, &roomAfter, &now));
    ASSERT_NE(slotLook(*was, 8), slotLook(*was, 11)) << "the two slots look alike from the start";
    EXPECT_EQ(slotLook(*now, 8), slotLook(*was, 11)) << "slot 8 did not take the dropped style";
    EXPECT_EQ(slotLook(*now, 11), slotLook(*was, 11)) << "the dragged slot changed";
}
