// File checks, backups and message boxes on Windows.
#include "win32_platform.h"

#include "classlib.h"

namespace hivekeeper {

namespace {
// Holds a file open for its own lifetime. OPEN_EXISTING means that it never creates a file, and
// copying is barred because two copies would close the same handle twice.
class FileHandle {
public:
    FileHandle(const std::string& path, DWORD access, DWORD share)
        : m_h(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~FileHandle() {
        // CreateFileA reports failure as INVALID_HANDLE_VALUE, not null.
        if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    explicit operator bool() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_h; }

private:
    HANDLE m_h;
};

// The cast comes before the shift, which would otherwise be done in 32 bits. High 1 and low 2 give
// 4294967298.
uint64_t TimeValue(const FILETIME& t) { return (uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime; }
}  // namespace

std::string SystemErrorText(DWORD code) {
    char buf[512] = {0};
    // IGNORE_INSERTS is needed because no arguments are supplied for placeholders in the message.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                             sizeof buf, nullptr);
    std::string text(buf, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Codes without a system text end here: 12345 would give "Error 12345.".
    if (text.empty()) text = "Error " + std::to_string(code) + ".";
    return text;
}

bool Win32LibraryPlatform::FileExists(const std::string& path) {
    // This tries to open the file, so one that exists but cannot be opened for reading counts as
    // absent.
    return (bool)FileHandle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

// Sharing nothing makes the open fail while another handle has the file open for reading or
// writing. The handle closes before the return, so no lock remains.
bool Win32LibraryPlatform::OpenExclusively(const std::string& path) { return (bool)FileHandle(path, GENERIC_READ, 0); }

bool Win32LibraryPlatform::IsReadOnly(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    // A file whose attributes cannot be read counts as read-only.
    return a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_READONLY);
}

bool Win32LibraryPlatform::CreationTime(const std::string& path, uint64_t* time) {
    FileHandle f(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!f) return false;
    FILETIME created;
    if (!GetFileTime(f.get(), &created, nullptr, nullptr)) return false;
    *time = TimeValue(created);
    return true;
}

uint64_t Win32LibraryPlatform::Now() {
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    // The same scale as CreationTime, in units of 100 nanoseconds, so the two can be compared
    // directly.
    return TimeValue(t);
}

bool Win32LibraryPlatform::CopyWithFreshTimes(const std::string& from, const std::string& to, std::string* error) {
    // FALSE lets the copy replace an existing file.
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) {
        *error = SystemErrorText(GetLastError());
        return false;
    }
    // CopyFileA carries over the read-only attribute and the last write time. This access right
    // suffices to set times, even on a read-only file. If that step fails, the result is false but
    // the copy remains.
    FileHandle f(to, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    if (!f || !SetFileTime(f.get(), &now, &now, &now)) {
        *error = SystemErrorText(GetLastError());
        return false;
    }
    return true;
}

int Win32LibraryPlatform::ShowMessage(void* owner, const std::string& text, const std::string& caption, unsigned type) {
    CWnd box;   // a window object of the owner for this box only
    box.m_hWnd = static_cast<HWND>(owner);
    int answer = box.MessageBox(text.c_str(), caption.c_str(), type);
    // Detached before box is destroyed, since the CWnd destructor would otherwise destroy the
    // owner's window.
    box.m_hWnd = nullptr;
    return answer;
}

void Win32LibraryPlatform::WaitCursor(bool on) {
    if (on) {
        HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        // Calls may nest. Only the outermost saves the cursor, as an inner one would save the
        // hourglass; the matching last call with false restores it.
        if (m_waitDepth++ == 0) m_savedCursor = previous;
    } else if (m_waitDepth > 0 && --m_waitDepth == 0) {
        SetCursor(m_savedCursor);
    }
}

}  // namespace hivekeeper
