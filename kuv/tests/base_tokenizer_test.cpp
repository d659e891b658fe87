/*
 * Checks how StreamTokenizer cuts text into tokens and how single machines react to misuse. A
 * Fixture joins a byte source to a tokenizer with the standard machines, and its all() collects
 * tokens until the kind is 0 or negative. describe turns every value into a printable Token, so
 * whole token lists can be compared at once. In the expected lists 0 means that the input ended,
 * while -1 means that no machine took the text.
 */
#include "JFileStream.h"
#include "StreamTokenizer.h"
#include "base_util.h"
#include <gtest/gtest.h>

namespace {
struct Token {
    int kind;
    std::string text;   // word, comment, whitespace text; number as printed; hash code as GUID text
    bool quoted = false;
    bool operator==(const Token& o) const { return kind == o.kind && text == o.text && quoted == o.quoted; }
};
// Lets a failed comparison print readable tokens.
std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << t.kind << ":'" << t.text << "'" << (t.quoted ? "q" : "");
}

// Must run directly after nextToken, because getTokenValue speaks of the latest token.
Token describe(StreamTokenizer& t, int kind) {
    Token r{kind, ""};
    // These kinds have no value, and asking for one throws.
    if (kind <= 0) return r;
    JPointer<JObject> v(t.getTokenValue());
    if (auto* s = dynamic_cast<JString*>(v.get())) {
        r.text = s->getText() ? s->getText() : "";
        r.quoted = s->isQuoted();
    } else if (auto* h = dynamic_cast<JInt128Number*>(v.get())) {
        r.text = take(h->getValue().toGuidString());
    } else if (auto* i = dynamic_cast<JInteger*>(v.get())) {
        r.text = std::to_string(i->intValue());
    } else if (auto* d = dynamic_cast<JDouble*>(v.get())) {
        char b[32];
        // %g drops a trailing fraction of zero, so "5." prints as 5 and only the kind tells it
        // from an integer.
        snprintf(b, sizeof b, "%g", d->doubleValue());
        r.text = b;
    }
    return r;
}

struct Fixture {
    explicit Fixture(const std::string& text) : in(textIn(text)), tok(new StreamTokenizer(in.get())) {
        tok->addStandardMachines();
    }
    std::vector<Token> all() {
        std::vector<Token> r;
        // The limit makes a tokenizer that stops advancing fail the comparison instead of hanging
        // the test.
        for (int guard = 0; guard < 100; ++guard) {
            int k = tok->nextToken();
            // Stored before the exit check, so the closing 0 or -1 is part of the list too.
            r.push_back(describe(*tok, k));
            if (k <= 0) break;
        }
        return r;
    }
    // Has to be declared before tok: members are initialised in declaration order, and tok is
    // built from it.
    JPointer<BytesIn> in;
    JPointer<StreamTokenizer> tok;
};
}  // namespace

TEST(StreamTokenizerTokens, GoldenLine) {
    Fixture f("key \"a b\" 12 -3.5 0x1f // c\n");
    // Whitespace is a token of its own. The comment loses its slashes and stops before the line
    // end, which follows as kind 1.
    std::vector<Token> want = {{6, "key"}, {5, " "}, {6, "a b", true}, {5, " "}, {3, "12"}, {5, " "},
                               {4, "-3.5"}, {5, " "}, {3, "31"}, {5, " "}, {2, " c"}, {1, "\n"}, {0, ""}};
    EXPECT_EQ(f.all(), want);
    EXPECT_EQ(thrownMessage<TokenizerException>([&] { f.tok->getTokenValue(); }), "Error reading tokens");
}

TEST(StreamTokenizerTokens, Table) {
    struct Case { const char* input; std::vector<Token> tokens; } cases[] = {
        {"\r\nx", {{1, "\n"}, {6, "x"}, {0, ""}}},
        {"\f", {{1, "\n"}, {0, ""}}},
        {"/* a */", {{2, " a "}, {0, ""}}},
        {"/* a **/ b */", {{2, " a **/ b "}, {0, ""}}},
        {"/* open", {{0, ""}}},
        {"word", {{6, "word"}, {0, ""}}},
        {"@type", {{6, "@type"}, {0, ""}}},
        {"ab-c", {{0, ""}}},
        {"\t \tz", {{5, " "}, {6, "z"}, {0, ""}}},
        {"-", {{3, "0"}, {0, ""}}},
        {".", {{4, "0"}, {0, ""}}},
        {"5.", {{4, "5"}, {0, ""}}},
        {"007", {{3, "7"}, {0, ""}}},
        {"0x1F", {{3, "31"}, {0, ""}}},
        {"-0x1F", {{3, "-31"}, {0, ""}}},
        {"-0", {{3, "0"}, {0, ""}}},
        {"-.5", {{4, "-0.5"}, {0, ""}}},
        {"4294967297", {{3, "1"}, {0, ""}}},   // the integer wraps in 32 bits
        {"\"\"", {{6, "", true}, {0, ""}}},
        {"\"a-b\"", {{6, "a-b", true}, {0, ""}}},
        {"1234567A-1234-1234-1234-123456789ABC",
         {{7, "1234567A-1234-1234-1234-123456789ABC"}, {0, ""}}},
        {"abcdef01-2345-6789-abcd-ef0123456789",
         {{7, "ABCDEF01-2345-6789-ABCD-EF0123456789"}, {0, ""}}},
        {"12345678-1234", {{3, "12345678"}, {3, "-1234"}, {0, ""}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.input);
        Fixture f(c.input);
        EXPECT_EQ(f.all(), c.tokens);
    }
}

TEST(StreamTokenizerTokens, NoMachineLeavesInputInPlace) {
    Fixture lone("\rx");
    EXPECT_EQ(lone.tok->nextToken(), -1);
    // A failed attempt must give back all it has read, here also the 'x' looked at after the '\r'.
    EXPECT_EQ(lone.in->JTell(), 0);

    // The same text without the space gives 0 in the table above, because there the input ends
    // first.
    Fixture dash("ab-c ");
    EXPECT_EQ(dash.tok->nextToken(), -1);
    EXPECT_EQ(dash.in->JTell(), 0);

    Fixture odd("#");
    // Repeated calls neither advance nor change the answer, so a caller that waits only for 0
    // would loop forever on such input.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(odd.tok->nextToken(), -1);
        EXPECT_EQ(odd.in->JTell(), 0);
    }
    // 32 hexadecimal digits without a hyphen make no hash code (the word machine takes it).
    Fixture bare("ABCDEF0123456789ABCDEF0123456789 ");
    EXPECT_EQ(bare.tok->nextToken(), 6);
}

TEST(StreamTokenizerTokens, UnterminatedQuoteThrows) {
    Fixture f("\"abc");
    // An open quote is an error, unlike an open comment, which just ends the tokens.
    EXPECT_EQ(thrownMessage<TokenizerException>([&] { f.tok->nextToken(); }),
              "Reached end of file with no closing quote.");
}

TEST(StreamTokenizerTokens, NeverReadsPastItsInput) {
    // Over a memory reader limited to two bytes of a longer text, the word ends at
    // the limit and nothing beyond it is read.
    const char text[] = "abZZ";
    JPointer<StringReader> r(new StringReader(text, 2));
    JPointer<StreamTokenizer> t(new StreamTokenizer(r.get()));
    t->addStandardMachines();
    EXPECT_EQ(t->nextToken(), 6);
    JPointer<JObject> v(t->getTokenValue());
    EXPECT_TRUE(dynamic_cast<JString*>(v.get())->equals("ab"));
    EXPECT_EQ(t->nextToken(), 0);
    EXPECT_EQ(r->JTell(), 2);
}

TEST(TokenizerMachines, MisuseMessages) {
    JPointer<WordFSM> w(new WordFSM());
    EXPECT_EQ(thrownMessage<TokenizerException>([&] { w->returnValue(); }), "WordFSM::returnValue(). nothing to return.");
    // A digit cannot start a word. After the refusal the machine takes nothing more until it is
    // reset.
    EXPECT_EQ(w->accept('1'), 0);
    EXPECT_EQ(thrownMessage<TokenizerException>([&] { w->accept('a'); }), "FSM has to be reset.");
    JPointer<NewlineFSM> n(new NewlineFSM());
    // The newline itself completes its token and the answer is 2. The word machine below answers 3
    // to a space that ends the word without belonging to it.
    EXPECT_EQ(n->accept('\n'), 2);
    EXPECT_EQ(thrownMessage<TokenizerException>([&] { n->accept('\n'); }), "FSM needs to be reset.");
    JPointer<NumberFSM> num(new NumberFSM());
    EXPECT_EQ(thrownMessage<TokenizerException>([&] { num->returnValue(); }), "Nothing to return.");

    // The word machine keeps its last word after a reset.
    w->reset();
    w->accept('h');
    w->accept('i');
    EXPECT_EQ(w->accept(' '), 3);
    w->reset();
    JPointer<JObject> v(w->returnValue());
    EXPECT_TRUE(dynamic_cast<JString*>(v.get())->equals("hi"));
}
