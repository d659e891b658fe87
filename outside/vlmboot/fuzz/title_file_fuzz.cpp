// Fuzz target: the input is a title file from an editing host. Splitting it
// must never read outside it, and every part it gives must lie inside it.
#include <cstdint>
#include <cstdlib>

#include "title_split.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlm::TitleParts parts;
    if (!vlm::SplitTitleFile(data, size, &parts)) return 0;
    const uint8_t* end = data + size;
    const struct { const uint8_t* at; size_t n; } spans[] = {
        {parts.page, parts.pageLength}, {parts.text, parts.textLength}, {parts.rendered, parts.renderedLength}};
    for (const auto& s : spans)
        if (s.at < data || s.at > end || s.n > size_t(end - s.at)) std::abort();
    volatile uint8_t sum = 0;
    for (const auto& s : spans)
        for (size_t i = 0; i < s.n; ++i) sum = uint8_t(sum + s.at[i]);
    return 0;
}
