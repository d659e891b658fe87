// The platform-free parts of the bridge's windows: the items of a component's
// Import/Export menu, where a component's menu is merged into the host menu, and
// the placement of a container at its parent's edges.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "exchange.h"

namespace bridge {

// Command ids of the Import/Export menu: import items, then export items; the
// placeholder item the host puts where the menu goes.
constexpr uint32_t kExchangeFirstId = 3000;
constexpr uint32_t kExchangeLastId = 3044;
constexpr uint32_t kExchangePlaceholderId = 3045;
constexpr uint32_t kCapabilityUnavailable = 0x40000000u;
constexpr size_t kMenuTextLimit = 64;  // section words, names and item texts

struct ExchangeMenuItem {
    bool separator = false;
    uint32_t id = 0;
    bool greyed = false;
    std::string text;
};

// Where names come from: the bridge's own name of formats 1 to 5, and a string id
// of the component's string table. Empty: no text.
struct ExchangeMenuNames {
    std::string importWord;  // "Import"
    std::string exportWord;  // "Export"
    std::function<std::string(uint32_t format)> formatName;
    std::function<std::string(uint32_t stringId)> componentString;
};

// The name a descriptor's menu items carry; empty when it gets no items.
std::string ExchangeEntryName(const ExchangeFormatDescriptor& d, const ExchangeMenuNames& names);

// The items of the menu in order: imports, a separator when both kinds exist, then
// exports. Import j has id first + j, export j has id first + n + j; an id past
// kExchangeLastId is never made (the Dlg entry could not serve it, and the next
// menu initialisation would take it for the placeholder).
std::vector<ExchangeMenuItem> PlanExchangeMenu(const ExchangeFormatDescriptor* list, uint32_t count,
                                               const ExchangeMenuNames& names, uint32_t firstId = kExchangeFirstId);

// One top-level item of the host menu as the merge sees it.
struct HostMenuEntry {
    bool popup = false;
    // Of the popup's items that are popups themselves: the id of their first item
    // (0 for none).
    std::vector<uint32_t> innerFirstIds;
};

// The position where a component's menu is inserted: one past the first top-level
// popup holding a popup whose first item is an Import/Export id; 1 when a plain
// item comes first or nothing is found.
int MergeInsertionPoint(const std::vector<HostMenuEntry>& menu);

// Container flags.
enum : uint32_t {
    kContainerPopup = 0x1,
    kContainerDefaultRect = 0x2,
    kContainerSizeable = 0x4,
    kContainerCentre = 0x8,
    kContainerAdopt = 0x20,
    kContainerNoPopupStyle = 0x40,
    kContainerTop = 0x100,
    kContainerBottom = 0x200,
    kContainerLeft = 0x400,
    kContainerRight = 0x800,
};

// The container's new top-left corner for the edges named in flags: x, y, width and
// height of the container (parent coordinates), areaWidth and areaHeight of the
// parent's client area (or of a maximised window for a top-level container).
void ContainerEdgePosition(uint32_t flags, int x, int y, int width, int height, int areaWidth, int areaHeight,
                           int* outX, int* outY);

}  // namespace bridge
