// The word lists and the rules of the word check.
#include "lexicon.h"

#include <algorithm>

namespace lex {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Letters: ASCII letters and every byte above 0x7F (letters of the code page
// and the bytes of double-byte characters).
bool isLetter(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80;
}
bool isWordByte(char c) { return isLetter(c) || isDigit(c); }

bool hasUpper(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return lower(c) != c; });
}

}  // namespace

char lower(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The accented capitals 0xC0 to 0xDE lie 0x20 below their small forms, like the ASCII ones;
    // 0xD7, the multiplication sign, sits among them and has no case.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return char(u + 0x20);
    return c;
}
char upper(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return char(u - 0x20);
    return c;
}
std::string lower(const std::string& s) {
    std::string r(s);
    for (char& c : r) c = lower(c);
    return r;
}
std::string upper(const std::string& s) {
    std::string r(s);
    for (char& c : r) c = upper(c);
    return r;
}

// Cuts without losing a byte: lead, word and tail joined give the text again, which Session::check
// relies on to write a change. For "(teh), " end is 6, first 1 and last 4, so the parts are "(",
// "teh" and "), ". Text without a letter or digit leaves the word empty.
WordParts splitWord(const std::string& text) {
    WordParts p;
    size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1])) --end;
    size_t first = 0;
    while (first < end && !isWordByte(text[first])) ++first;
    size_t last = end;
    while (last > first && !isWordByte(text[last - 1])) --last;
    p.lead = text.substr(0, first);
    p.word = text.substr(first, last - first);
    p.tail = text.substr(last);
    return p;
}

int editDistance(const std::string& a, const std::string& b, int limit) {
    const int n = int(a.size()), m = int(b.size());
    // Each step changes the length by at most one, so words of 3 and 8 bytes are at least 5 apart
    // and need no table.
    if (std::abs(n - m) > limit) return limit + 1;
    // Three rows of the optimal-string-alignment table.
    std::vector<int> two(size_t(m) + 1), one(size_t(m) + 1), row(size_t(m) + 1);
    for (int j = 0; j <= m; ++j) one[size_t(j)] = j;
    for (int i = 1; i <= n; ++i) {
        row[0] = i;
        int best = row[0];
        for (int j = 1; j <= m; ++j) {
            const int cost = a[size_t(i - 1)] == b[size_t(j - 1)] ? 0 : 1;
            int v = std::min({one[size_t(j)] + 1, row[size_t(j - 1)] + 1, one[size_t(j - 1)] + cost});
            // A swap of neighbours reads the row before last: for "teh" against "the" at i = j =
            // 3, two[1] is 0, so the swap costs 1 where two substitutions cost 2.
            if (i > 1 && j > 1 && a[size_t(i - 1)] == b[size_t(j - 2)] && a[size_t(i - 2)] == b[size_t(j - 1)])
                v = std::min(v, two[size_t(j - 2)] + 1);
            row[size_t(j)] = v;
            best = std::min(best, v);
        }
        // No later row can get below the smallest value of this one, as a swap from the row before
        // also adds one, so the rest need not be computed.
        if (best > limit) return limit + 1;
        std::swap(two, one);
        std::swap(one, row);
    }
    return std::min(one[size_t(m)], limit + 1);
}

std::string caseLike(const std::string& replacement, const std::string& word) {
    if (word.empty() || replacement.empty()) return replacement;
    const bool firstUpper = lower(word[0]) != word[0];
    if (!firstUpper) return replacement;
    // One capital letter alone, such as "A", counts as capitalised, not as capitals, so its
    // replacement gets one capital only.
    if (word.size() > 1 && upper(word) == word && lower(word) != word) return upper(replacement);
    std::string r(replacement);
    r[0] = upper(r[0]);
    return r;
}

void Lexicon::setWords(std::vector<std::string> listed) {
    listedWords_ = std::move(listed);
    rebuild();
}
void Lexicon::setUserWords(std::vector<std::string> user) {
    user_ = std::move(user);
    rebuild();
}
bool Lexicon::addUserWord(const std::string& word) {
    if (word.empty() || std::find(user_.begin(), user_.end(), word) != user_.end()) return false;
    user_.push_back(word);
    // Appending here keeps order_ and set_ as rebuild would leave them, without copying all the
    // lists again.
    order_.push_back(word);
    set_.insert(word);
    return true;
}
void Lexicon::rebuild() {
    order_ = listedWords_;
    order_.insert(order_.end(), user_.begin(), user_.end());
    set_.clear();
    set_.reserve(order_.size());
    set_.insert(order_.begin(), order_.end());
}

bool Lexicon::known(const std::string& w) const {
    if (w.empty() || listed(w)) return true;
    const std::string low = lower(w);
    // Capitalised or in capitals: the lower-case form listed.
    const bool capitalised = lower(w[0]) != w[0] && lower(w.substr(1)) == w.substr(1);
    const bool capitals = upper(w) == w;
    if ((capitalised || capitals) && listed(low)) return true;
    // In capitals: any listed word with its capitals written.
    if (capitals) {
        // Tried before the scan, as one lookup settles the simple case: "PARIS" finds "Paris".
        // "IPHONE" has no listed "Iphone" and needs the loop, which compares entries of the same
        // length in capitals.
        std::string title(low);
        title[0] = upper(title[0]);
        if (listed(title)) return true;
        for (const std::string& candidate : order_)
            if (candidate.size() == w.size() && hasUpper(candidate) && upper(candidate) == w) return true;
    }
    return false;
}

bool Lexicon::stands(const std::string& w) const {
    if (std::any_of(w.begin(), w.end(), isDigit)) return true;
    // Matched byte for byte, so ignoring "zork" does not cover "Zork".
    if (ignored_.count(w)) return true;
    return known(w);
}

std::vector<std::string> Lexicon::suggestions(const std::string& word, size_t max) const {
    std::vector<std::string> near, far;
    if (word.empty() || max == 0) return near;
    const std::string low = lower(word);
    // One pass in list order fills both groups. It ends early only when near is full, since a word
    // at distance 1 may still follow many at distance 2.
    for (const std::string& candidate : order_) {
        int d = editDistance(word, candidate, 2);
        // A lower-case entry also suits the word's lower-case form.
        if (d > 1 && !hasUpper(candidate)) d = std::min(d, editDistance(low, candidate, 2));
        if (d == 0) continue;  // the word itself, in another case
        if (d == 1) {
            near.push_back(candidate);
            if (near.size() >= max) break;
        } else if (d == 2 && far.size() < max) {
            far.push_back(candidate);
        }
    }
    // Only the places near left open are filled: with max 8, six words at distance 1 leave room
    // for two from far.
    for (const std::string& f : far) {
        if (near.size() >= max) break;
        near.push_back(f);
    }
    return near;
}

std::vector<std::string> parseWordList(const std::string& bytes, std::string (*convert)(const std::string&)) {
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        size_t a = pos, b = end;
        while (a < b && isBlank(bytes[a])) ++a;
        while (b > a && isBlank(bytes[b - 1])) --b;
        // Moved on before the skips, so an empty line cannot hold the loop; a last line without a
        // newline puts pos past the end.
        pos = end + 1;
        if (a == b) continue;
        std::string line = bytes.substr(a, b - a);
        if (convert) line = convert(line);
        if (!line.empty()) words.push_back(std::move(line));
    }
    return words;
}

std::vector<std::string> splitPaths(const std::string& paths) {
    std::vector<std::string> out;
    size_t pos = 0;
    // pos may equal the size: a list ending in ';' gives one more, empty piece, which is dropped,
    // and pos then passes the size and ends the loop.
    while (pos <= paths.size()) {
        size_t end = paths.find(';', pos);
        if (end == std::string::npos) end = paths.size();
        size_t a = pos, b = end;
        while (a < b && isBlank(paths[a])) ++a;
        while (b > a && isBlank(paths[b - 1])) --b;
        if (a < b) out.push_back(paths.substr(a, b - a));
        pos = end + 1;
    }
    return out;
}

}  // namespace lex
