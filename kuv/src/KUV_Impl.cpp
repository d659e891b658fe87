/*
 * Implements what the value classes have in common: observer registration, conversion between
 * scalar types, and equality and assignment by value. Public observers are wrapped in an adapter,
 * which the base library's observer list owns and through which notifications reach the client.
 * Equality and assignment switch on the type tag, handle scalars, strings and memory blocks
 * through the valueAs conversions or direct access, and pass other types to the container
 * functions, which call back for each element. Nested containers are thus handled by mutual
 * recursion. Conversions accept null and answer with a zero, false or null result.
 */
#include "KUV_Impl.h"
#include "KUV_Scalars.h"
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// ---- observer adapter ----

KUV_Observer_Impl::KUV_Observer_Impl(KUV_Observer* c) : client(c) {}

bool KUV_Observer_Impl::isWrapperOf(KUV_Observer_Impl* other) { return other && other->client == client; }

// Clients are told apart by address alone, so removal needs the same pointer that was registered.
bool KUV_Observer_Impl::isWrapperOf(KUV_Observer* c) { return c == client; }

void KUV_Observer_Impl::update(KUV* value) {
    if (client) client->update(value);
}

void KUV_Observer_Impl::update(JObservable* source) {
    // A cast across the hierarchy: the client receives null if the source is no KUV.
    KUV* value = dynamic_cast<KUV*>(source);
    KUV_Observer* c = client;   // the client may remove this adapter inside its update
    if (c) c->update(value);
}

// ---- KUV_Impl ----

KUV_Impl::KUV_Impl() = default;

KUV_Impl::KUV_Impl(const JInt128& identity) : JObject(identity) {}

KUV_Impl::~KUV_Impl() { KUV_Impl::deleteObservers(); }

void KUV_Impl::changed() {
    setChanged();
    notifyObservers();
}

void KUV_Impl::addObserver(KUV_Observer_Impl* wrapper) {
    if (!wrapper) return;
    JPointer<JEnumeration> e(observers());
    while (e.isValid() && e->hasMoreElements()) {
        JPointer<JObject> o(e->nextElement());
        if (o->equals(static_cast<JObserver*>(wrapper))) return;
    }
    JObservable::addObserver(wrapper);
}

void KUV_Impl::addObserver(KUV_Observer* client) {
    if (!client) return;
    JPointer<JEnumeration> e(observers());
    while (e.isValid() && e->hasMoreElements()) {
        JPointer<JObject> o(e->nextElement());
        auto* w = dynamic_cast<KUV_Observer_Impl*>(o.get());
        // A client that is already registered is left as it is, so adding it twice still brings
        // one update per change and needs one removal.
        if (w && w->isWrapperOf(client)) return;
    }
    KUV_Observer_Impl* w = new (std::nothrow) KUV_Observer_Impl(client);
    // If memory runs out, the client stays unregistered and no error is reported.
    if (!w) return;
    // The list must take its count before ours is released; the other way round the adapter would
    // be destroyed before it was ever registered.
    JObservable::addObserver(w);
    w->JObject::release();   // the observer list holds the only count
}

void KUV_Impl::deleteObserver(KUV_Observer_Impl* wrapper) {
    if (!wrapper) return;
    JObservable::deleteObserver(wrapper);
}

void KUV_Impl::deleteObserver(KUV_Observer* client) {
    if (!client) return;
    JPointer<JEnumeration> e(observers());
    while (e.isValid() && e->hasMoreElements()) {
        JPointer<JObject> o(e->nextElement());
        auto* w = dynamic_cast<KUV_Observer_Impl*>(o.get());
        if (w && w->isWrapperOf(client)) {
            JObservable::deleteObserver(w);
            // Stops at the first match, because the list the enumeration came from has just
            // changed.
            return;
        }
    }
}

void KUV_Impl::deleteObservers() { JObservable::deleteObservers(); }

int KUV_Impl::countObservers() { return JObservable::countObservers(); }

JInt128* KUV_Impl::getHashCode(JInt128* out) {
    if (out) *out = hashCode;
    return out;
}

bool KUV_Impl::isSameObject(KUV* other) {
    // An object not built on KUV_Impl gives null here and is therefore never the same object.
    KUV_Impl* o = kuvImpl(other);
    return o && JObject::equals(static_cast<JObservable*>(o));
}

bool KUV_Impl::isSameObject(KUV* a, KUV* b) {
    KUV_Impl* x = kuvImpl(a);
    KUV_Impl* y = kuvImpl(b);
    return JObject::equals(x ? static_cast<JObject*>(static_cast<JObservable*>(x)) : nullptr,
                           y ? static_cast<JObject*>(static_cast<JObservable*>(y)) : nullptr);
}

bool KUV_Impl::isEqual(KUV* other) { return isEqual(this, other); }

bool KUV_Impl::assignValue(KUV* source, bool convert) { return assignValue(this, source, convert); }

// ---- conversions ----

JInt128 guidToInt128(const GUID& g) {
    // The three number fields are laid out low byte first whatever the machine's byte order: Data1
    // 0x01020304 becomes 04 03 02 01. Data4 is already a byte sequence and is copied unchanged.
    uint8_t b[16];
    for (int k = 0; k < 4; ++k) b[k] = uint8_t(uint32_t(g.Data1) >> (8 * k));
    b[4] = uint8_t(g.Data2); b[5] = uint8_t(g.Data2 >> 8);
    b[6] = uint8_t(g.Data3); b[7] = uint8_t(g.Data3 >> 8);
    std::memcpy(b + 8, g.Data4, 8);
    return JInt128::fromBytes(b);
}

// The exact inverse of guidToInt128; a change to the byte order in one must be made in both, or a
// GUID would not survive the round trip.
GUID int128ToGuid(const JInt128& h) {
    uint8_t b[16];
    h.toBytes(b);
    GUID g;
    g.Data1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    g.Data2 = uint16_t(b[4] | b[5] << 8);
    g.Data3 = uint16_t(b[6] | b[7] << 8);
    std::memcpy(g.Data4, b + 8, 8);
    return g;
}

int kuvTextToInt(const char* s) {
    if (!s) return 0;
    errno = 0;
    // Reads as far as the digits go: "12abc" gives 12 and a text without leading digits gives 0.
    // On overflow strtoll returns its own limit, which the tests below clamp like any large value,
    // so "3000000000" gives 2147483647.
    long long v = std::strtoll(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

double kuvTextToDouble(const char* s) { return s ? std::strtod(s, nullptr) : 0.0; }

namespace {
// The cast makes a negative number unsigned before it is widened: -1 is passed on as 4294967295.
GUID guidOfInt(int v) { return int128ToGuid(JInt128(uint32_t(v))); }
}  // namespace

bool valueAsBoolean(KUV* v) {
    if (!v) return false;
    switch (v->getType()) {
    case KUV_TYPE_INT: return kuvAs<KUV_Int_Impl, KUV_Int>(v)->get() != 0;
    case KUV_TYPE_BOOLEAN: return kuvAs<KUV_Boolean_Impl, KUV_Boolean>(v)->get();
    // The magnitude has to reach one: 0.5 and NaN are false, -1.0 is true.
    case KUV_TYPE_DOUBLE: return std::fabs(kuvAs<KUV_Double_Impl, KUV_Double>(v)->get()) >= 1.0;
    case KUV_TYPE_GUID: return guidToInt128(kuvAs<KUV_guid_Impl, KUV_guid>(v)->get()) != JInt128();
    // Asks only whether there is a text; its characters are not read.
    case KUV_TYPE_STRING: return kuvAs<KUV_String_Impl, KUV_String>(v)->get() != nullptr;
    default: return false;
    }
}

int valueAsInt(KUV* v) {
    if (!v) return 0;
    switch (v->getType()) {
    case KUV_TYPE_INT: return kuvAs<KUV_Int_Impl, KUV_Int>(v)->get();
    case KUV_TYPE_BOOLEAN: return kuvAs<KUV_Boolean_Impl, KUV_Boolean>(v)->get() ? 1 : 0;
    case KUV_TYPE_DOUBLE: return kuvTruncToInt(kuvAs<KUV_Double_Impl, KUV_Double>(v)->get());
    case KUV_TYPE_GUID: return guidToInt128(kuvAs<KUV_guid_Impl, KUV_guid>(v)->get()).toInt();
    case KUV_TYPE_STRING: return kuvTextToInt(kuvAs<KUV_String_Impl, KUV_String>(v)->get());
    default: return 0;
    }
}

double valueAsDouble(KUV* v) {
    if (!v) return 0.0;
    switch (v->getType()) {
    case KUV_TYPE_INT: return kuvAs<KUV_Int_Impl, KUV_Int>(v)->get();
    case KUV_TYPE_BOOLEAN: return kuvAs<KUV_Boolean_Impl, KUV_Boolean>(v)->get() ? 1.0 : 0.0;
    case KUV_TYPE_DOUBLE: return kuvAs<KUV_Double_Impl, KUV_Double>(v)->get();
    // Takes the GUID's int form, as valueAsInt does, so both conversions agree on the number.
    case KUV_TYPE_GUID: return guidToInt128(kuvAs<KUV_guid_Impl, KUV_guid>(v)->get()).toInt();
    case KUV_TYPE_STRING: return kuvTextToDouble(kuvAs<KUV_String_Impl, KUV_String>(v)->get());
    default: return 0.0;
    }
}

GUID valueAsGuid(KUV* v) {
    if (v && v->getType() == KUV_TYPE_GUID) return kuvAs<KUV_guid_Impl, KUV_guid>(v)->get();
    // Null is mapped to 0, which lies below the tags isEqual accepts, and so lands in the default
    // branch with blocks and containers.
    switch (v ? v->getType() : 0) {
    case KUV_TYPE_INT:
    case KUV_TYPE_BOOLEAN:
    case KUV_TYPE_DOUBLE:
    case KUV_TYPE_STRING: return guidOfInt(valueAsInt(v));
    default: return int128ToGuid(JInt128());
    }
}

KUV_String* valueAsString(KUV* v) {
    if (!v) return nullptr;
    char buf[1100];
    switch (v->getType()) {
    case KUV_TYPE_STRING: {
        KUV_String* s = kuvAs<KUV_String_Impl, KUV_String>(v);
        // A string is shared, not copied. The added count lets the caller release the result in
        // the same way whether it is this object or a new one.
        s->addRef();
        return s;
    }
    case KUV_TYPE_INT: kuvFormatInt(buf, sizeof buf, kuvAs<KUV_Int_Impl, KUV_Int>(v)->get()); break;
    case KUV_TYPE_BOOLEAN: std::strcpy(buf, kuvAs<KUV_Boolean_Impl, KUV_Boolean>(v)->get() ? "true" : "false"); break;
    case KUV_TYPE_DOUBLE: kuvFormatDouble(buf, sizeof buf, kuvAs<KUV_Double_Impl, KUV_Double>(v)->get()); break;
    case KUV_TYPE_GUID: kuvFormatGuid(buf, sizeof buf, kuvAs<KUV_guid_Impl, KUV_guid>(v)->get()); break;
    default: return nullptr;
    }
    return new (std::nothrow) KUV_String_Impl(buf);
}

// ---- value equality and value assignment ----

bool KUV_Impl::isEqual(KUV* a, KUV* b) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    int type = a->getType();
    // The tags must match before the switch, since each case reads b as the type of a. Nothing is
    // converted: an int 1 and a boolean true are unequal.
    if (type < 1 || type > 9 || b->getType() != type) return false;
    switch (type) {
    case KUV_TYPE_INT: return valueAsInt(a) == valueAsInt(b);
    case KUV_TYPE_BOOLEAN: return valueAsBoolean(a) == valueAsBoolean(b);
    case KUV_TYPE_DOUBLE: {
        double x = valueAsDouble(a), y = valueAsDouble(b);
        return x == y || (std::isnan(x) && std::isnan(y));   // a NaN equals a NaN
    }
    case KUV_TYPE_GUID: return guidToInt128(valueAsGuid(a)) == guidToInt128(valueAsGuid(b));
    case KUV_TYPE_MEMBLOCK: {
        KUV_MemBlock* x = kuvAs<KUV_MemBlock_Impl, KUV_MemBlock>(a);
        KUV_MemBlock* y = kuvAs<KUV_MemBlock_Impl, KUV_MemBlock>(b);
        return x->getSize() == y->getSize() && x->getData() == y->getData();
    }
    case KUV_TYPE_STRING: {
        const char* x = kuvAs<KUV_String_Impl, KUV_String>(a)->get();
        const char* y = kuvAs<KUV_String_Impl, KUV_String>(b)->get();
        if (!x || !y) return x == y;   // two strings without text are equal
        return std::strcmp(x, y) == 0;
    }
    default: return kuvContainerIsEqual(this, a, b);
    }
}

bool KUV_Impl::assignValue(KUV* target, KUV* source, bool convert) {
    if (!target && !source) return true;
    if (!target || !source) return false;
    int type = target->getType();
    bool same = source->getType() == type;
    switch (type) {
    case KUV_TYPE_INT:
        if (!same && !convert) return false;
        // With convert set, a source that has no number form, such as an array, stores 0 and still
        // reports success.
        kuvAs<KUV_Int_Impl, KUV_Int>(target)->set(valueAsInt(source));
        return true;
    case KUV_TYPE_BOOLEAN:
        if (!same && !convert) return false;
        kuvAs<KUV_Boolean_Impl, KUV_Boolean>(target)->set(valueAsBoolean(source));
        return true;
    case KUV_TYPE_DOUBLE:
        if (!same && !convert) return false;
        kuvAs<KUV_Double_Impl, KUV_Double>(target)->set(valueAsDouble(source));
        return true;
    case KUV_TYPE_GUID:
        if (!same && !convert) return false;
        kuvAs<KUV_guid_Impl, KUV_guid>(target)->set(valueAsGuid(source));
        return true;
    case KUV_TYPE_MEMBLOCK: {
        // The convert flag has no effect here: a block takes its content from another block only.
        if (!same) return false;
        KUV_MemBlock* s = kuvAs<KUV_MemBlock_Impl, KUV_MemBlock>(source);
        kuvAs<KUV_MemBlock_Impl, KUV_MemBlock>(target)->setData(s->getSize(), s->getData());
        return true;
    }
    case KUV_TYPE_STRING: {
        if (!same && !convert) return false;
        KUV_String* text = valueAsString(source);
        // Blocks and containers have no text form, so they are refused even with convert, and the
        // target keeps its old text.
        if (!text) return false;
        kuvAs<KUV_String_Impl, KUV_String>(target)->set(text->get());
        // Released only after set has read the text, because a converted value lives in a
        // temporary string that this call may destroy.
        text->release();
        return true;
    }
    default: return kuvContainerAssignValue(this, target, source, convert);
    }
}

// ---- release export ----

extern "C" void DeleteKUV(KUV* value) {
    KUV_Impl* v = kuvImpl(value);
    // Gives back one count; the object lives on while others hold counts on it.
    if (v) v->release();
}
