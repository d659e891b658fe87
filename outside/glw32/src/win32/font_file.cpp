#include "win32/font_file.h"

#include <windows.h>

namespace glw {

namespace {

constexpr DWORD kMaxFileBytes = 64u << 20;

// A font file that another program is adding to its fonts at this moment can
// refuse every other open for a short while (a sharing violation); such an open
// is tried again for up to about a second, so the file is not left out. Any
// other failure is final.
HANDLE OpenFontFile(const std::string& path) {
    for (int attempt = 0;; ++attempt) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || attempt == 200) return h;
        Sleep(5);
    }
}

}  // namespace

bool ReadFontFile(const std::string& path, std::vector<uint8_t>& data) {
    HANDLE h = OpenFontFile(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart <= kMaxFileBytes;
    if (ok) {
        data.resize(size_t(size.QuadPart));
        DWORD got = 0;
        ok = ReadFile(h, data.data(), DWORD(data.size()), &got, nullptr) && got == data.size();
    }
    CloseHandle(h);
    return ok;
}

}  // namespace glw
