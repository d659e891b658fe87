// Reader, writer and value decoders of the controls' property strings.
#include "ccprops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cc {

// Reads and writes "code`value`" property strings and unpacks the bit fields in their values.
// ReadHex moves the cursor for PairReader::Next, ReadCopyList and DecodeFontText. Next reads a
// code, lets IsStringCode choose between text and number, and leaves the cursor behind the closing
// backtick; a text it returns is malloc'ed and must be freed by the caller. FormatPair writes a
// pair whole or not at all, and WriteButtonString relies on that to chain pairs. The Decode
// functions work on their arguments alone.
bool IsStringCode(uint32_t code, Dialect d) {
    if (d == Dialect::Positioner) return (code & PC_STRING) != 0;
    return (code & (PC_STRING | PC_HANDLE | PC_GDI_HANDLE)) == PC_STRING;
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint32_t ReadHex(const char*& p) {
    const char* s = p;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v') ++s;
    bool neg = false;
    if (*s == '+' || *s == '-') { neg = *s == '-'; ++s; }
    // The prefix is skipped only when a hex digit follows; for a bare "0x" the zero is read and
    // the cursor stops on the x.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && hexDigit(s[2]) >= 0) s += 2;
    if (hexDigit(*s) < 0) return 0;  // nothing read: the cursor stays
    uint64_t v = 0;
    bool over = false;
    for (int d; (d = hexDigit(*s)) >= 0; ++s) {
        v = v * 16 + static_cast<unsigned>(d);
        // Holding v at the limit keeps the 64-bit product from wrapping however many digits
        // follow; the loop still consumes them all.
        if (v > 0xFFFFFFFFull) { over = true; v = 0xFFFFFFFFull; }
    }
    p = s;
    // An overflow saturates whatever the sign; otherwise a minus negates modulo 2^32, so "-1"
    // gives 0xFFFFFFFF.
    if (over) return 0xFFFFFFFFu;
    uint32_t r = static_cast<uint32_t>(v);
    return neg ? static_cast<uint32_t>(0u - r) : r;
}

// At the end of the text it returns the NUL itself, not a position behind it, so callers can still
// test the result.
static const char* afterBacktick(const char* p) {
    while (*p && *p != kBacktick) ++p;
    return *p ? p + 1 : p;
}

bool PairReader::Next(Pair& out) {
    allocFailed_ = false;
    // The previous pair's str is overwritten, not freed; the caller has to free it before calling
    // again.
    out = Pair{};
    if (!*p_) return false;
    const char* s = p_;
    uint32_t code = ReadHex(s);
    if (d_ == Dialect::Button) {
        // The button ignores anything between the digits and the backtick: " 0x24 zz`" is code 24.
        s = afterBacktick(s);
    } else if (*s) {
        ++s;  // the positioner skips exactly one character after the digits
    }
    if (!*s) { p_ = s; return false; }  // a code without a value ends the text
    if (IsStringCode(code, d_)) {
        const char* e = s;
        bool dbcs = d_ == Dialect::Button && (code & PC_ICON_OR_DBCS) && lead_;
        while (*e && *e != kBacktick) {
            // Steps over a double-byte character whole, since its second byte may equal a
            // backtick. The e[1] test keeps a lead byte at the very end from carrying e past the
            // NUL.
            if (dbcs && lead_(static_cast<unsigned char>(*e)) && e[1]) e += 2;
            else ++e;
        }
        size_t n = static_cast<size_t>(e - s);
        // An empty text leaves str null while isString is true, as in "171``".
        if (n) {
            out.str = static_cast<char*>(std::malloc(n + 1));
            if (out.str) {
                std::memcpy(out.str, s, n);
                out.str[n] = 0;
            } else {
                // The pair is still returned, with a null str; the flag tells this from an empty
                // text and is reset by the next call.
                allocFailed_ = true;
            }
        }
        out.isString = true;
        // Marks the string as the receiver's own: both 171 and 8171 come back as 4171.
        if (d_ == Dialect::Button) code = (code | PC_ADOPT) & ~PC_BORROW;
        s = e;
    } else {
        out.value = ReadHex(s);
        // The value is a plain number from the text, so the kind bits must not make it pass for a
        // handle or string: 1171 becomes 71.
        if (d_ == Dialect::Button) code &= ~(PC_STRING | PC_HANDLE | PC_GDI_HANDLE);
    }
    out.code = code;
    p_ = afterBacktick(s);
    return true;
}

static size_t putPair(char* out, const char* buf, int n, size_t room) {
    // n excludes the NUL, hence the + 1. Without room nothing is written and 0 is returned.
    if (n < 0 || static_cast<size_t>(n) + 1 > room) return 0;
    std::memcpy(out, buf, static_cast<size_t>(n) + 1);
    return static_cast<size_t>(n);
}

size_t FormatPair(char* out, uint32_t code, uint32_t value, size_t room) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%lX%c%lX%c", static_cast<unsigned long>(code), kBacktick,
                          static_cast<unsigned long>(value), kBacktick);
    return putPair(out, buf, n, room);
}

size_t FormatPair(char* out, uint32_t code, const char* value, size_t room) {
    if (!value) value = "";
    char head[16];
    int h = std::snprintf(head, sizeof head, "%lX%c", static_cast<unsigned long>(code), kBacktick);
    size_t len = std::strlen(value);
    // Counts the code, the text and both backticks but not the NUL: "171`abc`" is 8 and needs a
    // room of 9.
    size_t n = static_cast<size_t>(h) + len + 1;
    if (n + 1 > room) return 0;
    std::memcpy(out, head, static_cast<size_t>(h));
    std::memcpy(out + h, value, len);
    out[n - 1] = kBacktick;
    out[n] = 0;
    return n;
}

size_t WriteButtonString(uint32_t style, char* out, size_t room) {
    if (room == 0) return 0;
    // Terminates the text first, so it is a valid empty string even when no pair fits.
    out[0] = 0;
    size_t used = 0;
    // A pair that does not fit adds 0, leaving used and the terminator where they were for the
    // next attempt.
    used += FormatPair(out + used, 0x00, 0x241, room - used);
    used += FormatPair(out + used, 0xF0, style & 0xFFFF, room - used);
    used += FormatPair(out + used, 0xE0, style >> 16, room - used);
    return used;
}

const char kDefaultCopyList[] =
    "0`F0`E0`B0`A0`90`80`70`60`50`40`30`20`10`F3`F4`F5`F6`F7`F8`F9`FA`FB`FC`FD`FE`FF";

std::vector<uint32_t> ReadCopyList(const char* text) {
    if (!text || !*text) text = kDefaultCopyList;
    std::vector<uint32_t> codes;
    const char* p = text;
    while (*p) {
        const char* before = p;
        uint32_t code = ReadHex(p);
        p = afterBacktick(p);
        if (p == before) break;
        if ((code & PC_ATTR_MASK) == 0) {
            codes.push_back(code);
            continue;
        }
        // One entry per state named in the code: F3 gives 13, 23 and 43, and 51 gives 11 and 41.
        // Bit 0x80 is dropped along with the state bits.
        for (uint32_t st : {PC_STATE_UP, PC_STATE_SELD, PC_STATE_GRAY})
            if (code & st) codes.push_back((code & ~(PC_STATE_MASK | 0x80u)) | st);
    }
    return codes;
}

BitmapValue DecodeBitmap(uint32_t v) {
    BitmapValue b;
    b.id = static_cast<uint16_t>(v & 0xFFFF);
    // Column and row counts are stored less one, so a plain ID means a 1 by 1 grid; 0x7735001D is
    // 8 by 8, column 3, row 5, ID 0x1D.
    b.columns = static_cast<uint8_t>(((v >> 28) & 0xF) + 1);
    b.rows = static_cast<uint8_t>(((v >> 24) & 0xF) + 1);
    b.column = static_cast<uint8_t>((v >> 20) & 0xF);
    b.row = static_cast<uint8_t>((v >> 16) & 0xF);
    return b;
}

ColourValue DecodeColour(uint32_t v) {
    ColourValue c;
    c.set = (v & 0x80000000u) == 0;
    c.rgb = v & 0xFFFFFF;
    // The modulo folds the four bits into 0-10: 0x0A stays 10, 0x0B becomes 0. An unset colour has
    // no effect.
    c.effect = c.set ? static_cast<uint8_t>(((v >> 24) & 0xF) % 11) : 0;
    c.whiteShadow = c.set && (v & 0x10000000u);
    return c;
}

EffectOffsets EffectShift(uint8_t e) {
    return EffectOffsets{(e & 1) ? 1 : 0, (e & 4) ? 1 : 0, (e & 2) ? 1 : 0, (e & 8) ? 1 : 0};
}

SecondColour DecodeSecondColour(uint32_t v) {
    SecondColour s;
    s.rgb = v & 0xFFFFFF;
    s.amount = static_cast<uint8_t>((v >> 24) & 0x7F);
    s.vertical = (v & 0x80000000u) != 0;
    // Bit 31 is the split direction here; a second colour is not set while the whole
    // value is the not-set marker.
    s.set = v != COLOUR_NOT_SET;
    return s;
}

PositionValue DecodePosition(uint32_t v, Dialect d) {
    PositionValue p;
    // Folded to 0-10, then split into two bits each: 5 gives 1 and 1. The vertical part cannot
    // exceed 2, while a horizontal 3 is turned into 0 below.
    uint32_t a = (v & 0xF) % 11;
    p.horizontal = static_cast<uint8_t>(a & 3);
    if (p.horizontal == 3) p.horizontal = 0;
    p.vertical = static_cast<uint8_t>((a >> 2) & 3);
    // The cast through int8_t makes the offset signed: 0xFF is -1.
    p.dx = static_cast<int8_t>((v >> 4) & 0xFF);
    p.dy = static_cast<int8_t>((v >> 12) & 0xFF);
    p.pixels = (v >> 20) & 1;
    p.relative = (v >> 21) & 1;
    p.pair = (v >> 22) & 1;
    // The positioner has no vertical-text bit, so its count starts at bit 23: 0x0CC00FF5 gives
    // 0x19 here and 12 for the button.
    if (d == Dialect::Positioner) {
        p.verticalText = false;
        p.charsPerLine = static_cast<uint8_t>((v >> 23) & 0xFF);
    } else {
        p.verticalText = (v >> 23) & 1;
        p.charsPerLine = static_cast<uint8_t>(v >> 24);
    }
    return p;
}

FontText DecodeFontText(const char* text) {
    FontText f{};
    if (!text) return f;
    const char* p = text;
    uint32_t v = ReadHex(p);
    while (*p && *p != ' ' && *p != '\t') ++p;  // characters glued to the number
    while (*p == ' ' || *p == '\t') ++p;
    size_t n = 0;
    // Leaves room for the NUL; a longer face name is cut.
    while (p[n] && n < sizeof f.face - 1) { f.face[n] = p[n]; ++n; }
    f.face[n] = 0;
    while (n > 0 && (f.face[n - 1] == ' ' || f.face[n - 1] == '\t')) f.face[--n] = 0;
    // The number is hex throughout: "80B" is 0x0B = 11 points with the bold bit 0x800.
    f.points = static_cast<int>(v & 0xFF);
    f.italic = v & 0x100;
    f.strikeOut = v & 0x200;
    f.underline = v & 0x400;
    f.bold = v & 0x800;
    f.useDefault = v & 0x2000;
    f.weight = static_cast<int>((v >> 16) & 0x3FF);
    // Without a face name only the default-font bit makes the text valid.
    f.valid = f.useDefault || f.face[0] != 0;
    return f;
}

std::string LoadJoinedString(uint32_t id, StringSource src, void* ctx) {
    std::string joined, piece;
    bool any = false;
    for (uint32_t cur = id; src; ++cur) {
        piece.clear();
        if (!src(ctx, cur, piece)) break;
        any = true;
        // The cut comes before the backslash test, so a backslash beyond 255 characters does not
        // continue the string.
        if (piece.size() > 255) piece.resize(255);
        bool more = !piece.empty() && piece.back() == '\\';
        if (more) piece.pop_back();
        joined += piece;
        // Stops at the highest ID, since ++cur would wrap to 0.
        if (!more || cur == 0xFFFFFFFFu) break;
    }
    // Only a missing first ID, or a null src, gives "#id"; when a later piece is missing, the text
    // joined so far is returned.
    if (!any) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%lu", static_cast<unsigned long>(id));
        return buf;
    }
    return joined;
}

}  // namespace cc
