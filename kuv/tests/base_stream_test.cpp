/*
 * Checks the typed binary streams, the file streams and the in-memory text streams through their
 * public calls. The typed tests let a writer fill a byte vector and let a reader take such vectors
 * apart, so the exact layout and the way back are checked separately. The file tests work on real
 * files in a temporary directory, while the memory tests follow position, length and buffer of a
 * reader and a writer. Error cases compare whole messages by way of thrownMessage, so rewording an
 * exception in the library breaks them.
 */
#include "JFileStream.h"
#include "base_util.h"
#include "td_testsupport.h"
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <functional>

using Bytes = std::vector<unsigned char>;

namespace {
// The result is copied from the sink while the writer is still alive, so a writer that held bytes
// back until its destruction would show up here as missing output.
Bytes written(int order, const std::function<void(BinaryDataOutput&)>& f) {
    JPointer<BytesOut> sink(new BytesOut());
    JPointer<BinaryDataOutput> out(new BinaryDataOutput(sink.get(), order));
    f(*out);
    return sink->bytes;
}

// A typed reader over the bytes; the reader holds the only count on its source.
JPointer<BinaryDataInput> dataIn(Bytes b, int order = 1) {
    // src gives up its count on return. The reader must therefore take its own in its constructor,
    // or it would be left with a destroyed source.
    JPointer<BytesIn> src(new BytesIn(std::move(b)));
    return JPointer<BinaryDataInput>(new BinaryDataInput(src.get(), order));
}
// Built from the iterator range and not from c_str(), so NUL bytes inside the string reach the
// reader. The order is the default, 1.
JPointer<BinaryDataInput> dataIn(const std::string& s) { return dataIn(Bytes(s.begin(), s.end())); }
}  // namespace

TEST(TypedStreams, ByteLayoutsPerOrder) {
    struct Case {
        const char* name;
        std::function<void(BinaryDataOutput&)> write;
        Bytes little, big;
    };
    // Order 1 puts the lowest byte first, order 0 the highest. For 64 and 128 bits the reversal
    // covers the whole value: Int64Pair(1, 2) has 1 as its low half, so order 0 starts with the 2.
    // Text looks the same in both orders and ends in a NUL, but a null string writes nothing, not
    // even that NUL.
    const Case cases[] = {
        {"8", [](BinaryDataOutput& o) { o.JWrite8(char(0xAB)); }, {0xAB}, {0xAB}},
        {"16", [](BinaryDataOutput& o) { o.JWrite16(short(0x0102)); }, {2, 1}, {1, 2}},
        {"32", [](BinaryDataOutput& o) { o.JWrite32(0x01020304); }, {4, 3, 2, 1}, {1, 2, 3, 4}},
        {"64", [](BinaryDataOutput& o) { o.JWrite64(Int64Pair(1, 2)); }, {1, 0, 0, 0, 2, 0, 0, 0}, {0, 0, 0, 2, 0, 0, 0, 1}},
        {"128", [](BinaryDataOutput& o) { o.JWrite128(HashCode(1, 2, 3, 4)); },
         {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}, {0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1}},
        {"double", [](BinaryDataOutput& o) { o.JWriteDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
         {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"string", [](BinaryDataOutput& o) { o.JWriteString("abc"); }, {'a', 'b', 'c', 0}, {'a', 'b', 'c', 0}},
        {"null string", [](BinaryDataOutput& o) { o.JWriteString(nullptr); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(1, c.write), c.little);
        EXPECT_EQ(written(0, c.write), c.big);
    }
}

TEST(TypedStreams, ReadBackPerOrder) {
    for (int order : {1, 0}) {
        // The bytes carry no type marks, so the reads below must follow the same sequence as these
        // writes.
        Bytes b = written(order, [](BinaryDataOutput& o) {
            o.JWrite8(char(200));
            // Bytes and 16-bit values come back unsigned: -2 is stored as 0xFFFE and read as
            // 65534. The 32-bit read keeps the sign.
            o.JWrite16(short(-2));
            o.JWrite32(-5);
            // The two halves differ in every byte, so swapped bytes or swapped halves change the
            // result.
            o.JWrite64(Int64Pair(0x89ABCDEFu, 0x01234567u));
            o.JWrite128(HashCode(1, 2, 3, 0xFFFFFFFFu));
            o.JWriteDouble(-2.5);
            o.JWriteString("hi");
        });
        JPointer<BinaryDataInput> in = dataIn(b, order);
        EXPECT_EQ(in->JRead8(), 200);
        EXPECT_EQ(in->JRead16(), 65534);
        EXPECT_EQ(in->JRead32(), -5);
        EXPECT_EQ(in->JRead64(), Int64Pair(0x89ABCDEFu, 0x01234567u));
        EXPECT_EQ(in->JRead128(), HashCode(1, 2, 3, 0xFFFFFFFFu));
        EXPECT_EQ(in->JReadDouble(), -2.5);
        EXPECT_EQ(take(in->JReadString()), "hi");
    }
}

TEST(TypedStreams, ShortReadsThrowEndOfStream) {
    auto in = [](Bytes b) { return dataIn(std::move(b)); };
    // Two 0xFF bytes are a full value and must not be taken for the -1 that marks the end of a
    // source.
    EXPECT_EQ(in({0xFF, 0xFF})->JRead16(), 65535);
    // "have" is the number of bytes on offer, always too few for the read. JReadDouble is expected
    // to fail with the JRead64 message, since that is the text it reports.
    struct Case { const char* message; std::function<void(BinaryDataInput&)> read; size_t have; } cases[] = {
        {"BinaryDataInput::JRead8(). EOF reached.", [](BinaryDataInput& i) { i.JRead8(); }, 0},
        {"BinaryDataInput::JRead16(). EOF reached.", [](BinaryDataInput& i) { i.JRead16(); }, 1},
        {"BinaryDataInput::JRead32(). EOF reached.", [](BinaryDataInput& i) { i.JRead32(); }, 3},
        {"BinaryDataInput::JRead64(). EOF reached.", [](BinaryDataInput& i) { i.JRead64(); }, 7},
        {"BinaryDataInput::JRead64(). EOF reached.", [](BinaryDataInput& i) { i.JReadDouble(); }, 4},
        {"BinaryDataInput::JRead128(). EOF reached.", [](BinaryDataInput& i) { i.JRead128(); }, 15},
        {"BinaryDataInput::JReadString(). EOF reached.", [](BinaryDataInput& i) { i.JReadString(); }, 0},
    };
    for (auto& c : cases) {
        auto s = in(Bytes(c.have, 0x11));
        EXPECT_EQ(thrownMessage<JEOFException>([&] { c.read(*s); }), c.message);
        EXPECT_EQ(s->JTell(), long(c.have));   // the bytes taken are consumed
    }
}

TEST(TypedStreams, ReadStringCases) {
    JPointer<BinaryDataInput> a = dataIn(std::string("abc\0z", 5));
    EXPECT_EQ(take(a->JReadString()), "abc");
    // Reading 'z' next proves that the NUL was consumed together with the string.
    EXPECT_EQ(a->JRead8(), 'z');
    // Without a NUL the end of the input closes the string, provided at least one character came.
    // With no bytes at all the read throws, as the table above shows.
    JPointer<BinaryDataInput> b = dataIn(std::string("abc"));
    EXPECT_EQ(take(b->JReadString()), "abc");
    JPointer<BinaryDataInput> e = dataIn(std::string(1, '\0'));
    EXPECT_EQ(take(e->JReadString()), "");

    // The repeating alphabet replaces the equal letters, so that pieces of a long string joined in
    // the wrong order can be noticed.
    std::string longText(1500, 'q');
    for (int i = 0; i < 1500; ++i) longText[size_t(i)] = char('a' + i % 26);
    Bytes w = written(1, [&](BinaryDataOutput& o) { o.JWriteString(longText.c_str()); });
    JPointer<BinaryDataInput> l = dataIn(w);
    EXPECT_EQ(take(l->JReadString()), longText);
}

namespace {
std::string writeFile(const td_test::TempDir& dir, const char* name, const std::string& bytes) {
    std::string p = dir.file(name);
    // The stream is a temporary, destroyed at the end of the statement, so the bytes are on file
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}
// The caller receives the only count and has to wrap the result in a JPointer.
JString* str(const std::string& s) { return new JString(s.c_str()); }
}  // namespace

TEST(FileStreams, MissingFileAndReads) {
    td_test::TempDir dir;
    JPointer<JString> missing(str(dir.file("none.bin")));
    EXPECT_EQ(thrownMessage<JIOException>([&] { FileInputStream f(missing.get()); }),
              "FileInputStream. Cannot open file.");
    // The cast selects the path constructor; there is another one that takes a FILE*.
    EXPECT_EQ(thrownMessage<JIOException>([&] { FileInputStream f(static_cast<JString*>(nullptr)); }),
              "FileInputStream. Cannot open file.");

    JPointer<JString> path(str(writeFile(dir, "three.bin", "xyz")));
    JPointer<FileInputStream> in(new FileInputStream(path.get()));
    EXPECT_EQ(in->JRead(), 'x');
    EXPECT_EQ(in->JRead(), 'y');
    EXPECT_EQ(in->JRead(), 'z');
    EXPECT_EQ(in->JRead(), -1);

    JPointer<FileInputStream> block(new FileInputStream(path.get()));
    unsigned char buf[10];
    // A block read reports what it got, 3 of 10, and only the next call reports the end with -1.
    EXPECT_EQ(block->JRead(buf, 0, 10), 3);
    EXPECT_EQ(block->JRead(buf, 0, 10), -1);
    // The stream already stands at its end here, so the null check has to come before the answer
    // -1.
    EXPECT_EQ(thrownMessage<JNullPointerException>([&] { block->JRead(nullptr, 0, 1); }),
              "FileInputStream::JRead(uchar*,int,int). Buffer=NULL");

    JPointer<FileInputStream> nav(new FileInputStream(path.get()));
    EXPECT_EQ(nav->JSkip(2), 2);
    EXPECT_EQ(nav->JTell(), 2);
    EXPECT_EQ(nav->JAvailable(), 1);
    // Asked again because JAvailable must leave the position where it was: 3 bytes less 2 skipped
    // gives 1, still at 2.
    EXPECT_EQ(nav->JTell(), 2);
    nav->JSeek(0);
    // The argument 0 sets no limit: two bytes are read after the mark and JReset still returns to
    // it.
    nav->JMark(0);
    EXPECT_EQ(nav->JRead(), 'x');
    EXPECT_EQ(nav->JRead(), 'y');
    nav->JReset();
    EXPECT_EQ(nav->JRead(), 'x');
    EXPECT_EQ(nav->JRead(), 'y');
    EXPECT_EQ(thrownMessage<JIOException>([&] { nav->JSeek(-1); }),
              "FileInputStream::JSeek(). Cannot seek to negative position.");
    nav->JClose();
    // A closed stream answers -1 to reads and to JTell instead of throwing.
    EXPECT_EQ(nav->JRead(), -1);
    EXPECT_EQ(nav->JTell(), -1);
}

TEST(FileStreams, CallersFileStaysOpenAndAppendKeepsBytes) {
    td_test::TempDir dir;
    std::string p = writeFile(dir, "a.bin", "ab");
    FILE* f = fopen(p.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    {
        // A stream made from a FILE* only borrows it. Neither JClose nor the destructor, both run
        // before the fgetc below, may close it.
        JPointer<FileInputStream> in(new FileInputStream(f));
        EXPECT_EQ(in->JRead(), 'a');
        in->JClose();
    }
    EXPECT_EQ(fgetc(f), 'b');   // still open
    fclose(f);

    JPointer<JString> path(str(p));
    {
        JPointer<FileOutputStream> out(new FileOutputStream(path.get(), true));
        out->JWrite('c');
        const unsigned char block[] = "xdey";
        // Offset 1 and count 2 select "de" from "xdey".
        out->JWrite(block, 1, 2);
        EXPECT_EQ(thrownMessage<JIOException>([&] { out->JSeek(-1); }),
                  "FileOutputStream::JSeek(). Cannot seek to negative position.");
        EXPECT_EQ(thrownMessage<JNullPointerException>([&] { out->JWrite(nullptr, 0, 1); }),
                  "FileOutputStream::JWrite(uchar*,int,int). Buffer=NULL");
    }
    // The writer went out of scope above, so its output is complete. The refused calls must have
    // left no trace in it.
    std::ifstream back(p, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(back)), {});
    EXPECT_EQ(all, "abcde");
    {
        // With false the old content is dropped: five bytes become the single 'z'.
        JPointer<FileOutputStream> out(new FileOutputStream(path.get(), false));
        out->JWrite('z');
    }
    std::ifstream again(p, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), "z");
    // Missing directories are not created; opening fails instead.
    JPointer<JString> badDir(str(dir.file("no/such/dir/x")));
    EXPECT_EQ(thrownMessage<JIOException>([&] { FileOutputStream o(badDir.get(), false); }),
              "FileOutputStream. Cannot open file.");
}

TEST(MemoryStreams, StringReader) {
    const char text[] = "abc";
    // Length -1 means measure up to the NUL, which gives 3.
    JPointer<StringReader> r(new StringReader(text, -1));
    EXPECT_EQ(r->length(), 3);
    // Compares addresses: the reader works on the caller's memory without a copy, so the text has
    // to outlive it.
    EXPECT_EQ(r->getBuffer(), text);
    EXPECT_EQ(r->JRead(), 'a');
    EXPECT_EQ(r->JRead(), 'b');
    EXPECT_EQ(r->JTell(), 2);
    r->JSeek(0);
    EXPECT_EQ(r->JRead(), 'a');
    r->JSeek(2);
    EXPECT_EQ(r->JRead(), 'c');
    // The end of the text is the end of the stream, and positions stay valid there.
    EXPECT_EQ(r->JRead(), -1);
    EXPECT_EQ(r->JRead(), -1);
    EXPECT_EQ(r->JTell(), 3);
    // Reaching the end is not final: after a seek back, reading goes on.
    r->JSeek(1);
    EXPECT_EQ(r->JRead(), 'b');
    unsigned char buf[8];
    // Only 'c' is left, so 1 of the 8 bytes asked for arrives.
    EXPECT_EQ(r->JRead(buf, 0, 8), 1);
    EXPECT_EQ(r->JRead(buf, 0, 8), -1);
    // Position 9 lies beyond the 3 characters. The expected text starts with FileInputStream for
    // this reader too.
    EXPECT_EQ(thrownMessage<JIOException>([&] { r->JSeek(9); }), "FileInputStream::JSeek(). Stream returned fail() flag.");

    JPointer<StringReader> part(new StringReader("abcdef", 2));
    EXPECT_EQ(part->JAvailable(), 2);
    JPointer<StringReader> none(new StringReader(nullptr, -1));
    EXPECT_EQ(none->JRead(), -1);
    // Zero is a real length, unlike -1, so nothing is measured and the stream is empty.
    JPointer<StringReader> zero(new StringReader("abc", 0));
    EXPECT_EQ(zero->JRead(), -1);
}

TEST(MemoryStreams, StringWriter) {
    JPointer<StringWriter> w(new StringWriter());
    EXPECT_EQ(w->getBuffer(), nullptr);
    // The size includes the closing NUL, so it is 1 even before a buffer exists; after "abcd" it
    // is 5.
    EXPECT_EQ(w->getBufferSize(), 1);
    w->JWrite('a');
    w->JWrite('b');
    const unsigned char cd[] = "cd";
    w->JWrite(cd, 0, 2);
    EXPECT_EQ(w->getBufferSize(), 5);
    EXPECT_STREQ(w->getBuffer(), "abcd");
    const unsigned char xyz[] = "xyz";
    w->JWrite(xyz, 1, 2);
    EXPECT_EQ(w->getBufferSize(), 7);
    EXPECT_STREQ(w->getBuffer(), "abcdyz");
    // Count -1 writes up to the NUL of the source, here all of "xyz".
    w->JWrite(xyz, 0, -1);
    EXPECT_STREQ(w->getBuffer(), "abcdyzxyz");
    EXPECT_EQ(thrownMessage<JNullPointerException>([&] { w->JWrite(nullptr, 0, 1); }),
              "StringWriter::JWrite(uchar*,int,int). Buffer=NULL");
    EXPECT_EQ(thrownMessage<JIOException>([&] { w->JSeek(-1); }),
              "StringWriter::JSeek(). Cannot seek to negative position.");
    // Closing keeps the text readable, ignores later writes and makes JTell answer 0.
    w->JClose();
    const char* kept = w->getBuffer();
    EXPECT_STREQ(kept, "abcdyzxyz");
    w->JWrite('!');
    EXPECT_STREQ(w->getBuffer(), "abcdyzxyz");
    EXPECT_EQ(w->JTell(), 0);
}

TEST(MemoryStreams, StringWriterBackwardSeekCopiesOnlyWhatItHolds) {
    JPointer<StringWriter> w(new StringWriter());
    const unsigned char abc[] = "abcd";
    w->JWrite(abc, 0, 4);
    // Position 1 is the 'b'. The next write replaces it and does not cut the text there, so "cd"
    // remains.
    w->JSeek(1);
    EXPECT_EQ(w->JTell(), 1);
    w->JWrite('Z');
    // Four bytes are held, five were written: the copy holds the four and a NUL.
    EXPECT_EQ(w->getBufferSize(), 6);
    EXPECT_STREQ(w->getBuffer(), "aZcd");
}
