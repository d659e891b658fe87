// Helpers shared by the two halves of the page-script writer.
#pragma once
#include <string>

#include "page_script.h"

namespace kwm {

// Formats one piece and appends it whole, whatever its length.
void print(KwmExportContext* c, const char* format, ...) __attribute__((format(printf, 2, 3)));
void put(KwmExportContext* c, const std::string& text);
// Appends a backslash and the three octal digits of the code's byte value.
void octal(std::string& out, unsigned code);
// The name held by the page's extension record (class, code); false when there is none.
bool extensionName(LAYOUT_REC* page, int vClass, int code, std::string& name);
// The body from the reset section to the end of the layout.
void writeProgram(KwmExportContext* c);

}  // namespace kwm
