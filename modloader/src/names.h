// The loader's name and text rules, free of the platform.
#pragma once
#include <cstdint>
#include <string>

namespace modloader {

// The registered name of a library: the part of `name` after its last '\' up to its first '.'.
std::string RegisteredNameFromPath(const std::string& name);

// A bare file name has no ':', '\' or '/'.
bool IsBareFileName(const std::string& name);

// The executable's full path with its file name (after the later of its last '\'
// and last '/') replaced by `name`.
std::string PathBesideExecutable(const std::string& executable, const std::string& name);

// The version as lower-case hexadecimal digits without prefix or leading zeros.
std::string VersionText(uint32_t version);

// The message text for the system's error code after a failed library load.
std::string LoadErrorText(uint32_t code);

// Whether a flag's default value switches registry-driven loading on: the value was
// read, terminated within its 16-byte buffer, and is neither "FALSE" (any case) nor "0".
bool FlagValueEnables(bool readSucceeded, const char* buffer, std::size_t bufferSize);

// Whether a registered path may be loaded: an absolute path (drive, ':' and '\', or a
// UNC path beginning with two backslashes) that was read whole into its buffer.
bool IsAcceptedRegisteredPath(const char* buffer, std::size_t bufferSize);

// A key's default value as one read into a buffer of `capacity` bytes gave it.
struct DefaultValueRead {
    enum Status { Read, NoValue, Failed };
    Status status;       // NoValue: the key has no default value; Failed: no key, a value
                         // larger than the buffer, or any other failure
    uint32_t type;       // the registry's type code (1 text, 2 expandable text)
    const char* bytes;   // what the read put in the buffer
    std::size_t count;   // its length in bytes
    std::size_t capacity;
};

// Whether a flag's key switches registry-driven loading on: its default value read as
// text (a key without one reads as empty) that FlagValueEnables accepts.
bool FlagRecordEnables(const DefaultValueRead& value);

// The path of a registered entry from its "version" and "path" keys' default values:
// 1 with the path when both were read as text and IsAcceptedRegisteredPath accepts the
// path; 0 when both were read but the path is refused; -1 when either was not read
// (the entry is looked for elsewhere).
int RegisteredPathOfEntry(const DefaultValueRead& version, const DefaultValueRead& path, std::string& out);

}  // namespace modloader
