// The file seam over Windows files. A file is opened for reading and writing and
// shared for reading only, so a second open (in this process or another) and
// another program's exclusive open both fail while it is open.
#include <windows.h>

#include <algorithm>
#include <string>

#include "dk_files.h"

namespace dk {
namespace {

std::wstring wide(const std::string& s) {
    if (s.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

class WinFile : public File {
public:
    explicit WinFile(HANDLE h) : h_(h) {
        LARGE_INTEGER s;
        size_ = GetFileSizeEx(h, &s) ? s.QuadPart : -1;
    }
    ~WinFile() override { CloseHandle(h_); }
    int64_t size() override { return size_; }
    // Positioned reads and writes go through the file pointer: Wine serves calls with
    // an OVERLAPPED offset on a synchronous handle through its server, several times
    // slower. The store uses one file from one thread at a time.
    bool readAt(int64_t offset, void* buffer, size_t n) override {
        if (!seek(offset)) return false;
        auto* p = static_cast<char*>(buffer);
        while (n) {
            DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), got = 0;
            if (!ReadFile(h_, p, want, &got, nullptr)) {
                pos_ = -1;
                return false;
            }
            pos_ += got;
            if (got == 0) return false;
            p += got;
            n -= got;
        }
        return true;
    }
    bool append(const void* data, size_t n) override {
        if (n > 0xFFFFFFFFu || !seek(size_)) return false;
        DWORD put = 0;
        BOOL ok = WriteFile(h_, data, static_cast<DWORD>(n), &put, nullptr);
        size_ += put;
        pos_ = ok ? pos_ + put : -1;
        return ok && put == n;
    }
    bool flush() override { return FlushFileBuffers(h_) != 0; }
    // The system's cache writes behind on its own; it has no call to start it for a range.
    void writeBehind(int64_t, size_t) override {}
    bool truncate(int64_t size) override {
        FILE_END_OF_FILE_INFO info;
        info.EndOfFile.QuadPart = size;
        if (!SetFileInformationByHandle(h_, FileEndOfFileInfo, &info, sizeof info)) return false;
        size_ = size;
        return true;
    }

private:
    bool seek(int64_t offset) {
        if (pos_ == offset) return true;
        LARGE_INTEGER li;
        li.QuadPart = offset;
        if (!SetFilePointerEx(h_, li, nullptr, FILE_BEGIN)) {
            pos_ = -1;
            return false;
        }
        pos_ = offset;
        return true;
    }

    HANDLE h_;
    int64_t size_;
    int64_t pos_ = 0;
};

class WinFiles : public FileSystem {
public:
    std::unique_ptr<File> open(const std::string& path, bool create, OpenResult* result) override {
        std::wstring w = wide(path);
        *result = OpenResult::Ok;
        HANDLE h = CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD err = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (h == INVALID_HANDLE_VALUE && err == ERROR_FILE_NOT_FOUND) {
            if (!create) {
                *result = OpenResult::Missing;
                return nullptr;
            }
            h = CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
            err = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
            if (h == INVALID_HANDLE_VALUE && err != ERROR_SHARING_VIOLATION) {
                *result = OpenResult::CannotCreate;
                return nullptr;
            }
            if (h != INVALID_HANDLE_VALUE) *result = OpenResult::Created;
        } else if (h == INVALID_HANDLE_VALUE && err == ERROR_PATH_NOT_FOUND && create) {
            *result = OpenResult::CannotCreate;
            return nullptr;
        }
        if (h == INVALID_HANDLE_VALUE) {
            *result = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ? OpenResult::Locked
                                                                                   : OpenResult::Failed;
            return nullptr;
        }
        return std::make_unique<WinFile>(h);
    }
    bool rename(const std::string& from, const std::string& to) override {
        return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
               0;
    }
    bool remove(const std::string& path) override { return DeleteFileW(wide(path).c_str()) != 0; }
    bool exists(const std::string& path) override {
        return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    int64_t freeSpace(const std::string& path) override {
        ULARGE_INTEGER avail;
        std::wstring w = wide(path);
        if (GetDiskFreeSpaceExW(w.c_str(), &avail, nullptr, nullptr)) return static_cast<int64_t>(avail.QuadPart);
        // A file's path: ask for its folder.
        size_t cut = w.find_last_of(L"\\/");
        std::wstring dir = cut == std::wstring::npos ? std::wstring(L".") : w.substr(0, cut + 1);
        if (GetDiskFreeSpaceExW(dir.c_str(), &avail, nullptr, nullptr)) return static_cast<int64_t>(avail.QuadPart);
        return -1;
    }
};

}  // namespace

FileSystem& systemFiles() {
    static WinFiles fs;
    return fs;
}

}  // namespace dk
