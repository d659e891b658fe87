/*
 * Maps a plug-in file as data, lists its description resources and turns each one that parses into
 * an entry. Names are gathered first, then each resource is located and handed to a parser. The
 * second resource format is tried only when the first yielded no entry. Resource bytes point into
 * the mapped file, so all parsing happens before the file is released at the end.
 */
#include "plugin_resources.h"

#include <windows.h>

#include <string>

namespace {

struct ResourceName {
    std::string text;  // empty for an integer id
    WORD id = 0;
    // For a string name the pointer leads into text, so it lasts only as long as this object.
    LPCSTR get() const { return text.empty() ? MAKEINTRESOURCEA(id) : text.c_str(); }
};

// Copies a string name, since the pointer belongs to the enumeration. Returning false ends the
// listing; the limit is four times the entry maximum because some resources may be rejected later.
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR list) {
    auto* names = reinterpret_cast<std::vector<ResourceName>*>(list);
    ResourceName n;
    if (IS_INTRESOURCE(name)) n.id = WORD(reinterpret_cast<ULONG_PTR>(name));
    else n.text = name;
    names->push_back(n);
    return names->size() < 4 * kPluginEntriesMax;
}

std::vector<ResourceName> NamesOf(HMODULE module, const char* type) {
    std::vector<ResourceName> names;
    EnumResourceNamesA(module, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

// The resource's bytes and their real size; false when it is missing.
bool ResourceBytes(HMODULE module, LPCSTR name, const char* type, const uint8_t*& data, size_t& size) {
    HRSRC r = FindResourceA(module, name, type);
    if (!r) return false;
    HGLOBAL g = LoadResource(module, r);
    // The pointer refers to the module's own mapping and needs no freeing, but it dies with the
    // module.
    data = g ? static_cast<const uint8_t*>(LockResource(g)) : nullptr;
    size = SizeofResource(module, r);
    return data != nullptr;
}

}  // namespace

std::vector<PluginEntry> ReadPluginDescriptions(const char* path, bool filters) {
    std::vector<PluginEntry> entries;
    if (!path) return entries;
    HMODULE data = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    // Second attempt as a plain data file, for a file the image-resource mapping refuses.
    if (!data) data = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!data) return entries;
    for (const ResourceName& n : NamesOf(data, "PiPL")) {
        if (entries.size() >= kPluginEntriesMax) break;
        const uint8_t* bytes;
        size_t size;
        PluginEntry e;  // each resource fills a clean entry
        if (!ResourceBytes(data, n.get(), "PiPL", bytes, size)) continue;
        const bool effect = ParsePiplResource(bytes, size, e);
        // The parser's answer selects effects; for filters the flag it left in the entry decides
        // instead.
        if (filters ? e.filter : effect) entries.push_back(std::move(e));
    }
    if (entries.empty())
        for (const ResourceName& n : NamesOf(data, "PiMI")) {
            if (entries.size() >= kPluginEntriesMax) break;
            const uint8_t *pimi, *names;
            size_t pimiSize, namesSize;
            PluginEntry e;
            if (ResourceBytes(data, n.get(), "PiMI", pimi, pimiSize) &&
                ResourceBytes(data, n.get(), "_8BFM", names, namesSize) &&
                ParsePimiResources(pimi, pimiSize, names, namesSize, int(entries.size()) + 1, e))
                entries.push_back(std::move(e));
        }
    // Ends the life of every resource pointer taken above, so entries may hold copies only.
    FreeLibrary(data);
    return entries;
}
