// The rules of the scrap book's notices: the page blob's check, the hit test over
// window relations, the drop's mode switch and plan, and the fill by mode.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/core/scrapbook_rules.h"

using namespace scrapbook;

namespace {

// Builds a block of five 32-bit words, 20 bytes, followed by extra filler bytes. The second word
// is always 0 and the last three are the part sizes. Since extra is independent of those sizes, a
// test can claim more data than the block holds.
std::vector<uint8_t> blob(uint32_t header, uint32_t a, uint32_t b, uint32_t c, size_t extra) {
    std::vector<uint8_t> v(20 + extra, 0xAB);
    const uint32_t words[5] = {header, 0, a, b, c};
    std::memcpy(v.data(), words, sizeof words);
    return v;
}

}  // namespace

// Parts lie back to back after the header: the first starts at 20, the second at 20 + 5 = 25. As
// the second is empty, the third starts at 25 too and ends at 28, exactly the block's end.
TEST(PageBlob, GoodBlobsSplitIntoTheirThreePartsInOrder) {
    const auto v = blob(20, 5, 0, 3, 8);
    PageBlobParts p;
    ASSERT_TRUE(SplitPageBlob(v.data(), v.size(), &p));
    EXPECT_EQ(p.offset[0], 20u);
    EXPECT_EQ(p.size[0], 5u);
    EXPECT_EQ(p.offset[1], 25u);
    EXPECT_EQ(p.size[1], 0u);
    EXPECT_EQ(p.offset[2], 25u);
    EXPECT_EQ(p.size[2], 3u);
    // A block larger than its parts (the allocator rounds up) is still good.
    const auto roomy = blob(20, 4, 0, 0, 64);
    // A null result pointer is allowed and asks for the check alone.
    EXPECT_TRUE(SplitPageBlob(roomy.data(), roomy.size(), nullptr));
}

// The header word must be exactly 20, and parts of 4 + 4 + 4 = 12 don't fit in 11 bytes. In 32
// bits 0xFFFFFFFF + 1 wraps to 0 and would seem to fit, so the sum must not be taken in that
// width. Three times 0x80000000 wraps to 0x80000000, which a signed comparison would read as
// negative.
TEST(PageBlob, BadHeadersSizesAndEmptyFirstPartsAreRefused) {
    const struct {
        uint32_t header, a, b, c;
        size_t extra;
        const char* why;
    } cases[] = {
        {19, 4, 0, 0, 4, "header 19"},
        {21, 4, 0, 0, 4, "header 21"},
        {20, 4, 4, 4, 11, "parts sum one past the block"},
        {20, 0, 2, 2, 4, "part 1 empty"},
        {20, 0x80000000u, 0x80000000u, 0x80000000u, 8, "three sizes that wrap in 32 bits"},
        {20, 0xFFFFFFFFu, 1, 0, 8, "a sum of exactly 2^32"},
    };
    for (const auto& c : cases) {
        const auto v = blob(c.header, c.a, c.b, c.c, c.extra);
        PageBlobParts p;
        // No row has 99 as its first size, so a write to this field before the refusal would show.
        p.size[0] = 99;
        EXPECT_FALSE(SplitPageBlob(v.data(), v.size(), &p)) << c.why;
        EXPECT_EQ(p.size[0], 99u) << c.why;  // nothing reported for a bad blob
    }
    const auto v = blob(20, 1, 0, 0, 1);
    // The vector has 21 bytes and a good header, so only the length passed in can cause this
    // refusal.
    EXPECT_FALSE(SplitPageBlob(v.data(), 19, nullptr));  // shorter than the header
    EXPECT_FALSE(SplitPageBlob(nullptr, 64, nullptr));
}

// The facts are a bit set and several may hold at once, so the order of the rules matters: the CG
// view wins over the store view, and the store view over the job list. The engine window counts as
// CG unless store mode and the point on the store view both hold.
TEST(HitTest, TheFirstMatchingRuleGivesTheTarget) {
    const struct {
        uint32_t facts;
        Target target;
    } cases[] = {
        {0, kTargetNone},
        {kIsCgView, kTargetCg},
        {kIsCgView | kOnStoreView, kTargetCg},  // rule 1 before rule 2
        {kOnStoreView, kTargetStore},
        {kOnStoreView | kOnJobList, kTargetStore},
        {kOnJobList, kTargetJobList},
        {kIsEngineWindow, kTargetCg},
        {kIsEngineWindow | kInStoreMode, kTargetCg},
        {kIsEngineWindow | kPointOnStoreView, kTargetCg},  // not in store mode
        {kIsEngineWindow | kInStoreMode | kPointOnStoreView, kTargetStore},
        {kInStoreMode | kPointOnStoreView, kTargetNone},   // not over the engine window
    };
    for (const auto& c : cases) EXPECT_EQ(HitTarget(c.facts), c.target) << c.facts;
}

// A match answers 1 in each listed mode. A miss answers 0 in modes 0 and 6 but 1 in the others, so
// an answer of 1 does not prove that a target was hit.
TEST(HitTest, TheAnswerOverNoTargetIsZeroOnlyInCgAndLogoMode) {
    const struct {
        int mode;
        int missed, matched;
    } cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {5, 1, 1}, {6, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(HitAnswer(c.mode, false), c.missed) << c.mode;
        EXPECT_EQ(HitAnswer(c.mode, true), c.matched) << c.mode;
    }
}

TEST(DropRules, JobListWindowsOverrideTheTargetAndTheModeSwitchFollowsIt) {
    // The job list flag wins over whatever the hit test found, even over no target.
    EXPECT_EQ(DropTarget(kTargetCg, true), kTargetJobList);
    EXPECT_EQ(DropTarget(kTargetNone, true), kTargetJobList);
    EXPECT_EQ(DropTarget(kTargetStore, false), kTargetStore);
    // The result is the mode to switch to, or -1 to stay; 0 can't mean "stay" because it is the CG
    // mode itself.
    const struct {
        Target target;
        int mode, to;
    } cases[] = {
        {kTargetStore, 0, 3}, {kTargetStore, 3, -1}, {kTargetCg, 1, 0}, {kTargetCg, 0, -1},
        {kTargetJobList, 0, 0},  // always switched, even in CG mode
        {kTargetJobList, 3, 0},  {kTargetNone, 1, -1}, {kTargetNone, 3, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(DropModeSwitch(c.target, c.mode), c.to) << c.target << " " << c.mode;
}

// Mode, target and logo bar choose the handler; for kCgImage the variant then chooses the use.
// Variants 0 and 1 take the image as background, 4 and 15 go to the lists with arguments -1 and
// -2, and 7 only flushes. In mode 6 the logo bar decides between kLogo and kCgImage.
TEST(DropRules, ImagesByModeAndVariant) {
    const struct {
        int kind, variant, mode;
        Target target;
        bool logoBar;
        DropHandler handler;
        PageUse use;
        int listArgument;
        bool takeImage;
    } cases[] = {
        {1, 0, 0, kTargetCg, false, DropHandler::kCgImage, PageUse::kBackground, 0, true},
        {1, 1, 1, kTargetNone, false, DropHandler::kCgImage, PageUse::kBackground, 0, true},
        {4, 4, 2, kTargetNone, false, DropHandler::kCgImage, PageUse::kFirstList, -1, false},
        {1, 15, 0, kTargetCg, false, DropHandler::kCgImage, PageUse::kSecondList, -2, false},
        {1, 7, 0, kTargetCg, false, DropHandler::kCgImage, PageUse::kFlushOnly, 0, false},
        {1, 0, 6, kTargetNone, false, DropHandler::kCgImage, PageUse::kBackground, 0, true},
        {1, 0, 6, kTargetNone, true, DropHandler::kLogo, PageUse::kNone, 0, false},
        {1, 0, 3, kTargetStore, false, DropHandler::kStore, PageUse::kNone, 0, false},
        {1, 0, 3, kTargetJobList, false, DropHandler::kCgImage, PageUse::kBackground, 0, true},  // as CG mode
        {1, 0, 5, kTargetNone, false, DropHandler::kNothing, PageUse::kNone, 0, false},
        {9, 0, 0, kTargetCg, false, DropHandler::kNothing, PageUse::kNone, 0, false},
    };
    for (const auto& c : cases) {
        const DropPlan p = PlanDrop(c.kind, c.variant, c.mode, c.target, c.logoBar);
        // The trace puts the row's values on each failure below, so the checks carry no message of
        // their own.
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.variant << " mode " << c.mode);
        EXPECT_EQ(p.handler, c.handler);
        EXPECT_EQ(p.use, c.use);
        EXPECT_EQ(p.listArgument, c.listArgument);
        EXPECT_EQ(p.takeImage, c.takeImage);
        // These four values are pinned only for kCgImage; the other handlers' plans leave them
        // open here.
        if (p.handler == DropHandler::kCgImage) {
            EXPECT_TRUE(p.refreshOff);
            EXPECT_TRUE(p.flushWithoutEntry);
            EXPECT_EQ(p.tmpMode, 1);
            EXPECT_FALSE(p.passItem);
        }
    }
}

// Variants 0 and 2 replace the page, and only variant 1 passes the item and takes an image.
// Variant 15 is handled as kind 1 but goes to the second list, while 4 keeps 4 both as kind and as
// tmpMode. Unlike an image, a page in mode 2, or in mode 6 without the logo bar, does nothing.
TEST(DropRules, PagesByModeAndVariant) {
    const struct {
        int variant, mode;
        bool logoBar;
        DropHandler handler;
        PageUse use;
        int kindAs, tmpMode;
        bool passItem, takeImage;
        int listArgument;
    } cases[] = {
        {0, 0, false, DropHandler::kCgPage, PageUse::kReplace, 0, 1, false, false, 0},
        {2, 1, false, DropHandler::kCgPage, PageUse::kReplace, 0, 1, false, false, 0},
        {1, 0, false, DropHandler::kCgPage, PageUse::kBackground, 1, 1, true, true, 0},
        {4, 0, false, DropHandler::kCgPage, PageUse::kFirstList, 4, 4, false, false, -1},
        {15, 1, false, DropHandler::kCgPage, PageUse::kSecondList, 1, 1, false, false, -2},
        {3, 0, false, DropHandler::kNothing, PageUse::kNone, 0, 1, false, false, 0},
        {0, 2, false, DropHandler::kNothing, PageUse::kNone, 0, 1, false, false, 0},  // FX
        {0, 3, false, DropHandler::kStore, PageUse::kNone, 0, 1, false, false, 0},
        {0, 6, true, DropHandler::kLogo, PageUse::kNone, 0, 1, false, false, 0},
        {0, 6, false, DropHandler::kNothing, PageUse::kNone, 0, 1, false, false, 0},
    };
    for (const auto& c : cases) {
        // Kind 2 and no target are fixed, so only variant, mode and logo bar make the rows differ.
        const DropPlan p = PlanDrop(2, c.variant, c.mode, kTargetNone, c.logoBar);
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " mode " << c.mode);
        EXPECT_EQ(p.handler, c.handler);
        EXPECT_EQ(p.use, c.use);
        EXPECT_EQ(p.kindAs, c.kindAs);
        EXPECT_EQ(p.tmpMode, c.tmpMode);
        EXPECT_EQ(p.passItem, c.passItem);
        EXPECT_EQ(p.takeImage, c.takeImage);
        EXPECT_EQ(p.listArgument, c.listArgument);
        // A page drop leaves the on-line refresh alone and sends nothing without an entry.
        EXPECT_FALSE(p.refreshOff);
        EXPECT_FALSE(p.flushWithoutEntry);
    }
    // A page dropped on the job list in store mode is handled as in CG mode.
    EXPECT_EQ(PlanDrop(2, 0, 3, kTargetJobList, false).handler, DropHandler::kCgPage);
}

// Modes 0, 1 and 2 share kEngine and differ only in the first step: none, a reload or an FX flush.
// Mode 4 yields an empty plan, so a caller has to cope with kNone.
TEST(FillRules, EachModeFillsFromItsOwnContent) {
    const struct {
        int mode;
        FillAction action;
        FillFirst first;
    } cases[] = {
        {0, FillAction::kEngine, FillFirst::kNothing}, {1, FillAction::kEngine, FillFirst::kReload},
        {2, FillAction::kEngine, FillFirst::kFxFlush}, {3, FillAction::kStore, FillFirst::kNothing},
        {5, FillAction::kFrameGrab, FillFirst::kNothing}, {6, FillAction::kLogo, FillFirst::kNothing},
        {4, FillAction::kNone, FillFirst::kNothing},
    };
    for (const auto& c : cases) {
        const FillPlan p = PlanFill(c.mode);
        EXPECT_EQ(p.action, c.action) << c.mode;
        EXPECT_EQ(p.first, c.first) << c.mode;
    }
}
