/*
 * Checks the registry of built-in filters: listing them by index, finding them by texts, comparing
 * headers and freeing them. EnumFilters and the two lookups hand out headers that the caller owns,
 * so the tests free what they get. A filter is identified by its kind, category and name together,
 * and each part is changed in turn to show that it counts. Kind 0 marks a header that the exports
 * tried here must refuse before any of the filter's callbacks runs.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixture.h"
#include "sievelab_internal.h"

using namespace sieve_test;

TEST(FilterRegistry, EnumeratesTheBuiltTableEntries) {
    struct Entry {
        int index;
        const char* category;
        const char* name;
    };
    // Just these indexes are checked. The gaps, such as 16 to 26, are left out, so a change there
    // doesn't show up here.
    const Entry built[] = {
        {1, "VideoCleanup", "Horizontal Risetime"}, {2, "VideoCleanup", "Repeat Field 1"},
        {3, "VideoCleanup", "Repeat Field 2"},      {4, "VideoCleanup", "Interpolate Field 1"},
        {5, "VideoCleanup", "Interpolate Field 2"}, {6, "VideoCleanup", "Adaptive Field 1"},
        {7, "VideoCleanup", "Adaptive Field 2"},    {8, "VideoCleanup", "Average Field 1"},
        {9, "VideoCleanup", "Average Field 2"},     {10, "Color Adjustment", "Monochrome"},
        {11, "Color Adjustment", "Invert Color"},   {12, "Alpha Adjustment", "Invert Key"},
        {13, "VideoCleanup", "Reduce Flicker"},     {14, "VideoCleanup", "Remove Flicker"},
        {15, "VideoCleanup", "Chroma Antialiasing"}, {27, "Legalize", "Simple NTSC Legalize"},
        {30, "Legalize", "Simple PAL Legalize"},
    };
    for (const Entry& e : built) {
        FilterHeader* h = EnumFilters(e.index);
        ASSERT_NE(h, nullptr) << e.index;
        EXPECT_STREQ(h->category, e.category);
        EXPECT_STREQ(h->name, e.name);
        EXPECT_EQ(h->kind, 1);
        EXPECT_EQ(h->createParams, nullptr);
        EXPECT_EQ(h->editParams, nullptr);
        EXPECT_NE(h->apply, nullptr);
        EXPECT_EQ(h->pluginData, nullptr);
        std::free(h);  // a header is a block of the C run-time
    }
    // Past the table and negative.
    for (int index : {34, 35, -1, INT32_MIN}) EXPECT_EQ(EnumFilters(index), nullptr) << index;
}

// Freeing takes the address of the pointer so that it can clear it, which makes a second free of
// the same variable harmless. A null address is accepted as well.
TEST(FilterRegistry, FreeClearsTheCallersPointer) {
    FilterHeader* h = EnumFilters(12);
    ASSERT_NE(h, nullptr);
    FreeFilterHeader(&h);
    EXPECT_EQ(h, nullptr);
    FreeFilterHeader(&h);  // a pointer to NULL
    FreeFilterHeader(nullptr);
    FilterHeader* made = AllocFilterHeader();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, 1);
    EXPECT_EQ(made->apply, nullptr);
    EXPECT_EQ(made->name[0], 0);
    FreeFilterHeader(&made);
}

TEST(FilterRegistry, FindsByExactCategoryAndName) {
    FilterHeader* mono = GetVelmoraFilterByName("Color Adjustment", "Monochrome");
    ASSERT_NE(mono, nullptr);
    EXPECT_STREQ(mono->name, "Monochrome");
    // The header found serves as the key; mono stays the caller's and is freed separately from the
    // copy.
    FilterHeader* again = GetSpecificFilter(mono);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, mono);  // a fresh copy
    EXPECT_EQ(again->apply, mono->apply);
    FreeFilterHeader(&again);

    EXPECT_EQ(GetVelmoraFilterByName("color adjustment", "Monochrome"), nullptr);  // case counts
    EXPECT_EQ(GetVelmoraFilterByName("Color Adjustment", "Monochrome "), nullptr);
    EXPECT_EQ(GetVelmoraFilterByName("Color Adjustment", nullptr), nullptr);
    // A text that fills the whole field is never terminated in the probe: no match.
    std::string longName = std::string("Monochrome") + std::string(1024 - 10, ' ');
    // Ten letters and 1014 spaces make 1024 characters, which leaves no room for a terminator.
    EXPECT_EQ(GetVelmoraFilterByName("Color Adjustment", longName.c_str()), nullptr);
    std::string exact(1024, 'M');
    EXPECT_EQ(GetVelmoraFilterByName(exact.c_str(), exact.c_str()), nullptr);

    // Another kind with the same texts is another filter.
    mono->kind = 2;
    EXPECT_EQ(GetSpecificFilter(mono), nullptr);
    EXPECT_EQ(GetSpecificFilter(nullptr), nullptr);
    FreeFilterHeader(&mono);
}

TEST(FilterRegistry, KindZeroIsRefusedByEveryExport) {
    TestFilter f;
    f.header.kind = 0;
    Picture src(4, 4, 0xFF102030u), dst(4, 4, 0xFFFFFFFFu);
    FilterImage run = RunOf(src, dst);
    KUV* params = TestDefaults();
    // A refusal reads differently by export: 1 from the two that run a filter, 0 from
    // GetFilterUserKuv and null from those that return a pointer.
    EXPECT_EQ(sievelab(&run, &f.header, nullptr), 1);
    EXPECT_EQ(ApplyFilter(&run, params, nullptr, &f.header), 1);
    EXPECT_EQ(GetFilterUserKuv(&run, params, &f.header, nullptr), 0);
    EXPECT_EQ(GetFilterDefKuv(&run, &f.header), nullptr);
    EXPECT_EQ(GetSpecificFilter(&f.header), nullptr);
    // The counts are summed, so a single callback of any sort would fail this.
    EXPECT_EQ(f.creates + f.edits + f.applies, 0);
    EXPECT_EQ(dst.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(IsValidFilterHeader(&f.header), nullptr);
    EXPECT_EQ(IsValidFilterHeader(static_cast<FilterHeader*>(nullptr)), nullptr);
    // Nothing but the kind changes, so it alone decided the refusal above.
    f.header.kind = 1;
    EXPECT_EQ(IsValidFilterHeader(&f.header), &f.header);
    DeleteKUV(params);
}

TEST(FilterRegistry, SameFilterComparesKindAndTexts) {
    FilterHeader a{}, b{};
    a.kind = b.kind = 1;
    std::strcpy(a.category, "X");
    std::strcpy(b.category, "X");
    std::strcpy(a.name, "Y");
    std::strcpy(b.name, "Y");
    // "Y" ends at index 1, so a comparison of the whole field would see this byte while one of the
    // texts doesn't.
    b.name[5] = 'z';  // after the terminator: not part of the text
    EXPECT_TRUE(SameFilter(&a, &b));
    b.kind = 2;
    EXPECT_FALSE(SameFilter(&a, &b));
    EXPECT_FALSE(SameFilter(&a, nullptr));
    // Two missing headers are not the same filter, although the pointers are equal.
    EXPECT_FALSE(SameFilter(nullptr, nullptr));
}
