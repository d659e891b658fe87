/*
 * Plays the host for the engine tests: it makes the windows the engine runs in, answers its
 * callbacks and starts and stops it. A test calls InstallHostCallbacks and then builds a
 * RunningEngine, which creates the windows and passes them to CgInitialize. From then on the
 * callbacks read scripted answers from the record behind Host() and write what the engine reports
 * into it. That record is shared by the entire process, so a test clears it before it starts.
 */
#include "engine_harness.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "td_testsupport.h"
#include "tundra32.h"

namespace harness {

namespace {

// One private work folder for the test process: settings and work files.
struct WorkFolder {
    td_test::TempDir dir;
    WorkFolder() {
        // Both environments: the platform's, and the C runtime's copy, which code
        // reading it through getenv (the template registry) sees; else that code
        // uses the program's folder, which every test program shares.
        SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        std::ofstream(dir.file("velmor.ini")) << "[Configuration]\r\n[Preferences]\r\n";
        TundraScriptMessageBox(1);
    }
};
// As a global it is built before the tests run, so the folder is set before any engine starts, and
// it lasts until the process ends.
WorkFolder g_work;

// The host hands the commands the engine posts to it (message 0x8000) back to
// the engine panel.
LRESULT CALLBACK plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == 0x8000) return LRESULT(CgMessageProc(w, m, wp, lp));
    return DefWindowProcA(w, m, wp, lp);
}

void registerClass() {
    static bool done = false;
    // The class belongs to the process and several HostWindows may be made in it; registering the
    // same name twice would fail.
    if (done) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "EngineHarnessHost";
    RegisterClassA(&wc);
    done = true;
}

}  // namespace

int HostRecord::count(int32_t code) const {
    int n = 0;
    // The comparison counts as 0 or 1, so codes 10, 3, 10 give 2 for code 10.
    for (const Notified& x : notified) n += x.code == code;
    return n;
}

// Queued pages and library results go along with the recorded notices, so answers must be scripted
// after the clear.
void HostRecord::clear() { *this = HostRecord{}; }

HostRecord& Host() {
    static HostRecord r;
    return r;
}

intptr_t HostNotify(int32_t code, void* value, int32_t size) {
    Notified n{code, size, {}};
    // The bytes are copied, so a test can read them after the engine has reused its buffer. With a
    // null value or a size of zero or less, the notice is still recorded, with no bytes.
    if (value && size > 0) n.bytes.assign(static_cast<uint8_t*>(value), static_cast<uint8_t*>(value) + size);
    Host().notified.push_back(std::move(n));
    return 1;
}

int32_t HostSnapshot(uint32_t, int32_t, void* page, int32_t size) {
    HostRecord& h = Host();
    // With no page queued or no buffer given the answer is 0, and the queue is left as it is.
    if (h.snapshotPages.empty() || !page) return 0;
    std::vector<uint8_t> p = std::move(h.snapshotPages.front());
    h.snapshotPages.pop_front();
    // The smaller size wins: 100 queued bytes into a buffer of 60 copy 60, and a shorter page
    // leaves the rest of the buffer untouched. A negative size copies nothing, yet the page has
    // left the queue.
    std::memcpy(page, p.data(), std::min<size_t>(p.size(), size_t(size > 0 ? size : 0)));
    return 1;
}

// The pointer leads into the shared record, so it holds only until onlinePath changes or the
// record is cleared. Other ids get null.
const char* HostString(int32_t id) { return id == 10 ? Host().onlinePath.c_str() : nullptr; }

int32_t HostLibrary(void*) {
    HostRecord& h = Host();
    // Calls are counted even when no result is queued and -1 is returned, so a test can check that
    // the library was asked.
    ++h.libraryCalls;
    if (h.libraryResults.empty()) return -1;
    int32_t r = h.libraryResults.front();
    h.libraryResults.pop_front();
    return r;
}

int32_t InstallHostCallbacks() {
    return CgSetHostCallbacks(nullptr, 0, HostNotify, HostSnapshot, nullptr, HostString, nullptr, nullptr,
                              HostLibrary, nullptr, 0);
}

HostWindows::HostWindows(int menuItems, bool visible, bool frameMenus) {
    registerClass();
    HINSTANCE inst = GetModuleHandleA(nullptr);
    menu_ = CreateMenu();
    if (frameMenus) {
        HMENU file = CreatePopupMenu(), exports = CreatePopupMenu(), edit = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, 100, "&New");
        AppendMenuA(file, MF_STRING, 108, "&Open...");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(exports, MF_STRING, 170, "Export All Images...");
        AppendMenuA(file, MF_POPUP, UINT_PTR(exports), "&Export");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(file, MF_STRING, 57665, "E&xit");
        AppendMenuA(edit, MF_STRING, 162, "Cu&t");
        AppendMenuA(edit, MF_STRING, 163, "&Copy");
        AppendMenuA(edit, MF_STRING, 164, "&Paste");
        AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(edit, MF_STRING, 369, "Update Job Templates...");
        AppendMenuA(menu_, MF_POPUP, UINT_PTR(file), "&File");
        AppendMenuA(menu_, MF_POPUP, UINT_PTR(edit), "&Edit");
        AppendMenuA(menu_, MF_POPUP, UINT_PTR(CreatePopupMenu()), "&Playlist");
        AppendMenuA(menu_, MF_POPUP, UINT_PTR(CreatePopupMenu()), "&Help");
    }
    // The numbered menus come after the frame's own: with 2 items, Host0 and Host1 are added at
    // the end.
    for (int i = 0; i < menuItems; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Host%d", i);
        AppendMenuA(menu_, MF_POPUP, UINT_PTR(CreatePopupMenu()), name);
    }
    main_ = CreateWindowExA(0, "EngineHarnessHost", "host", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 0, 0,
                            900, 700, nullptr, menu_, inst, nullptr);
    cg_ = CreateWindowExA(0, "EngineHarnessHost", "CG", WS_CHILD | WS_VISIBLE, 0, 0, 760, 520, main_, nullptr, inst,
                          nullptr);
    control_ = CreateWindowExA(0, "EngineHarnessHost", "control", WS_CHILD | WS_VISIBLE, 0, 520, 760, 60, main_,
                               nullptr, inst, nullptr);
    // For a child window the menu argument carries the control's id, which is how the engine can
    // find these controls in the control window.
    CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 100, control_, HMENU(1221), inst, nullptr);
    CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 210, 0, 200, 100, control_, HMENU(1209), inst,
                    nullptr);
    CreateWindowExA(0, "BUTTON", "Text", WS_CHILD, 420, 0, 60, 20, control_, HMENU(1204), inst, nullptr);
    CreateWindowExA(0, "BUTTON", "Objects", WS_CHILD, 490, 0, 60, 20, control_, HMENU(1205), inst, nullptr);
    status_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 590, 760, 20, main_, nullptr, inst, nullptr);
}

HostWindows::~HostWindows() {
    // The child windows go with their parent too, so no other handle is destroyed here.
    if (main_) DestroyWindow(main_);  // the menu bar goes with it
    DrainMessages();
}

RunningEngine::RunningEngine(int menuItems, bool panelOnly, bool visible, bool frameMenus)
    : windows_(menuItems, visible, frameMenus) {
    // The windows are built in the initialiser list, so their handles exist by now. panelOnly
    // turns the last argument from 1 to 0.
    view_ = static_cast<HWND>(CgInitialize(GetModuleHandleA(nullptr), windows_.cgDialog(), windows_.main(),
                                           windows_.menu(), windows_.control(), windows_.status(),
                                           panelOnly ? 0u : 1u));
    // Messages posted during the start are handled here, so a test begins with an empty queue.
    DrainMessages();
}

void RunningEngine::shutdown() {
    if (down_) return;
    // Set before the call, so that a second shutdown, such as the destructor's after a test's own,
    // does nothing.
    down_ = true;
    CgShutdown();
}

// Members are destroyed after this body, so the engine shuts down while its windows still exist.
RunningEngine::~RunningEngine() { shutdown(); }

void DrainMessages() {
    MSG m;
    // PeekMessageA does not wait, so the loop ends once the queue is empty; messages posted by a
    // handler on the way are handled as well.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

std::string MenuText(HMENU menu, int position) {
    char text[128] = {};
    // A missing position and an item without text both give an empty string; text beyond 127
    // characters is cut.
    if (GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION) <= 0) return "";
    return text;
}

}  // namespace harness
