// What the views' tests share: recorders in place of the page engine's and the
// bridge's entries, and a main frame object over plain windows with the bars the
// views reach (the CG tool panel 506, the CG bar 501, the tool and status bars and
// the event-type list).
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/win32/app_state.h"
#include "frame/win32/main_frame.h"
#include "views/win32/frame/engine_services.h"

struct Delivery {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int32_t mode;            // the current mode during the call
    int32_t geometry[5];     // what 884 pointed at
};

struct Recorded {
    std::vector<Delivery> engine, fx, dve, specs, setType;
    std::vector<uintptr_t> initArgs;  // the engine start's seven arguments
    std::vector<std::string> order;   // the start-up calls of the effects bridge
    int32_t currentType = 0;          // the engine's current page type
    HWND engineView = nullptr;
    bool failStart = false;
    void* libraryRequest = nullptr;
    void* copyString = nullptr;
    uint32_t dveFlags = 0, fxFlags = 0;
};
extern Recorded g_rec;

// Replaces every entry of the engine and the bridge by its recorder; restores them.
class RecordedEntries {
public:
    RecordedEntries();
    ~RecordedEntries();

private:
    PageEngineEntries m_engine;
    BridgeEntries m_bridge;
};

class FakeFrame {
public:
    FakeFrame();
    ~FakeFrame();
    CMainFrame frame;
    HWND window = nullptr;
    CDialogBar panel, cgBar;
    HMENU menu = nullptr;

private:
    HWND m_toolBar = nullptr, m_statusBar = nullptr;
};

// Removes and returns the WM_COMMAND ids posted to the window.
std::vector<WPARAM> PostedCommands(HWND window);
