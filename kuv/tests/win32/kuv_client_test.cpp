// An outside client of KUV.dll: it declares the interfaces itself, loads the
// library by name and reaches everything through the exports by ordinal.
#include "client_decls.h"
#include "td_testsupport.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
// Members are initialised in declaration order, so m must stay first: each pointer below it is
// looked up through m while the struct is being built. The signature is written out in each cast,
// so the compiler cannot check it against the library. A wrong ordinal or type shows only when the
// call is made.
struct Dll {
    td_test::Module m{"KUV.dll"};
    void (*DeleteKUV)(KUV*) = m.ordinal<void (*)(KUV*)>(1);
    void (*DeleteKUVException)(KUVException*) = m.ordinal<void (*)(KUVException*)>(4);
    KUV_Int* (*CreateKUVInt)(int) = m.ordinal<KUV_Int* (*)(int)>(53);
    KUV_Double* (*CreateKUVDouble)(double) = m.ordinal<KUV_Double* (*)(double)>(54);
    KUV_Boolean* (*CreateKUVBoolean)(bool) = m.ordinal<KUV_Boolean* (*)(bool)>(55);
    KUV_String* (*CreateKUVString)(const char*) = m.ordinal<KUV_String* (*)(const char*)>(56);
    KUV_MemBlock* (*CreateKUVMemBlock)(unsigned, const void*) = m.ordinal<KUV_MemBlock* (*)(unsigned, const void*)>(57);
    KUV_guid* (*CreateKUVGuidOf)(GUID) = m.ordinal<KUV_guid* (*)(GUID)>(58);
    KUV_guid* (*CreateKUVGuidZero)() = m.ordinal<KUV_guid* (*)()>(59);
    void (*DeleteStringEnumeration)(StringEnumeration*) = m.ordinal<void (*)(StringEnumeration*)>(5);
    KUV_Array* (*CreateKUVArray)() = m.ordinal<KUV_Array* (*)()>(51);
    KUV_Struct* (*CreateKUVStruct)() = m.ordinal<KUV_Struct* (*)()>(52);
    KUV_Selector* (*CreateKUVSelector)(KUV_IndexList*) = m.ordinal<KUV_Selector* (*)(KUV_IndexList*)>(60);
    KUV_MultiSelector* (*CreateKUVMultiSelector)(KUV_IndexList*) =
        m.ordinal<KUV_MultiSelector* (*)(KUV_IndexList*)>(61);
    KUV_IndexList* (*CreateKUVIndexListPairs)(KUV_Array*, KUV_Array*) =
        m.ordinal<KUV_IndexList* (*)(KUV_Array*, KUV_Array*)>(62);
    KUV_IndexList* (*CreateKUVIndexListItems)(KUV_Array*) = m.ordinal<KUV_IndexList* (*)(KUV_Array*)>(63);
    KUV_IndexList* (*CreateKUVIndexListStruct)(KUV_Struct*) = m.ordinal<KUV_IndexList* (*)(KUV_Struct*)>(64);
    KUV_IndexList* (*CreateKUVIndexListEmpty)() = m.ordinal<KUV_IndexList* (*)()>(65);
    KUV_Manager* (*CreateKUVManager)() = m.ordinal<KUV_Manager* (*)()>(50);
    MetaKuv* (*CreateMetaKuv)(MetaKuvDescriptor*) = m.ordinal<MetaKuv* (*)(MetaKuvDescriptor*)>(150);
    MetaKuvDescriptor* (*CreateMetaKuvDescriptor)() = m.ordinal<MetaKuvDescriptor* (*)()>(151);
    MetaKuvVarDescriptor* (*CreateMetaKuvVarDescriptor)() = m.ordinal<MetaKuvVarDescriptor* (*)()>(152);
    void (*DeleteKUVInputStream)(KUVInputStream*) = m.ordinal<void (*)(KUVInputStream*)>(2);
    void (*DeleteKUVOutputStream)(KUVOutputStream*) = m.ordinal<void (*)(KUVOutputStream*)>(3);
    KUVBinaryInputStream* (*BinaryInFile)(FILE*) = m.ordinal<KUVBinaryInputStream* (*)(FILE*)>(100);
    KUVBinaryInputStream* (*BinaryInPath)(const char*) = m.ordinal<KUVBinaryInputStream* (*)(const char*)>(101);
    KUVBinaryOutputStream* (*BinaryOutFile)(FILE*) = m.ordinal<KUVBinaryOutputStream* (*)(FILE*)>(102);
    KUVBinaryOutputStream* (*BinaryOutPath)(const char*) = m.ordinal<KUVBinaryOutputStream* (*)(const char*)>(103);
    KUVTextInputStream* (*TextInFile)(FILE*) = m.ordinal<KUVTextInputStream* (*)(FILE*)>(104);
    KUVTextInputStream* (*TextInPath)(const char*) = m.ordinal<KUVTextInputStream* (*)(const char*)>(105);
    KUVTextOutputStream* (*TextOutFile)(FILE*) = m.ordinal<KUVTextOutputStream* (*)(FILE*)>(106);
    KUVTextOutputStream* (*TextOutPath)(const char*, bool) = m.ordinal<KUVTextOutputStream* (*)(const char*, bool)>(107);
    KUVStringInputStream* (*StringIn)(const char*, int) = m.ordinal<KUVStringInputStream* (*)(const char*, int)>(108);
    KUVStringOutputStream* (*StringOut)() = m.ordinal<KUVStringOutputStream* (*)()>(109);
};

// Ignores which object reported and only counts the calls. The test keeps it on the stack and
// releases the observed struct before it goes out of scope.
class Counter : public KUV_Observer {
public:
    void update(KUV*) override { ++calls; }
    int calls = 0;
};
}  // namespace

TEST(KUVClient, ExportsByOrdinalAndName) {
    Dll d;
    ASSERT_TRUE(d.m);
    // The cast to void* gives pointers of different signatures one list type. ASSERT_NE ends the
    // test here, before a null pointer could be called.
    for (void* f : {(void*)d.DeleteKUV, (void*)d.DeleteKUVException, (void*)d.CreateKUVInt, (void*)d.CreateKUVDouble,
                    (void*)d.CreateKUVBoolean, (void*)d.CreateKUVString, (void*)d.CreateKUVMemBlock,
                    (void*)d.CreateKUVGuidOf, (void*)d.CreateKUVGuidZero})
        ASSERT_NE(f, nullptr);
    // Name and ordinal must lead to the same address, so a renumbered export table fails here even
    // if both lookups find something.
    EXPECT_EQ(d.m.named<void*>("DeleteKUV"), (void*)d.DeleteKUV);
    EXPECT_EQ(d.m.named<void*>("DeleteKUVException"), (void*)d.DeleteKUVException);
    EXPECT_EQ(d.m.named<void*>("CreateKUVInt"), (void*)d.CreateKUVInt);
    EXPECT_EQ(d.m.named<void*>("CreateKUVMemBlock"), (void*)d.CreateKUVMemBlock);
}

TEST(KUVClient, ScalarsThroughTheInterfaces) {
    Dll d;
    ASSERT_TRUE(d.m);
    KUV_Int* i = d.CreateKUVInt(7);
    EXPECT_EQ(i->getType(), 1);
    EXPECT_EQ(i->get(), 7);
    i->set(-3);
    EXPECT_EQ(i->asInt(), -3);
    EXPECT_STREQ(i->asString(), "-3");
    // Conversion to int cuts the fraction off: 3.99 becomes 3, not 4.
    i->assign(3.99);
    EXPECT_EQ(i->get(), 3);
    // Text is read as far as its leading digits go, so "12abc" gives 12 and no error.
    i->assign("12abc");
    EXPECT_EQ(i->asIntVariant9(), 12);
    // The hash goes into the caller's buffer and the same pointer comes back, so there is nothing
    // to release.
    JInt128 id{};
    EXPECT_EQ(i->getHashCode(&id), &id);
    EXPECT_EQ(i->getRefCount(), 1);

    // The copy is taken while i holds 12. It has an equal value but is an object of its own, which
    // keeps isEqual and isSameObject apart.
    KUV* copy = i->clone();
    EXPECT_FALSE(i->isSameObject(copy));
    EXPECT_TRUE(i->isEqual(copy));
    EXPECT_TRUE(i->isSameObject(i));

    KUV_Double* half = d.CreateKUVDouble(0.5);
    EXPECT_STREQ(half->asString(), "0.500000");
    EXPECT_FALSE(i->isEqual(half));
    // Here i still holds 12, so the 0 read afterwards proves that 0.5 was converted and stored.
    // The comparison just before shows that 12 and 0.5 are unequal across types.
    EXPECT_TRUE(i->assignValue(half, true));
    EXPECT_EQ(i->get(), 0);

    KUV_Boolean* b = d.CreateKUVBoolean(false);
    b->assign("True");
    EXPECT_TRUE(b->get());

    KUV_String* s = d.CreateKUVString("abc");
    EXPECT_EQ(s->getLength(), 3);
    EXPECT_TRUE(s->equalsText("abc"));
    EXPECT_EQ(s->getType(), 6);

    GUID g{};
    // Data1 supplies the first eight digits of the text and the last byte of Data4 the final 01,
    // so one value checks both ends of the format.
    g.Data1 = 0x12345678;
    g.Data4[7] = 1;
    KUV_guid* gv = d.CreateKUVGuidOf(g);
    EXPECT_STREQ(gv->asString(), "12345678-0000-0000-0000-000000000001");
    // The expected number is the largest 32-bit int, not Data1, which would be 305419896.
    EXPECT_EQ(gv->asInt(), 2147483647);
    JInt128 h = gv->getAsInt128();
    EXPECT_EQ(h.w[0], 0x12345678u);
    KUV_guid* zero = d.CreateKUVGuidZero();
    EXPECT_STREQ(zero->asString(), "00000000-0000-0000-0000-000000000000");

    // An initialiser list needs one element type, hence the cast of each pointer to the base.
    // Objects go back through the library's own export because a DLL may use a different heap from
    // its client.
    for (KUV* v : {static_cast<KUV*>(i), copy, static_cast<KUV*>(half), static_cast<KUV*>(b),
                   static_cast<KUV*>(s), static_cast<KUV*>(gv), static_cast<KUV*>(zero)})
        d.DeleteKUV(v);
    d.DeleteKUV(nullptr);
}

TEST(KUVClient, ExceptionsCrossTheBoundaryByPointer) {
    Dll d;
    ASSERT_TRUE(d.m);
    KUV_MemBlock* m = d.CreateKUVMemBlock(16, nullptr);
    char buf[16];
    // Offset 10 plus 6 bytes ends exactly at 16, the block's size, and must succeed. The same read
    // with 7 bytes would end at 17 and must throw.
    m->read(10, buf, 6);
    bool caught = false;
    // The library throws a pointer, so the handler names a pointer type and must release the
    // object itself. The flag is needed because a read that threw nothing would otherwise pass
    // unnoticed.
    try {
        m->read(10, buf, 7);
    } catch (KUVMemBlockException* e) {
        caught = true;
        EXPECT_STREQ(e->getMessage(), "Cannot read past the end of the memory block.");
        EXPECT_STREQ(e->getMessageText(), "Cannot read past the end of the memory block.");
        d.DeleteKUVException(e);
    }
    EXPECT_TRUE(caught);
    // A string made from null has no character at index 0, so the very first index already throws.
    KUV_String* s = d.CreateKUVString(nullptr);
    caught = false;
    try {
        s->charAt(0);
    } catch (KUVException* e) {
        caught = true;
        EXPECT_STREQ(e->getMessage(), "Attemping to reference past end of string.");
        d.DeleteKUVException(e);
    }
    EXPECT_TRUE(caught);
    d.DeleteKUV(s);
    d.DeleteKUV(m);
}

TEST(KUVClient, ContainersThroughTheInterfaces) {
    Dll d;
    ASSERT_TRUE(d.m);
    for (void* f : {(void*)d.DeleteStringEnumeration, (void*)d.CreateKUVArray, (void*)d.CreateKUVStruct,
                    (void*)d.CreateKUVSelector, (void*)d.CreateKUVMultiSelector, (void*)d.CreateKUVIndexListPairs,
                    (void*)d.CreateKUVIndexListItems, (void*)d.CreateKUVIndexListStruct, (void*)d.CreateKUVIndexListEmpty})
        ASSERT_NE(f, nullptr);
    EXPECT_EQ(d.m.named<void*>("CreateKUVStruct"), (void*)d.CreateKUVStruct);
    EXPECT_EQ(d.m.named<void*>("DeleteStringEnumeration"), (void*)d.DeleteStringEnumeration);

    KUV_Struct* s = d.CreateKUVStruct();
    Counter c;
    // The observer is attached before the first variable goes in. Three addVar calls and one
    // setVar follow, yet the expected count is 3, not 4.
    s->addObserver(&c);
    s->addVar("width", 640);
    // Names differ by case, so "b" and "B" are two entries. The keys come back in character order
    // rather than order of insertion: 'B' (0x42), 'b' (0x62), then "width".
    s->addVar("b", "text");
    s->addVar("B", 2.5);
    s->setVar("width", 720);
    EXPECT_EQ(s->getVarAsInt("width"), 720);
    EXPECT_EQ(c.calls, 3);
    StringEnumeration* e = s->keys();
    std::string order;
    while (e->hasMoreElements()) order += std::string(e->nextElement()) + ",";
    EXPECT_EQ(order, "B,b,width,");
    // The enumeration has its own delete export and is not passed to DeleteKUV.
    d.DeleteStringEnumeration(e);
    bool caught = false;
    try {
        // An unknown name throws instead of returning null, so callers need a handler rather than
        // a null check.
        s->getVar("missing");
    } catch (KUVNoSuchElementException* x) {
        caught = true;
        EXPECT_STREQ(x->getMessage(), "KUV_Struct_Impl. Cannot get variable - unknown variable name.");
        d.DeleteKUVException(x);
    }
    EXPECT_TRUE(caught);

    KUV_Array* a = d.CreateKUVArray();
    // appendVar returns the index of the new element, 0 and then 1. Inserting at 0 afterwards
    // moves both up, which leaves the struct at index 0 and a count of 3.
    EXPECT_EQ(a->appendVar(1), 0);
    EXPECT_EQ(a->appendVar("two"), 1);
    a->insertVar(0, static_cast<KUV*>(s));
    EXPECT_EQ(a->countVars(), 3);
    EXPECT_EQ(a->getVar(0)->getType(), 8);
    KUV* copy = a->clone();
    EXPECT_TRUE(a->isEqual(copy));
    d.DeleteKUV(copy);

    KUV_IndexList* l = d.CreateKUVIndexListStruct(s);
    EXPECT_EQ(l->count(), 3);
    KUV_Selector* sel = d.CreateKUVSelector(l);
    KUV* width = s->getVar("width");
    // Selection goes by value and the answer is the key: the value 720 leads back to "width". The
    // test releases the key from getSelected but not the value from getVar.
    EXPECT_TRUE(sel->selectValue(width));
    KUV* key = sel->getSelected();
    EXPECT_STREQ(key->asString(), "width");
    d.DeleteKUV(key);
    // A null list is accepted, and getList then gives an empty list rather than null. That list is
    // released separately in the loop at the end.
    KUV_MultiSelector* ms = d.CreateKUVMultiSelector(nullptr);
    KUV_IndexList* own = ms->getList();
    EXPECT_EQ(own->count(), 0);
    KUV_IndexList* fromItems = d.CreateKUVIndexListItems(a);
    EXPECT_EQ(fromItems->count(), 3);
    // The same array serves as both sides, so three elements make three pairs, not six.
    KUV_IndexList* pairs = d.CreateKUVIndexListPairs(a, a);
    EXPECT_EQ(pairs->count(), 3);
    KUV_IndexList* empty = d.CreateKUVIndexListEmpty();
    EXPECT_EQ(empty->getType(), 12);

    // The struct is released before the array that contains it, so this order relies on the array
    // holding a reference of its own.
    for (KUV* v : {static_cast<KUV*>(s), static_cast<KUV*>(a), static_cast<KUV*>(l), static_cast<KUV*>(sel),
                   static_cast<KUV*>(ms), static_cast<KUV*>(own), static_cast<KUV*>(fromItems),
                   static_cast<KUV*>(pairs), static_cast<KUV*>(empty)})
        d.DeleteKUV(v);
}

TEST(KUVClient, TypeDescriptionsAndManager) {
    Dll d;
    ASSERT_TRUE(d.m);
    ASSERT_NE(d.CreateMetaKuvDescriptor, nullptr);
    EXPECT_EQ(d.m.named<void*>("CreateMetaKuv"), (void*)d.CreateMetaKuv);
    EXPECT_EQ(d.m.named<void*>("CreateKUVManager"), (void*)d.CreateKUVManager);

    // A filter plug-in describing and reading its parameters.
    MetaKuvDescriptor* desc = d.CreateMetaKuvDescriptor();
    // The bounds are 1 and 50 and the default is 4. Nothing sets "radius" later, so the 4 read
    // from params comes from this description.
    desc->describeIntRange("radius", 1, 50, 4);
    const char* modes[] = {"soft", "hard"};
    // The 2 is the number of entries in modes and must change with the array. "hard" is the
    // default, though it is not the first entry.
    desc->describeStringEnumeration("mode", modes, 2, "hard");
    MetaKuv* params = d.CreateMetaKuv(desc);
    EXPECT_EQ(params->getVarAsInt("radius"), 4);
    KUV* mode = params->getVar("mode");
    EXPECT_STREQ(mode->asString(), "hard");
    // getVar returns the base type. The cast works only if the client's own class declaration
    // agrees with the type information in the library, so a null here points to a mismatch.
    MetaKuvVarDescriptor* mv = dynamic_cast<MetaKuvVarDescriptor*>(desc->getVar("mode"));
    ASSERT_NE(mv, nullptr);
    KUV_Array* choices = mv->getEnumeration();
    EXPECT_EQ(choices->countVars(), 2);
    d.DeleteKUV(choices);
    bool caught = false;
    try {
        // With neither a value nor a description for the name there is no default to fall back on,
        // so the call throws.
        params->getVar("unknown");
    } catch (KUVException* e) {
        caught = true;
        EXPECT_STREQ(e->getMessage(), "Variable not found and no descriptor.");
        d.DeleteKUVException(e);
    }
    EXPECT_TRUE(caught);

    MetaKuvVarDescriptor* vd = d.CreateMetaKuvVarDescriptor();
    EXPECT_EQ(vd->getType(), 52);
    EXPECT_FALSE(vd->isRanged());
    EXPECT_DOUBLE_EQ(vd->getStepsize(), 1.0);

    KUV_Manager* m = d.CreateKUVManager();
    m->addKuv(params);
    JInt128 id{};
    // id is all zero until this call fills it, so it has to come before the lookup, which goes by
    // hash and not by pointer.
    params->getHashCode(&id);
    EXPECT_TRUE(m->containsKuv(id));
    KUV* made = m->createKuv(8, id);
    EXPECT_EQ(made->getType(), 8);
    caught = false;
    try {
        // Type 8 is the code the struct reported in the containers test. 13 is a code the manager
        // does not know, and it throws rather than returning null.
        m->createKuv(13);
    } catch (KUVNoSuchTypeException* e) {
        caught = true;
        EXPECT_STREQ(e->getMessage(), "createKuv: Unknown type.");
        d.DeleteKUVException(e);
    }
    EXPECT_TRUE(caught);
    for (KUV* v : {static_cast<KUV*>(made), static_cast<KUV*>(m), static_cast<KUV*>(vd), static_cast<KUV*>(params),
                   static_cast<KUV*>(desc)})
        d.DeleteKUV(v);
}

TEST(KUVClient, StreamsThroughTheExports) {
    Dll d;
    ASSERT_TRUE(d.m);
    for (void* f : {(void*)d.DeleteKUVInputStream, (void*)d.DeleteKUVOutputStream, (void*)d.BinaryInFile,
                    (void*)d.BinaryInPath, (void*)d.BinaryOutFile, (void*)d.BinaryOutPath, (void*)d.TextInFile,
                    (void*)d.TextInPath, (void*)d.TextOutFile, (void*)d.TextOutPath, (void*)d.StringIn, (void*)d.StringOut})
        ASSERT_NE(f, nullptr);
    EXPECT_EQ(d.m.named<void*>("DeleteKUVInputStream"), (void*)d.DeleteKUVInputStream);
    td_test::TempDir dir;
    std::string bin = dir.file("tree.kuv"), txt = dir.file("tree.txt");

    KUV_Struct* s = d.CreateKUVStruct();
    s->addVar("x", 5);
    s->addVar("name", "title");
    // A FILE of this program's C runtime goes across to the library.
    FILE* f = fopen(bin.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    // The stream borrows the caller's FILE: deleting the stream does not replace fclose. Both must
    // happen before the file is opened again by path, or buffered bytes could be missing from it.
    KUVBinaryOutputStream* bo = d.BinaryOutFile(f);
    bo->writeKuv(s);
    // Writing the same object twice checks that identity is stored: reading gives one object both
    // times, shown below by equal pointers.
    bo->writeKuv(s);
    EXPECT_EQ(bo->getVersion(), 1);
    d.DeleteKUVOutputStream(bo);
    fclose(f);
    KUVBinaryInputStream* bi = d.BinaryInPath(bin.c_str());
    KUV* first = bi->readKuv();
    KUV* second = bi->readKuv();
    EXPECT_TRUE(first->isSameObject(s));
    EXPECT_TRUE(first == second);
    bool eof = false;
    try {
        // Only two objects were written, so the third read meets the end of the file and throws
        // instead of returning null.
        bi->readKuv();
    } catch (KUVEOFException* e) {
        eof = true;
        d.DeleteKUVException(e);
    }
    EXPECT_TRUE(eof);
    // first and second are the same pointer, yet both are released, because each readKuv hands out
    // a reference of its own.
    d.DeleteKUV(first);
    d.DeleteKUV(second);
    d.DeleteKUVInputStream(bi);

    KUVTextOutputStream* to = d.TextOutPath(txt.c_str(), false);
    to->writeKuv(s);
    // The writer must be gone before the file is opened for reading, so that the whole text is on
    // disk.
    d.DeleteKUVOutputStream(to);
    FILE* tf = fopen(txt.c_str(), "rb");
    KUVTextInputStream* ti = d.TextInFile(tf);
    KUV* back = ti->readKuv();
    EXPECT_TRUE(s->isEqual(back));
    d.DeleteKUV(back);
    d.DeleteKUVInputStream(ti);
    fclose(tf);

    KUVStringOutputStream* so = d.StringOut();
    // Before the first write there is no text at all: the result is null, not an empty string.
    EXPECT_EQ(so->getText(), nullptr);
    so->writeKuv(s);
    // The entries come out sorted by name, so "name" precedes "x" although x was added first.
    EXPECT_STREQ(so->getText(), "{\n\tname = \"title\"\n\tx = 5\n}\n");
    KUVStringInputStream* si = d.StringIn(so->getText(), -1);
    KUV* again = si->readKuv();
    EXPECT_TRUE(s->isEqual(again));
    d.DeleteKUV(again);
    // The input text belongs to so, so the reader is deleted before it.
    d.DeleteKUVInputStream(si);
    d.DeleteKUVOutputStream(so);

    bool refused = false;
    try {
        // The factory itself throws when the file cannot be opened, so there is no stream to
        // delete in this case.
        d.BinaryInPath(dir.file("missing.kuv").c_str());
    } catch (KUVIOException* e) {
        refused = true;
        EXPECT_STREQ(e->getMessage(), "FileInputStream. Cannot open file.");
        d.DeleteKUVException(e);
    }
    EXPECT_TRUE(refused);
    d.DeleteKUVInputStream(nullptr);
    d.DeleteKUVOutputStream(nullptr);
    d.DeleteKUV(s);
}
