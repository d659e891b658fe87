// A host for the page engine in tests: a main window with a menu bar, the CG
// dialog the view lives in, the control window (layout list 1221, event-type
// combo 1209, status buttons 1204 and 1205) and the status window; the host
// callback table with recorders; a private work folder per test process.
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "cg_engine.h"
#include "tundra32.h"

namespace harness {

struct Notified {
    int32_t code;
    int32_t size;
    std::vector<uint8_t> bytes;
};

// What the host's callbacks saw and what they answer.
struct HostRecord {
    std::vector<Notified> notified;
    std::deque<std::vector<uint8_t>> snapshotPages;  // handed out in order, one per snapshot
    std::string onlinePath = "C:\\online\\event.krf";  // string id 10
    std::deque<int32_t> libraryResults;               // scripted answers of the library request
    int libraryCalls = 0;
    int count(int32_t code) const;
    void clear();
};
HostRecord& Host();

// The host's callbacks (what CgSetHostCallbacks is given).
intptr_t HostNotify(int32_t code, void* value, int32_t size);
int32_t HostSnapshot(uint32_t flagOrKey, int32_t code, void* page, int32_t size);
const char* HostString(int32_t id);
int32_t HostLibrary(void* request);
// Hands the recorders to the engine; the result of CgSetHostCallbacks.
int32_t InstallHostCallbacks();

// The host's windows. menuItems: items of the host's menu bar before the
// engine inserts its own; frameMenus: a frame's bar instead ("&File" with New,
// Open, an "&Export" sub-menu and Exit; "&Edit" with Cut, Copy, Paste and Update
// Job Templates; "&Playlist"; "&Help").
class HostWindows {
public:
    explicit HostWindows(int menuItems = 3, bool visible = true, bool frameMenus = false);
    ~HostWindows();
    HWND main() const { return main_; }
    HWND cgDialog() const { return cg_; }
    HWND control() const { return control_; }
    HWND status() const { return status_; }
    HMENU menu() const { return menu_; }

private:
    HWND main_ = nullptr, cg_ = nullptr, control_ = nullptr, status_ = nullptr;
    HMENU menu_ = nullptr;
};

// The engine started inside host windows (option bit 0 set unless panel-only),
// shut down and the windows destroyed at the end.
// Message boxes answered at once while it lives (a notice box a test expects
// would otherwise wait for its time-out).
struct ScriptedBoxes {
    explicit ScriptedBoxes(int answer = IDOK) { TundraScriptMessageBox(answer); }
    ~ScriptedBoxes() { TundraScriptMessageBox(0); }
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;
};

class RunningEngine {
public:
    explicit RunningEngine(int menuItems = 3, bool panelOnly = false, bool visible = true, bool frameMenus = false);
    ~RunningEngine();
    void shutdown();  // CgShutdown once (the destructor does it otherwise)
    HostWindows& windows() { return windows_; }
    HWND view() const { return view_; }

private:
    HostWindows windows_;
    HWND view_ = nullptr;
    bool down_ = false;
};

// Runs the thread's messages until none are waiting.
void DrainMessages();
// The text of the engine menu at position i of a menu bar ("" when none).
std::string MenuText(HMENU menu, int position);

}  // namespace harness
