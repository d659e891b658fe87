/*
 * Keeps text in a malloc'd, NUL-terminated buffer owned by the string object; a null pointer means
 * "no text" and is not equal to an empty string. Assignment and appending build a whole new buffer
 * before the old one is freed. Exceptions hold their message as such a string and hand it out
 * either counted or borrowed.
 */
#include "JString.h"
#include "JNumber.h"
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
const char kNoMemory[] = "Cannot allocate memory in JString constructor.";

char* copyBytes(const char* s, size_t n) {
    char* t = static_cast<char*>(std::malloc(n + 1));
    if (!t) throw JOutOfMemoryException(kNoMemory);
    if (n) std::memcpy(t, s, n);
    t[n] = 0;
    return t;
}
}  // namespace

JString::JString(const char* s) : text(nullptr), quoted(0) {
    if (s) text = copyBytes(s, std::strlen(s));
}

JString::JString(const HashCode& identity, const char* s) : JObject(identity), text(nullptr), quoted(0) {
    if (s) text = copyBytes(s, std::strlen(s));
}

JString::JString(const char* buffer, int offset, int length) : text(nullptr), quoted(0) {
    if (length < 0) length = 0;
    text = copyBytes(buffer ? buffer + offset : "", buffer ? size_t(length) : 0);
}

JString::JString(MemoryPool* pool, int offset, int length) : text(nullptr), quoted(0) {
    if (length < 0) length = 0;
    // The buffer stays local until the read succeeds: a constructor that throws runs no
    // destructor, so the catch block must free it.
    char* t = static_cast<char*>(std::calloc(size_t(length) + 1, 1));
    if (!t) throw JOutOfMemoryException(kNoMemory);
    try {
        pool->read(offset, reinterpret_cast<unsigned char*>(t), length);
    } catch (...) {
        std::free(t);
        throw;
    }
    t[length] = 0;
    text = t;
}

JString::~JString() { std::free(text); }

// Null leaves the text as it is. The copy is made before the old buffer goes, so s may point into
// the middle of the current text.
JString& JString::operator=(const char* s) {
    if (!s || s == text) return *this;
    size_t n = std::strlen(s);
    char* t = static_cast<char*>(std::malloc(n + 1));
    if (t) std::memcpy(t, s, n + 1);
    std::free(text);
    text = t;
    return *this;
}

bool JString::equals(const char* s) {
    if (!s) return text == nullptr;
    if (!text) return false;
    return std::strcmp(text, s) == 0;
}

int JString::length() { return text ? int(std::strlen(text)) : 0; }

// Clamps instead of throwing. With "hello", (3, 9) gives "lo"; (7, 9) moves both ends to 5 and
// gives an empty string.
JString* JString::substring(int begin, int end) {
    int n = length();
    if (begin < 0) begin = 0;
    if (end > n) end = n;
    if (end < begin) end = begin;
    if (begin > n) begin = end = n;
    return new (std::nothrow) JString(text ? text : "", begin, end - begin);
}

JString* JString::substring(int begin) { return substring(begin, length()); }

// Freeing the old buffer last lets s lie inside it, as when a string is appended to itself.
void JString::appendBytes(const char* s, int n) {
    int old = length();
    char* t = static_cast<char*>(std::malloc(size_t(old) + size_t(n) + 1));
    if (!t) throw JOutOfMemoryException(kNoMemory);
    if (old) std::memcpy(t, text, size_t(old));
    if (n) std::memcpy(t + old, s, size_t(n));
    t[old + n] = 0;
    std::free(text);
    text = t;
}

void JString::append(char c) { appendBytes(&c, 1); }

void JString::append(const char* s) {
    if (s) appendBytes(s, int(std::strlen(s)));
}

void JString::append(JString* other) {
    if (other) append(other->getText());
}

char JString::getChar(int index) {
    // Without text length() is 0, so this test also keeps a null text from being indexed.
    if (index < 0 || index >= length())
        throw JArrayIndexOutOfBoundsException("JString::getChar: index too large");
    return text[index];
}

JException::JException(const char* msg) : message(new (std::nothrow) JString(msg)) {}

JException::JException(const HashCode& identity, const char* msg)
    : JObject(identity), message(new (std::nothrow) JString(identity, msg)) {}

// The caller must release the result, which is null if the message object could not be allocated.
JString* JException::getMessage() {
    JString* s = message.get();
    if (s) s->addRef();
    return s;
}

JString* JException::getMessage2() { return getMessage(); }

const char* JException::messageText() const {
    JString* s = message.get();
    return s && s->getText() ? s->getText() : "";
}
