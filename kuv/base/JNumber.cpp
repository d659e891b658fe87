/*
 * Stores bytes in a chain of equal blocks and does the number conversions that need more than a
 * cast. Reads and writes walk from the first block, taking one block size off the position at each
 * step until it falls inside a block. A write lengthens the chain as it goes, while a read past
 * the end throws. The conversions share no state with the store.
 */
#include "JNumber.h"
#include "JString.h"
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

int kuvTruncToInt(double d) {
    // The negated test also catches NaN, for which both comparisons are false, and keeps int(d)
    // away from values where it is undefined. The low bound is one below INT_MIN because
    // -2147483648.5 still truncates to -2147483648.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT_MIN;
    return int(d);
}

MemoryPool::MemoryPool(int size, int inc) : blockSize(size < 1 ? 1 : size), increment(inc), buffer(nullptr) {
    // Zero filling makes bytes that a later write skips over read back as 0.
    buffer = static_cast<unsigned char*>(std::calloc(size_t(blockSize), 1));
    if (!buffer) throw JOutOfMemoryException("MemoryPool out of memory.");
}

MemoryPool::~MemoryPool() {
    std::free(buffer);
    // Unlink the chain one block at a time, so a long chain does not recurse.
    MemoryPool* n = next.detach();
    while (n) {
        MemoryPool* after = n->next.detach();
        n->release();
        n = after;
    }
}

int MemoryPool::getSize() {
    int64_t total = 0;
    for (MemoryPool* b = this; b; b = b->next.get()) total += b->blockSize;
    return total > INT_MAX ? INT_MAX : int(total);
}

void MemoryPool::write(int position, const unsigned char* source, int length) {
    if (length <= 0) return;
    if (position < 0) throw JArrayIndexOutOfBoundsException("MemoryPool read: out of bounds.");
    MemoryPool* b = this;
    int64_t pos = position;
    while (true) {
        // Zero or negative when the position lies beyond this block. With blocks of 512, writing
        // 100 bytes at position 1000 gives -488 here, then 24 bytes go to the second block at 488
        // and the last 76 to the third.
        int64_t available = b->blockSize - pos;
        if (available > 0) {
            int n = int(available < length ? available : length);
            std::memcpy(b->buffer + pos, source, size_t(n));
            source += n;
            length -= n;
            pos += n;
        }
        if (length == 0) return;
        if (b->next.isNull()) b->next = new MemoryPool(b->blockSize, b->increment);
        pos -= b->blockSize;
        b = b->next.get();
    }
}

void MemoryPool::read(int position, unsigned char* target, int length) {
    if (length <= 0) return;
    if (position < 0) throw JArrayIndexOutOfBoundsException("MemoryPool read: out of bounds.");
    MemoryPool* b = this;
    int64_t pos = position;
    while (true) {
        int64_t available = b->blockSize - pos;
        if (available > 0) {
            int n = int(available < length ? available : length);
            std::memcpy(target, b->buffer + pos, size_t(n));
            target += n;
            length -= n;
            pos += n;
        }
        if (length == 0) return;
        if (b->next.isNull()) throw JArrayIndexOutOfBoundsException("MemoryPool read: out of bounds.");
        pos -= b->blockSize;
        b = b->next.get();
    }
}

void Int64Pair::toBytes(uint8_t b[8]) const {
    for (int k = 0; k < 4; ++k) {
        b[k] = uint8_t(low >> (8 * k));
        b[4 + k] = uint8_t(high >> (8 * k));
    }
}

JString* Int64Pair::toDecimalString() const {
    char buf[32];
    // Each word is printed on its own: high 1 and low 5 give 0000000100000005, which is not the
    // decimal value of the 64-bit number.
    std::snprintf(buf, sizeof buf, "%08u%08u", unsigned(high), unsigned(low));
    return new (std::nothrow) JString(buf);
}

double JInt128Number::doubleValue() {
    uint8_t b[16];
    value.toBytes(b);
    double d;
    // Takes the bit pattern, not the numeric value: w0 = 0 and w1 = 0x3FF00000 give 1.0 on a
    // little-endian host.
    std::memcpy(&d, b, 8);
    return d;
}

float JInt128Number::floatValue() {
    uint8_t b[16];
    value.toBytes(b);
    float f;
    std::memcpy(&f, b, 4);
    return f;
}
