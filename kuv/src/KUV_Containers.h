// The containers: arrays, structs, index lists, the two selectors, and the
// string enumeration that a struct's keys come in.
#pragma once
#include "JVector.h"
#include "KUV_Impl.h"
#include <map>
#include <string>

// Container classes answer the observable interface with the common observer
// operations of KUV_Impl.
#define KUV_OBSERVABLE_BY_IMPL                                                  \
    using KUV_Impl::addObserver;                                                \
    using KUV_Impl::deleteObserver;                                             \
    void addObserver(KUV_Observer* o) override { KUV_Impl::addObserver(o); }    \
    void deleteObserver(KUV_Observer* o) override { KUV_Impl::deleteObserver(o); } \
    void deleteObservers() override { KUV_Impl::deleteObservers(); }            \
    int countObservers() override { return KUV_Impl::countObservers(); }

// An ordered list of values kept in one JVector. The typed getters all fetch with getVar and
// convert with the valueAs functions, so an element of another type is converted rather than
// refused. The setters for the wider number types narrow their argument and call the int or double
// overload, which leaves fewer places where a new element is built.
class KUV_Array_Impl : public virtual KUV_Array, public virtual KUV_Impl {
public:
    KUV_Array_Impl();
    // KUV_Impl is a virtual base, so the most derived class initialises it. A class derived from
    // this one must name KUV_Impl(identity) in its own initialiser list, or the default
    // constructor of KUV_Impl runs and the identity is lost.
    explicit KUV_Array_Impl(const JInt128& identity);

    // The tag has to agree with the public interface: equality and assignment switch on it and
    // then dynamic_cast to KUV_Array, and a failed cast makes them return false.
    int getType() override { return KUV_TYPE_ARRAY; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    // Overriding one addObserver hides its other overloads, so the macro's using lines bring back
    // those taking a KUV_Observer_Impl. The overrides then lead calls on the public interface to
    // the one observer list in KUV_Impl.
    KUV_OBSERVABLE_BY_IMPL

    KUV* getVarRef(int index) override;
    KUV* getVar(int index) override;
    // When getVar yields null, the valueAs functions answer false, 0, 0.0 or a null string, so
    // these getters need no null test of their own.
    bool getVarAsBoolean(int index) override { return valueAsBoolean(getVar(index)); }
    int getVarAsInt(int index) override { return valueAsInt(getVar(index)); }
    double getVarAsDouble(int index) override { return valueAsDouble(getVar(index)); }
    // The result carries a count for the caller. It is the very object getVar returned if that is
    // a string, otherwise a new string with the formatted value.
    KUV_String* getVarAsString(int index) override { return valueAsString(getVar(index)); }
    // Goes through the GUID form: a GUID element gives its 16 bytes as one number, while an int,
    // boolean, double or string is first reduced to an int.
    JInt128 getVarAsInt128(int index) override { return guidToInt128(valueAsGuid(getVar(index))); }
    void insertVar(int index, KUV* value) override;
    void replaceVar(int index, KUV* value) override;
    void setVar(int index, const char* value) override;
    void setVar(int index, GUID value) override;
    void setVar(int index, long double value) override { setVar(index, double(value)); }
    void setVar(int index, double value) override;
    // Where long has 64 bits the upper half is dropped: 4294967301 is stored as 5. The unsigned
    // overload below likewise turns 4294967295 into -1.
    void setVar(int index, long value) override { setVar(index, int(value)); }
    void setVar(int index, unsigned value) override { setVar(index, int(value)); }
    void setVar(int index, int value) override;
    void setVar(int index, bool value) override;
    void setVar(int index, KUV* value) override;
    void swapVars(int i, int j) override;
    int appendVar(const char* value) override;
    int appendVar(GUID value) override;
    int appendVar(long double value) override { return appendVar(double(value)); }
    int appendVar(double value) override;
    int appendVar(long value) override { return appendVar(int(value)); }
    int appendVar(unsigned value) override { return appendVar(int(value)); }
    int appendVar(int value) override;
    int appendVar(bool value) override;
    int appendVar(KUV* value) override;
    int appendVars(KUV_Array* other) override;
    void removeVar(int index) override;
    bool containsVar(KUV* value) override;
    int indexOfVar(KUV* value) override;
    int countVars() override { return elements->size(); }
    void removeAllVars() override;

    // Calls f(element) for every element in order, as the base library's
    // objects (no copies, no counts).
    template <class F>
    void forEachElement(F f) const {
        // The raw array pointer and the size are read once, before the loop. The callback must
        // therefore not add or remove elements, or the loop could run over storage that has moved
        // or past the new end.
        JObject* const* e = elements->elementsInPlace();
        for (int i = 0, n = elements->size(); i < n; ++i) f(e[i]);
    }

private:
    void setFrom(int index, KUV* temporary);   // hands a new value to setVar and releases it
    int appendFrom(KUV* temporary);
    JPointer<JVector> elements;
};

// A table of named values, sorted by name rather than by order of insertion. The map holds bare
// pointers, so erasing an entry or destroying the map releases nothing by itself; code that drops
// or overwrites an entry has to give back the table's count explicitly. That is why this class
// declares a destructor while the array, whose member is a JPointer, does not.
class KUV_Struct_Impl : public virtual KUV_Struct, public virtual KUV_Impl {
public:
    KUV_Struct_Impl();
    explicit KUV_Struct_Impl(const JInt128& identity);
    ~KUV_Struct_Impl() override;

    int getType() override { return KUV_TYPE_STRUCT; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    KUV_OBSERVABLE_BY_IMPL

    KUV* getVarRef(const char* name) override;
    KUV* getVar(const char* name) override;
    bool getVarAsBoolean(const char* name) override { return valueAsBoolean(getVar(name)); }
    int getVarAsInt(const char* name) override { return valueAsInt(getVar(name)); }
    double getVarAsDouble(const char* name) override { return valueAsDouble(getVar(name)); }
    KUV_String* getVarAsString(const char* name) override { return valueAsString(getVar(name)); }
    JInt128 getVarAsInt128(const char* name) override { return guidToInt128(valueAsGuid(getVar(name))); }
    void addVar(const char* name, const char* value) override;
    void addVar(const char* name, GUID value) override;
    // Wider number types are narrowed here as in the array, so an entry's type is int or double,
    // not the argument's own type.
    void addVar(const char* name, long double value) override { addVar(name, double(value)); }
    void addVar(const char* name, double value) override;
    void addVar(const char* name, long value) override { addVar(name, int(value)); }
    void addVar(const char* name, unsigned value) override { addVar(name, int(value)); }
    void addVar(const char* name, int value) override;
    void addVar(const char* name, bool value) override;
    void addVar(const char* name, KUV* value) override;
    int addVars(KUV_Struct* other) override;
    void removeVar(const char* name) override;
    void replaceVar(const char* name, KUV* value) override;
    void setVar(const char* name, const char* value) override;
    void setVar(const char* name, GUID value) override;
    void setVar(const char* name, long double value) override { setVar(name, double(value)); }
    void setVar(const char* name, double value) override;
    void setVar(const char* name, long value) override { setVar(name, int(value)); }
    void setVar(const char* name, unsigned value) override { setVar(name, int(value)); }
    void setVar(const char* name, int value) override;
    void setVar(const char* name, bool value) override;
    void setVar(const char* name, KUV* value) override;
    bool containsVar(const char* name) override;
    StringEnumeration* keys() override;
    void removeAllVars() override;
    int countVars() override { return int(vars.size()); }
    // A map key cannot be altered in place, so a renamed variable has to be entered again under
    // the new name and may move in table order.
    void renameVar(const char* oldName, const char* newName) override;

    // addVar (name, value) taking over the caller's count on value, which goes
    // with the variable (or at once, when the name is refused or empty). A
    // name after every name held, as a stream gives them, needs no search.
    void adoptVar(std::string&& name, KUV_Impl* value);

    // Calls f(name, value) for every variable in table order (no copies made).
    template <class F>
    void forEachVar(F f) const {
        // The callback works on the live table and receives borrowed values. It must not remove
        // the variable it was called for, since that would invalidate the iterator the loop
        // advances next.
        for (const auto& v : vars) f(v.first, v.second);
    }

private:
    void addFrom(const char* name, KUV* temporary);
    void setFrom(const char* name, KUV* temporary);
    void clearTable();
    // Names in unsigned byte order, a name before its extensions.
    std::map<std::string, KUV*> vars;
};

// A copy of a value; plain structs and arrays (however deep) are copied without recursion.
KUV* kuvCloneNested(KUV* source);

// Associates keys with items through two arrays, where the key and the item of a pair belong at
// the same position. An operation that inserts, removes or moves an entry in one array must do the
// same in the other, otherwise later keys would lead to the wrong items. Both arrays are counted
// members, so an items array passed to overItems may also be held elsewhere.
class KUV_IndexList_Impl : public virtual KUV_IndexList, public virtual KUV_Impl {
public:
    KUV_IndexList_Impl();
    explicit KUV_IndexList_Impl(const JInt128& identity);
    // Takes the caller's items array itself (one count of its own).
    static KUV_IndexList_Impl* overItems(KUV_Array* items);

    int getType() override { return KUV_TYPE_INDEXLIST; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    KUV_OBSERVABLE_BY_IMPL

    void add(KUV* key, KUV* item) override;
    void addItem(KUV* item) override;
    void addAll(KUV_Array* keys, KUV_Array* items) override;
    void addAll(KUV_Struct* source) override;
    void addItems(KUV_Array* items) override;
    void removeKey(KUV* key) override;
    void removeItem(KUV* item) override;
    void removeKeyValue(const char* key) override;
    void removeKeyValue(GUID key) override;
    // The long double, long and unsigned forms of the key functions narrow first, so a key is
    // looked for as a double or an int, never as a wider type.
    void removeKeyValue(long double key) override { removeKeyValue(double(key)); }
    void removeKeyValue(double key) override;
    void removeKeyValue(long key) override { removeKeyValue(int(key)); }
    void removeKeyValue(unsigned key) override { removeKeyValue(int(key)); }
    void removeKeyValue(int key) override;
    void removeKeyValue(bool key) override;
    void removeKeyValue(KUV* key) override;
    void removeAll() override;
    void setKey(KUV* item, KUV* newKey) override;
    void replaceKey(KUV* key, KUV* newKey) override;
    void renameKey(const char* oldValue, KUV* newValue) override;
    void renameKey(GUID oldValue, KUV* newValue) override;
    void renameKey(long double oldValue, KUV* newValue) override { renameKey(double(oldValue), newValue); }
    void renameKey(double oldValue, KUV* newValue) override;
    void renameKey(long oldValue, KUV* newValue) override { renameKey(int(oldValue), newValue); }
    void renameKey(unsigned oldValue, KUV* newValue) override { renameKey(int(oldValue), newValue); }
    void renameKey(int oldValue, KUV* newValue) override;
    void renameKey(bool oldValue, KUV* newValue) override;
    void renameKey(KUV* oldValue, KUV* newValue) override;
    void setItem(KUV* key, KUV* newItem) override;
    bool containsKey(KUV* key) override;
    bool containsItem(KUV* item) override;
    bool containsKeyValue(const char* key) override;
    bool containsKeyValue(GUID key) override;
    bool containsKeyValue(long double key) override { return containsKeyValue(double(key)); }
    bool containsKeyValue(double key) override;
    bool containsKeyValue(long key) override { return containsKeyValue(int(key)); }
    bool containsKeyValue(unsigned key) override { return containsKeyValue(int(key)); }
    bool containsKeyValue(int key) override;
    bool containsKeyValue(bool key) override;
    // Presence is derived from the full count, so both answers rest on the same comparison and
    // cannot disagree.
    bool containsKeyValue(KUV* key) override { return countKeyValue(key) > 0; }
    int countKeyValue(const char* key) override;
    int countKeyValue(GUID key) override;
    int countKeyValue(long double key) override { return countKeyValue(double(key)); }
    int countKeyValue(double key) override;
    int countKeyValue(long key) override { return countKeyValue(int(key)); }
    int countKeyValue(unsigned key) override { return countKeyValue(int(key)); }
    int countKeyValue(int key) override;
    int countKeyValue(bool key) override;
    int countKeyValue(KUV* key) override;
    KUV* getItemRef(KUV* key) override;
    KUV* getItem(KUV* key) override;
    // A null key is answered here with false, 0, 0.0, a null string or a default JInt128, and
    // getItem is not called for it. A null item returned for a real key gives the matching result
    // through the valueAs functions.
    bool getItemAsBoolean(KUV* key) override { return key ? valueAsBoolean(getItem(key)) : false; }
    int getItemAsInt(KUV* key) override { return key ? valueAsInt(getItem(key)) : 0; }
    double getItemAsDouble(KUV* key) override { return key ? valueAsDouble(getItem(key)) : 0.0; }
    KUV_String* getItemAsString(KUV* key) override { return key ? valueAsString(getItem(key)) : nullptr; }
    JInt128 getItemAsInt128(KUV* key) override { return key ? guidToInt128(valueAsGuid(getItem(key))) : JInt128(); }
    KUV* getKeyRef(KUV* item) override;
    KUV* getKey(KUV* item) override;
    // The mirror image of the item getters: a null item is answered before getKey is reached.
    bool getKeyAsBoolean(KUV* item) override { return item ? valueAsBoolean(getKey(item)) : false; }
    int getKeyAsInt(KUV* item) override { return item ? valueAsInt(getKey(item)) : 0; }
    double getKeyAsDouble(KUV* item) override { return item ? valueAsDouble(getKey(item)) : 0.0; }
    KUV_String* getKeyAsString(KUV* item) override { return item ? valueAsString(getKey(item)) : nullptr; }
    JInt128 getKeyAsInt128(KUV* item) override { return item ? guidToInt128(valueAsGuid(getKey(item))) : JInt128(); }
    KUV_Array* getKeys() override;
    KUV_Array* getItems() override;
    // Reads the key array alone, so it equals the number of pairs only while both arrays are kept
    // the same length.
    int count() override { return keyArray->countVars(); }

    // Appends the pair without any presence check.
    void appendPair(KUV* key, KUV* item);

private:
    KUV* textKeyFor(KUV* item);   // a new string key holding the item's text form
    int positionOfKey(KUV* key, const char* absentMessage);
    int positionOfItem(KUV* item, const char* absentMessage);
    void removeKeyValueOf(KUV* temporary);
    void renameKeyOf(KUV* temporary, KUV* newValue);
    int countKeyValueOf(KUV* temporary);
    JPointer<KUV_Array_Impl> keyArray;
    JPointer<KUV_Array_Impl> itemArray;
};

// Remembers at most one selected object next to the index list it selects from. Both members are
// counted pointers, so the list and the selection stay alive as long as the selector refers to
// them, even if the list itself drops that key.
class KUV_Selector_Impl : public virtual KUV_Selector, public virtual KUV_Impl {
public:
    explicit KUV_Selector_Impl(KUV_IndexList* list);
    KUV_Selector_Impl(const JInt128& identity);   // over a list of its own

    int getType() override { return KUV_TYPE_SELECTOR; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    KUV_OBSERVABLE_BY_IMPL

    bool select(KUV* key) override;
    bool selectValue(KUV* value) override;
    bool clearSelection() override;
    bool selectNone() override { return clearSelection(); }
    KUV* getSelected() override;
    // Gives out the held pointer without adding a count here; null means that nothing is selected.
    KUV* getSelectedRef() override { return selection.isNull() ? nullptr : static_cast<KUV*>(selection.get()); }
    KUV* getSelectedValue() override;
    KUV* getSelectedValueRef() override;
    bool isSelected(KUV* key) override;
    bool isSelectedValue(KUV* value) override;
    KUV_IndexList* getList() override;
    void setList(KUV_IndexList* list) override;

private:
    // Held as the implementation class although setList accepts the public interface, so a list
    // implemented elsewhere cannot be stored here directly.
    JPointer<KUV_IndexList_Impl> list;
    JPointer<KUV_Impl> selection;
};

// Like the single selector, but the selection is an array and can hold several entries at once.
// The array is a counted object of its own, separate from the list, so changing the one does not
// by itself change the other.
class KUV_MultiSelector_Impl : public virtual KUV_MultiSelector, public virtual KUV_Impl {
public:
    explicit KUV_MultiSelector_Impl(KUV_IndexList* list);
    KUV_MultiSelector_Impl(const JInt128& identity);

    int getType() override { return KUV_TYPE_MULTISELECTOR; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    KUV_OBSERVABLE_BY_IMPL

    bool select(KUV* key) override;
    bool selectValue(KUV* value) override;
    bool deselect(KUV* key) override;
    bool deselectValue(KUV* value) override;
    // Empties the existing array instead of replacing it, so whoever else holds the same array
    // sees the selection disappear too.
    void clearSelection() override { selection->removeAllVars(); }
    void selectNone() override { clearSelection(); }
    KUV_Array* getSelection() override;
    KUV_Array* getSelectedValues() override;
    bool isSelected(KUV* key) override;
    bool isSelectedValue(KUV* value) override;
    KUV_IndexList* getList() override;
    void setList(KUV_IndexList* list) override;

private:
    // Builds a selector on an existing selection array rather than a fresh one. Selectors made
    // this way on one array see each other's changes, which is why only members of the class can
    // reach it.
    KUV_MultiSelector_Impl(KUV_IndexList_Impl* list, KUV_Array_Impl* sharedSelection);
    JPointer<KUV_IndexList_Impl> list;
    JPointer<KUV_Array_Impl> selection;
};

// The walking state and the text form of nextElement (kept apart from
// JEnumeration, whose nextElement hands out the string object).
class StringEnumeration_Texts : public virtual StringEnumeration {
public:
    bool hasMoreElements() override;
    const char* nextElement() override;
    int size() override;
    // Only the position goes back; the strings stay, so the same enumeration can be walked again
    // from its first string.
    void reset() override { position = 0; }
    bool contains(const char* text) override;
    void addAll(StringEnumeration* other) override;
    void add(const char* text) override;
    int getVersion() override { return 1; }
    void remove(const char* text) override;

protected:
    JString* next();   // borrowed; throws at the end
    JPointer<JVector> strings;
    // Zero-based index of the string that comes next. It belongs to the object, not to the caller,
    // so two users of one enumeration advance each other.
    int32_t position = 0;
};

// The base library's enumeration face: hands out the string objects themselves.
class StringEnumeration_Objects : public virtual JEnumeration {
public:
    JObject* nextElement() override;   // a count for the caller

protected:
    virtual JString* nextString() = 0;   // borrowed; throws at the end
};

// Joins the two faces in one object. Both declare a nextElement, one returning a text and the
// other a string object, and C++ allows no class to override both under differing return types;
// hence each is implemented in a base of its own. The object face reaches the strings through
// nextString, which forwards to next, so both faces share one list and one position.
class StringEnumeration_Impl : public virtual StringEnumeration_Objects, public virtual StringEnumeration_Texts {
public:
    explicit StringEnumeration_Impl(JVector* strings);   // takes a count of its own; null allowed

    // Asked through either interface, the answer comes from the same walking state.
    bool hasMoreElements() override { return StringEnumeration_Texts::hasMoreElements(); }
    // The public interface's counting is led to JObject's counter, so counts taken through one
    // face can be given back through the other.
    void addRef() override { JObject::addRef(); }
    void release() override { JObject::release(); }
    void getHashCode(JInt128* out) override {
        if (out) *out = hashCode;
    }
    using JObject::getHashCode;

protected:
    // The link between the faces: taking a string here also moves the position that the text face
    // reads from.
    JString* nextString() override { return next(); }
};

// Refuses to set a block or a container into a string (KUVNoSuchTypeException).
void kuvCheckTextForm(KUV* target, KUV* value);

// Implementations behind public pointers (null for foreign objects).
KUV_Array_Impl* kuvArrayImpl(KUV* v);
KUV_IndexList_Impl* kuvIndexListImpl(KUV* v);
