// The job model over a fake host: factory, keys and records, cells, events, and a
// job saved record by record and read back.
#include <gtest/gtest.h>
#include <memory>
#include "fake_job_host.h"
#include "job/job_effects.h"
#include "td_testsupport.h"

namespace {

// Matches on the stored m_lineNumber, not on position in the chain, and gives nullptr when no line
// has that number. The event itself must not be null.
CJobAction* LineAt(CJobEvent* e, int n)
{
    for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
        if (a->m_lineNumber == n)
            return a;
    return nullptr;
}

// A stored action record for event/line with the given kind and link.
void PutActionRecord(FakeJobHost& h, int32_t event, int32_t line, int16_t kind, int32_t link)
{
    // The braces zero the whole record, so fields not set below are stored as zero.
    JobActionRecord r{};
    r.kind = kind;
    r.lineNumber = line;
    r.eventId = event;
    r.link = link;
    h.records[event * 1000000 + line * 1000] =
        std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r) + sizeof r);
}

// The events must form a chain through m_next. A failed Save is reported with EXPECT rather than
// ASSERT, so the loop goes on and EndSave still runs.
void SaveJob(FakeJobHost& h, CJobEvent* first, bool all = true)
{
    h.BeginSave(all);
    for (CJobEvent* e = first; e; e = e->m_next)
        EXPECT_TRUE(e->Save());
    h.EndSave();
}

// Reads events 1..count back as the job file code does: each event from its records.
CJobEvent* LoadJob(FakeJobHost& h, int count)
{
    // Loading has to be switched on before the events are built, because each CJobEvent
    // constructor reads its own lines and cells from the host's records.
    h.BeginLoad();
    CJobEvent *first = nullptr, *last = nullptr;
    for (int id = 1; id <= count; ++id) {
        CJobEvent* e = new CJobEvent(id, 0);
        (last ? last->m_next : first) = e;
        last = e;
    }
    h.EndLoad();
    // The host's list head is set only after the last event is linked; the caller owns the chain
    // and gives it back with DeleteJob.
    h.head = first;
    return first;
}

void DeleteJob(CJobEvent* e)
{
    while (e) {
        // The successor is read before the delete, since e->m_next cannot be touched afterwards. A
        // null chain is simply skipped.
        CJobEvent* next = e->m_next;
        delete e;
        e = next;
    }
}

}  // namespace

// ---------------------------------------------------------------- factory

TEST(JobFactory, KindFromCallerOrStoredRecord)
{
    FakeJobHost h;
    CJobEvent owner(4, 0);
    // With reading on, the factory looks for a stored record first. No record exists yet under
    // 4003000, so the caller's -14 decides and the line comes out as kind 14.
    h.reading = true;
    std::unique_ptr<CJobAction> fresh(CreateJobAction(&owner, 3, 4, -14));
    EXPECT_NE(dynamic_cast<CLayoutAction*>(fresh.get()), nullptr);
    EXPECT_EQ(fresh->m_kind, 14);
    EXPECT_EQ(fresh->m_next, nullptr);

    // The same call now finds a record of kind 12, which outranks the caller's -14: a CDveAction
    // is built instead of a CLayoutAction.
    PutActionRecord(h, 4, 3, 12, 0);
    std::unique_ptr<CJobAction> stored(CreateJobAction(&owner, 3, 4, -14));
    EXPECT_NE(dynamic_cast<CDveAction*>(stored.get()), nullptr);
    EXPECT_EQ(stored->m_kind, 12);
    EXPECT_EQ(stored->m_changed, 1);  // built as a copy of the probe
    EXPECT_EQ(stored->m_loaded, 1);

    // Kind 15 is the header itself; 0 and 99 match no line class and fall back to the header class
    // too, so an unknown stored kind still yields a line.
    for (int16_t kind : {15, 0, 99}) {
        PutActionRecord(h, 4, 3, kind, 0);
        std::unique_ptr<CJobAction> a(CreateJobAction(&owner, 3, 4, -14));
        EXPECT_NE(dynamic_cast<CEventHeaderAction*>(a.get()), nullptr) << kind;
    }
    h.reading = false;
}

TEST(JobFactory, CopyStartsChangedAndUnselectedWithDuplicatedBlocks)
{
    FakeJobHost h;
    CJobEvent owner(1, 0);
    // An event of type 0 is built with two lines, so the one after the header exists and is a
    // layout line of kind 14.
    CJobAction* src = owner.m_firstLine->m_next;
    // Selected is set and changed is cleared on the source so that the copy's opposite values
    // cannot have been carried over.
    src->m_selected = 1;
    src->m_changed = 0;
    src->m_createdTime = 77;
    src->m_mainBlock = JobHeapAlloc(10);
    memset(src->m_mainBlock, 0x5A, 10);
    src->m_image = h.BlockAlloc(20);
    static_cast<CLabelCell*>(src->FindCell(6))->SetText("C:\\pages\\news.pag");
    std::unique_ptr<CJobAction> copy(CreateJobAction(&owner, 2, 1, 14, src));
    EXPECT_EQ(copy->m_changed, 1);
    EXPECT_EQ(copy->m_selected, 0);
    EXPECT_EQ(copy->m_createdTime, 77u);
    // Different pointers with equal bytes show that the block was duplicated and not shared, so
    // source and copy can each give up their own.
    ASSERT_NE(copy->m_mainBlock, nullptr);
    EXPECT_NE(copy->m_mainBlock, src->m_mainBlock);
    EXPECT_EQ(memcmp(copy->m_mainBlock, src->m_mainBlock, 10), 0);
    ASSERT_NE(copy->m_image, nullptr);
    EXPECT_NE(copy->m_image, src->m_image);
    EXPECT_EQ(h.BlockSize(copy->m_image), 20u);
    EXPECT_STREQ(static_cast<CLabelCell*>(copy->FindCell(6))->Label(), "news.pag");
}

// ---------------------------------------------------------------- keys and records

TEST(JobKeys, SchemeAndLimits)
{
    struct Case { int32_t event, line, offset; bool ok; int32_t key; };
    // Line and offset must each stay below 1,000 and the event must be at least 1. The sum is held
    // in 32 unsigned bits and returned as signed: 2147483648 becomes INT32_MIN, 4294967295 becomes
    // -1, and 4294967296 no longer fits, so there is no key.
    const Case cases[] = {
        {12, 3, 0, true, 12003000},      {12, 3, 110, true, 12003110}, {3, 2, 204, true, 3002204},
        {2147, 483, 647, true, 2147483647}, {2147, 483, 648, true, INT32_MIN}, {2148, 1, 0, true, int32_t(2148001000u)},
        {4294, 967, 295, true, -1},      {4294, 967, 296, false, 0},   {4295, 1, 0, false, 0},
        {1, 1000, 0, false, 0},          {1, 5, 1000, false, 0},       {0, 1, 0, false, 0},
        {-1, 1, 0, false, 0},            {1, -1, 0, false, 0},
    };
    for (const Case& c : cases) {
        int32_t key = 0;
        EXPECT_EQ(JobMakeKey(c.event, c.line, c.offset, &key), c.ok) << c.event << "/" << c.line << "/" << c.offset;
        // The key is compared only on success; for a refused combination just the false result
        // counts.
        if (c.ok) {
            EXPECT_EQ(key, c.key);
        }
    }
}

TEST(JobKeys, DataKeyAndPlainCellRecord)
{
    FakeJobHost h;
    CJobEvent owner(12, 0);
    CJobAction line(&owner, 3, 12, int16_t(14));
    // A line's own record sits at offset 0 of its range: 12 * 1,000,000 + 3 * 1,000.
    EXPECT_EQ(line.DataKey(), 12003000);

    CJobEvent e3(3, 0);
    CJobAction l2(&e3, 2, 3, int16_t(14));
    // Three cells go in first so that the plain cell gets index 4. Cell records start at offset
    // 200 plus the index, which gives 3002000 + 204 = 3002204.
    for (int i = 0; i < 3; ++i)
        l2.AddCell(nullptr, 5, nullptr);
    CJobCell* plain = l2.AddCell(nullptr, 0, nullptr);
    int32_t key = 0;
    ASSERT_TRUE(plain->RecordKey(&key));
    EXPECT_EQ(key, 3002204);
    // A plain cell stores nothing beyond the 44-byte head that begins the records of the other
    // cell kinds.
    EXPECT_EQ(plain->DataSize(), 44);
    h.BeginSave(true);
    EXPECT_TRUE(plain->Save());
    h.EndSave();
    EXPECT_EQ(h.records[3002204].size(), 44u);
    // A successful save clears the changed flag; later rewrite passes depend on that to leave the
    // cell out.
    EXPECT_EQ(plain->Changed(), false);
}

TEST(JobRecords, ActionRecordRoundTrip)
{
    FakeJobHost h;
    CJobEvent owner(5, 0);
    CJobAction* line = owner.m_firstLine->m_next;
    line->m_reserved1 = 0x11223344;
    line->m_selected = 1;
    strcpy(line->m_onlineName, "X0001.tga");
    line->m_createdTime = 500;
    // Only whether a next line exists is stored: with m_next set, the record's link becomes 1, and
    // no pointer goes into the record.
    line->m_next = new CCommentAction(&owner, 3, 5, 10);
    // The host clock supplies savedTime at the moment of saving, while createdTime keeps the
    // line's own 500.
    h.now = 900;
    h.BeginSave(true);
    ASSERT_TRUE(line->Save());
    h.EndSave();
    const std::vector<uint8_t>& bytes = h.records[5002000];
    ASSERT_EQ(bytes.size(), 256u);
    // The record has a fixed size of 256 bytes, and the tail from byte 164 on must be zero rather
    // than leftover heap content.
    for (size_t i = 164; i < 256; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    const JobActionRecord* r = reinterpret_cast<const JobActionRecord*>(bytes.data());
    EXPECT_EQ(r->link, 1);
    EXPECT_EQ(r->createdTime, 500u);
    EXPECT_EQ(r->savedTime, 900u);

    // Reading is on just for the constructor, which makes it fetch record 5002000. The kind passed
    // in is 0, so the 14 checked below can only come from the record.
    h.reading = true;
    CJobAction back(&owner, 2, 5, int16_t(0));
    h.reading = false;
    EXPECT_EQ(back.m_loaded, 1);
    EXPECT_EQ(back.m_kind, 14);
    EXPECT_EQ(back.m_lineNumber, 2);
    EXPECT_EQ(back.m_eventId, 5);
    EXPECT_EQ(back.m_reserved1, 0x11223344);
    EXPECT_NE(back.m_next, nullptr);  // the link announces line 3
    // The non-null m_next came from the stored link and not from a line attached here, so it is
    // taken off again before back goes out of scope.
    back.m_next = nullptr;
    EXPECT_EQ(back.m_createdTime, 500u);
    EXPECT_EQ(back.m_savedTime, 900u);
    // Selection and online name do not survive the round trip, although both were set on the line
    // before it was saved.
    EXPECT_EQ(back.m_selected, 0);
    EXPECT_STREQ(back.m_onlineName, "");
    EXPECT_EQ(back.m_changed, 0);
}

TEST(JobRecords, StoredNameFillingItsFieldEndsInside)
{
    FakeJobHost h;
    CJobEvent owner(1, 0);
    JobActionRecord r{};
    r.kind = 14;
    // All 128 bytes are filled, leaving no terminator inside the field. Reading it as a plain
    // string would run on into createdTime.
    memset(r.onlineName, 'N', sizeof r.onlineName);
    CJobAction a(&owner, 2, 1, int16_t(14));
    // The record is handed over in a block of its own from JobHeapAlloc, which the test does not
    // free afterwards. The name is cut to 127 characters plus the terminator.
    a.ApplyRecord(static_cast<JobActionRecord*>(memcpy(JobHeapAlloc(256), &r, 256)));
    EXPECT_EQ(strlen(a.m_onlineName), 127u);
    // BuildRecord returns a heap block that the caller must release with JobHeapFree, hence the
    // custom deleter.
    std::unique_ptr<JobActionRecord, void (*)(void*)> built(a.BuildRecord(), JobHeapFree);
    EXPECT_EQ(built->onlineName[127], 0);
    EXPECT_EQ(built->createdTime, 0u);  // the text did not run into the next field
}

TEST(JobRecords, EventRecordBuiltAndApplied)
{
    FakeJobHost h;
    CJobEvent e(7, 0);
    // The label is filled to its last byte, so the 0 expected at label[127] has to be put there by
    // BuildRecord.
    memset(e.m_label, 'L', sizeof e.m_label);
    // Counting also refreshes m_rowCount, which is where the record's rowCount of 2 (header and
    // second line) comes from.
    e.CountLines();
    JobEventRecord* r = e.BuildRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(e.RecordSize(), 200);
    EXPECT_EQ(r->eventId, 7);
    EXPECT_EQ(r->rowCount, 2);
    EXPECT_EQ(r->label[127], 0);
    for (uint8_t b : r->reserved)
        EXPECT_EQ(b, 0);
    r->eventId = 9;
    r->rowCount = 5;
    // The edited record goes back into the same event, whose id and row count follow it. r is not
    // used after this call.
    e.ApplyRecord(r);
    EXPECT_EQ(e.m_id, 9);
    EXPECT_EQ(e.m_rowCount, 5);
}

// ---------------------------------------------------------------- key limits (mended)

TEST(JobKeyLimits, EventBeyondTheKeyRangeDoesNotSave)
{
    FakeJobHost h;
    // Events from 2,148 on save under negative keys, as older files hold them; from
    // 4,295 on there is no key at all.
    for (int32_t id : {4295, 2148}) {
        // For 4295 even the first line's key, 4295001000, is above 4294967295. For 2148 it is
        // 2148001000, which fits in 32 bits but reads as negative when signed.
        CJobEvent e(id, 0);
        h.writes.clear();
        h.BeginSave(true);
        if (id == 4295) {
            EXPECT_FALSE(e.Save());
            EXPECT_TRUE(h.writes.empty());
        } else {
            EXPECT_TRUE(e.Save());
            ASSERT_FALSE(h.writes.empty());
            EXPECT_EQ(uint32_t(h.writes.front()), 2148001000u);
        }
        h.EndSave();
    }
    // Event 4,294 from line 968 on has no key either.
    CJobEvent e(4294, 0);
    CJobAction line(&e, 968, 4294, int16_t(10));
    h.writes.clear();
    h.BeginSave(true);
    EXPECT_FALSE(line.Save());
    h.EndSave();
    EXPECT_TRUE(h.writes.empty());
    // Without a valid key DataKey answers -1, and Save has to fail before anything reaches the
    // host.
    EXPECT_EQ(line.DataKey(), -1);
}

TEST(JobKeyLimits, CellIndexBeyondTheLineRangeHasNoRecord)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobCell cell(&e, e.m_firstLine, 800, 1, 2, 0);
    int32_t key;
    EXPECT_FALSE(cell.RecordKey(&key));
    h.BeginSave(true);
    EXPECT_FALSE(cell.Save());
    h.EndSave();
    EXPECT_TRUE(h.writes.empty());
    // The 0xFF bytes would show up in the head if Load took them; index 800 and the set changed
    // flag must both still be there afterwards.
    h.records[1003000] = std::vector<uint8_t>(44, 0xFF);  // what index 800 would reach
    h.reading = true;
    cell.m_head.changed = 1;
    cell.Load();
    h.reading = false;
    EXPECT_EQ(cell.m_head.cellIndex, 800);
    EXPECT_TRUE(cell.Changed());
}

TEST(JobKeyLimits, LinksWithoutEndStopAtLine999)
{
    FakeJobHost h;
    for (int line = 1; line <= 1000; ++line)
        PutActionRecord(h, 1, line, line == 1 ? 15 : 10, 1);
    h.BeginLoad();
    CJobEvent e(1, 0);
    h.EndLoad();
    CJobAction* last = e.LastLine();
    EXPECT_EQ(last->m_lineNumber, 999);
    EXPECT_EQ(last->m_next, nullptr);
    EXPECT_EQ(e.CountLines(), 999);
}

// ---------------------------------------------------------------- cells

TEST(JobCells, AddAndFind)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobAction a(&e, 3, 1, int16_t(10));
    // These ids have no cell class: AddCell returns nullptr for them and appends nothing, so the
    // line stays without cells.
    for (int id : {1, 7, 8, 9, 10, 13, 15, 16, 18, 20, 21, 25, 99})
        EXPECT_EQ(a.AddCell(nullptr, id, nullptr), nullptr) << id;
    EXPECT_EQ(a.m_firstCell, nullptr);
    // The same id may be added twice. Cells are appended with indexes counted from 1, and FindCell
    // returns the earlier one.
    CJobCell* first = a.AddCell(nullptr, 19, nullptr);
    CJobCell* second = a.AddCell(nullptr, 19, nullptr);
    EXPECT_EQ(a.FindCell(19), first);
    EXPECT_EQ(first->m_next, second);
    EXPECT_EQ(second->m_head.cellIndex, 2);
    EXPECT_EQ(a.FindCell(5), nullptr);
}

TEST(JobCells, DefaultCellsOfTheKinds)
{
    FakeJobHost h;
    CJobEvent e(2, 0);
    struct Case { int kind, line; std::vector<int> ids; };
    const Case cases[] = {
        {12, 2, {6, 2, 3, 4, 24, 19, 22, 26}}, {13, 2, {6, 2, 3, 4, 24, 19, 22, 26}},
        {11, 2, {17}},                         {9, 1, {6, 2, 3, 4, 5, 11, 27, 26}},
        {9, 2, {6, 2, 3, 4, 5, 22, 26}},       {15, 1, {14, 6, 23, 11, 27}},
        {14, 2, {6, 2, 3, 4, 5, 22, 19, 26}},  {10, 3, {12, 4, 5, 19}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CJobAction> a(CreateJobAction(&e, c.line, 2, "C:\\x\\label.pag", c.kind));
        std::vector<int> ids;
        for (CJobCell* cell = a->m_firstCell; cell; cell = cell->m_next)
            ids.push_back(cell->PropertyId());
        EXPECT_EQ(ids, c.ids) << c.kind;
    }
    // These two kinds ignore the label passed in and put their fixed names in cell 6.
    std::unique_ptr<CJobAction> dve(CreateJobAction(&e, 2, 2, "given", 12));
    EXPECT_STREQ(static_cast<CLabelCell*>(dve->FindCell(6))->Text(), "Stock DVE");
    std::unique_ptr<CJobAction> sw(CreateJobAction(&e, 2, 2, "given", 13));
    EXPECT_STREQ(static_cast<CLabelCell*>(sw->FindCell(6))->Text(), "Stock SW");
    std::unique_ptr<CJobAction> header(CreateJobAction(&e, 1, 2, 15));
    EXPECT_STREQ(static_cast<CLabelCell*>(header->FindCell(6))->Label(), "Group");
    EXPECT_EQ(header->FindCell(6)->m_nominalWidth, 194);
}

TEST(JobCells, DefaultValues)
{
    FakeJobHost h;
    // Both host defaults are set before the event is built, since cells take their starting values
    // when they are created: cell 23 gets the 3 and cell 11 the 1.
    h.defaultTrigger = 3;
    h.variantOne = 1;
    CJobEvent e(1, 0);
    std::unique_ptr<CJobAction> dve(CreateJobAction(&e, 2, 1, 12));
    std::unique_ptr<CJobAction> sw(CreateJobAction(&e, 2, 1, 13));
    std::unique_ptr<CJobAction> comment(CreateJobAction(&e, 3, 1, 10));
    std::unique_ptr<CJobAction> layout(CreateJobAction(&e, 2, 1, 14));
    // The cast is unchecked and FindCell may give nullptr, so use it only with ids that the line
    // has and whose class is a CValueCell.
    auto value = [](CJobAction* a, int id) { return static_cast<CValueCell*>(a->FindCell(id))->m_value; };
    EXPECT_EQ(value(dve.get(), 2), 7);
    EXPECT_EQ(value(sw.get(), 2), 8);
    // A comment line gets no cell 2 by default, so an effect cell is built by hand to see which
    // value it picks for that kind of line.
    CEffectCell commentEffect(&e, comment.get(), 9, 1, 3, nullptr);
    EXPECT_EQ(commentEffect.m_value, 9);
    EXPECT_EQ(value(layout.get(), 2), 0);
    EXPECT_EQ(value(dve.get(), 3), 64);
    EXPECT_EQ(value(layout.get(), 3), 1);
    EXPECT_EQ(value(layout.get(), 22), 2);
    EXPECT_EQ(value(e.m_firstLine, 23), 3);
    EXPECT_EQ(value(e.m_firstLine, 11), 1);
    EXPECT_EQ(value(e.m_firstLine, 14), 1);
    EXPECT_EQ(value(layout.get(), 5), 1);
    CFramesCell* frames = static_cast<CFramesCell*>(layout->FindCell(4));
    EXPECT_EQ(frames->m_step, 1);
    EXPECT_EQ(frames->m_secondCount, 1);
    EXPECT_EQ(frames->m_marker, 0xFFFF0002u);
    EXPECT_STREQ(static_cast<CLabelCell*>(dve->FindCell(6))->Text(), "Stock DVE");

    // With an event bar present its trigger of 4 wins over the host default of 3. With this bar
    // and version 5200, cell 22 also starts at 1 instead of 2.
    FakeEventBar bar;
    bar.trigger = 4;
    h.bar = &bar;
    h.version = 5200;
    CJobEvent withBar(2, 0);
    EXPECT_EQ(value(withBar.m_firstLine, 23), 4);
    EXPECT_EQ(value(withBar.m_firstLine->m_next, 22), 1);
    // bar is destroyed before e and the lines declared above it, so the host must stop pointing at
    // it first.
    h.bar = nullptr;
}

TEST(JobCells, HiddenCellNeverSaves)
{
    FakeJobHost h;
    CJobEvent e(1, 9);
    // Type 9 makes the second line a DVE line, which has cell 24 among its defaults.
    CJobCell* hidden = e.m_firstLine->m_next->FindCell(24);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->Changed());
    h.BeginSave(true);
    // Refusing to store this cell returns false here, yet the event's own Save below still
    // succeeds, because a cell that is not stored is passed over and not counted as a failure.
    EXPECT_FALSE(hidden->SaveIfStored());
    EXPECT_TRUE(e.Save());
    h.EndSave();
    int32_t key;
    ASSERT_TRUE(hidden->RecordKey(&key));
    EXPECT_EQ(h.records.count(key), 0u);
    EXPECT_FALSE(e.IsModified());  // the hidden cell's flag does not count
}

TEST(JobCells, ShortRecordCountsAsAbsent)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobAction* line = e.m_firstLine->m_next;
    CFramesCell* frames = static_cast<CFramesCell*>(line->FindCell(4));
    JobFramesCellRecord r{};
    memcpy(&r.head, &frames->m_head, 44);
    r.frames = 250;
    r.speed = 2.5;
    r.marker = 0xFFFF0002u;
    r.step = 9;
    int32_t key;
    ASSERT_TRUE(frames->RecordKey(&key));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    // 44 bytes of head, 4 of frames and 8 of speed make 56, while the full record has 72.
    h.records[key].assign(p, p + 56);  // head, frames and speed only
    // The cell gets values that differ from both the defaults and the record, so a partly applied
    // record would be noticed.
    frames->m_step = 4;
    frames->m_secondCount = 6;
    h.reading = true;
    frames->Load();
    h.reading = false;
    // A record shorter than its kind's is not this cell's: nothing of it is taken.
    EXPECT_EQ(frames->m_frames, 0);
    EXPECT_EQ(frames->m_step, 4);
    EXPECT_EQ(frames->m_secondCount, 6);
    EXPECT_TRUE(frames->Changed());

    // The whole record is taken.
    h.records[key].assign(p, p + sizeof r);
    h.reading = true;
    frames->Load();
    h.reading = false;
    EXPECT_EQ(frames->m_frames, 250);
    EXPECT_EQ(frames->m_speed, 2.5);
    // The stored step of 9 is taken because the marker 0xFFFF0002 is present; without it step
    // would be reset, as the older form shows.
    EXPECT_EQ(frames->m_step, 9);
    EXPECT_FALSE(frames->Changed());
}

TEST(JobCells, OlderFramesAndCommentForms)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobAction* line = e.m_firstLine->m_next;
    CFramesCell* frames = static_cast<CFramesCell*>(line->FindCell(4));
    // Marker 0 identifies the older form. Its frames value of 30 is kept, but the 7 in step is not
    // believed: the cell uses step 1 and sets the current marker itself.
    JobFramesCellRecord fr{};
    fr.frames = 30;
    fr.marker = 0;
    fr.step = 7;
    fr.secondCount = 3;
    frames->SetData(memcpy(JobHeapAlloc(72), &fr, 72));
    EXPECT_EQ(frames->m_step, 1);
    EXPECT_EQ(frames->m_marker, 0xFFFF0002u);
    EXPECT_EQ(frames->m_frames, 30);

    CCommentCell comment(&e, line, 9, 1, 2, nullptr, 80, nullptr);
    // In the older comment form the text begins right after the 44-byte head, where the current
    // form has its marker and length.
    uint8_t old[312] = {};
    strcpy(reinterpret_cast<char*>(old + 44), "an older comment");
    comment.SetData(memcpy(JobHeapAlloc(312), old, 312));
    EXPECT_STREQ(comment.m_text, "an older comment");
    // GetData writes the current form whatever was read: marker, then a length of 17 for 16
    // characters and the terminator. The caller frees the block with JobHeapFree.
    void* data = comment.GetData();
    const JobCommentCellRecord* r = static_cast<const JobCommentCellRecord*>(data);
    EXPECT_EQ(r->marker, 0xFFFF0001u);
    EXPECT_EQ(r->length, 17);
    EXPECT_STREQ(r->text, "an older comment");
    JobHeapFree(data);
}

TEST(JobCells, CommentLengthIsNotTrusted)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CCommentCell comment(&e, e.m_firstLine, 9, 1, 1, nullptr, 80, nullptr);
    JobCommentCellRecord r;
    // The text is filled with no terminator and the current marker is set, so the length field is
    // the only thing that says where the text ends.
    memset(&r, 'c', sizeof r);
    memset(&r.head, 0, sizeof r.head);
    r.marker = 0xFFFF0001u;
    r.length = 5000;
    comment.SetData(memcpy(JobHeapAlloc(312), &r, 312));
    // A length of 5000 is capped so that 259 characters and the terminator remain.
    EXPECT_EQ(strlen(comment.m_text), 259u);
    // A negative or zero length gives an empty text, replacing the 259 characters left by the call
    // before.
    for (int32_t bad : {-7, 0}) {
        r.length = bad;
        comment.SetData(memcpy(JobHeapAlloc(312), &r, 312));
        EXPECT_STREQ(comment.m_text, "");
    }
}

TEST(JobCells, LabelRules)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CLabelCell* label = static_cast<CLabelCell*>(e.m_firstLine->m_next->FindCell(6));
    // Text keeps the whole path, while Label takes the part after the last backslash.
    label->SetText("C:\\titles\\evening\\weather.pag");
    EXPECT_STREQ(label->Text(), "C:\\titles\\evening\\weather.pag");
    EXPECT_STREQ(label->Label(), "weather.pag");
    // Text in angle brackets leaves the label alone, so it still shows the name from the previous
    // call.
    label->SetText("<store item>");
    EXPECT_STREQ(label->Label(), "weather.pag");
    label->SetText("plain name");
    EXPECT_STREQ(label->Label(), "plain name");
    // With no backslash the whole string serves as label, so both limits show: 255 characters for
    // the text and 179 for the label.
    std::string longText(400, 'a');
    label->SetText(longText.c_str());
    EXPECT_EQ(strlen(label->Text()), 255u);
    EXPECT_EQ(strlen(label->Label()), 179u);
    label->SetText(nullptr);
    EXPECT_STREQ(label->Label(), "");

    struct Case { const char* shortName; const char* kept; };
    // A short name is kept only if it consists of letters and digits. One hyphen or space discards
    // the whole name, not just that character.
    const Case cases[] = {{"AB12", "AB12"}, {"AB-12", ""}, {"A B", ""}, {"", ""}};
    for (const Case& c : cases) {
        JobLabelCellRecord r{};
        strcpy(r.shortName, c.shortName);
        label->SetData(memcpy(JobHeapAlloc(508), &r, 508));
        EXPECT_STREQ(label->ShortName(), c.kept) << c.shortName;
    }
    // No field of this record has a terminator, so each one must be cut at its own size and not
    // run into the next.
    JobLabelCellRecord full;
    memset(&full, 'z', sizeof full);
    label->SetData(memcpy(JobHeapAlloc(508), &full, 508));
    EXPECT_EQ(strlen(label->Text()), 255u);
    EXPECT_EQ(strlen(label->Label()), 179u);
    EXPECT_EQ(strlen(label->ShortName()), 19u);
}

TEST(JobCells, ChannelMaskNarrowedByTheChannelCount)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CChannelCell* cell = static_cast<CChannelCell*>(e.m_firstLine->m_next->FindCell(26));
    struct Case { int channels; int32_t stored, read; };
    // With n channels only the lowest n bits of the mask survive: 7 with two channels becomes 3,
    // and 6 with one channel becomes 0 because bit 0 was not set.
    const Case cases[] = {{3, 7, 7}, {2, 7, 3}, {1, 7, 1}, {1, 6, 0}};
    for (const Case& c : cases) {
        h.channels = c.channels;
        JobValueCellRecord r{};
        r.value = c.stored;
        cell->SetData(memcpy(JobHeapAlloc(48), &r, 48));
        EXPECT_EQ(cell->m_value, c.read) << c.channels;
    }
}

namespace {
// Counts the virtual calls in place of acting on them, so a test can tell whether CommitEdit,
// BeginEdit and UpdateEventBar got through their checks.
class CountingCell : public CJobCell {
public:
    using CJobCell::CJobCell;
    int takes = 0, shows = 0, activations = 0;
    void TakeFromBar(int) override { ++takes; }
    void ShowInBar(int) override { ++shows; }
    void Activate() override { ++activations; }
};
}  // namespace

TEST(JobCells, CommitEditGates)
{
    FakeJobHost h;
    FakeEventBar bar;
    h.bar = &bar;
    CJobEvent e(1, 0);
    CountingCell cell(&e, e.m_firstLine, 1, 1, 1, 5);
    struct Case { const char* what; int mode; void (*set)(FakeJobHost&, FakeEventBar&); int takes; };
    // In each blocked case a single condition is enough to stop the commit. Hiding control 5727
    // blocks it only while outsideCommit is off; the last but one case leaves that on and the
    // commit passes.
    const Case cases[] = {
        {"plain", 1, [](FakeJobHost&, FakeEventBar&) {}, 1},
        {"mode 2", 2, [](FakeJobHost&, FakeEventBar&) {}, 0},
        {"find mode", 0, [](FakeJobHost&, FakeEventBar& b) { b.find = true; }, 0},
        {"no update", 0, [](FakeJobHost&, FakeEventBar& b) { b.update = false; }, 0},
        {"list hidden", 0, [](FakeJobHost&, FakeEventBar& b) { b.outsideCommit = false; b.visible[5727] = false; }, 0},
        {"outside commit", 0, [](FakeJobHost&, FakeEventBar& b) { b.visible[5727] = false; }, 1},
        {"run under way", 0, [](FakeJobHost& host, FakeEventBar&) { host.running = true; }, 0},
    };
    for (const Case& c : cases) {
        // Assigning a fresh bar into the same object undoes the previous case's settings while the
        // pointers held by host and cell stay valid. The running flag lives in the host and needs
        // its own reset.
        bar = FakeEventBar();
        h.running = false;
        c.set(h, bar);
        cell.takes = 0;
        cell.CommitEdit(c.mode);
        EXPECT_EQ(cell.takes, c.takes) << c.what;
    }
    bar = FakeEventBar();
    // A cell without a bar ignores both CommitEdit and BeginEdit.
    cell.m_bar = nullptr;
    cell.CommitEdit(0);
    EXPECT_EQ(cell.takes, 0);
    cell.BeginEdit();
    EXPECT_EQ(cell.activations, 0);
    cell.m_bar = &bar;
    cell.BeginEdit();
    EXPECT_EQ(cell.activations, 1);
    cell.UpdateEventBar(1);
    EXPECT_EQ(cell.shows, 1);
    // Mode 0 of the host blocks the update even though the bar is present, so the count stays at
    // 1.
    h.mode = 0;
    cell.UpdateEventBar(1);
    EXPECT_EQ(cell.shows, 1);
    h.bar = nullptr;
}

TEST(JobCells, HitTestEdgesAndChangeTime)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    CJobAction* line = e.m_firstLine->m_next;
    CJobCell cell(&e, line, 1, 1, 2, 0);
    int32_t x = 10, y = 40;
    // Draw records where the cell lies, which HitTest uses later, and moves x on by the width of
    // 22 plus a gap of 2.
    cell.Draw(nullptr, nullptr, &x, &y, 0, nullptr);
    EXPECT_EQ(x, 10 + 22 + 2);
    // Both edges belong to the cell: x from 10 to 32 and y from 40 to 58. At x = 33 the point is
    // already in the gap before the next cell.
    const struct { int32_t x, y; bool hit; } points[] = {
        {10, 40, true}, {32, 40, true}, {32, 58, true}, {33, 40, false}, {9, 45, false}, {20, 59, false}};
    for (const auto& p : points) {
        JobPoint pt{p.x, p.y};
        EXPECT_EQ(cell.HitTest(&pt), p.hit) << p.x << "," << p.y;
    }
    line->m_changeTime = 5;
    h.now = 4242;
    // Clearing the flag must not touch the line's change time; only setting it stamps the line
    // with the host clock.
    cell.SetChanged(0);
    EXPECT_EQ(line->m_changeTime, 5u);
    EXPECT_FALSE(cell.Changed());
    cell.SetChanged(1);
    EXPECT_EQ(line->m_changeTime, 4242u);
}

TEST(JobEffects, Table)
{
    EXPECT_STREQ(kJobEffectNames[7], "HW Effect");
    EXPECT_STREQ(kJobEffectNames[9], "");
    // The four results 0, 7, 8 and 9 are the same values that a new effect cell starts with on
    // layout, DVE, switcher and comment lines.
    EXPECT_EQ(JobFirstClassWithKind(kEffectCut), 0);
    EXPECT_EQ(JobFirstClassWithKind(kEffectDve), 7);
    EXPECT_EQ(JobFirstClassWithKind(kEffectSwitcher), 8);
    EXPECT_EQ(JobFirstClassWithKind(kEffectComment), 9);
    EXPECT_EQ(JobEffectKindOfClass(JobEffectClassOfIndex(5)), kEffectPush);
    EXPECT_EQ(JobEffectKindOfClass(16), -1);
    EXPECT_STREQ(JobEffectClassDisplayName(10), "CG Effect");
    EXPECT_STREQ(JobEffectClassDisplayName(14), "Cut");
    // Several values share one code, for example 0, 9 and 10 all give 0, so a code cannot be
    // turned back into its value. Values from 23 on have no entry and 23 gives -1.
    const int codes[23] = {0, 1, 2, 3, 9, 13, 14, 15, 8, 0, 0, 1, 2, 3, 9, 5, 5, 6, 6, 7, 5, 6, 4};
    for (int v = 0; v < 23; ++v)
        EXPECT_EQ(JobEffectTransitionCode(v), codes[v]) << v;
    EXPECT_EQ(JobEffectTransitionCode(23), -1);
    EXPECT_STREQ(kJobTriggerNames[2], "GPI Trigger");
}

// ---------------------------------------------------------------- events

TEST(JobEvents, SecondLineByType)
{
    FakeJobHost h;
    struct Case { int type; int kind; };
    // Only types 9 and 10 select a special second line; other types tried here, 0 and 3, get the
    // layout line. The header comes first in each case.
    for (const Case& c : {Case{9, 12}, Case{10, 13}, Case{0, 14}, Case{3, 14}}) {
        CJobEvent e(1, c.type);
        EXPECT_EQ(e.m_firstLine->m_kind, 15);
        ASSERT_NE(e.m_firstLine->m_next, nullptr);
        EXPECT_EQ(e.m_firstLine->m_next->m_kind, c.kind) << c.type;
        EXPECT_EQ(e.m_firstLine->m_headerMark, 1);
        EXPECT_EQ(e.m_copyMarker, 0);
    }
}

TEST(JobEvents, MissingRecordEndsTheEventWithAHeaderKindLine)
{
    FakeJobHost h;
    PutActionRecord(h, 1, 1, 15, 1);
    PutActionRecord(h, 1, 2, 14, 1);
    PutActionRecord(h, 1, 3, 10, 1);
    h.BeginLoad();
    CJobEvent e(1, 0);
    h.EndLoad();
    EXPECT_EQ(e.CountLines(), 4);
    CJobAction* four = LineAt(&e, 4);
    ASSERT_NE(four, nullptr);
    EXPECT_NE(dynamic_cast<CEventHeaderAction*>(four), nullptr);
    EXPECT_EQ(four->m_next, nullptr);
    EXPECT_EQ(h.progress, 2);
}

TEST(JobEvents, PreviousLineAndFind)
{
    FakeJobHost h;
    CJobEvent* e1 = new CJobEvent(1, 0);
    CJobEvent* e2 = new CJobEvent(2, 0);
    e1->m_next = e2;
    // The search functions start from the host's list head, so it must be set before they are
    // called.
    h.head = e1;
    e1->LastLine()->m_next = new CCommentAction(e1, 3, 1, 10);
    EXPECT_EQ(JobPreviousLine(e1->m_firstLine), e1->m_firstLine);
    EXPECT_EQ(JobPreviousLine(LineAt(e1, 3)), LineAt(e1, 2));
    EXPECT_EQ(JobPreviousLine(e2->m_firstLine), LineAt(e1, 3));
    EXPECT_EQ(JobPreviousLine(LineAt(e2, 2)), LineAt(e1, 3));
    e1->m_expanded = 0;
    EXPECT_EQ(JobPreviousLine(e2->m_firstLine), LineAt(e1, 2));
    EXPECT_EQ(JobFindAction(2, 2), LineAt(e2, 2));
    EXPECT_EQ(JobFindAction(3, 1), nullptr);
    EXPECT_EQ(JobFindEventById(2), e2);
    EXPECT_EQ(e1->FindNextActionOfKind(10, nullptr), LineAt(e1, 3));
    EXPECT_EQ(e1->FindNextContentAction(LineAt(e1, 2)), nullptr);
    EXPECT_EQ(e1->FindNextContentAction(nullptr), LineAt(e1, 2));
    EXPECT_TRUE(IsContentKind(16));
    EXPECT_FALSE(IsContentKind(15));
    DeleteJob(e1);
}

TEST(JobEvents, SelectionAndRows)
{
    FakeJobHost h;
    FakeEventBar bar;
    h.bar = &bar;
    CJobEvent e(1, 0);
    e.LastLine()->m_next = new CCommentAction(&e, 3, 1, 10);
    EXPECT_EQ(e.CountLines(), 3);
    e.SelectRow(12, 10);  // line 3
    EXPECT_EQ(LineAt(&e, 3)->m_selected, 1);
    EXPECT_TRUE(bar.partial);
    EXPECT_EQ(e.NextSelectedAction(nullptr), LineAt(&e, 3));
    e.SelectRow(10, 10);  // the header
    EXPECT_EQ(e.m_firstLine->m_selected, 1);
    EXPECT_EQ(LineAt(&e, 3)->m_selected, 0);
    // A line that loses its selection is marked for repainting, otherwise it would stay
    // highlighted on screen.
    EXPECT_EQ(LineAt(&e, 3)->m_repaint, 1);

    int32_t rows = 0, picked = 0;
    int32_t bottom = e.SelectRowsByClick(100, &rows, 0, 125, &picked, true);
    EXPECT_EQ(bottom, 160);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(picked, 2);
    EXPECT_EQ(e.m_firstLine->m_selected, 0);
    EXPECT_EQ(LineAt(&e, 2)->m_selected, 1);

    e.m_expanded = 0;
    EXPECT_EQ(e.CountLines(), 1);
    // A collapsed event occupies only its header row 10, so row 11 lies outside it and no selected
    // line is found.
    e.SelectRow(11, 10);
    EXPECT_EQ(e.NextSelectedAction(nullptr), nullptr);
    h.bar = nullptr;
}

TEST(JobEvents, HitTestLooksAtTheHeaderOnlyWhenCollapsed)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    JobRect row{0, 0, 800, 20};
    e.m_firstLine->DrawCells(nullptr, nullptr, 0, 0, &row, 1, nullptr);
    e.m_firstLine->m_next->DrawCells(nullptr, nullptr, 0, 20, &row, 1, nullptr);
    JobPoint inLine2{5, 25};
    EXPECT_NE(e.HitTestCell(&inLine2, 0, 0), nullptr);
    e.m_expanded = 0;
    EXPECT_EQ(e.HitTestCell(&inLine2, 0, 0), nullptr);
    JobPoint inHeader{5, 5};
    CJobCell* c = e.HitTestCell(&inHeader, 0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->PropertyId(), 14);
    // A hit also moves the focus to the found cell, while its neighbour stays without.
    EXPECT_EQ(c->m_head.focus, 1);
    EXPECT_EQ(e.m_firstLine->m_firstCell->m_next->m_head.focus, 0);
}

TEST(JobEvents, RenumberLinesRekeysCells)
{
    FakeJobHost h;
    CJobEvent e(3, 0);
    // Changing the id alone leaves lines and cells with event 3. RenumberLines has to follow,
    // since the record keys are built from the numbers held there.
    e.m_id = 8;
    e.RenumberLines();
    for (CJobAction* a = e.m_firstLine; a; a = a->m_next) {
        EXPECT_EQ(a->m_eventId, 8);
        int i = 1;
        for (CJobCell* c = a->m_firstCell; c; c = c->m_next, ++i) {
            EXPECT_EQ(c->m_head.eventId, 8);
            EXPECT_EQ(c->m_head.cellIndex, i);
            EXPECT_EQ(c->m_head.lineNumber, a->m_lineNumber);
        }
    }
    // The header's cell 14 displays the event number and is brought into line by the renumbering
    // too.
    EXPECT_EQ(static_cast<CValueCell*>(e.m_firstLine->FindCell(14))->m_value, 8);
    EXPECT_TRUE(e.IsModified());
    EXPECT_FALSE(e.HasStaleOnlineFile());
    LineAt(&e, 2)->m_onlineStale = 1;
    EXPECT_TRUE(e.HasStaleOnlineFile());
}

TEST(JobEvents, CopiesFromLineAndEvent)
{
    FakeJobHost h;
    CJobEvent src(1, 9);
    CJobAction* dve = src.m_firstLine->m_next;
    dve->m_mainBlock = JobHeapAlloc(16);
    static_cast<CValueCell*>(dve->FindCell(19))->m_value = 42;
    // An event made from a single line gets a new header, followed by a copy of that line with its
    // cell values.
    CJobEvent fromLine(2, nullptr, 0, dve);
    EXPECT_EQ(fromLine.m_copyMarker, 1);
    EXPECT_EQ(fromLine.m_firstLine->m_kind, 15);
    EXPECT_EQ(fromLine.m_firstLine->m_next->m_kind, 12);
    EXPECT_EQ(static_cast<CValueCell*>(fromLine.m_firstLine->m_next->FindCell(19))->m_value, 42);
    // A header offers no content to copy, so the new event gets the ordinary layout line as its
    // second.
    CJobEvent fromHeader(3, nullptr, 0, src.m_firstLine);
    EXPECT_EQ(fromHeader.m_firstLine->m_next->m_kind, 14);
    CJobEvent fromEvent(4, nullptr, 0, &src);
    EXPECT_EQ(fromEvent.m_type, 9);
    EXPECT_NE(dynamic_cast<CDveAction*>(fromEvent.m_firstLine->m_next), nullptr);
    EXPECT_NE(fromEvent.m_firstLine->m_next->m_mainBlock, nullptr);
    // Copying a whole event carries over the old number in cell 14, here 1 rather than 4;
    // RenumberLines is what corrects it.
    EXPECT_EQ(static_cast<CValueCell*>(fromEvent.m_firstLine->FindCell(14))->m_value, 1);  // copied
}

// ---------------------------------------------------------------- a job saved and read back

namespace {
// Builds a job of three events with typed values in every kind of cell.
CJobEvent* BuildJob(FakeJobHost& h)
{
    // Types 0, 9 and 10 give the three events a layout, a DVE and a switcher line, so reading back
    // has to restore three different line classes.
    CJobEvent* e1 = new CJobEvent(1, 0);
    CJobEvent* e2 = new CJobEvent(2, 9);
    CJobEvent* e3 = new CJobEvent(3, 10);
    e1->m_next = e2;
    e2->m_next = e3;
    h.head = e1;
    CJobAction* layout = e1->m_firstLine->m_next;
    static_cast<CLabelCell*>(layout->FindCell(6))->SetText("C:\\jobs\\open.pag");
    static_cast<CValueCell*>(layout->FindCell(19))->m_value = -3;
    // 5 sets bits 0 and 2 of the channel mask. It reads back unchanged only if the host reports at
    // least three channels; with two it would become 1.
    static_cast<CValueCell*>(layout->FindCell(26))->m_value = 5;
    CFramesCell* frames = static_cast<CFramesCell*>(layout->FindCell(4));
    frames->m_frames = 120;
    frames->m_step = 4;
    frames->m_speed = 1.25;
    CJobAction* comment = new CCommentAction(e1, 3, 1, 10);
    layout->m_next = comment;
    strcpy(static_cast<CCommentCell*>(comment->FindCell(12))->m_text, "remember the caption");
    static_cast<CValueCell*>(e1->m_firstLine->FindCell(23))->m_value = 4;
    static_cast<CValueCell*>(e1->m_firstLine->FindCell(11))->m_value = 0;
    static_cast<CValueCell*>(e2->m_firstLine->m_next->FindCell(3))->m_value = 70;
    return e1;
}
}  // namespace

// It returns void because ASSERT_ macros require that. A failed ASSERT leaves only this function,
// and the calling test carries on with its clean-up.
static void ExpectJobRestored(CJobEvent* e1)
{
    ASSERT_NE(e1, nullptr);
    CJobEvent* e2 = e1->m_next;
    CJobEvent* e3 = e2->m_next;
    EXPECT_EQ(e1->CountLines(), 3);
    CJobAction* layout = LineAt(e1, 2);
    ASSERT_NE(dynamic_cast<CLayoutAction*>(layout), nullptr);
    CLabelCell* label = static_cast<CLabelCell*>(layout->FindCell(6));
    EXPECT_STREQ(label->Text(), "C:\\jobs\\open.pag");
    EXPECT_STREQ(label->Label(), "open.pag");
    EXPECT_EQ(static_cast<CValueCell*>(layout->FindCell(19))->m_value, -3);
    EXPECT_EQ(static_cast<CValueCell*>(layout->FindCell(26))->m_value, 5);
    CFramesCell* frames = static_cast<CFramesCell*>(layout->FindCell(4));
    EXPECT_EQ(frames->m_frames, 120);
    EXPECT_EQ(frames->m_step, 4);
    EXPECT_EQ(frames->m_speed, 1.25);
    CJobAction* comment = LineAt(e1, 3);
    ASSERT_NE(dynamic_cast<CCommentAction*>(comment), nullptr);
    EXPECT_STREQ(static_cast<CCommentCell*>(comment->FindCell(12))->m_text, "remember the caption");
    EXPECT_EQ(static_cast<CValueCell*>(e1->m_firstLine->FindCell(23))->m_value, 4);
    EXPECT_EQ(static_cast<CValueCell*>(e1->m_firstLine->FindCell(11))->m_value, 0);
    EXPECT_NE(dynamic_cast<CDveAction*>(LineAt(e2, 2)), nullptr);
    EXPECT_EQ(static_cast<CValueCell*>(LineAt(e2, 2)->FindCell(3))->m_value, 70);
    EXPECT_EQ(static_cast<CValueCell*>(LineAt(e2, 2)->FindCell(2))->m_value, 7);
    EXPECT_NE(dynamic_cast<CSwitcherAction*>(LineAt(e3, 2)), nullptr);
    EXPECT_EQ(e3->m_next, nullptr);
    for (CJobEvent* e = e1; e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            for (CJobCell* c = a->m_firstCell; c; c = c->m_next)
                if (JobCellIdIsStored(c->PropertyId())) {
                    EXPECT_FALSE(c->Changed()) << e->m_id << "/" << a->m_lineNumber << "/" << c->PropertyId();
                }
}

TEST(JobFile, SavedAndReadBackInMemory)
{
    FakeJobHost h;
    CJobEvent* job = BuildJob(h);
    SaveJob(h, job);
    EXPECT_FALSE(job->IsModified());
    // The original job is deleted before loading, so the values can come only from the records.
    // The block count is checked here and again at the end to tell a leak in saving from one in
    // loading.
    DeleteJob(job);
    EXPECT_EQ(h.liveBlocks, 0);
    CJobEvent* back = LoadJob(h, 3);
    ExpectJobRestored(back);
    DeleteJob(back);
    EXPECT_EQ(h.liveBlocks, 0);
}

TEST(JobFile, SavedAndReadBackThroughADatakeepFile)
{
    // The directory is declared before the host so that it is destroyed after it, once the file is
    // no longer in use.
    td_test::TempDir dir;
    DatakeepJobHost h(dir.file("job.vlq"));
    ASSERT_GE(h.db, 0);
    CJobEvent* job = BuildJob(h);
    SaveJob(h, job);
    DeleteJob(job);
    // Going through Reopen before loading means the job is read back through a newly opened file.
    h.Reopen();
    ASSERT_GE(h.db, 0);
    CJobEvent* back = LoadJob(h, 3);
    ExpectJobRestored(back);
    DeleteJob(back);
}

// A job saved as the program saves a new version (its writes gathered), then a
// changed cell written again, leaves the job file's frames as they have always been:
// stored job files rely on every byte after the file's header (which holds the time
// it was made).
TEST(JobFile, SavedJobFileKeepsItsBytes)
{
    td_test::TempDir dir;
    DatakeepJobHost h(dir.file("job.vlq"));
    ASSERT_GE(h.db, 0);
    CJobEvent* job = BuildJob(h);
    // Gathering is switched on around the full save only; the single cell below is written with it
    // off, as its own step, and the order of both affects the file's bytes.
    ASSERT_EQ(DkGatherWrites(h.db, 1), 1);
    SaveJob(h, job);
    ASSERT_EQ(DkGatherWrites(h.db, 0), 1);
    // Only the flag is set and the value stays the same, so the rewrite pass writes this one cell
    // again.
    static_cast<CValueCell*>(job->m_firstLine->m_next->FindCell(19))->SetChanged(1);
    h.saving = h.rewrite = true;
    for (CJobEvent* e = job; e; e = e->m_next)
        EXPECT_TRUE(e->Save());
    h.EndSave();
    DeleteJob(job);
    // The file is closed before it is read with fopen, so that everything written is in it. The -1
    // shows that the host no longer holds an open file.
    DkClose(h.db);
    h.db = -1;
    FILE* f = fopen(h.path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes;
    // c is an int so that a data byte of 0xFF is not mistaken for EOF.
    for (int c; (c = fgetc(f)) != EOF;)
        bytes.push_back(uint8_t(c));
    fclose(f);
    ASSERT_GT(bytes.size(), 64u);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    // The first 64 bytes are left out because the time stored there differs from run to run; 9001
    // - 64 = 8937 bytes go into the hash.
    for (size_t i = 64; i < bytes.size(); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    // These two values pin the stored format. If they differ after a change, the layout or order
    // of what is written has changed, and job files already in use are affected.
    EXPECT_EQ(bytes.size(), 9001u);
    EXPECT_EQ(hash, 0xfe280bb915e85f56ull) << std::hex << hash;
}

// Records are read into the reader's own buffer when they fit and into a block when
// they do not: records grown past that buffer (by zero bytes after their fields)
// read back as the same job, and every block is given back.
TEST(JobFile, RecordsLargerThanTheReadBufferReadTheSame)
{
    FakeJobHost h;
    CJobEvent* job = BuildJob(h);
    SaveJob(h, job);
    DeleteJob(job);
    // A record longer than its kind needs is accepted and the extra bytes are ignored, whereas a
    // shorter one counts as absent.
    for (auto& [key, bytes] : h.records)
        bytes.resize(bytes.size() + 4096, 0);
    CJobEvent* back = LoadJob(h, 3);
    ExpectJobRestored(back);
    DeleteJob(back);
    EXPECT_EQ(h.liveBlocks, 0);
}

TEST(JobFile, RewritePassWritesOnlyWhatChanged)
{
    FakeJobHost h;
    CJobEvent* job = BuildJob(h);
    SaveJob(h, job);
    // The list is cleared after the full save so that it holds only what the second pass writes.
    h.writes.clear();
    CJobAction* layout = job->m_firstLine->m_next;
    static_cast<CValueCell*>(layout->FindCell(19))->SetChanged(1);
    h.saving = true;
    h.rewrite = true;
    for (CJobEvent* e = job; e; e = e->m_next)
        EXPECT_TRUE(e->Save());
    h.EndSave();
    int32_t key;
    ASSERT_TRUE(layout->FindCell(19)->RecordKey(&key));
    EXPECT_EQ(h.writes, std::vector<int32_t>{key});
    DeleteJob(job);
}

TEST(JobFile, FailedWriteKeepsTheChangedFlag)
{
    FakeJobHost h;
    CJobEvent e(1, 0);
    h.failWritesAfter = 1;  // the action record succeeds, its first cell fails
    h.BeginSave(true);
    EXPECT_FALSE(e.Save());
    h.EndSave();
    // The cell stays marked as changed when its write fails. A later rewrite pass picks up only
    // changed cells, so clearing the flag here would lose the value.
    EXPECT_TRUE(e.m_firstLine->m_firstCell->Changed());
}
