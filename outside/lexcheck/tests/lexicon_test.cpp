// The rules of the word check: which words stand, the suggestions, how a
// change is written back, and what the replies do to the session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lexcheck.h"
#include "lexicon.h"
#include "session.h"

namespace {

using lex::Lexicon;
using lex::Reply;
using lex::Session;

Lexicon lexicon(std::vector<std::string> words) {
    Lexicon l;
    l.setWords(std::move(words));
    return l;
}

TEST(Lexicon, CaseRulesOfListedWords) {
    const Lexicon l = lexicon({"the", "Paris", "iPhone", "caf\xE9"});
    struct Case {
        const char* word;
        bool known;
    } cases[] = {
        {"the", true},   {"The", true},   {"THE", true},  {"tHe", false},
        {"Paris", true}, {"paris", false}, {"PARIS", true},
        {"iPhone", true}, {"IPHONE", true}, {"Iphone", false},
        {"CAF\xC9", true}, {"Caf\xE9", true},
        {"teh", false},
    };
    for (const Case& c : cases) EXPECT_EQ(l.known(c.word), c.known) << c.word;
    // Digits stand; an ignored word stands for the session.
    Lexicon m = lexicon({});
    EXPECT_TRUE(m.stands("R2D2"));
    EXPECT_FALSE(m.stands("zzx"));
    m.ignore("zzx");
    EXPECT_TRUE(m.stands("zzx"));
    m.clearIgnored();
    EXPECT_FALSE(m.stands("zzx"));
}

TEST(Lexicon, SuggestionsByDistanceThenListOrder) {
    const Lexicon l = lexicon({"tea", "the", "then", "ten", "than", "tech", "tee", "toe", "eh", "ta", "tent", "tax"});
    // Distance 1 first (a swap of neighbours counts one), in list order; up to 8.
    const std::vector<std::string> s = l.suggestions("teh", LEX_MAX_SUGGESTIONS);
    EXPECT_EQ(s, (std::vector<std::string>{"tea", "the", "ten", "tech", "tee", "eh", "then", "toe"}));
    EXPECT_EQ(l.suggestions("Teh", 2), (std::vector<std::string>{"tea", "the"}));
    EXPECT_TRUE(lexicon({"alphabet"}).suggestions("zzz", 8).empty());
    EXPECT_EQ(lex::editDistance("kitten", "sitting", 5), 3);
    EXPECT_EQ(lex::editDistance("kitten", "sitting", 2), 3);  // past the limit: limit + 1
}

TEST(Lexicon, WordsSplitFromTheirEdgesAndReplacementsCasedLikeThem) {
    struct Split {
        const char* text;
        const char* lead;
        const char* word;
        const char* tail;
    } splits[] = {
        {"teh  ", "", "teh", "  "},
        {"(teh), ", "(", "teh", "), "},
        {"don't", "", "don't", ""},
        {"...", "...", "", ""},
    };
    for (const Split& c : splits) {
        const lex::WordParts w = lex::splitWord(c.text);
        EXPECT_EQ(w.lead, c.lead) << c.text;
        EXPECT_EQ(w.word, c.word) << c.text;
        EXPECT_EQ(w.tail, c.tail) << c.text;
    }
    EXPECT_EQ(lex::caseLike("the", "teh"), "the");
    EXPECT_EQ(lex::caseLike("the", "Teh"), "The");
    EXPECT_EQ(lex::caseLike("the", "TEH"), "THE");
    EXPECT_EQ(lex::caseLike("Paris", "pariss"), "Paris");
}

TEST(Lexicon, WordListsAndPathsAreRead) {
    const auto words = lex::parseWordList("the\r\n  cat \n\n\ndog", nullptr);
    EXPECT_EQ(words, (std::vector<std::string>{"the", "cat", "dog"}));
    EXPECT_EQ(lex::splitPaths(" a.txt ; ;b c.txt;"), (std::vector<std::string>{"a.txt", "b c.txt"}));
}

class Check : public ::testing::Test {
protected:
    void SetUp() override { session.lexicon.setWords({"the", "cat", "sat"}); }
    // Checks text in a buffer of the capacity; the buffer afterwards.
    std::string run(const char* text, int capacity = 64, uint32_t state = LEX_STATE_FIRST) {
        std::vector<char> buffer(size_t(capacity) + 8, '#');
        std::memcpy(buffer.data(), text, std::strlen(text) + 1);
        EXPECT_TRUE(session.check(buffer.data(), capacity, &result, state, ask, this, added));
        for (size_t i = size_t(capacity); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << "written past capacity";
        return buffer.data();
    }
    static Reply ask(void* self, const lex::Question& q) {
        auto* t = static_cast<Check*>(self);
        t->questions.push_back(q);
        return {LEX_REPLY_STOP, {}};
    }
    static void added(void* self, const std::string& w) { static_cast<Check*>(self)->addedWords.push_back(w); }
    Session session;
    uint32_t result = 0;
    std::vector<lex::Question> questions;
    std::vector<std::string> addedWords;
};

TEST_F(Check, AWordThatStandsIsLeftAndMarked) {
    EXPECT_EQ(run("The  "), "The  ");
    EXPECT_EQ(result, LEX_RESULT_STANDS);
    EXPECT_TRUE(questions.empty());
}

TEST_F(Check, RepliesChangeIgnoreAddAndStop) {
    session.script.push_back({LEX_REPLY_CHANGE, "the"});
    EXPECT_EQ(run("(Teh), "), "(The), ");
    EXPECT_EQ(result & LEX_RESULT_STANDS, 0u);
    // Change without a text takes the first suggestion.
    session.script.push_back({LEX_REPLY_CHANGE, ""});
    EXPECT_EQ(run("cta "), "cat ");
    // A change is cut to the capacity.
    session.script.push_back({LEX_REPLY_CHANGE, std::string(70, 'x')});
    EXPECT_EQ(run("qq", 64), std::string(63, 'x'));
    // Ignore leaves the word; Ignore All lets it stand for the session.
    session.script.push_back({LEX_REPLY_IGNORE, {}});
    EXPECT_EQ(run("zork "), "zork ");
    session.script.push_back({LEX_REPLY_IGNORE_ALL, {}});
    run("zork");
    result = 0;
    run("zork");
    EXPECT_EQ(result, LEX_RESULT_STANDS);
    // Add puts the word in the user list.
    session.script.push_back({LEX_REPLY_ADD, {}});
    run("frob");
    EXPECT_EQ(addedWords, std::vector<std::string>{"frob"});
    EXPECT_TRUE(session.lexicon.known("frob"));
    // With no reply queued the dialog is asked; Stop ends the check.
    result = 0;
    EXPECT_EQ(run("blah"), "blah");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].word, "blah");
    EXPECT_EQ(result, LEX_RESULT_STOP);
}

TEST_F(Check, ALaterWordEqualToTheOneBeforeIsQuestionedAsRepeated) {
    run("the ", 64, LEX_STATE_FIRST);
    session.script.push_back({LEX_REPLY_IGNORE, {}});
    run("the ", 64, LEX_STATE_LATER);
    EXPECT_EQ(result & LEX_RESULT_STANDS, 0u);
    // The first word of a text is never a repeat.
    result = 0;
    run("the ", 64, LEX_STATE_FIRST);
    EXPECT_EQ(result, LEX_RESULT_STANDS);
    EXPECT_FALSE(session.check(nullptr, 64, &result, 0, ask, this, added));
}

}  // namespace
