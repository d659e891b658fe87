// The store's model: records and files that persist, folios, selection and
// paging, and damaged records, files and stamps refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "datakeep.h"
#include "model.h"
#include "store_test_util.h"
#include "td_testsupport.h"

namespace fs = std::filesystem;
using store_test::Bmp;
using store_test::Request;

namespace {

// Gives a test its own store in a temporary folder. The model is driven directly with no stamp
// worker, so images stay queued for their stamps until a test takes them.
struct StoreFixture : ::testing::Test {
    td_test::TempDir dir;
    stc::Model model;
    std::string folder = dir.path().string();
    void SetUp() override { ASSERT_EQ(model.Open(folder, 0), 0); }
    // Images added here share the store name \clip.bmp whatever their title. Numbers count up from
    // 1 in a fresh store, which the tests rely on when they name records by number.
    int32_t Add(const char* title, int w = 40, int h = 30) {
        int32_t n = 0;
        EXPECT_EQ(model.Add(Request(title, "\\clip.bmp"), Bmp(w, h, 0x336699), &n), STORE_ERR_NONE);
        return n;
    }
    // The personal store's database, so Edit cannot reach a record of the system store.
    std::string DbPath() const { return (dir.path() / "PERSONAL" / "STORE.DAT").string(); }
    // Rewrites record n in the closed store.
    void Edit(int32_t n, void (*change)(StoreRecord&)) {
        // The database has one holder at a time, so the model must let go before DkOpen and can
        // open again only after DkClose. The change goes in behind the model's back, as damage on
        // disk would.
        model.Close();
        int h = DkOpen(nullptr, DbPath().c_str(), DK_KEY_NUMBER);
        ASSERT_GE(h, 0);
        StoreRecord r;
        ASSERT_EQ(DkReadInto(h, &n, nullptr, &r, sizeof r), int32_t(sizeof r));
        change(r);
        ASSERT_EQ(DkWrite(h, &n, nullptr, &r, sizeof r), 1);
        DkClose(h);
        ASSERT_EQ(model.Open(folder, 0), 0);
    }
};

}  // namespace

TEST_F(StoreFixture, AddsPersistWithTheirFilesAndSameNamesStayApart) {
    for (int i = 0; i < 5; ++i) Add("Clipboard");  // one name, as two pastes in one second give
    model.Close();
    ASSERT_EQ(model.Open(folder, 0), 0);
    EXPECT_EQ(model.FolioSize(-1), 5);
    std::set<std::string> files;
    for (int32_t n = 1; n <= 5; ++n) {
        StoreRecord r, checked;
        ASSERT_TRUE(model.Get({stc::kPersonal, n}, r));
        EXPECT_STREQ(r.title, "Clipboard");
        EXPECT_STREQ(r.storeName, "\\clip.bmp");
        EXPECT_EQ(r.width, 40);
        EXPECT_EQ(r.height, 30);
        EXPECT_EQ(r.fileSize, int32_t(Bmp(40, 30, 0).size()));
        EXPECT_EQ(r.folio, 1);
        std::string path;
        EXPECT_EQ(model.CheckedImage({stc::kPersonal, n}, checked, path), STORE_ERR_NONE);
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(fs::path(path).parent_path().filename(), "IMAGES");
        files.insert(path);
    }
    // A set of paths: five entries prove that the five equal names did not overwrite one another's
    // files.
    EXPECT_EQ(files.size(), 5u);
    // Every image waits for its stamp; a reopen queues them again.
    EXPECT_EQ(model.PendingStamps(), 5);
    // The latest of one name is the one read by that name; the file path names its own.
    EXPECT_EQ(model.FindName("\\CLIP.BMP").number, 5);
    StoreRecord r3;
    model.Get({stc::kPersonal, 3}, r3);
    EXPECT_EQ(model.FindFile(r3.fileName).number, 3);
    // The same file name in another folder does not match, so the folder counts as well.
    EXPECT_FALSE(model.FindFile((dir.path() / "elsewhere" / fs::path(r3.fileName).filename()).string()));
}

TEST_F(StoreFixture, AnotherHolderOfTheStoreGivesMinusTwo) {
    model.Close();
    // Stands in for another program that holds the database; once it is closed, the same Open
    // succeeds.
    int h = DkOpen(nullptr, DbPath().c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    stc::Model other;
    EXPECT_EQ(other.Open(folder, 0), -2);
    EXPECT_FALSE(other.IsOpen());
    DkClose(h);
    EXPECT_EQ(other.Open(folder, 0), 0);
}

TEST_F(StoreFixture, SelectionComesInBlocksAndPagesClamp) {
    // 130 images make two full blocks of 64 and a rest of 2.
    for (int i = 0; i < 130; ++i) Add("x", 4, 4);
    int total = 0;
    EXPECT_TRUE(model.Selected(1, 0, 64, &total).empty());  // nothing selected yet
    model.SelectAll();
    std::vector<size_t> sizes;
    for (int start = 0;;) {
        auto block = model.Selected(1, start, 64, &total);
        if (block.empty()) break;
        EXPECT_EQ(block.front().number, start + 1);
        sizes.push_back(block.size());
        // The start moves on by what was returned; the call at 130 comes back empty and ends the
        // loop, with total still 130.
        start += int(block.size());
    }
    EXPECT_EQ(total, 130);
    EXPECT_EQ(sizes, (std::vector<size_t>{64, 64, 2}));
    EXPECT_TRUE(model.Selected(1, 130, 64, &total).empty());
    EXPECT_TRUE(model.Selected(2, 0, 64, &total).empty());  // another folio

    // Far below the first image, so the page is held at offset 0, which is number 1.
    auto page = model.MovePage(-1000, 12);
    ASSERT_EQ(page.size(), 12u);
    EXPECT_EQ(page.front().number, 1);
    page = model.MovePage(1000, 12);
    // 130 images less a page of 12 leave offset 118, which is number 119.
    EXPECT_EQ(page.front().number, 119);  // the last whole page
    page = model.MovePage(-5, 12);
    // Five back from offset 118 is 113, so number 114: a page need not begin at a multiple of its
    // size.
    EXPECT_EQ(page.front().number, 114);

    EXPECT_TRUE(model.Find(70));
    page = model.MovePage(0, 12);
    // Number 70 is at index 69; 69 / 12 gives page 5, which begins at offset 60, number 61.
    EXPECT_EQ(page.front().number, 61);  // the page that holds 70 (of 4 x 3)
    // Find replaces the selection of all 130 with the one image found.
    EXPECT_EQ(model.Selected(1, 0, 64, &total).size(), 1u);
    EXPECT_FALSE(model.Find(999));
}

TEST_F(StoreFixture, DeleteRemovesRecordsFilesAndStampsOfTheSelection) {
    for (int i = 0; i < 3; ++i) Add("x");
    StoreRecord r2;
    std::string path2;
    ASSERT_EQ(model.CheckedImage({stc::kPersonal, 2}, r2, path2), STORE_ERR_NONE);
    // Find selects the image, which is what DeleteSelection then acts on.
    model.Find(2);
    EXPECT_EQ(model.DeleteSelection(), 1);
    EXPECT_FALSE(fs::exists(path2));
    EXPECT_FALSE(model.Get({stc::kPersonal, 2}, r2));
    // Three were queued; the deleted image leaves the queue along with its record.
    EXPECT_EQ(model.PendingStamps(), 2);
    model.Close();
    ASSERT_EQ(model.Open(folder, 0), 0);
    EXPECT_EQ(model.FolioSize(1), 2);
    // The number is optional, so null is passed. The count of 3 below shows that the new record
    // did not overwrite image 1 or 3, although there is a gap at 2.
    EXPECT_EQ(model.Add(Request("x", ""), Bmp(4, 4, 0), nullptr), STORE_ERR_NONE);
    EXPECT_EQ(model.FolioSize(1), 3);
}

TEST_F(StoreFixture, StoresAndFoliosKeepTheirOwnImages) {
    Add("personal");
    model.SetCurrent(stc::kSystem);
    EXPECT_EQ(model.FolioSize(-1), 0);
    // Folio 12 is accepted and 13 is refused below, which marks the upper limit.
    ASSERT_TRUE(model.SetFolio(12));
    EXPECT_EQ(Add("system"), 1);  // numbers are per store
    StoreRecord r;
    ASSERT_TRUE(model.Get({stc::kSystem, 1}, r));
    EXPECT_EQ(r.folio, 12);
    EXPECT_FALSE(model.SetFolio(13));
    model.SetCurrent(stc::kPersonal);
    EXPECT_EQ(model.FolioSize(-1), 1);
    // A name of the other store is found too.
    EXPECT_EQ(model.FindName("\\clip.bmp").store, stc::kPersonal);
}

TEST_F(StoreFixture, DamagedRecordsAndFilesAreRefused) {
    for (int i = 0; i < 3; ++i) Add("x", 400, 100);
    StoreRecord r;
    std::string path;
    // A record whose width disagrees with its file, and one far too wide.
    Edit(1, [](StoreRecord& x) { x.width = 0xFFFF; });
    EXPECT_EQ(model.CheckedImage({stc::kPersonal, 1}, r, path), STORE_ERR_DAMAGED);
    // Off by a single pixel: the width must agree exactly with the file, not merely be plausible.
    Edit(2, [](StoreRecord& x) { x.width = 401; });
    EXPECT_EQ(model.CheckedImage({stc::kPersonal, 2}, r, path), STORE_ERR_DAMAGED);
    // A cut BMP, with and without the record's size cut to match.
    ASSERT_EQ(model.CheckedImage({stc::kPersonal, 3}, r, path), STORE_ERR_NONE);
    fs::resize_file(path, 200);
    EXPECT_EQ(model.CheckedImage({stc::kPersonal, 3}, r, path), STORE_ERR_DAMAGED);
    // Now record and file agree on 200 bytes, so the refusal has to come from the image data
    // itself and not from comparing sizes.
    Edit(3, [](StoreRecord& x) { x.fileSize = 200; });
    EXPECT_EQ(model.CheckedImage({stc::kPersonal, 3}, r, path), STORE_ERR_DAMAGED);
    fs::remove(path);
    // A missing file is told apart from a damaged one.
    EXPECT_EQ(model.CheckedImage({stc::kPersonal, 3}, r, path), STORE_ERR_FILE);
    // A record of the wrong size in the database is not an image at all.
    model.Close();
    int h = DkOpen(nullptr, DbPath().c_str(), DK_KEY_NUMBER);
    int32_t n = 9;
    // Five bytes under number 9, far short of a StoreRecord; opening still succeeds, and the folio
    // keeps its 3 images.
    ASSERT_EQ(DkWrite(h, &n, nullptr, "short", 5), 1);
    DkClose(h);
    ASSERT_EQ(model.Open(folder, 0), 0);
    EXPECT_FALSE(model.Get({stc::kPersonal, 9}, r));
    EXPECT_EQ(model.FolioSize(1), 3);
}

TEST_F(StoreFixture, BadStampsAreNotReadAndRecoveryQueuesThem) {
    Add("x");
    Add("y");
    std::vector<uint8_t> good(stc::kStampBytes, 0), got;
    // Fills in the start of a BITMAPINFOHEADER: header size 40 at 0, width at 4, height at 8, one
    // plane at 12 and 8 bits per pixel at 14. The rest stays zero.
    store_test::Put32(good, 0, 40);
    store_test::Put32(good, 4, STORE_STAMP_WIDTH);
    store_test::Put32(good, 8, STORE_STAMP_HEIGHT);
    good[12] = 1;
    good[14] = 8;
    ASSERT_TRUE(model.WriteStamp({stc::kPersonal, 1}, good));
    ASSERT_TRUE(model.WriteStamp({stc::kPersonal, 2}, good));
    // WriteStamp refuses a stamp of the wrong size, which is why the damaged one below is written
    // straight into the database.
    EXPECT_FALSE(model.WriteStamp({stc::kPersonal, 2}, std::vector<uint8_t>(10)));
    EXPECT_TRUE(model.ReadStamp({stc::kPersonal, 1}, got));
    model.Close();
    // A stamp record of 10 bytes, written behind the store's back.
    int h = DkOpen(nullptr, (dir.path() / "PERSONAL" / "STAMPS.DAT").string().c_str(), DK_KEY_NUMBER);
    int32_t n = 2;
    ASSERT_EQ(DkWrite(h, &n, nullptr, "0123456789", 10), 1);
    DkClose(h);
    // Opened with recovery on: the unreadable stamp 2 is queued to be made again, while the good
    // stamp 1 is not.
    ASSERT_EQ(model.Open(folder, 1), 0);
    EXPECT_FALSE(model.ReadStamp({stc::kPersonal, 2}, got));
    EXPECT_TRUE(model.ReadStamp({stc::kPersonal, 1}, got));
    stc::ImageRef job;
    ASSERT_TRUE(model.NextStampJob(job));
    EXPECT_EQ(job.number, 2);
    // The first call took the job out of the queue, so nothing is left.
    EXPECT_FALSE(model.NextStampJob(job));
}

TEST_F(StoreFixture, RequestsWithoutAnImageAreRefused) {
    EXPECT_EQ(model.Add(Request("x", "a"), {}, nullptr), STORE_ERR_NO_IMAGE);
    std::vector<uint8_t> cut = Bmp(40, 30, 0);
    // Cut to 100 bytes, the file keeps its headers but loses most of its pixels. It counts as
    // damaged, whereas no bytes at all count as no image.
    cut.resize(100);
    EXPECT_EQ(model.Add(Request("x", "a"), cut, nullptr), STORE_ERR_DAMAGED);
    EXPECT_EQ(model.FolioSize(1), 0);
    // A packed DIB becomes a BMP file.
    std::vector<uint8_t> bmp = Bmp(8, 8, 0xFF0000);
    // Skipping the 14-byte file header leaves a packed DIB, the form in which a clipboard holds an
    // image. The comparison below shows that the header is rebuilt byte for byte.
    auto file = stc::ImageFileBytes(bmp.data() + 14, bmp.size() - 14);
    EXPECT_EQ(file, bmp);
    EXPECT_STREQ(stc::ExtensionFor(file), "BMP");
}

TEST_F(StoreFixture, ClicksSelectAloneToggleWithCtrlAndRunWithShift) {
    for (int i = 0; i < 8; ++i) Add("x", 4, 4);
    // Reads the selection back as numbers and, on each call, checks that SelectedCount agrees with
    // the total that Selected reports.
    auto selected = [&] {
        int total = 0;
        std::vector<int32_t> out;
        for (const StoreRecord& r : model.Selected(1, 0, 64, &total)) out.push_back(r.number);
        EXPECT_EQ(model.SelectedCount(), total);
        return out;
    };
    using V = std::vector<int32_t>;
    EXPECT_EQ(model.CurrentNumber(), 0);
    struct Step {
        int32_t number;
        bool ctrl, shift;
        V want;
        int32_t current;
    } steps[] = {
        {2, false, false, {2}, 2},
        {5, false, true, {2, 3, 4, 5}, 5},        // Shift: the run from the anchor
        {3, false, true, {2, 3}, 3},              // the anchor stays at 2
        {7, true, false, {2, 3, 7}, 7},           // Ctrl adds and moves the anchor
        {3, true, false, {2, 7}, 3},              // Ctrl again takes it out
        {8, true, true, {2, 3, 4, 5, 6, 7, 8}, 8},  // Ctrl+Shift adds the run from the anchor 3
        {6, false, false, {6}, 6},
    };
    // The steps build on one another: each click starts from the selection and anchor left by the
    // one before, so their order matters. Taking 3 out with Ctrl still makes it the current image
    // and the anchor, which the next step depends on.
    for (const Step& s : steps) {
        ASSERT_TRUE(model.Click(s.number, s.ctrl, s.shift)) << s.number;
        EXPECT_EQ(selected(), s.want) << s.number;
        EXPECT_EQ(model.CurrentNumber(), s.current);
    }
    EXPECT_FALSE(model.Click(99, false, false));  // no such image: nothing changes
    EXPECT_EQ(selected(), V{6});
    // Another folio: the image there is not the current one.
    ASSERT_TRUE(model.SetFolio(2));
    EXPECT_EQ(model.CurrentNumber(), 0);
    // Image 6 exists but lies in folio 1, so it cannot be clicked from folio 2.
    EXPECT_FALSE(model.Click(6, false, false));
    ASSERT_TRUE(model.SetFolio(1));
    // The current image was kept while another folio was shown, and counts again on return.
    EXPECT_EQ(model.CurrentNumber(), 6);
}

TEST_F(StoreFixture, ImportedKeywordsPersistOnTheImagesNamed) {
    const int32_t clip = Add("news");
    StoreRecord other = Request("weather", "\\weather.bmp");
    int32_t weather = 0;
    ASSERT_EQ(model.Add(other, Bmp(20, 20, 0x112233), &weather), STORE_ERR_NONE);
    // Gives the image keywords beforehand, so the import is seen to replace them and not add to
    // them.
    ASSERT_EQ(model.UpdateDetails(weather, "weather", "old words", nullptr), STORE_ERR_NONE);
    const std::vector<stc::KeywordEntry> entries = {
        {"\\CLIP.BMP", "sky, sea"},            // case ignored
        {"\\not-in-store.bmp", "lost words"},  // left
        {"\\weather.bmp", std::string(1000, 'k')}};
    // Two of the three entries name an image here; the unknown name is passed over without failing
    // the rest.
    EXPECT_EQ(model.ImportKeywords(entries), 2);
    model.Close();
    ASSERT_EQ(model.Open(folder, 0), 0);
    StoreRecord r;
    ASSERT_TRUE(model.Get({stc::kPersonal, clip}, r));
    EXPECT_STREQ(r.keywords, "sky, sea");
    EXPECT_STREQ(r.title, "news");  // the rest of the record stays
    ASSERT_TRUE(model.Get({stc::kPersonal, weather}, r));
    EXPECT_EQ(std::string(r.keywords), std::string(sizeof r.keywords - 1, 'k'));  // cut, terminated
    model.Close();
    // A closed store gives the negated error code; ImportKeywordList relies on that sign to tell
    // an error from a count.
    EXPECT_EQ(model.ImportKeywords(entries), -STORE_ERR_NOT_OPEN);
}

TEST_F(StoreFixture, EditedDetailsAndTransitionsPersist) {
    int32_t n = Add("old title");
    StoreTransitionRecord t{};
    t.effect = 3;
    t.variant = 2;
    t.speed = 0.5;
    ASSERT_EQ(model.UpdateDetails(n, "new title", "sky, sea", &t), STORE_ERR_NONE);
    // An effect of -1 keeps the whole stored transition, so the variant 9 set with it is dropped
    // too: effect 3 and variant 2 are expected after the reopen.
    t.effect = -1;  // a page that keeps the record's transition
    t.variant = 9;
    ASSERT_EQ(model.UpdateDetails(n, "newer title", "sky", &t), STORE_ERR_NONE);
    const std::string longTitle(2000, 'x');
    // Number n + 1 was not added, and an update does not create it.
    EXPECT_EQ(model.UpdateDetails(n + 1, "x", "", nullptr), STORE_ERR_NOT_FOUND);
    model.Close();
    ASSERT_EQ(model.Open(folder, 0), 0);
    StoreRecord r;
    ASSERT_TRUE(model.Get({stc::kPersonal, n}, r));
    EXPECT_STREQ(r.title, "newer title");
    EXPECT_STREQ(r.keywords, "sky");
    EXPECT_EQ(r.effect, 3);
    EXPECT_EQ(r.effectVariant, 2);
    EXPECT_DOUBLE_EQ(r.speed, 0.5);
    EXPECT_GT(r.fileSize, 0);  // the rest of the record stays
    ASSERT_EQ(model.UpdateDetails(n, longTitle, longTitle, nullptr), STORE_ERR_NONE);
    ASSERT_TRUE(model.Get({stc::kPersonal, n}, r));
    // 2000 characters are cut to one less than the field, which leaves room for the terminator.
    EXPECT_EQ(std::string(r.title).size(), sizeof r.title - 1);  // cut to the field, still terminated
    EXPECT_EQ(std::string(r.keywords).size(), sizeof r.keywords - 1);
}
