// The modal tab dialog over a bound page of the test templates, its font, and the
// fitting of a text into a control's width.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "td_testsupport.h"
#include "tundra32_tab_dialog.h"
#include "tundra32_tabs.h"

namespace {

// The default "(none)" tells a key that is absent from one that was stored empty. Values longer
// than 63 characters would be cut.
std::string iniText(const std::string& ini, const char* section, const char* key) {
    char v[64] = {};
    GetPrivateProfileStringA(section, key, "(none)", v, sizeof v, ini.c_str());
    return v;
}

// The picker page's items, made by its procedure.
INT_PTR CALLBACK pickerProc(HWND d, UINT m, WPARAM, LPARAM) {
    // The list box is filled while the page is being created, so its items exist before anything
    // can select one of them.
    if (m != WM_INITDIALOG) return FALSE;
    for (const char* item : {"a", "b", "c", "d", "e"}) SendDlgItemMessageA(d, 601, LB_ADDSTRING, 0, LPARAM(item));
    return TRUE;
}

// Gives each test a fresh folder with its own velmor.ini and a hidden owner window. The work
// folder variable and the scripted answer outlive a test, so TearDown sets both back.
class TabDialog : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        ini = dir.file("velmor.ini");
        owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        TundraScriptTabDialog(0);
        DestroyWindow(owner);
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    }
    td_test::TempDir dir;
    std::string ini;
    HWND owner = nullptr;
};

}  // namespace

TEST(TundraTabDialog, ByOrdinal) {
    td_test::Module m("tundra32.dll");
    ASSERT_TRUE(m);
    // The function type only serves to fetch the address; nothing is called through it.
    for (unsigned ord : {8u, 173u}) EXPECT_NE(m.ordinal<void (*)()>(ord), nullptr) << ord;
}

TEST_F(TabDialog, OkStoresThePagesAndCancelStoresNothing) {
    struct Case {
        int answer;
        int32_t result;
        const char* stored;
    } cases[] = {{2, 0, "(none)"}, {1, 1, "2"}};
    // The order of the cases matters, because both use the same ini file. Cancel runs first and
    // must leave the key absent; after the OK case the file holds "2", and "(none)" could no
    // longer be expected.
    for (const Case& c : cases) {
        void* d = TundraTabDialogCreate(owner, GetModuleHandleA(nullptr), "Prefs", 0, 0, 0, 0x400, "&Yes", "&No", 0);
        ASSERT_NE(d, nullptr);
        HWND container = static_cast<HWND>(TundraTabWindow(d));
        char text[16] = {};
        GetDlgItemTextA(container, IDOK, text, sizeof text);
        EXPECT_STREQ(text, "&Yes");
        EXPECT_NE(TundraTabAddPage(d, "Bound", GetModuleHandleA(nullptr), "PICKERPAGE", reinterpret_cast<void*>(&pickerProc),
                                   0, 0, 0),
                  nullptr);
        EXPECT_NE(TundraTabAddPage(d, "Plain", GetModuleHandleA(nullptr), "PLAINPAGE", nullptr, 0, 0, 0), nullptr);
        EXPECT_EQ(TundraTabSetFont(d, "Arial", 8), 1);
        // The answer has to be set before the run, which is modal and would otherwise wait for a
        // click.
        TundraScriptTabDialog(c.answer);
        EXPECT_EQ(TundraTabDialogRun(d), c.result) << c.answer;
        EXPECT_EQ(TundraLastTabDialogPages(), 2);
        // A modal dialog disables its owner while it runs, so the owner must be usable again
        // afterwards.
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(iniText(ini, "Preferences", "BackgroundPattern"), c.stored);
        TundraTabDialogDestroy(d);
        EXPECT_FALSE(IsWindow(container));
    }
    EXPECT_EQ(TundraTabSetFont(nullptr, "Arial", 8), 0);
}

TEST(TundraFitText, ShortTextsStayLongOnesLoseTheirMiddle) {
    HWND s = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 120, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(s);
    char out[300];
    EXPECT_EQ(TundraFitText(s, "short", '.', out, sizeof out), 5);
    EXPECT_STREQ(out, "short");
    const std::string path = "Exporting Image C:\\a very long folder name\\and another one\\00007.TGA";
    // The result is the length without the terminator, which is why it can build the string below
    // and serve as the count for measuring.
    const int32_t n = TundraFitText(s, path.c_str(), '.', out, sizeof out);
    const std::string fitted(out, size_t(n));
    EXPECT_LT(fitted.size(), path.size());
    EXPECT_NE(fitted.find("..."), std::string::npos);
    EXPECT_EQ(fitted.substr(fitted.size() - 4), ".TGA");  // the end is kept
    HDC dc = GetDC(s);
    // The width depends on the font, so the text is measured in the default GUI font. The former
    // font goes back into the device context before it is released.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, out, n, &size);
    SelectObject(dc, old);
    ReleaseDC(s, dc);
    EXPECT_LE(size.cx, 120);
    // Eight bytes leave room for seven characters and the terminator.
    EXPECT_EQ(TundraFitText(s, path.c_str(), '.', out, 8), 7);  // cut to the buffer
    DestroyWindow(s);
}
