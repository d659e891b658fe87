/*
 * Tests the store-prefix check and the loader's results for a store name, a small image file and a
 * missing one.
 */
#include "depotshim.h"
#include "td_testsupport.h"
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

TEST(Depotshim, StoreNames) {
    EXPECT_TRUE(DepotIsStoreName("STORE:folio1/7"));
    EXPECT_TRUE(DepotIsStoreName("store:x"));
    EXPECT_FALSE(DepotIsStoreName("C:\\images\\a.bmp"));
    EXPECT_FALSE(DepotIsStoreName("STOR"));
    EXPECT_FALSE(DepotIsStoreName(nullptr));
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    std::strcpy(s.path, "STORE:x");
    EXPECT_NE(DepotLoadImage(&s, nullptr), 0);
}

TEST(Depotshim, ReadsAFileSizeThroughTheConverter) {
    td_test::TempDir dir;
    std::string path = dir.file("a.tga");
    // An 18-byte header, then 2 x 3 pixels of 3 bytes, all left 0.
    unsigned char tga[18 + 2 * 3 * 3] = {0, 0, 2};
    // Low bytes of the little-endian width and height, then the bits per pixel.
    tga[12] = 2; tga[14] = 3; tga[16] = 24;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tga), sizeof tga);
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    std::strcpy(s.path, path.c_str());
    ASSERT_EQ(DepotLoadImage(&s, nullptr), 0);
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(s.height, 3);
    // Only the path changes, so the tag check still passes.
    std::strcpy(s.path, dir.file("missing.tga").c_str());
    EXPECT_NE(DepotLoadImage(&s, nullptr), 0);
}
