// The save question: its text from the plug-in's strings, its caption and answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "save_prompt.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {
struct Asked {
    std::string title, text;
};
// The first call, without buffers, just returns how many boxes were logged; the last index is one
// less. At least one box must have been shown since the log was cleared.
Asked lastBox() {
    char title[128] = {}, text[256] = {};
    const int n = TundraMessageLog(0, nullptr, 0, nullptr, 0);
    TundraMessageLog(n - 1, title, sizeof title, text, sizeof text);
    return {title, text};
}
}  // namespace

TEST(SavePrompt, AsksWithThePluginsTextAndMapsTheAnswers) {
    td_test::Module plugin("emblemkit.dll");
    ASSERT_TRUE(plugin);
    HINSTANCE module = plugin.handle();
    TundraClearMessageLog();
    struct Case {
        int scripted;
        bool allowCancel;
        SaveAnswer answer;
    } cases[] = {
        {TUNDRA_ID_YES, true, SaveAnswer::Save},          {TUNDRA_ID_NO, true, SaveAnswer::Discard},
        {TUNDRA_ID_CANCEL, true, SaveAnswer::Cancel},     {TUNDRA_ID_YES, false, SaveAnswer::Save},
        {TUNDRA_ID_CANCEL, false, SaveAnswer::Discard},  // no Cancel on a Yes/No box
    };
    // The answer is scripted before each question, because the box takes it while AskSaveDocument
    // runs. The same Cancel maps to Cancel or to Discard, depending on allowCancel.
    for (const Case& c : cases) {
        TundraScriptMessageBox(c.scripted);
        EXPECT_EQ(AskSaveDocument(module, nullptr, "Emblemkit", c.allowCancel), c.answer) << c.scripted;
        const Asked a = lastBox();
        EXPECT_EQ(a.text, "Save Current Document?");
        EXPECT_EQ(a.title, "Emblemkit");
    }
    TundraScriptMessageBox(TUNDRA_ID_NO);
    // A null caption has to arrive as an empty title.
    AskSaveDocument(module, nullptr, nullptr, false);
    EXPECT_EQ(lastBox().title, "");
    // Takes the scripted No back, so it is not left for later tests.
    TundraScriptMessageBox(0);
}
