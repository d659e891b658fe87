// The Import/Export menu's items, the menu merge's insertion point and the
// container's edge placement.
#include "bridge_layout.h"

namespace bridge {

namespace {

std::string cut(std::string s) {
    if (s.size() > kMenuTextLimit) s.resize(kMenuTextLimit);
    return s;
}

uint32_t word(const ExchangeFormatDescriptor& d, bool import) { return import ? d.importWord : d.exportWord; }

}  // namespace

std::string ExchangeEntryName(const ExchangeFormatDescriptor& d, const ExchangeMenuNames& names) {
    const bool imageLike = d.options & EXCHANGE_OPTION_IMAGE_LIKE;
    // Small format numbers take the bridge's own names and ignore the descriptor's name field; a
    // nameless image-like format above that range ends up with the name of format 1.
    if (d.format <= 0xFFFF || (d.name == 0 && imageLike)) {
        if (d.format >= 1 && d.format <= 5) return names.formatName ? cut(names.formatName(d.format)) : "";
        if (imageLike) return names.formatName ? cut(names.formatName(1)) : "";
        return "";
    }
    if (d.name == 0) return "";
    // The name field holds either a string id, when below 0x10000, or the address of a
    // zero-terminated text.
    if (d.name < 0x10000) return names.componentString ? cut(names.componentString(uint32_t(d.name))) : "";
    return cut(reinterpret_cast<const char*>(d.name));
}

std::vector<ExchangeMenuItem> PlanExchangeMenu(const ExchangeFormatDescriptor* list, uint32_t count,
                                               const ExchangeMenuNames& names, uint32_t firstId) {
    std::vector<ExchangeMenuItem> side[2];  // 0 imports, 1 exports
    const std::string section[2] = {cut(names.importWord), cut(names.exportWord)};
    for (uint32_t j = 0; list && j < count; ++j) {
        const ExchangeFormatDescriptor& d = list[j];
        if (d.options & EXCHANGE_OPTION_HIDDEN) continue;
        const std::string name = ExchangeEntryName(d, names);
        // An unnamed descriptor gets no items but still counts in the ids, which follow list
        // positions.
        if (name.empty()) continue;
        for (int s = 0; s < 2; ++s) {
            const bool import = s == 0;
            const uint32_t w = word(d, import);
            if (!w) continue;
            // One item per format: a later descriptor only enables the earlier one.
            uint32_t k = 0;
            while (k < j && !(list[k].format == d.format && word(list[k], import))) ++k;
            // The earlier item keeps its id and place. If it is greyed and this descriptor is
            // available, the item is enabled; an available one is never greyed by a later
            // duplicate.
            if (k < j) {
                if ((word(list[k], import) & kCapabilityUnavailable) && !(w & kCapabilityUnavailable)) {
                    // Must match the id formula below, or the earlier item is not found.
                    const uint32_t earlierId = firstId + (import ? 0 : count) + k;
                    for (ExchangeMenuItem& it : side[s])
                        if (it.id == earlierId) it.greyed = false;
                }
                continue;
            }
            // With 4 descriptors from 3000, import 2 is 3002 and export 2 is 3006. The sum is
            // 64-bit so that a huge count cannot wrap back into the permitted range.
            const uint64_t id = uint64_t(firstId) + (import ? 0 : count) + j;
            // With 30 descriptors, export 15 would be 3045, the placeholder's id, and is dropped.
            if (id > kExchangeLastId) continue;
            ExchangeMenuItem it;
            it.id = uint32_t(id);
            it.greyed = w & kCapabilityUnavailable;
            it.text = section[s] + " " + name + "...";
            side[s].push_back(std::move(it));
        }
    }
    std::vector<ExchangeMenuItem> items = side[0];
    if (!side[0].empty() && !side[1].empty()) {
        ExchangeMenuItem sep;
        sep.separator = true;
        items.push_back(sep);
    }
    items.insert(items.end(), side[1].begin(), side[1].end());
    return items;
}

int MergeInsertionPoint(const std::vector<HostMenuEntry>& menu) {
    for (size_t i = 0; i < menu.size(); ++i) {
        // A plain item ends the search at once, even if a matching popup follows it.
        if (!menu[i].popup) return 1;
        for (uint32_t id : menu[i].innerFirstIds)
            if (id >= kExchangeFirstId && id <= kExchangeLastId) return int(i) + 1;
    }
    // An empty menu ends here too.
    return 1;
}

void ContainerEdgePosition(uint32_t flags, int x, int y, int width, int height, int areaWidth, int areaHeight,
                           int* outX, int* outY) {
    // Right is applied after left and bottom after top, so the later one wins when both are set;
    // an axis with no flag keeps its coordinate. Width 200 in an area of 800 goes to x = 600, and
    // a container wider than the area gets a negative x.
    if (flags & kContainerLeft) x = 0;
    if (flags & kContainerRight) x = areaWidth - width;
    if (flags & kContainerTop) y = 0;
    if (flags & kContainerBottom) y = areaHeight - height;
    if (outX) *outX = x;
    if (outY) *outY = y;
}

}  // namespace bridge
