/*
 * Holds the text rules that the loader applies to library names, versions, error codes and
 * registry values, without calling the system. A registry read arrives as a DefaultValueRead,
 * which textOf turns into a zero-filled buffer. FlagRecordEnables and RegisteredPathOfEntry then
 * pass that buffer to FlagValueEnables and IsAcceptedRegisteredPath. Those two look for a
 * terminator before treating the bytes as a string. The functions share no changing state, so they
 * can be called in any order.
 */
#include "names.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace modloader {

std::string RegisteredNameFromPath(const std::string& name) {
    // Only '\' separates folders here, and the cut is at the first dot: "C:\lib\kuv.1.dll" gives
    // "kuv". A base that starts with a dot gives an empty name.
    std::size_t slash = name.rfind('\\');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::size_t dot = base.find('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

bool IsBareFileName(const std::string& name) {
    // The colon counts because "C:kuv.dll" names a drive even though it has no slash.
    return name.find_first_of(":\\/") == std::string::npos;
}

std::string PathBesideExecutable(const std::string& executable, const std::string& name) {
    std::size_t back = executable.rfind('\\');
    std::size_t fwd = executable.rfind('/');
    std::size_t cut = std::string::npos;
    if (back != std::string::npos) cut = back;
    // npos is the largest size_t, so taking the plain maximum of the two positions would choose a
    // separator that is not there.
    if (fwd != std::string::npos && (cut == std::string::npos || fwd > cut)) cut = fwd;
    if (cut == std::string::npos) return name;
    return executable.substr(0, cut + 1) + name;
}

std::string VersionText(uint32_t version) {
    // A 32-bit value needs at most eight hex digits and a terminator, so 16 bytes suffice. 0x100
    // becomes "100".
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", unsigned(version));
    return buf;
}

std::string LoadErrorText(uint32_t code) {
    // The index is the error code, so the null gaps must stay in place. Codes in a gap or past 21
    // get the general text, such as "Error 4: Unknown Error".
    static const char* const known[] = {
        "Error 0: System was out of memory, executable file was corrupt, or relocations were invalid.",
        nullptr,
        "Error 2: File was not found",
        "Error 3: Path was not found",
        nullptr,
        "Error 5: Attempt was made to dynamically link to a task, or there was a sharing or network-protection error.",
        "Error 6: Library required separate data segments for each task.",
        nullptr,
        "Error 8: There was insufficient memory to start the application",
        nullptr,
        "Error 10: Windows version was incorrect",
        "Error 11: Executable file was invalid. Either it was not a Windows application or there was an error in the .EXE image",
        "Error 12: Application was designed for a different operating system",
        "Error 13: Application was designed for MS-DOS 4.0.",
        "Error 14: Type of executable file was unknown.",
        "Error 15: Attempt was made to load a real-mode application (developed for an earlier version of Windows).",
        "Error 16: Attempt was made to load a second instance of an executable file containing multiple data segments that were not marked read-only.",
        nullptr,
        nullptr,
        "Error 19: Attempt was made to load a compressed executable file. The file must be decompressed before it can be loaded.",
        "Error 20: Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this application was corrupt.",
        "Error 21: Application requires Microsoft Windows 32-bit extensions.",
    };
    if (code < sizeof known / sizeof known[0] && known[code]) return known[code];
    char buf[64];
    std::snprintf(buf, sizeof buf, "Error %u: Unknown Error", unsigned(code));
    return buf;
}

bool FlagValueEnables(bool readSucceeded, const char* buffer, std::size_t bufferSize) {
    if (!readSucceeded || !buffer || bufferSize == 0) return false;
    // This check must precede the string's construction, which would otherwise read on past the
    // buffer.
    if (!std::memchr(buffer, 0, bufferSize)) return false;   // not terminated within the buffer
    std::string v(buffer);
    if (v == "0") return false;
    // Other text counts as on, the empty string included. Folding only a to z by hand keeps the
    // comparison independent of the locale.
    if (v.size() == 5) {
        static const char up[] = "FALSE";
        bool same = true;
        for (int i = 0; i < 5; ++i) {
            char c = v[i];
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            if (c != up[i]) same = false;
        }
        if (same) return false;
    }
    return true;
}

bool IsAcceptedRegisteredPath(const char* buffer, std::size_t bufferSize) {
    if (!buffer || bufferSize == 0) return false;
    const void* end = std::memchr(buffer, 0, bufferSize);
    if (!end) return false;   // longer than its buffer: not read whole
    std::size_t n = std::size_t(static_cast<const char*>(end) - buffer);
    // n >= 3 ensures that the three characters examined lie before the terminator. "C:\kuv.dll"
    // passes, while "C:kuv.dll" fails at its third character.
    bool drive = n >= 3 && ((buffer[0] >= 'A' && buffer[0] <= 'Z') || (buffer[0] >= 'a' && buffer[0] <= 'z')) &&
                 buffer[1] == ':' && buffer[2] == '\\';
    bool unc = n >= 3 && buffer[0] == '\\' && buffer[1] == '\\' && buffer[2] != '\\';
    return drive || unc;
}

namespace {

// The value as its buffer held it: the bytes read, the rest of the buffer zero, a
// terminator after them when there is room. False when it was not read as text.
bool textOf(const DefaultValueRead& v, std::vector<char>& buffer) {
    if (v.status != DefaultValueRead::Read || (v.type != 1 && v.type != 2)) return false;
    // Checked before the copy, since a count above the capacity would write past the new buffer. A
    // null pointer is allowed only with a count of zero.
    if (v.capacity == 0 || v.count > v.capacity || (v.count && !v.bytes)) return false;
    // The zero fill supplies the terminator when count is below capacity. A full buffer gets none,
    // and the callers' memchr tests then refuse it unless the bytes contain one.
    buffer.assign(v.capacity, 0);
    if (v.count) std::memcpy(buffer.data(), v.bytes, v.count);
    return true;
}

}  // namespace

bool FlagRecordEnables(const DefaultValueRead& value) {
    std::vector<char> buffer;
    // Must come before textOf, which refuses NoValue. A flag key without a value is thus on, like
    // an empty text.
    if (value.status == DefaultValueRead::NoValue) return FlagValueEnables(true, "", 1);
    const bool read = textOf(value, buffer);
    return read && FlagValueEnables(true, buffer.data(), buffer.size());
}

int RegisteredPathOfEntry(const DefaultValueRead& version, const DefaultValueRead& path, std::string& out) {
    std::vector<char> v, file;
    // The version only has to be readable as text; its content is not compared here. out is
    // written only when the result is 1.
    if (!textOf(version, v) || !textOf(path, file)) return -1;
    if (!IsAcceptedRegisteredPath(file.data(), file.size())) return 0;
    out.assign(file.data());
    return 1;
}

}  // namespace modloader
