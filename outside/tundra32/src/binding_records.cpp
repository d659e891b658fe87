// The binding resources' records and their value forms.
#include "binding_records.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tundra {
namespace {

// Reads two bytes, low byte first, so the address need not be even: 06 03 gives 0x306. The caller
// makes sure both bytes lie inside the resource.
uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The zero-terminated text at pos, when its zero lies inside the resource.
bool text(const uint8_t* p, size_t size, size_t& pos, std::string& out) {
    if (pos >= size) return false;
    const void* z = std::memchr(p + pos, 0, size - pos);
    if (!z) return false;
    size_t end = size_t(static_cast<const uint8_t*>(z) - p);
    out.assign(reinterpret_cast<const char*>(p + pos), end - pos);
    // The position moves past the zero only on success, so two calls in a row read two adjoining
    // texts.
    pos = end + 1;
    return true;
}

std::string upper(std::string s) {
    // toupper is undefined for negative values, which a plain char above 0x7F can be, hence the
    // cast.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

// Each record is three words (kind, control, size) followed by two zero-terminated texts. A record
// cut by the end stops the walk: those before it are kept and whole stays false.
DialogBinding ParseDialogData(const void* data, size_t size) {
    DialogBinding out;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p) return out;
    std::string file, section;
    size_t pos = 0;
    while (pos + 2 <= size) {
        uint16_t kind = word(p + pos);
        if (kind == 0) {
            out.whole = true;
            break;
        }
        if (pos + 6 > size) break;
        BindingRecord r;
        r.kind = kind;
        r.control = word(p + pos + 2);
        r.size = word(p + pos + 4);
        size_t at = pos + 6;
        if (!text(p, size, at, r.key) || !text(p, size, at, r.value)) break;
        pos = at;
        // Here the two texts are a file and a section. They hold for the records that follow until
        // the next file record replaces them.
        if (kind == kBindFile) {
            file = r.key;
            section = r.value;
            continue;
        }
        r.file = file;
        r.section = section;
        out.records.push_back(std::move(r));
    }
    return out;
}

std::vector<std::string> ParseListData(const void* data, size_t size) {
    std::vector<std::string> items;
    const char* p = static_cast<const char*>(data);
    if (!p) return items;
    size_t pos = 0;
    while (pos < size) {
        const void* z = std::memchr(p + pos, 0, size - pos);
        // Without a closing zero the item runs to the end of the resource, and pos then passes
        // size and ends the loop.
        size_t end = z ? size_t(static_cast<const char*>(z) - p) : size;
        if (end == pos) break;  // the empty text ends the list
        items.emplace_back(p + pos, end - pos);
        pos = end + 1;
    }
    return items;
}

bool CheckIsOn(const std::string& value) {
    std::string v = upper(trimmed(value));
    if (v == "TRUE" || v == "YES" || v == "ON") return true;
    if (v.empty() || v == "FALSE") return false;
    // Base 0 accepts decimal, 0x and octal forms: "2" and "0x10" are on, while "0" and words that
    // are no number are off.
    return std::strtol(v.c_str(), nullptr, 0) != 0;
}

std::string CheckText(bool on, const std::string& stored, const std::string& fallback) {
    // The first form recognised wins. A stored "YES" is neither form, so a default of "TRUE"
    // decides and off is written as "FALSE".
    for (const std::string* form : {&stored, &fallback}) {
        std::string v = upper(trimmed(*form));
        if (v == "TRUE" || v == "FALSE") return on ? "TRUE" : "FALSE";
        if (v == "0" || v == "1") return on ? "1" : "0";
    }
    return on ? "1" : "0";
}

uint32_t HexValue(const std::string& value) {
    std::string v = trimmed(value);
    const char* s = v.c_str();
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
    char* end = nullptr;
    unsigned long long n = std::strtoull(s, &end, 16);
    if (end == s) return 0;
    // Only the low 32 bits are kept, so "0x100000005" gives 5.
    return uint32_t(n);
}

std::string HexText(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(value));
    return buf;
}

std::string CutText(const std::string& value, uint16_t size) {
    if (size <= 1 || value.size() <= size) return value;
    return value.substr(0, size);
}

DoubleList ParseDoubles(const std::string& value, size_t count) {
    DoubleList out;
    out.values.assign(count, 0.0);
    out.present.assign(count, false);
    size_t pos = 0;
    // pos may equal the length after a trailing comma, and substr then yields an empty last item.
    // With count 3, "1.5,,x" gives 1.5 present and two absent zeros.
    for (size_t k = 0; k < count && pos <= value.size(); ++k) {
        size_t comma = value.find(',', pos);
        std::string item = trimmed(value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        char* end = nullptr;
        double d = std::strtod(item.c_str(), &end);
        // The number must fill the whole item, so "2mm" counts as absent.
        if (!item.empty() && end && *end == 0) {
            out.values[k] = d;
            out.present[k] = true;
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return out;
}

std::string DoublesText(const std::vector<double>& values) {
    std::string out;
    for (size_t k = 0; k < values.size(); ++k) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", values[k]);
        std::string s = buf;
        // 4 prints as "4" and becomes "4.0". A text with a point, an exponent or the n of "inf"
        // and "nan" is left alone.
        if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
        if (k) out += ",";
        out += s;
    }
    return out;
}

}  // namespace tundra
