// An outside client of KUV.dll: it declares the interfaces itself, loads the
// library by name and reaches everything through the exports by ordinal.
#include "td_testsupport.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>

namespace client {
struct JInt128 { uint32_t w[4]; };
}  // namespace client
using client::JInt128;

class KUV;
class KUV_Observer {
public:
    virtual void update(KUV* value) = 0;
};
class KUVInterface_V1 {
public:
    virtual int getType() = 0;
    virtual int getVersion() = 0;
    virtual bool isSameObject(KUV* other) = 0;
    virtual bool isSameObject(KUV* a, KUV* b) = 0;
    virtual bool isEqual(KUV* other) = 0;
    virtual bool isEqual(KUV* a, KUV* b) = 0;
    virtual bool assignValue(KUV* source, bool convert) = 0;
    virtual bool assignValue(KUV* target, KUV* source, bool convert) = 0;
};
class KUVInterface_RefCount_V1 {
public:
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual JInt128* getHashCode(JInt128* out) = 0;
    virtual KUV* clone() = 0;
    virtual int getRefCount() = 0;
};
class KUVInterface_Casting_V1 {
public:
    virtual bool asBoolean() = 0;
    virtual int asInt() = 0;
    virtual int asIntVariant1() = 0;
    virtual int asIntVariant2() = 0;
    virtual int asIntVariant3() = 0;
    virtual int asIntVariant4() = 0;
    virtual int asIntVariant5() = 0;
    virtual int asIntVariant6() = 0;
    virtual int asIntVariant7() = 0;
    virtual int asIntVariant8() = 0;
    virtual int asIntVariant9() = 0;
    virtual double asDouble() = 0;
    virtual double asDoubleVariant1() = 0;
    virtual double asDoubleVariant2() = 0;
    virtual const char* asString() = 0;
    virtual JInt128 asHashCode() = 0;
    virtual void freeString() = 0;
};
class KUV_Casting : public virtual KUVInterface_Casting_V1 {};
class KUV_RefCount : public virtual KUVInterface_RefCount_V1 {};
class KUV : public virtual KUV_Casting, public virtual KUV_RefCount, public virtual KUVInterface_V1 {
public:
    virtual KUV& assign(const GUID& value) = 0;
    virtual KUV& assign(const char* value) = 0;
    virtual KUV& assign(const long double& value) = 0;
    virtual KUV& assign(const double& value) = 0;
    virtual KUV& assign(const long& value) = 0;
    virtual KUV& assign(const unsigned& value) = 0;
    virtual KUV& assign(const int& value) = 0;
    virtual KUV& assign(const bool& value) = 0;
};
class KUVInterface_Int_V1 {
public:
    virtual int get() = 0;
    virtual void set(int value) = 0;
};
class KUVInterface_Double_V1 {
public:
    virtual double get() = 0;
    virtual void set(double value) = 0;
};
class KUVInterface_Boolean_V1 {
public:
    virtual bool get() = 0;
    virtual void set(bool value) = 0;
};
class KUVInterface_guid_V1 {
public:
    virtual GUID get() = 0;
    virtual void set(GUID value) = 0;
    virtual JInt128 getAsInt128() = 0;
};
class KUVInterface_String_V1 {
public:
    virtual const char* get() = 0;
    virtual void set(const char* text) = 0;
    virtual int getLength() = 0;
    virtual char charAt(int index) = 0;
    virtual bool equalsText(const char* text) = 0;
};
class KUVInterface_MemBlock_V1 {
public:
    virtual void read(int offset, void* destination, int length) = 0;
    virtual void write(int offset, const void* source, int length) = 0;
    virtual void setSize(int size) = 0;
    virtual int getSize() = 0;
    virtual void* getData() = 0;
    virtual void setData(int size, const void* data) = 0;
};
class KUV_Int : public virtual KUV, public virtual KUVInterface_Int_V1 {};
class KUV_Double : public virtual KUV, public virtual KUVInterface_Double_V1 {};
class KUV_Boolean : public virtual KUV, public virtual KUVInterface_Boolean_V1 {};
class KUV_guid : public virtual KUV, public virtual KUVInterface_guid_V1 {};
class KUV_String : public virtual KUV, public virtual KUVInterface_String_V1 {};
class KUV_MemBlock : public virtual KUV, public virtual KUVInterface_MemBlock_V1 {};

class KUVInterface_Exception_V1 {
public:
    virtual const char* getMessage() = 0;
    virtual const char* getMessageText() = 0;
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual int getRefCount() = 0;
};
class KUVException : public virtual KUVInterface_Exception_V1 {};
class KUVArrayIndexOutOfBoundsException : public virtual KUVException {};
class KUVMemBlockException : public virtual KUVException {};

namespace {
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
};
}  // namespace

TEST(KUVClient, ExportsByOrdinalAndName) {
    Dll d;
    ASSERT_TRUE(d.m);
    for (void* f : {(void*)d.DeleteKUV, (void*)d.DeleteKUVException, (void*)d.CreateKUVInt, (void*)d.CreateKUVDouble,
                    (void*)d.CreateKUVBoolean, (void*)d.CreateKUVString, (void*)d.CreateKUVMemBlock,
                    (void*)d.CreateKUVGuidOf, (void*)d.CreateKUVGuidZero})
        ASSERT_NE(f, nullptr);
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
    i->assign(3.99);
    EXPECT_EQ(i->get(), 3);
    i->assign("12abc");
    EXPECT_EQ(i->asIntVariant9(), 12);
    JInt128 id{};
    EXPECT_EQ(i->getHashCode(&id), &id);
    EXPECT_EQ(i->getRefCount(), 1);

    KUV* copy = i->clone();
    EXPECT_FALSE(i->isSameObject(copy));
    EXPECT_TRUE(i->isEqual(copy));
    EXPECT_TRUE(i->isSameObject(i));

    KUV_Double* half = d.CreateKUVDouble(0.5);
    EXPECT_STREQ(half->asString(), "0.500000");
    EXPECT_FALSE(i->isEqual(half));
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
    g.Data1 = 0x12345678;
    g.Data4[7] = 1;
    KUV_guid* gv = d.CreateKUVGuidOf(g);
    EXPECT_STREQ(gv->asString(), "12345678-0000-0000-0000-000000000001");
    EXPECT_EQ(gv->asInt(), 2147483647);
    JInt128 h = gv->getAsInt128();
    EXPECT_EQ(h.w[0], 0x12345678u);
    KUV_guid* zero = d.CreateKUVGuidZero();
    EXPECT_STREQ(zero->asString(), "00000000-0000-0000-0000-000000000000");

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
    m->read(10, buf, 6);
    bool caught = false;
    try {
        m->read(10, buf, 7);
    } catch (KUVMemBlockException* e) {
        caught = true;
        EXPECT_STREQ(e->getMessage(), "Cannot read past the end of the memory block.");
        EXPECT_STREQ(e->getMessageText(), "Cannot read past the end of the memory block.");
        d.DeleteKUVException(e);
    }
    EXPECT_TRUE(caught);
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
