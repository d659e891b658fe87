// The word lists, the session's ignore list and the user list, and the rules
// of the word check: which words stand, the suggestions for one that does not,
// and how a replacement is put back into the checked text. Words are bytes of
// the ANSI code page (Windows-1252 letters for the case rules).
#pragma once
#include <stdint.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace lex {

// Case of one byte (ASCII and the Windows-1252 letters).
char lower(char c);
char upper(char c);
std::string lower(const std::string& s);
std::string upper(const std::string& s);

// A checked text split into its parts: leading punctuation, the word, and the
// trailing punctuation with the blanks.
struct WordParts {
    std::string lead, word, tail;
};
WordParts splitWord(const std::string& text);

// The distance of two words counting insertions, deletions, substitutions and
// swaps of neighbours as one step; limit + 1 when it is more than limit.
int editDistance(const std::string& a, const std::string& b, int limit);

// A replacement cased like the word it replaces: all capitals for a word in
// capitals, a capital first letter for a capitalised word, else as given.
std::string caseLike(const std::string& replacement, const std::string& word);

class Lexicon {
public:
    // Replaces the listed words (in list order) and the user's words.
    void setWords(std::vector<std::string> listed);
    void setUserWords(std::vector<std::string> user);
    const std::vector<std::string>& userWords() const { return user_; }
    // Adds to the user's words; false when it was there.
    bool addUserWord(const std::string& word);
    void ignore(const std::string& word) { ignored_.insert(word); }
    void clearIgnored() { ignored_.clear(); }

    // A listed word (listed or user) as written; a word listed in lower case
    // also capitalised or in capitals; any listed word in capitals.
    bool known(const std::string& word) const;
    // A word that stands: it holds a digit, is ignored for the session, or is known.
    bool stands(const std::string& word) const;
    // Up to max listed words at distance 1, else at distance 2, by distance
    // and then list order (the user's words after the lists).
    std::vector<std::string> suggestions(const std::string& word, size_t max) const;

private:
    bool listed(const std::string& w) const { return set_.count(w) != 0; }
    std::vector<std::string> order_;  // listed, then user words
    std::vector<std::string> listedWords_;
    std::vector<std::string> user_;
    std::unordered_set<std::string> set_;
    std::unordered_set<std::string> ignored_;
    void rebuild();
};

// Reads a word list: one word a line (CR LF or LF), blanks around it dropped,
// empty lines skipped. The bytes are handed to convert (UTF-8 to the ANSI code
// page) line by line; a line it returns empty is skipped.
std::vector<std::string> parseWordList(const std::string& bytes, std::string (*convert)(const std::string&));

// Splits a ';'-separated list of paths (blanks around each dropped, empty ones skipped).
std::vector<std::string> splitPaths(const std::string& paths);

}  // namespace lex
