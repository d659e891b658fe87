// Observer lists: order, duplicates, removal, re-entry and the lock across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "class_notifier.h"

namespace {

struct Log {
    std::vector<std::string> calls;
};

// The sender doubles as the log and the user pointer carries a plain number, so user 2 and value 7
// are logged as "2:7".
void record(void* sender, unsigned long value, void* user) {
    static_cast<Log*>(sender)->calls.push_back(std::to_string(reinterpret_cast<uintptr_t>(user)) + ":" +
                                               std::to_string(value));
}
void other(void* sender, unsigned long, void*) { static_cast<Log*>(sender)->calls.push_back("other"); }

void* user(uintptr_t n) { return reinterpret_cast<void*>(n); }

TEST(ClassNotifier, OrderDuplicatesAndRemoval) {
    ClassNotifier<unsigned long> n;
    Log log;
    n.Notify(1, &log);
    EXPECT_TRUE(log.calls.empty());

    struct Step {
        bool add;
        ClassNotifier<unsigned long>::Callback callback;
        uintptr_t user;
    };
    // Five additions, then two removals that match only half of a pair. A removal needs both
    // callback and user to agree, so neither takes anything out and the count stays 5.
    const Step steps[] = {{true, record, 1}, {true, record, 2}, {true, other, 1}, {true, record, 3},
                          {true, record, 2},  {false, record, 9} /* never added */, {false, other, 2} /* other user */};
    for (const Step& s : steps) s.add ? n.AddListener(s.callback, user(s.user)) : n.RemoveListener(s.callback, user(s.user));
    n.Notify(7, &log);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"1:7", "2:7", "other", "3:7", "2:7"})) << "a pair added twice is called twice";
    EXPECT_EQ(n.Count(), 5);

    // One removal takes both copies; the ones in the middle go and the order stays.
    n.RemoveListener(record, user(2));
    // Together with the removal above this leaves 1 and 3; user 4 then joins at the end, which
    // makes the count 3.
    n.RemoveListener(other, user(1));
    n.AddListener(record, user(4));
    log.calls.clear();
    n.Notify(8, &log);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"1:8", "3:8", "4:8"}));
    EXPECT_EQ(n.Count(), 3);
}

struct LayerLog {
    std::vector<std::pair<int32_t, uintptr_t>> calls;
};
// Receives the fields of LayerChangeInfo as separate arguments. The test passes its log both as
// sender and as user, so the two pointers must be equal.
void layerChanged(void* sender, int32_t layer, uintptr_t pixels, void* user) {
    static_cast<LayerLog*>(user)->calls.push_back({layer, pixels});
    EXPECT_EQ(sender, user);
}

TEST(ClassNotifier, LayerChangesAsTheirFieldsThroughTheTable) {
    ClassNotifier<LayerChangeInfo> n;
    LayerLog log;
    n.AddListener(layerChanged, &log);
    n.AddListener(nullptr, &log);  // skipped
    ClassNotifier<LayerChangeInfo>* through = &n;
    through->Notify(LayerChangeInfo{3, 1}, &log);
    through->Notify(LayerChangeInfo{0, 0}, &log);
    EXPECT_EQ(log.calls, (std::vector<std::pair<int32_t, uintptr_t>>{{3, 1}, {0, 0}}));
}

struct Reentry {
    CallbackList* list;
    int depth = 0;
    int calls = 0;
};
void reenter(void* argument, void* user) {
    auto* r = static_cast<Reentry*>(user);
    ++r->calls;
    // depth is never lowered, so the recursion ends by itself: the calls see 0, 1 and 2, and the
    // third one no longer notifies, which gives three calls in all.
    if (r->depth++ < 2) r->list->Notify(argument);
}

TEST(CallbackList, ReentryAndRemoval) {
    CallbackList list;
    Reentry r{&list};
    list.Notify(nullptr);
    list.AddListener(reenter, &r);
    list.Notify(&r);
    EXPECT_EQ(r.calls, 3) << "the same thread notifies the list again from a callback";
    list.RemoveListener(reenter, &r);
    // Removing a pair that is already gone must do nothing.
    list.RemoveListener(reenter, &r);
    list.Notify(&r);
    EXPECT_EQ(r.calls, 3);
    EXPECT_EQ(list.Count(), 0);
}

struct Gate {
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<bool> walkEnded{false};
};
// Keeps the walk, and with it the list's lock, busy until the test sets release. walkEnded is set
// as the last act before returning, while the walk is still under way.
void holdWalk(void*, void* user) {
    auto* g = static_cast<Gate*>(user);
    g->inside = true;
    while (!g->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g->walkEnded = true;
}

TEST(CallbackList, AnotherThreadWaitsForARunningWalk) {
    CallbackList list;
    Gate g;
    list.AddListener(holdWalk, &g);
    std::thread walker([&] { list.Notify(nullptr); });
    while (!g.inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<bool> added{false};
    bool endedBeforeAdd = false;
    std::thread adder([&] {
        list.AddListener(holdWalk, &g);
        // Read right after the add returns, so it tells whether the walk had finished by then.
        endedBeforeAdd = g.walkEnded;
        added = true;
    });
    // Gives the adder time to reach the lock; an add that did not wait would very likely show
    // within it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(added) << "the add waits while the walk holds the lock";
    g.release = true;
    // Both joins must come before endedBeforeAdd is read, since it is a plain bool written by the
    // adder thread.
    walker.join();
    adder.join();
    EXPECT_TRUE(endedBeforeAdd);
    EXPECT_EQ(list.Count(), 2);
}

}  // namespace
