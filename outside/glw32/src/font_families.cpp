/*
 * Builds a font list entry from a family.
 */
#include "font_families.h"

#include <cstring>

namespace glw {

void DescribeFamily(const FontFamily& f, GlwFontDescriptor& d)
{
    std::memset(&d, 0, sizeof d);
    // The memset leaves byte 113 at 0, which terminates a 113-character name.
    std::strncpy(d.name, f.name.c_str(), 113);
    d.fileIndex = f.fileIndex;
    d.code = f.kind == GLW_KIND_LIBRARY ? f.code : 0;
    d.styles = f.styles;
    d.ascent = f.ascent;
    d.descent = f.descent;
    d.kind = f.kind;
}

}  // namespace glw
