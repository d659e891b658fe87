// The paint plug-in itself (emblemkit.dll beside the tests) through the bridge's
// paint family in one process: attach, a view opened in an MDI child with a tool
// palette made from the plug-in's template, its panel moved into the host's
// dialog, and the close that detaches it and unregisters its window classes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bridge_families.h"
#include "td_testsupport.h"
#include "tundra32_dialogs.h"

namespace {

ComponentNotify g_plugin = nullptr;
std::vector<uint32_t> g_codes;
std::vector<void*> g_data;
std::vector<uint32_t> g_flags;

// Between the bridge and the plug-in: every code it is sent, then its answer.
intptr_t logged(ComponentInstance* self, ComponentInstance* partner, uint32_t code, uint32_t flags, void* data) {
    g_codes.push_back(code);
    g_data.push_back(data);
    g_flags.push_back(flags);
    return g_plugin(self, partner, code, flags, data);
}

LRESULT CALLBACK frameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    HWND client = reinterpret_cast<HWND>(GetWindowLongPtrA(w, GWLP_USERDATA));
    return DefFrameProcA(w, client, m, wp, lp);
}

INT_PTR CALLBACK plainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

TEST(BridgePaintPlugin, OpensItsViewWithThePaletteAndPanelAndDetachesCleanly) {
    td_test::TempDir work;
    SetEnvironmentVariableA("TD_WORK_DIR", work.path().string().c_str());
    _putenv_s("TD_WORK_DIR", work.path().string().c_str());
    std::ofstream(work.file("velmor.ini")) << "[Configuration]\nHorzResolution=64\nVertResolution=48\n";
    WNDCLASSA f{};
    f.lpfnWndProc = frameProc;
    f.hInstance = GetModuleHandleA(nullptr);
    f.lpszClassName = "PaintPluginTestFrame";
    RegisterClassA(&f);
    HWND frame = CreateWindowExA(0, "PaintPluginTestFrame", "host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1000,
                                 800, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    CLIENTCREATESTRUCT ccs{nullptr, 50000};
    HWND client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 700, 700,
                                  frame, nullptr, GetModuleHandleA(nullptr), &ccs);
    SetWindowLongPtrA(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(client));
    HWND bar = CreateWindowExA(0, "STATIC", "bar", WS_CHILD | WS_VISIBLE, 700, 0, 300, 800, frame, nullptr, nullptr,
                               nullptr);
    HWND hostDialog = CreateWindowExA(0, "STATIC", "logo bar", WS_CHILD | WS_VISIBLE, 0, 700, 700, 100, frame, nullptr,
                                      nullptr, nullptr);

    ASSERT_EQ(Init_EMB_Dll(frame, GetModuleHandleA(nullptr), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr),
              1)
        << "the plug-in did not attach";
    ComponentInstance* inst = BridgeFamilyInstance(BRIDGE_FAMILY_EMB);
    ASSERT_NE(inst->module, nullptr);
    EXPECT_STREQ(inst->name, "Velmora Emblemkit");
    EXPECT_EQ(inst->formatCount, 15u);
    EXPECT_NE(inst->accelerators, nullptr);
    g_plugin = inst->notify;
    inst->notify = logged;

    // The palette from the plug-in's template 30107, as the main frame makes its bar.
    HWND palette = CreateDialogParamA(static_cast<HINSTANCE>(inst->module), MAKEINTRESOURCEA(30107), bar, plainDialog, 0);
    ASSERT_NE(palette, nullptr);
    MDICREATESTRUCTA mcs{};
    mcs.szTitle = "logo";
    mcs.hOwner = GetModuleHandleA(nullptr);
    mcs.cx = 600;
    mcs.cy = 500;
    WNDCLASSA c{};
    c.lpfnWndProc = DefMDIChildProcA;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "PaintPluginTestChild";
    RegisterClassA(&c);
    mcs.szClass = "PaintPluginTestChild";
    HWND child = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    ASSERT_NE(child, nullptr);
    HWND view = CreateWindowExA(0, "STATIC", "view", WS_CHILD | WS_VISIBLE, 0, 0, 580, 460, child, nullptr, nullptr,
                                nullptr);

    HWND main = EMB_Init(0, view, view, nullptr, palette, frame);
    ASSERT_NE(main, nullptr);
    char name[32] = {};
    GetClassNameA(main, name, sizeof name);
    EXPECT_STREQ(name, "PNTWindow");
    EXPECT_EQ(g_codes, std::vector<uint32_t>({CN_OPEN_VIEW, CN_HOST_997, CN_ACTIVATE, CN_ACTIVATE, CN_REFERENCE_IMAGE,
                                              CN_VIEW_DATA}));
    ASSERT_EQ(g_data.size(), 6u);
    EXPECT_EQ(g_data.back(), palette) << "the palette is the data of 2625";
    EXPECT_NE(GetPropA(palette, "this is a pointer to the windows' original window proc"), nullptr)
        << "the palette is subclassed";

    // The panel is the record's dialog window; the host's dialog takes it in.
    HWND panel = static_cast<HWND>(inst->dialogWindow);
    ASSERT_NE(panel, nullptr);
    EMB_Dlg(hostDialog, WM_INITDIALOG, 0, 0);
    EXPECT_EQ(GetParent(panel), hostDialog);
    char title[64] = {};
    GetWindowTextA(child, title, sizeof title);
    EXPECT_STREQ(title, "Velmora Emblemkit");

    // Export of "Paint Document as Image" (entry 2 of 15: item 3017) into a file
    // chosen in the image endpoint's dialog.
    const std::string picture = work.file("document.png");
    TundraScriptImageDialog(picture.c_str());
    g_codes.clear();
    g_flags.clear();
    EMB_Dlg(hostDialog, WM_COMMAND, 3017, 0);
    EXPECT_EQ(g_codes, std::vector<uint32_t>({CN_EXCHANGE}));
    EXPECT_EQ(g_flags, std::vector<uint32_t>({EXCHANGE_STEP_PREPARE | EXCHANGE_STEP_CREATE | EXCHANGE_STEP_END}))
        << "the plug-in gives its composite";
    EXPECT_NE(GetFileAttributesA(picture.c_str()), INVALID_FILE_ATTRIBUTES) << "the export wrote nothing";

    g_codes.clear();
    HINSTANCE module = static_cast<HINSTANCE>(inst->module);
    EMB_Exit(0);
    EXPECT_EQ(g_codes, std::vector<uint32_t>({CN_CLOSE_VIEW, CN_DETACH}));
    WNDCLASSA left{};
    EXPECT_FALSE(GetClassInfoA(module, "PNTWindow", &left)) << "the paint window's class is still registered";
    inst->notify = g_plugin;
    Close_EMB_Dll();
    DestroyWindow(frame);
    SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    _putenv_s("TD_WORK_DIR", "");
}
