// The input method layer: scripted compositions reach the window and are read
// back within the buffer; the open state answers what was set.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ideopad.h"

namespace {

// Drives the layer through a real window whose procedure reads the composition back while handling
// the message, as a client would. Each test gets a new window from the fixture; a scripted call
// sends WM_IME_COMPOSITION, proc appends what it saw to g_received, and the test compares that
// record with what it scripted. Other tests call the entries directly to check the buffer limit,
// the open state and the export ordinals.
struct Received {
    WPARAM wParam;
    LPARAM lParam;
    std::string text;  // as read back inside the message
};
std::vector<Received> g_received;

LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_IME_COMPOSITION) {
        char buffer[IDEO_BUFFER_BYTES];
        IdeoGetComposition(wp, lp, w, buffer);
        g_received.push_back({wp, lp, buffer});
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

class Ideopad : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "IdeopadTestWindow";
        // The class is not unregistered, so when tests share a process a later registration fails
        // and CreateWindowA uses the existing class. The result is therefore not checked.
        RegisterClassA(&wc);
        window = CreateWindowA("IdeopadTestWindow", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                               wc.hInstance, nullptr);
        ASSERT_TRUE(window);
        g_received.clear();
    }
    void TearDown() override {
        // Scripts are keyed by window handle, and Windows may reuse a handle, so they are dropped
        // before the window goes.
        IdeoClearScript();
        DestroyWindow(window);
    }
    HWND window = nullptr;
};

TEST_F(Ideopad, ScriptedStringsReachTheWindowAndReadBack) {
    struct Case {
        uint32_t bits;
        std::string text;
    } cases[] = {{IDEO_COMPOSITION_STRING, "kana"}, {IDEO_RESULT_STRING, "kanji"},
                 {IDEO_RESULT_STRING | IDEO_COMPOSITION_STRING, "both"}};
    for (const Case& c : cases) {
        g_received.clear();
        ASSERT_EQ(IdeoScriptComposition(window, c.text.c_str(), c.bits), 1);
        // SendMessageA returns only after proc has run, so the record is already here. The assert
        // also guards the indexing below.
        ASSERT_EQ(g_received.size(), 1u);
        EXPECT_EQ(g_received[0].wParam, 0u);
        EXPECT_EQ(uint32_t(g_received[0].lParam), c.bits);
        EXPECT_EQ(g_received[0].text, c.text);
    }
    // Neither bit: nothing to read.
    char buffer[IDEO_BUFFER_BYTES] = "x";
    EXPECT_EQ(IdeoGetComposition(0, 0, window, buffer), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(Ideopad, ALongScriptKeepsToTheBuffer) {
    // Eight spare bytes filled with 'z' reveal a write past the 256 the function may use.
    std::vector<char> buffer(IDEO_BUFFER_BYTES + 8, 'z');
    IdeoScriptComposition(window, std::string(300, 'a').c_str(), IDEO_COMPOSITION_STRING);
    // Of the 300 bytes, 255 are copied and the terminator lands at index 255, leaving index 256
    // untouched.
    EXPECT_EQ(IdeoGetComposition(0, IDEO_COMPOSITION_STRING, window, buffer.data()), 255);
    EXPECT_EQ(buffer[255], 0);
    EXPECT_EQ(buffer[256], 'z');
}

TEST_F(Ideopad, TheOpenStateIsWhatWasSet) {
    // Without an input context (the null driver) and without a script.
    const int before = IdeoIsOpen(window);
    // The starting state is read rather than assumed, because the value kept for windows without a
    // context outlives a single test.
    EXPECT_EQ(IdeoSetOpen(window, 1), before);
    EXPECT_EQ(IdeoIsOpen(window), 1);
    EXPECT_EQ(IdeoSetOpen(window, 0), 1);
    EXPECT_EQ(IdeoIsOpen(window), 0);
    // With a script the window answers from it.
    IdeoScriptComposition(window, "", IDEO_COMPOSITION_STRING);
    // The previous state is 0 because a new script entry starts closed.
    EXPECT_EQ(IdeoSetOpen(window, 1), 0);
    EXPECT_EQ(IdeoIsOpen(window), 1);
    // No context and no script: an empty buffer.
    IdeoClearScript();
    char buffer[IDEO_BUFFER_BYTES] = "x";
    HWND other = CreateWindowA("IdeopadTestWindow", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    // The buffer starts as "x", so an empty result shows it was cleared even though no string was
    // found.
    EXPECT_EQ(IdeoGetComposition(0, IDEO_RESULT_STRING, other, buffer), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(IdeoPlaceCandidates(0, 0, other, 10, 20), 1);
    DestroyWindow(other);
}

TEST_F(Ideopad, ExportsByOrdinal) {
    // GetModuleHandleA finds a module already loaded and adds no reference, so nothing is freed
    // afterwards.
    HMODULE m = GetModuleHandleA("ideopad.dll");
    ASSERT_TRUE(m);
    const struct {
        int ordinal;
        const char* name;
    } exports[] = {{1, "IdeoGetComposition"}, {2, "IdeoPlaceCandidates"}, {3, "IdeoSetOpen"},
                   {4, "IdeoIsOpen"}, {900, "IdeoScriptComposition"}, {901, "IdeoClearScript"}};
    for (const auto& e : exports)
        EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(e.ordinal)), GetProcAddress(m, e.name)) << e.name;
}

}  // namespace
