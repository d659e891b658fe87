// The client's own declarations of the library's interfaces, written from the
// slot tables; nothing here comes from the library's headers.
#pragma once
#include <windows.h>
#include <cstdint>
#include <cstdio>

namespace client {
// Sixteen bytes, four 32-bit words without padding. The library passes this type by value as well
// as through pointers, so its size is part of the calling convention: a fifth word would change
// what asHashCode() writes to its caller and what containsKuv() reads from its argument. No
// comparison operator is declared; compare the four words or the raw 16 bytes.
struct JInt128 { uint32_t w[4]; };
}  // namespace client
using client::JInt128;

class KUV;
// Calls run the other way here: the client derives from this class and the library calls in
// through the table, so update must stay its first virtual function. There is no addRef or
// release, which leaves the observer's lifetime with the client; take it off with deleteObserver()
// before it is destroyed.
class KUV_Observer {
public:
    virtual void update(KUV* value) = 0;
};
// Position in the table, not the name, decides which function a call reaches, so adding, removing
// or moving a virtual function redirects calls without a compile error. Microsoft's compiler also
// groups overloads of one name and lays them out in reverse order of declaration. Counting from 0,
// that puts isSameObject(a, b) in slot 2 and isSameObject(other) in slot 3. There is no virtual
// destructor either; adding one would take a slot.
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
// Lifetime goes through these counts. Since no virtual destructor is declared, delete on such a
// pointer is undefined behaviour; give a count back with release() instead.
class KUVInterface_RefCount_V1 {
public:
    virtual void addRef() = 0;
    virtual void release() = 0;
    // The caller supplies the storage for the result, whereas asHashCode() returns the same type
    // by value. The two forms have different call sequences and can't be exchanged.
    virtual JInt128* getHashCode(JInt128* out) = 0;
    virtual KUV* clone() = 0;
    virtual int getRefCount() = 0;
};
// No name is overloaded here, so slots follow the declarations from 0: asInt is 1, the nine int
// variants fill 2 to 10, asDouble is 11 and asString is 14. The variants have to stay even if no
// client calls them; without one of them, a call to asString() would land in the slot of
// asDoubleVariant2().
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
    // It takes no pointer, so the text concerned is the one tied to this object by asString().
    // Copy the text first if it is needed after this call.
    virtual void freeString() = 0;
};
// KUV itself doesn't derive from this interface, and neither do the scalar classes such as
// KUV_Int. Starting from a plain KUV*, use dynamic_cast to KUV_Observable and test for null before
// adding an observer.
class KUVInterface_Observable_V1 {
public:
    virtual void addObserver(KUV_Observer* observer) = 0;
    virtual void deleteObserver(KUV_Observer* observer) = 0;
    virtual void deleteObservers() = 0;
    virtual int countObservers() = 0;
};
// These layers declare no functions but still shape the object, because each virtual base is found
// through an offset stored in the object's tables. Dropping a layer or reordering a base list
// changes those offsets, and conversions would then yield wrong addresses.
class KUV_Observable : public virtual KUVInterface_Observable_V1 {};
class KUV_Casting : public virtual KUVInterface_Casting_V1 {};
class KUV_RefCount : public virtual KUVInterface_RefCount_V1 {};
// Each base is virtual, so an object has one shared copy of it however many paths lead there.
// Converting upward may change the address, and converting back down from KUV* needs dynamic_cast:
// static_cast from a virtual base doesn't compile, and reinterpret_cast would keep the wrong
// address.
class KUV : public virtual KUV_Casting, public virtual KUV_RefCount, public virtual KUVInterface_V1 {
public:
    // No overload takes a KUV*. Such an argument still compiles, because a pointer converts to
    // bool: assign(p) with a non-null p selects assign(const bool&) and passes true. To copy from
    // another value object, use assignValue().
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
// GUID and JInt128 are both 16 bytes but unrelated types, and C++ offers no implicit conversion
// between them; getAsInt128() supplies the second form. Both are returned by value through storage
// that the caller's code provides, so the declared return type must match the library's.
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
    // The capacity of the destination isn't passed, so the caller must provide room for length
    // bytes. The offset comes before the pointer here, while the streams' readBytes() takes the
    // buffer first and then the offset.
    virtual void read(int offset, void* destination, int length) = 0;
    virtual void write(int offset, const void* source, int length) = 0;
    virtual void setSize(int size) = 0;
    virtual int getSize() = 0;
    // A raw pointer without a length; pair it with getSize(). Nothing here promises that it
    // survives setSize() or setData(), so fetch it again after either call.
    virtual void* getData() = 0;
    virtual void setData(int size, const void* data) = 0;
};
class KUV_Int : public virtual KUV, public virtual KUVInterface_Int_V1 {};
class KUV_Double : public virtual KUV, public virtual KUVInterface_Double_V1 {};
class KUV_Boolean : public virtual KUV, public virtual KUVInterface_Boolean_V1 {};
class KUV_guid : public virtual KUV, public virtual KUVInterface_guid_V1 {};
class KUV_String : public virtual KUV, public virtual KUVInterface_String_V1 {};
class KUV_MemBlock : public virtual KUV, public virtual KUVInterface_MemBlock_V1 {};

// Exceptions carry their own count functions and don't derive from KUV. The slots differ too:
// release is 3 here but 1 in KUVInterface_RefCount_V1, so a pointer to one must not be treated as
// a pointer to the other.
class KUVInterface_Exception_V1 {
public:
    virtual const char* getMessage() = 0;
    virtual const char* getMessageText() = 0;
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual int getRefCount() = 0;
};
// Exceptions arrive as pointers, so handlers catch KUVException* and a derived kind matches
// through its public base. The base is virtual, so finding the exact kind takes dynamic_cast, as
// kuvThrown() does. Matching relies on the type's identity, so these classes keep their global
// names. Whoever catches one has to give it back.
class KUVException : public virtual KUVInterface_Exception_V1 {};
class KUVArrayIndexOutOfBoundsException : public virtual KUVException {};
class KUVMemBlockException : public virtual KUVException {};


// The interfaces below name these classes before they are defined. A pointer to an incomplete
// class may be declared, but KUV_Array* converts to KUV* only once the class definition further
// down has been seen.
class KUV_Array;
class KUV_Struct;
class KUV_IndexList;
class StringEnumeration;

class KUVInterface_Array_V1 {
public:
    virtual KUV* getVarRef(int index) = 0;   // a count for the caller
    // Carries no count. A caller that keeps the pointer past a change to the array needs its own
    // addRef(), whereas the result of getVarRef() must be matched by a release().
    virtual KUV* getVar(int index) = 0;      // borrowed
    virtual bool getVarAsBoolean(int index) = 0;
    virtual int getVarAsInt(int index) = 0;
    virtual double getVarAsDouble(int index) = 0;
    virtual KUV_String* getVarAsString(int index) = 0;
    virtual JInt128 getVarAsInt128(int index) = 0;
    virtual void insertVar(int index, KUV* value) = 0;
    virtual void replaceVar(int index, KUV* value) = 0;
    // Overload choice depends on the exact argument type. A string literal takes const char*, a
    // float is promoted to double and a short to int. A DWORD is unsigned long, which matches no
    // overload better than the others, so the call is ambiguous until it is cast. nullptr is
    // ambiguous as well, between const char* and KUV*.
    virtual void setVar(int index, const char* value) = 0;
    virtual void setVar(int index, GUID value) = 0;
    // With Microsoft's compiler long double has the same format as double but is still a distinct
    // type, so both overloads exist and each holds a slot. Merging them would shift the functions
    // around them.
    virtual void setVar(int index, long double value) = 0;
    virtual void setVar(int index, double value) = 0;
    virtual void setVar(int index, long value) = 0;
    virtual void setVar(int index, unsigned value) = 0;
    virtual void setVar(int index, int value) = 0;
    virtual void setVar(int index, bool value) = 0;
    virtual void setVar(int index, KUV* value) = 0;
    virtual void swapVars(int i, int j) = 0;
    virtual int appendVar(const char* value) = 0;
    virtual int appendVar(GUID value) = 0;
    virtual int appendVar(long double value) = 0;
    virtual int appendVar(double value) = 0;
    virtual int appendVar(long value) = 0;
    virtual int appendVar(unsigned value) = 0;
    virtual int appendVar(int value) = 0;
    virtual int appendVar(bool value) = 0;
    virtual int appendVar(KUV* value) = 0;
    virtual int appendVars(KUV_Array* other) = 0;
    virtual void removeVar(int index) = 0;
    virtual bool containsVar(KUV* value) = 0;
    virtual int indexOfVar(KUV* value) = 0;
    virtual int countVars() = 0;
    virtual void removeAllVars() = 0;
};

// The same access pattern as the array, keyed by name instead of index. The two interfaces share
// no base, so code written for one can't take a pointer to the other, and the slots don't line up.
class KUVInterface_Struct_V1 {
public:
    virtual KUV* getVarRef(const char* name) = 0;   // a count for the caller
    virtual KUV* getVar(const char* name) = 0;      // borrowed
    virtual bool getVarAsBoolean(const char* name) = 0;
    virtual int getVarAsInt(const char* name) = 0;
    virtual double getVarAsDouble(const char* name) = 0;
    virtual KUV_String* getVarAsString(const char* name) = 0;
    virtual JInt128 getVarAsInt128(const char* name) = 0;
    virtual void addVar(const char* name, const char* value) = 0;
    virtual void addVar(const char* name, GUID value) = 0;
    virtual void addVar(const char* name, long double value) = 0;
    virtual void addVar(const char* name, double value) = 0;
    virtual void addVar(const char* name, long value) = 0;
    virtual void addVar(const char* name, unsigned value) = 0;
    virtual void addVar(const char* name, int value) = 0;
    virtual void addVar(const char* name, bool value) = 0;
    virtual void addVar(const char* name, KUV* value) = 0;
    virtual int addVars(KUV_Struct* other) = 0;
    virtual void removeVar(const char* name) = 0;
    virtual void replaceVar(const char* name, KUV* value) = 0;
    virtual void setVar(const char* name, const char* value) = 0;
    virtual void setVar(const char* name, GUID value) = 0;
    virtual void setVar(const char* name, long double value) = 0;
    virtual void setVar(const char* name, double value) = 0;
    virtual void setVar(const char* name, long value) = 0;
    virtual void setVar(const char* name, unsigned value) = 0;
    virtual void setVar(const char* name, int value) = 0;
    virtual void setVar(const char* name, bool value) = 0;
    virtual void setVar(const char* name, KUV* value) = 0;
    virtual bool containsVar(const char* name) = 0;
    virtual StringEnumeration* keys() = 0;   // a count for the caller
    virtual void removeAllVars() = 0;
    virtual int countVars() = 0;
    virtual void renameVar(const char* oldName, const char* newName) = 0;
};

class KUVInterface_IndexList_V1 {
public:
    // Key first, then item. Both are KUV*, so the compiler can't notice swapped arguments.
    virtual void add(KUV* key, KUV* item) = 0;
    virtual void addItem(KUV* item) = 0;
    virtual void addAll(KUV_Array* keys, KUV_Array* items) = 0;
    virtual void addAll(KUV_Struct* source) = 0;
    virtual void addItems(KUV_Array* items) = 0;
    virtual void removeKey(KUV* key) = 0;
    virtual void removeItem(KUV* item) = 0;
    virtual void removeKeyValue(const char* key) = 0;
    virtual void removeKeyValue(GUID key) = 0;
    virtual void removeKeyValue(long double key) = 0;
    virtual void removeKeyValue(double key) = 0;
    virtual void removeKeyValue(long key) = 0;
    virtual void removeKeyValue(unsigned key) = 0;
    virtual void removeKeyValue(int key) = 0;
    virtual void removeKeyValue(bool key) = 0;
    virtual void removeKeyValue(KUV* key) = 0;
    virtual void removeAll() = 0;
    // The item leads and the new key follows, the reverse of add(); setItem() leads with the key.
    // With the same pointer type throughout, only the argument order tells these calls apart.
    virtual void setKey(KUV* item, KUV* newKey) = 0;
    virtual void replaceKey(KUV* key, KUV* newKey) = 0;
    // The old key can be given as a plain scalar, but the new one must be a value object. The
    // first argument alone picks the overload: a literal 0 is an exact match for int and so isn't
    // taken as a null KUV*.
    virtual void renameKey(const char* oldValue, KUV* newValue) = 0;
    virtual void renameKey(GUID oldValue, KUV* newValue) = 0;
    virtual void renameKey(long double oldValue, KUV* newValue) = 0;
    virtual void renameKey(double oldValue, KUV* newValue) = 0;
    virtual void renameKey(long oldValue, KUV* newValue) = 0;
    virtual void renameKey(unsigned oldValue, KUV* newValue) = 0;
    virtual void renameKey(int oldValue, KUV* newValue) = 0;
    virtual void renameKey(bool oldValue, KUV* newValue) = 0;
    virtual void renameKey(KUV* oldValue, KUV* newValue) = 0;
    virtual void setItem(KUV* key, KUV* newItem) = 0;
    virtual bool containsKey(KUV* key) = 0;
    virtual bool containsItem(KUV* item) = 0;
    virtual bool containsKeyValue(const char* key) = 0;
    virtual bool containsKeyValue(GUID key) = 0;
    virtual bool containsKeyValue(long double key) = 0;
    virtual bool containsKeyValue(double key) = 0;
    virtual bool containsKeyValue(long key) = 0;
    virtual bool containsKeyValue(unsigned key) = 0;
    virtual bool containsKeyValue(int key) = 0;
    virtual bool containsKeyValue(bool key) = 0;
    virtual bool containsKeyValue(KUV* key) = 0;
    virtual int countKeyValue(const char* key) = 0;
    virtual int countKeyValue(GUID key) = 0;
    virtual int countKeyValue(long double key) = 0;
    virtual int countKeyValue(double key) = 0;
    virtual int countKeyValue(long key) = 0;
    virtual int countKeyValue(unsigned key) = 0;
    virtual int countKeyValue(int key) = 0;
    virtual int countKeyValue(bool key) = 0;
    virtual int countKeyValue(KUV* key) = 0;
    virtual KUV* getItemRef(KUV* key) = 0;   // a count for the caller
    virtual KUV* getItem(KUV* key) = 0;      // borrowed
    virtual bool getItemAsBoolean(KUV* key) = 0;
    virtual int getItemAsInt(KUV* key) = 0;
    virtual double getItemAsDouble(KUV* key) = 0;
    virtual KUV_String* getItemAsString(KUV* key) = 0;
    virtual JInt128 getItemAsInt128(KUV* key) = 0;
    virtual KUV* getKeyRef(KUV* item) = 0;   // a count for the caller
    virtual KUV* getKey(KUV* item) = 0;      // borrowed
    virtual bool getKeyAsBoolean(KUV* item) = 0;
    virtual int getKeyAsInt(KUV* item) = 0;
    virtual double getKeyAsDouble(KUV* item) = 0;
    virtual KUV_String* getKeyAsString(KUV* item) = 0;
    virtual JInt128 getKeyAsInt128(KUV* item) = 0;
    virtual KUV_Array* getKeys() = 0;    // the list's own array, a count for the caller
    virtual KUV_Array* getItems() = 0;
    virtual int count() = 0;
};

// Keys and values are both passed as KUV*, so select() and selectValue() accept the same argument
// without complaint; the function name carries the difference.
class KUVInterface_Selector_V1 {
public:
    virtual bool select(KUV* key) = 0;
    virtual bool selectValue(KUV* value) = 0;
    virtual bool clearSelection() = 0;
    virtual bool selectNone() = 0;
    virtual KUV* getSelected() = 0;
    virtual KUV* getSelectedRef() = 0;
    virtual KUV* getSelectedValue() = 0;
    virtual KUV* getSelectedValueRef() = 0;
    virtual bool isSelected(KUV* key) = 0;
    virtual bool isSelectedValue(KUV* value) = 0;
    virtual KUV_IndexList* getList() = 0;
    virtual void setList(KUV_IndexList* list) = 0;
};

// Not an extension of the single selector: there is no common selector base, clearSelection() and
// selectNone() return void instead of bool, and the selection comes back as arrays. Code for one
// kind can't be pointed at the other by a cast.
class KUVInterface_MultiSelector_V1 {
public:
    virtual bool select(KUV* key) = 0;
    virtual bool selectValue(KUV* value) = 0;
    virtual bool deselect(KUV* key) = 0;
    virtual bool deselectValue(KUV* value) = 0;
    virtual void clearSelection() = 0;
    virtual void selectNone() = 0;
    virtual KUV_Array* getSelection() = 0;
    virtual KUV_Array* getSelectedValues() = 0;
    virtual bool isSelected(KUV* key) = 0;
    virtual bool isSelectedValue(KUV* value) = 0;
    virtual KUV_IndexList* getList() = 0;
    virtual void setList(KUV_IndexList* list) = 0;
};

class KUV_Array : public virtual KUV, public virtual KUV_Observable, public virtual KUVInterface_Array_V1 {};
class KUV_Struct : public virtual KUV, public virtual KUV_Observable, public virtual KUVInterface_Struct_V1 {};
class KUV_IndexList : public virtual KUV, public virtual KUV_Observable, public virtual KUVInterface_IndexList_V1 {};
class KUV_Selector : public virtual KUV, public virtual KUV_Observable, public virtual KUVInterface_Selector_V1 {};
class KUV_MultiSelector : public virtual KUV, public virtual KUV_Observable,
                          public virtual KUVInterface_MultiSelector_V1 {};

// The names of a struct's variables, and a small set of texts.
class StringEnumerationInterface_V1 {
public:
    // nextElement() takes no position, so the place in the walk belongs to the object and two
    // walks over one enumeration disturb each other. Test hasMoreElements() before each
    // nextElement(), and call reset() before walking again.
    virtual bool hasMoreElements() = 0;
    virtual const char* nextElement() = 0;   // borrowed text
    virtual int size() = 0;
    virtual void reset() = 0;
    virtual bool contains(const char* text) = 0;
    virtual void addAll(StringEnumeration* other) = 0;
    virtual void add(const char* text) = 0;
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual void getHashCode(JInt128* out) = 0;
    virtual int getVersion() = 0;
    virtual void remove(const char* text) = 0;
};
// Not a KUV, though it is counted: release the result of keys() through this class's own
// release(). Its getHashCode() returns void, unlike the pointer-returning one of the value
// objects.
class StringEnumeration : public virtual StringEnumerationInterface_V1 {};

class KUVNoSuchElementException : public virtual KUVException {};
class KUVNoSuchTypeException : public virtual KUVException {};
class KUVIOException : public virtual KUVException {};
class KUVEOFException : public virtual KUVException {};
class KUVRenameException : public virtual KUVException {};

// ---- the object manager ----

class KUVInterface_Manager_V1 {
public:
    // The identity is passed by value, so all 16 bytes of the JInt128 are copied for the call.
    // getKuv() leaves the caller a count to release, while peekKuv() does not.
    virtual bool containsKuv(JInt128 identity) = 0;
    virtual void addKuv(KUV* object) = 0;
    virtual KUV* getKuv(JInt128 identity) = 0;    // a count for the caller
    virtual KUV* peekKuv(JInt128 identity) = 0;   // borrowed
    virtual void removeKuv(JInt128 identity) = 0;
    virtual int removeAllKuvs() = 0;
    virtual int countKuvs() = 0;
    virtual KUV* createKuv(int type) = 0;
    virtual KUV* createKuv(int type, JInt128 identity) = 0;
};
class KUV_Manager : public virtual KUV, public virtual KUV_Observable, public virtual KUVInterface_Manager_V1 {};

// ---- type descriptions ----

class MetaKuvDescriptor;

// Inherits the struct interface virtually, as KUV_Struct does, so MetaKuvVarDescriptor ends up
// with a single struct part. Without virtual on either path there would be two, and a plain
// getVar() call would be ambiguous.
class MetaKuvVarDescriptorInterface_V1 : public virtual KUVInterface_Struct_V1 {
public:
    virtual bool isRanged() = 0;
    virtual bool isEnumerated() = 0;
    virtual bool isValid(KUV* value) = 0;
    // Both bounds must have the same type. setRange(0, 10) picks the int form and setRange(0.0,
    // 1.5) the double form, but setRange(0, 1.5) is ambiguous, since each argument favours a
    // different overload. Write 0.0 in that case.
    virtual void setRange(KUV* min, KUV* max) = 0;
    virtual void setRange(double min, double max) = 0;
    virtual void setRange(int min, int max) = 0;
    virtual KUV* getMin() = 0;   // a count for the caller
    virtual KUV* getMax() = 0;
    virtual bool isInRange(double value) = 0;
    virtual bool isInRange(int value) = 0;
    virtual bool isInRange(KUV* value) = 0;
    virtual KUV_Array* getEnumeration() = 0;   // a count for the caller
    virtual bool isInEnumeration(bool value) = 0;
    virtual bool isInEnumeration(const char* value) = 0;
    virtual bool isInEnumeration(double value) = 0;
    virtual bool isInEnumeration(int value) = 0;
    virtual bool isInEnumeration(KUV* value) = 0;
    virtual void addEnumerationValue(bool value) = 0;
    virtual void addEnumerationValue(const char* value) = 0;
    virtual void addEnumerationValue(double value) = 0;
    virtual void addEnumerationValue(int value) = 0;
    virtual void addEnumerationValue(KUV* value) = 0;
    virtual void removeEnumerationValue(bool value) = 0;
    virtual void removeEnumerationValue(const char* value) = 0;
    virtual void removeEnumerationValue(double value) = 0;
    virtual void removeEnumerationValue(int value) = 0;
    virtual void removeEnumerationValue(KUV* value) = 0;
    virtual bool hasDefault() = 0;
    virtual KUV* getDefault() = 0;   // a count for the caller
    virtual void setDefault(bool value) = 0;
    virtual void setDefault(const char* value) = 0;
    virtual void setDefault(double value) = 0;
    virtual void setDefault(int value) = 0;
    virtual void setDefault(KUV* value) = 0;
    virtual void removeDefault() = 0;
    virtual bool containsPreadorn() = 0;
    virtual const char* getPreadorn() = 0;
    virtual void setPreadorn(const char* text) = 0;
    virtual void setPreadorn(KUV* value) = 0;
    virtual void removePreadorn() = 0;
    virtual bool containsPostadorn() = 0;
    virtual const char* getPostadorn() = 0;
    virtual void setPostadorn(const char* text) = 0;
    virtual void setPostadorn(KUV* value) = 0;
    virtual void removePostadorn() = 0;
    // Tells an absent setting from one that is set to false, which the bool from isWrapped() can't
    // express. hasInterpolated() and hasStepsize() fill the same role for their getters.
    virtual bool hasWrapped() = 0;
    virtual bool isWrapped() = 0;
    // Text converts to bool here, since there is no const char* overload: setWrapped("false")
    // compiles and passes true. A literal 0 is ambiguous between false and a null KUV*, so write
    // false.
    virtual void setWrapped(bool value) = 0;
    virtual void setWrapped(KUV* value) = 0;
    virtual void removeWrapped() = 0;
    virtual bool hasInterpolated() = 0;
    virtual bool isInterpolated() = 0;
    virtual void setInterpolated(bool value) = 0;
    virtual void setInterpolated(KUV* value) = 0;
    virtual void removeInterpolated() = 0;
    virtual bool hasStepsize() = 0;
    virtual double getStepsize() = 0;
    virtual void setStepsize(double value) = 0;
    virtual void setStepsize(int value) = 0;
    virtual void setStepsize(KUV* value) = 0;
    virtual void removeStepsize() = 0;
    virtual int getVarType() = 0;
    virtual void setVarType(int type) = 0;
    // Declared with KUV* rather than KUV_Array*, so the compiler accepts any value object; the
    // caller has to pass the intended kind.
    virtual void addEnumerationList(KUV* value) = 0;
    virtual void removeEnumerationList() = 0;
    virtual void enumerationToRange() = 0;
    virtual void rangeToEnumeration(KUV* extra) = 0;
    virtual KUV_Struct* getStruct() = 0;   // the private struct, a count for the caller
};
class MetaKuvVarDescriptor : public virtual KUV_Struct, public virtual MetaKuvVarDescriptorInterface_V1 {};

class MetaKuvDescriptorInterface_V1 : public virtual KUVInterface_Struct_V1 {
public:
    virtual void describeVar(const char* name, KUV* defaultValue, int type) = 0;
    virtual void describeDoubleRange(const char* name, double min, double max, double defaultValue) = 0;
    virtual void describeDoubleRange(const char* name, double min, double max) = 0;
    virtual void describeIntRange(const char* name, int min, int max, int defaultValue) = 0;
    virtual void describeIntRange(const char* name, int min, int max) = 0;
    virtual void describeEnumeration(const char* name, KUV_Array* values, KUV* defaultValue) = 0;
    // Differs from the overload above only in the last argument. A literal 0 or any other int is
    // read as a type, not as a default value; a default has to be passed as a KUV*, and nullptr
    // selects that form.
    virtual void describeEnumeration(const char* name, KUV_Array* values, int type) = 0;
    // The length of the array isn't carried by the pointer, so count must not exceed the number of
    // entries in texts.
    virtual void describeStringEnumeration(const char* name, const char* const* texts, int count,
                                           const char* defaultText) = 0;
    virtual void describeStringEnumeration(const char* name, const char* const* texts, int count) = 0;
    virtual void describeDoubleEnumeration(const char* name, const double* values, int count, double defaultValue) = 0;
    virtual void describeDoubleEnumeration(const char* name, const double* values, int count) = 0;
    virtual void describeIntEnumeration(const char* name, const int* values, int count, int defaultValue) = 0;
    virtual void describeIntEnumeration(const char* name, const int* values, int count) = 0;
    virtual KUV_Struct* getStruct() = 0;   // the private struct, a count for the caller
};
class MetaKuvDescriptor : public virtual KUV_Struct, public virtual MetaKuvDescriptorInterface_V1 {};

// Builds on the whole of KUV_Struct, not just the struct interface as the two descriptor
// interfaces do. A pointer to this interface can therefore reach release() and the rest of KUV
// directly; a pointer to one of those needs a cast first.
class MetaKuvInterface_V1 : public virtual KUV_Struct {
public:
    virtual void resetVar(const char* name) = 0;
    virtual void setDescriptor(MetaKuvDescriptor* descriptor) = 0;
    virtual void replaceDescriptor(MetaKuvDescriptor* descriptor) = 0;
    virtual MetaKuvDescriptor* getDescriptor() = 0;   // a count for the caller
    virtual void removeDescriptor() = 0;
    virtual KUV_Struct* getStruct() = 0;              // the inner struct, a count for the caller
};
class MetaKuv : public virtual KUV_Struct, public virtual MetaKuvInterface_V1 {};


// ---- streams of values ----

class KUVInterface_InputStream_V1 {
public:
    virtual KUV* readKuv() = 0;   // a count for the caller
    virtual int readBytes(void* buffer, int offset, int length) = 0;
    virtual int readByte() = 0;
    virtual int skip(int n) = 0;
    virtual int available() = 0;
    virtual void close() = 0;
    virtual void mark(int limit) = 0;
    virtual void reset() = 0;
    virtual bool markSupported() = 0;
    // On Windows long is 32 bits even in 64-bit programs, so positions passed here or returned by
    // tell() can't exceed 2,147,483,647. That is also why readInt64() uses long long.
    virtual void seek(long position) = 0;
    virtual long tell() = 0;
    // Returns char, which is signed by default on Windows compilers: a byte of 0xFF becomes -1
    // when widened to int. Convert through unsigned char where 0 to 255 is wanted.
    virtual char readInt8() = 0;
    virtual short readInt16() = 0;
    virtual int readInt32() = 0;
    virtual long long readInt64() = 0;
    virtual JInt128 readInt128() = 0;
    // The next readString() ends the life of this text, so copy the first result before reading a
    // second one.
    virtual const char* readString() = 0;   // kept by the stream until the next readString
    virtual double readDouble() = 0;
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual JInt128* getHashCode(JInt128* out) = 0;
    virtual int getVersion() = 0;
};

// Counting from 0, release is slot 15 here but 19 in the input stream, because fewer functions
// precede it. The two directions share no base, so each pointer must keep its own type.
class KUVInterface_OutputStream_V1 {
public:
    virtual void writeKuv(KUV* value) = 0;
    virtual void writeBytes(const void* buffer, int offset, int length) = 0;
    virtual void writeByte(int byte) = 0;
    virtual void flush() = 0;
    virtual void seek(long position) = 0;
    virtual long tell() = 0;
    virtual void close() = 0;
    virtual void writeInt8(char value) = 0;
    virtual void writeInt16(short value) = 0;
    virtual void writeInt32(int value) = 0;
    virtual void writeInt64(long long value) = 0;
    virtual void writeInt128(JInt128 value) = 0;
    virtual void writeString(const char* text) = 0;
    virtual void writeDouble(double value) = 0;
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual JInt128* getHashCode(JInt128* out) = 0;
    virtual int getVersion() = 0;
};

// Has no count functions of its own. Keep the stream pointer for release(), and reach getText()
// from a KUVInputStream* by dynamic_cast, which gives null when the stream is of another kind.
class KUVStringInputStreamInterface_V1 {
public:
    virtual const char* getText() = 0;
    virtual int getTextLength() = 0;
};

class KUVStringOutputStreamInterface_V1 {
public:
    virtual const char* getText() = 0;
    virtual int getTextLength() = 0;
};

class KUVTextOutputStreamInterface_V1 {
public:
    virtual void setDumpMemBlocks(bool on) = 0;
};

// Streams are counted like value objects but don't derive from KUV, so they can't be stored in an
// array or struct or passed where a KUV* is expected. The empty subclasses still matter: each is a
// distinct type that dynamic_cast can test for.
class KUVInputStream : public virtual KUVInterface_InputStream_V1 {};
class KUVOutputStream : public virtual KUVInterface_OutputStream_V1 {};
class KUVBinaryInputStream : public virtual KUVInputStream {};
class KUVTextInputStream : public virtual KUVInputStream {};
class KUVStringInputStream : public virtual KUVInputStream, public virtual KUVStringInputStreamInterface_V1 {};
class KUVBinaryOutputStream : public virtual KUVOutputStream {};
class KUVTextOutputStream : public virtual KUVOutputStream, public virtual KUVTextOutputStreamInterface_V1 {};
class KUVStringOutputStream : public virtual KUVOutputStream, public virtual KUVStringOutputStreamInterface_V1 {};

