// The scrap book's notices to the main frame, their platform-free rules: the page
// blob of a page item checked and split, the hit test over window relations, the
// drop's mode switch and plan, and what filling an item from the current content
// does in each mode.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace scrapbook {

// Notice codes (wParam of SCRAPBOOK_NOTIFY).
enum NoticeCode { kCodeDrop = 1, kCodeFill = 3, kCodeHitTest = 5, kCodeQuery = 7 };

// Item kinds the frame handles.
enum ItemKind { kKindImage = 1, kKindPage = 2, kKindImage4 = 4 };

// Application modes.
enum Mode { kModeCg = 0, kModeSequencer = 1, kModeFx = 2, kModeStore = 3, kModeFrameGrab = 5, kModeLogo = 6 };

// ---------------------------------------------------------------- the page blob

// A page item's data block: a 20-byte header (header size, a word not read, the
// sizes of three parts) and the parts back to back. Offsets are from the block's
// start.
struct PageBlobParts {
    size_t offset[3] = {};
    size_t size[3] = {};
};
enum { kPageBlobHeader = 20 };
// True when the block (blockSize bytes, as the allocator reports it) holds a good
// blob: header size 20, the header and the three parts within the block (summed in
// 64 bits, so three huge sizes cannot wrap round) and part 1 not empty.
bool SplitPageBlob(const uint8_t* block, size_t blockSize, PageBlobParts* parts);

// ---------------------------------------------------------------- the hit test

// Targets of a hit test and of a drop.
enum Target { kTargetNone = -1, kTargetCg = 0, kTargetStore = 3, kTargetJobList = -4 };

// What holds of the item's window (and of the window under the cursor point).
enum Fact : uint32_t {
    kIsCgView = 1u << 0,          // the item's window is the current CG view's window
    kOnStoreView = 1u << 1,       // a store view exists; the window is it or a direct child of it
    kOnJobList = 1u << 2,         // the job list strip's window or a direct child of it
    kIsEngineWindow = 1u << 3,    // the page engine window the CG editor bar holds
    kPointOnStoreView = 1u << 4,  // the window at the cursor point is the store view or a direct child
    kInStoreMode = 1u << 5,
};

// One rule: every fact of `all` holds; the first rule that matches gives the target.
struct HitRule {
    uint32_t all;
    Target target;
};
// The rules in order; the count through HitRuleCount.
extern const HitRule kHitRules[];
size_t HitRuleCount();

// The target of the first rule whose facts hold, kTargetNone when none matches.
Target HitTarget(uint32_t facts);
// The notice's answer: matched or not in CG and logo mode, 1 in every other mode.
int HitAnswer(int mode, bool matched);

// ---------------------------------------------------------------- the drop

// Step 1: a remembered window on the job list strip makes the target the job list.
Target DropTarget(Target remembered, bool windowOnJobList);
// Step 2: the mode to switch to (digital store 3; CG and job list 0), -1 for none.
int DropModeSwitch(Target target, int mode);

enum class DropHandler {
    kNothing,
    kCgImage,  // the image goes to the current page entry (CG editor bar needed)
    kCgPage,   // the page goes to the current page entry (CG editor bar needed)
    kStore,    // the image (or page data) waits for the store's add command 152
    kLogo,     // handed on to the paint plug-in unchanged
};
// What happens to the page entry.
enum class PageUse {
    kNone,
    kBackground,  // 996 without argument: the page background
    kFirstList,   // 996 with -1: the page's first name list
    kSecondList,  // 996 with -2: the second name list
    kFlushOnly,   // only 999 (0)
    kReplace,     // a page drop replaces the entry's page data
};
struct DropPlan {
    DropHandler handler = DropHandler::kNothing;
    PageUse use = PageUse::kNone;
    int kindAs = 0;             // a page handled as an image takes this kind (0: kept)
    int tmpMode = 1;            // the third argument of SB_AddTmp
    bool passItem = false;      // the item itself goes to SB_AddTmp
    bool takeImage = false;     // the item's image moves to the pending scrap-book image
    bool refreshOff = false;    // the on-line refresh is off during the job-list selection
    bool flushWithoutEntry = false;  // no current entry: 999 (0) is still sent
    int listArgument = 0;       // 996's page-list argument (-1, -2), 0 for none
};
// The plan for an item of kind and variant dropped on target in mode (the mode
// after the switch of step 2); logoBar tells whether a logo editor bar exists.
DropPlan PlanDrop(int kind, int variant, int mode, Target target, bool logoBar);

// ---------------------------------------------------------------- the fill

enum class FillAction {
    kNone,       // answer 0
    kEngine,     // the page engine's 999 (1) and 886 (1); kind 2; SB_Add's answer
    kStore,      // the store's selected images; answer 0
    kFrameGrab,  // the frame-grab procedure's 886 (1); kind 1; SB_Add's answer
    kLogo,       // handed on to the paint plug-in; answer 0
};
enum class FillFirst { kNothing, kReload, kFxFlush };  // sequencer: 997 (0); FX: 999 (1) to the FX component
struct FillPlan {
    FillAction action = FillAction::kNone;
    FillFirst first = FillFirst::kNothing;
};
FillPlan PlanFill(int mode);

}  // namespace scrapbook
