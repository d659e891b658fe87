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

namespace {

// Calls each(attribute, key) for every key=value attribute of a connection string
// (split at ';' outside braces; the key trimmed); stops when each answers false.
template <class Each> void forEachAttribute(const std::string& connection, Each each) {
    size_t i = 0;
    while (i < connection.size()) {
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
        if (!each(attr, key, eq)) return;
        i = e + 1;
    }
}

// The keys a data source needs: which driver or configured source, where the data
// is, and who connects. Any other key (a driver's option to load a library, a file
// DSN that brings keys of its own, a file to save) is not the page's to choose.
const char* const kConnectionKeys[] = {"DSN", "DRIVER", "SERVER", "HOST", "PORT", "DATABASE", "DBQ", "UID", "PWD"};

}  // namespace

std::string StripPassword(const std::string& connection, std::string* password) {
    std::string out;
    forEachAttribute(connection, [&](const std::string& attr, const std::string& key, size_t eq) {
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
        return true;
    });
    return out;
}

bool SqlConnectionKeysAllowed(const std::string& connection, std::string* refused) {
    bool allowed = true;
    forEachAttribute(connection, [&](const std::string& attr, const std::string& key, size_t) {
        bool known = false;
        for (const char* k : kConnectionKeys) known = known || EqualNoCase(key, k);
        if (known || (key.empty() && attr.find_first_not_of(" \t") == std::string::npos)) return true;
        if (refused) *refused = key;
        allowed = false;
        return false;
    });
    return allowed;
}

}  // namespace dbq
