/*
 * Describes variables and applies those descriptions to stored values, in three layers that each
 * wrap an inner struct. A variable descriptor holds the rules of one variable under keys such as
 * "type", "default", "min", "max" and "enum". A type descriptor maps variable names to variable
 * descriptors. MetaKuv_Impl stores the values and binds a type descriptor, kept also under the
 * reserved name "@desc". Its reads fall back to the described default, and its writes are first
 * checked by isValid.
 */
#include "KUVException_Impl.h"
#include "KUV_Meta.h"
#include "KUV_Scalars.h"
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {
// A new value for the length of one call.
struct Temp {
    explicit Temp(KUV_Impl* v) : p(v) {}
    // Owns the value's first count, so a pointer from get() is good only until the end of the
    // statement that made the Temp.
    JPointer<KUV_Impl> p;
    KUV* get() const { return p.get(); }
};
Temp tmp(const char* v) { return Temp(new KUV_String_Impl(v)); }
Temp tmp(GUID v) { return Temp(new KUV_guid_Impl(v)); }
Temp tmp(double v) { return Temp(new KUV_Double_Impl(v)); }
Temp tmp(int v) { return Temp(new KUV_Int_Impl(v)); }
Temp tmp(bool v) { return Temp(new KUV_Boolean_Impl(v)); }

// Marked noreturn because callers go on to use the bound or list without another test.
[[noreturn]] void notRanged() { kuvThrow<KUVException_Impl>("Not a ranged variable."); }
[[noreturn]] void notEnumerated() { kuvThrow<KUVException_Impl>("Not an enumerated variable."); }

// Copies the names out, so a caller may change the struct while it walks the result.
std::vector<std::string> namesOf(KUV_Struct* s) {
    std::vector<std::string> r;
    StringEnumeration* e = s->keys();
    while (e->hasMoreElements()) r.emplace_back(e->nextElement());
    e->release();
    return r;
}
}  // namespace

MetaKuvDescriptor_Impl* kuvDescriptorImpl(KUV* v) { return v ? dynamic_cast<MetaKuvDescriptor_Impl*>(v) : nullptr; }

// ---- struct delegate ----

KUV_StructDelegate::KUV_StructDelegate() : inner(new KUV_Struct_Impl()) {}
// Takes over the caller's count of the struct and adds none.
KUV_StructDelegate::KUV_StructDelegate(KUV_Struct_Impl* adopt) : inner(adopt) {}

// The typed forms wrap the argument and call the KUV* form, so a rule about names or values needs
// to stand only there.
void KUV_StructDelegate::addVar(const char* n, const char* v) { addVar(n, tmp(v).get()); }
void KUV_StructDelegate::addVar(const char* n, GUID v) { addVar(n, tmp(v).get()); }
void KUV_StructDelegate::addVar(const char* n, double v) { addVar(n, tmp(v).get()); }
void KUV_StructDelegate::addVar(const char* n, int v) { addVar(n, tmp(v).get()); }
void KUV_StructDelegate::addVar(const char* n, bool v) { addVar(n, tmp(v).get()); }
void KUV_StructDelegate::setVar(const char* n, const char* v) { setVar(n, tmp(v).get()); }
void KUV_StructDelegate::setVar(const char* n, GUID v) { setVar(n, tmp(v).get()); }
void KUV_StructDelegate::setVar(const char* n, double v) { setVar(n, tmp(v).get()); }
void KUV_StructDelegate::setVar(const char* n, int v) { setVar(n, tmp(v).get()); }
void KUV_StructDelegate::setVar(const char* n, bool v) { setVar(n, tmp(v).get()); }

// ---- variable descriptor ----

MetaKuvVarDescriptor_Impl::MetaKuvVarDescriptor_Impl() = default;
MetaKuvVarDescriptor_Impl::MetaKuvVarDescriptor_Impl(const JInt128& identity) : JObject(identity) {}

KUV* MetaKuvVarDescriptor_Impl::clone() {
    KUV* inside = inner->clone();
    if (!inside) return nullptr;
    auto* c = new (std::nothrow) MetaKuvVarDescriptor_Impl();
    // The new inner takes over the count from the clone; only when no descriptor could be made
    // must that count be released here.
    if (c) c->inner = dynamic_cast<KUV_Struct_Impl*>(inside);
    else inside->release();
    return c;
}

// Takes the entries of a plain struct or of another variable descriptor. Null gives 0, and a value
// of another type gives -1 with nothing added.
int MetaKuvVarDescriptor_Impl::addVars(KUV_Struct* other) {
    if (!other) return 0;
    KUV* o = other;
    if (o->getType() == KUV_TYPE_STRUCT) return inner->addVars(other);
    if (o->getType() == KUV_TYPE_METAKUV_VARDESCRIPTOR) {
        auto* d = dynamic_cast<MetaKuvVarDescriptor*>(other);
        KUV_Struct* s = d->getStruct();
        int n = inner->addVars(s);
        // getStruct added a count for this call.
        s->release();
        return n;
    }
    return -1;
}

// Gives null both for an absent key and for a key that holds no value. The test comes first
// because the struct's getVar throws for a missing name. The result is borrowed.
KUV* MetaKuvVarDescriptor_Impl::entry(const char* key) {
    return inner->containsVar(key) ? inner->getVar(key) : nullptr;
}

// Also clears a key that is present but holds no value, which entry can't tell from an absent one.
void MetaKuvVarDescriptor_Impl::removeKey(const char* key) {
    if (inner->containsVar(key)) inner->removeVar(key);
}

// Exchanges a value that is already there and does nothing otherwise, so it can't give a variable
// a property it lacks.
void MetaKuvVarDescriptor_Impl::replaceOnly(const char* key, KUV* value) {
    if (value && entry(key)) inner->replaceVar(key, value);
}

// A range takes precedence when both kinds of limit are present. Without either, every value
// passes.
bool MetaKuvVarDescriptor_Impl::isValid(KUV* value) {
    if (isRanged()) return isInRange(value);
    if (isEnumerated()) return isInEnumeration(value);
    return true;
}

// Moves the limits of a variable that is already ranged; it can't make one ranged. A null bound
// leaves both as they were, so a half-set range doesn't arise here.
void MetaKuvVarDescriptor_Impl::setRange(KUV* min, KUV* max) {
    if (!min || !max) return;
    if (!isRanged()) notRanged();
    inner->replaceVar("min", min);
    inner->replaceVar("max", max);
}
void MetaKuvVarDescriptor_Impl::setRange(double min, double max) { setRange(tmp(min).get(), tmp(max).get()); }
void MetaKuvVarDescriptor_Impl::setRange(int min, int max) { setRange(tmp(min).get(), tmp(max).get()); }

KUV* MetaKuvVarDescriptor_Impl::getMin() {
    if (!isRanged()) notRanged();
    KUV* v = minValue();
    // minValue is borrowed from the descriptor, and the caller gets a count of its own.
    v->addRef();
    return v;
}

KUV* MetaKuvVarDescriptor_Impl::getMax() {
    if (!isRanged()) notRanged();
    KUV* v = maxValue();
    v->addRef();
    return v;
}

bool MetaKuvVarDescriptor_Impl::isInRange(double v) { return isInRange(tmp(v).get()); }
bool MetaKuvVarDescriptor_Impl::isInRange(int v) { return isInRange(tmp(v).get()); }

// Both ends belong to the range: with 0 to 10, the value 10 is inside and 11 is not. The value and
// the bounds are converted to the declared type before they are compared. Null is answered with
// false before the range is asked for, so it doesn't throw.
bool MetaKuvVarDescriptor_Impl::isInRange(KUV* value) {
    if (!value) return false;
    if (!isRanged()) notRanged();
    switch (getVarType()) {
    case KUV_TYPE_INT: {
        int v = valueAsInt(value);
        return valueAsInt(minValue()) <= v && v <= valueAsInt(maxValue());
    }
    case KUV_TYPE_DOUBLE: {
        double v = valueAsDouble(value);
        return valueAsDouble(minValue()) <= v && v <= valueAsDouble(maxValue());   // NaN: false
    }
    // Only int and double have an order here, so a range on another type accepts nothing.
    default: return false;
    }
}

KUV_Array* MetaKuvVarDescriptor_Impl::getEnumeration() {
    KUV_Array* a = dynamic_cast<KUV_Array*>(entry("enum"));
    // The cast gives null for a missing key, for a key without a value and for a value that isn't
    // an array, so one test covers all three.
    if (!a) notEnumerated();
    a->addRef();
    return a;
}

bool MetaKuvVarDescriptor_Impl::isInEnumeration(bool v) { return isInEnumeration(tmp(v).get()); }
bool MetaKuvVarDescriptor_Impl::isInEnumeration(const char* v) { return isInEnumeration(tmp(v).get()); }
bool MetaKuvVarDescriptor_Impl::isInEnumeration(double v) { return isInEnumeration(tmp(v).get()); }
bool MetaKuvVarDescriptor_Impl::isInEnumeration(int v) { return isInEnumeration(tmp(v).get()); }

bool MetaKuvVarDescriptor_Impl::isInEnumeration(KUV* value) {
    if (!value) return false;
    KUV_Array* list = dynamic_cast<KUV_Array*>(entry("enum"));
    if (!list) notEnumerated();
    for (int i = 0; i < list->countVars(); ++i)
        if (value->isEqual(list->getVar(i))) return true;
    return false;
}

void MetaKuvVarDescriptor_Impl::addEnumerationValue(bool v) { addEnumerationValue(tmp(v).get()); }
void MetaKuvVarDescriptor_Impl::addEnumerationValue(const char* v) { addEnumerationValue(tmp(v).get()); }
void MetaKuvVarDescriptor_Impl::addEnumerationValue(double v) { addEnumerationValue(tmp(v).get()); }
void MetaKuvVarDescriptor_Impl::addEnumerationValue(int v) { addEnumerationValue(tmp(v).get()); }

void MetaKuvVarDescriptor_Impl::addEnumerationValue(KUV* value) {
    if (!value) return;
    KUV_Array* list = dynamic_cast<KUV_Array*>(entry("enum"));
    if (!list) notEnumerated();
    // Appends to the stored array itself, without a test for duplicates or for the declared type.
    list->appendVar(value);
}

void MetaKuvVarDescriptor_Impl::removeEnumerationValue(bool v) { removeEnumerationValue(tmp(v).get()); }
void MetaKuvVarDescriptor_Impl::removeEnumerationValue(const char* v) { removeEnumerationValue(tmp(v).get()); }
void MetaKuvVarDescriptor_Impl::removeEnumerationValue(double v) { removeEnumerationValue(tmp(v).get()); }
void MetaKuvVarDescriptor_Impl::removeEnumerationValue(int v) { removeEnumerationValue(tmp(v).get()); }

void MetaKuvVarDescriptor_Impl::removeEnumerationValue(KUV* value) {
    if (!value) return;
    KUV_Array* list = dynamic_cast<KUV_Array*>(entry("enum"));
    if (!list) notEnumerated();
    // Removes every equal entry. The index stays put after a removal, since the next entry has
    // moved into that place.
    for (int i = 0; i < list->countVars();) {
        if (value->isEqual(list->getVar(i))) list->removeVar(i);
        else ++i;
    }
}

// A missing default is a normal case and gives null, where getMin and getMax throw for a missing
// range.
KUV* MetaKuvVarDescriptor_Impl::getDefault() {
    KUV* v = defaultValue();
    if (v) v->addRef();
    return v;
}

void MetaKuvVarDescriptor_Impl::setDefault(bool v) { setDefault(tmp(v).get()); }
void MetaKuvVarDescriptor_Impl::setDefault(const char* v) { setDefault(tmp(v).get()); }
void MetaKuvVarDescriptor_Impl::setDefault(double v) { setDefault(tmp(v).get()); }
void MetaKuvVarDescriptor_Impl::setDefault(int v) { setDefault(tmp(v).get()); }
// Changes an existing default only: a variable described without one stays without one.
void MetaKuvVarDescriptor_Impl::setDefault(KUV* value) { replaceOnly("default", value); }

const char* MetaKuvVarDescriptor_Impl::getPreadorn() {
    KUV* v = entry("preadorn");
    return v ? v->asString() : nullptr;
}
void MetaKuvVarDescriptor_Impl::setPreadorn(const char* text) { setPreadorn(tmp(text).get()); }

const char* MetaKuvVarDescriptor_Impl::getPostadorn() {
    KUV* v = entry("postadorn");
    return v ? v->asString() : nullptr;
}
void MetaKuvVarDescriptor_Impl::setPostadorn(const char* text) { setPostadorn(tmp(text).get()); }

bool MetaKuvVarDescriptor_Impl::isWrapped() {
    KUV* v = entry("wrapped");
    return v ? v->asBoolean() : false;
}

// A missing entry counts as true here, while a missing "wrapped" counts as false.
bool MetaKuvVarDescriptor_Impl::isInterpolated() {
    KUV* v = entry("interpolated");
    return v ? v->asBoolean() : true;
}

double MetaKuvVarDescriptor_Impl::getStepsize() {
    KUV* v = entry("stepsize");
    return v ? v->asDouble() : 1.0;
}

// Set-or-add: a stored value takes the new one by assignment; a missing (or
// empty) key gets a new value of the kind.
void MetaKuvVarDescriptor_Impl::setWrapped(bool value) {
    if (entry("wrapped")) inner->setVar("wrapped", value);
    else inner->addVar("wrapped", value);
}

void MetaKuvVarDescriptor_Impl::setInterpolated(bool value) {
    if (entry("interpolated")) inner->setVar("interpolated", value);
    else inner->addVar("interpolated", value);
}

void MetaKuvVarDescriptor_Impl::setStepsize(double value) {
    if (entry("stepsize")) inner->setVar("stepsize", value);
    else inner->addVar("stepsize", value);
}

int MetaKuvVarDescriptor_Impl::getVarType() {
    KUV* v = inner->getVar("type");   // absent: the struct's missing-variable exception
    return v ? v->asInt() : 0;
}

void MetaKuvVarDescriptor_Impl::setVarType(int type) {
    if (entry("type")) inner->setVar("type", type);
    else inner->addVar("type", type);
}

// Turns a free string variable into an enumerated one. It does nothing when there is an
// enumeration already, and throws for a ranged variable or another type.
void MetaKuvVarDescriptor_Impl::addEnumerationList(KUV* value) {
    if (isEnumerated()) return;
    if (isRanged() || getVarType() != KUV_TYPE_STRING)
        kuvThrow<KUVException_Impl>("Can only add enumeration list to a KUV_String");
    JPointer<KUV_Array_Impl> list(new KUV_Array_Impl());
    // The default goes in first, or it would fail the check that the new list brings. Default "a"
    // and value "b" give the list a, b.
    if (KUV* d = defaultValue()) list->appendVar(d);
    if (value) list->appendVar(value);
    removeKey("enum");   // a key holding no value
    inner->addVar("enum", static_cast<KUV*>(list.get()));
}

// Lifts the limit and leaves the other entries, such as the default. Having no enumeration is no
// error, but a type other than string is.
void MetaKuvVarDescriptor_Impl::removeEnumerationList() {
    if (!isEnumerated()) return;
    if (getVarType() != KUV_TYPE_STRING)
        kuvThrow<KUVException_Impl>("Can only remove enumeration list from a KUV_String");
    inner->removeVar("enum");
}

// Replaces the list by the span from its smallest to its largest value: 3, 9, 5 becomes 3 to 9, so
// 4 is valid afterwards. Applies to int and double; other types are left alone.
void MetaKuvVarDescriptor_Impl::enumerationToRange() {
    if (isRanged() || !isEnumerated()) return;
    int type = getVarType();
    if (type != KUV_TYPE_INT && type != KUV_TYPE_DOUBLE) return;
    KUV_Array* list = dynamic_cast<KUV_Array*>(entry("enum"));
    JPointer<KUV_Impl> lo, hi;
    // A list without values gives no bounds, so the widest finite range of the type is used.
    if (list->countVars() == 0) {
        if (type == KUV_TYPE_INT) {
            lo = new KUV_Int_Impl(INT_MIN);
            hi = new KUV_Int_Impl(INT_MAX);
        } else {
            // The lowest double is -DBL_MAX; DBL_MIN is the smallest positive normal value and
            // would shut out zero and the negatives.
            lo = new KUV_Double_Impl(-DBL_MAX);
            hi = new KUV_Double_Impl(DBL_MAX);
        }
    } else {
        // Compares in the declared type, whatever type the list's entries have.
        auto less = [type](KUV* a, KUV* b) {
            return type == KUV_TYPE_INT ? valueAsInt(a) < valueAsInt(b) : valueAsDouble(a) < valueAsDouble(b);
        };
        // Clones make the bounds independent of the list's own values. Both start at the first
        // entry, so a list of one gives equal bounds.
        lo = kuvImpl(list->getVar(0)->clone());
        hi = kuvImpl(list->getVar(0)->clone());
        for (int i = 1; i < list->countVars(); ++i) {
            KUV* e = list->getVar(i);
            // A value below the lower bound can't also be above the upper one, so one test
            // excludes the other.
            if (less(e, lo.get())) lo = kuvImpl(e->clone());
            else if (less(hi.get(), e)) hi = kuvImpl(e->clone());
        }
    }
    // The list is borrowed from the struct, so it may go only after both bounds have been worked
    // out.
    inner->removeVar("enum");
    // Clears keys left without a value before the new bounds are added.
    removeKey("min");
    removeKey("max");
    inner->addVar("min", static_cast<KUV*>(lo.get()));
    inner->addVar("max", static_cast<KUV*>(hi.get()));
}

// Replaces a range by the few values known to lie in it, in the order minimum, default, extra,
// maximum. A range of 1 to 10 with default 5 and extra 7 becomes 1, 5, 7, 10, after which 3 is no
// longer valid. Equal values aren't merged, so a default of 1 would be listed twice.
void MetaKuvVarDescriptor_Impl::rangeToEnumeration(KUV* extra) {
    if (!isRanged() || isEnumerated()) return;
    int type = getVarType();
    if (type != KUV_TYPE_INT && type != KUV_TYPE_DOUBLE) return;
    JPointer<KUV_Array_Impl> list(new KUV_Array_Impl());
    // The bounds are borrowed from the struct, so they must enter the list before the removals
    // below.
    list->appendVar(minValue());
    if (KUV* d = defaultValue()) list->appendVar(d);
    if (extra) list->appendVar(extra);
    list->appendVar(maxValue());
    inner->removeVar("min");
    inner->removeVar("max");
    removeKey("enum");
    inner->addVar("enum", static_cast<KUV*>(list.get()));
}

// Gives the live struct with a count for the caller; changes made through it act on the descriptor
// without its checks.
KUV_Struct* MetaKuvVarDescriptor_Impl::getStruct() {
    inner->addRef();
    return inner.get();
}

extern "C" MetaKuvVarDescriptor* CreateMetaKuvVarDescriptor() { return new (std::nothrow) MetaKuvVarDescriptor_Impl(); }

// ---- type descriptor ----

MetaKuvDescriptor_Impl::MetaKuvDescriptor_Impl() = default;
MetaKuvDescriptor_Impl::MetaKuvDescriptor_Impl(const JInt128& identity) : JObject(identity) {}

KUV* MetaKuvDescriptor_Impl::clone() {
    KUV* inside = inner->clone();
    if (!inside) return nullptr;
    auto* c = new (std::nothrow) MetaKuvDescriptor_Impl();
    if (c) c->inner = dynamic_cast<KUV_Struct_Impl*>(inside);
    else inside->release();
    return c;
}

// Gives null for an unknown name and also for an entry that isn't a variable descriptor, which
// addVars can bring in from a plain struct. The result is borrowed.
MetaKuvVarDescriptor_Impl* MetaKuvDescriptor_Impl::describedBy(const char* name) {
    if (!name || !inner->containsVar(name)) return nullptr;
    return dynamic_cast<MetaKuvVarDescriptor_Impl*>(inner->getVar(name));
}

// The describing methods end here. A part passed as null gets no key at all, and the presence of
// these keys later decides whether the variable has a default, is ranged or is enumerated.
void MetaKuvDescriptor_Impl::describe(const char* name, int type, KUV* def, KUV* min, KUV* max, KUV* list) {
    JPointer<MetaKuvVarDescriptor_Impl> d(new MetaKuvVarDescriptor_Impl());
    d->addVar("type", type);
    if (def) d->addVar("default", def);
    if (min) d->addVar("min", min);
    if (max) d->addVar("max", max);
    if (list) d->addVar("enum", list);
    inner->addVar(name, static_cast<KUV*>(static_cast<MetaKuvVarDescriptor*>(d.get())));
}

// Reads the value as a description: adding the int 5 describes an int variable with default 5 and
// no limits. The value itself isn't stored as the variable's entry.
void MetaKuvDescriptor_Impl::addVar(const char* name, KUV* value) {
    if (!value || !canDescribe(name)) return;
    describe(name, value->getType(), value, nullptr, nullptr, nullptr);
}

int MetaKuvDescriptor_Impl::addVars(KUV_Struct* other) {
    if (!other) return 0;
    KUV* o = other;
    // The entries go in as they are, without being turned into descriptions as addVar does.
    if (o->getType() == KUV_TYPE_STRUCT) return inner->addVars(other);
    if (o->getType() == KUV_TYPE_METAKUV_DESCRIPTOR) {
        KUV_Struct* s = dynamic_cast<MetaKuvDescriptor*>(other)->getStruct();
        int n = inner->addVars(s);
        s->release();
        return n;
    }
    return -1;
}

// The type is given apart from the default, so the default may be null here.
void MetaKuvDescriptor_Impl::describeVar(const char* name, KUV* defaultValue, int type) {
    if (!canDescribe(name)) return;
    describe(name, type, defaultValue, nullptr, nullptr, nullptr);
}

namespace {
// Widens [min, max] to hold the default: only the nearer bound moves (max on a tie).
template <class T>
void widen(T& min, T& max, T def) {
    // A NaN default fails both comparisons and leaves the bounds alone.
    if (!(def < min || def > max)) return;
    // The distances are taken in double, since the difference of two ints can overflow. With 0 to
    // 10 and default 12 they are 12 and 2, so the maximum becomes 12.
    double toMin = std::fabs(double(def) - double(min)), toMax = std::fabs(double(def) - double(max));
    if (toMin < toMax) min = def;
    else max = def;
}
}  // namespace

void MetaKuvDescriptor_Impl::describeDoubleRange(const char* name, double min, double max, double def) {
    if (!canDescribe(name)) return;
    // Widening comes before the description, so the stored range already holds the default.
    widen(min, max, def);
    describe(name, KUV_TYPE_DOUBLE, tmp(def).get(), tmp(min).get(), tmp(max).get(), nullptr);
}

// Without a default, reading the variable before it has a value throws in lookupVar.
void MetaKuvDescriptor_Impl::describeDoubleRange(const char* name, double min, double max) {
    if (!canDescribe(name)) return;
    describe(name, KUV_TYPE_DOUBLE, nullptr, tmp(min).get(), tmp(max).get(), nullptr);
}

void MetaKuvDescriptor_Impl::describeIntRange(const char* name, int min, int max, int def) {
    if (!canDescribe(name)) return;
    // The nearer bound gives way: 0 to 10 with default -3 becomes -3 to 10.
    widen(min, max, def);
    describe(name, KUV_TYPE_INT, tmp(def).get(), tmp(min).get(), tmp(max).get(), nullptr);
}

void MetaKuvDescriptor_Impl::describeIntRange(const char* name, int min, int max) {
    if (!canDescribe(name)) return;
    describe(name, KUV_TYPE_INT, nullptr, tmp(min).get(), tmp(max).get(), nullptr);
}

// The declared type is that of the default, so a default is required. The list is used as given;
// the default isn't looked for in it.
void MetaKuvDescriptor_Impl::describeEnumeration(const char* name, KUV_Array* values, KUV* def) {
    if (!values || !def || !canDescribe(name)) return;
    describe(name, def->getType(), def, nullptr, nullptr, values);
}

void MetaKuvDescriptor_Impl::describeEnumeration(const char* name, KUV_Array* values, int type) {
    if (!values || !canDescribe(name)) return;
    describe(name, type, nullptr, nullptr, nullptr, values);
}

void MetaKuvDescriptor_Impl::describeStringEnumeration(const char* name, const char* const* texts, int count,
                                                       const char* def) {
    if (!def) {   // no default text: described without a default
        describeStringEnumeration(name, texts, count);
        return;
    }
    // A null array is accepted only when there is nothing to read from it; the list then holds
    // just the default.
    if (!canDescribe(name) || (!texts && count > 0)) return;
    JPointer<KUV_Array_Impl> list(new KUV_Array_Impl());
    bool seen = false;
    for (int i = 0; i < count; ++i) {
        list->appendVar(texts[i]);
        // A null text is appended like the others but can't be compared by strcmp.
        if (texts[i] && std::strcmp(texts[i], def) == 0) seen = true;
    }
    // Keeps the default valid: texts "a" and "b" with default "c" give a, b, c. A default already
    // present isn't added again.
    if (!seen) list->appendVar(def);
    describe(name, KUV_TYPE_STRING, tmp(def).get(), nullptr, nullptr, static_cast<KUV*>(list.get()));
}

void MetaKuvDescriptor_Impl::describeStringEnumeration(const char* name, const char* const* texts, int count) {
    if (!canDescribe(name) || (!texts && count > 0)) return;
    JPointer<KUV_Array_Impl> list(new KUV_Array_Impl());
    for (int i = 0; i < count; ++i) list->appendVar(texts[i]);
    // With a count of 0 the list is empty, and no value passes the check until some are added.
    describe(name, KUV_TYPE_STRING, nullptr, nullptr, nullptr, static_cast<KUV*>(list.get()));
}

void MetaKuvDescriptor_Impl::describeDoubleEnumeration(const char* name, const double* values, int count, double def) {
    if (!canDescribe(name) || (!values && count > 0)) return;
    JPointer<KUV_Array_Impl> list(new KUV_Array_Impl());
    bool seen = false;
    for (int i = 0; i < count; ++i) {
        list->appendVar(values[i]);
        // An exact comparison: a default that differs in the last bit is appended as a value of
        // its own, and so is NaN, which equals nothing.
        if (values[i] == def) seen = true;
    }
    if (!seen) list->appendVar(def);
    describe(name, KUV_TYPE_DOUBLE, tmp(def).get(), nullptr, nullptr, static_cast<KUV*>(list.get()));
}

void MetaKuvDescriptor_Impl::describeDoubleEnumeration(const char* name, const double* values, int count) {
    if (!canDescribe(name) || (!values && count > 0)) return;
    JPointer<KUV_Array_Impl> list(new KUV_Array_Impl());
    for (int i = 0; i < count; ++i) list->appendVar(values[i]);
    describe(name, KUV_TYPE_DOUBLE, nullptr, nullptr, nullptr, static_cast<KUV*>(list.get()));
}

void MetaKuvDescriptor_Impl::describeIntEnumeration(const char* name, const int* values, int count, int def) {
    if (!canDescribe(name) || (!values && count > 0)) return;
    JPointer<KUV_Array_Impl> list(new KUV_Array_Impl());
    bool seen = false;
    for (int i = 0; i < count; ++i) {
        list->appendVar(values[i]);
        if (values[i] == def) seen = true;
    }
    // The values 1 and 2 with default 4 give 1, 2, 4.
    if (!seen) list->appendVar(def);
    describe(name, KUV_TYPE_INT, tmp(def).get(), nullptr, nullptr, static_cast<KUV*>(list.get()));
}

void MetaKuvDescriptor_Impl::describeIntEnumeration(const char* name, const int* values, int count) {
    if (!canDescribe(name) || (!values && count > 0)) return;
    JPointer<KUV_Array_Impl> list(new KUV_Array_Impl());
    for (int i = 0; i < count; ++i) list->appendVar(values[i]);
    describe(name, KUV_TYPE_INT, nullptr, nullptr, nullptr, static_cast<KUV*>(list.get()));
}

KUV_Struct* MetaKuvDescriptor_Impl::getStruct() {
    inner->addRef();
    return inner.get();
}

extern "C" MetaKuvDescriptor* CreateMetaKuvDescriptor() { return new (std::nothrow) MetaKuvDescriptor_Impl(); }

// ---- type description ----

MetaKuv_Impl::MetaKuv_Impl(MetaKuvDescriptor* descriptor) { setDescriptor(descriptor); }

// Starts without a bound descriptor, so values aren't checked until setDescriptor is called.
MetaKuv_Impl::MetaKuv_Impl(const JInt128& identity) : JObject(identity) {}

// Copies the stored values but shares the descriptor, so both objects follow later changes to the
// same descriptions.
KUV* MetaKuv_Impl::clone() {
    KUV* inside = inner->clone();
    if (!inside) return nullptr;
    // Made without a descriptor because inner and bound are set by hand below.
    auto* c = new (std::nothrow) MetaKuv_Impl(static_cast<MetaKuvDescriptor*>(nullptr));
    if (!c) {
        inside->release();
        return nullptr;
    }
    c->inner = dynamic_cast<KUV_Struct_Impl*>(inside);
    c->bound = bound;
    // The copied "@desc" is the bound descriptor itself, not a copy of it.
    if (bound.isValid() && c->inner->containsVar("@desc"))
        c->inner->replaceVar("@desc", static_cast<KUV*>(static_cast<MetaKuvDescriptor*>(bound.get())));
    return c;
}

// Asks the bound descriptor, not the "@desc" entry; setDescriptor sets the two together.
MetaKuvVarDescriptor_Impl* MetaKuv_Impl::describedBy(const char* name) {
    return bound.isValid() ? bound->describedBy(name) : nullptr;
}

// Looks for a stored value, then for the described default, and throws when there is neither. With
// storeDefault the default becomes a stored value on first use; otherwise the pointer is the
// descriptor's own value and is for reading only. The result is borrowed in each case.
KUV* MetaKuv_Impl::lookupVar(const char* name, bool storeDefault) {
    if (!name) return nullptr;
    if (inner->containsVar(name)) {
        // A name stored without a value goes on to the default; resetVar relies on this.
        if (KUV* v = inner->getVar(name)) return v;
    }
    MetaKuvVarDescriptor_Impl* d = describedBy(name);
    if (!d) kuvThrow<KUVException_Impl>("Variable not found and no descriptor.");
    KUV* def = d->defaultValue();
    if (!def) kuvThrow<KUVException_Impl>("Variable not found.");
    if (!storeDefault) return def;
    // The struct keeps a copy: a later set must not change the descriptor's default.
    KUV* copy = def->clone();
    if (!copy) return def;
    inner->addVar(name, copy);
    // The struct holds its own count by now, so the pointer stays good as a borrowed one.
    copy->release();
    return copy;
}

KUV* MetaKuv_Impl::getVarRef(const char* name) {
    KUV* v = getVar(name);
    if (v) v->addRef();
    return v;
}

// Adds new names only: a name that is already stored keeps its value, and a null value or empty
// name is ignored. A leading '@' throws, which keeps "@desc" out of reach of callers.
void MetaKuv_Impl::addVar(const char* name, KUV* value) {
    if (!value || !name || !*name) return;
    if (name[0] == '@') kuvThrow<KUVRenameException_Impl>("Variable names beginning with '@' are reserved.");
    if (inner->containsVar(name)) return;
    if (MetaKuvVarDescriptor_Impl* d = describedBy(name)) {
        // A refused value still leaves the name behind, without a value, if there is a default.
        // With a range of 0 to 10 and default 5, adding 20 makes later reads give 5. Without a
        // default nothing is stored.
        if (d->isValid(value)) inner->addVar(name, value);
        else if (d->hasDefault()) inner->addVar(name, static_cast<KUV*>(nullptr));
        return;
    }
    inner->addVar(name, value);
}

int MetaKuv_Impl::addVars(KUV_Struct* other) {
    if (!other) return 0;
    int n = 0;
    for (const std::string& name : namesOf(other)) {
        // A name that is only described counts as contained, so it is passed over even when it has
        // no stored value yet. The result counts the names that get past this test.
        if (containsVar(name.c_str())) continue;
        ++n;
        addVar(name.c_str(), other->getVar(name.c_str()));
    }
    return n;
}

// Puts the given value in place of the old one, or adds it under a new name. A value that the
// description refuses leaves the old one in place, without an exception.
void MetaKuv_Impl::replaceVar(const char* name, KUV* value) {
    if (!name || !value) return;
    if (MetaKuvVarDescriptor_Impl* d = describedBy(name))
        if (!d->isValid(value)) return;
    if (inner->containsVar(name)) inner->replaceVar(name, value);
    else inner->addVar(name, value);
}

// Assigns into the stored value object, where replaceVar exchanges it, so other holders of that
// object see the change. The name must be stored or described already.
void MetaKuv_Impl::setVar(const char* name, KUV* value) {
    if (!name || !value || !containsVar(name)) return;
    if (MetaKuvVarDescriptor_Impl* d = describedBy(name))
        if (!d->isValid(value)) return;
    // A variable that is described but not yet stored has no object to assign to, so the value is
    // added.
    if (inner->containsVar(name)) inner->setVar(name, value);
    else inner->addVar(name, value);
}

// Lists the stored names first, then the described ones without a stored entry, and leaves out
// those that begin with '@'. Stored "a" and "@desc" with described "a" and "b" give a, b. Each
// name appears once, on which isEqual relies.
std::vector<std::string> MetaKuv_Impl::shownNames() {
    std::vector<std::string> all = namesOf(inner.get()), shown;
    if (bound.isValid())
        for (const std::string& n : namesOf(bound->innerStruct()))
            if (!inner->containsVar(n.c_str())) all.push_back(n);
    for (std::string& n : all)
        if (n.empty() || n[0] != '@') shown.push_back(std::move(n));
    return shown;
}

// Answers for the shown names, so "@desc" is reported as absent; code that handles the descriptor
// asks inner instead.
bool MetaKuv_Impl::containsVar(const char* name) {
    if (!name) return false;
    for (const std::string& n : shownNames())
        if (n == name) return true;
    return false;
}

// Enumerates a copy of the names, so variables added later don't appear in it. The caller releases
// the result.
StringEnumeration* MetaKuv_Impl::keys() {
    std::vector<std::string> shown = shownNames();
    JPointer<JVector> v(new JVector(int(shown.size()), 1));
    for (const std::string& n : shown) {
        JPointer<JString> s(new JString(n.c_str()));
        v->addElement(s.get());
    }
    return new StringEnumeration_Impl(v.get());
}

// Includes described variables that have no stored value.
int MetaKuv_Impl::countVars() { return int(shownNames().size()); }

// Keeps the name but drops its value, so the next read takes the described default again.
void MetaKuv_Impl::resetVar(const char* name) {
    if (name) inner->replaceVar(name, nullptr);
}

// Ignores null and a descriptor of a foreign class, so the present one stays bound in both cases.
void MetaKuv_Impl::setDescriptor(MetaKuvDescriptor* descriptor) {
    MetaKuvDescriptor_Impl* d = kuvDescriptorImpl(descriptor);
    if (!d) return;
    // Works on inner directly, because this object's addVar rejects names with '@' and its
    // containsVar hides them.
    if (inner->containsVar("@desc")) inner->replaceVar("@desc", descriptor);
    else inner->addVar("@desc", static_cast<KUV*>(descriptor));
    bound.share(d);
}

// Exchanges a stored descriptor and doesn't introduce a first one.
void MetaKuv_Impl::replaceDescriptor(MetaKuvDescriptor* descriptor) {
    if (descriptor && inner->containsVar("@desc")) setDescriptor(descriptor);
}

MetaKuvDescriptor* MetaKuv_Impl::storedDescriptor() {
    if (!inner->containsVar("@desc")) return nullptr;
    return dynamic_cast<MetaKuvDescriptor*>(inner->getVar("@desc"));
}

MetaKuvDescriptor* MetaKuv_Impl::getDescriptor() {
    MetaKuvDescriptor* d = storedDescriptor();
    if (d) d->addRef();
    return d;
}

void MetaKuv_Impl::removeDescriptor() {
    if (inner->containsVar("@desc")) inner->removeVar("@desc");
}

KUV_Struct* MetaKuv_Impl::getStruct() {
    inner->addRef();
    return inner.get();
}

// Compares what a reader would see: a stored 5 equals an unset variable whose default is 5. Values
// that aren't both of this type go to the common comparison.
bool MetaKuv_Impl::isEqual(KUV* a, KUV* b) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    auto* x = dynamic_cast<MetaKuv_Impl*>(a);
    auto* y = dynamic_cast<MetaKuv_Impl*>(b);
    if (a->getType() != KUV_TYPE_METAKUV || b->getType() != KUV_TYPE_METAKUV || !x || !y)
        return KUV_Impl::isEqual(a, b);
    if (x->countVars() != y->countVars()) return false;
    // Names are unique and the counts match, so checking that y has all names of x is enough.
    for (const std::string& n : x->shownNames()) {
        if (!y->containsVar(n.c_str())) return false;
        // Passing false keeps the comparison from storing defaults in either object.
        if (!KUV_Impl::isEqual(x->lookupVar(n.c_str(), false), y->lookupVar(n.c_str(), false))) return false;
    }
    return true;
}

// Gives the target the source's visible values, defaults included. Both must show the same names;
// a missing one ends the walk with false, and variables handled before it keep what they got.
bool MetaKuv_Impl::assignValues(KUV* target, KUV* source) {
    if (!target && !source) return true;
    if (!target || !source) return false;
    auto* t = dynamic_cast<MetaKuv_Impl*>(target);
    auto* s = dynamic_cast<MetaKuv_Impl*>(source);
    if (target->getType() != KUV_TYPE_METAKUV || source->getType() != KUV_TYPE_METAKUV || !t || !s)
        return KUV_Impl::assignValue(target, source, false);
    if (t->countVars() != s->countVars()) return false;
    for (const std::string& n : t->shownNames()) {
        if (!s->containsVar(n.c_str())) return false;
        KUV* sv = s->lookupVar(n.c_str(), false);
        // Equal values are left alone, so an unset target variable with the same default stays
        // unset.
        if (KUV_Impl::isEqual(t->lookupVar(n.c_str(), false), sv)) continue;
        // True when the source has no stored value of its own, so that sv belongs to its
        // descriptor.
        bool isDefault = !(s->inner->containsVar(n.c_str()) && s->inner->getVar(n.c_str()));
        if (!isDefault) {
            t->replaceVar(n.c_str(), sv);
            continue;
        }
        // A default is copied, never shared: the target may set it later.
        KUV* copy = sv->clone();
        if (!copy) return false;
        t->replaceVar(n.c_str(), copy);
        // Drops this method's count of the clone, now that replaceVar has had it.
        copy->release();
    }
    return true;
}

extern "C" MetaKuv* CreateMetaKuv(MetaKuvDescriptor* descriptor) { return new (std::nothrow) MetaKuv_Impl(descriptor); }
