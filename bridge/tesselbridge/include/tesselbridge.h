// tesselbridge.dll: the component bridge's exports. Three families of six entries
// (FX the effects component, EMB the logo or paint plug-in, DVE the DVE component),
// the container window's procedure and the MDI frame hook.
//
// The host calls an Init entry at start-up (the first one starts the bridge, with
// the host functions), the family's Init/Exit pair to open and close a component's
// view in an MDI child frame, Query to learn the component's windows (and to have
// its menu merged into the host menu at the next view opening), and Dlg from its
// dialog procedures and command handlers. The Close entries end it (the last one
// stops the bridge).
#pragma once
#include <windows.h>

#include <stdint.h>

#include "bridge_host.h"

#ifdef __cplusplus
extern "C" {
#endif

// 10, 31: the host's main window and module, the seven host functions and the host
// flags (bit 3: the EMB family uses the paint plug-in). The new use count.
int Init_FX_DllEx(HWND mainWindow, HINSTANCE hostModule, BridgeJobCommand jobCommand,
                  BridgeJobRequestVa jobRequestVa, BridgePutActionData putActionData,
                  BridgeQueryActionData queryActionData, BridgeGetActionData getActionData, BridgeRelease release,
                  BridgeJobRequest jobRequest, uint32_t hostFlags);
int Init_DVE_DllEx(HWND mainWindow, HINSTANCE hostModule, BridgeJobCommand jobCommand,
                   BridgeJobRequestVa jobRequestVa, BridgePutActionData putActionData,
                   BridgeQueryActionData queryActionData, BridgeGetActionData getActionData, BridgeRelease release,
                   BridgeJobRequest jobRequest, uint32_t hostFlags);
// 21: as Init_FX_DllEx without the flags; loads and attaches the EMB component and
// returns its answer to the attach.
intptr_t Init_EMB_Dll(HWND mainWindow, HINSTANCE hostModule, BridgeJobCommand jobCommand,
                      BridgeJobRequestVa jobRequestVa, BridgePutActionData putActionData,
                      BridgeQueryActionData queryActionData, BridgeGetActionData getActionData, BridgeRelease release,
                      BridgeJobRequest jobRequest);
// 11, 22, 32: detach and unload the family's component; the last one stops the bridge.
void Close_FX_Dll(void);
void Close_EMB_Dll(void);
void Close_DVE_Dll(void);

// 12, 23, 33: opens the component's view for the host's view window (a child of the
// MDI child frame), with a hidden container inside parent; data goes to the
// component with the last step. The component's main window.
HWND FX_Init(intptr_t unused, HWND view, HWND parent, HMENU hostMenu, void* data, HWND hostMainWindow);
HWND EMB_Init(intptr_t unused, HWND view, HWND parent, HMENU hostMenu, void* data, HWND hostMainWindow);
HWND DVE_Init(intptr_t unused, HWND view, HWND parent, HMENU hostMenu, void* data, HWND hostMainWindow);
// 13, 24, 34: closes the view (FX and DVE: the component's answer).
intptr_t FX_Exit(intptr_t unused);
void EMB_Exit(intptr_t unused);
intptr_t DVE_Exit(intptr_t unused);
// 14, 25, 35: a dialog message or host command for the component.
LRESULT FX_Dlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EMB_Dlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DVE_Dlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// 15, 26, 36: fills the component's dialog window, accelerators and module; 0.
int FX_Query(void* slots[3]);
int EMB_Query(void* slots[3]);
int DVE_Query(void* slots[3]);

// 16: the procedure of the container class "Tessel:Container".
LRESULT CALLBACK TslTainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// 17: the procedure the bridge gives a view's MDI child frame.
LRESULT CALLBACK MDIWndProcHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Host command ids the Dlg entries handle themselves (WM_COMMAND).
enum {
    BRIDGE_CMD_TAKE_LIVE = 184,       // 2624 (183, 0, 0), then the processor's take
    BRIDGE_CMD_SETTINGS = 894,        // refresh the reference image, then 2624
    BRIDGE_CMD_ATTACH = 898,          // 2025
    BRIDGE_CMD_CLOSE = 899,           // 2028, then 2026
    BRIDGE_CMD_TAKE = 992,
    BRIDGE_CMD_CUE = 993,
    BRIDGE_CMD_997 = 997,             // 2034
    BRIDGE_CMD_999 = 999,             // 2033
    BRIDGE_CMD_EXCHANGE_FIRST = 3000, // Import/Export menu items
    BRIDGE_CMD_EXCHANGE_LAST = 3044,
    BRIDGE_CMD_EXCHANGE_PLACEHOLDER = 3045,
};

// Container windows. The registered messages "TslTainerMsg" and
// "TesselContainerMsg" take one of these codes in wParam.
#define BRIDGE_CONTAINER_CLASS "Tessel:Container"
enum {
    CONTAINER_MSG_CENTRE = 1,      // lParam none
    CONTAINER_MSG_OVERRIDE = 2,    // lParam: a window procedure that gets forwarded messages
    CONTAINER_MSG_ATTACH = 3,      // lParam: ContainerWindowData to copy
    CONTAINER_MSG_PLACE = 4,       // lParam none: place at the edges of the flags
    CONTAINER_MSG_POSITION = 5,    // lParam: ContainerPositionFile
    CONTAINER_MSG_BACKGROUND = 6,  // lParam: the ComponentInstance that gets 2233
};

// Container flags.
enum {
    CONTAINER_POPUP = 0x1,
    CONTAINER_DEFAULT_RECT = 0x2,  // 100, 100, 600 x 300 (else 400, 200, 400 x 300)
    CONTAINER_SIZEABLE = 0x4,
    CONTAINER_CENTRE = 0x8,        // centred when its first child is created
    CONTAINER_ADOPT = 0x20,        // turn the given window into a container
    CONTAINER_NO_POPUP_STYLE = 0x40,
    CONTAINER_TOP = 0x100,
    CONTAINER_BOTTOM = 0x200,
    CONTAINER_LEFT = 0x400,
    CONTAINER_RIGHT = 0x800,
};

struct ContainerWindowData {
    struct ComponentInstance* instance;
    struct ComponentInstance* backgroundProvider;
    WNDPROC procedureOverride;
    uint32_t flags;
    uint32_t centred;
    uint32_t placementRestored;
    char* settingsFile;
    char* section;
    uint32_t reserved;
};

// Code 5: the settings file keeping the position (made absolute against the
// module's folder; without a module nothing is read back), and its section.
struct ContainerPositionFile {
    const char* settingsFile;
    const char* section;
    HMODULE module;
};

#ifdef __cplusplus
}
#endif
