/*
 * Gives the platform half of the file helpers: a replacing rename, plus two folder lookups that
 * return an empty string when they find nothing.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace sb {

bool MoveReplacing(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

std::string WorkFolder() {
    const char* work = std::getenv("TD_WORK_DIR");
    return work ? std::string(work) : std::string();
}

std::string ProgramFolder() {
    char exe[4096];
    // readlink adds no terminating null, so the string is built from the returned count.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string s(exe, n > 0 ? size_t(n) : 0);
    size_t slash = s.find_last_of('/');
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

}  // namespace sb
