// Lists and scripted browsers of the registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datakeep.h"
#include "td_testsupport.h"
#include "vlmhive.h"

namespace {

// A database of three kind 2 records for the life of one object. dir is declared before path
// because path is initialised from it, and the destructor clears the registry's path before the
// folder goes.
struct Db {
    td_test::TempDir dir;
    std::string path = dir.file("templates.reg");
    Db() {
        int h = DkOpenDual(nullptr, path.c_str());
        // Written out of order, so that the sorted lists below cannot come from the order of
        // writing.
        for (int n : {4, 1, 3}) {
            int32_t k = int32_t((2u << 16) | uint32_t(n));
            std::string name = "\x02" "Effect " + std::to_string(n);
            // Size and content both follow from the number: record 3 is 30 bytes of 'd', record 4
            // is 40 bytes of 'e'.
            std::string data(size_t(n) * 10, char('a' + n));
            DkWrite(h, &k, name.c_str(), data.data(), int32_t(data.size()));
        }
        DkClose(h);
        RegSetDatabasePath(path.c_str());
    }
    ~Db() { RegSetDatabasePath(nullptr); }
};

// The callbacks are plain functions, so they report through globals, which the test resets between
// browses.
std::vector<uint32_t> g_thumbs;
int32_t thumb(int32_t kind, int32_t number, RegThumbnailRequest* r) {
    EXPECT_EQ(r->kind, uint32_t(kind));
    EXPECT_EQ(r->number, uint32_t(number));
    EXPECT_EQ(r->reserved, 0u);
    EXPECT_GT(r->cellWidth, 0u);
    BITMAP b{};
    // GetObjectA answers 0 for a handle that is no bitmap, so this shows that the bitmap is alive
    // during the callback.
    EXPECT_GT(GetObjectA(reinterpret_cast<HBITMAP>(uintptr_t(r->bitmap)), sizeof b, &b), 0);
    g_thumbs.push_back(uint32_t(number));
    return 1;
}
int32_t g_selected = -1, g_selectedSize = 0;
int32_t selected(int32_t, int32_t number, void*, int32_t size) {
    g_selected = number;
    g_selectedSize = size;
    return 1;
}

}  // namespace

TEST(RegistryLists, ListAndComboBoxesInNumberOrder) {
    Db db;
    for (const char* cls : {"LISTBOX", "COMBOBOX"}) {
        // The first letter of the class name picks the style here and the message set below; list
        // and combo boxes use different message numbers for the same questions.
        HWND c = CreateWindowExA(0, cls, "", WS_POPUP | (cls[0] == 'C' ? CBS_DROPDOWNLIST : 0), 0, 0, 200, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(c);
        EXPECT_EQ(RegFillList(c, 2, 1, 0), 3);
        bool combo = cls[0] == 'C';
        ASSERT_EQ(SendMessageA(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0), 3);
        char line[80];
        SendMessageA(c, combo ? CB_GETLBTEXT : LB_GETTEXT, 0, LPARAM(line));
        EXPECT_STREQ(line, "00001 Effect 1");
        SendMessageA(c, combo ? CB_GETLBTEXT : LB_GETTEXT, 2, LPARAM(line));
        EXPECT_STREQ(line, "00004 Effect 4");
        DestroyWindow(c);
    }
}

TEST(RegistryLists, ARefreshShowsNewRecordsAndKeepsTheSelectedNumber) {
    for (const char* cls : {"LISTBOX", "COMBOBOX"}) {
        // Made anew for each class, because the loop body adds record 2 and the second pass must
        // start with three records again.
        Db db;
        const bool combo = cls[0] == 'C';
        HWND c = CreateWindowExA(0, cls, "", WS_POPUP | (combo ? CBS_DROPDOWNLIST : 0), 0, 0, 200, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_TRUE(c);
        RegFillList(c, 2, 1, 0);
        SendMessageA(c, combo ? CB_SETCURSEL : LB_SETCURSEL, 1, 0);  // "00003 Effect 3"
        // A record below it arrives: the selection follows the number, not the line.
        int h = DkOpenDual(nullptr, db.path.c_str());
        int32_t k = int32_t((2u << 16) | 2u);
        DkWrite(h, &k, "\x02" "Effect 2", "xy", 2);
        DkClose(h);
        EXPECT_EQ(RegRefreshList(2, c), 4);
        ASSERT_EQ(SendMessageA(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0), 4);
        const LRESULT at = SendMessageA(c, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
        char line[80] = "";
        SendMessageA(c, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(at), LPARAM(line));
        EXPECT_STREQ(line, "00003 Effect 3") << cls;
        // Nothing selected stays nothing selected; a window that is none answers 0.
        SendMessageA(c, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(-1), 0);
        RegRefreshList(2, c);
        EXPECT_EQ(SendMessageA(c, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0), -1);
        DestroyWindow(c);
    }
    EXPECT_EQ(RegRefreshList(2, nullptr), 0);
}

TEST(RegistryBrowsers, ScriptedChoicesAndThumbnails) {
    Db db;
    RegChoice c{};
    // The script stands in for the operator: a number picks that record, -1 cancels.
    RegScriptBrowser(3);
    ASSERT_EQ(RegChooseTemplate(nullptr, 2, 463, &c), 1);
    EXPECT_EQ(c.number, 3);
    EXPECT_EQ(c.size, 30);
    EXPECT_STREQ(c.name, "Effect 3");
    ASSERT_NE(c.data, nullptr);
    EXPECT_EQ(static_cast<char*>(c.data)[0], 'd');
    // The chosen data belongs to the caller.
    DkFree(c.data);
    RegScriptBrowser(-1);
    EXPECT_EQ(RegChooseTemplate(nullptr, 2, 463, &c), 0);

    g_thumbs.clear();
    RegScriptBrowser(4);
    EXPECT_EQ(RegBrowse(nullptr, 2, 0, &thumb, &selected), 1);
    EXPECT_EQ(g_thumbs, (std::vector<uint32_t>{1, 3, 4}));  // one request per record
    EXPECT_EQ(g_selected, 4);
    EXPECT_EQ(g_selectedSize, 40);
    g_thumbs.clear();
    g_selected = -1;
    RegScriptBrowser(-1);
    EXPECT_EQ(RegBrowse(nullptr, 2, 0, &thumb, &selected), 0);
    // A cancelled browse still asks for all three thumbnails, but the selection callback is not
    // called and g_selected keeps its -1.
    EXPECT_EQ(g_thumbs.size(), 3u);
    EXPECT_EQ(g_selected, -1);
}

TEST(RegistryBrowsers, ByOrdinal) {
    td_test::Module m("vlmhive.dll");
    ASSERT_TRUE(m);
    // Only the presence of each export is checked. The pointers are never called, so the
    // placeholder signature does no harm.
    for (unsigned ord : {2u, 3u, 4u, 6u, 13u, 14u, 15u, 900u, 901u}) EXPECT_NE(m.ordinal<void (*)()>(ord), nullptr) << ord;
    EXPECT_NE(m.named<void (*)()>("RegSetDatabasePath"), nullptr);
    EXPECT_NE(m.named<void (*)()>("RegFreeMem"), nullptr);
}
