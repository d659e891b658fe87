/*
 * Checks the text form of values in both directions: what the output streams write, what the input
 * streams accept, and which error a malformed text raises. textOf turns a value into text, and
 * outcome turns text into a one-line description or an error message, so many expectations are
 * plain string comparisons. exampleTree and kExample hold the same value as a tree and as text;
 * the writer, reader and file tests rely on that pair, so the two must change together. Other
 * tests drive a stream directly, because the result depends on earlier calls on it: references to
 * a descriptor already read, positions, the end of input and appending.
 */
#include "KUV_Streams.h"
#include "td_testsupport.h"
#include "value_util.h"
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>

namespace {
std::string textOf(KUV* v, bool dump = false) {
    KUVStringOutputStream* out = CreateKUVStringOutputStream();
    if (dump) dynamic_cast<KUVStringOutputStream_Impl*>(out)->setDumpMemBlocks(true);
    out->writeKuv(v);
    // A stream that has written nothing answers null here, and a std::string must not be built
    // from null. The text is copied because the stream is deleted before the return.
    std::string t = out->getText() ? out->getText() : "";
    DeleteKUVOutputStream(out);
    return t;
}

// Reads one value from a text; answers it with a count for the caller.
KUV* readOne(const std::string& text) {
    // A length of -1 takes the text up to its terminating zero, so a case with an embedded zero
    // would be cut short.
    KUVStringInputStream* in = CreateKUVStringInputStream(text.c_str(), -1);
    KUV* v = nullptr;
    try {
        v = in->readKuv();
    } catch (...) {
        // The stream has to go on the failing path too; the bare throw then passes on the same
        // exception, so outcome can still tell the kinds apart.
        DeleteKUVInputStream(in);
        throw;
    }
    DeleteKUVInputStream(in);
    return v;
}

// What reading a text gives: a short description of the value, or the error.
std::string outcome(const std::string& text) {
    try {
        KUV* v = readOne(text);
        // The text NULL reads as a null pointer and not as an error, so it must be caught before
        // getType is called.
        if (!v) return "null";
        std::string d;
        switch (v->getType()) {
        case KUV_TYPE_ARRAY: d = "array " + std::to_string(dynamic_cast<KUV_Array*>(v)->countVars()); break;
        case KUV_TYPE_STRUCT: d = "struct " + std::to_string(dynamic_cast<KUV_Struct*>(v)->countVars()); break;
        case KUV_TYPE_INT: d = std::string("int ") + v->asString(); break;
        case KUV_TYPE_DOUBLE: d = std::string("double ") + v->asString(); break;
        case KUV_TYPE_STRING: d = std::string("string ") + v->asString(); break;
        case KUV_TYPE_BOOLEAN: d = std::string("bool ") + v->asString(); break;
        case KUV_TYPE_GUID: d = std::string("guid ") + v->asString(); break;
        default: d = "type " + std::to_string(v->getType());
        }
        DeleteKUV(v);
        return d;
    } catch (KUVEOFException* e) {
        // Running out of input gets its own word, because the message of this exception, "General
        // KUV exception.", also belongs to other failures. The handler stands before the one for
        // KUVException so that the general one cannot take it.
        DeleteKUVException(e);
        return "eof";
    } catch (KUVException* e) {
        // The message is copied first, since deleting the exception may take its text along.
        std::string m = e->getMessage();
        DeleteKUVException(e);
        return m;
    } catch (TokenizerException& e) {
        // This exception is caught by reference, not by pointer as the two above, so there is
        // nothing to delete.
        return e.messageText();
    }
}

// Doubles have six decimals, each nesting level adds one tab, and a null member is still written,
// as NULL.
const char kExample[] =
    "{\n\tcount = 3\n\titems = [\n\t\t1\n\t\t\"two\"\n\t]\n\tpos = {\n\t\tx = 10\n\t\ty = -4\n\t}\n"
    "\tratio = 0.500000\n\tspare = NULL\n\ttitle = \"Title\"\n\tvisible = true\n}\n";

// The caller owns the returned struct; the tests hand it to Held.
KUV_Struct* exampleTree() {
    KUV_Struct* s = CreateKUVStruct();
    s->addVar("count", 3);
    Held<KUV_Array> items(CreateKUVArray());
    items->appendVar(1);
    items->appendVar("two");
    s->addVar("items", static_cast<KUV*>(items.get()));
    Held<KUV_Struct> pos(CreateKUVStruct());
    pos->addVar("x", 10);
    pos->addVar("y", -4);
    s->addVar("pos", static_cast<KUV*>(pos.get()));
    s->addVar("ratio", 0.5);
    // The cast selects the overload for values; a bare nullptr would fit the string overload as
    // well.
    s->addVar("spare", static_cast<KUV*>(nullptr));
    s->addVar("title", "Title");
    s->addVar("visible", true);
    return s;
}
}  // namespace

TEST(TextWriter, WorkedExamples) {
    Held<KUV_Struct> s(exampleTree());
    EXPECT_EQ(textOf(s.get()), kExample);

    Held<MetaKuvDescriptor> d(CreateMetaKuvDescriptor());
    Held<MetaKuv> m(CreateMetaKuv(d.get()));
    m->addVar("width", 10);
    KUV_Struct* ds = d->getStruct();
    // The identity after @hashCode is the hash of the descriptor's struct, so the expected text is
    // computed here instead of being spelled out. getStruct hands out a struct that must be
    // released.
    JInt128 h;
    ds->getHashCode(&h);
    char hash[40];
    kuvFormatGuid(hash, sizeof hash, int128ToGuid(h));
    DeleteKUV(ds);
    EXPECT_EQ(textOf(m.get()), std::string("{ @type = 50\n\t@desc = { @type = 51, @hashCode = ") + hash +
                                   "\n\t}\n\twidth = 10\n}\n");
}

TEST(TextWriter, ScalarsNamesAndBlocks) {
    Held<KUV> i(CreateKUVInt(-42)), d(CreateKUVDouble(2.5)), tiny(CreateKUVDouble(1e-7)), none(CreateKUVString(nullptr));
    EXPECT_EQ(textOf(i.get()), "-42\n");
    EXPECT_EQ(textOf(d.get()), "2.500000\n");
    // With six fixed decimals 1e-7 is written as zero, so very small doubles do not survive a
    // round trip through text.
    EXPECT_EQ(textOf(tiny.get()), "0.000000\n");
    EXPECT_EQ(textOf(none.get()), "\"\"\n");
    EXPECT_EQ(textOf(nullptr), "");
    GUID g;
    // The first three groups are printed with their bytes reversed, the last eight bytes in order:
    // A0 A1 A2 A3 becomes A3A2A1A0, while D0 D1 stays D0D1.
    const uint8_t gb[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xC0, 0xC1, 0xD0, 0xD1, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5};
    g = int128ToGuid(JInt128::fromBytes(gb));
    Held<KUV> gv(CreateKUVGuid(g));
    EXPECT_EQ(textOf(gv.get()), "A3A2A1A0-B1B0-C1C0-D0D1-E0E1E2E3E4E5\n");

    Held<KUV_Struct> s(CreateKUVStruct());
    // Members come out in byte order of their names, not in the order added. A name is quoted if
    // it starts with a digit or contains a space, a hyphen or an inner @; a leading @ or
    // underscore needs no quotes.
    for (const char* n : {"1st", "a@b", "x-y", "a b", "@type", "_x", "Width2"}) s->addVar(n, 0);
    EXPECT_EQ(textOf(s.get()), "{\n\t\"1st\" = 0\n\t@type = 0\n\tWidth2 = 0\n\t_x = 0\n\t\"a b\" = 0\n"
                               "\t\"a@b\" = 0\n\t\"x-y\" = 0\n}\n");
    Held<KUV_Array> empty(CreateKUVArray());
    EXPECT_EQ(textOf(empty.get()), "[\n]\n");

    Held<KUV_MemBlock> m(CreateKUVMemBlock(4, "ab\0c"));
    std::string t = textOf(m.get(), true);
    // The fixed prefix is 12 characters long and 8 more follow it, which the test leaves open; the
    // dump comment therefore starts at 20. It stops at the zero byte, so the c in the block is not
    // shown.
    EXPECT_EQ(t.substr(0, 12), "void[4] : 0x");
    EXPECT_EQ(t.substr(20), " // \"ab\"\n");
    Held<KUV_MemBlock> e(CreateKUVMemBlock(0, nullptr));
    EXPECT_EQ(textOf(e.get()), "void[0] : 0x00000000\n");
}

TEST(TextWriter, RefusesWhatCannotBeReadBack) {
    Held<KUV_Struct> s(CreateKUVStruct());
    s->addVar("a", 1);
    s->addVar("q", "say \"hi\"");
    Held<KUV_Struct> loop(CreateKUVStruct());
    loop->addVar("self", static_cast<KUV*>(loop.get()));
    Held<KUV_Array> withSel(CreateKUVArray());
    Held<KUV> sel(CreateKUVSelector(nullptr));
    withSel->appendVar(1);
    withSel->appendVar(sel.get());
    KUVStringOutputStream* out = CreateKUVStringOutputStream();
    // The three refused values are a string with a quote inside, a struct that contains itself and
    // an array with a selector. All go to one stream, and two of them begin with a writable 1, so
    // a partly written value would show up in getText below.
    for (KUV* v : {static_cast<KUV*>(s.get()), static_cast<KUV*>(loop.get()), static_cast<KUV*>(withSel.get())})
        EXPECT_EQ(kuvThrown<KUVIOException>([&] { out->writeKuv(v); }), "General KUV exception.");
    EXPECT_EQ(out->getText(), nullptr);   // nothing was written
    EXPECT_EQ(out->getTextLength(), 1);
    DeleteKUVOutputStream(out);
    // Takes the struct out of itself before Held lets go of it; otherwise the cycle would still be
    // there at the release.
    loop->removeVar("self");
}

TEST(TextReader, Table) {
    // Commas between elements are optional, but a leading or trailing one is an error. NULL
    // elements of an array are dropped, so [1 NULL 2] counts 2, and so are members with an empty
    // name. A numeric @type is accepted but not counted as a member. Identities may be in lower
    // case and lack some hyphens, and one starting with decimal digits is not taken for an int. A
    // whole number outside the 32-bit range is an error and does not turn into a double.
    struct Case { std::string input, result; } cases[] = {
        {"[1, 2 3]", "array 3"},
        {"[]", "array 0"},
        {"[1,]", "Error reading KUV - syntax error at line: 1"},
        {"[,1]", "Error reading KUV - syntax error at line: 1"},
        {"[1 NULL 2]", "array 2"},
        {"{ a = 1, b = \"x\" }", "struct 2"},
        {"{}", "struct 0"},
        {"{ \"\" = 1 }", "struct 0"},
        {"{ a 1 }", "Error reading KUV - syntax error at line: 1"},
        {"{ @type = 8, x = 1 }", "struct 1"},
        {"True", "Error reading KUV - syntax error at line: 1"},
        {"nil", "Error reading KUV - syntax error at line: 1"},
        {"0x1F", "int 31"},
        {"-0x10", "int -16"},
        {"007", "int 7"},
        {"5.", "double 5.000000"},
        {".25", "double 0.250000"},
        {"-12.5", "double -12.500000"},
        {"0.500000", "double 0.500000"},
        {"[1e5]", "Error reading KUV - syntax error at line: 1"},
        {"[1.2.3]", "Error reading KUV - syntax error at line: 1"},
        {"1e5", "eof"},
        {"7C3A9E21-5B0D-4F8E-9A6C-2D41E8B3F05A", "guid 7C3A9E21-5B0D-4F8E-9A6C-2D41E8B3F05A"},
        {"7c3a9e215b0d-4f8e9a6c2d41e8b3f05a", "guid 7C3A9E21-5B0D-4F8E-9A6C-2D41E8B3F05A"},
        {"12345678-1234-1234-1234-123456789ABC", "guid 12345678-1234-1234-1234-123456789ABC"},
        {"# define x ab 5", "Error reading KUV - syntax error at line: 1"},
        {"#define x ab 5", "int 5"},
        {"", "eof"},
        {"5", "int 5"},
        {"true", "bool true"},
        {"NULL", "null"},
        {"\"a b\"", "string a b"},
        {"\"open", "Reached end of file with no closing quote."},
        {"2147483647", "int 2147483647"},
        {"-2147483648", "int -2147483648"},
        {"2147483648", "Error reading KUV - syntax error at line: 1"},
        {"[\n1\n99999999999]", "Error reading KUV - syntax error at line: 3"},
        {"/* a\nb */\n\n\n x", "Error reading KUV - syntax error at line: 4"},
        {"void[3] : 0x00000000", "Error reading KUV - syntax error at line: 1"},
        {"<", "Error reading KUV - syntax error at line: 1"},
        {"ref(7C3A9E21-5B0D-4F8E-9A6C-2D41E8B3F05A)", "Error reading KUV - syntax error at line: 1"},
    };
    for (auto& c : cases) EXPECT_EQ(outcome(c.input), c.result) << "input: " << c.input;
}

TEST(TextReader, ReadsTheWritersFormsBack) {
    KUV* back = readOne(kExample);
    Held<KUV_Struct> s(exampleTree());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(s->isEqual(back));
    // A NULL member keeps its name in the struct, unlike a NULL array element.
    EXPECT_TRUE(dynamic_cast<KUV_Struct*>(back)->containsVar("spare"));
    DeleteKUV(back);

    // A type description and its descriptor, then a reference to the descriptor.
    Held<MetaKuvDescriptor> d(CreateMetaKuvDescriptor());
    // g is never set on m, so the 5 read below can only come from this description, carried
    // through the text.
    d->describeIntRange("g", 0, 10, 5);
    Held<MetaKuv> m(CreateMetaKuv(d.get()));
    m->addVar("w", 3);
    KUV_Struct* ds = d->getStruct();
    JInt128 h;
    ds->getHashCode(&h);
    DeleteKUV(ds);
    char hash[40];
    kuvFormatGuid(hash, sizeof hash, int128ToGuid(h));
    // The reference must follow the descriptor in the same text, because the stream resolves it
    // against what it has already read; alone, a ref is a syntax error in the table above.
    std::string text = textOf(m.get()) + "ref(" + hash + ")\n";
    KUVStringInputStream* in = CreateKUVStringInputStream(text.c_str(), -1);
    KUV* rm = in->readKuv();
    ASSERT_EQ(rm->getType(), KUV_TYPE_METAKUV);
    auto* meta = dynamic_cast<MetaKuv*>(rm);
    EXPECT_EQ(meta->getVarAsInt("w"), 3);
    EXPECT_EQ(meta->getVarAsInt("g"), 5);
    MetaKuvDescriptor* rd = meta->getDescriptor();
    ASSERT_NE(rd, nullptr);
    JInt128 rid;
    rd->getHashCode(&rid);
    EXPECT_EQ(rid, h);
    KUV* ref = in->readKuv();
    // Compares pointers: the reference gives the very object that getDescriptor returned, not an
    // equal copy. Both are still released separately below.
    EXPECT_TRUE(ref == static_cast<KUV*>(rd));
    EXPECT_EQ(kuvThrown<KUVEOFException>([&] { in->readKuv(); }), "General KUV exception.");
    DeleteKUV(ref);
    DeleteKUV(rd);
    DeleteKUV(rm);
    DeleteKUVInputStream(in);
}

// An identity whose first group is written in decimal digits only reads as an
// identity inside ref(...) too, as it does as a value.
TEST(TextReader, ReferencesToIdentitiesThatBeginWithDecimalDigits) {
    Held<MetaKuvDescriptor> d(CreateMetaKuvDescriptor());
    d->describeIntRange("g", 0, 10, 5);
    Held<MetaKuv> m(CreateMetaKuv(d.get()));
    KUV_Struct* ds = d->getStruct();
    JInt128 h;
    ds->getHashCode(&h);
    DeleteKUV(ds);
    char hash[40];
    kuvFormatGuid(hash, sizeof hash, int128ToGuid(h));
    std::string text = textOf(m.get()) + "ref(" + hash + ")\n";
    for (const char* fixed : {"98876169-EBF7-9F0D-2D50-827035324867", "12345678-1234-5678-9012-345678901234"}) {
        SCOPED_TRACE(fixed);
        std::string t = text;
        // Replaces the identity both after @hashCode and inside ref, so the two still match
        // although neither is the real hash any more. The replacement must not contain the old
        // identity, or the loop would not end.
        for (size_t at; (at = t.find(hash)) != std::string::npos;) t.replace(at, std::strlen(hash), fixed);
        KUVStringInputStream* in = CreateKUVStringInputStream(t.c_str(), -1);
        KUV* rm = in->readKuv();
        ASSERT_EQ(rm->getType(), KUV_TYPE_METAKUV);
        MetaKuvDescriptor* rd = dynamic_cast<MetaKuv*>(rm)->getDescriptor();
        ASSERT_NE(rd, nullptr);
        KUV* ref = nullptr;
        EXPECT_NO_THROW(ref = in->readKuv());
        EXPECT_TRUE(ref == static_cast<KUV*>(rd));
        DeleteKUV(ref);
        DeleteKUV(rd);
        DeleteKUV(rm);
        DeleteKUVInputStream(in);
    }
}

TEST(TextReader, DeepNestingIsRefused) {
    // The limit lies somewhere between 100 and 300 levels; 100 nested arrays read as an outer
    // array with one element.
    EXPECT_EQ(outcome(std::string(300, '[') + std::string(300, ']')), "KUV records nested too deeply.");
    EXPECT_EQ(outcome(std::string(100, '[') + std::string(100, ']')), "array 1");
    std::string structs;
    // These structs are never closed, so getting the nesting error instead of "eof" shows that
    // depth is checked on the way in.
    for (int i = 0; i < 300; ++i) structs += "{a=";
    EXPECT_EQ(outcome(structs), "KUV records nested too deeply.");
}

TEST(TextReader, TypedReads) {
    const char text[] = " 42 4.2 abc \"a b\" 42";
    KUVStringInputStream* in = CreateKUVStringInputStream(text, -1);
    EXPECT_EQ(in->readInt32(), 42);
    // The refused 4.2 is consumed all the same: the next read returns abc.
    EXPECT_EQ(kuvThrown<KUVIOException>([&] { in->readInt32(); }), "Error reading KUV - syntax error at line: 1");
    EXPECT_STREQ(in->readString(), "abc");
    EXPECT_STREQ(in->readString(), "a b");
    // A whole number is not accepted as a double; the last 42 fails here.
    EXPECT_EQ(kuvThrown<KUVIOException>([&] { in->readDouble(); }), "Error reading KUV - syntax error at line: 1");
    EXPECT_EQ(kuvThrown<KUVException>([&] { in->readInt64(); }), "Not implemented.");
    EXPECT_EQ(kuvThrown<KUVException>([&] { in->readInt128(); }), "Not implemented.");
    DeleteKUVInputStream(in);
}

TEST(StringStreams, TextAndLengths) {
    KUVStringOutputStream* out = CreateKUVStringOutputStream();
    EXPECT_EQ(out->getText(), nullptr);
    // The output stream counts the terminating zero, so an empty text has length 1 and "5\n" has
    // 3. The input stream below does not count it: "7\n" has 2.
    EXPECT_EQ(out->getTextLength(), 1);
    Held<KUV> five(CreateKUVInt(5));
    out->writeKuv(five.get());
    const char* t = out->getText();
    EXPECT_STREQ(t, "5\n");
    EXPECT_EQ(out->getTextLength(), 3);
    EXPECT_EQ(out->getText(), t);
    // Written as 16 hexadecimal digits, high half first and with no line break after it.
    out->writeInt64(0x0000000200000001ll);
    EXPECT_STREQ(out->getText(), "5\n0000000200000001");
    out->close();
    // Writing after close is silently ignored, and the text collected so far stays readable.
    out->writeKuv(five.get());
    EXPECT_STREQ(out->getText(), "5\n0000000200000001");
    DeleteKUVOutputStream(out);

    const char seven[] = "7\n";
    KUVStringInputStream* in = CreateKUVStringInputStream(seven, -1);
    Held<KUV> v(in->readKuv());
    EXPECT_EQ(v->asInt(), 7);
    EXPECT_EQ(in->getTextLength(), 2);
    DeleteKUVInputStream(in);

    const char two[] = "1\n2\n";
    // Only the first two characters may be read, so the second value is out of reach. getText
    // still answers the caller's own pointer, and getTextLength the full 4.
    KUVStringInputStream* part = CreateKUVStringInputStream(two, 2);
    Held<KUV> one(part->readKuv());
    EXPECT_EQ(one->asInt(), 1);
    EXPECT_EQ(kuvThrown<KUVEOFException>([&] { part->readKuv(); }), "General KUV exception.");
    EXPECT_EQ(part->getText(), two);
    EXPECT_EQ(part->getTextLength(), 4);
    DeleteKUVInputStream(part);

    // Of the lengths below 1 tried here, only -1 has a meaning; 0 and -2 are refused.
    for (int bad : {0, -2})
        EXPECT_EQ(kuvThrown<KUVIOException>([&] { CreateKUVStringInputStream(two, bad); }), "General KUV exception.");
    EXPECT_EQ(kuvThrown<KUVIOException>([&] { CreateKUVStringInputStream(nullptr, -1); }), "General KUV exception.");
}

TEST(TextFileStreams, AppendAndRoundTrip) {
    td_test::TempDir dir;
    std::string p = dir.file("v.txt");
    Held<KUV_Struct> s(exampleTree());
    KUVTextOutputStream* out = CreateKUVTextOutputStream(p.c_str(), false);
    out->writeKuv(s.get());
    // The stream is deleted before the file is opened again, so that the first value is in the
    // file when the second is appended.
    DeleteKUVOutputStream(out);
    Held<KUV> two(CreateKUVInt(2));
    out = CreateKUVTextOutputStream(p.c_str(), true);
    out->writeKuv(two.get());
    DeleteKUVOutputStream(out);
    // Binary mode keeps line ends untranslated, so the comparison sees the exact bytes.
    std::ifstream f(p, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(all, std::string(kExample) + "2\n");

    KUVTextInputStream* in = CreateKUVTextInputStream(p.c_str());
    KUV* a = in->readKuv();
    EXPECT_TRUE(s->isEqual(a));
    KUV* b = in->readKuv();
    EXPECT_EQ(b->asInt(), 2);
    EXPECT_EQ(kuvThrown<KUVEOFException>([&] { in->readKuv(); }), "General KUV exception.");
    DeleteKUV(a);
    DeleteKUV(b);
    DeleteKUVInputStream(in);
    EXPECT_EQ(kuvThrown<KUVIOException>([&] { CreateKUVTextInputStream(dir.file("none").c_str()); }),
              "FileInputStream. Cannot open file.");
}

// A text file opened by path is read in blocks; read through a borrowed FILE
// (no blocks) the same text gives the same values, positions and ends.
TEST(TextForm, FileByPathReadsAsTheFileItself) {
    td_test::TempDir dir;
    std::string path = dir.file("values.txt");
    std::string text;
    for (int i = 0; i < 3000; ++i) {   // longer than one block
        Held<KUV_Struct> s(CreateKUVStruct());
        s->addVar("n", i);
        s->addVar("s", ("element " + std::to_string(i)).c_str());
        text += textOf(s.get()) + "\n";
    }
    Held<KUV_Array> a(CreateKUVArray());
    a->appendVar(1);
    a->appendVar(2);
    Held<KUV> seven(CreateKUVInt(7));
    // The final @ is not a value; it makes both streams fail at the same place after the last good
    // read.
    text += textOf(a.get()) + " " + textOf(seven.get()) + " @";
    std::ofstream(path, std::ios::binary) << text;
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    KUVTextInputStream* byPath = CreateKUVTextInputStream(path.c_str());
    KUVTextInputStream* byFile = CreateKUVTextInputStream(f);
    // 3000 structs, then the array and the 7.
    for (int i = 0; i < 3002; ++i) {
        Held<KUV> a(byPath->readKuv()), b(byFile->readKuv());
        ASSERT_TRUE(a.get() && b.get()) << i;
        ASSERT_EQ(textOf(a.get()), textOf(b.get())) << i;
        // Reading ahead in blocks must not show in the position: tell has to report where the last
        // value ended, not where the block did.
        ASSERT_EQ(byPath->tell(), byFile->tell()) << i;
    }
    // Gives the error as a string, so that both streams can be compared without fixing the
    // wording; a value that is read after all is deleted and reported as "no error".
    auto failure = [](KUVTextInputStream* s) {
        try {
            DeleteKUV(s->readKuv());
        } catch (KUVException* e) {
            std::string m = e->getMessage() ? e->getMessage() : "";
            e->release();
            return m;
        }
        return std::string("no error");
    };
    EXPECT_EQ(failure(byPath), failure(byFile));
    EXPECT_EQ(byPath->tell(), byFile->tell());
    DeleteKUVInputStream(byPath);
    DeleteKUVInputStream(byFile);
    // The stream only borrowed this FILE, so the test closes it, and only after the stream is
    // gone.
    std::fclose(f);
}
