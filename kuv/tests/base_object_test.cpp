/*
 * Checks the object base that the other classes stand on: identity and its text forms, reference
 * counts held through JPointer, and the notifying of observers. Tracked objects count their
 * deaths, which shows when a last count is given up. Recorder objects write their names to a
 * shared log, which shows who was notified and in what order.
 */
#include "JObservable.h"
#include "base_util.h"
#include <gtest/gtest.h>
#include <functional>

TEST(JObjectIdentity, DistinctObjectsDifferAndRebuiltOnesMatch) {
    JPointer<JString> a(new JString("x")), b(new JString("x"));
    // The qualified call skips any override in JString, so identities are compared and not the
    // equal texts.
    EXPECT_FALSE(a->JObject::equals(b.get()));
    EXPECT_FALSE(a->JObject::equals(static_cast<JObject*>(nullptr)));
    int deaths = 0;
    // Built with the hash code of a, this object counts as equal to it although it is another
    // object.
    JPointer<Tracked> twin(new Tracked(&deaths, a->getHashCode()));
    EXPECT_TRUE(twin->equals(a.get()));
    EXPECT_TRUE(JObject::equals(nullptr, nullptr));
    EXPECT_FALSE(JObject::equals(a.get(), nullptr));
    EXPECT_FALSE(JObject::equals(nullptr, a.get()));
    EXPECT_TRUE(JObject::equals(twin.get(), a.get()));
}

TEST(HashCodeText, ToIntAndTextForms) {
    EXPECT_EQ(HashCode(5).toInt(), 5);
    // Any bit above the low word caps the result at the largest int.
    EXPECT_EQ(HashCode(5, 1, 0, 0).toInt(), 2147483647);
    EXPECT_EQ(HashCode(0, 0, 0, 1).toInt(), 2147483647);
    EXPECT_EQ(HashCode(0xFFFFFFFFu).toInt(), -1);
    // The constructor takes the lowest word first, but the text starts with the highest. Each word
    // is padded to eight digits and may grow to ten, as the third case below shows.
    EXPECT_EQ(take(HashCode(1, 2, 3, 4).toDecimalString()), "00000004000000030000000200000001");
    EXPECT_EQ(take(HashCode().toDecimalString()), std::string(32, '0'));
    EXPECT_EQ(take(HashCode(0xFFFFFFFFu, 0, 0, 0).toDecimalString()), "0000000000000000000000004294967295");
    // Data1 0x12345678, Data2 0x9ABC, Data3 0xDEF0, Data4 01 02 .. 08.
    const uint8_t g[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8};
    HashCode h = HashCode::fromBytes(g);
    EXPECT_EQ(h.w0, 0x12345678u);
    // Data2 fills the low half of this word and Data3 the high half.
    EXPECT_EQ(h.w1, 0xDEF09ABCu);
    EXPECT_EQ(take(h.toGuidString()), "12345678-9ABC-DEF0-0102-030405060708");
}

TEST(HashCodeText, NewIdentityHasGuidShape) {
    JPointer<JString> s(new JString("a"));
    std::string g = take(s->getHashCode().toGuidString());
    ASSERT_EQ(g.size(), 36u);
    for (size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(g[i], '-');
    EXPECT_EQ(s->getRefCount(), 1);
}

TEST(JPointerLifetime, AdoptCopyDetachAndRelease) {
    struct Case {
        const char* name;
        std::function<void(int&)> run;
        int deathsAfter;
    };
    const Case cases[] = {
        {"adopt then destroy deletes", [](int& d) { JPointer<Tracked> p(new Tracked(&d)); }, 1},
        {"copy keeps alive until both go",
         [](int& d) {
             JPointer<Tracked>* p = new JPointer<Tracked>(new Tracked(&d));
             JPointer<Tracked> q(*p);
             delete p;
             EXPECT_EQ(d, 0);
             // The copy added a count and deleting the first pointer took it away, so one is left.
             EXPECT_EQ(q->getRefCount(), 1);
         },
         1},
        {"assign from pointer",
         [](int& d) {
             JPointer<Tracked> p(new Tracked(&d)), q;
             q = p;
             EXPECT_EQ(p->getRefCount(), 2);
             p.release();
             EXPECT_TRUE(p.isNull());
             EXPECT_EQ(d, 0);
         },
         1},
        {"detach leaves the object alive with its count",
         [](int& d) {
             Tracked* raw;
             {
                 JPointer<Tracked> p(new Tracked(&d));
                 raw = p.detach();
                 EXPECT_TRUE(p.isNull());
             }
             EXPECT_EQ(d, 0);
             EXPECT_EQ(raw->getRefCount(), 1);
             raw->release();
         },
         1},
        {"reassigning a raw pointer releases the old",
         [](int& d) {
             JPointer<Tracked> p(new Tracked(&d));
             p = new Tracked(&d);
             // The old object dies at the assignment and the new one at the end of the scope,
             // which makes two deaths in all.
             EXPECT_EQ(d, 1);
         },
         2},
        {"a release below 1 never deletes twice",
         [](int& d) {
             Tracked* t = new Tracked(&d);
             // The count runs 1, 2, 1, 0, so the object dies once, at the second release.
             t->addRef();
             t->release();
             t->release();
             EXPECT_EQ(d, 1);
         },
         1},
        {"self-assignment keeps the object",
         [](int& d) {
             JPointer<Tracked> p(new Tracked(&d));
             JPointer<Tracked>& same = p;
             // An assignment that released the old object first would delete it here, as this is
             // its only count.
             p = same;
             EXPECT_TRUE(p.isValid());
             EXPECT_EQ(p->getRefCount(), 1);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int deaths = 0;
        c.run(deaths);
        // Read after run has returned, so the pointers local to the case have already given up
        // their counts.
        EXPECT_EQ(deaths, c.deathsAfter);
    }
}

namespace {
class Log;
// Writes its name to the log before it runs the callback, so the log keeps the order in which
// updates began even if a callback changes the list.
class Recorder : public virtual JObserver {
public:
    Recorder(std::string n, std::vector<std::string>* log, std::function<void(JObservable*)> onUpdate = nullptr)
        : name(std::move(n)), log_(log), onUpdate_(std::move(onUpdate)) {}
    void update(JObservable* source) override {
        log_->push_back(name);
        if (onUpdate_) onUpdate_(source);
    }
    std::string name;

private:
    std::vector<std::string>* log_;
    std::function<void(JObservable*)> onUpdate_;
};
}  // namespace

TEST(JObservableNotify, OrderAddDuringUpdateAndSelfRemoval) {
    std::vector<std::string> log;
    JPointer<JObservable> subject(new JObservable());
    JPointer<Recorder> late(new Recorder("late", &log));
    JPointer<Recorder> a(new Recorder("a", &log, [&](JObservable* s) { s->addObserver(late.get()); }));
    JPointer<Recorder> c(new Recorder("c", &log));
    // Declared empty first because the callback captures b by reference and needs it to hold the
    // recorder when it runs. The pointer also keeps b alive while it removes itself.
    JPointer<Recorder> b;
    b = new Recorder("b", &log, [&](JObservable* s) { s->deleteObserver(b.get()); });
    subject->addObserver(a.get());
    // Adding the same observer again has no effect, which the second round below relies on, where
    // a adds late once more.
    subject->addObserver(a.get());
    EXPECT_EQ(subject->countObservers(), 1);
    subject->addObserver(b.get());
    subject->addObserver(c.get());

    subject->notifyObservers();   // not changed: nobody runs
    EXPECT_TRUE(log.empty());

    subject->setChanged();
    subject->notifyObservers();
    // b removes itself, so c moves into its place and is skipped; late was added by a and runs.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "late"}));
    EXPECT_FALSE(subject->hasChanged());
    // Four were in the list after a added late, and b has left.
    EXPECT_EQ(subject->countObservers(), 3);

    log.clear();
    // The first round cleared the flag, so without this call the second would notify nobody.
    subject->setChanged();
    subject->notifyObservers();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "late"}));
}

TEST(JObservableNotify, NoObserversKeepsFlagAndDeleteObserversEmpties) {
    JPointer<JObservable> subject(new JObservable());
    EXPECT_EQ(subject->observers(), nullptr);
    subject->setChanged();
    subject->notifyObservers();
    // With nobody to tell, the flag stays set, unlike after a real round of updates.
    EXPECT_TRUE(subject->hasChanged());

    std::vector<std::string> log;
    int observerDeaths = 0;
    {
        struct Dying : Recorder {
            Dying(std::vector<std::string>* l, int* d) : Recorder("d", l), deaths(d) {}
            ~Dying() override { ++*deaths; }
            int* deaths;
        };
        JPointer<Dying> d(new Dying(&log, &observerDeaths));
        subject->addObserver(d.get());
        JPointer<JEnumeration> e(subject->observers());
        ASSERT_TRUE(e.isValid());
        EXPECT_TRUE(e->hasMoreElements());
    }
    EXPECT_EQ(observerDeaths, 0);   // the list holds its own count
    // The local pointer and the enumeration went with the block, so the list has the last count
    // and the observer dies here.
    subject->deleteObservers();
    EXPECT_EQ(observerDeaths, 1);
    EXPECT_EQ(subject->countObservers(), 0);
    EXPECT_EQ(subject->observers(), nullptr);
}
