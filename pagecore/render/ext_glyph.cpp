// One character of an extended style on the face context's painter surface:
// started from the font's outline, its face geometry, the painters of the
// style's colour indices, the fragments of the style kind, the soft shadow,
// the finish with its stacking and the painter's warning.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "api/font_call.h"
#include "colour_access.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text/text_chars.h"
#include "text_model.h"
#include "text_render.h"

namespace {

// Radians per degree with pi taken as 3.14: 180 degrees give 3.14.
constexpr double kStyleDegree = 0.017444444444444446;

// Colour indices of the style parts face, edge and shadow per kind; kinds 7
// and up (the kind field allows up to 15) share the last row.
const int8_t kColourIndices[STYLE_KIND_ROWS][3] = {
    {5, 3, 1}, {6, 1, 0}, {14, 2, 3}, {1, 4, 1}, {7, 11, 9}, {11, 4, 7}, {7, 11, 9}, {0, 0, 0},
};

int8_t styleByte(const uint8_t* s, int offset) { return int8_t(s[offset]); }
int16_t styleWord(const uint8_t* s, int offset) { return int16_t(s[offset] | s[offset + 1] << 8); }

// Working state of one character. The pointers are borrowed, and t begins as a row of
// kColourIndices and is rewritten while the painters are set, so the fragments must be added after
// that.
struct ExtCharacter {
    LAYOUT_REC* page;
    TE_RECORD* te;
    const uint8_t* style;
    FaceContext* face;
    const GlyphPainterOps* ops;
    int kind;
    // Painter colour index of each part; -1 marks a part whose mode is 3 or whose shadow is
    // suppressed.
    int8_t t[3];  // face, edge, shadow
    // Edge width, shadow distance and shadow angle. An edge of 10 at height 64 gives e = 1; a
    // shadow of 10 gives s = 2.
    double e, s, a;
    bool shadowOnly, noShadow;

    GlyphSurface* surface() const { return face->surface; }
    // The index is narrowed to eight bits together with any GW_COLOUR flag combined into it.
    void fragment(int colourIndex, int type, double width, double angle = 0, double distance = 0) const {
        ops->setFragment(surface(), int8_t(colourIndex), type, width, angle, distance);
    }
    uint32_t colour(uint32_t kindArg, int part) const { return LayoutGetColorBGRA(page, te, kindArg, part); }
    // The fragment number selects the style's settings and the index selects the painter's slot;
    // swapping them still compiles.
    void colourOf(int fragmentNumber, int index) const {
        ExtFragmentColour(page, te, fragmentNumber, style, index, face);
    }
};

// The rim painters of kind 2: flat colours, or ramps with the style's band.
void rimPainters(const ExtCharacter& c, int mask) {
    int start = 0, end = 0;
    LayoutGetColorWhere(c.page, c.te, 1, &start, &end);
    // Zero after the bias of 192 means no ramp width, and the rims are then painted in flat
    // colours.
    const int w = start - 192;
    const uint8_t* band = c.style + 0x62;
    // The fourth band byte is inverted into the top byte: bytes 0x10, 0x20, 0x30, 0 make
    // 0xFF102030.
    const uint32_t bandColour = uint32_t(255 - band[3]) << 24 | uint32_t(band[0]) << 16 | uint32_t(band[1]) << 8 | band[2];
    for (int i = 0; i < 10; ++i) {
        // A set bit leaves the rim out. Rim i uses colour kind i / 5 + 1, part i % 5, and painter
        // index 12 - i: rim 7 takes kind 2, part 2, index 5. addFragments counts on the same index
        // mapping.
        if (mask & (1 << i)) continue;
        const uint32_t colour = c.colour(uint32_t(i / 5 + 1), i % 5);
        if (w == 0) {
            c.ops->setColor(c.surface(), 12 - i, colour);
            continue;
        }
        RampRecord r{};
        r.corner1 = r.corner2 = r.corner3 = r.corner4 = colour;
        r.size = float(c.te->txHeight) * float(w) * 0.00444444f;
        r.bandColour = bandColour;
        // The rim number travels in the second byte of the kind: rim 2 asks for 0x301. The halving
        // below is in whole numbers, so 91 becomes 45 degrees.
        const int twice = LayoutGetColorAngleExt(c.page, c.te, uint32_t((i + 1) * 256 + 1));
        r.angle = (twice / 2) * kStyleDegree;
        r.offset = styleByte(c.style, 0x58 + i) * 0.01;
        c.ops->setRamp(c.surface(), 12 - i, &r);
    }
}

// The four ramps of kind 5.
void frameRamps(const ExtCharacter& c) {
    int start = 0, end = 0;
    LayoutGetColorWhere(c.page, c.te, 0, &start, &end);
    const int e = end - 64;
    const double r0 = LayoutGetColorAngle(c.page, c.te, 0) * 0.5;
    RampRecord r{};
    // Fills the corner colours of the shared record r. The ramp lambda sends whatever r holds, so
    // corners(0) has to come before indices 6 and 9, and corners(1) before 5 and 3.
    auto corners = [&](uint32_t kindArg) {
        r.corner1 = c.colour(kindArg, 0);
        r.corner2 = c.colour(kindArg, 1);
        r.corner3 = c.colour(kindArg, 3);
        r.corner4 = c.colour(kindArg, 2);
        r.bandColour = c.colour(kindArg, 4);
    };
    auto ramp = [&](int index, int sizeByte, int angleByte) {
        r.size = c.style[sizeByte] * c.te->txHeight * 0.00444444;
        // The style's signed byte turns this ramp away from the common angle r0, which keeps its
        // half degree.
        r.angle = (styleByte(c.style, angleByte) + r0) * kStyleDegree;
        r.offset = e * 0.01;
        c.ops->setRamp(c.surface(), index, &r);
    };
    corners(0);
    ramp(6, 0x4D, 0x51);
    ramp(9, 0x4C, 0x50);
    corners(1);
    ramp(5, 0x4E, 0x52);
    ramp(3, 0x4F, 0x53);
}

// Adds the fragments of the style kind in a fixed order per kind. It expects t, e, s and a to be
// final; g matters only to kind 2 in a shadow-only pass.
void addFragments(ExtCharacter& c, int g) {
    const double E = c.e, S = c.s, A = c.a;
    const int8_t* t = c.t;
    switch (c.kind) {
    case 0:
        c.fragment(t[2], GW_OUTLINE_OUT_SHADOW, E, A, S);
        if (c.te->txEdge) c.fragment(t[1], GW_OUTLINE_OUT, E);
        c.fragment(t[0], GW_FACE, 0);
        break;
    case 1: {
        const double e2 = E / 2;
        c.fragment(t[2], GW_OUTLINE_OUT_SHADOW, e2, A, S);
        c.fragment(t[1], GW_OUTLINE_OUT, e2);
        c.fragment(t[0], GW_FACE, 0);
        // A bevelled edge gives the inner half its own bevel on index 2, from colour parts 2 and 3
        // and with the balance negated, so an angle of 90 half degrees gives -0.5. A shadow-only
        // pass takes the plain branch.
        if (c.style[4] == 1 && !c.shadowOnly) {
            BevelRecord b{};
            b.kind = GW_FLAT_IN;
            b.highColour = c.colour(1, 2);
            b.lowColour = c.colour(1, 3);
            b.balance = -(LayoutGetColorAngle(c.page, c.te, 1) * 0.5) * 0.011111111111111112;
            // The edge is halved in whole numbers here while e2 is not: an edge of 5 counts as 2
            // for the bevel size and as 2.5 for the fragment width.
            b.size = c.te->txHeight * (c.te->txEdge / 2) * 0.0015625;
            c.ops->setBevel(c.surface(), 2, &b);
            c.fragment(2 | GW_COLOUR_AND, GW_OUTLINE_IN, e2);
        } else {
            c.fragment(t[1], GW_OUTLINE_IN, e2);
        }
        break;
    }
    case 2: {
        // Bits 0 to 9 leave out rims; bit 10 asks for an inner outline, which also needs rim 0 to
        // be present.
        const int mask = uint16_t(styleWord(c.style, 0x4C));
        if (!c.shadowOnly) rimPainters(c, mask);
        const double e2 = E / 2;
        const bool gs = c.shadowOnly;
        if (!(mask & (1 << 9)) && S > 0) c.fragment(gs ? g : 3, GW_OUTLINE_OUT_SHADOW, 10 * e2, A, S);
        // Runs from the widest outline to the narrowest. Outline j is rim j - 1, so 13 - j finds
        // the index rimPainters filled: j = 10 uses index 3. In a shadow-only pass they share g,
        // as no rim painters were set.
        for (int j = 10; j >= 1; --j)
            if (!(mask & (1 << (j - 1)))) c.fragment(gs ? g : 13 - j, GW_OUTLINE_OUT, j * e2);
        c.fragment(t[0], GW_FACE, 0);
        if ((mask & (1 << 10)) && !(mask & 1)) c.fragment(gs ? g : 12, GW_OUTLINE_IN, e2);
        break;
    }
    case 3: {
        if (c.shadowOnly) break;
        // The byte counts fifths of the edge width: 5 makes the extra rim as wide as the edge.
        const double F = c.style[0x4C] * 0.2;
        if (c.style[4] != 1) {
            c.fragment(1, GW_OUTLINE_OUT, F * E);
            c.fragment(1, GW_OUTLINE_IN, F * E);
            c.fragment(t[1], GW_OUTLINE_OUT, E);
            c.fragment(t[1], GW_OUTLINE_IN, E);
        } else {
            c.fragment(1, GW_OUTLINE_OUT, (F + 1) * E);
            c.fragment(t[1] + 2, GW_OUTLINE_OUT, E);
            c.fragment(-1, GW_FACE, 0);
            c.fragment(1 | GW_COLOUR_OR, GW_OUTLINE_IN, F * E);
        }
        break;
    }
    case 4: {
        const int extraWidth = c.style[0x88], extraDistance = c.style[0x89];
        if (c.shadowOnly) {
            c.ops->setNullColor(c.surface(), 3);
            c.ops->setNullColor(c.surface(), 5);
        } else {
            if (extraWidth) c.colourOf(4, 3);
            if (extraDistance) c.colourOf(5, 5);
        }
        // The second shadow adds its own width and distance to the run's: edge 10 plus 10 at
        // height 64 gives a W2 of 2.
        const double W2 = (c.te->txEdge + extraWidth) * c.te->txHeight * 0.0015625;
        const double S2 = (c.te->txShadow + extraDistance) * c.te->txHeight * 0.003125;
        if (extraWidth) {
            c.fragment(3, GW_OUTLINE_OUT_SHADOW, W2, A, S2);
            c.fragment(3, GW_OUTLINE_OUT, W2);
        }
        if (extraDistance) c.fragment(5, GW_OUTLINE_OUT_SHADOW, E, A, S2);
        // With byte 0x94 set, the parts are added as in kind 0 and the face uses index 13;
        // otherwise the face comes first and the shadow and edge are added inward as well as
        // outward.
        if (c.style[0x94]) {
            c.fragment(t[2], GW_OUTLINE_OUT_SHADOW, E, A, S);
            if (c.te->txEdge) c.fragment(t[1], GW_OUTLINE_OUT, E);
            c.fragment(t[0], GW_FACE, 0);
        } else {
            c.fragment(t[0], GW_FACE, 0);
            c.fragment(t[2], GW_OUTLINE_IN_SHADOW, E, A, S);
            c.fragment(t[2], GW_OUTLINE_OUT_SHADOW, E, A, S);
            if (c.te->txEdge) {
                c.fragment(t[1], GW_OUTLINE_OUT, E);
                c.fragment(t[1], GW_OUTLINE_IN, E);
            }
        }
        break;
    }
    case 5:
        if (c.shadowOnly) {
            for (int index : {3, 5, 6, 9}) c.ops->setNullColor(c.surface(), index);
        } else {
            frameRamps(c);
        }
        // Outlines of full, two-thirds and one-third width divide the edge into three bands, each
        // with its own ramp.
        c.fragment(3, GW_OUTLINE_OUT, E);
        c.fragment(5, GW_OUTLINE_OUT, E * 0.6666666666666666);
        c.fragment(6, GW_OUTLINE_OUT, E * 0.3333333333333333);
        c.fragment(t[0], GW_FACE, 0);
        c.fragment(9, GW_OUTLINE_IN, E * 0.3333333333333333);
        break;
    default:
        break;  // kinds 6 and up add no fragment
    }
}

}  // namespace

// Draws one character in a fixed order: start it from the font, set the face, set the painters,
// set the soft shadow, add the fragments, finish. Early returns leave face->drawn and face->lastX
// alone.
void LayoutRenderExtGlyph(LAYOUT_REC* page, StorePosition pos, const RowStore* glyph, TE_RECORD* te,
                          const TX_CHAR* cell, FaceContext* face) {
    // 1-2.
    if (!page || !te || !cell || !face || !face->surface || TEIsPictureCode(cell->txChar)) return;
    const GlyphPainterOps* ops = GlyphPainterBound();
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    const uint8_t* style = LayoutGetStyleRec(page, te, nullptr);
    if (!ops || !w || !style) return;
    ExtCharacter c{page, te, style, face, ops, style[0] & 15, {}, 0, 0, 0, false, false};
    std::memcpy(c.t, kColourIndices[c.kind < STYLE_KIND_ROWS ? c.kind : STYLE_KIND_ROWS - 1], sizeof c.t);
    c.e = te->txEdge * te->txHeight * 0.0015625;
    c.s = te->txShadow * te->txHeight * 0.003125;
    c.a = double(styleWord(style, 0x32));
    c.shadowOnly = (face->renderFlags & TEXT_RENDER_SHADOW_ONLY) != 0;
    c.noShadow = (face->renderFlags & TEXT_RENDER_NO_SHADOW) != 0;
    // 3. The face geometry, in the view's pixels.
    FaceRecord fr{};
    fr.size = te->txHeight;
    fr.heightScale = 1.0;
    // A width of 50 at height 100 and aspect 1 gives 0.5; a height of 0 would divide by zero and
    // takes 1.
    fr.widthScale = te->txHeight ? double(te->txWidth) / te->txHeight / LayoutPixelAspect(page) : 1.0;
    fr.slantX = te->txSlant;
    fr.slantY = 0;
    fr.posX = double(pos.x) - w->renderOrigin[0] - face->clip.left;
    fr.posY = double(pos.y) - w->renderOrigin[1] + 0.7 - face->clip.top;
    fr.styleValueA = styleByte(style, 1);
    fr.styleValueB = styleByte(style, 2);
    // 4-7. The font library is asked under the engine lock, which every path leaves.
    uint32_t code = cell->txChar;
    RowStoreEngineLockEnter();
    TESelectFont(page, te);
    // A space or tab leaves before the painter has started a character, unless the font uses glyph
    // processing and may have something to draw for it.
    if ((code == 0x20 || code == 9) && !TEFontUsesGlyphProcessing(page, te->txFont)) {
        RowStoreEngineLockLeave();
        return;
    }
    const uint32_t font = FontHandleFromSlot(w->fontHandle);
    FontInfoBlock info{};
    FontLibGetFontInfo(font, &info);
    const uint32_t fontValue = FontLibFontReference(FontLibraryHandle(), font);
    // This is a local whose address goes to the painter, so it is good only until this function
    // returns.
    GlyphOutlineContext reference{font, textwalk::verticalLayer(page) ? 1 : 0};
    const int hasUpper = FontLibHasCaseMapping(font, code);
    const int caps = te->txSCaps & 0x7F;
    // The low seven bits are the small-capital size in percent: 80 at height 50 gives 40. It
    // applies only when the mapping changes the letter, so capitals and digits keep the full
    // height.
    if (caps && hasUpper) {
        const uint16_t upper = CgTextHooks().upperCase ? CgTextHooks().upperCase(uint16_t(code)) : uint16_t(code);
        if (upper != code) {
            code = upper;
            fr.size = caps * te->txHeight * 0.01;
        }
    }
    // Comes after the case mapping, so the vertical form is looked up for the letter that is
    // really drawn.
    if (reference.vertical) code = FontLibVerticalForm(font, code);
    ops->newChCbk(face->surface, &reference, int32_t(fontValue), info.value136(), PageApiFontCall51, code);
    ops->setFace(face->surface, &fr);
    RowStoreEngineLockLeave();

    // Painters of the style parts.
    if (c.kind == 4 && style[0x94]) c.t[0] = 13;
    const int softness = style[0x31];
    // For kind 0, bits 0 to 2 hand face, edge and shadow over to the soft shadow's index 7.
    const uint8_t takeover = style[0x4C];
    for (int p = 0; p < 3; ++p) {
        const int index = c.t[p];
        const int mode = style[3 + p];
        const int texture = LayoutGetColorTexture(page, te, uint32_t(p)) % 64;
        const bool taken = c.kind == 0 && ((takeover >> p) & 1);
        if (c.shadowOnly) {
            if (mode < 2 || taken) c.t[p] = 7;
            else if (mode == 3) c.t[p] = -1;
            else ops->setNullColor(face->surface, index);
        } else if (taken && softness) {
            c.t[p] = c.noShadow ? -1 : 7;
        } else if (texture && mode < 2 && !(p == 1 && (c.kind == 2 || c.kind == 3 || c.kind == 5))) {
            // The image is stored with the face because the painter's texture record points at its
            // pixels.
            if (WrenImage* image = ExtFragmentTexture(page, te, p, style, index, glyph, pos, face))
                FaceSurfaceKeepImage(page, face, image);
        } else if (mode == 3) {
            c.t[p] = -1;
        } else {
            // A bevelled part on an odd index moves to the next one, 3 to 4 for the edge of kind
            // 0. The colour is set through the updated t, so painter and fragment agree.
            if (mode == 1 && c.kind != 1 && c.kind != 3 && (index & 1)) c.t[p] = int8_t(index + 1);
            c.colourOf(p, c.t[p]);
        }
    }

    // The soft shadow.
    int g = c.kind == 0 && takeover ? 7 : 0;
    // A shadow-only pass takes precedence over kind 3 in choosing the index.
    if (c.shadowOnly) g = 14;
    else if (c.kind == 3) g = 1;
    // Kind 3 sets this colour even with no softness or with shadows switched off.
    if ((softness && !c.noShadow) || c.kind == 3) {
        // Turns angle and distance into an offset with y negated: 90 degrees and distance 10 give
        // about (0, -10).
        const double a = styleWord(style, 0x2E) * kStyleDegree;
        const double d = style[0x30];
        ops->setSoftShadowColor(face->surface, g, softness + 1, LayoutGetColorBGRA(page, te, 0, 11),
                                float(d * std::cos(a)), -d * std::sin(a));
    }
    if (c.shadowOnly && softness == 0) return;  // started, never finished: no record

    addFragments(c, g);

    // Ending the character: stacking, finish, warning.
    int flags = 1;
    // The first character passes 0. Later ones pass 1, except when a negative angle meets a move
    // to the right or a positive angle a move to the left: a = -45, lastX 100 and x 120 give 0.
    if (!face->started) {
        flags = 0;
        face->started = 1;
    } else if ((c.a < 0 && pos.x > face->lastX) || (c.a > 0 && pos.x < face->lastX)) {
        flags = 0;
    }
    ops->finishCharacter(face->surface, (style[0] >> 5) & 1, flags);
    // Updated only after the comparison above, which needs the previous character's position.
    face->lastX = pos.x;
    if (const char* warning = ops->takeLastWarning())
        if (warning[0]) CgShowEngineMessage(0, warning, "pagecore.dll extended render", MSG_OWNER_HOST);
    face->drawn = 1;
}
