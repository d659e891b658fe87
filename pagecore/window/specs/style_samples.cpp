// Style samples: a text style typed into a scratch copy of the page and drawn
// into a box, or a draw style's element drawn at the box's size; given to a
// button as its picture, or returned as an image.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "api/page_api.h"
#include "edit/panel_tool_table.h"
#include "edit/text_entry_input.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "page_render.h"
#include "samples/sample_rules.h"
#include "text_model.h"
#include "text_render.h"
#include "window/engine_state.h"
#include "window/specs/style_samples.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace {

// Renders one text or draw style as a small picture without touching the page's elements.
// StyleRenderSampleText settles the box size, clones the current page and lets the edit mode
// choose renderText or renderGraphic. These rewrite the clone's current element to fit the box,
// then the SampleRender functions paint background and element into an image that stands in as the
// clone's frame image. The image is turned into a bitmap, which givePicture hands to a control if
// there is one; a text sample can also be returned as the image itself. The clone is freed at the
// end, whether or not drawing succeeded.
enum : UINT { kSetProperty = 0x40E, kPictureRect = 0x416 };
enum : WPARAM { kPicture = 0x5172, kTip = 464 };
enum : int { kSpareElements = 32, kMenuColour = 4, kMenuTextColour = 7 };
constexpr uint32_t kStyledGrey = 0xFF707070u;
// Shared with the colour swatches: the bitmap a button shows, deleted when replaced.
const char* const kBitmapProperty = "SwatchBitmap";

// A COLORREF holds red in its low byte, so the channels are taken apart and packed again for the
// image.
uint32_t systemPixel(int index) {
    const COLORREF c = GetSysColor(index);
    return PackOpaqueRGB(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool targetSize(HWND control, int32_t* width, int32_t* height) {
    RECT r{};
    SendMessageA(control, kPictureRect, 0, LPARAM(&r));
    // The rectangle starts at zero, so a control that does not answer the message falls through to
    // its client area.
    if (r.right - r.left <= 0 || r.bottom - r.top <= 0) GetClientRect(control, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return *width > 0 && *height > 0;
}

// The order matters: the button gets the new bitmap first, then the old one is deleted, so it is
// not left showing a deleted handle. The window property remembers the handle for the next
// replacement, and the comparison keeps a bitmap given twice from being deleted while in use.
void givePicture(HWND button, HBITMAP bitmap) {
    SendMessageA(button, kSetProperty, kPicture, LPARAM(bitmap));
    if (HANDLE old = GetPropA(button, kBitmapProperty))
        if (old != bitmap) DeleteObject(old);
    SetPropA(button, kBitmapProperty, bitmap);
}

// The image of the layout's frame while a sample draws into it.
struct FrameSwap {
    LAYOUT_REC* page;
    void* kept;
    // The previous image is read in the initialiser list, before the body replaces it; the
    // destructor puts it back. An image that is to be freed must therefore outlive the FrameSwap's
    // scope.
    FrameSwap(LAYOUT_REC* p, WrenImage* image) : page(p), kept(LayoutGetFrameImage(p)) { LayoutSetFrameImage(p, image); }
    ~FrameSwap() { LayoutSetFrameImage(page, kept); }
};

// Puts the menu text colour into both rows of the slot's colour and, if the element has its own
// colour record, into that as well.
void plainColours(LAYOUT_REC* clone, TE_RECORD* te, int slot) {
    const COLORREF c = GetSysColor(kMenuTextColour);
    const RGBX ink{GetRValue(c), GetGValue(c), GetBValue(c), 0};
    for (int row = 0; row < 2; ++row) clone->TEColor[row][0][slot & 31] = ink;
    if (COLOR_RECORD* cr = LayoutGetTEColorRecord(clone, te))
        for (int row = 0; row < 2; ++row) cr->CRColor[row][0] = ink;
}

struct Box {
    int32_t width, height;
    HWND control;  // NULL for the two sizes without a window
};

// Works in a fixed order: set flags and slot, load the style, scale it, type the text, measure,
// place, draw. Returns a WrenImage when imageFlag is set and otherwise a bitmap, so the caller
// must know which it asked for; null on failure.
void* renderText(LAYOUT_REC* clone, const Box& box, int base, int slot, const char* text, const int32_t* scale,
                 int16_t fontCode, int imageFlag) {
    clone->pInputMode = 1;
    TE_RECORD* te = LayoutCurTE(clone);
    if (!te) return nullptr;
    te->txFlags &= uint16_t(~(TX_XLINK | TX_GOTEXT | TX_ITALIC | TX_HQBOLD | TX_UNDERLINE));
    te->txFlags &= 0x7F;  // no angle
    te->txFlags |= TX_TABLESS;  // placed by its own left edge, not the page's tab stops
    LayoutClearPickSelect(clone);
    TxSetCGroup(te, slot);
    // A negative base draws the element with its own attributes, so it is marked as locally
    // modified and the style load below is skipped. Otherwise the mark is cleared and the slot's
    // style applies.
    if (base < 0) {
        TxSetLocalMod(te, true);
    } else {
        TxSetLocalMod(te, false);
        if (!TxNewStyle(te) || slot > 7) te->txID = 0;
    }
    if (fontCode) te->txFont = fontCode;
    const bool negative = scale && *scale < 0;
    // Slots from 8 up take their attributes from the page's textStyle table, so slot 10 reads
    // entry 2. A negative scale skips this copy.
    if (!negative && slot >= 8 && !TxLocalMod(te)) {
        TECopyAttributes(te, &clone->textStyle[slot - 8]);
        te->txID = 0;
    }
    // The slot's style as the render would load it, before the sample's sizes.
    if (!TxLocalMod(te)) LayoutRefreshCurrentTEStyle(clone);
    // Kept for the tip, which names the style's height and not the scaled one.
    const int32_t heightBefore = te->txHeight;
    bool plain = false;
    if (scale) {
        SampleTextSize s{te->txHeight, te->txWidth, te->txEdge, te->txShadow};
        plain = SampleScaleText(*scale, TxNewStyle(te), &s) != 0;
        te->txHeight = int16_t(s.height);
        te->txWidth = int16_t(s.width);
        te->txEdge = int8_t(s.edge);
        te->txShadow = int8_t(s.shadow);
        if (plain) {
            te->txSlant = 0;
            te->txShdwType = 0;
            te->txEdgeType = 0;
            te->txKern = 0;
            te->txSCaps &= uint8_t(~TX_NEWSTYLE);
        }
    }
    LayoutWorkBlock* w = LayoutGetWorkBlock(clone);
    if (!w) return nullptr;
    // Right and bottom are inclusive: a box 136 wide at origin 10 ends at 145, and the button
    // functions add the 1 back for the image size.
    const EngineRect rect{w->renderOrigin[0], w->renderOrigin[1], w->renderOrigin[0] + box.width - 1,
                          w->renderOrigin[1] + box.height - 1};
    // The text replaces the element's characters, typed without word wrap.
    const uint16_t saveFlags = clone->flags;
    clone->flags &= uint16_t(~LF_AUTOWW);
    uint16_t* wide = TextToWideChars(text ? text : SampleDefaultText());
    if (wide) {
        // TextEntryInput takes the address of the pointer, so it gets a copy and the start of the
        // buffer stays known for the free.
        const uint16_t* s = wide;
        TextEntryInput(clone, &s, nullptr, ENTRY_REPLACE | ENTRY_NO_TABS, nullptr);
        CgMemFree(wide);
    }
    // Only the word wrap bit is restored; other flags that changed during typing keep their new
    // values.
    clone->flags = uint16_t((clone->flags & ~LF_AUTOWW) | (saveFlags & LF_AUTOWW));
    // Fetched again because typing can change the clone's elements, so the earlier pointer is not
    // relied on.
    te = LayoutCurTE(clone);
    if (!te) return nullptr;
    if (plain) plainColours(clone, te, slot);
    // The sizes above are the sample's own: the render must not load the
    // slot's stored ones over them again.
    TxSetLocalMod(te, true);
    // Measure, then place the line in the box.
    LayoutUpdateCharWidths(clone);
    // A provisional position for measuring: a box 102 high puts the baseline 82 below its top.
    // SampleRenderTextLine overwrites it with the final one.
    te->txBase = int16_t(rect.top + box.height * 13 / 16);
    te->txTLXPos = int16_t(rect.left);
    EngineRect bounds{};
    LayoutGetTEBounds(clone, &bounds, BOUNDS_NO_MARGIN, nullptr);
    int ascent = 0, descent = 0;
    // A font that is not found falls back to entry 0; without a usable table entry both metrics
    // stay 0.
    const int fontIndex = std::max(FontLookupIndex(clone, nullptr, te->txFont), 0);
    if (FontTableEntry* f = CgFontTable(); f && fontIndex < CgFontTableCount()) {
        ascent = f[fontIndex].metric1;
        descent = f[fontIndex].metric2;
    }
    const SampleLinePlace place = SamplePlaceLine(rect.top, box.width, box.height, bounds.right - bounds.left + 1,
                                                  te->txHeight, ascent, descent, plain);
    // The line's ink may start right of its left edge (a leading tab field).
    const int32_t inset = bounds.left - te->txTLXPos;
    // Shifts the element so that its ink, not its left edge, lands at place.x. With the box at
    // 100, place.x 5 and ink starting 12 right of the edge, the edge goes to 93 and the ink to
    // 105.
    const int32_t position[2] = {rect.left + place.x - inset, place.baseline};
    void* result = nullptr;
    // This is tested before the control, so with imageFlag set a button's picture stays as it was.
    if (imageFlag) {
        WrenImage* image = WrenImageCreate(box.width, box.height, 1);
        if (!image) return nullptr;
        FrameSwap swap(clone, image);
        SampleRenderTextLine(clone, &rect, position, plain);
        result = image;
    } else if (box.control) {
        result = SampleRenderTextToButton(clone, box.control, &rect, position, plain);
    } else {
        WrenImage* image = WrenImageCreate(box.width, box.height, 1);
        if (!image) return nullptr;
        {
            // The inner block ends the swap before the image is freed, so the clone is not left
            // pointing at it.
            FrameSwap swap(clone, image);
            SampleRenderTextLine(clone, &rect, position, plain);
        }
        result = WrenImageBitmap(image);
        WrenImageFree(image);
    }
    if (result && box.control && !plain && !imageFlag) {
        char name[128] = "", hint[160];
        FontGetDisplayName(fontIndex, 0, name);
        std::snprintf(hint, sizeof hint, "%d %s", int(heightBefore), name);
        SendMessageA(box.control, kSetProperty, kTip, LPARAM(hint));
    }
    return result;
}

// Gives a bitmap in every successful case, as imageFlag is not passed on to draw styles.
void* renderGraphic(LAYOUT_REC* clone, const Box& box, int base, int slot) {
    clone->pInputMode = 4;
    GE_RECORD* ge = LayoutCurGE(clone);
    LayoutWorkBlock* w = LayoutGetWorkBlock(clone);
    if (!ge || !w) return nullptr;
    ge->gCode = uint8_t(slot + 1);
    // The factors must be taken before gSize is overwritten below; a zero size gives 1.0 and so
    // avoids a division by zero.
    const double sx = ge->gSize[0] ? double(box.width) / ge->gSize[0] : 1.0;
    const double sy = ge->gSize[1] ? double(box.height) / ge->gSize[1] : 1.0;
    ge->gCrsr[0] = int16_t(w->renderOrigin[0]);
    ge->gCrsr[1] = int16_t(w->renderOrigin[1]);
    ge->gSize[0] = int16_t(box.width);
    ge->gSize[1] = int16_t(box.height);
    // The mark is used the other way round from renderText: here a slot of a button bank sets it,
    // which allows the style copy below.
    if (base >= 0) {
        ge->gFlags |= GE_LOCALMOD;
        ge->gID = 0;  // bytes 10 and 11
    } else {
        ge->gFlags &= uint8_t(~GE_LOCALMOD);
    }
    const int style = slot + 1;
    // Styles 9 to 32 have entries in drawStyle, so slot 8 reads entry 0 and slot 31 entry 23.
    // Lower slots rely on gCode alone.
    if (style >= 9 && style <= 32 && (ge->gFlags & GE_LOCALMOD)) {
        GECopyStyleBytes(ge, &clone->drawStyle[style - 9]);
        const int p = GePrimitive(ge);
        // These four primitives are replaced after the copy by clearing the low four bits.
        if (p == GE_POLYGON || p == GE_CURVE || p == GE_TEXTBOX || p == GE_TEXTPATH)
            ge->gPrimitive = uint8_t(ge->gPrimitive & ~15);
    }
    if (GeHasPoints(ge)) {
        // Follows the chain of points by index. A negative or too large index ends it, and the
        // step count stops a chain that loops back on itself.
        for (int i = ge->gPolypoints, n = 0; i >= 0 && i < LAYOUT_CELLS && n < LAYOUT_CELLS; ++n) {
            GE_POINT* pt = LayoutRec<GE_POINT>(clone, i);
            // An element 50 wide drawn into a box of 100 has the factor 2.0, so a point at 20
            // moves to 40; fractions are cut off.
            pt->geX = int16_t(pt->geX * sx);
            pt->geY = int16_t(pt->geY * sy);
            i = pt->gePNext;
        }
    }
    EngineRect bounds{};
    LayoutGetCurrentGEBounds(clone, &bounds, BOUNDS_EXTENTS);
    const EngineRect rect{w->renderOrigin[0], w->renderOrigin[1], w->renderOrigin[0] + box.width - 1,
                          w->renderOrigin[1] + box.height - 1};
    void* result = nullptr;
    if (box.control) {
        result = SampleRenderGraphicToButton(clone, box.control, &rect);
        if (result) {
            const PanelControlEntry* e = PanelFindControlEntry(GePrimitive(ge));
            char hint[40];
            std::snprintf(hint, sizeof hint, "%s", e ? e->name : "");
            SendMessageA(box.control, kSetProperty, kTip, LPARAM(hint));
        }
    } else if (WrenImage* image = WrenImageCreate(box.width, box.height, 1)) {
        {
            FrameSwap swap(clone, image);
            SampleRenderGraphic(clone, &rect, 0);
        }
        result = WrenImageBitmap(image);
        WrenImageFree(image);
    }
    return result;
}

}  // namespace

const char* SampleDefaultText() {
    // One buffer serves all calls, so the text must be used before the next call overwrites it.
    static char text[8];
    std::snprintf(text, sizeof text, "%s", CgSettings().customString[0][0] ? CgSettings().customString[0] : "a");
    return text;
}

// The box is ignored and the whole frame image is filled; without an image nothing happens.
void SampleFillBackground(LAYOUT_REC* layout, const EngineRect*, int plain) {
    auto* image = static_cast<WrenImage*>(LayoutGetFrameImage(layout));
    if (image) WrenImageFillPixel(image, plain ? systemPixel(kMenuColour) : kStyledGrey);
}

// The background goes first because it covers the whole image. The position holds the left edge
// and then the baseline, in the coordinates of the box.
void SampleRenderTextLine(LAYOUT_REC* layout, const EngineRect* box, const int32_t* position, int plain) {
    SampleFillBackground(layout, box, plain);
    TE_RECORD* te = LayoutCurTE(layout);
    if (!te) return;
    te->txTLXPos = int16_t(position[0]);
    te->txBase = int16_t(position[1]);
    LayoutRenderTE(layout, box, plain ? TEXT_RENDER_NO_SHADOW : 0, nullptr);
}

void SampleRenderGraphic(LAYOUT_REC* layout, const EngineRect* box, int flags) {
    SampleFillBackground(layout, box, 0);
    GE_RECORD* ge = LayoutCurGE(layout);
    if (!ge) return;
    const int p = GePrimitive(ge);
    // Shadow and bevel are drawn before the face so that the face lies on top. Text boxes and text
    // paths get the face pass alone.
    if (p != GE_TEXTBOX && p != GE_TEXTPATH) {
        if (ge->gShdw) LayoutRenderElements(layout, box, (flags & ~0xFF) | GE_PASS_SHADOW, nullptr);
        if (ge->gBevl) LayoutRenderElements(layout, box, (flags & ~0xFF) | GE_PASS_BEVEL, nullptr);
    }
    // The low byte of flags selects the pass, so the caller's low byte is dropped and only the
    // higher bits are carried through.
    LayoutRenderElements(layout, box, (flags & ~0xFF) | GE_PASS_FACE, nullptr);
}

void* SampleRenderTextToButton(LAYOUT_REC* layout, void* button, const EngineRect* box, const int32_t* position,
                               int plain) {
    WrenImage* image = WrenImageCreate(box->right - box->left + 1, box->bottom - box->top + 1, 1);
    if (!image) return nullptr;
    {
        FrameSwap swap(layout, image);
        SampleRenderTextLine(layout, box, position, plain);
    }
    HBITMAP bitmap = static_cast<HBITMAP>(WrenImageBitmap(image));
    WrenImageFree(image);
    // Once given, the bitmap belongs to the button, which deletes it at the next replacement; the
    // returned handle must not be deleted by the caller. With no button the caller keeps it.
    if (bitmap && button) givePicture(static_cast<HWND>(button), bitmap);
    return bitmap;
}

// Takes no position, unlike the text version: the element is drawn where its own gCrsr stands,
// which renderGraphic has set to the box's corner.
void* SampleRenderGraphicToButton(LAYOUT_REC* layout, void* button, const EngineRect* box) {
    WrenImage* image = WrenImageCreate(box->right - box->left + 1, box->bottom - box->top + 1, 1);
    if (!image) return nullptr;
    {
        FrameSwap swap(layout, image);
        SampleRenderGraphic(layout, box, 0);
    }
    HBITMAP bitmap = static_cast<HBITMAP>(WrenImageBitmap(image));
    WrenImageFree(image);
    if (bitmap && button) givePicture(static_cast<HWND>(button), bitmap);
    return bitmap;
}

void* StyleRenderSampleText(void* target, int base, int slot, const char* text, const int32_t* scale,
                            int16_t fontCode, int imageFlag) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) return nullptr;
    Box box{0, 0, nullptr};
    // The two special targets are small numbers and not windows, so they are compared as integers
    // before any window call. A null target equals the thumbnail value.
    const intptr_t t = reinterpret_cast<intptr_t>(target);
    if (t == SAMPLE_TARGET_THUMBNAIL) {
        box.width = CgEngine().thumbnailWidth > 0 ? CgEngine().thumbnailWidth : 136;
        box.height = CgEngine().thumbnailHeight > 0 ? CgEngine().thumbnailHeight : 102;
    } else if (t == SAMPLE_TARGET_LINE) {
        box.width = SAMPLE_LINE_WIDTH;
        box.height = SAMPLE_LINE_HEIGHT;
    } else {
        HWND w = static_cast<HWND>(target);
        // With base 1001 and slot 4 this is the dialog's control 1005.
        box.control = base >= 0 ? GetDlgItem(w, base + slot) : w;
        // Checked before the clone is made, so this return has nothing to free.
        if (!box.control || !IsWindow(box.control) || !targetSize(box.control, &box.width, &box.height)) return nullptr;
    }
    LAYOUT_REC* clone = PageApiCloneLayout(page, kSpareElements);
    if (!clone) return nullptr;
    const uint8_t mode = EditGetMode();
    void* result = nullptr;
    // The text bits win if both kinds are set; a mode with none of these bits leaves the result
    // null.
    if (mode & 3) result = renderText(clone, box, base, slot, text, scale, fontCode, imageFlag);
    else if (mode & 4) result = renderGraphic(clone, box, base, slot);
    // FrameSwap has put the clone's earlier image back, so it is detached here before the clone is
    // freed.
    LayoutSetFrameImage(clone, nullptr);
    PageApiFreeLayout(clone);
    return result;
}
