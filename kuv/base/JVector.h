// Growable vector of counted object pointers, and the enumeration interface.
#pragma once
#include "JObject.h"

// Forward-only walk: ask hasMoreElements before each nextElement, and release what nextElement
// returns.
class JEnumeration : public virtual JObject {
public:
    virtual bool hasMoreElements() = 0;
    virtual JObject* nextElement() = 0;   // new count
};

// Holds a count on every element and ignores null objects passed for storing. Searches use equals,
// so a different but equal object can be found or removed.
class JVector : public virtual JObject {
public:
    // Negative arguments count as 0; an increment of 0 means the capacity doubles.
    JVector(int initialCapacity, int capacityIncrement);
    explicit JVector(JVector* other);
    ~JVector() override;

    virtual void trimToSize();
    virtual void ensureCapacity(int min);
    virtual void setSize(int n);
    virtual int capacity();
    virtual int size();
    virtual bool isEmpty();
    virtual JEnumeration* elements();
    virtual bool contains(JObject* o);
    virtual int indexOf(JObject* o, int start);
    virtual int indexOf(JObject* o);
    virtual int lastIndexOf(JObject* o, int start);
    virtual int lastIndexOf(JObject* o);
    virtual JObject* elementAt(int i);      // new count
    virtual JObject* elementAtRef(int i);   // borrowed
    virtual JObject* firstElement();
    virtual JObject* lastElement();
    virtual void setElementAt(JObject* o, int i);
    virtual void removeElementAt(int i);
    virtual void insertElementAt(JObject* o, int i);
    virtual void addElement(JObject* o);
    virtual bool removeElement(JObject* o);
    virtual void removeAllElements();
    // The elements in order, borrowed: valid until the vector next changes.
    JObject* const* elementsInPlace() const { return elementData; }

    class JVectorEnumerator : public virtual JEnumeration {
    public:
        explicit JVectorEnumerator(JVector* v);
        bool hasMoreElements() override;
        JObject* nextElement() override;

    private:
        JPointer<JVector> vector;
        // Position of the next element to hand out, not a pointer, so it survives a reallocation
        // of the array.
        int32_t index;
    };

private:
    // Slots from 0 to count - 1 are non-null and owned.
    JObject** elementData;
    // Usable slots; may be 0 although one slot is still allocated.
    int32_t cap;
    int32_t count;
    int32_t capacityIncrement;
};
