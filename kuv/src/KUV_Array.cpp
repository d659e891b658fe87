/*
 * Keeps counted elements in a JVector and turns plain C++ values into library values before
 * storing them. The methods that alter the vector check their arguments first and end with
 * changed(). The setVar family instead assigns into the element already there, converting to its
 * type, while replaceVar, insertVar and appendVar put another object into the vector. The
 * plain-value forms meet in setFrom and appendFrom, which own the temporary they are given.
 */
#include "KUVException_Impl.h"
#include "KUV_Containers.h"
#include "KUV_Scalars.h"
#include <new>

namespace {
const char kOutOfBounds[] = "Array index out of bounds.";
}  // namespace

KUV_Array_Impl* kuvArrayImpl(KUV* v) { return kuvCachedCast<KUV_Array_Impl>(v); }

// A string target cannot take the value of a block or a container: refused
// rather than assigned from a missing text.
void kuvCheckTextForm(KUV* target, KUV* value) {
    if (!target || target->getType() != KUV_TYPE_STRING) return;
    int t = value->getType();
    if (t == KUV_TYPE_INT || t == KUV_TYPE_BOOLEAN || t == KUV_TYPE_DOUBLE || t == KUV_TYPE_GUID || t == KUV_TYPE_STRING)
        return;
    kuvThrow<KUVNoSuchTypeException_Impl>("Can't set the value when types are not equal!");
}

KUV_Array_Impl::KUV_Array_Impl() : elements(new JVector(5, 0)) {}

KUV_Array_Impl::KUV_Array_Impl(const JInt128& identity) : JObject(identity), elements(new JVector(5, 0)) {}

KUV* KUV_Array_Impl::clone() { return kuvCloneNested(this); }

// Adds a count that the caller must release; getVar lends the element with no count of its own, so
// its pointer may dangle once the array drops the element.
KUV* KUV_Array_Impl::getVarRef(int index) {
    KUV* v = getVar(index);
    v->addRef();
    return v;
}

KUV* KUV_Array_Impl::getVar(int index) {
    if (index < 0 || index >= elements->size()) kuvThrow<KUVArrayIndexOutOfBoundsException_Impl>(kOutOfBounds);
    return kuvFromObject(elements->elementAtRef(index));
}

void KUV_Array_Impl::insertVar(int index, KUV* value) {
    JObject* o = kuvObject(value);
    if (!o) return;
    // An index equal to the size is valid here and adds at the end: with 3 elements 0 to 3 are
    // accepted, where replaceVar stops at 2.
    if (index < 0 || index > elements->size()) kuvThrow<KUVArrayIndexOutOfBoundsException_Impl>(kOutOfBounds);
    elements->insertElementAt(o, index);
    changed();
}

void KUV_Array_Impl::replaceVar(int index, KUV* value) {
    JObject* o = kuvObject(value);
    if (!o) return;
    if (index < 0 || index >= elements->size()) kuvThrow<KUVArrayIndexOutOfBoundsException_Impl>(kOutOfBounds);
    elements->setElementAt(o, index);   // takes the new count before dropping the old
    changed();
}

void KUV_Array_Impl::setFrom(int index, KUV* temporary) {
    // Takes over the temporary's count, so it is released on return and also when setVar throws
    // for a bad index. A failed allocation arrives as null and changes nothing.
    JPointer<KUV_Impl> hold(kuvImpl(temporary));
    if (temporary) setVar(index, temporary);
}

void KUV_Array_Impl::setVar(int index, const char* value) { setFrom(index, new (std::nothrow) KUV_String_Impl(value)); }
void KUV_Array_Impl::setVar(int index, GUID value) { setFrom(index, new (std::nothrow) KUV_guid_Impl(value)); }
void KUV_Array_Impl::setVar(int index, double value) { setFrom(index, new (std::nothrow) KUV_Double_Impl(value)); }
void KUV_Array_Impl::setVar(int index, int value) { setFrom(index, new (std::nothrow) KUV_Int_Impl(value)); }
void KUV_Array_Impl::setVar(int index, bool value) { setFrom(index, new (std::nothrow) KUV_Boolean_Impl(value)); }

void KUV_Array_Impl::setVar(int index, KUV* value) {
    if (!value) return;
    // Holds a count of its own while assigning, and checks the index before anything changes. The
    // object in the slot stays the same, so other holders of it see the new value.
    JPointer<KUV_Impl> element(kuvImpl(getVarRef(index)));
    kuvCheckTextForm(element.get(), value);
    assignValue(element.get(), value, true);   // a refused pairing changes nothing
}

void KUV_Array_Impl::swapVars(int i, int j) {
    int n = elements->size();
    if (i < 0 || i >= n || j < 0 || j >= n)
        kuvThrow<KUVArrayIndexOutOfBoundsException_Impl>("KUV_Array_Impl::swapVars failed. No element at specified index.");
    // Keeps the first element alive: overwriting slot i drops the vector's count on it before slot
    // j takes it up. From [A, B], swapping 0 and 1 goes through [B, B] to [B, A].
    JPointer<JObject> a(elements->elementAt(i));
    elements->setElementAt(elements->elementAtRef(j), i);
    elements->setElementAt(a.get(), j);
    a.release();
    changed();
}

int KUV_Array_Impl::appendFrom(KUV* temporary) {
    JPointer<KUV_Impl> hold(kuvImpl(temporary));
    return temporary ? appendVar(temporary) : -1;
}

int KUV_Array_Impl::appendVar(const char* value) { return appendFrom(new (std::nothrow) KUV_String_Impl(value)); }
int KUV_Array_Impl::appendVar(GUID value) { return appendFrom(new (std::nothrow) KUV_guid_Impl(value)); }
int KUV_Array_Impl::appendVar(double value) { return appendFrom(new (std::nothrow) KUV_Double_Impl(value)); }
int KUV_Array_Impl::appendVar(int value) { return appendFrom(new (std::nothrow) KUV_Int_Impl(value)); }
int KUV_Array_Impl::appendVar(bool value) { return appendFrom(new (std::nothrow) KUV_Boolean_Impl(value)); }

int KUV_Array_Impl::appendVar(KUV* value) {
    JObject* o = kuvObject(value);
    if (!o) return -1;
    elements->addElement(o);
    changed();
    return elements->size() - 1;
}

int KUV_Array_Impl::appendVars(KUV_Array* other) {
    if (!other) return -1;
    // Counts the values added, unlike appendVar, which answers an index. Elements already present
    // are passed over: [A] given [A, B, B] adds B once and answers 1.
    int added = 0;
    for (int i = 0; i < other->countVars(); ++i) {
        KUV* e = other->getVar(i);
        if (!containsVar(e)) {
            appendVar(e);
            ++added;
        }
    }
    return added;
}

void KUV_Array_Impl::removeVar(int index) {
    if (index < 0 || index >= elements->size())
        kuvThrow<KUVArrayIndexOutOfBoundsException_Impl>("KUV_Array::removeVar failed. No element at specified index.");
    elements->removeElementAt(index);
    changed();
}

bool KUV_Array_Impl::containsVar(KUV* value) {
    JObject* o = kuvObject(value);
    return o && elements->contains(o);
}

int KUV_Array_Impl::indexOfVar(KUV* value) {
    JObject* o = kuvObject(value);
    return o ? elements->indexOf(o) : -1;
}

void KUV_Array_Impl::removeAllVars() {
    elements->removeAllElements();
    changed();
}

extern "C" KUV_Array* CreateKUVArray() { return new (std::nothrow) KUV_Array_Impl(); }
