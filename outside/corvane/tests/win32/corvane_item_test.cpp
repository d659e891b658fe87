// An image stored in a scrap-book item: the packed DIB in the image slot.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "corvane_item.h"

TEST(CorvaneItemImage, PixelsArriveAsAPackedDibInTheImageSlot) {
    // The top row has alpha FF and the bottom row 80, and the low bytes count from 1 to 6, so both
    // the row order and the order within a row can be read from the result.
    std::vector<uint32_t> px = {0xFF000001, 0xFF000002, 0xFF000003, 0x80000004, 0x80000005, 0x80000006};
    WrenImage* im = WrenImageWrap(px.data(), 3, 2, 12);
    ScrapbookItem item{};
    ASSERT_EQ(CorvaneItemSetImage(&item, im), 1);
    // A second image replaces the first block.
    ASSERT_EQ(CorvaneItemSetImage(&item, im), 1);
    HGLOBAL block = static_cast<HGLOBAL>(SB_ItemGetBlock(&item, SB_SLOT_IMAGE));
    ASSERT_TRUE(block);
    // Six pixels of 4 bytes follow the header; rows of 32-bit pixels need no padding to reach a
    // multiple of 4.
    ASSERT_EQ(GlobalSize(block), sizeof(BITMAPINFOHEADER) + 24);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 32);
    uint32_t rows[6];
    std::memcpy(rows, p + sizeof h, sizeof rows);
    GlobalUnlock(block);
    // Bottom-up: the second row first.
    EXPECT_EQ(std::vector<uint32_t>(rows, rows + 6),
              (std::vector<uint32_t>{0x80000004, 0x80000005, 0x80000006, 0xFF000001, 0xFF000002, 0xFF000003}));
    SB_Free(&item);
    EXPECT_EQ(item.image, 0u);
    EXPECT_EQ(CorvaneItemSetImage(nullptr, im), 0);
    EXPECT_EQ(CorvaneItemSetImage(&item, nullptr), 0);
    WrenImageFree(im);
}

namespace {
// A window that keeps the dropped items' names and image sizes.
struct DropLog {
    std::vector<std::string> names;
    std::vector<LONG> widths;
};
// The log pointer is still null while the window is being created, so those messages go to
// DefWindowProcA. For a drop, the name and width are copied out during the call and the item
// pointer is not kept.
LRESULT CALLBACK dropProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Registering the same string gives the same message number throughout the session, so sender
    // and window need to share only the text.
    static const UINT notify = RegisterWindowMessageA("SCRAPBOOK_NOTIFY");
    auto* log = reinterpret_cast<DropLog*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (log && m == notify && wp == 1) {
        auto* item = reinterpret_cast<ScrapbookItem*>(lp);
        log->names.push_back(item->name);
        HGLOBAL block = static_cast<HGLOBAL>(SB_ItemGetBlock(item, SB_SLOT_IMAGE));
        const auto* h = block ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(block)) : nullptr;
        log->widths.push_back(h ? h->biWidth : 0);
        if (h) GlobalUnlock(block);
        // An arbitrary answer other than 0, so the test can tell the window's reply from a
        // refusal.
        return 7;
    }
    return DefWindowProcA(w, m, wp, lp);
}
// The window keeps only the address of the log, which must therefore outlive it.
HWND dropWindow(DropLog* log) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = dropProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CorvaneDropTest";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "CorvaneDropTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(log));
    return w;
}
}  // namespace

// The test runs no message loop, so the log has to be filled by the time CorvaneDropImage returns.
TEST(CorvaneDropImage, TheTargetGetsADroppedImageItemWithTheName) {
    std::vector<uint32_t> px(6, 0xFF112233u);
    WrenImage* im = WrenImageWrap(px.data(), 3, 2, 12);
    DropLog log;
    HWND w = dropWindow(&log);
    ASSERT_TRUE(w);
    EXPECT_EQ(CorvaneDropImage(w, im, "Layer 2"), 7) << "the target's answer";
    ASSERT_EQ(log.names.size(), 1u);
    EXPECT_EQ(log.names[0], "Layer 2");
    EXPECT_EQ(log.widths[0], 3);
    const std::string longName(300, 'n');
    EXPECT_EQ(CorvaneDropImage(w, im, longName.c_str()), 7);
    EXPECT_EQ(log.names[1], std::string(131, 'n')) << "cut to the item's name";
    EXPECT_EQ(CorvaneDropImage(w, nullptr, "x"), 0);
    EXPECT_EQ(CorvaneDropImage(nullptr, im, "x"), 0);
    // A window of another thread is handed nothing (the item is an address of this one).
    intptr_t fromOther = -1;
    // The thread takes a single pointer, so window, image and result address travel in one heap
    // pair, which the thread deletes. The result starts at -1, so a 0 afterwards proves that the
    // call ran and refused.
    HANDLE t = CreateThread(nullptr, 0, [](void* p) -> DWORD {
        auto* args = static_cast<std::pair<HWND, std::pair<WrenImage*, intptr_t*>>*>(p);
        *args->second.second = CorvaneDropImage(args->first, args->second.first, "other");
        delete args;
        return 0;
    }, new std::pair<HWND, std::pair<WrenImage*, intptr_t*>>(w, {im, &fromOther}), 0, nullptr);
    // This thread handles no messages while it waits, so a message sent to its window from the
    // other thread would block there; the limit of 10 seconds keeps the test from hanging.
    WaitForSingleObject(t, 10000);
    CloseHandle(t);
    EXPECT_EQ(fromOther, 0);
    EXPECT_EQ(log.names.size(), 2u);
    // Destroying the window still calls dropProc, which reads the log pointer, so this has to come
    // before the log goes out of scope.
    DestroyWindow(w);
    WrenImageFree(im);
}
