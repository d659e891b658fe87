#include "JObject.h"

#include <vector>
#include "JString.h"
#include "guid_seam.h"
#include <cstdio>
#include <new>

HashCode HashCode::fromBytes(const uint8_t b[16]) {
    auto word = [b](int i) {
        return uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24;
    };
    return HashCode(word(0), word(4), word(8), word(12));
}

void HashCode::toBytes(uint8_t b[16]) const {
    const uint32_t w[4] = {w0, w1, w2, w3};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) b[i * 4 + k] = uint8_t(w[i] >> (8 * k));
}

JString* HashCode::toDecimalString() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%08u%08u%08u%08u", unsigned(w3), unsigned(w2), unsigned(w1), unsigned(w0));
    return new (std::nothrow) JString(buf);
}

JString* HashCode::toGuidString() const {
    uint8_t b[16];
    toBytes(b);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", unsigned(w0),
                  unsigned(w1 & 0xFFFF), unsigned(w1 >> 16), b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return new (std::nothrow) JString(buf);
}

JObject::JObject() : refCount(1) {
    uint8_t g[16];
    if (!kuvCreateGuid(g)) throw JException(HashCode(), "Cannot create hash code.");  // no identity to draw for it either
    hashCode = HashCode::fromBytes(g);
}

JObject::JObject(const HashCode& identity) : refCount(1), hashCode(identity) {}

JObject::JObject(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) : refCount(1), hashCode(w0, w1, w2, w3) {}

JObject::~JObject() = default;

bool JObject::equals(JObject* other) {
    return other != nullptr && other->getHashCode() == getHashCode();
}

HashCode JObject::getHashCode() { return hashCode; }

int JObject::getRefCount() { return refCount; }

// Objects whose count reaches 0 while another object is being destroyed wait
// in a list that the outermost release works through, so a chain of values
// nested thousands deep is destroyed in a loop rather than by recursion.
namespace {
thread_local std::vector<JObject*>* t_dying = nullptr;
}

void JObject::release() {
    if (refCount < 1) return;
    if (--refCount != 0) return;
    if (t_dying) {
        try {
            t_dying->push_back(this);
            return;
        } catch (...) {
            delete this;  // no room to wait: destroyed at once
            return;
        }
    }
    std::vector<JObject*> dying;
    t_dying = &dying;
    delete this;
    while (!dying.empty()) {
        JObject* o = dying.back();
        dying.pop_back();
        delete o;
    }
    t_dying = nullptr;
}

bool JObject::equals(JObject* a, JObject* b) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    return a->getHashCode() == b->getHashCode();
}
