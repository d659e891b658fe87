/*
 * Strings held in a single malloc block of count, kind, length and text, shared by counting
 * holders. All four makers go through make, which returns null when memory runs out. The reading
 * functions accept null, so such a result behaves much like an empty string. No function changes
 * the text after it is made.
 */
#include "vlxtext.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

struct VtString {
    std::atomic<int> refs;
    int kind;
    size_t length;
    char text[1];  // length + 1 bytes
};

static VtString* make(const char* text, size_t length, int kind) {
    void* p = std::malloc(offsetof(VtString, text) + length + 1);
    if (!p) return nullptr;
    VtString* s = new (p) VtString{{1}, kind, length, {0}};
    if (length) std::memcpy(s->text, text, length);
    s->text[length] = 0;
    return s;
}

extern "C" {

VtString* vtFromText(const char* text) { return make(text, text ? std::strlen(text) : 0, 0); }
VtString* vtFromText2(const char* text) { return make(text, text ? std::strlen(text) : 0, 1); }
VtString* vtCopyContents(const VtString* source) {
    return source ? make(source->text, source->length, 0) : make(nullptr, 0, 0);
}
VtString* vtCopyContents2(const VtString* source) {
    return source ? make(source->text, source->length, 1) : make(nullptr, 0, 1);
}

void vtAddRef(VtString* s) {
    if (s) s->refs.fetch_add(1, std::memory_order_relaxed);
}

void vtRelease(VtString* s) {
    // fetch_sub gives the count before the subtraction, so 1 means the last holder left. The
    // acquire-release order completes the other holders' use before the block is freed.
    if (s && s->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        s->~VtString();
        std::free(s);
    }
}

const char* vtText(const VtString* s) { return s ? s->text : ""; }

int vtLess(const VtString* a, const VtString* b) {
    // Two nulls are not less than each other.
    if (!a || !b) return !a && b;
    size_t n = a->length < b->length ? a->length : b->length;
    int c = std::memcmp(a->text, b->text, n);
    // With an equal common part the shorter is less: "ab" before "abc".
    return c < 0 || (c == 0 && a->length < b->length);
}

int vtKind(const VtString* s) { return s ? s->kind : 0; }
int vtUsable(const VtString* s) { return s && s->length > 0; }
int vtEqual(const VtString* a, const VtString* b) {
    // Null equals only null, not an empty string.
    if (!a || !b) return a == b;
    return a->length == b->length && std::memcmp(a->text, b->text, a->length) == 0;
}
size_t vtLength(const VtString* s) { return s ? s->length : 0; }

}  // extern "C"
