// The parts of a title file, read from its bytes with every length checked
// against the file's size.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace vlm {

struct TitleParts {
    const uint8_t* page;      // the page without the extra blocks its flags mark
    size_t pageLength;
    const uint8_t* text;
    size_t textLength;
    const uint8_t* rendered;
    size_t renderedLength;
};

// False when the file is short, its magic or record header size is wrong, a
// flag is unknown, a length reaches past the file, a block's length word lies
// outside its part, or the page is above 261,378 bytes.
bool SplitTitleFile(const uint8_t* file, size_t size, TitleParts* out);

}  // namespace vlm
