// Reading the registry's blocks of names and packing a list of names for the
// host, free of the platform; the table of graphic shapes.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The next name of a block of zero-terminated names that holds size bytes,
// copied into name (nameSize bytes, always terminated; longer names are cut).
// A last name without its zero ends at the block's end. 1 when a name (also an
// empty one) was read, 0 at the end of the block.
int NamesBlockNext(const char* block, int32_t size, int32_t* at, char* name, int32_t nameSize);

// The names one after another, each with its zero, then one more zero, into a
// buffer of size bytes: the bytes used, or 0 (nothing written past size) when
// they do not fit or use more than size - 256 bytes.
int32_t NamesPack(const char* const* names, int count, char* buffer, int32_t size);

// The graphic shapes in the order the shape menus show them; a code of 0 ends
// the table.
enum : int { GRAPHIC_SHAPE_COUNT = 12, GRAPHIC_SHAPE_NAME_BYTES = 30, GRAPHIC_SHAPE_NAME_STRING = 400 };
#pragma pack(push, 1)
struct GraphicShapeEntry {
    char name[GRAPHIC_SHAPE_NAME_BYTES];
    uint32_t code;
};
#pragma pack(pop)
static_assert(sizeof(GraphicShapeEntry) == 34 && offsetof(GraphicShapeEntry, code) == 30);
// The table: GRAPHIC_SHAPE_COUNT entries and the ending one.
GraphicShapeEntry* GraphicShapeTable();
// The names from the string GRAPHIC_SHAPE_NAME_STRING + code, as load gives it
// (NULL leaves a name empty).
void ShapeTableLoadNames(const char* (*load)(uint32_t id, void* context), void* context);
// The entry whose code is the low 4 bits of code; the first entry when none is.
const GraphicShapeEntry* ShapeTableFind(uint32_t code);
