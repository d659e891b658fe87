// The property-string grammar of the custom controls: a control's window text is a
// list of pairs CODE`VALUE` that set its attributes. This module reads and writes
// the text and decodes attribute values; it calls no platform API.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cc {

// Bits of a property code.
enum : uint32_t {
    PC_ATTR_MASK = 0x000F,     // per-state attribute number; 0 = control-wide code
    PC_WIDE_MASK = 0x00F0,     // control-wide code number (with attribute 0)
    PC_STATE_UP = 0x0010,
    PC_STATE_SELD = 0x0020,
    PC_STATE_GRAY = 0x0040,
    PC_STATE_MASK = 0x0070,
    PC_STRING = 0x0100,
    PC_SYSTEM = 0x0200,        // system resources (stock objects, built-in hatches)
    PC_LIBRARY = 0x0400,       // the control library's own resources
    PC_ICON_OR_DBCS = 0x0800,  // bitmap: an icon; string: read with double-byte awareness
    PC_HANDLE = 0x1000,        // run time: memory handle (text) or, with PC_STRING, bitmap/icon handle
    PC_GDI_HANDLE = 0x2000,    // run time: brush or font handle
    PC_ADOPT = 0x4000,         // run time: the control takes the value over and releases it
    PC_BORROW = 0x8000,        // run time: the control uses the value and never releases it
};

// Per-state attribute numbers.
enum : uint32_t {
    ATTR_TEXT = 1, ATTR_BITMAP = 2, ATTR_BRUSH = 3, ATTR_TEXT_COLOUR = 4, ATTR_FACE_COLOUR = 5,
    ATTR_BRUSH_COLOUR = 6, ATTR_TEXT_POS = 7, ATTR_BITMAP_POS = 8, ATTR_BITMAP_COLOUR = 9,
    ATTR_FONT = 11, ATTR_PALETTE = 14, ATTR_SECOND_COLOUR = 15,
};

constexpr uint32_t COLOUR_NOT_SET = 0x80000000u;
constexpr char kBacktick = '`';

// The two dialects of the reader.
enum class Dialect { Button, Positioner };

// True when a value of this code is a string in the dialect.
bool IsStringCode(uint32_t code, Dialect d);

// Reads a hexadecimal number as the platform's strtoul in base 16 does, on 32 bits:
// leading blanks, an optional sign and "0x"; saturates at 0xFFFFFFFF. Advances p past
// the digits read (p stays when there are none). An unparsable number is 0.
uint32_t ReadHex(const char*& p);

// Predicate for double-byte lead bytes (the platform's; none on the host).
typedef bool (*LeadBytePredicate)(unsigned char c);

// One pair as read from text. `str` is a new buffer (malloc, NUL-terminated) for a
// string value, null for a numeric value or an empty string; the receiver takes it
// over and releases it with std::free.
struct Pair {
    uint32_t code = 0;
    uint32_t value = 0;
    char* str = nullptr;
    bool isString = false;
};

// Reads pairs from text. Call Next until it returns false.
class PairReader {
public:
    PairReader(const char* text, Dialect d, LeadBytePredicate lead = nullptr)
        : p_(text ? text : ""), d_(d), lead_(lead) {}
    // Reads one pair. False at the end of the text or for a trailing code without a
    // value (which is dropped). Button dialect: a string pair gets PC_ADOPT set and
    // PC_BORROW cleared; a numeric pair loses PC_STRING, PC_HANDLE and PC_GDI_HANDLE.
    bool Next(Pair& out);
    // True when the last Next failed only because memory ran out for a string.
    bool allocFailed() const { return allocFailed_; }

private:
    const char* p_;
    Dialect d_;
    LeadBytePredicate lead_;
    bool allocFailed_ = false;
};

inline bool HasBacktick(const char* text) {
    if (!text) return false;
    for (; *text; ++text)
        if (*text == kBacktick) return true;
    return false;
}

// Formats one numeric pair ("%lX`%lX`") into out; returns the characters written, or 0
// (and writes nothing) when the pair and its NUL do not fit into room.
size_t FormatPair(char* out, uint32_t code, uint32_t value, size_t room);
// The same for a string value ("%lX`%s`").
size_t FormatPair(char* out, uint32_t code, const char* value, size_t room);

// The button's writer: "0`241`F0`<low half>`E0`<high half>`", each pair only when it
// fits with the terminating NUL. Returns the characters written; out is terminated
// whenever room > 0.
size_t WriteButtonString(uint32_t style, char* out, size_t room);

// The copy list of the button's attribute copy messages: codes each followed by a
// backtick. A null or empty list gives the default. Per-state codes come out split,
// one code per state bit.
extern const char kDefaultCopyList[];
std::vector<uint32_t> ReadCopyList(const char* text);

// Bitmap value (attribute 2, numeric): resource id and frame grid.
struct BitmapValue {
    uint16_t id;
    uint8_t columns, rows;  // 1-16
    uint8_t column, row;    // the cell shown
};
BitmapValue DecodeBitmap(uint32_t v);

// Colour value with effect (attributes 4 and 9).
struct ColourValue {
    bool set;
    uint32_t rgb;       // COLORREF
    uint8_t effect;     // bits 24-27 modulo 11
    bool whiteShadow;   // bit 28
};
ColourValue DecodeColour(uint32_t v);
// Effect offsets: main image and shadow copy, each (dx, dy) of 0 or 1.
struct EffectOffsets { int mainX, mainY, copyX, copyY; };
EffectOffsets EffectShift(uint8_t effect);

// Second face colour (attribute 15).
struct SecondColour {
    bool set;
    uint32_t rgb;
    uint8_t amount;     // 0-127
    bool vertical;      // bit 31 clear: the bottom part; set: the left part
};
SecondColour DecodeSecondColour(uint32_t v);

// Position value (attributes 7 and 8).
struct PositionValue {
    uint8_t horizontal;  // 0 centre, 1 left, 2 right
    uint8_t vertical;    // 0 centre, 1 top, 2 bottom
    int8_t dx, dy;
    bool pixels;         // offsets in pixels, else 1/128 of the face
    bool relative;       // placed relative to the other item
    bool pair;           // text and bitmap laid out as a pair
    bool verticalText;   // text only
    uint8_t charsPerLine;
};
PositionValue DecodePosition(uint32_t v, Dialect d = Dialect::Button);

// Font text (attribute 11): "<hex> <face>".
struct FontText {
    bool valid;          // false: no font (no face and no default bit)
    int points;
    bool italic, strikeOut, underline, bold;
    int weight;          // explicit weight, 0 when none
    bool useDefault;     // bit 13: face and other fields from the process-wide default
    char face[32];       // at most 31 characters
};
FontText DecodeFontText(const char* text);

// Loads a numeric text id: the string source gives each piece (at most 255 characters)
// and whether it exists; a piece ending in a backslash continues with the next id.
// Missing: "#<id>" in decimal.
typedef bool (*StringSource)(void* ctx, uint32_t id, std::string& out);
std::string LoadJoinedString(uint32_t id, StringSource src, void* ctx);

}  // namespace cc
