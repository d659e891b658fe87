// The manager's settings read back from and written to the registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "registry_settings.h"

using namespace hivekeeper;

namespace {
// Keys carry the process id, so two test programs running at once never share values. The
// destructor removes the whole tree, also when an ASSERT leaves the test early.
struct TestKey {
    std::string base = "Software\\Velmora\\hivekeeper-settings-" + std::to_string(GetCurrentProcessId());
    ~TestKey() { RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str()); }
    void Set(const char* key, const char* name, DWORD type, const void* data, DWORD size) {
        HKEY k;
        std::string path = base + "\\" + key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(k);
    }
};
}  // namespace

TEST(RegistrySettings, OversizedAndUnterminatedPathsAreDropped) {
    TestKey key;
    std::string huge(1000, 'a');
    // The size counts the terminating zero, 1001 bytes here. Left 1 is a valid path, yet the left
    // list must come back empty, because the list ends at the first value that is refused.
    key.Set("MRU Files", "Left 0", REG_SZ, huge.c_str(), (DWORD)huge.size() + 1);
    key.Set("MRU Files", "Left 1", REG_SZ, "C:\\b.reg", 9);
    const char bare[] = {'C', ':', '\\', 'r', '.', 'r', 'e', 'g'};   // no terminating zero
    // Eight bytes with no zero among them must still read back as the whole path.
    key.Set("MRU Files", "Right 0", REG_SZ, bare, sizeof bare);
    key.Set("MRU Files", "Right 1", REG_BINARY, bare, sizeof bare);
    key.Set("MRU Files", "Right 2", REG_SZ, "C:\\c.reg", 9);
    std::string long260(260, 'd');
    key.Set("File Open", "Initial Directory", REG_SZ, long260.c_str(), (DWORD)long260.size() + 1);

    RegistrySettingsStore store(key.base);
    ManagerSettings s = LoadManagerSettings(store);
    EXPECT_TRUE(s.recent[0].empty());
    ASSERT_EQ(s.recent[1].size(), 1u);   // the binary value ends the list
    EXPECT_EQ(s.recent[1][0], "C:\\r.reg");
    EXPECT_EQ(s.initialDirectory, "");
}

TEST(RegistrySettings, WrittenSettingsReadBackAndTheStartUpCheckSeesThem) {
    TestKey key;
    RegistrySettingsStore store(key.base);
    // Nothing has been written under the key yet, and missing values must not count as hidden
    // categories.
    EXPECT_FALSE(CategoriesAllHidden(store));
    for (const LibraryCategory& row : kLibraryCategories) store.WriteDword("Categories", row.name, 0);
    EXPECT_TRUE(CategoriesAllHidden(store));
    // One row is shown again. The last two checks expect it at row 11, with row 0 still hidden
    // after the save.
    store.WriteDword("Categories", "Styles", 1);

    ManagerSettings s;
    s.conflictMode = 2;
    s.automatic = 1;
    s.recent[0] = {"C:\\a.reg", "C:\\b.reg"};
    s.initialDirectory = "C:\\lib";
    // Positions outside a usual screen come back unchanged, the negative one included; they are
    // only clamped when the manager places its window.
    s.top = -300; s.left = 5000; s.bottom = 200; s.right = 5400;
    SaveManagerSettings(store, s);
    ManagerSettings back = LoadManagerSettings(store);
    EXPECT_EQ(back.conflictMode, 2);
    EXPECT_EQ(back.automatic, 1);
    EXPECT_EQ(back.recent[0], s.recent[0]);
    EXPECT_EQ(back.initialDirectory, "C:\\lib");
    EXPECT_TRUE(back.hasWindow);
    EXPECT_EQ(back.top, -300);
    EXPECT_EQ(back.left, 5000);
    EXPECT_TRUE(back.categoryShown[11]);
    EXPECT_FALSE(back.categoryShown[0]);
}
