// The library's exception family: thrown by pointer, given back with
// DeleteKUVException.
#pragma once
#include "JString.h"
#include "KUV.h"

// Answers the message slots of the public interface (kept apart from JException,
// whose getMessage hands out a counted string).
class KUVException_Text : public virtual KUVException {
public:
    const char* getMessage() override { return text; }
    const char* getMessageText() override { return text; }

protected:
    // Borrowed, neither copied nor freed here: KUVException_Impl points it at the base class's
    // message text. Until then both getters answer the empty string.
    const char* text = "";
};

class KUVException_Impl : public JException, public virtual KUVException_Text {
public:
    explicit KUVException_Impl(const char* msg = nullptr);
    // JObject and the public interface both declare counting; these overrides settle it on the
    // single count that JObject keeps.
    void addRef() override { JObject::addRef(); }
    void release() override { JObject::release(); }
    // A constant: it says nothing about the count that addRef and release change.
    int getRefCount() override { return 1; }
};

// The virtual Name and KUVException_Impl share one KUVException base, so the message and counting
// overrides of KUVException_Impl also answer the calls made through Name. A null msg is passed on
// and becomes the general text.
#define KUV_DECLARE_EXCEPTION(Name)                                                          \
    class Name##_Impl : public virtual Name, public KUVException_Impl {                     \
    public:                                                                                  \
        explicit Name##_Impl(const char* msg = nullptr) : KUVException_Impl(msg) {}         \
    };

KUV_DECLARE_EXCEPTION(KUVArrayIndexOutOfBoundsException)
KUV_DECLARE_EXCEPTION(KUVNoSuchElementException)
KUV_DECLARE_EXCEPTION(KUVNoSuchTypeException)
KUV_DECLARE_EXCEPTION(KUVRenameException)
KUV_DECLARE_EXCEPTION(KUVMemBlockException)
#undef KUV_DECLARE_EXCEPTION

// These also are their base-library counterparts.
#define KUV_DECLARE_EXCEPTION2(Name, Base)                                                   \
    class Name##_Impl : public virtual Name, public KUVException_Impl, public Base {        \
    public:                                                                                  \
        explicit Name##_Impl(const char* msg = nullptr)                                      \
            : JException(msg ? msg : "General KUV exception."), KUVException_Impl(msg),       \
              Base(msg ? msg : "General KUV exception.") {}                                   \
        void addRef() override { JObject::addRef(); }                                        \
        void release() override { JObject::release(); }                                      \
        int getRefCount() override { return 1; }                                             \
    };

KUV_DECLARE_EXCEPTION2(KUVOutOfMemoryException, JOutOfMemoryException)
KUV_DECLARE_EXCEPTION2(KUVIOException, JIOException)
KUV_DECLARE_EXCEPTION2(KUVEOFException, JEOFException)
KUV_DECLARE_EXCEPTION2(KUVNullPointerException, JNullPointerException)
#undef KUV_DECLARE_EXCEPTION2

// Throws a new exception of the given kind by pointer.
template <class E>
[[noreturn]] void kuvThrow(const char* msg) {
    // The creator's count travels with the pointer, and whoever catches it gives it back with
    // DeleteKUVException. A handler for JException& does not match a pointer, so callers need one
    // for KUVException* as well.
    throw static_cast<E*>(new E(msg));
}
