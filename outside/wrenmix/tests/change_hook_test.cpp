// An image's change hook: flushing a view reports its rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "wrenmix.h"

namespace {

// Collects what the hook reports. The hook holds only a pointer to it, so it has to outlive every
// flush that can reach the hook. The view pointers are kept for comparison.
struct Heard {
    std::vector<std::vector<int32_t>> rects;
    std::vector<WrenImage*> views;
};

// Runs inside the flush. The rectangle is read from the view that was flushed, and the hook's user
// pointer leads back to the test's own record. The ASSERT needs a void function and leaves only
// this callback when it fails.
void record(WrenImage* view, WrenChangeHook* hook) {
    auto* heard = static_cast<Heard*>(hook->user);
    int32_t r[4];
    ASSERT_TRUE(WrenViewGetRect(view, r));
    heard->rects.push_back({r[0], r[1], r[2], r[3]});
    heard->views.push_back(view);
}

// The hook comes from WrenAlloc because the image takes it over and frees it. The Heard object
// stays with the caller.
WrenChangeHook* newHook(Heard* heard) {
    auto* hook = static_cast<WrenChangeHook*>(WrenAlloc(sizeof(WrenChangeHook)));
    hook->callback = record;
    hook->user = heard;
    return hook;
}

}  // namespace

TEST(WrenChangeHook, FlushReportsTheViewsRectangle) {
    WrenImage* image = WrenImageCreate(50, 40, 1);
    Heard heard;
    ASSERT_EQ(WrenImageSetChangeHook(image, newHook(&heard)), 1);
    WrenImage* view = WrenViewCreate(image);
    EXPECT_EQ(view->changeHook, nullptr) << "a view has no hook of its own";
    // Inclusive corners go in and exclusive ones come out: 19 and 14 are reported as 20 and 15.
    const int32_t inclusive[4] = {10, 5, 19, 14};
    ASSERT_TRUE(WrenViewRestrictRect(view, inclusive));
    WrenViewFlush(view);
    // Flushing the image itself goes through the same hook and reports its full 50 x 40.
    WrenViewFlush(image);
    ASSERT_EQ(heard.rects.size(), 2u);
    EXPECT_EQ(heard.rects[0], (std::vector<int32_t>{10, 5, 20, 15})) << "right and bottom exclusive";
    EXPECT_EQ(heard.views[0], view);
    EXPECT_EQ(heard.rects[1], (std::vector<int32_t>{0, 0, 50, 40}));

    // A view of the view reaches the same image's hook.
    WrenImage* inner = WrenViewCreate(view);
    WrenViewFlush(inner);
    EXPECT_EQ(heard.rects.size(), 3u);

    // Replacing the hook frees the old one; NULL removes it. Views keep the image alive.
    Heard other;
    // Setting a hook through a view changes the hook of the image beneath it, so later flushes
    // count in the new record and the old one stays at three.
    WrenImageSetChangeHook(view, newHook(&other));
    WrenViewFlush(view);
    EXPECT_EQ(heard.rects.size(), 3u);
    EXPECT_EQ(other.rects.size(), 1u);
    // Only the caller's hold on the image ends here. The two views still use its pixels and hook,
    // so the next flush must still be heard.
    WrenImageFree(image);
    WrenViewFlush(view);
    EXPECT_EQ(other.rects.size(), 2u);
    WrenImageSetChangeHook(view, nullptr);
    WrenViewFlush(view);
    EXPECT_EQ(other.rects.size(), 2u);
    WrenImageFree(inner);
    WrenImageFree(view);
    // The image goes with its last view; a hook it still held goes with it (leak checker).
    WrenImage* second = WrenImageCreate(4, 4, 1);
    WrenImageSetChangeHook(second, newHook(&other));
    WrenImageFree(second);
    WrenViewFlush(nullptr);
    int32_t r[4];
    EXPECT_EQ(WrenViewGetRect(nullptr, r), 0);
}

TEST(WrenImagesOverlap, SameImageAndOverlappingRectangles) {
    WrenImage* image = WrenImageCreate(100, 80, 1);
    WrenImage* other = WrenImageCreate(100, 80, 1);
    WrenImage* a = WrenViewCreate(image);
    WrenImage* b = WrenViewCreate(image);
    ASSERT_TRUE(WrenViewRestrict(a, 10, 10, 30, 30));
    ASSERT_TRUE(WrenViewRestrict(b, 30, 20, 50, 50));
    int32_t r[4];
    // In the image, a covers 10..40 both ways and b covers 30..80 by 20..70. They share 30..40 by
    // 20..40, and taking off a's origin (10, 10) gives 20, 10, 30, 30.
    ASSERT_EQ(WrenImagesOverlap(a, b, r), 1);
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{20, 10, 30, 30})) << "in a's coordinates";
    ASSERT_EQ(WrenImagesOverlap(image, a, r), 1);
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{10, 10, 40, 40}));
    ASSERT_TRUE(WrenViewRestrict(b, 40, 0, 10, 10));
    EXPECT_EQ(WrenImagesOverlap(a, b, r), 0) << "side by side";
    // Equal sizes and coordinates do not matter when the pixels belong to different images. The
    // result rectangle may be null.
    EXPECT_EQ(WrenImagesOverlap(other, a, nullptr), 0) << "another image's pixels";
    EXPECT_EQ(WrenImagesOverlap(nullptr, a, nullptr), 0);
    WrenImageFree(a);
    WrenImageFree(b);
    WrenImageFree(image);
    WrenImageFree(other);
}
