/*
 * Decides what a scrap-book notice leads to and leaves the doing to the caller. For a drop,
 * HitTarget finds the target from window facts, DropTarget may turn it into the job list,
 * DropModeSwitch names the mode to enter, and PlanDrop must then be given the mode after that
 * switch. SplitPageBlob and PlanFill stand apart from this chain. Nothing here keeps state between
 * calls.
 */
#include "frame/core/scrapbook_rules.h"

#include <cstring>

namespace scrapbook {

namespace {

uint32_t word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;  // little-endian, as the program runs
}

}  // namespace

// Example: part sizes 100, 0 and 50 give the offsets 20, 120 and 120, and the block must hold at
// least 170 bytes. Parts may be null for a check alone, and it is written only on success.
bool SplitPageBlob(const uint8_t* block, size_t blockSize, PageBlobParts* parts) {
    if (!block || blockSize < kPageBlobHeader) return false;
    if (word(block) != kPageBlobHeader) return false;
    uint64_t end = kPageBlobHeader;
    PageBlobParts p;
    for (int i = 0; i < 3; ++i) {
        // The sizes lie at bytes 8, 12 and 16.
        const uint32_t size = word(block + 8 + 4 * i);
        p.offset[i] = size_t(end);
        p.size[i] = size;
        end += size;
    }
    if (end > blockSize || p.size[0] == 0) return false;
    if (parts) *parts = p;
    return true;
}

// Order matters: the store rule for the engine window must stand before the general one, which
// would otherwise match first. An engine window in store mode whose cursor point is off the store
// view falls through to the CG target.
const HitRule kHitRules[] = {
    {kIsCgView, kTargetCg},
    {kOnStoreView, kTargetStore},
    {kOnJobList, kTargetJobList},
    {kIsEngineWindow | kInStoreMode | kPointOnStoreView, kTargetStore},
    {kIsEngineWindow, kTargetCg},
};

size_t HitRuleCount() { return sizeof kHitRules / sizeof kHitRules[0]; }

Target HitTarget(uint32_t facts) {
    for (size_t i = 0; i < HitRuleCount(); ++i)
        if ((facts & kHitRules[i].all) == kHitRules[i].all) return kHitRules[i].target;
    return kTargetNone;
}

int HitAnswer(int mode, bool matched) {
    if (mode == kModeCg || mode == kModeLogo) return matched ? 1 : 0;
    return 1;
}

Target DropTarget(Target remembered, bool windowOnJobList) { return windowOnJobList ? kTargetJobList : remembered; }

int DropModeSwitch(Target target, int mode) {
    switch (target) {
    case kTargetStore: return mode == kModeStore ? -1 : kModeStore;
    case kTargetJobList: return kModeCg;  // always, even in CG mode
    case kTargetCg: return mode == kModeCg ? -1 : kModeCg;
    default: return -1;
    }
}

namespace {

// Logo mode without its editor bar takes images the way CG mode does.
bool cgLike(int mode, bool logoBar) {
    return mode == kModeCg || mode == kModeSequencer || mode == kModeFx || (mode == kModeLogo && !logoBar);
}

DropPlan imagePlan(int variant) {
    DropPlan p;
    p.handler = DropHandler::kCgImage;
    p.refreshOff = true;
    p.flushWithoutEntry = true;
    switch (variant) {
    case 0: case 1:
        p.use = PageUse::kBackground;
        p.takeImage = true;
        break;
    case 4:
        p.use = PageUse::kFirstList;
        p.listArgument = -1;
        break;
    case 15:
        p.use = PageUse::kSecondList;
        p.listArgument = -2;
        break;
    default:
        p.use = PageUse::kFlushOnly;
        break;
    }
    return p;
}

// Variants 1, 4 and 15 start from the image plan and keep its use, list argument and takeImage;
// the lines after the switch then set the page handler and clear the two flags that hold for
// images only. An unknown variant returns before that, so its handler stays kNothing.
DropPlan pagePlan(int variant) {
    DropPlan p;
    switch (variant) {
    case 0: case 2:
        p.use = PageUse::kReplace;
        break;
    case 1:  // as an image with variant 0, the item handed to the temporary file
        p = imagePlan(0);
        p.kindAs = kKindImage;
        p.passItem = true;
        break;
    case 4:
        p = imagePlan(4);
        p.kindAs = kKindImage4;
        p.tmpMode = 4;
        break;
    case 15:
        p = imagePlan(15);
        p.kindAs = kKindImage;
        break;
    default:
        return DropPlan{};
    }
    p.handler = DropHandler::kCgPage;
    p.refreshOff = false;
    p.flushWithoutEntry = false;
    return p;
}

}  // namespace

DropPlan PlanDrop(int kind, int variant, int mode, Target target, bool logoBar) {
    // Agrees with DropModeSwitch, which switches to CG for this target whatever the mode was.
    if (target == kTargetJobList) mode = kModeCg;
    DropPlan p;
    if (kind == kKindImage || kind == kKindImage4) {
        if (cgLike(mode, logoBar)) return imagePlan(variant);
        if (mode == kModeStore) p.handler = DropHandler::kStore;
        else if (mode == kModeLogo) p.handler = DropHandler::kLogo;
        return p;
    }
    if (kind == kKindPage) {
        // Narrower than cgLike: a page dropped in FX mode, or in logo mode without the logo bar,
        // gets an empty plan, while an image there is taken.
        if (mode == kModeCg || mode == kModeSequencer) return pagePlan(variant);
        if (mode == kModeStore) p.handler = DropHandler::kStore;
        else if (mode == kModeLogo && logoBar) p.handler = DropHandler::kLogo;
        return p;
    }
    return p;
}

FillPlan PlanFill(int mode) {
    switch (mode) {
    case kModeCg: return FillPlan{FillAction::kEngine, FillFirst::kNothing};
    case kModeSequencer: return FillPlan{FillAction::kEngine, FillFirst::kReload};
    case kModeFx: return FillPlan{FillAction::kEngine, FillFirst::kFxFlush};
    case kModeStore: return FillPlan{FillAction::kStore, FillFirst::kNothing};
    case kModeFrameGrab: return FillPlan{FillAction::kFrameGrab, FillFirst::kNothing};
    case kModeLogo: return FillPlan{FillAction::kLogo, FillFirst::kNothing};
    default: return FillPlan{};
    }
}

}  // namespace scrapbook
