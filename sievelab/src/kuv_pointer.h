// KUVPointer: owns one reference of a property-value object (or of a key
// enumeration) while it is not empty, and gives it back when it goes.
#pragma once
#include <type_traits>

#include "KUV.h"

// Selects the constructor that casts a value object to the holder's type.
struct KUVCastTag {};
inline constexpr KUVCastTag kuvCast{};

template <class T>
class KUVPointer {
public:
    KUVPointer() = default;
    // Takes over a reference that the caller already owns.
    explicit KUVPointer(T* object) : object_(object) {}
    KUVPointer(const KUVPointer& other) : object_(other.object_) {
        if (object_) object_->addRef();
    }
    // From a value object by run-time cast, taking over the caller's reference
    // when the cast succeeds; empty (the reference stays the caller's) when it fails.
    KUVPointer(KUV* object, KUVCastTag) : object_(castOf(object)) {}
    // From a holder of another type by run-time cast, with a reference of its own.
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    explicit KUVPointer(const KUVPointer<U>& other) : object_(castOf(other.get())) {
        if (object_) object_->addRef();
    }
    KUVPointer& operator=(const KUVPointer& other) {
        assign(other);
        return *this;
    }

    virtual ~KUVPointer() { release(); }
    virtual void release() {
        if (!object_) return;
        try {
            object_->release();
            object_ = nullptr;
        } catch (...) {
            // The object refused: it is left held as it was.
        }
    }
    virtual T* detach() {
        T* p = object_;
        object_ = nullptr;
        return p;
    }
    virtual T* getAddRef() {
        if (object_) object_->addRef();
        return object_;
    }
    virtual bool empty() { return isEmpty(); }
    virtual bool isEmpty() { return object_ == nullptr; }
    virtual bool isSet() { return !isEmpty(); }
    virtual void assign(const KUVPointer& other) {
        if (other.object_ == object_) return;
        T* incoming = other.object_;
        if (incoming) incoming->addRef();  // first, in case releasing ours frees the other's
        release();
        object_ = incoming;
    }
    virtual T* get() { return object_; }
    virtual T* get() const { return object_; }
    virtual T* getTyped() { return object_; }

    // Releases the current object and holds `object` with a reference of its own.
    void reset(T* object) {
        if (object) object->addRef();  // before the release: it may be the object held now
        release();
        object_ = object;
    }

private:
    template <class U>
    static T* castOf(U* object) {
        if constexpr (std::is_convertible_v<U*, T*>)
            return object;
        else
            return object ? dynamic_cast<T*>(object) : nullptr;
    }

    T* object_ = nullptr;
};

extern template class KUVPointer<MetaKuv>;
extern template class KUVPointer<MetaKuvDescriptor>;
extern template class KUVPointer<KUV_Struct>;
extern template class KUVPointer<MetaKuvVarDescriptor>;
extern template class KUVPointer<KUV_Array>;
extern template class KUVPointer<KUV>;
extern template class KUVPointer<StringEnumeration>;
