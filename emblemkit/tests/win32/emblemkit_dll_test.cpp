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

// The save question and the texts layer names are made of.
TEST(EmblemkitDll, ItsStringTableHoldsItsTexts) {
    HMODULE module = LoadLibraryA("emblemkit.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    const struct { UINT id; const char* text; } cases[] = {
        {1800, "Save Current Document?"}, {2000, "Layer"}, {2010, "Copy of"}};
    for (const auto& c : cases) {
        char text[64] = {};
        EXPECT_GT(LoadStringA(module, c.id, text, sizeof text), 0) << c.id;
        EXPECT_EQ(std::string(text), c.text) << c.id;
    }
    FreeLibrary(module);
}
