// Character entry inside the running engine: the warning boxes of text beyond
// the coordinate range and of a crawl past its left limit, the status line of
// imported lines, and the input locales through the engine's editor host.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "edit/text_enter_char.h"
#include "edit/text_entry_input.h"
#include "edit_update.h"
#include "editor_host.h"
#include "engine_harness.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "tundra32.h"
#include "window/engine_state.h"
#include "window/strings.h"

using namespace harness;

namespace {

class TextEntryEngine : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        TundraClearMessageLog();
        TundraScriptMessageBox(1);
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        te = LayoutGetCurrentTE(page);
        LayoutSetCurTE(page, te);
        ASSERT_NE(te, nullptr);
    }
    void TearDown() override {
        engine.reset();
        CgReleaseCustomControls();
        TundraScriptMessageBox(0);
    }
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    TE_RECORD* te = nullptr;
};

}  // namespace

TEST_F(TextEntryEngine, MessagesAreTheEnginesStrings) {
    struct Case {
        uint32_t id;
        const char* text;
    } cases[] = {{2846, "Lines imported: %d"},
                 {2847, "Text exceeds maximum bounds - truncating."},
                 {2848, "Crawl exceeds screen bounds - please reset tab."}};
    for (const Case& c : cases) {
        char buffer[CG_STRING_BYTES];
        EXPECT_STREQ(CgLoadString(nullptr, c.id, buffer), c.text) << c.id;
    }
}

TEST_F(TextEntryEngine, TextBeyondTheRangeShowsOneWarningBox) {
    te->txFlags |= TX_TABLESS;
    te->txTLXPos = -32700;
    TundraClearMessageLog();
    EXPECT_EQ(TextEnterChar(page, 'a', 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(TextEnterChar(page, 'b', 0, 0, nullptr, nullptr), 0);
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[128], text[256];
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "Warning in pagecore.dll");
    EXPECT_STREQ(text, "Text exceeds maximum bounds - truncating.");
    te->txTLXPos = 0;
}

TEST_F(TextEntryEngine, TheEngineHostAnswersForTheInputLocales) {
    EditorHost& h = EditHost();
    const uint32_t active = h.activeKeyboardLayout();
    EXPECT_NE(active, 0u);
    EXPECT_EQ(h.activateKeyboardLayout(active), 1);
    EXPECT_EQ(h.activeKeyboardLayout() & 0xFFFF, active & 0xFFFF);
    // A global font code has no character set; a local one of slot 0 the default.
    EXPECT_EQ(h.fontCharsetFlags(page, 5), 0u);
    EXPECT_EQ(h.fontCharsetFlags(page, int16_t(0xF800u)), 0x1040000u);
}
