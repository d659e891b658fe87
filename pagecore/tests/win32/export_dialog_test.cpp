// The engine's image export without a path asks the toolkit's save dialog.
// The test program has its own copy of the engine's core: the dialog goes in
// as the DLL installs it (the host window comes from the font table test's
// copy of the engine's reports).
#include "../../files/win32/export_dialog_win32.cpp"
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "page_export.h"
#include "../page_fixture.h"
#include "td_testsupport.h"
#include "tundra32_dialogs.h"
#include "wrenmix.h"

using namespace pagetest;

TEST(ExportDialog, NoPathAsksTheToolkitAndWritesTheChoice) {
    td_test::TempDir dir;
    Page pg;
    WrenImage* img = WrenImageCreate(9, 5, 1);
    ASSERT_NE(img, nullptr);
    WrenImageFillPixel(img, 0xFF336699u);
    const std::string chosen = dir.file("grab.tga");
    TundraScriptImageDialog(chosen.c_str());
    EXPECT_EQ(ImageExportByExtension(pg.p, img, nullptr, 1, 1, 6, 3, 100), 1);
    std::ifstream f(chosen, std::ios::binary);
    std::vector<uint8_t> head(18);
    ASSERT_TRUE(f.read(reinterpret_cast<char*>(head.data()), 18));
    EXPECT_EQ(head[12] | head[13] << 8, 6);  // the copy of the rectangle
    EXPECT_EQ(head[14] | head[15] << 8, 3);
    TundraScriptImageDialog(nullptr);  // cancelled: a failure, nothing written
    EXPECT_EQ(ExportImageThroughLibrary(pg.p, img, "", 0, 0, 9, 5), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
    WrenImageFree(img);
}
