// File operations of the scrap book's own files, behind a small platform seam.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sb {

constexpr char kSep =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// The whole file, refused (false) when it is larger than maxBytes.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes);
// Writes bytes beside path and moves the new file over it; path is untouched on failure.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes);
bool RemoveFile(const std::string& path);
bool FileExists(const std::string& path);
bool MakeFolder(const std::string& path);
// The plain file names in a folder.
std::vector<std::string> ListFolder(const std::string& folder);
// A name without a folder lives in TD_WORK_DIR, else beside the program.
std::string SettingsPath(const std::string& name);

}  // namespace sb
