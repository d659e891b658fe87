// The job strip's thumbnails in the program (titledesk.exe in a process of its own):
// the picture a line keeps (the one the strip shows once the job is saved, and after
// it is opened again), read back from the saved job, shows the page as the page
// engine renders it, scaled to the thumbnail.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datakeep.h"
#include "koval32.h"
#include "program_driver.h"
#include "program_operator.h"

using namespace program_driver;

namespace {

// The columns and rows that hold lettering: bright pixels of a picture given as
// grey levels, width x height, top row first.
struct Extent {
    int left = -1, right = -1, top = -1, bottom = -1;
};

Extent extentOf(const std::vector<int>& grey, int width, int height, int threshold) {
    Extent e;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (grey[size_t(y) * size_t(width) + size_t(x)] < threshold) continue;
            if (e.left < 0 || x < e.left) e.left = x;
            if (x > e.right) e.right = x;
            if (e.top < 0) e.top = y;
            e.bottom = y;
        }
    return e;
}

// An exported picture's opaque pixels as grey levels (clear ones 0).
bool pictureGrey(const std::string& path, int* width, int* height, std::vector<int>* grey) {
    ImageSourceRecord source{};
    source.form = KV_FORM_TAG;
    std::snprintf(source.path, sizeof source.path, "%s", path.c_str());
    if (kvConvert(&source, nullptr) != KV_OK || !source.width || !source.height) return false;
    *width = source.width;
    *height = source.height;
    std::vector<uint32_t> pixels(size_t(*width) * size_t(*height), 0);
    struct { int32_t stride, rows; } span{*width * 4, *height};
    ImageTargetRecord target{};
    target.form = KV_FORM_TAG;
    target.pixelFormat = 0x0600;
    target.width = uint16_t(*width);
    target.rows = uint16_t(*height);
    target.bitsPerPixel = 32;
    target.rowAddress = kvPinPointer(pixels.data());
    target.rowSpan = kvPinPointer(&span);
    const int r = kvConvert(&source, &target);
    kvUnpinPointer(target.rowAddress);
    kvUnpinPointer(target.rowSpan);
    if (r != KV_OK) return false;
    grey->assign(pixels.size(), 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i], a = p >> 24;
        (*grey)[i] = int(((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) / 3 * a / 255);
    }
    return true;
}

std::string record(const std::string& path, int32_t key) {
    const int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    if (h < 0) return {};
    int32_t size = 0;
    void* data = DkRead(h, &key, nullptr, &size);
    std::string bytes = data ? std::string(static_cast<const char*>(data), size_t(size)) : std::string();
    if (data) DkFree(data);
    DkClose(h);
    return bytes;
}

}  // namespace

// A typed line kept in the job: the thumbnail the strip shows for it holds the
// lettering where the page holds it (scaled), not shifted aside.
TEST(ProgramStrip, ALinesThumbnailShowsTheTextWhereThePageHoldsIt) {
    ProgramOperator op;
    op.run.env = {{"TD_TUNDRA_ANSWER", "7"}};
    op.run.put("velmor.ini", "[Configuration]\nScanMode=NTSC\n");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));  // New
    ASSERT_TRUE(op.type("HELLO WORLD"));
    ASSERT_TRUE(op.command(875));  // the page stored as the event's line
    const std::string exported = op.file("page.png");
    op.choose(exported);
    ASSERT_TRUE(op.command(113));  // File > Export > Export Image...
    ASSERT_TRUE(waitForFile(exported, 30000)) << "the page engine exported no picture";
    const std::string job = op.file("strip.vlm");
    op.choose(job);
    ASSERT_TRUE(op.command(104));  // Save As
    ASSERT_TRUE(std::filesystem::exists(job));
    Sleep(500);  // the exported picture is written whole before it is read
    EXPECT_TRUE(op.exit());

    int pw = 0, ph = 0, tw = 0, th = 0;
    std::vector<int> page, thumb;
    ASSERT_TRUE(pictureGrey(exported, &pw, &ph, &page));
    // The line's picture (key event * 1000000 + line * 1000 + 100), a bitmap file.
    const std::string kept = record(job, 1 * 1000000 + 2 * 1000 + 100), thumbFile = op.file("thumb.bmp");
    ASSERT_GT(kept.size(), 2u) << "the job's line keeps no thumbnail";
    std::ofstream(thumbFile, std::ios::binary).write(kept.data(), std::streamsize(kept.size()));
    ASSERT_TRUE(pictureGrey(thumbFile, &tw, &th, &thumb));
    const Extent p = extentOf(page, pw, ph, 128), t = extentOf(thumb, tw, th, 64);
    ASSERT_GE(p.left, 0) << "no lettering on the page";
    ASSERT_GE(t.left, 0) << "no lettering in the thumbnail";
    // The page's extent scaled to the thumbnail, within two thumbnail pixels.
    auto scaled = [](int v, int from, int to) { return v * to / from; };
    EXPECT_NEAR(t.left, scaled(p.left, pw, tw), 2) << "the thumbnail's lettering is shifted aside";
    EXPECT_NEAR(t.right, scaled(p.right, pw, tw), 2);
    EXPECT_NEAR(t.top, scaled(p.top, ph, th), 2);
    EXPECT_NEAR(t.bottom, scaled(p.bottom, ph, th), 2);
}
