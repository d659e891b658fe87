// The shared DIB over real global blocks, a datakeep job file and the clipboard;
// popup menus over the system's menus; the video board probe through its seam.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include "datakeep.h"
#include "jobfile/win32/image_mgr.h"
#include "td_testsupport.h"
#include "online/online_files.h"
#include "views/win32/dialog_helpers.h"
#include "views/win32/dib_bitmap.h"
#include "views/win32/popup_menu.h"
#include "views/win32/video_probe.h"

namespace {

// A packed DIB of w x h pixels at bits per pixel, each pixel a different colour,
// in a moveable block `slack` bytes larger than needed.
HGLOBAL makeDib(int w, int h, int bits, uint32_t sizeImage, size_t slack = 0) {
    // Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so
    // 12 bytes.
    size_t stride = (size_t(w) * bits + 31) / 32 * 4;
    // Up to 8 bits a full colour table precedes the pixels, 256 entries of 4 bytes at 8 bits.
    // biClrUsed stays 0, which means a table of full size.
    size_t table = bits <= 8 ? (size_t(1) << bits) * 4 : 0;
    size_t bytes = 40 + table + stride * h + slack;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* p = static_cast<uint8_t*>(GlobalLock(g));
    BITMAPINFOHEADER head{};
    head.biSize = 40;
    head.biWidth = w;
    head.biHeight = h;
    head.biPlanes = 1;
    head.biBitCount = WORD(bits);
    // Stored as given, even when it disagrees with the pixels, so that a test can make a header
    // that claims too much.
    head.biSizeImage = sizeImage;
    memcpy(p, &head, 40);
    for (size_t i = 40 + table; i < 40 + table + stride * h; ++i) p[i] = uint8_t(i * 37);
    GlobalUnlock(g);
    return g;
}

// Reads the info header behind the 14-byte file header. It is copied out because offset 14 is not
// aligned for a direct cast.
BITMAPINFOHEADER headerOf(const uint8_t* image) {
    BITMAPINFOHEADER h;
    memcpy(&h, image + 14, sizeof h);
    return h;
}
uint32_t u32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// The shared object emptied around each test.
struct SharedDib : ::testing::Test {
    // The object is global, so anything an earlier test left in it is released before this one
    // starts.
    void SetUp() override { g_sharedDib.Free(); }
    void TearDown() override { g_sharedDib.Free(); }
};

std::vector<uint8_t> bytesOf(HGLOBAL g) {
    // GlobalSize may be larger than the size asked for, so the vector can have extra bytes at its
    // end; callers compare the sizes in the headers or a fixed length.
    std::vector<uint8_t> v(GlobalSize(g));
    memcpy(v.data(), GlobalLock(g), v.size());
    GlobalUnlock(g);
    return v;
}

}  // namespace

// Checks that the returned block is laid out as a BMP file, with the pixel offset and file size
// worked out from the header. In the first case the offset is 14 + 40 = 54 and the pixels are two
// rows of 12 bytes; at 8 bits the 1024-byte table moves the offset to 1078.
TEST_F(SharedDib, ReturnedImageIsABmpFileOfTheTablePresent) {
    struct Case {
        const char* what;
        int w, h, bits;
        uint32_t sizeImage;
        int32_t key;
        uint32_t offset, fileSize;
    } cases[] = {
        {"24-bit, not an image key", 3, 2, 24, 0, 5003000, 54, 54 + 24},
        {"24-bit, biSizeImage", 4, 4, 24, 48, 5003000, 54, 54 + 48},
        {"8-bit, biClrUsed 0", 4, 2, 8, 0, 5003000, 1078, 1078 + 8},
        {"8-bit under an image key", 4, 2, 8, 0, 5000000, 1078, 1078 + 8},
    };
    for (const Case& c : cases) {
        g_sharedDib.m_hDib = makeDib(c.w, c.h, c.bits, c.sizeImage, 2000);  // slack is not stored
        HGLOBAL image = g_sharedDib.SaveBmpRecord(c.key, 0, true);
        ASSERT_NE(image, nullptr) << c.what;
        std::vector<uint8_t> b = bytesOf(image);
        GlobalFree(image);
        ASSERT_GE(b.size(), c.fileSize) << c.what;
        EXPECT_EQ(b[0], 'B') << c.what;
        EXPECT_EQ(b[1], 'M') << c.what;
        EXPECT_EQ(u32(&b[2]), c.fileSize) << c.what;
        EXPECT_EQ(u32(&b[10]), c.offset) << c.what;
        EXPECT_EQ(headerOf(b.data()).biBitCount, c.bits) << c.what;
        // The DIB stays, cut to what it holds.
        ASSERT_NE(g_sharedDib.m_hDib, nullptr);
        // The DIB is the file without its 14-byte header, so an exact match shows that the 2000
        // spare bytes were cut off.
        EXPECT_EQ(GlobalSize(g_sharedDib.m_hDib), c.fileSize - 14) << c.what;
        g_sharedDib.Free();
    }
}

TEST_F(SharedDib, BitfieldMasksCountInTheOffset) {
    // Two rows of 2 pixels at 16 bits are 8 bytes; the slack of 12 makes room for the three masks.
    HGLOBAL g = makeDib(2, 2, 16, 0, 12);
    auto* p = static_cast<uint8_t*>(GlobalLock(g));
    uint32_t bitfields = BI_BITFIELDS;
    // Offset 16 of the info header is biCompression, which makeDib leaves at 0.
    memcpy(p + 16, &bitfields, 4);
    uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    // The pixels must move before the masks are written, because the masks take the place where
    // makeDib put them.
    memmove(p + 52, p + 40, 8);  // pixels after the masks
    memcpy(p + 40, masks, 12);
    GlobalUnlock(g);
    g_sharedDib.m_hDib = g;
    HGLOBAL image = g_sharedDib.SaveBmpRecord(5003000, 3, true);
    ASSERT_NE(image, nullptr);
    std::vector<uint8_t> b = bytesOf(image);
    GlobalFree(image);
    // 14 + 40 + 12 bytes of masks; without the masks the offset would be 54 and point at them
    // instead of the pixels.
    EXPECT_EQ(u32(&b[10]), 66u);
    EXPECT_EQ(u32(&b[2]), 66u + 8);
    EXPECT_EQ(u32(&b[14 + 40]), 0xF800u);
}

// With method 0 an image key turns a 24-bit DIB into an 8-bit one with a full table of 256
// colours. Sixteen pixels a row need no padding at 8 bits, so the pixels take 16 * 8 = 128 bytes.
TEST_F(SharedDib, ImageKeysAreReducedToEightBits) {
    g_sharedDib.m_hDib = makeDib(16, 8, 24, 0);
    HGLOBAL image = g_sharedDib.SaveBmpRecord(5003100, 0, true);
    ASSERT_NE(image, nullptr);
    std::vector<uint8_t> b = bytesOf(image);
    GlobalFree(image);
    BITMAPINFOHEADER h = headerOf(b.data());
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biClrImportant, 256u);
    EXPECT_EQ(u32(&b[10]), 14u + 40 + 1024);
    EXPECT_EQ(u32(&b[2]), 14u + 40 + 1024 + 16 * 8);
    // The object keeps the reduced DIB.
    auto* kept = static_cast<BITMAPINFOHEADER*>(GlobalLock(g_sharedDib.m_hDib));
    EXPECT_EQ(kept->biBitCount, 8);
    GlobalUnlock(g_sharedDib.m_hDib);

    // Method 3 and a key that is not an image's keep 24 bits.
    for (auto [key, method] : {std::pair{5003100, 3}, std::pair{5003000, 0}}) {
        g_sharedDib.Free();
        g_sharedDib.m_hDib = makeDib(16, 8, 24, 0);
        image = g_sharedDib.SaveBmpRecord(key, method, true);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(headerOf(bytesOf(image).data()).biBitCount, 24) << key << "/" << method;
        GlobalFree(image);
    }
}

// A header that contradicts its block gives no image, and the object keeps the same handle at the
// same size, so a refused save changes nothing the caller holds.
TEST_F(SharedDib, HeadersThatDoNotFitTheirBlockStoreNothing) {
    struct Case {
        const char* what;
        int w, h;
        uint32_t sizeImage;
        uint32_t headerSize;
    } cases[] = {
        {"biSizeImage beyond the block", 4, 4, 100000, 40},
        {"header size 64", 4, 4, 0, 64},
        {"zero width", 0, 4, 0, 40},
    };
    for (const Case& c : cases) {
        // The block is always built for 4 x 4 pixels and the header altered afterwards, so the
        // memory is real and just the claims in it are wrong.
        HGLOBAL g = makeDib(4, 4, 24, c.sizeImage);
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(g));
        h->biSize = c.headerSize;
        h->biWidth = c.w;
        GlobalUnlock(g);
        SIZE_T before = GlobalSize(g);
        g_sharedDib.m_hDib = g;
        EXPECT_EQ(g_sharedDib.SaveBmpRecord(5003000, 3, true), nullptr) << c.what;
        EXPECT_EQ(g_sharedDib.m_hDib, g) << c.what;
        EXPECT_EQ(GlobalSize(g), before) << c.what;
        g_sharedDib.Free();
    }
    // A top-down DIB of height -2 is taken by its magnitude.
    g_sharedDib.m_hDib = makeDib(3, 2, 24, 0);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(g_sharedDib.m_hDib));
    h->biHeight = -2;
    GlobalUnlock(g_sharedDib.m_hDib);
    HGLOBAL image = g_sharedDib.SaveBmpRecord(5003000, 3, true);
    ASSERT_NE(image, nullptr);
    // The size is that of height 2: two rows of 12 bytes after the 54 bytes of headers.
    EXPECT_EQ(u32(&bytesOf(image)[2]), 54u + 24);
    GlobalFree(image);
    EXPECT_EQ(g_sharedDib.SaveBmpRecord(5003000, 3, true) != nullptr, true);  // still there, still fits
}

// Stores a DIB under each of the four methods and reads the record back through the datakeep
// calls. Here ConvertTo is told not to return an image, so its null answer does not mean failure;
// the record read back is the proof.
TEST_F(SharedDib, RecordsAreWrittenToTheJobFileWithTheirPixels) {
    td_test::TempDir dir;
    std::string path = dir.file("job.vlm");
    ASSERT_TRUE(JobDatabaseOpen(nullptr, path.c_str()));
    for (int method : {0, 1, 2, 3}) {
        // Each method has a key of its own, 7003000 to 7006000, so no record can be mistaken for
        // that of an earlier round.
        int32_t key = 7003000 + method * 1000;
        g_sharedDib.m_hDib = makeDib(3, 2, 24, 0);
        // Copied before the conversion, so the comparison does not depend on what the object does
        // to its DIB.
        std::vector<uint8_t> dib = bytesOf(g_sharedDib.m_hDib);
        EXPECT_EQ(g_sharedDib.ConvertTo(method, key, 0, false), nullptr);
        int32_t size = 0;
        auto* rec = static_cast<uint8_t*>(DkRead(JobDb().handle, &key, nullptr, &size));
        ASSERT_NE(rec, nullptr) << method;
        ASSERT_EQ(size, 14 + 40 + 24) << method;
        EXPECT_EQ(memcmp(rec + 14, dib.data(), 40 + 24), 0) << method;  // pixels stored for every method
        EXPECT_EQ(headerOf(rec).biCompression, uint32_t(BI_RGB)) << method;
        DkFree(rec);
        g_sharedDib.Free();
    }
    // Closed before the temporary folder goes out of scope, as Windows does not normally let an
    // open file be deleted.
    JobDatabaseClose();
}

TEST_F(SharedDib, FreeReleasesEverythingOnceAndNoDibSavesNothing) {
    EXPECT_EQ(g_sharedDib.SaveBmpRecord(5000000, 0, true), nullptr);
    g_sharedDib.m_hDib = makeDib(2, 2, 24, 0);
    g_sharedDib.m_hHeader = GlobalAlloc(GMEM_MOVEABLE, 40);
    g_sharedDib.m_hObject = CreateBitmap(2, 2, 1, 32, nullptr);
    g_sharedDib.m_pPalette = new CPalette;
    LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
    g_sharedDib.m_pPalette->CreatePalette(&lp);
    // Free clears the member, so the handle is kept here to ask the system about it; a type of 0
    // means that it no longer names an object.
    HGDIOBJ bitmap = g_sharedDib.m_hObject;
    g_sharedDib.m_size = SIZE{2, 2};
    g_sharedDib.Free();
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_EQ(g_sharedDib.m_hDib, nullptr);
    EXPECT_EQ(g_sharedDib.m_hHeader, nullptr);
    EXPECT_EQ(g_sharedDib.m_hObject, nullptr);
    EXPECT_EQ(g_sharedDib.m_pPalette, nullptr);
    EXPECT_EQ(g_sharedDib.m_size.cx, 0);
    g_sharedDib.Free();  // nothing left to release
    EXPECT_EQ(g_sharedDib.m_hDib, nullptr);
}

// Follows the ownership of the DIB in three states: nothing to copy, clipboard held by another
// window, and copy accepted. The object ends up empty in the last two.
TEST_F(SharedDib, ClipboardTakesTheDibOrTheObjectFreesIt) {
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND mine = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(other));
    EmptyClipboard();
    // The text is a marker: as long as it is there, nobody has emptied the clipboard since.
    SetClipboardData(CF_TEXT, GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4));
    CloseClipboard();

    // Empty: the clipboard stays as it was.
    CopySharedDibToClipboard(mine);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));

    // Held by another window: nothing is handed over, the object lets go of all.
    g_sharedDib.m_hDib = makeDib(2, 2, 24, 0);
    // One window at a time can have the clipboard open, so the copy for the other window cannot
    // open it.
    ASSERT_TRUE(OpenClipboard(other));
    CopySharedDibToClipboard(mine);
    CloseClipboard();
    EXPECT_EQ(g_sharedDib.m_hDib, nullptr);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));

    g_sharedDib.m_hDib = makeDib(2, 2, 24, 0);
    CopySharedDibToClipboard(mine);
    // Once the clipboard has accepted the block the system owns it, so the object must forget the
    // handle without freeing it.
    EXPECT_EQ(g_sharedDib.m_hDib, nullptr);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    DestroyWindow(mine);
    DestroyWindow(other);
}

namespace {
// Writes each menu item as text=id, with ">" added for a submenu and "-" for a separator, so that
// a whole menu can be compared with a list.
std::vector<std::string> items(HMENU m) {
    std::vector<std::string> v;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
        char text[300] = {};
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = sizeof text;
        GetMenuItemInfoA(m, UINT(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) v.push_back("-");
        else v.push_back(std::string(text) + "=" + std::to_string(info.wID) + (info.hSubMenu ? ">" : ""));
    }
    return v;
}
using Items = std::vector<std::string>;
}  // namespace

// An empty piece between bars becomes a separator, but a bar at the very end adds nothing.
// Separators use up no id: in "Cut|Copy||Paste" Paste is 3, not 4.
TEST(PopupMenu, MenusFromTextAndTheirTidying) {
    struct Case {
        const char* text;
        Items items;
    } cases[] = {
        {"Cut|Copy||Paste", {"Cut=1", "Copy=2", "-", "Paste=3"}},
        {"|A", {"-", "A=1"}},
        {"A|", {"A=1"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        HMENU m = MenuFromString(c.text, '|');
        ASSERT_NE(m, nullptr) << c.text;
        EXPECT_EQ(items(m), c.items) << c.text;
        DestroyMenu(m);
    }
    EXPECT_EQ(MenuFromString(nullptr, '|'), nullptr);
    EXPECT_EQ(MenuFromString(MAKEINTRESOURCEA(31999), '|'), nullptr);  // no such string
    HMENU m = MenuFromString(std::string(300, 'w').c_str(), '|');
    ASSERT_EQ(GetMenuItemCount(m), 2);
    // An item's text stops at 255 characters and the rest becomes the next item: 300 - 255 = 45.
    EXPECT_EQ(items(m)[1], std::string(45, 'w') + "=2");
    DestroyMenu(m);

    m = MenuFromString("|A|||B||", '|');  // (sep, A, sep, sep, B, sep)
    ASSERT_EQ(GetMenuItemCount(m), 6);
    // Separators at either end go and the pair in the middle becomes one. The answer is the number
    // of items left.
    EXPECT_EQ(TidyPopupMenu(m), 3);
    EXPECT_EQ(items(m), (Items{"A=1", "-", "B=2"}));
    EXPECT_EQ(TidyPopupMenu(nullptr), 0);
    HMENU seps = CreatePopupMenu();
    AppendMenuA(seps, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(seps, MF_SEPARATOR, 0, nullptr);
    // An attached submenu belongs to its parent and is destroyed with it, so the test does not
    // destroy attached submenus itself.
    AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(seps), "Empty");
    EXPECT_EQ(TidyPopupMenu(m), 3);  // the submenu of separators disappears
    EXPECT_EQ(items(m), (Items{"A=1", "-", "B=2"}));

    // The copy keeps ids, texts, separators and submenus (copied, not shared).
    HMENU sub = MenuFromString("X|Y", '|');
    AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    HMENU copy = CopyPopupMenu(m);
    ASSERT_NE(copy, nullptr);
    Items copied = items(copy);
    ASSERT_EQ(copied.size(), 4u);
    EXPECT_EQ(Items(copied.begin(), copied.begin() + 3), (Items{"A=1", "-", "B=2"}));
    // Just the text is compared, as the test gives the submenu item no small id of its own to
    // expect.
    EXPECT_EQ(copied[3].substr(0, 5), "More=");
    ASSERT_NE(GetSubMenu(copy, 3), nullptr);
    EXPECT_NE(GetSubMenu(copy, 3), sub);
    EXPECT_EQ(items(GetSubMenu(copy, 3)), (Items{"X=1", "Y=2"}));
    DestroyMenu(copy);
    DestroyMenu(m);
}

// Kind 1 builds a menu from text, kind 2 adopts a handle, kind 0 looks for a named resource and
// kind 3 is refused. The old menu is destroyed when a load succeeds and kept when it fails.
TEST(PopupMenu, LoadKinds) {
    CPopupMenu* object = CreatePopupMenuObject(1, "One|Two", '|', nullptr);
    ASSERT_NE(object, nullptr);
    HMENU first = object->m_hMenu;
    EXPECT_EQ(items(first), (Items{"One=1", "Two=2"}));
    EXPECT_FALSE(PopupMenuLoad(object, 3, "X", 0));
    EXPECT_EQ(object->m_hMenu, first);  // kind 3 keeps the old menu
    EXPECT_FALSE(PopupMenuLoad(object, 0, "NO_SUCH_MENU", 0));
    EXPECT_EQ(object->m_hMenu, first);
    HMENU adopted = CreatePopupMenu();
    EXPECT_TRUE(PopupMenuLoad(object, 2, nullptr, reinterpret_cast<UINT_PTR>(adopted)));
    EXPECT_EQ(object->m_hMenu, adopted);
    EXPECT_FALSE(IsMenu(first));  // the earlier menu is destroyed
    delete object;
    // Adopting passes ownership: deleting the object destroys a menu that the test itself created.
    EXPECT_FALSE(IsMenu(adopted));

    CPopupMenu* empty = CreatePopupMenuObject(0, "NO_SUCH_MENU", 0, nullptr);
    ASSERT_NE(empty, nullptr);  // a failed load still gives the object
    EXPECT_EQ(empty->m_hMenu, nullptr);
    EXPECT_EQ(TrackPopupMenuObject(empty, 0, nullptr), 0u);
    delete empty;
}

namespace {
// What the timer does while a menu is tracked: post a command to the temporary owner
// (found by its property) and close the menu.
WPARAM g_postCommand = 0;
// Set by findOwner during tracking and read after it, to show that the window existed and has
// since been destroyed.
HWND g_sawOwner = nullptr;
BOOL CALLBACK findOwner(HWND w, LPARAM) {
    if (GetPropA(w, "TMENU_WNDPROP - Quillmarsh")) g_sawOwner = w;
    // TRUE continues the enumeration, which ends by itself after the last window of the thread.
    return TRUE;
}
void CALLBACK closeMenu(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer repeats until it is killed, so this makes it fire once. It has no window, so the id
    // passed in is the one that SetTimer made up.
    KillTimer(nullptr, id);
    EnumThreadWindows(GetCurrentThreadId(), findOwner, 0);
    if (g_postCommand && g_sawOwner) {
        // Posts two commands, 103 and then 104 in the second case; the expected answer is 104, so
        // the later one counts.
        PostMessageA(g_sawOwner, WM_COMMAND, g_postCommand - 1, 0);
        PostMessageA(g_sawOwner, WM_COMMAND, g_postCommand, 0);
    }
    // Ends the menu's own message loop; without it TrackPopupMenuObject would wait for a user.
    EndMenu();
}
}  // namespace

TEST(PopupMenu, TrackingAnswersTheChosenId) {
    // Without an object the low word, where the id goes, is 0, while the high word of the flags
    // comes back: 0x00020002 gives 0x00020000.
    EXPECT_EQ(TrackPopupMenuObject(nullptr, 0x00020002, nullptr), 0x00020000u);
    EXPECT_EQ(TrackPopupMenuObject(nullptr, 0, nullptr), 0u);

    struct Case {
        WPARAM posted;
        DWORD answer;
    } cases[] = {{0, 0}, {104, 104}};
    for (const Case& c : cases) {
        HMENU m = CreatePopupMenu();
        AppendMenuA(m, MF_STRING, 103, "Before");
        AppendMenuA(m, MF_STRING, 104, "Chosen");
        CPopupMenu* object = CreatePopupMenuObject(2, nullptr, reinterpret_cast<UINT_PTR>(m), nullptr);
        g_postCommand = c.posted;
        g_sawOwner = nullptr;
        // Set before tracking, because the call below does not return until the menu closes; the
        // menu's message loop delivers the timer.
        SetTimer(nullptr, 0, 50, closeMenu);
        DWORD r = TrackPopupMenuObject(object, 0, nullptr);
        EXPECT_EQ(LOWORD(r), c.answer) << c.posted;
        ASSERT_NE(g_sawOwner, nullptr);  // the temporary owner existed while tracking
        EXPECT_FALSE(IsWindow(g_sawOwner));  // and is gone
        EXPECT_EQ(object->m_hOwner, nullptr);
        delete object;
    }
}

namespace {
struct ScriptedProbe : VideoProbeDevice {
    bool Open() override { return true; }
    bool Query(uint16_t slot, uint16_t index, uint16_t* v, uint16_t* d) override {
        // Slot 4 alone answers, so the probe has to get past slots that fail. There, indexes 1 and
        // 2 carry ids and 0 and 3 hold zeros.
        if (slot != 4) return false;
        static const uint16_t ids[4][2] = {{0, 0}, {0x102B, 0x8000}, {0x9004, 0x8078}, {0, 0}};
        *v = ids[index][0];
        *d = ids[index][1];
        return true;
    }
    void Close() override {}
};
}  // namespace

TEST(VideoProbe, NoDriverHereAndTheSeamAnswers) {
    EXPECT_EQ(DetectVideoBoard(), -1);  // no slot query driver on this machine
    ScriptedProbe probe;
    VideoProbeDevice* before = SetVideoProbeDevice(&probe);
    EXPECT_EQ(DetectVideoBoard(), 2);
    // The probe is a local, so the earlier device must be back in place before it goes out of
    // scope. The last check shows that it answers again.
    SetVideoProbeDevice(before);
    EXPECT_EQ(DetectVideoBoard(), -1);
}

TEST(JobDatabase, ClosingRemovesAnEmptyOnlineFolder) {
    td_test::TempDir dir;
    std::string path = dir.file("closing.vlm");
    JobFilePaths& paths = JobPaths();
    // JobPaths gives a reference to shared state, so a full copy is kept and written back at the
    // end.
    JobFilePaths saved = paths;
    snprintf(paths.jobPath, sizeof paths.jobPath, "%s", path.c_str());
    snprintf(paths.jobBase, sizeof paths.jobBase, "%s", dir.file("closing").c_str());
    char online[MAX_PATH] = {};
    // Asked for after the paths are set, so that the folder belongs to this test's job.
    JobGetOnlineFilesDir(online, sizeof online);
    ASSERT_NE(online[0], 0);
    ASSERT_TRUE(CreateDirectoryA(online, nullptr));
    ASSERT_TRUE(JobDatabaseOpen(nullptr, path.c_str()));
    CloseJobDatabase();
    // A handle of -1 stands for no open database; the second close must leave it so.
    EXPECT_EQ(JobDb().handle, -1);
    // The folder was created empty and nothing was put in it, so closing the job removes it.
    EXPECT_EQ(GetFileAttributesA(online), INVALID_FILE_ATTRIBUTES);
    CloseJobDatabase();  // closed already: nothing to do
    EXPECT_EQ(JobDb().handle, -1);
    paths = saved;
}
