// Concrete byte streams: stdio files, standard input streams and memory.
#pragma once
#include "JStream.h"
#include <cstdio>
#include <istream>
#include <memory>
#include <streambuf>
#include <vector>

class JString;

class FileInputStream : public virtual JInputStream {
public:
    // Binary mode passes bytes untranslated, so offsets count real bytes even on platforms where
    // text mode would rewrite line ends.
    explicit FileInputStream(JString* path);   // opens "rb" and owns the file
    explicit FileInputStream(FILE* f);         // the caller's file
    explicit FileInputStream(std::istream* s); // the caller's stream
    ~FileInputStream() override;

    int JRead() override;
    // Replaces the byte-by-byte loop of JInputStream. BinaryDataInput::readExact takes a count
    // other than n as the end of the stream, so a short return while bytes are still to come would
    // make a typed read throw.
    int JRead(unsigned char* buffer, int offset, int n) override;
    int JSkip(int n) override;
    int JAvailable() override;
    void JClose() override;
    void JMark(int limit) override;
    void JReset() override;
    bool JMarkSupported() override { return true; }
    bool JSeekSupported() override { return true; }
    void JSeek(long position) override;
    long JTell() override;

private:
    std::istream* source;
    FILE* file;
    int32_t mode;   // 0 owned file, 1 caller's file, 2 caller's stream, < 0 closed
    int32_t markPosition;
};

class FileOutputStream : public virtual JOutputStream {
public:
    // "wb" empties an existing file on opening. Under "ab" stdio puts each write at the end of the
    // file even after a seek, so JSeek does not redirect writes there.
    FileOutputStream(JString* path, bool append);   // opens "ab" or "wb" and owns the file
    explicit FileOutputStream(FILE* f);
    ~FileOutputStream() override;

    using JOutputStream::JWrite;
    void JWrite(int byte) override;
    void JWrite(const unsigned char* buffer, int offset, int n) override;
    void JFlush() override;
    bool JSeekSupported() override { return true; }
    void JSeek(long position) override;
    long JTell() override;
    void JClose() override;

    // Tests the pointer alone; it does not tell who owns the file or whether an earlier write
    // failed.
    bool isOpen() const { return file != nullptr; }

private:
    FILE* file;
    bool owns;
};

// A read-only, seekable stream buffer over the caller's bytes (no copy).
class KuvMemoryStreamBuf : public std::streambuf {
public:
    // The bytes must stay alive and in place for as long as this buffer, or a stream reading
    // through it, is in use.
    KuvMemoryStreamBuf(const char* data, size_t n);

protected:
    // The std::streambuf default reports failure for a seek, so tellg and seekg on an istream over
    // this buffer depend on this override and the next.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
};

class StringReader : public virtual JInputStream {
public:
    StringReader(const char* text, int length);   // length -1: up to the NUL
    ~StringReader() override;

    virtual const char* getBuffer();
    virtual int length();

    int JRead() override;
    int JRead(unsigned char* buffer, int offset, int n) override;
    int JSkip(int n) override;
    int JAvailable() override;
    void JClose() override;
    void JMark(int limit) override;
    void JReset() override;
    bool JMarkSupported() override;
    bool JSeekSupported() override;
    void JSeek(long position) override;
    long JTell() override;

private:
    const char* text;
    size_t size;
    // Members are destroyed in reverse order: input, then stream, then buf. Keep this declaration
    // order, since FileInputStream does not own an istream given to it and an istream does not own
    // its buffer.
    std::unique_ptr<KuvMemoryStreamBuf> buf;
    std::unique_ptr<std::istream> stream;
    JPointer<FileInputStream> input;
    bool ownsStream;
};

class StringWriter : public virtual JOutputStream {
public:
    StringWriter();
    ~StringWriter() override;

    virtual const char* getBuffer();
    virtual int getBufferSize();

    void JWrite(int byte) override;
    void JWrite(const unsigned char* buffer, int offset, int n) override;
    void JFlush() override {}
    bool JSeekSupported() override { return true; }
    void JSeek(long position) override;
    long JTell() override;
    void JClose() override;

private:
    void put(const unsigned char* p, size_t n);
    // Null marks the closed state, so code has to test for it before touching the vector.
    std::unique_ptr<std::vector<unsigned char>> output;   // null once closed
    size_t writePos;
    bool ownsStream;
    bool dirty;
    char* text;
    int32_t length;
};
