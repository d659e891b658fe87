// The kinds' data blocks and images under their keys, and the named images.
#include <gtest/gtest.h>
#include "fake_job_host.h"

namespace {
// Images and name lists live in the host's blocks, which are written only between lock and unlock
// and measured with BlockSize. A block that no line takes over has to be freed by the test itself.
JobBlock Block(FakeJobHost& h, const std::vector<uint8_t>& bytes)
{
    JobBlock b = h.BlockAlloc(bytes.size());
    memcpy(h.BlockLock(b), bytes.data(), bytes.size());
    h.BlockUnlock(b);
    return b;
}

// Data blocks come from the job heap instead, and JobHeapSize measures them. The two kinds of
// memory must not be mixed when a line's members are filled.
void* Heap(size_t n, uint8_t fill)
{
    void* p = JobHeapAlloc(n);
    memset(p, fill, n);
    return p;
}

// The leading "BM" makes the saving code store the image as it is instead of converting it. The
// size must be at least 2, because both letters are written unconditionally.
std::vector<uint8_t> Bmp(size_t n)
{
    std::vector<uint8_t> b(n, 7);
    b[0] = 'B';
    b[1] = 'M';
    return b;
}

// Searches by line number, not by position, and returns nullptr when no line has that number.
CJobAction* Line(CJobEvent* e, int n)
{
    for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
        if (a->m_lineNumber == n)
            return a;
    return nullptr;
}
}  // namespace

// Each block gets a size of its own, so a block stored under a wrong key shows up as a wrong size.
TEST(JobImages, KeysOfTheKinds)
{
    FakeJobHost h;
    CJobEvent e(12, 0);
    CJobAction* layout2 = e.m_firstLine->m_next;
    CJobAction* layout = new CLayoutAction(&e, 3, 12, 14);
    layout2->m_next = layout;
    layout->m_mainBlock = Heap(30, 1);
    layout->m_secondBlock = Heap(31, 2);
    layout->m_thirdBlock = Heap(32, 3);
    layout->m_image = Block(h, Bmp(40));
    layout->m_nameList = Block(h, {'a', 0, 0});
    CJobAction* dve = new CDveAction(&e, 4, 12, 12);
    layout->m_next = dve;
    dve->m_mainBlock = Heap(33, 4);
    dve->m_image = Block(h, std::vector<uint8_t>(50, 9));  // a packed DIB
    // The header's blocks are set only after the layout line exists. A CLayoutAction takes over
    // the header's m_mainBlock when it is built, which would leave nothing to store under
    // 12000010.
    e.m_firstLine->m_mainBlock = Heap(20, 5);
    e.m_firstLine->m_secondBlock = Heap(21, 6);
    e.m_firstLine->m_thirdBlock = Heap(22, 7);
    layout2->m_image = Block(h, Bmp(60));  // the event's first layout line's image

    h.BeginSave(true);
    ASSERT_TRUE(e.Save());
    h.EndSave();
    struct Case { int32_t key; size_t size; };
    const Case cases[] = {
        {12003110, 30}, {12003111, 31}, {12003112, 32}, {12003100, 40}, {12003130, 3},
        {12004120, 33}, {12004100, 53}, {12000010, 20}, {12000011, 21}, {12000012, 22},
        {12000000, 60},
    };
    for (const Case& c : cases) {
        // Checked before the record is read, since operator[] would create an empty record for a
        // key that is not there.
        ASSERT_EQ(h.records.count(c.key), 1u) << c.key;
        EXPECT_EQ(h.records[c.key].size(), c.size) << c.key;
    }
    EXPECT_EQ(h.records[12003100], Bmp(40));                    // "BM": unchanged
    EXPECT_EQ(h.conversions, std::vector<int32_t>{12004100});   // any other: converted
    EXPECT_EQ(h.records.count(12004100 - 100 + 200), 0u);

    // Read back: a new job reads every block and image on construction.
    h.BeginLoad();
    // The constructor does the reading, so it has to stand between BeginLoad and EndLoad.
    CJobEvent back(12, 0);
    h.EndLoad();
    CJobAction* l3 = Line(&back, 3);
    CJobAction* d4 = Line(&back, 4);
    ASSERT_NE(l3, nullptr);
    ASSERT_NE(d4, nullptr);
    EXPECT_EQ(JobHeapSize(l3->m_mainBlock), 30u);
    EXPECT_EQ(JobHeapSize(l3->m_thirdBlock), 32u);
    EXPECT_EQ(h.BlockSize(l3->m_image), 40u);
    EXPECT_EQ(h.BlockSize(l3->m_nameList), 3u);
    EXPECT_EQ(JobHeapSize(d4->m_mainBlock), 33u);
    EXPECT_EQ(JobHeapSize(back.m_firstLine->m_secondBlock), 21u);
    EXPECT_EQ(back.m_firstLine->GetEventImage(), Line(&back, 2)->m_image);
}

TEST(JobImages, SwitcherKeepsItsDataAndItsImage)
{
    FakeJobHost h;
    CJobEvent e(3, 10);
    // An event made with kind 10 gets a switcher line behind its header.
    CJobAction* sw = e.m_firstLine->m_next;
    ASSERT_NE(dynamic_cast<CSwitcherAction*>(sw), nullptr);
    std::vector<uint8_t> data(64);
    // The 64 values all differ, so bytes that were shifted or swapped on the way would be noticed.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 3);
    sw->m_mainBlock = JobHeapAlloc(data.size());
    memcpy(sw->m_mainBlock, data.data(), data.size());
    sw->m_image = Block(h, std::vector<uint8_t>(48, 0xAB));
    h.BeginSave(true);
    ASSERT_TRUE(e.Save());
    h.EndSave();
    // The switcher's data takes number 100, which is the image's number on layout and DVE lines;
    // its own image moves to 101.
    EXPECT_EQ(h.records[3002100], data);
    EXPECT_EQ(h.conversions, std::vector<int32_t>{3002101});

    h.BeginLoad();
    CJobEvent back(3, 10);
    h.EndLoad();
    CJobAction* b = back.m_firstLine->m_next;
    ASSERT_NE(b->m_mainBlock, nullptr);
    ASSERT_EQ(JobHeapSize(b->m_mainBlock), data.size());
    EXPECT_EQ(memcmp(b->m_mainBlock, data.data(), data.size()), 0);
    ASSERT_NE(b->m_image, nullptr);
    EXPECT_EQ(h.BlockSize(b->m_image), 51u);  // the stored bitmap file
}

TEST(JobImages, ImageShorterThanAFileHeaderIsNoImage)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobAction* line = e.m_firstLine->m_next;
    // The block starts with "BM" but ends after 4 bytes, while a bitmap file header has 14. The
    // letters alone must not get it stored.
    line->m_image = Block(h, {'B', 'M', 1, 2});
    h.BeginSave(true);
    EXPECT_EQ(line->SaveImage(), 0);
    h.EndSave();
    EXPECT_EQ(h.records.count(1002100), 0u);
    EXPECT_TRUE(h.conversions.empty());
}

// The constructor moves the pointers and empties the header's members, so each block keeps exactly
// one owner.
TEST(JobImages, LayoutTakesOverTheHeadersPageAndImage)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobAction* header = e.m_firstLine;
    void* page = Heap(16, 1);
    JobBlock image = Block(h, Bmp(20));
    header->m_mainBlock = page;
    header->m_image = image;
    CLayoutAction layout(&e, 3, 1, 14);
    EXPECT_EQ(layout.m_mainBlock, page);
    EXPECT_EQ(layout.m_image, image);
    EXPECT_EQ(header->m_mainBlock, nullptr);
    EXPECT_EQ(header->m_image, nullptr);
}

TEST(JobNames, DirectoryKeys)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobAction* a = e.m_firstLine->m_next;
    int32_t key = 0;
    ASSERT_TRUE(a->KeyForName("Paint<3,0>", &key));
    EXPECT_EQ(key, 100000);
    ASSERT_TRUE(a->KeyForName("Paint<3,1>", &key));
    EXPECT_EQ(key, 100001);
    // Record 99999 is the directory, with 256 bytes for each name; entry n belongs to key 100000 +
    // n. Asking again for a known name must leave it unchanged.
    std::vector<uint8_t> dir = h.records[99999];
    ASSERT_TRUE(a->KeyForName("Paint<3,0>", &key));
    EXPECT_EQ(key, 100000);
    EXPECT_EQ(h.records[99999], dir);

    JobBlock img = Block(h, Bmp(30));
    EXPECT_EQ(a->WriteNamedBlock("Paint<3,0>", img), 1);
    h.BlockFree(img);
    int32_t size = 0;
    // With a size pointer but no buffer only the size is reported, so nullptr is no failure here.
    // With neither, the call below returns a new block that the caller frees.
    EXPECT_EQ(ReadNamedImage("paint<3,0>", nullptr, &size), nullptr);
    EXPECT_EQ(size, 30);
    JobBlock found = ReadNamedImage("PAINT<3,0>", nullptr, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(h.BlockSize(found), 30u);
    h.BlockFree(found);
    ASSERT_TRUE(a->KeyForName("paint<3,0>", &key));  // exact: a second entry
    EXPECT_EQ(key, 100002);
    EXPECT_EQ(h.records[99999].size(), 3u * 256);
}

TEST(JobNames, NamesDifferingInCaseKeepTheirOwnBlobs)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobAction* a = e.m_firstLine->m_next;
    JobBlock upper = Block(h, Bmp(30));
    JobBlock lower = Block(h, Bmp(40));
    ASSERT_EQ(a->WriteNamedBlock("Logo", upper), 1);
    ASSERT_EQ(a->WriteNamedBlock("logo", lower), 1);
    h.BlockFree(upper);
    h.BlockFree(lower);
    int32_t size = 0;
    ReadNamedImage("Logo", nullptr, &size);
    EXPECT_EQ(size, 30);
    ReadNamedImage("logo", nullptr, &size);
    EXPECT_EQ(size, 40);
    ReadNamedImage("LOGO", nullptr, &size);   // no exact match: the first without case
    EXPECT_EQ(size, 30);

    // Names the table cannot hold are refused and write nothing.
    JobBlock img = Block(h, Bmp(10));
    // An entry of 256 bytes has to hold the closing NUL as well, so a name of 256 characters is
    // one too long. The count of writes would reveal a changed directory as well as a stored
    // image.
    const size_t writes = h.writes.size();
    EXPECT_EQ(a->WriteNamedBlock(std::string(256, 'n').c_str(), img), 0);
    EXPECT_EQ(a->WriteNamedBlock("", img), 0);
    EXPECT_EQ(h.writes.size(), writes);
    h.BlockFree(img);
}

TEST(JobNames, MalformedDirectoryAndListsStayInBounds)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobAction* a = e.m_firstLine->m_next;
    // 300 bytes: "one" and a second entry of 44 bytes without its NUL.
    std::vector<uint8_t> dir(300, 'x');
    memset(dir.data(), 0, 256);
    memcpy(dir.data(), "one", 3);
    h.records[99999] = dir;
    // This is the record the cut entry would lead to. Its 20,000 bytes would show in the size, or
    // overrun the 100-byte buffer below, if the tail were taken for a name.
    h.records[100001] = std::vector<uint8_t>(20000, 5);
    // The cut tail is no entry: its name is not found and nothing is read.
    int32_t size = 0;
    EXPECT_EQ(ReadNamedImage(std::string(44, 'x').c_str(), nullptr, &size), nullptr);
    EXPECT_EQ(size, 0);
    std::vector<uint8_t> buffer(100, 0);
    size = 100;
    // The capital letters try the search without case on the cut tail as well.
    ReadNamedImage(std::string(44, 'X').c_str(), buffer.data(), &size);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(buffer[99], 0);
    int32_t key = 0;
    ASSERT_TRUE(a->KeyForName("two", &key));
    EXPECT_EQ(key, 100001);  // behind the one whole entry
    // The new entry replaces the 44-byte tail: one whole entry plus the new one make 2 * 256 =
    // 512.
    EXPECT_EQ(h.records[99999].size(), 512u);

    // A name list without its closing empty name.
    h.backupOpen = true;
    h.backup[99999] = std::vector<uint8_t>(256, 0);
    memcpy(h.backup[99999].data(), "abc", 3);
    h.backup[100000] = {1, 2, 3};
    h.records.erase(99999);
    // The last "abc" runs to the end of the block without a NUL, so reading has to stop at the
    // block's size. Only one directory entry results: neither the name starting with 0x05 nor the
    // repeated "abc" adds another.
    a->m_nameList = Block(h, {'a', 'b', 'c', 0, 0x05, 'z', 0, 'a', 'b', 'c'});
    h.BeginSave(true);
    EXPECT_EQ(a->SaveNameList(), 1);
    h.EndSave();
    EXPECT_EQ(h.records[100000], (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(h.records[99999].size(), 256u);
}

TEST(JobNames, ScrapBookItemsGoIntoTheJobFile)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobAction* a = e.m_firstLine->m_next;
    // A name list of two names; the scrap book holds an item for the first.
    const char list[] = "Logo\0Old\0";
    // sizeof counts the literal's own NUL, which follows the one written after "Old" and so forms
    // the closing empty name.
    a->m_nameList = Block(h, std::vector<uint8_t>(list, list + sizeof list));
    h.scrap["Logo"] = {1, Bmp(24), Bmp(8)};
    h.backupOpen = true;
    h.BeginSave(true);
    ASSERT_EQ(a->SaveNameList(), 1);
    int32_t size = 0;
    ReadNamedImage("Logo", nullptr, &size);
    EXPECT_EQ(size, 24);                       // type 1: its first image block
    EXPECT_EQ(h.scrap.count("Logo"), 0u);      // the item is released

    // A failed write of the item's image leaves no record under its key.
    h.scrap["Logo"] = {2, Bmp(24), Bmp(16)};
    int32_t key = 0;
    ASSERT_TRUE(a->KeyForName("Logo", &key));
    h.failWritesAfter = 1;                     // the name list goes, the image does not
    a->SaveNameList();
    // The first save had stored 24 bytes under this key. They are gone too, so a failed write does
    // not leave the old image behind as if it were the new one.
    EXPECT_EQ(h.records.count(key), 0u);
    h.failWritesAfter = -1;
    h.EndSave();

    // A temporary item is read before the file's directory.
    h.scrap["Logo"] = {2, Bmp(24), Bmp(16)};
    size = 0;
    ReadNamedImage("Logo", nullptr, &size);
    // A type 2 item answers with its second image block, 16 bytes; the copy in the file has no say
    // while the item exists.
    EXPECT_EQ(size, 16);
    h.BlockFree(a->m_nameList);
    // Cleared so that the line does not go on holding a block that is already freed.
    a->m_nameList = nullptr;
}

TEST(JobNames, PaintImagesFromTheScrapBookAndTheBackup)
{
    int32_t size = 0;
    {
    // This host ends with the inner block, before the second half makes its own.
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobAction* a = e.m_firstLine->m_next;
    // The 12 is the number in the directory names, as in "Paint<12,0>" further down.
    static_cast<CLabelCell*>(a->FindCell(6))->m_word1 = 12;
    strcpy(a->m_paintReference, "~P");
    a->m_paintParams[1] = 7;
    // Image 0 is found under the paint reference itself, image 1 under a name ending in the 7 of
    // m_paintParams[1]. Both items give their second block, hence the sizes 30 and 40.
    h.scrap["~P"] = {9, Bmp(20), Bmp(30)};
    h.scrap["~T9-7"] = {9, Bmp(20), Bmp(40)};
    h.BeginSave(true);
    EXPECT_EQ(a->SavePaintImages(), 1);
    h.EndSave();
    a->GetPaintImage(0, nullptr, &size);
    EXPECT_EQ(size, 30);
    a->GetPaintImage(1, nullptr, &size);
    EXPECT_EQ(size, 40);
    // The -1 shows that a missing paint image leaves the caller's size untouched.
    size = -1;
    EXPECT_EQ(a->GetPaintImage(2, nullptr, &size), nullptr);
    EXPECT_EQ(size, -1);
    }

    // Without scrap-book items the backup's paint images come along.
    FakeJobHost fresh;
    CJobEvent e2(1, 0);
    CJobAction* b = e2.m_firstLine->m_next;
    static_cast<CLabelCell*>(b->FindCell(6))->m_word1 = 12;
    fresh.backupOpen = true;
    // Two entries of 256 bytes: "Paint<12,1>" is entry 1, so its image is the backup's record
    // 100001 with 13 bytes.
    std::vector<uint8_t> dir(512, 0);
    strcpy(reinterpret_cast<char*>(dir.data()), "Paint<12,0>");
    strcpy(reinterpret_cast<char*>(dir.data()) + 256, "Paint<12,1>");
    fresh.backup[99999] = dir;
    fresh.backup[100000] = Bmp(11);
    fresh.backup[100001] = Bmp(13);
    fresh.BeginSave(true);
    b->SavePaintImages();
    fresh.EndSave();
    b->GetPaintImage(1, nullptr, &size);
    EXPECT_EQ(size, 13);
}

TEST(JobImages, DveLineWithoutImageShowsTheErrorBitmap)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CDveAction dve(&e, 3, 1, 12);
    EXPECT_EQ(dve.GetEventImage(), nullptr);
    EXPECT_EQ(dve.m_bitmap, nullptr);   // no such resource: no bitmap
    // Only the address matters: it lets the test recognise the host's bitmap in m_bitmap.
    int marker = 0;
    h.errorDveBitmap = &marker;
    EXPECT_EQ(dve.GetEventImage(), nullptr);
    EXPECT_EQ(dve.m_bitmap, &marker);
    // Emptied by hand, so the last check proves that a line with an image does not fetch the error
    // bitmap again.
    dve.m_bitmap = nullptr;
    dve.m_image = Block(h, Bmp(20));
    EXPECT_EQ(dve.GetEventImage(), dve.m_image);
    EXPECT_EQ(dve.m_bitmap, nullptr);
}
