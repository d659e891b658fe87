// The exports by which the host sets a page's event type, types text into it,
// lists the fonts it uses and converts older layouts, inside the host harness.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "edit/text_get_element_chars.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "glw32.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "tundra32.h"
#include "window/engine_state.h"

using namespace harness;

namespace {

class HostExports : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        TundraClearMessageLog();
        InstallHostCallbacks();
    }
    void start(bool panelOnly = false) {
        engine = std::make_unique<RunningEngine>(3, panelOnly);
        ASSERT_NE(engine->view(), nullptr);
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        engine.reset();
        CgReleaseCustomControls();
    }
    HWND typeList() const { return GetDlgItem(engine->windows().control(), 1209); }
    std::string pageText() {
        char text[512] = {};
        CgGetPageText(nullptr, text, sizeof text, 0);
        return text;
    }
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
};

bool barShown(HWND w, LONG style) { return (GetWindowLongA(w, GWL_STYLE) & style) != 0; }

}  // namespace

TEST_F(HostExports, EventTypeSetsThePageTheViewAndTheList) {
    start();
    struct Case {
        int type, stored;
        bool vertical, horizontal;
    } cases[] = {{1, 1, true, false}, {2, 2, false, true}, {5, 5, false, false},
                 {0, 0, false, false}, {9, 0, false, false}, {1, 1, true, false}};
    for (const Case& c : cases) {
        const uint16_t changes = page->hookWord;
        CgSetEventType(nullptr, c.type);
        EXPECT_EQ(page->pTYPE, c.stored) << c.type;
        EXPECT_EQ(CgGetEventType(nullptr), c.stored);
        EXPECT_EQ(page->hookWord, uint16_t(changes + 1));
        EXPECT_EQ(barShown(engine->view(), WS_VSCROLL), c.vertical) << c.type;
        EXPECT_EQ(barShown(engine->view(), WS_HSCROLL), c.horizontal) << c.type;
        EXPECT_EQ(SendMessageA(typeList(), CB_GETCURSEL, 0, 0), c.stored);
    }
    // The list holds the six types once, however often the type is set.
    ASSERT_EQ(SendMessageA(typeList(), CB_GETCOUNT, 0, 0), 6);
    char name[32] = {};
    SendMessageA(typeList(), CB_GETLBTEXT, 4, LPARAM(name));
    EXPECT_STREQ(name, "Animation");
    // Type 10 keeps the list on its first entry and disabled until another type.
    CgSetEventType(nullptr, 10);
    EXPECT_EQ(page->pTYPE, 10);
    EXPECT_EQ(SendMessageA(typeList(), CB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(IsWindowEnabled(typeList()));
    CgSetEventType(nullptr, 3);
    EXPECT_TRUE(IsWindowEnabled(typeList()));
    EXPECT_EQ(SendMessageA(typeList(), CB_GETCURSEL, 0, 0), 3);
    CgSetEventType(nullptr, 0);
}

TEST_F(HostExports, EventTypeInThePanelOnlyModeOnlyCountsTheChange) {
    start(true);
    const uint16_t changes = page->hookWord, type = page->pTYPE;
    CgSetEventType(nullptr, type == 1 ? 2 : 1);
    EXPECT_EQ(page->pTYPE, type);
    EXPECT_EQ(page->hookWord, uint16_t(changes + 1));
}

TEST_F(HostExports, TypedTextFillsTheLinesFromTheCurrentOne) {
    start();
    struct Case {
        bool wide;
        const char* text;
        const char* after;
    } cases[] = {
        {false, "AB", "AB\r\n"},
        {false, "One\r\nTwo", "One\r\nTwo\r\n"},   // a line break makes the next line
        {true, "Wide\nText", "Wide\r\nText\r\n"},
    };
    for (const Case& c : cases) {
        // Back to the first line, which the text replaces.
        page->TEIndex[page->xLayer] = 0;
        std::vector<uint16_t> wide(c.text, c.text + std::strlen(c.text) + 1);
        EXPECT_EQ(CgInsertPageText(nullptr, c.wide ? static_cast<const void*>(wide.data()) : c.text, c.wide), 0);
        EXPECT_EQ(pageText(), c.after) << c.text;
    }
    EXPECT_EQ(CgInsertPageText(nullptr, nullptr, 0), 0);
    EXPECT_TRUE(TundraMessageLog(-1, nullptr, 0, nullptr, 0) == 0);
}

namespace {
// The font library opened on one font file: that family is the library's own
// (kind 1), the system's other families follow as kind 5.
struct OneFontLibrary {
    LAYOUT_REC* page;
    explicit OneFontLibrary(LAYOUT_REC* p) : page(p) {
        FontReleaseSelection(LayoutGetWorkBlock(page));
        FontLibraryOpen("Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSansMono.ttf", nullptr, 1);
    }
    ~OneFontLibrary() {
        FontReleaseSelection(LayoutGetWorkBlock(page));
        FontLibraryOpen(nullptr, nullptr, 1);
    }
};
}  // namespace

TEST_F(HostExports, FontListsHoldTheNamedPageFontsAndTheSystemOnes) {
    start();
    OneFontLibrary fonts(page);
    // One font of the library's own and one system font, by name.
    const FontTableEntry* own = nullptr;
    const FontTableEntry* system = nullptr;
    for (int i = 0; i < CgFontTableCount(); ++i) {
        const FontTableEntry& f = CgFontTable()[i];
        if (f.kind == FONT_KIND_OTHER && !system) system = &f;
        if (f.kind != FONT_KIND_OTHER && !own) own = &f;
    }
    ASSERT_NE(system, nullptr) << CgFontTableCount();
    auto named = [&](int16_t code, const char* name) {
        SE_RECORD* se = LayoutFindSERecord(page, SE_FONTNAME, FontCodeNormalize(code), 1);
        ASSERT_NE(se, nullptr);
        std::strcpy(se->seString, name);
    };
    named(-2, system->name);
    for (int16_t head : page->TEFirst)
        if (head >= 0) LayoutRec<TE_RECORD>(page, head)->txFont = -2;
    for (TE_RECORD& s : page->textStyle) s.txFont = -2;
    TE_RECORD* te = LayoutGetCurrentTE(page);
    te->txFlags |= TX_HQBOLD;  // -2 plain and bold
    uint16_t before = 0, openBefore = 0;
    GlwGetCurrentValues(&before, &openBefore);

    int32_t other = 0;
    CgFontListEntry* list = CgBuildFontList(nullptr, &other);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(other, 0);
    ASSERT_STREQ(list[0].name, system->name);
    EXPECT_EQ(list[0].code, -2);
    EXPECT_EQ(list[0].bold, 0);
    EXPECT_EQ(list[1].bold, 0xFF);
    EXPECT_EQ(list[2].name[0], 0);  // the end
    EXPECT_NE(list[0].font, 0u);
    EXPECT_NE(list[1].font, 0u);
    // The fonts stay usable through the list after the page changed its own.
    GlwGlyph g{};
    EXPECT_EQ(GlwGetGlyphMetrics(list[0].font, 'W', &g), 1);
    CgCloseFontListFonts(list);
    CgOpenFontListFonts(list);
    EXPECT_EQ(GlwGetGlyphMetrics(list[1].font, 'W', &g), 1);
    const uint32_t held = list[0].font;
    CgFreeFontList(list);
    EXPECT_EQ(GlwGetGlyphMetrics(held, 'W', &g), 0);  // released with the list

    // A library font sets the flag; an unnamed page font is left out.
    ASSERT_NE(own, nullptr);
    {
        named(-3, own->name);
        te->txFont = -3;
        te->txFlags &= uint16_t(~TX_HQBOLD);
        LayoutRec<TE_RECORD>(page, page->TEFirst[(page->xLayer + 1) % 10])->txFont = -4;  // no name record
        other = 0;
        list = CgBuildFontList(page, &other);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(other, 1);
        EXPECT_STREQ(list[0].name, own->name);
        EXPECT_EQ(list[0].font, 0u);
        EXPECT_STREQ(list[1].name, system->name);
        EXPECT_EQ(list[2].name[0], 0);
        CgFreeFontList(list);
    }
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);
}

TEST_F(HostExports, OlderLayoutsAreRebuiltIntoTheDestination) {
    start();
    auto dst = std::make_unique<LAYOUT_REC>();
    EXPECT_EQ(CgConvertLayoutForOldVersion(dst.get(), nullptr, 0), 0);
    EXPECT_NE(CgConvertLayoutForOldVersion(dst.get(), page, 0), 0);
    EXPECT_EQ(dst->pXPIXELS, page->pXPIXELS);
    EXPECT_EQ(dst->pYLINES, page->pYLINES);
}

TEST_F(HostExports, LayerTextAsCharacterRecordsAndAsTheSelection) {
    start();
    page->TEIndex[page->xLayer] = 0;
    CgInsertPageText(nullptr, "AB\r\nCD", 0);
    ASSERT_EQ(pageText(), "AB\r\nCD\r\n");
    // Records: each line's characters, then a line feed with the attributes of
    // the character before it; the buffer bounds whole lines.
    struct Case {
        int size, count;
    } sizes[] = {{0, 0}, {98 * 3 + 1, 0}, {98 * 3 + 2, 2}, {98 * 6 + 1, 2}, {98 * 6 + 2, 4}};
    for (const Case& c : sizes) {
        std::vector<uint8_t> buf(size_t(c.size) + 8, 0xEE);
        EXPECT_EQ(TextGetLayerText(nullptr, buf.data(), c.size, LT_RECORDS, 1, nullptr), c.count) << c.size;
        EXPECT_EQ(buf[size_t(c.size)], 0xEE) << "a byte written beyond size " << c.size;
    }
    std::vector<CharTransferRecord> r(8);
    ASSERT_EQ(TextGetLayerText(nullptr, r.data(), int(r.size() * 98), LT_RECORDS, 1, nullptr), 4);
    const uint16_t codes[] = {'A', 'B', 10, 'C', 'D', 10};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r[size_t(i)].code, codes[i]) << i;
    EXPECT_EQ(std::memcmp(&r[2].attributes, &r[1].attributes, sizeof(TE_RECORD)), 0);

    // The selection from "B" to before "D": its characters, the lines joined
    // by a space unless the setting says boxes wrap without one; the pick
    // selection is used up.
    EditorState& s = CgEditorState();
    auto select = [&] {
        s.selStart.elementIndex = 0;
        s.selStart.charIndex = 1;
        s.selEnd.elementIndex = 1;
        s.selEnd.charIndex = 1;
        LayoutSetPickSelect(page);
    };
    struct Sel {
        int withoutSpace;
        std::vector<uint16_t> text;
    } sels[] = {{0, {'B', ' ', 'C', 0}}, {1, {'B', 'C', 0}}};
    for (const Sel& c : sels) {
        CgSettings().textBoxWrapWithoutSpace = c.withoutSpace;
        select();
        uint16_t wide[16] = {};
        EXPECT_EQ(TextGetLayerText(nullptr, wide, sizeof wide, LT_WIDE | LT_SELECTION, 0, nullptr), 2);
        EXPECT_EQ(std::vector<uint16_t>(wide, wide + c.text.size()), c.text);
        EXPECT_EQ(LayoutGetPickSelect(page), 0);
    }
    CgSettings().textBoxWrapWithoutSpace = 0;
    // Without a selection the whole layer.
    uint16_t wide[16] = {};
    EXPECT_EQ(TextGetLayerText(nullptr, wide, sizeof wide, LT_WIDE | LT_SELECTION, 0, nullptr), 4);
    EXPECT_EQ(wide[2], ' ');
    EXPECT_EQ(wide[5], 0);
}
