// The program's one road to the page engine and the component bridge: their entries
// resolved by ordinal (replaceable, so that a test can record what reaches them),
// SendPageEngineCommand with the commands it completes itself, the effects bridge
// that hands both the host callbacks, and the event type of a page.
#pragma once
#include <windows.h>

#include <stdint.h>

class CJobAction;

// The page engine's entries, by ordinal of pagecore.
struct PageEngineEntries {
    intptr_t (*messageProc)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);  // 1
    void* (*initialize)(void* instance, void* parent, void* mainWindow, void* menu, void* toolBar, void* statusBar,
                        uint32_t features);                                                     // 2
    int32_t (*setHostCallbacks)(void* hostWindow, intptr_t hostValue, void* notify, void* snapshot, void* handOver,
                                void* string, void* fetch, void* release, void* library, void* copyString,
                                intptr_t reserved);                                             // 10
    int32_t (*releaseCustomControls)();                                                         // 11
    intptr_t (*specsTab)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);    // 12
    void (*setEventType)(void* page, int32_t type);                                             // 30
    int32_t (*getEventType)(void* page);                                                        // 31
    void* (*createQuickEdit)(void* instance, void* parent);                                     // 4
};
// The component bridge's entries, by ordinal of tesselbridge.
struct BridgeEntries {
    using InitFn = int (*)(HWND, HINSTANCE, void*, void*, void*, void*, void*, void*, void*, uint32_t);
    InitFn initFx;                                        // 10
    void (*closeFx)();                                    // 11
    LRESULT (*fxDlg)(HWND, UINT, WPARAM, LPARAM);         // 14
    InitFn initDve;                                       // 31
    void (*closeDve)();                                   // 32
    LRESULT (*dveDlg)(HWND, UINT, WPARAM, LPARAM);        // 35
};
// Resolved from the loaded modules on first use; an entry a module lacks stays null
// and what would go through it is not delivered.
PageEngineEntries& EngineEntries();
BridgeEntries& BridgeEntryTable();

// Program-wide state of the road.
extern int32_t g_bFirstRefreshPending;     // set at start; the first 997 consumes it
extern int32_t g_bPageSavedToFile;         // set by command 900
extern int32_t g_bEffectsLibrariesStarted; // set by the first InitEffectsLibraries
extern int32_t g_nEditorLimitType;         // the editing host's event-type limit, -1 for none
extern void* g_pPendingPictureRequest;     // the engine's picture request being served
extern int32_t g_bPictureRequestBusy;

// Delivers a message to the engine's panel procedure with the CG editor bar's
// window (the window argument is not used) and completes 889, 894, 900, 997 and
// 999 as the program needs; 0 when nothing was delivered.
LRESULT SendPageEngineCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Hands the host callbacks to the page engine and to the bridge's DVE and FX
// entries, once per process.
void InitEffectsLibraries();
// The engine's quick edit inside an editing host's window: the effects bridge
// started, the dialog made under the main frame with the program's instance, then
// given the host's window as parent and shown. NULL when the engine has no
// quick edit or the window is not one.
HWND CreateInPlaceQuickEdit(HWND parent);
// Releases the custom controls and closes the DVE and FX components.
void CloseEffectsLibraries();
LRESULT FxDialogCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EffectsDialogCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The effects component's window (the FX bar's), null without one.
HWND EffectsWindow();
// Sets the event type of a job line's page (none: the engine's current page) and
// shows it in the main frame's event-type list.
void SetPageEventType(CJobAction* action, int type);

// The host callbacks the program itself answers: the engine's picture request (the
// main frame's command 995) and the copy of the product string (at most maximum
// characters, no terminator; the number copied).
int32_t MainFrameLibraryRequest(void* request);
int32_t CopyProductString(char* buffer, int32_t maximum);

// Installs the road in the frame's seams and the job model's send hook.
void InstallEngineServices();
