// Drives titledesk.exe started in a process of its own: its first window, commands
// and typed characters sent to the frame, the page engine's start, files awaited.
#pragma once
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app/win32/titler_app.h"
#include "probe_runner.h"

namespace program_driver {

// The program's first window, once its start has ended.
inline HWND waitForFrame(ProbeRun& run, DWORD limitMs) {
    SetEnvironmentVariableA("TD_WORK_DIR", run.dir.path().string().c_str());
    CString name = InstanceShareBlockName(run.program.c_str());
    SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    HANDLE mapping = nullptr;
    InstanceShareBlock* block = nullptr;
    HWND frame = nullptr;
    for (DWORD waited = 0; waited < limitMs && !frame; waited += 100) {
        if (!block) {
            mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
            if (mapping) block = static_cast<InstanceShareBlock*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        }
        if (block && block->firstWindow) frame = reinterpret_cast<HWND>(static_cast<intptr_t>(block->firstWindow));
        else Sleep(100);
    }
    if (block) UnmapViewOfFile(block);
    if (mapping) CloseHandle(mapping);
    return frame;
}

// A command to the frame, answered within the time given (false: no answer).
inline bool command(HWND frame, UINT id, DWORD limitMs = 30000) {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(frame, WM_COMMAND, id, 0, SMTO_NORMAL, limitMs, &answer) != 0;
}

// A posted message to each of the frame's windows: the page engine's host starts the
// engine on the first message its message loop routes through it, as painting does on
// a screen.
inline BOOL CALLBACK postNull(HWND w, LPARAM) {
    PostMessageA(w, WM_NULL, 0, 0);
    return TRUE;
}
inline BOOL CALLBACK findEngineView(HWND w, LPARAM found) {
    char name[32] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) != "Q_CHARGEN") return TRUE;
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
}
// Posted messages are handled after any message sent to the frame, and the
// engine's host window may come after the frame's first window: so the posts
// are repeated until the engine's view exists (bounded), and a message sent
// after that returns once the start that made it has ended.
inline bool wakeWindows(HWND frame, DWORD limitMs) {
    for (DWORD waited = 0; waited < limitMs; waited += 50) {
        HWND view = nullptr;
        EnumChildWindows(frame, findEngineView, reinterpret_cast<LPARAM>(&view));
        if (view) {
            DWORD_PTR answer = 0;
            return SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, limitMs, &answer) != 0;
        }
        EnumChildWindows(frame, postNull, 0);
        Sleep(50);
    }
    return false;
}

// A take's picture is written by the output's own thread after the take
// returns: waits for the file (bounded) before the next step.
inline bool waitForFile(const std::string& path, DWORD limitMs) {
    const DWORD start = GetTickCount();
    while (!std::filesystem::exists(path)) {
        if (GetTickCount() - start > limitMs) return false;
        Sleep(20);
    }
    return true;
}

// Characters typed at the frame, as the keyboard's character messages reach it.
inline bool type(HWND frame, const char* text) {
    for (const char* c = text; *c; ++c) {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutA(frame, WM_CHAR, WPARAM(uint8_t(*c)), 1, SMTO_NORMAL, 30000, &answer)) return false;
    }
    return true;
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ById {
    int id;
    HWND window;
};
inline BOOL CALLBACK findById(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<ById*>(p);
    if (GetDlgCtrlID(w) != f->id) return TRUE;
    f->window = w;
    return FALSE;
}
// The frame's descendant window of a control id.
inline HWND descendant(HWND root, int id) {
    ById f{id, nullptr};
    EnumChildWindows(root, findById, reinterpret_cast<LPARAM>(&f));
    return f.window;
}

struct OfClass {
    const char* name;
    HWND window;
};
inline BOOL CALLBACK findOfClass(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<OfClass*>(p);
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) != f->name) return TRUE;
    f->window = w;
    return FALSE;
}
// The frame's first descendant window of a class.
inline HWND descendantOfClass(HWND root, const char* name) {
    OfClass f{name, nullptr};
    EnumChildWindows(root, findOfClass, reinterpret_cast<LPARAM>(&f));
    return f.window;
}

// The paint document's window: the "PNTWindow" inside an MDI child frame (the
// Color page's mixing canvas in the tool-options panel is one too).
inline BOOL CALLBACK findPaintDocument(HWND w, LPARAM p) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) != "PNTWindow") return TRUE;
    for (HWND up = GetParent(w); up; up = GetParent(up)) {
        GetClassNameA(up, name, sizeof name);
        if (std::string(name) == "MDIClient") {
            *reinterpret_cast<HWND*>(p) = w;
            return FALSE;
        }
    }
    return TRUE;
}
inline HWND paintDocumentWindow(HWND frame) {
    HWND found = nullptr;
    EnumChildWindows(frame, findPaintDocument, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The sequencer view's host window (the dialog in the "Sequencer" child frame's
// view), null while there is none.
inline BOOL CALLBACK findSequencerHost(HWND w, LPARAM found) {
    char name[16] = {}, title[32] = {};
    GetClassNameA(w, name, sizeof name);
    GetWindowTextA(GetParent(GetParent(w)), title, sizeof title);
    if (std::string(name) != "#32770" || std::string(title) != "Sequencer") return TRUE;
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
}
inline HWND sequencerHost(HWND frame) {
    HWND host = nullptr;
    EnumChildWindows(frame, findSequencerHost, reinterpret_cast<LPARAM>(&host));
    return host;
}

// Polls a condition every 50 ms until it holds or the time is up; its last answer.
template <class F>
bool waitFor(F done, DWORD limitMs) {
    for (DWORD waited = 0; waited < limitMs; waited += 50) {
        if (done()) return true;
        Sleep(50);
    }
    return done();
}

// A window's text, asked of its process.
inline std::string textOf(HWND w) {
    char t[512] = {};
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof t, LPARAM(t), SMTO_NORMAL, 30000, &answer);
    return t;
}

// A message sent to a window of the program, its answer (0 after 30 s without one).
inline LRESULT ask(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, 30000, &answer);
    return LRESULT(answer);
}

// The MDI child frame that holds a window.
inline HWND mdiChildOf(HWND w) {
    for (HWND up = GetParent(w); up; w = up, up = GetParent(up)) {
        char name[32] = {};
        GetClassNameA(up, name, sizeof name);
        if (std::string(name) == "MDIClient") return w;
    }
    return nullptr;
}

// A drag over the paint window along row y, all posted: a press, a move and a
// stroke tick (the window's timer 100043) every 20 pixels, a release.
inline void postStroke(HWND paint, int fromX, int toX, int y) {
    PostMessageA(paint, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, y));
    for (int x = fromX + 20; x <= toX; x += 20) {
        PostMessageA(paint, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageA(paint, WM_TIMER, 100043, 0);
    }
    PostMessageA(paint, WM_LBUTTONUP, 0, MAKELPARAM(toX, y));
}

// The program started in a fresh work folder whose settings add the given
// configuration lines to the picture folder "frames", every question answered No
// (and the environment given added); its frame once the page engine runs (none
// when it did not start).
inline HWND startWithPictures(ProbeRun& run, const std::string& configuration,
                              const std::map<std::string, std::string>& env = {}) {
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}};
    for (const auto& [name, value] : env) run.env[name] = value;
    const std::string frames = run.dir.file("frames");
    std::filesystem::create_directory(frames);
    run.put("velmor.ini", "[Configuration]\n" + configuration + "JrxFrameFolder=" + frames + "\n");
    if (!run.start()) return nullptr;
    HWND frame = waitForFrame(run, 60000);
    return frame && wakeWindows(frame, 60000) ? frame : nullptr;
}

// Exit, the program's end awaited and its exit code checked to be 0.
inline void exitProgramCleanly(ProbeRun& run, HWND frame) {
    PostMessageA(frame, WM_COMMAND, 57665, 0);  // Exit
    ASSERT_EQ(WaitForSingleObject(run.process.hProcess, 60000), WAIT_OBJECT_0) << "the program did not end";
    DWORD exitCode = 1;
    GetExitCodeProcess(run.process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    run.wait(1);
}

// Exit, and the program's end awaited.
// The paint view's Color page (the parent of its chip scroll field 31741) and
// its embedded colour picker.
inline HWND colourPage(HWND frame) {
    HWND scroll = nullptr;
    waitFor([&] { return (scroll = descendant(frame, 31741)) != nullptr; }, 10000);
    return scroll ? GetParent(scroll) : nullptr;
}
inline HWND colourPicker(HWND page) {
    return static_cast<HWND>(GetPropA(page, "Handle to the actual colourpicker, not the bounding box"));
}
// The picker shows the colour (0x00BBGGRR) and tells the page it changed, as an
// operator's choice in it does: the colour becomes the current colour. The
// notice is posted, as the picker posts it (the page reads its buttons, which
// answer only their own process's senders); what is posted after it comes after it.
inline bool pickColour(HWND frame, COLORREF colour) {
    HWND page = colourPage(frame);
    HWND picker = page ? colourPicker(page) : nullptr;
    if (!picker) return false;
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(picker, 1124, 0, LPARAM(colour), SMTO_NORMAL, 30000, &answer);
    return PostMessageA(page, WM_COMMAND, MAKEWPARAM(31482, 4), LPARAM(picker)) != 0;
}

inline void endProgram(ProbeRun& run, HWND frame) {
    PostMessageA(frame, WM_COMMAND, 57665, 0);  // Exit
    EXPECT_EQ(WaitForSingleObject(run.process.hProcess, 60000), WAIT_OBJECT_0) << "the program did not end";
    run.wait(1);
}

}  // namespace program_driver
