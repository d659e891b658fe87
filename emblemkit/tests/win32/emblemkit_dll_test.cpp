// The plug-in DLL loads beside the program: its entry hook accepts the attach.
#include <windows.h>

#include <gtest/gtest.h>

TEST(EmblemkitDll, LoadsAndUnloads) {
    HMODULE module = LoadLibraryA("emblemkit.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(EmblemkitDll, HoldsTheSavePrompt) {
    HMODULE module = LoadLibraryA("emblemkit.dll");
    ASSERT_NE(module, nullptr);
    char text[64] = {};
    EXPECT_GT(LoadStringA(module, 1800, text, sizeof text), 0);
    EXPECT_STREQ(text, "Save Current Document?");
    FreeLibrary(module);
}
