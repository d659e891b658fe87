/*
 * Checks, table by table, the text rules behind the loader's decisions: names cut from paths,
 * version and error texts, flag values and registered paths. No library is loaded and no registry
 * is touched. The last test builds the results of registry reads by hand, and its rows add status,
 * type and length to the rules tested before it.
 */
#include "names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace modloader;

TEST(LoaderNames, RegisteredNameAndPaths) {
    // The name starts after the last backslash and loses everything from its first dot, so
    // "dir\lib.v2.dll" gives "lib". A forward slash or a drive colon does not cut the name, yet
    // either one makes the file name not bare.
    struct Case { const char* in; const char* name; bool bare; } cases[] = {
        {"pushkit.dll", "pushkit", true},
        {"C:\\Program Files\\app\\ctlplacer.dll", "ctlplacer", false},
        {"dir\\lib.v2.dll", "lib", false},
        {"noext", "noext", true},
        {"a/b.dll", "a/b", false},
        {"C:lib.dll", "C:lib", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(RegisteredNameFromPath(c.in), c.name);
        EXPECT_EQ(IsBareFileName(c.in), c.bare);
    }
    EXPECT_EQ(PathBesideExecutable("C:\\app\\bin\\prog.exe", "x.dll"), "C:\\app\\bin\\x.dll");
    EXPECT_EQ(PathBesideExecutable("C:\\app/bin/prog.exe", "x.dll"), "C:\\app/bin/x.dll");
    // The last separator of either kind ends the folder. Cutting at the last backslash would give
    // "/a\x.dll" here.
    EXPECT_EQ(PathBesideExecutable("/a\\b/prog.exe", "x.dll"), "/a\\b/x.dll");
    EXPECT_EQ(PathBesideExecutable("prog.exe", "x.dll"), "x.dll");
}

TEST(LoaderNames, VersionTextIsLowerHexWithoutPrefix) {
    EXPECT_EQ(VersionText(0x100), "100");
    EXPECT_EQ(VersionText(0), "0");
    EXPECT_EQ(VersionText(0x241074A), "241074a");
    EXPECT_EQ(VersionText(0xFFFFFFFFu), "ffffffff");
}

TEST(LoaderNames, LoadErrorTexts) {
    // Codes 0, 2, 11 and 21 have their own sentence; the other rows fall back to "Unknown Error"
    // but keep the number. The last row shows that it is printed unsigned, not as -1.
    struct Case { unsigned code; const char* text; } cases[] = {
        {0, "Error 0: System was out of memory, executable file was corrupt, or relocations were invalid."},
        {1, "Error 1: Unknown Error"},
        {2, "Error 2: File was not found"},
        {4, "Error 4: Unknown Error"},
        {11, "Error 11: Executable file was invalid. Either it was not a Windows application or there was an error in the .EXE image"},
        {21, "Error 21: Application requires Microsoft Windows 32-bit extensions."},
        {22, "Error 22: Unknown Error"},
        {32, "Error 32: Unknown Error"},
        {33, "Error 33: Unknown Error"},
        {126, "Error 126: Unknown Error"},
        {4294967295u, "Error 4294967295: Unknown Error"},
    };
    for (auto& c : cases) EXPECT_EQ(LoadErrorText(c.code), c.text) << c.code;
}

TEST(LoaderNames, FlagValues) {
    // Off takes a whole match with "0" or, in any letter case, "false". Hence "00" and "FALSE "
    // with its trailing space are on, as is empty text. A failed read is off whatever the buffer
    // holds.
    struct Case { bool read; const char* value; bool on; } cases[] = {
        {true, "", true},      {true, "TRUE", true},  {true, "1", true},     {true, "FALSE", false},
        {true, "false", false}, {true, "FaLsE", false}, {true, "0", false},   {true, "00", true},
        {true, "FALSE ", true}, {false, "TRUE", false},
    };
    for (auto& c : cases) {
        char buf[16] = {};
        std::snprintf(buf, sizeof buf, "%s", c.value);
        EXPECT_EQ(FlagValueEnables(c.read, buf, sizeof buf), c.on) << '"' << c.value << '"';
    }
    char full[16];
    std::memset(full, 'x', sizeof full);   // not terminated within its buffer
    // Terminated text other than "0" or "false" would be on, so the missing terminator alone
    // causes the refusal.
    EXPECT_FALSE(FlagValueEnables(true, full, sizeof full));
}

TEST(LoaderNames, OnlyAbsoluteRegisteredPathsReadWholeAreTaken) {
    // "C:client.dll" and "\client.dll" still depend on the current folder or drive, so they are
    // refused like plain relative paths. Two leading backslashes need a server name after them,
    // which "\\\x.dll" lacks.
    struct Case { const char* path; bool ok; } cases[] = {
        {"C:\\libs\\client.dll", true}, {"z:\\x.dll", true},          {"\\\\server\\share\\x.dll", true},
        {"plant\\client.dll", false},  {"C:client.dll", false},      {"\\client.dll", false},
        {"\\\\\\x.dll", false},        {"client.dll", false},        {"", false},
    };
    for (auto& c : cases) {
        char buf[260] = {};
        std::snprintf(buf, sizeof buf, "%s", c.path);
        EXPECT_EQ(IsAcceptedRegisteredPath(buf, sizeof buf), c.ok) << c.path;
    }
    char full[260];
    std::memset(full, 'a', sizeof full);
    full[0] = 'C', full[1] = ':', full[2] = '\\';
    EXPECT_FALSE(IsAcceptedRegisteredPath(full, sizeof full));
}

// Default values as a read into a buffer gave them: status, type, the bytes read
// (count of them; a text without its terminator when count is its length), capacity.
TEST(LoaderNames, RegistryDefaultValues) {
    using S = DefaultValueRead::Status;
    struct Value { S status; uint32_t type; const char* bytes; size_t count; size_t capacity; };
    auto read = [](const Value& v) { return DefaultValueRead{v.status, v.type, v.bytes, v.count, v.capacity}; };
    // A missing default value turns the flag on, while a failed read leaves it off. Unterminated
    // text passes if its buffer has room for the terminator: 1 byte of 16 does, 16 of 16 does not.
    struct FlagCase { Value v; bool on; } flags[] = {
        {{S::Read, 1, "TRUE", 5, 16}, true},
        {{S::Read, 2, "1", 1, 16}, true},                     // no terminator, room for one
        {{S::Read, 1, "false", 6, 16}, false},
        {{S::Read, 1, "0", 2, 16}, false},
        {{S::Read, 4, "\1\0\0\0", 4, 16}, false},            // a number, not text
        {{S::NoValue, 0, nullptr, 0, 16}, true},              // a key without a default value
        {{S::Failed, 1, "TRUE", 0, 16}, false},               // larger than the buffer
        {{S::Read, 1, "0123456789abcdef", 16, 16}, false},    // fills it: no terminator
        {{S::Read, 1, "0123456789abcdefg", 17, 16}, false},   // more than the buffer holds
    };
    for (const FlagCase& c : flags) EXPECT_EQ(FlagRecordEnables(read(c.v)), c.on) << c.v.bytes;

    const Value version{S::Read, 1, "1.0", 4, 64};
    // found is 1 for a usable path, 0 for text that was read but refused, and -1 when the version
    // or the path could not be read as text. A good path beside an unreadable version therefore
    // still gives -1.
    struct PathCase { Value version, path; int found; const char* out; } paths[] = {
        {version, {S::Read, 1, "C:\\libs\\a.dll", 14, 260}, 1, "C:\\libs\\a.dll"},
        {version, {S::Read, 2, "\\\\host\\s\\a.dll", 14, 260}, 1, "\\\\host\\s\\a.dll"},  // unterminated
        {version, {S::Read, 1, "C:\\a.dll\0D:\\b", 13, 260}, 1, "C:\\a.dll"},              // up to its zero
        {version, {S::Read, 1, "a.dll", 6, 260}, 0, ""},                                   // relative: refused
        {version, {S::Read, 1, "C:\\abc", 6, 6}, 0, ""},                                   // fills its buffer
        {version, {S::Read, 4, "C:\\a", 4, 260}, -1, ""},                                  // not text
        {version, {S::Failed, 0, nullptr, 0, 260}, -1, ""},
        {version, {S::NoValue, 0, nullptr, 0, 260}, -1, ""},
        {{S::Failed, 0, nullptr, 0, 64}, {S::Read, 1, "C:\\a.dll", 9, 260}, -1, ""},       // no version
        {{S::Read, 7, "1\0", 3, 64}, {S::Read, 1, "C:\\a.dll", 9, 260}, -1, ""},
    };
    for (const PathCase& c : paths) {
        std::string out;
        EXPECT_EQ(RegisteredPathOfEntry(read(c.version), read(c.path), out), c.found) << c.path.bytes;
        EXPECT_EQ(out, c.out);
    }
}
