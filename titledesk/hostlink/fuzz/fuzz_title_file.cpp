// Fuzz target: a title file read as the title import reads it, over the exact
// bytes given; every part it hands back is touched at both ends.
#include <cstdint>
#include <vector>

#include "hostlink/core/title_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const TitleFileKind kind = data[0] & 1 ? TitleFileKind::Cgr : TitleFileKind::Qcg;
    std::vector<uint8_t> file(data + 1, data + size);  // own block: reads past it are caught
    TitleFileContents c;
    if (ReadTitleFile(file.data(), file.size(), kind, 16, &c) != TitleFileError::None) return 0;
    volatile unsigned sum = c.pagePart[0] + c.pagePart[c.pagePartLength - 1] + c.pagePart[c.pageLength - 1];
    if (c.textBlockLength) sum = sum + c.textBlock[0] + c.textBlock[c.textBlockLength - 1];
    if (c.thirdBlockLength) sum = sum + c.thirdBlock[0] + c.thirdBlock[c.thirdBlockLength - 1];
    if (c.image) sum = sum + c.image[0] + c.image[c.imageLength - 1];
    (void)sum;
    return 0;
}
