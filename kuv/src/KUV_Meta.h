// The object manager and the type descriptions: variable descriptors, type
// descriptors and structs bound to a type descriptor.
#pragma once
#include "KUV_Containers.h"
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct KUVIdHash {
    // Every bit of the identity stirred into every bit of the result: the
    // table's buckets come from the low bits.
    size_t operator()(const JInt128& h) const {
        // The words w1 and w0 form one 64-bit half. Multiplying by an odd constant loses no
        // information, but carries only run upwards, so the low bits of the product still know
        // nothing of the high input bits. The right shifts below bring those down.
        uint64_t x = (uint64_t(h.w1) << 32 | h.w0) * 0x9E3779B97F4A7C15ull;
        // The second half comes in only after the first is multiplied, so swapping the two halves
        // of an identity generally gives another hash.
        x ^= (uint64_t(h.w3) << 32 | h.w2) + (x >> 29);
        x *= 0xBF58476D1CE4E5B9ull;
        // Folds the upper 32 bits onto the lower ones, since the table masks off all but the low
        // bits.
        return size_t(x ^ (x >> 32));
    }
};

// Identity -> object, open addressing with linear probing in one array: a
// stream registers every value it reads or writes, and a table of nodes made
// one by one spends its time missing the cache and rehashing.
class KUVIdTable {
public:
    size_t size() const { return count_; }
    // Returns the bare pointer without adding a count. The probe starts at the home slot and ends
    // at the id or at the first free slot. It must end, because insert keeps at least half of the
    // slots free.
    JObject* find(const JInt128& id) const {
        // Without slots mask() would wrap round to the largest size_t and the probe would index
        // outside the array.
        if (slots_.empty()) return nullptr;
        for (size_t i = home(id);; i = (i + 1) & mask()) {
            const Slot& s = slots_[i];
            if (!s.object) return nullptr;
            if (s.id == id) return s.object;
        }
    }
    // Adds id -> o; false (the table unchanged) when id is there already.
    bool insert(const JInt128& id, JObject* o) {
        // Keeps the table at most half full. With 64 slots the 32nd entry still fits (32 * 2 =
        // 64), and the 33rd makes 66 and doubles the array first. The test comes before the search
        // for a duplicate, so a refused insert may still have grown the array, with the same
        // entries in it.
        if ((count_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = home(id);; i = (i + 1) & mask()) {
            Slot& s = slots_[i];
            if (!s.object) {
                // The object must not be null: a null object is what marks a slot as free, so such
                // an entry would be counted but never found.
                s = Slot{id, o};
                ++count_;
                return true;
            }
            if (s.id == id) return false;
        }
    }
    // Swaps the object of an id that is already in the table; count_ and the slot's place stay as
    // they are. The id must be present, because this probe stops only at a match and not at a free
    // slot.
    void set(const JInt128& id, JObject* o) {
        for (size_t i = home(id);; i = (i + 1) & mask())
            if (slots_[i].id == id && slots_[i].object) {
                slots_[i].object = o;
                return;
            }
    }
    void erase(const JInt128& id) {
        if (slots_.empty()) return;
        // From here i is the hole to fill. It starts at the erased entry and moves on each time a
        // later entry is pulled back.
        size_t i = home(id);
        for (;; i = (i + 1) & mask()) {
            if (!slots_[i].object) return;
            if (slots_[i].id == id) break;
        }
        // Later slots of the run move back over the hole when their home allows.
        for (size_t j = (i + 1) & mask(); slots_[j].object; j = (j + 1) & mask()) {
            const size_t h = home(slots_[j].id);
            // Compares how far the entry sits from its home with how far it sits from the hole;
            // masking keeps both distances right across the end of the array. Say A and B have
            // home 5 and sit in 5 and 6, and C has home 7 and sits in 7. Erasing A moves B (1 >=
            // 1) to 5, while C (0 >= 1 fails) stays, as a slot before its home would never be
            // probed for it.
            if (((j - h) & mask()) >= ((j - i) & mask())) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        // The hole has now reached a place that no later entry of the run needs, so it can become
        // free without breaking a probe.
        slots_[i] = Slot{};
        --count_;
    }
    // Goes back to the state without slots, which find and erase test for; the next insert
    // allocates 64 again. The objects themselves are not touched, as the table holds no counts on
    // them.
    void clear() {
        slots_.clear();
        count_ = 0;
    }

private:
    struct Slot {
        JInt128 id;
        // Null means the slot is free, whatever id says.
        JObject* object = nullptr;
    };
    // Works as a mask only because the slot count is a power of two: 64 at first, then doubled.
    // Not to be used while there are no slots.
    size_t mask() const { return slots_.size() - 1; }
    size_t home(const JInt128& id) const { return KUVIdHash()(id) & mask(); }
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        // Every home changes with the mask, so the entries can't be copied across in place and are
        // inserted anew.
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        // insert counts each entry again. It can't call back into grow here: going from 64 to 128
        // slots brings over 32 entries, far below the new limit.
        count_ = 0;
        for (const Slot& s : old)
            if (s.object) insert(s.id, s.object);
    }
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// Keeps the same set of objects twice: containsKuv answers from the hash index, countKuvs from the
// registry. Whatever adds or removes an object has to change both, or the two answers disagree.
class KUV_Manager_Impl : public virtual KUV_Manager, public virtual KUV_Impl {
public:
    KUV_Manager_Impl();
    explicit KUV_Manager_Impl(const JInt128& identity);

    int getType() override { return KUV_TYPE_MANAGER; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    KUV_OBSERVABLE_BY_IMPL

    bool containsKuv(JInt128 identity) override { return index.find(identity) != nullptr; }
    void addKuv(KUV* object) override;
    KUV* getKuv(JInt128 identity) override;
    KUV* peekKuv(JInt128 identity) override;
    void removeKuv(JInt128 identity) override;
    int removeAllKuvs() override;
    int countKuvs() override { return registry->size(); }
    KUV* createKuv(int type) override;
    KUV* createKuv(int type, JInt128 identity) override;

    // The registered objects in registry order, each with a count for the caller.
    virtual JEnumeration* elements();

private:
    int find(const JInt128& identity);   // position in the registry, -1 when absent
    JPointer<JVector> registry;          // registration order; one count per entry
    // Holds bare pointers that stay valid through the registry's counts, so an entry must not
    // outlive its place in the registry.
    KUVIdTable index;                    // identity -> entry, beside the registry
};

// Makes a new empty value of a type code, with a fresh or a given identity;
// unknown codes throw KUVNoSuchTypeException.
KUV* kuvCreateByType(int type, const JInt128* identity);

// Answers every struct operation with a private struct of its own.
class KUV_StructDelegate : public virtual KUV_Struct {
public:
    KUV_StructDelegate();
    explicit KUV_StructDelegate(KUV_Struct_Impl* adopt);

    KUV* getVarRef(const char* name) override { return inner->getVarRef(name); }
    KUV* getVar(const char* name) override { return inner->getVar(name); }
    bool getVarAsBoolean(const char* name) override { return inner->getVarAsBoolean(name); }
    int getVarAsInt(const char* name) override { return inner->getVarAsInt(name); }
    double getVarAsDouble(const char* name) override { return inner->getVarAsDouble(name); }
    KUV_String* getVarAsString(const char* name) override { return inner->getVarAsString(name); }
    JInt128 getVarAsInt128(const char* name) override { return inner->getVarAsInt128(name); }
    void addVar(const char* name, const char* value) override;
    void addVar(const char* name, GUID value) override;
    // The wider and unsigned number types are narrowed and sent through the virtual double or int
    // overload, so a subclass that overrides those sees these calls too. Precision beyond a double
    // is lost.
    void addVar(const char* name, long double value) override { addVar(name, double(value)); }
    void addVar(const char* name, double value) override;
    void addVar(const char* name, long value) override { addVar(name, int(value)); }
    // Values above the int range do not survive: with a 32-bit int, 3000000000 arrives as
    // -1294967296.
    void addVar(const char* name, unsigned value) override { addVar(name, int(value)); }
    void addVar(const char* name, int value) override;
    void addVar(const char* name, bool value) override;
    void addVar(const char* name, KUV* value) override { inner->addVar(name, value); }
    // The inner struct does the adding itself and can't reach an addVar override of the class
    // around it. A subclass with rules of its own for new entries therefore has to override
    // addVars as well.
    int addVars(KUV_Struct* other) override { return inner->addVars(other); }
    void removeVar(const char* name) override { inner->removeVar(name); }
    void replaceVar(const char* name, KUV* value) override { inner->replaceVar(name, value); }
    void setVar(const char* name, const char* value) override;
    void setVar(const char* name, GUID value) override;
    void setVar(const char* name, long double value) override { setVar(name, double(value)); }
    void setVar(const char* name, double value) override;
    void setVar(const char* name, long value) override { setVar(name, int(value)); }
    void setVar(const char* name, unsigned value) override { setVar(name, int(value)); }
    void setVar(const char* name, int value) override;
    void setVar(const char* name, bool value) override;
    void setVar(const char* name, KUV* value) override { inner->setVar(name, value); }
    bool containsVar(const char* name) override { return inner->containsVar(name); }
    StringEnumeration* keys() override { return inner->keys(); }
    void removeAllVars() override { inner->removeAllVars(); }
    int countVars() override { return inner->countVars(); }
    void renameVar(const char* oldName, const char* newName) override { inner->renameVar(oldName, newName); }

    // Borrowed, and direct: changes made through this pointer skip the overrides of the subclass.
    KUV_Struct_Impl* innerStruct() const { return inner.get(); }

protected:
    JPointer<KUV_Struct_Impl> inner;
};

// Has no fields of its own for the rules of a variable. Range, list, default, adornments, flags
// and step size are entries of the inner struct under fixed keys such as "min" and "enum", so a
// plain struct operation on those keys changes what the methods here answer.
class MetaKuvVarDescriptor_Impl : public virtual MetaKuvVarDescriptor,
                                  public virtual KUV_Impl,
                                  public virtual KUV_StructDelegate {
public:
    MetaKuvVarDescriptor_Impl();
    explicit MetaKuvVarDescriptor_Impl(const JInt128& identity);

    int getType() override { return KUV_TYPE_METAKUV_VARDESCRIPTOR; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    KUV_OBSERVABLE_BY_IMPL
    using KUV_StructDelegate::addVar;
    int addVars(KUV_Struct* other) override;

    // Needs both bounds; a descriptor with only "min" or only "max" does not count as ranged.
    bool isRanged() override { return entry("min") && entry("max"); }
    // Tells that a list is present, not that it has values in it.
    bool isEnumerated() override { return entry("enum") != nullptr; }
    bool isValid(KUV* value) override;
    void setRange(KUV* min, KUV* max) override;
    void setRange(double min, double max) override;
    void setRange(int min, int max) override;
    KUV* getMin() override;
    KUV* getMax() override;
    bool isInRange(double value) override;
    bool isInRange(int value) override;
    bool isInRange(KUV* value) override;
    KUV_Array* getEnumeration() override;
    bool isInEnumeration(bool value) override;
    bool isInEnumeration(const char* value) override;
    bool isInEnumeration(double value) override;
    bool isInEnumeration(int value) override;
    bool isInEnumeration(KUV* value) override;
    void addEnumerationValue(bool value) override;
    void addEnumerationValue(const char* value) override;
    void addEnumerationValue(double value) override;
    void addEnumerationValue(int value) override;
    void addEnumerationValue(KUV* value) override;
    void removeEnumerationValue(bool value) override;
    void removeEnumerationValue(const char* value) override;
    void removeEnumerationValue(double value) override;
    void removeEnumerationValue(int value) override;
    void removeEnumerationValue(KUV* value) override;
    bool hasDefault() override { return entry("default") != nullptr; }
    KUV* getDefault() override;
    void setDefault(bool value) override;
    void setDefault(const char* value) override;
    void setDefault(double value) override;
    void setDefault(int value) override;
    void setDefault(KUV* value) override;
    void removeDefault() override { removeKey("default"); }
    bool containsPreadorn() override { return entry("preadorn") != nullptr; }
    const char* getPreadorn() override;
    void setPreadorn(const char* text) override;
    void setPreadorn(KUV* value) override { replaceOnly("preadorn", value); }
    void removePreadorn() override { removeKey("preadorn"); }
    bool containsPostadorn() override { return entry("postadorn") != nullptr; }
    const char* getPostadorn() override;
    void setPostadorn(const char* text) override;
    void setPostadorn(KUV* value) override { replaceOnly("postadorn", value); }
    void removePostadorn() override { removeKey("postadorn"); }
    // Asks whether the flag is stored at all: a stored false still gives true here. isWrapped is
    // the question about its value.
    bool hasWrapped() override { return entry("wrapped") != nullptr; }
    bool isWrapped() override;
    void setWrapped(bool value) override;
    // Null leaves the flag as it was and does not remove it; removeWrapped does that. Other values
    // are reduced to a boolean first.
    void setWrapped(KUV* value) override { if (value) setWrapped(value->asBoolean()); }
    void removeWrapped() override { removeKey("wrapped"); }
    bool hasInterpolated() override { return entry("interpolated") != nullptr; }
    bool isInterpolated() override;
    void setInterpolated(bool value) override;
    void setInterpolated(KUV* value) override { if (value) setInterpolated(value->asBoolean()); }
    void removeInterpolated() override { removeKey("interpolated"); }
    bool hasStepsize() override { return entry("stepsize") != nullptr; }
    double getStepsize() override;
    void setStepsize(double value) override;
    void setStepsize(int value) override { setStepsize(double(value)); }
    // Null keeps the present step size. Numbers of either kind end in the double overload, so
    // there is one place that stores the step.
    void setStepsize(KUV* value) override { if (value) setStepsize(value->asDouble()); }
    void removeStepsize() override { removeKey("stepsize"); }
    int getVarType() override;
    void setVarType(int type) override;
    void addEnumerationList(KUV* value) override;
    void removeEnumerationList() override;
    void enumerationToRange() override;
    void rangeToEnumeration(KUV* extra) override;
    KUV_Struct* getStruct() override;

    // These three hand out the entry itself, or null when it is absent, so callers have to test
    // the result.
    virtual KUV* minValue() { return entry("min"); }
    virtual KUV* maxValue() { return entry("max"); }
    virtual KUV* defaultValue() { return entry("default"); }

private:
    // The value under a key; a key holding no value counts as absent.
    KUV* entry(const char* key);
    void removeKey(const char* key);
    void replaceOnly(const char* key, KUV* value);
    bool testEnumeration(KUV* value);
    bool testRange(KUV* value);
};

// Maps variable names to variable descriptors, kept as entries of the inner struct. An entry need
// not be such a descriptor, which is why describedBy can return null for a name that is present.
class MetaKuvDescriptor_Impl : public virtual MetaKuvDescriptor,
                               public virtual KUV_Impl,
                               public virtual KUV_StructDelegate {
public:
    MetaKuvDescriptor_Impl();
    explicit MetaKuvDescriptor_Impl(const JInt128& identity);

    int getType() override { return KUV_TYPE_METAKUV_DESCRIPTOR; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    KUV_OBSERVABLE_BY_IMPL
    using KUV_StructDelegate::addVar;
    // Declaring this overload would hide the other addVar overloads of the delegate; the using
    // line above keeps them callable.
    void addVar(const char* name, KUV* value) override;   // describes by a sample value
    // The inherited version would put the other struct's values straight into the inner struct,
    // past the addVar above.
    int addVars(KUV_Struct* other) override;

    void describeVar(const char* name, KUV* defaultValue, int type) override;
    void describeDoubleRange(const char* name, double min, double max, double defaultValue) override;
    void describeDoubleRange(const char* name, double min, double max) override;
    void describeIntRange(const char* name, int min, int max, int defaultValue) override;
    void describeIntRange(const char* name, int min, int max) override;
    void describeEnumeration(const char* name, KUV_Array* values, KUV* defaultValue) override;
    void describeEnumeration(const char* name, KUV_Array* values, int type) override;
    void describeStringEnumeration(const char* name, const char* const* texts, int count,
                                   const char* defaultText) override;
    void describeStringEnumeration(const char* name, const char* const* texts, int count) override;
    void describeDoubleEnumeration(const char* name, const double* values, int count, double defaultValue) override;
    void describeDoubleEnumeration(const char* name, const double* values, int count) override;
    void describeIntEnumeration(const char* name, const int* values, int count, int defaultValue) override;
    void describeIntEnumeration(const char* name, const int* values, int count) override;
    KUV_Struct* getStruct() override;

    // The variable descriptor of a name, borrowed; null when the name is not
    // described by one.
    MetaKuvVarDescriptor_Impl* describedBy(const char* name);

private:
    // A new variable descriptor with "type" and the given entries, added under name.
    void describe(const char* name, int type, KUV* def, KUV* min, KUV* max, KUV* list);
    // A name can be described once: any entry already there blocks it, whatever it holds, until it
    // is removed. Null is tested first so that containsVar never gets it.
    bool canDescribe(const char* name) { return name && !containsVar(name); }
};

// Puts the rules of a type descriptor in front of the delegate's struct. Reading, adding, setting,
// replacing and listing are overridden here, while removeVar, renameVar and removeAllVars are
// inherited and act on the inner struct alone.
class MetaKuv_Impl : public virtual MetaKuv, public virtual KUV_Impl, public virtual KUV_StructDelegate {
public:
    explicit MetaKuv_Impl(MetaKuvDescriptor* descriptor);
    explicit MetaKuv_Impl(const JInt128& identity);

    int getType() override { return KUV_TYPE_METAKUV; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    KUV_OBSERVABLE_BY_IMPL
    using KUV_Impl::isEqual;
    bool isEqual(KUV* a, KUV* b) override;

    // struct slots with the type description's rules
    KUV* getVarRef(const char* name) override;
    // The getters go through lookupVar because the delegate's versions would ask the inner struct
    // directly and miss the descriptor. getVar and getVarAsBoolean pass true for storeDefault and
    // the other typed getters pass false, so the flag has to be kept when one is changed.
    KUV* getVar(const char* name) override { return lookupVar(name, true); }
    bool getVarAsBoolean(const char* name) override { return valueAsBoolean(lookupVar(name, true)); }
    int getVarAsInt(const char* name) override { return valueAsInt(lookupVar(name, false)); }
    double getVarAsDouble(const char* name) override { return valueAsDouble(lookupVar(name, false)); }
    KUV_String* getVarAsString(const char* name) override { return valueAsString(lookupVar(name, false)); }
    // Read as a GUID first and then converted, so there is no separate reading of 128-bit values.
    JInt128 getVarAsInt128(const char* name) override { return guidToInt128(valueAsGuid(lookupVar(name, false))); }
    using KUV_StructDelegate::addVar;
    using KUV_StructDelegate::setVar;
    void addVar(const char* name, KUV* value) override;
    int addVars(KUV_Struct* other) override;
    void replaceVar(const char* name, KUV* value) override;
    void setVar(const char* name, KUV* value) override;
    // This, keys and countVars belong together: the inherited versions would report only what the
    // inner struct holds, and overriding just some would let them contradict each other.
    bool containsVar(const char* name) override;
    StringEnumeration* keys() override;
    int countVars() override;

    void resetVar(const char* name) override;
    void setDescriptor(MetaKuvDescriptor* descriptor) override;
    void replaceDescriptor(MetaKuvDescriptor* descriptor) override;
    MetaKuvDescriptor* getDescriptor() override;
    void removeDescriptor() override;
    KUV_Struct* getStruct() override;

    // The common path of the getters above; being virtual, an override in a subclass changes all
    // of them at once.
    virtual KUV* lookupVar(const char* name, bool storeDefault);
    // The same assignment with this object as the target, so an override of assignValues takes
    // effect here too.
    virtual bool assignFrom(KUV* source) { return assignValues(this, source); }
    virtual bool assignValues(KUV* target, KUV* source);
    virtual MetaKuvDescriptor* storedDescriptor();

private:
    // Returns copies of the names, so the list stays usable while the struct is being changed.
    std::vector<std::string> shownNames();
    MetaKuvVarDescriptor_Impl* describedBy(const char* name);
    // Typed as the implementation class and not the interface, which gives access to its
    // describedBy.
    JPointer<MetaKuvDescriptor_Impl> bound;
};

MetaKuvDescriptor_Impl* kuvDescriptorImpl(KUV* v);
