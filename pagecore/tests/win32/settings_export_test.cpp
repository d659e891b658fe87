#include <gtest/gtest.h>

#include "td_testsupport.h"

// The video-parameter export answers by ordinal; an unknown parameter is -1.
TEST(PagecoreExports, VideoParameterByOrdinal) {
    td_test::Module m("pagecore.dll");
    ASSERT_TRUE(m);
    auto video = m.ordinal<double (*)(int)>(180);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video(7), -1.0);
    EXPECT_EQ(video(-1), -1.0);
    EXPECT_EQ(m.named<double (*)(int)>("PageApiGetVideoParameter"), video);
}
