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
            if (r.back() != '\\') r += '\\';
            roots.push_back(r);
        }
        at = end + 1;
    }
    return roots;
}

std::string DiscRootOf(const std::vector<std::string>& roots, const std::string& name) {
    for (const auto& r : roots)
        if (name.size() > r.size() && EqualNoCase(name.substr(0, r.size()), r)) return r;
    return {};
}

}  // namespace stc
