// Root of the base class library: counted objects with a 128-bit identity,
// and the counted holder JPointer.
#pragma once
#include "JInt128.h"
#include <cstdint>

class JString;


class JObject {
public:
    JObject();                                    // identity from the GUID generator
    explicit JObject(const HashCode& identity);   // given identity
    JObject(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
    JObject(const JObject&) = default;            // copies count and identity as they stand
    JObject& operator=(const JObject&) = delete;

    virtual ~JObject();
    virtual bool equals(JObject* other);
    virtual HashCode getHashCode();
    virtual int getRefCount();

    void addRef() { ++refCount; }
    // The identity as held, without a call through the table.
    const HashCode& identity() const { return hashCode; }
    // Drops one count; deletes the object when the count reaches 0. Below 1 it does nothing.
    void release();
    static bool equals(JObject* a, JObject* b);

protected:
    int32_t refCount;
    HashCode hashCode;
};

// Counted holder: adopts the count of a raw pointer, adds one when copied from
// another holder, gives its count back when released, reassigned or destroyed.
template <class T>
class JPointer {
public:
    JPointer() : p_(nullptr) {}
    JPointer(T* adopt) : p_(adopt) {}
    JPointer(const JPointer& o) : p_(o.p_) { if (p_) p_->addRef(); }

    virtual ~JPointer() { release(); }
    virtual void release() {
        if (p_) {
            T* p = p_;
            p_ = nullptr;
            try { p->release(); } catch (...) {}
        }
    }
    virtual T* detach() { T* p = p_; p_ = nullptr; return p; }
    virtual bool isNullPtr() const { return p_ == nullptr; }
    virtual bool isNull() const { return p_ == nullptr; }
    virtual bool isValid() const { return p_ != nullptr; }
    virtual JPointer& operator=(const JPointer& o) {
        if (o.p_ != p_) {
            T* n = o.p_;
            if (n) n->addRef();
            release();
            p_ = n;
        }
        return *this;
    }
    virtual JPointer& operator=(T* adopt) {
        T* old = p_;
        p_ = adopt;
        if (old) { try { old->release(); } catch (...) {} }
        return *this;
    }
    virtual T* get() const { return p_; }
    virtual T* operator->() const { return p_; }
    virtual T& operator*() const { return *p_; }

    // Takes a count of its own on an object the caller keeps.
    void share(T* p) {
        if (p) p->addRef();
        release();
        p_ = p;
    }

private:
    T* p_;
};
