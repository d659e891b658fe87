// A description built from strings, and files written for the tests.
#pragma once
#include <fstream>
#include <string>

#include "dbquery.h"

namespace dbqtest {

// Owns the strings that its QueryDescription points to, so the object has to stay alive, and must
// not be copied, while d is in use.
struct Description {
    std::string s[6], tag;
    QueryDescription d{};
    Description(std::string kind, std::string source, std::string row = "", std::string column = "",
                int32_t tagId = 7, std::string tagName = "Score") {
        s[0] = std::move(kind);
        s[1] = std::move(source);
        s[2] = std::move(row);
        s[3] = std::move(column);
        s[4] = "display";
        tag = std::move(tagName);
        for (int i = 0; i < 6; ++i) d.strings[i] = s[i].data();
        d.value = tagId;
        d.tagName = tag.data();
    }
    // The library copies the texts while opening, so even a temporary Description may be opened
    // this way.
    uint32_t open() const { return DbqOpen(&d, DBQ_NO_PROMPT); }
};

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The value fetched, or "<none>".
inline std::string fetch(uint32_t q) {
    // The extra byte is for the ending zero that DbqFetch writes after up to DBQ_VALUE_CHARS
    // characters.
    char buffer[DBQ_VALUE_CHARS + 1] = {};
    return DbqFetch(q, buffer, DBQ_VALUE_CHARS, 4) ? std::string(buffer) : std::string("<none>");
}

}  // namespace dbqtest
