// Runs the shell's probe program in a process of its own over a private work folder.
#pragma once
#include <windows.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "td_testsupport.h"

// Starts a program in a temporary folder, passes it that folder in TD_WORK_DIR, and reads back the
// files it leaves there. Input files and extra environment values are set before start(); results
// are read after wait(), or while the program runs. The process handles last from start() until
// wait() closes them, so an exit code has to be fetched before wait().
struct ProbeRun {
    td_test::TempDir dir;
    std::map<std::string, std::string> env;  // TD_PROBE_*, TD_TUNDRA_ANSWER
    PROCESS_INFORMATION process{};
    std::string program = probePath();  // the probe, or another program beside it

    static std::string probePath() { return besideTests("titledesk_app_probe.exe"); }
    static std::string besideTests(const char* name) {
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, sizeof self);
        std::string p = self;
        // Adding 1 keeps the backslash: in "C:\t\a.exe" it is at 4, so the first 5 characters
        // stay.
        return p.substr(0, p.find_last_of('\\') + 1) + name;
    }
    // Starts the probe with the argument text; the environment holds only for the start.
    bool start(const std::string& args = "") {
        // The folder goes first, so a TD_WORK_DIR in env replaces it.
        std::vector<std::pair<std::string, std::string>> set = {{"TD_WORK_DIR", dir.path().string()}};
        for (auto& kv : env) set.push_back(kv);
        for (auto& kv : set) SetEnvironmentVariableA(kv.first.c_str(), kv.second.c_str());
        // The quotes keep a path with spaces whole, since no separate application name is passed
        // below.
        std::string cmd = "\"" + program + "\"" + (args.empty() ? "" : " " + args);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        bool ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process);
        for (auto& kv : set) SetEnvironmentVariableA(kv.first.c_str(), nullptr);
        return ok;
    }
    // Waits for the end; false on a time-out (the process is then ended).
    bool wait(DWORD ms = 60000) {
        if (!process.hProcess) return false;
        bool ended = WaitForSingleObject(process.hProcess, ms) == WAIT_OBJECT_0;
        if (!ended) TerminateProcess(process.hProcess, 9);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        // Cleared handles make a second wait() return false and leave the destructor nothing to
        // end.
        process = {};
        return ended;
    }
    bool run(const std::string& args = "") { return start(args) && wait(); }
    ~ProbeRun() {
        // A process still running gets 1 ms and is then ended, before the dir member is destroyed.
        if (process.hProcess) wait(1);
    }

    std::string file(const char* name) const {
        std::ifstream f(dir.file(name), std::ios::binary);
        // "-" marks a file that can't be opened; an empty one gives "".
        if (!f) return "-";
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool exists(const char* name) const { return GetFileAttributesA(dir.file(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
    void put(const char* name, const std::string& bytes) const {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
    }
    // key=value lines of state.txt; "box" lines joined by "\n".
    std::map<std::string, std::string> state() const {
        std::map<std::string, std::string> m;
        std::istringstream in(file("state.txt"));
        for (std::string line; std::getline(in, line);) {
            // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c". A missing
            // state.txt reads as "-", which has no '=', and yields an empty map.
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string k = line.substr(0, eq), v = line.substr(eq + 1);
            if (k == "box" && m.count(k)) m[k] += "\n" + v;
            else m[k] = v;
        }
        return m;
    }
    std::string ini(const char* section, const char* key) const {
        char buf[512] = {};
        GetPrivateProfileStringA(section, key, "<none>", buf, sizeof buf, dir.file("velmor.ini").c_str());
        return buf;
    }
    void setIni(const char* section, const char* key, const char* value) const {
        WritePrivateProfileStringA(section, key, value, dir.file("velmor.ini").c_str());
    }
};
