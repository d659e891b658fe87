// The output window and the frame folder, and the library as callers reach it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "jrx_session.h"
#include "koval32.h"
#include "wrenmix_surface.h"

namespace {

// The colour PrintWindow shows at a client point of the output window.
COLORREF printedAt(HWND w, int x, int y) {
    // Draws the window's client area into an off-screen bitmap of the same size and reads one
    // pixel from it, so x and y count from the client area's top left corner. A point outside it
    // gives CLR_INVALID.
    RECT rc;
    GetClientRect(w, &rc);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a 1 by 1 monochrome
    // bitmap, and one compatible with that would lose the colours.
    HBITMAP bmp = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
    HGDIOBJ old = SelectObject(dc, bmp);
    PrintWindow(w, dc, PW_CLIENTONLY);
    COLORREF c = GetPixel(dc, x, y);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return c;
}

}  // namespace

TEST_F(JrxSession, OutputWindowShowsTheProgramOnItsOwnThread) {
    HWND win = reinterpret_cast<HWND>(JrxTestWindow());
    ASSERT_TRUE(IsWindow(win));
    // Gives the thread that created the window, which must differ from the one running the test.
    EXPECT_NE(GetWindowThreadProcessId(win, nullptr), GetCurrentThreadId());
    auto red = flat(0xFFFF0000u);
    loadStill(red);
    JRX(11, 0, 0);
    JRX(12, 1, 0);
    EXPECT_EQ(printedAt(win, 20, 20), RGB(255, 0, 0));

    // A write into the program surface from another thread shows too.
    uint32_t record = 0;
    JRX(29, 1, reinterpret_cast<intptr_t>(&record));
    // The lambda uses record by reference, which holds because the thread is joined before record
    // goes out of scope. The fill is made under the display lock, and the change is reported after
    // the unlock.
    std::thread clock([&] {
        WrenImage* v = WrenSurfaceView(record);
        WrenDisplayLock();
        WrenImageFillPixel(v, 0xFF00FF00u);
        WrenDisplayUnlock();
        WrenSurfaceChanged(&record);
        WrenImageFree(v);
    });
    clock.join();
    EXPECT_EQ(printedAt(win, 20, 20), RGB(0, 255, 0));

    JRX(-1, 0, 0);  // joins the window's thread
    EXPECT_FALSE(IsWindow(win));
    JRX(0, 0, 0);   // and the next call opens it again
    EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(JrxTestWindow())));
}

TEST_F(JrxSession, AFolderOfAnEarlierSessionGoesOnAfterItsHighestPicture) {
    std::string folder = dir.file("earlier");
    std::filesystem::create_directory(folder);
    // The highest six-digit number here is 7, so the next picture is 8. The name with seven digits
    // must not count: taken as 99, it would make the next one 100.
    for (const char* name : {"frame000002.png", "frame000007.png", "frame0000099.png", "notes.txt"})
        std::ofstream(folder + "/" + name) << "earlier";
    configure("HorzResolution=64\nVertResolution=48\nJrxFrameFolder=" + folder + "\n");
    loadStill(flat(0xFF123456u));
    JRX(11, 0, 0);
    JRX(12, 1, 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "/frame000008.png"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/frame000001.png"));
    // The files from before must still hold their one word, which shows that neither was
    // overwritten.
    for (const char* name : {"frame000002.png", "frame000007.png"}) {
        std::ifstream in(folder + "/" + name);
        std::string text;
        in >> text;
        EXPECT_EQ(text, "earlier") << name;
    }
}

TEST_F(JrxSession, FrameFolderGetsANumberedPictureOfEveryProgramChange) {
    std::string folder = dir.file("frames");
    std::filesystem::create_directory(folder);
    configure("HorzResolution=64\nVertResolution=48\nJrxFrameFolder=" + folder + "\n");
    auto px = flat(0xFF123456u);
    loadStill(px);
    JRX(11, 0, 0);
    JRX(12, 1, 0);
    loadStill(flat(0xFF654321u));
    JRX(11, 0, 0);
    JRX(12, 1, 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "/frame000001.png"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/frame000002.png"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/frame000003.png"));
    // Closed and opened again (as when the program loses and regains
    // activation): the numbers go on and the earlier pictures stay.
    auto bytes = [](const std::string& path) {
        // Binary mode keeps Windows from translating line ends or stopping at a 0x1A byte within
        // the PNG.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string first = bytes(folder + "/frame000001.png");
    JRX(-1, 0, 0);
    loadStill(flat(0xFF00FF00u));
    JRX(11, 0, 0);
    JRX(12, 1, 0);
    EXPECT_EQ(bytes(folder + "/frame000001.png"), first);
    EXPECT_TRUE(std::filesystem::exists(folder + "/frame000003.png"));
    // The first one reads back as the first still.
    ImageSourceRecord src{};
    src.form = KV_FORM_TAG;
    std::strcpy(src.path, (folder + "/frame000001.png").c_str());
    ASSERT_EQ(kvConvert(&src, nullptr), KV_OK);
    // The picture has the configured resolution, 64 by 48.
    EXPECT_EQ(src.width, 64);
    EXPECT_EQ(src.height, 48);
    std::string saved = dir.file("preview.bmp");
    EXPECT_EQ(JrxTestSaveFrame(1, 1, saved.c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(saved));
}

TEST(JrxLibrary, EntryByNameAndOrdinal) {
    td_test::Module m("jrx32.dll");
    ASSERT_TRUE(m);
    auto byName = m.named<int32_t (*)(int32_t, intptr_t, intptr_t)>("JRX");
    auto byOrdinal = m.ordinal<int32_t (*)(int32_t, intptr_t, intptr_t)>(1);
    ASSERT_TRUE(byName && byOrdinal);
    // The name and ordinal 1 must lead to the same address.
    EXPECT_EQ(byName, byOrdinal);
    EXPECT_EQ(byOrdinal(0, 0, 0), JRX_VERSION);
    // These fourteen exports are only looked up, not called, so the function type is a
    // placeholder.
    for (unsigned ord = 900; ord <= 913; ++ord) EXPECT_NE(m.ordinal<void (*)()>(ord), nullptr) << ord;
    // Joins the window's thread while the module is still in scope.
    byOrdinal(-1, 0, 0);
}
