/*
 * Keeps an ordered list of pairs in two parallel arrays: the key at position i belongs to the item
 * at position i. Operations on a key or item object ask one array for its position through
 * indexOfVar and then read, replace or remove at that position. The forms with KeyValue in their
 * name instead compare values through isEqual and treat every match. Typed arguments are wrapped
 * in a temporary value and passed to the KUV* form. A null argument is ignored, while a key or
 * item that isn't in the list raises KUVNoSuchElementException_Impl where a position is needed.
 */
#include "KUVException_Impl.h"
#include "KUV_Containers.h"
#include "KUV_Scalars.h"
#include <new>

namespace {
const char kKeyNotFound[] = "Key not found in list.";
const char kItemNotFound[] = "Item not found in list.";
const char kKeyValueNotFound[] = "Key value not found in list.";

// Holds a temporary value for the length of one call.
struct Temp {
    explicit Temp(KUV_Impl* v) : p(v) {}
    // Takes over the first count of the new object and drops it when the Temp dies, so a pointer
    // from get() must not outlive the statement that made it.
    JPointer<KUV_Impl> p;
    KUV* get() const { return p.get(); }
};
Temp tempOf(const char* v) { return Temp(new KUV_String_Impl(v)); }
Temp tempOf(GUID v) { return Temp(new KUV_guid_Impl(v)); }
Temp tempOf(double v) { return Temp(new KUV_Double_Impl(v)); }
Temp tempOf(int v) { return Temp(new KUV_Int_Impl(v)); }
Temp tempOf(bool v) { return Temp(new KUV_Boolean_Impl(v)); }
}  // namespace

KUV_IndexList_Impl* kuvIndexListImpl(KUV* v) { return v ? dynamic_cast<KUV_IndexList_Impl*>(v) : nullptr; }

// Both arrays exist from the start, so the methods use them without a null test.
KUV_IndexList_Impl::KUV_IndexList_Impl() : keyArray(new KUV_Array_Impl()), itemArray(new KUV_Array_Impl()) {}

// The identity goes straight to JObject, because a virtual base is built by the most-derived
// class.
KUV_IndexList_Impl::KUV_IndexList_Impl(const JInt128& identity)
    : JObject(identity), keyArray(new KUV_Array_Impl()), itemArray(new KUV_Array_Impl()) {}

// Builds a list around the caller's array itself, so a later change to that array shows in the
// list and the other way round. Null, or an array that kuvArrayImpl doesn't recognise, gives an
// empty list.
KUV_IndexList_Impl* KUV_IndexList_Impl::overItems(KUV_Array* items) {
    JPointer<KUV_IndexList_Impl> list(new KUV_IndexList_Impl());
    KUV_Array_Impl* a = kuvArrayImpl(items);
    if (!a) return list.detach();
    // The caller can now append to this array without a matching key. The two arrays may then
    // differ in length, which is why other methods check both counts.
    list->itemArray.share(a);
    for (int i = 0; i < a->countVars(); ++i) {
        KUV* key = list->textKeyFor(a->getVar(i));
        list->keyArray->appendVar(key);
        // The key came with a count for this loop, and the array holds its own.
        key->release();
    }
    return list.detach();
}

KUV* KUV_IndexList_Impl::clone() {
    // The pointer frees the half-built copy if an append throws; detach hands it to the caller.
    JPointer<KUV_IndexList_Impl> copy(new KUV_IndexList_Impl());
    for (int i = 0; i < keyArray->countVars() && i < itemArray->countVars(); ++i)
        copy->appendPair(keyArray->getVar(i), itemArray->getVar(i));
    return copy.detach();
}

// Appends without looking for duplicates; callers that want unique entries test first. A null, or
// a value that isn't built on KUV_Impl, drops the whole pair. If one array took its half alone,
// the following pairs would shift: keys a, b with the single item y would match a to y.
void KUV_IndexList_Impl::appendPair(KUV* key, KUV* item) {
    if (!kuvObject(key) || !kuvObject(item)) return;   // both arrays take both or neither
    keyArray->appendVar(key);
    itemArray->appendVar(item);
}

// Returns a new count that the caller must release once the key is stored.
KUV* KUV_IndexList_Impl::textKeyFor(KUV* item) {
    // An item without a text form gets a string key without text.
    KUV_String* s = valueAsString(item);
    KUV* key = new KUV_String_Impl(s ? s->get() : nullptr);
    if (s) s->release();
    return key;
}

// Gives a usable position or throws, so callers index with the result directly. The text is a
// parameter because callers report different failures.
int KUV_IndexList_Impl::positionOfKey(KUV* key, const char* absentMessage) {
    int i = keyArray->indexOfVar(key);
    if (i < 0) kuvThrow<KUVNoSuchElementException_Impl>(absentMessage);
    return i;
}

int KUV_IndexList_Impl::positionOfItem(KUV* item, const char* absentMessage) {
    int i = itemArray->indexOfVar(item);
    if (i < 0) kuvThrow<KUVNoSuchElementException_Impl>(absentMessage);
    return i;
}

// Refuses the pair when either half is already present: after (k1, x), adding (k2, x) changes
// nothing and raises nothing.
void KUV_IndexList_Impl::add(KUV* key, KUV* item) {
    if (!key || !item) return;
    if (keyArray->containsVar(key) || itemArray->containsVar(item)) return;
    appendPair(key, item);
}

// Looks for the item only. The new key isn't compared with the present ones, so two items with the
// text "7" get equal keys, and the KeyValue forms then match both.
void KUV_IndexList_Impl::addItem(KUV* item) {
    if (!item || itemArray->containsVar(item)) return;
    KUV* key = textKeyFor(item);
    appendPair(key, item);
    key->release();
}

void KUV_IndexList_Impl::addAll(KUV_Array* keys, KUV_Array* items) {
    if (!keys || !items) return;
    // Stops at the shorter array. A refused pair doesn't end the loop.
    for (int i = 0; i < keys->countVars() && i < items->countVars(); ++i) add(keys->getVar(i), items->getVar(i));
}

void KUV_IndexList_Impl::addAll(KUV_Struct* source) {
    if (!source) return;
    StringEnumeration* names = source->keys();
    // The enumeration is counted by hand, so it must be released on the normal path and on a throw
    // alike.
    try {
        while (names->hasMoreElements()) {
            const char* n = names->nextElement();
            KUV* v = source->getVar(n);
            if (!v || itemArray->containsVar(v)) continue;   // a variable without value has no item
            KUV* key = new KUV_String_Impl(n);
            appendPair(key, v);
            key->release();
        }
    } catch (...) {
        names->release();
        throw;
    }
    names->release();
}

void KUV_IndexList_Impl::addItems(KUV_Array* items) {
    if (!items) return;
    for (int i = 0; i < items->countVars(); ++i) addItem(items->getVar(i));
}

void KUV_IndexList_Impl::removeKey(KUV* key) {
    if (!key) return;
    int i = positionOfKey(key, kKeyNotFound);
    // One position serves both arrays: removing b from a, b, c drops position 1 in each, and c
    // moves to position 1 in both.
    keyArray->removeVar(i);
    if (i < itemArray->countVars()) itemArray->removeVar(i);
}

void KUV_IndexList_Impl::removeItem(KUV* item) {
    if (!item) return;
    int i = positionOfItem(item, kItemNotFound);
    if (i < keyArray->countVars()) keyArray->removeVar(i);
    itemArray->removeVar(i);
}

void KUV_IndexList_Impl::removeKeyValueOf(KUV* key) {
    if (!key) return;
    bool found = false;
    // The index advances only when nothing was removed, since a removal moves the next pair into
    // place. With keys 5, 5, 7 and key 5, position 0 is removed twice before 7 is looked at.
    for (int i = 0; i < keyArray->countVars();) {
        if (key->isEqual(keyArray->getVar(i))) {
            found = true;
            keyArray->removeVar(i);
            if (i < itemArray->countVars()) itemArray->removeVar(i);
        } else {
            ++i;
        }
    }
    if (!found) kuvThrow<KUVNoSuchElementException_Impl>(kKeyValueNotFound);
}

// The temporary lives until the end of the full expression, so it outlasts the call that uses its
// pointer.
void KUV_IndexList_Impl::removeKeyValue(const char* key) { removeKeyValueOf(tempOf(key).get()); }
void KUV_IndexList_Impl::removeKeyValue(GUID key) { removeKeyValueOf(tempOf(key).get()); }
void KUV_IndexList_Impl::removeKeyValue(double key) { removeKeyValueOf(tempOf(key).get()); }
void KUV_IndexList_Impl::removeKeyValue(int key) { removeKeyValueOf(tempOf(key).get()); }
void KUV_IndexList_Impl::removeKeyValue(bool key) { removeKeyValueOf(tempOf(key).get()); }
void KUV_IndexList_Impl::removeKeyValue(KUV* key) { removeKeyValueOf(key); }

void KUV_IndexList_Impl::removeAll() {
    keyArray->removeAllVars();
    itemArray->removeAllVars();
}

void KUV_IndexList_Impl::setKey(KUV* item, KUV* newKey) {
    if (!item || !newKey) return;
    // The position is worked out before replaceVar runs, so an absent item throws with the keys
    // untouched.
    keyArray->replaceVar(positionOfItem(item, kItemNotFound), newKey);
}

void KUV_IndexList_Impl::replaceKey(KUV* key, KUV* newKey) {
    if (!key || !newKey) return;
    keyArray->replaceVar(positionOfKey(key, kKeyNotFound), newKey);
}

// Assigns the new value into the matching key objects instead of exchanging them, so other holders
// of such a key see the change. Conversion between types is allowed; when it fails the exception
// ends the walk, and keys already renamed keep their new value.
void KUV_IndexList_Impl::renameKeyOf(KUV* oldValue, KUV* newValue) {
    if (!oldValue || !newValue) return;
    bool found = false;
    for (int i = 0; i < keyArray->countVars(); ++i) {
        KUV* k = keyArray->getVar(i);
        if (!oldValue->isEqual(k)) continue;
        found = true;
        if (!k->assignValue(newValue, true))
            kuvThrow<KUVNoSuchTypeException_Impl>("Can't set the value when types are not equal!");
    }
    if (!found) kuvThrow<KUVNoSuchElementException_Impl>(kKeyValueNotFound);
}

// Testing the new value first avoids making a temporary for a call that does nothing.
void KUV_IndexList_Impl::renameKey(const char* o, KUV* n) { if (n) renameKeyOf(tempOf(o).get(), n); }
void KUV_IndexList_Impl::renameKey(GUID o, KUV* n) { if (n) renameKeyOf(tempOf(o).get(), n); }
void KUV_IndexList_Impl::renameKey(double o, KUV* n) { if (n) renameKeyOf(tempOf(o).get(), n); }
void KUV_IndexList_Impl::renameKey(int o, KUV* n) { if (n) renameKeyOf(tempOf(o).get(), n); }
void KUV_IndexList_Impl::renameKey(bool o, KUV* n) { if (n) renameKeyOf(tempOf(o).get(), n); }
void KUV_IndexList_Impl::renameKey(KUV* o, KUV* n) { renameKeyOf(o, n); }

void KUV_IndexList_Impl::setItem(KUV* key, KUV* newItem) {
    if (!key || !newItem) return;
    itemArray->replaceVar(positionOfKey(key, kItemNotFound), newItem);
}

bool KUV_IndexList_Impl::containsKey(KUV* key) { return key && keyArray->containsVar(key); }
bool KUV_IndexList_Impl::containsItem(KUV* item) { return item && itemArray->containsVar(item); }

bool KUV_IndexList_Impl::containsKeyValue(const char* key) { return countKeyValue(key) > 0; }
bool KUV_IndexList_Impl::containsKeyValue(GUID key) { return countKeyValue(key) > 0; }
bool KUV_IndexList_Impl::containsKeyValue(double key) { return countKeyValue(key) > 0; }
bool KUV_IndexList_Impl::containsKeyValue(int key) { return countKeyValue(key) > 0; }
bool KUV_IndexList_Impl::containsKeyValue(bool key) { return countKeyValue(key) > 0; }

int KUV_IndexList_Impl::countKeyValueOf(KUV* key) {
    if (!key) return 0;
    int n = 0;
    for (int i = 0; i < keyArray->countVars(); ++i)
        if (key->isEqual(keyArray->getVar(i))) ++n;
    return n;
}

int KUV_IndexList_Impl::countKeyValue(const char* key) { return countKeyValueOf(tempOf(key).get()); }
int KUV_IndexList_Impl::countKeyValue(GUID key) { return countKeyValueOf(tempOf(key).get()); }
int KUV_IndexList_Impl::countKeyValue(double key) { return countKeyValueOf(tempOf(key).get()); }
int KUV_IndexList_Impl::countKeyValue(int key) { return countKeyValueOf(tempOf(key).get()); }
int KUV_IndexList_Impl::countKeyValue(bool key) { return countKeyValueOf(tempOf(key).get()); }
int KUV_IndexList_Impl::countKeyValue(KUV* key) { return countKeyValueOf(key); }

KUV* KUV_IndexList_Impl::getItemRef(KUV* key) {
    if (!key) return nullptr;
    return itemArray->getVarRef(positionOfKey(key, kKeyNotFound));
}

KUV* KUV_IndexList_Impl::getItem(KUV* key) {
    if (!key) return nullptr;
    // The result is borrowed: getVar adds no count for the caller, who must not release it.
    return itemArray->getVar(positionOfKey(key, kKeyNotFound));
}

KUV* KUV_IndexList_Impl::getKeyRef(KUV* item) {
    if (!item) return nullptr;
    return keyArray->getVarRef(positionOfItem(item, kKeyNotFound));
}

KUV* KUV_IndexList_Impl::getKey(KUV* item) {
    if (!item) return nullptr;
    return keyArray->getVar(positionOfItem(item, kKeyNotFound));
}

// Hands out the live array with a count for the caller. Changes made through it bypass the pairing
// kept here.
KUV_Array* KUV_IndexList_Impl::getKeys() {
    keyArray->addRef();
    return keyArray.get();
}

KUV_Array* KUV_IndexList_Impl::getItems() {
    itemArray->addRef();
    return itemArray.get();
}

// Gives null when the list object can't be allocated; the arrays made in its constructor use plain
// new and can still throw.
KUV_IndexList* CreateKUVIndexList() { return new (std::nothrow) KUV_IndexList_Impl(); }

KUV_IndexList* CreateKUVIndexList(KUV_Array* items) { return KUV_IndexList_Impl::overItems(items); }

KUV_IndexList* CreateKUVIndexList(KUV_Struct* source) {
    JPointer<KUV_IndexList_Impl> list(new KUV_IndexList_Impl());
    if (!source) return list.detach();
    StringEnumeration* names = source->keys();
    try {
        while (names->hasMoreElements()) {
            const char* n = names->nextElement();
            JPointer<KUV_Impl> key(new KUV_String_Impl(n));
            // Unlike addAll, this doesn't test for a present item, so two names with the same
            // value object make two pairs.
            list->appendPair(key.get(), source->getVar(n));   // a variable without value makes no pair
        }
    } catch (...) {
        names->release();
        throw;
    }
    names->release();
    return list.detach();
}

// Pairs by position up to the shorter array and keeps duplicates, as appendPair does no test. A
// null array gives an empty list.
KUV_IndexList* CreateKUVIndexList(KUV_Array* keys, KUV_Array* items) {
    JPointer<KUV_IndexList_Impl> list(new KUV_IndexList_Impl());
    if (keys && items)
        for (int i = 0; i < keys->countVars() && i < items->countVars(); ++i)
            list->appendPair(keys->getVar(i), items->getVar(i));
    return list.detach();
}
