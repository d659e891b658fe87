/*
 * Stores counted object pointers in one calloc'd array, holding a count on each stored element.
 * Null objects are turned away on every way in, so the slots below count are non-null and the
 * loops use them unchecked. Adding and inserting go through ensureCapacity, which picks the new
 * capacity, and setSize, which moves the array. Removal and replacement put the array in order
 * before releasing the old element.
 */
#include "JVector.h"
#include "JString.h"
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
JObject** allocSlots(int n) {
    // At least one slot is requested, so a null result means failure even for capacity 0, where
    // calloc may otherwise return null.
    return static_cast<JObject**>(std::calloc(size_t(n > 0 ? n : 1), sizeof(JObject*)));
}
}  // namespace

JVector::JVector(int initialCapacity, int increment)
    : elementData(nullptr), cap(initialCapacity < 0 ? 0 : initialCapacity), count(0),
      capacityIncrement(increment < 0 ? 0 : increment) {
    elementData = allocSlots(cap);
    if (!elementData) throw JOutOfMemoryException("JVector constructor failed.");
}

// Copies the pointers, not the objects: both vectors share the elements, and each takes its own
// count.
JVector::JVector(JVector* other)
    : elementData(nullptr), cap(other->cap), count(other->count), capacityIncrement(other->capacityIncrement) {
    elementData = allocSlots(cap);
    if (!elementData) throw JOutOfMemoryException("JVector constructor failed.");
    for (int i = 0; i < count; ++i) {
        elementData[i] = other->elementData[i];
        elementData[i]->addRef();
    }
}

JVector::~JVector() {
    for (int i = 0; i < count; ++i) elementData[i]->release();
    std::free(elementData);
}

void JVector::trimToSize() {
    if (cap > count) setSize(count);
}

// Grows by the fixed increment, or doubles when that is 0. From capacity 10, a request for 25
// gives 10, 20, 40 when doubling, and 25 with an increment of 5. The sum is kept in 64 bits so
// that passing INT_MAX is noticed rather than wrapping.
void JVector::ensureCapacity(int min) {
    if (min <= cap) return;
    int64_t n = cap;
    while (min > n) {
        int64_t step = capacityIncrement ? capacityIncrement : n;
        if (step <= 0) { n = min; break; }   // a doubling vector trimmed to 0 grows to what is asked
        n += step;
    }
    if (n > INT_MAX) throw JOutOfMemoryException("JVector::setSize() failed.");
    setSize(int(n));
}

// Sets the capacity, not the element count: with 3 elements and capacity 10, setSize(1) leaves
// capacity 3. Pointers from elementsInPlace() go stale here, since the array moves.
void JVector::setSize(int n) {
    if (n == cap) return;
    if (n < count) n = count;   // never drops owned elements
    JObject** d = allocSlots(n);
    if (!d) throw JOutOfMemoryException("JVector::setSize() failed.");
    if (count) std::memcpy(d, elementData, size_t(count) * sizeof(JObject*));
    std::free(elementData);
    elementData = d;
    cap = n;
}

int JVector::capacity() { return cap; }
int JVector::size() { return count; }
bool JVector::isEmpty() { return count == 0; }
JEnumeration* JVector::elements() { return new JVectorEnumerator(this); }
bool JVector::contains(JObject* o) { return indexOf(o, 0) != -1; }

// Equality is decided by the sought object's equals, not by comparing pointers.
int JVector::indexOf(JObject* o, int start) {
    if (!o || start < 0 || start >= count) return -1;
    for (int i = start; i < count; ++i)
        if (o->equals(elementData[i])) return i;
    return -1;
}

int JVector::indexOf(JObject* o) { return indexOf(o, 0); }

int JVector::lastIndexOf(JObject* o, int start) {
    if (!o || start < 0) return -1;
    // In an empty vector this makes start -1, so the loop is skipped.
    if (start >= count) start = count - 1;
    for (int i = start; i >= 0; --i)
        if (o->equals(elementData[i])) return i;
    return -1;
}

int JVector::lastIndexOf(JObject* o) { return lastIndexOf(o, count - 1); }

JObject* JVector::elementAt(int i) {
    JObject* o = elementAtRef(i);
    o->addRef();
    return o;
}

JObject* JVector::elementAtRef(int i) {
    if (i < 0 || i >= count) throw JArrayIndexOutOfBoundsException("JVector::elementAtRef: index is invalid");
    return elementData[i];
}

JObject* JVector::firstElement() { return elementAt(0); }
// On an empty vector the index is -1, which elementAtRef turns into an exception.
JObject* JVector::lastElement() { return elementAt(count - 1); }

void JVector::setElementAt(JObject* o, int i) {
    if (i < 0 || i >= count) throw JArrayIndexOutOfBoundsException("JVector::setElementAt: index is invalid");
    if (!o) return;
    o->addRef();   // before the old one goes, so storing the same object keeps it alive
    JObject* old = elementData[i];
    elementData[i] = o;
    old->release();
}

void JVector::removeElementAt(int i) {
    if (i < 0 || i >= count) throw JArrayIndexOutOfBoundsException("JVector::removeElementAt: index is invalid");
    JObject* old = elementData[i];
    // Closes the gap: with 5 elements and i = 1, three pointers move down one slot. The ranges
    // overlap, hence memmove.
    std::memmove(elementData + i, elementData + i + 1, size_t(count - i - 1) * sizeof(JObject*));
    --count;
    elementData[count] = nullptr;
    // Released last, when the vector is consistent again, because this may destroy the object and
    // run its code.
    old->release();
}

void JVector::insertElementAt(JObject* o, int i) {
    if (i < 0 || i > count) throw JArrayIndexOutOfBoundsException("JVector::insertElementAt: index is invalid");
    if (!o) return;
    // Must come before the move: it makes room for the shifted tail and may replace elementData.
    // If it throws, the contents are unchanged. An index equal to count appends.
    ensureCapacity(count + 1);
    std::memmove(elementData + i + 1, elementData + i, size_t(count - i) * sizeof(JObject*));
    o->addRef();
    elementData[i] = o;
    ++count;
}

void JVector::addElement(JObject* o) {
    if (!o) return;
    ensureCapacity(count + 1);
    o->addRef();
    elementData[count++] = o;
}

bool JVector::removeElement(JObject* o) {
    int i = indexOf(o);
    if (i == -1) return false;
    removeElementAt(i);
    return true;
}

void JVector::removeAllElements() {
    // Detach first: releasing an element may run code that looks at this vector.
    int n = count;
    count = 0;
    for (int i = 0; i < n; ++i) {
        JObject* o = elementData[i];
        elementData[i] = nullptr;
        o->release();
    }
}

JVector::JVectorEnumerator::JVectorEnumerator(JVector* v) : index(0) { vector.share(v); }

bool JVector::JVectorEnumerator::hasMoreElements() {
    // Size and position are checked afresh on each call, so elements added during the walk are
    // seen, while removing one already passed makes the walk skip another.
    return vector.isValid() && vector->size() > index;
}

JObject* JVector::JVectorEnumerator::nextElement() {
    if (vector.isValid() && index < vector->size()) return vector->elementAt(index++);
    throw new JNoSuchElementException("Enumeration is empty.");
}
