// A page with a frame image, the engine font table over a font library of the
// test's own (every letter a solid box, with its raster and its outline) and
// the 2D character painter's static build behind a recording table.
#pragma once
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "box_font.h"
#include "colour_access.h"
#include "font_table.h"
#include "solidtype.h"
#include "text_fixture.h"
#include "text_render.h"

namespace rendertest {

// ---- the painter behind a recording table ----
struct PainterCall {
    // Fields are shared between operations: a soft shadow keeps its softness in width and its x
    // and y in angle and distance, a texture call keeps its mix in width, and FinishCharacter
    // keeps its mode in type. Fields an operation does not use stay zero.
    std::string op;
    int index = 0, type = 0, flags = 0;
    double width = 0, angle = 0, distance = 0;
    uint32_t code = 0, colour = 0;
    RampRecord ramp{};
    BevelRecord bevel{};
    TextureRecord texture{};
    FaceRecord face{};
};
// The log lives in a static inside an inline function, so all sources that include this header
// share one list.
inline std::vector<PainterCall>& calls() {
    static std::vector<PainterCall> c;
    return c;
}
// The reference points into the vector and is good only until the next call is recorded, so
// callers fill it in at once.
inline PainterCall& record(const char* op) {
    calls().push_back(PainterCall{});
    calls().back().op = op;
    return calls().back();
}

// Called by the recording table before a surface closes (NULL: nothing).
inline void (*&beforeClose())() {
    // The function returns a reference to the pointer, so a test sets the hook by assigning to
    // beforeClose().
    static void (*f)() = nullptr;
    return f;
}

// A warning the recording table hands out after every character (NULL: the painter's own).
inline const char*& fakeWarning() {
    static const char* w = nullptr;
    return w;
}

// The entries are matched to the table's members by position, so their order must follow
// GlyphPainterOps. The lambdas capture nothing, as they must turn into plain function pointers,
// and reach the log through the static functions above. Apart from NewCh, which is passed on
// without a log entry, the drawing calls are recorded first and then forwarded, so the log keeps
// the order of the calls.
inline const GlyphPainterOps& recordingPainter() {
    static const GlyphPainterOps o = {
        [](WrenImage* layer, double ratio) {
            record("CreateSurface");
            return CreateSurface(layer, ratio);
        },
        [](GlyphSurface* s) {
            record("CloseSurface");
            // The hook runs while the surface is still open, so a test can look at the state just
            // before closing.
            if (beforeClose()) beforeClose()();
            CloseSurface(s);
        },
        [](GlyphSurface* s, const void* a, uint32_t code, int32_t b) { NewCh(s, a, code, b); },
        [](GlyphSurface* s, const FaceRecord* f) {
            // The record is copied by value, so a test can read it after the caller's own is gone.
            // The pointer must not be null.
            record("SetFace").face = *f;
            SetFace(s, f);
        },
        [](GlyphSurface* s, int8_t index, int32_t type, double width, double angle, double distance) {
            PainterCall& c = record("SetFragment");
            c.index = index, c.type = type, c.width = width, c.angle = angle, c.distance = distance;
            SetFragment(s, index, type, width, angle, distance);
        },
        [](GlyphSurface* s, int32_t mode, int32_t flags) {
            PainterCall& c = record("FinishCharacter");
            c.type = mode, c.flags = flags;
            return FinishCharacter(s, mode, flags);
        },
        [](GlyphSurface* s, void* ref, int32_t value, int32_t info, ContourOutlineCallback cb, uint32_t code) {
            // Only the character code is logged; the outline callback and its arguments go
            // straight to the painter.
            record("NewChCbk").code = code;
            NewChCbk(s, ref, value, info, cb, code);
        },
        [](GlyphSurface* s, int32_t index) {
            record("SetNullColor").index = index;
            SetNullColor(s, index);
        },
        [](GlyphSurface* s, int32_t index, uint32_t colour) {
            PainterCall& c = record("SetColor");
            c.index = index, c.colour = colour;
            SetColor(s, index, colour);
        },
        [](GlyphSurface* s, int32_t index, const RampRecord* r) {
            PainterCall& c = record("SetRamp");
            c.index = index, c.ramp = *r;
            SetRamp(s, index, r);
        },
        [](GlyphSurface* s, int32_t index, const BevelRecord* b) {
            PainterCall& c = record("SetBevel");
            c.index = index, c.bevel = *b;
            SetBevel(s, index, b);
        },
        [](GlyphSurface* s, int32_t index, double softness, uint32_t colour, double x, double y) {
            PainterCall& c = record("SetSoftShadowColor");
            c.index = index, c.width = softness, c.colour = colour, c.angle = x, c.distance = y;
            SetSoftShadowColor(s, index, softness, colour, x, y);
        },
        [](GlyphSurface* s, int32_t index, const BevelRecord* b, const TextureRecord* t, double mix) {
            PainterCall& c = record("SetBevelTexture");
            c.index = index, c.bevel = *b, c.texture = *t, c.width = mix;
            SetBevelTexture(s, index, b, t, mix);
        },
        [](GlyphSurface* s, int32_t index, const RampRecord* r, const TextureRecord* t, double mix) {
            PainterCall& c = record("SetRampTexture");
            c.index = index, c.ramp = *r, c.texture = *t, c.width = mix;
            SetRampTexture(s, index, r, t, mix);
        },
        [] {
            // The painter's own warning is taken first even when a fake one replaces it, so the
            // painter sees the same call either way.
            const char* own = TakeLastWarning();
            return fakeWarning() ? fakeWarning() : own;
        },
    };
    return o;
}

// Returns copies, so the result stays valid while more calls are recorded. Names must match in
// full: "SetRamp" does not pick up "SetRampTexture".
inline std::vector<PainterCall> callsOf(const char* op) {
    std::vector<PainterCall> v;
    for (const PainterCall& c : calls())
        if (c.op == op) v.push_back(c);
    return v;
}
inline int countOf(const char* op) { return int(callsOf(op).size()); }

// A page of width x height with the box font, a frame image and the painter.
class RenderTest : public pagetest::TextTest {
protected:
    RenderTest(int width = 320, int height = 120) : frameWidth(width), frameHeight(height) {}
    void SetUp() override {
        // The base set-up comes first, because the lines below use its page, p and te.
        TextTest::SetUp();
        CgSwitches().styleLink = 0;  // the element's own colours, not its style slot's
        FontTableInstallHooks();
        // Binding returns the library that was bound before, which TearDown puts back. It has to
        // happen before the font table is built, so that the table is made from the box font.
        savedLibrary = FontLibraryBind(&boxFont());
        savedPainter = GlyphPainterBind(&recordingPainter());
        FontLibrarySetHandle(5);
        ASSERT_EQ(FontTableBuild(nullptr), 0);
        BuildTintTable();
        pool = PagePoolCreate(8 * 1024 * 1024);
        page->work->pagePool = pool;
        frame = WrenImageCreate(frameWidth, frameHeight, 1);
        LayoutSetFrameImage(p, frame);
        // The page gets the same pixel size as the frame image, so page positions and frame pixels
        // agree.
        p->pXPIXELS = uint16_t(frameWidth);
        p->pYLINES = uint16_t(frameHeight);
        te->txFont = 1;
        te->txEdge = 0;
        te->txShadow = 0;
        te->txSlant = 0;
        te->txKern = 0;
        te->txSCaps = 0;
        // Clears bits 7 to 15 and keeps the low seven: 0xFFFF would become 0x007F.
        te->txFlags &= uint16_t(~0xFF80u);
        te->txBase = 80;
        te->txTLXPos = 10;
        // The three colour kinds get pure red, blue and green, so a test can tell from a pixel
        // which kind painted it.
        colour(0, 255, 0, 0);
        colour(1, 0, 0, 255);
        colour(2, 0, 255, 0);
        // The logs are emptied last, so a test does not see calls made by the set-up itself.
        fontLog() = FontLog{};
        calls().clear();
    }
    void TearDown() override {
        // The page lets go of the frame before the image is freed, and the font selection is
        // released before the font table it came from.
        LayoutSetFrameImage(p, nullptr);
        WrenImageFree(frame);
        FontReleaseSelection(page->work.get());
        FontTableFree();
        FontLibrarySetHandle(0);
        FontLibraryBind(savedLibrary);
        GlyphPainterBind(savedPainter);
        PagePoolDestroy(pool);
        // The base goes last, since the steps above still use p and page.
        TextTest::TearDown();
    }
    // Both parts of a text colour kind, opaque.
    void colour(uint32_t kind, int r, int g, int b) { LayoutSetColorRGB(p, te, kind, 2, r, g, b); }
    // Types text measured by the font.
    void type(const char* text) {
        // Starts at the present count, so text is appended: with 3 characters there, "AB" goes in
        // at 3 and 4. The cast to uint8_t keeps codes above 127 from turning negative.
        int n = LayoutCountChars(p);
        for (const char* c = text; *c; ++c) LayoutInsertChar(p, n++, uint8_t(*c), 10, 0, 0);
        te->txFlags |= TX_DIRTY;
        LayoutUpdateCharWidths(p);
    }
    // Gives the element an extended style of a kind (the rest of the record zero).
    uint8_t* extended(int kind) {
        // The flag and the record belong together: the flag says that the element has an extended
        // style, the record holds it. The returned pointer leads to the stored bytes, so a test
        // can set more of them.
        te->txSCaps |= TX_NEWSTYLE;
        uint8_t style[STYLE_REC_BYTES] = {};
        style[0] = uint8_t(kind);
        uint8_t* s = LayoutCopyStyleRec(p, te, nullptr, 1, style);
        EXPECT_NE(s, nullptr);
        return s;
    }
    EngineRect render(int flags = 0, const EngineRect* clip = nullptr) {
        // The -1 values let a test tell a rectangle that was never filled in from a real one.
        EngineRect out{-1, -1, -1, -1};
        LayoutRenderTE(p, clip, flags, &out);
        return out;
    }
    // Rows lie one after another: in a frame 320 wide, (10, 2) is pixel 650. There is no range
    // check, so x and y must lie inside the frame.
    uint32_t px(int x, int y) const { return frame->pixels[size_t(y) * frame->width + x]; }
    void clearFrame() { WrenImageClear(frame); }
    // The bounding box of pixels for which test holds (left > right when none).
    template <class F> EngineRect inkBox(F&& test) const {
        // The edges start at opposite extremes so that the first hit sets all four. They are
        // inclusive: a single pixel at (4, 7) gives left = right = 4 and top = bottom = 7.
        EngineRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x)
                if (test(px(x, y))) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x);
                    r.bottom = std::max(r.bottom, y);
                }
        return r;
    }
    EngineRect inked() const {
        // The top byte is the alpha, so 0x01000000 counts as ink and 0x00FFFFFF does not.
        return inkBox([](uint32_t v) { return (v >> 24) != 0; });
    }

    const int frameWidth, frameHeight;
    const FontLibraryOps* savedLibrary = nullptr;
    const GlyphPainterOps* savedPainter = nullptr;
    PagePool* pool = nullptr;
    WrenImage* frame = nullptr;
};

// Colour channels of a frame pixel.
inline int red(uint32_t v) { return int(v >> 16 & 255); }
// The shift binds tighter than the mask: 0xFF336699 gives red 51, green 102 and blue 153.
inline int green(uint32_t v) { return int(v >> 8 & 255); }
inline int blue(uint32_t v) { return int(v & 255); }

}  // namespace rendertest
