// The page engine's walks over the job's pages inside titledesk.exe, driven as an
// operator drives them: Update Job Templates from the Edit menu, its dialog
// answered from this process, and the pages the saved job keeps.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "program_operator.h"
#include "program_pages.h"

namespace {

// The job's pages marked as made from these templates, each with a text style
// (slot 11: its width and its first face colour) of its own.
struct Marked {
    uint16_t layout;
    int16_t width;
    uint8_t red;
};
bool markPages(const std::string& job, const std::vector<Marked>& marks) {
    auto pages = program_pages::linePages(job);
    if (pages.size() != marks.size()) return false;
    size_t i = 0;
    for (auto& [key, bytes] : pages) {
        auto* p = reinterpret_cast<LAYOUT_REC*>(bytes.data());
        if (bytes.size() < size_t(LAYOUT_HEADER_BYTES)) return false;
        p->pLAYOUT = marks[i].layout;
        p->textStyle[3].txWidth = marks[i].width;
        p->TEColor[1][0][11] = RGBX{marks[i].red, marks[i].red, marks[i].red, 0};
        ++i;
    }
    return program_pages::writeLinePages(job, pages);
}

TEST(ProgramEnginePageWalks, UpdateJobTemplatesGivesTheTextStylesToThePagesOfTheSameTemplateOnly) {
    ProgramOperator op;
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    const std::string job = op.file("styles.vlm");
    ASSERT_TRUE(op.start());
    // A job of three events with one page each.
    ASSERT_TRUE(op.command(100));  // New
    ASSERT_TRUE(op.type("EVENT"));
    ASSERT_TRUE(op.command(875));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(op.command(148) && op.command(149));  // Copy, Paste
    op.choose(job);
    ASSERT_TRUE(op.command(32773));  // Save As
    ASSERT_TRUE(op.command(100));    // New: the job file is let go
    // The first and third pages from template 5, the second from template 9; the
    // first (the current one once the job is opened) has a text style of its own.
    ASSERT_TRUE(markPages(job, {{5, 333, 7}, {9, 10, 1}, {5, 10, 1}}));
    op.choose(job);
    ASSERT_TRUE(op.command(57601));  // Open
    // Edit > Update Job Templates, with text styles only.
    op.answerDialog = [](HWND dialog, const std::string&) {
        constexpr int kTextStyles = 1204;
        HWND box = GetDlgItem(dialog, kTextStyles);
        if (!box) return 0;
        DWORD_PTR r = 0;
        SendMessageTimeoutA(box, BM_SETCHECK, BST_CHECKED, 0, SMTO_NORMAL, 30000, &r);
        return IDOK;
    };
    ASSERT_TRUE(op.command(369));
    op.answerDialog = nullptr;
    ASSERT_TRUE(op.command(103));  // Save
    EXPECT_TRUE(op.exit());
    const auto pages = program_pages::linePages(job);
    ASSERT_EQ(pages.size(), 3u);
    std::vector<int> widths, reds, layouts;
    for (const auto& [key, bytes] : pages) {
        std::string room;
        const LAYOUT_REC* p = program_pages::header(bytes, &room);
        layouts.push_back(p->pLAYOUT);
        widths.push_back(p->textStyle[3].txWidth);
        reds.push_back(p->TEColor[1][0][11].r);
    }
    EXPECT_EQ(layouts, (std::vector<int>{5, 9, 5}));
    EXPECT_EQ(widths, (std::vector<int>{333, 10, 333}));
    EXPECT_EQ(reds, (std::vector<int>{7, 1, 7}));
}

}  // namespace
