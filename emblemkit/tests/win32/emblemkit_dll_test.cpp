// The plug-in DLL loads beside the program: its entry hook accepts the attach.
#include <windows.h>

#include <gtest/gtest.h>

TEST(EmblemkitDll, LoadsAndUnloads) {
    HMODULE module = LoadLibraryA("emblemkit.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(module));
}
