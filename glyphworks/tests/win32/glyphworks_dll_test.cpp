// glyphworks.dll driven as the page engine drives it: loaded by name, every
// operation resolved by ordinal, declarations written from the interface alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "glw32.h"
#include "native_outline.h"
#include "td_testsupport.h"
#include "wrenmix.h"

namespace {

// Crosses the DLL boundary as raw memory, so the order and types of the nine doubles are the
// contract. The tests fill it by position: {30, 1, 1, 12, 0, 70, 20, 0, 0} means size 30, slantX
// 12, posX 70 and posY 20.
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
// Field order is part of the binary interface. With eight-byte alignment of doubles, size starts
// at offset 24 after five 32-bit fields, and padding follows bandColour before angle at 40.
struct Ramp {
    int32_t reserved;
    uint32_t corner1, corner2, corner3, corner4;
    double size;
    uint32_t bandColour;
    double angle, offset;
};
// The three 32-bit fields take 12 bytes, so balance is padded to offset 16 where doubles align to
// eight.
struct Bevel {
    int32_t kind;
    uint32_t high, low;
    double balance, size;
};
// Only borrows the texels. The test supplies width * height * 4 bytes and keeps them alive until
// the surface is closed.
struct Texture {
    const void* texels;
    int32_t width, height, offsetX, offsetY;
    double angle;
};
// Borrows the caller's width * height 32-bit pixels, which the painter writes in place.
struct Swatch {
    uint32_t* pixels;
    int32_t width, height;
};
using SetNullColorFn = void (*)(void*, int32_t);
using SetColorFn = void (*)(void*, int32_t, uint32_t);
using SetRampFn = void (*)(void*, int32_t, const Ramp*);
using SetBevelFn = void (*)(void*, int32_t, const Bevel*);
using SetSoftShadowFn = void (*)(void*, int32_t, double, uint32_t, double, double);
using SetBevelTextureFn = void (*)(void*, int32_t, const Bevel*, const Texture*, double);
using SetRampTextureFn = void (*)(void*, int32_t, const Ramp*, const Texture*, double);
using SwatchFn = void (*)(const Swatch*, const Ramp*);

// Travels through NewChCbk as an untyped pointer and comes back as the callback's ref, so it must
// outlive every finish that may ask for outlines.
struct FontPair {
    uint32_t library, font;
};
// Bridges the DLL's callback signature to GlwGlyphOutline: unpacks the library and font handles
// from ref, puts 0 in the argument the callback lacks, and returns the result unchanged.
int32_t OutlineFromGlw(void* ref, uint32_t code, void* metrics, uint32_t size, void* buffer, const void* matrix) {
    auto* p = static_cast<FontPair*>(ref);
    return GlwGlyphOutline(p->library, p->font, code, 0, metrics, size, buffer, matrix);
}

// Loads the DLL and resolves its operations anew for each test. A character is driven in one order
// throughout: newCh or newChCbk starts it, then setFace, then any painters, then the fragments,
// and finish ends it.
class GlyphworksDll : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test calls through a null
    // pointer.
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
        // Null checks prove only that an ordinal exists. A wrong signature in the aliases above
        // would still pass here and go astray at the call.
        ASSERT_TRUE(create && close && newCh && setFace && setFragment && finish && newChCbk && warning);
        setNullColor = dll.ordinal<SetNullColorFn>(10);
        setColor = dll.ordinal<SetColorFn>(11);
        setRamp = dll.ordinal<SetRampFn>(12);
        setBevel = dll.ordinal<SetBevelFn>(13);
        setSoftShadow = dll.ordinal<SetSoftShadowFn>(14);
        setBevelTexture = dll.ordinal<SetBevelTextureFn>(15);
        setRampTexture = dll.ordinal<SetRampTextureFn>(16);
        swatch = dll.ordinal<SwatchFn>(100);
        ASSERT_TRUE(setNullColor && setColor && setRamp && setBevel && setSoftShadow && setBevelTexture &&
                    setRampTexture && swatch);
    }
    td_test::Module dll{"glyphworks.dll"};
    // None of these pointers has an initial value. They hold something only after SetUp has run,
    // and stay usable only while dll is loaded.
    CreateSurfaceFn create;
    CloseSurfaceFn close;
    NewChFn newCh;
    SetFaceFn setFace;
    SetFragmentFn setFragment;
    FinishFn finish;
    NewChCbkFn newChCbk;
    WarningFn warning;
    SetNullColorFn setNullColor;
    SetColorFn setColor;
    SetRampFn setRamp;
    SetBevelFn setBevel;
    SetSoftShadowFn setSoftShadow;
    SetBevelTextureFn setBevelTexture;
    SetRampTextureFn setRampTexture;
    SwatchFn swatch;
};

// Looks up the names as void* because nothing is called; a name that resolves would widen the
// interface beyond its ordinals.
TEST_F(GlyphworksDll, ExportsByOrdinalOnly) {
    for (const char* name : {"CreateSurface", "CloseSurface", "NewCh", "SetFace", "SetFragment", "FinishCharacter",
                             "NewChCbk", "TakeLastWarning", "SetNullColor", "SetColor", "SetRamp", "SetBevel",
                             "SetSoftShadowColor", "SetBevelTexture", "SetRampTexture", "PaintRampSwatch"})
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
    // Reading a warning also removes it, so this loop empties what earlier work left behind and
    // the first one read below comes from this test.
    while (warning()) {
    }
    void* s = create(layer, 0);
    ASSERT_NE(s, nullptr);
    // Passes the address of pair as the callback's ref; OutlineFromGlw casts it back to FontPair.
    newChCbk(s, &pair, int32_t(GlwGetFontReference(lib, font)), info.outlineCell, &OutlineFromGlw, 'B');
    Face face{48, 1, 1, 0, 0, 10, 12.7, 0, 0};
    setFace(s, &face);
    // No painter is assigned anywhere in this test. The fragments use indices 1, 2 and 0, yet
    // exactly one warning is expected, for index 2.
    setFragment(s, 1, 5, 2, 45, 3);  // OutlineOutShadow
    setFragment(s, 2, 2, 2, 0, 0);   // OutlineOut
    setFragment(s, 0, 0, 0, 0, 0);   // Face
    // The first recorded character gives 1 and the second, below, gives 2; 0 means that no record
    // was made.
    EXPECT_EQ(finish(s, 0, 0), 1);
    const char* w = warning();
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w, "Color Index 2 in use without Painter Assignment");
    EXPECT_EQ(warning(), nullptr);

    NativeOutline square;
    square.rect(0, 0, 700, 700);
    std::vector<uint8_t> bytes = square.bytes();
    // Holds a pointer into bytes rather than a copy, so the edits to bytes[4] below reach the DLL
    // through the same src. The vector must not be resized while src is in use.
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
    // Byte 4 is back to 24, which leaves the size of 1e6 as the reason for the 0 expected here.
    newCh(s, &src, 'Z', 1000);
    Face huge{1e6, 1, 1, 0, 0, 0, 0, 0, 0};
    setFace(s, &huge);
    setFragment(s, 0, 0, 0, 0, 0);
    EXPECT_EQ(finish(s, 0, 0), 0);
    // The surface goes before the layer it was created on, and the font before its library.
    close(s);
    GlwCloseFont(lib, font);
    GlwCloseLibrary(lib);
    WrenImageFree(layer);
}

TEST_F(GlyphworksDll, DrawsATexturedBevelledSoftShadowedLine) {
    const uint32_t lib = GlwOpenLibrary(GetModuleHandleA(nullptr), nullptr, 0, 0);
    ASSERT_NE(lib, 0u);
    const uint32_t font = GlwOpenFont(lib, "DejaVu Sans", 512, GLW_STYLE_BOLD);
    ASSERT_NE(font, 0u);
    GlwFontInfo info{};
    ASSERT_EQ(GlwGetFontInfo(font, &info), 1);
    FontPair pair{lib, font};
    const int W = 240, H = 90;
    WrenImage* layer = WrenImageCreate(W, H, 32);
    WrenImageFillPixel(layer, 0x00000000u);
    std::vector<uint8_t> texels(8 * 8 * 4);
    // i / 4 is the texel index, so all four bytes of a texel, alpha included, are equal. Texels 0,
    // 3 and 6 of row 0 are bright; since 8 % 3 is 2, row 1 has columns 1, 4 and 7, which gives
    // diagonal stripes.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t((i / 4) % 3 == 0 ? 250 : 30);
    Texture tex{texels.data(), 8, 8, 0, 0, 30};
    Bevel bevel{3, 0xFFFFFFFFu, 0xFF202020u, 0.0, 2.0};  // eFlatIn
    // The low byte is red, as the dump below reads it, so the corners are opaque red, green, blue
    // and yellow, in that order.
    Ramp ramp{0, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu, 3.0, 0xFFFFFFFFu, 0.5, 0.0};
    // The last warning is the process's: the DLL stays loaded once its workers have started.
    while (warning()) {
    }
    void* s = create(layer, 0);
    // Characters stand at x 10, 70 and 130, which leaves the corners of the 240 pixel wide layer
    // free for the checks below.
    double x = 10;
    for (uint32_t code : {'T', 'D', 'O'}) {
        newChCbk(s, &pair, int32_t(GlwGetFontReference(lib, font)), info.outlineCell, &OutlineFromGlw, code);
        Face face{48, 1, 1, 0, 0, x, 14.7, 0, 0};
        setFace(s, &face);
        // Painters are set again for every character. Indices 0, 1 and 2 are all assigned before
        // the fragments name them, which is why no warning is expected afterwards.
        setBevelTexture(s, 0, &bevel, &tex, 0.0);
        setRampTexture(s, 1, &ramp, &tex, 0.5);
        setColor(s, 2, 0xFF3060C0u);
        setSoftShadow(s, 0, 6, 0xC0000000u, 5, 4);
        setFragment(s, 2, 2, 2.0, 0, 0);  // OutlineOut
        setFragment(s, 1, 0, 0, 0, 0);    // Face
        setFragment(s, 0, 1, 2.0, 0, 0);  // OutlineIn, the bevel
        // Only a record is asked for here, so any positive number will do.
        EXPECT_GT(finish(s, 1, 0), 0) << char(code);
        x += 60;
    }
    {
        const char* w = warning();
        EXPECT_EQ(w, nullptr) << (w ? w : "");
    }
    // The layer belongs to the test, so its pixels can still be read once the surface is closed.
    close(s);
    if (const char* out = getenv("GLYPHWORKS_DUMP")) {  // a picture for a person to look at
        if (FILE* f = fopen(out, "wb")) {
            // Binary PPM: a text header, then three bytes per pixel with no alpha.
            fprintf(f, "P6\n%d %d\n255\n", W, H);
            for (int i = 0; i < W * H; ++i) {
                const uint32_t p = layer->pixels[i], a = p >> 24;
                // Multiplies each channel by alpha, which shows the layer over black: red 255 at
                // alpha 128 becomes 255 * 128 / 255 = 128.
                const unsigned char rgb[3] = {uint8_t((p & 0xFF) * a / 255), uint8_t(((p >> 8) & 0xFF) * a / 255),
                                              uint8_t(((p >> 16) & 0xFF) * a / 255)};
                fwrite(rgb, 1, 3, f);
            }
            fclose(f);
        }
    }
    // Strong face and edge pixels (the textures lower their alpha), the soft
    // shadow's faint ones below and right of the characters, untouched corners.
    int strong = 0, faint = 0;
    // The two counts never overlap, and alpha from 100 to 128 falls in neither, so a pixel between
    // the two kinds proves nothing either way.
    for (int i = 0; i < W * H; ++i) {
        const uint32_t a = layer->pixels[i] >> 24;
        strong += a > 128;
        faint += a > 0 && a < 100;
    }
    EXPECT_GT(strong, 1000);
    EXPECT_GT(faint, 200);
    // The layer was filled with 0, so any paint that strayed to the first or last pixel would
    // show.
    EXPECT_EQ(layer->pixels[0], 0u);
    EXPECT_EQ(layer->pixels[W * H - 1], 0u);
    // The swatch export.
    std::vector<uint32_t> sw(16 * 8, 0);
    Swatch image{sw.data(), 16, 8};
    swatch(&image, &ramp);
    // The buffer starts at 0, so an alpha near 255 proves that the swatch was painted. A low byte
    // above 200 fits corner1, 0xFF0000FF, and 254 leaves room for rounding.
    EXPECT_GE(sw[0] >> 24, 254u);
    EXPECT_GT(sw[0] & 0xFF, 200u);
    GlwCloseFont(lib, font);
    GlwCloseLibrary(lib);
    WrenImageFree(layer);
}

}  // namespace
