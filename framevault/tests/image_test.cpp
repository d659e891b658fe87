// Registered images, image files and their residency, the whole-image cache.
#include "fixture.h"

#include <fstream>

using namespace VLX;
using fvtest::RowLog;

class Registry : public fvtest::Running {};

TEST_F(Registry, RefusesBadRegistrationsAndKeepsTheFirst) {
    RowLog log, other;
    EXPECT_EQ(IMRegisterImage("pic", RowLog::Provider, 640, 0, &log), 0);
    EXPECT_EQ(IMRegisterImage("pic", nullptr, 640, 480, &log), 0);
    EXPECT_EQ(IMRegisterImage("pic", RowLog::Provider, -1, 480, &log), 0);
    EXPECT_EQ(IMImageIsRegistered("pic"), 0);
    EXPECT_EQ(IMRegisterImage("pic", RowLog::Provider, 640, 480, &log), 1);
    EXPECT_EQ(IMRegisterImage("pic", RowLog::Provider, 10, 10, &other), 0);
    EXPECT_EQ(IMImageIsRegistered("pic"), 1);
    EXPECT_EQ(IMGetImageWidth("pic"), 640);  // from the registry, no provider call
    EXPECT_EQ(IMGetImageHeight("pic"), 480);
    EXPECT_TRUE(log.calls.empty());
    IMUnregisterImage("pic");
    EXPECT_EQ(IMImageIsRegistered("pic"), 0);
    EXPECT_EQ(IMRegisterImage(nullptr, RowLog::Provider, 1, 1, &log), 0);
}

TEST_F(Registry, ProviderRowsForWholeImagesAndSections) {
    RowLog log;
    ASSERT_EQ(IMRegisterImage("rel/pic.x", RowLog::Provider, 640, 480, &log), 1);
    WrenImage* sec = IMGetImageSection("rel/pic.x", 0, 100, 640, 150);
    ASSERT_NE(sec, nullptr);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0], std::make_pair(100, 150));
    EXPECT_EQ(log.names[0], "rel/pic.x");  // a registered name is never made absolute
    EXPECT_EQ(fvtest::Pixel(sec, 5, 0), 100u);
    EXPECT_EQ(sec->height, 50);
    IMReturnImage(sec);
    log.calls.clear();

    RowLog log2;
    ASSERT_EQ(IMRegisterImage("whole", RowLog::Provider, 640, 480, &log2), 1);
    WrenImage* im = IMGetImage("whole");
    ASSERT_NE(im, nullptr);
    ASSERT_EQ(log2.calls.size(), 1u);
    EXPECT_EQ(log2.calls[0], std::make_pair(0, 480));
    EXPECT_EQ(fvtest::Pixel(im, 639, 479), 479u);
    IMReturnImage(im);
}

class Residency : public fvtest::Running {
protected:
    void SetUp() override {
        Running::SetUp();
        ASSERT_EQ(IMRegisterImage("tall", RowLog::Provider, 8, 1000, &log), 1);
        file = std::make_unique<ImageFile>(Name::FromText("tall"));
    }
    void TearDown() override {
        file.reset();
        Running::TearDown();
    }
    RowLog log;
    std::unique_ptr<ImageFile> file;
};

TEST_F(Residency, SectionsReadOnlyTheirMissingRows) {
    WrenImage* a = file->GetSection({0, 100, 8, 200});
    ASSERT_NE(a, nullptr);
    WrenImage* b = file->GetSection({0, 50, 8, 80});  // above the resident rows
    ASSERT_NE(b, nullptr);
    WrenImage* c = file->Get();  // rows below are missing: all are read again
    ASSERT_NE(c, nullptr);
    std::vector<std::pair<int, int>> want{{100, 200}, {50, 100}, {0, 1000}};
    EXPECT_EQ(log.calls, want);
    EXPECT_EQ(file->FirstRow(), 0);
    EXPECT_EQ(file->EndRow(), 1000);
    EXPECT_EQ(file->Holds(), 3);
    for (WrenImage* i : {a, b, c}) file->Return(i);
    EXPECT_EQ(file->Holds(), 0);
    file->Return(c);  // once more: holds stay at 0
    EXPECT_EQ(file->Holds(), 0);
}

TEST_F(Residency, SwappedCornersAndOutOfRangeRows) {
    WrenImage* v = file->GetSection({8, 300, 0, 250});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->width, 8);
    EXPECT_EQ(v->height, 50);
    EXPECT_EQ(log.calls.back(), std::make_pair(250, 300));
    file->Return(v);
    WrenImage* w = file->GetSection({0, -40, 8, 20});  // clamped to row 0
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(log.calls.back(), std::make_pair(0, 250));  // rows above: up to the resident ones
    file->Return(w);
    WrenImage* x = file->GetSection({0, 990, 8, 5000});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->height, 10);
    EXPECT_EQ(log.calls.back(), std::make_pair(0, 1000));  // the rows below: the span again
    file->Return(x);
    EXPECT_EQ(file->GetSection({0, 10, 0, 40}), nullptr);  // empty: no view, no hold
    EXPECT_EQ(file->Holds(), 0);
}

TEST_F(Residency, KeepsSixSpareViews) {
    std::vector<WrenImage*> views;
    for (int i = 0; i < 7; ++i) views.push_back(file->GetSection({0, i, 8, i + 1}));
    for (WrenImage* v : views) file->Return(v);
    EXPECT_EQ(file->SpareCount(), 6u);
    WrenImage* again = file->GetSection({1, 2, 3, 4});
    EXPECT_EQ(file->SpareCount(), 5u);  // a spare was reused
    EXPECT_EQ(again->width, 2);
    file->Return(again);
}

class Files : public fvtest::Running {};

TEST_F(Files, LoadsBmpAndTgaAndRefusesAFailedRead) {
    fvtest::WriteImage(dir.file("a.bmp"), 30, 20);
    fvtest::WriteImage(dir.file("b.tga"), 30, 20, 32);
    for (const char* n : {"a.bmp", "b.tga"}) {
        WrenImage* im = IMGetImage(File(n).c_str());
        ASSERT_NE(im, nullptr) << n;
        EXPECT_EQ(im->width, 30);
        EXPECT_EQ(fvtest::Pixel(im, 29, 19), fvtest::PixelAt(29, 19));
        IMReturnImage(im);
    }
    // A run-length TGA whose header is sound but whose rows are cut short: the
    // size is known, the rows fail, and no image is served.
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 10;
    tga[12] = 4;
    tga[14] = 4;
    tga[16] = 24;
    tga.insert(tga.end(), {0x83, 1, 2, 3});  // 4 of 16 pixels
    std::string cut = File("cut.tga");
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    EXPECT_EQ(IMGetImageWidth(cut.c_str()), 4);
    EXPECT_EQ(IMGetImage(cut.c_str()), nullptr);
    EXPECT_EQ(IMGetImageSection(cut.c_str(), 0, 0, 4, 2), nullptr);
    ImageFile* entry = lib->group.whole.Find(Name::FromText(cut.c_str()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Holds(), 0);
    EXPECT_EQ(entry->ResidentSize(), 0u);
    EXPECT_LE(entry->EndRow(), entry->FirstRow());  // nothing resident
    EXPECT_EQ(entry->Image(), nullptr);  // and the memory of the rows went back
    // A held image keeps its memory when a later read fails.
    WrenImage* top = IMGetImageSection(cut.c_str(), 0, 3, 4, 4);  // the file's first row is whole
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(IMGetImage(cut.c_str()), nullptr);
    EXPECT_EQ(entry->Image(), top->parent);
    EXPECT_EQ(entry->Holds(), 1);
    IMReturnImage(top);
    // Once the file is whole, the next Get after a refresh reads it (the row
    // that was read stays as it was until then).
    fvtest::WriteImage(cut, 4, 4, 24);
    IMRefreshImage(cut.c_str());
    WrenImage* im = IMGetImage(cut.c_str());
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(fvtest::Pixel(im, 3, 3), fvtest::PixelAt(3, 3));
    IMReturnImage(im);
}

TEST_F(Files, RowsWithoutMemoryAreNeitherWrittenNorServed) {
    std::string p = File("mem.bmp");
    fvtest::WriteImage(p, 64, 64);
    {
        fvtest::NoMemory none;  // the pixel pages cannot be had
        EXPECT_EQ(IMGetImage(p.c_str()), nullptr);
        EXPECT_EQ(IMGetImageSection(p.c_str(), 0, 10, 64, 20), nullptr);
        EXPECT_EQ(IMGetTiledImage(p.c_str(), 30, 30), nullptr);
        EXPECT_EQ(IMGetScaledImage(p.c_str(), 30, 30), nullptr);
    }
    ImageFile* entry = lib->group.whole.Find(Name::FromText(p.c_str()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Holds(), 0);
    EXPECT_EQ(entry->ResidentSize(), 0u);
    WrenImage* im = IMGetImage(p.c_str());  // memory again: the rows are read now
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(fvtest::Pixel(im, 63, 63), fvtest::PixelAt(63, 63));
    IMReturnImage(im);
    WrenImage* t = IMGetTiledImage(p.c_str(), 30, 30);
    ASSERT_NE(t, nullptr);
    IMReturnImage(t);
}

TEST_F(Files, ANameLongerThanTheRecordReachesTheLoaderCut) {
    // A file whose full path is exactly 259 bytes, and a name that continues it.
    std::string dirPath = File("");
    while (!dirPath.empty() && (dirPath.back() == '/' || dirPath.back() == '\\')) dirPath.pop_back();
    const char sep = dirPath.find('\\') != std::string::npos ? '\\' : '/';
    ASSERT_LT(dirPath.size(), 200u);
    std::string full = dirPath + sep + std::string(259 - dirPath.size() - 1 - 4, 'n') + ".bmp";
    ASSERT_EQ(full.size(), 259u);
    fvtest::WriteImage(full, 7, 5);
    const Name longer = Name::FromText((full + "-and-what-follows").c_str());
    EXPECT_EQ(QueryImageWidth(longer), 7);
    EXPECT_EQ(QueryImageHeight(longer), 5);
    ImageFile f(longer);
    WrenImage* im = f.Get();
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(fvtest::Pixel(im, 6, 4), fvtest::PixelAt(6, 4));
    f.Return(im);
}

TEST_F(Files, MissingFileHasAnEmptyEntry) {
    std::string missing = File("missing.bmp");
    EXPECT_EQ(IMGetImage(missing.c_str()), nullptr);
    ImageFile* entry = lib->group.whole.Find(Name::FromText(missing.c_str()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(lib->group.whole.InUseSize(), 0u);
    EXPECT_EQ(lib->group.whole.IdleSize(), 0u);
    int w = 17, h = 19;
    IMGetImageWidthAndHeight(missing.c_str(), &w, &h);
    EXPECT_EQ(w, 17);
    EXPECT_EQ(h, 19);
}

class WholeCache : public fvtest::Running {
protected:
    // Three idle images of 64 x 64 (16 KB each) used at the given ticks.
    void MakeIdle(const std::vector<uint32_t>& ticks) {
        for (size_t i = 0; i < ticks.size(); ++i) {
            std::string p = File("i" + std::to_string(i) + ".bmp");
            fvtest::WriteImage(p, 64, 64);
            WrenImage* im = IMGetImage(p.c_str());
            ASSERT_NE(im, nullptr);
            IMReturnImage(im);
            lib->group.whole.Find(Name::FromText(p.c_str()))->SetLastUsedForTest(ticks[i]);
            names.push_back(p);
        }
    }
    bool Cached(size_t i) { return lib->group.whole.Find(Name::FromText(names[i].c_str())) != nullptr; }
    std::vector<std::string> names;
};

TEST_F(WholeCache, FreeIdleTakesTheLeastRecentlyUsedFirst) {
    MakeIdle({100, 300, 200});
    EXPECT_EQ(lib->group.whole.IdleSize(), 48u);
    EXPECT_EQ(lib->group.whole.FreeIdle(10), 16u);
    EXPECT_FALSE(Cached(0));
    EXPECT_TRUE(Cached(1));
    EXPECT_TRUE(Cached(2));
    EXPECT_EQ(lib->group.whole.FreeIdle(0), 0u);  // a request of 0 frees nothing
    EXPECT_EQ(lib->group.whole.EntryCount(), 2u);
    EXPECT_EQ(lib->group.whole.FreeIdle(1000), 32u);  // at least the idle total: all go
    EXPECT_EQ(lib->group.whole.EntryCount(), 0u);
}

TEST_F(WholeCache, RefreshReadsAHeldImageAgainInPlace) {
    std::string p = File("re.bmp");
    fvtest::WriteImage(p, 16, 12);
    WrenImage* held = IMGetImage(p.c_str());
    ASSERT_NE(held, nullptr);
    fvtest::WriteFlat(p, 16, 12, 0xFF336699u);
    EXPECT_EQ(fvtest::Pixel(held, 5, 5), fvtest::PixelAt(5, 5));  // nothing read until asked
    IMRefreshImage(p.c_str());
    EXPECT_EQ(fvtest::Pixel(held, 5, 5), 0xFF336699u);
    EXPECT_EQ(fvtest::Pixel(held, 15, 11), 0xFF336699u);
    EXPECT_EQ(IMGetImage(p.c_str()), held);  // the same object for its holders
    ImageFile* f = lib->group.whole.Find(Name::FromText(p.c_str()));
    EXPECT_EQ(f->Holds(), 2);
    IMReturnImage(held);
    IMReturnImage(held);
    IMRefreshImage(p.c_str());  // idle now: its pixels go until the next Get
    EXPECT_EQ(f->Image(), nullptr);
}

TEST_F(WholeCache, HeldImagesStayAndReturnsAreCounted) {
    MakeIdle({1, 2});
    WrenImage* held = IMGetImage(names[0].c_str());
    WrenImage* view = IMGetImageSection(names[0].c_str(), 0, 0, 10, 10);
    EXPECT_EQ(IMGetImage(names[0].c_str()), held);  // the same object for every holder
    IMReturnImage(held);
    ImageFile* f = lib->group.whole.Find(Name::FromText(names[0].c_str()));
    EXPECT_EQ(f->Holds(), 2);
    lib->group.whole.Refresh(Name::FromText(names[0].c_str()));
    EXPECT_EQ(f->Image(), held);  // a held image keeps its object
    lib->group.whole.FlushIdle();
    EXPECT_TRUE(Cached(0));
    EXPECT_FALSE(Cached(1));
    EXPECT_EQ(lib->group.whole.InUseSize(), 16u);
    std::vector<uint32_t> stray(4);
    EXPECT_FALSE(lib->group.whole.Return(reinterpret_cast<WrenImage*>(stray.data())));
    EXPECT_TRUE(lib->group.whole.Return(view));
    EXPECT_TRUE(lib->group.whole.Return(held));
    EXPECT_EQ(f->Holds(), 0);
}

namespace {
struct Reentrant {
    int w = 0, h = 0, calls = 0;
    static void Provider(const char* name, void* rows, int stride, int first, int end, void* user) {
        auto* r = static_cast<Reentrant*>(user);
        ++r->calls;
        IMGetImageWidthAndHeight(name, &r->w, &r->h);  // back into the library, same thread
        std::memset(rows, 0x11, size_t(stride) * size_t(end - first));
    }
};
}  // namespace

TEST_F(Registry, ProviderMayAskTheLibraryForItsOwnSize) {
    Reentrant r;
    ASSERT_EQ(IMRegisterImage("self", Reentrant::Provider, 12, 9, &r), 1);
    WrenImage* im = IMGetImage("self");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.w, 12);
    EXPECT_EQ(r.h, 9);
    IMReturnImage(im);
}

TEST_F(Registry, AWiderReRegistrationNeverWritesPastACachedImage) {
    RowLog narrow, wide;
    ASSERT_EQ(IMRegisterImage("grow", RowLog::Provider, 10, 10, &narrow), 1);
    WrenImage* v = IMGetImageSection("grow", 0, 0, 10, 2);
    ASSERT_NE(v, nullptr);
    IMReturnImage(v);
    IMUnregisterImage("grow");
    ASSERT_EQ(IMRegisterImage("grow", RowLog::Provider, 40, 40, &wide), 1);
    // The cached 10 x 10 image still stands; its missing rows are not asked of a
    // provider that would write 40 pixels a row into it, and rows that nobody
    // filled are not served as an image.
    EXPECT_EQ(IMGetImageSection("grow", 0, 5, 10, 8), nullptr);
    EXPECT_TRUE(wide.calls.empty());
    ImageFile* entry = lib->group.whole.Find(Name::FromText("grow"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Holds(), 0);
    EXPECT_LE(entry->EndRow(), entry->FirstRow());  // a failed span leaves nothing resident
    IMRefreshImage("grow");  // idle: its image goes, and the next Get takes the new size
    WrenImage* im = IMGetImage("grow");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->width, 40);
    ASSERT_EQ(wide.calls.size(), 1u);
    EXPECT_EQ(wide.calls[0], std::make_pair(0, 40));
    IMReturnImage(im);
}
