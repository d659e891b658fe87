/*
 * Gives byte streams their default bulk operations and moves typed values through them in either
 * byte order. A typed read fetches its exact number of bytes, then assembles them by significance;
 * a typed write splits the value the same way before handing it to the wrapped stream. Doubles
 * travel as their 64-bit pattern and strings as bytes up to a NUL. Nothing is read ahead or held
 * back here, so raw and typed calls on one stream can be mixed.
 */
#include "JStream.h"
#include "JString.h"
#include <cstring>
#include <utility>

int JInputStream::JRead(unsigned char* buffer, int offset, int length) {
    if (!buffer) throw JNullPointerException("JInputStream.read : buff=NULL");
    if (length < 1) return 0;
    int n = 0;
    while (n < length) {
        int c = JRead();
        if (c < 0) break;
        buffer[offset + n++] = static_cast<unsigned char>(c);
    }
    // The end of the stream shows as -1 only if no byte was read; otherwise the short count is
    // returned and the next call gives -1.
    return n == 0 ? -1 : n;
}

// Skips by reading and discarding, so it also works on streams that cannot seek. Reaching the end
// before the first byte gives -1.
int JInputStream::JSkip(int n) {
    if (n < 1) return 0;
    int k = 0;
    while (k < n && JRead() >= 0) ++k;
    return k == 0 ? -1 : k;
}

void JOutputStream::JWrite(const unsigned char* buffer, int offset, int length) {
    if (!buffer) throw JNullPointerException("JOutputStream.JWrite : buff=NULL");
    for (int i = 0; i < length; ++i) JWrite(int(buffer[offset + i]));
}

BinaryDataInput::BinaryDataInput(JInputStream* input, int order) {
    // Takes a count of its own; the caller keeps the one it has.
    in.share(input);
    byteOrder = order;
}

void BinaryDataInput::readExact(unsigned char* b, int n, const char* eofMessage) {
    // Bytes taken before a short read are not put back, so the stream position has moved when this
    // throws.
    if (in.isNull() || in->JRead(b, 0, n) != n) throw JEOFException(eofMessage);
}

uint64_t BinaryDataInput::assemble(const unsigned char* b, int n) const {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        // Stream bytes 0x12 0x34 give 0x3412 in order 1 and 0x1234 otherwise.
        int k = byteOrder == 1 ? i : n - 1 - i;   // k: significance of byte i on the stream
        v |= uint64_t(b[i]) << (8 * k);
    }
    return v;
}

int BinaryDataInput::JRead8() {
    int c = in.isNull() ? -1 : in->JRead();
    if (c < 0) throw JEOFException("BinaryDataInput::JRead8(). EOF reached.");
    return c & 0xFF;
}

int BinaryDataInput::JRead16() {
    unsigned char b[2];
    readExact(b, 2, "BinaryDataInput::JRead16(). EOF reached.");
    // The result is 0 to 65535 and is not sign-extended: the bytes of a short -1 come back as
    // 65535, and the caller must cast.
    return int(assemble(b, 2));
}

int BinaryDataInput::JRead32() {
    unsigned char b[4];
    readExact(b, 4, "BinaryDataInput::JRead32(). EOF reached.");
    return int(uint32_t(assemble(b, 4)));
}

Int64Pair BinaryDataInput::JRead64() {
    unsigned char b[8];
    readExact(b, 8, "BinaryDataInput::JRead64(). EOF reached.");
    return Int64Pair::fromUint64(assemble(b, 8));
}

HashCode BinaryDataInput::JRead128() {
    unsigned char b[16];
    readExact(b, 16, "BinaryDataInput::JRead128(). EOF reached.");
    if (byteOrder != 1) {
        // fromBytes expects the least significant byte first, so a big-endian value is reversed as
        // a whole, across all four words.
        for (int i = 0; i < 8; ++i) std::swap(b[i], b[15 - i]);
    }
    return HashCode::fromBytes(b);
}

JString* BinaryDataInput::JReadString() {
    JPointer<MemoryPool> pool(new MemoryPool(512, 512));
    // Collects bytes so that the pool, which walks its chain from the start on each write, is
    // called once per chunk and not once per byte.
    unsigned char chunk[512];
    int total = 0;
    bool anyByte = false, done = false;
    while (!done) {
        int n = 0;
        while (n < 512) {
            int c = in.isNull() ? -1 : in->JRead();
            if (c < 0) {
                if (!anyByte) throw JEOFException("BinaryDataInput::JReadString(). EOF reached.");
                done = true;   // the end of the stream ends the text
                break;
            }
            // Set before the NUL test, so a lone NUL counts as an empty string and not as the end
            // of the stream.
            anyByte = true;
            if (c == 0) { done = true; break; }
            chunk[n++] = static_cast<unsigned char>(c);
        }
        if (n) {
            // Tested by subtraction because total + n could overflow int.
            if (total > 0x7FFFFFFF - n) throw JOutOfMemoryException("MemoryPool out of memory.");
            pool->write(total, chunk, n);
            total += n;
        }
    }
    return new JString(pool.get(), 0, total);
}

double BinaryDataInput::JReadDouble() {
    uint64_t v = JRead64().toUint64();
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

BinaryDataOutput::BinaryDataOutput(JOutputStream* output, int order) {
    out.share(output);
    byteOrder = order;
}

void BinaryDataOutput::writeNumber(uint64_t v, int n) {
    unsigned char b[8];
    for (int i = 0; i < n; ++i) {
        int k = byteOrder == 1 ? i : n - 1 - i;
        b[i] = uint8_t(v >> (8 * k));
    }
    // The array is already in stream order, so both branches send the same bytes; they differ only
    // in which JWrite the target receives.
    if (byteOrder == 1) {
        out->JWrite(b, 0, n);
    } else {
        for (int i = 0; i < n; ++i) out->JWrite(int(b[i]));
    }
}

// The cast keeps a negative char within 0 to 255: -1 is sent as 255.
void BinaryDataOutput::JWrite8(char v) { out->JWrite(int(static_cast<unsigned char>(v))); }
void BinaryDataOutput::JWrite16(short v) { writeNumber(uint16_t(v), 2); }
void BinaryDataOutput::JWrite32(int v) { writeNumber(uint32_t(v), 4); }
void BinaryDataOutput::JWrite64(Int64Pair v) { writeNumber(v.toUint64(), 8); }

void BinaryDataOutput::JWrite128(HashCode v) {
    unsigned char b[16];
    v.toBytes(b);
    if (byteOrder == 1) {
        out->JWrite(b, 0, 16);
    } else {
        for (int i = 15; i >= 0; --i) out->JWrite(int(b[i]));
    }
}

void BinaryDataOutput::JWriteString(const char* s) {
    // Null writes nothing at all, whereas an empty string writes its single NUL.
    if (!s) return;
    size_t n = std::strlen(s);
    // The extra byte is the NUL that JReadString stops at; without it the reader would run on into
    // the next value.
    out->JWrite(reinterpret_cast<const unsigned char*>(s), 0, int(n + 1));
}

void BinaryDataOutput::JWriteDouble(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    JWrite64(Int64Pair::fromUint64(u));
}
