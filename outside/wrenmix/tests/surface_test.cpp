/*
 * Checks how a surface is shared through a numeric handle. An owner registers its surface under
 * the surface kind, others turn the handle into views that write straight into the owner's image,
 * and a change notice calls back into the owner. Handles that are zero, released or of another
 * kind must give nothing. The last two tests use a second thread to check the display lock, which
 * its holder may take again while other threads wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "hostkit.h"
#include "wrenmix_surface.h"

namespace {

// Plays the owner of a surface. The counter is atomic because the notice runs on the thread that
// sends it.
struct OwnedSurface {
    WrenSurface surface{};
    std::atomic<int> changes{0};
    uint32_t handle = 0;
    OwnedSurface(int w, int h) {
        surface.image = WrenImageCreate(w, h, 1);
        // The callback finds its owner through this pointer, so the object must stay at its
        // address while the handle is registered.
        surface.context = this;
        surface.changed = [](void* c, WrenSurface*) { static_cast<OwnedSurface*>(c)->changes++; };
        handle = hkHandleRegister(&surface, WREN_SURFACE_KIND, nullptr);
    }
    ~OwnedSurface() {
        // The handle goes first, so that it no longer leads to the surface when the image is
        // freed.
        hkHandleRelease(handle);
        WrenImageFree(surface.image);
    }
    uint32_t at(int x, int y) const { return surface.image->pixels[size_t(y) * surface.image->width + x]; }
};

}  // namespace

TEST(WrenSurface, ViewsWriteIntoTheOwnersImage) {
    OwnedSurface s(64, 32);
    ASSERT_NE(s.handle, 0u);
    WrenImage* whole = WrenSurfaceView(s.handle);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->width, 64);
    EXPECT_EQ(whole->height, 32);
    WrenImage* part = WrenSurfaceViewAt(s.handle, 60, 30, 10, 10);  // clipped to 4 x 2
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->width, 4);
    EXPECT_EQ(part->height, 2);
    WrenImageFillPixel(part, 0xFF112233u);
    EXPECT_EQ(s.at(60, 30), 0xFF112233u);
    EXPECT_EQ(s.at(63, 31), 0xFF112233u);
    EXPECT_EQ(s.at(59, 31), 0u);
    WrenImageFree(part);
    WrenImageFree(whole);
    EXPECT_NE(s.surface.image->pixels, nullptr);  // freeing a view leaves the surface
}

TEST(WrenSurface, UnknownOrStaleHandlesGiveNothing) {
    // Keeps the number after its owner has been destroyed at the end of the block.
    uint32_t stale;
    {
        OwnedSurface s(8, 8);
        stale = s.handle;
    }
    int notSurface = 0;
    uint32_t other = hkHandleRegister(&notSurface, 1, nullptr);  // a handle of another kind
    for (uint32_t h : {0u, stale, other}) {
        EXPECT_EQ(WrenSurfaceView(h), nullptr) << h;
        EXPECT_EQ(WrenSurfaceChanged(&h), 0) << h;
    }
    EXPECT_EQ(WrenSurfaceChanged(nullptr), 0);
    hkHandleRelease(other);
    OwnedSurface s(8, 8);
    EXPECT_EQ(WrenSurfaceViewAt(s.handle, 8, 0, 4, 4), nullptr);  // wholly outside
}

TEST(WrenSurface, ChangeNoticeFromAnotherThreadUnderTheDisplayLock) {
    OwnedSurface s(16, 16);
    uint32_t record = s.handle;
    std::thread writer([&] {
        WrenImage* v = WrenSurfaceView(record);
        WrenDisplayLock();
        // Each lock needs its own unlock; the first unlock below still leaves the display locked.
        WrenDisplayLock();  // recursive for its holder
        WrenImageFillPixel(v, 0xFF00FF00u);
        WrenDisplayUnlock();
        WrenDisplayUnlock();
        EXPECT_EQ(WrenSurfaceChanged(&record), 1);
        WrenImageFree(v);
    });
    // Joining first makes the writer's pixels and its notice complete before they are read.
    writer.join();
    EXPECT_EQ(s.changes.load(), 1);
    EXPECT_EQ(s.at(5, 5), 0xFF00FF00u);
}

TEST(WrenSurface, DisplayLockKeepsOtherThreadsOut) {
    std::atomic<int> stage{0};
    WrenDisplayLock();
    std::thread other([&] {
        stage = 1;
        WrenDisplayLock();
        stage = 2;
        WrenDisplayUnlock();
    });
    while (stage.load() == 0) std::this_thread::yield();
    // Gives the other thread time to get past the lock if it wrongly could. Stage 2 may only
    // appear after the unlock below.
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_EQ(stage.load(), 1);
    WrenDisplayUnlock();
    other.join();
    EXPECT_EQ(stage.load(), 2);
}
