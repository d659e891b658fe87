// Tokenizer that runs a list of small token machines side by side over a byte
// stream; the first machine to complete decides the token's kind and value.
#pragma once
#include "JNumber.h"
#include "JStream.h"
#include "JString.h"
#include "JVector.h"
#include <vector>

class TokenizerFSM : public virtual JObject {
public:
    enum Result { Reject = 0, Accept = 1, CompleteWith = 2, CompleteBefore = 3 };
    virtual int getTokenType() = 0;
    virtual int reset() = 0;
    virtual int accept(int c) = 0;        // c: 0..255, or -1 at the end of the input
    virtual JObject* returnValue() = 0;   // new count
};

class WordFSM : public virtual TokenizerFSM {
public:
    WordFSM();
    int getTokenType() override { return 6; }
    int reset() override;
    int accept(int c) override;
    JObject* returnValue() override;

private:
    void store(int c);
    int complete(int result);
    int32_t state;
    JPointer<MemoryPool> text;
    int32_t length;
    bool quoted;
    JPointer<JString> value;
};

class WhitespaceFSM : public virtual TokenizerFSM {
public:
    WhitespaceFSM();
    int getTokenType() override { return 5; }
    int reset() override;
    int accept(int c) override;
    JObject* returnValue() override;

private:
    int32_t state;
    bool completed;
    JPointer<JString> value;
};

class NumberFSM : public virtual TokenizerFSM {
public:
    NumberFSM();
    int getTokenType() override { return kind == 2 ? 4 : 3; }
    int reset() override;
    int accept(int c) override;
    JObject* returnValue() override;

    // Whether the last integer token left the 32 bits its value is kept in
    // (decimal beyond the signed range, hexadecimal beyond 32 bits).
    bool lastOverflowed() const { return overflowed; }

private:
    void addDigit(uint32_t base, uint32_t d);
    int32_t state;
    bool completed;
    bool overflowed;
    int32_t kind;   // 0 decimal integer, 1 hexadecimal, 2 with a point
    uint32_t integerValue;   // wraps in 32 bits
    uint64_t wideValue;      // the same digits, saturated in 64 bits
    double doubleValue;
    double scale;
    bool negative;
};

class NewlineFSM : public virtual TokenizerFSM {
public:
    NewlineFSM();
    int getTokenType() override { return 1; }
    int reset() override;
    int accept(int c) override;
    JObject* returnValue() override;

private:
    int32_t state;
    bool completed;
    JPointer<JString> value;
};

class CommentFSM : public virtual TokenizerFSM {
public:
    CommentFSM();
    int getTokenType() override { return 2; }
    int reset() override;
    int accept(int c) override;
    JObject* returnValue() override;

private:
    void store(int c);
    int complete(int result);
    int32_t state;
    bool completed;
    JPointer<MemoryPool> text;
    int32_t length;
    JPointer<JString> value;
};

class HashcodeFSM : public virtual TokenizerFSM {
public:
    HashcodeFSM();
    int getTokenType() override { return 7; }
    int reset() override;
    int accept(int c) override;
    JObject* returnValue() override;

private:
    int32_t state;
    bool completed;
    char digits[32];
    int32_t count;
    bool sawHyphen;
};

class StreamTokenizer : public virtual JObject {
public:
    explicit StreamTokenizer(JInputStream* in);

    virtual void addMachine(TokenizerFSM* m);
    virtual void removeMachine(TokenizerFSM* m);
    virtual int nextToken();   // kind, 0 at the end of the input, -1 when no machine accepts
    virtual JObject* getTokenValue();   // new count

    // The usual machine list: comment, newline, number, whitespace, word, hash code.
    void addStandardMachines();

private:
    JPointer<JInputStream> input;
    JPointer<JVector> machines;
    std::vector<TokenizerFSM*> fsms;         // the machines in list order, as machines (held by the list)
    std::vector<TokenizerFSM*> candidates;   // the machines still in the running for a token
    JPointer<JObject> value;
    int32_t tokenStart;
};
