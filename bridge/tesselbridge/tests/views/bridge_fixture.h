// The views' fixture: the probe component copied as the three component libraries
// into a folder of the test program (one copy is the host module), TD_WORK_DIR
// there, and an MDI frame with children to open views in.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bridge_families.h"
#include "probe.h"
#include "probe_testing.h"
#include "td_testsupport.h"

namespace views_test {

// One copy of the probe, loaded by the test so its log stays readable while the
// bridge loads and unloads it.
struct ProbeCopy {
    // Windows counts references to a module. The one taken in load() keeps the library mapped when
    // the bridge drops its own, until TearDownTestSuite frees it.
    HMODULE module = nullptr;
    ProbeLogCountFn count = nullptr;
    ProbeLogGetFn get = nullptr;
    ProbeClearFn clear = nullptr;
    ProbeSetAnswerFn answer = nullptr;
    ProbeSetFormatsFn formats = nullptr;

    // Returns void because ASSERT_TRUE leaves the function with a plain return. The pointers
    // fetched here are valid only while the module stays loaded.
    void load(const std::string& path) {
        module = LoadLibraryA(path.c_str());
        ASSERT_TRUE(module) << path;
        count = fn<ProbeLogCountFn>("ProbeLogCount");
        get = fn<ProbeLogGetFn>("ProbeLogGet");
        clear = fn<ProbeClearFn>("ProbeClear");
        answer = fn<ProbeSetAnswerFn>("ProbeSetAnswer");
        formats = fn<ProbeSetFormatsFn>("ProbeSetFormats");
    }
    template <class F> F fn(const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    // A null self returns the whole log; otherwise entries are kept by comparing instance
    // addresses. The count is read once, so the result is a snapshot in logging order.
    std::vector<ProbeLogEntry> log(const ComponentInstance* self = nullptr) {
        std::vector<ProbeLogEntry> out;
        for (int i = 0, n = count(); i < n; ++i) {
            ProbeLogEntry e;
            if (get(i, &e) && (!self || e.self == self)) out.push_back(e);
        }
        return out;
    }
    std::vector<uint32_t> codes(const ComponentInstance* self = nullptr) {
        std::vector<uint32_t> out;
        for (const auto& e : log(self)) out.push_back(e.code);
        return out;
    }
};

// An MDI frame must pass its messages to DefFrameProcA together with the client window. SetUp
// stores that handle in the user data once the client exists; messages arriving earlier see null.
inline LRESULT CALLBACK frameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    HWND client = reinterpret_cast<HWND>(GetWindowLongPtrA(w, GWLP_USERDATA));
    return DefFrameProcA(w, client, m, wp, lp);
}

// The MDI children's own procedure counts the activation messages it gets.
inline int g_childActivations = 0;
// Windows sends WM_MDIACTIVATE both to the child losing activation and to the one gaining it, so
// one switch between two children counts 2. SetUp does not reset the counter.
inline LRESULT CALLBACK childProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_MDIACTIVATE) ++g_childActivations;
    return DefMDIChildProcA(w, m, wp, lp);
}

class BridgeViews : public ::testing::Test {
public:
    // Suite state, held by pointer so that TearDownTestSuite decides when the folder goes.
    static td_test::TempDir* folder;
    static ProbeCopy fx, emblemkit, paint;

    static void SetUpTestSuite() {
        folder = new td_test::TempDir;
        for (const char* name : {"brightfjordfx.dll", "emblemkit.dll", "embdll.dll"})
            ASSERT_TRUE(CopyFileA(probe_testing::binFile("componentprobe.dll").c_str(), folder->file(name).c_str(),
                                  FALSE));
        fx.load(folder->file("brightfjordfx.dll"));
        emblemkit.load(folder->file("emblemkit.dll"));
        paint.load(folder->file("embdll.dll"));
        SetEnvironmentVariableA("TD_WORK_DIR", folder->path().string().c_str());
        // The C runtime keeps its own copy of the environment for getenv, which
        // SetEnvironmentVariableA does not update. Setting both lets either way of reading see the
        // folder.
        _putenv_s("TD_WORK_DIR", folder->path().string().c_str());
        WNDCLASSA f{};
        f.lpfnWndProc = frameProc;
        f.hInstance = GetModuleHandleA(nullptr);
        f.lpszClassName = "BridgeTestFrame";
        RegisterClassA(&f);
        WNDCLASSA c{};
        c.lpfnWndProc = childProc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "BridgeTestChild";
        RegisterClassA(&c);
    }
    static void TearDownTestSuite() {
        // The libraries are freed first, because their files cannot be deleted while they are
        // loaded.
        for (ProbeCopy* p : {&fx, &emblemkit, &paint}) FreeLibrary(p->module);
        delete folder;
        folder = nullptr;
    }

    HWND frame = nullptr, client = nullptr;

    void SetUp() override {
        // The instances are overwritten just below, which is only right while nothing uses them.
        ASSERT_EQ(BridgeUseCount(), 0);
        for (int f = 0; f < BRIDGE_FAMILY_COUNT; ++f) *BridgeFamilyInstance(f) = ComponentInstance{};
        for (ProbeCopy* p : {&fx, &emblemkit, &paint}) p->clear();
        writeSettings("1");
        frame = CreateWindowExA(0, "BridgeTestFrame", "host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1000, 800,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        // 50000 is the id of the first MDI child; later children count up from it, so command ids
        // must stay clear of that range.
        CLIENTCREATESTRUCT ccs{nullptr, 50000};
        client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 900, 700,
                                 frame, nullptr, GetModuleHandleA(nullptr), &ccs);
        SetWindowLongPtrA(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(client));
        ASSERT_TRUE(client);
    }
    void TearDown() override {
        DestroyWindow(frame);
        // Destroying the frame also destroys the client, the children and their views. A count
        // above 0 here means that a view did not give up its use when its window went.
        EXPECT_EQ(BridgeUseCount(), 0);
    }

    void writeSettings(const char* renderingFlags) {
        // A full path is needed, as the profile functions look for a bare file name in the Windows
        // folder.
        WritePrivateProfileStringA("Preferences", "RenderingFlags", renderingFlags,
                                   folder->file("velmor.ini").c_str());
    }
    // All three component copies lie in one folder, so this module's folder serves to find any of
    // them.
    HINSTANCE hostModule() const { return fx.module; }
    int initFx(uint32_t flags = 0) {
        return Init_FX_DllEx(frame, hostModule(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, flags);
    }
    int initDve(uint32_t flags = 0) {
        return Init_DVE_DllEx(frame, hostModule(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              flags);
    }
    intptr_t initEmb() {
        return Init_EMB_Dll(frame, hostModule(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // An MDI child frame with a view window inside, as the host makes them.
    struct Child {
        HWND frame, view;
    };
    Child child(const char* title = "child") {
        MDICREATESTRUCTA mcs{};
        mcs.szClass = "BridgeTestChild";
        mcs.szTitle = title;
        mcs.hOwner = GetModuleHandleA(nullptr);
        mcs.x = mcs.y = 0;
        mcs.cx = 700;
        mcs.cy = 500;
        // The child is made by a message to the client, not by a direct CreateWindow call, so that
        // the client manages it.
        HWND f = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
        HWND v = CreateWindowExA(0, "STATIC", "view", WS_CHILD | WS_VISIBLE, 0, 0, 680, 460, f, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        return {f, v};
    }
};

// Inline lets several test files include this header and still share one definition of each static
// member.
inline td_test::TempDir* BridgeViews::folder = nullptr;
inline ProbeCopy BridgeViews::fx, BridgeViews::emblemkit, BridgeViews::paint;

inline ComponentInstance* fxInstance() { return BridgeFamilyInstance(BRIDGE_FAMILY_FX); }
inline ComponentInstance* dveInstance() { return BridgeFamilyInstance(BRIDGE_FAMILY_DVE); }
inline ComponentInstance* embInstance() { return BridgeFamilyInstance(BRIDGE_FAMILY_EMB); }

}  // namespace views_test
