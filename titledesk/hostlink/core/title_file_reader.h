// Reading a whole ".QCG" or ".CGR" title file for the title import: every length
// in it is checked against the file's real size before anything is taken.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "title_file.h"

enum class TitleFileKind { Qcg, Cgr };

enum class TitleFileError {
    None = 0,
    BadMagic,      // a ".QCG" file without the magic (or shorter than its header)
    NoRecord,      // the record's header does not fit
    PageBeyond,    // the page part passes the file's end
    BadBlock,      // a block length word that does not fit the part before it
    ShortPage,     // less than a page record left in front of the blocks
    ImageBeyond,   // the image passes the file's end
    BadImage,      // an image that is not a packed DIB with its header inside
};

// The parts of a title file that passed every check, pointing into the file's bytes.
struct TitleFileContents {
    TitleRecord record{};
    uint32_t speed = 0;                  // the header's event speed (".QCG" only; 0 none)
    const uint8_t* pagePart = nullptr;   // the whole page part (page and blocks)
    size_t pagePartLength = 0;
    size_t pageLength = 0;               // the page in front of the blocks
    const uint8_t* textBlock = nullptr;  // flag 2: the block before the last (or the last)
    size_t textBlockLength = 0;
    const uint8_t* thirdBlock = nullptr; // flag 4: the last block
    size_t thirdBlockLength = 0;
    const uint8_t* image = nullptr;      // a packed DIB, or null when the size is 0
    size_t imageLength = 0;
};

// Checks and splits a title file held whole in memory. minimumPage is the least
// page left in front of the blocks (the page record's size for the program).
TitleFileError ReadTitleFile(const uint8_t* bytes, size_t size, TitleFileKind kind, size_t minimumPage,
                             TitleFileContents* out);
