// Colour and texture swatches: button pictures that show an element's colour
// ramp, its texture or the page's background, with their captions and the
// background check boxes.
#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "colour_access.h"
#include "corvane.h"
#include "edit/engine_services.h"
#include "fill_paint.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"
#include "window/engine/neighbour_hooks.h"
#include "window/host/registry_lists.h"
#include "window/strings.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace {

enum : UINT { kSetAttribute = 0x40E, kClearAttribute = 0x40F, kPictureRect = 0x416 };
enum : WPARAM { kPicture = 0x5172, kPictureClear = 0x1172, kCaption = 0x171, kTextPosition = 0x77 };
const LPARAM kCaptionStyle[3] = {4, 8, 0};
enum : int { kSwatches = 1252, kCheckShown = 1410, kCheckImage = 1411, kCheckNone = 1412 };
enum : int { kMostCycles = 8, kLabels = 3, kLabelBytes = 10 };
// Window property that remembers the bitmap handle a control shows, so that setPicture can delete
// it when the next one arrives.
const char* const kBitmapProperty = "SwatchBitmap";

// Nine characters and the terminator fit; snprintf cuts a longer string.
char g_labels[kLabels][kLabelBytes];
char g_none[kLabelBytes];
bool g_labelsLoaded = false;

// Loads the strings on first use, 2821 to 2823 for the three labels and 2824 for the caption of a
// page without a background. g_labelsLoaded makes later calls return at once.
void loadLabels() {
    if (g_labelsLoaded) return;
    char text[CG_STRING_BYTES];
    for (int i = 0; i < kLabels; ++i)
        std::snprintf(g_labels[i], kLabelBytes, "%s", CgLoadString(nullptr, uint32_t(2821 + i), text));
    std::snprintf(g_none, kLabelBytes, "%s", CgLoadString(nullptr, 2824, text));
    g_labelsLoaded = true;
}

// The control's picture; the bitmap it showed before is deleted.
void setPicture(HWND control, void* bitmap) {
    if (!control) return;
    // The new picture is set before the old bitmap is deleted, so the control is not left with a
    // deleted handle. Pass a fresh bitmap each time: setting the one already shown would delete it
    // while it is in use.
    if (bitmap) SendMessageA(control, kSetAttribute, kPicture, LPARAM(bitmap));
    else SendMessageA(control, kClearAttribute, kPictureClear, 0);
    if (HANDLE old = GetPropA(control, kBitmapProperty)) DeleteObject(old);
    if (bitmap) SetPropA(control, kBitmapProperty, bitmap);
    else RemovePropA(control, kBitmapProperty);
}

void setCaption(HWND control, const char* text) {
    if (control) SendMessageA(control, kSetAttribute, kCaption, LPARAM(text));
}

bool pictureSize(HWND control, int32_t* width, int32_t* height) {
    RECT r{};
    if (!control) return false;
    // r starts out empty, so a control that does not answer the message gives a zero size and
    // counts as having no picture area.
    SendMessageA(control, kPictureRect, 0, LPARAM(&r));
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return *width > 0 && *height > 0;
}

// The page's background image at the control's size; 1 when shown.
int showBackground(HWND control, LAYOUT_REC* page) {
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    int32_t width = 0, height = 0;
    if (!w || !w->backdropImage || !pictureSize(control, &width, &height)) return 0;
    void* bitmap = WrenImageBitmapAt(w->backdropImage, width, height);
    if (!bitmap) return 0;
    // From here the bitmap belongs to the control; setPicture deletes it when it is replaced.
    setPicture(control, bitmap);
    return 1;
}

// An id that matches none of the three boxes, such as 0, clears them all.
void checkOnly(HWND panel, int id) {
    for (int box : {kCheckShown, kCheckImage, kCheckNone}) CheckDlgButton(panel, box, box == id ? BST_CHECKED : BST_UNCHECKED);
}

// The attribute panel is the engine panel (its attribute buttons 1040-1044).
bool isAttributePanel(void* panel) { return panel && panel == CgHostCommands().panel; }

}  // namespace

const char* ColourSwatchLabel(int index) {
    loadLabels();
    // Indexes 0 to 2 give the labels and 3 the no-background caption; other values, negative ones
    // included, give an empty string.
    if (index >= 0 && index < kLabels) return g_labels[index];
    return index == kLabels ? g_none : "";
}

void ColourSwatchRender(void* control, void* element, uint32_t part, int flag) {
    (void)flag;  // every swatch is painted the same way
    LAYOUT_REC* page = CgCurrentLayout();
    HWND c = static_cast<HWND>(control);
    int32_t width = 0, height = 0;
    // A control without a picture area has nothing to show.
    if (!page || !pictureSize(c, &width, &height)) return;
    // The fill is painted at four times the width and height and then reduced, which softens its
    // steps: a 60 by 20 control gets a 240 by 80 image, 16 painted pixels for each shown one.
    WrenImage* large = WrenImageCreate(4 * width, 4 * height, 1);
    if (!large) {
        CgFatalMemoryError(0, 0);
        return;
    }
    int cycle = LayoutGetColorCycle(page, element, part);
    // More than eight cycles are painted as eight.
    if (cycle > kMostCycles) cycle = kMostCycles;
    int start = 0, end = 0;
    LayoutGetColorWhere(page, element, part, &start, &end);
    const int kind = LayoutGetColorKind(page, element, part);
    const int angle = LayoutGetColorAngle(page, element, part);
    const RGBX* first = LayoutGetColorEntry(page, element, part, 0, nullptr, nullptr, nullptr, 0);
    const RGBX* second = LayoutGetColorEntry(page, element, part, 1, nullptr, nullptr, nullptr, 0);
    ImagePaintGradientFill(page, large, first, second, start, end, angle, cycle, kind, 0);
    if (WrenImage* small = WrenImageCreate(width, height, 1)) {
        // The control goes on showing this bitmap after small is freed on the next line, so the
        // handle must not depend on the image. If the reduction fails, the old picture stays.
        if (CorvaneReduce(small, large)) setPicture(c, WrenImageBitmap(small));
        WrenImageFree(small);
    } else {
        CgFatalMemoryError(0, 0);
    }
    WrenImageFree(large);
}

void ColourSwatchPanelUpdate(void* panel, void* control, void* element, uint32_t part, int index, int textFlag) {
    loadLabels();
    LAYOUT_REC* page = CgCurrentLayout();
    HWND p = static_cast<HWND>(panel), c = static_cast<HWND>(control);
    if (!page) return;
    if (textFlag) {
        if (part == SWATCH_BACKGROUND) showBackground(c, page);
        else if (part <= 5 && element && CgNeighbourHooks().renderSampleText)
            CgNeighbourHooks().renderSampleText(control, ElementStyleSlot(element, part));
    } else {
        ColourSwatchRender(control, element, part, 1);
    }
    // The engine panel, or a call without a panel, needs just the picture; captions, sibling
    // swatches and check boxes belong to the other panels.
    if (isAttributePanel(panel) || !p) return;
    if (part != SWATCH_BACKGROUND) {
        setCaption(c, ColourSwatchLabel(index));
        // The caption style: the label's text position (attribute 7 of every
        // state), at the top for index 0, the bottom for 1, centred for 2.
        if (c && index >= 0 && index <= 2) SendMessageA(c, kSetAttribute, kTextPosition, LPARAM(kCaptionStyle[index]));
        // The three sibling swatches show the group the part belongs to: part 4 gives first = 3,
        // so controls 1252 to 1254 show parts 3, 4 and 5.
        const uint32_t first = part <= 2 ? 0 : 3;
        for (int i = 0; i < 3; ++i)
            if (HWND s = GetDlgItem(p, kSwatches + i)) ColourSwatchRender(s, element, first + uint32_t(i), 0);
        return;
    }
    switch (page->backDrop) {
    case 0: setCaption(c, ColourSwatchLabel(kLabels)); checkOnly(p, kCheckNone); break;
    case 1:
    case 2: setCaption(c, ""); checkOnly(p, kCheckImage); break;
    case 3: setCaption(c, ColourSwatchLabel(index)); checkOnly(p, kCheckShown); break;
    default: setCaption(c, ""); checkOnly(p, 0); break;
    }
}

void TextureSwatchUpdate(void* panel, void* control, void* element, uint32_t part) {
    LAYOUT_REC* page = CgCurrentLayout();
    HWND p = static_cast<HWND>(panel), c = static_cast<HWND>(control);
    if (!page) return;
    int shown = 0;
    if (part != SWATCH_BACKGROUND) {
        // The low six bits hold the texture number, 0 meaning none. Records count from 0, so
        // texture 5 is looked up as record 4 and captioned "5".
        const int n = LayoutGetColorTexture(page, element, part) & 0x3F;
        const SE_RECORD* texture = n ? LayoutFindSERecord(page, 2, int16_t(n - 1), 0) : nullptr;
        auto show = CgNeighbourHooks().showTextureImage;
        if (texture && show) shown = show(control, page, texture->seString);
        // No texture, no record, no hook and a failed load all end here, so that a stale picture
        // does not stay behind.
        if (!shown) setPicture(c, nullptr);
        char caption[16] = "";
        if (n) std::snprintf(caption, sizeof caption, "%d", n);
        setCaption(c, caption);
    } else {
        if (page->backDrop == 1 || page->backDrop == 2) shown = showBackground(c, page);
        if (!shown) setPicture(c, nullptr);
    }
    // The image box is ticked only when a picture came up; otherwise the boxes keep their state.
    if (shown && p) checkOnly(p, kCheckImage);
}
