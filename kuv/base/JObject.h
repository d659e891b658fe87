// Root of the base class library: counted objects with a 128-bit identity,
// and the counted holder JPointer.
#pragma once
#include <cstdint>

class JString;

// A plain 128-bit value: four 32-bit words, w0 least significant.
struct HashCode {
    uint32_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;

    HashCode() = default;
    explicit HashCode(uint32_t v) : w0(v) {}
    HashCode(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : w0(a), w1(b), w2(c), w3(d) {}

    // The 16 bytes of a GUID as it lies in memory (Data1, Data2, Data3 little-endian, Data4).
    static HashCode fromBytes(const uint8_t b[16]);
    void toBytes(uint8_t b[16]) const;

    bool operator==(const HashCode& o) const {
        return w0 == o.w0 && w1 == o.w1 && w2 == o.w2 && w3 == o.w3;
    }
    bool operator!=(const HashCode& o) const { return !(*this == o); }

    int toInt() const { return (w1 | w2 | w3) ? 2147483647 : static_cast<int>(w0); }
    JString* toDecimalString() const;  // "%08u%08u%08u%08u", w3 first; new count
    JString* toGuidString() const;     // registry form without braces; new count
};
static_assert(sizeof(HashCode) == 16, "HashCode is four 32-bit words");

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
