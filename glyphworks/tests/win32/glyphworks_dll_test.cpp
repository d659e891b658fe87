// glyphworks.dll driven as the page engine drives it: loaded by name, every
// operation resolved by ordinal, declarations written from the interface alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "glw32.h"
#include "native_outline.h"
#include "td_testsupport.h"
#include "wrenmix.h"

namespace {

struct Face {
    double size, heightScale, widthScale, slantX, slantY, posX, posY, styleA, styleB;
};
using OutlineCallback = int32_t (*)(void*, uint32_t, void*, uint32_t, void*, const void*);
using CreateSurfaceFn = void* (*)(WrenImage*, double);
using CloseSurfaceFn = void (*)(void*);
using NewChFn = void (*)(void*, const void*, uint32_t, int32_t);
using SetFaceFn = void (*)(void*, const Face*);
using SetFragmentFn = void (*)(void*, int8_t, int32_t, double, double, double);
using FinishFn = int32_t (*)(void*, int32_t, int32_t);
using NewChCbkFn = void (*)(void*, void*, int32_t, int32_t, OutlineCallback, uint32_t);
using WarningFn = const char* (*)();

struct FontPair {
    uint32_t library, font;
};
int32_t OutlineFromGlw(void* ref, uint32_t code, void* metrics, uint32_t size, void* buffer, const void* matrix) {
    auto* p = static_cast<FontPair*>(ref);
    return GlwGlyphOutline(p->library, p->font, code, 0, metrics, size, buffer, matrix);
}

class GlyphworksDll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dll);
        create = dll.ordinal<CreateSurfaceFn>(1);
        close = dll.ordinal<CloseSurfaceFn>(2);
        newCh = dll.ordinal<NewChFn>(3);
        setFace = dll.ordinal<SetFaceFn>(4);
        setFragment = dll.ordinal<SetFragmentFn>(5);
        finish = dll.ordinal<FinishFn>(6);
        newChCbk = dll.ordinal<NewChCbkFn>(7);
        warning = dll.ordinal<WarningFn>(101);
        ASSERT_TRUE(create && close && newCh && setFace && setFragment && finish && newChCbk && warning);
    }
    td_test::Module dll{"glyphworks.dll"};
    CreateSurfaceFn create;
    CloseSurfaceFn close;
    NewChFn newCh;
    SetFaceFn setFace;
    SetFragmentFn setFragment;
    FinishFn finish;
    NewChCbkFn newChCbk;
    WarningFn warning;
};

TEST_F(GlyphworksDll, ExportsByOrdinalOnly) {
    for (const char* name : {"CreateSurface", "CloseSurface", "NewCh", "SetFace", "SetFragment", "FinishCharacter",
                             "NewChCbk", "TakeLastWarning"})
        EXPECT_EQ(dll.named<void*>(name), nullptr) << name;
}

TEST_F(GlyphworksDll, FinishesCharactersFromFontAndHandMadeOutlines) {
    const uint32_t lib = GlwOpenLibrary(GetModuleHandleA(nullptr), nullptr, 0, 0);
    ASSERT_NE(lib, 0u);
    const uint32_t font = GlwOpenFont(lib, "DejaVu Sans", 512, GLW_STYLE_BOLD);
    ASSERT_NE(font, 0u);
    GlwFontInfo info{};
    ASSERT_EQ(GlwGetFontInfo(font, &info), 1);
    FontPair pair{lib, font};

    WrenImage* layer = WrenImageCreate(160, 80, 32);
    WrenImageFillPixel(layer, 0xFF102030u);
    while (warning()) {
    }
    void* s = create(layer, 0);
    ASSERT_NE(s, nullptr);
    newChCbk(s, &pair, int32_t(GlwGetFontReference(lib, font)), info.outlineEm, &OutlineFromGlw, 'B');
    Face face{48, 1, 1, 0, 0, 10, 12.7, 0, 0};
    setFace(s, &face);
    setFragment(s, 1, 5, 2, 45, 3);  // OutlineOutShadow
    setFragment(s, 2, 2, 2, 0, 0);   // OutlineOut
    setFragment(s, 0, 0, 0, 0, 0);   // Face
    EXPECT_EQ(finish(s, 0, 0), 1);
    const char* w = warning();
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w, "Color Index 2 in use without Painter Assignment");
    EXPECT_EQ(warning(), nullptr);

    NativeOutline square;
    square.rect(0, 0, 700, 700);
    std::vector<uint8_t> bytes = square.bytes();
    struct {
        const void* buffer;
        int32_t count;
    } src{bytes.data(), int32_t(bytes.size())};
    newCh(s, &src, 'X', 1000);
    Face f2{30, 1, 1, 12, 0, 70, 20, 0, 0};
    setFace(s, &f2);
    setFragment(s, 0, 0, 0, 0, 0);
    EXPECT_EQ(finish(s, 0, 0), 2);

    // A malformed outline and an absurd size make no record.
    bytes[4] = 99;
    newCh(s, &src, 'Y', 1000);
    setFace(s, &f2);
    setFragment(s, 0, 0, 0, 0, 0);
    EXPECT_EQ(finish(s, 0, 0), 0);
    bytes[4] = 24;
    newCh(s, &src, 'Z', 1000);
    Face huge{1e6, 1, 1, 0, 0, 0, 0, 0, 0};
    setFace(s, &huge);
    setFragment(s, 0, 0, 0, 0, 0);
    EXPECT_EQ(finish(s, 0, 0), 0);
    close(s);
    GlwCloseFont(lib, font);
    GlwCloseLibrary(lib);
    WrenImageFree(layer);
}

}  // namespace
