/*
 * Reads and writes values as tagged little-endian records, with a registry that lets an object met
 * again be written as a short reference to its identity. The reader builds nested values by
 * recursion, partly through a read-ahead buffer, and registers a value once it is complete. The
 * writer builds the whole tree in memory, fills in the lengths and hands over one block, taking
 * its registrations back if the tree is refused. A stream's registry lasts from one value to the
 * next, so values have to be read in the order written.
 */
#include "KUV_Scalars.h"
#include "KUV_Streams.h"
#include <algorithm>
#include <new>

namespace {
const char kClosed[] = "The stream is closed.";
const char kTooLong[] = "KUV record length exceeds the input.";
const char kTooDeep[] = "KUV records nested too deeply.";
const char kEndsEarly[] = "KUV record ends before its payload.";
// Stands where a type code would be and ends the record there: 4 + 16 + 4 = 24 bytes, with no
// version, length or payload.
const uint32_t kBackReference = 0x7FFFFFFF;

// Must list the same types as the switch in writeRecord, whose default case writes a struct: a
// code added here without a case of its own there would be treated as one.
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

// ---- identity registry ----

bool KUVStreamRegistry::maybeHeld(uint64_t h) const {
    // With no filter the answer is no, which is right for a registry filled by findOrAdd. One
    // filled by push marks nothing, so find tests for an empty filter before asking here.
    if (filter_.empty()) return false;
    const uint64_t* line = &filter_[lineOf(h)];
    for (int k = 0; k < 4; ++k) {
        // Four 9-bit fields of the hash, from bits 28, 37, 46 and 55, each choose one of the
        // line's 512 bits; the last ends at bit 63. Bit 200 is word 3, position 8. One clear bit
        // proves the identity is not marked; four set bits may come from other entries, so the
        // table has to confirm.
        const unsigned bit = unsigned(h >> (28 + 9 * k)) & 511u;
        if (!(line[bit >> 6] >> (bit & 63) & 1)) return false;
    }
    return true;
}

void KUVStreamRegistry::mark(uint64_t h) {
    uint64_t* line = &filter_[lineOf(h)];
    for (int k = 0; k < 4; ++k) {
        const unsigned bit = unsigned(h >> (28 + 9 * k)) & 511u;
        line[bit >> 6] |= uint64_t(1) << (bit & 63);
    }
}

void KUVStreamRegistry::refilter(size_t lines) {
    filter_.assign(lines * 8, 0);
    for (const Entry& e : entries_) mark(hashOf(e.id));
}

// The filter starts at 8 lines, 4096 bits, enough for 256 entries. The 257th needs 4112, and 64
// words / 4 gives 16 lines, twice as many. The new entry is marked at the end, since a rebuild
// sees just the entries already listed.
void KUVStreamRegistry::append(const JInt128& id, uint64_t h, JObject* o) {
    // 16 filter bits an entry: a line of 512 bits holds 32.
    if ((entries_.size() + 1) * 16 > filter_.size() * 64) refilter(filter_.empty() ? 8 : filter_.size() / 4);
    entries_.push_back(Entry{id, o});
    o->addRef();
    mark(h);
}

void KUVStreamRegistry::index(size_t from) {
    const size_t mask = slots_.size() - 1;
    const size_t end = entries_.size();
    const size_t ahead = 8;
    uint64_t hashes[ahead];
    for (size_t k = from; k < end && k < from + ahead; ++k) {
        hashes[k % ahead] = hashOf(entries_[k].id);
        __builtin_prefetch(&slots_[size_t(hashes[k % ahead]) & mask]);
    }
    for (size_t k = from; k < end; ++k) {
        const uint64_t h = hashes[k % ahead];
        if (k + ahead < end) {
            // The entry 8 places on has the same remainder as k, so its hash takes the place of
            // the one just copied to h: at k = 3, hashes[3] is read and then refilled for entry
            // 11.
            uint64_t& next = hashes[(k + ahead) % ahead];
            next = hashOf(entries_[k + ahead].id);
            __builtin_prefetch(&slots_[size_t(next) & mask]);
        }
        size_t i = size_t(h) & mask;
        for (; slots_[i]; i = (i + 1) & mask) {
            // A slot keeps the upper half of the hash above the entry number plus one, so zero
            // means free. Different upper halves rule a match out without loading the entry.
            if ((slots_[i] ^ h) >> 32) continue;
            Entry& earlier = entries_[size_t(uint32_t(slots_[i])) - 1];
            if (earlier.id == entries_[k].id) {   // pushed twice: the later one holds
                JObject* o = earlier.object;
                earlier.object = nullptr;
                o->release();
                break;
            }
        }
        slots_[i] = slotOf(h, k);
    }
    indexed_ = end;
}

JObject* KUVStreamRegistry::lookUp(const JInt128& id, uint64_t h) {
    // Callers must make sure of at least one entry, or the table could still have no slots. At
    // least half the slots stay free, so a probe ends at an empty one. With 64 slots the 33rd
    // entry calls for 66, and the table grows to 256; its size must stay a power of two for the
    // mask.
    if (entries_.size() * 2 > slots_.size()) {   // at most half the slots in use
        // Four times as many at each step: fewer rebuilds of the whole table.
        size_t n = slots_.empty() ? 64 : slots_.size();
        while (entries_.size() * 2 > n) n *= 4;
        slots_.assign(n, 0);
        indexed_ = 0;
    }
    // Entries go into the table at the first lookup that needs them, so a reader that meets no
    // back-reference never builds it.
    if (indexed_ < entries_.size()) index(indexed_);
    const size_t mask = slots_.size() - 1;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
        const uint64_t s = slots_[i];
        if (!s) return nullptr;
        if ((s ^ h) >> 32 == 0) {
            const Entry& e = entries_[size_t(uint32_t(s)) - 1];
            if (e.id == id) return e.object;
        }
    }
}

JObject* KUVStreamRegistry::find(const JInt128& id) {
    const uint64_t h = hashOf(id);
    if (!filter_.empty() && !maybeHeld(h)) return nullptr;
    return entries_.empty() ? nullptr : lookUp(id, h);
}

JObject* KUVStreamRegistry::findOrAdd(const JInt128& id, JObject* o) {
    const uint64_t h = hashOf(id);
    if (maybeHeld(h))
        if (JObject* held = lookUp(id, h)) return held;
    append(id, h, o);
    return nullptr;
}

void KUVStreamRegistry::push(const JInt128& id, JObject* o) {
    // Neither filter nor table is touched; the next lookUp indexes what was pushed. Do not mix
    // push and append in one registry: a filter that never saw the pushed identity would deny it.
    entries_.push_back(Entry{id, o});
    o->addRef();
}

void KUVStreamRegistry::truncate(size_t n) {
    const size_t end = entries_.size();
    if (n >= end) return;
    // The objects lie all over the heap: their counts are loaded a few ahead.
    const size_t ahead = 8;
    for (size_t k = n; k < end; ++k) {
        if (k + ahead < end) __builtin_prefetch(entries_[k + ahead].object);
        if (entries_[k].object) entries_[k].object->release();
    }
    entries_.resize(n);
    // The slots may name entries that are gone, so the table is emptied and filled again from
    // entry 0 at the next lookup. The filter is rebuilt at the size it has: words / 8 is its
    // number of lines.
    indexed_ = 0;
    if (n == 0) {
        slots_.clear();
        filter_.clear();
    } else {
        std::fill(slots_.begin(), slots_.end(), 0);
        refilter(filter_.size() / 8);
    }
}

// ---- binary input ----

KUVBinaryInputStream_Impl::KUVBinaryInputStream_Impl(JInputStream* file)
    : in(new BinaryDataInput(file, 1)), source(file) {
    kuvTakeSpare<5>(ahead);
    in->setByteOrder(1);
}

KUVBinaryInputStream_Impl::~KUVBinaryInputStream_Impl() {
    kuvGiveSpare<5>(ahead);
    registry.truncate(0);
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
    // Set before JClose, so a second call does nothing even when the first one threw.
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
        // An unknown position or size gives no end, and checkLength is then left with
        // limits.maxLength as its bound.
        inputEnd = here >= 0 && avail >= 0 ? int64_t(here) + avail : INT64_MAX;
        position = here >= 0 ? here : 0;
        // Reading ahead takes bytes the caller may still want, so it is used just where the input
        // can be set back to them.
        canSeekBack = here >= 0 && avail >= 0 && source && source->JSeekSupported();
        aheadPos = aheadEnd = 0;
        aheadLimit = 0;
        try {
            KUV* v = readRecord(0);
            giveBack();
            return v;
        } catch (...) {
            try {
                // A failure to seek back is swallowed here, so the caller gets the exception that
                // ended the read.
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
    // Refuses a length before anything is allocated for it: at position 50 of an input ending at
    // 80, a length of 30 can pass and 31 cannot, however generous the limit.
    int64_t here = position;
    uint64_t remaining = here >= 0 && inputEnd >= here ? uint64_t(inputEnd - here) : 0;
    if (length > remaining || length > limits.maxLength) kuvThrow<KUVIOException_Impl>(kTooLong);
}

namespace {
const int kAheadSize = 64 * 1024;
}

int KUVBinaryInputStream_Impl::take(void* target, int n) {
    // Answers the number of bytes copied, less than n when the input ends early, -1 when there was
    // nothing to give and 0 when nothing was asked. position follows the bytes handed out, not how
    // far the input itself has been read.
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
            // Bytes may be read ahead up to the end of the outermost container and no further.
            // With 20 bytes left before that end a request for 34 goes straight to the input, as
            // do requests that get here while aheadLimit is 0. The buffer is empty at this point,
            // so the input stands exactly at position.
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
        // The zero byte is used up but is not part of the name: for "ab" and its zero, m is 2 and
        // position moves by 3.
        size_t used = zero ? m + 1 : m;
        aheadPos += used;
        position += int64_t(used);
        if (zero) return;
    }
}

void KUVBinaryInputStream_Impl::giveBack() {
    bool unread = aheadPos != aheadEnd;
    // Emptied before the seek, so the stream holds no stale bytes even when JSeek throws. If the
    // buffer was used up, the input already stands at position and no seek is needed.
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

KUV_Impl* KUVBinaryInputStream_Impl::readRecord(int depth) {
    JInt128 id;
    uint32_t type;
    uint64_t length = 0;
    const uint8_t* p = ahead.data() + aheadPos;
    if (aheadEnd - aheadPos >= 34) {   // the common case: the whole head read ahead
        if (std::memcmp(p, "KUV", 4) != 0) {
            aheadPos += 4;
            position += 4;
            kuvThrow<KUVIOException_Impl>("Error reading KUV header.");
        }
        id = HashCode::fromBytes(p + 4);
        type = uint32_t(p[20]) | uint32_t(p[21]) << 8 | uint32_t(p[22]) << 16 | uint32_t(p[23]) << 24;
        // A full head is 4 + 16 + 4 + 2 + 8 = 34 bytes; a back-reference stops after the type, and
        // the 10 bytes behind it belong to whatever follows, so they must stay unread and length
        // stays 0.
        const size_t used = type == kBackReference ? 24 : 34;
        // From the highest byte down to the lowest; bytes 24 and 25, the version, are passed over.
        // 05 01 and six zeros give 261.
        for (int i = 33; i >= 26 && used == 34; --i) length = length << 8 | p[i];
        aheadPos += used;
        position += int64_t(used);
    } else {
        // The magic: "KUV" and its zero byte. Nothing at all left is the end of
        // the stream; anything else is a bad header.
        unsigned char head[4];
        int got = take(head, 4);
        if (got <= 0) kuvThrow<KUVEOFException_Impl>("BinaryDataInput::JReadString(). EOF reached.");
        if (got != 4 || std::memcmp(head, "KUV", 4) != 0) kuvThrow<KUVIOException_Impl>("Error reading KUV header.");
        unsigned char idBytes[16];
        field(idBytes, 16, "BinaryDataInput::JRead128(). EOF reached.");
        id = HashCode::fromBytes(idBytes);
        field(head, 4, "BinaryDataInput::JRead32(). EOF reached.");
        type = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
        if (type != kBackReference) {
            field(head, 2, "BinaryDataInput::JRead16(). EOF reached.");   // the version is not used
            unsigned char lengthBytes[8];
            field(lengthBytes, 8, "BinaryDataInput::JRead64(). EOF reached.");
            for (int i = 7; i >= 0; --i) length = length << 8 | lengthBytes[i];
        }
    }
    if (type == kBackReference) {
        JObject* held = registry.find(id);
        if (!held) kuvThrow<KUVIOException_Impl>("Error in KUV hash code.");
        KUV_Impl* v = kuvImpl(kuvFromObject(held));
        // The held object gets a further count for the caller, so a value read through a reference
        // is released like any other.
        v->addRef();
        return v;
    }
    checkLength(length);

    // Owns the new value until detach, so a throw while its payload or members are read releases
    // it.
    JPointer<KUV_Impl> made;
    switch (type) {
    case KUV_TYPE_INT: {
        uint8_t b[4] = {0, 0, 0, 0};   // a shorter payload gives the low bytes
        // Two bytes FF FF give 65535, not -1, since nothing extends the sign. Whatever lies beyond
        // the fourth byte is skipped, so the next record starts where this length says.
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
        char small[256];   // most texts: no buffer of their own
        // A length of 255 still fits the 256 bytes with its closing zero; from 256 on the buffer
        // is allocated one byte longer than the text and freed on both ways out.
        char* buf = length < sizeof small ? small : static_cast<char*>(std::calloc(size_t(length) + 1, 1));
        if (!buf) kuvThrow<KUVOutOfMemoryException_Impl>("Out of memory!");
        try {
            readExact(buf, length);
            buf[length] = 0;
            made = new KUV_String_Impl(id, buf);
        } catch (...) {
            if (buf != small) std::free(buf);
            throw;
        }
        if (buf != small) std::free(buf);
        break;
    }
    case KUV_TYPE_ARRAY:
    case KUV_TYPE_STRUCT: {
        // Depth counts the containers around this one, so with maxDepth 2 a container inside a
        // container is read and a third level is refused; this bounds the recursion. Scalars are
        // not checked.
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
        // Members are counted by bytes, not by number: the loop runs until the declared length is
        // used up, and a length of 0 makes an empty container.
        while (position < end) {
            if (a) {
                JPointer<KUV_Impl> e(readRecord(depth + 1));
                a->appendVar(e.get());
            } else {
                readName(name);
                // adoptVar takes over the count readRecord hands out, where appendVar adds its own
                // and the JPointer above gives the reader's back.
                s->adoptVar(std::move(name), readRecord(depth + 1));
            }
        }
        registry.push(id, kuvObject(made.get()));
        return made.detach();   // the creator's count goes to the caller
    }
    default: {   // memory blocks, and every code without a layout
        KUV_MemBlock_Impl* m = new KUV_MemBlock_Impl(id, int(length));
        made = m;
        readExact(m->getData(), length);
        break;
    }
    }
    registry.push(id, kuvObject(made.get()));
    return made.detach();
}

// ---- binary output ----

KUVBinaryOutputStream_Impl::KUVBinaryOutputStream_Impl(JOutputStream* file)
    : out(new BinaryDataOutput(file, 1)) {
    kuvTakeSpare<4>(buffer);   // its size is its capacity: only `used` counts
    out->setByteOrder(1);
}

KUVBinaryOutputStream_Impl::~KUVBinaryOutputStream_Impl() {
    kuvGiveSpare<4>(buffer);
    registry.truncate(0);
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

// The record is made in memory, lengths filled in there, and handed on in one
// block: the bytes are those of writing field by field and seeking back. A
// value without a layout, or a struct member without a value, found anywhere in
// the tree leaves the stream as it was: nothing written, nothing registered.
void KUVBinaryOutputStream_Impl::writeKuv(KUV* value) {
    if (!value) return;
    data();
    const size_t registered = registry.size();
    used = 0;
    members.clear();
    try {
        JInt128 id;
        value->getHashCode(&id);
        writeRecord(value, kuvObject(value), id);
    } catch (...) {
        used = 0;
        members.clear();
        // Identities registered by the failed tree must go, or a later write would refer back to
        // records that never reached the output.
        registry.truncate(registered);
        throw;
    }
    const size_t n = used;
    used = 0;
    kuvConvertIO([&] {
        if (n) out->JWrite(buffer.data(), 0, int(n));
    });
}

uint8_t* KUVBinaryOutputStream_Impl::room(size_t n) {
    // Doubles, or makes space for n and 4096 more if that is larger: an empty buffer asked for 34
    // becomes 4130. Resizing may move the bytes, so a pointer from room is good until the next
    // call.
    if (buffer.size() - used < n) buffer.resize(std::max(buffer.size() * 2, used + n + 4096));
    uint8_t* p = buffer.data() + used;
    used += n;
    return p;
}

namespace {
inline void putLE(uint8_t* p, uint64_t v, int n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (n == 8) return std::memcpy(p, &v, 8), void();
    if (n == 4) {
        const uint32_t w = uint32_t(v);
        return std::memcpy(p, &w, 4), void();
    }
#endif
    for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}
[[noreturn]] void noLayout() { kuvThrow<KUVIOException_Impl>("General KUV exception."); }
}  // namespace

// Writes the members gathered from `first` on, each struct member's name
// before its record, and drops them from the list.
void KUVBinaryOutputStream_Impl::writeMembers(size_t first) {
    // The end is fixed here; nested containers gather their members beyond it and drop them again
    // before returning, so the list works as a stack.
    const size_t end = members.size();
    const size_t ahead = 6;
    for (size_t k = first; k < end && k < first + ahead; ++k) registry.prefetch(members[k].id);
    for (size_t k = first; k < end; ++k) {
        if (k + ahead < end) registry.prefetch(members[k + ahead].id);
        const Member m = members[k];   // the list grows under the nested writes
        if (m.name) putBytes(m.name->c_str(), m.name->size() + 1);
        writeRecord(m.value, m.self, m.id);
    }
    members.resize(first);
}

// name is kept as a pointer, so the string must outlive the matching writeMembers call. A null
// value is listed with a zero identity and refused later in writeRecord.
void KUVBinaryOutputStream_Impl::gather(KUV* value, const std::string* name) {
    JObject* self = kuvObject(value);
    members.push_back(Member{value, self, name, JInt128()});
    if (self) members.back().id = self->identity();
    else if (value) value->getHashCode(&members.back().id);
}

void KUVBinaryOutputStream_Impl::writeRecord(KUV* value, JObject* self, const JInt128& id) {
    if (!value) noLayout();   // a struct member without a value
    // magic 4, identity 16, type 4; version 2 and length 8 for a full record
    uint8_t* head = room(34);
    std::memcpy(head, "KUV", 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(head + 4, &id, 16);   // the four words in order, each little-endian
#else
    id.toBytes(head + 4);
#endif
    // Values of the library are registered; another implementation's value is
    // only looked up, so it is written in full each time unless its identity
    // is one written before.
    if (self ? registry.findOrAdd(id, self) != nullptr : registry.find(id) != nullptr) {   // a back-reference
        putLE(head + 20, kBackReference, 4);
        // Gives back the version and length from the 34 bytes reserved, leaving a record of 24.
        used -= 10;
        return;
    }
    // A library value is registered by now, ahead of its members, so a library container met again
    // inside itself becomes a back-reference and the recursion ends. If the type is refused,
    // writeKuv takes the registration back.
    const int type = value->getType();
    if (!writable(type)) noLayout();
    putLE(head + 20, uint32_t(type), 4);
    putLE(head + 24, uint16_t(value->getVersion()), 2);
    // Kept as an offset because head may dangle once the payload makes the buffer grow.
    const size_t lengthAt = size_t(head + 26 - buffer.data());
    uint64_t length = 0;
    switch (type) {
    case KUV_TYPE_INT:
        length = 4;
        putLE(room(4), uint32_t(valueAsInt(value)), 4);
        break;
    case KUV_TYPE_BOOLEAN:
        length = 1;
        *room(1) = valueAsBoolean(value) ? 1 : 0;
        break;
    case KUV_TYPE_DOUBLE: {
        double d = valueAsDouble(value);
        uint64_t u;
        std::memcpy(&u, &d, 8);
        length = 8;
        putLE(room(8), u, 8);
        break;
    }
    case KUV_TYPE_MEMBLOCK: {
        auto* m = kuvAs<KUV_MemBlock_Impl, KUV_MemBlock>(value);
        int n = m->getSize();
        length = uint32_t(n);
        if (n > 0) putBytes(m->getData(), size_t(n));
        break;
    }
    case KUV_TYPE_STRING: {
        auto* s = kuvAs<KUV_String_Impl, KUV_String>(value);
        int n = s->getLength();   // 0 for a string without text
        length = uint32_t(n);
        if (n > 0) putBytes(s->get(), size_t(n));
        break;
    }
    case KUV_TYPE_ARRAY: {
        const size_t first = members.size();
        if (auto* impl = kuvCachedCast<KUV_Array_Impl>(value)) {   // the library's own: its elements as held
            impl->forEachElement([&](JObject* o) {
                members.push_back(Member{kuvFromObject(o), o, nullptr, o->identity()});
            });
        } else {
            auto* a = kuvAs<KUV_Array_Impl, KUV_Array>(value);
            const int count = a->countVars();
            for (int i = 0; i < count; ++i) {
                KUV* v = a->getVar(i);
                if (!v) noLayout();
                gather(v, nullptr);
            }
        }
        writeMembers(first);
        // The length covers what follows its own 8 bytes. An array at the buffer's start holding
        // one int has lengthAt 26 and used 34 + 38 = 72, so 72 - 26 - 8 = 38.
        length = used - lengthAt - 8;
        break;
    }
    default: {   // a struct
        const size_t first = members.size();
        if (auto* impl = kuvCachedCast<KUV_Struct_Impl>(value)) {
            // The name pointers lead into the struct's own table, which must not change until
            // writeMembers is done.
            impl->forEachVar([&](const std::string& n, KUV* v) { gather(v, &n); });
            writeMembers(first);
        } else {
            auto* s = kuvAs<KUV_Struct_Impl, KUV_Struct>(value);
            const std::vector<std::string> names = namesOf(s);   // kept while its members are written
            for (const std::string& n : names) gather(s->getVar(n.c_str()), &n);
            writeMembers(first);
        }
        length = used - lengthAt - 8;
        break;
    }
    }
    putLE(buffer.data() + lengthAt, length, 8);
}
