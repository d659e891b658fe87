// Pages to and from job files, title files and raw layout files, and the
// render exports, as an outside program calls them: by ordinal.
#include "layout_ops.h"
#include "layout_rec.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "td_testsupport.h"
#include "title_file.h"
#include "tundra32.h"
#include "datakeep.h"
#include "vlmboot.h"
#include "wrenmix.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binds the page exports to typed function pointers. The initialisers run in declaration order and
// call at(), which reads dll, so dll must stay the first member. The pointers hold only while this
// object keeps the module, so an Api must outlive the last call made through it.
struct Api {
    td_test::Module dll{"pagecore.dll"};
    // The compiler cannot check an ordinal against its signature: changing either in a member
    // below without the other still builds.
    template <class F> F at(unsigned n) const { return dll.ordinal<F>(n); }
    LAYOUT_REC* (*initialize)(void*, uint32_t, int32_t) = at<decltype(initialize)>(90);
    int32_t (*shutdown)(LAYOUT_REC*) = at<decltype(shutdown)>(91);
    LAYOUT_REC* (*create)(int32_t) = at<decltype(create)>(93);
    LAYOUT_REC* (*duplicate)(LAYOUT_REC*) = at<decltype(duplicate)>(94);
    void (*free)(LAYOUT_REC*) = at<decltype(free)>(184);
    int32_t (*load)(LAYOUT_REC*, const char*, int32_t, int32_t) = at<decltype(load)>(95);
    // The integer after the path counts layout lines from 1 in a job file; the tests pass 0 when
    // saving to the other kinds of file.
    int32_t (*save)(LAYOUT_REC*, const char*, int32_t, double, double, int32_t) = at<decltype(save)>(96);
    int32_t (*renderStill)(LAYOUT_REC*, WrenImage*, double, int32_t) = at<decltype(renderStill)>(99);
    int32_t (*renderLayout)(LAYOUT_REC*, int32_t, EngineRect*) = at<decltype(renderLayout)>(101);
    int32_t (*transfer)(LAYOUT_REC*, LAYOUT_REC*, int32_t) = at<decltype(transfer)>(147);
    double (*video)(int) = at<decltype(video)>(180);
    int32_t (*insertText)(LAYOUT_REC*, const uint16_t*, const char*, TE_RECORD*, int32_t*, int32_t*) =
        at<decltype(insertText)>(127);
};

using Bytes = std::vector<uint8_t>;
// Copies the whole record, so a later comparison catches a change in any byte of the page and not
// just in the marked field.
Bytes bytesOf(const LAYOUT_REC* p) {
    return Bytes(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + LAYOUT_REC_BYTES);
}
// A file that cannot be opened gives an empty vector and no error, which is why callers check the
// size before reading at an offset.
Bytes readFile(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
// Replaces any existing content. The stream closes on return, so the engine can open the file
// straight afterwards.
void writeFile(const std::string& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Turns message box scripting on for its lifetime and starts from an empty log, so shown() sees
// just the boxes of the current test. The destructor turns scripting off even when an ASSERT
// leaves the test early.
struct Boxes {
    Boxes() {
        TundraScriptMessageBox(1);
        TundraClearMessageLog();
    }
    ~Boxes() { TundraScriptMessageBox(0); }
    // Index -1 asks the log for its count; the loop then fetches each text and wants an exact
    // match, not a part of it.
    bool shown(const char* text) const {
        int n = TundraMessageLog(-1, nullptr, 0, nullptr, 0);
        for (int i = 0; i < n; ++i) {
            char t[600] = {};
            TundraMessageLog(i, nullptr, 0, t, sizeof t);
            if (std::strcmp(t, text) == 0) return true;
        }
        return false;
    }
};

// The suite shares one started engine, while each test gets its own page and folder, so neither
// marks nor files carry over from one test to the next.
class PageFiles : public ::testing::Test {
protected:
    // The last argument asks for a default page, so a null main means the start failed. SetUp
    // checks that, which makes each test report it.
    static void SetUpTestSuite() {
        api = new Api;
        main = api->initialize(GetModuleHandleA(nullptr), 0, 1);
    }
    // The shutdown goes through a pointer held in api, so it has to come before the delete.
    static void TearDownTestSuite() {
        if (main) api->shutdown(main);
        delete api;
        api = nullptr;
        main = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(api->dll);
        ASSERT_NE(main, nullptr);
        // The folder carries the test's name to keep tests apart. It is removed first because a
        // run that was cut short may have left files, and some tests count the files in it.
        dir_ = fs::temp_directory_path() /
               ("pagefiles_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        page_ = api->create(1);
        ASSERT_NE(page_, nullptr);
        mark(page_, 1234);
    }
    void TearDown() override {
        api->free(page_);
        std::error_code ec;
        // The error_code overload does not throw, so a file that cannot be deleted does not turn a
        // finished test into a failure.
        fs::remove_all(dir_, ec);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // Sets one field that is saved with the page, so a test can tell by its value which page came
    // back.
    static void mark(LAYOUT_REC* p, int16_t value) { p->bkDropWhere[0] = value; }

    // A job file of events, each a list of line kinds (the first the header line).
    std::string makeJob(const char* name, const std::vector<std::vector<int16_t>>& events) {
        std::string p = path(name);
        int db = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
        EXPECT_GE(db, 0);
        for (size_t e = 0; e < events.size(); ++e)
            for (size_t l = 0; l < events[e].size(); ++l) {
                // Unset bytes stay zero; the line kind takes the first two.
                uint8_t rec[256] = {};
                std::memcpy(rec, &events[e][l], 2);
                // The flag at offset 24 is 1 while another line of the same event follows and 0 on
                // the last one.
                uint32_t more = l + 1 < events[e].size() ? 1 : 0;
                std::memcpy(rec + 24, &more, 4);
                // Events and lines both count from 1: the third line of the first event gets
                // 1003000, the first line of the second event 2001000. Keys stay distinct for up
                // to 1000 lines in an event.
                int32_t key = int32_t((e + 1) * 1000000 + (l + 1) * 1000);
                DkWrite(db, &key, nullptr, rec, sizeof rec);
            }
        // The file must be released here, because a load is refused while another handle holds it.
        DkClose(db);
        return p;
    }

    static Api* api;
    static LAYOUT_REC* main;
    fs::path dir_;
    LAYOUT_REC* page_ = nullptr;
};
Api* PageFiles::api = nullptr;
LAYOUT_REC* PageFiles::main = nullptr;

TEST_F(PageFiles, ExportsByNameAndOrdinal) {
    struct { unsigned ord; const char* name; } names[] = {
        {95, "PageApiLoadLayout"},    {96, "PageApiSaveLayout"},    {98, "PageApiExportImages"},
        {99, "PageApiRenderStill"},   {100, "PageApiRenderToImage"}, {101, "PageApiRenderLayout"},
        {112, "PageApiDrawBackdrop"}, {147, "PageApiTransferSly"}};
    for (auto& n : names) {
        // Checked first, since two failed lookups would compare equal in the next line.
        EXPECT_NE(api->dll.ordinal<void*>(n.ord), nullptr) << n.name;
        EXPECT_EQ(api->dll.ordinal<void*>(n.ord), api->dll.named<void*>(n.name)) << n.name;
    }
    td_test::Module loader("vlmboot.dll");
    const unsigned ordinals[] = {1, 2, 3, 5, 12, 13, 15};
    for (unsigned o : ordinals) EXPECT_NE(loader.ordinal<void*>(o), nullptr) << o;
}

// The page goes to its layout line and back, whatever lines lie between;
// the live page keeps its own run-time fields.
TEST_F(PageFiles, JobFilePageRoundTrip) {
    // Kind 14 is a layout line. Here the third and fifth lines are of that kind, so page 2 lands
    // in the fifth line, past kinds 12 and 10.
    std::string job = makeJob("show.vlm", {{15, 12, 14, 10, 14}});
    mark(page_, 4321);
    EXPECT_EQ(api->save(page_, job.c_str(), 2, 0, 0, 0), 0);
    // -2 means the job file has no such layout line; -1, below, means there is no job file to
    // open.
    EXPECT_EQ(api->save(page_, job.c_str(), 3, 0, 0, 0), -2) << "no third layout line";
    EXPECT_EQ(api->save(page_, path("none.vlm").c_str(), 1, 0, 0, 0), -1);

    LAYOUT_REC* into = api->create(1);
    ASSERT_TRUE(into);
    const uint32_t info = into->pInfo, frame = into->frameImage;
    std::string upper = path("SHOW.VLM");
    // Windows ignores case in file names, so what is tested is how the load compares the extension
    // it is given.
    fs::rename(job, upper);
    EXPECT_EQ(api->load(into, upper.c_str(), 2, 0), 0) << "upper case is a job file too";
    EXPECT_EQ(into->bkDropWhere[0], 4321);
    EXPECT_EQ(into->pInfo, info);
    EXPECT_EQ(into->frameImage, frame);

    // A page that is not there changes nothing.
    const Bytes before = bytesOf(into);
    EXPECT_EQ(api->load(into, upper.c_str(), 1, 0), -2);
    EXPECT_EQ(api->load(into, upper.c_str(), 5, 0), -2);
    EXPECT_EQ(api->load(into, path("missing.vlm").c_str(), 1, 0), -1);
    EXPECT_TRUE(bytesOf(into) == before);
    api->free(into);
}

TEST_F(PageFiles, AnimationPageWithAndWithoutItsData) {
    std::string job = makeJob("anim.vlm", {{15, 14, 14}});
    page_->pTYPE = 4;
    ASSERT_EQ(api->save(page_, job.c_str(), 1, 0, 0, 0), 0);
    ASSERT_EQ(api->save(page_, job.c_str(), 2, 0, 0, 0), 0);
    int h = VlmOpen(job.c_str());
    ASSERT_GT(h, 0);
    const char data[] = "animation data";
    // Just the second page gets a part 2, so one file covers both cases below.
    ASSERT_EQ(VlmWritePart(h, 2, data, sizeof data, 2), int32_t(sizeof data));
    VlmClose(h);

    LAYOUT_REC* into = api->create(1);
    ASSERT_TRUE(into);
    EXPECT_EQ(api->load(into, job.c_str(), 1, 0), 0);
    EXPECT_EQ(into->pTYPE, 4);
    // Missing animation data is not an error: the load still returns 0 and leaves the block empty.
    EXPECT_EQ(into->aniBlock, 0u) << "no part 2, no animation block";
    EXPECT_EQ(api->load(into, job.c_str(), 2, 0), 0);
    EXPECT_NE(into->aniBlock, 0u);
    api->free(into);
}

// A job file held by another writer across both tries gives -1 without a read.
TEST_F(PageFiles, HeldJobFileIsRetriedThenRefused) {
    std::string job = makeJob("held.vlm", {{15, 14}});
    ASSERT_EQ(api->save(page_, job.c_str(), 1, 0, 0, 0), 0);
    int db = DkOpen(nullptr, job.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(db, 0);
    LAYOUT_REC* into = api->create(1);
    const Bytes before = bytesOf(into);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(api->load(into, job.c_str(), 1, 0), -1);
    // The lower bound proves the wait between the two tries; a load that gave up at once would
    // return sooner.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
    EXPECT_TRUE(bytesOf(into) == before);
    DkClose(db);
    // The same call now succeeds, so the refusal came from the open handle and not from the file's
    // content.
    EXPECT_EQ(api->load(into, job.c_str(), 1, 0), 0);
    api->free(into);
}

// Only ".vlm" and ".qcg" go to the loader: a job file under another name is
// read as a raw layout file, which it is not.
TEST_F(PageFiles, OtherExtensionsAreRawLayoutFiles) {
    Boxes boxes;
    std::string job = makeJob("job.vlm", {{15, 14}});
    ASSERT_EQ(api->save(page_, job.c_str(), 1, 0, 0, 0), 0);
    // The bytes are those of a good job file, so the extension alone decides the result.
    fs::copy_file(job, path("job.sly"));
    LAYOUT_REC* into = api->create(1);
    const Bytes before = bytesOf(into);
    EXPECT_EQ(api->load(into, path("job.sly").c_str(), 1, 0), -4);

    mark(page_, 777);
    EXPECT_EQ(api->save(page_, path("page.sly").c_str(), 0, 0, 0, 0), 0);
    EXPECT_EQ(api->load(into, path("page.sly").c_str(), 0, 0), 0);
    EXPECT_EQ(into->bkDropWhere[0], 777);
    // The save does not create missing folders.
    EXPECT_EQ(api->save(page_, path("no/such/folder/page.sly").c_str(), 0, 0, 0, 0), -1);
    (void)before;
    api->free(into);
}

TEST_F(PageFiles, StillTitleFileWritesPreviewAndReadsBack) {
    Boxes boxes;
    std::string title = path("title.qcg");
    // This file shares the title's stem, so a preview written beside the title under that name
    // would overwrite it.
    writeFile(path("title.ksf"), Bytes{'u', 's', 'e', 'r'});
    int32_t caret = 0, base = 0;
    TE_RECORD* te = LayoutGetTEByIndex(page_, 0);
    te->txHeight = te->txWidth = 40;
    LayoutSetCurTE(page_, te);
    api->insertText(page_, nullptr, "On air", te, &caret, &base);
    mark(page_, 555);
    ASSERT_EQ(api->save(page_, title.c_str(), 0, 0, 0, 0), 0);
    EXPECT_EQ(readFile(path("title.ksf")), (Bytes{'u', 's', 'e', 'r'})) << "the user's file beside survives";
    int files = 0;
    for (auto& e : fs::directory_iterator(dir_)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2) << "no preview or temporary file is left";

    Bytes file = readFile(title);
    // The size is checked before any offset is read. The title record sits at 144, the page at
    // 176, then come the text and the rendered image.
    ASSERT_GT(file.size(), 176u + LAYOUT_REC_BYTES);
    TitleRecord rec;
    std::memcpy(&rec, file.data() + 144, sizeof rec);
    EXPECT_EQ(rec.pageLength, uint32_t(LAYOUT_REC_BYTES));
    ASSERT_GT(rec.renderedLength, 50u);
    // With a text of 30 bytes the image starts at 206 plus the page's length. It must end exactly
    // where the file does.
    const size_t rendered = 176 + LAYOUT_REC_BYTES + rec.textLength;
    EXPECT_EQ(file.size(), rendered + rec.renderedLength);
    uint16_t kind = 0;
    std::memcpy(&kind, file.data() + rendered + 2, 2);
    EXPECT_EQ(kind, 200) << "a still page image file";

    int h = VlmOpen(title.c_str());
    ASSERT_GT(h, 0);
    // The extra zeroed byte ends the string, and it also lets a part longer than textLength show
    // up as a different count.
    std::vector<char> text(rec.textLength + 1);
    EXPECT_EQ(VlmReadPart(h, 1, text.data(), int32_t(text.size()), 2), int32_t(rec.textLength));
    EXPECT_NE(std::string(text.data()).find("On air"), std::string::npos) << text.data();
    VlmClose(h);

    LAYOUT_REC* into = api->create(1);
    // A title file holds one page, so the line number 7 makes no difference.
    EXPECT_EQ(api->load(into, title.c_str(), 7, 0), 0);
    EXPECT_EQ(into->bkDropWhere[0], 555);
    api->free(into);
}

// Reveal, Clock and Animation pages get no preview: the title file is not
// written (an older one stays) and the save says so; as job and raw files they save.
TEST_F(PageFiles, TitleFilesWithoutPreviewFail) {
    std::string job = makeJob("job.vlm", {{15, 14}});
    for (uint16_t type : {uint16_t(3), uint16_t(5), uint16_t(4)}) {
        page_->pTYPE = type;
        EXPECT_EQ(api->save(page_, path("new.qcg").c_str(), 0, 0, 0, 0), -2) << type;
        EXPECT_FALSE(fs::exists(path("new.qcg"))) << type;
        // The old file need not be a valid title: its three bytes just have to survive the refused
        // save.
        writeFile(path("old.qcg"), Bytes{1, 2, 3});
        EXPECT_EQ(api->save(page_, path("old.qcg").c_str(), 0, 0, 0, 0), -2) << type;
        EXPECT_EQ(readFile(path("old.qcg")), (Bytes{1, 2, 3})) << type;
        EXPECT_EQ(api->save(page_, job.c_str(), 1, 0, 0, 0), 0) << type;
        EXPECT_EQ(api->save(page_, path("page.sly").c_str(), 0, 0, 0, 0), 0) << type;
    }
    int files = 0;
    for (auto& e : fs::directory_iterator(dir_)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 3) << "job, old title and raw file only";
}

// Roll and Crawl previews are roll and crawl page image files.
TEST_F(PageFiles, RollAndCrawlTitleFilesCarryTheirImageFile) {
    const struct { uint16_t type, kind; } cases[] = {{1, 201}, {2, 202}};
    for (const auto& c : cases) {
        page_->pTYPE = c.type;
        std::string title = path("moving.qcg");
        // Both passes use one name, so the second save also has to replace an existing title file.
        ASSERT_EQ(api->save(page_, title.c_str(), 0, 0, 0, 0), 0) << c.type;
        Bytes file = readFile(title);
        ASSERT_GT(file.size(), 176u + LAYOUT_REC_BYTES + 50);
        TitleRecord rec;
        std::memcpy(&rec, file.data() + 144, sizeof rec);
        const size_t rendered = 176 + LAYOUT_REC_BYTES + rec.textLength;
        ASSERT_EQ(file.size(), rendered + rec.renderedLength);
        uint16_t kind = 0;
        std::memcpy(&kind, file.data() + rendered + 2, 2);
        EXPECT_EQ(kind, c.kind) << c.type;
    }
}

// Any other extension is an image file of the page in that format.
TEST_F(PageFiles, OtherExtensionsSaveImages) {
    page_->backDrop = 3;
    page_->bkDropColor[0] = RGBX{200, 10, 20, 0};
    EXPECT_EQ(api->save(page_, path("frame.bmp").c_str(), 0, 0, 0, 0), 0);
    Bytes bmp = readFile(path("frame.bmp"));
    // A BMP file has 54 bytes of headers (14 and 40), so a larger size means that pixel data
    // follows.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(api->save(page_, path("frame.ksf").c_str(), 0, 0, 0, 0), 0);
    Bytes ksf = readFile(path("frame.ksf"));
    ASSERT_GT(ksf.size(), 50u);
    uint16_t kind = 0;
    std::memcpy(&kind, ksf.data() + 2, 2);
    EXPECT_EQ(kind, 200);
}

TEST_F(PageFiles, DamagedTitleFileLeavesThePage) {
    std::string title = path("t.qcg");
    ASSERT_EQ(api->save(page_, title.c_str(), 0, 0, 0, 0), 0);
    Bytes file = readFile(title);
    LAYOUT_REC* into = api->create(1);
    const Bytes before = bytesOf(into);
    // One byte short, the file no longer matches the lengths in its title record, and the load
    // must refuse it before touching the page.
    writeFile(title, Bytes(file.begin(), file.end() - 1));
    EXPECT_EQ(api->load(into, title.c_str(), 0, 0), -1);
    EXPECT_TRUE(bytesOf(into) == before);
    api->free(into);
}

TEST_F(PageFiles, TransferSlyRebuildsOrLeavesTheDestination) {
    Boxes boxes;
    LAYOUT_REC* destination = api->create(1);
    mark(destination, 99);
    const Bytes before = bytesOf(destination);
    // A source whose ten layers share one text element of 4,000 characters:
    // read as a tree it is larger than any page can hold.
    LAYOUT_REC* broken = api->create(1);
    const int16_t te = broken->TEFirst[0];
    ASSERT_GE(te, 0);
    const int first = 1000, count = 4000;
    // The characters fill cells 1000 to 4999, so the first free cell is set above them, at 5010.
    broken->TXXFree = int16_t(first + count + 10);
    for (int i = 0; i < count; ++i) {
        // The last field links to the next character's cell: the first points to 1001, and the
        // last holds -1 to end the chain.
        auto* ch = reinterpret_cast<TX_CHAR*>(broken->cells[first + i]);
        *ch = TX_CHAR{uint16_t('A' + i % 26), 10, 0, 0, int16_t(i + 1 < count ? first + i + 1 : -1)};
    }
    auto* shared = reinterpret_cast<TE_RECORD*>(broken->cells[te]);
    shared->txFirst = first;
    shared->txTENext = -1;
    // Copied once per layer, the text would need 40,000 character cells, more than the 16-bit
    // links can number (32,767).
    for (int layer = 0; layer < 10; ++layer) broken->TEFirst[layer] = te;
    EXPECT_EQ(api->transfer(destination, broken, 0), 0);
    EXPECT_TRUE(boxes.shown("Error converting layout! Application is unstable, please restart program."));
    // A result of 0 promises an untouched destination, although the rebuild had already begun to
    // read the source.
    EXPECT_TRUE(bytesOf(destination) == before);

    mark(page_, 2468);
    EXPECT_EQ(api->transfer(destination, page_, 0), 1);
    EXPECT_EQ(destination->bkDropWhere[0], 2468);
    // After a transfer both run-time fields are zero, whereas a load from a file keeps the live
    // page's own values.
    EXPECT_EQ(destination->pInfo, 0u);
    EXPECT_EQ(destination->frameImage, 0u);
    api->free(broken);
    destination->pInfo = 0;
    api->free(destination);
}

TEST_F(PageFiles, RenderLayoutAtThePageSize) {
    const double width = api->video(0), height = api->video(1);
    page_->pXPIXELS = 320;
    page_->pYLINES = 240;
    // The value -7 marks the rectangle as unwritten, so a changed left edge shows that the bounds
    // were filled in.
    EngineRect bounds = {-7, -7, -7, -7};
    api->renderLayout(page_, 0, &bounds);
    // The page is 320 by 240, and rendering at that size must leave the video size as it was.
    EXPECT_NE(bounds.left, -7);
    EXPECT_EQ(api->video(0), width);
    EXPECT_EQ(api->video(1), height);
    // The bounds are optional: a null pointer must be accepted.
    api->renderLayout(page_, 0, nullptr);
}

TEST_F(PageFiles, RenderStillDrawsIntoTheGivenImage) {
    page_->backDrop = 3;
    page_->bkDropColor[0] = RGBX{200, 10, 20, 0};
    WrenImage* image = WrenImageCreate(page_->pXPIXELS, page_->pYLINES, 1);
    ASSERT_TRUE(image);
    // Rendering into another image may swap the page's frame image for a while, so its value is
    // kept for comparison.
    const uint32_t frame = page_->frameImage;
    api->renderStill(page_, image, 0, 0);
    EXPECT_EQ(page_->frameImage, frame) << "the page's frame image is put back";
    WrenLockInfo li{};
    ASSERT_TRUE(WrenImageLock(&li, image, nullptr));
    bool painted = false;
    // Scans the first row at four bytes a pixel and stops at the first byte that is not zero; a
    // row of 320 pixels is 1,280 bytes.
    for (int i = 0; i < li.width * 4 && !painted; ++i) painted = li.base[i] != 0;
    WrenImageUnlock(&li);
    EXPECT_TRUE(painted);
    WrenImageFree(image);
}

}  // namespace
