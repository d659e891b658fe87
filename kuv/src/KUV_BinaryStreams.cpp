#include "KUV_Scalars.h"
#include "KUV_Streams.h"
#include <new>

namespace {
const char kClosed[] = "The stream is closed.";
const char kTooLong[] = "KUV record length exceeds the input.";
const char kTooDeep[] = "KUV records nested too deeply.";
const char kEndsEarly[] = "KUV record ends before its payload.";
const uint32_t kBackReference = 0x7FFFFFFF;

bool writable(int type) {
    return type == KUV_TYPE_INT || type == KUV_TYPE_BOOLEAN || type == KUV_TYPE_DOUBLE || type == KUV_TYPE_MEMBLOCK ||
           type == KUV_TYPE_STRING || type == KUV_TYPE_ARRAY || type == KUV_TYPE_STRUCT;
}

std::vector<std::string> namesOf(KUV_Struct* s) {
    std::vector<std::string> r;
    if (auto* impl = kuvCachedCast<KUV_Struct_Impl>(s)) {   // the library's own struct: straight from its table
        impl->forEachVar([&](const std::string& n, KUV*) { r.push_back(n); });
        return r;
    }
    StringEnumeration* e = s->keys();
    while (e->hasMoreElements()) r.emplace_back(e->nextElement());
    e->release();
    return r;
}
}  // namespace

// ---- binary input ----

KUVBinaryInputStream_Impl::KUVBinaryInputStream_Impl(JInputStream* file)
    : in(new BinaryDataInput(file, 1)), source(file), registry(new KUV_Manager_Impl()) {
    in->setByteOrder(1);
}

KUVBinaryInputStream_Impl::~KUVBinaryInputStream_Impl() {
    registry.release();
    in.release();
}

BinaryDataInput* KUVBinaryInputStream_Impl::data() {
    if (closed) kuvThrow<KUVIOException_Impl>(kClosed);
    return in.get();
}

int KUVBinaryInputStream_Impl::readBytes(void* b, int o, int n) {
    return kuvConvertIO([&] { return data()->JRead(static_cast<unsigned char*>(b), o, n); });
}
int KUVBinaryInputStream_Impl::readByte() { return kuvConvertIO([&] { return data()->JRead(); }); }
int KUVBinaryInputStream_Impl::skip(int n) { return kuvConvertIO([&] { return data()->JSkip(n); }); }
int KUVBinaryInputStream_Impl::available() { return kuvConvertIO([&] { return data()->JAvailable(); }); }
void KUVBinaryInputStream_Impl::close() {
    if (closed) return;
    closed = true;
    kuvConvertIO([&] { in->JClose(); });
}
void KUVBinaryInputStream_Impl::mark(int limit) { kuvConvertIO([&] { data()->JMark(limit); }); }
void KUVBinaryInputStream_Impl::reset() { kuvConvertIO([&] { data()->JReset(); }); }
bool KUVBinaryInputStream_Impl::markSupported() { return kuvConvertIO([&] { return data()->JMarkSupported(); }); }
void KUVBinaryInputStream_Impl::seek(long p) { kuvConvertIO([&] { data()->JSeek(p); }); }
long KUVBinaryInputStream_Impl::tell() { return closed ? -1 : in->JTell(); }
char KUVBinaryInputStream_Impl::readInt8() { return kuvConvertIO([&] { return char(data()->JRead8()); }); }
short KUVBinaryInputStream_Impl::readInt16() { return kuvConvertIO([&] { return short(data()->JRead16()); }); }
int KUVBinaryInputStream_Impl::readInt32() { return kuvConvertIO([&] { return data()->JRead32(); }); }
long long KUVBinaryInputStream_Impl::readInt64() {
    return kuvConvertIO([&] { return static_cast<long long>(data()->JRead64().toUint64()); });   // all 64 bits
}
JInt128 KUVBinaryInputStream_Impl::readInt128() { return kuvConvertIO([&] { return data()->JRead128(); }); }
const char* KUVBinaryInputStream_Impl::readString() {
    kuvConvertIO([&] { lastText = data()->JReadString(); });
    return lastText->getText();
}
double KUVBinaryInputStream_Impl::readDouble() { return kuvConvertIO([&] { return data()->JReadDouble(); }); }

KUV* KUVBinaryInputStream_Impl::readKuv() {
    return kuvConvertIO([&] {
        BinaryDataInput* d = data();
        long here = d->JTell();
        int avail = d->JAvailable();
        inputEnd = here >= 0 && avail >= 0 ? int64_t(here) + avail : INT64_MAX;
        position = here >= 0 ? here : 0;
        canSeekBack = here >= 0 && avail >= 0 && source && source->JSeekSupported();
        aheadPos = aheadEnd = 0;
        aheadLimit = 0;
        try {
            KUV* v = readRecord(0);
            giveBack();
            return v;
        } catch (...) {
            try {
                giveBack();
            } catch (...) {
            }
            // The containers begun by the failed record were never registered and
            // go with their last reference; the objects completed before stay.
            throw;
        }
    });
}

void KUVBinaryInputStream_Impl::checkLength(uint64_t length) {
    int64_t here = position;
    uint64_t remaining = here >= 0 && inputEnd >= here ? uint64_t(inputEnd - here) : 0;
    if (length > remaining || length > limits.maxLength) kuvThrow<KUVIOException_Impl>(kTooLong);
}

namespace {
const int kAheadSize = 64 * 1024;
}

int KUVBinaryInputStream_Impl::take(void* target, int n) {
    if (n < 1) return 0;
    uint8_t* t = static_cast<uint8_t*>(target);
    if (aheadEnd - aheadPos >= size_t(n)) {   // the common case: all of it read ahead
        std::memcpy(t, ahead.data() + aheadPos, size_t(n));
        aheadPos += size_t(n);
        position += n;
        return n;
    }
    int done = 0;
    while (done < n) {
        if (aheadPos == aheadEnd) {
            int left = n - done;
            int64_t room = aheadLimit - position;
            if (room < left || left >= kAheadSize) {   // straight from the input
                int got = in->JRead(t, done, left);
                if (got > 0) {
                    done += got;
                    position += got;
                }
                break;
            }
            if (ahead.empty()) ahead.resize(kAheadSize);
            int got = in->JRead(ahead.data(), 0, int(room < kAheadSize ? room : kAheadSize));
            aheadPos = 0;
            aheadEnd = got > 0 ? size_t(got) : 0;
            if (got <= 0) break;
        }
        size_t k = aheadEnd - aheadPos;
        if (k > size_t(n - done)) k = size_t(n - done);
        std::memcpy(t + done, ahead.data() + aheadPos, k);
        aheadPos += k;
        done += int(k);
        position += int64_t(k);
    }
    return done == 0 ? -1 : done;
}

void KUVBinaryInputStream_Impl::field(void* target, int n, const char* endMessage) {
    if (take(target, n) != n) kuvThrow<KUVEOFException_Impl>(endMessage);
}

// A member name: the bytes up to a zero byte, or up to the end of the input
// when at least one byte came.
void KUVBinaryInputStream_Impl::readName(std::string& name) {
    name.clear();
    bool any = false;
    for (;;) {
        if (aheadPos == aheadEnd) {
            unsigned char c;
            if (take(&c, 1) <= 0) {
                if (!any) kuvThrow<KUVEOFException_Impl>("BinaryDataInput::JReadString(). EOF reached.");
                return;
            }
            any = true;
            if (c == 0) return;
            name.push_back(char(c));
            continue;
        }
        const uint8_t* b = ahead.data() + aheadPos;
        size_t k = aheadEnd - aheadPos;
        const void* zero = std::memchr(b, 0, k);
        size_t m = zero ? size_t(static_cast<const uint8_t*>(zero) - b) : k;
        name.append(reinterpret_cast<const char*>(b), m);
        any = true;
        size_t used = zero ? m + 1 : m;
        aheadPos += used;
        position += int64_t(used);
        if (zero) return;
    }
}

void KUVBinaryInputStream_Impl::giveBack() {
    bool unread = aheadPos != aheadEnd;
    aheadPos = aheadEnd = 0;
    aheadLimit = 0;
    if (unread) in->JSeek(long(position));
}

void KUVBinaryInputStream_Impl::readExact(void* target, uint64_t n) {
    if (n == 0) return;
    if (take(target, int(n)) != int(n)) kuvThrow<KUVEOFException_Impl>(kEndsEarly);
}

void KUVBinaryInputStream_Impl::skipPayload(uint64_t n) {
    size_t k = aheadEnd - aheadPos;
    if (k > n) k = size_t(n);
    aheadPos += k;
    position += int64_t(k);
    n -= k;
    if (n == 0) return;
    int skipped = in->JSkip(int(n));
    if (skipped > 0) position += skipped;
    if (uint64_t(skipped < 0 ? 0 : skipped) != n) kuvThrow<KUVEOFException_Impl>(kEndsEarly);
}

KUV* KUVBinaryInputStream_Impl::readRecord(int depth) {
    // The magic: "KUV" and its zero byte. Nothing at all left is the end of the
    // stream; anything else is a bad header.
    unsigned char head[4];
    int got = take(head, 4);
    if (got <= 0) kuvThrow<KUVEOFException_Impl>("BinaryDataInput::JReadString(). EOF reached.");
    if (got != 4 || std::memcmp(head, "KUV", 4) != 0) kuvThrow<KUVIOException_Impl>("Error reading KUV header.");
    unsigned char idBytes[16];
    field(idBytes, 16, "BinaryDataInput::JRead128(). EOF reached.");
    JInt128 id = HashCode::fromBytes(idBytes);
    field(head, 4, "BinaryDataInput::JRead32(). EOF reached.");
    uint32_t type = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    if (type == kBackReference) {
        if (!registry->containsKuv(id)) kuvThrow<KUVIOException_Impl>("Error in KUV hash code.");
        return registry->getKuv(id);
    }
    field(head, 2, "BinaryDataInput::JRead16(). EOF reached.");   // the version is not used
    unsigned char lengthBytes[8];
    field(lengthBytes, 8, "BinaryDataInput::JRead64(). EOF reached.");
    uint64_t length = 0;
    for (int i = 7; i >= 0; --i) length = length << 8 | lengthBytes[i];
    checkLength(length);

    JPointer<KUV_Impl> made;
    switch (type) {
    case KUV_TYPE_INT: {
        uint8_t b[4] = {0, 0, 0, 0};   // a shorter payload gives the low bytes
        readExact(b, length < 4 ? length : 4);
        if (length > 4) skipPayload(length - 4);
        made = new KUV_Int_Impl(id, int(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24));
        break;
    }
    case KUV_TYPE_BOOLEAN: {
        uint8_t b = 0;
        readExact(&b, length < 1 ? length : 1);
        if (length > 1) skipPayload(length - 1);
        made = new KUV_Boolean_Impl(id, b != 0);
        break;
    }
    case KUV_TYPE_DOUBLE: {
        uint8_t b[8] = {};
        readExact(b, length < 8 ? length : 8);
        if (length > 8) skipPayload(length - 8);
        uint64_t u = 0;
        for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
        double v;
        std::memcpy(&v, &u, 8);
        made = new KUV_Double_Impl(id, v);
        break;
    }
    case KUV_TYPE_STRING: {
        char* buf = static_cast<char*>(std::calloc(size_t(length) + 1, 1));
        if (!buf) kuvThrow<KUVOutOfMemoryException_Impl>("Out of memory!");
        try {
            readExact(buf, length);
        } catch (...) {
            std::free(buf);
            throw;
        }
        made = new KUV_String_Impl(id, buf);
        std::free(buf);
        break;
    }
    case KUV_TYPE_ARRAY:
    case KUV_TYPE_STRUCT: {
        if (depth >= limits.maxDepth) kuvThrow<KUVIOException_Impl>(kTooDeep);
        int64_t end = position + int64_t(length);
        if (depth == 0 && canSeekBack) aheadLimit = end;   // length is checked against the input's size
        // Registered only once complete: a member that refers back to this
        // container, or to one around it, names an identity not yet held and is
        // refused, so a read never builds a cycle of counts.
        KUV_Array_Impl* a = nullptr;
        KUV_Struct_Impl* s = nullptr;
        if (type == KUV_TYPE_ARRAY) made = a = new KUV_Array_Impl(id);
        else made = s = new KUV_Struct_Impl(id);
        std::string name;
        while (position < end) {
            if (a) {
                JPointer<KUV_Impl> e(kuvImpl(readRecord(depth + 1)));
                a->appendVar(e.get());
            } else {
                readName(name);
                JPointer<KUV_Impl> v(kuvImpl(readRecord(depth + 1)));
                s->addVar(name.c_str(), static_cast<KUV*>(v.get()));
            }
        }
        registry->addKuv(made.get());
        return made.detach();   // the creator's count goes to the caller
    }
    default: {   // memory blocks, and every code without a layout
        KUV_MemBlock_Impl* m = new KUV_MemBlock_Impl(id, int(length));
        made = m;
        readExact(m->getData(), length);
        break;
    }
    }
    registry->addKuv(made.get());
    return made.detach();
}

// ---- binary output ----

KUVBinaryOutputStream_Impl::KUVBinaryOutputStream_Impl(JOutputStream* file)
    : out(new BinaryDataOutput(file, 1)), registry(new KUV_Manager_Impl()) {
    out->setByteOrder(1);
}

KUVBinaryOutputStream_Impl::~KUVBinaryOutputStream_Impl() {
    registry.release();
    out.release();
}

BinaryDataOutput* KUVBinaryOutputStream_Impl::data() {
    if (closed) kuvThrow<KUVIOException_Impl>(kClosed);
    return out.get();
}

void KUVBinaryOutputStream_Impl::writeBytes(const void* b, int o, int n) {
    kuvConvertIO([&] { data()->JWrite(static_cast<const unsigned char*>(b), o, n); });
}
void KUVBinaryOutputStream_Impl::writeByte(int b) { kuvConvertIO([&] { data()->JWrite(b); }); }
void KUVBinaryOutputStream_Impl::flush() { kuvConvertIO([&] { data()->JFlush(); }); }
void KUVBinaryOutputStream_Impl::seek(long p) { kuvConvertIO([&] { data()->JSeek(p); }); }
long KUVBinaryOutputStream_Impl::tell() { return closed ? -1 : out->JTell(); }
void KUVBinaryOutputStream_Impl::close() {
    if (closed) return;
    closed = true;
    kuvConvertIO([&] { out->JClose(); });
}
void KUVBinaryOutputStream_Impl::writeInt8(char v) { kuvConvertIO([&] { data()->JWrite8(v); }); }
void KUVBinaryOutputStream_Impl::writeInt16(short v) { kuvConvertIO([&] { data()->JWrite16(v); }); }
void KUVBinaryOutputStream_Impl::writeInt32(int v) { kuvConvertIO([&] { data()->JWrite32(v); }); }
void KUVBinaryOutputStream_Impl::writeInt64(long long v) {
    kuvConvertIO([&] { data()->JWrite64(Int64Pair::fromUint64(uint64_t(v))); });
}
void KUVBinaryOutputStream_Impl::writeInt128(JInt128 v) { kuvConvertIO([&] { data()->JWrite128(v); }); }
void KUVBinaryOutputStream_Impl::writeString(const char* t) { kuvConvertIO([&] { data()->JWriteString(t); }); }
void KUVBinaryOutputStream_Impl::writeDouble(double v) { kuvConvertIO([&] { data()->JWriteDouble(v); }); }

// The whole tree is checked before a byte is written: every value must have a
// layout and every struct member a value.
void KUVBinaryOutputStream_Impl::check(KUV* value, std::unordered_set<JInt128, KUVIdHash>& seen) {
    // Only values already written or seen are back-references, and those all
    // have a layout: a value without one is refused whether or not it recurs.
    int type = value->getType();
    if (!writable(type)) kuvThrow<KUVIOException_Impl>("General KUV exception.");
    if (type != KUV_TYPE_ARRAY && type != KUV_TYPE_STRUCT) return;
    JInt128 id;
    value->getHashCode(&id);
    if (registry->containsKuv(id) || !seen.insert(id).second) return;   // a back-reference
    if (type == KUV_TYPE_ARRAY) {
        auto* a = kuvAs<KUV_Array_Impl, KUV_Array>(value);
        for (int i = 0; i < a->countVars(); ++i) check(a->getVar(i), seen);
    } else {
        auto* s = kuvAs<KUV_Struct_Impl, KUV_Struct>(value);
        if (auto* impl = kuvCachedCast<KUV_Struct_Impl>(value)) {   // the library's own: its table, no look-ups
            impl->forEachVar([&](const std::string&, KUV* v) {
                if (!v) kuvThrow<KUVIOException_Impl>("General KUV exception.");
                check(v, seen);
            });
            return;
        }
        for (const std::string& n : namesOf(s)) {
            KUV* v = s->getVar(n.c_str());
            if (!v) kuvThrow<KUVIOException_Impl>("General KUV exception.");
            check(v, seen);
        }
    }
}

void KUVBinaryOutputStream_Impl::writeKuv(KUV* value) {
    if (!value) return;
    data();
    std::unordered_set<JInt128, KUVIdHash> seen;
    check(value, seen);
    // The record is made in memory, lengths filled in there, and handed on in
    // one block: the bytes are those of writing field by field and seeking back.
    buffer.clear();
    writeRecord(value);
    kuvConvertIO([&] {
        if (!buffer.empty()) out->JWrite(buffer.data(), 0, int(buffer.size()));
    });
    buffer.clear();
}

void KUVBinaryOutputStream_Impl::put(uint64_t v, int n) {
    uint8_t b[8];
    for (int i = 0; i < n && i < 8; ++i) b[i] = uint8_t(v >> (8 * i));
    buffer.insert(buffer.end(), b, b + (n < 8 ? n : 8));
}

void KUVBinaryOutputStream_Impl::putBytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    buffer.insert(buffer.end(), b, b + n);
}

void KUVBinaryOutputStream_Impl::writeRecord(KUV* value) {
    putBytes("KUV", 4);
    JInt128 id;
    value->getHashCode(&id);
    uint8_t idb[16];
    id.toBytes(idb);
    putBytes(idb, 16);
    if (registry->containsKuv(id)) {
        put(kBackReference, 4);
        return;
    }
    registry->addKuv(value);
    int type = value->getType();
    put(uint32_t(type), 4);
    put(uint16_t(value->getVersion()), 2);
    switch (type) {
    case KUV_TYPE_INT:
        put(4, 8);
        put(uint32_t(valueAsInt(value)), 4);
        break;
    case KUV_TYPE_BOOLEAN:
        put(1, 8);
        put(valueAsBoolean(value) ? 1 : 0, 1);
        break;
    case KUV_TYPE_DOUBLE: {
        double d = valueAsDouble(value);
        uint64_t u;
        std::memcpy(&u, &d, 8);
        put(8, 8);
        put(u, 8);
        break;
    }
    case KUV_TYPE_MEMBLOCK: {
        auto* m = kuvAs<KUV_MemBlock_Impl, KUV_MemBlock>(value);
        int n = m->getSize();
        put(uint32_t(n), 8);
        if (n > 0) putBytes(m->getData(), size_t(n));
        break;
    }
    case KUV_TYPE_STRING: {
        auto* s = kuvAs<KUV_String_Impl, KUV_String>(value);
        int n = s->getLength();   // 0 for a string without text
        put(uint32_t(n), 8);
        if (n > 0) putBytes(s->get(), size_t(n));
        break;
    }
    case KUV_TYPE_ARRAY:
    case KUV_TYPE_STRUCT: {
        size_t p = buffer.size();
        put(0, 8);
        if (type == KUV_TYPE_ARRAY) {
            auto* a = kuvAs<KUV_Array_Impl, KUV_Array>(value);
            for (int i = 0; i < a->countVars(); ++i) writeRecord(a->getVar(i));
        } else {
            auto* s = kuvAs<KUV_Struct_Impl, KUV_Struct>(value);
            if (auto* impl = kuvCachedCast<KUV_Struct_Impl>(value)) {
                impl->forEachVar([&](const std::string& n, KUV* v) {
                    putBytes(n.c_str(), n.size() + 1);
                    writeRecord(v);
                });
            } else for (const std::string& n : namesOf(s)) {
                putBytes(n.c_str(), n.size() + 1);
                writeRecord(s->getVar(n.c_str()));
            }
        }
        uint64_t length = buffer.size() - p - 8;
        for (int i = 0; i < 8; ++i) buffer[p + size_t(i)] = uint8_t(length >> (8 * i));
        break;
    }
    default: kuvThrow<KUVIOException_Impl>("General KUV exception.");
    }
}
