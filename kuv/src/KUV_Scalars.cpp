/*
 * Implements value objects that convert between boolean, int, double, GUID and text, plus a
 * resizable block of bytes. In the scalar classes each assign overload defined here converts its
 * argument to the stored kind and ends in set, which stores it and then calls changed(); a new
 * overload should take the same route. For int, double and GUID, asString formats into a stack
 * array and hands it to KUVTextBuffer::put, which copies it into a buffer owned by the object. The
 * memory block guards its raw storage with range checks and allocates new storage before it frees
 * the old.
 */
#include "KUV_Scalars.h"
#include "KUVException_Impl.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// ---- formatting ----

void kuvFormatInt(char* out, size_t n, int v) { std::snprintf(out, n, "%d", v); }

// Six decimals and no exponent: 2.5 gives 2.500000 and 0.0000001 gives 0.000000. Large values run
// to hundreds of digits, so the 32 bytes that do for an int are not enough here.
void kuvFormatDouble(char* out, size_t n, double v) { std::snprintf(out, n, "%f", v); }

// Writes 36 characters in upper case without braces, so n must be at least 37 to keep the whole
// text. A Data1 of 0x1A2B comes out as 00001A2B.
void kuvFormatGuid(char* out, size_t n, const GUID& g) {
    // The casts give the variadic call the unsigned int that %X expects, whatever integer types
    // the fields have.
    std::snprintf(out, n, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", unsigned(g.Data1), unsigned(g.Data2),
                  unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                  g.Data4[6], g.Data4[7]);
}

namespace {
bool textIsTrue(const char* s) {
    if (!s) return false;
    const char* t = "true";
    // Five rounds, so the terminator is compared too: "TRUE" passes, while "trues" fails at i = 4.
    // A shorter text fails at its own terminator, so nothing beyond it is read.
    for (int i = 0; i < 5; ++i) {
        char a = s[i], b = t[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}
}  // namespace

// The address stays the same until release, so a pointer from an earlier call then shows the newer
// text. t must not be null or point into buf_, which is cleared before the copy.
const char* KUVTextBuffer::put(const char* t) {
    if (!buf_) {
        buf_ = static_cast<char*>(std::malloc(size_t(size_)));
        if (!buf_) return nullptr;
    }
    std::memset(buf_, 0, size_t(size_));
    // Copies at most size_ - 1 characters; the cleared last byte ends the text. With size_ 8, a
    // longer text is cut to 7 characters.
    std::strncpy(buf_, t, size_t(size_) - 1);
    return buf_;
}

void KUVTextBuffer::release() {
    std::free(buf_);
    // Lets the next put allocate again and keeps the destructor from freeing the same memory
    // twice.
    buf_ = nullptr;
}

// ---- Boolean ----

KUV_Boolean_Impl::KUV_Boolean_Impl(bool v) : value(v) {}
// JObject is a virtual base, so this most derived class has to pass it the identity itself.
KUV_Boolean_Impl::KUV_Boolean_Impl(const JInt128& identity, bool v) : JObject(identity), value(v) {}
// Copies the value but not the identity, and gives null when the allocation fails.
KUV* KUV_Boolean_Impl::clone() { return new (std::nothrow) KUV_Boolean_Impl(value); }
// changed() runs after the store, and also when v equals the old value.
void KUV_Boolean_Impl::set(bool v) {
    value = v;
    changed();
}
KUV& KUV_Boolean_Impl::assign(const GUID& v) { set(guidToInt128(v).toInt() != 0); return *this; }
KUV& KUV_Boolean_Impl::assign(const char* v) { set(textIsTrue(v)); return *this; }
// NaN compares unequal to 0.0 and so becomes true.
KUV& KUV_Boolean_Impl::assign(const double& v) { set(v != 0.0); return *this; }
KUV& KUV_Boolean_Impl::assign(const int& v) { set(v != 0); return *this; }
KUV& KUV_Boolean_Impl::assign(const bool& v) { set(v); return *this; }

// ---- Int ----

KUV_Int_Impl::KUV_Int_Impl(int v) : value(v) {}
KUV_Int_Impl::KUV_Int_Impl(const JInt128& identity, int v) : JObject(identity), value(v) {}
KUV* KUV_Int_Impl::clone() { return new (std::nothrow) KUV_Int_Impl(value); }
void KUV_Int_Impl::set(int v) {
    value = v;
    changed();
}
const char* KUV_Int_Impl::asString() {
    char b[32];
    kuvFormatInt(b, sizeof b, value);
    return text.put(b);
}
KUV& KUV_Int_Impl::assign(const GUID& v) { set(guidToInt128(v).toInt()); return *this; }
KUV& KUV_Int_Impl::assign(const char* v) { set(kuvTextToInt(v)); return *this; }
KUV& KUV_Int_Impl::assign(const double& v) { set(kuvTruncToInt(v)); return *this; }
KUV& KUV_Int_Impl::assign(const int& v) { set(v); return *this; }
KUV& KUV_Int_Impl::assign(const bool& v) { set(v ? 1 : 0); return *this; }

// ---- Double ----

KUV_Double_Impl::KUV_Double_Impl(double v) : value(v) {}
KUV_Double_Impl::KUV_Double_Impl(const JInt128& identity, double v) : JObject(identity), value(v) {}
KUV* KUV_Double_Impl::clone() { return new (std::nothrow) KUV_Double_Impl(value); }
void KUV_Double_Impl::set(double v) {
    value = v;
    changed();
}
int KUV_Double_Impl::asInt() { return kuvTruncToInt(value); }
const char* KUV_Double_Impl::asString() {
    // The longest finite value takes 317 characters: a sign, 309 digits, the point and six
    // decimals.
    char b[1024];
    kuvFormatDouble(b, sizeof b, value);
    return text.put(b);
}
KUV& KUV_Double_Impl::assign(const GUID& v) { set(double(guidToInt128(v).toInt())); return *this; }
KUV& KUV_Double_Impl::assign(const char* v) { set(kuvTextToDouble(v)); return *this; }
KUV& KUV_Double_Impl::assign(const double& v) { set(v); return *this; }
KUV& KUV_Double_Impl::assign(const int& v) { set(double(v)); return *this; }
KUV& KUV_Double_Impl::assign(const bool& v) { set(v ? 1.0 : 0.0); return *this; }

// ---- GUID ----

KUV_guid_Impl::KUV_guid_Impl(const GUID& v) : value(v) {}
KUV* KUV_guid_Impl::clone() { return new (std::nothrow) KUV_guid_Impl(value); }
void KUV_guid_Impl::set(GUID v) {
    value = v;
    changed();
}
const char* KUV_guid_Impl::asString() {
    char b[40];
    kuvFormatGuid(b, sizeof b, value);
    return text.put(b);
}
namespace {
// The cast keeps the bit pattern of a negative number: -1 is passed on as 4294967295.
GUID guidOf(int v) { return int128ToGuid(JInt128(uint32_t(v))); }
}  // namespace
KUV& KUV_guid_Impl::assign(const GUID& v) { set(v); return *this; }
// The text passes through an int, so it can supply no more than 32 bits of the GUID.
KUV& KUV_guid_Impl::assign(const char* v) { set(guidOf(kuvTextToInt(v))); return *this; }
KUV& KUV_guid_Impl::assign(const double& v) { set(guidOf(kuvTruncToInt(v))); return *this; }
KUV& KUV_guid_Impl::assign(const int& v) { set(guidOf(v)); return *this; }
KUV& KUV_guid_Impl::assign(const bool& v) { set(guidOf(v ? 1 : 0)); return *this; }

// ---- String ----

KUV_String_Impl::KUV_String_Impl(const char* v) : text(new JString(v)) {}
KUV_String_Impl::KUV_String_Impl(const JInt128& identity, const char* v) : JObject(identity), text(new JString(v)) {}
// The clone builds a JString of its own, so a later set on one object does not reach the other.
KUV* KUV_String_Impl::clone() { return new (std::nothrow) KUV_String_Impl(text->getText()); }
void KUV_String_Impl::set(const char* v) {
    *text = v;   // a null text leaves the text as it is
    changed();
}
char KUV_String_Impl::charAt(int index) {
    // The terminator is out of range as well: for "abc", index 2 gives c and index 3 throws.
    if (!text->getText() || index < 0 || index >= text->length())
        kuvThrow<KUVArrayIndexOutOfBoundsException_Impl>("Attemping to reference past end of string.");
    return text->getText()[index];
}
KUV& KUV_String_Impl::assign(const GUID& v) {
    char b[40];
    kuvFormatGuid(b, sizeof b, v);
    set(b);
    return *this;
}
KUV& KUV_String_Impl::assign(const char* v) { set(v); return *this; }
KUV& KUV_String_Impl::assign(const double& v) {
    char b[1024];
    kuvFormatDouble(b, sizeof b, v);
    set(b);
    return *this;
}
KUV& KUV_String_Impl::assign(const int& v) {
    char b[32];
    kuvFormatInt(b, sizeof b, v);
    set(b);
    return *this;
}
KUV& KUV_String_Impl::assign(const bool& v) { set(v ? "true" : "false"); return *this; }

// ---- memory block ----

namespace {
const char kReadPastEnd[] = "Cannot read past the end of the memory block.";
const char kWritePastEnd[] = "Cannot write past the end of the memory block.";

// Storage of n zero bytes (null for 0); refuses what cannot be allocated.
unsigned char* allocBlock(int n) {
    // A negative count must stop here, since the cast to size_t would turn it into a huge one.
    if (n < 0) kuvThrow<KUVOutOfMemoryException_Impl>("Out of memory!");
    if (n == 0) return nullptr;
    auto* p = static_cast<unsigned char*>(std::calloc(size_t(n), 1));
    if (!p) kuvThrow<KUVOutOfMemoryException_Impl>("Out of memory!");
    return p;
}

// offset + length <= size without overflow, all non-negative.
bool inRange(int offset, int length, int size) {
    // Testing length against size first keeps size - length from going negative. With size 10,
    // offset 8 and length 3 the last test is 8 <= 7, so the range is refused; offset 10 with
    // length 0 is accepted.
    return offset >= 0 && length >= 0 && length <= size && offset <= size - length;
}
}  // namespace

KUV_MemBlock_Impl::KUV_MemBlock_Impl(int n, const void* bytes) : size(0), data(nullptr) {
    data = allocBlock(n);
    size = n;
    if (bytes && n) std::memcpy(data, bytes, size_t(n));
}

KUV_MemBlock_Impl::KUV_MemBlock_Impl(const JInt128& identity, int n) : JObject(identity), size(0), data(nullptr) {
    data = allocBlock(n);
    size = n;
}

KUV_MemBlock_Impl::~KUV_MemBlock_Impl() { std::free(data); }

// For an empty block copy is null, so read and write return at once. The catch frees the temporary
// copy when a step throws.
KUV* KUV_MemBlock_Impl::clone() {
    unsigned char* copy = allocBlock(size);
    try {
        read(0, copy, size);
        KUV_MemBlock_Impl* b = new (std::nothrow) KUV_MemBlock_Impl(size, nullptr);
        if (b) b->write(0, copy, size);
        std::free(copy);
        return b;
    } catch (...) {
        std::free(copy);
        throw;
    }
}

void KUV_MemBlock_Impl::read(int offset, void* destination, int length) {
    // A null destination is ignored before the range is checked, so a bad range raises nothing in
    // that case.
    if (!destination) return;
    if (!inRange(offset, length, size)) kuvThrow<KUVMemBlockException_Impl>(kReadPastEnd);
    if (length) std::memcpy(destination, data + offset, size_t(length));
}

void KUV_MemBlock_Impl::write(int offset, const void* source, int length) {
    if (!source) return;
    if (!inRange(offset, length, size)) kuvThrow<KUVMemBlockException_Impl>(kWritePastEnd);
    if (length) std::memcpy(data + offset, source, size_t(length));
}

// Growing from 4 to 6 bytes keeps the 4 and adds 2 zero bytes; shrinking to 3 drops the last one.
// Pointers from getData are invalid afterwards.
void KUV_MemBlock_Impl::setSize(int n) {
    unsigned char* d = allocBlock(n);   // a failure leaves the block as it was
    int keep = n < size ? n : size;
    if (keep > 0) std::memcpy(d, data, size_t(keep));
    std::free(data);
    data = d;
    size = n;
}

// Replaces size and contents together. Null bytes change nothing, not even the size, and a failed
// allocation leaves the old block in place.
void KUV_MemBlock_Impl::setData(int n, const void* bytes) {
    if (!bytes) return;
    // Copy first, then free: the source may be this block's own storage.
    unsigned char* d = allocBlock(n);
    if (n) std::memcpy(d, bytes, size_t(n));
    std::free(data);
    data = d;
    size = n;
}
