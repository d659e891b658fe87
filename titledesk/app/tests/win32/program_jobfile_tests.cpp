// The program itself (titledesk.exe) opening, saving and importing jobs through its
// frame's commands and its own file dialogs and boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "datakeep.h"
#include "program_operator.h"

namespace {

namespace fs = std::filesystem;

bool sameFolder(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

// A new job of one event whose first line holds a typed page, with `copies` more
// lines pasted after it, saved as path.
bool makeJob(ProgramOperator& op, const std::string& path, int copies) {
    if (!op.command(100) || !op.type("EVENT") || !op.command(875)) return false;  // New; the page stored
    for (int i = 0; i < copies; ++i)
        if (!op.command(148) || !op.command(149)) return false;  // Copy, Paste
    op.choose(path);
    return op.command(32773) && fs::exists(path);  // Save As
}

// Every layout page of the job file made an old-style layout: the number of events
// that hold one.
int makeOldLayouts(const std::string& path) {
    const int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    if (h < 0) return -1;
    int events = 0;
    for (int32_t event = 1; event < 20; ++event) {
        bool any = false;
        for (int32_t line = 2; line < 20; ++line) {
            const int32_t key = event * 1000000 + line * 1000 + 110;
            int32_t size = 0;
            void* page = DkRead(h, &key, nullptr, &size);
            if (!page) continue;
            const uint16_t version = 4;
            if (size > 4) {
                std::memcpy(static_cast<uint8_t*>(page) + 2, &version, 2);
                any = DkWrite(h, &key, nullptr, page, size) || any;
            }
            DkFree(page);
        }
        if (any) ++events;
    }
    DkClose(h);
    return events;
}

std::string layoutDirectory(ProgramOperator& op) { return op.run.ini("Preferences", "LayoutDirectory"); }

}  // namespace

TEST(ProgramJobFile, SavingAndOpeningInAnotherFolderRememberTheJobFolder) {
    ProgramOperator op;
    const std::string first = op.file("first"), second = op.file("second");
    fs::create_directory(first);
    fs::create_directory(second);
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(makeJob(op, first + "\\news.vlm", 0));
    EXPECT_TRUE(sameFolder(layoutDirectory(op), first)) << layoutDirectory(op);

    fs::copy_file(first + "\\news.vlm", second + "\\other.vlm");
    ASSERT_TRUE(op.command(100));
    op.choose(second + "\\other.vlm");
    ASSERT_TRUE(op.command(57601));  // Open
    EXPECT_TRUE(sameFolder(layoutDirectory(op), second)) << layoutDirectory(op);
    EXPECT_TRUE(op.exit());
}

TEST(ProgramJobFile, OldStyleLayoutsAreOfferedTheTemplateUpdateOncePerEvent) {
    ProgramOperator op;
    const std::string job = op.file("old.vlm");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(makeJob(op, job, 1));  // two old-style pages in one event: one question
    ASSERT_TRUE(op.command(100));
    ASSERT_EQ(makeOldLayouts(job), 1);

    op.answer = [](const std::string& text) {
        if (text.find("old-style layouts") != std::string::npos) return IDYES;
        if (text.find("4.1 layouts") != std::string::npos) return IDOK;
        return 0;
    };
    op.forgetBoxes();
    op.choose(job);
    ASSERT_TRUE(op.command(57601));
    EXPECT_EQ(op.countBoxes("This playlist contains old-style layouts. You can run Edit->Update Job Templates"), 1);
    EXPECT_EQ(op.countBoxes("Note: 4.1 layouts are not compatible with 3.5 layouts."), 1);

    // A job of current layouts asks nothing.
    ASSERT_TRUE(makeJob(op, op.file("new.vlm"), 0));
    ASSERT_TRUE(op.command(100));
    op.forgetBoxes();
    op.choose(op.file("new.vlm"));
    ASSERT_TRUE(op.command(57601));
    EXPECT_EQ(op.countBoxes("old-style layouts"), 0);
    EXPECT_TRUE(op.exit());
}

// The frame's title and the save question read the open job's one path.
TEST(ProgramJobFile, TheTitleNamesTheOpenJobAndAnUnchangedSavedJobAsksNothing) {
    ProgramOperator op;
    const std::string job = op.file("titled.vlm");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));
    EXPECT_NE(op.title().find(" - [UNTITLED].VLM"), std::string::npos) << op.title();
    EXPECT_EQ(op.countBoxes("Save Changes in \n"), 0);
    ASSERT_TRUE(makeJob(op, job, 0));
    std::string upper = job;
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(op.title().find(" - " + upper), std::string::npos) << op.title();

    op.forgetBoxes();
    ASSERT_TRUE(op.command(100));  // New right after the save: nothing to ask
    EXPECT_EQ(op.countBoxes("Save Changes"), 0);
    op.choose(job);
    ASSERT_TRUE(op.command(57601));
    EXPECT_NE(op.title().find(" - " + upper), std::string::npos) << op.title();
    for (const std::string& b : op.boxes()) EXPECT_NE(b, "Save Changes in ") << "a question without its job";
    EXPECT_TRUE(op.exit());
}
