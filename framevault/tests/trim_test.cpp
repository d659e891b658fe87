// Cache-size requests and the trimming pass.
#include "fixture.h"

#include <atomic>
#include <random>
#include <thread>

using namespace VLX;

namespace {
// A cache with set totals that records what the pass asks of it.
struct Totals : Cache {
    const char* name;
    uint32_t used, idle;
    std::vector<std::string>* log;
    Totals(const char* n, uint32_t u, uint32_t i, std::vector<std::string>* l) : name(n), used(u), idle(i), log(l) {}
    uint32_t InUseSize() override { return used; }
    uint32_t IdleSize() override { return idle; }
    uint32_t FreeIdle(uint32_t kb) override {
        log->push_back(std::string(name) + " free " + std::to_string(kb));
        uint32_t f = std::min(kb, idle);
        idle -= f;
        return f;
    }
    void FlushIdle() override {
        log->push_back(std::string(name) + " flush");
        idle = 0;
    }
};
}  // namespace

TEST(TrimPass, ArithmeticAgainstTheLimit) {
    struct Case {
        uint32_t heldWhole, idleWhole, idleScaled, idleTiled;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        // 1,600 held + 600 idle: used is above 1,536, every cache flushes.
        {1600, 200, 200, 200, {"whole flush", "scaled flush", "tiled flush"}},
        // 1,000 + 900 is below the limit: nothing.
        {1000, 300, 300, 300, {}},
        // 500 + 1,800: allow 1,036, excess 764; tiled first, the others while idle stays above.
        {500, 600, 600, 600, {"tiled free 764", "scaled free 764"}},
        {500, 1700, 50, 50, {"tiled free 764", "scaled free 764", "whole free 764"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        Totals whole("whole", c.heldWhole, c.idleWhole, &log), scaled("scaled", 0, c.idleScaled, &log),
            tiled("tiled", 0, c.idleTiled, &log);
        Cache* caches[3] = {&whole, &scaled, &tiled};
        TrimPass(caches, 3, 2048);
        EXPECT_EQ(log, c.want) << c.heldWhole << "+" << c.idleWhole;
    }
}

TEST(TrimPass, TargetIsThreeQuartersTruncated) {
    std::vector<std::string> log;
    // limit 2,047: target 1,535; used 1,535 is not above it, 1,536 is.
    Totals a("whole", 1535, 600, &log);
    Cache* one[1] = {&a};
    TrimPass(one, 1, 2047);
    EXPECT_EQ(log, std::vector<std::string>{"whole free 600"});  // allow 0: the idle go
    Totals b("whole", 1536, 600, &log);
    Cache* other[1] = {&b};
    log.clear();
    TrimPass(other, 1, 2047);
    EXPECT_EQ(log, std::vector<std::string>{"whole flush"});
}

class Sizes : public fvtest::Running {};

TEST_F(Sizes, RequestsOfRunningThreadsAndTheDefault) {
    EXPECT_EQ(IMGetCacheSize(), 2048u);
    std::thread t([] {
        EXPECT_EQ(IMSetCacheSize(10000), 10000u);
        EXPECT_EQ(IMSetCacheSize(500), 10000u);  // a smaller request withdraws nothing
    });
    t.join();
    // The thread has ended: its requests go at the latest with the next prune.
    unsigned last = 0;
    for (int i = 0; i < 6; ++i) last = IMGetCacheSize();
    EXPECT_EQ(last, 2048u);
    EXPECT_EQ(IMSetCacheSize(0), 2048u);
    EXPECT_EQ(IMSetCacheSize(0x80000000u), 2048u);  // counts as negative
    EXPECT_EQ(IMSetCacheSize(3000), 3000u);
}

TEST_F(Sizes, TheThreadTrimsIdleImagesAfterAReturn) {
    // Nine idle 256 x 256 images (256 KB each) exceed the default 2,048 KB.
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i) {
        std::string p = File("t" + std::to_string(i) + ".bmp");
        fvtest::WriteImage(p, 256, 256);
        names.push_back(p);
    }
    int before = lib->group.trimPasses;
    for (auto& n : names) IMReturnImage(IMGetImage(n.c_str()));
    // Each pass that finds the total at the limit trims it to three quarters,
    // so once the passes are done the total is below the limit.
    for (int i = 0; i < 400 && lib->group.whole.IdleSize() >= 2048; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LT(lib->group.whole.IdleSize(), 2048u);
    EXPECT_GE(lib->group.whole.IdleSize(), 1024u);  // not everything: only the excess
    EXPECT_GT(lib->group.trimPasses.load(), before);
    // A null return wakes nobody.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int settled = lib->group.trimPasses;
    IMReturnImage(nullptr);
    IMSetCacheSize(4096);  // a new limit waits for the next return
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(lib->group.trimPasses.load(), settled);
    // A pointer that no cache owns still wakes the thread.
    int stray = 0;
    IMReturnImage(reinterpret_cast<WrenImage*>(&stray));
    for (int i = 0; i < 400 && lib->group.trimPasses == settled; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(lib->group.trimPasses.load(), settled);
}

TEST_F(Sizes, CallersOnManyThreadsWhileTheThreadTrims) {
    // Four threads get, section, tile, scale, refresh and return images of six
    // files and a provider while the caches run over the default size, so the
    // trimming thread frees idle images all along. Every image lent shows its
    // own pixels, and nothing is lost or freed while held.
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back(File("c" + std::to_string(i) + ".bmp"));
        fvtest::WriteImage(names.back(), 200 + 8 * i, 180);
    }
    fvtest::RowLog log;
    ASSERT_EQ(IMRegisterImage("made", fvtest::RowLog::Provider, 150, 300, &log), 1);
    std::atomic<int> bad{0};
    auto worker = [&](unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<WrenImage*> held;
        for (int n = 0; n < 150; ++n) {
            const std::string& name = names[rng() % names.size()];
            WrenImage* im = nullptr;
            switch (rng() % 6) {
                case 0:
                    im = IMGetImage(name.c_str());
                    if (!im || fvtest::Pixel(im, 150, 170) != fvtest::PixelAt(150, 170)) ++bad;
                    break;
                case 1:
                    im = IMGetImageSection(name.c_str(), 10, 40, 60, 90);
                    if (!im || fvtest::Pixel(im, 5, 5) != fvtest::PixelAt(15, 45)) ++bad;
                    break;
                case 2:
                    im = IMGetTiledImage(name.c_str(), 300, 200);
                    if (!im || im->width != 300) ++bad;
                    break;
                case 3:
                    im = IMGetScaledImage(name.c_str(), 100 + int(rng() % 3), 90);
                    if (!im || im->height != 90) ++bad;
                    break;
                case 4:
                    im = IMGetImageSection("made", 0, 200, 150, 260);
                    if (!im || fvtest::Pixel(im, 3, 10) != 210u) ++bad;
                    break;
                default:
                    IMRefreshImage(name.c_str());
                    break;
            }
            if (im) held.push_back(im);
            while (held.size() > 3 || (!held.empty() && rng() % 2)) {
                IMReturnImage(held.front());
                held.erase(held.begin());
            }
        }
        for (WrenImage* im : held) IMReturnImage(im);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) threads.emplace_back(worker, 17 + t);
    for (auto& t : threads) t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(lib->group.trimPasses.load(), 0);
    EXPECT_EQ(lib->group.whole.InUseSize() + lib->group.tiled.InUseSize() + lib->group.scaled.InUseSize(), 0u);
}
