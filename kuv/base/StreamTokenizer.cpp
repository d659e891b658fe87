/*
 * Splits a byte stream into tokens by feeding each byte to several small state machines at once. A
 * machine that rejects drops out, one that accepts stays in, and the first to complete supplies
 * the token's value and type. State -1 marks a machine that has finished or rejected, and it
 * throws if fed again before reset. StreamTokenizer resets the machines before each token, puts
 * back a byte that belongs to the next one, and keeps the value for getTokenValue.
 */
#include "StreamTokenizer.h"

namespace {
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHexLetter(int c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a hexadecimal digit, which callers check first; other input falls into the last branch
// and gives a meaningless number.
int hexValue(int c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
}  // namespace

// ---- WordFSM ----

WordFSM::WordFSM() : state(0), text(new MemoryPool(80, 80)), length(0), quoted(false) {}

int WordFSM::reset() {
    state = 0;
    // Rewinding the length is enough: the next word overwrites the pool from offset 0.
    length = 0;
    quoted = false;
    return 0;
}

void WordFSM::store(int c) {
    unsigned char b = static_cast<unsigned char>(c);
    text->write(length++, &b, 1);
}

int WordFSM::complete(int result) {
    // Copies the characters out of the pool, so the token's text outlives the next reset.
    JString* s = new JString(text.get(), 0, length);
    s->setQuoted(quoted);
    value = s;
    state = -1;
    return result;
}

int WordFSM::accept(int c) {
    switch (state) {
    case -1: throw TokenizerException("FSM has to be reset.");
    case 0:
        // The opening quote is noted but not stored, so "a-b" in quotes yields the three
        // characters a-b with the quoted flag set.
        if (c == '"') { quoted = true; state = 1; return Accept; }
        if (isLetter(c) || c == '@' || c == '_') { store(c); state = 1; return Accept; }
        state = -1;
        return Reject;
    case 1:
        if (isLetter(c) || isDigit(c) || c == '_') { store(c); return Accept; }
        if (c == '-') {
            if (quoted) { store(c); return Accept; }
            // An unquoted word gives up at a hyphen. This leaves the field to HashcodeFSM when a
            // hash code begins with a letter, as in ABCDEF01-.
            state = -1;
            return Reject;
        }
        if (c == '"') {
            if (quoted) return complete(CompleteWith);
            state = -1;
            return Reject;
        }
        if (c < 0) {
            if (quoted) throw TokenizerException("Reached end of file with no closing quote.");
            return complete(CompleteBefore);
        }
        // Inside quotes any other byte is text, including blanks, line ends and backslashes; there
        // are no escapes, and the next quote ends the word.
        if (quoted) { store(c); return Accept; }
        return complete(CompleteBefore);
    default: throw TokenizerException("Internal error in WordFSM.");
    }
}

JObject* WordFSM::returnValue() {
    if (value.isNull()) throw TokenizerException("WordFSM::returnValue(). nothing to return.");
    value->addRef();
    return value.get();
}

// ---- WhitespaceFSM ----

WhitespaceFSM::WhitespaceFSM() : state(0), completed(false) {}

int WhitespaceFSM::reset() {
    state = 0;
    completed = false;
    return 0;
}

// Collapses a run of blanks and tabs into one token; line ends are not blanks here and stop the
// run.
int WhitespaceFSM::accept(int c) {
    bool blank = c == ' ' || c == '\t';
    switch (state) {
    case -1: throw TokenizerException("FSM has to be reset.");
    case 0:
        if (blank) { state = 1; return Accept; }
        state = -1;
        return Reject;
    case 1:
        if (blank) return Accept;
        state = -1;
        completed = true;
        return c < 0 ? CompleteWith : CompleteBefore;
    default: throw TokenizerException("Internal error in WhitespaceFSM.");
    }
}

JObject* WhitespaceFSM::returnValue() {
    if (!completed) throw TokenizerException("Nothing to return.");
    // One string, made on first use, serves all whitespace tokens of this machine, so a caller
    // that changes it changes later tokens too.
    if (value.isNull()) value = new JString(" ");
    value->addRef();
    return value.get();
}

// ---- NumberFSM ----

NumberFSM::NumberFSM() { reset(); }

// Keeps the value twice: integerValue wraps at 32 bits, while wideValue stops growing once above
// 2^40. That is already past any 32-bit limit, and one more step from at most 2^40 cannot overflow
// 64 bits.
void NumberFSM::addDigit(uint32_t base, uint32_t d) {
    integerValue = integerValue * base + d;
    if (wideValue <= (uint64_t(1) << 40)) wideValue = wideValue * base + d;
}

int NumberFSM::reset() {
    state = 0;
    completed = false;
    overflowed = false;
    wideValue = 0;
    kind = 0;
    integerValue = 0;
    doubleValue = 0.0;
    scale = 0.1;
    negative = false;
    return 0;
}

// States: 0 start, 1 digits, 2 after a leading zero, 3 hexadecimal digits, 4 after a minus sign.
// For 12.5 the digits give 12, the point copies that to doubleValue, and 5 adds 5 * 0.1. The sign
// is applied later, in returnValue.
int NumberFSM::accept(int c) {
    auto done = [this]() { state = -1; completed = true; return int(CompleteBefore); };
    auto reject = [this]() { state = -1; return int(Reject); };
    auto point = [this]() { doubleValue = double(int32_t(integerValue)); kind = 2; scale = 0.1; state = 1; };
    switch (state) {
    case -1: throw TokenizerException("FSM has to be reset.");
    case 0:
        if (c == '-') { negative = true; state = 4; return Accept; }
        if (c == '.') { point(); return Accept; }
        if (c == '0') { state = 2; return Accept; }
        if (c >= '1' && c <= '9') { addDigit(10, uint32_t(c - '0')); state = 1; return Accept; }
        return reject();
    case 1:
        if (c == '.') {
            if (kind == 2) return reject();
            point();
            return Accept;
        }
        if (isDigit(c)) {
            if (kind == 2) {
                doubleValue += (c - '0') * scale;
                scale *= 0.1;
            } else {
                addDigit(10, uint32_t(c - '0'));
            }
            return Accept;
        }
        // A hexadecimal letter after plain digits, as in 1A, means this is no number; rejecting
        // leaves HashcodeFSM free to go on.
        if (isHexLetter(c)) return reject();
        return done();
    case 2:
        if (c == '.') { point(); return Accept; }
        if (c == 'x') { kind = 1; state = 3; return Accept; }
        // A leading zero does not mean octal: 007 is 7.
        if (isDigit(c)) { addDigit(10, uint32_t(c - '0')); state = 1; return Accept; }
        if (isHexLetter(c)) return reject();
        return done();
    case 3:
        if (isDigit(c) || isHexLetter(c)) { addDigit(16, uint32_t(hexValue(c))); return Accept; }
        return done();
    case 4:   // after the minus sign: "-0x" starts a negative hexadecimal number
        if (c == '.') { point(); return Accept; }
        if (c == '0') { state = 2; return Accept; }
        if (c >= '1' && c <= '9') { addDigit(10, uint32_t(c - '0')); state = 1; return Accept; }
        if (isHexLetter(c)) return reject();
        return done();
    default: throw TokenizerException("Internal error in NumberFSM.");
    }
}

JObject* NumberFSM::returnValue() {
    if (!completed) throw TokenizerException("Nothing to return.");
    if (kind == 2) return new JDouble(negative ? -doubleValue : doubleValue);
    // The limit is on the magnitude, so -2147483648 still fits while 2147483648 sets the flag and
    // comes out wrapped as -2147483648. Hexadecimal may use all 32 bits: 0xFFFFFFFF gives -1
    // without the flag.
    uint64_t limit = kind == 1 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    // Set here and not in accept, so lastOverflowed() is meaningful between this call and the next
    // reset.
    overflowed = wideValue > limit;
    uint32_t v = negative ? 0u - integerValue : integerValue;
    return new JInteger(int32_t(v));
}

// ---- NewlineFSM ----

NewlineFSM::NewlineFSM() : state(0), completed(false), value(new JString("\n")) {}

int NewlineFSM::reset() {
    state = 0;
    completed = false;
    return 0;
}

int NewlineFSM::accept(int c) {
    switch (state) {
    case -1: throw TokenizerException("FSM needs to be reset.");
    case 0:
        // Line feed and form feed are tokens on their own; a carriage return has to wait for the
        // line feed after it. The value is "\n" in all three cases.
        if (c == 10 || c == 12) { state = -1; completed = true; return CompleteWith; }
        if (c == 13) { state = 1; return Accept; }
        state = -1;
        return Reject;
    case 1:
        state = -1;
        if (c == 10) { completed = true; return CompleteWith; }
        return Reject;   // a lone carriage return is no token
    default: throw TokenizerException("Internal error in NewlineFSM.");
    }
}

JObject* NewlineFSM::returnValue() {
    if (!completed) throw TokenizerException("Nothing to return.");
    value->addRef();
    return value.get();
}

// ---- CommentFSM ----

CommentFSM::CommentFSM() : state(0), completed(false), text(new MemoryPool(80, 80)), length(0) {}

int CommentFSM::reset() {
    state = 0;
    completed = false;
    length = 0;
    return 0;
}

void CommentFSM::store(int c) {
    unsigned char b = static_cast<unsigned char>(c);
    text->write(length++, &b, 1);
}

int CommentFSM::complete(int result) {
    value = new JString(text.get(), 0, length);
    state = -1;
    completed = true;
    return result;
}

int CommentFSM::accept(int c) {
    switch (state) {
    case -1: throw TokenizerException("FSM has to be reset.");
    case 0:
        if (c == '/') { state = 1; return Accept; }
        state = -1;
        return Reject;
    case 1:
        if (c == '*') { state = 20; return Accept; }
        if (c == '/') { state = 10; return Accept; }
        state = -1;
        return Reject;
    case 10:
        // The line end is left in the stream, so it becomes a newline token of its own.
        if (c < 0 || c == 10 || c == 12 || c == 13) return complete(CompleteBefore);
        store(c);
        return Accept;
    case 20:
        if (c < 0) { state = -1; return Reject; }   // unterminated block comment: no token
        if (c == '*') { state = 21; return Accept; }
        store(c);
        return Accept;
    case 21:
        if (c == '/') return complete(CompleteWith);
        if (c < 0) { state = -1; return Reject; }
        store('*');
        store(c);
        state = 20;
        return Accept;
    default: throw TokenizerException("Internal error in CommentFSM.");
    }
}

JObject* CommentFSM::returnValue() {
    if (!completed || value.isNull()) throw TokenizerException("Nothing to return.");
    value->addRef();
    return value.get();
}

// ---- HashcodeFSM ----

HashcodeFSM::HashcodeFSM() : state(0), completed(false), digits{}, count(0), sawHyphen(false) {}

int HashcodeFSM::reset() {
    state = 0;
    completed = false;
    count = 0;
    sawHyphen = false;
    return 0;
}

int HashcodeFSM::accept(int c) {
    switch (state) {
    case -1: throw TokenizerException("FSM has to be reset.");
    case 0:
        // Hyphens are skipped wherever they stand, but at least one must occur before the 32nd
        // digit, or the run is rejected.
        if (c == '-') { sawHyphen = true; return Accept; }
        if (isDigit(c) || (c >= 'A' && c <= 'F')) digits[count++] = char(c);
        else if (c >= 'a' && c <= 'f') digits[count++] = char(c - 'a' + 'A');
        else { state = -1; return Reject; }
        if (count < 32) return Accept;
        // Finishing at 32 digits keeps count within the digits array, and the token ends without a
        // look at the byte after it.
        state = -1;
        if (!sawHyphen) return Reject;
        completed = true;
        return CompleteWith;
    default: throw TokenizerException("Internal error in HashcodeFSM.");
    }
}

JObject* HashcodeFSM::returnValue() {
    if (!completed) throw TokenizerException("Nothing to return.");
    auto hex = [this](int from, int n) {
        uint32_t v = 0;
        for (int i = from; i < from + n; ++i) v = v * 16u + uint32_t(hexValue(digits[i]));
        return v;
    };
    // Registry layout: Data1 (8 digits), Data2 (4), Data3 (4), then eight bytes of Data4.
    uint8_t b[16];
    uint32_t d1 = hex(0, 8), d2 = hex(8, 4), d3 = hex(12, 4);
    // The first three fields are stored low byte first: digits 01020304 become bytes 04 03 02 01,
    // and 0506 becomes 06 05. The last eight bytes keep the order they are written in.
    for (int k = 0; k < 4; ++k) b[k] = uint8_t(d1 >> (8 * k));
    b[4] = uint8_t(d2); b[5] = uint8_t(d2 >> 8);
    b[6] = uint8_t(d3); b[7] = uint8_t(d3 >> 8);
    for (int i = 0; i < 8; ++i) b[8 + i] = uint8_t(hex(16 + 2 * i, 2));
    return new JInt128Number(HashCode::fromBytes(b));
}

// ---- StreamTokenizer ----

StreamTokenizer::StreamTokenizer(JInputStream* in) : machines(new JVector(10, 0)), tokenStart(0) {
    input.share(in);
}

// Keeps two lists in step: machines holds the counts, while fsms has the typed pointers, since a
// static_cast cannot go from the virtual base JObject back to TokenizerFSM. The same index must
// mean the same machine in both.
void StreamTokenizer::addMachine(TokenizerFSM* m) {
    if (!m) return;
    machines->addElement(m);
    fsms.push_back(m);
}

void StreamTokenizer::removeMachine(TokenizerFSM* m) {
    int i = machines->indexOf(m);
    if (i < 0) return;
    machines->removeElementAt(i);
    fsms.erase(fsms.begin() + i);
}

void StreamTokenizer::addStandardMachines() {
    JPointer<TokenizerFSM> list[] = {new CommentFSM(), new NewlineFSM(), new NumberFSM(),
                                     new WhitespaceFSM(), new WordFSM(), new HashcodeFSM()};
    // List order matters when two machines complete on the same byte: the earlier one wins.
    for (auto& m : list) addMachine(m.get());
}

// With the standard machines, "ab 1" keeps word and hash code in play for a and b, as both are
// hexadecimal letters. The blank completes the word, is put back, and 6 is returned; the next call
// starts at the blank. The input must support JSeek.
int StreamTokenizer::nextToken() {
    // Dropped first, so that after a result of 0 or -1 getTokenValue throws instead of returning
    // the previous token.
    value.release();
    // The machines are held by their list, which nothing changes during a token.
    candidates.assign(fsms.begin(), fsms.end());
    for (TokenizerFSM* m : candidates) m->reset();
    tokenStart = int32_t(input->JTell());
    int c = 0;
    while (!candidates.empty()) {
        c = input->JRead();
        for (size_t i = 0; i < candidates.size();) {
            TokenizerFSM* m = candidates[i];
            int r = m->accept(c);
            if (r == TokenizerFSM::Reject) {
                // i stays put, because the next candidate has moved into this place.
                candidates.erase(candidates.begin() + std::ptrdiff_t(i));
                continue;
            }
            if (r == TokenizerFSM::Accept) {
                ++i;
                continue;
            }
            value = m->returnValue();
            // At the end of the input no byte was consumed, so there is none to put back.
            if (r == TokenizerFSM::CompleteBefore && c >= 0) {
                long back = input->JTell() - 1;
                input->JSeek(back < 0 ? 0 : back);
            }
            // Asked before any reset, since NumberFSM derives its type from the number just read.
            return m->getTokenType();
        }
    }
    // Also reached when a block comment is still open at the end: its machine rejects there, and
    // the result is 0 rather than -1.
    if (c < 0) return 0;
    // Back to where the token began. Calling again with the same machines fails in the same way,
    // so the caller must first move the input on.
    input->JSeek(tokenStart);
    return -1;
}

JObject* StreamTokenizer::getTokenValue() {
    if (value.isNull()) throw TokenizerException("Error reading tokens");
    value->addRef();
    return value.get();
}
