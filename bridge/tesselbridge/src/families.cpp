// The three component families: use count and bridge start and stop, loading and
// attaching, opening and closing views, Query, and the reference image.
#include <windows.h>

#include <climits>
#include <cstring>

#include "bridge_families.h"
#include "jrx32.h"
#include "wrenmix_surface.h"

namespace {

// Keeps one instance per family and a working copy of the component records, and takes both from
// the first start to the last close. Each start raises a use count shared by the families, and the
// first also starts the container and the host. Libraries load on demand in BridgeEnsureLoaded,
// which opening a view and Query both go through. Opening a view also moves the reference image to
// that family's instance. Closing a family unloads its library, and the close that brings the
// count to 0 stops the bridge and resets the shared state.
ComponentRecord g_records[COMPONENT_BUILT_IN_COUNT];
bool g_recordsReady = false;
ComponentInstance g_instances[BRIDGE_FAMILY_COUNT];
int g_embRecord = -1;  // the record the EMB family loaded, -1 while none is
int g_useCount = 0;
uint32_t g_hostFlags = 0;
uint32_t g_interfaceLevel = 0;
HWND g_hostMain = nullptr;
// The EMB component's own answer to CN_ATTACH, handed on by Init_EMB_Dll. Zero means not attached,
// so the next BridgeEnsureLoaded sends the code again.
intptr_t g_embAttached = 0;
ComponentInstance* g_active = nullptr;
WrenImage* g_reference = nullptr;

ComponentInstance* host() { return &BridgeHostInstance; }

void prepareRecords() {
    // The copy is made once only: copying again would overwrite the module fields that mark
    // libraries as loaded.
    if (g_recordsReady) return;
    std::memcpy(g_records, ComponentBuiltInRecords, sizeof g_records);
    g_recordsReady = true;
}

int recordIndex(int family) {
    switch (family) {
    case BRIDGE_FAMILY_FX: return COMPONENT_ANIMATION;
    case BRIDGE_FAMILY_DVE: return COMPONENT_DVE;
    default:
        // A loaded record stays the EMB record whatever the flags become. If EMB starts first with
        // flags 0, COMPONENT_EMBLEMKIT is loaded; a later FX start that brings
        // BRIDGE_HOST_FLAG_PAINT must not make this point at COMPONENT_PAINT, or the wrong record
        // would be unloaded.
        if (g_embRecord >= 0) return g_embRecord;
        return (g_hostFlags & BRIDGE_HOST_FLAG_PAINT) ? COMPONENT_PAINT : COMPONENT_EMBLEMKIT;
    }
}

bool validFamily(int family) { return family >= 0 && family < BRIDGE_FAMILY_COUNT; }

// The host instance is the partner in every message sent from here. Note that ComponentSend takes
// the flags before the data.
intptr_t send(ComponentInstance* to, uint32_t code, void* data = nullptr, uint32_t flags = 0) {
    return ComponentSend(to, host(), code, flags, data);
}

// Unloads the family's library. The instance keeps its name, id and windows, but
// nothing that points into the library any more.
void unload(ComponentRecord* rec, ComponentInstance* inst) {
    ComponentUnload(rec);
    inst->notify = nullptr;
    inst->formats = nullptr;
    inst->formatCount = 0;
}

// The frame the processor shows, as [Preferences] "RenderingFlags" asks: bit 2 a
// view through ordinal 253, bit 4 one through 255; none otherwise.
WrenImage* takeFrame() {
    const char* settings = reinterpret_cast<const char*>(send(host(), CN_HOST_PATH));
    UINT flags = settings && *settings ? GetPrivateProfileIntA("Preferences", "RenderingFlags", 1, settings) : 1;
    // The default of 1 has neither bit, so 1 & 6 is 0 and there is no frame. With a setting of 6
    // both bits are set and the test for bit 2 below wins.
    if (!(flags & 6)) return nullptr;
    uint32_t handle = 0;
    JRX(29, 0, reinterpret_cast<intptr_t>(&handle));
    if (!handle) return nullptr;
    if (flags & 2) return WrenSurfaceViewAt(handle, 0, 0, INT32_MAX, INT32_MAX);
    return WrenSurfaceView(handle);
}

int initCommon(HWND mainWindow, HINSTANCE hostModule, const BridgeHostCallbacks& callbacks, uint32_t hostFlags) {
    prepareRecords();
    // The first nonzero flags hold until the last close. This comes before the count check because
    // Init_EMB_Dll passes 0, and a later FX or DVE start may still supply them.
    if (!g_hostFlags && hostFlags) g_hostFlags = hostFlags;
    // Later starts only add to the count; their window, module and callbacks are not used.
    if (++g_useCount > 1) return g_useCount;
    BridgeContainerRegister(static_cast<HINSTANCE>(BridgeOwnModule()));
    BridgeHostStart(mainWindow, hostModule);
    BridgeSetHostCallbacks(&callbacks);
    return g_useCount;
}

void closeFamily(int family) {
    prepareRecords();
    ComponentInstance* inst = &g_instances[family];
    if (family == BRIDGE_FAMILY_EMB) {
        // EMB_Exit may have detached already while the library stayed loaded, so attachment and
        // loading are undone separately.
        if (g_embAttached) {
            send(inst, CN_DETACH);
            g_embAttached = 0;
        }
        if (g_embRecord >= 0 && g_records[g_embRecord].module) unload(&g_records[g_embRecord], inst);
        // With the index cleared, the next load chooses between the two EMB records by the host
        // flags again.
        g_embRecord = -1;
    } else {
        ComponentRecord* rec = &g_records[recordIndex(family)];
        if (rec->module) {
            // The detach has to go out before the unload, which clears the instance's notify
            // pointer.
            send(inst, CN_DETACH);
            unload(rec, inst);
        }
    }
    // A close without a matching start still unloads the family above, but must not take the count
    // below 0.
    if (g_useCount == 0) return;
    if (--g_useCount > 0) return;
    // The bridge stops: the next start begins afresh.
    BridgeContainerUnregister();
    BridgeHostStop();
    WrenImageFree(g_reference);
    g_reference = nullptr;
    g_active = nullptr;
    g_hostFlags = 0;
    g_interfaceLevel = 0;
    g_hostMain = nullptr;
    BridgeSetStatusWindow(nullptr);
    BridgeSetHostCallbacks(nullptr);
}

HWND openView(int family, HWND view, HWND parent, HMENU hostMenu, void* data, HWND hostMainWindow) {
    BridgeEnsureLoaded(family);
    ComponentInstance* inst = &g_instances[family];
    HWND frame = view ? GetParent(view) : nullptr;
    // The first view opened sets the host's main window and the status window; later views leave
    // both alone until the last close.
    if (!g_hostMain) {
        g_hostMain = hostMainWindow;
        BridgeSetStatusWindow(hostMainWindow);
    }
    HWND container = BridgeContainerCreate(inst, nullptr, parent, nullptr, WS_VISIBLE, CONTAINER_DEFAULT_RECT);
    // The level is raised only by a Query call, so without one before the view opens the host's
    // menu is left out. Remembering the menu in the instance keeps the same one from being merged
    // twice.
    if (g_interfaceLevel >= BRIDGE_INTERFACE_LEVEL && hostMenu && inst->menu != hostMenu) {
        if (inst->menu) BridgeMergeMenu(hostMenu, static_cast<HMENU>(inst->menu));
        inst->menu = hostMenu;
    }
    HWND windows[2] = {view, container};
    // The open state is set only when the component accepts the view, while the frame setup and
    // the messages further down happen either way.
    if (send(inst, CN_OPEN_VIEW, windows)) {
        inst->state |= COMPONENT_STATE_VIEW_OPEN;
        send(inst, CN_HOST_997);
        send(inst, CN_ACTIVATE);
    }
    if (frame) {
        SetWindowLongPtrA(frame, GWL_STYLE, GetWindowLongPtrA(frame, GWL_STYLE) | WS_CLIPCHILDREN);
        if (inst->icon) SendMessageA(frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(inst->icon));
        BridgeHookFrame(frame, inst, host());
        SetWindowTextA(frame, inst->name);
    }
    send(inst, CN_ACTIVATE);
    // An instance that is already active keeps its reference image, with no new frame taken.
    if (inst != g_active) BridgeSwitchReference(inst);
    send(inst, CN_VIEW_DATA, data);
    return static_cast<HWND>(inst->mainWindow);
}

intptr_t closeView(int family) {
    ComponentInstance* inst = &g_instances[family];
    if (inst->viewAccelerators) {
        DestroyAcceleratorTable(static_cast<HACCEL>(inst->viewAccelerators));
        // Cleared so that a second close does not destroy the same table again.
        inst->viewAccelerators = nullptr;
    }
    intptr_t answer = send(inst, CN_CLOSE_VIEW);
    // The open state goes whatever the component answered; the answer is only passed back.
    inst->state &= ~uint32_t(COMPONENT_STATE_VIEW_OPEN);
    return answer;
}

int query(int family, void* slots[3]) {
    BridgeEnsureLoaded(family);
    // Raises the level that openView checks before it takes the host's menu, so Query has to come
    // first for menus to be merged.
    g_interfaceLevel = BRIDGE_INTERFACE_LEVEL;
    const ComponentInstance* inst = &g_instances[family];
    if (slots) {
        slots[0] = inst->dialogWindow;
        slots[1] = inst->accelerators;
        slots[2] = inst->module;
    }
    return 0;
}

BridgeHostCallbacks callbacksOf(BridgeJobCommand a, BridgeJobRequestVa b, BridgePutActionData c,
                                BridgeQueryActionData d, BridgeGetActionData e, BridgeRelease f, BridgeJobRequest g) {
    // The fields are filled by position, so the parameter order here and in the Init functions
    // must match BridgeHostCallbacks.
    return BridgeHostCallbacks{a, b, c, d, e, f, g};
}

}  // namespace

extern "C" {

ComponentInstance* BridgeFamilyInstance(int family) { return validFamily(family) ? &g_instances[family] : nullptr; }

ComponentRecord* BridgeFamilyRecord(int family) {
    prepareRecords();
    return validFamily(family) ? &g_records[recordIndex(family)] : nullptr;
}

// Loads the family's library unless it is loaded already. The family is not range-checked here, so
// callers must pass a valid one.
void BridgeEnsureLoaded(int family) {
    prepareRecords();
    ComponentInstance* inst = &g_instances[family];
    int index = recordIndex(family);
    ComponentRecord* rec = &g_records[index];
    if (!rec->module) {
        ComponentLoad(rec, inst, BridgeHostInstance.module);
        if (family == BRIDGE_FAMILY_EMB) {
            // The choice of record is fixed only once a module is really there; after a failed
            // load the flags decide again.
            if (rec->module) g_embRecord = index;
        } else {
            send(inst, CN_ATTACH);
        }
    }
    // Kept apart from the load because EMB_Exit detaches without unloading. The next view then
    // attaches again to the library still in memory.
    if (family == BRIDGE_FAMILY_EMB && !g_embAttached) g_embAttached = send(inst, CN_ATTACH);
}

int BridgeUseCount(void) { return g_useCount; }
uint32_t BridgeHostFlags(void) { return g_hostFlags; }
uint32_t BridgeInterfaceLevel(void) { return g_interfaceLevel; }
HWND BridgeHostMainWindow(void) { return g_hostMain; }
intptr_t BridgeEmbAttached(void) { return g_embAttached; }
ComponentInstance* BridgeActiveInstance(void) { return g_active; }
void* BridgeReferenceImage(void) { return g_reference; }

void BridgeRefreshReference(void) {
    WrenImage* fresh = takeFrame();
    // With neither a new frame nor an old one there is nothing to announce. When only the old one
    // exists, the active instance is told null.
    if (!fresh && !g_reference) return;
    // The new reference is held before the old one is dropped, so a frame object
    // that did not change survives.
    WrenImage* old = g_reference;
    g_reference = fresh;
    WrenImageFree(old);
    send(g_active, CN_REFERENCE_IMAGE, g_reference);
}

void BridgeSwitchReference(ComponentInstance* to) {
    // The active instance gives up the image first, because the refresh then drops the bridge's
    // reference to it.
    send(g_active, CN_REFERENCE_IMAGE, nullptr);
    BridgeRefreshReference();
    send(to, CN_REFERENCE_IMAGE, g_reference);
    g_active = to;
}

void BridgeDeactivateReference(void) {
    if (!g_active) return;
    send(g_active, CN_REFERENCE_IMAGE, nullptr);
    BridgeRefreshReference();
    g_active = nullptr;
}

int Init_FX_DllEx(HWND mainWindow, HINSTANCE hostModule, BridgeJobCommand a, BridgeJobRequestVa b,
                  BridgePutActionData c, BridgeQueryActionData d, BridgeGetActionData e, BridgeRelease f,
                  BridgeJobRequest g, uint32_t hostFlags) {
    return initCommon(mainWindow, hostModule, callbacksOf(a, b, c, d, e, f, g), hostFlags);
}

int Init_DVE_DllEx(HWND mainWindow, HINSTANCE hostModule, BridgeJobCommand a, BridgeJobRequestVa b,
                   BridgePutActionData c, BridgeQueryActionData d, BridgeGetActionData e, BridgeRelease f,
                   BridgeJobRequest g, uint32_t hostFlags) {
    return initCommon(mainWindow, hostModule, callbacksOf(a, b, c, d, e, f, g), hostFlags);
}

intptr_t Init_EMB_Dll(HWND mainWindow, HINSTANCE hostModule, BridgeJobCommand a, BridgeJobRequestVa b,
                      BridgePutActionData c, BridgeQueryActionData d, BridgeGetActionData e, BridgeRelease f,
                      BridgeJobRequest g) {
    initCommon(mainWindow, hostModule, callbacksOf(a, b, c, d, e, f, g), 0);
    BridgeEnsureLoaded(BRIDGE_FAMILY_EMB);
    // Unlike the FX and DVE starts, which return the use count, this returns the component's
    // answer to the attach.
    return g_embAttached;
}

void Close_FX_Dll(void) { closeFamily(BRIDGE_FAMILY_FX); }
void Close_EMB_Dll(void) { closeFamily(BRIDGE_FAMILY_EMB); }
void Close_DVE_Dll(void) { closeFamily(BRIDGE_FAMILY_DVE); }

HWND FX_Init(intptr_t, HWND view, HWND parent, HMENU hostMenu, void* data, HWND hostMainWindow) {
    return openView(BRIDGE_FAMILY_FX, view, parent, hostMenu, data, hostMainWindow);
}
HWND EMB_Init(intptr_t, HWND view, HWND parent, HMENU hostMenu, void* data, HWND hostMainWindow) {
    return openView(BRIDGE_FAMILY_EMB, view, parent, hostMenu, data, hostMainWindow);
}
HWND DVE_Init(intptr_t, HWND view, HWND parent, HMENU hostMenu, void* data, HWND hostMainWindow) {
    return openView(BRIDGE_FAMILY_DVE, view, parent, hostMenu, data, hostMainWindow);
}

intptr_t FX_Exit(intptr_t) { return closeView(BRIDGE_FAMILY_FX); }
intptr_t DVE_Exit(intptr_t) { return closeView(BRIDGE_FAMILY_DVE); }
// Unlike the FX and DVE exits, this also detaches the component, and does nothing when it is not
// attached. The library stays loaded until Close_EMB_Dll, which then finds the attachment cleared
// and sends no second detach.
void EMB_Exit(intptr_t) {
    if (!g_embAttached) return;
    closeView(BRIDGE_FAMILY_EMB);
    send(&g_instances[BRIDGE_FAMILY_EMB], CN_DETACH);
    g_embAttached = 0;
}

int FX_Query(void* slots[3]) { return query(BRIDGE_FAMILY_FX, slots); }
int EMB_Query(void* slots[3]) { return query(BRIDGE_FAMILY_EMB, slots); }
int DVE_Query(void* slots[3]) { return query(BRIDGE_FAMILY_DVE, slots); }

LRESULT FX_Dlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return BridgeDialogHook(BRIDGE_FAMILY_FX, dialog, message, wParam, lParam);
}
LRESULT EMB_Dlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return BridgeDialogHook(BRIDGE_FAMILY_EMB, dialog, message, wParam, lParam);
}
LRESULT DVE_Dlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return BridgeDialogHook(BRIDGE_FAMILY_DVE, dialog, message, wParam, lParam);
}

}  // extern "C"
