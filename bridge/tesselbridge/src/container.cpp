// Container windows (class "Tessel:Container"): creation, the procedure, edge
// placement and position keeping; and the MDI child frame hook.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge_families.h"
#include "bridge_layout.h"
#include "tundra32.h"
#include "tundra32_window.h"

namespace {

// Set by setData only on adopted windows and removed again when the data is cleared in WM_DESTROY.
constexpr char kDataProp[] = "Tessel:ContainerData";  // data of an adopted window

// Counts the register calls not yet matched by an unregister call; the class is registered at the
// first and removed at the last.
int g_classCount = 0;
HINSTANCE g_classModule = nullptr;
UINT g_message = 0, g_messageAlias = 0;

// Addresses in a message are used only when it comes from this thread.
bool localSender() { return InSendMessageEx(nullptr) == ISMEX_NOSEND; }

// Windows of the class keep the data in their first window word; a window turned
// into a container keeps it in a property, since its own words are its class's.
bool ownClass(HWND w) {
    // The class's procedure is compared, not the window's: an adopted window also runs
    // TslTainerProc, but its class still names the original one. Reading window word 0 there would
    // touch memory that belongs to the other class.
    return reinterpret_cast<WNDPROC>(GetClassLongPtrA(w, GCLP_WNDPROC)) == TslTainerProc;
}

// Null before the attach and again after WM_DESTROY, so every caller has to cope with a container
// that has no data yet.
ContainerWindowData* dataOf(HWND w) {
    if (ownClass(w)) return reinterpret_cast<ContainerWindowData*>(GetWindowLongPtrA(w, 0));
    return static_cast<ContainerWindowData*>(GetPropA(w, kDataProp));
}

// Stores the pointer only; the old block is not freed here, so callers free it first. A null d
// clears the word or removes the property.
void setData(HWND w, ContainerWindowData* d) {
    if (ownClass(w))
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(d));
    else if (d)
        SetPropA(w, kDataProp, d);
    else
        RemovePropA(w, kDataProp);
}

// The block comes from calloc and both texts from copyText, so all three go back through free.
// Null is accepted, which lets a first attach free "nothing".
void freeData(ContainerWindowData* d) {
    if (!d) return;
    std::free(d->settingsFile);
    std::free(d->section);
    std::free(d);
}

// Returns a malloc copy that the container owns, or null when memory runs out. The argument must
// not be null.
char* copyText(const char* s) {
    size_t n = std::strlen(s);
    char* c = static_cast<char*>(std::malloc(n + 1));
    if (c) std::memcpy(c, s, n + 1);
    return c;
}

// The container's rectangle: its place in the parent's client area for a child,
// on the screen for a top-level window.
RECT placeOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    HWND parent = GetParent(w);
    // Both corners are mapped in one call, since RECT is laid out as two POINTs. SetWindowPos
    // takes a child's position in parent coordinates, so a screen rectangle would shift the window
    // by the parent's origin.
    if ((GetWindowLongPtrA(w, GWL_STYLE) & WS_CHILD) && parent)
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void writeNumber(const ContainerWindowData* d, const char* key, long v) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", v);
    WritePrivateProfileStringA(d->section, key, text, d->settingsFile);
}

// The default text is empty, so a missing key leaves strtol nothing to convert, end stays at text
// and the fallback is returned. A value such as "12px" reads as 12.
long readNumber(const ContainerWindowData* d, const char* key, long fallback) {
    char text[32] = {};
    GetPrivateProfileStringA(d->section, key, "", text, sizeof text, d->settingsFile);
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    return end && end != text ? v : fallback;
}

// Does nothing until code 5 has supplied both texts, so containers without position keeping can
// call it freely. It stores width and height, not the right and bottom edges.
void savePosition(HWND w, const ContainerWindowData* d) {
    if (!d || !d->settingsFile || !d->section) return;
    RECT r = placeOf(w);
    writeNumber(d, "x", r.left);
    writeNumber(d, "y", r.top);
    writeNumber(d, "cx", r.right - r.left);
    writeNumber(d, "cy", r.bottom - r.top);
}

void placeAtEdges(HWND w, ContainerWindowData* d) {
    // A position read back from the settings file wins over the edge flags.
    if (!d || d->placementRestored) return;
    RECT r = placeOf(w);
    int areaW, areaH;
    HWND parent = GetParent(w);
    if ((GetWindowLongPtrA(w, GWL_STYLE) & WS_CHILD) && parent) {
        RECT pc{};
        GetClientRect(parent, &pc);
        areaW = pc.right;
        areaH = pc.bottom;
    } else {
        // A top-level container is placed within the size of a maximized window, while a child
        // uses its parent's client area.
        areaW = GetSystemMetrics(SM_CXMAXIMIZED);
        areaH = GetSystemMetrics(SM_CYMAXIMIZED);
    }
    int x, y;
    bridge::ContainerEdgePosition(d->flags, r.left, r.top, r.right - r.left, r.bottom - r.top, areaW, areaH, &x, &y);
    // Only the position changes; size, Z order and activation are left alone. The new place is
    // then saved so that the file agrees with the screen.
    SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    savePosition(w, d);
}

// Code 5: keeps the position in the settings file and applies a saved one.
void keepPosition(HWND w, ContainerWindowData* d, const ContainerPositionFile* spec) {
    // Both names are required before anything is replaced, so an incomplete request leaves the
    // earlier settings in force.
    if (!d || !spec || !spec->section || !spec->settingsFile) return;
    std::free(d->section);
    d->section = copyText(spec->section);
    std::free(d->settingsFile);
    d->settingsFile = nullptr;
    char moduleFile[MAX_PATH];
    DWORD mn = spec->module ? GetModuleFileNameA(spec->module, moduleFile, sizeof moduleFile) : 0;
    // A result that fills the whole buffer means the path was cut off, and it is treated like a
    // missing module: the name is kept as given and no position is read back.
    if (!spec->module || mn == 0 || mn >= sizeof moduleFile) {
        d->settingsFile = copyText(spec->settingsFile);
        return;
    }
    // The file name is made absolute against the module's folder.
    char* slash = std::strrchr(moduleFile, '\\');
    char* fwd = std::strrchr(moduleFile, '/');
    // The later of the two separators ends the folder part. Cutting after it keeps the separator,
    // so C:\App\x.dll becomes C:\App\.
    if (fwd > slash) slash = fwd;
    if (slash) slash[1] = 0;
    char saved[MAX_PATH], full[MAX_PATH];
    // GetFullPathNameA resolves against the current directory, so the module's folder is made
    // current just for that call. The directory belongs to the whole process, which is why it is
    // put back at once.
    DWORD sn = GetCurrentDirectoryA(sizeof saved, saved);
    bool changed = slash && SetCurrentDirectoryA(moduleFile);
    DWORD fn = GetFullPathNameA(spec->settingsFile, sizeof full, full, nullptr);
    if (changed && sn > 0 && sn < sizeof saved) SetCurrentDirectoryA(saved);
    // Falls back to the name as given when the full path could not be formed or did not fit.
    d->settingsFile = copyText(fn > 0 && fn < sizeof full ? full : spec->settingsFile);
    if (!d->section || !d->settingsFile) return;

    RECT r = placeOf(w);
    const long cur[4] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    // The current rectangle supplies the fallbacks, so each missing key keeps today's value. With
    // the window at 400, 200, 400 x 300 and only x=50 in the file, v becomes 50, 200, 400, 300.
    long v[4] = {readNumber(d, "x", cur[0]), readNumber(d, "y", cur[1]), readNumber(d, "cx", cur[2]),
                 readNumber(d, "cy", cur[3])};
    bool same = std::memcmp(v, cur, sizeof v) == 0;
    // A container that cannot be sized keeps its current width and height even when the file holds
    // others.
    long cx = (d->flags & CONTAINER_SIZEABLE) ? v[2] : cur[2];
    long cy = (d->flags & CONTAINER_SIZEABLE) ? v[3] : cur[3];
    SetWindowPos(w, nullptr, int(v[0]), int(v[1]), int(cx), int(cy), SWP_NOZORDER | SWP_NOACTIVATE);
    // Equal values mean the file held nothing new: the position is written out and the edge flags
    // may still move the window. Any difference, as with x=50 above, marks the placement as
    // restored, and placeAtEdges then leaves it alone.
    if (same)
        savePosition(w, d);
    else
        d->placementRestored = 1;
}

LRESULT containerMessage(HWND w, ContainerWindowData* d, WPARAM code, LPARAM lp) {
    switch (code) {
    case CONTAINER_MSG_CENTRE: TundraCenterWindow(w, nullptr); break;
    case CONTAINER_MSG_OVERRIDE:
        // A zero lParam removes the override, and messages go to the first child again.
        if (d && localSender()) d->procedureOverride = reinterpret_cast<WNDPROC>(lp);
        break;
    case CONTAINER_MSG_ATTACH: {
        if (!lp || !localSender()) break;
        const auto* given = reinterpret_cast<const ContainerWindowData*>(lp);
        // The new block is complete before the old one is freed, so a failed allocation leaves the
        // container with its former data.
        auto* fresh = static_cast<ContainerWindowData*>(std::calloc(1, sizeof(ContainerWindowData)));
        if (!fresh) break;
        // Only the instance, provider, override and flags are taken; the texts
        // are the container's own copies.
        fresh->instance = given->instance;
        fresh->backgroundProvider = given->backgroundProvider;
        fresh->procedureOverride = given->procedureOverride;
        // The block starts zeroed, so an attach also forgets the settings file, the section and
        // the centred and restored marks. Code 5 must therefore come after the attach, not before
        // it.
        fresh->flags = given->flags;
        freeData(dataOf(w));
        setData(w, fresh);
        break;
    }
    case CONTAINER_MSG_PLACE: placeAtEdges(w, d); break;
    case CONTAINER_MSG_POSITION:
        if (localSender()) keepPosition(w, d, reinterpret_cast<const ContainerPositionFile*>(lp));
        break;
    case CONTAINER_MSG_BACKGROUND:
        if (d && localSender()) d->backgroundProvider = reinterpret_cast<ComponentInstance*>(lp);
        break;
    default: break;
    }
    return 0;
}

bool forwarded(UINT m) {
    // The two ranges cover private and application messages (WM_USER to 0x7FFF) and registered
    // ones (0xC000 to 0xFFFF). The container's own two messages fall in the second range, so
    // TslTainerProc has to test for them before asking here.
    return m == WM_INITMENU || m == WM_INITMENUPOPUP || m == WM_COMMAND || m == WM_NOTIFY ||
           (m >= WM_USER && m <= 0x7FFF) || (m >= 0xC000 && m <= 0xFFFF);
}

intptr_t askProvider(ContainerWindowData* d, HWND window, HDC dc) {
    // The request lives on the stack and is valid only during the send. The answer is used as a
    // brush handle; 0 means that the provider has none.
    ComponentBrushRequest req{16, window, dc, 0};
    return ComponentSend(d->backgroundProvider, d->instance, CN_BACKGROUND_BRUSH, 0, &req);
}

std::string titleFor(ComponentInstance* inst, const char* title) {
    // A title below 65536 is a string resource id of the component's second module. When it loads
    // as empty text, or there is no title, the component's name is used.
    if (title && IS_INTRESOURCE(title)) {
        char text[257] = {};
        if (inst) TundraLoadString(inst->secondModule, UINT(reinterpret_cast<uintptr_t>(title)), text, sizeof text);
        if (*text) return text;
    } else if (title && *title) {
        return title;
    }
    // strnlen bounds the read, as the name may fill its array without a terminator.
    return inst ? std::string(inst->name, strnlen(inst->name, sizeof inst->name)) : std::string();
}

// The frame hook's own procedure, in the frame's character set.
WNDPROC frameProc(HWND w) {
    // The A and W calls can return different values for the same window. Reading in the window's
    // own character set gives one that fits the matching CallWindowProc in the hook.
    return reinterpret_cast<WNDPROC>(IsWindowUnicode(w) ? GetWindowLongPtrW(w, GWLP_WNDPROC)
                                                        : GetWindowLongPtrA(w, GWLP_WNDPROC));
}

void setFrameProc(HWND w, WNDPROC p) {
    if (IsWindowUnicode(w))
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(p));
    else
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(p));
}

}  // namespace

extern "C" {

// Returns 1 on success. The two message numbers are fetched on each call, which is harmless
// because the same name yields the same number for the whole session.
int BridgeContainerRegister(HINSTANCE module) {
    g_message = RegisterWindowMessageA("TslTainerMsg");
    g_messageAlias = RegisterWindowMessageA("TesselContainerMsg");
    // Later callers only add a use; the class stays tied to the first caller's module, which also
    // creates and unregisters it.
    if (g_classCount++ > 0) return 1;
    g_classModule = module;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TslTainerProc;
    // Window word 0 holds the data pointer. The system zeroes the extra bytes, so dataOf gives
    // null until WM_CREATE attaches.
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = BRIDGE_CONTAINER_CLASS;
    if (RegisterClassExA(&wc)) return 1;
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    // A class of this name that the module already has counts as success.
    if (GetClassInfoExA(module, BRIDGE_CONTAINER_CLASS, &existing)) return 1;
    TundraMessageBox(nullptr, MB_OK, 0, "BrightfjordFX", "Unable To Register Window Class \"" BRIDGE_CONTAINER_CLASS "\"");
    return 0;
}

void BridgeContainerUnregister(void) {
    if (g_classCount == 0) return;
    if (--g_classCount == 0) UnregisterClassA(BRIDGE_CONTAINER_CLASS, g_classModule);
}

UINT BridgeContainerMessage(void) { return g_message; }
UINT BridgeContainerMessageAlias(void) { return g_messageAlias; }

// The pointer stays the container's property and dies with the next attach or WM_DESTROY, so it
// should not be kept.
ContainerWindowData* BridgeContainerData(HWND container) { return container ? dataOf(container) : nullptr; }

HWND BridgeContainerCreate(ComponentInstance* inst, const char* title, HWND parent, const RECT* rect, DWORD style,
                           uint32_t flags) {
    // The exclusive or flips the bit: a style containing WS_VISIBLE gives a hidden container, and
    // one without it gives a visible one.
    DWORD s = style ^ WS_VISIBLE;
    if (flags & CONTAINER_SIZEABLE) s |= WS_THICKFRAME;
    HMENU id = nullptr;
    if (flags & CONTAINER_POPUP) {
        if (!(flags & CONTAINER_NO_POPUP_STYLE)) s |= WS_POPUP;
        s |= WS_CAPTION;
    } else {
        s |= WS_CHILD;
        // For a child window the menu argument of CreateWindowExA is the control id, here the
        // component's id, or 0 without an instance.
        id = reinterpret_cast<HMENU>(uintptr_t(inst ? inst->id : 0));
    }
    s |= WS_CLIPCHILDREN;
    ContainerWindowData creation{};
    creation.instance = inst;
    creation.flags = flags;
    std::string text = titleFor(inst, title);
    if (!(flags & CONTAINER_ADOPT)) {
        int x = 400, y = 200, w = 400, h = 300;
        if (rect) {
            x = rect->left;
            y = rect->top;
            w = rect->right - rect->left;
            h = rect->bottom - rect->top;
        } else if (flags & CONTAINER_DEFAULT_RECT) {
            x = 100;
            y = 100;
            w = 600;
        }
        // The creation data may live on the stack: WM_CREATE arrives inside this call and the
        // attach copies what it needs.
        return CreateWindowExA(0, BRIDGE_CONTAINER_CLASS, text.c_str(), s, x, y, w, h, parent, id, g_classModule,
                               &creation);
    }
    // When adopting, parent is the window to convert, not a parent, and the rectangle is ignored.
    HWND w = parent;
    if (!w || !IsWindow(w)) return nullptr;
    // The procedure goes in first, because the attach message below is understood only by
    // TslTainerProc.
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TslTainerProc));
    SetWindowLongPtrA(w, GWL_STYLE, LONG_PTR(s));
    SendMessageA(w, g_message, CONTAINER_MSG_ATTACH, reinterpret_cast<LPARAM>(&creation));
    SetWindowTextA(w, text.c_str());
    // An adopted window may already have a child. The WM_SIZE handler measures the client area
    // itself, so the zero parameters do no harm.
    PostMessageA(w, WM_SIZE, 0, 0);
    return w;
}

LRESULT CALLBACK TslTainerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    ContainerWindowData* d = dataOf(w);
    // Before registration both numbers are 0, which is also WM_NULL; testing m first keeps such a
    // message from being taken for a container code.
    if (m && (m == g_message || m == g_messageAlias)) return containerMessage(w, d, wp, lp);
    if (forwarded(m)) {
        // An override replaces the first child as receiver; the two never both get a forwarded
        // message.
        if (d && d->procedureOverride) return CallWindowProcA(d->procedureOverride, w, m, wp, lp);
        HWND child = GetWindow(w, GW_CHILD);
        return child ? SendMessageA(child, m, wp, lp) : 0;
    }
    switch (m) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        if (cs && cs->lpCreateParams) containerMessage(w, d, CONTAINER_MSG_ATTACH, LPARAM(cs->lpCreateParams));
        return DefWindowProcA(w, m, wp, lp);
    }
    case WM_DESTROY: {
        // The override is read out before the data is freed, and the data is cleared before the
        // override runs, so anything it sends back to this window finds no data rather than a
        // freed block.
        WNDPROC over = d ? d->procedureOverride : nullptr;
        freeData(d);
        setData(w, nullptr);
        if (over) CallWindowProcA(over, w, m, wp, lp);
        return 0;
    }
    case WM_SIZE: {
        HWND child = GetWindow(w, GW_CHILD);
        RECT c{};
        GetClientRect(w, &c);
        // Only the first child in Z order is fitted to the client area; the component's window is
        // expected to fill it.
        if (child) MoveWindow(child, 0, 0, c.right, c.bottom, TRUE);
        return 0;
    }
    case WM_PAINT: {
        // Nothing is drawn here, but the pair marks the area as painted. Without it WM_PAINT would
        // keep coming.
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_CLOSE: {
        LRESULT r;
        if (d && d->procedureOverride) {
            r = CallWindowProcA(d->procedureOverride, w, m, wp, lp);
        } else {
            HWND child = GetWindow(w, GW_CHILD);
            r = child ? SendMessageA(child, WM_CLOSE, wp, lp) : 0;
        }
        // A nonzero answer from the override or the child keeps the window open. Zero lets the
        // default handling destroy it, as happens when there is no child.
        return r ? 0 : DefWindowProcA(w, m, wp, lp);
    }
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wp);
        RECT c{};
        GetClientRect(w, &c);
        c.right += 1;
        c.bottom += 1;
        HBRUSH brush = nullptr;
        if (d && d->backgroundProvider && d->backgroundProvider->notify)
            brush = reinterpret_cast<HBRUSH>(askProvider(d, w, dc));
        // FillRect accepts a system colour index plus one in place of a brush, which covers a
        // missing provider and one that answers 0.
        FillRect(dc, &c, brush ? brush : reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (d && d->backgroundProvider) return askProvider(d, reinterpret_cast<HWND>(lp), nullptr);
        return COLOR_BTNFACE + 1;
    case WM_PARENTNOTIFY:
        if (LOWORD(wp) == WM_CREATE && d && (d->flags & CONTAINER_CENTRE) && !d->centred) {
            // Marked before posting, so that further children do not move the window again. The
            // messages are posted because the notice arrives while the child is still being
            // created; they are handled in order, centring first and edge placement second.
            d->centred = 1;
            PostMessageA(w, g_message, CONTAINER_MSG_CENTRE, 0);
            if (!d->placementRestored) PostMessageA(w, g_message, CONTAINER_MSG_PLACE, 0);
        }
        return 0;
    case WM_EXITSIZEMOVE:
        savePosition(w, d);
        return 0;
    default: return DefWindowProcA(w, m, wp, lp);
    }
}

void BridgeHookFrame(HWND frame, ComponentInstance* instance, ComponentInstance* host) {
    // A frame that holds the hook already (a view opened again in it) only gets
    // its instance updated: hooking it twice would make the hook its own "old"
    // procedure.
    bool hooked = GetPropA(frame, BRIDGE_PROP_OLD_PROC) || frameProc(frame) == MDIWndProcHook;
    // The properties must be in place before the procedure is swapped. A message reaching the hook
    // without the old procedure would go to the MDI default and miss the frame's own handling.
    if (!hooked) SetPropA(frame, BRIDGE_PROP_OLD_PROC, reinterpret_cast<HANDLE>(frameProc(frame)));
    SetPropA(frame, BRIDGE_PROP_INSTANCE, instance);
    SetPropA(frame, BRIDGE_PROP_HOST, host);
    if (!hooked) setFrameProc(frame, MDIWndProcHook);
}

LRESULT CALLBACK MDIWndProcHook(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Read before the message is examined: WM_NCDESTROY removes the property below, yet the old
    // procedure must still get that message.
    WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(w, BRIDGE_PROP_OLD_PROC));
    if (m == WM_MDIACTIVATE) {
        auto* inst = static_cast<ComponentInstance*>(GetPropA(w, BRIDGE_PROP_INSTANCE));
        auto* host = static_cast<ComponentInstance*>(GetPropA(w, BRIDGE_PROP_HOST));
        // Both frames of a switch get WM_MDIACTIVATE, with the one gaining activation in lParam
        // and the one losing it in wParam. Gaining tells the component first and then switches the
        // reference; losing drops the reference first and then tells the component.
        if (reinterpret_cast<HWND>(lp) == w) {
            ComponentSend(inst, host, CN_ACTIVATE, 0, nullptr);
            if (inst != BridgeActiveInstance()) BridgeSwitchReference(inst);
        } else if (reinterpret_cast<HWND>(wp) == w) {
            BridgeDeactivateReference();
            ComponentSend(inst, host, CN_DEACTIVATE, 0, nullptr);
        }
    } else if (m == WM_NCDESTROY) {
        // The frame goes: its properties with it, and its own procedure back.
        RemovePropA(w, BRIDGE_PROP_OLD_PROC);
        RemovePropA(w, BRIDGE_PROP_INSTANCE);
        RemovePropA(w, BRIDGE_PROP_HOST);
        if (old) setFrameProc(w, old);
    }
    bool unicode = IsWindowUnicode(w);
    if (old) return unicode ? CallWindowProcW(old, w, m, wp, lp) : CallWindowProcA(old, w, m, wp, lp);
    return unicode ? DefMDIChildProcW(w, m, wp, lp) : DefMDIChildProcA(w, m, wp, lp);
}

}  // extern "C"
