#include "names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace modloader;

TEST(LoaderNames, RegisteredNameAndPaths) {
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
    EXPECT_FALSE(FlagValueEnables(true, full, sizeof full));
}

TEST(LoaderNames, OnlyAbsoluteRegisteredPathsReadWholeAreTaken) {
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
