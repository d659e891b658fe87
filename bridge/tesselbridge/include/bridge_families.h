// Inside the bridge: the three families' records and instances, the bridge-wide
// state, the reference image, the container windows and the MDI frame hook.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "bridge_host.h"
#include "component_records.h"
#include "tesselbridge.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    BRIDGE_FAMILY_FX = 0,
    BRIDGE_FAMILY_EMB = 1,
    BRIDGE_FAMILY_DVE = 2,
    BRIDGE_FAMILY_COUNT = 3,
};

// Host flags bit 3: the EMB family takes the paint record.
enum { BRIDGE_HOST_FLAG_PAINT = 0x8 };
enum { BRIDGE_INTERFACE_LEVEL = 1024 };

struct ComponentInstance* BridgeFamilyInstance(int family);
// The record the family uses now (EMB: the one loaded, else the one the host
// flags choose).
struct ComponentRecord* BridgeFamilyRecord(int family);
// When the family's component is not loaded, loads it and attaches it (EMB:
// attaches whenever it is not attached).
void BridgeEnsureLoaded(int family);

int BridgeUseCount(void);
uint32_t BridgeHostFlags(void);
uint32_t BridgeInterfaceLevel(void);
HWND BridgeHostMainWindow(void);
intptr_t BridgeEmbAttached(void);

// The instance whose view was activated last, and the reference image (a
// wrenmix image) last announced with 2077.
struct ComponentInstance* BridgeActiveInstance(void);
void* BridgeReferenceImage(void);
// Takes the processor's frame as [Preferences] "RenderingFlags" says and, when it
// changed, announces it to the active instance.
void BridgeRefreshReference(void);
// Moves the reference image over to a newly activated instance.
void BridgeSwitchReference(struct ComponentInstance* to);
// The active instance's frame was deactivated: it loses the image.
void BridgeDeactivateReference(void);

// The one hook behind the three Dlg entries.
LRESULT BridgeDialogHook(int family, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The Import/Export popup for the component's formats, or none.
HMENU BuildExchangeMenu(struct ComponentInstance* host, struct ComponentInstance* component);
// Copies the component's menu into the host menu at the merge's insertion point.
void BridgeMergeMenu(HMENU hostMenu, HMENU componentMenu);

// The container class (counted: the first registers, the last unregisters) and
// its two registered messages (0 before the first registration).
int BridgeContainerRegister(HINSTANCE module);
void BridgeContainerUnregister(void);
UINT BridgeContainerMessage(void);
UINT BridgeContainerMessageAlias(void);
// Creates a container (or turns parent into one with CONTAINER_ADOPT). The style
// given is XOR-ed with WS_VISIBLE; rect is left, top, right, bottom.
HWND BridgeContainerCreate(struct ComponentInstance* instance, const char* title, HWND parent, const RECT* rect,
                           DWORD style, uint32_t flags);
// The data block of a container (none for other windows).
struct ContainerWindowData* BridgeContainerData(HWND container);

// Gives an MDI child frame the hook (once) and names its instance.
void BridgeHookFrame(HWND frame, struct ComponentInstance* instance, struct ComponentInstance* host);
#define BRIDGE_PROP_OLD_PROC "Velmora tesselbridge OLD WNDPROC"
#define BRIDGE_PROP_INSTANCE "Velmora tesselbridge APP PTR"
#define BRIDGE_PROP_HOST "Velmora tesselbridge APPMAIN PTR"

// Makes the toolkit's dialogs modal for the thread: disables every top-level
// window of the thread before the dialog and re-enables them after it; nested
// pairs re-enable only at the outermost end.
void BridgeThreadModalBegin(void);
void BridgeThreadModalEnd(void);
#define BRIDGE_PROP_TASK_MODAL "Quillmarsh- enumTaskModalProp"

#ifdef __cplusplus
}
#endif
