/*
 * Reads, writes, lists and removes whole files, reporting failure through return values and error
 * codes. A write goes to a sibling named with the suffix .new, which MoveReplacing then puts in
 * place, so path holds either its old or its complete new content. SettingsPath turns a bare name
 * into a full path with the help of the two platform folder lookups.
 */
#include "sb_files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace sb {

// Implemented per platform: replaces to with from in one step.
bool MoveReplacing(const std::string& from, const std::string& to);
std::string ProgramFolder();
std::string WorkFolder();

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes) {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec || size > maxBytes) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.resize(size_t(size));
    // The size was taken before the file was opened, so the extra fgetc refuses one that has grown
    // since; one that shrank fails the count.
    const bool ok = std::fread(out.data(), 1, out.size(), f) == out.size() && std::fgetc(f) == EOF;
    std::fclose(f);
    return ok;
}

bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = path + ".new";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may fail to reach the file only at the flush or close, so both count towards
    // success. The close runs even after an error and must precede the move.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = MoveReplacing(temp, path);
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool RemoveFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool MakeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
    return names;
}

std::string SettingsPath(const std::string& name) {
    // A colon counts as a folder mark too, so C:book.dat is returned as given.
    if (name.find_first_of("\\/:") != std::string::npos) return name;
    std::string folder = WorkFolder();
    if (folder.empty()) folder = ProgramFolder();
    if (folder.empty()) return name;
    if (folder.back() != '\\' && folder.back() != '/') folder += kSep;
    return folder + name;
}

}  // namespace sb
