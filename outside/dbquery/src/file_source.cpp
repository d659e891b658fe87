// "FILE" sources: a value read from a text file. The row is the first line, a
// 1-based line number, or column=value in a delimited file whose first line
// names the columns; the column is a name or a 1-based number, or empty for
// the whole row. The file is read again at every fetch; it may have changed
// when its size or write time differs from the last fetch.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "dbquery_internal.h"

namespace dbq {
namespace {

constexpr std::uintmax_t kMaxFileBytes = 64u << 20;  // larger files are not read

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(uint8_t(c))) return false;
    return true;
}

// A number of at most nine digits (larger ones pick nothing).
long numberOf(const std::string& s) { return s.size() > 9 ? -1 : std::stol(s); }

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// The end of the physical line that starts at pos, and the start of the next.
size_t lineEnd(const std::string& t, size_t pos, size_t* next) {
    size_t e = t.find_first_of("\r\n", pos);
    if (e == std::string::npos) {
        *next = t.size();
        return t.size();
    }
    *next = e + ((t[e] == '\r' && e + 1 < t.size() && t[e + 1] == '\n') ? 2 : 1);
    return e;
}

// Physical line n (1-based); false past the end.
bool lineAt(const std::string& t, long n, std::string& out) {
    size_t pos = 0;
    for (long i = 1; pos < t.size(); ++i) {
        size_t next;
        size_t e = lineEnd(t, pos, &next);
        if (i == n) {
            out = t.substr(pos, e - pos);
            return true;
        }
        pos = next;
    }
    return false;
}

// The delimiter of a header line: the most frequent of comma, semicolon and tab
// outside quotes; comma when none appears.
char delimiterOf(const std::string& header) {
    int counts[3] = {};
    const char kinds[3] = {',', ';', '\t'};
    bool quoted = false;
    for (char c : header) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        for (int k = 0; k < 3; ++k) counts[k] += c == kinds[k];
    }
    int best = 0;
    for (int k = 1; k < 3; ++k)
        if (counts[k] > counts[best]) best = k;
    return kinds[best];
}

// One record from pos: fields split by delim, double-quoted fields with ""
// for a quote; a quoted field may go on over line ends. pos moves past the
// record's line end; raw receives the record's text.
void readRecord(const std::string& t, size_t& pos, char delim, std::vector<std::string>& fields, std::string* raw) {
    fields.assign(1, std::string());
    const size_t start = pos;
    bool quoted = false;
    size_t i = pos;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < t.size() && t[i + 1] == '"') {
                    fields.back() += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                fields.back() += c;
            }
            continue;
        }
        if (c == '"') quoted = true;
        else if (c == delim) fields.emplace_back();
        else if (c == '\r' || c == '\n') break;
        else fields.back() += c;
    }
    if (raw) *raw = t.substr(start, i - start);
    if (i < t.size()) i += (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ? 2 : 1;
    pos = i;
}

// The index of a column given by name (against the header) or 1-based number; -1 when none.
int columnIndex(const std::vector<std::string>& header, const std::string& column) {
    if (allDigits(column)) {
        long n = numberOf(column);
        return n >= 1 ? int(n - 1) : -1;
    }
    const std::string want = trimmed(column);
    for (size_t k = 0; k < header.size(); ++k)
        if (trimmed(header[k]) == want) return int(k);
    return -1;
}

bool pick(const std::vector<std::string>& fields, int index, std::string& out) {
    if (index < 0 || size_t(index) >= fields.size()) return false;
    out = fields[size_t(index)];
    return true;
}

struct Stamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const Stamp& o) const {
        return exists == o.exists && size == o.size && written == o.written;
    }
};

Stamp stampOf(const std::filesystem::path& p) {
    Stamp s;
    std::error_code ec;
    s.size = std::filesystem::file_size(p, ec);
    if (ec) return Stamp{};
    s.written = std::filesystem::last_write_time(p, ec);
    if (ec) return Stamp{};
    s.exists = true;
    return s;
}

class FileSource : public Source {
public:
    explicit FileSource(const Fields& f) : path_(f.source), row_(f.row), column_(f.column) {}

    bool fetch(std::string& value) override {
        // The stamp before the read: a change during the read is seen next time.
        stamp_ = stampOf(path_);
        fetched_ = true;
        if (!stamp_.exists || stamp_.size > kMaxFileBytes) return false;
        std::ifstream in(path_, std::ios::binary);
        if (!in) return false;
        std::string text(static_cast<size_t>(stamp_.size), '\0');
        in.read(text.data(), std::streamsize(text.size()));
        text.resize(size_t(in.gcount()));
        return FileSelectValue(text, row_, column_, value);
    }
    bool changed() override { return !fetched_ || !(stampOf(path_) == stamp_); }

private:
    std::filesystem::path path_;
    std::string row_, column_;
    Stamp stamp_;
    bool fetched_ = false;
};

}  // namespace

bool FileSelectValue(const std::string& fileText, const std::string& row, const std::string& column,
                     std::string& out) {
    std::string text = fileText;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a UTF-8 mark before the first line
    std::string header;
    lineAt(text, 1, header);
    const char delim = delimiterOf(header);
    std::vector<std::string> names;
    size_t pos = 0;
    readRecord(text, pos, delim, names, nullptr);

    const size_t eq = row.find('=');
    if (row.empty() || allDigits(row)) {
        const long n = row.empty() ? 1 : numberOf(row);
        std::string line;
        if (n < 1 || !lineAt(text, n, line)) return false;
        if (column.empty()) {
            out = line;
            return true;
        }
        std::vector<std::string> fields;
        size_t p = 0;
        readRecord(line, p, delim, fields, nullptr);
        return pick(fields, columnIndex(names, column), out);
    }
    if (eq == std::string::npos) return false;
    const int key = columnIndex(names, row.substr(0, eq));
    if (key < 0) return false;
    const std::string wanted = row.substr(eq + 1);
    const int valueColumn = column.empty() ? -1 : columnIndex(names, column);
    if (!column.empty() && valueColumn < 0) return false;
    std::vector<std::string> fields;
    std::string raw;
    while (pos < text.size()) {
        readRecord(text, pos, delim, fields, &raw);
        if (size_t(key) >= fields.size() || fields[size_t(key)] != wanted) continue;
        if (valueColumn < 0) {
            out = raw;
            return true;
        }
        return pick(fields, valueColumn, out);
    }
    return false;
}

std::unique_ptr<Source> OpenFileSource(const Fields& fields, std::string& error) {
    if (fields.source.empty()) {
        error = "No file is named.";
        return nullptr;
    }
    const std::string& r = fields.row;
    if (!r.empty() && !allDigits(r) && r.find('=') == std::string::npos) {
        error = "The row is a line number or column=value.";
        return nullptr;
    }
    return std::make_unique<FileSource>(fields);
}

}  // namespace dbq
