// What a query may run: one SELECT, over a connection whose password is never
// part of a stored description.
#include <cctype>

#include "dbquery_internal.h"

namespace dbq {

bool EqualNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return i == a.size() && !b[i];
}

bool SqlIsSingleSelect(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(uint8_t(s[i]))) ++i;
    size_t w = i;
    while (w < s.size() && std::isalpha(uint8_t(s[w]))) ++w;
    if (!EqualNoCase(s.substr(i, w - i), "select")) return false;
    char close = 0;  // the character that ends the quoted part we are in
    for (size_t k = w; k < s.size(); ++k) {
        const char c = s[k];
        if (close) {
            if (c == close) close = 0;  // a doubled quote closes and reopens: the same
            continue;
        }
        switch (c) {
        case '\'': close = '\''; break;
        case '"': close = '"'; break;
        case '`': close = '`'; break;
        case '[': close = ']'; break;
        case ';': return false;
        default: break;
        }
    }
    return close == 0;
}

std::string StripPassword(const std::string& connection, std::string* password) {
    std::string out;
    size_t i = 0;
    while (i < connection.size()) {
        // One attribute: key=value up to a ';' outside braces.
        size_t e = i;
        int braces = 0;
        for (; e < connection.size(); ++e) {
            if (connection[e] == '{') ++braces;
            else if (connection[e] == '}' && braces > 0) --braces;
            else if (connection[e] == ';' && braces == 0) break;
        }
        const std::string attr = connection.substr(i, e - i);
        const size_t eq = attr.find('=');
        std::string key = attr.substr(0, eq == std::string::npos ? attr.size() : eq);
        while (!key.empty() && std::isspace(uint8_t(key.back()))) key.pop_back();
        size_t ks = 0;
        while (ks < key.size() && std::isspace(uint8_t(key[ks]))) ++ks;
        key.erase(0, ks);
        if (EqualNoCase(key, "pwd")) {
            if (password && eq != std::string::npos) {
                std::string v = attr.substr(eq + 1);
                if (v.size() >= 2 && v.front() == '{' && v.back() == '}') v = v.substr(1, v.size() - 2);
                *password = v;
            }
        } else if (!attr.empty()) {
            if (!out.empty()) out += ';';
            out += attr;
        }
        i = e + 1;
    }
    return out;
}

}  // namespace dbq
