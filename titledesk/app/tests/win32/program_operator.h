// titledesk.exe in a process of its own, used as an operator uses it: its frame's
// commands, and its boxes and file dialogs answered as they come up. Boxes are not
// scripted: a thread of the test watches the program's dialog windows, notes each
// box's text and presses the button its answer rule gives, and types the next
// queued path into each file dialog.
#pragma once
#include <windows.h>
#include <dlgs.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/titler_app.h"
#include "probe_runner.h"
#include "program_driver.h"

class ProgramOperator {
public:
    ProbeRun run;
    HWND frame = nullptr;
    // The answer to a box by its text (IDYES, IDNO, IDOK, IDCANCEL); unset: No, else
    // Cancel, else OK.
    std::function<int(const std::string&)> answer;
    // When set, asked first with the dialog itself (its controls may be set before
    // the answer); 0 leaves the box to the rule above.
    std::function<int(HWND, const std::string&)> answerDialog;

    ProgramOperator() { run.program = ProbeRun::besideTests("titledesk.exe"); }
    ~ProgramOperator() { stop(); }

    // Starts the program and waits for its frame and its page engine.
    bool start(const std::string& args = "") {
        if (!run.start(args)) return false;
        pid = run.process.dwProcessId;
        watching = true;
        watcher = std::thread([this] { watch(); });
        frame = waitForFrame(60000);
        return frame && wakeEngine(60000);
    }
    // Starts the program and waits for its frame only: nothing is sent to its windows,
    // so the page engine starts when the program itself starts it.
    bool startUntouched(const std::string& args) {
        if (!run.start(args)) return false;
        pid = run.process.dwProcessId;
        watching = true;
        watcher = std::thread([this] { watch(); });
        frame = waitForFrame(60000);
        return frame != nullptr;
    }
    // The page engine started (by the program or by a message sent to its windows).
    bool wake() { return frame && wakeEngine(60000); }
    // Ends the program (Exit) and waits; false when it did not end.
    bool exit() {
        if (!frame) return false;
        PostMessageA(frame, WM_COMMAND, 57665, 0);
        const bool ended = WaitForSingleObject(run.process.hProcess, 60000) == WAIT_OBJECT_0;
        stop();
        run.wait(1);
        return ended;
    }
    void stop() {
        watching = false;
        if (watcher.joinable()) watcher.join();
    }
    // A command to the frame, answered within the time given.
    bool command(UINT id, DWORD limitMs = 60000) {
        DWORD_PTR result = 0;
        return SendMessageTimeoutA(frame, WM_COMMAND, id, 0, SMTO_NORMAL, limitMs, &result) != 0;
    }
    bool type(const char* text) {
        for (const char* c = text; *c; ++c) {
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutA(frame, WM_CHAR, WPARAM(uint8_t(*c)), 1, SMTO_NORMAL, 30000, &result)) return false;
        }
        return true;
    }
    // The path the next file dialog takes (none queued: the dialog is cancelled).
    void choose(const std::string& path) {
        std::lock_guard<std::mutex> g(mutex);
        paths.push_back(path);
    }
    // The texts of the boxes shown so far.
    std::vector<std::string> boxes() {
        std::lock_guard<std::mutex> g(mutex);
        return shown;
    }
    int countBoxes(const std::string& part) {
        int n = 0;
        for (const std::string& b : boxes())
            if (b.find(part) != std::string::npos) ++n;
        return n;
    }
    void forgetBoxes() {
        std::lock_guard<std::mutex> g(mutex);
        shown.clear();
    }
    std::string title() {
        char t[512] = {};
        DWORD_PTR result = 0;
        SendMessageTimeoutA(frame, WM_GETTEXT, sizeof t, LPARAM(t), SMTO_NORMAL, 30000, &result);
        return t;
    }
    std::string file(const std::string& name) const { return run.dir.file(name.c_str()); }

private:
    DWORD pid = 0;
    std::atomic<bool> watching{false};
    std::thread watcher;
    std::mutex mutex;
    std::deque<std::string> paths;
    std::vector<std::string> shown;
    std::set<HWND> served;

    HWND waitForFrame(DWORD limitMs) { return program_driver::waitForFrame(run, limitMs); }
    static BOOL CALLBACK postNull(HWND w, LPARAM) {
        PostMessageA(w, WM_NULL, 0, 0);
        return TRUE;
    }
    static BOOL CALLBACK findEngineView(HWND w, LPARAM found) {
        char name[32] = {};
        GetClassNameA(w, name, sizeof name);
        if (std::string(name) != "Q_CHARGEN") return TRUE;
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
    // The page engine's host starts the engine on the first message routed through
    // it, as painting does on a screen.
    bool wakeEngine(DWORD limitMs) {
        for (DWORD waited = 0; waited < limitMs; waited += 50) {
            HWND view = nullptr;
            EnumChildWindows(frame, findEngineView, reinterpret_cast<LPARAM>(&view));
            if (view) {
                DWORD_PTR result = 0;
                return SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, limitMs, &result) != 0;
            }
            EnumChildWindows(frame, postNull, 0);
            Sleep(50);
        }
        return false;
    }
    static BOOL CALLBACK collect(HWND w, LPARAM p) {
        auto* self = reinterpret_cast<std::pair<ProgramOperator*, std::vector<HWND>*>*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        char cls[16] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (owner == self->first->pid && std::string(cls) == "#32770" && IsWindowVisible(w))
            self->second->push_back(w);
        return TRUE;
    }
    static BOOL CALLBACK staticText(HWND w, LPARAM p) {
        char cls[16] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (std::string(cls) == "Static") {
            char t[2048] = {};
            GetWindowTextA(w, t, sizeof t);
            if (*t) {
                auto* out = reinterpret_cast<std::string*>(p);
                if (!out->empty()) *out += "\n";
                *out += t;
            }
        }
        return TRUE;
    }
    static void press(HWND dialog, int id) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
    }
    void serve(HWND dialog) {
        if (GetDlgItem(dialog, cmb13) || GetDlgItem(dialog, edt1)) {
            std::string path;
            {
                std::lock_guard<std::mutex> g(mutex);
                if (!paths.empty()) {
                    path = paths.front();
                    paths.pop_front();
                }
            }
            if (path.empty()) {
                press(dialog, IDCANCEL);
                return;
            }
            for (int id : {cmb13, edt1})
                if (HWND field = GetDlgItem(dialog, id)) SendMessageA(field, WM_SETTEXT, 0, LPARAM(path.c_str()));
            press(dialog, IDOK);
            return;
        }
        // A window without a button to answer (the progress window) is left alone.
        if (!GetDlgItem(dialog, IDOK) && !GetDlgItem(dialog, IDYES) && !GetDlgItem(dialog, IDNO) &&
            !GetDlgItem(dialog, IDCANCEL))
            return;
        std::string text;
        EnumChildWindows(dialog, staticText, LPARAM(&text));
        {
            std::lock_guard<std::mutex> g(mutex);
            shown.push_back(text);
        }
        int id = answerDialog ? answerDialog(dialog, text) : 0;
        if (!id && answer) id = answer(text);
        if (!id || !GetDlgItem(dialog, id))
            id = GetDlgItem(dialog, IDNO) ? IDNO : GetDlgItem(dialog, IDCANCEL) ? IDCANCEL : IDOK;
        press(dialog, id);
    }
    void watch() {
        while (watching) {
            std::vector<HWND> found;
            std::pair<ProgramOperator*, std::vector<HWND>*> p{this, &found};
            EnumWindows(collect, LPARAM(&p));
            for (HWND w : found) {
                if (served.count(w)) continue;
                served.insert(w);
                Sleep(100);  // the dialog's own start ends first
                serve(w);
            }
            // A window handle may come back for a later dialog.
            for (auto it = served.begin(); it != served.end();)
                it = IsWindow(*it) ? std::next(it) : served.erase(it);
            Sleep(50);
        }
    }
};
