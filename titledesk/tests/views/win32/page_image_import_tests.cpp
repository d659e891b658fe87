// The page engine's picture requests answered from the browse dialog (scripted), a
// store's disc folder, a real scrap book's temporary files, the job file's stored
// copies (a fake job's records) and files beside the program, the job and in
// "samples\", all in a temporary folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "online/online_files.h"
#include "app/win32/app_state.h"
#include "fake_job_host.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/scrapbook_notify.h"
#include "hwb32.h"
#include "job/job_event.h"
#include "jobfile/job_format.h"
#include "jobfile/win32/job_file_ops.h"
#include "playout/playout.h"
#include "scrapbook_test_util.h"
#include "store.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "views/win32/frame/engine_services.h"
#include "views/win32/frame/page_image_import.h"
#include "views_fixture.h"
#include "../../../../outside/store/tests/win32/store_win_util.h"

namespace {

using sbtest::Source;
using sbtest::Target;
using sbtest::kUntouched;

const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kGrey = 0x808080;

class PageImageImport : public ::testing::Test {
protected:
    td_test::TempDir dir;
    FakeJobHost host;
    FakeFrame ff;
    std::string root, prog, job, samples;
    char savedProgram[512] = {}, savedJob[sizeof JobPaths().jobPath] = {};

    void SetUp() override {
        SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        root = dir.path().string() + "\\";
        prog = root + "prog\\";
        job = root + "job\\";
        samples = prog + "samples\\";
        for (const std::string& d : {prog, job, samples, root + "outside\\", root + "disc\\"})
            CreateDirectoryA(d.c_str(), nullptr);
        std::memcpy(savedProgram, theAppState.m_szProgramFile, sizeof savedProgram);
        std::memcpy(savedJob, JobPaths().jobPath, sizeof savedJob);
        std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%stitledesk.exe",
                      prog.c_str());
        std::snprintf(JobPaths().jobPath, sizeof JobPaths().jobPath, "%snews.vlm", job.c_str());
        theAppState.m_nMode = 0;
        host.mode = 0;
        ScrapbookTempName[0] = 0;
        g_hPendingScrapbookImage = nullptr;
        TundraClearMessageLog();
    }
    void TearDown() override {
        std::memcpy(theAppState.m_szProgramFile, savedProgram, sizeof savedProgram);
        std::memcpy(JobPaths().jobPath, savedJob, sizeof savedJob);
        theAppState.m_nMode = 0;
        ScrapbookTempName[0] = 0;
        TundraScriptMessageBox(0);
    }
    // The picture for a source; its colour (kUntouched when nothing arrived).
    uint32_t import(Source& s, Target* t = nullptr) {
        Target own;
        Target& target = t ? *t : own;
        void* request[3] = {&s.record, &target.record, nullptr};
        ImportPageImageRequest(nullptr, request);
        return target.colour();
    }
    uint32_t import(const std::string& name) {
        Source s(name.c_str());
        return import(s);
    }
    // A stored copy in the job file under name: the record as given.
    void storeCopy(const char* name, const std::string& record) {
        std::vector<uint8_t> table(kJobNameSlot, 0);
        std::memcpy(table.data(), name, std::strlen(name));
        host.records[kJobKeyNameTable] = table;
        host.records[kJobKeyNamedBase] = std::vector<uint8_t>(record.begin(), record.end());
    }
};

// ---------------------------------------------------------------- disk

TEST_F(PageImageImport, APlainNameIsFoundBesideTheProgramElseBesideTheJobElseInSamples) {
    const struct {
        bool inProgram, inJob, inSamples;
        uint32_t colour;
    } cases[] = {
        {true, true, true, kRed}, {false, true, true, kGreen}, {false, false, true, kBlue},
        {false, false, false, kUntouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inProgram << c.inJob << c.inSamples);
        for (const std::string& d : {prog, job, samples}) DeleteFileA((d + "x.bmp").c_str());
        if (c.inProgram) {
            ASSERT_TRUE(sbtest::WriteBmp(prog + "x.bmp", kRed));
        }
        if (c.inJob) {
            ASSERT_TRUE(sbtest::WriteBmp(job + "x.bmp", kGreen));
        }
        if (c.inSamples) {
            ASSERT_TRUE(sbtest::WriteBmp(samples + "x.bmp", kBlue));
        }
        Source s("x.bmp");
        EXPECT_EQ(import(s), c.colour);
        EXPECT_EQ(s.record.delivered, c.colour == kUntouched ? 1u : 0u);
        if (c.colour == kGreen) {
            EXPECT_EQ(std::string(s.record.path), job + "x.bmp");
        }
    }
}

TEST_F(PageImageImport, NamesOnAPageFindNothingOutsideTheThreeFolders) {
    ASSERT_TRUE(sbtest::WriteBmp(prog + "x.bmp", kRed));
    ASSERT_TRUE(sbtest::WriteBmp(root + "outside\\y.bmp", kGreen));
    ASSERT_TRUE(sbtest::WriteBmp(root + "y.bmp", kGreen));
    const struct {
        std::string name;
        uint32_t colour;
    } cases[] = {
        {"../../x.bmp", kRed},             // only its file-name part, in the program's folder
        {"D:\\elsewhere\\x.bmp", kRed},
        {"C:x.bmp", kUntouched},           // a drive-relative part is refused
        {root + "outside\\y.bmp", kUntouched},  // an existing file elsewhere is not read
        {prog + "..\\..\\y.bmp", kUntouched},
        {prog + "samples\\..", kUntouched},
    };
    for (const auto& c : cases) EXPECT_EQ(import(c.name), c.colour) << c.name;
}

TEST_F(PageImageImport, NamesThatDoNotFitTheFieldEndTheImportWithTheDestinationUntouched) {
    ASSERT_TRUE(sbtest::WriteBmp(prog + "x.bmp", kRed));
    // A source name without its end within the field.
    Source s("");
    std::memset(s.record.path, 'a', sizeof s.record.path);
    s.record.delivered = 7;
    EXPECT_EQ(import(s), kUntouched);
    EXPECT_EQ(s.record.delivered, 7u);
    // A program folder so long that a folder and the name no longer fit.
    const std::string deep = root + std::string(300 - root.size(), 'd') + "\\titledesk.exe";
    std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%s", deep.c_str());
    JobPaths().jobPath[0] = 0;
    EXPECT_EQ(import("x.bmp"), kUntouched);
}

// ---------------------------------------------------------------- stored copies

TEST_F(PageImageImport, TheJobFilesStoredCopyIsTheLastResortAndAShortOneIsRefused) {
    storeCopy("pic.bmp", sbtest::BmpBytes(kGrey));
    Source s("pic.bmp");
    EXPECT_EQ(import(s), kGrey);
    EXPECT_STREQ(s.record.path, "pic.bmp");  // the name restored after
    EXPECT_EQ(s.record.pixels, 0u);
    EXPECT_EQ(s.record.dataSize, 0u);
    // A file on disk comes first.
    ASSERT_TRUE(sbtest::WriteBmp(samples + "pic.bmp", kBlue));
    EXPECT_EQ(import("pic.bmp"), kBlue);
    DeleteFileA((samples + "pic.bmp").c_str());
    // An empty record gives nothing.
    storeCopy("pic.bmp", std::string());
    Source shortCopy("pic.bmp");
    EXPECT_EQ(import(shortCopy), kUntouched);
    EXPECT_EQ(shortCopy.record.delivered, 1u);
}

// ---------------------------------------------------------------- the scrap book

class ScrapbookImport : public PageImageImport {
protected:
    void SetUp() override {
        PageImageImport::SetUp();
        RECT r{0, 0, 100, 100};
        ASSERT_TRUE(SB_ExOpen("SCRAPBOOK.DAT", ff.window, &r));
    }
    void TearDown() override {
        SB_Close();
        PageImageImport::TearDown();
    }
    // A temporary file of the kind holding an image (or, kind 10, encoded bytes).
    std::string tmpFile(int kind, uint32_t rgb) {
        char name[260] = {};
        EXPECT_TRUE(SB_GetTmpName(name, kind));
        ScrapbookItem item{};
        item.kind = uint32_t(kind);
        if (kind == SB_KIND_ENCODED) {
            const std::string bmp = sbtest::BmpBytes(rgb);
            HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bmp.size());
            std::memcpy(GlobalLock(g), bmp.data(), bmp.size());
            GlobalUnlock(g);
            SB_ItemSetBlock(&item, SB_SLOT_DATA, g);
        } else {
            SB_ItemSetBlock(&item, SB_SLOT_IMAGE, sbtest::MakeDib(rgb));
        }
        EXPECT_TRUE(SB_AddTmp(name, kind, 1, &item));
        SB_Free(&item);
        EXPECT_TRUE(SB_InScrapBook(name));
        return name;
    }
};

TEST_F(ScrapbookImport, ItemsAreReadFromTheirTemporaryFilesAndTheDroppedImageComesFirst) {
    const struct {
        int kind;
        bool pending;
        uint32_t colour;
        uint32_t delivered;
    } cases[] = {
        {1, false, kRed, 0}, {4, false, kRed, 0}, {10, false, kRed, 0},
        {1, true, kGreen, 0}, {4, true, kGreen, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " pending " << c.pending);
        const std::string name = tmpFile(c.kind, kRed);
        HGLOBAL pending = c.pending ? sbtest::MakeDib(kGreen) : nullptr;
        g_hPendingScrapbookImage = pending;
        Source s(name.c_str());
        EXPECT_EQ(import(s), c.colour);
        EXPECT_EQ(s.record.delivered, c.delivered);
        EXPECT_EQ(std::string(s.record.path), name);  // the item's name given back
        EXPECT_EQ(ScrapbookTempName[0], 0);
        EXPECT_EQ(s.record.globalBlock, 0u);
        EXPECT_EQ(s.record.kindBlock, 0u);
        // The dropped image stays the drop's, to be freed when the drop ends.
        if (pending) {
            EXPECT_GT(GlobalSize(pending), 0u);
        }
        g_hPendingScrapbookImage = nullptr;
        if (pending) GlobalFree(pending);
    }
}

TEST_F(ScrapbookImport, AnEmptyNameDuringADropReadsTheDropsTemporaryFile) {
    const std::string name = tmpFile(1, kBlue);
    std::snprintf(ScrapbookTempName, sizeof ScrapbookTempName, "%s", name.c_str());
    Source s("");
    EXPECT_EQ(import(s), kBlue);
    EXPECT_EQ(std::string(s.record.path), name);
    EXPECT_EQ(ScrapbookTempName[0], 0);
}

TEST_F(ScrapbookImport, AStoredCopyOfAnItemGoesInByTheItemsType) {
    const struct {
        int kind;
        const char* how;
    } cases[] = {{4, "kind-4 block"}, {1, "global block"}, {2, "memory source"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string name = c.kind == 2 ? tmpFile(2, kRed) : tmpFile(c.kind, kRed);
        storeCopy(name.c_str(), sbtest::BmpBytes(kGrey));
        Source s(name.c_str());
        EXPECT_EQ(import(s), kGrey);  // the stored copy, not the temporary file
        EXPECT_EQ(std::string(s.record.path), name);
        EXPECT_EQ(s.record.delivered, 0u);
        EXPECT_EQ(s.record.formatCode, 0);
        EXPECT_EQ(s.record.kindBlock, 0u);
        EXPECT_EQ(s.record.globalBlock, 0u);
    }
    // An empty stored copy counts as none: the file is read.
    const std::string name = tmpFile(1, kRed);
    storeCopy(name.c_str(), std::string());
    EXPECT_EQ(import(name), kRed);
}

// The job save writes a scrap-book item's image into the job file; the import reads
// that stored copy back, by the item's type while the scrap book still holds the
// item, and as the last resort when only the name is left.
TEST_F(ScrapbookImport, AScrapBookImageSavedWithTheJobImportsFromItsStoredCopy) {
    const struct {
        int type;
        bool inScrapBook;
    } cases[] = {{1, true}, {4, true}, {4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " in the scrap book " << c.inScrapBook);
        host.records.clear();
        const std::string name = c.inScrapBook ? tmpFile(c.type, kRed) : std::string("gone.bmp");
        // What the save takes out of the item: type 1 a packed DIB, type 4 file bytes.
        std::string image = sbtest::BmpBytes(kGrey);
        if (c.type == 1) image.erase(0, sizeof(BITMAPFILEHEADER));
        host.scrap[name] = {c.type, std::vector<uint8_t>(image.begin(), image.end()), {}};
        CJobEvent e(1, 0);
        CJobAction* line = e.m_firstLine->m_next;
        std::vector<uint8_t> list(name.begin(), name.end());
        list.insert(list.end(), {0, 0});
        line->m_nameList = host.BlockAlloc(list.size());
        std::memcpy(host.BlockLock(line->m_nameList), list.data(), list.size());
        host.BlockUnlock(line->m_nameList);
        host.BeginSave(true);
        ASSERT_EQ(line->SaveNameList(), 1);
        host.EndSave();
        Source s(name.c_str());
        EXPECT_EQ(import(s), kGrey);
        EXPECT_EQ(std::string(s.record.path), name);
    }
}

// ---------------------------------------------------------------- browse and discs

TEST_F(PageImageImport, ABrowseRequestOpensTheDialogOutsideStoreModeOnly) {
    ASSERT_TRUE(sbtest::WriteBmp(job + "chosen.bmp", kGreen));
    TundraScriptImageDialog((job + "chosen.bmp").c_str());
    theAppState.m_nMode = 3;
    Source inStore("", 0x10000);
    EXPECT_EQ(import(inStore), kUntouched);
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);
    theAppState.m_nMode = 0;
    Source browse("", 0x10000);
    EXPECT_EQ(import(browse), kGreen);  // the answer the store mode left queued
    EXPECT_EQ(std::string(browse.record.path), job + "chosen.bmp");
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    TundraScriptImageDialog(nullptr);  // cancelled: nothing
    Source cancelled("", 0x10000);
    EXPECT_EQ(import(cancelled), kUntouched);
    EXPECT_EQ(cancelled.record.delivered, 1u);
}

TEST_F(PageImageImport, AnUnavailableDiscStopsBeforeAnyConversion) {
    const std::string ini = root + "velmor.ini";
    WritePrivateProfileStringA("Store", "CdRoots", (root + "disc\\").c_str(), ini.c_str());
    StoreReadIni(nullptr, ini.c_str());
    ASSERT_TRUE(sbtest::WriteBmp(root + "disc\\there.bmp", kRed));
    ASSERT_TRUE(sbtest::WriteBmp(prog + "missing.bmp", kGreen));  // the disk fallback must not run
    EXPECT_EQ(import(root + "disc\\there.bmp"), kRed);
    TundraScriptMessageBox(IDCANCEL);
    Source s((root + "disc\\missing.bmp").c_str());
    EXPECT_EQ(import(s), kUntouched);
    EXPECT_EQ(s.record.delivered, 1u);
    EXPECT_GE(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);  // the disc was asked for
    WritePrivateProfileStringA("Store", "CdRoots", "", ini.c_str());
    StoreReadIni(nullptr, ini.c_str());
}

// ---------------------------------------------------------------- the store

TEST_F(PageImageImport, StoreImagesAreReadByTheirLowerCaseNameAtPreviewSizeOnLineWith5200) {
    CreateDirectoryA((root + "STORE").c_str(), nullptr);
    ASSERT_EQ(OpenStore((root + "STORE").c_str(), nullptr, 1, 0), 0);
    ASSERT_TRUE(store_test::AddBlock("img1.bmp", 8, 6, kRed));  // the preview's 4:3
    const int32_t version = theAppState.m_nVideoProcessorVersion;
    const int online = g_onlineMode;
    const struct {
        int32_t version;
        int online;
        bool preview;  // read at 136 x 102 and handed over as a program-made source
    } cases[] = {{5100, 1, false}, {5200, 0, false}, {5200, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " on-line " << c.online);
        theAppState.m_nVideoProcessorVersion = c.version;
        g_onlineMode = c.online;
        Source s("IMG1.BMP");
        EXPECT_EQ(import(s), kRed);
        EXPECT_EQ(s.record.delivered, 0u);
        EXPECT_STREQ(s.record.path, c.preview ? "" : "img1.bmp");
    }
    // A name the store does not hold goes on to the disk.
    ASSERT_TRUE(sbtest::WriteBmp(prog + "img2.bmp", kBlue));
    EXPECT_EQ(import("IMG2.BMP"), kBlue);
    theAppState.m_nVideoProcessorVersion = version;
    g_onlineMode = online;
    CloseStore();
}

// ---------------------------------------------------------------- the command

// The engine's library requests carry their request flags in the source's option
// word, among them the bit the converter reads as "bytes in memory": a request
// that names a file is still read from that file.
TEST_F(PageImageImport, ALibraryRequestsFlagsDoNotTurnItsFileIntoAMemorySource) {
    ASSERT_TRUE(sbtest::WriteBmp(prog + "x.bmp", kRed));
    constexpr uint32_t kLogoDefinitionFlags = 0x20900040u;  // every request, logo, slot definition
    Source s("x.bmp", kLogoDefinitionFlags);
    Target t;
    void* request[3] = {&s.record, &t.record, nullptr};
    ImportPageImageRequest(nullptr, request);
    EXPECT_EQ(t.colour(), kRed);
    EXPECT_EQ(s.record.delivered, 0u);
    EXPECT_EQ(s.record.options, kLogoDefinitionFlags) << "the request's flags are its own";
}

TEST_F(PageImageImport, TheCommandServesThePendingRequestOfTheCallbackOnly) {
    ASSERT_TRUE(sbtest::WriteBmp(prog + "x.bmp", kRed));
    InstallPageImageImport();
    ASSERT_TRUE(g_switchEntries.importPageImage);
    Source s("x.bmp");
    Target t;
    void* request[3] = {&s.record, &t.record, nullptr};
    g_pPendingPictureRequest = request;
    g_bPictureRequestBusy = 1;
    g_switchEntries.importPageImage(&ff.frame);
    g_bPictureRequestBusy = 0;
    g_pPendingPictureRequest = nullptr;
    EXPECT_EQ(t.colour(), kRed);
    // Outside the callback and outside a command of this thread nothing is read.
    Source other("x.bmp");
    Target none;
    g_switchEntries.importPageImage(&ff.frame);
    EXPECT_EQ(none.colour(), kUntouched);
    EXPECT_EQ(other.record.delivered, 1u);
}

}  // namespace
