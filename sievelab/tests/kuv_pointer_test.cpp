#include "KUV.h"
#include "kuv_pointer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A key enumeration that shows its live count (the library's objects all answer 1).
class CountedKeys : public StringEnumeration {
public:
    int count = 1;
    bool refuseRelease = false;
    bool hasMoreElements() override { return false; }
    const char* nextElement() override { return nullptr; }
    int size() override { return 0; }
    void reset() override {}
    bool contains(const char*) override { return false; }
    void addAll(StringEnumeration*) override {}
    void add(const char*) override {}
    void addRef() override { ++count; }
    void release() override {
        if (refuseRelease) throw std::runtime_error("refused");
        --count;
    }
    void getHashCode(JInt128*) override {}
    int getVersion() override { return 1; }
    void remove(const char*) override {}
};

using Holder = KUVPointer<StringEnumeration>;

}  // namespace

TEST(KUVPointer, OwnsExactlyOneReference) {
    CountedKeys keys;  // count 1: ours
    {
        Holder held(&keys);  // takes our reference over
        EXPECT_EQ(keys.count, 1);
        {
            Holder copy(held);
            EXPECT_EQ(keys.count, 2);
            copy = held;  // the same object: unchanged
            copy = copy;
            copy.assign(copy);
            EXPECT_EQ(keys.count, 2);
        }
        EXPECT_EQ(keys.count, 1);
        EXPECT_EQ(held.getAddRef(), &keys);
        EXPECT_EQ(keys.count, 2);
        keys.release();
        EXPECT_EQ(held.get(), &keys);
        EXPECT_EQ(std::as_const(held).get(), &keys);
        EXPECT_EQ(held.getTyped(), &keys);
        EXPECT_TRUE(held.isSet());
        EXPECT_FALSE(held.empty());
    }
    EXPECT_EQ(keys.count, 0);

    keys.count = 1;
    {
        Holder held(&keys);
        EXPECT_EQ(held.detach(), &keys);  // the reference goes with the pointer
        EXPECT_TRUE(held.isEmpty());
    }
    EXPECT_EQ(keys.count, 1);

    CountedKeys other;
    {
        Holder held;
        held.reset(&keys);  // a reference of its own
        EXPECT_EQ(keys.count, 2);
        held.reset(&keys);  // the same object again
        EXPECT_EQ(keys.count, 2);
        Holder second(&other);
        held = second;  // ours given back, the other's shared
        EXPECT_EQ(keys.count, 1);
        EXPECT_EQ(other.count, 2);
    }
    EXPECT_EQ(other.count, 0);

    // A release that throws is swallowed and the object stays held.
    keys.count = 1;
    Holder stubborn(&keys);
    keys.refuseRelease = true;
    stubborn.release();
    EXPECT_EQ(stubborn.get(), &keys);
    keys.refuseRelease = false;
    stubborn.release();
    EXPECT_TRUE(stubborn.isEmpty());
    EXPECT_EQ(keys.count, 0);
    stubborn.release();  // empty: nothing
}

TEST(KUVPointer, CastsAcrossTypes) {
    KUVPointer<KUV> value(CreateKUVArray());
    KUVPointer<KUV_Struct> notStruct(value);
    EXPECT_TRUE(notStruct.isEmpty());  // a failed cast holds nothing
    EXPECT_EQ(notStruct.get(), nullptr);
    EXPECT_EQ(notStruct.getAddRef(), nullptr);
    KUVPointer<KUV_Array> array(value);  // a reference of its own
    ASSERT_TRUE(array.isSet());
    value.release();
    EXPECT_EQ(array.get()->countVars(), 0);  // still alive

    // From a raw value object: takes the caller's reference over when the cast works.
    KUV* raw = CreateKUVStruct();
    KUVPointer<MetaKuvVarDescriptor> wrong(raw, kuvCast);
    EXPECT_TRUE(wrong.isEmpty());
    KUVPointer<KUV_Struct> right(raw, kuvCast);
    ASSERT_TRUE(right.isSet());
    right.get()->addVar("a", 1);
    KUVPointer<StringEnumeration> keys(right.get()->keys());
    ASSERT_TRUE(keys.isSet());
    EXPECT_TRUE(keys.get()->hasMoreElements());
    EXPECT_STREQ(keys.get()->nextElement(), "a");
    // The leak checker of the host build sees any reference left over.
}
