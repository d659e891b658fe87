// The conversion's questions and refusals, and what an in-place change does.
#include <gtest/gtest.h>

#include <string>

#include "job/job_convert.h"
#include "job/job_effects.h"

// Each row goes through JobDecideConversion, and both the step and the exact message must match.
// Rows that go ahead, offer a choice of type or refuse silently expect an empty text, so a stray
// message fails them too.
TEST(Conversion, QuestionsAndRefusals)
{
    const struct {
        const char* what;
        int from, to, line, version;
        bool fieldCommit;
        int step;
        const char* text;
    } cases[] = {
        {"roll to wipe", kEffectRoll, kEffectWipe, 3, 0, false, kConvertAsk, "WARNING: Convert event to Wipe ?"},
        {"cut to wipe", kEffectCut, kEffectWipe, 3, 0, false, kConvertGo, ""},
        {"crawl to dissolve", kEffectCrawl, kEffectCrossFade, 3, 0, false, kConvertAsk,
         "WARNING: Convert event to Cross Fade ?"},
        {"roll to roll", kEffectRoll, kEffectRoll, 3, 0, false, kConvertGo, ""},
        {"cut to roll", kEffectCut, kEffectRoll, 3, 0, false, kConvertAsk, "WARNING: Convert event to Roll ?"},
        {"page to dve", kEffectCut, kEffectDve, 3, 0, false, kConvertAsk, "WARNING: Convert event to DVE ?"},
        {"line 2 to comment", kEffectCut, kEffectComment, 2, 0, false, kConvertRefuseMessage,
         "Cannot convert first item in a group to a comment!"},
        {"line 3 to comment", kEffectCut, kEffectComment, 3, 0, false, kConvertAsk,
         "WARNING: Convert event to Comment ?"},
        {"hw effect", kEffectCut, kEffectHwEffect, 3, 0, false, kConvertRefuseMessage, "Invalid Conversion"},
        {"cg effect", kEffectCut, kEffectCgEffect, 3, 0, false, kConvertChooseType, ""},
        {"cg effect in a commit", kEffectCut, kEffectCgEffect, 3, 0, true, kConvertGo, ""},
        {"wipe on 5200", kEffectCut, kEffectWipe, 3, 5200, false, kConvertRefuse, ""},
        {"cut on 5200", kEffectRoll, kEffectCut, 3, 5200, false, kConvertAsk, "WARNING: Convert event to Cut ?"},
        {"dve to page", kEffectDve, kEffectPush, 3, 0, false, kConvertAsk, "WARNING: Convert event to Layout ?"},
        {"switcher to comment", kEffectSwitcher, kEffectComment, 2, 0, false, kConvertAsk,
         "WARNING: Convert event to Comment ?"},
        {"dve to switcher", kEffectDve, kEffectSwitcher, 3, 0, false, kConvertGo, ""},
        {"comment to cut", kEffectComment, kEffectCut, 3, 0, false, kConvertGo, ""},
        {"animation to dve", kEffectAnimation, kEffectDve, 3, 0, false, kConvertGo, ""},
    };
    for (const auto& c : cases) {
        const JobConvertDecision d = JobDecideConversion(c.from, c.to, c.line, c.version, c.fieldCommit);
        EXPECT_EQ(d.step, c.step) << c.what;
        // The std::string makes the check compare characters; two char pointers would be compared
        // by address.
        EXPECT_EQ(std::string(d.text), c.text) << c.what;
    }
}

TEST(Conversion, LineKindsAndReplacement)
{
    EXPECT_EQ(JobConversionLineKind(kEffectWipe), 14);
    EXPECT_EQ(JobConversionLineKind(kEffectAnimation), 14);
    EXPECT_EQ(JobConversionLineKind(kEffectExternalDve), 12);
    EXPECT_EQ(JobConversionLineKind(kEffectSwitcher), 13);
    EXPECT_EQ(JobConversionLineKind(kEffectComment), 10);
    // -1 means that no line kind belongs to this effect; the table above refuses the same
    // conversion with "Invalid Conversion".
    EXPECT_EQ(JobConversionLineKind(kEffectHwEffect), -1);
    EXPECT_FALSE(JobLineNeedsOtherKind(kEffectWipe, 14));
    // A wipe belongs on kind 14, so a line of kind 12 has to be replaced by a new one.
    EXPECT_TRUE(JobLineNeedsOtherKind(kEffectWipe, 12));
    EXPECT_FALSE(JobLineNeedsOtherKind(kEffectDve, 12));
    EXPECT_TRUE(JobLineNeedsOtherKind(kEffectExternalDve, 12));  // always a new line
    EXPECT_FALSE(JobLineNeedsOtherKind(kEffectRoll, 12));        // page types change in place only
}

TEST(Conversion, InPlaceEventTypeAndVariant)
{
    // The mappings are followed both ways: page event type 1 gives class 5, class 5 gives the
    // roll, and the roll gives type 1 again. A wipe maps to type 0.
    const int roll = JobClassOfPageEventType(1);
    EXPECT_EQ(roll, 5);
    EXPECT_EQ(JobEffectKindOfClass(roll), kEffectRoll);
    EXPECT_EQ(JobEffectKindOfClass(JobClassOfPageEventType(4)), kEffectAnimation);
    EXPECT_EQ(JobPageEventTypeOfKind(kEffectRoll), 1);
    EXPECT_EQ(JobPageEventTypeOfKind(kEffectWipe), 0);
    // Transition to transition sets the type only when the page is not a still.
    EXPECT_FALSE(JobPageTypeChanges(kEffectCut, 0, kEffectWipe, 1, 0));
    // Only the last argument differs from the check before: with 0 a cut turned into a wipe leaves
    // the page's type alone, with 1 the type has to be set.
    EXPECT_TRUE(JobPageTypeChanges(kEffectCut, 0, kEffectWipe, 1, 1));
    // Going into or out of a roll sets the type, here even with 0 as the last argument; roll to
    // roll leaves it.
    EXPECT_TRUE(JobPageTypeChanges(kEffectCut, 0, kEffectRoll, 5, 0));
    EXPECT_FALSE(JobPageTypeChanges(kEffectRoll, 5, kEffectRoll, 5, 1));
    EXPECT_TRUE(JobPageTypeChanges(kEffectRoll, 5, kEffectCut, 0, 1));
    // With true as second argument the old variant 7 is dropped: a wipe gets 0, a push gets 1, and
    // a cut gets 1 or 0 as the last argument says. With false the push keeps its 7.
    EXPECT_EQ(JobConvertedVariant(kEffectWipe, true, 7, false), 0);
    EXPECT_EQ(JobConvertedVariant(kEffectCut, true, 7, true), 1);
    EXPECT_EQ(JobConvertedVariant(kEffectCut, true, 7, false), 0);
    EXPECT_EQ(JobConvertedVariant(kEffectPush, true, 7, false), 1);
    EXPECT_EQ(JobConvertedVariant(kEffectPush, false, 7, false), 7);
}
