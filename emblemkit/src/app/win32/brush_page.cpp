/*
 * Runs the brush dialog page and its tip preview window. State lives in window properties: the
 * page holds the paint context and current slot, each slot button owns a BrushSpec, and each item
 * of the options combo owns a ToolOptionRecord. Edits arrive through command() or, from drags in
 * the tip window, as messages to tipRequest(); both change the current spec and then call
 * commonTail(), which refreshes the controls, slot pictures and tip. Choosing a tool goes through
 * optionsUpdate(), which ends in the same redraw. initPage() must run before the other handlers
 * have anything to work on, and destroyPage() releases what it allocated.
 */
#include "brush_page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "paint_context.h"
#include "paint_context_tessel.h"
#include "paint_tool_tables.h"
#include "tool_palette.h"
#include "tundra32.h"
#include "wrenmix_view.h"

namespace {

const char kContextProperty[] = "Paint Context";
const char kCurrentSlotProperty[] = "The zero based index of the current brush";
const char kSpecProperty[] = "Pointer to a brush spec";
const char kPageProperty[] = "Handle to the brush dialog, used also by the brush view window";
const char kViewProperty[] = "Associated Vaneview";
const char kDragProperty[] = "Pointer to a DragState";
const char kSizeCursor[] = "cursor for sizing the brush";
const char kRotateCursor[] = "cursor for rotating the brush";
const char kAspectCursor[] = "cursor for changing the brushes aspect ratio";
// Holds the slot number plus one, so that a missing property, which reads as 0, means no slot has
// been drawn selected yet.
const char kPreviousSlotProperty[] = "brush page: the slot drawn selected";
// Set while code fills the positioners; command() then ignores their notifications instead of
// writing the values back.
const char kBusyProperty[] = "brush page: showing values";

// The artwork of the slot buttons: the one-pixel pictures and the scale markers.
enum : int { kOnePixelPicture = 30720, kOnePixelPictureSelected = 30721, kMarkerScale2 = 30722, kMarkerScale3 = 30723 };
enum : int { kPictureSide = 65 };
enum : WPARAM { kButtonBitmap = 20850 };

// The editable values of one tool, starting as copies of its table entry. The combo item's data
// holds the owning pointer, and destroyPage() deletes it.
struct ToolOptionRecord {
    const ToolOptionsEntry* entry;
    int32_t opacity, texture, width, tolerance;
};

// What a drag started from: the pointer position and the three brush values at button down. It
// exists as a property of the tip window from the press until the release or the window's
// destruction.
struct DragState {
    int32_t startX, startY, lastX, lastY;
    double size, aspect, angle;
    int32_t active;
};

PaintContext* contextOf(HWND page) { return static_cast<PaintContext*>(GetPropA(page, kContextProperty)); }
HINSTANCE moduleOf(HWND w) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE)); }
double pixelAspect(HWND page) { return PaintContextGetPixelAspect(contextOf(page)); }

// The index is stored directly in the handle value, so a missing property reads as slot 0.
int32_t currentSlot(HWND page) { return int32_t(reinterpret_cast<intptr_t>(GetPropA(page, kCurrentSlotProperty))); }
HWND slotButton(HWND page, int32_t slot) { return GetDlgItem(page, kBrushFirstSlot + slot); }
BrushSpec* currentSpec(HWND page) { return BrushSlotSpec(slotButton(page, currentSlot(page))); }

const uint8_t* artwork(HINSTANCE module, int id, size_t size) {
    HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10));
    // A resource smaller than the caller is going to read counts as missing. The returned bytes
    // belong to the module and are not freed.
    if (!r || SizeofResource(module, r) < size) return nullptr;
    HGLOBAL g = LoadResource(module, r);
    return g ? static_cast<const uint8_t*>(LockResource(g)) : nullptr;
}

// A slot button's picture: the tip, or the one-pixel picture scaled to the button.
void drawSlot(HWND page, int32_t slot, bool selected) {
    HWND button = slotButton(page, slot);
    BrushSpec* spec = BrushSlotSpec(button);
    if (!button || !spec) return;
    RECT c{};
    GetClientRect(button, &c);
    // A button without area has nothing to draw, and the image needs at least one pixel each way.
    if (c.right < 1 || c.bottom < 1) return;
    WrenImage* picture = WrenImageCreate(c.right, c.bottom, 1);
    if (!picture) return;
    const HINSTANCE module = moduleOf(page);
    bool drawn = RenderSlotPicture(picture, *spec, selected, pixelAspect(page), artwork(module, kMarkerScale2, 35),
                                   artwork(module, kMarkerScale3, 35));
    // RenderSlotPicture declined, so the stored 65 x 65 grey picture is scaled to the button
    // instead.
    if (!drawn) {
        const size_t bytes = size_t(kPictureSide) * kPictureSide;
        if (const uint8_t* grey = artwork(module, selected ? kOnePixelPictureSelected : kOnePixelPicture, bytes)) {
            WrenImage* full = WrenImageCreate(kPictureSide, kPictureSide, 1);
            if (full) {
                for (int32_t y = 0; y < kPictureSide; ++y)
                    for (int32_t x = 0; x < kPictureSide; ++x) {
                        const uint32_t g = grey[y * kPictureSide + x];
                        // The stride counts bytes, hence the byte pointer for the row and the
                        // 32-bit pointer for the column. A grey of 0x80 becomes the opaque pixel
                        // 0xFF808080.
                        reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(full->pixels) + ptrdiff_t(y) * full->stride)[x] =
                            0xFF000000u | g << 16 | g << 8 | g;
                    }
                drawn = WrenImageScale(picture, full) != 0;
                WrenImageFree(full);
            }
        }
    }
    // Without a finished picture and its bitmap no message is sent, and the button is left as it
    // is.
    if (drawn)
        if (void* bitmap = WrenImageBitmap(picture))
            SendMessageA(button, kButtonSetAttributeMessage, kButtonBitmap, reinterpret_cast<LPARAM>(bitmap));
    WrenImageFree(picture);
}

void resetSlot(HWND page, int32_t slot) {
    // Overwrites the spec in place, so the pointer held by the button's property stays valid.
    if (BrushSpec* spec = BrushSlotSpec(slotButton(page, slot))) *spec = BrushSlotDefault(slot, pixelAspect(page));
}

ToolOptionRecord* selectedRecord(HWND page) {
    HWND combo = GetDlgItem(page, kBrushOptionsCombo);
    const LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // With no item selected there is no record; callers have to test for null.
    if (i == CB_ERR) return nullptr;
    const LRESULT data = SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<ToolOptionRecord*>(data);
}

WrenWindowView* tipView(HWND page) {
    HWND tip = GetDlgItem(page, kBrushTipWindow);
    // Looks up only, unlike ensureTipView(), so asking for the image does not create a view.
    return tip ? static_cast<WrenWindowView*>(GetPropA(tip, kViewProperty)) : nullptr;
}

// The tip window's view: the window's width times the pixel aspect by its height.
WrenWindowView* ensureTipView(HWND page) {
    HWND tip = GetDlgItem(page, kBrushTipWindow);
    if (!tip) return nullptr;
    // The view is created once and then reused; its size is fixed by the window's size and pixel
    // aspect at that first call.
    if (auto* view = static_cast<WrenWindowView*>(GetPropA(tip, kViewProperty))) return view;
    RECT c{};
    GetClientRect(tip, &c);
    // A window 100 pixels wide with a pixel aspect of 1.111 gets a view 111 wide. The floor of 1
    // covers a window that has no area yet.
    const int32_t w = std::max(1, int32_t(c.right * pixelAspect(page))), h = std::max<int32_t>(1, c.bottom);
    WrenWindowView* view = WrenWindowViewCreate(w, h, 0);
    if (!view) return nullptr;
    WrenWindowViewAttach(view, tip);
    WrenWindowViewScrolling(view, 0);
    // From here the tip window owns the view and frees it in WM_DESTROY.
    SetPropA(tip, kViewProperty, view);
    return view;
}

// Shows the current slot's values, redraws the slot buttons and the tip.
void commonTail(HWND page) {
    BrushSpec* spec = currentSpec(page);
    if (!spec) return;
    const LRESULT edge = SendDlgItemMessageA(page, kBrushEdgeCombo, CB_GETCURSEL, 0, 0);
    WrenWindowView* view = ensureTipView(page);
    const int32_t slot = currentSlot(page);
    // Raised around the setters only; drawing below does not depend on it.
    SetPropA(page, kBusyProperty, reinterpret_cast<HANDLE>(1));
    SetPositionerDouble(page, kBrushSize, spec->size);
    SetPositionerDouble(page, kBrushSoftness, spec->softness);
    SetPositionerDouble(page, kBrushAngle, spec->angle);
    SetPositionerDouble(page, kBrushAspect, spec->aspect);
    SetPositionerWhole(page, kBrushSpacing, spec->spacing);
    SetPositionerWhole(page, kBrushSpeed, spec->speed);
    RemovePropA(page, kBusyProperty);
    // Undoes the plus-one of the property: absent gives -1 and skips the redraw, 1 gives slot 0.
    const int32_t previous = int32_t(reinterpret_cast<intptr_t>(GetPropA(page, kPreviousSlotProperty))) - 1;
    // The slot that loses the selection is redrawn plain first; when the slot has not changed, a
    // single drawing is enough.
    if (previous >= 0 && previous != slot) drawSlot(page, previous, false);
    drawSlot(page, slot, true);
    SetPropA(page, kPreviousSlotProperty, reinterpret_cast<HANDLE>(intptr_t(slot + 1)));
    if (view) {
        // Item 0 of the edge combo passes false, another selection true. The combo is read even
        // when it is hidden.
        RenderBrushTip(WrenWindowViewImage(view), spec, 0xFFFFFF, edge != 0);
        // No erase is requested, because the paint handler copies the finished view over the old
        // picture.
        InvalidateRect(GetDlgItem(page, kBrushTipWindow), nullptr, FALSE);
    }
}

void showControl(HWND page, int id, bool on) {
    if (HWND w = GetDlgItem(page, id)) ShowWindow(w, on ? SW_SHOWNA : SW_HIDE);
}

// Shows the controls the selected tool uses and its values.
void optionsUpdate(HWND page) {
    ToolOptionRecord* r = selectedRecord(page);
    if (!r) return;
    const ToolOptionsEntry& e = *r->entry;
    showControl(page, kBrushOpacity, e.flags & kToolShowOpacity);
    showControl(page, kBrushTile, e.flags & kToolShowTile);
    showControl(page, kBrushAlign, e.flags & kToolShowAlign);
    showControl(page, kBrushEdgePixels, e.flags & kToolShowEdgePixels);
    showControl(page, kBrushTolerance, e.flags & kToolShowTolerance);
    showControl(page, kBrushWidth, e.flags & kToolShowWidth);
    // A tool that hides the edge combo can still dictate its mode. The hidden combo is set because
    // commonTail() takes the edge from it.
    if ((e.flags & kToolHideEdge) && e.edgeMode >= 0 && e.edgeMode <= 2)
        SendDlgItemMessageA(page, kBrushEdgeCombo, CB_SETCURSEL, WPARAM(e.edgeMode), 0);
    showControl(page, kBrushEdgeCombo, !(e.flags & kToolHideEdge));
    showControl(page, kBrushEdgeLabel, !(e.flags & kToolHideEdge));
    // Hidden for each tool, whatever its flags say.
    for (int id : {int(kBrushTexture), int(kBrushFingerPaint), int(kBrushAllLayers)}) showControl(page, id, false);
    SetPropA(page, kBusyProperty, reinterpret_cast<HANDLE>(1));
    // The record's own values go in first; the second group, sent with kPositionerDefault,
    // supplies the table's values as the defaults.
    SetPositionerWhole(page, kBrushOpacity, r->opacity);
    SetPositionerWhole(page, kBrushTexture, r->texture);
    SetPositionerWhole(page, kBrushTolerance, r->tolerance);
    SetPositionerWhole(page, kBrushWidth, r->width);
    SetPositionerWhole(page, kBrushOpacity, e.opacity, kPositionerDefault);
    SetPositionerWhole(page, kBrushTexture, e.texture, kPositionerDefault);
    SetPositionerWhole(page, kBrushTolerance, e.tolerance, kPositionerDefault);
    SetPositionerWhole(page, kBrushWidth, e.width, kPositionerDefault);
    RemovePropA(page, kBusyProperty);
    // Sent last, so that the tip is rendered with the edge mode chosen above.
    SendMessageA(page, kBrushRedraw, 0, 0);
}

void selectOption(HWND page, int32_t index) {
    // CB_SETCURSEL does not raise CBN_SELCHANGE, so the update has to be called explicitly, and
    // the context's tool stays as it is.
    SendDlgItemMessageA(page, kBrushOptionsCombo, CB_SETCURSEL, WPARAM(index), 0);
    optionsUpdate(page);
}

void initPage(HWND page, PaintContext* context) {
    PaintContextSetBrushPage(context, page);
    SetPropA(page, kContextProperty, context);
    const HINSTANCE module = moduleOf(page);
    HWND options = GetDlgItem(page, kBrushOptionsCombo);
    for (const ToolOptionsEntry& e : kToolOptions) {
        char name[128] = {};
        TundraLoadString(module, uint32_t(e.nameId), name, sizeof name);
        const LRESULT i = SendMessageA(options, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        auto* r = new ToolOptionRecord{&e, e.opacity, e.texture, e.width, e.tolerance};
        // The data goes to the index that CB_ADDSTRING returned, since a sorted combo may insert
        // the name elsewhere. When adding fails nothing would own the record, so it is deleted at
        // once.
        if (i >= 0) SendMessageA(options, CB_SETITEMDATA, WPARAM(i), reinterpret_cast<LPARAM>(r));
        else delete r;
    }
    SendMessageA(options, CB_SETCURSEL, 0, 0);
    HWND edge = GetDlgItem(page, kBrushEdgeCombo);
    for (uint32_t id : {9000u, 9010u, 9020u}) {
        char name[64] = {};
        TundraLoadString(module, id, name, sizeof name);
        SendMessageA(edge, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendMessageA(edge, CB_SETCURSEL, 1, 0);
    CheckDlgButton(page, kBrushEdgePixels, BST_CHECKED);
    // A null handle is slot 0.
    SetPropA(page, kCurrentSlotProperty, nullptr);
    // Gives the tip window its way back to the page, to which its drags send their messages.
    if (HWND tip = GetDlgItem(page, kBrushTipWindow)) SetPropA(tip, kPageProperty, page);
    for (int32_t slot = 0; slot < kBrushSlotCount; ++slot)
        if (HWND b = slotButton(page, slot)) {
            // The spec must be attached before resetSlot() and drawSlot(), which both find it
            // through this property.
            SetPropA(b, kSpecProperty, new BrushSpec{});
            resetSlot(page, slot);
            drawSlot(page, slot, slot == 0);
        }
    // Slot 0 was just drawn selected, and is recorded here as 0 + 1.
    SetPropA(page, kPreviousSlotProperty, reinterpret_cast<HANDLE>(intptr_t(1)));
    if (BrushSpec* spec = currentSpec(page)) {
        SetPositionerDouble(page, kBrushSize, spec->size);
        SetPositionerDouble(page, kBrushAspect, spec->aspect);
    }
    SetPositionerDouble(page, kBrushAspect, pixelAspect(page), kPositionerDefault);
    SetPositionerWhole(page, kBrushOpacity, 100);
    SetPositionerWhole(page, kBrushTexture, 100);
}

// Runs on WM_DESTROY, which a parent receives before its children are destroyed, so the combo and
// the slot buttons can still be asked for the memory they hold.
void destroyPage(HWND page) {
    HWND options = GetDlgItem(page, kBrushOptionsCombo);
    const LRESULT n = SendMessageA(options, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT data = SendMessageA(options, CB_GETITEMDATA, WPARAM(i), 0);
        if (data != CB_ERR) delete reinterpret_cast<ToolOptionRecord*>(data);
    }
    // RemovePropA returns the stored pointer, so each spec is detached and deleted in one step; a
    // button without one yields null, which delete accepts.
    for (int32_t slot = 0; slot < kBrushSlotCount; ++slot)
        if (HWND b = slotButton(page, slot)) delete static_cast<BrushSpec*>(RemovePropA(b, kSpecProperty));
    PaintContext* context = contextOf(page);
    // The context forgets the page only if it still refers to this one; a different page
    // registered since then is kept.
    if (PaintContextTessel* t = dynamic_cast<PaintContextTessel*>(context); t && t->BrushPage() == page)
        t->SetBrushPage(nullptr);
    for (const char* name : {kContextProperty, kCurrentSlotProperty, kPreviousSlotProperty}) RemovePropA(page, name);
}

// A tip window request: lParam points to a double; null reuses the stored value.
bool tipRequest(HWND page, UINT msg, LPARAM lp) {
    BrushSpec* spec = currentSpec(page);
    if (!spec) return false;
    double* value = reinterpret_cast<double*>(lp);
    switch (msg) {
    case kBrushGetSize: if (value) *value = spec->size; return true;
    case kBrushGetAngle: if (value) *value = spec->angle; return true;
    case kBrushGetAspect: if (value) *value = spec->aspect; return true;
    // A drag that asks for 110 stops at 64, one that asks for -5 at 1.
    case kBrushSetSize: spec->size = std::clamp(value ? *value : spec->size, 1.0, 64.0); break;
    case kBrushSetAngle: {
        double a = value ? *value : spec->angle;
        while (a < 0) a += 360;
        while (a > 360) a -= 360;
        // Whole turns are removed: 370 becomes 10 and -30 becomes 330, while exactly 360 is kept.
        spec->angle = a;
        break;
    }
    case kBrushSetAspect: spec->aspect = std::clamp(value ? *value : spec->aspect, 1.0, 100.0); break;
    default: return false;
    }
    // Reached by the setters only; the getters have returned already and cause no redraw.
    commonTail(page);
    return true;
}

void command(HWND page, int id, int code) {
    BrushSpec* spec = currentSpec(page);
    const bool showing = GetPropA(page, kBusyProperty) != nullptr;
    switch (id) {
    case kBrushSize: case kBrushSoftness: case kBrushAngle: case kBrushAspect: case kBrushSpacing: case kBrushSpeed:
        // Notifications raised while the page itself fills the controls stop here, as do codes
        // other than 4 and 5. Without the test on showing, commonTail() could be entered again
        // from its own setters.
        if ((code != 4 && code != 5) || showing || !spec) return;
        if (id == kBrushSize) spec->size = PositionerDouble(page, id);
        if (id == kBrushSoftness) spec->softness = PositionerDouble(page, id);
        if (id == kBrushAngle) spec->angle = PositionerDouble(page, id);
        if (id == kBrushAspect) spec->aspect = PositionerDouble(page, id);
        if (id == kBrushSpacing) spec->spacing = PositionerWhole(page, id);
        if (id == kBrushSpeed) spec->speed = PositionerWhole(page, id);
        commonTail(page);
        return;
    case kBrushOptionsCombo:
        if (code != CBN_SELCHANGE) return;
        // An entry whose tool is -1 changes the options shown but leaves the context's tool alone.
        if (ToolOptionRecord* r = selectedRecord(page); r && r->entry->tool != -1)
            PaintContextSetTool(contextOf(page), r->entry->tool);
        optionsUpdate(page);
        return;
    case kBrushEdgeCombo:
        // No value is stored: commonTail() reads the new edge from the combo itself.
        if (code == CBN_SELCHANGE) commonTail(page);
        return;
    case kBrushWidth: case kBrushOpacity: case kBrushTexture: case kBrushTolerance:
        if (showing) return;
        if (ToolOptionRecord* r = selectedRecord(page)) {
            // One notification rereads all four controls, so the record matches what the page
            // shows. No redraw follows, because the tip does not depend on these values.
            r->width = PositionerWhole(page, kBrushWidth);
            r->opacity = PositionerWhole(page, kBrushOpacity);
            r->texture = PositionerWhole(page, kBrushTexture);
            r->tolerance = PositionerWhole(page, kBrushTolerance);
        }
        return;
    case kBrushElliptical: case kBrushRectangular: case kBrushPixel:
        if (code != BN_CLICKED || !spec) return;
        if (id == kBrushElliptical) spec->shape = 2;
        // Shift held during the click selects shape 1 in place of -1.
        if (id == kBrushRectangular) spec->shape = GetKeyState(VK_SHIFT) < 0 ? 1 : -1;
        if (id == kBrushPixel) {
            // A single pixel is shape -1 at size 1, unrotated, with the aspect taken from the
            // context's pixel aspect.
            spec->shape = -1;
            spec->size = 1;
            spec->angle = 0;
            spec->aspect = pixelAspect(page);
        }
        commonTail(page);
        return;
    case kBrushReset:
        if (code != BN_CLICKED) return;
        // With Shift all slots return to their defaults and are redrawn here. Otherwise only the
        // current one does, and commonTail() draws it.
        if (GetKeyState(VK_SHIFT) < 0) {
            for (int32_t slot = 0; slot < kBrushSlotCount; ++slot) {
                resetSlot(page, slot);
                drawSlot(page, slot, slot == currentSlot(page));
            }
        } else {
            resetSlot(page, currentSlot(page));
        }
        commonTail(page);
        return;
    default:
        if (id >= kBrushFirstSlot && id <= kBrushLastSlot && code == BN_CLICKED) {
            const int32_t slot = id - kBrushFirstSlot;
            if (slot == currentSlot(page)) return;
            // Must precede commonTail(), which reads the new slot from this property and still
            // finds the old one in the previous-slot property.
            SetPropA(page, kCurrentSlotProperty, reinterpret_cast<HANDLE>(intptr_t(slot)));
            commonTail(page);
        }
        return;
    }
}

// ---------------------------------------------------------------- tip window

HWND pageOfTip(HWND tip) { return static_cast<HWND>(GetPropA(tip, kPageProperty)); }

void applyCursor(HWND tip) {
    // Shift wins over Control, in the same order as drag() tests them, so the cursor shows what a
    // drag would change.
    const char* which = GetKeyState(VK_SHIFT) < 0 ? kRotateCursor : GetKeyState(VK_CONTROL) < 0 ? kAspectCursor : kSizeCursor;
    if (HCURSOR c = static_cast<HCURSOR>(GetPropA(tip, which))) SetCursor(c);
}

void drag(HWND tip, int32_t x, int32_t y) {
    auto* d = static_cast<DragState*>(GetPropA(tip, kDragProperty));
    HWND page = pageOfTip(tip);
    if (!d || !d->active || !page) return;
    // Distances count from the press, not from the last move, so rounding and clamping do not
    // accumulate. Since all three starting values were saved, changing the modifier key in
    // mid-drag also works from the original brush.
    const double dx = x - d->startX, dy = y - d->startY;
    double v;
    if (GetKeyState(VK_SHIFT) < 0) {
        // With dx as the first argument, straight down adds 0 degrees and straight right adds 90.
        v = d->angle + std::atan2(dx, dy) * 180.0 / 3.14159265358979323846;
        // The address of a local is fine here because SendMessageA returns only after the page has
        // handled the message.
        SendMessageA(page, kBrushSetAngle, 0, reinterpret_cast<LPARAM>(&v));
    } else if (GetKeyState(VK_CONTROL) < 0) {
        v = d->aspect + dx;
        SendMessageA(page, kBrushSetAspect, 0, reinterpret_cast<LPARAM>(&v));
    } else {
        v = d->size + dx;
        SendMessageA(page, kBrushSetSize, 0, reinterpret_cast<LPARAM>(&v));
    }
    d->lastX = x;
    d->lastY = y;
}

LRESULT CALLBACK brushWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        const HINSTANCE module = moduleOf(w);
        SetPropA(w, kSizeCursor, LoadCursorA(module, MAKEINTRESOURCEA(30686)));
        SetPropA(w, kRotateCursor, LoadCursorA(module, MAKEINTRESOURCEA(30688)));
        SetPropA(w, kAspectCursor, LoadCursorA(module, MAKEINTRESOURCEA(30687)));
        return 0;
    }
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP:
        applyCursor(w);
        break;
    case WM_SETCURSOR:
        // Elsewhere, such as on a border, the default procedure picks the cursor.
        if (LOWORD(lp) == HTCLIENT) {
            applyCursor(w);
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE:
        applyCursor(w);
        // The casts restore the sign: with the mouse captured the pointer may be left of or above
        // the window, and 65531 then means -5.
        drag(w, short(LOWORD(lp)), short(HIWORD(lp)));
        return 0;
    case WM_LBUTTONDOWN: {
        // Capture keeps the moves and the release coming here when the pointer leaves the window.
        SetCapture(w);
        HWND page = pageOfTip(w);
        // A drag already in progress keeps its starting values.
        if (!GetPropA(w, kDragProperty) && page) {
            auto* d = new DragState{short(LOWORD(lp)), short(HIWORD(lp)), short(LOWORD(lp)), short(HIWORD(lp)), 0, 0, 0, 1};
            // The page writes the current values straight into the new state before each call
            // returns, so it is complete when it becomes a property.
            SendMessageA(page, kBrushGetSize, 0, reinterpret_cast<LPARAM>(&d->size));
            SendMessageA(page, kBrushGetAspect, 0, reinterpret_cast<LPARAM>(&d->aspect));
            SendMessageA(page, kBrushGetAngle, 0, reinterpret_cast<LPARAM>(&d->angle));
            SetPropA(w, kDragProperty, d);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        ReleaseCapture();
        // Removing the property is what ends the drag; later moves find no state and change only
        // the cursor.
        delete static_cast<DragState*>(RemovePropA(w, kDragProperty));
        return 0;
    case WM_PAINT:
        PaintAssociatedView(w);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, which avoids a white flash before the view is copied.
        return 1;
    case WM_DESTROY:
        WrenWindowViewFree(static_cast<WrenWindowView*>(RemovePropA(w, kViewProperty)));
        // Covers a window destroyed while the button is still down.
        delete static_cast<DragState*>(RemovePropA(w, kDragProperty));
        for (const char* name : {kSizeCursor, kRotateCursor, kAspectCursor, kPageProperty}) RemovePropA(w, name);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

void PaintAssociatedView(HWND w) {
    PAINTSTRUCT ps;
    // BeginPaint validates the update region, so it is called even when there is no view;
    // otherwise WM_PAINT would keep coming.
    BeginPaint(w, &ps);
    if (auto* view = static_cast<WrenWindowView*>(GetPropA(w, kViewProperty))) {
        // The paint rectangle excludes its right and bottom edges, while this one includes them: 0
        // to 100 becomes 0 to 99.
        const int32_t r[4] = {ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - 1, ps.rcPaint.bottom - 1};
        WrenWindowViewRestore(view, r);
    }
    EndPaint(w, &ps);
}

int32_t PositionerWhole(HWND dialog, int id) {
    HWND w = dialog ? GetDlgItem(dialog, id) : nullptr;
    // A missing dialog or control reads as 0, just as a real value of 0 would.
    return w ? int32_t(SendMessageA(w, kPositionerGet, kPositionerWhole, 0)) : 0;
}

double PositionerDouble(HWND dialog, int id) {
    // Stays 0 if the control is absent or does not fill it in.
    double v = 0;
    if (HWND w = dialog ? GetDlgItem(dialog, id) : nullptr)
        SendMessageA(w, kPositionerGet, kPositionerDouble, reinterpret_cast<LPARAM>(&v));
    return v;
}

void SetPositionerWhole(HWND dialog, int id, int32_t value, WPARAM which) {
    if (HWND w = dialog ? GetDlgItem(dialog, id) : nullptr) SendMessageA(w, kPositionerSet, kPositionerWhole | which, value);
}

void SetPositionerDouble(HWND dialog, int id, double value, WPARAM which) {
    if (HWND w = dialog ? GetDlgItem(dialog, id) : nullptr)
        SendMessageA(w, kPositionerSet, kPositionerDouble | which, reinterpret_cast<LPARAM>(&value));
}

bool RegisterPageWindowClass(HINSTANCE module, const char* name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSA existing{};
    // A class that is already registered counts as success, so calling this again is harmless.
    if (GetClassInfoA(module, name, &existing)) return true;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = procedure;
    wc.hInstance = module;
    wc.hbrBackground = background;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

bool RegisterBrushWindowClass(HINSTANCE module) {
    return RegisterPageWindowClass(module, "PNTBrushWindow", brushWindowProc,
                                   static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

BrushSpec* BrushSlotSpec(HWND button) { return button ? static_cast<BrushSpec*>(GetPropA(button, kSpecProperty)) : nullptr; }

int32_t BrushPageCurrentSlot(HWND page) { return currentSlot(page); }

WrenImage* BrushPageTipImage(HWND page) {
    WrenWindowView* view = page ? tipView(page) : nullptr;
    // Null until the first redraw has created the view.
    return view ? WrenWindowViewImage(view) : nullptr;
}

void BrushPageToolUpdate(HWND page, int32_t tool) {
    if (!page) return;
    const int32_t index = ToolOptionsIndexOf(tool);
    HWND combo = GetDlgItem(page, kBrushOptionsCombo);
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    // Items are matched by their table entry and not by position, since the combo's order may
    // differ from the table's. An unknown tool gives a negative index, skips the loop and keeps
    // the selection.
    for (LRESULT i = 0; index >= 0 && i < n; ++i) {
        const LRESULT data = SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0);
        if (data != CB_ERR && reinterpret_cast<ToolOptionRecord*>(data)->entry == &kToolOptions[index]) {
            SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
            break;
        }
    }
    optionsUpdate(page);
}

INT_PTR CALLBACK BrushPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        // The creation parameter is the paint context. The records and specs must exist before
        // optionsUpdate() can show them.
        initPage(page, reinterpret_cast<PaintContext*>(lp));
        optionsUpdate(page);
        return TRUE;
    case kBrushOptionsUpdate:
        optionsUpdate(page);
        return TRUE;
    case kBrushRedraw:
        commonTail(page);
        return TRUE;
    // These three messages select by combo position: memory is item 2, add 0 and subtract 1.
    case kBrushOptionsAlphaMemory: selectOption(page, 2); return TRUE;
    case kBrushOptionsAlphaAdd: selectOption(page, 0); return TRUE;
    case kBrushOptionsAlphaSubtract: selectOption(page, 1); return TRUE;
    case kBrushGetSize: case kBrushSetSize: case kBrushGetAngle: case kBrushSetAngle: case kBrushGetAspect:
    case kBrushSetAspect:
        return tipRequest(page, msg, lp);
    case WM_COMMAND:
        command(page, LOWORD(wp), HIWORD(wp));
        return TRUE;
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP:
        // Passed on with the coordinates unchanged, still relative to this page.
        SendMessageA(GetParent(page), msg, wp, lp);
        return TRUE;
    case WM_DESTROY:
        destroyPage(page);
        return FALSE;
    }
    return FALSE;
}
