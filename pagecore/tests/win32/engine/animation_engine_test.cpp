// The animation hand-off inside the engine: the page copy of the page
// interface, a real font, and the data the host is notified with; the apply
// notice the dialogs post.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "colour_access.h"
#include "edit/animation_export.h"
#include "engine_harness.h"
#include "files/host_import.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "motionbank.h"
#include "text_model.h"
#include "tundra32.h"
#include "window/engine_state.h"

using namespace harness;

namespace {

// Drives the engine's live page and checks what reaches the outside: the animation data handed to
// the host, a posted window message, and the toolkit's message boxes. The first test builds a page
// with a text and a rectangle, exports it and parses the notified bytes, while collectName gathers
// the object names into the vector passed as context. Tests that use a page create RunningEngine
// first, then ask for the current layout. Message boxes get their answer from a script set
// beforehand and are checked afterwards through the toolkit's log.
int32_t collectName(void* context, const AnimationObjectRecord* r, const uint32_t*, const int32_t*) {
    // The length is bounded by the field, so a name that fills it without a terminator is still
    // read correctly.
    static_cast<std::vector<std::string>*>(context)->emplace_back(r->name, strnlen(r->name, sizeof r->name));
    return 0;
}

TEST(AnimationEngine, TheHostGetsOneObjectPerElementOfThePageCopy) {
    Host().clear();
    InstallHostCallbacks();
    auto engine = std::make_unique<RunningEngine>();
    LAYOUT_REC* page = CgCurrentLayout();
    ASSERT_NE(page, nullptr);
    void* ownFrame = LayoutGetFrameImage(page);
    page->xLayer = 0;
    ASSERT_GT(CgFontTableCount(), 0);
    TE_RECORD* te = LayoutGetCurrentTE(page);
    ASSERT_NE(te, nullptr);
    LayoutSetCurTE(page, te);
    te->txFont = int16_t(CgFontTable()[0].code);
    te->txHeight = te->txWidth = 60;
    te->txBase = 200;
    te->txTLXPos = 100;
    te->txFlags &= uint16_t(~0xFF80u);
    const char* text = "Hi";
    for (int i = 0; text[i]; ++i) LayoutInsertChar(page, i, uint8_t(text[i]), 0, 0, 0);
    te->txFlags |= TX_DIRTY;
    LayoutUpdateCharWidths(page);
    ASSERT_TRUE(LayoutAllocGEAfter(page, LayoutLastGEIndex(page)));
    // Asks for the last index again, because the allocation has just appended a record there; the
    // index passed to the allocation belonged to the element before it.
    GE_RECORD* ge = LayoutGetGEByIndex(page, LayoutLastGEIndex(page));
    ge->gPrimitive = 1;
    ge->gCode = 1;
    ge->gCrsr[0] = 300;
    ge->gCrsr[1] = 250;
    ge->gSize[0] = 100;
    ge->gSize[1] = 50;
    ge->gBevl = ge->gShdw = 0;
    LayoutSetColorRGB(page, ge, 3, 2, 0, 200, 0);
    LayoutSetColorXpar(page, ge, 3, 2, 0);
    page->aniFlags[0] = ANIMATE_ELEMENTS;

    EXPECT_EQ(AnimationUpdateFromLayout(page, 1), 1);
    ASSERT_EQ(Host().count(CG_NOTIFY_ANIMATION), 1);
    const Notified* n = nullptr;
    for (const Notified& k : Host().notified)
        if (k.code == CG_NOTIFY_ANIMATION) n = &k;
    ASSERT_NE(n, nullptr);
    std::vector<std::string> names;
    MotionDataHeader h{};
    ASSERT_EQ(MotionParseData(n->bytes.data(), int32_t(n->bytes.size()), &h, collectName, &names), MOTION_OK);
    EXPECT_EQ(h.width, page->pXPIXELS);
    EXPECT_EQ(h.height, page->pYLINES);
    // The rectangle was appended after the text but comes first here. Its name is that of its
    // shape, while the text object is named by its characters.
    const std::vector<std::string> expected = {"Rectangle", "Hi"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(LayoutGetFrameImage(page), ownFrame);
    EXPECT_EQ(page->renderCRC, LayoutComputeCRC(page));
    // Nothing has changed since the export, so a call with 0 returns 0 and the host's count stays
    // at one.
    EXPECT_EQ(AnimationUpdateFromLayout(page, 0), 0);
    EXPECT_EQ(Host().count(CG_NOTIFY_ANIMATION), 1);
}

TEST(AnimationEngine, ApplyNoticeIsPostedWithItsValue) {
    HWND w = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    CgPostApplyCommand(w, 4711);
    MSG m{};
    // Reads the thread's queue directly, so the check needs a posted message; one delivered with
    // SendMessage would go to the window procedure without being queued.
    ASSERT_TRUE(PeekMessageA(&m, w, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(CG_APPLY_COMMAND));
    EXPECT_EQ(m.lParam, LPARAM(4711));
    DestroyWindow(w);
}

// The kept page's question and the import warning go to the toolkit's message
// box; a No keeps the page as it was loaded.
TEST(AnimationEngine, KeptPageQuestionAndImportWarningUseTheToolkitBox) {
    auto engine = std::make_unique<RunningEngine>();
    LAYOUT_REC* page = CgCurrentLayout();
    ASSERT_NE(page, nullptr);
    std::unique_ptr<LAYOUT_REC> keptPage(new LAYOUT_REC(*page));
    // The struct copy brought the live page's values along; zeroing these four leaves the copy
    // referring to none of the page's blocks.
    keptPage->pInfo = keptPage->frameImage = keptPage->aniBlock = keptPage->rtBlock = 0;
    keptPage->tabPos[2] = 444;
    page->tabPos[2] = 1;
    PageKeepAttributes(keptPage.get(), KEEP_TAB_STOPS | KEEP_ASK);
    TundraClearMessageLog();
    // No runs first: it must leave tab stop 2 at 1, and the kept page must still be there for Yes
    // to bring in 444. In the other order the tab would already be 444 when No is checked.
    const struct {
        int answer, result, tab;
    } cases[] = {{IDNO, 0, 1}, {IDYES, 1, 444}};
    for (const auto& c : cases) {
        TundraScriptMessageBox(c.answer);
        EXPECT_EQ(PageApplyKeptAfterLoad(page), c.result);
        EXPECT_EQ(page->tabPos[2], c.tab);
    }
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 2);
    char text[128] = {};
    TundraMessageLog(0, nullptr, 0, text, sizeof text);
    EXPECT_STREQ(text, "Accept changes to page?");
    PageKeepAttributes(nullptr, 0);

    // Text that cannot all be entered: the warning with its caption.
    TundraScriptMessageBox(IDOK);
    TundraClearMessageLog();
    page->xLayer = 0;
    LayoutCompact(page);
    // Leaves about 612 cells free: with 5000 free cells, room is 4388 and the record below takes
    // that many. What remains cannot hold the 300 characters.
    const int room = LayoutCountFreeCells(page) - 512 - 100;
    ASSERT_GT(room, 20);
    ASSERT_NE(LayoutFindVLSRecord(page, 1, 9, 1, room * LAYOUT_CELL_BYTES - 14), nullptr);
    const std::string many(300, 'x');
    const TextImportRequest r{0, nullptr, many.c_str(), nullptr};
    EXPECT_EQ(HostTextImportCommand(page, CG_HOST_TEXT_IMPORT, &r), 1);
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[64] = {};
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, kTextImportWarningCaption);
    EXPECT_STREQ(text, kTextImportWarning);
    LayoutFindVLSRecord(page, 1, 9, 2, 0);
    TundraScriptMessageBox(1);
}

}  // namespace
