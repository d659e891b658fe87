// The scalar values (boolean, int, double, GUID, string) and the memory block.
#pragma once
#include "KUV_Impl.h"

// The conversion buffer of asString: allocated on the first call with a fixed
// size, cleared and rewritten on each later call, released by freeString.
class KUVTextBuffer {
public:
    // Records the size without allocating, so a value that is not turned into text costs no
    // buffer. The size must be at least 1, because put keeps one byte for the terminator.
    explicit KUVTextBuffer(int size) : size_(size) {}
    ~KUVTextBuffer() { release(); }
    // A copy would hold the same buf_ and both destructors would free it.
    KUVTextBuffer(const KUVTextBuffer&) = delete;
    KUVTextBuffer& operator=(const KUVTextBuffer&) = delete;
    const char* put(const char* text);   // null when the buffer cannot be had
    void release();

private:
    int size_;
    // Null means that no buffer is held and the next put must allocate one.
    char* buf_ = nullptr;
};

// Keeps one bool and derives the other readings from it on demand, so there is no cached number to
// refresh in set. The text buffer is the exception: it keeps the text of the last asString call
// until the next one.
class KUV_Boolean_Impl : public virtual KUV_Boolean, public virtual KUV_Impl {
public:
    explicit KUV_Boolean_Impl(bool v);
    KUV_Boolean_Impl(const JInt128& identity, bool v);

    int getType() override { return KUV_TYPE_BOOLEAN; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    bool get() override { return value; }
    void set(bool v) override;

    bool asBoolean() override { return value; }
    int asInt() override { return value ? 1 : 0; }
    double asDouble() override { return value ? 1.0 : 0.0; }
    // The longer word, "false", needs 6 bytes with its terminator and fits the buffer of 8.
    const char* asString() override { return text.put(value ? "true" : "false"); }
    JInt128 asHashCode() override { return JInt128(value ? 1u : 0u); }
    void freeString() override { text.release(); }

    using KUV_Impl::assign;
    // Declaring assign here hides the base class overloads of that name; the using line above
    // keeps them callable.
    KUV& assign(const GUID& v) override;
    KUV& assign(const char* v) override;
    KUV& assign(const double& v) override;
    KUV& assign(const int& v) override;
    KUV& assign(const bool& v) override;

private:
    bool value;
    KUVTextBuffer text{8};
};

class KUV_Int_Impl : public virtual KUV_Int, public virtual KUV_Impl {
public:
    explicit KUV_Int_Impl(int v);
    KUV_Int_Impl(const JInt128& identity, int v);

    int getType() override { return KUV_TYPE_INT; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    int get() override { return value; }
    void set(int v) override;

    // Just 1 reads as true; 0, 2 and -1 read as false. Assigning the int 2 to a KUV_Boolean_Impl,
    // by contrast, stores true.
    bool asBoolean() override { return value == 1; }
    int asInt() override { return value; }
    double asDouble() override { return value; }
    const char* asString() override;
    // The cast keeps the 32 bits of a negative value: -1 hashes as 4294967295.
    JInt128 asHashCode() override { return JInt128(uint32_t(value)); }
    void freeString() override { text.release(); }

    using KUV_Impl::assign;
    KUV& assign(const GUID& v) override;
    KUV& assign(const char* v) override;
    KUV& assign(const double& v) override;
    KUV& assign(const int& v) override;
    KUV& assign(const bool& v) override;

private:
    int32_t value;
    KUVTextBuffer text{256};
};

class KUV_Double_Impl : public virtual KUV_Double, public virtual KUV_Impl {
public:
    explicit KUV_Double_Impl(double v);
    KUV_Double_Impl(const JInt128& identity, double v);

    int getType() override { return KUV_TYPE_DOUBLE; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    double get() override { return value; }
    void set(double v) override;

    // An exact comparison: 0.9999999 and 2.0 both read as false.
    bool asBoolean() override { return value == 1.0; }
    int asInt() override;
    double asDouble() override { return value; }
    const char* asString() override;
    // Hashes the result of asInt, so doubles that convert to the same int share a hash code. Equal
    // codes do not prove equal values.
    JInt128 asHashCode() override { return JInt128(uint32_t(asInt())); }
    void freeString() override { text.release(); }

    using KUV_Impl::assign;
    KUV& assign(const GUID& v) override;
    KUV& assign(const char* v) override;
    KUV& assign(const double& v) override;
    KUV& assign(const int& v) override;
    KUV& assign(const bool& v) override;

private:
    double value;
    // Has to hold 318 bytes, terminator included, for the longest finite value; put would cut the
    // text in a smaller buffer.
    KUVTextBuffer text{1024};
};

// The number readings go through guidToInt128 and then toInt, so different GUIDs can give the same
// asInt. Code that must tell GUIDs apart needs getAsInt128 or asHashCode, which use the full 128
// bits.
class KUV_guid_Impl : public virtual KUV_guid, public virtual KUV_Impl {
public:
    explicit KUV_guid_Impl(const GUID& v);

    int getType() override { return KUV_TYPE_GUID; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    GUID get() override { return value; }
    void set(GUID v) override;
    JInt128 getAsInt128() override { return guidToInt128(value); }

    // Follows asInt, so a GUID whose int reading is 0 is false even if other bits are set.
    bool asBoolean() override { return asInt() != 0; }
    int asInt() override { return guidToInt128(value).toInt(); }
    double asDouble() override { return asInt(); }
    const char* asString() override;
    JInt128 asHashCode() override { return guidToInt128(value); }
    void freeString() override { text.release(); }

    using KUV_Impl::assign;
    KUV& assign(const GUID& v) override;
    KUV& assign(const char* v) override;
    KUV& assign(const double& v) override;
    KUV& assign(const int& v) override;
    KUV& assign(const bool& v) override;

private:
    GUID value;
    // Room for the 36 characters of kuvFormatGuid and the terminator.
    KUVTextBuffer text{40};
};

// Keeps its text in a counted JString and parses it anew for each number reading. asString returns
// the holder's own text, so this class has no conversion buffer and no freeString override; the
// caller must not free the pointer.
class KUV_String_Impl : public virtual KUV_String, public virtual KUV_Impl {
public:
    explicit KUV_String_Impl(const char* v);
    KUV_String_Impl(const JInt128& identity, const char* v);

    int getType() override { return KUV_TYPE_STRING; }
    int getVersion() override { return 1; }
    KUV* clone() override;
    const char* get() override { return text->getText(); }
    void set(const char* v) override;
    int getLength() override { return text->length(); }
    char charAt(int index) override;
    bool equalsText(const char* v) override { return text->equals(v); }

    // The text holder itself, with a count of the caller's own.
    JPointer<JString> getJString() const { return text; }

    // Tests for the presence of a text, not its meaning: "false" and an empty text are both true,
    // and just a null text is false.
    bool asBoolean() override { return text->getText() != nullptr; }
    int asInt() override { return kuvTextToInt(text->getText()); }
    double asDouble() override { return kuvTextToDouble(text->getText()); }
    const char* asString() override { return text->getText(); }
    // Texts that kuvTextToInt reads as the same number share a hash code, so a match still needs a
    // comparison of the texts.
    JInt128 asHashCode() override { return JInt128(uint32_t(asInt())); }

    using KUV_Impl::assign;
    KUV& assign(const GUID& v) override;
    KUV& assign(const char* v) override;
    KUV& assign(const double& v) override;
    KUV& assign(const int& v) override;
    KUV& assign(const bool& v) override;

private:
    // Set by the constructors and not replaced later. set changes the JString in place, so whoever
    // got it from getJString sees the new text too.
    JPointer<JString> text;
};

// Owns size bytes from calloc, and data is null exactly when size is 0. Code that changes one of
// the two must change the other, since the range checks in read and write rely on size alone.
class KUV_MemBlock_Impl : public virtual KUV_MemBlock, public virtual KUV_Impl {
public:
    KUV_MemBlock_Impl(int size, const void* data);
    KUV_MemBlock_Impl(const JInt128& identity, int size);
    ~KUV_MemBlock_Impl() override;

    int getType() override { return KUV_TYPE_MEMBLOCK; }
    int getVersion() override { return 1; }
    KUV* clone() override;

    void read(int offset, void* destination, int length) override;
    void write(int offset, const void* source, int length) override;
    void setSize(int size) override;
    int getSize() override { return size; }
    // Gives direct access without range checks. The pointer is null for an empty block and stays
    // valid until setSize, setData or destruction frees the storage.
    void* getData() override { return data; }
    void setData(int size, const void* data) override;

private:
    int32_t size;
    unsigned char* data;
};

// Formatting shared by the conversions.
void kuvFormatInt(char* out, size_t n, int v);
// n counts the terminator; a text that does not fit is cut.
void kuvFormatDouble(char* out, size_t n, double v);
void kuvFormatGuid(char* out, size_t n, const GUID& g);
