// The default page and fitting loaded pages to the display.
#include "default_page.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine_settings.h"
#include "layout_ops.h"
#include "record/layout_internal.h"

namespace {

// Takes the colour as 0xRRGGBB: 0xDDB00A becomes DD, B0, 0A. Bits above the low 24 are dropped.
RGBX rgb(uint32_t v, uint8_t xpar = 0) { return RGBX{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), xpar}; }

// The two colours of one slot and the xpar value they share.
struct Pair {
    uint32_t a, b;
    uint8_t xpar = 0;
};
// A slot with a single colour is a pair of equal ones, so the fill loops need no special case.
Pair one(uint32_t v, uint8_t x = 0) { return Pair{v, v, x}; }

// Text style colours [part][slot]: the first colour goes to stops 0 and 2, the second to stop 1.
const Pair kTextColours[3][16] = {
    {one(0xF3F3F3), one(0xDDB00A), one(0x6CED08), one(0x12D9A4), one(0x0799FD), one(0x6E06FE), one(0xFD07B1),
     one(0xFE1008), {0xF90678, 0x6D05FD}, {0x13DC9B, 0x256A00}, {0xEAB715, 0xF82709}, {0x9C82BA, 0xF35361},
     {0xF96078, 0x6D3252}, {0xB7CAA3, 0x256A32}, {0xF9BA63, 0xF8B363}, one(0x175361)},
    {one(0xC56797), one(0x32DAFA), one(0xD953D0), one(0x6FA11F), one(0xC59868), one(0x7280BA), one(0x5AD261),
     one(0x979797), one(0x717FB9), {0x0A0A0A, 0x36D08F}, {0xFFDA7F, 0x694B00}, {0x032B2B, 0x2B2B8F},
     one(0x0D7F0F), {0x0A0A0A, 0x051C8F}, {0xFF1C7F, 0x690500}, {0x2B032B, 0x2B2B03}},
    {one(0x686A68), one(0x2153FF), one(0x9D9A00), one(0x006841), one(0xD9F0FE), one(0xC2A0EE), one(0xA6009E),
     one(0x7F0400), one(0x4E619B), one(0x003520), one(0x242423), one(0, 73), one(0, 120), one(0), one(0), one(0)},
};
// Indexed by slot and used for parts 0 and 1 alike; a goes to stop 0 and b to stop 1.
const Pair kDrawColours[16] = {
    one(0x858585), one(0xF3F3F3), one(0xDAB911), one(0xD206FE), one(0x1AD1DF), one(0xFE1008),
    one(0x11FC26), one(0x1B2CFF), {0xB2619B, 0x4EC59B}, {0x2CF326, 0x0035E8}, {0x2424EB, 0xEC2423},
    {0x1E2832, 0x3C4650, 73}, one(0xA26ADE), one(0x388BA9), one(0xCDA6C0), one(0x956D35),
};
// One colour per part, laid under every slot before the tables above replace some of them.
const uint32_t kBaseColours[3] = {0xC2C2C2, 0x405E5E, 0x202020};

struct DrawStyleDefault {
    uint8_t primitive, code;
    int8_t bevel, bevelType;
};
// Rows 0-7 belong to style slots 8-15, and each code is its slot plus one. Row 0 also fills the
// slots after them.
const DrawStyleDefault kDrawStyles[8] = {{0x01, 9, 4, 1},  {0x81, 10, 8, 0}, {0x81, 11, 10, 1}, {0x06, 12, 13, 0},
                                         {0x08, 13, 10, 1}, {0x08, 14, 8, 1}, {0x08, 15, 8, 1},  {0x08, 16, 8, 1}};
struct TextStyleDefault {
    int16_t font, height;
    int8_t leading, shadow, shadowType;
    uint8_t edgeByte;
};
// Same row order as kDrawStyles: row i is slot 8 + i, and row 0 serves the slots from 16 up too.
const TextStyleDefault kTextStyles[8] = {{3, 50, 8, 4, 0, 8},  {52, 90, 8, 5, 0, 0}, {182, 65, 8, 4, 1, 0},
                                         {192, 60, 8, 2, 0, 0}, {92, 60, 8, 9, 14, 0}, {120, 55, 8, 0, 0, 0},
                                         {200, 65, 8, 0, 0, 0}, {3, 58, 8, 4, 0, 0}};

// Fields not set here stay zero through the value initialisation.
GE_RECORD drawStyle(int i) {
    GE_RECORD g{};
    g.gPrimitive = kDrawStyles[i].primitive;
    g.gCode = kDrawStyles[i].code;
    g.gBevl = kDrawStyles[i].bevel;
    g.gBevlType = kDrawStyles[i].bevelType;
    g.gShdwDir = 7;
    return g;
}
TE_RECORD textStyle(int i, int slot, float aspect) {
    TE_RECORD t{};
    t.txFont = kTextStyles[i].font;
    t.txHeight = kTextStyles[i].height;
    t.txLeading = kTextStyles[i].leading;
    t.txShadow = kTextStyles[i].shadow;
    t.txShdwType = kTextStyles[i].shadowType;
    t.txEdgeType = kTextStyles[i].edgeByte;
    t.txShdwDir = 7;
    // The width follows from the height and is cut, not rounded: height 65 at an aspect of 0.9
    // gives 58.
    t.txWidth = int16_t(t.txHeight * aspect);
    TxSetCGroup(&t, slot);
    return t;
}

// The walks below go through the record layer's bounded walk: they stop at an
// index outside the pool and at a cycle, so a damaged page cannot hold them.
template <class F> void forEachGE(LAYOUT_REC* p, int layer, F&& fn) {
    lay::walk(p, p->GEFirst[layer], 4, [&](int i) { fn(LayoutRec<GE_RECORD>(p, i)); return true; });
}
// Hands over the head of each text list, both those of the layers and those inside graphic
// elements. It sets xLayer as it goes and leaves it on the last layer, so callers save and restore
// it.
template <class F> void forEachTextList(LAYOUT_REC* p, F&& fn) {
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        p->xLayer = int16_t(L);
        fn(p->TEFirst[L]);
        forEachGE(p, L, [&](GE_RECORD* ge) {
            if (GeHasText(ge)) fn(ge->TEFirst);
        });
    }
}
template <class F> void forEachTE(LAYOUT_REC* p, int head, F&& fn) {
    lay::walk(p, head, 4, [&](int i) { fn(LayoutRec<TE_RECORD>(p, i)); return true; });
}
// Visits the runs that hang from te, but not te itself.
template <class F> void forEachRun(LAYOUT_REC* p, TE_RECORD* te, F&& fn) {
    forEachTE(p, lay::RunHead(te), fn);
}
template <class F> void forEachChar(LAYOUT_REC* p, TE_RECORD* te, F&& fn) {
    lay::walk(p, te->txFirst, 1, [&](int i) { fn(LayoutRec<TX_CHAR>(p, i)); return true; });
}

}  // namespace

// Places a box a third of the way in with a fifth of the page's size: 720 pixels across give x 240
// and width 144. The links stay zero here, so a caller that puts the element in a list must set
// them to -1 itself.
void LayoutInitDefaultGE(GE_RECORD* ge) {
    if (!ge) return;
    const EngineSettings& s = CgSettings();
    std::memset(ge, 0, sizeof *ge);
    ge->gPrimitive = 1;
    ge->gCode = '?';
    ge->gShdwDir = 7;
    ge->gCrsr[0] = int16_t(s.pageWidth / 3);
    ge->gCrsr[1] = int16_t(s.pageHeight / 3);
    ge->gSize[0] = int16_t(s.pageWidth / 5);
    ge->gSize[1] = int16_t(s.pageHeight / 5);
}

// Builds the page from nothing: runtime fields saved, record cleared, sizes, cell pool, colours
// and styles set, then the lists. The page must not be NULL, and the unnamed argument has no
// effect. With withLists, each layer gets one graphic and one text element while cells last.
void LayoutResetToDefault(LAYOUT_REC* p, int, int withLists) {
    const EngineSettings& s = CgSettings();
    // Read before the clearing, which would wipe them; these five fields and the LF_NQL flag are
    // all that survives of the old record.
    const uint32_t frame = p->frameImage, info = p->pInfo, rtv = p->rtValue, ani = p->aniBlock, rtb = p->rtBlock;
    const bool nql = (p->flags & LF_NQL) != 0;
    std::memset(p, 0, sizeof *p);
    p->frameImage = frame;
    p->pInfo = info;
    p->rtValue = rtv;
    p->aniBlock = ani;
    p->rtBlock = rtb;
    if (nql) p->flags |= LF_NQL;

    const int W = s.pageWidth, H = s.pageHeight;
    p->fileCode = LAYOUT_FILE_CODE;
    p->slyVersion = LAYOUT_VERSION;
    p->pXPIXELS = uint16_t(W);
    p->pYLINES = uint16_t(H);
    // The window's right and bottom are inclusive, hence the minus one. LayoutScaleToDisplay
    // recognises a full-page window by the same values.
    p->pWINDOW[2] = int16_t(W - 1);
    p->pWINDOW[3] = int16_t(H - 1);
    p->flags |= LF_VALIDLOCALMODS;
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(p)) {
        EngineRect r;
        CgGetSafeTitleArea(p, &r);
        w->frameOffset[0] = r.left;
        w->frameOffset[1] = r.top;
        w->frameOffset[2] = r.right;
        w->frameOffset[3] = r.bottom;
    }
    p->pixelAspect = float(s.pixelAspect);
    // The pool has to be set up before the first LayoutAllocCells below, and after the clearing,
    // which would undo it.
    LayoutInitCellPool(p);
    p->CRFlags = 1;
    // The recently used lists start as slots 8 to 15 in order, the eight slots with styles of
    // their own.
    for (int i = 0; i < 8; ++i) p->TEStyleMRU[i] = p->GEStyleMRU[i] = uint8_t(8 + i);
    p->backDrop = 3;
    p->backDropPat = 0;
    p->bkXVideo = 1;
    LayoutSetDefaultTabStops(p);
    p->bkDropColor[0] = p->bkDropColor[1] = RGBX{0, 0, 0, 255};

    // The base colours go into all 32 slots first. The next two loops overwrite slots 0-15, so
    // slots 16-31 keep the base.
    for (int slot = 0; slot < 32; ++slot)
        for (int part = 0; part < 3; ++part) {
            for (int stop = 0; stop < 3; ++stop) p->TEColor[stop][part][slot] = rgb(kBaseColours[part]);
            for (int stop = 0; stop < 2; ++stop) p->GEColor[stop][part][slot] = rgb(kBaseColours[part]);
        }
    for (int part = 0; part < 3; ++part)
        for (int slot = 0; slot < 16; ++slot) {
            const Pair& c = kTextColours[part][slot];
            p->TEColor[0][part][slot] = p->TEColor[2][part][slot] = rgb(c.a, c.xpar);
            p->TEColor[1][part][slot] = rgb(c.b, c.xpar);
        }
    // Part 2 is left out here and so keeps its base colour in every slot.
    for (int slot = 0; slot < 16; ++slot) {
        const Pair& c = kDrawColours[slot];
        p->GEColor[0][0][slot] = p->GEColor[0][1][slot] = rgb(c.a, c.xpar);
        p->GEColor[1][0][slot] = p->GEColor[1][1][slot] = rgb(c.b, c.xpar);
    }
    // All 24 slots get row 0, then the loop below replaces the first eight. In the other order
    // their own styles would be lost.
    for (int slot = 8; slot < 32; ++slot) {
        GE_RECORD g = drawStyle(0);
        g.gCode = uint8_t(slot + 1);
        p->drawStyle[slot - 8] = g;
        p->textStyle[slot - 8] = textStyle(0, slot, p->pixelAspect);
    }
    for (int i = 0; i < 8; ++i) {
        p->drawStyle[i] = drawStyle(i);
        p->textStyle[i] = textStyle(i, 8 + i, p->pixelAspect);
    }

    if (withLists) {
        for (int L = 0; L < LAYOUT_LAYERS; ++L) {
            // The cell index is turned into a record pointer only after it is known not to be
            // negative, which is how a full pool is reported.
            int c = LayoutAllocCells(p, 32);
            if (c < 0) break;
            auto* ge = LayoutRec<GE_RECORD>(p, c);
            LayoutInitDefaultGE(ge);
            // -1 ends a list or says there is none; these links would otherwise stay at the zero
            // of the default element.
            ge->gGENext = -1;
            ge->gPolypoints = -1;
            ge->TEFirst = -1;
            ge->gID = LayoutNewElementId(p);
            ge->gFlags = uint8_t(ge->gFlags & ~(GE_LOCALMOD | GE_CLOCK));
            p->GEFirst[L] = int16_t(c);
            p->GEIndex[L] = 0;
        }
        for (int L = 0; L < LAYOUT_LAYERS; ++L) {
            int c = LayoutAllocCells(p, 32);
            if (c < 0) break;
            auto* te = LayoutRec<TE_RECORD>(p, c);
            LayoutInitDefaultTE(p, te);
            te->txTEExt = -1;
            te->txTENext = -1;
            LayoutInitTEChars(p, te);
            p->TEFirst[L] = int16_t(c);
            p->TEIndex[L] = 0;
        }
        p->xLayer = 0;
        // Marks the ids as valid, so that LayoutAssignElementIds below does not number the new
        // elements again but goes straight to rebuilding.
        p->flags |= LF_VALIDID;
    } else {
        // The clearing left zeros here, while an empty layer is marked by -1, the value
        // LayoutEnsureLayerLists tests for.
        for (int L = 0; L < LAYOUT_LAYERS; ++L) p->TEFirst[L] = p->GEFirst[L] = -1;
    }
    LayoutAssignElementIds(p);
    // Done last, when the lists and their indexes are in place for the lookup.
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
}

// Gives each layer without a graphic or text list one element; lists that exist are not touched.
// The text element takes its style from templ, or from the default one when templ is NULL. If the
// pool is full, the head stays -1 and the walk goes on with the next layer.
void LayoutEnsureLayerLists(LAYOUT_REC* p, const TE_RECORD* templ) {
    TE_RECORD def;
    if (!templ) {
        LayoutInitDefaultTE(p, &def);
        templ = &def;
    }
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        if (p->GEFirst[L] == -1) {
            int c = LayoutAllocCells(p, 32);
            if (c >= 0) {
                auto* ge = LayoutRec<GE_RECORD>(p, c);
                LayoutInitDefaultGE(ge);
                ge->gGENext = -1;
                ge->gPolypoints = -1;
                ge->TEFirst = -1;
                p->GEFirst[L] = int16_t(c);
                p->GEIndex[L] = 0;
            }
        }
        if (p->TEFirst[L] == -1) {
            int c = LayoutAllocCells(p, 32);
            if (c >= 0) {
                auto* te = LayoutRec<TE_RECORD>(p, c);
                // Only the first 30 bytes come from the template. The link, the characters, the
                // caret index and the extension are then set afresh, so the new element shares no
                // list or text with it.
                std::memcpy(te, templ, 30);
                te->txTENext = -1;
                // Read from the template and set again after the characters are made, so the steps
                // in between cannot change the group the element ends up with.
                int group = TxCGroup(templ);
                LayoutInitTEChars(p, te);
                te->txIndex = 0;
                te->txFlags = uint16_t(te->txFlags & ~TX_XLINK);
                te->txTEExt = -1;
                TxSetCGroup(te, group);
                p->TEFirst[L] = int16_t(c);
                p->TEIndex[L] = 0;
                if (TxNewStyle(templ)) {
                    // The template may lie in the pool; take its style data first.
                    TE_RECORD t = *templ;
                    int16_t saved = p->xLayer;
                    uint8_t* d = nullptr;
                    uint8_t buf[STYLE_REC_BYTES];
                    // A template inside the pool is passed as it is, and one outside it through
                    // the local copy, since the lookup takes a pointer that is not const.
                    if (LayoutCellIndexOf(p, templ) >= 0) d = LayoutGetStyleRec(p, const_cast<TE_RECORD*>(templ), nullptr);
                    else d = LayoutGetStyleRec(p, &t, nullptr);
                    if (d) {
                        // The style data goes to a local buffer before te gets its own, so the
                        // source does not depend on what that call does to the pool.
                        std::memcpy(buf, d, sizeof buf);
                        LayoutCopyStyleRec(p, te, nullptr, 1, buf);
                    }
                    // Puts the layer back to what it was before the style calls.
                    p->xLayer = saved;
                }
            }
        }
    }
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
}

// Numbers a page once: while LF_VALIDID is set, existing ids are kept and just the rebuild runs.
// Otherwise every element gets a new id in layer order, a text element before its runs and a
// graphic before the text inside it, and its local-modification mark is cleared.
void LayoutAssignElementIds(LAYOUT_REC* p) {
    if (!(p->flags & LF_VALIDID)) {
        LayoutResetElementIds(p);
        p->flags |= LF_VALIDID;
        // The numbering moves xLayer along with the lists it walks, so the operator's layer is
        // kept for later.
        int16_t saved = p->xLayer;
        auto textList = [&](int head) {
            forEachTE(p, head, [&](TE_RECORD* te) {
                te->txID = LayoutNewElementId(p);
                TxSetLocalMod(te, false);
                forEachRun(p, te, [&](TE_RECORD* run) {
                    run->txID = LayoutNewElementId(p);
                    TxSetLocalMod(run, false);
                });
            });
        };
        for (int L = 0; L < LAYOUT_LAYERS; ++L) {
            p->xLayer = int16_t(L);
            textList(p->TEFirst[L]);
            forEachGE(p, L, [&](GE_RECORD* ge) {
                ge->gID = LayoutNewElementId(p);
                ge->gFlags = uint8_t(ge->gFlags & ~(GE_LOCALMOD | GE_CLOCK));
                if (GeHasText(ge)) textList(ge->TEFirst);
            });
        }
        p->xLayer = saved;
    }
    LayoutRebuildElementIds(p);
}

// Moves symbol characters between block 0xFF00 and block 0xE800 when page and engine differ in
// DBCS mode; when they agree nothing changes. A second run is harmless, because a moved code no
// longer meets the test.
void LayoutConvertSymbolCodes(LAYOUT_REC* p) {
    int16_t saved = p->xLayer;
    bool pageDbcs = (p->flags & LF_DBCS) != 0;
    bool engineDbcs = CgIsDbcsMode() != 0;
    forEachTextList(p, [&](int head) {
        forEachTE(p, head, [&](TE_RECORD* te) {
            forEachChar(p, te, [&](TX_CHAR* c) {
                // The sum wraps in 16 bits: 0xFF21 + 0xE900 is 0x1E821, stored as 0xE821. The
                // other branch adds 0x1700 and leads back to 0xFF21.
                if (pageDbcs && !engineDbcs && c->txChar >= 0xFF00) c->txChar = uint16_t(c->txChar + 0xE900);
                else if (!pageDbcs && engineDbcs && c->txChar >= 0xE800 && c->txChar <= 0xE8FF)
                    c->txChar = uint16_t(c->txChar + 0x1700);
            });
        });
    });
    p->xLayer = saved;
}

// Goes by the angle alone: one element with a nonzero angle in the list of layer index 4 is enough
// for 1, whatever characters it holds. An empty list gives 0.
int LayoutRevealLayerHasText(LAYOUT_REC* p) {
    int found = 0;
    forEachTE(p, p->TEFirst[4], [&](TE_RECORD* te) {
        if (TxAngle(te) != 0) found = 1;
    });
    return found;
}

// Cuts toward zero: 101 at 1.5 gives 151, and -5 gives -7.
static int16_t scaled(int v, double f) { return int16_t(int(v * f)); }

// Scales the elements of one list and their runs: rows, heights and leading by fy, columns and
// widths by fx.
static void scaleText(LAYOUT_REC* p, int head, double fx, double fy) {
    std::vector<uint8_t> seen(LAYOUT_CELLS, 0);  // runs already scaled
    auto one = [&](TE_RECORD* t) {
        t->txBase = scaled(t->txBase, fy);
        t->txHeight = scaled(t->txHeight, fy);
        t->txLeading = int8_t(int(t->txLeading * fy));
        t->txWidth = scaled(t->txWidth, fx);
        t->txTLXPos = scaled(t->txTLXPos, fx);
    };
    forEachTE(p, head, [&](TE_RECORD* te) {
        one(te);
        forEachRun(p, te, [&](TE_RECORD* run) {
            int i = LayoutCellIndexOf(p, run);
            // Elements of the list can lead to the same run, and a second visit would apply the
            // factor twice.
            if (seen[size_t(i)]) return;  // a run is scaled once
            seen[size_t(i)] = 1;
            one(run);
        });
    });
}

// Fits a loaded page, laid out for w by h, to the display of the settings. Slot codes, ids and
// symbol codes are put in order first, whether or not the size differs; then geometry is scaled,
// and fonts and the current elements are resolved last. The two unnamed arguments have no effect.
void LayoutScaleToDisplay(LAYOUT_REC* p, int w, int h, double, int) {
    const EngineSettings& s = CgSettings();
    const int W = s.pageWidth, H = s.pageHeight;
    // Each style slot must name itself: its code is the slot plus one and its colour group the
    // slot, whatever the loaded page held.
    for (int slot = 8; slot < 32; ++slot) {
        p->drawStyle[slot - 8].gCode = uint8_t(slot + 1);
        TxSetCGroup(&p->textStyle[slot - 8], slot);
    }
    // When the low three bits are all zero the whole field becomes 1, so its higher bits go too.
    if ((p->pInputMode & 7) == 0) p->pInputMode = 1;
    // The lists hold slots from 8 up, so a zero in the first place means they were not filled in;
    // they then start over in slot order.
    if (p->CRFlags == 0 || p->TEStyleMRU[0] == 0) {
        p->CRFirst = -1;
        p->CRFlags = 1;
        for (int i = 0; i < 8; ++i) p->TEStyleMRU[i] = p->GEStyleMRU[i] = uint8_t(8 + i);
    }
    p->flags |= LF_VALIDLOCALMODS;
    LayoutAssignElementIds(p);
    LayoutConvertSymbolCodes(p);

    // The tests for a positive size also guard the divisions below.
    if ((w != W || h != H) && !s.noLayoutScale && w > 0 && h > 0) {
        // A window that covered the whole old page is made to cover the new one; any other window
        // keeps its numbers.
        if (p->pWINDOW[0] == 0 && p->pWINDOW[1] == 0 && p->pWINDOW[2] == w - 1 && p->pWINDOW[3] == h - 1) {
            p->pWINDOW[2] = int16_t(W - 1);
            p->pWINDOW[3] = int16_t(H - 1);
        }
        // From 640 to 720 columns fx is 1.125, so an x of 100 becomes 112 after the cut.
        double fx = double(W) / w, fy = double(H) / h;
        int16_t saved = p->xLayer;
        for (int L = 0; L < LAYOUT_LAYERS; ++L) {
            p->xLayer = int16_t(L);
            scaleText(p, p->TEFirst[L], fx, fy);
            forEachGE(p, L, [&](GE_RECORD* ge) {
                ge->gCrsr[0] = scaled(ge->gCrsr[0], fx);
                ge->gCrsr[1] = scaled(ge->gCrsr[1], fy);
                ge->gSize[0] = scaled(ge->gSize[0], fx);
                ge->gSize[1] = scaled(ge->gSize[1], fy);
                // Polygon points are stored apart from the box, so they need the same factors or
                // the shape would leave its frame.
                if (GeHasPoints(ge))
                    lay::walk(p, ge->gPolypoints, 1, [&](int i) {
                        auto* pt = LayoutRec<GE_POINT>(p, i);
                        pt->geX = scaled(pt->geX, fx);
                        pt->geY = scaled(pt->geY, fy);
                        return true;
                    });
                if (GeHasText(ge)) scaleText(p, ge->TEFirst, fx, fy);
            });
        }
        // The text styles have no place on the page, so just their sizes are scaled; otherwise
        // text set from them later would not match the text already scaled.
        for (auto& t : p->textStyle) {
            t.txHeight = scaled(t.txHeight, fy);
            t.txLeading = int8_t(int(t.txLeading * fy));
            t.txWidth = scaled(t.txWidth, fx);
        }
        for (auto& tab : p->tabPos) tab = scaled(tab, fx);
        p->xLayer = saved;
    }
    // Done even when the sizes already agree. With noLayoutScale the page keeps its own size and
    // aspect, in step with its unscaled elements.
    if (!s.noLayoutScale) {
        p->pXPIXELS = uint16_t(W);
        p->pYLINES = uint16_t(H);
        p->pixelAspect = float(s.pixelAspect);
    }
    LayoutMapLegacyFontCodes(p);
    LayoutLoadParamBlock(p);
    // Looked up again at the end, after the steps that may have moved xLayer or changed elements.
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
}

// Replaces font codes the engine cannot look up, then remaps the page's fonts. Without both hooks
// the first part is skipped and the remapping still runs.
void LayoutMapLegacyFontCodes(LAYOUT_REC* p) {
    EngineFontHooks& f = CgFontHooks();
    if (f.lookupIndex && f.entryName) {
        int16_t saved = p->xLayer;
        for (int L = 0; L < LAYOUT_LAYERS; ++L) {
            p->xLayer = int16_t(L);
            forEachTE(p, p->TEFirst[L], [&](TE_RECORD* te) {
                // An index of zero or more means the font is known, and the element stays as it
                // is.
                if (f.lookupIndex(p, nullptr, te->txFont) >= 0) return;
                const char* legacy = nullptr;
                if (te->txFont > 0)
                    for (const LegacyFontName* e = kLegacyFontNames; e->code; ++e)
                        if (e->code == te->txFont) { legacy = e->name; break; }
                // A code in the legacy table is searched by its name; one that is not, or is not
                // positive, takes the font looked up for code 1. If that gives no name the first
                // entry is used, and without even that the element is left alone.
                int idx = -1;
                if (legacy && f.findIndexByName) idx = f.findIndexByName(legacy);
                else if (!legacy) idx = f.lookupIndex(p, nullptr, 1);
                const char* name = idx >= 0 ? f.entryName(idx) : nullptr;
                if (!name) name = f.entryName(0);
                if (!name) return;
                // The name is copied first, so the string handed over stays the same while the id
                // is being found.
                std::string copy = name;
                te->txFont = LayoutFontIdByName(p, copy.c_str());
                te->txFlags |= TX_DIRTY;
            });
        }
        p->xLayer = saved;
    }
    LayoutRemapFonts(p);
}
