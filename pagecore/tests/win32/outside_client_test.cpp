// What a program outside the system meets when it loads pagecore.dll by name and
// drives it through its exports only: the host window it hands over owns the
// engine's message boxes, a start without a host leaves the style link off, font
// names stay inside the table and text is placed by the exported arithmetic.
#include "layout_ops.h"
#include "layout_rec.h"
#include "td_testsupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

typedef intptr_t (*NotifyFn)(int32_t, void*, int32_t);
typedef void (*AnyFn)(void);

struct Client {
    td_test::Module dll{"pagecore.dll"};
    td_test::Module toolkit{"tundra32.dll"};
    template <class F> F at(unsigned n) const { return dll.ordinal<F>(n); }
    int32_t (*setHost)(void*, intptr_t, NotifyFn, void*, AnyFn, void*, AnyFn, AnyFn, void*, AnyFn, intptr_t) =
        at<decltype(setHost)>(10);
    LAYOUT_REC* (*initialize)(void*, uint32_t, int32_t) = at<decltype(initialize)>(90);
    int32_t (*shutdown)(LAYOUT_REC*) = at<decltype(shutdown)>(91);
    LAYOUT_REC* (*create)(int32_t) = at<decltype(create)>(93);
    void (*freePage)(LAYOUT_REC*) = at<decltype(freePage)>(184);
    int32_t (*fontName)(int32_t, char*) = at<decltype(fontName)>(104);
    int32_t (*fontId)(LAYOUT_REC*, int32_t) = at<decltype(fontId)>(103);
    int32_t (*place)(LAYOUT_REC*, TE_RECORD*, double, double, const void*) = at<decltype(place)>(146);
    void (*scriptBoxes)(int) = toolkit.ordinal<decltype(scriptBoxes)>(900);
    int (*boxLog)(int, char*, int, char*, int) = toolkit.ordinal<decltype(boxLog)>(901);
    void (*clearBoxes)() = toolkit.ordinal<decltype(clearBoxes)>(902);
    void* (*boxOwner)(int) = toolkit.ordinal<decltype(boxOwner)>(906);
    bool complete() const {
        return setHost && initialize && shutdown && create && freePage && fontName && fontId && place && scriptBoxes &&
               boxLog && clearBoxes && boxOwner;
    }
    // The owner of the first logged box with this text, or (void*)-1 when none was asked for.
    void* ownerOf(const char* text) const {
        const int n = boxLog(-1, nullptr, 0, nullptr, 0);
        for (int i = 0; i < n; ++i) {
            char t[600] = {};
            boxLog(i, nullptr, 0, t, sizeof t);
            if (std::strcmp(t, text) == 0) return boxOwner(i);
        }
        return reinterpret_cast<void*>(-1);
    }
};

const char kChildVar[] = "TD_OUTSIDE_CLIENT_CHILD";

// Runs in a process of its own (the engine starts once per process and its style
// link, once on, stays on): a page-interface host that never starts the engine as
// the system's host does.
TEST(OutsideClientChild, FirstStartInAFreshProcess) {
    char work[MAX_PATH] = {};
    if (!GetEnvironmentVariableA(kChildVar, work, MAX_PATH)) GTEST_SKIP() << "started by OutsideClient.FreshProcess";
    SetEnvironmentVariableA("TD_WORK_DIR", work);  // an empty folder: no settings file
    Client c;
    ASSERT_TRUE(c.dll && c.toolkit);
    ASSERT_TRUE(c.complete());
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    c.scriptBoxes(1);
    c.clearBoxes();
    c.setHost(host, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(c.initialize(GetModuleHandleA(nullptr), 0, 0), nullptr);  // no default page asked for
    // The settings warning belongs to the window the host handed over.
    EXPECT_EQ(c.ownerOf("No configuration file detected!"), static_cast<void*>(host));
    // Without a host start the style link is off: a new default page has every
    // draw-style slot free.
    LAYOUT_REC* page = c.create(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->_freeStylesGE, 0xFFFFFFFFu);
    c.freePage(page);
    c.shutdown(nullptr);
    c.scriptBoxes(0);
    DestroyWindow(host);
}

TEST(OutsideClient, FreshProcess) {
    td_test::TempDir work;
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string cmd = std::string("\"") + exe + "\" --gtest_filter=OutsideClientChild.FirstStartInAFreshProcess";
    SetEnvironmentVariableA(kChildVar, work.path().string().c_str());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA(kChildVar, nullptr);
    ASSERT_TRUE(started);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u) << "the child's checks failed (its output is above)";
}

class OutsideClientEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        c = new Client;
        c->scriptBoxes(1);
        page = c->initialize(GetModuleHandleA(nullptr), 0, 1);
    }
    static void TearDownTestSuite() {
        if (page) c->shutdown(page);
        c->scriptBoxes(0);
        delete c;
        c = nullptr;
        page = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(c->complete());
        ASSERT_NE(page, nullptr);
    }
    static Client* c;
    static LAYOUT_REC* page;
};
Client* OutsideClientEngine::c = nullptr;
LAYOUT_REC* OutsideClientEngine::page = nullptr;

// An index before or past the table names the first or the last font.
TEST_F(OutsideClientEngine, FontNameIndexIsClampedToTheTable) {
    const int count = c->fontName(0, nullptr);
    ASSERT_GT(count, 0);
    char first[128] = {}, last[128] = {};
    c->fontName(0, first);
    c->fontName(count - 1, last);
    ASSERT_NE(first[0], 0);
    struct { int index; const char* expected; } cases[] = {{-1, first}, {-500, first}, {count, last}, {count + 40, last}};
    for (auto& k : cases) {
        char name[128] = {'?', 0};
        EXPECT_EQ(c->fontName(k.index, name), count);
        EXPECT_STREQ(name, k.expected) << "index " << k.index;
    }
}

// The first tab stop is subtracted before the position is cut to whole pixels.
TEST_F(OutsideClientEngine, PlacedTextSubtractsTheTabStopFirst) {
    TE_RECORD* te = LayoutGetTEByIndex(page, 0);
    ASSERT_NE(te, nullptr);
    const int16_t savedTab = page->tabPos[0];
    uint8_t placement[84] = {};
    const double height = 40, width = 40;
    std::memcpy(placement + 4, &width, 8);
    std::memcpy(placement + 12, &height, 8);
    struct { double x; int16_t tab; int16_t expected; } cases[] = {
        {2.5, 3, 0},       // trunc(-0.5), not trunc(2.5) - 3
        {10.75, 3, 7},
        {100.9, 0, 100},
        {-4.5, -6, 1},     // trunc(1.5)
        {0.25, 1, 0},
    };
    for (auto& k : cases) {
        page->tabPos[0] = k.tab;
        EXPECT_EQ(c->place(page, te, k.x, 120.0, placement), c->fontId(page, 0));
        EXPECT_EQ(te->txTLXPos, k.expected) << "x " << k.x << " tab " << k.tab;
        EXPECT_EQ(te->txBase, 120);
    }
    page->tabPos[0] = savedTab;
}

}  // namespace
