/*
 * Builds one line in a caller's buffer by running the registered prefix functions, copying the
 * text and running the suffix functions. A write position is threaded through: each step takes it,
 * advances it and returns it, and a full buffer ends the line early instead of failing. The two
 * function lists are changed and read under the object's lock, which format holds while the
 * functions run.
 */
#include "formatter.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace journal {

namespace {

// Appends a whole string that fits before end, or nothing.
char* appendWhole(char* dst, char* end, const char* s) {
    if (!dst || !end || !s || dst >= end) return dst;
    size_t n = std::strlen(s);
    // The text must be shorter than the room, so that the result stays before end as run requires:
    // with 10 bytes left, 9 characters go in and 10 are dropped whole.
    if (n == 0 || n >= static_cast<size_t>(end - dst)) return dst;
    std::memcpy(dst, s, n);
    return dst + n;
}

bool brokenDown(bool local, std::tm* out) {
    time_t t = now();
#ifdef _WIN32
    // The Windows C library keeps these results per thread.
    const std::tm* r = local ? std::localtime(&t) : std::gmtime(&t);
    if (!r) return false;
    *out = *r;
    return true;
#else
    return (local ? localtime_r(&t, out) : gmtime_r(&t, out)) != nullptr;
#endif
}

}  // namespace

char* AppendText(char* dst, char* end, intptr_t text) {
    return appendWhole(dst, end, reinterpret_cast<const char*>(text));
}

char* AppendDate(char* dst, char* end, intptr_t local) {
    if (!dst || !end) return dst;
    std::tm tm{};
    if (!brokenDown(local != 0, &tm)) return dst;
    char s[64];
    std::snprintf(s, sizeof s, "%d/%d/%d\t", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return appendWhole(dst, end, s);
}

char* AppendTime(char* dst, char* end, intptr_t local) {
    if (!dst || !end) return dst;
    std::tm tm{};
    if (!brokenDown(local != 0, &tm)) return dst;
    char s[64];
    std::snprintf(s, sizeof s, "%d:%d:%d\t", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return appendWhole(dst, end, s);
}

char* Formatter::run(const std::vector<Entry>& list, char* pos, char* end) {
    for (const Entry& e : list) {
        if (pos >= end) break;
        // A space follows even when the function appended nothing. AppendDate on 7 March 2024
        // gives "3/7/2024", a tab and then this space.
        pos = e.function(pos, end, e.argument);
        if (pos >= end) break;  // a function must answer a position before end
        *pos++ = ' ';
    }
    return pos;
}

char* Formatter::format(char* dst, char* end, const char* text) {
    LockGuard g(this);
    if (!dst || !end || !text) return dst;
    char* pos = run(prefixes_, dst, end);
    while (*text && pos < end) *pos++ = *text++;
    // A full line leaves pos at end and the terminator goes there, so end itself must be a
    // writable byte of the buffer.
    pos = run(suffixes_, pos, end);
    *pos = '\0';
    return pos;
}

bool Formatter::add(std::vector<Entry>& list, PrefixFunction function, intptr_t argument) {
    LockGuard g(this);
    if (!function) return false;
    try {
        // Duplicates are kept: a pair added twice runs twice, in the order of adding.
        list.push_back(Entry{function, argument});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool Formatter::remove(std::vector<Entry>& list, PrefixFunction function, intptr_t argument) {
    LockGuard g(this);
    if (!function) return false;
    // Function and argument must both match, and every match goes. For AppendText the argument is
    // an address, so equal text stored elsewhere does not match.
    auto it = std::remove_if(list.begin(), list.end(), [&](const Entry& e) {
        return e.function == function && e.argument == argument;
    });
    bool removed = it != list.end();
    list.erase(it, list.end());
    return removed;
}

bool Formatter::addPrefix(PrefixFunction f, intptr_t a) { return add(prefixes_, f, a); }
bool Formatter::addSuffix(PrefixFunction f, intptr_t a) { return add(suffixes_, f, a); }
bool Formatter::removePrefix(PrefixFunction f, intptr_t a) { return remove(prefixes_, f, a); }
bool Formatter::removeSuffix(PrefixFunction f, intptr_t a) { return remove(suffixes_, f, a); }

}  // namespace journal
