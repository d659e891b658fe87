// Cache-size requests and the trimming pass.
#include "fixture.h"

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
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(lib->group.trimPasses.load(), settled);
}
