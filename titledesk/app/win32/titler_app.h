// The application object: start-up in its steps, shutdown, the single-instance block
// and the work files of the program's folder.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "classlib.h"
// FindWindowByTitlePrefix: the run panel's search, one for the whole program.
#include "playout/win32/run_panel_dlg.h"

// Shared by every instance of one installation (the program's path, and the work
// folder when TD_WORK_DIR names one): the first instance's main window and the
// instance counter, kept as counter + 1 so that a new zero-filled block reads -1.
struct InstanceShareBlock {
    volatile LONG firstWindow;   // 32-bit window handle value, 0 until start-up ends
    volatile LONG counterPlusOne;
};
CString InstanceShareBlockName(LPCSTR programFile);

// Test seams: the screen's colour bits (null: the display's own) and the root under
// which the shell keys are written (HKEY_CLASSES_ROOT unless set).
extern int (*g_pfnScreenColourBits)();
extern HKEY g_hShellKeyRoot;

// The shell keys of the program's file type for a host type, the open command quoted.
void WriteShellKeys(HKEY root, int hostType, LPCSTR programFile);

// The six mode document templates start-up registers, by resource id and the class
// names of their document, child frame and view (looked up by name: a template
// whose classes the program does not hold is left out). Ends with a zero id.
struct ModeTemplateClasses {
    UINT id;
    const char* doc;
    const char* frame;
    const char* view;
};
const ModeTemplateClasses* ModeTemplateTable();

class CTitlerApp : public CWinApp {
public:
    CTitlerApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    // The key filter, the idle work and the help entry (app_filter.cpp).
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnIdle(LONG count) override;
    void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT) override;
    // The mode switch: the main frame's (g_pfnSwitchMode) once a frame installed it;
    // before that only the current mode is recorded.
    virtual void SwitchMode(int mode, int open);
    // Shows and activates a mode's view; shows its child frame maximised.
    void ActivateModeView(CView* view);
    void MaximizeModeFrame(CView* view);

    afx_msg void OnFileNew();

    int32_t m_nPreviousSwitchMode;  // -1 until the first switch
    int32_t m_bServerStart;
    int32_t m_bSplashOff;
    char m_szHelpFile[MAX_PATH];

protected:
    enum StartStage { kNotCounted, kSecondInstance, kCounted };
    StartStage m_stage;
    HANDLE m_hShareMapping;
    InstanceShareBlock* m_pShare;
    HBRUSH m_hDialogBrush;

    bool TakeInstanceCount();
    void RecoverFromCrash();
    bool CheckDiskSpace();
    bool StartVideoProcessor();
    DECLARE_MESSAGE_MAP()
};

extern void (*g_pfnSwitchMode)(CTitlerApp& app, int mode, int open);
// Closes the effects libraries at exit; null until the views are in the program.
extern void (*g_pfnCloseEffectsLibraries)();

// The custom dialog window class "Q4:DLG".
void RegisterDialogClass(HINSTANCE instance);
void UnregisterDialogClass(HINSTANCE instance);
