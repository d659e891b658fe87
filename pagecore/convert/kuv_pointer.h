// A counted pointer to a property-value object: it adopts the count that a
// create or a counted fetch gives, adds one when copied, releases on reset and
// destruction (a failure inside the release is swallowed) and can hand its
// count over.
#pragma once
#include "KUV.h"

template <class T> class KUVPointer {
public:
    KUVPointer() = default;
    explicit KUVPointer(T* adopted) : p_(adopted) {}
    KUVPointer(const KUVPointer& other) : p_(other.p_) {
        if (p_) p_->addRef();
    }
    KUVPointer(KUVPointer&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    KUVPointer& operator=(const KUVPointer& other) {
        if (other.p_) other.p_->addRef();
        reset(other.p_);
        return *this;
    }
    KUVPointer& operator=(KUVPointer&& other) noexcept {
        if (this != &other) {
            reset(other.p_);
            other.p_ = nullptr;
        }
        return *this;
    }
    ~KUVPointer() { reset(); }

    // Releases the object held and adopts the one given.
    void reset(T* adopted = nullptr) {
        T* old = p_;
        p_ = adopted;
        if (old) {
            try {
                old->release();
            } catch (...) {
            }
        }
    }
    // Hands the count over to the caller and becomes null.
    T* detach() {
        T* r = p_;
        p_ = nullptr;
        return r;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};
