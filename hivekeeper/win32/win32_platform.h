// The platform behind the library databases on Windows: file checks through the
// system's file calls, backups with fresh times, message boxes through the class
// library (owned by the manager) and the wait cursor.
#pragma once
#include <windows.h>

#include "database_file.h"

namespace hivekeeper {

class Win32LibraryPlatform : public LibraryPlatform {
public:
    bool FileExists(const std::string& path) override;
    bool OpenExclusively(const std::string& path) override;
    bool IsReadOnly(const std::string& path) override;
    bool CreationTime(const std::string& path, uint64_t* time) override;
    uint64_t Now() override;
    bool CopyWithFreshTimes(const std::string& from, const std::string& to, std::string* error) override;
    int ShowMessage(void* owner, const std::string& text, const std::string& caption, unsigned type) override;
    void WaitCursor(bool on) override;

private:
    HCURSOR m_savedCursor = nullptr;
    int m_waitDepth = 0;
};

// The system's text of an error code, without its line end.
std::string SystemErrorText(DWORD code);

}  // namespace hivekeeper
