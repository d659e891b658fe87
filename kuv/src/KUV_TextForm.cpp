/*
 * Turns trees of KUV values into readable text and builds values again from such text. The writer
 * checks a whole tree first, collects its text in pending and then sends it out in one piece, so a
 * refused tree leaves the output untouched. The reader asks a tokenizer for tokens and seeks back
 * when it only wanted to look; what is no token is read as single characters from the same input.
 * Arrays and structs recurse on both sides. Meta values travel as structs marked with @type, which
 * typeStep turns back into the typed value.
 */
#include "KUV_Scalars.h"
#include "KUV_Streams.h"
#include <cstdio>
#include <new>

namespace {
const char kClosed[] = "The stream is closed.";

// The names are copied into the list, so it stays usable after the enumeration is released and
// while the caller looks each name up again.
std::vector<std::string> namesOf(KUV_Struct* s) {
    std::vector<std::string> r;
    if (auto* impl = dynamic_cast<KUV_Struct_Impl*>(s)) {   // the library's own struct: straight from its table
        impl->forEachVar([&](const std::string& n, KUV*) { r.push_back(n); });
        return r;
    }
    StringEnumeration* e = s->keys();
    while (e->hasMoreElements()) r.emplace_back(e->nextElement());
    e->release();
    return r;
}

// Decides whether a struct's name can stand without quotes: "@type" and "a_1" can, while "1a",
// "a-b" and the empty name are quoted. An "@" counts only as the first character. The plain ASCII
// ranges keep the answer independent of the locale.
bool bareName(const std::string& n) {
    if (n.empty()) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(n[0]) && n[0] != '_' && n[0] != '@') return false;
    for (size_t i = 1; i < n.size(); ++i)
        if (!letter(n[i]) && !(n[i] >= '0' && n[i] <= '9') && n[i] != '_') return false;
    return true;
}

std::string hashText(const JInt128& h) {
    char b[40];
    kuvFormatGuid(b, sizeof b, int128ToGuid(h));
    return b;
}

// The struct that a type description is written as, with a count for the caller.
KUV_Struct* structOf(KUV* v) {
    switch (v->getType()) {
    case KUV_TYPE_METAKUV: return dynamic_cast<MetaKuv*>(v)->getStruct();
    case KUV_TYPE_METAKUV_DESCRIPTOR: return dynamic_cast<MetaKuvDescriptor*>(v)->getStruct();
    case KUV_TYPE_METAKUV_VARDESCRIPTOR: return dynamic_cast<MetaKuvVarDescriptor*>(v)->getStruct();
    default: return nullptr;
    }
}
}  // namespace

// ---- writer ----

KUVASCIIOutputStream_Impl::KUVASCIIOutputStream_Impl(JDataOutput* o) { output.share(o); }

KUVASCIIOutputStream_Impl::~KUVASCIIOutputStream_Impl() = default;

// The writing calls reach the output through here, which is what makes them throw once the stream
// is closed.
JDataOutput* KUVASCIIOutputStream_Impl::data() {
    if (closed) kuvThrow<KUVIOException_Impl>(kClosed);
    return output.get();
}

void KUVASCIIOutputStream_Impl::put(const char* text) {
    if (text) pending.append(text);
}

// Empties pending by the swap before it writes, so a write that throws does not leave its text
// behind to be sent again with the next value.
void KUVASCIIOutputStream_Impl::flushPending() {
    std::string text;
    text.swap(pending);
    if (!text.empty()) data()->JWrite(reinterpret_cast<const unsigned char*>(text.data()), 0, int(text.size()));
}

// Checks the whole tree before anything is written: every value has a text
// form, no string holds a double quote (the form has no escape for it), and no
// container holds itself.
void KUVASCIIOutputStream_Impl::check(KUV* value, std::vector<KUV*>& path) {
    // A null passes the check because writeValue deals with it itself.
    if (!value) return;
    int type = value->getType();
    switch (type) {
    case KUV_TYPE_INT:
    case KUV_TYPE_BOOLEAN:
    case KUV_TYPE_DOUBLE:
    case KUV_TYPE_GUID:
    case KUV_TYPE_MEMBLOCK: return;
    case KUV_TYPE_STRING: {
        const char* t = dynamic_cast<KUV_String*>(value)->get();
        if (t && std::strchr(t, '"')) kuvThrow<KUVIOException_Impl>("General KUV exception.");
        return;
    }
    case KUV_TYPE_ARRAY:
    case KUV_TYPE_STRUCT:
    case KUV_TYPE_MANAGER:
    case KUV_TYPE_INDEXLIST:
    case KUV_TYPE_METAKUV:
    case KUV_TYPE_METAKUV_DESCRIPTOR:
    case KUV_TYPE_METAKUV_VARDESCRIPTOR: break;
    default: kuvThrow<KUVIOException_Impl>("General KUV exception.");
    }
    // The path holds the containers from the root down to this one, not all that were visited. A
    // value that appears twice side by side is therefore accepted, and only one that sits inside
    // itself is refused; without this test writeValue would recurse without end.
    for (KUV* p : path)
        if (p->isSameObject(value)) kuvThrow<KUVIOException_Impl>("General KUV exception.");
    path.push_back(value);
    if (type == KUV_TYPE_ARRAY) {
        auto* a = dynamic_cast<KUV_Array*>(value);
        for (int i = 0; i < a->countVars(); ++i) check(a->getVar(i), path);
    } else if (type == KUV_TYPE_STRUCT) {
        auto* s = dynamic_cast<KUV_Struct*>(value);
        for (const std::string& n : namesOf(s)) check(s->getVar(n.c_str()), path);
    } else if (type == KUV_TYPE_MANAGER) {
        JPointer<JEnumeration> e(dynamic_cast<KUV_Manager_Impl*>(value)->elements());
        while (e->hasMoreElements()) {
            JPointer<JObject> o(e->nextElement());
            check(kuvFromObject(o.get()), path);
        }
    } else if (type == KUV_TYPE_INDEXLIST) {
        auto* l = dynamic_cast<KUV_IndexList*>(value);
        KUV_Array* k = l->getKeys();
        KUV_Array* it = l->getItems();
        // Both arrays were handed over with a count, so they must be released when a nested check
        // throws too; the exception then goes on unchanged.
        try {
            check(k, path);
            check(it, path);
        } catch (...) {
            k->release();
            it->release();
            throw;
        }
        k->release();
        it->release();
    } else {
        KUV_Struct* s = structOf(value);
        try {
            check(s, path);
        } catch (...) {
            s->release();
            throw;
        }
        s->release();
    }
    // Leaves the path as it was found, ready for the next sibling. A throw skips this, which does
    // no harm since writeKuv drops the whole path then.
    path.pop_back();
}

void KUVASCIIOutputStream_Impl::writeKuv(KUV* value) {
    if (!value) return;
    // Called only for its test: a closed stream throws before the tree is walked.
    data();
    std::vector<KUV*> path;
    check(value, path);
    // Drops text that an earlier call may have left when it threw halfway through writeValue.
    pending.clear();
    writeValue(value, 0, true, -1);
    kuvConvertIO([&] { flushPending(); });
}

// Appends one value and its line break to pending. The caller passes indentFirst as false when the
// value follows "name = " on the same line. The typeHint is -1 except when a meta value passes its
// own type along with its struct.
void KUVASCIIOutputStream_Impl::writeValue(KUV* value, int indent, bool indentFirst, int typeHint) {
    if (!value) return;
    int type = value->getType();
    if (indentFirst) tabs(indent);
    char num[64];
    switch (type) {
    case KUV_TYPE_INT:
    case KUV_TYPE_BOOLEAN:
    case KUV_TYPE_DOUBLE:
    case KUV_TYPE_GUID: put(value->asString()); break;
    case KUV_TYPE_STRING: {
        const char* t = dynamic_cast<KUV_String*>(value)->get();
        put('"');
        put(t ? t : "");
        put('"');
        break;
    }
    case KUV_TYPE_MEMBLOCK: {
        auto* m = dynamic_cast<KUV_MemBlock*>(value);
        // The address is informational: its low 32 bits, all the format holds.
        std::snprintf(num, sizeof num, "void[%d] : 0x%08x", m->getSize(),
                      unsigned(uintptr_t(m->getData()) & 0xFFFFFFFFu));
        put(num);
        if (dumpMemBlocks) {
            put(" // \"");
            const char* d = static_cast<const char*>(m->getData());
            // Stops at the first zero byte or at the block's size, whichever comes first, and
            // prints nothing for a null pointer. Bytes 41 42 00 43 show as AB.
            for (int i = 0; d && i < m->getSize() && d[i]; ++i) put(d[i]);
            put('"');
        }
        break;
    }
    case KUV_TYPE_ARRAY: {
        auto* a = dynamic_cast<KUV_Array*>(value);
        put("[\n");
        for (int i = 0; i < a->countVars(); ++i) writeValue(a->getVar(i), indent + 4, true, -1);
        tabs(indent);
        put(']');
        break;
    }
    case KUV_TYPE_STRUCT: {
        auto* s = dynamic_cast<KUV_Struct*>(value);
        put('{');
        // A meta value looks like a plain struct apart from this mark on its opening line. The
        // reader needs no comma after it, since entries may also be divided by a line break alone.
        if (typeHint != 8 && typeHint != -1) {
            std::snprintf(num, sizeof num, " @type = %d", typeHint);
            put(num);
            // A descriptor's identity goes into the text as well, so that typeStep can create it
            // again under the same identity and a later ref can find it.
            if (typeHint == KUV_TYPE_METAKUV_DESCRIPTOR) {
                JInt128 id;
                s->getHashCode(&id);
                put(", @hashCode = ");
                put(hashText(id).c_str());
            }
        }
        put('\n');
        for (const std::string& n : namesOf(s)) {
            tabs(indent + 4);
            if (bareName(n)) put(n.c_str());
            else {
                put('"');
                put(n.c_str());
                put('"');
            }
            put(" = ");
            KUV* v = s->getVar(n.c_str());
            // writeValue adds nothing for a null, not even a line break, so the word and its break
            // are written here. The reader turns NULL back into a null pointer.
            if (v) writeValue(v, indent + 4, false, -1);
            else put("NULL\n");
        }
        tabs(indent);
        put('}');
        break;
    }
    case KUV_TYPE_MANAGER: {
        put("(\n");
        JPointer<JEnumeration> e(dynamic_cast<KUV_Manager_Impl*>(value)->elements());
        while (e->hasMoreElements()) {
            JPointer<JObject> o(e->nextElement());
            tabs(indent + 4);
            put(hashText(o->getHashCode()).c_str());
            put(" = ");
            writeValue(kuvFromObject(o.get()), indent + 4, false, -1);
        }
        tabs(indent);
        put(')');
        break;
    }
    case KUV_TYPE_INDEXLIST: {
        auto* l = dynamic_cast<KUV_IndexList*>(value);
        put("<\n");
        tabs(indent + 4);
        put("/* keys: */ \n");
        KUV_Array* k = l->getKeys();
        writeValue(k, indent + 4, true, -1);
        k->release();
        tabs(indent + 4);
        put("/* values: */ \n");
        KUV_Array* it = l->getItems();
        writeValue(it, indent + 4, true, -1);
        it->release();
        put('>');
        break;
    }
    case KUV_TYPE_METAKUV:
    case KUV_TYPE_METAKUV_DESCRIPTOR:
    case KUV_TYPE_METAKUV_VARDESCRIPTOR: {
        KUV_Struct* s = structOf(value);
        // The indentation was already written above, so the struct must not indent again; passing
        // the type makes it write its @type mark.
        writeValue(s, indent, false, type);
        s->release();
        return;   // the struct's line break is the value's
    }
    default: kuvThrow<KUVIOException_Impl>("General KUV exception.");
    }
    put('\n');
}

void KUVASCIIOutputStream_Impl::writeBytes(const void* b, int o, int n) {
    kuvConvertIO([&] { data()->JWrite(static_cast<const unsigned char*>(b), o, n); });
}
void KUVASCIIOutputStream_Impl::writeByte(int b) { kuvConvertIO([&] { data()->JWrite(b); }); }
void KUVASCIIOutputStream_Impl::flush() { kuvConvertIO([&] { data()->JFlush(); }); }
void KUVASCIIOutputStream_Impl::seek(long p) { kuvConvertIO([&] { data()->JSeek(p); }); }
long KUVASCIIOutputStream_Impl::tell() { return closed ? -1 : output->JTell(); }
// The flag is set before the output is closed, so a JClose that throws is not tried a second time,
// and closing again does nothing.
void KUVASCIIOutputStream_Impl::close() {
    if (closed) return;
    closed = true;
    kuvConvertIO([&] { output->JClose(); });
}
void KUVASCIIOutputStream_Impl::writeString(const char* t) {
    if (!t) return;
    kuvConvertIO([&] { data()->JWrite(reinterpret_cast<const unsigned char*>(t), 0, int(std::strlen(t))); });
}
// Going through signed char gives the same text whether plain char is signed or not: the byte 0xFF
// is written as -1.
void KUVASCIIOutputStream_Impl::writeInt8(char v) {
    char b[16];
    std::snprintf(b, sizeof b, "%d", int(static_cast<signed char>(v)));
    writeString(b);
}
void KUVASCIIOutputStream_Impl::writeInt16(short v) {
    char b[16];
    std::snprintf(b, sizeof b, "%d", int(v));
    writeString(b);
}
void KUVASCIIOutputStream_Impl::writeInt32(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%d", v);
    writeString(b);
}
// Writes the high and then the low 32 bits, each as an unsigned decimal padded to eight digits.
// The value 4294967298 is 1 and 2 in its halves and gives "0000000100000002". A half above
// 99999999 takes up to ten digits, so -1 gives "42949672954294967295".
void KUVASCIIOutputStream_Impl::writeInt64(long long v) {
    char b[32];
    uint64_t u = uint64_t(v);
    std::snprintf(b, sizeof b, "%08u%08u", unsigned(u >> 32), unsigned(u & 0xFFFFFFFFu));
    writeString(b);
}
// Four words, the highest first, in the same padded form. With ten digits each they need 40
// characters and the closing zero, which fits in 48.
void KUVASCIIOutputStream_Impl::writeInt128(JInt128 v) {
    char b[48];
    std::snprintf(b, sizeof b, "%08u%08u%08u%08u", unsigned(v.w3), unsigned(v.w2), unsigned(v.w1), unsigned(v.w0));
    writeString(b);
}
// The largest double has 309 digits before the point; with sign, point, six decimals and closing
// zero that makes 318 bytes.
void KUVASCIIOutputStream_Impl::writeDouble(double v) {
    char b[400];
    std::snprintf(b, sizeof b, "%f", v);
    writeString(b);
}

// ---- reader ----

KUVASCIIInputStream_Impl::KUVASCIIInputStream_Impl(JDataInput* in)
    : manager(new KUV_Manager_Impl()), definedNames(new JVector(5, 5)), definedTexts(new JVector(5, 5)) {
    input.share(in);
    tokenizer = new StreamTokenizer(in);
    // Kept as a member because nextToken asks this machine about overflow after each integer
    // token.
    numbers = new NumberFSM();
    JPointer<TokenizerFSM> comment(new CommentFSM()), newline(new NewlineFSM()), whitespace(new WhitespaceFSM()),
        word(new WordFSM()), hash(new HashcodeFSM());
    tokenizer->addMachine(comment.get());
    tokenizer->addMachine(newline.get());
    tokenizer->addMachine(numbers.get());
    tokenizer->addMachine(whitespace.get());
    tokenizer->addMachine(word.get());
    tokenizer->addMachine(hash.get());
}

KUVASCIIInputStream_Impl::~KUVASCIIInputStream_Impl() = default;

JDataInput* KUVASCIIInputStream_Impl::data() {
    if (closed) kuvThrow<KUVIOException_Impl>(kClosed);
    return input.get();
}

// Takes one token from the input. The other methods rely on these kinds: 0 is the end, -1 means
// that no machine matched and the character must be read directly, 1 adds a line, 3 is an Int, 4 a
// Double, 6 a word or quoted string and 7 a hash code.
int KUVASCIIInputStream_Impl::nextToken() {
    data();
    int k = tokenizer->nextToken();
    if (k == 3 && numbers->lastOverflowed()) syntaxError();   // an Int beyond 32 bits
    return k;
}

JObject* KUVASCIIInputStream_Impl::tokenValue() { return tokenizer->getTokenValue(); }

// Tells the kind of the next token that matters and leaves the input at its start. Kinds 1, 2 and
// 5 are consumed on the way; the token itself is read and then undone by a seek, so the input has
// to support JTell and JSeek. After an answer of -1, readChar gets the character in question.
int KUVASCIIInputStream_Impl::peekToken() {
    while (true) {
        long here = data()->JTell();
        // A line break is counted one round later, just before the next token is read. That way a
        // syntax error raised by that token already reports the new line.
        if (lastKind == 1) ++line;
        lastKind = nextToken();
        if (lastKind == 1 || lastKind == 2 || lastKind == 5) continue;
        input->JSeek(here < 0 ? 0 : here);
        int k = lastKind;
        lastKind = 0;   // the caller reads this token again
        return k;
    }
}

// Unlike peekToken this consumes the token it answers, so tokenValue belongs to it.
int KUVASCIIInputStream_Impl::nextSignificant() {
    while (true) {
        int k = nextToken();
        if (k == 1) ++line;
        if (k != 1 && k != 2 && k != 5) return k;
    }
}

int KUVASCIIInputStream_Impl::readChar() { return data()->JRead(); }

// The end of input, a negative value, took no byte, so there is nothing to step back over.
void KUVASCIIInputStream_Impl::unreadChar(int c) {
    if (c < 0) return;
    long p = input->JTell();
    input->JSeek(p > 0 ? p - 1 : 0);
}

// Does not return. Callers depend on that and go straight on to use the token they have just
// tested.
void KUVASCIIInputStream_Impl::syntaxError() {
    char msg[96];
    std::snprintf(msg, sizeof msg, "Error reading KUV - syntax error at line: %d", line);
    kuvThrow<KUVIOException_Impl>(msg);
}

// Registers the new value with the manager, where a later ref looks it up by identity.
KUV* KUVASCIIInputStream_Impl::create(int type) {
    KUV* v = manager->createKuv(type);
    manager->addKuv(v);
    return v;
}

KUV* KUVASCIIInputStream_Impl::readKuv() { return readValue(); }

// An integer token directly followed by "-" may be the first group of a hash
// code written with decimal digits only: read again from start as a hash code,
// and keep that reading when it completes.
bool KUVASCIIInputStream_Impl::hashCodeAt(long start) {
    // The position after the integer is kept, because each way out that answers false must leave
    // the input there. In "5-3" the hash reading fails and the Int 5 stands.
    long after = input->JTell();
    int c = input->JRead();
    input->JSeek(after);
    if (c != '-' || start < 0) return false;
    input->JSeek(start);
    // A separate tokenizer that knows only hash codes is needed, as the full one would take the
    // digits as an integer again.
    JPointer<StreamTokenizer> t(new StreamTokenizer(input.get()));
    JPointer<TokenizerFSM> h(new HashcodeFSM());
    t->addMachine(h.get());
    if (t->nextToken() == 7) {
        hashToken = t->getTokenValue();
        return true;
    }
    input->JSeek(after);
    return false;
}

KUV* KUVASCIIInputStream_Impl::readValue() {
    int kind = peekToken();
    // The end of input before a value has its own exception type, so a caller can tell it from a
    // syntax error.
    if (kind == 0) {
        nextToken();
        kuvThrow<KUVEOFException_Impl>(nullptr);
    }
    if (kind > 0) {
        long start = data()->JTell();
        nextToken();
        JPointer<JObject> v(tokenValue());
        if (kind == 3 && hashCodeAt(start)) {   // digits that begin a hash code
            kind = 7;
            // The assignment takes a count of its own, and the release then empties the member for
            // the next use.
            v = hashToken;
            hashToken.release();
        }
        switch (kind) {
        case 7: {
            KUV* g = create(KUV_TYPE_GUID);
            dynamic_cast<KUV_guid*>(g)->set(int128ToGuid(dynamic_cast<JInt128Number*>(v.get())->getValue()));
            return g;
        }
        case 3: {
            KUV* i = create(KUV_TYPE_INT);
            dynamic_cast<KUV_Int*>(i)->set(dynamic_cast<JNumber*>(v.get())->intValue());
            return i;
        }
        case 4: {
            KUV* d = create(KUV_TYPE_DOUBLE);
            dynamic_cast<KUV_Double*>(d)->set(dynamic_cast<JNumber*>(v.get())->doubleValue());
            return d;
        }
        case 6: {
            auto* w = dynamic_cast<JString*>(v.get());
            // Quotes decide first: "true" in quotes is a string, while the bare word is a boolean.
            // Bare words are matched exactly, so True is a syntax error.
            if (w->isQuoted()) {
                KUV* s = create(KUV_TYPE_STRING);
                dynamic_cast<KUV_String*>(s)->set(w->getText());
                return s;
            }
            if (w->equals("true") || w->equals("false")) {
                KUV* b = create(KUV_TYPE_BOOLEAN);
                dynamic_cast<KUV_Boolean*>(b)->set(w->equals("true"));
                return b;
            }
            if (w->equals("null") || w->equals("NULL")) return nullptr;
            if (w->equals("ref") || w->equals("REF")) {
                if (peekToken() != -1 || readChar() != '(') syntaxError();
                // The identity, also when its first group is written in decimal digits only.
                int hk = peekToken();
                long hashStart = data()->JTell();
                if (hk != 7 && hk != 3) syntaxError();
                nextToken();
                JPointer<JObject> h(tokenValue());
                if (hk == 3) {
                    // Inside ref( ) a plain integer is no identity, so digits that do not grow
                    // into a full hash code are refused.
                    if (!hashCodeAt(hashStart)) syntaxError();
                    h = hashToken;
                    hashToken.release();
                }
                JInt128 id = dynamic_cast<JInt128Number*>(h.get())->getValue();
                if (peekToken() != -1 || readChar() != ')') syntaxError();
                // Only values the manager already knows can be named, so a ref must come after the
                // value it points to.
                if (!manager->containsKuv(id)) syntaxError();
                return manager->getKuv(id);
            }
            syntaxError();
        }
        default: syntaxError();
        }
    }
    // No token: one character of the input itself.
    int c = readChar();
    if (c == 0) return nullptr;
    if (c == '[' || c == '{') {
        // Tested before the count goes up: with a maxDepth of 2, [[1]] is read and [[[1]]] throws
        // at its third bracket.
        if (depth >= limits.maxDepth) kuvThrow<KUVIOException_Impl>("KUV records nested too deeply.");
        ++depth;
        try {
            KUV* r = c == '[' ? readArrayBody() : readStructBody();
            --depth;
            return r;
        } catch (...) {
            // The count must fall on failure too, or each failed read would leave the stream with
            // less depth for the next one.
            --depth;
            throw;
        }
    }
    // Handles "#define NAME text": stores the name and the text up to the next white space, then
    // answers the value that follows. For "#define A 10" before a struct, "A" and "10" are stored
    // and the struct is returned.
    if (c == '#') {
        int k = nextToken();
        JPointer<JObject> w(k == 6 ? tokenValue() : nullptr);
        if (k != 6 || !dynamic_cast<JString*>(w.get())->equals("define")) syntaxError();
        if (peekToken() != 6) syntaxError();
        nextToken();
        JPointer<JObject> name(tokenValue());
        definedNames->addElement(name.get());
        peekToken();
        std::string text;
        while (true) {
            int ch = readChar();
            if (ch < 0 || ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r') break;
            text.push_back(char(ch));
        }
        JPointer<JString> t(new JString(text.c_str()));
        definedTexts->addElement(t.get());
        return readValue();
    }
    syntaxError();
    return nullptr;
}

KUV* KUVASCIIInputStream_Impl::readArrayBody() {
    KUV* arr = create(KUV_TYPE_ARRAY);
    // Takes over the count from create, so an exception from any element releases the half-built
    // array. On success detach passes that count to the caller.
    JPointer<KUV_Impl> hold(kuvImpl(arr));
    auto* a = dynamic_cast<KUV_Array*>(arr);
    // An empty array has to be caught here, since readValue does not accept a closing bracket.
    if (peekToken() == -1) {
        int c = readChar();
        if (c == ']') return hold.detach();
        unreadChar(c);
    }
    while (true) {
        {
            KUV* e = readValue();
            // Drops the reader's count once the element is appended, also if appendVar throws.
            JPointer<KUV_Impl> eh(kuvImpl(e));
            a->appendVar(e);
        }
        int k = peekToken();
        // Commas are optional: "[1 2]" and "[1, 2]" read alike. The end of input also goes round
        // again, where readValue throws its end-of-input exception.
        if (k != -1) continue;
        int c = readChar();
        if (c == ']') return hold.detach();
        // After a comma another value must follow, so "[1,]" fails in readValue at the bracket.
        if (c == ',') {
            peekToken();
            continue;
        }
        // The character may open a nested array or struct, so it is put back for readValue to
        // judge.
        unreadChar(c);
    }
}

KUV* KUVASCIIInputStream_Impl::readStructBody() {
    KUV* sv = create(KUV_TYPE_STRUCT);
    JPointer<KUV_Impl> hold(kuvImpl(sv));
    auto* s = dynamic_cast<KUV_Struct*>(sv);
    bool done = false;
    if (peekToken() == -1) {
        int c = readChar();
        if (c == '}') done = true;
        else unreadChar(c);
    }
    while (!done) {
        // Bare and quoted names both arrive as kind 6. Everything else fails here, including the
        // end of input, so an unclosed struct gives a syntax error where an unclosed array gives
        // the end-of-input exception.
        if (nextSignificant() != 6) syntaxError();
        JPointer<JObject> n(tokenValue());
        std::string name = dynamic_cast<JString*>(n.get())->getText();
        if (peekToken() != -1 || readChar() != '=') syntaxError();
        KUV* v = readValue();
        JPointer<KUV_Impl> vh(kuvImpl(v));
        s->addVar(name.c_str(), v);
        int k = peekToken();
        if (k != -1) continue;
        int c = readChar();
        if (c == '}') break;
        if (c == ',') {
            peekToken();
            continue;
        }
        unreadChar(c);
    }
    // Runs only after the closing brace, because @type and the entries that go with it may stand
    // anywhere in the struct. When a typed value comes back, hold releases the plain struct.
    KUV* r = typeStep(sv);
    if (r == sv) return hold.detach();
    return r;
}

KUV* KUVASCIIInputStream_Impl::typeStep(KUV* sv) {
    auto* s = dynamic_cast<KUV_Struct*>(sv);
    if (!s->containsVar("@type")) return sv;
    int type = s->getVarAsInt("@type");
    // Removed before the variables are copied, so the mark does not turn up as a variable of the
    // typed value.
    s->removeVar("@type");
    switch (type) {
    case KUV_TYPE_METAKUV: {
        KUV* m = create(KUV_TYPE_METAKUV);
        auto* mk = dynamic_cast<MetaKuv*>(m);
        KUV_Struct* inner = mk->getStruct();
        // getStruct handed out a count, which is given back as soon as the variables are in.
        inner->addVars(s);
        inner->release();
        if (s->containsVar("@desc")) mk->setDescriptor(dynamic_cast<MetaKuvDescriptor*>(s->getVar("@desc")));
        return m;
    }
    case KUV_TYPE_METAKUV_DESCRIPTOR: {
        KUV* d;
        // The identity must be given at creation, and it is taken out of the struct so that it
        // does not become a variable too.
        if (s->containsVar("@hashCode")) {
            JInt128 id = s->getVarAsInt128("@hashCode");
            s->removeVar("@hashCode");
            d = manager->createKuv(KUV_TYPE_METAKUV_DESCRIPTOR, id);
        } else {
            d = manager->createKuv(KUV_TYPE_METAKUV_DESCRIPTOR);
        }
        manager->addKuv(d);
        KUV_Struct* inner = dynamic_cast<MetaKuvDescriptor*>(d)->getStruct();
        inner->addVars(s);
        inner->release();
        return d;
    }
    case KUV_TYPE_METAKUV_VARDESCRIPTOR: {
        KUV* v = create(KUV_TYPE_METAKUV_VARDESCRIPTOR);
        KUV_Struct* inner = dynamic_cast<MetaKuvVarDescriptor*>(v)->getStruct();
        inner->addVars(s);
        inner->release();
        return v;
    }
    // With any other type number the value stays a plain struct, without its @type entry.
    default: return sv;
    }
}

int KUVASCIIInputStream_Impl::readBytes(void* b, int o, int n) {
    return kuvConvertIO([&] { return data()->JRead(static_cast<unsigned char*>(b), o, n); });
}
int KUVASCIIInputStream_Impl::readByte() { return kuvConvertIO([&] { return data()->JRead(); }); }
int KUVASCIIInputStream_Impl::skip(int n) { return kuvConvertIO([&] { return data()->JSkip(n); }); }
int KUVASCIIInputStream_Impl::available() { return kuvConvertIO([&] { return data()->JAvailable(); }); }
void KUVASCIIInputStream_Impl::close() {
    if (closed) return;
    closed = true;
    kuvConvertIO([&] { input->JClose(); });
}
void KUVASCIIInputStream_Impl::mark(int limit) { kuvConvertIO([&] { data()->JMark(limit); }); }
void KUVASCIIInputStream_Impl::reset() { kuvConvertIO([&] { data()->JReset(); }); }
bool KUVASCIIInputStream_Impl::markSupported() { return kuvConvertIO([&] { return data()->JMarkSupported(); }); }
void KUVASCIIInputStream_Impl::seek(long p) { kuvConvertIO([&] { data()->JSeek(p); }); }
long KUVASCIIInputStream_Impl::tell() { return closed ? -1 : input->JTell(); }

char KUVASCIIInputStream_Impl::readInt8() { return char(readInt32()); }
short KUVASCIIInputStream_Impl::readInt16() { return short(readInt32()); }
// Accepts an integer token only; text such as 5.0 is a syntax error here.
int KUVASCIIInputStream_Impl::readInt32() {
    if (nextSignificant() != 3) syntaxError();
    JPointer<JObject> v(tokenValue());
    return dynamic_cast<JNumber*>(v.get())->intValue();
}
long long KUVASCIIInputStream_Impl::readInt64() { kuvThrow<KUVException_Impl>("Not implemented."); }
JInt128 KUVASCIIInputStream_Impl::readInt128() { kuvThrow<KUVException_Impl>("Not implemented."); }
const char* KUVASCIIInputStream_Impl::readString() {
    if (peekToken() != 6) syntaxError();
    nextToken();
    JPointer<JObject> v(tokenValue());
    // Keeps the string alive for the caller, so the returned pointer is good until the next
    // readString or the end of the stream object. Copy the text if it is needed longer.
    lastText.share(dynamic_cast<JString*>(v.get()));
    return lastText->getText();
}
double KUVASCIIInputStream_Impl::readDouble() {
    // The counterpart of readInt32: a token read as an integer, such as 5, is refused.
    if (nextSignificant() != 4) syntaxError();
    JPointer<JObject> v(tokenValue());
    return dynamic_cast<JNumber*>(v.get())->doubleValue();
}
