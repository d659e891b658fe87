// Data sources of a page over "FILE" queries of the query library: the packed
// records, caching, writing through the tag writer, polling and notices.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/page_elements.h"
#include "data_sources.h"
#include "sources/dbquery_operations.h"
#include "engine_util.h"
#include "text_fixture.h"
#include "td_testsupport.h"

using namespace pagetest;

namespace {

// The library's own operations, bound as the engine binds them.
const DbQueryApi* realLibrary() { return &DbqueryOwnOperations(); }

// Keeps a copy of each notice the post hook accepts. Setting refuse makes the hook turn notices
// away, as a window that cannot be reached would.
struct Notices {
    std::vector<QueryCacheEntry> posted;
    bool refuse = false;
};
// The hook lambdas capture nothing, so they record into file-level variables, which SetUp clears
// before each test.
Notices g_notices;
int g_redraws = 0;
// The name is copied out as a string because the selection passed to the hook only points at the
// tag record.
struct PaneMessage {
    uint32_t message;
    int16_t tag;
    std::string name;
    intptr_t query;
};
std::vector<PaneMessage> g_pane;

// Gives each test a page with one element, reading "old" and tagged "Score", and replaces the
// hooks so that notices, redraws and pane messages are recorded instead of reaching a window.
class DataSources : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // This is a copy of the hooks, while h below refers to the live ones. It has to be taken
        // before the first change so that TearDown can put them back.
        saved = DataSourceHooksGet();
        DataSourceHooks& h = DataSourceHooksGet();
        h.bindLibrary = realLibrary;
        // Returning 1 means the hook has taken over the copy, so it frees it here. On refusal it
        // returns 0 and leaves the copy with the caller.
        h.postNotice = [](QueryThreadContext*, QueryCacheEntry* copy) {
            if (g_notices.refuse) return 0;
            g_notices.posted.push_back(*copy);
            CgMemFree(copy);
            return 1;
        };
        // Only redraws with flags 3 are counted; others leave the counter alone.
        h.redrawSelection = [](LAYOUT_REC*, int flags) { g_redraws += flags == 3; };
        h.sendToPane = [](void*, uint32_t m, void* w, intptr_t q) {
            auto* s = static_cast<DataSourceTagSelection*>(w);
            // The length is capped at 75, so a name that fills its field without a closing zero is
            // not read past it.
            g_pane.push_back({m, s->tagId, std::string(s->tag->seString, strnlen(s->tag->seString, 75)), q});
        };
        // The reset comes after the new bindLibrary hook is in place, so the next use of the
        // library binds through that hook.
        DataSourceResetQueryLibrary();
        g_notices = Notices{};
        g_redraws = 0;
        g_pane.clear();
        line("old");
        ASSERT_EQ(PageApiSetElementTag(p, "Score", te, nullptr), 1);
        tag = te->txID;
    }
    void TearDown() override {
        // The queries are closed while the page and the hooks they were opened with are still
        // there. Only then are the hooks put back and the library binding dropped.
        LayoutCloseDataSources(p);
        DataSourceHooksGet() = saved;
        DataSourceResetQueryLibrary();
        TextTest::TearDown();
    }

    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The file written again with its write time moved on (a change seen even at the same size).
    void rewrite(const std::string& path, const std::string& text) {
        // The old time is read before writing, since the write changes it. Setting it two seconds
        // later makes the change visible even where file times are coarse.
        const auto before = std::filesystem::last_write_time(path);
        std::ofstream(path, std::ios::binary) << text;
        std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
    }
    // Opens a "FILE" query for a tag and returns its handle, or 0 on failure. The description only
    // points into the local strings, so it is good for this one call. The tag id travels in the
    // value field.
    uint32_t openFile(const std::string& path, int16_t tagId, const char* row = "", const char* column = "") {
        std::string s[6] = {"FILE", path, row, column, "shown", ""};
        std::string name = "Score";
        QueryDescription d{};
        for (int i = 0; i < 6; ++i) d.strings[i] = s[i].data();
        d.value = tagId;
        d.tagName = name.data();
        return DbqOpen(&d, DBQ_NO_PROMPT);
    }
    const QueryCacheEntry* entry(int i) { return QueryListEntry(LayoutGetQueryCache(p), i); }
    int entries() { return QueryListCount(LayoutGetQueryCache(p)); }
    int lines() { return LayoutLastTEIndex(p) + 1; }
    // Asks the library itself and not the page's list, so a query that was dropped from the list
    // but never closed would still show as open.
    static bool isOpen(uint32_t q) {
        int32_t t;
        return DbqGetInfo(q, &t, DBQ_INFO_TAG) != 0;
    }

    td_test::TempDir dir;
    DataSourceHooks saved{};
    int16_t tag = 0;
};

// ---- the record format ----

struct Strings {
    std::string s[6], tagName;
    int32_t value = 0;
    // The description points into this object's strings. The object must outlive it, and a string
    // changed afterwards needs a new description.
    QueryDescription d() {
        QueryDescription r{};
        for (int i = 0; i < 6; ++i) r.strings[i] = s[i].data();
        r.tagName = tagName.data();
        r.value = value;
        return r;
    }
};

TEST_F(DataSources, PackAndUnpackRoundTrip) {
    const std::string longTag(400, 't');  // the seventh string is not bounded by the offsets
    // The third case sits on the limit. Its first five strings take 5 + 6 + 9 + 1 + 2 = 23 bytes
    // with their zeros, and the sixth takes 231 + 1, which makes 255.
    Strings cases[] = {
        {{"FILE", "C:\\data\\score.csv", "team=red", "points", "Score", "12"}, "Score", 7},
        {{"", "", "", "", "", ""}, "", 0},
        {{"ODBC", "DSN=x", "SELECT 1", "", "n", std::string(255 - 24, 'v')}, longTag, -2},  // 255 bytes exactly
    };
    for (Strings& c : cases) {
        QueryDescription d = c.d();
        const int n = DataQueryPackedBytes(&d);
        ASSERT_GT(n, 0);
        // Five spare bytes filled with 0xEE stand for a record larger than its content. Packing
        // must clear them, and unpacking must accept the larger size.
        std::vector<uint8_t> data(size_t(n) + 5, 0xEE);
        ASSERT_EQ(DataQueryPackStrings(&d, data.data(), int(data.size())), 1);
        EXPECT_EQ(data[n], 0);  // the spare bytes are cleared
        QueryDescription back{};
        ASSERT_EQ(DataQueryUnpackStrings(data.data(), int(data.size()), &back), 1);
        for (int i = 0; i < 5; ++i) EXPECT_STREQ(back.strings[i], c.s[i].c_str());
        EXPECT_EQ(back.strings[5], nullptr);  // the last value is not passed back
        EXPECT_STREQ(back.tagName, c.tagName.c_str());
        EXPECT_EQ(back.value, c.value);
        // The packed record needs exactly its bytes.
        EXPECT_EQ(DataQueryPackStrings(&d, data.data(), n - 1), 0);
    }
}

TEST_F(DataSources, PackRefusesStringsPast255Bytes) {
    // The long text takes each of the six places in turn. The other five are empty but still cost
    // a zero each, so the total is 261 bytes.
    for (int k = 0; k < 6; ++k) {
        Strings c;
        c.s[k] = std::string(255, 'x');  // 256 bytes with its zero
        QueryDescription d = c.d();
        EXPECT_EQ(DataQueryPackedBytes(&d), -1) << k;
        // The buffer is far larger than needed, so the refusal can only come from the string
        // limit.
        std::vector<uint8_t> data(2048, 0xEE);
        EXPECT_EQ(DataQueryPackStrings(&d, data.data(), int(data.size())), 0);
        EXPECT_EQ(data[0], 0xEE);  // nothing written
    }
}

TEST_F(DataSources, UnpackRefusesOffsetsAndStringsOutsideTheData) {
    Strings c{{"FILE", "a.txt", "", "", "n", "v"}, "Score", 3};
    QueryDescription d = c.d();
    const int n = DataQueryPackedBytes(&d);
    std::vector<uint8_t> good(static_cast<size_t>(n));
    ASSERT_EQ(DataQueryPackStrings(&d, good.data(), n), 1);
    // The cases treat bytes 4 to 9 as one-byte offsets counted from byte 10, where the strings
    // begin. The strings take 23 bytes with their zeros, so 200 lies well past them and n - 10 is
    // the first position after the last one.
    struct Case {
        const char* what;
        int offsetByte, offset, cut;
    } cases[] = {
        {"an offset past the data", 4 + 2, 200, 0},
        {"an offset at the end", 9, n - 10, 0},
        {"the last string without its zero", -1, 0, 1},
        {"no room for strings", -1, 0, n - 10},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        if (k.offsetByte >= 0) bad[size_t(k.offsetByte)] = uint8_t(k.offset);
        QueryDescription out{};
        // The cut shortens only the size passed in. A cut of 1 drops the tag name's closing zero,
        // and n - 10 leaves ten bytes with no strings at all.
        EXPECT_EQ(DataQueryUnpackStrings(bad.data(), n - k.cut, &out), 0) << k.what;
    }
}

TEST_F(DataSources, ARecordThatFailsIsNotOpened) {
    const std::string path = write("v.txt", "5\n");
    Strings c{{"FILE", path, "", "", "n", "v"}, "Score", tag};
    QueryDescription d = c.d();
    const int n = DataQueryPackedBytes(&d);
    VLSHeader* v = LayoutFindVLSRecord(p, VLS_DATA_SOURCE, tag, 1, n);
    ASSERT_NE(v, nullptr);
    // The record's own byte count is passed, not n, because the record may hold more than was
    // asked for.
    ASSERT_EQ(DataQueryPackStrings(&d, v->data, DataSourceRecordBytes(v)), 1);
    // Overwrites the closing zero at n - 1 and any padding after it, so no zero is left to end the
    // name within the record.
    std::memset(v->data + n - 1, 'x', size_t(DataSourceRecordBytes(v) - n + 1));  // the tag name runs off the end
    EXPECT_EQ(LayoutOpenDataSources(p), 0);
    EXPECT_EQ(entries(), 0);
    // Mended, it opens.
    ASSERT_EQ(DataQueryPackStrings(&d, v->data, DataSourceRecordBytes(v)), 1);
    EXPECT_EQ(LayoutOpenDataSources(p), 1);
    ASSERT_EQ(entries(), 1);
    EXPECT_STREQ(entry(0)->value, "old");  // the element's text
}

// ---- caching and writing ----

TEST_F(DataSources, WritingStoresTheBindingAndTheValue) {
    const std::string path = write("v.txt", "first\n");
    const uint32_t q = openFile(path, tag);
    ASSERT_NE(q, 0u);
    // One byte more than the 259 passed to the fetch, which leaves room for a closing zero.
    char value[260];
    ASSERT_EQ(DbqFetch(q, value, 259, 4), 1);
    // One call does three things: it stores the binding in the page, enters the query in the cache
    // list and puts the value into the element.
    VLSHeader* record = DataSourceWriteValue(p, q, value, tag);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(textOf(p, te), "first");
    EXPECT_EQ(DataSourceQueryForTag(p, tag), q);
    EXPECT_EQ(DataSourceQueryForTag(p, int16_t(tag + 1)), 0u);
    // The page's record reopens the query: a page loaded again shows the source.
    LayoutCloseDataSources(p);
    EXPECT_FALSE(isOpen(q));
    EXPECT_EQ(DataSourceQueryForTag(p, tag), 0u);
    // The file changes while no query is open, so the reopened source starts from a value that is
    // out of date.
    rewrite(path, "second\n");
    ASSERT_EQ(LayoutOpenDataSources(p), 1);
    ASSERT_EQ(entries(), 1);
    // Opening fills the cache from the element's text, not from the file. This difference is what
    // lets the next refresh notice "second".
    EXPECT_STREQ(entry(0)->value, "first");
    // With 0 as the last argument the refresh writes changes into the page itself and reports no
    // notices. With 1 it leaves the page alone and returns how many notices were posted.
    EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 0), 0);
    EXPECT_EQ(textOf(p, te), "second");
    EXPECT_STREQ(entry(0)->value, "second");
    EXPECT_EQ(g_redraws, 1);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(DataSources, ADeletedElementCachesTheSixthStringAndLaterValuesGoNowhere) {
    const int16_t gone = 999;  // a tag name record whose element was deleted
    SE_RECORD* name = LayoutFindSERecord(p, SE_TAGNAME, gone, 1);
    ASSERT_NE(name, nullptr);
    std::strcpy(name->seString, "Gone");
    const std::string path = write("v.txt", "1\n");
    // With no element to take text from, the cache starts from the sixth string instead.
    Strings c{{"FILE", path, "", "", "n", "starting value"}, "Gone", gone};
    QueryDescription d = c.d();
    VLSHeader* v = LayoutFindVLSRecord(p, VLS_DATA_SOURCE, gone, 1, DataQueryPackedBytes(&d));
    ASSERT_EQ(DataQueryPackStrings(&d, v->data, DataSourceRecordBytes(v)), 1);
    ASSERT_EQ(LayoutOpenDataSources(p), 1);
    ASSERT_EQ(entries(), 1);
    EXPECT_STREQ(entry(0)->value, "starting value");
    const int before = lines();
    EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 0), 0);
    // The new value still reaches the cache, so it is not found changed at every poll, while the
    // page keeps its text and its number of elements.
    EXPECT_STREQ(entry(0)->value, "1");
    EXPECT_EQ(textOf(p, te), "old");
    EXPECT_EQ(lines(), before);
}

TEST_F(DataSources, BindingATagToASecondQueryClosesTheFirst) {
    const std::string a = write("a.txt", "from a\n"), b = write("b.txt", "from b\n");
    // Both queries are open on the same tag before either is bound, so the second binding has to
    // replace the first.
    const uint32_t qa = openFile(a, tag), qb = openFile(b, tag);
    DataSourceWriteValue(p, qa, "from a", tag);
    ASSERT_EQ(entries(), 1);
    DataSourceWriteValue(p, qb, "from b", tag);
    ASSERT_EQ(entries(), 1);
    EXPECT_EQ(entry(0)->query, qb);
    EXPECT_STREQ(entry(0)->value, "from b");
    // Replacing an entry also closes its query. Otherwise the handle would stay open with nothing
    // left to close it.
    EXPECT_FALSE(isOpen(qa));
    EXPECT_TRUE(isOpen(qb));
    EXPECT_EQ(textOf(p, te), "from b");
}

// ---- polling and notices ----

TEST_F(DataSources, OneNoticePerChangeAndNoneForAnUnchangedValue) {
    const std::string path = write("v.txt", "10\n");
    const uint32_t q = openFile(path, tag);
    DataSourceWriteValue(p, q, "10", tag);
    EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 1), 0);  // fetched once: the same value
    rewrite(path, "10\n");                                   // touched, same value
    EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 1), 0);
    EXPECT_TRUE(g_notices.posted.empty());
    EXPECT_EQ(g_redraws, 0);
    for (const char* v : {"11", "12"}) {
        rewrite(path, std::string(v) + "\n");
        EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 1), 1);
        ASSERT_EQ(g_notices.posted.size(), 1u);
        const QueryCacheEntry notice = g_notices.posted[0];
        EXPECT_EQ(notice.query, q);
        EXPECT_EQ(notice.tagId, tag);
        // The text is still the old one at this point, so the notice carries the old cached value
        // and only says which query changed. Handling it brings in the new one.
        EXPECT_EQ(textOf(p, te), notice.value);  // the worker writes nothing itself
        // The post hook has already freed the copy it was given. The handler takes over the block
        // it receives, so each call needs a fresh one, which the test does not free.
        auto* copy = static_cast<QueryCacheEntry*>(CgMemAlloc(sizeof notice));
        *copy = notice;
        DataSourceHandleNotice(nullptr, p, copy);
        EXPECT_EQ(textOf(p, te), v);
        g_notices.posted.clear();
        // Handling the notice also updated the cache, so the same change is not announced again.
        EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 1), 0);
    }
    // One redraw for each handled notice and none for the polls.
    EXPECT_EQ(g_redraws, 2);
}

TEST_F(DataSources, AValueWithALineFeedIsWrittenOnce) {
    // The element keeps only the first line; the cache keeps what was written.
    const std::string path = write("v.csv", "name,value\nscore,\"top\nbottom\"\n");
    // The row and column pick out one quoted cell, whose value "top\nbottom" spans two lines of
    // the file.
    const uint32_t q = openFile(path, tag, "name=score", "value");
    ASSERT_NE(q, 0u);
    DataSourceWriteValue(p, q, "old", tag);
    const int before = lines();
    EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 0), 0);
    EXPECT_EQ(g_redraws, 1);
    const int after = lines();
    EXPECT_GT(after, before);  // the line feed started a new element
    // Each round moves the file time on and keeps the value, then polls both ways. A comparison
    // with the element's text, which is only "top", would find a change every time and add another
    // element.
    for (int round = 0; round < 3; ++round) {
        rewrite(path, "name,value\nscore,\"top\nbottom\"\n");
        EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 1), 0);
        EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 0), 0);
    }
    EXPECT_TRUE(g_notices.posted.empty());
    EXPECT_EQ(g_redraws, 1);
    EXPECT_EQ(lines(), after);
}

TEST_F(DataSources, ANoticeForAReplacedPageIsDropped) {
    const std::string path = write("v.txt", "new\n");
    const uint32_t q = openFile(path, tag);
    DataSourceWriteValue(p, q, "before", tag);
    ASSERT_EQ(LayoutRefreshDataSources(nullptr, p, 1), 1);
    const QueryCacheEntry notice = g_notices.posted.at(0);
    // The page is replaced before the window handles the notice: its query is closed.
    LayoutCloseDataSources(p);
    // The replacement query is bound to the same tag id, so a handler that matched on the tag
    // alone would write "other" here. The handle in the notice is no longer in the list, and that
    // is what stops it.
    const uint32_t other = openFile(write("w.txt", "other\n"), tag);
    DataSourceWriteValue(p, other, "before", tag);
    auto* copy = static_cast<QueryCacheEntry*>(CgMemAlloc(sizeof notice));
    *copy = notice;
    DataSourceHandleNotice(nullptr, p, copy);
    EXPECT_EQ(textOf(p, te), "before");
    // Nor does a page without a list take it.
    LayoutCloseDataSources(p);
    copy = static_cast<QueryCacheEntry*>(CgMemAlloc(sizeof notice));
    *copy = notice;
    DataSourceHandleNotice(nullptr, p, copy);
    EXPECT_EQ(textOf(p, te), "before");
    // Dropping the notice must not create a list for a page that has none.
    EXPECT_EQ(LayoutGetWorkBlock(p)->queryList, nullptr);
}

TEST_F(DataSources, ANoticeIsAppliedOnlyToThePageWhoseListHoldsItsQuery) {
    const uint32_t qa = openFile(write("a.txt", "from a\n"), tag);
    DataSourceWriteValue(p, qa, "a", tag);
    ASSERT_EQ(LayoutRefreshDataSources(nullptr, p, 1), 1);
    // Another live page became current before the notice was handled; its tag has the same id.
    Page other;
    TE_RECORD* t = LayoutGetCurrentTE(other.p);
    LayoutSetCurTE(other.p, t);
    // Gives the second page the text "b", the same as its source, so a wrongly applied notice
    // would show as a change.
    LayoutInsertChar(other.p, 0, 'b', 10, 0, 0);
    t->txID = tag;
    const uint32_t qb = openFile(write("b.txt", "b\n"), tag);
    DataSourceWriteValue(other.p, qb, "b", tag);
    auto* copy = static_cast<QueryCacheEntry*>(CgMemAlloc(sizeof(QueryCacheEntry)));
    *copy = g_notices.posted.at(0);
    DataSourceHandleNotice(nullptr, other.p, copy);
    EXPECT_EQ(textOf(other.p, t), "b");
    // The handler works only on the page it is given, so the page the notice came from is not
    // updated either.
    EXPECT_EQ(textOf(p, te), "a");
    // TearDown closes only the queries of the fixture's page, so this one has to be closed here.
    LayoutCloseDataSources(other.p);
}

TEST_F(DataSources, ANoticeThatCannotBePostedIsNoNotice) {
    const std::string path = write("v.txt", "new\n");
    const uint32_t q = openFile(path, tag);
    DataSourceWriteValue(p, q, "before", tag);
    // The hook now returns 0, and a notice that was not accepted does not count in the refresh
    // result.
    g_notices.refuse = true;
    EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 1), 0);
    EXPECT_EQ(textOf(p, te), "before");
    g_notices.refuse = false;
    // The value stays the same and only the file time moves on, so that the next poll takes the
    // file as changed.
    rewrite(path, "new\n");
    EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 1), 1);  // the cache still holds the old value
}

// ---- tags, the pane and a missing library ----

TEST_F(DataSources, TagListAndTagSelection) {
    // This tag name has no element and no query, yet it belongs in the list and can be selected.
    SE_RECORD* second = LayoutFindSERecord(p, SE_TAGNAME, 77, 1);
    std::strcpy(second->seString, "Second");
    QueryTagEntry* list = DataSourceBuildTagList(p);
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<int, std::string>> seen;
    // The list ends with an entry whose tag id is 0.
    for (QueryTagEntry* e = list; e->tagId; ++e) {
        seen.emplace_back(e->tagId, e->tagName);
        EXPECT_EQ(e->query, 0u);
    }
    CgMemFree(list);
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{77, "Second"}, {tag, "Score"}}));  // list order

    const uint32_t q = openFile(write("v.txt", "1\n"), tag);
    DataSourceWriteValue(p, q, "1", tag);
    int pane = 0;
    // The address of a local integer stands in for the pane, as the hook never looks at it. Of the
    // four calls only the first and the last select a different, existing tag, so two messages are
    // expected.
    DataSourceSelectTag(&pane, p, tag);
    DataSourceSelectTag(&pane, p, tag);   // the same tag again: nothing
    DataSourceSelectTag(&pane, p, 555);   // no such tag: nothing
    DataSourceSelectTag(&pane, p, 77);
    ASSERT_EQ(g_pane.size(), 2u);
    EXPECT_EQ(g_pane[0].message, uint32_t(DBQ_PANE_SHOW_TAG));
    EXPECT_EQ(g_pane[0].tag, tag);
    EXPECT_EQ(g_pane[0].name, "Score");
    EXPECT_EQ(g_pane[0].query, intptr_t(q));
    EXPECT_EQ(g_pane[1].tag, 77);
    EXPECT_EQ(g_pane[1].query, 0);

    Page empty(false);
    // The result here is null, not a list holding only its end entry, so callers must check before
    // walking it.
    EXPECT_EQ(DataSourceBuildTagList(empty.p), nullptr);
}

TEST_F(DataSources, WithoutTheLibraryEveryOperationFailsAndThePageWorks) {
    const std::string path = write("v.txt", "1\n");
    Strings c{{"FILE", path, "", "", "n", "v"}, "Score", tag};
    QueryDescription d = c.d();
    // The record itself is valid, so the failure to open it below is due to the library alone.
    VLSHeader* v = LayoutFindVLSRecord(p, VLS_DATA_SOURCE, tag, 1, DataQueryPackedBytes(&d));
    ASSERT_EQ(DataQueryPackStrings(&d, v->data, DataSourceRecordBytes(v)), 1);
    DataSourceHooksGet().bindLibrary = [] { return static_cast<const DbQueryApi*>(nullptr); };
    DataSourceResetQueryLibrary();
    EXPECT_EQ(LayoutOpenDataSources(p), 0);
    EXPECT_EQ(LayoutRefreshDataSources(nullptr, p, 1), 0);
    // No query 1234 was ever opened. Without the library nothing is bound and null comes back, but
    // the element's text is still written.
    EXPECT_EQ(DataSourceWriteValue(p, 1234, "typed", tag), nullptr);  // the text still goes in
    EXPECT_EQ(textOf(p, te), "typed");
    // With nothing to fetch from, this and the calls below only have to return; those with a
    // result give null or 0.
    DataSourceFetchAndApply(p, 1234);
    EXPECT_EQ(DataSourceCreatePane(nullptr), nullptr);
    DataSourceCallOrd52();
    EXPECT_EQ(CreateQuickQueryForTag(nullptr, nullptr, p), 0);
    EXPECT_EQ(DataSourceQueryForTag(p, tag), 0u);
}

TEST_F(DataSources, FetchAndApplyWritesTheQuerysTag) {
    const std::string path = write("v.txt", "fetched\n");
    const uint32_t q = openFile(path, tag);
    // Handle 0 stands for no query and must leave the page as it is.
    DataSourceFetchAndApply(p, 0);
    EXPECT_EQ(textOf(p, te), "old");
    // No tag is passed in; it comes from the query, where openFile stored it. The call also binds
    // the query to that tag, as the lookup below shows.
    DataSourceFetchAndApply(p, q);
    EXPECT_EQ(textOf(p, te), "fetched");
    EXPECT_EQ(DataSourceQueryForTag(p, tag), q);
    EXPECT_EQ(g_redraws, 1);
}

}  // namespace
