// The editor through its scripted answer: OK writes the typed rows into the
// object (numbers kept in range), Cancel leaves every variable as it was.
#include <gtest/gtest.h>

#include "EditKUV.h"
#include "KUV.h"

namespace {

// An object with one variable for each kind of row the editor offers. Its starting values are 3,
// 0.5, false, "b" and the point (0, 0), which the later tests expect to find unchanged.
struct Object {
    MetaKuvDescriptor* desc = CreateMetaKuvDescriptor();
    MetaKuv* object;
    Object() {
        desc->describeIntRange("Amount", 0, 10, 3);
        desc->describeDoubleRange("Softness", 0.0, 1.5, 0.5);
        desc->addVar("Invert", false);
        const char* modes[] = {"a", "b", "c"};
        desc->describeStringEnumeration("Mode", modes, 3, "b");
        object = CreateMetaKuv(desc);
        KUV_Struct* pt = CreateKUVStruct();
        pt->addVar("X", 0.0);
        pt->addVar("Y", 0.0);
        object->addVar("Centre", static_cast<KUV*>(pt));
        // The tests read the point through the object after this release, so they count on the
        // object holding a reference of its own.
        pt->release();
    }
    ~Object() {
        DeleteKUV(object);
        DeleteKUV(desc);
    }
    KUV_Struct* centre() { return dynamic_cast<KUV_Struct*>(object->getVar("Centre")); }
};

// Amount lies outside its range of 0 to 10 and has to come back as 10; the other values are stored
// as typed.
const char* kEdits = "Amount=25\nSoftness=0.75\nInvert=1\nMode=c\nCentre.X=4.5\nCentre.Y=-2";

TEST(EditKuv, OkWritesTheRowsInPlace) {
    Object o;
    EditKuvScript(kEdits, 1);
    EXPECT_EQ(EditKuvObject(nullptr, o.object, "Twirl"), 1);
    EXPECT_EQ(o.object->getVarAsInt("Amount"), 10);  // limited to its range
    EXPECT_DOUBLE_EQ(o.object->getVarAsDouble("Softness"), 0.75);
    EXPECT_TRUE(o.object->getVarAsBoolean("Invert"));
    EXPECT_STREQ(o.object->getVar("Mode")->asString(), "c");
    EXPECT_DOUBLE_EQ(o.centre()->getVarAsDouble("X"), 4.5);
    EXPECT_DOUBLE_EQ(o.centre()->getVarAsDouble("Y"), -2.0);
}

TEST(EditKuv, CancelLeavesTheObject) {
    Object o;
    // The same edits are typed into the controls, but Cancel skips Store.
    EditKuvScript(kEdits, 0);
    EXPECT_EQ(EditKuvObject(nullptr, o.object, "Twirl"), 0);
    EXPECT_EQ(o.object->getVarAsInt("Amount"), 3);
    EXPECT_DOUBLE_EQ(o.object->getVarAsDouble("Softness"), 0.5);
    EXPECT_FALSE(o.object->getVarAsBoolean("Invert"));
    EXPECT_STREQ(o.object->getVar("Mode")->asString(), "b");
    EXPECT_DOUBLE_EQ(o.centre()->getVarAsDouble("X"), 0.0);
    // A null object is refused before any window is made.
    EXPECT_EQ(EditKuvObject(nullptr, nullptr, "none"), 0);
}

TEST(EditKuv, UnreadableNumbersKeepTheirValue) {
    Object o;
    // Neither "lots" nor an empty text parses as a number, so both variables stay, yet OK still
    // returns 1.
    EditKuvScript("Amount=lots\nSoftness=", 1);
    EXPECT_EQ(EditKuvObject(nullptr, o.object, ""), 1);
    EXPECT_EQ(o.object->getVarAsInt("Amount"), 3);
    EXPECT_DOUBLE_EQ(o.object->getVarAsDouble("Softness"), 0.5);
}

}  // namespace
