// The notify entry: lines made for data, change detection, the codes and their
// follow-ups, and data read only within what was delivered.
#include <array>
#include "host_table_fixture.h"
#include "job/job_queries.h"

namespace {

// A page record of a given size whose bytes tell their place.
std::vector<uint8_t> Page(size_t size = LAYOUT_HEADER_BYTES + 600, uint8_t seed = 1) { return Pattern(size, seed); }

intptr_t Notify(int32_t code, std::vector<uint8_t> bytes)
{
    return FxJobCommand(code, bytes.data(), int32_t(bytes.size()));
}

// DVE data: time stamp, duration, effect number and label at their places.
std::vector<uint8_t> DveData(uint32_t stamp, int32_t duration, uint16_t effect, const char* label)
{
    std::vector<uint8_t> d(108, 0);
    memcpy(&d[28], &stamp, 4);
    memcpy(&d[32], &duration, 4);
    memcpy(&d[40], &effect, 2);
    memcpy(&d[44], label, strlen(label));
    return d;
}

int32_t Value(CJobAction* line, int id) { return static_cast<CValueCell*>(line->FindCell(id))->m_value; }

}  // namespace

TEST(JobCommands, DataIntoAnEmptyJobMakesEventOneAndAPageLine)
{
    TableHost h;
    h.mode = 0;
    const std::vector<uint8_t> page = Page();
    EXPECT_EQ(Notify(10, page), 1);
    ASSERT_NE(h.head, nullptr);
    EXPECT_EQ(h.head->m_id, 1);
    EXPECT_EQ(h.head->m_next, nullptr);
    CJobAction* holder = nullptr;
    for (CJobAction* a = h.head->m_firstLine; a; a = a->m_next)
        if (a->m_kind == 14 && a->m_mainBlock)
            holder = a;
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(HeapBytes(holder->m_mainBlock), page);
    EXPECT_EQ(holder->m_changed, 1);
}

TEST(JobCommands, GroupingPreferenceAddsAGroupEventPerDelivery)
{
    TableHost h;
    h.mode = 0;
    h.group = true;
    for (int i = 1; i <= 3; ++i) {
        h.strip.first = 1000;   // no current line: the strip lies past the job
        Notify(10, Page());
        EXPECT_EQ(JobCountEvents(), i == 1 ? 2 : i + 1) << i;
    }
    for (CJobEvent* e = h.head->m_next; e; e = e->m_next)
        EXPECT_STREQ(e->m_firstLine->FindCell(6)->Text(), "Group");
}

TEST(JobCommands, ChangeDetectionIgnoresTheLastSixteenBytes)
{
    TableJob j(1, 0);
    CallbackTargetLine = j.Line(1, 2);
    std::vector<uint8_t> page = Page();
    ASSERT_EQ(Notify(10, page), 1);
    EXPECT_EQ(j.Line(1, 2)->m_changed, 1);
    JobClearChangeFlags();

    struct Case { const char* what; size_t at; bool changes; } cases[] = {
        {"the same page", 0, false},
        {"a byte of the last 16", page.size() - 3, false},
        {"a byte before them", page.size() - 17, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> next = page;
        if (c.at)
            next[c.at] ^= 0xFF;
        JobClearChangeFlags();
        ASSERT_EQ(Notify(10, next), 1);
        EXPECT_EQ(j.Line(1, 2)->m_changed != 0, c.changes) << c.what;
        EXPECT_EQ(j.Event(1)->m_savePending != 0, c.changes) << c.what;
    }
    // A page of another size counts as changed.
    JobClearChangeFlags();
    Notify(10, Page(page.size() + 1));
    EXPECT_EQ(j.Line(1, 2)->m_changed, 1);
}

TEST(JobCommands, DveDeliveriesSetVariantFramesAndLabel)
{
    TableJob j(1);
    CJobAction* dve = j.DveTarget();
    j.h.now = 9000;
    struct Case { uint16_t effect; int32_t variant; } cases[] = {{0xFFFF, 95}, {7, 70}};
    uint32_t stamp = 1;
    for (const Case& c : cases) {
        std::vector<uint8_t> data = DveData(stamp++, 50, c.effect, "Spin");
        const std::vector<uint8_t> sent = data;
        EXPECT_EQ(FxJobCommand(13, data.data(), int32_t(data.size())), 1);
        EXPECT_EQ(Value(dve, 3), c.variant) << c.effect;
        EXPECT_EQ(data, sent);   // the caller's data is not written
    }
    EXPECT_EQ(static_cast<CFramesCell*>(dve->FindCell(4))->m_frames, 50);
    EXPECT_STREQ(dve->FindCell(6)->Text(), "Spin");
    EXPECT_EQ(dve->m_createdTime, 9000u);
    // The stored copy carries the new time stamp.
    uint32_t stored;
    memcpy(&stored, static_cast<uint8_t*>(dve->m_mainBlock) + 28, 4);
    EXPECT_EQ(stored, 9000u);
}

TEST(JobCommands, ShortDeliveriesAreReadOnlyWithinTheirSize)
{
    TableJob j(1);
    CJobAction* dve = j.DveTarget();
    // Exactly 20 bytes on the heap: ASan reports any read past them.
    uint8_t* twenty = static_cast<uint8_t*>(malloc(20));
    memset(twenty, 0x11, 20);
    EXPECT_EQ(FxJobCommand(13, twenty, 20), 1);
    EXPECT_EQ(JobHeapSize(dve->m_mainBlock), 20u);
    EXPECT_EQ(Value(dve, 3), static_cast<CValueCell*>(dve->FindCell(3))->m_value);
    free(twenty);

    // Effect data of 10 bytes on a page line: no duration in it.
    CallbackTargetLine = j.Line(1, 2);
    SequencerEditTarget = 0;
    uint8_t* ten = static_cast<uint8_t*>(malloc(10));
    memset(ten, 0x22, 10);
    const int32_t framesBefore = static_cast<CFramesCell*>(j.Line(1, 2)->FindCell(4))->m_frames;
    EXPECT_EQ(FxJobCommand(8, ten, 10), 1);
    EXPECT_EQ(JobHeapSize(j.Line(1, 2)->m_thirdBlock), 10u);
    EXPECT_EQ(static_cast<CFramesCell*>(j.Line(1, 2)->FindCell(4))->m_frames, framesBefore);
    free(ten);

    // A 300-character name in a read-only buffer: the label takes 260 of them.
    static constexpr std::array<char, 301> kName = [] {
        std::array<char, 301> a{};
        for (size_t i = 0; i < 300; ++i)
            a[i] = i == 10 ? '\\' : char('a' + i % 26);
        return a;
    }();
    EXPECT_EQ(FxJobCommand(11, const_cast<char*>(kName.data()), 301), 0);
    EXPECT_EQ(strlen(static_cast<char*>(j.Line(1, 2)->m_pageName)), 300u);
    // The label is the part after the backslash, as far as the cell holds it.
    const CLabelCell* label = static_cast<CLabelCell*>(j.Line(1, 2)->FindCell(6));
    EXPECT_EQ(std::string(label->Label()), std::string(kName.data() + 11, sizeof label->m_label - 1));
}

TEST(JobCommands, CodesThatOnlySomeLinesTake)
{
    TableJob j(1);
    CJobAction* page = j.Line(1, 2);
    CJobAction* header = j.Line(1, 1);
    CJobEvent* e = j.AddEvent(9);
    CJobAction* dve = e->m_firstLine->m_next;

    CallbackTargetLine = dve;
    EXPECT_EQ(Notify(9, Pattern(40)), 0);   // animation data: page lines only
    EXPECT_EQ(dve->m_secondBlock, nullptr);
    EXPECT_EQ(Notify(0, Pattern(100)), 1);   // a DVE line's image is 1,024 bytes larger
    EXPECT_EQ(j.h.BlockSize(dve->m_image), 1124u);

    CallbackTargetLine = page;
    EXPECT_EQ(Notify(20, Pattern(40)), 1);   // effect data for the event's header
    EXPECT_EQ(HeapBytes(header->m_thirdBlock), Pattern(40));
    EXPECT_EQ(page->m_thirdBlock, nullptr);
    EXPECT_EQ(Notify(9, Pattern(24)), 1);
    EXPECT_EQ(HeapBytes(page->m_secondBlock), Pattern(24));

    JobClearChangeFlags();
    for (int code : {6, 12, 14, 15, 50, 73, 99}) {
        EXPECT_EQ(Notify(code, Pattern(5500)), 0) << code;
        EXPECT_EQ(page->m_mainBlock, nullptr) << code;
    }
    EXPECT_EQ(JobGetChangeState(), 0);
}

TEST(JobCommands, OnlyAPageRecordReplacesAPageLinesPage)
{
    TableJob j(1);
    CallbackTargetLine = j.Line(1, 2);
    const std::vector<uint8_t> page = Page(6000);
    ASSERT_EQ(Notify(10, page), 1);
    // The subtitle record the engine's flush sends after the page stores nothing.
    EXPECT_EQ(Notify(13, Pattern(2232, 4)), 1);
    std::vector<uint8_t> buffer(LAYOUT_REC_BYTES);
    EXPECT_EQ(FxJobRequestVa(0, 10, buffer.data(), LAYOUT_REC_BYTES), 1);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), buffer.begin()));

    // Records shorter than the header or longer than a page keep the old page.
    for (size_t size : {size_t(LAYOUT_HEADER_BYTES - 1), size_t(LAYOUT_REC_BYTES + 1)}) {
        EXPECT_EQ(Notify(10, Page(size, 9)), 0) << size;
        EXPECT_EQ(HeapBytes(j.Line(1, 2)->m_mainBlock), page) << size;
    }
}

TEST(JobCommands, FailedAllocationsKeepThePageAndTheImage)
{
    TableJob j(1);
    CJobAction* page = j.Line(1, 2);
    CallbackTargetLine = page;
    const std::vector<uint8_t> first = Page();
    ASSERT_EQ(Notify(10, first), 1);
    ASSERT_EQ(Notify(0, Pattern(64)), 1);
    JobBlock image = page->m_image;

    JobHeapFailNext(1);
    EXPECT_EQ(Notify(10, Page(first.size(), 7)), 0);
    EXPECT_EQ(HeapBytes(page->m_mainBlock), first);

    j.h.failAllocations = 1;
    EXPECT_EQ(Notify(0, Pattern(80)), 0);
    EXPECT_EQ(page->m_image, image);
    EXPECT_EQ(j.h.Bytes(page->m_image), Pattern(64));
}

TEST(JobCommands, PageQueriesSeeAWholeZeroPaddedPage)
{
    TableJob j(1);
    CJobAction* page = j.Line(1, 2);
    CallbackTargetLine = page;
    j.h.clip = "roll.avi";
    j.h.speed = 12.7;
    const std::vector<uint8_t> stored = Page(6000);
    ASSERT_EQ(Notify(10, stored), 1);
    // The engine's queries read the last byte of a whole record: zero padding.
    EXPECT_EQ(j.h.lastPageByte, 0);
    EXPECT_EQ(Value(page, 22), 2);   // an animation clip
    EXPECT_EQ(static_cast<CFramesCell*>(page->FindCell(4))->m_frames, 12);
    const void* copy = page->PageForEngine();
    EXPECT_EQ(copy, page->PageForEngine());   // kept while the page stays
    EXPECT_EQ(memcmp(copy, stored.data(), stored.size()), 0);
}

TEST(JobCommands, PageTypeDecidesTheEffectOfAChangedPage)
{
    struct Case { int type; int32_t before, after; } cases[] = {
        {1, 0, 6}, {2, 0, 6}, {3, 1, 6}, {4, 0, 6}, {0, 6, 0}, {0, 2, 2},
    };
    for (const Case& c : cases) {
        TableJob j(1);
        CJobAction* page = j.Line(1, 2);
        CallbackTargetLine = page;
        static_cast<CValueCell*>(page->FindCell(2))->m_value = c.before;
        EXPECT_EQ(page->m_pageEventType, -1);
        j.h.pageType = c.type;
        ASSERT_EQ(Notify(10, Page()), 1);
        EXPECT_EQ(Value(page, 2), c.after) << c.type << " from " << c.before;
        // The type is stored in the line: its readers no longer ask the engine.
        EXPECT_EQ(page->m_pageEventType, c.type);
        j.h.pageType = 5;
        EXPECT_EQ(page->PageEventType(), c.type);
        // A line made from it carries it along.
        CJobAction* copy = CreateJobAction(j.Event(1), 3, 1, 14, page);
        EXPECT_EQ(copy->PageEventType(), c.type);
        delete copy;
    }
    // A line whose type was never noted answers its page's.
    TableJob j(1);
    CJobAction* page = j.Line(1, 2);
    j.h.pageType = 3;
    ASSERT_EQ(page->PageForEngine(), nullptr);
    EXPECT_EQ(page->PageEventType(), 0);
    CallbackTargetLine = page;
    ASSERT_EQ(Notify(10, Page()), 1);
    page->m_pageEventType = -1;  // as a line read from a job file
    EXPECT_EQ(page->PageEventType(), 3);
}

TEST(JobCommands, FramesAndTransferItems)
{
    TableJob j(1);
    CJobAction* page = j.Line(1, 2);
    CallbackTargetLine = page;
    // Code 0 replaces the image and rebuilds the strip.
    EXPECT_EQ(Notify(0, Pattern(100)), 1);
    EXPECT_EQ(j.h.BlockSize(page->m_image), 100u);
    EXPECT_EQ(j.h.strip.rebuilds, 1);

    // A transfer item takes the frame as its thumbnail and, in modes 5 and 6, only that.
    j.h.hasTransfer = true;
    j.h.mode = 6;
    EXPECT_EQ(Notify(0, Pattern(30, 3)), 1);
    EXPECT_EQ(j.h.Bytes(j.h.transfer.thumbnail), Pattern(30, 3));
    EXPECT_EQ(j.h.BlockSize(page->m_image), 100u);

    // Other main-block codes give it a transfer block: header, data, second, third.
    j.h.mode = 1;
    page->m_secondBlock = HeapOf(Pattern(5, 8));
    EXPECT_EQ(Notify(10, Page(LAYOUT_HEADER_BYTES)), 1);
    const std::vector<uint8_t> t = j.h.Bytes(j.h.transfer.transferBlock);
    ASSERT_EQ(t.size(), 20u + LAYOUT_HEADER_BYTES + 5);
    uint32_t head[5];
    memcpy(head, t.data(), 20);
    EXPECT_EQ(head[0], 20u);
    EXPECT_EQ(head[2], uint32_t(LAYOUT_HEADER_BYTES));
    EXPECT_EQ(head[3], 5u);
    EXPECT_EQ(head[4], 0u);
    EXPECT_EQ(std::vector<uint8_t>(t.end() - 5, t.end()), Pattern(5, 8));
}

TEST(JobCommands, EffectImportHandsTheSourcesBlocksToTheDestination)
{
    TableJob j(2);
    CJobAction* source = j.Line(1, 2);
    CJobAction* destination = j.Line(2, 2);
    strcpy(source->m_effectReference, "spin.fx");
    strcpy(source->m_paintReference, "set.fxs");
    source->m_paintParams[0] = 1;   // block 50 pending
    source->m_paintParams[1] = 0;   // block 51 not
    // The blocks come from the job file's event records of the destination.
    j.h.records[2000006] = Pattern(30);
    j.h.records[2000050] = Pattern(20);
    j.h.records[2000051] = Pattern(20);
    CJobAction::ImportEffectData(destination, source);
    EXPECT_EQ(destination->m_effectReference[0], 0);   // delivered: the name is emptied
    EXPECT_EQ(destination->m_paintReference[0], 0);    // block 50 was delivered
    EXPECT_EQ(destination->m_paintParams[0], 0);
    EXPECT_EQ(CallbackTargetLine, nullptr);

    // Nothing to read: the destination keeps the source's names.
    j.h.records.clear();
    CJobAction::ImportEffectData(destination, source);
    EXPECT_STREQ(destination->m_effectReference, "spin.fx");
    EXPECT_STREQ(destination->m_paintReference, "set.fxs");
    EXPECT_EQ(destination->m_paintParams[0], 1);
}

// A line added from another takes the source's effect reference through the effect
// import: with the effect's block in the job file it is handed over (the new line's
// reference emptied), without it the new line keeps the source's name.
TEST(AddLineFrom, ImportsTheSourcesEffectReference)
{
    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        TableJob j(1);
        CJobEvent* e = j.Event(1);
        CJobAction* source = j.Line(1, 2);
        strcpy(source->m_effectReference, "spin.fx");
        if (stored)
            j.h.records[1000006] = Pattern(30);
        ASSERT_TRUE(e->AddLineFrom(1, source, 14));
        CJobAction* added = source->m_next;
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->m_lineNumber, 3);
        EXPECT_STREQ(added->m_effectReference, stored ? "" : "spin.fx");
        EXPECT_STREQ(source->m_effectReference, "spin.fx");
        EXPECT_EQ(CallbackTargetLine, nullptr);
    }
}

// A delivered page brings the line's on-line material up to date while on-line files
// are updated automatically, unless the on-line change tracking is off (the on-line
// run's last store of the edited page).
TEST(JobCommands, ADeliveredPagePreparesItsOnlineFileOnlyWhileTrackingIsOn)
{
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking);
        TableJob j(1);
        j.h.onlineFiles = j.h.autoUpdate = true;
        j.h.onlineName = "C:\\jobs\\news\\00001.tga";
        CallbackTargetLine = j.Line(1, 2);
        JobSetOnlineChangeTracking(tracking);
        EXPECT_EQ(Notify(10, Page()), 1);
        JobSetOnlineChangeTracking(true);
        EXPECT_EQ(j.h.savedNames.size(), tracking ? 1u : 0u);
        EXPECT_EQ(j.Line(1, 2)->m_changed, 1);  // the change itself is still kept
    }
}

// A header's insert: delivered while the header is the line being edited, kept with
// the event across a save and a load, and answered as handles that follow the blocks.
TEST(JobCommands, AHeadersInsertIsItsOwnWhileItIsEditedAndKeptWithTheEvent)
{
    TableJob j(1);
    CJobAction* header = j.Line(1, 1);
    CJobAction* page = j.Line(1, 2);
    EXPECT_EQ(JobHeaderInsert(header).logoData, 0u);
    EXPECT_EQ(JobHeaderInsert(header).reference, 0u);

    CallbackTargetLine = header;
    EXPECT_EQ(Notify(9, Pattern(48, 3)), 1);   // the logo data
    EXPECT_EQ(Notify(20, Pattern(40, 5)), 1);  // the effect data: the insert reference
    EXPECT_EQ(HeapBytes(header->m_secondBlock), Pattern(48, 3));
    EXPECT_EQ(HeapBytes(header->m_thirdBlock), Pattern(40, 5));
    EXPECT_EQ(page->m_secondBlock, nullptr);
    EXPECT_EQ(page->m_thirdBlock, nullptr);
    EXPECT_TRUE(header->m_changed);

    // An event without content line: still the header's.
    CJobEvent* bare = j.AddEvent(0);
    CJobAction* bareHeader = bare->m_firstLine;
    while (bareHeader->m_next) {
        CJobAction* next = bareHeader->m_next->m_next;
        delete bareHeader->m_next;
        bareHeader->m_next = next;
    }
    CallbackTargetLine = bareHeader;
    EXPECT_EQ(Notify(20, Pattern(24, 9)), 1);
    EXPECT_EQ(HeapBytes(bareHeader->m_thirdBlock), Pattern(24, 9));

    // The line's own insert data word: its insert data block, delivered to the page
    // (which keeps its blocks with its page).
    CallbackTargetLine = page;
    ASSERT_EQ(Notify(10, Page()), 1);
    EXPECT_EQ(JobLineInsertWord(page), 0u);
    EXPECT_EQ(Notify(9, Pattern(16, 7)), 1);
    const uint32_t word = JobLineInsertWord(page);
    ASSERT_NE(word, 0u);
    EXPECT_EQ(JobInsertBlockFromHandle(word), page->m_secondBlock);
    CallbackTargetLine = nullptr;

    const JobInsertRecord r = JobHeaderInsert(header);
    ASSERT_NE(r.logoData, 0u);
    ASSERT_NE(r.reference, 0u);
    EXPECT_NE(r.logoData, r.reference);
    EXPECT_EQ(JobInsertBlockFromHandle(r.logoData), header->m_secondBlock);
    EXPECT_EQ(JobInsertBlockFromHandle(r.reference), header->m_thirdBlock);
    EXPECT_EQ(JobInsertBlockFromHandle(r.logoData + 1000), nullptr);
    // A content line has no insert record of its own.
    EXPECT_EQ(JobHeaderInsert(page).logoData, 0u);
    // A new delivery keeps the handle: it stands for the header's block, now the new one.
    CallbackTargetLine = header;
    EXPECT_EQ(Notify(9, Pattern(52, 4)), 1);
    CallbackTargetLine = nullptr;
    EXPECT_EQ(JobHeaderInsert(header).logoData, r.logoData);
    EXPECT_EQ(JobInsertBlockFromHandle(r.logoData), header->m_secondBlock);

    // Saved and read back: the blocks come back under the event's keys.
    j.h.BeginSave(true);
    ASSERT_TRUE(j.Event(1)->Save());
    j.h.EndSave();
    EXPECT_EQ(j.h.records[1000011], Pattern(52, 4));
    EXPECT_EQ(j.h.records[1000012], Pattern(40, 5));
    j.h.BeginLoad();
    CJobEvent* back = new CJobEvent(1, 0);
    j.h.EndLoad();
    CJobAction* backHeader = back->m_firstLine;
    EXPECT_EQ(HeapBytes(backHeader->m_secondBlock), Pattern(52, 4));
    EXPECT_EQ(HeapBytes(backHeader->m_thirdBlock), Pattern(40, 5));
    const JobInsertRecord loaded = JobHeaderInsert(backHeader);
    EXPECT_NE(loaded.logoData, 0u);
    EXPECT_NE(loaded.reference, 0u);
    EXPECT_EQ(HeapBytes(backHeader->m_next->m_secondBlock), Pattern(16, 7));
    EXPECT_NE(JobLineInsertWord(backHeader->m_next), 0u);

    // The handles end with the line.
    delete back;
    EXPECT_EQ(JobInsertBlockFromHandle(loaded.logoData), nullptr);
    EXPECT_EQ(JobInsertBlockFromHandle(loaded.reference), nullptr);
}
