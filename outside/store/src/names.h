// Platform-free name rules of the store: wildcard keys and the folders that stand
// for discs.
#pragma once
#include <string>
#include <vector>

namespace stc {

// "*" any run, "?" one character, case ignored.
bool WildcardMatch(const char* pattern, const char* text);
// True when either text, as a pattern, matches the other.
bool ComplexKeyCompare(const char* a, const char* b);
bool EqualNoCase(const std::string& a, const std::string& b);
std::string Lower(std::string s);

// Disc folders from a ";"-separated list; each ends in a backslash.
std::vector<std::string> ParseDiscRoots(const std::string& list);
// The root a name begins with (case ignored), or "".
std::string DiscRootOf(const std::vector<std::string>& roots, const std::string& name);

// One line of a keyword list file: an image's store name, a tab, its keywords.
struct KeywordEntry {
    std::string name, keywords;
};
// The entries of a keyword list file's text. Blank lines and lines beginning
// with ';' are skipped; a line without a tab or without a name is skipped and
// counted in *skipped. Spaces around the name and the keywords are dropped.
std::vector<KeywordEntry> ParseKeywordList(const std::string& text, int* skipped);

}  // namespace stc
