// The description of an effect plug-in file, read from its resources, and the
// record a plug-in filter header keeps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kuv_pointer.h"

enum : size_t {
    kPluginTextMax = 1023,      // names and categories
    kPluginFunctionMax = 255,   // entry function names
    kPluginEntriesMax = 64      // entries kept per file
};

struct PluginEntry {
    char category[1024] = {};
    char name[1024] = {};
    std::string path;
    bool complete = false;  // the description is whole and names an effect
    std::string function;   // the entry function's export name
    // Of the filter kind ("8BFM"): set only when every integer property is whole.
    bool filter = false;
    int32_t version = 0;
    uint32_t mode = 0;          // flags: 0x08 and 0x80 are read
    int32_t caseInfo[7] = {};   // "fici" as stored
};

// Parses one description resource of `size` bytes into entry (cleared first).
// Answers whether it describes an effect; entry.filter tells whether it describes
// a filter (every "kind", "mode" and "vers" of 4 bytes or more, "fici" of 28).
// Reads nothing outside the block.
bool ParsePiplResource(const uint8_t* data, size_t size, PluginEntry& entry);
// Parses a category resource and its name companion; position is the entry's
// one-based place among the file's entries (it names the entry function).
// Answers whether both texts were whole (entry.filter is set with it); the
// version and mode byte after the category are read when the block holds them.
bool ParsePimiResources(const uint8_t* pimi, size_t pimiSize, const uint8_t* names, size_t namesSize,
                        int position, PluginEntry& entry);

// What a plug-in filter header's pluginData points to.
struct PluginFilterData {
    std::vector<PluginEntry> entries;  // at least one; the first is the filter
    KUVPointer<MetaKuv> defaults;      // empty until the plug-in was asked
    bool asked = false;                // the plug-in's code was run for its parameters
};

void ReleasePluginFilterData(void* data);
