// Pair lists of the style dialogs.
#include "ccpairlist.h"

#include <cstdlib>
#include <cstring>

#include "ccprops.h"

namespace cc {

namespace {

// Turns property strings into editable pair lists and writes them back. Both Read methods bound
// the text, take text without a backtick as a single 171 pair, and otherwise loop over PairReader,
// diverting numeric codes 0 and E0 to version and styleHigh, so those two do not enter the list
// that way. The button list then merges pairs by attribute and state and orders them by
// DisplayRank, while the positioner list replaces by exact code. Write puts a fixed version first,
// then a nonzero styleHigh, then the pairs that fit.
const uint32_t kRunTimeBits = PC_HANDLE | PC_GDI_HANDLE | PC_ADOPT | PC_BORROW;
const uint32_t kKindBits = PC_STRING | PC_HANDLE | PC_GDI_HANDLE;

// Stops at the NUL or after maxChars, whichever comes first, so a full edit buffer without a NUL
// is not read past its end.
std::string bounded(const char* text, size_t maxChars) {
    if (!text) return std::string();
    size_t n = 0;
    while (n < maxChars && text[n]) ++n;
    return std::string(text, n);
}

bool sameValue(const ListPair& a, const ListPair& b) {
    // The kind bits must agree as well, so a text and a number do not count as equal.
    if ((a.code & kKindBits) != (b.code & kKindBits) || a.isString != b.isString) return false;
    return a.isString ? a.str == b.str : a.value == b.value;
}

// Appends one pair with its closing backtick when it fits with the NUL.
bool append(std::string& out, const ListPair& p, size_t room) {
    // The extra 32 bytes hold up to eight code digits, two backticks and the NUL around a text of
    // kEditorTextSize characters.
    char buf[kEditorTextSize + 32];
    size_t n = p.isString ? FormatPair(buf, p.code, p.str.c_str(), sizeof buf)
                          : FormatPair(buf, p.code, p.value, sizeof buf);
    // FormatPair gives 0 for a pair too long for buf; the + 1 keeps a byte for the NUL. A refused
    // pair leaves out untouched, so a later, shorter one can still go in.
    if (n == 0 || out.size() + n + 1 > room) return false;
    out.append(buf, n);
    return true;
}

// Each appended pair ends in a backtick; the text goes back to the dialog without the last one.
std::string finish(std::string out) {
    if (!out.empty() && out.back() == kBacktick) out.pop_back();
    return out;
}

}  // namespace

// Base 0 lets the prefix choose: "0x2F" is hex, "017" is octal 15. A minus sign wraps, so "-1"
// gives 0xFFFFFFFF. Trailing blanks pass, other trailing characters do not.
bool ParseDialogNumber(const std::string& text, uint32_t* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (!end || end == text.c_str()) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool ParseControlId(const std::string& text, uint16_t* out) {
    // strtoull would accept a minus sign and wrap the number, so it is refused beforehand.
    if (text.find('-') != std::string::npos) return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || end == text.c_str()) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // 65535 passes and 65536 does not; out is written only on success.
    if (*end || v > 0xFFFF) return false;
    *out = static_cast<uint16_t>(v);
    return true;
}

// The rank is the attribute's index in the table: attribute 9 gets 4 and 15 gets 7. Control-wide
// codes follow with 10, attributes not in the table with 11.
int DisplayRank(uint32_t code) {
    static const uint32_t order[] = {1, 2, 3, 4, 9, 6, 5, 15, 7, 8};
    uint32_t attr = code & PC_ATTR_MASK;
    if (attr == 0) return 10;
    for (int i = 0; i < 10; ++i)
        if (order[i] == attr) return i;
    return 11;
}

void ButtonPairList::Read(const char* text, size_t maxChars) {
    pairs_.clear();
    std::string t = bounded(text, maxChars);
    if (t.empty()) return;
    if (!HasBacktick(t.c_str())) {
        ListPair p;
        p.code = 0x171;
        p.isString = true;
        p.str = t;
        Merge(p);
        return;
    }
    PairReader r(t.c_str(), Dialect::Button);
    Pair pr;
    while (r.Next(pr)) {
        ListPair p;
        // The reader marks button texts with the adopt bit (171 comes back as 4171); it is
        // stripped here so that Write gives 171 again.
        p.code = pr.code & ~kRunTimeBits;
        p.isString = pr.isString;
        p.value = pr.value;
        if (pr.str) p.str = pr.str;
        // Next hands over a malloc'ed string; it has been copied by now, and free accepts the null
        // of a numeric pair.
        std::free(pr.str);
        if ((p.code & 0xFFF) == 0x000 && !p.isString) { version = p.value; continue; }
        if ((p.code & 0xFFF) == 0x0E0 && !p.isString) { styleHigh = p.value; continue; }
        Merge(p);
    }
}

void ButtonPairList::Merge(const ListPair& in) {
    ListPair p = in;
    uint32_t attr = p.code & PC_ATTR_MASK;
    if (attr == 0) {
        // Control-wide codes: one pair per code.
        for (auto it = pairs_.begin(); it != pairs_.end(); ++it)
            if ((it->code & PC_ATTR_MASK) == 0 && (it->code & PC_WIDE_MASK) == (p.code & PC_WIDE_MASK)) {
                pairs_.erase(it);
                break;
            }
    } else {
        // An old pair with the same attribute and value gives its states to the new one: 14`FFFFFF
        // and 24`FFFFFF become 34`FFFFFF.
        for (auto it = pairs_.begin(); it != pairs_.end(); ++it)
            if ((it->code & PC_ATTR_MASK) == attr && sameValue(*it, p)) {
                p.code |= it->code & PC_STATE_MASK;
                pairs_.erase(it);
                break;
            }
        // Taken after the join, so it includes the inherited states. The other pairs of the
        // attribute lose these states, and one left without a state is erased: 24`0 goes when 34
        // arrives.
        uint32_t covered = p.code & PC_STATE_MASK;
        for (size_t i = 0; i < pairs_.size();) {
            ListPair& e = pairs_[i];
            if ((e.code & PC_ATTR_MASK) == attr) {
                e.code &= ~covered;
                if (!(e.code & PC_STATE_MASK)) {
                    pairs_.erase(pairs_.begin() + static_cast<long>(i));
                    // The erase moved the next pair to index i, so i must not advance.
                    continue;
                }
            }
            ++i;
        }
    }
    // The rank fills the upper 32 bits and therefore outweighs the state or wide bits, which only
    // order pairs of equal rank.
    auto key = [](const ListPair& x) {
        int r = DisplayRank(x.code);
        uint32_t within = (x.code & PC_ATTR_MASK) ? (x.code & PC_STATE_MASK) : (x.code & PC_WIDE_MASK);
        return (static_cast<uint64_t>(r) << 32) | within;
    };
    auto at = pairs_.begin();
    while (at != pairs_.end() && key(*at) <= key(p)) ++at;
    pairs_.insert(at, p);
}

bool ButtonPairList::Remove(size_t index) {
    if (index >= pairs_.size()) return false;
    pairs_.erase(pairs_.begin() + static_cast<long>(index));
    return true;
}

std::string ButtonPairList::Write(size_t room) const {
    std::string out;
    ListPair v;
    // The version written is this constant, not the one Read stored.
    v.value = 0x241;
    append(out, v, room);
    if (styleHigh) {
        ListPair e;
        e.code = 0xE0;
        e.value = styleHigh;
        append(out, e, room);
    }
    for (const ListPair& p : pairs_) append(out, p, room);
    return finish(out);
}

void PosPairList::Defaults() {
    pairs_.clear();
    const std::pair<uint32_t, const char*> defs[] = {
        {0x140, "%.0f"}, {0x150, "0"}, {0x160, "100"}, {0x170, "0"}, {0x180, "1"}};
    for (auto& d : defs) {
        ListPair p;
        p.code = d.first;
        p.isString = true;
        p.str = d.second;
        Set(p);
    }
}

// Compares the whole code. A known code keeps its place, a new one goes to the front, so Defaults
// ends up listed from 180 down to 140.
void PosPairList::Set(const ListPair& p) {
    for (auto& e : pairs_)
        if (e.code == p.code) {
            e = p;
            return;
        }
    pairs_.insert(pairs_.begin(), p);
}

// The pointer refers into pairs_ and may dangle after the next Set, Read or Defaults.
const ListPair* PosPairList::Find(uint32_t code) const {
    for (auto& e : pairs_)
        if (e.code == code) return &e;
    return nullptr;
}

// Does not clear the list: the pairs read are laid over what is there, so after Defaults a code
// missing from the text keeps its default.
void PosPairList::Read(const char* text, size_t maxChars) {
    std::string t = bounded(text, maxChars);
    if (t.empty()) return;
    if (!HasBacktick(t.c_str())) {
        ListPair p;
        p.code = 0x171;
        p.isString = true;
        p.str = t;
        Set(p);
        return;
    }
    PairReader r(t.c_str(), Dialect::Positioner);
    Pair pr;
    while (r.Next(pr)) {
        ListPair p;
        p.code = pr.code & ~kRunTimeBits;
        p.isString = pr.isString;
        p.value = pr.value;
        if (pr.str) p.str = pr.str;
        std::free(pr.str);
        if (p.code == 0 && !p.isString) { version = p.value; continue; }
        if (p.code == 0xE0 && !p.isString) { styleHigh = p.value; continue; }
        Set(p);
    }
}

std::string PosPairList::Write(size_t room) const {
    std::string out;
    ListPair v;
    v.value = 0x270;
    append(out, v, room);
    if (styleHigh) {
        ListPair e;
        e.code = 0xE0;
        e.value = styleHigh;
        append(out, e, room);
    }
    for (const ListPair& p : pairs_) {
        // An emptied edit field drops its pair from the text instead of writing a code without a
        // value.
        if (p.isString && p.str.empty()) continue;
        append(out, p, room);
    }
    return finish(out);
}

}  // namespace cc
