// A writer killed in the middle of its writes: the parent test starts this same
// test program again on one child case, with a file path, a shared counter and
// an event named in variables <prefix>_CHILD_PATH, _SHM and _EVENT; the child
// counts every write that returned and sets the event after a given number of
// them; the parent then kills it with TerminateProcess and reads the count.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <string>

namespace td_test {

// The child's side: path() is null when this run is not such a child.
class KilledWriter {
public:
    explicit KilledWriter(const std::string& prefix)
        : m_path(std::getenv((prefix + "_CHILD_PATH").c_str()))
    {
        const char* shm = std::getenv((prefix + "_CHILD_SHM").c_str());
        const char* ev = std::getenv((prefix + "_CHILD_EVENT").c_str());
        if (!m_path || !shm || !ev) {
            m_path = nullptr;
            return;
        }
        m_map = OpenFileMappingA(FILE_MAP_WRITE, FALSE, shm);
        m_event = OpenEventA(EVENT_MODIFY_STATE, FALSE, ev);
        if (m_map) m_done = static_cast<volatile LONG*>(MapViewOfFile(m_map, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    }
    KilledWriter(const KilledWriter&) = delete;
    KilledWriter& operator=(const KilledWriter&) = delete;
    ~KilledWriter()
    {
        if (m_done) UnmapViewOfFile(const_cast<LONG*>(m_done));
        if (m_map) CloseHandle(m_map);
        if (m_event) CloseHandle(m_event);
    }

    const char* path() const { return m_path; }
    // True when the parent's counter and event were found.
    bool ready() const { return m_done && m_event; }
    // Notes that count writes have returned; at signalAt the parent is told.
    void wrote(int count, int signalAt)
    {
        InterlockedExchange(const_cast<LONG*>(m_done), count);
        if (count == signalAt) SetEvent(m_event);
    }

private:
    const char* m_path;
    HANDLE m_map = nullptr;
    HANDLE m_event = nullptr;
    volatile LONG* m_done = nullptr;
};

// The parent's side: runs the case filter of this program as the child over
// path, waits for its signal and kills it. Returns the writes that had
// returned (the next one may have been under way), or -1 with why when the
// child could not start or ended or hung before its signal.
inline int KillWriterAfterSignal(const std::string& prefix, const std::string& path, const char* filter,
                                 std::string* why)
{
    const std::string tag = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
    const std::string shmName = prefix + "-test-shm-" + tag, evName = prefix + "-test-ev-" + tag;
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG), shmName.c_str());
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, evName.c_str());
    auto* done = map ? static_cast<volatile LONG*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, sizeof(LONG))) : nullptr;
    int result = -1;
    if (!done || !event) {
        *why = "no shared counter or event";
    } else {
        const char* names[3] = {"_CHILD_PATH", "_CHILD_SHM", "_CHILD_EVENT"};
        const std::string values[3] = {path, shmName, evName};
        for (int i = 0; i < 3; ++i) SetEnvironmentVariableA((prefix + names[i]).c_str(), values[i].c_str());
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        std::string cmd = std::string("\"") + exe + "\" --gtest_filter=" + filter;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        for (const char* n : names) SetEnvironmentVariableA((prefix + n).c_str(), nullptr);
        if (!started) {
            *why = "the child did not start";
        } else {
            HANDLE both[2] = {event, pi.hProcess};
            const DWORD w = WaitForMultipleObjects(2, both, FALSE, 60000);
            TerminateProcess(pi.hProcess, 9);
            WaitForSingleObject(pi.hProcess, INFINITE);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            if (w == WAIT_OBJECT_0)
                result = static_cast<int>(*done);
            else
                *why = "the child ended or hung before its writes";
        }
    }
    if (done) UnmapViewOfFile(const_cast<LONG*>(done));
    if (map) CloseHandle(map);
    if (event) CloseHandle(event);
    return result;
}

}  // namespace td_test
