// Operation 17 answered from the video format record.
#include "video_format.h"

#include <gtest/gtest.h>

#include <cstring>

// Fills one record, then puts each kind of query to it through one buffer that is input as well as
// output: with argument 1, its second word picks the block to answer with. The buffer is refilled
// before each successful query, so words left by the previous answer cannot satisfy the checks.
TEST(VideoFormat, HeaderAndBlocksByArgumentAndId) {
    VideoFormatRecord rec;
    VideoFormatInit(&rec);
    rec.boardId = 2;
    rec.width = 640;
    rec.height = 480;
    rec.boardCaps = 0x30000003u;
    uint32_t buf[40];

    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_EQ(VideoFormatAnswer(&rec, 0, buf), 1);
    EXPECT_EQ(buf[0], 24u);
    EXPECT_EQ(buf[5], 1u);
    EXPECT_EQ(buf[6], 0xEEEEEEEEu);  // 24 bytes only

    std::memset(buf, 0, sizeof buf);
    ASSERT_EQ(VideoFormatAnswer(&rec, 1, buf), 1);  // second word 0: block 0
    EXPECT_EQ(buf[0], 88u);
    EXPECT_EQ(buf[2], 2u);
    EXPECT_EQ(buf[7], 640u);
    EXPECT_EQ(buf[8], 480u);

    std::memset(buf, 0xEE, sizeof buf);
    // The id goes in after the fill, which would otherwise overwrite it.
    buf[1] = VIDEO_FORMAT_CAPS_ID;
    ASSERT_EQ(VideoFormatAnswer(&rec, 1, buf), 1);
    EXPECT_EQ(buf[0], 28u);
    EXPECT_EQ(buf[1], VIDEO_FORMAT_CAPS_ID);
    EXPECT_EQ(buf[5], 0x30000003u);
    EXPECT_EQ(buf[7], 0xEEEEEEEEu);  // 28 bytes only

    // A known id does not rescue argument 2, and argument 1 does not rescue an unknown id.
    struct Refused {
        uint32_t argument, id;
    } refused[] = {{2, VIDEO_FORMAT_CAPS_ID}, {2, 0}, {1, 0x1234}, {0xFFFFFFFFu, 0}};
    for (const auto& r : refused) {
        std::memset(buf, 0, sizeof buf);
        buf[1] = r.id;
        EXPECT_EQ(VideoFormatAnswer(&rec, r.argument, buf), 0) << r.argument << " " << r.id;
    }
    EXPECT_EQ(VideoFormatAnswer(&rec, 0, nullptr), 0);
    EXPECT_EQ(VideoFormatAnswer(nullptr, 0, buf), 0);
}
