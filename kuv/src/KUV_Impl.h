// Common implementation under every value object: identity and count through
// the base library's JObject, observers through JObservable, the shared
// conversions, comparisons and assignments.
#pragma once
#include "JNumber.h"
#include "JObservable.h"
#include "JString.h"
#include "KUV.h"
#include <cstddef>
#include <cstdint>
#include <type_traits>

// dynamic_cast remembered per thread by the object's vtable. The vtable an
// object's subobject points at fixes both its most-derived class and where the
// subobject lies in it, so it fixes the offset a cast adds (or that the cast
// fails). Casts across the values' virtual bases walk the class tree each time
// and cost hundreds of instructions; a remembered one is a look-up. Only for
// casts to or from the library's own classes: their vtables live as long as
// the library does, so an entry never outlives its table.
template <class To, class From>
To* kuvCachedCast(From* p) {
    static_assert(std::is_polymorphic_v<From>, "a cast by vtable needs a polymorphic source");
    if (!p) return nullptr;
    constexpr std::ptrdiff_t kFails = PTRDIFF_MIN;
    struct Entry {
        const void* table;
        std::ptrdiff_t delta;
    };
    static thread_local Entry cache[32][2];   // two ways: the newer first
    const void* table = *reinterpret_cast<const void* const*>(p);
    uint64_t t = uint64_t(reinterpret_cast<std::uintptr_t>(table));
    Entry* set = cache[(t * 0x9E3779B97F4A7C15ull) >> 59];
    std::ptrdiff_t delta;
    if (set[0].table == table) {
        delta = set[0].delta;
    } else if (set[1].table == table) {
        delta = set[1].delta;
    } else {
        To* r = dynamic_cast<To*>(p);
        delta = r ? reinterpret_cast<const char*>(r) - reinterpret_cast<const char*>(p) : kFails;
        set[1] = set[0];
        set[0] = Entry{table, delta};
    }
    if (delta == kFails) return nullptr;
    return reinterpret_cast<To*>(reinterpret_cast<char*>(p) + delta);
}

// A public value interface of v: through the library's own class Impl when v
// is one (a remembered cast), else by dynamic_cast.
template <class Impl, class Public>
Public* kuvAs(KUV* v) {
    if (Impl* i = kuvCachedCast<Impl>(v)) return i;
    return v ? dynamic_cast<Public*>(v) : nullptr;
}

class KUV_Impl;
class KUV_String_Impl;

// Wraps one client observer as a counted observer of the base library.
class KUV_Observer_Impl : public virtual KUV_Observer, public virtual JObserver {
public:
    explicit KUV_Observer_Impl(KUV_Observer* client);

    virtual bool isWrapperOf(KUV_Observer_Impl* other);
    virtual bool isWrapperOf(KUV_Observer* c);

    void update(KUV* value) override;
    void update(JObservable* source) override;

private:
    KUV_Observer* client;
};

class KUV_Impl : public virtual KUV, public virtual JObservable {
public:
    KUV_Impl();
    explicit KUV_Impl(const JInt128& identity);
    ~KUV_Impl() override;

    // own operations
    virtual void addObserver(KUV_Observer_Impl* wrapper);
    virtual void addObserver(KUV_Observer* client);
    virtual void deleteObserver(KUV_Observer_Impl* wrapper);
    virtual void deleteObserver(KUV_Observer* client);
    void deleteObservers() override;
    int countObservers() override;

    // KUVInterface_V1 (getType and getVersion are the type's)
    bool isSameObject(KUV* other) override;
    bool isSameObject(KUV* a, KUV* b) override;
    bool isEqual(KUV* other) override;
    bool isEqual(KUV* a, KUV* b) override;
    bool assignValue(KUV* source, bool convert) override;
    bool assignValue(KUV* target, KUV* source, bool convert) override;

    // KUVInterface_RefCount_V1 (clone is the type's)
    void addRef() override { JObject::addRef(); }
    void release() override { JObject::release(); }
    JInt128* getHashCode(JInt128* out) override;
    using JObject::getHashCode;
    int getRefCount() override { return 1; }

    // KUVInterface_Casting_V1: the container defaults
    bool asBoolean() override { return false; }
    int asInt() override { return 0; }
    int asIntVariant1() override { return asInt(); }
    int asIntVariant2() override { return asInt(); }
    int asIntVariant3() override { return asInt(); }
    int asIntVariant4() override { return asInt(); }
    int asIntVariant5() override { return asInt(); }
    int asIntVariant6() override { return asInt(); }
    int asIntVariant7() override { return asInt(); }
    int asIntVariant8() override { return asInt(); }
    int asIntVariant9() override { return asInt(); }
    double asDouble() override { return 0.0; }
    double asDoubleVariant1() override { return asDouble(); }
    double asDoubleVariant2() override { return asDouble(); }
    const char* asString() override { return nullptr; }
    JInt128 asHashCode() override { return JInt128(); }
    void freeString() override {}

    // KUV: containers ignore assignments; the wider kinds pass on to double and int
    KUV& assign(const GUID&) override { return *this; }
    KUV& assign(const char*) override { return *this; }
    KUV& assign(const long double& v) override { const double d = double(v); return assign(d); }
    KUV& assign(const double&) override { return *this; }
    KUV& assign(const long& v) override { const int i = int(v); return assign(i); }
    KUV& assign(const unsigned& v) override { const int i = int(v); return assign(i); }
    KUV& assign(const int&) override { return *this; }
    KUV& assign(const bool&) override { return *this; }

protected:
    // Marks the value changed and tells every observer.
    void changed();
};

// The library's value object behind a public pointer, or null.
inline KUV_Impl* kuvImpl(KUV* v) { return kuvCachedCast<KUV_Impl>(v); }
// A value as the base library's object (for the vectors that hold values), and back.
inline JObject* kuvObject(KUV* v) {
    KUV_Impl* i = kuvImpl(v);
    return i ? static_cast<JObject*>(static_cast<JObservable*>(i)) : nullptr;
}
inline KUV* kuvFromObject(JObject* o) { return kuvCachedCast<KUV>(o); }

// Conversions between value types (any value, null allowed, never changed).
bool valueAsBoolean(KUV* v);
int valueAsInt(KUV* v);
double valueAsDouble(KUV* v);
GUID valueAsGuid(KUV* v);
KUV_String* valueAsString(KUV* v);   // new count, or null

// Equality and assignment of the container types (arrays, structs, managers),
// called by KUV_Impl with itself as the object on which members are compared.
bool kuvContainerIsEqual(KUV_Impl* self, KUV* a, KUV* b);
bool kuvContainerAssignValue(KUV_Impl* self, KUV* target, KUV* source, bool convert);
bool kuvManagerIsEqual(KUV* a, KUV* b);
bool kuvManagerAssignValue(KUV_Impl* self, KUV* target, KUV* source, bool convert);

// Helpers shared by the value types.
JInt128 guidToInt128(const GUID& g);
GUID int128ToGuid(const JInt128& h);
int kuvTextToInt(const char* s);        // as atoi reads it, saturated to 32 bits; 0 for null
double kuvTextToDouble(const char* s);  // as atof reads it; 0.0 for null
