// Byte streams, typed data streams and their binary implementation.
#pragma once
#include "JNumber.h"
#include "JObject.h"

class JString;

// JObject is a virtual base here and in the other stream interfaces, so an object reached through
// several of them has one count and one identity.
class JInputStream : public virtual JObject {
public:
    // Returns the number of bytes read, 0 for a length below 1, or -1 if the end comes first. The
    // default calls JRead() for each byte, so a subclass need only supply that one.
    virtual int JRead(unsigned char* buffer, int offset, int length);
    virtual int JRead() = 0;   // 0..255, -1 at the end
    virtual int JSkip(int n);
    // The default 0 does not mean the end of the stream; only -1 from a read does.
    virtual int JAvailable() { return 0; }
    virtual void JClose() {}
    virtual void JMark(int) {}
    // Does nothing by default and reports no error, so ask JMarkSupported before relying on a
    // return to the mark.
    virtual void JReset() {}
    virtual bool JMarkSupported() { return false; }
    virtual bool JSeekSupported() { return false; }
    // long has 32 bits on some platforms, and positions beyond 2147483647 cannot be expressed
    // there.
    virtual void JSeek(long position) = 0;
    virtual long JTell() = 0;
};

class JOutputStream : public virtual JObject {
public:
    virtual void JWrite(const unsigned char* buffer, int offset, int length);
    // Receives values from 0 to 255 from the default bulk write, which calls it once for each byte
    // in order.
    virtual void JWrite(int byte) = 0;
    virtual void JFlush() {}
    virtual bool JSeekSupported() { return false; }
    virtual void JSeek(long position) = 0;
    virtual long JTell() = 0;
    virtual void JClose() {}
};

class JDataInput : public virtual JInputStream {
public:
    JDataInput() : byteOrder(1) {}
    virtual int getByteOrder() { return byteOrder; }
    // The value is not checked. The binary reader compares it with 1, so any other number acts as
    // big-endian. A change applies from the next typed read and leaves raw bytes alone.
    virtual int setByteOrder(int order) { return byteOrder = order; }
    virtual int JRead8() = 0;
    virtual int JRead16() = 0;
    virtual int JRead32() = 0;
    virtual Int64Pair JRead64() = 0;
    virtual HashCode JRead128() = 0;
    virtual JString* JReadString() = 0;   // new count
    virtual double JReadDouble() = 0;

protected:
    int32_t byteOrder;   // 1 little-endian, 0 big-endian
};

class JDataOutput : public virtual JOutputStream {
public:
    JDataOutput() : byteOrder(1) {}
    virtual int getByteOrder() { return byteOrder; }
    virtual int setByteOrder(int order) { return byteOrder = order; }
    virtual void JWrite8(char v) = 0;
    virtual void JWrite16(short v) = 0;
    virtual void JWrite32(int v) = 0;
    virtual void JWrite64(Int64Pair v) = 0;
    virtual void JWrite128(HashCode v) = 0;
    virtual void JWriteString(const char* s) = 0;
    virtual void JWriteDouble(double v) = 0;

protected:
    // Must match the reader's order: 1 written as 32 bits in order 1 reads as 16777216 in order 0.
    // Strings and single bytes are the same in both.
    int32_t byteOrder;
};

// The typed reads treat a null input as the end of the stream, but the forwarding methods call
// straight through it and need a real one.
class BinaryDataInput : public virtual JDataInput {
public:
    BinaryDataInput(JInputStream* in, int byteOrder);

    int JRead(unsigned char* buffer, int offset, int length) override { return in->JRead(buffer, offset, length); }
    int JRead() override { return in->JRead(); }
    int JSkip(int n) override { return in->JSkip(n); }
    int JAvailable() override { return in->JAvailable(); }
    // Closes the wrapped stream itself, so anyone else holding that stream finds it closed too.
    void JClose() override { in->JClose(); }
    void JMark(int limit) override { in->JMark(limit); }
    void JReset() override { in->JReset(); }
    bool JMarkSupported() override { return in->JMarkSupported(); }
    bool JSeekSupported() override { return true; }
    void JSeek(long position) override { in->JSeek(position); }
    long JTell() override { return in->JTell(); }

    int JRead8() override;
    int JRead16() override;
    int JRead32() override;
    Int64Pair JRead64() override;
    HashCode JRead128() override;
    JString* JReadString() override;
    double JReadDouble() override;

private:
    // Reads exactly n bytes in stream order, else throws the end-of-stream exception.
    void readExact(unsigned char* b, int n, const char* eofMessage);
    // Assembles n bytes (n <= 8) read in the current byte order into a number.
    uint64_t assemble(const unsigned char* b, int n) const;
    // This count keeps the wrapped stream alive as long as the reader, even after the caller
    // releases its own.
    JPointer<JInputStream> in;
};

class BinaryDataOutput : public virtual JDataOutput {
public:
    // The output must not be null, since the write methods call it without a test.
    BinaryDataOutput(JOutputStream* out, int byteOrder);

    // Raw bytes go out as given; the byte order affects only the typed writes.
    void JWrite(const unsigned char* buffer, int offset, int length) override { out->JWrite(buffer, offset, length); }
    void JWrite(int byte) override { out->JWrite(byte); }
    void JFlush() override { out->JFlush(); }
    bool JSeekSupported() override { return true; }
    void JSeek(long position) override { out->JSeek(position); }
    long JTell() override { return out->JTell(); }
    void JClose() override { out->JClose(); }

    void JWrite8(char v) override;
    void JWrite16(short v) override;
    void JWrite32(int v) override;
    void JWrite64(Int64Pair v) override;
    void JWrite128(HashCode v) override;
    void JWriteString(const char* s) override;
    void JWriteDouble(double v) override;

private:
    // Sends the low n bytes of v. n may be at most 8, the size of the local array that holds them.
    void writeNumber(uint64_t v, int n);
    JPointer<JOutputStream> out;
};
