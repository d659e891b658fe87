// The spell check over a word check that answers from a table: words put in
// place with the attributes of the old ones, the element rebuilt for several
// corrections, the bounds of the word buffer, the state bits, and a stop that
// ends the page's walk.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "edit/spell_check.h"
#include "editor_fixture.h"
#include "layout_ops.h"

using namespace pagetest;

namespace {

struct Call {
    std::string word;  // as sent, with its blanks
    int capacity;
    uint32_t state;
};
struct Checker {
    std::map<std::string, std::string> replies;  // word as sent -> buffer written
    std::string stopAt;                          // this word stops the check
    std::vector<Call> calls;
};
Checker g_checker;

int check(void*, char* buffer, int capacity, uint32_t* result, uint32_t state) {
    g_checker.calls.push_back({buffer, capacity, state});
    const std::string word = buffer;
    auto it = g_checker.replies.find(word);
    if (it != g_checker.replies.end()) {
        std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);  // as long as the reply, as a careless library would
        *result &= ~SPELL_RESULT_STANDS;
    } else {
        *result |= SPELL_RESULT_STANDS;
    }
    if (word == g_checker.stopAt) *result |= SPELL_RESULT_STOP;
    return 1;
}

class SpellCheck : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        g_checker = Checker{};
        saved = SpellSetWordCheck(check);
    }
    void TearDown() override {
        SpellSetWordCheck(saved);
        EditorTest::TearDown();
    }
    std::string text(int index = 0) {
        TE_RECORD* t = LayoutGetTEByIndex(p, index);
        std::string s;
        for (int i = 0; t && TEGetCharAt(p, t, i); ++i) s += char(TEGetCharAt(p, t, i));
        return s;
    }
    int heightAt(int i) { return LayoutGetCharAttrRun(p, LayoutGetTEByIndex(p, 0), i, 0)->txHeight; }
    // Two runs: characters before `split` 50 high, the rest 60.
    void twoRuns(int split, int count) {
        run(0, split)->txHeight = 50;
        run(split, count - split)->txHeight = 60;
    }
    std::vector<std::string> sent() {
        std::vector<std::string> w;
        for (const Call& c : g_checker.calls) w.push_back(c.word);
        return w;
    }
    uint32_t state = 2;
    SpellWordCheckFn saved = nullptr;
};

TEST_F(SpellCheck, CorrectionsTakeTheRunOfTheOldWordsFirstCharacter) {
    struct Case {
        const char* what;
        const char* line;
        std::map<std::string, std::string> replies;
        const char* result;
        int split;  // the first character of the second run, after the check
    } cases[] = {
        {"one correction", "teh cat", {{"teh ", "the "}}, "the cat", 4},
        {"two: the element is rebuilt", "teh cta", {{"teh ", "the "}, {"cta", "cat"}}, "the cat", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayoutInitTEChars(p, te);
        te->txFlags &= uint16_t(~TX_XLINK);
        line(c.line);
        twoRuns(4, int(std::strlen(c.line)));
        g_checker = Checker{};
        g_checker.replies = c.replies;
        state = 2;
        EXPECT_EQ(SpellCheckElement(nullptr, p, 0, &state), 1);
        EXPECT_EQ(text(), c.result);
        const int n = int(std::strlen(c.result));
        for (int i = 0; i < n; ++i) EXPECT_EQ(heightAt(i), i < c.split ? 50 : 60) << i;
        te = LayoutGetTEByIndex(p, 0);
    }
}

TEST_F(SpellCheck, WordsThatStandAndWordsTooLongStayAsTheyAre) {
    const std::string longWord(100, 'q');
    line(("cat   dog " + longWord + " end").c_str());
    const std::string before = text();
    EXPECT_EQ(SpellCheckElement(nullptr, p, 0, &state), 1);
    EXPECT_EQ(text(), before);
    // The word goes with its blanks; the 100-letter word is not sent.
    EXPECT_EQ(sent(), (std::vector<std::string>{"cat   ", "dog ", "end"}));
    for (const Call& c : g_checker.calls) EXPECT_EQ(c.capacity, SPELL_WORD_CAPACITY);
}

TEST_F(SpellCheck, AReplyIsReadNoFurtherThanTheWordBuffersEnd) {
    line("teh");
    g_checker.replies["teh"] = std::string(70, 'x');
    EXPECT_EQ(SpellCheckElement(nullptr, p, 0, &state), 1);
    EXPECT_EQ(text(), std::string(63, 'x'));
}

TEST_F(SpellCheck, ARebuildKeepsTheCharactersPastTheCheckedOnes) {
    std::string s = "teh cta ";
    while (s.size() < 300) s += "abc ";
    s.resize(300);
    p->pXPIXELS = 4000;  // one line holds them all
    line(s.c_str(), 1);
    g_checker.replies = {{"teh ", "the "}, {"cta ", "cat "}};
    EXPECT_EQ(SpellCheckElement(nullptr, p, 0, &state), 1);
    EXPECT_EQ(text(), "the cat " + s.substr(8));
    // Only words within the first 259 characters were sent.
    size_t checked = 0;
    for (const Call& c : g_checker.calls) checked += c.word.size();
    EXPECT_LE(checked, 259u);
}

TEST_F(SpellCheck, TheStateTellsFirstAndLaterWordsAndRemembersAQuestion) {
    line("one two thre");
    g_checker.replies = {{"thre", "three"}};
    state = 2;
    SpellCheckElement(nullptr, p, 0, &state);
    ASSERT_EQ(g_checker.calls.size(), 3u);
    EXPECT_EQ(g_checker.calls[0].state, SPELL_FIRST_WORD);
    EXPECT_EQ(g_checker.calls[1].state, SPELL_LATER_WORD);
    EXPECT_EQ(g_checker.calls[2].state, SPELL_LATER_WORD);
    EXPECT_TRUE(state & SPELL_QUESTIONED);
    // Without a question the bit stays clear; each element starts at its first word.
    g_checker = Checker{};
    state = 2;
    SpellCheckElement(nullptr, p, 0, &state);
    EXPECT_FALSE(state & SPELL_QUESTIONED);
    EXPECT_EQ(g_checker.calls[0].state, SPELL_FIRST_WORD);
}

TEST_F(SpellCheck, AStopOnOneLayerLeavesTheLaterLayersUnchecked) {
    for (int layer = 0; layer < 4; ++layer) {
        p->xLayer = int16_t(layer);
        select(0);
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        te = LayoutCurTE(p);
        ASSERT_NE(te, nullptr) << layer;
        line(("word" + std::to_string(layer)).c_str());
    }
    p->xLayer = 2;
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    g_checker.stopAt = "word1";
    EXPECT_EQ(SpellCheckLayout(nullptr, p, &state), 0);
    EXPECT_EQ(sent(), (std::vector<std::string>{"word0", "word1"}));
    EXPECT_EQ(p->xLayer, 2);
    // Without a word check the check stops at once.
    SpellSetWordCheck(nullptr);
    EXPECT_EQ(SpellCheckLayer(nullptr, p, &state), 0);
}

}  // namespace
