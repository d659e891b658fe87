// The band walk of roll and crawl exports, seen through a recording sink (no
// rendering): band origins and order, run-in and run-out, the two roads,
// reverse rolls, crawl lines with margins, numbered names and the overwrite
// question; and the real export of numbered files and its failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "editor_state.h"
#include "file_seam.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "page_image_export.h"
#include "page_render.h"
#include "render_fixture.h"
#include "td_testsupport.h"

namespace {

using namespace rendertest;

struct Event {
    std::string what;  // header, part, band, finish, status, draw, ask, write
    int a = 0, b = 0, c = 0, d = 0;
    std::string name;
    bool operator==(const Event& o) const {
        return what == o.what && a == o.a && b == o.b && c == o.c && d == o.d && name == o.name;
    }
};
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << e.what << "(" << e.a << "," << e.b << "," << e.c << "," << e.d << (e.name.empty() ? "" : "," + e.name)
              << ")";
}

class RecordingSink : public ExportSink {
public:
    std::vector<Event> log;
    std::set<std::string> existing;
    std::vector<int> answers;  // answers to the overwrite questions, in order
    int failBand = 0;          // the band (1 first) whose append fails
    int header(int mode) override {
        log.push_back({"header", mode});
        return 1;
    }
    void runPart(int mode, const int32_t* bounds) override { log.push_back({"part", mode, bounds ? bounds[0] : -1}); }
    int band(const ExportBand& b) override {
        log.push_back({"band", b.x, b.y, b.mode, b.step});
        last = b;
        lastTop = b.bounds ? b.bounds[1] : -1;  // the bounds live only as long as the walk
        return ++bands == failBand ? -1 : 0;
    }
    int finish(int mode, const int32_t*) override {
        log.push_back({"finish", mode});
        return 1;
    }
    void status(int id, int number) override { log.push_back({"status", id, number}); }
    int draw(const ExportBand& b) override {
        log.push_back({"draw", b.x, b.y, b.regionFlags});
        return ++draws == failDraw ? 0 : 1;
    }
    int exists(const char* name) override { return existing.count(name) ? 1 : 0; }
    int ask(const char* name) override {
        log.push_back({"ask", 0, 0, 0, 0, name});
        const int a = answers.empty() ? EXPORT_ANSWER_YES : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return a;
    }
    int write(const char* name) override {
        log.push_back({"write", 0, 0, 0, 0, name});
        return 1;
    }
    int written() override {
        log.push_back({"written"});
        return allWritten;
    }
    int failDraw = 0;    // the draw (1 first) that reports a failed file before it
    int allWritten = 1;  // what the end of the walk hears of the files handed over
    std::vector<Event> only(const std::string& what) const {
        std::vector<Event> out;
        for (const Event& e : log)
            if (e.what == what) out.push_back(e);
        return out;
    }
    ExportBand last{};
    int32_t lastTop = -1;
    int bands = 0, draws = 0;
};

class ExportBandWalk : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        saved = CgSettings();
        p->xLayer = 0;
        // The default line holds no characters: only the rectangles are content.
        page->work->renderOrigin[0] = page->work->renderOrigin[1] = 0;
    }
    void TearDown() override {
        CgSettings() = saved;
        CgPageExportHooks() = PageExportHooks{};
        RenderTest::TearDown();
    }
    GE_RECORD* rect(int x, int y, int w, int h) {
        EXPECT_TRUE(LayoutAllocGEAfter(p, LayoutLastGEIndex(p)));
        GE_RECORD* ge = LayoutGetGEByIndex(p, LayoutLastGEIndex(p));
        ge->gPrimitive = 1;
        ge->gCode = 1;
        ge->gBevl = ge->gShdw = 0;
        ge->gBevlType = 0;
        ge->gCrsr[0] = int16_t(x);
        ge->gCrsr[1] = int16_t(y);
        ge->gSize[0] = int16_t(w);
        ge->gSize[1] = int16_t(h);
        for (int k = 3; k <= 5; ++k) LayoutSetColorRGB(p, ge, uint32_t(k), 2, 200, 10, 10);
        return ge;
    }
    // One rectangle in each of the first n page heights.
    void rollOf(int n) {
        p->pTYPE = 1;
        for (int i = 0; i < n; ++i) rect(20, i * frameHeight + 30, 40, 20);
    }
    int32_t originY() const { return page->work->renderOrigin[1]; }
    EngineSettings saved{};
};

TEST_F(ExportBandWalk, PageOriginsOfContentBandsInOrderAndReversed) {
    rollOf(3);
    EXPECT_EQ(RollCollectPageOrigins(p), (std::vector<int32_t>{0, 120, 240}));
    EXPECT_EQ(originY(), 360);  // left at the first band without content
    p->pFLAGS |= 1u << 13;
    EXPECT_EQ(RollCollectPageOrigins(p), (std::vector<int32_t>{240, 120, 0}));
    // A gap ends the list; a page with nothing gives none.
    rect(20, 4 * frameHeight + 30, 40, 20);
    p->pFLAGS = 0;
    EXPECT_EQ(RollCollectPageOrigins(p).size(), 3u);
}

TEST_F(ExportBandWalk, APageWithoutContentHasNoBands) {
    p->pTYPE = 1;
    EXPECT_TRUE(RollCollectPageOrigins(p).empty());
    ExportWalkOptions o{};
    RecordingSink sink;
    // Other event types are not walked.
    p->pTYPE = 0;
    EXPECT_EQ(ExportWalkBands(p, "C:\\o\\E.KSF", o, sink), 0);
}

TEST_F(ExportBandWalk, RollRoadsOrderRunPartsAndStatus) {
    rollOf(3);
    EngineRect b{};
    const int left = LayoutGetContentBounds(p, 2, &b)->left;  // the bounds with edge extents
    ASSERT_LT(left, 20);
    struct Case {
        const char* name;
        int banded, reverse, rollOn, rollOff;
        uint32_t flags;
        std::vector<Event> expected;  // header, parts, bands, finish (status left out)
    } cases[] = {
        {"plain", 0, 0, 0, 0, 0,
         {{"header", 1}, {"band", 0, 0, 1, 1}, {"band", 0, 120, 1, 1}, {"band", 0, 240, 1, 1}, {"finish", 1}}},
        {"plain with run-in and run-out", 0, 0, 1, 1, 0,
         {{"header", 1}, {"part", 1, -1}, {"band", 0, 0, 1, 1}, {"band", 0, 120, 1, 1}, {"band", 0, 240, 1, 1},
          {"part", 1, -1}, {"finish", 1}}},
        {"plain reverse", 0, 1, 0, 0, 0,
         {{"header", 1}, {"band", 0, 240, 1, -1}, {"band", 0, 120, 1, -1}, {"band", 0, 0, 1, -1}, {"finish", 1}}},
        {"banded with writer options", 1, 0, 1, 0, 2 | 4,
         {{"header", 0x310}, {"part", 0x310, left}, {"band", 0, 0, 0x310, 1}, {"band", 0, 120, 0x310, 1},
          {"band", 0, 240, 0x310, 1}, {"finish", 0x310}}},
    };
    for (const Case& c : cases) {
        p->pFLAGS = uint16_t(c.reverse ? 1u << 13 : 0);
        ExportWalkOptions o{};
        o.banded = c.banded;
        o.flags = c.flags;
        o.rollOn = c.rollOn;
        o.rollOff = c.rollOff;
        RecordingSink sink;
        EXPECT_EQ(ExportWalkBands(p, "C:\\out\\ROLL.KSF", o, sink), 1) << c.name;
        std::vector<Event> got;
        for (const Event& e : sink.log)
            if (e.what != "status") got.push_back(e);
        EXPECT_EQ(got, c.expected) << c.name;
        // Plain bands are laid over the background; banded ones are region renders.
        EXPECT_EQ(sink.last.overBackground, c.banded ? 0 : 1) << c.name;
        EXPECT_EQ(sink.last.draw, c.banded ? EXPORT_DRAW_REGION : EXPORT_DRAW_REFRESH) << c.name;
        if (c.banded)
            EXPECT_EQ(sink.only("status"), (std::vector<Event>{{"status", 2803, 1}, {"status", 2803, 2}, {"status", 2803, 3}}));
        else
            EXPECT_TRUE(sink.only("status").empty()) << c.name;
    }
}

TEST_F(ExportBandWalk, AFailedBandEndsTheLoopButTheFileIsStillFinished) {
    rollOf(3);
    CgSettings().rollOff = 1;
    for (int banded : {0, 1}) {
        ExportWalkOptions o{};
        o.banded = banded;
        o.rollOff = 1;
        RecordingSink sink;
        sink.failBand = 2;
        EXPECT_EQ(ExportWalkBands(p, "C:\\out\\ROLL.KSF", o, sink), 0);
        EXPECT_EQ(sink.only("band").size(), 2u);
        EXPECT_TRUE(sink.only("part").empty());  // no run-out after a failure
        EXPECT_EQ(sink.only("finish").size(), 1u);
    }
}

TEST_F(ExportBandWalk, CrawlsByRoadLinesAndMargins) {
    p->pTYPE = 2;
    rect(100, -10, 600, 20);  // x 100 to 699, a top above the page
    EngineRect b{};
    const int left = LayoutGetContentBounds(p, 2, &b)->left;  // the bounds with edge extents
    {
        // Plain: origins from the bounds' left in page widths while within the right edge.
        ExportWalkOptions o{};
        o.crawlOn = 1;
        RecordingSink sink;
        EXPECT_EQ(ExportWalkBands(p, "C:\\out\\CRAWL.KSF", o, sink), 1);
        EXPECT_EQ(sink.log, (std::vector<Event>{{"header", 2}, {"part", 2, left}, {"band", left, 0, 2, 1},
                                                {"band", left + 320, 0, 2, 1}, {"finish", 2}}));
        EXPECT_EQ(sink.lastTop, 0);  // the top raised to 0
    }
    {
        // Reversed: crawlOn becomes the run-out.
        p->pFLAGS = 1u << 13;
        ExportWalkOptions o{};
        o.crawlOn = 1;
        RecordingSink sink;
        ExportWalkBands(p, "C:\\out\\CRAWL.KSF", o, sink);
        EXPECT_EQ(sink.log.back(), (Event{"finish", 2}));
        EXPECT_EQ(sink.log[sink.log.size() - 2].what, "part");
        EXPECT_NE(sink.log[1].what, "part");
        p->pFLAGS = 0;
    }
    {
        // A crawl of two page-high lines with a margin: each line one band, cut to the content.
        rect(2000, frameHeight + 10, 50, 20);
        p->pFLAGS = 1u << 9;
        CgSettings().crawlMarginLeft = 5;
        ExportWalkOptions o{};
        o.banded = 1;
        o.margins = 1;
        RecordingSink sink;
        EXPECT_EQ(ExportWalkBands(p, "C:\\out\\CRAWL.KSF", o, sink), 1);
        const std::vector<Event> bands = sink.only("band");
        ASSERT_EQ(bands.size(), 2u);
        EXPECT_EQ(bands[0].b, 0);
        EXPECT_EQ(bands[1].b, frameHeight);
        EXPECT_EQ(bands[0].c, 0x20 | 0x400);
        EXPECT_TRUE(sink.last.crop);
        EXPECT_EQ(sink.only("status"), (std::vector<Event>{{"status", 2804, 1}, {"status", 2804, 2}}));
    }
}

TEST_F(ExportBandWalk, NumberedFilesAskBeforeOverwriting) {
    rollOf(3);
    ExportWalkOptions o{};
    o.flags = EXPORT_FLAG_NUMBERED;
    struct Case {
        const char* name;
        std::set<std::string> existing;
        std::vector<int> answers;
        std::vector<std::string> asked, written;
    } cases[] = {
        {"none exist", {}, {}, {}, {"C:\\o\\PAGE_1.TGA", "C:\\o\\PAGE_2.TGA", "C:\\o\\PAGE_3.TGA"}},
        {"No keeps the second", {"C:\\o\\PAGE_2.TGA"}, {EXPORT_ANSWER_NO},
         {"C:\\o\\PAGE_2.TGA"}, {"C:\\o\\PAGE_1.TGA", "C:\\o\\PAGE_3.TGA"}},
        {"Yes to all asks no more", {"C:\\o\\PAGE_1.TGA", "C:\\o\\PAGE_2.TGA", "C:\\o\\PAGE_3.TGA"},
         {EXPORT_ANSWER_YES_TO_ALL}, {"C:\\o\\PAGE_1.TGA"},
         {"C:\\o\\PAGE_1.TGA", "C:\\o\\PAGE_2.TGA", "C:\\o\\PAGE_3.TGA"}},
        {"Yes asks again", {"C:\\o\\PAGE_1.TGA", "C:\\o\\PAGE_2.TGA"}, {EXPORT_ANSWER_YES, EXPORT_ANSWER_NO},
         {"C:\\o\\PAGE_1.TGA", "C:\\o\\PAGE_2.TGA"}, {"C:\\o\\PAGE_1.TGA", "C:\\o\\PAGE_3.TGA"}},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        sink.existing = c.existing;
        sink.answers = c.answers;
        EXPECT_EQ(ExportWalkBands(p, "C:\\o\\PAGE.TGA", o, sink), 1) << c.name;
        std::vector<std::string> asked, written;
        for (const Event& e : sink.only("ask")) asked.push_back(e.name);
        for (const Event& e : sink.only("write")) written.push_back(e.name);
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(written, c.written) << c.name;
        EXPECT_EQ(sink.only("status"), (std::vector<Event>{{"status", 2803, 1}, {"status", 2803, 2}, {"status", 2803, 3}}))
            << c.name;
        EXPECT_EQ(sink.only("draw"), (std::vector<Event>{{"draw", 0, 0, 0x600E}, {"draw", 0, 120, 0x600E},
                                                         {"draw", 0, 240, 0x600E}}))
            << c.name;
    }
}

TEST_F(ExportBandWalk, NumberedFilesThatFailedBehindEndTheWalk) {
    rollOf(3);
    ExportWalkOptions o{};
    o.flags = EXPORT_FLAG_NUMBERED;
    struct Case {
        const char* name;
        int failDraw, allWritten, result;
        size_t writes, statuses;
    } cases[] = {
        {"all written", 0, 1, 1, 3, 3},
        {"the first file failed: seen at the second draw", 2, 1, 0, 1, 1},
        {"the last file failed: seen at the end", 0, 0, 0, 3, 3},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        sink.failDraw = c.failDraw;
        sink.allWritten = c.allWritten;
        EXPECT_EQ(ExportWalkBands(p, "C:\\o\\PAGE.TGA", o, sink), c.result) << c.name;
        EXPECT_EQ(sink.only("write").size(), c.writes) << c.name;
        EXPECT_EQ(sink.only("status").size(), c.statuses) << c.name;
        ASSERT_FALSE(sink.log.empty());
        EXPECT_EQ(sink.log.back().what, "written") << c.name;  // asked once, last, even after a failure
        EXPECT_EQ(sink.only("written").size(), 1u) << c.name;
    }
}

TEST_F(ExportBandWalk, NumberedCrawlFilesCountPageWidths) {
    ExportWalkOptions o{};
    o.flags = EXPORT_FLAG_NUMBERED;
    p->pTYPE = 2;
    rect(10, 10, 700, 20);  // three page widths
    RecordingSink sink;
    EXPECT_EQ(ExportWalkBands(p, "C:\\o\\C.TGA", o, sink), 1);
    EXPECT_EQ(sink.only("status"), (std::vector<Event>{{"status", 2804, 1}, {"status", 2804, 2}, {"status", 2804, 3}}));
}

TEST_F(ExportBandWalk, NumberedNamesThatNoLongerFitAreRefused) {
    rollOf(2);
    ExportWalkOptions o{};
    o.flags = EXPORT_FLAG_NUMBERED;
    // 258 characters: "_1" would make 260.
    const std::string path = "C:\\" + std::string(251, 'a') + ".TGA";
    ASSERT_EQ(path.size(), 258u);
    RecordingSink sink;
    EXPECT_EQ(ExportWalkBands(p, path.c_str(), o, sink), 0);
    EXPECT_TRUE(sink.only("write").empty());
}

// ---- the real export ----

TEST_F(ExportBandWalk, NumberedExportWritesFilesAndRestoresThePage) {
    rollOf(3);
    td_test::TempDir dir;
    static std::vector<std::string> shown;
    shown.clear();
    CgPageExportHooks().status = [](int id, int n, const char* text) {
        shown.push_back(id ? std::to_string(id) + ":" + std::to_string(n) : std::string(text));
    };
    page->work->renderOrigin[1] = 120;
    WrenImage* own = static_cast<WrenImage*>(LayoutGetFrameImage(p));
    const std::string path = dir.file("PAGE.TGA");
    EXPECT_EQ(CgExportPageImages(p, path.c_str(), nullptr, EXPORT_FLAG_NUMBERED), 1);
    for (const char* n : {"PAGE_1.TGA", "PAGE_2.TGA", "PAGE_3.TGA"})
        EXPECT_GT(std::filesystem::file_size(dir.file(n)), 18u) << n;
    EXPECT_FALSE(std::filesystem::exists(dir.file("PAGE_4.TGA")));
    EXPECT_EQ(shown, (std::vector<std::string>{"2803:1", "2803:2", "2803:3", "Ready"}));
    EXPECT_EQ(originY(), 120);
    EXPECT_EQ(LayoutGetFrameImage(p), own);
    EXPECT_EQ(uint32_t(p->renderCRC), LayoutComputeCRC(p));

    // A folder that cannot take the files: 0, no "Ready", the failure shown.
    shown.clear();
    const std::string missing = (std::filesystem::path(dir.path()) / "no-such-folder" / "PAGE.TGA").string();
    EXPECT_EQ(CgExportPageImages(p, missing.c_str(), nullptr, EXPORT_FLAG_NUMBERED), 0);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("Export failed", 0), 0u) << shown.back();
    EXPECT_EQ(originY(), 120);
    EXPECT_EQ(LayoutGetFrameImage(p), own);
}

// Each band is written while the next one is drawn: a file that fails is
// still seen, whichever band it is, and no later file is written.
TEST_F(ExportBandWalk, AFileThatFailsBehindTheDrawingFailsTheExport) {
    WrenImage* own = static_cast<WrenImage*>(LayoutGetFrameImage(p));
    // The roll file. Its start writes the header and the coder state, each
    // band its rows, the state and the header, the finish the header: so the
    // bytes written before the third band's rows are known from a roll of two.
    td_test::TempDir dir;
    const std::string path = dir.file("ROLL.KSF");
    auto contents = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    rollOf(2);
    ASSERT_EQ(CgExportPageImages(p, path.c_str(), nullptr, 0), 1);
    const long long two = (long long)std::filesystem::file_size(path);
    rect(20, 2 * frameHeight + 30, 40, 20);
    ASSERT_EQ(CgExportPageImages(p, path.c_str(), nullptr, 0), 1);
    const long long three = (long long)std::filesystem::file_size(path);
    const long long state = 50 + 16392;
    struct Limit {
        long long bytes;
        int result;
    } limits[] = {{two + 2 * state + 1, 0},          // fails in the last band's rows
                  {three + 3 * state + 49, 0},       // fails at the finish
                  {three + 3 * state + 50, 1}};      // just enough
    for (const Limit& l : limits) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "previous";
        CgFileFailWritesAfter(l.bytes);
        EXPECT_EQ(CgExportPageImages(p, path.c_str(), nullptr, 0), l.result) << l.bytes;
        CgFileFailWritesAfter(-1);
        if (l.result) EXPECT_EQ((long long)std::filesystem::file_size(path), three);
        else EXPECT_EQ(contents(), "previous") << l.bytes;
        EXPECT_EQ(LayoutGetFrameImage(p), own);
    }

    // Numbered files and the banded road's band files, one in the way of a
    // folder. The banded road shows a band's number before drawing it.
    static std::vector<std::string> shown;
    CgPageExportHooks().status = [](int id, int n, const char* text) {
        shown.push_back(id ? std::to_string(id) + ":" + std::to_string(n) : std::string(text));
    };
    struct Case {
        uint32_t flags;
        int banded;
        const char *path, *blocked;  // a folder where the blocked file would go
        std::vector<std::string> shown;
        std::vector<const char*> made, notMade;
    } cases[] = {
        {EXPORT_FLAG_NUMBERED, 0, "PAGE.TGA", "PAGE_2.TGA", {"2803:1", "2803:2"}, {"PAGE_1.TGA"}, {"PAGE_3.TGA"}},
        {EXPORT_FLAG_NUMBERED, 0, "PAGE.TGA", "PAGE_3.TGA", {"2803:1", "2803:2", "2803:3"},
         {"PAGE_1.TGA", "PAGE_2.TGA"}, {"PAGE_4.TGA"}},
        {0, 1, "ROLL.TGA", "ROLL_2.TGA", {"2803:1", "2803:2", "2803:3"}, {"ROLL_1.TGA"}, {"ROLL_3.TGA"}},
        {0, 1, "ROLL.TGA", "ROLL_3.TGA", {"2803:1", "2803:2", "2803:3"}, {"ROLL_1.TGA", "ROLL_2.TGA"},
         {"ROLL_4.TGA"}},
    };
    for (const Case& c : cases) {
        td_test::TempDir out;
        std::filesystem::create_directory(out.file(c.blocked));
        CgSettings().oemFlags = c.banded ? 0x1000 : 0;  // the banded road, no opening band
        shown.clear();
        EXPECT_EQ(CgExportPageImages(p, out.file(c.path).c_str(), nullptr, c.flags), 0) << c.blocked;
        ASSERT_EQ(shown.size(), c.shown.size() + 1) << c.blocked;
        EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.end() - 1), c.shown) << c.blocked;
        EXPECT_EQ(shown.back().rfind("Export failed", 0), 0u) << shown.back();
        for (const char* n : c.made) EXPECT_GT(std::filesystem::file_size(out.file(n)), 18u) << c.blocked << " " << n;
        for (const char* n : c.notMade) EXPECT_FALSE(std::filesystem::exists(out.file(n))) << c.blocked << " " << n;
        EXPECT_EQ(LayoutGetFrameImage(p), own) << c.blocked;
    }
}

TEST_F(ExportBandWalk, AFailedRollFileKeepsThePreviousFile) {
    rollOf(2);
    td_test::TempDir dir;
    const std::string path = dir.file("ROLL.KSF");
    auto contents = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::ofstream(path, std::ios::binary) << "previous";
    EXPECT_EQ(CgExportPageImages(p, path.c_str(), nullptr, 0), 1);
    EXPECT_GT(contents().size(), 8u);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "previous";
    // A write that fails partway, and a name longer than the working buffer.
    CgFileFailWritesAfter(100);
    EXPECT_EQ(CgExportPageImages(p, path.c_str(), nullptr, 0), 0);
    CgFileFailWritesAfter(-1);
    EXPECT_EQ(contents(), "previous");
    const std::string tooLong = (std::filesystem::path(dir.path()) / (std::string(300, 'a') + ".KSF")).string();
    EXPECT_EQ(CgExportPageImages(p, tooLong.c_str(), nullptr, 0), 0);
    EXPECT_EQ(contents(), "previous");
    EXPECT_EQ(originY(), 0);
}

}  // namespace
