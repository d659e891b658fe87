// The library's table of font families and its look-ups by name: the family of
// a name (letter case aside), its styles, its own spelling of the name, and the
// font list the library hands out. Platform-free: the library under Windows and
// the host tests' stand-in over the same font folder share it.
#pragma once
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "glw32.h"
#include "glw_core.h"

namespace glw {

struct FontFamily {
    std::string name;                 // at most 113 characters
    uint16_t styles = 0;              // GLW_STYLE_ITALIC, GLW_STYLE_BOLD
    uint16_t kind = GLW_KIND_LIBRARY;
    uint16_t code = 0;                // 1 up for the library's own families
    uint16_t fileIndex = 0xFFFF;      // the font file; 0xFFFF for a system font
    int16_t ascent = 0, descent = 0;  // at size code 2048, font units
    bool plainSans = false;           // has an upright, regular sans-serif text face
};

// The list entry of a family: a system family carries no library code.
void DescribeFamily(const FontFamily& family, GlwFontDescriptor& out);

// The tables are vectors of FontFamily or of a type derived from it.

// The index of the family called name, letter case aside; -1 for none.
template <class Family>
int FindFamily(const std::vector<Family>& families, const char* name)
{
    if (!name) return -1;
    const std::string n(name);
    for (size_t i = 0; i < families.size(); ++i)
        if (NameEqualsNoCase(families[i].name, n)) return int(i);
    return -1;
}

// The styles of the family called name; 0 for none.
template <class Family>
int32_t FamilyStyles(const std::vector<Family>& families, const char* name)
{
    const int i = FindFamily(families, name);
    return i < 0 ? 0 : families[size_t(i)].styles;
}

// The family's own spelling of name (else name itself, "" for null) into a
// buffer of 128 bytes, always terminated; buffer.
template <class Family>
char* FamilyDisplayName(const std::vector<Family>& families, const char* name, char* buffer)
{
    if (!buffer) return buffer;
    const int i = FindFamily(families, name);
    const char* s = i >= 0 ? families[size_t(i)].name.c_str() : (name ? name : "");
    std::strncpy(buffer, s, 127);
    buffer[127] = 0;
    return buffer;
}

// The number of families; with out, also their list entries in table order.
template <class Family>
int32_t FillFontList(const std::vector<Family>& families, GlwFontDescriptor* out)
{
    const int32_t n = int32_t(families.size());
    if (out)
        for (int32_t i = 0; i < n; ++i) DescribeFamily(families[size_t(i)], out[i]);
    return n;
}

}  // namespace glw
