// The page exchange's decisions without the platform: where a load takes its
// page, which walk step it runs, what it redraws, what a flush sends; the
// walk's subtitle records, the registry's name blocks, the packing of names for
// the host and the graphic-shape table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "edit/host_exchange_plan.h"
#include "edit/registry_names.h"

namespace {

// The expected crcExtra adds up from two parts: 1 when the page comes from the registry and 1 more
// for code -99. So code 0 with a host page gives 0, code 0 without one gives 1, and -99 without
// one gives 2.
TEST(HostLoadPlan, SourceUndoAndChecksumByCode) {
    struct Case {
        int32_t code;
        int hostGave, importPending;
        int asks, source, templateChoice, typesText, undo;
        uint32_t crcExtra;
    } cases[] = {
        // code 0: the host first; its page is "Job" and its text is typed.
        {0, 1, 0, 1, HOST_SOURCE_JOB, HOST_TEMPLATE_OWN, 1, 1, 0},
        {0, 0, 0, 1, HOST_SOURCE_REGISTRY, HOST_TEMPLATE_OWN, 0, 1, 1},
        {33, 1, 0, 1, HOST_SOURCE_JOB, HOST_TEMPLATE_OWN, 1, 1, 0},
        // 2 and -2: template 0 whatever the host has.
        {2, 1, 0, 0, HOST_SOURCE_REGISTRY, HOST_TEMPLATE_ZERO, 0, 1, 1},
        {-2, 0, 0, 0, HOST_SOURCE_REGISTRY, HOST_TEMPLATE_ZERO, 0, 1, 1},
        // 1 and -1: the page's own template.
        {1, 1, 0, 0, HOST_SOURCE_REGISTRY, HOST_TEMPLATE_OWN, 0, 1, 1},
        {-1, 1, 0, 0, HOST_SOURCE_REGISTRY, HOST_TEMPLATE_OWN, 0, 1, 1},
        // A walk step keeps the undo history and always counts as changed.
        {-99, 1, 0, 1, HOST_SOURCE_JOB, HOST_TEMPLATE_OWN, 1, 0, 1},
        {-99, 0, 0, 1, HOST_SOURCE_REGISTRY, HOST_TEMPLATE_OWN, 0, 0, 2},
        // An import types into the page's template, not into the host's page.
        {-99, 1, 1, 0, HOST_SOURCE_REGISTRY, HOST_TEMPLATE_OWN, 0, 0, 2},
        {0, 1, 1, 1, HOST_SOURCE_JOB, HOST_TEMPLATE_OWN, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const HostLoadPlan p = HostLoadPlanFor(c.code, c.hostGave, c.importPending);
        // The trace adds the row's three inputs to a failure of the checks below, which do not
        // name the row themselves.
        SCOPED_TRACE(testing::Message() << "code " << c.code << " gave " << c.hostGave << " import " << c.importPending);
        EXPECT_FALSE(p.outputOnly);
        EXPECT_EQ(p.asksHost, c.asks);
        EXPECT_EQ(p.source, c.source);
        EXPECT_EQ(p.templateChoice, c.templateChoice);
        EXPECT_EQ(p.typesHostText, c.typesText);
        // One column serves both undo flags: in these rows the undo store is reset and pushed
        // together or not at all.
        EXPECT_EQ(p.resetsUndo, c.undo);
        EXPECT_EQ(p.pushesUndo, c.undo);
        EXPECT_EQ(p.crcExtra, c.crcExtra);
    }
}

// An import is pending in both runs and the host is still asked, unlike a -99 step, where a
// pending import stops the asking. The extra is 1 whether or not the host gave a page.
TEST(HostLoadPlan, OutputLoadKeepsTheUndoStoreAndForcesTheNextFlush) {
    for (int gave : {0, 1}) {
        const HostLoadPlan p = HostLoadPlanFor(HOST_LOAD_OUTPUT, gave, 1);
        EXPECT_TRUE(p.outputOnly);
        EXPECT_TRUE(p.asksHost);
        EXPECT_FALSE(p.resetsUndo || p.pushesUndo || p.typesHostText);
        EXPECT_EQ(p.crcExtra, 1u);
    }
}

// The rows show the priority: attributes first, then the import, then spelling. Row one has all
// three waiting and gets attributes; with match 0 the same state falls through to its subtitle
// import.
TEST(HostLoadPlan, WalkStepsInTheirOrder) {
    // Address 16 holds no page, so HostWalkStepFor may test this pointer but must not read through
    // it.
    LAYOUT_REC* source = reinterpret_cast<LAYOUT_REC*>(uintptr_t(16));  // only compared with NULL
    struct Case {
        int32_t code;
        bool attributeSet;
        int match;
        uint32_t importKind;
        int spell;
        int step;
    } cases[] = {
        {-99, true, 1, HOST_IMPORT_SUBTITLES, 1, HOST_WALK_ATTRIBUTES},
        {-99, true, 0, HOST_IMPORT_SUBTITLES, 1, HOST_WALK_SUBTITLE},  // another template: no attributes
        {-99, false, 1, HOST_IMPORT_TEXT, 1, HOST_WALK_TEXT},
        {-99, false, 0, 0, 1, HOST_WALK_SPELL},
        {-99, false, 0, 0, 0, HOST_WALK_NONE},
        {0, true, 1, HOST_IMPORT_TEXT, 1, HOST_WALK_NONE},  // only walk steps walk
    };
    for (const Case& c : cases) {
        // Value-initialised for each row, so fields the row does not set are zero and nothing
        // carries over from the row before.
        HostBatchState b{};
        b.attributeSource = c.attributeSet ? source : nullptr;
        b.importKind = c.importKind;
        b.spellCheckAll = c.spell;
        EXPECT_EQ(HostWalkStepFor(c.code, c.match, b), c.step) << c.code << " " << c.importKind;
    }
}

// Codes 0 and 1 draw nothing when the two numbers are equal, but -1 redraws fully even at 7 and 7.
// With 7 and 8, code 3 asks for the mode refresh where code 0 asks for the full one.
TEST(HostLoadPlan, RedrawOnlyWhenThePageDiffersFromTheLastExchange) {
    struct Case {
        int32_t code;
        uint32_t exchange, loaded;
        int refresh;
    } cases[] = {
        {0, 7, 7, HOST_REFRESH_NONE}, {1, 7, 7, HOST_REFRESH_NONE}, {0, 7, 8, HOST_REFRESH_FULL},
        {3, 7, 8, HOST_REFRESH_MODE}, {-1, 7, 7, HOST_REFRESH_FULL}, {-99, 7, 8, HOST_REFRESH_FULL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostLoadRefreshFor(c.code, c.exchange, c.loaded), c.refresh) << c.code << " " << c.loaded;
}

// The rows follow three rules: the page goes out when force is nonzero or something changed;
// extras go with the page unless force is 2 or -2; records are kept unless force is negative. So
// -2 with a change sends the page alone.
TEST(HostFlushPlan, ForceAndChange) {
    struct Case {
        int32_t force;
        int changed;
        int page, extras, records;
    } cases[] = {
        {0, 0, 0, 0, 1}, {0, 1, 1, 1, 1},  {1, 0, 1, 1, 1},  {-1, 0, 1, 1, 0},
        {2, 0, 1, 0, 1}, {-2, 1, 1, 0, 0}, {-1, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const HostFlushPlan p = HostFlushPlanFor(c.force, c.changed);
        EXPECT_EQ(p.sendsPage, c.page) << c.force << " " << c.changed;
        EXPECT_EQ(p.sendsExtras, c.extras) << c.force << " " << c.changed;
        EXPECT_EQ(p.records, c.records) << c.force << " " << c.changed;
    }
}

// The reported size is cut to LAYOUT_REC_BYTES at the top, and anything shorter than the header,
// negative sizes included, copies nothing. One byte below the header size already gives 0.
TEST(HostExchangeRecords, TemplateBytesAreBoundedByThePage) {
    struct Case {
        int32_t reported, copied;
    } cases[] = {{300000, LAYOUT_REC_BYTES}, {LAYOUT_REC_BYTES, LAYOUT_REC_BYTES}, {6000, 6000},
                 {LAYOUT_HEADER_BYTES, LAYOUT_HEADER_BYTES}, {LAYOUT_HEADER_BYTES - 1, 0}, {100, 0}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) EXPECT_EQ(HostTemplateCopyBytes(c.reported), c.copied) << c.reported;
}

// The id lies at bytes 10 and 11, low byte first, so 0x1234 is stored as 0x34, 0x12.
TEST(HostExchangeRecords, AnimationTemplateRecordBytes) {
    const AnimationTemplateRecord r = AnimationTemplateRecordFor(0x1234);
    const auto* b = reinterpret_cast<const uint8_t*>(&r);
    std::vector<uint8_t> expected(152, 0);
    expected[8] = 1;
    expected[10] = 0x34;
    expected[11] = 0x12;
    // Comparing vectors checks the length too, so the record must be exactly 152 bytes with zero
    // in each byte not set above.
    EXPECT_EQ(std::vector<uint8_t>(b, b + sizeof r), expected);
}

TEST(HostExchangeRecords, SubtitleTextStaysInsideItsRecord) {
    // Two records one after the other: the first has no zero in its text.
    std::vector<SubtitleRecord> records(2);
    // Every byte becomes 'x', so a copy that looked only for a zero would run out of the first
    // record into the second.
    std::memset(records.data(), 'x', sizeof(SubtitleRecord) * 2);
    // Seven bytes: six letters and the zero.
    std::memcpy(records[1].text, "second", 7);
    // One byte more than the text field, for the terminator. The '?' filling means that the zero
    // strlen finds must have been written by the call.
    std::vector<char> out(SUBTITLE_TEXT_BYTES + 1, '?');
    SubtitleRecordText(&records[0], out.data());
    EXPECT_EQ(std::strlen(out.data()), size_t(SUBTITLE_TEXT_BYTES));
    SubtitleRecordText(&records[1], out.data());
    EXPECT_STREQ(out.data(), "second");

    // Three steps over two records: the third finds none.
    HostBatchState b{};
    b.importKind = HOST_IMPORT_SUBTITLES;
    b.subtitles = records.data();
    b.subtitleCount = 2;
    EXPECT_EQ(HostBatchTakeSubtitle(b), &records[0]);
    EXPECT_EQ(HostBatchTakeSubtitle(b), &records[1]);
    EXPECT_EQ(HostBatchTakeSubtitle(b), nullptr);
    // The failed third take leaves the index at the count instead of moving past it.
    EXPECT_EQ(b.subtitleIndex, 2);
}

// Collects the names of a block by calling NamesBlockNext until it returns false. The cursor "at"
// lives in the loop and is moved by the call.
std::vector<std::string> readAll(const std::string& block, int nameSize = 256) {
    std::vector<std::string> names;
    std::vector<char> name(size_t(nameSize), '?');
    for (int32_t at = 0; NamesBlockNext(block.data(), int32_t(block.size()), &at, name.data(), nameSize);)
        names.emplace_back(name.data());
    return names;
}

TEST(RegistryNames, BlockIsReadWithinItsSize) {
    using V = std::vector<std::string>;
    // The explicit length is needed, because a string built from the literal alone would stop at
    // its first zero. Here it is 3 + 1 + 3 + 1 = 8.
    EXPECT_EQ(readAll(std::string("one\0two\0", 8)), (V{"one", "two"}));
    // An empty name is an entry like the others: two zeros in a row do not end the block, only its
    // size does.
    EXPECT_EQ(readAll(std::string("one\0\0three\0", 11)), (V{"one", "", "three"}));
    // The last name has no zero: it ends at the block's end.
    EXPECT_EQ(readAll(std::string("one\0tail", 8)), (V{"one", "tail"}));
    EXPECT_EQ(readAll(std::string()), V{});
    // Names longer than the caller's buffer are cut.
    EXPECT_EQ(readAll(std::string("abcdefgh\0z\0", 11), 4), (V{"abc", "z"}));
}

// The names with their zeros may take size - 256 bytes, here 44, and a final zero follows them. 43
// letters and a zero just fit and use 45 bytes; 41 + 4 = 45 do not, and the result is 0 for the
// whole list, not a shortened one.
TEST(RegistryNames, PackingForTheHostNeverPassesTheBuffer) {
    struct Case {
        std::vector<std::string> names;
        int32_t size;
        int32_t used;
    } cases[] = {
        {{"ab", "c"}, 300, 6},
        {{}, 300, 1},
        {{std::string(280, 'n')}, 300, 0},          // fits the buffer but not its reserve
        {{std::string(400, 'n')}, 300, 0},          // longer than the buffer
        {{std::string(40, 'a'), "bcd"}, 300, 0},    // the second passes size - 256
        {{std::string(43, 'a')}, 300, 45},
    };
    for (const Case& c : cases) {
        std::vector<const char*> p;
        for (const std::string& s : c.names) p.push_back(s.c_str());
        // Sixteen guard bytes follow the size that NamesPack is told about; they must still be '#'
        // afterwards.
        std::vector<char> buffer(size_t(c.size) + 16, '#');
        EXPECT_EQ(NamesPack(p.data(), int(p.size()), buffer.data(), c.size), c.used) << c.names.size();
        for (size_t i = size_t(c.size); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << "written past size";
        if (c.used) {
            EXPECT_EQ(buffer[size_t(c.used) - 1], 0);
        }
        // With used at 1 there is no name, only the final zero, so there is no byte before it to
        // check.
        if (c.used > 1) {
            EXPECT_EQ(buffer[size_t(c.used) - 2], 0) << "each name keeps its zero";
        }
    }
}

TEST(GraphicShapes, TableOrderNamesAndLookup) {
    // Static for two reasons: the lambda below can use it without a capture, and the name pointers
    // it hands out stay valid after the load.
    static const std::map<uint32_t, std::string> strings = {
        {401, "Rectangle"}, {402, "Oval"}, {403, "Arc"}, {404, "Wedge"}, {405, "Round-corner Rectangle"},
        {406, "Clipped-corner Rectangle"}, {407, "Round Rectangle"}, {408, "Horizontal Panel"},
        {409, "Vertical Panel"}, {410, "Polygon"}, {411, "Spline Curve"}, {412, "Logo"}};
    ShapeTableLoadNames([](uint32_t id, void*) -> const char* {
        auto it = strings.find(id);
        return it == strings.end() ? nullptr : it->second.c_str();
    }, nullptr);
    // Code 4 stands ninth, after 9, so position and code differ, and names must go by code. The
    // closing 0 is the entry at GRAPHIC_SHAPE_COUNT, which is why the loop includes that index.
    const uint32_t order[] = {1, 2, 3, 5, 6, 7, 8, 9, 4, 10, 11, 12, 0};
    const GraphicShapeEntry* table = GraphicShapeTable();
    for (int i = 0; i <= GRAPHIC_SHAPE_COUNT; ++i) {
        const uint32_t code = table[i].code;  // a packed field: read by value
        EXPECT_EQ(code, order[i]) << i;
    }
    // Position 3 holds code 5, whose name is string 405.
    EXPECT_STREQ(table[3].name, "Round-corner Rectangle");
    // The low four bits choose the shape: 0x14 gives 4, Wedge, and 0x1C gives 12, Logo. Codes with
    // no shape, here 13 and 0, fall back to the Rectangle.
    struct Case {
        uint32_t code;
        const char* name;
    } cases[] = {{0x14, "Wedge"}, {4, "Wedge"}, {13, "Rectangle"}, {0, "Rectangle"}, {0x1C, "Logo"}, {10, "Polygon"}};
    for (const Case& c : cases) EXPECT_STREQ(ShapeTableFind(c.code)->name, c.name) << c.code;
}

}  // namespace
