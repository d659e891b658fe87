// Name: one counted reference to a vlxtext string, ordered by the string order.
#pragma once
#include "vlxtext.h"

#include <utility>

namespace VLX {

class Name {
public:
    Name() = default;
    // Adopts a string made by the caller (its count of 1 becomes this reference).
    static Name Adopt(VtString* s) {
        Name n;
        n.s_ = s;
        return n;
    }
    static Name FromText(const char* text) { return Adopt(vtFromText(text)); }
    explicit Name(VtString* shared) : s_(shared) { vtAddRef(s_); }
    Name(const Name& o) : s_(o.s_) { vtAddRef(s_); }
    Name(Name&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
    Name& operator=(Name o) noexcept {
        std::swap(s_, o.s_);
        return *this;
    }
    ~Name() { vtRelease(s_); }

    const char* Text() const { return vtText(s_); }
    VtString* Raw() const { return s_; }
    bool Usable() const { return vtUsable(s_) != 0; }
    int Kind() const { return vtKind(s_); }
    bool operator==(const Name& o) const { return vtEqual(s_, o.s_) != 0; }
    // The same contents as a string of the given kind (a new string only when
    // the kinds differ).
    Name AsKind(int kind) const {
        if (Kind() == kind) return *this;
        return Adopt(kind == 0 ? vtCopyContents(s_) : vtCopyContents2(s_));
    }

private:
    VtString* s_ = nullptr;
};

struct NameLess {
    bool operator()(const Name& a, const Name& b) const { return vtLess(a.Raw(), b.Raw()) != 0; }
};

}  // namespace VLX
