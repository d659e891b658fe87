// The use count of the control-library loader, with a library of the build in
// place of a control library.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

// The loader lives only inside the DLL: built here too.
#include "window/engine/engine_util_controls.cpp"

TEST(ControlLibraries, UseCountLoadsOnceAndFreesAtTheLast) {
    ControlLibrary lib{"hostkit.dll", "NoSuchRegister", "NoSuchUnregister", nullptr, 0};
    if (GetModuleHandleA("hostkit.dll")) GTEST_SKIP() << "hostkit.dll is loaded by the test program itself";
    EXPECT_EQ(ControlLibraryAcquire(&lib, 0x2410000), 1);
    EXPECT_EQ(ControlLibraryAcquire(&lib, 0x2410000), 1);
    EXPECT_EQ(lib.count, 2u);
    ControlLibraryRelease(&lib);
    EXPECT_NE(GetModuleHandleA("hostkit.dll"), nullptr);  // still loaded
    ControlLibraryRelease(&lib);
    EXPECT_EQ(GetModuleHandleA("hostkit.dll"), nullptr);
    EXPECT_NE(lib.module, nullptr);  // the handle is kept
    ControlLibraryRelease(&lib);     // a count of 0: nothing
    EXPECT_EQ(lib.count, 0u);
}

TEST(ControlLibraries, MissingLibrariesGiveBothOrNeither) {
    ControlLibrary missing{"no-such-control-library.dll", "a", "b", nullptr, 0};
    EXPECT_EQ(ControlLibraryAcquire(&missing, 0), 0);
    EXPECT_EQ(missing.count, 0u);
    EXPECT_EQ(ControlLibraryLoadChecked("no-such-control-library.dll"), nullptr);
    // The control libraries are found beside the program when the build has them.
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    dir.resize(dir.find_last_of("\\/") + 1);
    bool built = GetFileAttributesA((dir + "pushkit.dll").c_str()) != INVALID_FILE_ATTRIBUTES &&
                 GetFileAttributesA((dir + "ctlplacer.dll").c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!built) {
        EXPECT_EQ(ControlLibrariesAcquire(), 0);
        EXPECT_EQ(GetModuleHandleA("ctlplacer.dll"), nullptr);  // not left half loaded
        EXPECT_EQ(GetModuleHandleA("pushkit.dll"), nullptr);
        return;
    }
    EXPECT_EQ(ControlLibrariesAcquire(), 1);
    EXPECT_NE(GetModuleHandleA("pushkit.dll"), nullptr);
    EXPECT_NE(GetModuleHandleA("ctlplacer.dll"), nullptr);
    ControlLibrariesRelease();
    EXPECT_EQ(GetModuleHandleA("pushkit.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("ctlplacer.dll"), nullptr);
}
