// The 16-byte value in which identities, hash codes and GUIDs travel: four
// 32-bit words, word 0 least significant. The base library calls it HashCode.
#pragma once
#include <cstddef>
#include <cstdint>

class JString;

struct JInt128 {
    uint32_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;

    JInt128() = default;
    explicit JInt128(uint32_t v) : w0(v) {}
    JInt128(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : w0(a), w1(b), w2(c), w3(d) {}

    // The 16 bytes of a GUID as it lies in memory (Data1, Data2, Data3 little-endian, Data4).
    static JInt128 fromBytes(const uint8_t b[16]);
    void toBytes(uint8_t b[16]) const;

    bool operator==(const JInt128& o) const {
        return w0 == o.w0 && w1 == o.w1 && w2 == o.w2 && w3 == o.w3;
    }
    bool operator!=(const JInt128& o) const { return !(*this == o); }

    int toInt() const { return (w1 | w2 | w3) ? 2147483647 : static_cast<int>(w0); }
    JString* toDecimalString() const;  // "%08u%08u%08u%08u", w3 first; new count
    JString* toGuidString() const;     // registry form without braces; new count
};
static_assert(sizeof(JInt128) == 16, "JInt128 is four 32-bit words");
static_assert(offsetof(JInt128, w0) == 0 && offsetof(JInt128, w3) == 12, "word 0 first");

typedef JInt128 HashCode;
