/*
 * Checks the binary record form from both sides: bytes from the output stream are compared with
 * records built by hand, and hand-built, damaged or freshly written bytes are given to the input
 * stream. written() runs a callback against a stream on a temporary file and returns the file's
 * content; readerOf() stores bytes and opens a reader over them. Each stream remembers the
 * identities it has met, so a value seen again takes a short back-reference, and the order of
 * calls on one stream affects the result. Later tests send whole trees through both directions.
 */
#include "KUV_Streams.h"
#include "td_testsupport.h"
#include "value_util.h"
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <random>

using Bytes = std::vector<unsigned char>;

namespace {
// Binary mode keeps bytes from being translated on platforms that treat line ends specially. A
// file that cannot be opened gives an empty result, not an error.
Bytes fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

// The stream is a temporary, closed at the end of the statement, so the bytes can be read by name
// as soon as this returns. Older content is replaced.
void putFile(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Gives the sixteen identity bytes in the order in which records store them.
Bytes idBytes(KUV* v) {
    JInt128 h;
    v->getHashCode(&h);
    uint8_t b[16];
    h.toBytes(b);
    return Bytes(b, b + 16);
}

// The two arguments must be different vectors, since inserting a vector's own range into itself is
// not allowed.
void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
// Appends the lowest n bytes of v, least significant first: le(b, 40, 8) adds 40 and then seven
// zeros.
void le(Bytes& to, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) to.push_back(uint8_t(v >> (8 * i)));
}
// A record is a 4-byte mark, 16 bytes of identity, a 4-byte type, a 2-byte 1 and an 8-byte payload
// length: 34 bytes before the payload, so an Int takes 38. The default length stands for the
// payload's real size; any other value lets a test claim more or less than is there.
Bytes record(const Bytes& id, uint32_t type, const Bytes& payload, uint64_t length = UINT64_MAX) {
    Bytes r = {'K', 'U', 'V', 0};
    append(r, id);
    le(r, type, 4);
    le(r, 1, 2);
    le(r, length == UINT64_MAX ? payload.size() : length, 8);
    append(r, payload);
    return r;
}
const Bytes kId(16, 0xAB);

// Writes values with one binary output stream and answers the file's bytes.
template <class F>
Bytes written(const td_test::TempDir& dir, F f) {
    std::string p = dir.file("out.kuv");
    KUVBinaryOutputStream* out = CreateKUVBinaryOutputStream(p.c_str());
    f(out);
    // The stream has to be gone before the file is read, or bytes it still holds could be missing
    // from the result.
    DeleteKUVOutputStream(out);
    return fileBytes(p);
}

// The same file name is used on each call, so a reader must be finished with before the next one
// is opened in the same directory. The caller deletes the stream.
KUVBinaryInputStream* readerOf(const td_test::TempDir& dir, const Bytes& b) {
    std::string p = dir.file("in.kuv");
    putFile(p, b);
    return CreateKUVBinaryInputStream(p.c_str());
}
}  // namespace

TEST(BinaryForm, ByteExactRecords) {
    td_test::TempDir dir;
    // Each size is 34 plus the payload. Texts and blocks have no separate count: their tails begin
    // with the record's own length field, and a text has no terminator, so "abc" takes 37 bytes. A
    // null text has length 0 and is read back as an empty one. 0.5 is stored as the IEEE double
    // 0x3FE0000000000000, lowest byte first.
    struct Case { const char* name; std::function<KUV*()> make; size_t size; Bytes tail; } cases[] = {
        {"Int 5", [] { return static_cast<KUV*>(CreateKUVInt(5)); }, 38, {5, 0, 0, 0}},
        {"Int -1", [] { return static_cast<KUV*>(CreateKUVInt(-1)); }, 38, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"Boolean", [] { return static_cast<KUV*>(CreateKUVBoolean(true)); }, 35, {1}},
        {"Double 0.5", [] { return static_cast<KUV*>(CreateKUVDouble(0.5)); }, 42, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
        {"abc", [] { return static_cast<KUV*>(CreateKUVString("abc")); }, 37, {3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'}},
        {"no text", [] { return static_cast<KUV*>(CreateKUVString(nullptr)); }, 34, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"block", [] { return static_cast<KUV*>(CreateKUVMemBlock(3, "\x01\x02\x03")); }, 37, {3, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Held<KUV> v(c.make());
        Bytes b = written(dir, [&](KUVBinaryOutputStream* o) {
            o->writeKuv(v.get());
            // Asked before the stream is closed, so the position must include bytes not yet in the
            // file.
            EXPECT_EQ(o->tell(), long(c.size));
        });
        // Ends the test on a wrong size, since the slices below would otherwise reach outside the
        // data.
        ASSERT_EQ(b.size(), c.size);
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{'K', 'U', 'V', 0}));
        EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 20), idBytes(v.get()));
        EXPECT_EQ(b[20], uint8_t(v->getType()));
        EXPECT_EQ(Bytes(b.end() - long(c.tail.size()), b.end()), c.tail);
    }
}

TEST(BinaryForm, StructExampleAndBackReference) {
    td_test::TempDir dir;
    Held<KUV_Struct> s(CreateKUVStruct());
    s->addVar("x", 5);
    Bytes b = written(dir, [&](KUVBinaryOutputStream* o) {
        o->writeKuv(s.get());
        o->writeKuv(s.get());
        o->writeKuv(nullptr);
    });
    Bytes want = record(idBytes(s.get()), 8, {});
    // record() wrote a length of 0 for the empty payload. These eight bytes are replaced by 40:
    // the name "x" with its terminator takes 2 and the Int record 38. The whole is then 34 + 40 =
    // 74 bytes.
    want.resize(want.size() - 8);
    le(want, 40, 8);
    want.push_back('x');
    want.push_back(0);
    append(want, record(idBytes(s->getVar("x")), 1, {5, 0, 0, 0}));
    ASSERT_EQ(want.size(), 74u);
    // A back-reference is 24 bytes: mark, identity and 0x7FFFFFFF in the place of the type, with
    // no length or payload. The null written third adds no bytes at all.
    Bytes back = {'K', 'U', 'V', 0};
    append(back, idBytes(s.get()));
    le(back, 0x7FFFFFFF, 4);
    append(want, back);
    EXPECT_EQ(b, want);

    KUVBinaryInputStream* in = readerOf(dir, b);
    KUV* first = in->readKuv();
    KUV* second = in->readKuv();
    EXPECT_TRUE(first->isSameObject(s.get()));
    // The back-reference gives the very same object, not an equal copy. Each read hands over a
    // count, which is why both pointers are deleted below although they are equal.
    EXPECT_TRUE(first == second);
    EXPECT_EQ(dynamic_cast<KUV_Struct*>(first)->getVarAsInt("x"), 5);
    EXPECT_TRUE(dynamic_cast<KUV_Struct*>(first)->getVar("x")->isSameObject(s->getVar("x")));
    EXPECT_EQ(kuvThrown<KUVEOFException>([&] { in->readKuv(); }), "BinaryDataInput::JReadString(). EOF reached.");
    DeleteKUV(first);
    DeleteKUV(second);
    DeleteKUVInputStream(in);
}

TEST(BinaryForm, SharedObjectsRoundTripAsOne) {
    td_test::TempDir dir;
    Held<KUV_Array> a(CreateKUVArray());
    Held<KUV> i(CreateKUVInt(7));
    a->appendVar(i.get());
    a->appendVar(i.get());
    Bytes b = written(dir, [&](KUVBinaryOutputStream* o) { o->writeKuv(a.get()); });
    KUVBinaryInputStream* in = readerOf(dir, b);
    KUV* ra = in->readKuv();
    auto* arr = dynamic_cast<KUV_Array*>(ra);
    ASSERT_EQ(arr->countVars(), 2);
    // The second element was stored as a back-reference inside the array, so the reader must put
    // one object in both places.
    EXPECT_TRUE(arr->getVar(0) == arr->getVar(1));
    EXPECT_EQ(arr->getVarAsInt(1), 7);
    DeleteKUV(ra);
    DeleteKUVInputStream(in);
}

// A container is registered only once it is complete, so a member that refers
// back to it, or to a container around it, cannot be read: the writer still
// writes such a tree, and reading it fails without leaving a cycle behind.
TEST(BinaryForm, SelfContainingContainersAreWrittenButNotReadBack) {
    td_test::TempDir dir;
    Held<KUV_Struct> self(CreateKUVStruct());
    // The struct now holds a count on itself, and outer and inner hold each other. Such values
    // would not be freed by giving up the outside counts, hence the removals at the end.
    self->addVar("me", static_cast<KUV*>(self.get()));
    self->addVar("n", 1);
    Held<KUV_Array> outer(CreateKUVArray());
    Held<KUV_Array> inner(CreateKUVArray());
    inner->appendVar(5);
    inner->appendVar(outer.get());
    outer->appendVar(inner.get());
    Held<KUV> after(CreateKUVInt(42));
    struct Case { const char* name; KUV* value; } cases[] = {
        {"struct holding itself", self.get()},
        {"array holding its enclosing array", outer.get()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = written(dir, [&](KUVBinaryOutputStream* o) {
            o->writeKuv(c.value);
            o->writeKuv(after.get());
        });
        ASSERT_FALSE(b.empty());
        KUVBinaryInputStream* in = readerOf(dir, b);
        // The member's back-reference names a container that is not yet registered, so the
        // identity is unknown to the reader. DeleteKUV around the call frees the result should the
        // read succeed after all.
        EXPECT_EQ(kuvThrown<KUVIOException>([&] { DeleteKUV(in->readKuv()); }), "Error in KUV hash code.");
        DeleteKUVInputStream(in);
        // A fresh stream over the same bytes behaves the same, and a stream over
        // a plain value that follows still reads.
        Bytes plain = written(dir, [&](KUVBinaryOutputStream* o) { o->writeKuv(after.get()); });
        KUVBinaryInputStream* next = readerOf(dir, plain);
        KUV* v = next->readKuv();
        EXPECT_EQ(v->getType(), 1);
        EXPECT_TRUE(v->isSameObject(after.get()));
        DeleteKUV(v);
        DeleteKUVInputStream(next);
    }
    self->removeVar("me");   // break the cycles the test made
    inner->removeAllVars();
}

// Three values cannot be written: a struct with a null member, a struct with a selector inside,
// and a GUID. In both structs a valid member "a" is added first, so a writer that checked as it
// went could have put out part of a record.
TEST(BinaryForm, WriterChecksTheTreeFirst) {
    td_test::TempDir dir;
    Held<KUV_Struct> s(CreateKUVStruct());
    s->addVar("a", 1);
    s->addVar("b", static_cast<KUV*>(nullptr));
    Held<KUV_Struct> t(CreateKUVStruct());
    Held<KUV> sel(CreateKUVSelector(nullptr));
    t->addVar("a", 1);
    t->addVar("sel", sel.get());
    Held<KUV> guid(CreateKUVGuid());
    Bytes b = written(dir, [&](KUVBinaryOutputStream* o) {
        EXPECT_EQ(kuvThrown<KUVIOException>([&] { o->writeKuv(s.get()); }), "General KUV exception.");
        EXPECT_EQ(kuvThrown<KUVIOException>([&] { o->writeKuv(t.get()); }), "General KUV exception.");
        EXPECT_EQ(kuvThrown<KUVIOException>([&] { o->writeKuv(guid.get()); }), "General KUV exception.");
        // Position 0 after three refusals shows that no byte left the stream, not even the header
        // of a struct.
        EXPECT_EQ(o->tell(), 0);
    });
    EXPECT_TRUE(b.empty());
}

TEST(BinaryForm, MalformedInput) {
    td_test::TempDir dir;
    Bytes badMagic = {'K', 'U', 'X', 0, 1, 2, 3};
    Bytes backFirst = {'K', 'U', 'V', 0};
    append(backFirst, kId);
    le(backFirst, 0x7FFFFFFF, 4);
    // The header claims five bytes and two follow.
    Bytes shortPayload = record(kId, 6, {'a', 'b'}, 5);
    // The claimed length is the largest 32-bit number. Adding one for a terminator in 32 bits
    // would give 0, so the length must be checked against the input before any space is set aside.
    Bytes oversized = record(kId, 6, {'a'}, 0xFFFFFFFFull);
    // The low 32 bits of 2^40 are all zero. A reader that cut the length down to 32 bits would
    // take this for a valid empty block.
    Bytes huge = record(kId, 5, {}, 1ull << 40);
    Bytes shortHeader = {'K', 'U', 'V', 0, 1, 2};
    struct Case { const char* name; Bytes input; std::string message; } cases[] = {
        {"bad magic", badMagic, "Error reading KUV header."},
        {"back-reference first", backFirst, "Error in KUV hash code."},
        {"payload cut short", shortPayload, "KUV record length exceeds the input."},
        {"string length 2^32-1", oversized, "KUV record length exceeds the input."},
        {"length beyond 32 bits", huge, "KUV record length exceeds the input."},
        {"header cut short", shortHeader, "<eof>"},
        {"empty stream", {}, "<eof>"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        KUVBinaryInputStream* in = readerOf(dir, c.input);
        // Records what happened as text so that one table covers all outcomes: a message, an end
        // of input of whatever wording, or no exception. Exceptions are thrown as pointers, and
        // the handler that catches one has to delete it.
        std::string got;
        try {
            KUV* v = in->readKuv();
            DeleteKUV(v);
            got = "<nothing thrown>";
        } catch (KUVEOFException* e) {
            got = "<eof>";
            DeleteKUVException(e);
        } catch (KUVException* e) {
            got = e->getMessage();
            DeleteKUVException(e);
        }
        EXPECT_EQ(got, c.message);
        if (c.input == badMagic) {
            // Of the seven bytes only the four of the mark are consumed before the refusal.
            EXPECT_EQ(in->tell(), 4);
        }
        DeleteKUVInputStream(in);
    }
}

TEST(BinaryForm, LenientRecordsAndEmptyPayloads) {
    td_test::TempDir dir;
    Bytes in;
    // The Int takes four bytes, and the two 9s must be skipped by the record's length; otherwise
    // the next record would be looked for two bytes too early.
    append(in, record(kId, 1, {5, 0, 0, 0, 9, 9}));   // Int with length 6
    Bytes id2(16, 0x02), id3(16, 0x03), id4(16, 0x04), id5(16, 0x05), id6(16, 0x06);
    append(in, record(id2, 4, {1, 2, 3}));           // GUID has no layout: a memory block
    append(in, record(id3, 99, {7}));                // an unknown code likewise
    append(in, record(id4, 6, {}));                  // zero-length payloads: empty values
    append(in, record(id5, 8, {}));
    append(in, record(id6, 1, {}));
    KUVBinaryInputStream* s = readerOf(dir, in);
    Held<KUV> i(s->readKuv());
    EXPECT_EQ(i->asInt(), 5);
    EXPECT_EQ(idBytes(i.get()), kId);
    Held<KUV> g(s->readKuv());
    // The type changes to a memory block, but the payload and the identity are kept as they were
    // read.
    ASSERT_EQ(g->getType(), KUV_TYPE_MEMBLOCK);
    auto* gb = dynamic_cast<KUV_MemBlock*>(g.get());
    EXPECT_EQ(gb->getSize(), 3);
    EXPECT_EQ(0, memcmp(gb->getData(), "\x01\x02\x03", 3));
    EXPECT_EQ(idBytes(g.get()), id2);
    Held<KUV> u(s->readKuv());
    EXPECT_EQ(u->getType(), KUV_TYPE_MEMBLOCK);
    Held<KUV> str(s->readKuv());
    EXPECT_EQ(str->getType(), KUV_TYPE_STRING);
    EXPECT_STREQ(str->asString(), "");
    Held<KUV> st(s->readKuv());
    EXPECT_EQ(dynamic_cast<KUV_Struct*>(st.get())->countVars(), 0);
    Held<KUV> zero(s->readKuv());
    EXPECT_EQ(zero->asInt(), 0);
    // Reaching a plain end of input here shows that all six records, the odd ones included, were
    // consumed to their exact length.
    EXPECT_EQ(kuvThrown<KUVEOFException>([&] { s->readKuv(); }), "BinaryDataInput::JReadString(). EOF reached.");
    DeleteKUVInputStream(s);
}

TEST(BinaryForm, DeepNestingIsRefused) {
    td_test::TempDir dir;
    // 300 arrays, each the only member of the one around it.
    Bytes inner = record(Bytes(16, 0x01), 1, {1, 0, 0, 0});
    // Wraps from the inside out: each round makes the record so far the payload of a new array and
    // adds 34 bytes. The number d is split over two bytes since it passes 255; 299 becomes 0x2B,
    // 0x01. Each array thus has its own identity, and depth is the one thing to object to. The
    // limit must still let the sixty nested arrays of FixedTree through.
    for (int d = 0; d < 300; ++d) {
        Bytes id(16, 0);
        id[0] = uint8_t(d);
        id[1] = uint8_t(d >> 8);
        id[2] = 0x77;
        inner = record(id, 7, inner);
    }
    KUVBinaryInputStream* s = readerOf(dir, inner);
    EXPECT_EQ(kuvThrown<KUVIOException>([&] { s->readKuv(); }), "KUV records nested too deeply.");
    DeleteKUVInputStream(s);
}

TEST(BinaryStreams, TypedOperationsAndClose) {
    td_test::TempDir dir;
    Bytes b = written(dir, [&](KUVBinaryOutputStream* o) {
        o->writeInt16(0x1234);
        // A null and an empty text together leave one zero byte in the expected output, the
        // terminator of the empty one. The reader therefore finds two texts where three were
        // written.
        o->writeString(nullptr);
        o->writeString("");
        o->writeString("ab");
        o->writeByte('c');
        // The two halves differ, 5 above and 7 below, so losing or swapping one would show.
        o->writeInt64(0x0000000500000007ll);
        EXPECT_EQ(kuvThrown<KUVNullPointerException>([&] { o->writeBytes(nullptr, 0, 1); }),
                  "FileOutputStream::JWrite(uchar*,int,int). Buffer=NULL");
        // After close, writing is refused with an exception, while the deletion in written() must
        // still work on the closed stream.
        o->close();
        EXPECT_EQ(kuvThrown<KUVIOException>([&] { o->writeInt32(1); }), "The stream is closed.");
    });
    EXPECT_EQ(b, (Bytes{0x34, 0x12, 0, 'a', 'b', 0, 'c', 7, 0, 0, 0, 5, 0, 0, 0}));
    KUVBinaryInputStream* in = readerOf(dir, b);
    EXPECT_EQ(in->readInt16(), 0x1234);
    EXPECT_STREQ(in->readString(), "");
    EXPECT_STREQ(in->readString(), "ab");
    EXPECT_EQ(in->readByte(), 'c');
    EXPECT_EQ(in->readInt64(), 0x0000000500000007ll);   // all 64 bits
    // At the end of input a single byte answers -1, but a wider read such as readInt32 throws.
    EXPECT_EQ(in->readByte(), -1);
    EXPECT_EQ(kuvThrown<KUVEOFException>([&] { in->readInt32(); }), "BinaryDataInput::JRead32(). EOF reached.");
    EXPECT_EQ(in->getVersion(), 1);
    // The count rises to 2, the deletion takes it to 1, and the stream can still be called until
    // release gives up the last count.
    in->addRef();
    DeleteKUVInputStream(in);   // survives one deletion
    in->close();
    EXPECT_EQ(kuvThrown<KUVIOException>([&] { in->readKuv(); }), "The stream is closed.");
    in->release();

    // A missing file, a null path and a null FILE all fail at creation with the same exception, so
    // a caller does not get a stream that fails later.
    EXPECT_EQ(kuvThrown<KUVIOException>([&] { CreateKUVBinaryInputStream(dir.file("missing").c_str()); }),
              "FileInputStream. Cannot open file.");
    EXPECT_EQ(kuvThrown<KUVIOException>([&] { CreateKUVBinaryInputStream(static_cast<const char*>(nullptr)); }),
              "FileInputStream. Cannot open file.");
    EXPECT_EQ(kuvThrown<KUVIOException>([&] { CreateKUVTextInputStream(static_cast<FILE*>(nullptr)); }),
              "FileInputStream. Cannot open file.");
    DeleteKUVInputStream(nullptr);
    DeleteKUVOutputStream(nullptr);
}

TEST(BinaryStreams, BorrowedFileStaysOpen) {
    td_test::TempDir dir;
    std::string p = dir.file("f.kuv");
    FILE* f = fopen(p.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    // A stream made over a FILE that is already open does not own it. Deleting the stream must
    // pass its bytes on but leave the file open, so that '!' lands right behind the 38-byte
    // record, as byte 39.
    KUVBinaryOutputStream* out = CreateKUVBinaryOutputStream(f);
    Held<KUV> v(CreateKUVInt(3));
    out->writeKuv(v.get());
    DeleteKUVOutputStream(out);
    fputc('!', f);
    fclose(f);
    Bytes b = fileBytes(p);
    ASSERT_EQ(b.size(), 39u);
    EXPECT_EQ(b.back(), '!');
}

namespace {
// A random tree of every written kind: nested containers, long and short
// texts (one longer than the reader's read-ahead block), blocks and names.
KUV* randomValue(std::mt19937& rng, int depth) {
    // Kinds 5 to 7 are containers and are drawn only below depth 4; deeper calls pick among the
    // five plain kinds, which ends the recursion.
    int kind = int(rng() % (depth < 4 ? 8 : 5));
    switch (kind) {
    case 0: return CreateKUVInt(int(rng()));
    case 1: return CreateKUVBoolean(rng() % 2 != 0);
    // A division by seven seldom has an exact binary result, so the low bytes of the double are
    // filled too.
    case 2: return CreateKUVDouble(double(int(rng())) / 7.0);
    case 3: {
        // About one text in fifty has 70000 to 70099 characters, the others at most 39.
        std::string s(rng() % 50 == 0 ? 70000 + rng() % 100 : rng() % 40, 'a');
        for (char& c : s) c = char('a' + rng() % 26);
        return CreateKUVString(s.c_str());
    }
    case 4: {
        std::vector<unsigned char> b(rng() % 30);
        for (auto& c : b) c = uint8_t(rng());
        return CreateKUVMemBlock(unsigned(b.size()), b.data());
    }
    case 5:
    case 6: {
        KUV_Array* a = CreateKUVArray();
        for (int i = int(rng() % 12); i > 0; --i) {
            // The container takes its own count when the element is added, so the one from
            // creation is given up at once. The container is then the sole holder.
            KUV* e = randomValue(rng, depth + 1);
            a->appendVar(e);
            DeleteKUV(e);
        }
        return a;
    }
    default: {
        KUV_Struct* s = CreateKUVStruct();
        for (int i = int(rng() % 12); i > 0; --i) {
            KUV* e = randomValue(rng, depth + 1);
            s->addVar(("m" + std::to_string(rng() % 1000)).c_str(), e);
            DeleteKUV(e);
        }
        return s;
    }
    }
}
}  // namespace

// Several large trees back to back, each followed by a raw number: the stream
// stands just after each tree, where the raw read goes on, and what was read
// (identities included) writes the same bytes again.
TEST(BinaryForm, RandomTreesRoundTripAndLeaveTheStreamAfterThem) {
    td_test::TempDir dir;
    // The fixed seed draws the same shapes and contents on each run, so a failure can be repeated.
    std::mt19937 rng(20261216);
    std::vector<KUV*> trees;
    for (int t = 0; t < 3; ++t) {
        KUV_Array* top = CreateKUVArray();
        for (int i = 0; i < 300; ++i) {
            KUV* e = randomValue(rng, 1);
            top->appendVar(e);
            DeleteKUV(e);
        }
        trees.push_back(top);
    }
    std::vector<long> ends;
    Bytes b = written(dir, [&](KUVBinaryOutputStream* o) {
        for (auto& t : trees) {
            o->writeKuv(t);
            // Notes where each tree ends, before the raw number goes out. The vector's new size is
            // that number: 1, 2, 3.
            ends.push_back(o->tell());
            o->writeInt32(int(ends.size()));
        }
    });
    // Guards the test itself: with less than 64 KiB the file might not cross the reader's
    // read-ahead.
    ASSERT_GT(b.size(), size_t(64 * 1024));
    KUVBinaryInputStream* in = readerOf(dir, b);
    std::vector<KUV*> back;
    for (size_t t = 0; t < trees.size(); ++t) {
        back.push_back(in->readKuv());
        ASSERT_NE(back.back(), nullptr);
        // The position must be that of the last byte handed out, not of the bytes fetched in
        // advance; the raw number is read from exactly there.
        EXPECT_EQ(in->tell(), ends[t]);
        EXPECT_EQ(in->readInt32(), int(t + 1));
    }
    DeleteKUVInputStream(in);
    // The reader is already deleted, so the trees must live on without it. Equal bytes require
    // that the contents, the identities, the member order and the places of back-references all
    // survived.
    Bytes again = written(dir, [&](KUVBinaryOutputStream* o) {
        for (size_t t = 0; t < back.size(); ++t) {
            o->writeKuv(back[t]);
            o->writeInt32(int(t + 1));
        }
    });
    EXPECT_TRUE(again == b);
    for (KUV* t : back) DeleteKUV(t);
    for (KUV* t : trees) DeleteKUV(t);
}

namespace {
// Values of every written kind with identities of their own choosing, so the
// bytes of the tree are the same on every run: shared members, a container met
// again, names that sort by unsigned byte, a block longer than the reader's
// read-ahead and nesting well past one level.
struct FixedTree {
    uint32_t next = 1;
    // Identities come from a running number, so the order in which values are made decides the
    // bytes in the file. Making one more value, or moving a call, alters the later identities and
    // with them the expected hash. The last word, ~n, alone keeps any two apart; for n = 1 it is
    // 0xFFFFFFFE.
    JInt128 id() {
        uint32_t n = next++;
        return JInt128(n * 2654435761u, n ^ 0x5A5A5A5Au, n * 40503u, ~n);
    }
    KUV* integer(int v) { return new KUV_Int_Impl(id(), v); }
    KUV* boolean(bool v) { return new KUV_Boolean_Impl(id(), v); }
    KUV* real(double v) { return new KUV_Double_Impl(id(), v); }
    KUV* string(const char* v) { return new KUV_String_Impl(id(), v); }
    KUV* block(const std::vector<unsigned char>& b) {
        auto* m = new KUV_MemBlock_Impl(id(), int(b.size()));
        // An empty vector may give a null data pointer, so nothing is written for it.
        if (!b.empty()) m->write(0, b.data(), int(b.size()));
        return m;
    }
    KUV_Array* array() { return new KUV_Array_Impl(id()); }
    KUV_Struct* record() { return new KUV_Struct_Impl(id()); }

    // Hands the caller's count over to the container. Afterwards the value lives only as long as
    // something holds it, so values used in several places are added directly and not through put.
    static void put(KUV_Array* a, KUV* v) {
        a->appendVar(v);
        DeleteKUV(v);
    }
    static void put(KUV_Struct* s, const char* name, KUV* v) {
        s->addVar(name, v);
        DeleteKUV(v);
    }

    KUV_Array* make() {
        KUV_Array* top = array();
        // This text and the record below are used many times, so make() keeps its own count on
        // both until the end.
        KUV* shared = string("shared text");
        KUV_Struct* sharedRecord = record();
        put(sharedRecord, "x", integer(-7));
        for (int i = 0; i < 200; ++i) {
            KUV_Struct* s = record();
            // Runs from -500000 up to 1075881 and so covers both signs.
            put(s, "id", integer(i * 7919 - 500000));
            put(s, "on", boolean(i % 3 == 0));
            // Negative zero differs from 0.0 in the sign bit only and compares equal to it; it
            // takes the comparison of bytes to notice its loss.
            put(s, "w", real(i % 5 == 0 ? -0.0 : i / 3.0 - 20.0));
            put(s, "name", string(("element " + std::to_string(i)).c_str()));
            // The name starts with the byte 0xC3. Compared as unsigned it sorts after the ASCII
            // names, as signed it would come first, and the file would change.
            put(s, "\xC3\xA9t\xC3\xA9", string(i % 4 ? "" : "\xE2\x82\xAC"));
            // "a" is the beginning of "ab", so the order of names must also settle prefixes. The
            // values lie at the two ends of the int range.
            put(s, "a", integer(INT32_MIN + i));
            put(s, "ab", integer(INT32_MAX - i));
            std::vector<unsigned char> bytes(size_t(i % 9));
            for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(i * 31 + int(k));
            put(s, "bytes", block(bytes));
            KUV_Array* pos = array();
            for (int k = 0; k < i % 6; ++k) put(pos, integer(i * k));
            // For i = 0 the loop above adds nothing, so the shared text is element 0 of the first
            // "pos". The test relies on that when it looks for the object there.
            if (i % 10 == 0) pos->appendVar(shared);
            put(s, "pos", pos);
            if (i % 25 == 0) s->addVar("again", static_cast<KUV*>(sharedRecord));
            put(s, "empty", record());
            put(top, s);
        }
        std::vector<unsigned char> big(70000);
        // k * 7 repeats after 256 bytes; the added k >> 9 shifts the pattern every 512, so a piece
        // copied from the wrong place is more likely to show.
        for (size_t k = 0; k < big.size(); ++k) big[k] = uint8_t(k * 7 + (k >> 9));
        put(top, block(big));
        KUV_Array* deep = array();
        KUV_Array* at = deep;
        for (int d = 0; d < 60; ++d) {
            KUV_Array* in = array();
            put(in, integer(d));
            at->appendVar(in);
            // Safe to give up before moving on, since the array around it now holds a count. Each
            // round goes one level deeper, and element 1 of an array is the next array.
            DeleteKUV(in);
            at = in;
        }
        put(top, deep);
        // Adds the shared text as the last element, where the test compares it with the one in the
        // first "pos".
        top->appendVar(shared);
        DeleteKUV(shared);
        DeleteKUV(sharedRecord);
        return top;
    }
};

// Same type, identity and value all the way down; memory blocks by their bytes.
std::string differenceOf(KUV* a, KUV* b, const std::string& at = "top") {
    // Two nulls are no difference. A difference is returned as a path, such as "top[3].pos[0]:
    // values differ", and the first one found ends the search.
    if (!a || !b) return a == b ? "" : at + ": one is null";
    if (a->getType() != b->getType()) return at + ": types differ";
    if (idBytes(a) != idBytes(b)) return at + ": identities differ";
    switch (a->getType()) {
    case KUV_TYPE_MEMBLOCK: {
        auto* x = dynamic_cast<KUV_MemBlock*>(a);
        auto* y = dynamic_cast<KUV_MemBlock*>(b);
        // The bytes are compared only when there are some, because an empty block may have no data
        // pointer to give to memcmp.
        if (x->getSize() != y->getSize() || (x->getSize() && std::memcmp(x->getData(), y->getData(), size_t(x->getSize()))))
            return at + ": blocks differ";
        return "";
    }
    case KUV_TYPE_ARRAY: {
        auto* x = dynamic_cast<KUV_Array*>(a);
        auto* y = dynamic_cast<KUV_Array*>(b);
        if (x->countVars() != y->countVars()) return at + ": lengths differ";
        for (int i = 0; i < x->countVars(); ++i) {
            std::string d = differenceOf(x->getVar(i), y->getVar(i), at + "[" + std::to_string(i) + "]");
            if (!d.empty()) return d;
        }
        return "";
    }
    case KUV_TYPE_STRUCT: {
        auto* x = dynamic_cast<KUV_Struct*>(a);
        auto* y = dynamic_cast<KUV_Struct*>(b);
        if (x->countVars() != y->countVars()) return at + ": member counts differ";
        // With equal counts it is enough to look up the names of one side in the other. The loop
        // stops through its condition and not by a return, so the enumeration is deleted on each
        // path.
        StringEnumeration* e = x->keys();
        std::string d;
        while (d.empty() && e->hasMoreElements()) {
            const char* n = e->nextElement();
            d = y->containsVar(n) ? differenceOf(x->getVar(n), y->getVar(n), at + "." + n) : at + ": no " + n;
        }
        DeleteStringEnumeration(e);
        return d;
    }
    default: return a->isEqual(b) ? "" : at + ": values differ";
    }
}

// Folds the bytes into 64 bits, with the multiplication wrapping as unsigned arithmetic does. Each
// step depends on the one before, so moved bytes change the result too. The expected figure in the
// test holds only for this start value and multiplier.
uint64_t fnv1a(const Bytes& b) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
    return h;
}
}  // namespace

// The bytes of a varied tree, written by one stream in two calls (the second a
// value the first already wrote, then a new one), are those the field-by-field
// writer has always written; they read back as the same values with the same
// identities, shared members as one object.
TEST(BinaryForm, VariedTreeWritesTheKnownBytesAndReadsBack) {
    td_test::TempDir dir;
    FixedTree fixed;
    KUV_Array* tree = fixed.make();
    // Made after the tree from the same counter, so its identity follows the last one used there.
    // Making it first would shift all the others.
    Held<KUV> tail(fixed.integer(12345));
    // Borrowed from the tree, which keeps it alive; it is not deleted separately.
    KUV* repeated = tree->getVar(3);
    Bytes b = written(dir, [&](KUVBinaryOutputStream* o) {
        o->writeKuv(tree);
        o->writeKuv(repeated);
        o->writeKuv(tail.get());
    });
    // The size fails first when the layout changes; a wrong hash with the right size points to
    // changed content or order.
    EXPECT_EQ(b.size(), 184180u);
    EXPECT_EQ(fnv1a(b), 13358561660870608517ull);   // the bytes of the field-by-field writer

    KUVBinaryInputStream* in = readerOf(dir, b);
    KUV* back = in->readKuv();
    KUV* backRepeated = in->readKuv();
    KUV* backTail = in->readKuv();
    EXPECT_EQ(kuvThrown<KUVEOFException>([&] { DeleteKUV(in->readKuv()); }), "BinaryDataInput::JReadString(). EOF reached.");
    DeleteKUVInputStream(in);
    EXPECT_EQ(differenceOf(back, tree), "");
    EXPECT_EQ(differenceOf(backTail, tail.get()), "");
    auto* arr = dynamic_cast<KUV_Array*>(back);
    ASSERT_NE(arr, nullptr);
    // The second write was a back-reference, so it must lead to the element inside the first tree
    // and not to a copy.
    EXPECT_TRUE(backRepeated == arr->getVar(3));
    auto* first = dynamic_cast<KUV_Struct*>(arr->getVar(0));
    auto* later = dynamic_cast<KUV_Struct*>(arr->getVar(25));
    EXPECT_TRUE(first->getVar("again") == later->getVar("again"));
    EXPECT_TRUE(dynamic_cast<KUV_Array*>(first->getVar("pos"))->getVar(0) == arr->getVar(arr->countVars() - 1));
    DeleteKUV(backTail);
    DeleteKUV(backRepeated);
    DeleteKUV(back);
    DeleteKUV(tree);
}

// Two full records of one identity (two streams' output put together): a
// back-reference after them stands for the later object, also when read from
// inside a container, and the earlier object lives on with its reader.
TEST(BinaryForm, BackReferenceAfterARepeatedIdentityIsTheLaterObject) {
    td_test::TempDir dir;
    Bytes backRef = {'K', 'U', 'V', 0};
    append(backRef, kId);
    le(backRef, 0x7FFFFFFF, 4);
    Bytes b = record(kId, 1, {5, 0, 0, 0});
    append(b, record(kId, 1, {6, 0, 0, 0}));
    append(b, backRef);
    // An array whose whole payload is one 24-byte back-reference. It tests that nested reads use
    // the same register of identities as reads at the top.
    append(b, record(Bytes(16, 0xCD), 7, backRef));
    KUVBinaryInputStream* in = readerOf(dir, b);
    KUV* first = in->readKuv();
    KUV* second = in->readKuv();
    KUV* again = in->readKuv();
    KUV* holder = in->readKuv();
    // The values are examined after the stream is gone; they must not depend on it.
    DeleteKUVInputStream(in);
    EXPECT_EQ(first->asInt(), 5);
    EXPECT_TRUE(again == second);
    EXPECT_EQ(again->asInt(), 6);
    EXPECT_TRUE(dynamic_cast<KUV_Array*>(holder)->getVar(0) == second);
    // second and again are one object, deleted twice because each read added a count.
    for (KUV* v : {first, second, again, holder}) DeleteKUV(v);
}

// A write refused part way through a tree registers nothing: the members it
// had reached are written in full by the next write, and a value written
// before stays a back-reference.
TEST(BinaryForm, RefusedWriteLeavesNothingRegistered) {
    td_test::TempDir dir;
    Held<KUV> before(CreateKUVInt(1));
    Held<KUV> member(CreateKUVInt(2));
    Held<KUV_Array> inner(CreateKUVArray());
    inner->appendVar(member.get());
    Held<KUV_Struct> bad(CreateKUVStruct());
    // The members cover three cases: an array not written before, a value already written, and the
    // null that makes the whole struct unwritable. The array and its Int must not be remembered
    // from the failed attempt, or the next write would refer back to records that are not in the
    // file.
    bad->addVar("a", static_cast<KUV*>(inner.get()));
    bad->addVar("b", static_cast<KUV*>(before.get()));
    bad->addVar("c", static_cast<KUV*>(nullptr));
    Bytes b = written(dir, [&](KUVBinaryOutputStream* o) {
        o->writeKuv(before.get());
        EXPECT_EQ(kuvThrown<KUVIOException>([&] { o->writeKuv(bad.get()); }), "General KUV exception.");
        EXPECT_EQ(o->tell(), 38);
        o->writeKuv(inner.get());
        o->writeKuv(before.get());
    });
    // the Int, the array holding the member in full, the Int's back-reference
    ASSERT_EQ(b.size(), size_t(38 + 34 + 38 + 24));
    // The array's payload starts at 38 + 34. Type 1 in these 24 bytes proves a full Int record,
    // since a back-reference would have 0x7FFFFFFF there, as the last four bytes of the file do.
    Bytes memberHead = {'K', 'U', 'V', 0};
    append(memberHead, idBytes(member.get()));
    le(memberHead, 1, 4);
    EXPECT_EQ(Bytes(b.begin() + 38 + 34, b.begin() + 38 + 34 + 24), memberHead);
    EXPECT_EQ(Bytes(b.end() - 4, b.end()), (Bytes{0xFF, 0xFF, 0xFF, 0x7F}));
}
