// The change notice reports the whole image and leaves its pixels.
#include <gtest/gtest.h>

#include <vector>

#include "corvane_changed.h"

namespace {

// The rectangle starts at -1, so a hook that never ran cannot pass for one that reported a corner
// at 0.
struct Heard {
    WrenImage* image = nullptr;
    int32_t rect[4] = {-1, -1, -1, -1};
    int count = 0;
};

TEST(CorvaneChanged, ReportsTheWholeImageToTheHook) {
    std::vector<uint32_t> px(6 * 4, 0x12345678u);
    WrenImage* im = WrenImageWrap(px.data(), 6, 4, 6 * 4);
    CorvaneImageChanged(im);  // no hook: nothing
    Heard heard;
    CorvaneSetChangeHook(
        [](WrenImage* image, const int32_t* rect, void* context) {
            auto* h = static_cast<Heard*>(context);
            h->image = image;
            for (int i = 0; i < 4; ++i) h->rect[i] = rect[i];
            ++h->count;
        },
        &heard);
    // The one call that counts: a null image is not reported, and the hook is gone before the last
    // call.
    CorvaneImageChanged(im);
    CorvaneImageChanged(nullptr);
    // Removed before heard goes out of scope, since the hook holds its address.
    CorvaneSetChangeHook(nullptr, nullptr);
    CorvaneImageChanged(im);
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(heard.image, im);
    EXPECT_EQ(heard.rect[2], 6);
    EXPECT_EQ(heard.rect[3], 4);
    // The OR is 0 only when left and top are both 0.
    EXPECT_EQ(heard.rect[0] | heard.rect[1], 0);
    for (uint32_t p : px) EXPECT_EQ(p, 0x12345678u);
    WrenImageFree(im);
}

}  // namespace
