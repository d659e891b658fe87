// The Dlg entries' hook: the component's dialog window in the host's dialog, the
// Import/Export menu and its commands, the host commands, and everything else
// passed on to the component.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge_families.h"
#include "bridge_layout.h"
#include "hwb32.h"
#include "jrx32.h"
#include "tundra32.h"

namespace {

using bridge::kExchangeFirstId;
using bridge::kExchangeLastId;
using bridge::kExchangePlaceholderId;

// The buffer starts zeroed, so a load that writes nothing yields an empty string.
std::string loadString(void* module, uint32_t id) {
    char text[bridge::kMenuTextLimit + 1] = {};
    TundraLoadString(module, id, text, sizeof text);
    return text;
}

// The by argument is MF_BYPOSITION or MF_BYCOMMAND and decides how item is read.
std::string menuText(HMENU menu, UINT item, UINT by) {
    char text[bridge::kMenuTextLimit + 1] = {};
    GetMenuStringA(menu, item, text, sizeof text, by);
    return text;
}

bool isExchangeId(UINT id) { return id >= kExchangeFirstId && id <= kExchangeLastId; }

// The first item id of the popup at position i of menu, or 0.
UINT innerFirstId(HMENU menu, int i) {
    HMENU inner = GetSubMenu(menu, i);
    if (!inner) return 0;
    UINT id = GetMenuItemID(inner, 0);
    // GetMenuItemID gives -1 for an empty popup and for a first item that opens a popup itself.
    // Both become 0, which no Import/Export test matches.
    return id == UINT(-1) ? 0 : id;
}

// A deep copy of a popup, so that the host menu owns everything it holds.
HMENU copyPopup(HMENU source, int depth);

// Inserts one item at position at; false when it could not be read or inserted. Text beyond the
// buffer is cut.
bool copyItem(HMENU from, int position, HMENU to, UINT at, int depth) {
    char text[257] = {};
    MENUITEMINFOA mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    mi.dwTypeData = text;
    mi.cch = sizeof text - 1;
    if (!GetMenuItemInfoA(from, UINT(position), TRUE, &mi)) return false;
    if (mi.hSubMenu) {
        // Destroying a menu destroys its popups too, so sharing the handle would take the
        // component's popup down with the host menu. The depth limit stops the recursion: counting
        // from 0, eight nested popups are copied and a ninth becomes a plain item.
        mi.hSubMenu = depth < 8 ? copyPopup(mi.hSubMenu, depth + 1) : nullptr;
        if (!mi.hSubMenu) mi.fMask &= ~UINT(MIIM_SUBMENU);
    }
    mi.dwTypeData = text;
    // The earlier call overwrote cch, so pointer and length are set again for the insertion.
    mi.cch = UINT(std::strlen(text));
    return InsertMenuItemA(to, at, TRUE, &mi) != 0;
}

HMENU copyPopup(HMENU source, int depth) {
    HMENU copy = CreatePopupMenu();
    if (!copy) return nullptr;
    int n = GetMenuItemCount(source);
    for (int i = 0; i < n; ++i) copyItem(source, i, copy, UINT(i), depth);
    return copy;
}

// WM_INITMENU: the host's Import/Export popup, or its placeholder item 3045,
// becomes the component's own Import/Export popup.
void initMenu(HMENU menu, ComponentInstance* inst) {
    // GetMenuState by command also looks into submenus, so the placeholder is found at any depth.
    // It disappears after the first replacement; later openings then take this branch and find the
    // popup by its first item's id, so it is rebuilt for the present component.
    if (GetMenuState(menu, kExchangePlaceholderId, MF_BYCOMMAND) == UINT(-1)) {
        int n = GetMenuItemCount(menu);
        for (int i = 0; i < n; ++i) {
            HMENU sub = GetSubMenu(menu, i);
            if (!sub) continue;
            int m = GetMenuItemCount(sub);
            for (int k = 0; k < m; ++k) {
                if (!isExchangeId(innerFirstId(sub, k))) continue;
                // Built before anything is removed: when the component offers no formats, the host
                // menu stays as it was.
                HMENU built = BuildExchangeMenu(&BridgeHostInstance, inst);
                if (!built) return;
                std::string text = menuText(sub, UINT(k), MF_BYPOSITION);
                // The text and the greyed state are read before the deletion and carried over to
                // the new popup. DeleteMenu destroys the old popup along with its item, so
                // repeated openings do not pile up menus.
                UINT state = GetMenuState(sub, UINT(k), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED);
                DeleteMenu(sub, UINT(k), MF_BYPOSITION);
                InsertMenuA(sub, UINT(k), MF_BYPOSITION | MF_POPUP | MF_STRING | state,
                            reinterpret_cast<UINT_PTR>(built), text.c_str());
                return;
            }
        }
        return;
    }
    HMENU built = BuildExchangeMenu(&BridgeHostInstance, inst);
    if (!built) return;
    std::string text = menuText(menu, kExchangePlaceholderId, MF_BYCOMMAND);
    // The new popup goes in front of the placeholder, which is deleted afterwards because its id
    // is what marks the place.
    InsertMenuA(menu, kExchangePlaceholderId, MF_BYCOMMAND | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(built),
                text.c_str());
    DeleteMenu(menu, kExchangePlaceholderId, MF_BYCOMMAND);
}

// WM_INITDIALOG: the component's dialog window moves into the host's dialog.
void initDialog(ComponentInstance* inst, HWND dialog) {
    HWND own = static_cast<HWND>(inst->dialogWindow);
    if (own && IsWindow(own)) {
        HWND old = GetParent(own);
        // The window must change parents before the old one is destroyed, since DestroyWindow
        // takes the children with it.
        SetParent(own, dialog);
        // The old parent goes, unless it is the host's dialog or holds it.
        if (old && old != dialog && !IsChild(old, dialog)) DestroyWindow(old);
        SetWindowPos(own, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    HWND main = static_cast<HWND>(inst->mainWindow);
    HWND p = main ? GetParent(main) : nullptr;
    // The frame is the grandparent of the component's main window; its title becomes the
    // component's name.
    HWND frame = p ? GetParent(p) : nullptr;
    if (frame) SetWindowTextA(frame, inst->name);
}

// An Import/Export command: index below n imports descriptor index, from n to
// 2n - 1 exports descriptor index - n.
void exchangeCommand(ComponentInstance* inst, uint32_t index) {
    // With three formats, index 1 imports descriptor 1, index 4 exports descriptor 1, and 6 or
    // more does nothing. Without a descriptor table n is 0 and each index is ignored.
    uint32_t n = inst->formats ? inst->formatCount : 0;
    if (index < n)
        BridgeExchangeWithEndpoint(&BridgeHostInstance, inst, &inst->formats[index], 1);
    else if (index < 2 * n)
        BridgeExchangeWithEndpoint(&BridgeHostInstance, inst, &inst->formats[index - n], 0);
}

// SCRAPBOOK_NOTIFY: 1 an item dropped on the component, 3 an item dragged out of
// it, 5 what the component can take. lParam is the item, read only when the
// notice comes from this thread.
void scrapbookNotice(ComponentInstance* inst, WPARAM code, LPARAM lParam) {
    auto* item = reinterpret_cast<ScrapbookItem*>(lParam);
    if (!item || InSendMessageEx(nullptr) != ISMEX_NOSEND) return;
    ComponentInstance* book = &BridgeEndpoints[BRIDGE_ENDPOINT_SCRAPBOOK];
    ComponentExchangeRecord rec;
    ExchangeRecordInit(&rec, &ExchangeScrapbookFormats[0]);
    switch (code) {
    case 1:
        rec.spec = item;
        rec.format.importWord = 0;
        // A drop has the component as first party and the scrapbook as second; a drag out swaps
        // them.
        ExchangeDispatch(inst, book, &BridgeHostInstance, &rec);
        break;
    case 3:
        rec.extra = reinterpret_cast<uintptr_t>(item);
        rec.format.exportWord = 0;
        // The item enters the scrapbook only when the exchange reports success.
        if (ExchangeDispatch(book, inst, &BridgeHostInstance, &rec)) SB_Add(item);
        break;
    case 5:
        for (uint32_t i = 0; inst->formats && i < inst->formatCount; ++i) {
            const ExchangeFormatDescriptor& d = inst->formats[i];
            // Formats without an import word cannot be taken by the component and raise no flag.
            // Flags are only set here, never cleared, so whatever the item already holds remains.
            if (!d.importWord) continue;
            if (BridgeFormatIsImageLike(&d)) item->acceptA = 1;
            if (d.format == 2) item->accept180 = 1;
            if (d.format == 3) item->acceptC = 1;
            if (d.format == 4) item->accept228 = 1;
        }
        break;
    default: break;
    }
}

// 992 and 993 of the logo and paint plug-ins: the component's image to air
// (take) or cued.
LRESULT videoCommand(ComponentInstance* inst, bool take) {
    ExchangeFormatDescriptor d{};
    d.format = 1;
    ComponentExchangeRecord rec;
    ExchangeRecordInit(&rec, &d);
    rec.format.importWord = 0;
    rec.extra = take ? 1 : 0;
    return ExchangeDispatch(&BridgeEndpoints[BRIDGE_ENDPOINT_VIDEO], inst, &BridgeHostInstance, &rec);
}

// The message number travels as the code and the other values in a stack block, which is valid
// only during the send.
LRESULT toComponent(ComponentInstance* inst, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    ComponentDialogMessage words{wParam, lParam, dialog};
    return ComponentSend(inst, &BridgeHostInstance, CN_DIALOG_MESSAGE, message, &words);
}

}  // namespace

extern "C" {

// Returns null when there is nothing to offer, and callers then leave their menu alone. A popup
// belongs to the caller until it is inserted into a menu.
HMENU BuildExchangeMenu(ComponentInstance* host, ComponentInstance* component) {
    if (!host || !component) return nullptr;
    void* own = host->secondModule;
    bridge::ExchangeMenuNames names;
    names.importWord = loadString(own, BRIDGE_IDS_IMPORT);
    names.exportWord = loadString(own, BRIDGE_IDS_EXPORT);
    // Format names are consecutive strings in the host module, counted from 1: format 1 loads
    // BRIDGE_IDS_IMAGE and format 3 the string two after it.
    names.formatName = [own](uint32_t format) { return loadString(own, BRIDGE_IDS_IMAGE + format - 1); };
    void* second = component->secondModule;
    names.componentString = [second](uint32_t id) { return loadString(second, id); };
    auto items = bridge::PlanExchangeMenu(component->formats, component->formats ? component->formatCount : 0, names);
    if (items.empty()) return nullptr;
    HMENU popup = CreatePopupMenu();
    if (!popup) return nullptr;
    for (const auto& it : items) {
        if (it.separator)
            AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(popup, MF_STRING | (it.greyed ? MF_GRAYED : 0), it.id, it.text.c_str());
    }
    return popup;
}

void BridgeMergeMenu(HMENU hostMenu, HMENU componentMenu) {
    std::vector<bridge::HostMenuEntry> entries;
    int n = GetMenuItemCount(hostMenu);
    for (int i = 0; i < n; ++i) {
        // Each top-level item becomes an entry with the first ids of the popups nested in it; the
        // insertion point is worked out from these entries alone.
        bridge::HostMenuEntry e;
        HMENU sub = GetSubMenu(hostMenu, i);
        e.popup = sub != nullptr;
        int m = sub ? GetMenuItemCount(sub) : 0;
        for (int k = 0; k < m; ++k)
            if (GetSubMenu(sub, k)) e.innerFirstIds.push_back(innerFirstId(sub, k));
        entries.push_back(std::move(e));
    }
    int point = bridge::MergeInsertionPoint(entries);
    int count = GetMenuItemCount(componentMenu);
    // Adding k to the point keeps the component's items together and in their own order. They are
    // copies, so the component's menu stays intact.
    for (int k = 0; k < count; ++k) copyItem(componentMenu, k, hostMenu, UINT(point + k), 0);
}

// Commands the bridge handles itself return early; the rest falls through to the two last lines,
// which choose between the main window and a 2624 notice. Without an instance for the family the
// answer is 0.
LRESULT BridgeDialogHook(int family, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    ComponentInstance* inst = BridgeFamilyInstance(family);
    if (!inst) return 0;
    BridgeEnsureLoaded(family);
    ComponentInstance* host = &BridgeHostInstance;
    bool asCode = false;  // pass on as 2624 even when the component has a main window
    if (message == WM_INITDIALOG) {
        initDialog(inst, dialog);
        return 0;
    }
    // A scrapbook notice is handled here and still passed on below. The test against 0 keeps
    // WM_NULL from matching when no message number is available.
    if (message == BridgeScrapbookMessage() && message != 0) scrapbookNotice(inst, wParam, lParam);
    if (message == WM_COMMAND) {
        UINT id = LOWORD(wParam);
        if (isExchangeId(id)) {
            exchangeCommand(inst, id - kExchangeFirstId);
            return 0;
        }
        switch (id) {
        case BRIDGE_CMD_TAKE_LIVE: {
            ComponentDialogMessage words{183, 0, nullptr};
            // The component hears of the command before the processor is told to take, and the
            // processor's answer is what the host receives.
            ComponentSend(inst, host, CN_DIALOG_MESSAGE, 0, &words);
            return JRX(12, 0, 0);
        }
        case BRIDGE_CMD_SETTINGS:
            // The reference image is refreshed before the component gets the command, so it works
            // with the current picture.
            BridgeRefreshReference();
            asCode = true;
            break;
        case BRIDGE_CMD_ATTACH: ComponentSend(inst, host, CN_ATTACH, 0, nullptr); return 0;
        case BRIDGE_CMD_CLOSE:
            // The view is closed while the component is still attached; the detach has to come
            // second.
            ComponentSend(inst, host, CN_CLOSE_VIEW, 0, nullptr);
            ComponentSend(inst, host, CN_DETACH, 0, nullptr);
            return 0;
        case BRIDGE_CMD_TAKE:
        case BRIDGE_CMD_CUE:
            // Two component ids have their image sent by the bridge itself; other components get
            // the command as a notice and act on it themselves.
            if (inst->id == 5 || inst->id == 2) return videoCommand(inst, id == BRIDGE_CMD_TAKE);
            asCode = true;
            break;
        case BRIDGE_CMD_997: ComponentSend(inst, host, CN_HOST_997, 0, nullptr); return 0;
        case BRIDGE_CMD_999: ComponentSend(inst, host, CN_HOST_999, 0, nullptr); return 0;
        // Id 850 goes out as 2624 even when a main window exists, while id 1000 is sent to that
        // window as an ordinary WM_COMMAND.
        default: asCode = id >= 801 && id <= 999; break;
        }
    } else if (message == WM_INITMENU && wParam) {
        // The popup is put in place first, and the message then still reaches the component.
        initMenu(reinterpret_cast<HMENU>(wParam), inst);
    }
    // Without a main window everything takes the notice path, whatever asCode says.
    if (inst->mainWindow && !asCode) return SendMessageA(static_cast<HWND>(inst->mainWindow), message, wParam, lParam);
    return toComponent(inst, dialog, message, wParam, lParam);
}

}  // extern "C"
