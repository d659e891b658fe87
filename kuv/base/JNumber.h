// Block-chained memory pool, the plain 64-bit pair and the boxed numbers.
#pragma once
#include "JObject.h"

// A byte store made of a chain of equal blocks; positions count over the whole chain.
class MemoryPool : public virtual JObject {
public:
    // A block size below 1 becomes 1. The first block is allocated here, and the constructor
    // throws if there is no memory for it.
    MemoryPool(int blockSize, int increment);
    ~MemoryPool() override;

    // Counts the capacity of the blocks, not the bytes written: a new pool with blocks of 512
    // answers 512. The sum is capped at INT_MAX.
    virtual int getSize();
    virtual void write(int position, const unsigned char* source, int length);
    // A range inside the chain that was never written reads as zeros; only running past the last
    // block, or a negative position, throws. A length below 1 does nothing.
    virtual void read(int position, unsigned char* target, int length);

private:
    // Null on the last block. Each block is a MemoryPool itself and holds the count of the one
    // after it, so releasing the first block frees the chain.
    JPointer<MemoryPool> next;
    // The same for each block of a chain; stepping through it by subtracting one block size relies
    // on that.
    int32_t blockSize;
    int32_t increment;
    unsigned char* buffer;
};

struct Int64Pair {
    uint32_t low = 0, high = 0;

    Int64Pair() = default;
    explicit Int64Pair(uint32_t l) : low(l) {}
    Int64Pair(uint32_t l, uint32_t h) : low(l), high(h) {}
    static Int64Pair fromUint64(uint64_t v) { return Int64Pair(uint32_t(v), uint32_t(v >> 32)); }
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    uint64_t toUint64() const { return uint64_t(high) << 32 | low; }
    void toBytes(uint8_t b[8]) const;   // low word then high word, little-endian
    // A value with a nonzero high word gives -1, but so does low 0xFFFFFFFF with high 0, so -1
    // alone does not prove that the value was too large.
    int toInt() const { return high == 0 ? int(low) : -1; }
    JString* toDecimalString() const;   // "%08u%08u" of high and low; new count
    bool operator==(const Int64Pair& o) const { return low == o.low && high == o.high; }
};
static_assert(sizeof(Int64Pair) == 8, "Int64Pair is two 32-bit words");

// Truncation toward zero as the processor's conversion does it: values outside
// the 32-bit range (and NaN) give INT_MIN.
int kuvTruncToInt(double d);

class JNumber : public virtual JObject {
public:
    virtual char byteValue() = 0;
    virtual unsigned char ubyteValue() = 0;
    virtual int intValue() = 0;
    virtual unsigned uintValue() = 0;
    virtual long longValue() = 0;
    virtual unsigned long ulongValue() = 0;
    virtual Int64Pair int64Value() = 0;
    virtual Int64Pair uint64Value() = 0;
    virtual HashCode int128Value() = 0;
    virtual HashCode uint128Value() = 0;
    virtual short shortValue() = 0;
    virtual unsigned short ushortValue() = 0;
    virtual double doubleValue() = 0;
    virtual double doubleValue2() = 0;
    virtual float floatValue() = 0;
    virtual float floatValue2() = 0;
};

// Common body of JInteger and JDouble: every conversion from the truncated
// integer t() and the real r() of the derived class D (no slots of its own).
template <class D>
class JNumberFromInt : public virtual JNumber {
    // The static_cast needs D to derive from this template directly and not virtually, because C++
    // does not allow a static_cast down from a virtual base.
    int t() { return static_cast<D*>(this)->truncated(); }
    double r() { return static_cast<D*>(this)->real(); }

public:
    // Keeps the low 8 bits: 300 is 0x12C and gives 0x2C, which is 44.
    char byteValue() override { return char(t()); }
    unsigned char ubyteValue() override { return (unsigned char)(t()); }
    int intValue() override { return t(); }
    unsigned uintValue() override { return unsigned(t()); }
    long longValue() override { return t(); }
    // Going through unsigned first makes -1 give 4294967295 even where unsigned long has 64 bits.
    unsigned long ulongValue() override { return (unsigned long)(unsigned(t())); }
    // With the high word at 0, Int64Pair::toInt gives back the same int, negative ones included.
    Int64Pair int64Value() override { return Int64Pair(uint32_t(t()), 0); }
    Int64Pair uint64Value() override { return int64Value(); }
    HashCode int128Value() override { return HashCode(uint32_t(t())); }
    HashCode uint128Value() override { return int128Value(); }
    // Keeps the low 16 bits and reads them as signed: 40000 gives -25536.
    short shortValue() override { return short(uint16_t(t())); }
    unsigned short ushortValue() override { return uint16_t(t()); }
    double doubleValue() override { return r(); }
    double doubleValue2() override { return r(); }
    float floatValue() override { return float(r()); }
    float floatValue2() override { return float(r()); }
};

class JInteger : public JNumberFromInt<JInteger> {
public:
    explicit JInteger(int v) : value(v) {}
    int truncated() const { return value; }
    double real() const { return value; }

private:
    int32_t value;
};

class JDouble : public JNumberFromInt<JDouble> {
public:
    explicit JDouble(double v) : value(v) {}
    // The integer conversions all start from this value: 3.9 gives 3, -3.9 gives -3, and 1e10
    // gives INT_MIN, whose low byte makes byteValue 0. The floating conversions use real() and
    // keep the fraction.
    int truncated() const { return kuvTruncToInt(value); }
    double real() const { return value; }

private:
    double value;
};

// Does not use JNumberFromInt, because its integer conversions start from the 128-bit words and
// its floating ones reinterpret the leading bytes instead of converting a number.
class JInt128Number : public virtual JNumber {
public:
    explicit JInt128Number(const HashCode& v) : value(v) {}

    virtual HashCode getValue() { return value; }
    virtual HashCode getValue2() { return value; }

    char byteValue() override { return char(value.w0); }
    unsigned char ubyteValue() override { return (unsigned char)(value.w0); }
    int intValue() override { return value.toInt(); }
    unsigned uintValue() override { return unsigned(intValue()); }
    long longValue() override { return intValue(); }
    unsigned long ulongValue() override { return (unsigned long)(uintValue()); }
    Int64Pair int64Value() override { return Int64Pair(uint32_t(intValue()), 0); }
    Int64Pair uint64Value() override { return int64Value(); }
    HashCode int128Value() override { return value; }
    HashCode uint128Value() override { return value; }
    short shortValue() override { return short(uint16_t(value.w0)); }
    unsigned short ushortValue() override { return uint16_t(value.w0); }
    double doubleValue() override;
    double doubleValue2() override { return doubleValue(); }
    // Reads the bits of w0 as a float, so w0 = 0x3F800000 gives 1.0 on a little-endian host, not
    // 1065353216.
    float floatValue() override;
    float floatValue2() override { return floatValue(); }

private:
    HashCode value;
};
