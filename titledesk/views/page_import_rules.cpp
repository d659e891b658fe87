/*
 * Prepares names for finding an imported image in the store or on disk. For the disk, FileNamePart
 * strips a name to its last part, SearchFolders lists where to look, and JoinInFolder makes each
 * candidate path. Refusals come back as an empty string, false or -1, so callers must test the
 * result before using it.
 */
#include "views/page_import_rules.h"

#include <cstring>

namespace pageimport {

int FieldLength(const char* field) {
    if (!field) return -1;
    const void* end = std::memchr(field, 0, kNameField);
    return end ? int(static_cast<const char*>(end) - field) : -1;
}

bool CopyName(char* field, const char* name) {
    if (!field || !name) return false;
    const size_t n = std::strlen(name);
    // The longest name that fits has 259 characters, as the terminator takes the last byte.
    if (n >= size_t(kNameField)) return false;
    // memmove allows name to point into the field itself.
    std::memmove(field, name, n + 1);
    return true;
}

std::string Lowered(const char* name) {
    std::string s = name ? name : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string FileNamePart(const char* name) {
    if (!name) return std::string();
    const char* part = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') part = p + 1;
    std::string s = part;
    // "C:\pics\a.bmp" gives "a.bmp", but "C:a.bmp" has no separator, keeps its colon and is
    // refused.
    if (s.empty() || s == "." || s == ".." || s.find(':') != std::string::npos) return std::string();
    return s;
}

std::string FolderOf(const char* path) {
    if (!path) return std::string();
    const char* end = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') end = p + 1;
    // The separator is kept, which is why JoinInFolder can append a part directly.
    return end ? std::string(path, size_t(end - path)) : std::string();
}

std::vector<std::string> SearchFolders(const char* programFile, const char* jobFile) {
    std::vector<std::string> folders;
    const std::string program = FolderOf(programFile);
    if (!program.empty()) folders.push_back(program);
    const std::string job = FolderOf(jobFile);
    if (!job.empty()) folders.push_back(job);
    if (!program.empty()) folders.push_back(program + "samples\\");
    return folders;
}

std::string JoinInFolder(const std::string& folder, const std::string& part) {
    if (folder.empty() || part.empty() || folder.size() + part.size() >= size_t(kNameField)) return std::string();
    return folder + part;
}

bool IsPhotoCdName(const char* name) {
    // The match may lie anywhere in the name, and mixed case such as ".Pcd" does not count.
    return name && (std::strstr(name, ".PCD") || std::strstr(name, ".pcd"));
}

}  // namespace pageimport
