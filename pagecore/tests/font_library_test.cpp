// The engine's font library table: plain failures while no library is bound,
// the calls passed through unchanged once one is.
#include "outside/font_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Unbinds the table for one test. The constructor keeps what FontLibraryBind(nullptr) returns and
// the destructor binds it again, so later tests find their library as it was.
struct Unbound {
    Unbound() : previous(FontLibraryBind(nullptr)) {}
    ~Unbound() { FontLibraryBind(previous); }
    const FontLibraryOps* previous;
};

TEST(FontLibrary, UnboundGivesFailuresNotCrashes) {
    Unbound u;
    EXPECT_EQ(FontLibOpenLibrary(nullptr, nullptr), 0u);
    EXPECT_EQ(FontLibCloseLibrary(1), -1);
    EXPECT_EQ(FontLibOpenFont(1, "Any", 512, 0), 0u);
    EXPECT_EQ(FontLibGetFontList(nullptr), 0);
    FontGlyphMetrics g;
    // Filled with 0x55 first, so an advance of 0 proves that the failing call cleared the caller's
    // struct.
    std::memset(&g, 0x55, sizeof g);
    EXPECT_EQ(FontLibGetGlyphMetrics(1, 'A', &g), 0);
    EXPECT_EQ(g.advance, 0);
    // Starts non-null, so the null afterwards is the call's own doing.
    const FontGlyphMetrics* out = &g;
    EXPECT_EQ(FontLibGetGlyph(1, 'A', &out), nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(FontLibVerticalForm(1, 0x3001), 0x3001u);  // the code unchanged
    EXPECT_EQ(FontLibGlyphOutline(1, 1, 'A', 0, nullptr, 0, nullptr, nullptr), -1);
    char buf[128];
    EXPECT_STREQ(FontLibGetDisplayName("Some Font", 0, buf), "Some Font");
}

TEST(FontLibrary, BoundTablePassesArgumentsAndResults) {
    // Static, because lambdas used as plain function pointers can't capture locals. openFont fills
    // slots 0 to 2, glyphOutline 3 to 7.
    static int32_t seen[8];
    // The braces null every entry; getKerning stays that way for the check further down.
    FontLibraryOps ops{};
    ops.openFont = [](uint32_t lib, const char* name, int32_t size, int32_t style) {
        seen[0] = int32_t(lib), seen[1] = size, seen[2] = style;
        return std::strcmp(name, "Face") == 0 ? 42u : 0u;
    };
    ops.glyphOutline = [](uint32_t lib, uint32_t font, uint32_t code, int32_t vertical, void*, uint32_t size,
                          void*, const void*) {
        seen[3] = int32_t(lib), seen[4] = int32_t(font), seen[5] = int32_t(code), seen[6] = vertical;
        seen[7] = int32_t(size);
        return 1234;
    };
    const FontLibraryOps* previous = FontLibraryBind(&ops);
    EXPECT_EQ(FontLibOpenFont(7, "Face", 512, 0x31), 42u);
    EXPECT_EQ(seen[0], 7);
    EXPECT_EQ(seen[1], 512);
    EXPECT_EQ(seen[2], 0x31);
    EXPECT_EQ(FontLibGlyphOutline(7, 42, 'Q', 1, nullptr, 131072, nullptr, nullptr), 1234);
    EXPECT_EQ(seen[3], 7);
    EXPECT_EQ(seen[4], 42);
    EXPECT_EQ(seen[5], 'Q');
    EXPECT_EQ(seen[6], 1);
    EXPECT_EQ(seen[7], 131072);
    EXPECT_EQ(FontLibGetKerning(42, 'A', 'V'), 0);  // an entry the table leaves out
    // ops is a local, so the earlier table must be back before the test returns. The checks above
    // are EXPECTs, which carry on after a failure, so this line is still reached.
    FontLibraryBind(previous);
    EXPECT_EQ(FontHandleFromSlot(FontHandleToSlot(0xFFFFFFFFu)), 0xFFFFFFFFu);
}

}  // namespace
