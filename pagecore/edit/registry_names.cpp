#include "edit/registry_names.h"

#include <cstring>

namespace {

GraphicShapeEntry g_shapes[GRAPHIC_SHAPE_COUNT + 1] = {
    {"", 1}, {"", 2}, {"", 3}, {"", 5}, {"", 6}, {"", 7}, {"", 8}, {"", 9}, {"", 4}, {"", 10}, {"", 11}, {"", 12}, {"", 0}};

// The names must leave room for the final zero and a reserve the receiver uses.
constexpr int32_t kReserve = 256;

}  // namespace

int NamesBlockNext(const char* block, int32_t size, int32_t* at, char* name, int32_t nameSize) {
    if (name && nameSize > 0) name[0] = 0;
    if (!block || !at || *at < 0 || *at >= size) return 0;
    const char* start = block + *at;
    const size_t left = size_t(size - *at);
    const size_t n = strnlen(start, left);
    if (name && nameSize > 0) {
        const size_t keep = n < size_t(nameSize - 1) ? n : size_t(nameSize - 1);
        std::memcpy(name, start, keep);
        name[keep] = 0;
    }
    *at += int32_t(n < left ? n + 1 : n);
    return 1;
}

int32_t NamesPack(const char* const* names, int count, char* buffer, int32_t size) {
    if (!buffer || size < 1) return 0;
    int32_t used = 0;
    for (int i = 0; i < count; ++i) {
        const char* name = names[i] ? names[i] : "";
        const size_t n = std::strlen(name);
        // The name, its zero and the final zero must fit before anything is copied.
        if (int64_t(used) + int64_t(n) + 2 > size) return 0;
        std::memcpy(buffer + used, name, n + 1);
        used += int32_t(n + 1);
        if (used > size - kReserve) return 0;
    }
    buffer[used++] = 0;
    return used;
}

GraphicShapeEntry* GraphicShapeTable() { return g_shapes; }

void ShapeTableLoadNames(const char* (*load)(uint32_t, void*), void* context) {
    for (GraphicShapeEntry* e = g_shapes; e->code; ++e) {
        const char* text = load ? load(GRAPHIC_SHAPE_NAME_STRING + e->code, context) : nullptr;
        std::memset(e->name, 0, sizeof e->name);
        if (text) std::strncpy(e->name, text, sizeof e->name - 1);
    }
}

const GraphicShapeEntry* ShapeTableFind(uint32_t code) {
    for (const GraphicShapeEntry* e = g_shapes; e->code; ++e)
        if (e->code == (code & 0xF)) return e;
    return g_shapes;
}
