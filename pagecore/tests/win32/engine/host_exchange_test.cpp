// The page exchange with the host inside the running engine, through a host
// table of the test's own: which page a load takes, what a flush sends, the
// walks over the host's pages, and the engine panel's event type, registry
// lists and swatches.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "api/page_elements.h"
#include "edit/animation_export.h"
#include "effect_values.h"
#include "colour_access.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "edit/registry_names.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_pool.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "vlmhive.h"
#include "window/playout/clock_element_edit.h"
#include "window/engine_state.h"
#include "window/playout/event_type.h"
#include "window/host/host_commands.h"
#include "window/host/host_exchange.h"
#include "window/engine/neighbour_hooks.h"
#include "window/host/registry_lists.h"

using namespace harness;

namespace {

// The host: pages and a text it answers with, and what it was sent.
struct ExchangeHost {
    // Each request takes the front page off the queue. With none left, exchangeSnapshot answers 0
    // and the load has to do without a host page.
    std::deque<std::vector<uint8_t>> pages;  // snapshot code 10, one per request
    std::string text;                        // snapshot code 11 when set
    // Stays set after a request, unlike the queued pages, so the same text is answered on each
    // later request until a test or SetUp resets it.
    bool hasText = false;
    std::vector<Notified> sent;
    std::vector<LPARAM> walks;  // lParam of each WM_COMMAND 888 to the host window
    int count(int32_t code) const {
        int n = 0;
        for (const Notified& s : sent) n += s.code == code;
        return n;
    }
};
// The host callbacks are plain functions with no context argument, so their state lives in one
// static object. SetUp assigns a fresh ExchangeHost to it, which keeps one test's pages and
// records out of the next.
ExchangeHost& X() {
    static ExchangeHost h;
    return h;
}

// Keeps its own copy of the bytes, so tests can look at them after the flush has returned. A null
// value or a size of zero or less is still recorded, with its code and size but no bytes.
intptr_t exchangeNotify(int32_t code, void* value, int32_t size) {
    Notified n{code, size, {}};
    if (value && size > 0) n.bytes.assign(static_cast<uint8_t*>(value), static_cast<uint8_t*>(value) + size);
    X().sent.push_back(std::move(n));
    return 1;
}

// Copies at most the smaller of the stored bytes and the caller's buffer size. No terminating zero
// is added to a text, so one as long as the buffer arrives unterminated. Codes other than 10 and
// 11 get 0.
int32_t exchangeSnapshot(uint32_t, int32_t code, void* buffer, int32_t size) {
    ExchangeHost& h = X();
    if (code == 10 && !h.pages.empty()) {
        std::memcpy(buffer, h.pages.front().data(), std::min<size_t>(h.pages.front().size(), size_t(size)));
        h.pages.pop_front();
        return 1;
    }
    if (code == 11 && h.hasText) {
        std::memcpy(buffer, h.text.data(), std::min<size_t>(h.text.size(), size_t(size)));
        return 1;
    }
    return 0;
}

WNDPROC g_mainProc = nullptr;
// Notes the walk request and then passes every message on to the window procedure it replaced, so
// the engine's main window goes on behaving as before.
LRESULT CALLBACK walkRecorder(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && LOWORD(wp) == 888) X().walks.push_back(lp);
    return CallWindowProcA(g_mainProc, w, m, wp, lp);
}

// A page marked in a header field that loading leaves alone.
std::vector<uint8_t> markedPage(const LAYOUT_REC* from, uint16_t mark, uint16_t layout) {
    // Works on a copy of the page's bytes, so the source page is left as it was. The mark goes
    // into tabPos[3], where a test reads it back after a load to tell which page was taken.
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(from), reinterpret_cast<const uint8_t*>(from) + LAYOUT_REC_BYTES);
    auto* p = reinterpret_cast<LAYOUT_REC*>(bytes.data());
    p->tabPos[3] = mark;
    p->pLAYOUT = layout;
    return bytes;
}

// Runs each test against a freshly started engine with an exchange host and a registry file of its
// own. The helpers drive the engine through its host commands. TearDown puts back what the tests
// change in process-wide state: settings, hooks, batch state, message box answer and registry
// path.
class HostExchange : public ::testing::Test {
public:
    void SetUp() override {
        X() = ExchangeHost{};
        // The engine starts with the harness's callbacks and gets this test's table only
        // afterwards, so the calls it makes while starting do not reach the recording host.
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        CgSetHostCallbacks(nullptr, 0, exchangeNotify, exchangeSnapshot, nullptr, HostString, nullptr, nullptr,
                           HostLibrary, nullptr, 0);
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        saved = CgSettings();
        savedHooks = CgNeighbourHooks();
        // The templates a load can find are the ones a test stores with putTemplate, because the
        // registry path points into the test's own temporary directory.
        RegSetDatabasePath(dir.file("velmor.reg").c_str());
        g_mainProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(engine->windows().main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(walkRecorder)));
        // Messages still queued from start-up are handled here, before the logs are cleared.
        // Otherwise their notifications and message boxes would be counted in the test.
        DrainMessages();
        TundraClearMessageLog();
        X().sent.clear();
    }
    void TearDown() override {
        // The old window procedure goes back while the window still exists; engine.reset() comes
        // further down.
        SetWindowLongPtrA(engine->windows().main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_mainProc));
        CgNeighbourHooks() = savedHooks;  // the engine's own entries, for the tests after
        HostBatchSetAttributeSource(nullptr, 0);
        HostBatchEndImport();
        CgHostBatch().pending[0] = 0;
        // Message boxes answer 1 again, since the attribute walk test scripts other answers.
        TundraScriptMessageBox(1);
        CgMemFailAtLeast(0);
        CgSettings() = saved;
        RegSetDatabasePath(nullptr);
        // The engine goes before the callbacks are exchanged, so whatever it reports while
        // shutting down still reaches this test's host functions.
        engine.reset();
        InstallHostCallbacks();
    }
    intptr_t command(uintptr_t id, intptr_t lParam = 0) {
        return CgHostCommand(engine->windows().cgDialog(), id, lParam);
    }
    void load(int32_t code) { command(997, code); }
    void flush(int32_t force) { command(999, force); }
    // Stores a marked copy of the current page as registry template `number`. The size may differ
    // from a page's: the bytes are cut off or padded with zeros to fit. The ASSERT_TRUE ends only
    // this helper on failure, not the test that called it.
    void putTemplate(uint16_t number, uint16_t mark, int32_t size = LAYOUT_REC_BYTES) {
        std::vector<uint8_t> t = markedPage(page, mark, number);
        t.resize(size_t(size), 0);
        const std::string name = "template " + std::to_string(number);
        ASSERT_TRUE(RegPutRecord(1, number, name.c_str(), t.data(), size));
    }
    // Asks for a record one byte longer than the name, so that the terminating zero is stored with
    // it.
    void addTagName(const char* name) {
        VLSHeader* v = LayoutFindVLSRecord(page, 1, 0, 1, int(std::strlen(name)) + 1);
        ASSERT_NE(v, nullptr);
        std::memcpy(v->data, name, std::strlen(name) + 1);
    }

    td_test::TempDir dir;
    std::unique_ptr<RunningEngine> engine;
    // The engine's current page, not owned by the fixture. The tests read loaded contents through
    // this same pointer, so they rely on a load writing into the page in place.
    LAYOUT_REC* page = nullptr;
    EngineSettings saved;
    EngineNeighbourHooks savedHooks{};
};

// Only the host's own page, taken over unchanged, counts as already known to the host. A page from
// a template, a walk step or an output load has to be sent by the next unforced flush, and by that
// one only.
TEST_F(HostExchange, FlushAfterALoadSendsOnlyWhatTheLoadMarked) {
    putTemplate(0, 100);
    struct Case {
        const char* what;
        int32_t code;
        bool hostPage;
        int pagesSent;
    } cases[] = {
        {"the host's page, unchanged", 0, true, 0},
        {"a template after no host page", 0, false, 1},
        {"template 0", 2, true, 1},
        {"a walk step", -99, true, 1},
        {"a page for output", 4, true, 1},
    };
    for (const Case& c : cases) {
        // A load that takes a template may leave the queued host page unread, so leftovers are
        // dropped before the next case.
        X().pages.clear();
        if (c.hostPage) X().pages.push_back(markedPage(page, 7, page->pLAYOUT));
        load(c.code);
        // Drops what the load itself sent, so that the count covers the flush alone.
        X().sent.clear();
        flush(0);
        EXPECT_EQ(X().count(10), c.pagesSent) << c.what;
        X().sent.clear();
        flush(0);
        EXPECT_EQ(X().count(10), 0) << c.what << ": a second flush finds nothing new";
    }
}

// The two halves of the force value act independently. A magnitude of 1 sends the extras and 2
// sends the page alone; a positive value records the flush and a negative one does not. So -1
// sends everything yet leaves the undo count and the checksum alone.
TEST_F(HostExchange, ForcedFlushesSendByForce) {
    addTagName("LOGO ONE");
    X().pages.push_back(markedPage(page, 7, page->pLAYOUT));
    load(0);
    struct Case {
        int32_t force;
        bool extras;    // thumbnail, text and tag names besides the page
        bool recorded;  // an undo snapshot and a new exchange checksum
    } cases[] = {{1, true, true}, {-1, true, false}, {2, false, true}, {-2, false, false}};
    for (const Case& c : cases) {
        // A planted value that shows whether the flush wrote the checksum. After a recorded flush
        // it must equal LayoutComputeCRC of the page; after the others 12345 is still there.
        HostExchangeCrc() = 12345;
        const int32_t undo = CgEngine().undoCount;
        X().sent.clear();
        flush(c.force);
        EXPECT_EQ(X().count(10), 1) << c.force;
        EXPECT_EQ(X().count(0), c.extras ? 1 : 0) << c.force;
        EXPECT_EQ(X().count(11), c.extras ? 1 : 0) << c.force;
        EXPECT_EQ(X().count(3), c.extras ? 1 : 0) << c.force;
        EXPECT_EQ(CgEngine().undoCount != undo, c.recorded) << c.force;
        EXPECT_EQ(HostExchangeCrc() != 12345u, c.recorded) << c.force;
        if (c.recorded) {
            EXPECT_EQ(HostExchangeCrc(), LayoutComputeCRC(page));
        }
    }
    // The names as the host gets them.
    X().sent.clear();
    flush(1);
    // The loop checks contents only. That a flush with force 1 sends code 3 exactly once was
    // counted in the first case above.
    for (const Notified& n : X().sent)
        if (n.code == 3) {
            EXPECT_STREQ(reinterpret_cast<const char*>(n.bytes.data()), "LOGO ONE");
        }
}

// A flush hands an Animation page's animation to the host only while the
// "AnimationOutput" preference is on (the default); the page goes either way.
TEST_F(HostExchange, AnimationOutputSettingGovernsTheFlushsAnimation) {
    // SetUp saved the settings right after the engine started, so this reads the start-up value
    // and not one set by a test.
    EXPECT_EQ(saved.animationOutput, 1);
    struct { int output; int animations; } cases[] = {{1, 1}, {0, 0}};
    for (const auto& c : cases) {
        // Written straight into the page and not through EventSetType, which would also update the
        // panel's list.
        page->pTYPE = EVENT_ANIMATION;
        CgSettings().animationOutput = c.output;
        X().sent.clear();
        flush(1);
        EXPECT_EQ(X().count(10), 1) << c.output;
        EXPECT_EQ(X().count(CG_NOTIFY_ANIMATION), c.animations) << c.output;
    }
    // A still page hands no animation over.
    page->pTYPE = EVENT_STILL;
    CgSettings().animationOutput = 1;
    X().sent.clear();
    flush(1);
    EXPECT_EQ(X().count(CG_NOTIFY_ANIMATION), 0);
}

// Swaps a pool of 65536 bytes into the page's work block so that the tag names cannot be gathered,
// then flushes. Only the names may be missing: the text before them and the pending string after
// them still go out.
TEST_F(HostExchange, AFullPagePoolSendsNoNamesAndGoesOn) {
    addTagName("LOGO ONE");
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    ASSERT_NE(w, nullptr);
    PagePool* own = w->pagePool;
    PagePool* small = PagePoolCreate(65536);
    ASSERT_NE(small, nullptr);
    CgHostBatch().pending[0] = 0;
    std::strcpy(CgHostBatch().pending, "left over");
    // The small pool has to come first. Its flush sends the pending string and uses it up, which
    // is why the second flush, with the page's own pool, expects one names message but no code 14.
    for (PagePool* pool : {small, own}) {
        w->pagePool = pool;
        X().sent.clear();
        flush(1);
        EXPECT_EQ(X().count(3), pool == own ? 1 : 0);
        EXPECT_EQ(X().count(11), 1) << "the text goes before the names";
        EXPECT_EQ(X().count(14), pool == small ? 1 : 0) << "the pending string goes after them";
    }
    // The work block must not point at the small pool when that is destroyed.
    w->pagePool = own;
    PagePoolDestroy(small);
}

// Three marks tell the sources apart: 100 is template 0, 107 is template 7 and 55 is the host's
// page. In the last case the page names template 8, which the registry lacks, and no host page is
// queued, so the load falls back to template 0 with mark 100 and layout 0.
TEST_F(HostExchange, TheSourceOfTheLoadedPage) {
    putTemplate(0, 100);
    putTemplate(7, 107);
    struct Case {
        const char* what;
        int32_t code;
        bool hostPage;
        uint16_t pageLayout;  // the registry has templates 0 and 7
        uint16_t mark, layout;
    } cases[] = {
        {"code 2 takes template 0", 2, true, 7, 100, 0},
        {"code -2 too", -2, false, 7, 100, 0},
        {"code 1 the page's template", 1, true, 7, 107, 7},
        {"code -1 too", -1, false, 7, 107, 7},
        {"code 0 the host's page", 0, true, 7, 55, 7},
        {"code 0 without one the page's template", 0, false, 7, 107, 7},
        {"then template 0", 0, false, 8, 100, 0},
    };
    for (const Case& c : cases) {
        // Codes 1 and 0 look up the template by the number in the current page, so it is set anew
        // before each load; the previous load has overwritten it.
        page->pLAYOUT = c.pageLayout;
        X().pages.clear();
        if (c.hostPage) X().pages.push_back(markedPage(page, 55, 7));
        load(c.code);
        EXPECT_EQ(page->tabPos[3], c.mark) << c.what;
        EXPECT_EQ(page->pLAYOUT, c.layout) << c.what;
        EXPECT_EQ(LayoutCheckIntegrity(page), 1) << c.what;
    }
    // An empty registry: the default page.
    RegSetDatabasePath(dir.file("empty.reg").c_str());
    // 55 stands for the old contents and 100 for template 0 of the earlier registry. A page
    // showing neither was really replaced, and not from that registry.
    page->tabPos[3] = 55;
    load(0);
    EXPECT_NE(page->tabPos[3], 55);
    EXPECT_NE(page->tabPos[3], 100);
    EXPECT_EQ(LayoutCheckIntegrity(page), 1);
}

// Template 7 is stored once with 300000 bytes and once with 100. The long record loads with its
// own mark 107 and leaves the page intact. In the second case the first 100 is the size in bytes
// and the second is the mark of template 0, which is loaded instead.
TEST_F(HostExchange, RegistryRecordsAreCopiedWithinAPage) {
    putTemplate(0, 100);
    struct Case {
        int32_t size;
        uint16_t mark;
    } cases[] = {{300000, 107}, {100, 100}};  // a record too short for a page gives template 0
    for (const Case& c : cases) {
        putTemplate(7, 107, c.size);
        page->pLAYOUT = 7;
        load(1);
        EXPECT_EQ(page->tabPos[3], c.mark) << c.size;
        EXPECT_EQ(LayoutCheckIntegrity(page), 1) << c.size;
    }
}

// A load with code 4 takes no undo snapshot. It sets LF_READONLY on a page of the output size, but
// not on one given half the page width.
TEST_F(HostExchange, AnOutputLoadLeavesTheUndoStoreAndMarksPagesOfTheOutputSize) {
    const EngineSettings& s = CgSettings();
    struct Case {
        bool outputSize;
        bool readOnly;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> given = markedPage(page, 9, page->pLAYOUT);
        auto* p = reinterpret_cast<LAYOUT_REC*>(given.data());
        // Cleared in the host's page, so that a flag found after the load was set by the load.
        p->flags &= uint16_t(~LF_READONLY);
        if (!c.outputSize) p->pXPIXELS = uint16_t(s.pageWidth / 2);
        X().pages.push_back(given);
        const int32_t undo = CgEngine().undoCount;
        const uint32_t crc = HostExchangeCrc();
        load(4);
        EXPECT_EQ(CgEngine().undoCount, undo) << c.outputSize;
        EXPECT_EQ((page->flags & LF_READONLY) != 0, c.readOnly) << c.outputSize;
        // The checksum is moved on by one and not computed anew, so it no longer matches the page
        // and the next unforced flush sends it.
        EXPECT_EQ(HostExchangeCrc(), crc + 1);
        page->flags &= uint16_t(~LF_READONLY);
    }
}

// A host text typed into the page makes it differ from what the host holds. The load shows this by
// a checksum one above that of the same page without text, so the next flush treats the page as
// changed.
TEST_F(HostExchange, HostTextIsTypedAndCountsAsAChange) {
    const std::vector<uint8_t> host = markedPage(page, 9, page->pLAYOUT);
    X().pages.push_back(host);
    load(0);
    // The value for the bare host page, taken before any text is offered; both cases are compared
    // with it.
    const uint32_t plain = LoadedPageCrc();
    struct Case {
        const char* what;
        std::string text;
        const char* shown;
    } cases[] = {
        {"a line", "Hello host", "Hello host"},
        {"a text that fills the whole buffer", std::string(HOST_TEXT_BYTES, 'w'), "www"},
    };
    // In the second case the text is HOST_TEXT_BYTES long, so the copy leaves no room for a
    // terminating zero and the load has to stop at the end of the buffer by itself.
    for (const Case& c : cases) {
        X().pages.push_back(host);
        X().text = c.text;
        X().hasText = true;
        load(0);
        EXPECT_EQ(LoadedPageCrc(), plain + 1) << c.what;
        char text[600] = {};
        PageApiGetPlainText(page, text);
        EXPECT_NE(std::string(text).find(c.shown), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(LayoutCheckIntegrity(page), 1) << c.what;
    }
}

// frameImage, pInfo and rtBlock belong to the running engine and mean nothing coming from the
// host. The load must keep the engine's values, even when allocations fail while it runs.
TEST_F(HostExchange, RunTimeFieldsSurviveALoadWithoutMemory) {
    const uint32_t frame = page->frameImage, info = page->pInfo, rt = page->rtBlock;
    std::vector<uint8_t> given = markedPage(page, 9, page->pLAYOUT);
    auto* p = reinterpret_cast<LAYOUT_REC*>(given.data());
    // Three recognisable foreign values; finding any of them in the page afterwards would mean the
    // host's fields had been copied in.
    p->frameImage = 0x7001;
    p->pInfo = 0x7002;
    p->rtBlock = 0x7003;
    X().pages.push_back(given);
    // Switched on for this one load only and off again straight after, so that the checks and the
    // rest of the test run with normal memory.
    CgMemFailAtLeast(32);
    load(0);
    CgMemFailAtLeast(0);
    EXPECT_EQ(page->tabPos[3], 9) << "the host's page was loaded";
    EXPECT_EQ(page->frameImage, frame);
    EXPECT_EQ(page->pInfo, info);
    EXPECT_EQ(page->rtBlock, rt);
}

TEST_F(HostExchange, AttributeWalkKeepsOrTakesBackTheCopy) {
    CgNeighbourHooks().applyAttributesFrom = [](const LAYOUT_REC*, uint32_t, LAYOUT_REC* to) { to->tabPos[4] = 4321; };
    // The source page has layout 7, so only host pages with layout 7 count as made from the same
    // template. The vector stays alive through all the loads below, because the batch is given its
    // address.
    std::vector<uint8_t> source = markedPage(page, 1, 7);
    HostBatchSetAttributeSource(reinterpret_cast<LAYOUT_REC*>(source.data()), 0x13);
    struct Case {
        uint16_t layout;
        uint32_t confirm;
        int answer;
        bool copied;
        int asked;
    } cases[] = {
        {7, 0, 1, true, 0},
        {7, HOST_ATTRIBUTES_CONFIRM, 1, true, 1},
        {7, HOST_ATTRIBUTES_CONFIRM, 2, false, 1},
        {8, 0, 1, false, 0},  // made from another template
    };
    // With the confirm flag and answer 2, the hook has already written 4321 but the load restores
    // the page, so tabPos[4] is back at 0. A page with layout 8 gets neither the copy nor the
    // question.
    for (const Case& c : cases) {
        HostBatchSetAttributeSource(reinterpret_cast<LAYOUT_REC*>(source.data()), 0x13 | c.confirm);
        TundraScriptMessageBox(c.answer);
        TundraClearMessageLog();
        std::vector<uint8_t> host = markedPage(page, 9, c.layout);
        reinterpret_cast<LAYOUT_REC*>(host.data())->tabPos[4] = 0;
        X().pages.push_back(host);
        load(-99);
        EXPECT_EQ(page->tabPos[4] == 4321, c.copied) << c.layout << " " << c.answer;
        // Index -1 returns the number of message boxes logged; index 0 below reads the text of the
        // first one.
        ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), c.asked);
        if (c.asked) {
            char text[128] = {};
            TundraMessageLog(0, nullptr, 0, text, sizeof text);
            EXPECT_STREQ(text, "Accept changes to page?");
        }
    }
}

// Each walk step takes the next subtitle record. Reaching the count ends the walk with a 888
// message whose lParam is -1; one more step then types nothing and hands nothing back.
TEST_F(HostExchange, SubtitleWalkTypesEachRecordOnceAndEndsAtTheCount) {
    std::vector<SubtitleRecord> records(2);
    // The first record's text has no terminating zero, so the reader must keep to the field's size
    // or it runs on into the following data.
    std::memset(records.data(), 'A', sizeof(SubtitleRecord) * records.size());  // no zero in the first
    std::memcpy(records[1].text, "second", 7);
    HostBatchSetSubtitles(records.data(), 2);
    // The end messages are a running total, since the walks are not cleared between steps: 0 after
    // the first record, 1 after the second, 2 after the step beyond the count.
    struct Step {
        int walkEnds;  // 888 with -1 so far
        int handedBack;  // records or pending lines sent by the step's flush
        const char* shown;
    } steps[] = {{0, 1, "AAAA"}, {1, 1, "second"}, {2, 0, nullptr}};
    for (const Step& s : steps) {
        X().sent.clear();
        load(-99);
        flush(0);
        int ends = 0;
        for (LPARAM l : X().walks) ends += l == -1;
        EXPECT_EQ(ends, s.walkEnds);
        EXPECT_EQ(X().count(13) + X().count(14), s.handedBack);
        if (s.shown) {
            char text[600] = {};
            PageApiGetPlainText(page, text);
            EXPECT_NE(std::string(text).find(s.shown), std::string::npos) << text;
        }
    }
}

TEST_F(HostExchange, SpellCheckOfAllPagesWalksUntilTheCheckStops) {
    // The hook and the window procedure below are captureless lambdas, so what they share with the
    // test must be static. The separate assignment starts the count at zero on a repeated run too,
    // when the initialiser no longer applies.
    static int pages = 0;
    pages = 0;
    // Counts each checked page in the caller's state and asks for more after the first page only:
    // the first call returns 1 and the second 0.
    CgNeighbourHooks().spellCheckLayout = [](void*, LAYOUT_REC*, uint32_t* state) {
        ++*state;
        return ++pages < 2 ? 1 : 0;
    };
    // The host walks two pages when asked.
    static HostExchange* self = nullptr;
    self = this;
    HWND main = engine->windows().main();
    // Takes the recorder's place for a while and plays the host. A 888 with lParam 0 makes it load
    // and flush up to two pages on the spot, as long as the spell check is on. The unary plus
    // turns the lambda into a function pointer, which the cast needs.
    const LONG_PTR before = SetWindowLongPtrA(
        main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_COMMAND && LOWORD(wp) == 888) {
                X().walks.push_back(lp);
                if (lp == 0)
                    for (int i = 0; i < 2 && CgHostBatch().spellCheckAll; ++i) {
                        self->load(-99);
                        self->flush(0);
                    }
            }
            return DefWindowProcA(w, m, wp, lp);
        }));
    // The start value of 40 shows that the caller's state is carried through both pages: one is
    // added for each, giving 42.
    uint32_t state = 40;
    CgSpellCheckAllPages(0, 0, &state);
    SetWindowLongPtrA(main, GWLP_WNDPROC, before);
    EXPECT_EQ(state, 42u);
    EXPECT_EQ(pages, 2);
    EXPECT_FALSE(CgHostBatch().spellCheckAll);
    // The first message starts the walk with 0 and the last one ends it with -1.
    ASSERT_GE(X().walks.size(), 2u);
    EXPECT_EQ(X().walks.front(), 0);
    EXPECT_EQ(X().walks.back(), -1);
}

// ---- event type ----

class EventTypes : public HostExchange {
protected:
    // Looked up anew at each use, from the engine's control window.
    HWND list() const { return GetDlgItem(engine->windows().control(), 1209); }
};

// The selection is first set wrong by hand, so that finding it right again proves the call set it.
// Type -1 keeps the page's type and, like setting the same type again, still brings the list back
// in step. Type 10 disables the list and selects entry 0; type 0 enables it again.
TEST_F(EventTypes, TheListFollowsThePagesType) {
    EventSetType(page, 2, 0);
    SendMessageA(list(), CB_SETCURSEL, 0, 0);
    EventSetType(page, -1, 1);
    EXPECT_EQ(page->pTYPE, 2);
    EXPECT_EQ(SendMessageA(list(), CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list(), CB_GETCOUNT, 0, 0), 6);
    SendMessageA(list(), CB_SETCURSEL, 0, 0);
    EventSetType(page, 2, 1);  // the same type again
    EXPECT_EQ(SendMessageA(list(), CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list(), CB_GETCOUNT, 0, 0), 6) << "filled once";
    EventSetType(page, 10, 0);
    EXPECT_FALSE(IsWindowEnabled(list()));
    EXPECT_EQ(SendMessageA(list(), CB_GETCURSEL, 0, 0), 0);
    EventSetType(page, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(list()));
}

TEST_F(EventTypes, LeavingClockRemovesItsElementsOnlyWithRefresh) {
    // Keeps changes to type 5 from raising the warning box, which is tested separately below.
    CgSettings().clockWarning = 0;
    for (int refresh : {1, 0}) {
        EventSetType(page, 0, 0);
        EventSetType(page, 5, 0);
        ASSERT_NE(ClockFindOrCreateElement(page, nullptr, nullptr), nullptr);
        EventSetType(page, 1, refresh);
        // The return value tells how many elements were still there: none after a change with
        // refresh, one without. The call also clears what it finds.
        EXPECT_EQ(ClockRemoveElements(page), refresh ? 0 : 1) << refresh;
    }
}

// The bits of the settings word choose the lines. 0x02 gives the motion driver line and 0x80 the
// one-clock line; 0x40 alone shows nothing. 0xC2 is 0x80, 0x40 and 0x02 together, so both lines
// appear, joined by a line break in one box.
TEST_F(EventTypes, ClockWarningsByTheSettingsWord) {
    const std::string motion = "On-Line sequences containing clocks not supported by motion drivers.";
    const std::string one = "Operations are limited to one clock at a time.";
    struct Case {
        int16_t word;
        std::string text;  // "" for no box
    } cases[] = {{0x02, motion}, {0xC2, motion + "\n" + one}, {0x80, one}, {0x40, ""}, {0x00, ""}};
    for (const Case& c : cases) {
        // The page leaves type 5 first, so that every case makes a real change to it. The log is
        // cleared after this step and holds only that change's warning.
        EventSetType(page, 0, 0);
        CgSettings().clockWarning = c.word;
        TundraClearMessageLog();
        EventSetType(page, 5, 0);
        ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), c.text.empty() ? 0 : 1) << c.word;
        if (c.text.empty()) continue;
        char title[64] = {}, text[256] = {};
        TundraMessageLog(0, title, sizeof title, text, sizeof text);
        EXPECT_STREQ(title, "Warning in pagecore.dll");
        EXPECT_EQ(text, c.text) << c.word;
    }
    CgSettings().clockWarning = 0;
    EventSetType(page, 0, 1);
}

// ---- registry lists ----

std::string namesBlock(int count, const char* prefix) {
    // Each name keeps its own zero: a count of 2 with "Name " gives "Name 0", zero, "Name 1",
    // zero. Adding the zero as a character to a std::string stores it, where a C string would end
    // there.
    std::string block;
    for (int i = 0; i < count; ++i) block += prefix + std::to_string(i) + '\0';
    return block;
}

// Of the 130 names stored only the first 120 go into the menu, with ids 9300 to 9419. A new column
// starts at items 30, 60 and 90, which gives four columns of 30.
TEST_F(HostExchange, RegistryListMenuHoldsAtMost120ItemsInColumns) {
    const std::string block = namesBlock(130, "Name ");
    ASSERT_TRUE(RegPutRecord(5, 3, "names", block.data(), int32_t(block.size())));
    HMENU menu = CreatePopupMenu();
    EXPECT_EQ(RegistryListMenuFill(3, menu), 1);
    ASSERT_EQ(GetMenuItemCount(menu), 120);
    int breaks = 0;
    for (int i = 0; i < 120; ++i) {
        MENUITEMINFOA info{sizeof info, MIIM_FTYPE | MIIM_ID};
        GetMenuItemInfoA(menu, UINT(i), TRUE, &info);
        EXPECT_EQ(info.wID, UINT(9300 + i));
        const bool brk = (info.fType & MFT_MENUBARBREAK) != 0;
        EXPECT_EQ(brk, i == 30 || i == 60 || i == 90) << i;
        breaks += brk;
    }
    EXPECT_EQ(breaks, 3);
    DestroyMenu(menu);
    HMENU empty = CreatePopupMenu();
    EXPECT_EQ(RegistryListMenuFill(4, empty), 0) << "no such list";
    DestroyMenu(empty);
}

TEST_F(HostExchange, NewsEditListsReadTheBlockWithinItsSize) {
    HWND host = engine->windows().cgDialog();
    // The list code finds its controls by number. For a child window the menu argument of
    // CreateWindowExA carries the control id, hence the casts.
    HWND all = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 100, 100, host, HMENU(1420), nullptr, nullptr);
    HWND one = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 100, 100, host, HMENU(1424), nullptr, nullptr);
    HWND chooser = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 200, host, reinterpret_cast<HMENU>(intptr_t(1446)),
                                   nullptr, nullptr);
    // Two edge cases in ten bytes: an empty name between A and B, which is skipped, and a last
    // name that ends with the block and not with a zero. The list must therefore hold A, B and
    // Ctail.
    const char unterminated[] = {'A', 0, 0, 'B', 0, 'C', 't', 'a', 'i', 'l'};
    ASSERT_TRUE(RegPutRecord(5, 2, "two", unterminated, int32_t(sizeof unterminated)));
    // A second list whose number also contains a 2. The chooser must select the entry that reads
    // as 2, which strtol checks below by parsing the leading number.
    ASSERT_TRUE(RegPutRecord(5, 12, "twelve", "Z\0", 2));
    NewsEditSetPage(host);
    NewsEditListFill(2, 1);
    // IsWindowVisible is false while a parent window is hidden, so the control's own style bit is
    // accepted as well.
    EXPECT_TRUE(IsWindowVisible(one) || GetWindowLongA(one, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongA(all, GWL_STYLE) & WS_VISIBLE);
    ASSERT_EQ(SendMessageA(one, LB_GETCOUNT, 0, 0), 3);
    char text[64] = {};
    SendMessageA(one, LB_GETTEXT, 2, LPARAM(text));
    EXPECT_STREQ(text, "Ctail");
    const LRESULT at = SendMessageA(chooser, CB_GETCURSEL, 0, 0);
    ASSERT_GE(at, 0);
    SendMessageA(chooser, CB_GETLBTEXT, WPARAM(at), LPARAM(text));
    EXPECT_EQ(std::strtol(text, nullptr, 10), 2) << text;

    std::vector<char> packed(300, '#');
    // A and B take two bytes each with their zeros and Ctail six; one more zero closes the block,
    // which makes 11.
    EXPECT_EQ(NewsEditListCollect(packed.data(), 300), 11);
    EXPECT_EQ(std::string(packed.data(), 11), std::string("A\0B\0Ctail\0\0", 11));
    SendMessageA(one, LB_ADDSTRING, 0, LPARAM(std::string(280, 'n').c_str()));
    // The buffer is 16 bytes longer than the size passed on. Those bytes must still hold '#' after
    // the refused collection, which shows that nothing was written past the stated size.
    std::vector<char> small(316, '#');
    EXPECT_EQ(NewsEditListCollect(small.data(), 300), 0);
    for (size_t i = 300; i < small.size(); ++i) ASSERT_EQ(small[i], '#');
    // The page is detached before its controls are destroyed, so the list code is not left working
    // on windows that are gone.
    NewsEditSetPage(nullptr);
    for (HWND w : {all, one, chooser}) DestroyWindow(w);
}

TEST_F(HostExchange, ShapeNamesComeFromTheEnginesStrings) {
    EXPECT_STREQ(ShapeTableFind(0x14)->name, "Wedge");
    EXPECT_STREQ(ShapeTableFind(13)->name, "Rectangle");
    EXPECT_STREQ(ShapeTableFind(7)->name, "Round Rectangle");
}

// ---- swatches ----

// A swatch button of the test's own: answers its picture rectangle and records
// the attributes it is given.
struct SwatchLog {
    SIZE size{};
    std::vector<std::pair<UINT, WPARAM>> calls;
    // Differs from the empty string, so a caption deliberately set to "" can be told from one that
    // was never set.
    std::string caption = "unset";
    bool picture = false;
    int textPosition = -1;  // the caption style (text position attribute)
};
// A window procedure takes no context argument, so the log is global. Tests replace or preset its
// fields before each update they check.
SwatchLog g_swatch;
LRESULT CALLBACK swatchProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The answered rectangle has the size the test chose, which is how a test makes a swatch with
    // or without a picture area.
    if (m == 0x416 && lp) {
        *reinterpret_cast<RECT*>(lp) = RECT{0, 0, g_swatch.size.cx, g_swatch.size.cy};
        return 1;
    }
    if (m == 0x40E || m == 0x40F) {
        g_swatch.calls.push_back({m, wp});
        // The caption is copied while the message is being handled, so the sender's string need
        // not live any longer than that.
        if (m == 0x40E && wp == 0x171) g_swatch.caption = reinterpret_cast<const char*>(lp);
        if (m == 0x40E && wp == 0x5172) g_swatch.picture = lp != 0;
        if (m == 0x40E && wp == 0x77) g_swatch.textPosition = int(lp);
        if (m == 0x40F && wp == 0x1172) g_swatch.picture = false;
        return 1;
    }
    return DefWindowProcA(w, m, wp, lp);
}

class Swatches : public HostExchange {
protected:
    // The base comes first because the panel is made a child of the engine's dialog, which exists
    // only once the engine runs.
    void SetUp() override {
        HostExchange::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = swatchProc;
        wc.lpszClassName = "TestSwatch";
        // The class stays registered for the life of the process, so for later tests in the same
        // process the one from the first test serves.
        RegisterClassA(&wc);
        panel = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 200, 200, engine->windows().cgDialog(), nullptr,
                                nullptr, nullptr);
        control = CreateWindowExA(0, "TestSwatch", "", WS_CHILD, 0, 0, 40, 40, panel, HMENU(1250), nullptr, nullptr);
        for (int id : {1410, 1411, 1412})
            CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_CHECKBOX, 0, 0, 10, 10, panel, reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
        // Reset after the windows are created, so that messages sent during creation leave no
        // trace in the log.
        g_swatch = SwatchLog{};
    }
    void TearDown() override {
        // Destroying the panel takes its child controls with it, and it has to happen before the
        // base shuts the engine down.
        DestroyWindow(panel);
        HostExchange::TearDown();
    }
    HWND panel = nullptr, control = nullptr;
};

// A width without a height is not enough: 12x0 is skipped like 0x0, and only 12x8 gets a picture.
// Skipping must be silent, so no message box may be logged for the empty sizes.
TEST_F(Swatches, ColourSwatchSkipsAControlWithoutPictureArea) {
    TE_RECORD* te = LayoutGetCurrentTE(page);
    ASSERT_NE(te, nullptr);
    struct Case {
        SIZE size;
        bool picture;
    } cases[] = {{{0, 0}, false}, {{12, 0}, false}, {{12, 8}, true}};
    for (const Case& c : cases) {
        g_swatch = SwatchLog{};
        g_swatch.size = c.size;
        TundraClearMessageLog();
        ColourSwatchRender(control, te, 0, 1);
        EXPECT_EQ(g_swatch.picture, c.picture) << c.size.cx << "x" << c.size.cy;
        EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0) << "no memory error";
    }
}

// A swatch's label takes the caption style of its index: text at the top (4),
// at the bottom (8) or centred (0).
TEST_F(Swatches, ColourCaptionsTakeTheStyleOfTheirIndex) {
    TE_RECORD* te = LayoutGetCurrentTE(page);
    ASSERT_NE(te, nullptr);
    g_swatch.size = {12, 8};
    struct { int index; const char* caption; int style; } cases[] = {{0, "TOP", 4}, {1, "BOTTOM", 8}, {2, "SOLID", 0}};
    for (const auto& c : cases) {
        // Neither of the three styles is -1, so each round has to set the attribute itself. This
        // matters most for index 2, whose expected style is 0.
        g_swatch.textPosition = -1;
        ColourSwatchPanelUpdate(panel, control, te, 0, c.index, 0);
        EXPECT_EQ(g_swatch.caption, c.caption) << c.index;
        EXPECT_EQ(g_swatch.textPosition, c.style) << c.index;
    }
}

TEST_F(Swatches, TextureAndBackgroundCaptions) {
    TE_RECORD* te = LayoutGetCurrentTE(page);
    ASSERT_NE(te, nullptr);
    g_swatch.size = {12, 8};
    // Starts out as if a picture were shown, so that false afterwards proves the update removed it
    // for texture 0.
    g_swatch.picture = true;
    LayoutSetColorTexture(page, te, 0, 0);
    TextureSwatchUpdate(panel, control, te, 0);
    EXPECT_FALSE(g_swatch.picture);
    EXPECT_EQ(g_swatch.caption, "");

    // Backdrop values 1 and 2 share button 1411 and an empty caption. Value 5 checks no button at
    // all: the 0 in its row matches none of the three ids.
    struct Case {
        uint8_t backDrop;
        const char* caption;
        int checked;
    } cases[] = {{0, "NONE", 1412}, {1, "", 1411}, {2, "", 1411}, {3, "BOTTOM", 1410}, {5, "", 0}};
    for (const Case& c : cases) {
        page->backDrop = c.backDrop;
        // The background swatch is updated without a text record, so null is passed for it here.
        ColourSwatchPanelUpdate(panel, control, nullptr, SWATCH_BACKGROUND, 1, 1);
        EXPECT_EQ(g_swatch.caption, c.caption) << int(c.backDrop);
        for (int id : {1410, 1411, 1412})
            EXPECT_EQ(IsDlgButtonChecked(panel, id) == BST_CHECKED, id == c.checked) << int(c.backDrop) << " " << id;
    }
    // Puts the plain backdrop back on the engine's page after the loop has left it at 5.
    page->backDrop = 0;
    EXPECT_STREQ(ColourSwatchLabel(0), "TOP");
    EXPECT_STREQ(ColourSwatchLabel(2), "SOLID");
}

}  // namespace
