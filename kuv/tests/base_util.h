// Small fixtures for the base library's tests.
#pragma once
#include "JObject.h"
#include "JStream.h"
#include "JString.h"
#include <string>
#include <vector>

// An object that counts its own destruction.
class Tracked : public virtual JObject {
public:
    explicit Tracked(int* deaths) : deaths_(deaths) {}
    Tracked(int* deaths, const HashCode& h) : JObject(h), deaths_(deaths) {}
    ~Tracked() override { ++*deaths_; }

private:
    int* deaths_;
};

// A byte source over a vector that answers -1 at its end (no error at the end).
class BytesIn : public virtual JInputStream {
public:
    explicit BytesIn(std::vector<unsigned char> b) : bytes(std::move(b)) {}
    using JInputStream::JRead;
    int JRead() override { return pos < bytes.size() ? bytes[pos++] : -1; }
    void JSeek(long p) override { pos = size_t(p); }
    long JTell() override { return long(pos); }
    std::vector<unsigned char> bytes;
    size_t pos = 0;
};

class BytesOut : public virtual JOutputStream {
public:
    using JOutputStream::JWrite;
    void JWrite(int b) override { bytes.push_back(static_cast<unsigned char>(b)); }
    void JSeek(long) override {}
    long JTell() override { return long(bytes.size()); }
    std::vector<unsigned char> bytes;
};

inline BytesIn* textIn(const std::string& s) { return new BytesIn(std::vector<unsigned char>(s.begin(), s.end())); }

// Text of a string with a new count, which it gives back.
inline std::string take(JString* s) {
    std::string r = s && s->getText() ? s->getText() : "<null>";
    if (s) s->release();
    return r;
}

// Runs f, expects a base exception of type E by value, returns its message.
template <class E, class F>
std::string thrownMessage(F f) {
    try {
        f();
    } catch (E& e) {
        return e.messageText();
    } catch (...) {
        return "<other exception>";
    }
    return "<nothing thrown>";
}
