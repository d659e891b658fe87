// The engine window's exports as a host reaches them: by name and ordinal.
#include <gtest/gtest.h>

#include "td_testsupport.h"

// Each row is resolved twice, by ordinal and by name, and both lookups must give the same address.
// A renumbered or renamed export therefore fails with its own row as the label.
TEST(EngineExports, NamesAndOrdinalsOfTheHostInterface) {
    td_test::Module m("pagecore.dll");
    ASSERT_TRUE(m);
    struct {
        unsigned ordinal;
        const char* name;
    } exports[] = {
        {2, "CgInitialize"},          {3, "CgShutdown"},          {10, "CgSetHostCallbacks"},
        {11, "CgReleaseCustomControls"}, {13, "CgGetAccelerators"}, {30, "CgSetEventType"},   {31, "CgGetEventType"},
        {32, "CgGetPageText"},        {33, "CgInsertPageText"},   {37, "CgIsDbcsMode"},       {38, "CgGetBackgroundClipName"},
        {40, "CgFreeFontList"},       {41, "CgOpenFontListFonts"}, {42, "CgCloseFontListFonts"}, {43, "CgBuildFontList"},
        {50, "CgHasClipBackground"},  {51, "CgConvertLayoutForOldVersion"},  {52, "CgStopEvent"},        {53, "CgIsEventDone"},
        {54, "CgIsLayoutVersion5"},   {55, "CgGetLayoutSize"},    {56, "CgCopyLayoutTranslatingTags"},
        {57, "CgSwapLayoutNumber"},
    };
    for (auto& e : exports) {
        void* byOrdinal = m.ordinal<void*>(e.ordinal);
        EXPECT_TRUE(byOrdinal) << e.ordinal;
        EXPECT_EQ(byOrdinal, m.named<void*>(e.name)) << e.name;
    }
    // These calls go through the ordinal alone, with the signature written here. By the table, 55
    // is CgGetLayoutSize and 54 is CgIsLayoutVersion5, which must answer 0 for a null layout.
    EXPECT_EQ(m.ordinal<int (*)()>(55)(), 261378);
    EXPECT_EQ(m.ordinal<int (*)(const void*)>(54)(nullptr), 0);
}
