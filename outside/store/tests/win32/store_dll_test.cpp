// The store through its entries: adds from blocks and the clipboard, the stamp
// worker, reads at any size and depth, disc names and damaged stores.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "datakeep.h"
#include "hostkit.h"
#include "koval32.h"
#include "store.h"
#include "store_win_util.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace fs = std::filesystem;
using store_test::Bmp;
using store_test::Request;

namespace {

// Collects the 32-bit numbers that kvPinPointer gives for pointers and unpins them in its
// destructor. The image records carry pointers as such numbers, so a Pins object has to live until
// the StoreReadImage call that uses them has returned.
struct Pins {
    std::vector<uint32_t> h;
    uint32_t pin(void* p) { h.push_back(kvPinPointer(p)); return h.back(); }
    ~Pins() { for (auto x : h) kvUnpinPointer(x); }
};

// Gives each test a store in its own temporary folder. dir stands before folder because folder is
// built from it, and members are initialised in the order they are declared. TearDown closes the
// store before dir is destroyed.
struct StoreDll : ::testing::Test {
    td_test::TempDir dir;
    std::string folder = dir.path().string();
    void SetUp() override {
        // Puts the scripted answer back to 0, so one set by an earlier test does not carry over.
        TundraScriptMessageBox(0);
        ASSERT_EQ(OpenStore(folder.c_str(), nullptr, 1, 0), 0);
    }
    void TearDown() override { CloseStore(); }
    // StoreAppReady is not called here, so stamps stay pending after a reopen until a test calls
    // it.
    void Reopen(int recovery = 0) {
        CloseStore();
        ASSERT_EQ(OpenStore(folder.c_str(), nullptr, 1, recovery), 0);
    }
    bool AddBlock(const char* name, int w, int h, uint32_t colour = 0xFF0000) {
        return store_test::AddBlock(name, w, h, colour);
    }
    // A failed lookup is recorded but does not stop the test. An ASSERT would not compile here,
    // because it returns without a value.
    StoreRecord Get(int32_t n) {
        StoreRecord r{};
        EXPECT_TRUE(StoreGetRecord(nullptr, &n, &r)) << n;
        return r;
    }
    // Polls every 20 ms and adds up the sleeps, not the real time, so 10000 means up to 500
    // checks. A false answer means the count was not seen at the wanted value.
    bool WaitStamps(int pending, int ms = 10000) {
        for (int t = 0; t < ms; t += 20) {
            if (StoreTestPendingStamps() == pending) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Changes a record behind the store's back, in its database. The store has to be closed first,
    // since the two cannot hold STORE.DAT together. An ASSERT that fails here leaves this helper
    // and not the calling test, and the store then stays closed. change is a plain function
    // pointer, so a lambda passed to it cannot capture.
    void EditRecord(int32_t n, void (*change)(StoreRecord&)) {
        CloseStore();
        int h = DkOpen(nullptr, (dir.path() / "PERSONAL" / "STORE.DAT").string().c_str(), DK_KEY_NUMBER);
        ASSERT_GE(h, 0);
        StoreRecord r;
        ASSERT_EQ(DkReadInto(h, &n, nullptr, &r, sizeof r), int32_t(sizeof r));
        change(r);
        ASSERT_EQ(DkWrite(h, &n, nullptr, &r, sizeof r), 1);
        // The handle has to go before the store opens again: OpenStore answers -2 while another
        // holder has the database.
        DkClose(h);
        ASSERT_EQ(OpenStore(folder.c_str(), nullptr, 1, 0), 0);
    }
};

// Reads record n (or the name) into a global block of a packed DIB: null on failure.
HGLOBAL ReadDib(const StoreRecord* rec, const char* name, int w, int h, int bits, uint32_t flags = STORE_READ_DIB) {
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    Pins pins;
    s.options = flags;
    // Copying at most one byte less than the field keeps the zero that the initialiser put at its
    // end, so a long name is cut but still terminated.
    if (name) std::strncpy(s.path, name, sizeof s.path - 1);
    HGLOBAL out = nullptr;
    t.width = uint16_t(w);
    t.rows = uint16_t(h);
    t.bitsPerPixel = uint16_t(bits);
    t.background = 0xFFFFFF;
    // The address of the local variable is pinned, and the store writes the new block's handle
    // through it. pins is destroyed when this function returns, after the read. The caller frees
    // the block.
    t.globalOut = pins.pin(&out);
    int ok = StoreReadImage(nullptr, &s, &t, rec);
    // Result and output have to agree: a failed read leaves out null, so callers can test the
    // block alone.
    EXPECT_EQ(ok != 0, out != nullptr);
    return out;
}

// Copies the header while the block is locked, so the result stays valid after the unlock and
// after the block is freed.
BITMAPINFOHEADER HeaderOf(HGLOBAL g) {
    BITMAPINFOHEADER h{};
    std::memcpy(&h, GlobalLock(g), sizeof h);
    GlobalUnlock(g);
    return h;
}

}  // namespace

TEST_F(StoreDll, AddsPersistAndStampsWaitForReadinessAndResume) {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(AddBlock("pic", 60, 40));
    Reopen();
    EXPECT_EQ(StoreGetFolioSize(-1, -1), 5);
    for (int32_t n = 1; n <= 5; ++n) {
        StoreRecord r = Get(n);
        EXPECT_EQ(r.width, 60);
        EXPECT_EQ(r.height, 40);
        // AddBlock asks with 0xF00F; the low F is dropped and 0xF000 is stored.
        EXPECT_EQ(r.flags, 0xF000);  // the adder's top bits only
        // The block number belongs to the adder, who releases it right after the add, so the
        // stored record must not keep it.
        EXPECT_EQ(r.addBlock, 0u);
        EXPECT_TRUE(fs::exists(r.fileName)) << r.fileName;
        EXPECT_EQ(int64_t(fs::file_size(r.fileName)), r.fileSize);
    }
    // No stamps before the program is ready, none while suspended.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(StoreTestPendingStamps(), 5);
    StoreSuspendThreads();
    StoreOnCommand(STORE_CMD_SUSPEND, 0);  // counted: two holds
    StoreAppReady();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(StoreTestPendingStamps(), 5);
    // One of the two holds goes, and the count must still be 5. The second resume below takes the
    // last hold and lets the worker run.
    StoreResumeThreads();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(StoreTestPendingStamps(), 5);
    StoreOnCommand(STORE_CMD_RESUME, 0);
    EXPECT_TRUE(WaitStamps(0));
    // A later add is stamped by the running worker.
    ASSERT_TRUE(AddBlock("pic", 60, 40));
    EXPECT_TRUE(WaitStamps(0));

    // Find selects one; delete takes its record and file.
    ASSERT_TRUE(StoreOnCommand(STORE_CMD_FIND, 3));
    // The third argument works both ways: it brings in the index to start from and takes back the
    // number of records in the returned block.
    int total = 0, count = 0;
    StoreRecord* sel = StoreGetSelected(&total, StoreGetFolioNum(0), &count);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(sel[0].number, 3);
    // Copied out first, because the name lies in the block that StoreFree releases on the next
    // line.
    std::string file3 = sel[0].fileName;
    StoreFree(sel);
    EXPECT_TRUE(StoreOnCommand(STORE_CMD_DELETE, 0));
    EXPECT_FALSE(fs::exists(file3));
    int32_t three = 3;
    StoreRecord r{};
    EXPECT_FALSE(StoreGetRecord(nullptr, &three, &r));
    // Six were added and one deleted. The numbers are not closed up: 3 stays unknown.
    EXPECT_EQ(StoreGetFolioSize(-1, -1), 5);
    EXPECT_FALSE(StoreOnCommand(STORE_CMD_FIND, 3));
}

TEST_F(StoreDll, SelectionBlocksAndTheShownPage) {
    for (int i = 0; i < 70; ++i) ASSERT_TRUE(AddBlock("p", 2, 2));
    StoreOnCommand(STORE_CMD_SELECT_ALL, 0);
    // Starting at 70, just past the last of 70 selected records, gives no block and a count of 0,
    // while the total is still filled in.
    int total = 0, start = 70;
    EXPECT_EQ(StoreGetSelected(&total, 1, &start), nullptr);
    EXPECT_EQ(total, 70);
    EXPECT_EQ(start, 0);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(AddBlock("p", 2, 2));
    StoreOnCommand(STORE_CMD_SELECT_ALL, 0);
    std::vector<int> counts;
    // Walks the selection block by block. The starts are 0, 64 and 128, giving 64, 64 and 2
    // records; the call at 130 answers null and ends the loop. Nothing was deleted, so the record
    // at index 64 has number 65.
    for (int at = 0;;) {
        int n = at;
        StoreRecord* block = StoreGetSelected(&total, 1, &n);
        if (!block) break;
        EXPECT_EQ(block[0].number, at + 1);
        counts.push_back(n);
        at += n;
        StoreFree(block);
    }
    EXPECT_EQ(total, 130);
    EXPECT_EQ(counts, (std::vector<int>{64, 64, 2}));

    int columns = 0, rows = 0;
    StoreGetParams(&columns, &rows, 0, 0);
    ASSERT_GT(columns * rows, 0);
    // An offset far before the beginning is held at the first record, so the page is 1 to 12.
    StoreRecord* page = StoreGetNFromOffset(-1000, 12);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page[0].number, 1);
    EXPECT_EQ(page[11].number, 12);
    StoreFree(page);  // the store's own: still there
    StoreRecord* again = StoreGetArray();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0].number, 1);
    // Moving on by 12 from the page that starts at 1 makes 13 the first record.
    EXPECT_EQ(StoreGetNFromOffset(12, 12)[0].number, 13);
    // The other store is empty; switching back finds the images again.
    StoreOnCommand(STORE_CMD_SYSTEM, 0);
    EXPECT_EQ(StoreGetFolioSize(-1, -1), 0);
    EXPECT_EQ(StoreGetArray(), nullptr);
    StoreOnCommand(STORE_CMD_PERSONAL, 0);
    EXPECT_EQ(StoreGetFolioSize(-1, -1), 130);
}

TEST_F(StoreDll, ReadsAtAnySizeAndDepth) {
    ASSERT_TRUE(AddBlock("\\wide.bmp", 400, 100));
    StoreRecord rec = Get(1);
    // By record and by name (case ignored), 32 and 8 bits, the size given.
    struct Case {
        // Each case sets either rec or name, so both ways of finding an image are tried; the last
        // one gives the path of the stored file itself.
        const StoreRecord* rec;
        const char* name;
        int bits;
        uint32_t flags;
    } cases[] = {{&rec, nullptr, 32, STORE_READ_DIB}, {nullptr, "\\WIDE.BMP", 8, STORE_READ_DIB},
                 {&rec, nullptr, 8, STORE_READ_STAMP}, {nullptr, rec.fileName, 32, STORE_READ_DIB}};
    // The picture is 400 x 100, which would be 34 rows high at a width of 136. The block must
    // still have the 102 rows asked for.
    for (const Case& c : cases) {
        HGLOBAL g = ReadDib(c.rec, c.name, 136, 102, c.bits, c.flags);
        ASSERT_NE(g, nullptr) << c.bits;
        BITMAPINFOHEADER h = HeaderOf(g);
        EXPECT_EQ(h.biWidth, 136);
        EXPECT_EQ(h.biHeight, 102);
        EXPECT_EQ(h.biBitCount, c.bits);
        GlobalFree(g);
    }
    EXPECT_EQ(StoreGetLastError(), STORE_ERR_NONE);
    // Without a size the video size is read.
    StoreSetVideoParam(720, 576, 32);
    HGLOBAL g = ReadDib(&rec, nullptr, 0, 0, 32);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(HeaderOf(g).biWidth, 720);
    GlobalFree(g);

    // A bitmap out, then that bitmap converted by the store (272).
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    Pins pins;
    HBITMAP bitmap = nullptr;
    s.options = STORE_READ_STAMP;
    t.width = 136;
    t.rows = 102;
    t.bitsPerPixel = 8;
    // With bitmapOut set the store hands back a GDI bitmap instead of a global block. It belongs
    // to the caller and is deleted further down.
    t.bitmapOut = pins.pin(&bitmap);
    ASSERT_TRUE(StoreReadImage(nullptr, &s, &t, &rec));
    ASSERT_NE(bitmap, nullptr);
    ImageSourceRecord b{};
    ImageTargetRecord d{};
    HGLOBAL out = nullptr;
    b.options = STORE_READ_BITMAP;
    // Here the bitmap handle itself is pinned, as an input. The output fields take the address of
    // a variable instead.
    b.bitmap = pins.pin(bitmap);
    d.bitsPerPixel = 32;
    d.globalOut = pins.pin(&out);
    EXPECT_TRUE(StoreReadImage(nullptr, &b, &d, nullptr));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(HeaderOf(out).biBitCount, 32);
    GlobalFree(out);
    // The bitmap is the source of the second read, so it can go only after that call.
    DeleteObject(bitmap);

    // The raw bytes of the file (a stored title's kind).
    ImageSourceRecord raw{};
    ImageTargetRecord rd{};
    HGLOBAL bytes = nullptr;
    raw.formatCode = STORE_KIND_RAW;
    rd.globalOut = pins.pin(&bytes);
    ASSERT_TRUE(StoreReadImage(nullptr, &raw, &rd, &rec));
    ASSERT_NE(bytes, nullptr);
    // AddBlock handed over these bytes without their first 14. The stored file has to match the
    // whole BMP, so the store must have put the file header back.
    auto want = Bmp(400, 100, 0xFF0000);
    ASSERT_EQ(GlobalSize(bytes), want.size());
    EXPECT_EQ(std::memcmp(GlobalLock(bytes), want.data(), want.size()), 0);
    GlobalUnlock(bytes);
    GlobalFree(bytes);
    // A name the store does not know and no file has.
    EXPECT_EQ(ReadDib(nullptr, "\\nothing.bmp", 136, 102, 32), nullptr);
    EXPECT_EQ(StoreGetLastError(), STORE_ERR_NOT_FOUND);
}

TEST_F(StoreDll, DamagedRecordsFilesAndStampsFailWithoutACrash) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(AddBlock("pic", 400, 100));
    // The record now claims a width of 65535 while its file still holds 400. The read has to
    // notice this instead of trusting the record.
    EditRecord(1, [](StoreRecord& r) { r.width = 0xFFFF; });
    // Taken after the edit, so r1 carries the bad width into the reads. The copies stay usable
    // when the store is closed and opened again below.
    StoreRecord r1 = Get(1), r2 = Get(2), r3 = Get(3);
    EXPECT_EQ(ReadDib(&r1, nullptr, 136, 102, 32), nullptr);
    EXPECT_EQ(StoreGetLastError(), STORE_ERR_DAMAGED);
    EXPECT_EQ(ReadDib(&r1, nullptr, 136, 102, 8, STORE_READ_STAMP), nullptr);
    // A cut BMP.
    fs::resize_file(r2.fileName, 300);
    EXPECT_EQ(ReadDib(&r2, nullptr, 136, 102, 32), nullptr);
    // A stamp record of 10 bytes is made again when read.
    CloseStore();
    // Stamps are kept under the number of their record, so writing key 3 replaces the stamp of the
    // third picture.
    int h = DkOpen(nullptr, (dir.path() / "PERSONAL" / "STAMPS.DAT").string().c_str(), DK_KEY_NUMBER);
    int32_t n = 3;
    ASSERT_EQ(DkWrite(h, &n, nullptr, "0123456789", 10), 1);
    DkClose(h);
    // This open passes 1 for recovery, unlike the one in SetUp.
    ASSERT_EQ(OpenStore(folder.c_str(), nullptr, 1, 1), 0);
    HGLOBAL g = ReadDib(&r3, nullptr, 136, 102, 8, STORE_READ_STAMP);
    ASSERT_NE(g, nullptr);
    GlobalFree(g);
    // The store still works.
    ASSERT_TRUE(AddBlock("pic", 10, 10));
    EXPECT_EQ(StoreGetFolioSize(-1, -1), 4);
}

TEST_F(StoreDll, ClipboardAddsInOneSecondStayApart) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Once this succeeds the system owns the block, so the test must not free it.
    ASSERT_NE(SetClipboardData(CF_DIB, store_test::DibBlock(30, 20, 0x00FF00)), nullptr);
    CloseClipboard();
    // The name holds ":" and folders that do not exist: it stays a key only.
    StoreRecord req = Request("Clipboard", "\\17-12-2026\\05:02:03\\clip.bmp");
    // The same request is added twice under one name. The records must get different files, or the
    // second picture would overwrite the first.
    ASSERT_TRUE(StoreOnCommand(STORE_CMD_ADD, reinterpret_cast<intptr_t>(&req)));
    ASSERT_TRUE(StoreOnCommand(STORE_CMD_ADD, reinterpret_cast<intptr_t>(&req)));
    StoreRecord a = Get(1), b = Get(2);
    EXPECT_STRNE(a.fileName, b.fileName);
    EXPECT_TRUE(fs::exists(a.fileName));
    EXPECT_TRUE(fs::exists(b.fileName));
    EXPECT_EQ(a.width, 30);
    // The letter case differs from the stored key, and the lookup must still find it.
    EXPECT_TRUE(StoreIsInStore("\\17-12-2026\\05:02:03\\CLIP.BMP"));
    EXPECT_TRUE(StoreFileInStore(a.fileName));
    // The folder counts as well as the name: a numbered BMP elsewhere is not the store's.
    EXPECT_FALSE(StoreFileInStore("C:\\elsewhere\\00000001.BMP"));
    // An empty clipboard adds nothing.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    // The same request worked while the clipboard held a picture, so the failure comes from the
    // empty clipboard. The folio stays at 2.
    EXPECT_FALSE(StoreOnCommand(STORE_CMD_ADD, reinterpret_cast<intptr_t>(&req)));
    EXPECT_EQ(StoreGetFolioSize(-1, -1), 2);
}

TEST_F(StoreDll, DiscNamesAndTheInsertBox) {
    std::string root = folder + "\\cd1\\";
    fs::create_directories(root + "pics");
    { std::ofstream(root + "pics\\a.bmp", std::ios::binary) << "x"; }
    std::string ini = folder + "\\velmor.ini";
    // Folders in the list are parted by semicolons and have no closing backslash. cd1 stands
    // second, so a match needs the whole list to be searched.
    WritePrivateProfileStringA("Store", "CdRoots", (folder + "\\other;" + folder + "\\cd1").c_str(), ini.c_str());
    StoreReadIni(nullptr, ini.c_str());
    std::string onDisc = root + "pics\\a.bmp", missing = root + "pics\\b.bmp";
    EXPECT_TRUE(StoreIsOnCd(onDisc.c_str()));
    EXPECT_FALSE(StoreIsOnCd((folder + "\\cd2\\a.bmp").c_str()));
    // The store device's notice re-reads the disc folders.
    WritePrivateProfileStringA("Store", "CdRoots", (folder + "\\cd2").c_str(), ini.c_str());
    // No path is passed, so the store has to remember the settings file from StoreReadIni.
    EXPECT_EQ(StoreWindowCommand(nullptr, 0, 0, 0), 0);
    EXPECT_TRUE(StoreIsOnCd((folder + "\\cd2\\a.bmp").c_str()));
    EXPECT_FALSE(StoreIsOnCd(onDisc.c_str()));
    WritePrivateProfileStringA("Store", "CdRoots", (folder + "\\other;" + folder + "\\cd1").c_str(), ini.c_str());
    StoreWindowCommand(nullptr, 0, 0, 0);
    // The base name is what follows the disc folder, not just the last part, so "pics\\" stays. A
    // name under no disc folder comes back whole.
    EXPECT_STREQ(StoreBaseName(onDisc.c_str()), "pics\\a.bmp");
    EXPECT_STREQ(StoreBaseName("plain.bmp"), "plain.bmp");
    // The answer ends in a backslash although the settings entry has none.
    EXPECT_EQ(StoreCdBase(onDisc.c_str()), root);
    EXPECT_TRUE(StoreQuickCheckIfAvail(onDisc.c_str()));
    EXPECT_FALSE(StoreQuickCheckIfAvail(missing.c_str()));

    TundraClearMessageLog();
    EXPECT_TRUE(StoreCheckIfAvail("pics\\a.bmp", root.c_str()));
    // Index -1 asks for the number of logged boxes. The file is there, so no box was shown.
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);
    // The box is answered with Cancel, which ends the check with false after one box.
    TundraScriptMessageBox(IDCANCEL);
    EXPECT_FALSE(StoreCheckIfAvail("pics\\b.bmp", root.c_str()));
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char text[400] = "";
    TundraMessageLog(0, nullptr, 0, text, sizeof text);
    EXPECT_EQ(std::string(text), "Please insert the disc " + root + ".");
    TundraScriptMessageBox(0);

    // The current store is kept in the settings file.
    StoreOnCommand(STORE_CMD_SYSTEM, 0);
    char current[32] = "";
    GetPrivateProfileStringA("Store", "Current", "", current, sizeof current, ini.c_str());
    EXPECT_STREQ(current, "System");
    StoreOnCommand(STORE_CMD_PERSONAL, 0);
    EXPECT_EQ(StoreComplexKeyCompare("a*", "ABC"), 1);
    int w = 1000, hgt = 500;
    // Sizes are cut down to whole stamps at steps of 140 and 106. The width stays 1000, as 4 + 980
    // + 16. The height 500 holds four rows and becomes 428, since five would need 534.
    StoreCalcSize(&w, &hgt);  // without a window: stamps of 136 x 102
    EXPECT_EQ(w, 4 + 7 * 140 + 16);
    EXPECT_EQ(hgt, 4 + 4 * 106);
}

TEST_F(StoreDll, KeywordListImportAndTheFilesItRefuses) {
    ASSERT_TRUE(AddBlock("\\news.bmp", 40, 30));
    const fs::path list = dir.path() / "keywords.txt";
    { std::ofstream(list, std::ios::binary) << "; comment\r\n\\news.bmp\tanchor, studio\r\nunknown.bmp\tx\r\n"; }
    // One line is a comment and one names an unknown picture, so one of the three counts. An
    // unknown name is no error.
    EXPECT_EQ(ImportKeywordList(list.string().c_str()), 1);
    EXPECT_EQ(StoreGetLastError(), STORE_ERR_NONE);
    // Opening again shows that the keywords reached the database and not just memory.
    Reopen();
    EXPECT_STREQ(Get(1).keywords, "anchor, studio");

    // Files refused change nothing.
    const fs::path big = dir.path() / "big.txt";
    { std::ofstream(big, std::ios::binary) << std::string(STORE_KEYWORD_FILE_MAX + 1, '\n'); }
    struct Case {
        std::string path;
        int error;
    } cases[] = {{(dir.path() / "missing.txt").string(), STORE_ERR_FILE}, {big.string(), STORE_ERR_FILE},
                 {dir.path().string(), STORE_ERR_FILE}};
    for (const Case& c : cases) {
        EXPECT_EQ(ImportKeywordList(c.path.c_str()), -1) << c.path;
        EXPECT_EQ(StoreGetLastError(), c.error) << c.path;
    }
    EXPECT_EQ(ImportKeywordList(nullptr), -1);
    EXPECT_STREQ(Get(1).keywords, "anchor, studio");
    CloseStore();
    EXPECT_EQ(ImportKeywordList(list.string().c_str()), -1);
    EXPECT_EQ(StoreGetLastError(), STORE_ERR_NOT_OPEN);
    // Leaves the store open, as TearDown expects to find it.
    ASSERT_EQ(OpenStore(folder.c_str(), nullptr, 1, 0), 0);
}

// Uses no fixture, because StoreDll opens a store in SetUp and these opens have to fail.
TEST(StoreDllLife, FailedOpensAnswerNothing) {
    td_test::TempDir dir;
    std::string folder = dir.path().string();
    // Another holder of the store's database: -2.
    fs::create_directories(dir.path() / "PERSONAL");
    int h = DkOpen(nullptr, (dir.path() / "PERSONAL" / "STORE.DAT").string().c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    EXPECT_EQ(OpenStore(folder.c_str(), nullptr, 1, 0), -2);
    DkClose(h);
    // A folder that cannot be made: -1, then every entry answers 0 or null.
    std::ofstream(folder + "\\file") << "x";
    EXPECT_EQ(OpenStore((folder + "\\file\\store").c_str(), nullptr, 1, 0), -1);
    StoreRecord req = Request("x", "y");
    // columns and rows start at 7, so the product of 0 below proves that StoreGetParams wrote to
    // them.
    int total = 5, start = 0, columns = 7, rows = 7;
    EXPECT_EQ(StoreOnCommand(STORE_CMD_ADD, reinterpret_cast<intptr_t>(&req)), 0);
    EXPECT_EQ(StoreGetSelected(&total, 1, &start), nullptr);
    EXPECT_EQ(StoreGetArray(), nullptr);
    EXPECT_EQ(StoreGetFolioNum(0), 0);
    StoreGetParams(&columns, &rows, 0, 0);
    EXPECT_EQ(columns * rows, 0);
    EXPECT_EQ(StoreIsInStore("y"), 0);
    EXPECT_NE(StoreGetLastError(), STORE_ERR_NONE);
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    EXPECT_EQ(StoreReadImage(nullptr, &s, &t, &req), 0);
    StoreAppReady();
    CloseStore();
    CloseStore();  // a second close does nothing
}

TEST(StoreModule, ResourceModuleIsTheStoreLibrary) {
    // GetModuleHandleA finds a module that is already loaded and adds no reference, so there is
    // nothing to release.
    EXPECT_EQ(StoreResourceModule(0, 0, 0), static_cast<void*>(GetModuleHandleA("store.dll")));
}
