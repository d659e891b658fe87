/*
 * Matches names and cuts lists into entries, working on plain strings and keeping no state between
 * calls. Letters are compared through Fold, one char at a time with the C library's tolower, so
 * the result follows the C locale and a multibyte character is not treated as a unit. Both parsers
 * walk their text with an index, cut at the next separator and let the last piece run to the end
 * of the text.
 */
#include "names.h"

#include <cctype>

namespace stc {

namespace {
char Fold(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

bool WildcardMatch(const char* p, const char* t) {
    if (!p || !t) return false;
    // Greedy with one back-track point: the last "*" seen.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*t) {
        if (*p == '*') {
            star = ++p;
            resume = t;
        } else if (*p && (*p == '?' || Fold(*p) == Fold(*t))) {
            ++p;
            ++t;
        } else if (star) {
            // Starts again after the last "*", which takes one more character. With pattern "a*bc"
            // and text "abbc", "b" matches, "c" fails on the second "b", and the retry from there
            // matches "bc".
            p = star;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}

bool ComplexKeyCompare(const char* a, const char* b) { return WildcardMatch(a, b) || WildcardMatch(b, a); }

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

std::string Lower(std::string s) {
    for (char& c : s) c = Fold(c);
    return s;
}

std::vector<std::string> ParseDiscRoots(const std::string& list) {
    std::vector<std::string> roots;
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(';', at);
        if (end == std::string::npos) end = list.size();
        std::string r = list.substr(at, end - at);
        while (!r.empty() && (r.front() == ' ' || r.front() == '\t')) r.erase(r.begin());
        while (!r.empty() && (r.back() == ' ' || r.back() == '\t')) r.pop_back();
        for (char& c : r)
            if (c == '/') c = '\\';
        if (!r.empty()) {
            // The closing backslash makes DiscRootOf compare whole folder names: "C:\ART\" is no
            // prefix of "C:\ARTS\X".
            if (r.back() != '\\') r += '\\';
            roots.push_back(r);
        }
        at = end + 1;
    }
    return roots;
}

std::string DiscRootOf(const std::vector<std::string>& roots, const std::string& name) {
    // The first root in list order wins, and a name must go on past its root, so the bare root
    // gives "".
    for (const auto& r : roots)
        if (name.size() > r.size() && EqualNoCase(name.substr(0, r.size()), r)) return r;
    return {};
}

namespace {
std::string Trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}
}  // namespace

std::vector<KeywordEntry> ParseKeywordList(const std::string& text, int* skipped) {
    std::vector<KeywordEntry> out;
    int bad = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::string whole = Trimmed(line);
        if (whole.empty() || whole[0] == ';') continue;
        const size_t tab = line.find('\t');
        KeywordEntry e;
        if (tab != std::string::npos) {
            e.name = Trimmed(line.substr(0, tab));
            e.keywords = Trimmed(line.substr(tab + 1));
        }
        if (e.name.empty()) {
            ++bad;
            continue;
        }
        out.push_back(std::move(e));
    }
    if (skipped) *skipped = bad;
    return out;
}

}  // namespace stc
