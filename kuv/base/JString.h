// Counted 8-bit strings and the base library's exception family.
#pragma once
#include "JObject.h"

class MemoryPool;

class JString : public virtual JObject {
public:
    explicit JString(const char* s);                         // null: a string without text
    JString(const HashCode& identity, const char* s);
    JString(const char* buffer, int offset, int length);     // exactly length bytes, then NUL
    JString(MemoryPool* pool, int offset, int length);
    ~JString() override;

    JString& operator=(const char* s);

    using JObject::equals;
    virtual bool equals(const char* s);
    virtual int length();
    virtual JString* substring(int begin, int end);
    virtual JString* substring(int begin);
    virtual void append(char c);
    virtual void append(const char* s);
    virtual void append(JString* other);
    virtual char getChar(int index);

    const char* getText() const { return text; }
    bool isQuoted() const { return quoted != 0; }
    void setQuoted(bool q) { quoted = q ? 1 : 0; }

private:
    void appendBytes(const char* s, int n);
    char* text;
    int32_t quoted;
};

class JException : public virtual JObject {
public:
    explicit JException(const char* msg);
    // With a fixed identity: used when no new identity can be had.
    JException(const HashCode& identity, const char* msg);
    JException(const JException&) = default;   // shares the message, one more count
    ~JException() override = default;

    virtual JString* getMessage();       // new count
    virtual JString* getMessage2();      // the same as getMessage
    // The message text, borrowed; "" when there is none.
    const char* messageText() const;

private:
    JPointer<JString> message;
};

#define KUV_DECLARE_JEXCEPTION(Name)                              \
    class Name : public virtual JException {                      \
    public:                                                       \
        explicit Name(const char* msg) : JException(msg) {}       \
        Name(const Name& o) : JObject(o), JException(o) {}        \
    };

KUV_DECLARE_JEXCEPTION(JOutOfMemoryException)
KUV_DECLARE_JEXCEPTION(JArrayIndexOutOfBoundsException)
KUV_DECLARE_JEXCEPTION(JNullPointerException)
KUV_DECLARE_JEXCEPTION(JEOFException)
KUV_DECLARE_JEXCEPTION(JIOException)
KUV_DECLARE_JEXCEPTION(JNoSuchElementException)
KUV_DECLARE_JEXCEPTION(TokenizerException)

#undef KUV_DECLARE_JEXCEPTION
