// The host table's request, put, query, get, release, library and product entries.
#include "host_table_fixture.h"

TEST(HostTableRequest, PageOfTheCurrentLine)
{
    TableJob j(2);
    CJobAction* page = j.Line(1, 2);
    const std::vector<uint8_t> bytes = Pattern(6000);
    page->m_mainBlock = HeapOf(bytes);

    // The target is event 1's header: it stands for its first page line.
    CallbackTargetLine = j.Line(1, 1);
    std::vector<uint8_t> buffer(LAYOUT_REC_BYTES, 0xEE);
    EXPECT_EQ(FxJobRequestVa(0, 10, buffer.data(), LAYOUT_REC_BYTES), 1);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.begin()));
    EXPECT_EQ(buffer[6000], 0xEE);   // nothing past the block

    // A null buffer reports the size; slot 0 copies all of it, a smaller slot that much.
    int32_t size = 0;
    EXPECT_EQ(FxJobRequest(10, nullptr, &size), 1);
    EXPECT_EQ(size, 6000);
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    size = 0;
    EXPECT_EQ(FxJobRequest(10, buffer.data(), &size), 1);
    EXPECT_EQ(buffer[5999], bytes[5999]);
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    size = 100;
    EXPECT_EQ(FxJobRequest(10, buffer.data(), &size), 1);
    EXPECT_EQ(buffer[99], bytes[99]);
    EXPECT_EQ(buffer[100], 0xEE);

    // Indexes 1, 6, 7, 11 and 20 never read the main block: with no record, 0.
    for (int index : {1, 6, 7, 11, 20}) {
        size = 0;
        EXPECT_EQ(FxJobRequest(index, buffer.data(), &size), 0) << index;
    }
    // Out of range.
    EXPECT_EQ(FxJobRequestVa(0, 100, buffer.data(), 10), 0);
    EXPECT_EQ(FxJobRequestVa(0, -1, buffer.data(), 10), 0);
}

TEST(HostTableRequest, NeverLoadedPageComesFromTheEventRecord)
{
    TableJob j(2);
    const std::vector<uint8_t> stored = Pattern(300, 9);
    j.h.records[1000010] = stored;
    std::vector<uint8_t> buffer(LAYOUT_REC_BYTES);
    EXPECT_EQ(FxJobRequestVa(0, 10, buffer.data(), LAYOUT_REC_BYTES), 1);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), buffer.begin()));
    int32_t size = 0;
    EXPECT_EQ(FxJobRequest(10, nullptr, &size), 1);
    EXPECT_EQ(size, 300);

    j.h.open = false;
    EXPECT_EQ(FxJobRequestVa(0, 10, buffer.data(), LAYOUT_REC_BYTES), 0);
}

TEST(HostTableRequest, ModeAndEditTargetFilterTheLine)
{
    TableJob j(1, 0);
    CJobEvent* sw = j.AddEvent(10);
    sw->m_expanded = 1;
    CJobAction* line = sw->m_firstLine->m_next;
    line->m_mainBlock = HeapOf(Pattern(64));
    // The strip's current item is the switcher line (item 2: event 1 collapsed).
    j.h.strip.first = 2;
    ASSERT_EQ(CurrentTakePage(), line);
    std::vector<uint8_t> buffer(64);

    struct Case { int mode, target; int32_t answer; } cases[] = {
        {0, 0, 0},   // CG editor: page lines only
        {1, 0, 1},   // sequencer, pages and content
        {1, 1, 1},   // switcher lines
        {1, 2, 0},   // DVE lines
        {2, 0, 1},   // other modes take any line
    };
    for (const Case& c : cases) {
        j.h.mode = c.mode;
        SequencerEditTarget = c.target;
        EXPECT_EQ(FxJobRequestVa(0, 13, buffer.data(), 64), c.answer) << c.mode << "/" << c.target;
    }
    // CallbackTargetLine skips the filters.
    j.h.mode = 0;
    CallbackTargetLine = line;
    EXPECT_EQ(FxJobRequestVa(0, 13, buffer.data(), 64), 1);
}

TEST(HostTableRequest, LineKeysOfDeletedLinesResolveToNothing)
{
    TableJob j(2);
    CJobAction* page = j.Line(2, 2);
    page->m_mainBlock = HeapOf(Pattern(5400));
    const uint32_t key = JobLineKey(page);
    ASSERT_NE(key, 0u);
    EXPECT_EQ(JobLineKey(page), key);   // registered once
    EXPECT_EQ(JobLineFromKey(key), page);
    std::vector<uint8_t> buffer(LAYOUT_REC_BYTES);
    EXPECT_EQ(FxJobRequestVa(key, 10, buffer.data(), LAYOUT_REC_BYTES), 1);
    EXPECT_EQ(buffer[5], Pattern(5400)[5]);

    JobDeleteLine(page);
    EXPECT_EQ(JobLineFromKey(key), nullptr);
    EXPECT_EQ(FxJobRequestVa(key, 10, buffer.data(), LAYOUT_REC_BYTES), 0);
}

TEST(HostTableQuery, ConstantsParkedPointersAndOnlineName)
{
    {
        TableHost h;   // no job at all
        EXPECT_EQ(FxQueryActionData(-2), kHostTableVersion);
        EXPECT_EQ(FxQueryActionData(-5), 0);
        EXPECT_EQ(FxQueryActionData(100), 0);
    }
    TableJob j(1);
    int image = 0;
    EXPECT_EQ(FxJobCommand(4, &image, 0), 0);
    EXPECT_EQ(FxQueryActionData(4), reinterpret_cast<intptr_t>(&image));
    EXPECT_EQ(FxQueryActionData(4), 0);   // collected

    // The name is bounded by the 256-byte buffer whatever the checker wrote.
    j.h.onlineName = std::string(300, 'n');
    const char* name = reinterpret_cast<const char*>(FxQueryActionData(10));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(strlen(name), 255u);
}

TEST(HostTableQuery, OtherIndexesAnswerHeapCopiesOfGet)
{
    TableJob j(1);
    CJobAction* page = j.Line(1, 2);
    page->m_secondBlock = HeapOf(Pattern(40, 3));
    void* copy = reinterpret_cast<void*>(FxQueryActionData(9));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(memcmp(copy, page->m_secondBlock, 40), 0);
    const long live = j.h.liveBlocks;
    FxReleaseBlock(copy, nullptr);
    EXPECT_EQ(j.h.liveBlocks, live);   // the global block of get was freed at once
    EXPECT_EQ(FxQueryActionData(8), 0);   // no effect block
}

TEST(HostTablePut, StoresByEditTargetAndAlwaysFreesTheBlock)
{
    TableJob j(1);
    CJobEvent* dve = j.AddEvent(9);
    CJobAction* line = dve->m_firstLine->m_next;
    CallbackTargetLine = line;
    const long live = j.h.liveBlocks;

    // Out of range: the block stays the caller's.
    JobBlock block = j.h.Block(Pattern(30));
    EXPECT_EQ(FxPutActionData(100, block), 0);
    EXPECT_EQ(FxPutActionData(-1, block), 0);
    EXPECT_EQ(j.h.liveBlocks, live + 1);

    // Target 0 stores nothing on a DVE line but frees the block.
    j.h.now = 5000;
    EXPECT_EQ(FxPutActionData(8, block), 0);
    EXPECT_EQ(j.h.liveBlocks, live);
    EXPECT_EQ(line->m_mainBlock, nullptr);

    SequencerEditTarget = 2;
    EXPECT_EQ(FxPutActionData(8, j.h.Block(Pattern(30))), 0);
    EXPECT_EQ(HeapBytes(line->m_mainBlock), Pattern(30));
    EXPECT_EQ(line->m_createdTime, 5000u);
    EXPECT_EQ(j.h.liveBlocks, live);
}

TEST(HostTableGet, DveLabelGoesIntoAPaddedCopyOnly)
{
    TableJob j(1);
    CJobEvent* dve = j.AddEvent(9);
    CJobAction* line = dve->m_firstLine->m_next;
    line->FindCell(6)->SetText("Opening wipe");
    const std::vector<uint8_t> stored = Pattern(50, 5);
    line->m_mainBlock = HeapOf(stored);   // a 50-byte job-file record
    CallbackTargetLine = line;
    j.h.mode = 2;

    JobBlock got = FxGetActionData(8);
    ASSERT_NE(got, nullptr);
    std::vector<uint8_t> bytes = j.h.Bytes(got);
    ASSERT_EQ(bytes.size(), 108u);
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + 44, bytes.begin()));
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 44), "Opening wipe");
    EXPECT_EQ(bytes[107], 0);
    EXPECT_EQ(HeapBytes(line->m_mainBlock), stored);   // the line's block untouched
    FxReleaseBlock(nullptr, got);

    // Index 20 falls back on the job's settings block (record 5).
    j.h.records[5] = Pattern(12, 2);
    JobBlock settings = FxGetActionData(20);
    EXPECT_EQ(j.h.Bytes(settings), Pattern(12, 2));
    FxReleaseBlock(nullptr, settings);
    EXPECT_EQ(FxGetActionData(100), nullptr);
}

TEST(HostTableEntries, LibraryRequestAndProductName)
{
    TableJob j(1);
    int32_t record = 77;
    EXPECT_EQ(FxLibraryRequest(&record), 7);
    j.h.mainFrame = false;
    EXPECT_EQ(FxLibraryRequest(&record), 0);
    EXPECT_EQ(j.h.libraryRequests, (std::vector<int32_t>{77}));

    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(FxCopyProductName(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 5), "Titl#");   // no terminator added
    EXPECT_EQ(FxCopyProductName(buffer, 16), 9);
    EXPECT_EQ(FxCopyProductName(nullptr, 16), 0);
}

TEST(HostTableEntries, TablesForTheEngineAndTheBridge)
{
    HostCallbackTable engine;
    BridgeHostTable bridge;
    int window = 0, value = 0;
    HostCallbackTableGet(&window, &value, 0x800, &engine, &bridge);
    EXPECT_EQ(engine.hostWindow, &window);
    EXPECT_EQ(engine.notify, &FxJobCommand);
    EXPECT_EQ(engine.snapshot, &FxJobRequestVa);
    EXPECT_EQ(engine.library, &FxLibraryRequest);
    EXPECT_EQ(reinterpret_cast<HostPutFn>(engine.handOver), &FxPutActionData);
    EXPECT_EQ(reinterpret_cast<HostProductNameFn>(engine.copyString), &FxCopyProductName);
    EXPECT_EQ(engine.reserved, 0);
    EXPECT_EQ(bridge.hostValue, &value);
    EXPECT_EQ(bridge.flags, 0x800u);

    // The bridge's request by index: size 0 answers the size, then the read.
    TableJob j(1);
    j.Line(1, 2)->m_mainBlock = HeapOf(Pattern(5500));
    void* place = nullptr;
    EXPECT_EQ(bridge.jobRequest(10, 0, &place), 5500);
    std::vector<uint8_t> buffer(5500);
    place = buffer.data();
    EXPECT_EQ(bridge.jobRequest(10, 5500, &place), 1);
    EXPECT_EQ(buffer, Pattern(5500));
    EXPECT_EQ(bridge.jobRequest(10, 10, nullptr), 0);
    EXPECT_EQ(bridge.queryActionData(-2), kHostTableVersion);
}
