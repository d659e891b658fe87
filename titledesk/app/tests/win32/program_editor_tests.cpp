// The page engine's editor and playout connections inside titledesk.exe, driven as
// an operator drives them: the event type chosen in the editor bar's list and the
// settings windows that follow it, a long text imported into a Still page, and a
// reveal taken to video, shown and stopped by a key.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "program_operator.h"
#include "program_pages.h"

namespace {

using program_driver::descendant;

// The settings window of an event type inside the specs window: the
// dialog that holds a static text only that type's settings show (the first, or
// the first shown).
bool shown(HWND w) { return w && (GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE) != 0; }
struct WithText {
    const char* text;
    bool shownOnly;
    HWND found = nullptr;
};
BOOL CALLBACK staticWithText(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<WithText*>(p);
    char cls[16] = {}, t[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, t, sizeof t);
    if (std::string(cls) != "Static" || std::string(t) != f->text || (f->shownOnly && !shown(GetParent(w))))
        return TRUE;
    f->found = GetParent(w);
    return FALSE;
}
HWND settingsWindow(HWND frame, const char* text, bool shownOnly = false) {
    WithText f{text, shownOnly};
    EnumChildWindows(frame, staticWithText, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

// The event type chosen in the editor bar's list (index = type), as its drop-down
// closes on the choice.
bool chooseEventType(HWND frame, int type) {
    HWND list = descendant(frame, 1209);
    if (!list) return false;
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutA(list, CB_SETCURSEL, WPARAM(type), 0, SMTO_NORMAL, 30000, &r)) return false;
    return SendMessageTimeoutA(GetParent(list), WM_COMMAND, MAKEWPARAM(1209, CBN_CLOSEUP), LPARAM(list), SMTO_NORMAL,
                               30000, &r) != 0;
}

enum { kStill = 0, kRoll = 1, kReveal = 3, kClock = 5 };

TEST(ProgramEngineEditor, TheSettingsWindowOfThePagesEventTypeIsShownAndTheOthersHidden) {
    ProgramOperator op;
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));  // New: a Still page
    const HWND still = settingsWindow(op.frame, "Softness"), reveal = settingsWindow(op.frame, "Duration (Frames)"),
               clock = settingsWindow(op.frame, "Clock Type");
    ASSERT_TRUE(still && reveal && clock) << "the specs window holds no event settings";
    struct Case {
        int type;
        HWND window;
    } cases[] = {{kReveal, reveal}, {kClock, clock}, {kStill, still}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(chooseEventType(op.frame, c.type));
        for (HWND w : {still, reveal, clock}) EXPECT_EQ(shown(w), w == c.window);
    }
    EXPECT_TRUE(op.exit());
}

// Word wrap on, a paragraph imported into a Still page wraps past its last line:
// the page becomes a Roll with the whole page as its window and the speed a Roll
// chosen in the editor bar's list starts with (the default 120 frames, which the
// Roll settings window takes to the nearest of its frame choices).
TEST(ProgramEngineEditor, TextWrappedPastAStillPagesLastLineMakesItARollOfTheWholePage) {
    ProgramOperator op;
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "WORD" + std::to_string(100 + i) + " ";
    op.run.put("long.txt", text + "\r\n");
    const std::string converted = op.file("converted.vlm"), chosen = op.file("chosen.vlm");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));  // New: a Still page
    ASSERT_TRUE(op.command(363));  // Word Wrap on
    op.choose(op.file("long.txt"));
    ASSERT_TRUE(op.command(111));  // Import Text
    ASSERT_TRUE(op.command(875));  // the page stored as the event's line
    op.choose(converted);
    ASSERT_TRUE(op.command(32773));  // Save As
    // The same page made a Still and then a Roll in the list.
    ASSERT_TRUE(chooseEventType(op.frame, kStill));
    ASSERT_TRUE(chooseEventType(op.frame, kRoll));
    ASSERT_TRUE(op.command(875));
    op.choose(chosen);
    ASSERT_TRUE(op.command(32773));
    EXPECT_TRUE(op.exit());
    std::string room[2];
    const LAYOUT_REC* p[2] = {};
    for (int i = 0; i < 2; ++i) {
        const auto pages = program_pages::linePages(i ? chosen : converted);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(program_pages::holdsText(pages.begin()->second, "WORD101"));
        p[i] = program_pages::header(pages.begin()->second, &room[i]);
    }
    EXPECT_EQ(p[0]->pTYPE, kRoll);
    EXPECT_EQ(p[0]->pWINDOW[0], 0);
    EXPECT_EQ(p[0]->pWINDOW[1], 0);
    EXPECT_EQ(p[0]->pWINDOW[2], 319);
    EXPECT_EQ(p[0]->pWINDOW[3], 239);
    EXPECT_EQ(p[1]->pTYPE, kRoll);
    EXPECT_NE(p[0]->pEFFARG, 0);
    EXPECT_EQ(p[0]->pEFFARG, p[1]->pEFFARG);
}

// A reveal by line of three typed lines on layer 5: taken at once it shows its
// lines (the engine does not say there was nothing to reveal); with Manual Trigger
// each line waits for a key, and Escape, posted to the editor's view while the
// take waits, stops it before its first line.
TEST(ProgramEngineEditor, ARevealShowsItsLinesAndEscapeStopsOneThatWaitsForAKey) {
    ProgramOperator op;
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));  // New
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(op.command(1207));  // up to layer 5, the reveal's
    ASSERT_TRUE(op.type("ONE\rTWO\rTHREE"));
    ASSERT_TRUE(chooseEventType(op.frame, kReveal));
    const HWND reveal = settingsWindow(op.frame, "Duration (Frames)");
    ASSERT_NE(reveal, nullptr);
    auto click = [&](int id) {
        HWND box = GetDlgItem(reveal, id);
        DWORD_PTR r = 0;
        return box && SendMessageTimeoutA(box, BM_CLICK, 0, 0, SMTO_NORMAL, 30000, &r);
    };
    ASSERT_TRUE(click(1342));      // By Line
    ASSERT_TRUE(op.command(875));  // the page stored as the event's line
    const std::string nothing = "No text on layer 5 to reveal.";
    ASSERT_TRUE(op.command(212));  // Take to Video: nothing waits
    EXPECT_EQ(op.countBoxes(nothing), 0) << "the reveal showed none of its lines";

    ASSERT_TRUE(click(1341));  // Manual Trigger
    ASSERT_TRUE(op.command(875));
    const HWND view = descendant(op.frame, 1230);
    ASSERT_NE(view, nullptr);
    PostMessageA(op.frame, WM_COMMAND, 212, 0);
    for (DWORD waited = 0; waited < 30000 && !op.countBoxes(nothing); waited += 200) {
        PostMessageA(view, WM_KEYDOWN, VK_ESCAPE, 0);
        Sleep(200);
    }
    EXPECT_EQ(op.countBoxes(nothing), 1) << "the reveal was not stopped before its first line";
    EXPECT_TRUE(op.exit());
}

}  // namespace
