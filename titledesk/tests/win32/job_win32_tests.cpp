// The job model over real global blocks, GDI objects and a datakeep job file that
// is closed and opened again between save and load.
#include <gtest/gtest.h>
#include <windows.h>
#include "fake_job_host.h"
#include "job/win32/job_host_win32.h"
#include "td_testsupport.h"

namespace {
// Swaps the base host's block, GDI and clock calls for the Win32 functions; the rest, such as the
// job file behind db, stays with DatakeepJobHost.
class Win32JobHost : public DatakeepJobHost {
public:
    using DatakeepJobHost::DatakeepJobHost;
    JobBlock BlockAlloc(size_t size) override { return JobWin32BlockAlloc(size); }
    void* BlockLock(JobBlock b) override { return JobWin32BlockLock(b); }
    void BlockUnlock(JobBlock b) override { JobWin32BlockUnlock(b); }
    size_t BlockSize(JobBlock b) override { return JobWin32BlockSize(b); }
    void BlockFree(JobBlock b) override { JobWin32BlockFree(b); }
    void DeleteGdiObject(void* h) override { JobWin32DeleteGdiObject(h); }
    uint32_t Now() override { return JobWin32Now(); }
};
}  // namespace

TEST(JobWin32, BlocksAreMovableZeroedAndCopied)
{
    td_test::TempDir dir;
    // Declared after dir so that it is destroyed first, before the destructor of dir runs.
    Win32JobHost h(dir.file("job.vlq"));
    JobBlock b = h.BlockAlloc(300);
    ASSERT_NE(b, nullptr);
    // A global block may be rounded up beyond the requested size, so an exact match with 300 could
    // fail.
    EXPECT_GE(h.BlockSize(b), 300u);
    unsigned char* p = static_cast<unsigned char*>(h.BlockLock(b));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(p[i], 0);
    // A non-zero fill tells copied bytes from those of a fresh, zeroed block.
    memset(p, 0x3C, 300);
    h.BlockUnlock(b);
    JobBlock copy = CJobAction::CopyGlobalBlock(b);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, b);
    EXPECT_EQ(h.BlockSize(copy), h.BlockSize(b));
    // Byte 299 is the last one requested, so a copy that stops short fails here.
    EXPECT_EQ(static_cast<unsigned char*>(h.BlockLock(copy))[299], 0x3C);
    h.BlockUnlock(copy);
    h.BlockFree(copy);
    h.BlockFree(b);
    EXPECT_EQ(CJobAction::CopyGlobalBlock(nullptr), nullptr);
}

TEST(JobWin32, LineWithImageAndBitmapFreesBoth)
{
    td_test::TempDir dir;
    Win32JobHost h(dir.file("job.vlq"));
    CJobEvent e(1, 0);
    CJobAction* line = e.m_firstLine->m_next;
    line->m_image = h.BlockAlloc(64);
    line->m_bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
    ASSERT_NE(line->m_bitmap, nullptr);
    // FreeImage clears the member, so the handle is kept here to ask GDI about it afterwards.
    HGDIOBJ bitmap = static_cast<HGDIOBJ>(line->m_bitmap);
    line->FreeImage();
    EXPECT_EQ(line->m_image, nullptr);
    EXPECT_EQ(line->m_bitmap, nullptr);
    // GetObjectType gives 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(bitmap), 0u);
}

TEST(JobWin32, JobFileReopenedBetweenSaveAndLoad)
{
    td_test::TempDir dir;
    Win32JobHost h(dir.file("job.vlq"));
    ASSERT_GE(h.db, 0);
    CJobEvent* e1 = new CJobEvent(1, 0);
    CJobEvent* e2 = new CJobEvent(2, 10);
    e1->m_next = e2;
    h.head = e1;
    CJobAction* layout = e1->m_firstLine->m_next;
    static_cast<CLabelCell*>(layout->FindCell(6))->SetText("D:\\news\\headline.pag");
    layout->m_next = new CCommentAction(e1, 3, 1, 10);
    strcpy(static_cast<CCommentCell*>(layout->m_next->FindCell(12))->m_text, "lower third");
    h.BeginSave(true);
    EXPECT_TRUE(e1->Save());
    EXPECT_TRUE(e2->Save());
    h.EndSave();
    // Taken while the line still exists, to compare with the reloaded one.
    uint32_t saved = layout->m_savedTime;
    EXPECT_NE(saved, 0u);
    delete e2;
    delete e1;
    h.head = nullptr;

    h.Reopen();
    ASSERT_GE(h.db, 0);
    EXPECT_EQ(DkCheck(h.db, 0) != 0, true);
    h.BeginLoad();
    // No separate load call follows: constructing an event between BeginLoad and EndLoad fills it
    // from the file.
    CJobEvent* b1 = new CJobEvent(1, 0);
    // Saved with 10 but built with 0 here, so the switcher line expected below has to come from
    // the file.
    CJobEvent* b2 = new CJobEvent(2, 0);
    h.EndLoad();
    b1->m_next = b2;
    // The header line, the layout line and the comment added above.
    EXPECT_EQ(b1->CountLines(), 3);
    CJobAction* back = b1->m_firstLine->m_next;
    EXPECT_NE(dynamic_cast<CLayoutAction*>(back), nullptr);
    EXPECT_EQ(back->m_savedTime, saved);
    // The text was set with a full path; Label() gives just the part after the last backslash.
    EXPECT_STREQ(static_cast<CLabelCell*>(back->FindCell(6))->Label(), "headline.pag");
    EXPECT_STREQ(static_cast<CCommentCell*>(back->m_next->FindCell(12))->m_text, "lower third");
    EXPECT_NE(dynamic_cast<CSwitcherAction*>(b2->m_firstLine->m_next), nullptr);
    delete b2;
    delete b1;
}
