// Fuzz target of the EBU STL reader: any bytes as a subtitle file, read from
// memory. The source traps on any read past its bytes, every delivered text
// must end inside its record, and no more TTI blocks are read than the GSI
// block counts.
#include <cstdint>
#include <cstring>

#include "stl_import.h"

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size, at;
};

size_t readBytes(void* h, void* buffer, size_t count) {
    auto* b = static_cast<Bytes*>(h);
    if (b->at > b->size) __builtin_trap();
    const size_t n = count < b->size - b->at ? count : b->size - b->at;
    std::memcpy(buffer, b->data + b->at, n);
    b->at += n;
    return n;
}

long g_blockLimit;
void gsi(const StlGsiRecord* g) { g_blockLimit = g->TNB; }

int check(const StlSubtitleRecord* r) {
    if (strnlen(r->text, STL_TEXT_CHARS) >= size_t(STL_TEXT_CHARS)) __builtin_trap();
    if (strnlen(r->rawText, STL_TEXT_FIELD + 1) > size_t(STL_TEXT_FIELD)) __builtin_trap();
    return StlAppendSubtitleRecord(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes b{data, size, 0};
    StlSource source{&b, readBytes, nullptr};
    g_blockLimit = 0;
    StlSubtitles().count = 0;
    StlImportSource(&source, gsi, check);
    if (b.at > STL_GSI_BYTES && (b.at - STL_GSI_BYTES) > size_t(g_blockLimit) * STL_TTI_BYTES) __builtin_trap();
    if (StlSubtitles().count > g_blockLimit) __builtin_trap();
    StlFreeSubtitleArray();
    return 0;
}
