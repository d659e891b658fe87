// Streams of values: the common bases, the binary streams with the binary form,
// the text writer and reader, and the text-file and string streams over them.
#pragma once
#include "JFileStream.h"
#include "KUVException_Impl.h"
#include <atomic>
#include <cstring>
#include <new>
#include "KUV_Meta.h"
#include "StreamTokenizer.h"

// Runs f, turning the base library's stream exceptions into the library's own,
// thrown by pointer with the same message.
template <class F>
auto kuvConvertIO(F f) -> decltype(f()) {
    try {
        return f();
    } catch (JNullPointerException& e) {
        kuvThrow<KUVNullPointerException_Impl>(e.messageText());
    } catch (JEOFException& e) {
        kuvThrow<KUVEOFException_Impl>(e.messageText());
    } catch (JIOException& e) {
        kuvThrow<KUVIOException_Impl>(e.messageText());
    }
}

class KUVInputStream_Impl : public virtual KUVInputStream, public virtual JObject {
public:
    void addRef() override { JObject::addRef(); }
    void release() override { JObject::release(); }
    JInt128* getHashCode(JInt128* out) override {
        if (out) *out = hashCode;
        return out;
    }
    using JObject::getHashCode;
    int getVersion() override { return 1; }
    int getRefCount() override { return 1; }
};

class KUVOutputStream_Impl : public virtual KUVOutputStream, public virtual JObject {
public:
    void addRef() override { JObject::addRef(); }
    void release() override { JObject::release(); }
    JInt128* getHashCode(JInt128* out) override {
        if (out) *out = hashCode;
        return out;
    }
    using JObject::getHashCode;
    int getVersion() override { return 1; }
    int getRefCount() override { return 1; }
};

// Working memory handed from one binary stream to the next: a tree written or
// read on fresh streams one after another neither grows its arrays again nor
// faults in new pages each time. One spare per kind of array (the tag tells
// apart arrays of one type), taken and given back whole, so streams on other
// threads at the same time simply find none; arrays above a few megabytes go
// back to the heap.
template <int Tag, class T>
std::atomic<std::vector<T>*>& kuvSpareSlot() {
    static std::atomic<std::vector<T>*> slot{nullptr};
    return slot;
}
template <int Tag, class T>
void kuvTakeSpare(std::vector<T>& v) {
    std::vector<T>* spare = kuvSpareSlot<Tag, T>().exchange(nullptr);
    if (!spare) return;
    if (spare->capacity() > v.capacity()) v.swap(*spare);
    delete spare;
}
template <int Tag, class T>
void kuvGiveSpare(std::vector<T>& v) {
    const size_t keep = 16u << 20;
    if (v.capacity() == 0 || v.capacity() * sizeof(T) > keep) return;
    auto* spare = new (std::nothrow) std::vector<T>();
    if (!spare) return;
    spare->swap(v);
    delete kuvSpareSlot<Tag, T>().exchange(spare);
}

// The identities a binary stream has written or read in full, each with a
// count on its object, kept until the stream goes (released in registration
// order). Almost every identity a stream meets is new, and a table of a
// hundred thousand of them lies in memory a cache miss apart: so the table,
// 8-byte slots indexing the entries, is brought up to date only when it is
// needed, a run of entries at a time with their slots loaded ahead. The writer
// must know of every identity whether it was written: a small bit filter (16
// bits an identity, four of them in one 64-byte line) answers "new" for nearly
// all at the cost of a cache hit. The reader looks up only back-references.
class KUVStreamRegistry {
public:
    KUVStreamRegistry() {
        kuvTakeSpare<1>(entries_);
        entries_.clear();
        kuvTakeSpare<2>(slots_);
        slots_.clear();
        kuvTakeSpare<3>(filter_);
        filter_.clear();
    }
    KUVStreamRegistry(const KUVStreamRegistry&) = delete;
    KUVStreamRegistry& operator=(const KUVStreamRegistry&) = delete;
    ~KUVStreamRegistry() {
        truncate(0);
        kuvGiveSpare<1>(entries_);
        kuvGiveSpare<2>(slots_);
        kuvGiveSpare<3>(filter_);
    }

    size_t size() const { return entries_.size(); }
    JObject* find(const JInt128& id);   // null when not held
    // The object held under id; else o is registered (a count of its own) and
    // the answer is null.
    JObject* findOrAdd(const JInt128& id, JObject* o);
    // Registers o under id (a count of its own) without a look-up: an object
    // registered earlier under the same identity gives way to it (and loses
    // the registry's count) when the table is next brought up to date, so a
    // find answers the later one. Not to be mixed with findOrAdd.
    void push(const JInt128& id, JObject* o);
    // Drops the entries after the first n.
    void truncate(size_t n);
    // Starts loading the filter line of id.
    void prefetch(const JInt128& id) const {
        if (!filter_.empty()) __builtin_prefetch(&filter_[lineOf(hashOf(id))]);
    }

private:
    struct Entry {
        JInt128 id;
        JObject* object;
    };
    static uint64_t hashOf(const JInt128& id) { return uint64_t(KUVIdHash()(id)); }
    // The filter: lines of eight 64-bit words; a hash picks a line by its low
    // bits and four bits in it by four 9-bit fields of its high half.
    size_t lineOf(uint64_t h) const { return size_t(h & ((filter_.size() >> 3) - 1)) << 3; }
    bool maybeHeld(uint64_t h) const;
    void mark(uint64_t h);
    void refilter(size_t lines);
    // A slot holds the hash's upper half and the entry's index + 1; 0 is empty.
    static uint64_t slotOf(uint64_t hash, size_t index) { return (hash & 0xFFFFFFFF00000000ull) | uint64_t(index + 1); }
    JObject* lookUp(const JInt128& id, uint64_t h);   // the table brought up to date first
    void index(size_t from);                            // slots for entries from `from` on
    void append(const JInt128& id, uint64_t h, JObject* o);
    std::vector<Entry> entries_;     // an object given way is null
    std::vector<uint64_t> slots_;    // a power of two long, or empty
    size_t indexed_ = 0;             // entries with a slot
    std::vector<uint64_t> filter_;   // a power of two of lines, or empty
};

// Limits on what a reader accepts from outside input.
struct KUVReadLimits {
    int maxDepth = 256;                      // nesting of containers
    uint64_t maxLength = 0x7FFFFFF0u;        // bytes of one record's payload
};

class KUVBinaryInputStream_Impl : public virtual KUVBinaryInputStream, public virtual KUVInputStream_Impl {
public:
    explicit KUVBinaryInputStream_Impl(JInputStream* file);
    ~KUVBinaryInputStream_Impl() override;

    KUV* readKuv() override;
    int readBytes(void* buffer, int offset, int length) override;
    int readByte() override;
    int skip(int n) override;
    int available() override;
    void close() override;
    void mark(int limit) override;
    void reset() override;
    bool markSupported() override;
    void seek(long position) override;
    long tell() override;
    char readInt8() override;
    short readInt16() override;
    int readInt32() override;
    long long readInt64() override;
    JInt128 readInt128() override;
    const char* readString() override;
    double readDouble() override;

    KUVReadLimits limits;

private:
    BinaryDataInput* data();   // the data input; throws after close
    KUV_Impl* readRecord(int depth);   // a count for the caller
    void readExact(void* target, uint64_t n);
    void skipPayload(uint64_t n);
    void checkLength(uint64_t length);
    // Reading inside one top-level container goes through a read-ahead block
    // when the input can seek back: what was taken beyond the value is given
    // back when readKuv ends, so the input stands where a byte-wise read leaves it.
    int take(void* target, int n);   // up to n bytes, -1 for none (as JRead)
    void field(void* target, int n, const char* endMessage);
    void readName(std::string& name);
    void giveBack();
    JPointer<BinaryDataInput> in;
    JInputStream* source;            // the input under `in`, held by it
    std::vector<uint8_t> ahead;
    size_t aheadPos = 0, aheadEnd = 0;
    int64_t aheadLimit = 0;          // read-ahead never passes this position
    bool canSeekBack = false;
    KUVStreamRegistry registry;
    JPointer<JString> lastText;
    int64_t inputEnd = 0;
    int64_t position = 0;           // of the input, counted as the reader takes bytes
    bool closed = false;
};

class KUVBinaryOutputStream_Impl : public virtual KUVBinaryOutputStream, public virtual KUVOutputStream_Impl {
public:
    explicit KUVBinaryOutputStream_Impl(JOutputStream* file);
    ~KUVBinaryOutputStream_Impl() override;

    void writeKuv(KUV* value) override;
    void writeBytes(const void* buffer, int offset, int length) override;
    void writeByte(int byte) override;
    void flush() override;
    void seek(long position) override;
    long tell() override;
    void close() override;
    void writeInt8(char value) override;
    void writeInt16(short value) override;
    void writeInt32(int value) override;
    void writeInt64(long long value) override;
    void writeInt128(JInt128 value) override;
    void writeString(const char* text) override;
    void writeDouble(double value) override;

private:
    BinaryDataOutput* data();
    void writeRecord(KUV* value, JObject* self, const JInt128& id);
    void writeMembers(size_t first);
    uint8_t* room(size_t n);   // n bytes more at the end of the record
    void putBytes(const void* p, size_t n) {
        if (n) std::memcpy(room(n), p, n);
    }
    std::vector<uint8_t> buffer;   // the record being made: its first `used` bytes
    size_t used = 0;
    // The members of the containers being written, innermost last: each
    // container's are gathered first, so that their registry slots can be
    // loaded a few members ahead of their records.
    struct Member {
        KUV* value;
        JObject* self;             // the library's object under value, or null
        const std::string* name;   // null in an array
        JInt128 id;
    };
    void gather(KUV* value, const std::string* name);
    std::vector<Member> members;
    JPointer<BinaryDataOutput> out;
    KUVStreamRegistry registry;
    bool closed = false;
};

// The text form's writer.
class KUVASCIIOutputStream_Impl : public virtual KUVOutputStream_Impl {
public:
    explicit KUVASCIIOutputStream_Impl(JDataOutput* output);
    ~KUVASCIIOutputStream_Impl() override;

    virtual void writeValue(KUV* value, int indent, bool indentFirst, int typeHint);
    virtual void setDumpMemBlocks(bool on) { dumpMemBlocks = on; }

    void writeKuv(KUV* value) override;
    void writeBytes(const void* buffer, int offset, int length) override;
    void writeByte(int byte) override;
    void flush() override;
    void seek(long position) override;
    long tell() override;
    void close() override;
    void writeInt8(char value) override;
    void writeInt16(short value) override;
    void writeInt32(int value) override;
    void writeInt64(long long value) override;
    void writeInt128(JInt128 value) override;
    void writeString(const char* text) override;
    void writeDouble(double value) override;

private:
    void check(KUV* value, std::vector<KUV*>& path);
    void put(const char* text);
    void put(char c) { pending.push_back(c); }
    void tabs(int indent) { pending.append(size_t(indent / 4), '\t'); }
    void flushPending();
    JDataOutput* data();
    JPointer<JDataOutput> output;
    std::string pending;   // the text of the value being written, handed on whole
    bool dumpMemBlocks = false;
    bool closed = false;
};

// The text form's reader.
class KUVASCIIInputStream_Impl : public virtual KUVInputStream_Impl {
public:
    explicit KUVASCIIInputStream_Impl(JDataInput* input);
    ~KUVASCIIInputStream_Impl() override;

    virtual int peekToken();
    [[noreturn]] virtual void syntaxError();
    virtual KUV* readArrayBody();
    virtual KUV* readStructBody();
    virtual KUV* readValue();

    KUV* readKuv() override;
    int readBytes(void* buffer, int offset, int length) override;
    int readByte() override;
    int skip(int n) override;
    int available() override;
    void close() override;
    void mark(int limit) override;
    void reset() override;
    bool markSupported() override;
    void seek(long position) override;
    long tell() override;
    char readInt8() override;
    short readInt16() override;
    int readInt32() override;
    long long readInt64() override;
    JInt128 readInt128() override;
    const char* readString() override;
    double readDouble() override;

    KUVReadLimits limits;

private:
    JDataInput* data();
    int nextToken();            // the tokenizer's next token; integers beyond 32 bits are refused
    int nextSignificant();      // skips whitespace, comments and line breaks (counting them)
    int readChar();             // one character of the input itself
    void unreadChar(int c);
    KUV* create(int type);
    KUV* typeStep(KUV* structValue);
    JObject* tokenValue();      // a count for the caller
    bool hashCodeAt(long start);
    JPointer<JObject> hashToken;
    JPointer<JDataInput> input;
    JPointer<KUV_Manager_Impl> manager;
    JPointer<StreamTokenizer> tokenizer;
    JPointer<NumberFSM> numbers;
    JPointer<JVector> definedNames;
    JPointer<JVector> definedTexts;
    JPointer<JString> lastText;
    int lastKind = 0;
    int line = 1;
    int depth = 0;
    bool closed = false;
};

class KUVTextInputStream_Impl : public virtual KUVTextInputStream, public virtual KUVInputStream_Impl {
public:
    KUVTextInputStream_Impl(JInputStream* source);
    virtual KUV* readValue() { return reader->readValue(); }
#define KUV_FORWARD_INPUT                                                                              \
    KUV* readKuv() override { return reader->readKuv(); }                                              \
    int readBytes(void* b, int o, int n) override { return reader->readBytes(b, o, n); }               \
    int readByte() override { return reader->readByte(); }                                             \
    int skip(int n) override { return reader->skip(n); }                                               \
    int available() override { return reader->available(); }                                          \
    void close() override { reader->close(); }                                                         \
    void mark(int limit) override { reader->mark(limit); }                                             \
    void reset() override { reader->reset(); }                                                         \
    bool markSupported() override { return reader->markSupported(); }                                 \
    void seek(long p) override { reader->seek(p); }                                                    \
    long tell() override { return reader->tell(); }                                                    \
    char readInt8() override { return reader->readInt8(); }                                            \
    short readInt16() override { return reader->readInt16(); }                                         \
    int readInt32() override { return reader->readInt32(); }                                           \
    long long readInt64() override { return reader->readInt64(); }                                    \
    JInt128 readInt128() override { return reader->readInt128(); }                                     \
    const char* readString() override { return reader->readString(); }                                 \
    double readDouble() override { return reader->readDouble(); }
    KUV_FORWARD_INPUT

private:
    JPointer<KUVASCIIInputStream_Impl> reader;
};

class KUVStringInputStream_Impl : public virtual KUVStringInputStream, public virtual KUVInputStream_Impl {
public:
    KUVStringInputStream_Impl(const char* text, int length);
    virtual KUV* readValue() { return reader->readValue(); }
    KUV_FORWARD_INPUT
    const char* getText() override { return text; }
    int getTextLength() override { return text ? int(strlen(text)) : 0; }

private:
    const char* text;
    JPointer<KUVASCIIInputStream_Impl> reader;
};

class KUVTextOutputStream_Impl : public virtual KUVTextOutputStream, public virtual KUVOutputStream_Impl {
public:
    explicit KUVTextOutputStream_Impl(JOutputStream* file);
#define KUV_FORWARD_OUTPUT                                                                             \
    void writeKuv(KUV* v) override { writer->writeKuv(v); }                                            \
    void writeBytes(const void* b, int o, int n) override { writer->writeBytes(b, o, n); }             \
    void writeByte(int b) override { writer->writeByte(b); }                                           \
    void flush() override { writer->flush(); }                                                         \
    void seek(long p) override { writer->seek(p); }                                                    \
    long tell() override { return writer->tell(); }                                                    \
    void writeInt8(char v) override { writer->writeInt8(v); }                                          \
    void writeInt16(short v) override { writer->writeInt16(v); }                                       \
    void writeInt32(int v) override { writer->writeInt32(v); }                                         \
    void writeInt64(long long v) override { writer->writeInt64(v); }                                   \
    void writeInt128(JInt128 v) override { writer->writeInt128(v); }                                   \
    void writeString(const char* t) override { writer->writeString(t); }                               \
    void writeDouble(double v) override { writer->writeDouble(v); }
    KUV_FORWARD_OUTPUT
    void close() override { writer->close(); }
    void setDumpMemBlocks(bool on) override { writer->setDumpMemBlocks(on); }

private:
    JPointer<KUVASCIIOutputStream_Impl> writer;
};

class KUVStringOutputStream_Impl : public virtual KUVStringOutputStream, public virtual KUVOutputStream_Impl {
public:
    KUVStringOutputStream_Impl();
    KUV_FORWARD_OUTPUT
    // Keeps the text; later writes are ignored without an error.
    void close() override { strings->JClose(); }
    const char* getText() override { return strings->getBuffer(); }
    int getTextLength() override { return strings->getBufferSize(); }
    virtual void setDumpMemBlocks(bool on) { writer->setDumpMemBlocks(on); }

private:
    JPointer<StringWriter> strings;
    JPointer<KUVASCIIOutputStream_Impl> writer;
};
