// The plug-in DLL loads beside the program: its entry hook accepts the attach,
// and its string table holds the texts layer names are made of.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

TEST(EmblemkitDll, LoadsAndUnloads) {
    HMODULE module = LoadLibraryA("emblemkit.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(EmblemkitDll, TheLayerTextsAreInItsStringTable) {
    HMODULE module = LoadLibraryA("emblemkit.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    char text[64] = {};
    ASSERT_GT(LoadStringA(module, 2000, text, sizeof text), 0);
    EXPECT_EQ(std::string(text), "Layer");
    ASSERT_GT(LoadStringA(module, 2010, text, sizeof text), 0);
    EXPECT_EQ(std::string(text), "Copy of");
    FreeLibrary(module);
}
