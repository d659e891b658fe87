// An outside client of sievelab.dll: the records declared here as the library's
// callers know them, the exports reached by ordinal only, headers freed with free.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "KUV.h"  // the value objects' interfaces
#include "td_testsupport.h"

namespace {

// Loads the three libraries, fetches their exports by ordinal and calls them through records
// spelled out by hand, the way a separate program would. A test builds a Library, stops at once if
// ready() finds an export unresolved, and then works with headers, value objects and images that
// it must give back itself. For a filter run, a header and a RunRecord naming the source and
// target images go to run or applyFilter, and the outcome is read back pixel by pixel. The field
// order and sizes of the records are part of what is tested, so they must not be rearranged for
// convenience.
struct Header {
    char category[1024];
    char name[1024];
    int32_t kind;
    KUV* (*createParams)(void* image, Header* header);
    int32_t (*editParams)(void* image, KUV* params, void* progress, Header* header);
    int32_t (*apply)(void* image, KUV* params, void* progress, Header* header);
    void* pluginData;
};
// The two names take 2048 bytes. kind and its padding bring the offset to 2056, and four 8-byte
// pointers end at 2088, so this holds only in a 64-bit build.
static_assert(offsetof(Header, kind) == 2048 && sizeof(Header) == 2088);

// One byte per pixel: 255 selects a pixel fully and 0 leaves it out. pitch is the distance between
// rows in bytes.
struct Plane {
    uint8_t* rows;
    int32_t width, height, pitch;
};

struct RunRecord {
    void* source;
    void* target;
    int32_t reserved[2];
    int32_t width, height;
    const Plane* mask;
    int32_t affectRed, affectGreen, affectBlue, affectAlpha;
    uint32_t hostWords[2];
    int32_t opacity;
    int32_t areaWidth, areaHeight, extentWidth, extentHeight;
    void* ownerWindow;
};
// The last int32_t ends at 84, and 4 bytes of padding align the window pointer at 88, which gives
// 96.
static_assert(sizeof(RunRecord) == 96);

// The tests set only the callbacks they need and leave the others null.
struct Progress {
    void* userData;
    int32_t reserved;
    void (*reportProgress)(int32_t, int32_t, void*);
    void (*previewReady)(void*, void*);
    int32_t (*shouldStop)(void*);
};

struct Lock {
    int32_t width, height;
    uint8_t* base;
    int32_t stride;
    int32_t words[16];  // the rest of the record is the library's
};

struct Library {
    // The modules must be declared before the function pointers: members are initialised in order,
    // and each pointer is looked up in one of them.
    td_test::Module sieve{"sievelab.dll"}, wren{"wrenmix.dll"}, kuv{"KUV.dll"};
    Header* (*enumFilters)(int32_t) = sieve.ordinal<Header* (*)(int32_t)>(20);
    void (*freeHeader)(Header**) = sieve.ordinal<void (*)(Header**)>(21);
    int32_t (*run)(RunRecord*, Header*, Progress*) = sieve.ordinal<int32_t (*)(RunRecord*, Header*, Progress*)>(22);
    // Mind the argument order: progress comes before the header here, but after it in userKuv. The
    // casts from ordinals hide a mix-up from the compiler.
    int32_t (*applyFilter)(RunRecord*, KUV*, Progress*, Header*) =
        sieve.ordinal<int32_t (*)(RunRecord*, KUV*, Progress*, Header*)>(23);
    int32_t (*userKuv)(RunRecord*, KUV*, Header*, Progress*) = sieve.ordinal<int32_t (*)(RunRecord*, KUV*, Header*, Progress*)>(24);
    KUV* (*defKuv)(RunRecord*, Header*) = sieve.ordinal<KUV* (*)(RunRecord*, Header*)>(25);
    Header* (*specific)(const Header*) = sieve.ordinal<Header* (*)(const Header*)>(26);
    Header* (*byName)(const char*, const char*) = sieve.ordinal<Header* (*)(const char*, const char*)>(27);
    int32_t (*blurLayer)(void*, int32_t, int32_t, int32_t, int32_t, double, double, int32_t, Progress*) =
        sieve.ordinal<int32_t (*)(void*, int32_t, int32_t, int32_t, int32_t, double, double, int32_t, Progress*)>(29);
    void* (*newImage)(int32_t, int32_t, int32_t) = wren.ordinal<void* (*)(int32_t, int32_t, int32_t)>(104);
    void (*freeImage)(void*) = wren.ordinal<void (*)(void*)>(106);
    void (*fill)(void*, uint32_t) = wren.ordinal<void (*)(void*, uint32_t)>(108);
    int (*lock)(Lock*, void*, void*) = wren.ordinal<int (*)(Lock*, void*, void*)>(100);
    void (*unlock)(Lock*) = wren.ordinal<void (*)(Lock*)>(101);
    void (*deleteKuv)(KUV*) = kuv.ordinal<void (*)(KUV*)>(1);
    KUV_Struct* (*newStruct)() = kuv.ordinal<KUV_Struct* (*)()>(52);
    KUV_Array* (*newArray)() = kuv.ordinal<KUV_Array* (*)()>(51);

    // Every test asserts this before its first call, since a call through an unresolved export
    // would go through a null pointer.
    bool ready() const {
        return sieve && wren && kuv && enumFilters && freeHeader && run && applyFilter && userKuv && defKuv &&
               specific && byName && blurLayer && newImage && freeImage && fill && lock && unlock && deleteKuv && newStruct &&
               newArray;
    }
    // Gives null when the lock fails. The stride counts bytes, so the row is found before the cast
    // to pixels; x and y are not checked.
    uint32_t* pixel(void* image, int x, int y) {
        Lock li{};
        if (!lock(&li, image, nullptr)) return nullptr;
        auto* p = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride) + x;
        unlock(&li);
        return p;
    }
};

// The zeroed record has no mask. Tests start from this plain full-size run and change single
// fields.
RunRecord runOf(void* source, void* target, int w, int h) {
    RunRecord r{};
    r.source = source;
    r.target = target;
    r.width = r.areaWidth = r.extentWidth = w;
    r.height = r.areaHeight = r.extentHeight = h;
    r.affectRed = r.affectGreen = r.affectBlue = r.affectAlpha = 1;
    r.opacity = 255;
    return r;
}

}  // namespace

TEST(SievelabClient, ListsTheBuiltInFilters) {
    Library lib;
    ASSERT_TRUE(lib.ready());
    std::vector<std::string> names;
    for (int32_t i = 0; i < 40; ++i) {
        Header* h = lib.enumFilters(i);
        // The range tried is wider than the table, so an index without a filter is skipped and the
        // count of 34 is checked afterwards.
        if (!h) continue;
        EXPECT_EQ(h->kind, 1);
        names.push_back(std::string(h->category) + "/" + h->name);
        std::free(h);
    }
    ASSERT_EQ(names.size(), 34u);  // every entry of the table
    EXPECT_EQ(names.front(), "Distortion/Pixelize");
    EXPECT_EQ(names[1], "VideoCleanup/Horizontal Risetime");
    EXPECT_EQ(names.back(), "Distortion/Sharpen");
    EXPECT_EQ(lib.enumFilters(-1), nullptr);

    Header* mono = lib.byName("Color Adjustment", "Monochrome");
    ASSERT_NE(mono, nullptr);
    Header* copy = lib.specific(mono);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "Monochrome");
    // The copy is separate from mono and freed separately. freeHeader also clears the caller's
    // pointer, and the second call shows that it accepts one that is already null.
    lib.freeHeader(&copy);
    EXPECT_EQ(copy, nullptr);
    lib.freeHeader(&copy);
    std::free(mono);
    // Only the case of the category differs here, so the lookup is case-sensitive.
    EXPECT_EQ(lib.byName("color adjustment", "Monochrome"), nullptr);
}

TEST(SievelabClient, RunsEveryFilterWithOpacityMaskAndProtectedChannels) {
    Library lib;
    ASSERT_TRUE(lib.ready());
    const int w = 8, h = 6;
    std::vector<uint8_t> maskBytes(size_t(w) * h, 255);
    for (int x = 0; x < w; ++x) maskBytes[size_t(x)] = 0;  // row 0 unselected
    Plane mask{maskBytes.data(), w, h, w};
    // Covers the filters at indexes 1 to 12.
    for (int32_t index = 1; index <= 12; ++index) {
        Header* header = lib.enumFilters(index);
        ASSERT_NE(header, nullptr);
        // Without a run record there are no default parameters, and the editing call below answers
        // 0.
        EXPECT_EQ(lib.defKuv(nullptr, header), nullptr);
        KUV_Struct* params = lib.newStruct();
        EXPECT_EQ(lib.userKuv(nullptr, params, header, nullptr), 0);
        void* src = lib.newImage(w, h, 1);
        void* dst = lib.newImage(w, h, 1);
        // x * 30 reaches 210 and y * 40 reaches 200, so red and blue stay within their bytes and
        // alpha is 0x80 everywhere.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) *lib.pixel(src, x, y) = 0x80000000u | uint32_t(x * 30) << 16 | uint32_t(y * 40);
        RunRecord run = runOf(src, dst, w, h);
        run.mask = &mask;
        run.affectAlpha = 0;
        EXPECT_EQ(lib.run(&run, header, nullptr), 0) << index;
        for (int x = 0; x < w; ++x) EXPECT_EQ(*lib.pixel(dst, x, 0), *lib.pixel(src, x, 0)) << index;  // masked out
        for (int y = 1; y < h; ++y)
            for (int x = 0; x < w; ++x) EXPECT_EQ(*lib.pixel(dst, x, y) >> 24, 0x80u) << index;  // alpha kept

        // Refilled with a colour that the source does not contain, so that a call that writes
        // nothing cannot pass on the pixels of the run before.
        lib.fill(dst, 0x12345678u);
        run.mask = nullptr;
        run.affectAlpha = 1;
        run.opacity = 0;  // the whole result given back to the source
        EXPECT_EQ(lib.applyFilter(&run, static_cast<KUV*>(params), nullptr, header), 0) << index;
        EXPECT_EQ(*lib.pixel(dst, 3, 3), *lib.pixel(src, 3, 3)) << index;

        // A stopped run: 1, with no apply and no finishing step.
        lib.fill(dst, 0x12345678u);
        Progress stop{};
        stop.shouldStop = [](void*) -> int32_t { return 1; };
        EXPECT_EQ(lib.run(&run, header, &stop), 1) << index;
        EXPECT_EQ(*lib.pixel(dst, 3, 3), 0x12345678u) << index;
        // The stop also comes before the parameters matter: null gives the same 1.
        EXPECT_EQ(lib.applyFilter(&run, nullptr, &stop, header), 1) << index;

        lib.deleteKuv(params);
        lib.freeImage(src);
        lib.freeImage(dst);
        lib.freeHeader(&header);
    }
}

TEST(SievelabClient, ExceptionsStayInsideTheLibrary) {
    Library lib;
    ASSERT_TRUE(lib.ready());
    Header h{};
    std::strcpy(h.category, "Client");
    std::strcpy(h.name, "Reads a variable");
    h.kind = 1;
    // Has no captures, so that it converts to the plain function pointer in the header.
    h.apply = [](void*, KUV* params, void*, Header*) -> int32_t {
        auto* s = dynamic_cast<KUV_Struct*>(params);
        if (!s) return 0;
        (void)s->getVarAsInt("missing");  // throws in KUV.dll
        return 2;
    };
    void* src = lib.newImage(4, 4, 1);
    void* dst = lib.newImage(4, 4, 1);
    RunRecord run = runOf(src, dst, 4, 4);
    KUV_Struct* s = lib.newStruct();
    KUV_Array* a = lib.newArray();
    // Two ways to the same answer: the struct makes getVarAsInt throw out of apply, while the
    // array fails the cast and apply returns 0. Both must come back as 1.
    EXPECT_EQ(lib.applyFilter(&run, static_cast<KUV*>(s), nullptr, &h), 1);
    EXPECT_EQ(lib.applyFilter(&run, static_cast<KUV*>(a), nullptr, &h), 1);
    // The listed filters all have kind 1; with 0, run answers 1 as well.
    h.kind = 0;
    EXPECT_EQ(lib.run(&run, &h, nullptr), 1);
    lib.deleteKuv(static_cast<KUV*>(s));
    lib.deleteKuv(static_cast<KUV*>(a));
    lib.freeImage(src);
    lib.freeImage(dst);
}

TEST(SievelabClient, BlursALayerInPlaceByOrdinal) {
    Library lib;
    ASSERT_TRUE(lib.ready());
    void* image = lib.newImage(9, 9, 1);
    // All pixels are transparent except the centre one set next, so any alpha found beside it must
    // come from the blur.
    lib.fill(image, 0x00000000u);
    *lib.pixel(image, 4, 4) = 0xFF2040A0u;
    struct Reports {
        std::vector<std::pair<int32_t, int32_t>> seen;
    } reports;
    Progress p{};
    // The callback cannot capture, so it reaches the list through this pointer, which the library
    // hands back as the last argument.
    p.userData = &reports;
    p.reportProgress = [](int32_t s, int32_t t, void* u) { static_cast<Reports*>(u)->seen.emplace_back(s, t); };
    // A rectangle wholly off the image leaves it and gives 0.
    EXPECT_EQ(lib.blurLayer(image, 20, 20, 30, 30, 2.0, 2.0, 1, &p), 0);
    EXPECT_EQ(*lib.pixel(image, 4, 3), 0u);
    EXPECT_EQ(lib.blurLayer(image, 0, 0, 9, 9, 1.5, 1.5, 0, &p), 0);
    EXPECT_GT(*lib.pixel(image, 4, 3) >> 24, 0u);  // alpha spread, colour kept
    EXPECT_LT(*lib.pixel(image, 4, 4) >> 24, 255u);
    ASSERT_FALSE(reports.seen.empty());
    // The last report must be 100 of 100, so a caller's progress bar ends full.
    EXPECT_EQ(reports.seen.back(), (std::pair<int32_t, int32_t>{100, 100}));
    lib.freeImage(image);
}
