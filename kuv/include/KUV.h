// The property-value library: the shape of every value object and the exports
// that create and release them. Slot orders are a contract with the library's
// callers: every interface declares exactly its operations, in order.
#pragma once
#include "JInt128.h"
#include <cstdint>

#ifdef _WIN32
#include <guiddef.h>
#else
// The 16-byte GUID as it lies in memory.
struct GUID {
    // The fields fall on their natural alignment, 4 + 2 + 2 + 8 = 16 bytes, so no padding comes
    // between them and the struct can be copied as 16 raw bytes.
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
#endif
// Checked for both branches above, because code that copies a GUID byte for byte counts on this
// size.
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

class KUV;

// Type codes answered by getType.
enum KUVTypeCode {
    // The numbers are more than an answer at run time: the binary stream writes them as the type
    // word of a record and picks the layout by them on reading, so changing one makes streams
    // already written unreadable or misread.
    KUV_TYPE_INT = 1, KUV_TYPE_BOOLEAN = 2, KUV_TYPE_DOUBLE = 3, KUV_TYPE_GUID = 4,
    KUV_TYPE_MEMBLOCK = 5, KUV_TYPE_STRING = 6, KUV_TYPE_ARRAY = 7, KUV_TYPE_STRUCT = 8,
    KUV_TYPE_MANAGER = 9, KUV_TYPE_SELECTOR = 10, KUV_TYPE_MULTISELECTOR = 11, KUV_TYPE_INDEXLIST = 12,
    KUV_TYPE_METAKUV = 50, KUV_TYPE_METAKUV_DESCRIPTOR = 51, KUV_TYPE_METAKUV_VARDESCRIPTOR = 52
};

// A client's observer: called with the value that changed.
class KUV_Observer {
public:
    virtual void update(KUV* value) = 0;
};

// Each operation on two values comes in two forms: one with this object as the first party, one
// that names both. In the longer assignValue the target stands before the source; swapping them
// overwrites the wrong value.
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
    // The identity comes back through out, which the caller provides. The binary writer registers
    // a value under it and writes a back-reference when the same identity turns up again, so two
    // different objects must not answer the same one.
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

class KUVInterface_Observable_V1 {
public:
    virtual void addObserver(KUV_Observer* observer) = 0;
    virtual void deleteObserver(KUV_Observer* observer) = 0;
    virtual void deleteObservers() = 0;
    virtual int countObservers() = 0;
};

// Virtual inheritance keeps one copy of an interface however many paths lead to it. The language
// then allows no static_cast from such a base down to an implementation, so the sources get there
// through helpers such as kuvCachedCast.
class KUV_Casting : public virtual KUVInterface_Casting_V1 {};
class KUV_RefCount : public virtual KUVInterface_RefCount_V1 {};
class KUV_Observable : public virtual KUVInterface_Observable_V1 {};

// The overloads take a literal text as const char*, a short as int and a float as double. A long
// long fits several equally well and does not compile, so it has to be cast first.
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

// ---- scalar values ----

class KUVInterface_Boolean_V1 {
public:
    virtual bool get() = 0;
    virtual void set(bool value) = 0;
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
    // The binary writer takes this as the payload length and then copies that many bytes from get,
    // so the two must agree.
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

class KUV_Boolean : public virtual KUV, public virtual KUVInterface_Boolean_V1 {};
class KUV_Int : public virtual KUV, public virtual KUVInterface_Int_V1 {};
class KUV_Double : public virtual KUV, public virtual KUVInterface_Double_V1 {};
class KUV_guid : public virtual KUV, public virtual KUVInterface_guid_V1 {};
class KUV_String : public virtual KUV, public virtual KUVInterface_String_V1 {};
class KUV_MemBlock : public virtual KUV, public virtual KUVInterface_MemBlock_V1 {};

// ---- exceptions, thrown by pointer and given back with DeleteKUVException ----

class KUVInterface_Exception_V1 {
public:
    virtual const char* getMessage() = 0;
    virtual const char* getMessageText() = 0;
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual int getRefCount() = 0;
};

// One shared KUVException inside a derived kind keeps the pointer conversion unambiguous, so a
// handler for KUVException* also receives a thrown pointer to that kind.
class KUVException : public virtual KUVInterface_Exception_V1 {};
class KUVArrayIndexOutOfBoundsException : public virtual KUVException {};
class KUVNoSuchElementException : public virtual KUVException {};
class KUVNoSuchTypeException : public virtual KUVException {};
class KUVRenameException : public virtual KUVException {};
class KUVMemBlockException : public virtual KUVException {};
class KUVOutOfMemoryException : public virtual KUVException {};
class KUVIOException : public virtual KUVException {};
class KUVEOFException : public virtual KUVException {};
class KUVNullPointerException : public virtual KUVException {};

// ---- exports ----

extern "C" {
void DeleteKUV(KUV* value);                                   // ordinal 1
void DeleteKUVException(KUVException* exception);             // ordinal 4
KUV_Int* CreateKUVInt(int value);                             // ordinal 53
KUV_Double* CreateKUVDouble(double value);                    // ordinal 54
KUV_Boolean* CreateKUVBoolean(bool value);                    // ordinal 55
KUV_String* CreateKUVString(const char* text);                // ordinal 56
KUV_MemBlock* CreateKUVMemBlock(unsigned size, const void* data);   // ordinal 57
}
// Two functions of one name cannot both have C linkage, so this pair stands outside the extern
// block and has C++ linkage.
KUV_guid* CreateKUVGuid(GUID value);   // ordinal 58
KUV_guid* CreateKUVGuid();             // ordinal 59
