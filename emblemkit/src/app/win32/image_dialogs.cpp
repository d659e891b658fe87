// The Image and Canvas Size dialog (new size, scaled or anchored) and the New
// Image dialog (size, background colour through the colour picker, opacity).
// Each reads its controls into the caller's record after every change and shows
// the record again when something changed, so the two stay consistent.
#include "image_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "brush_page.h"  // the positioner's messages
#include "emblemkit_resources.h"
#include "huechooser.h"
#include "paint_settings_file.h"

namespace {

const char kResizeProperty[] = "pointer to a resize state";
const char kNewImageProperty[] = "pointer toa new_image_state_struct";

// Positioner notifications: the value changing and a change ended.
bool valueChange(UINT code) { return code == 4 || code == 5 || code == 8 || code == 9; }

// Control-colour messages (WM_CTLCOLOR and WM_CTLCOLORMSGBOX..WM_CTLCOLORSTATIC)
// are answered by the owner.
bool controlColour(UINT msg) { return msg == 25 || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC); }

// For the control-colour messages a dialog procedure returns the brush itself, so the owner's
// answer is passed on as it is. Without an owner the 0 leaves the default colours.
INT_PTR askOwner(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    HWND owner = GetParent(dialog);
    return owner ? INT_PTR(SendMessageA(owner, msg, wp, lp)) : 0;
}

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// ---------------------------------------------------------------- Image and Canvas Size

struct ResizeState {
    // Borrowed from the caller and edited in place, also when the dialog ends with Cancel.
    PaintResizeRequest* request;
    // The kResizeKeeps... bits name fields that reading the controls must leave as the caller set
    // them.
    uint32_t options;
};

// The anchor buttons from top left (anchor 1, 31909) to bottom right (9, 31901).
int anchorButton(int anchor) { return IDC_SIZE_ANCHOR_TOP_LEFT + 1 - anchor; }

// Writes the record into the controls. The anchor buttons are left alone while the image is
// resized, because the record's anchor has no meaning then. Anchor 5, for example, checks button
// 31909 + 1 - 5 = 31905 and clears the other eight.
void showResize(HWND d, const PaintResizeRequest& r) {
    SetPositionerWhole(d, IDC_SIZE_HEIGHT, r.newHeight);
    SetPositionerWhole(d, IDC_SIZE_WIDTH, r.newWidth);
    check(d, IDC_SIZE_RESIZE_IMAGE, r.resizeImage != 0);
    if (!r.resizeImage)
        for (int a = 1; a <= 9; ++a) check(d, anchorButton(a), a == r.anchor);
}

// Reads the controls into the record and tells whether that altered it, which the caller takes as
// the sign to show the record again.
bool readResize(HWND d, const ResizeState& s) {
    PaintResizeRequest& r = *s.request;
    const PaintResizeRequest before = r;
    r.newWidth = PositionerWhole(d, IDC_SIZE_WIDTH);
    r.newHeight = PositionerWhole(d, IDC_SIZE_HEIGHT);
    if (!(s.options & kResizeKeepsResizeImage)) r.resizeImage = checked(d, IDC_SIZE_RESIZE_IMAGE) ? 1 : 0;
    // With "Resize Image" set the old anchor stays in the record, so switching the box off again
    // starts from it. Otherwise the lowest-numbered checked button wins, and -1 stands for none
    // checked.
    if (!r.resizeImage && !(s.options & kResizeKeepsAnchor)) {
        r.anchor = -1;
        for (int a = 1; a <= 9 && r.anchor < 0; ++a)
            if (checked(d, anchorButton(a))) r.anchor = a;
    }
    return std::memcmp(&before, &r, sizeof r) != 0;
}

INT_PTR CALLBACK resizeProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG has stored it, since Windows sends a dialog some messages earlier,
    // such as WM_SETFONT.
    auto* s = static_cast<ResizeState*>(GetPropA(d, kResizeProperty));
    switch (msg) {
    case WM_INITDIALOG: {
        s = reinterpret_cast<ResizeState*>(lp);
        // Stored before the controls are filled, so that a command sent while filling them finds
        // the state.
        SetPropA(d, kResizeProperty, s);
        char text[16];
        std::snprintf(text, sizeof text, "%d", s->request->currentWidth);
        SetDlgItemTextA(d, IDC_SIZE_CURRENT_WIDTH, text);
        std::snprintf(text, sizeof text, "%d", s->request->currentHeight);
        SetDlgItemTextA(d, IDC_SIZE_CURRENT_HEIGHT, text);
        showResize(d, *s->request);
        return TRUE;
    }
    case WM_COMMAND: {
        if (!s) return FALSE;
        const int id = LOWORD(wp);
        const UINT code = HIWORD(wp);
        // OK reads nothing more: the record already holds what the last change notification read.
        // Cancel does read once more, so the caller gets the final values either way.
        if (id == IDOK) {
            EndDialog(d, 1);
        } else if (id == IDCANCEL) {
            readResize(d, *s);
            EndDialog(d, 0);
        } else if (((id == IDC_SIZE_HEIGHT || id == IDC_SIZE_WIDTH) && valueChange(code)) ||
                   (id >= IDC_SIZE_RESIZE_IMAGE && id <= IDC_SIZE_ANCHOR_TOP_LEFT && code == BN_CLICKED)) {
            // Showing writes to the positioners. Should that raise another notification, the next
            // read finds no difference and the exchange ends there.
            if (readResize(d, *s)) showResize(d, *s->request);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    // The state is a local of ShowImageCanvasSizeDialog, so the property goes but nothing is
    // freed.
    case WM_DESTROY: RemovePropA(d, kResizeProperty); return FALSE;
    default: return controlColour(msg) ? askOwner(d, msg, wp, lp) : FALSE;
    }
}

// ---------------------------------------------------------------- New Image

struct NewImageState {
    NewImageRecord* record;
    COLORREF swatch;  // red in the low byte, as the picker gives it
};

const int kBackgrounds[] = {IDC_NEW_BLACK, IDC_NEW_WHITE, IDC_NEW_TRANSPARENT, IDC_NEW_COLOR};

// Checks one of the four buttons and clears the others in the same pass, so readNewImage finds a
// single choice.
void chooseBackground(HWND d, int id) {
    for (int b : kBackgrounds) check(d, b, b == id);
}

// Drops the top byte, which a record colour uses for more than red, green and blue, and has the
// swatch redrawn through WM_DRAWITEM.
void setSwatch(HWND d, NewImageState& s, COLORREF colour) {
    s.swatch = colour & 0xFFFFFF;
    InvalidateRect(GetDlgItem(d, IDC_NEW_SWATCH), nullptr, FALSE);
}

void showNewImage(HWND d, NewImageState& s) {
    const NewImageRecord& r = *s.record;
    SetPositionerWhole(d, IDC_NEW_WIDTH, r.width);
    SetPositionerWhole(d, IDC_NEW_HEIGHT, r.height);
    const uint32_t rgb = r.colour & 0xFFFFFF;
    // Black and white have buttons of their own, so they don't overwrite the swatch. With a red
    // swatch (0x0000FF), choosing Black makes rgb 0 here; the swatch stays red and choosing Color
    // brings red back.
    if (rgb != 0 && rgb != 0xFFFFFF) setSwatch(d, s, rgb);
    SetPositionerWhole(d, IDC_NEW_OPACITY, NewImageOpacity(r.colour));
}

// Builds the colour from the checked button, the swatch and the opacity; with no button checked
// the background counts as transparent. The result tells whether a field of the record changed.
bool readNewImage(HWND d, NewImageState& s) {
    NewImageRecord& r = *s.record;
    const NewImageBackground background = checked(d, IDC_NEW_BLACK)   ? NewImageBackground::Black
                                          : checked(d, IDC_NEW_WHITE) ? NewImageBackground::White
                                          : checked(d, IDC_NEW_COLOR) ? NewImageBackground::Colour
                                                                      : NewImageBackground::Transparent;
    const uint32_t colour = NewImageColour(background, s.swatch, PositionerWhole(d, IDC_NEW_OPACITY));
    // Negative sizes become 0: with 100 in the record and -5 typed, 0 is stored, counts as a
    // change and is shown in the control.
    const int32_t width = std::max(0, PositionerWhole(d, IDC_NEW_WIDTH));
    const int32_t height = std::max(0, PositionerWhole(d, IDC_NEW_HEIGHT));
    bool changed = false;
    auto take = [&changed](auto& field, auto value) {
        if (field == value) return;
        field = value;
        changed = true;
    };
    take(r.colour, colour);
    take(r.width, width);
    take(r.height, height);
    return changed;
}

void readAndShow(HWND d, NewImageState& s) {
    if (readNewImage(d, s)) showNewImage(d, s);
}

// The picker as a modal dialog over this one; a colour neither black nor white
// goes on the swatch.
void pickSwatchColour(HWND d, NewImageState& s) {
    // Color is checked first because readAndShow at the end takes the swatch into the record only
    // with that button set.
    chooseBackground(d, IDC_NEW_COLOR);
    // The picker starts from the present swatch, so if it leaves the colour alone the swatch is
    // set to the value it had.
    COLORREF colour = s.swatch;
    PickColorOptions options{};
    options.version = 304;
    options.options = 14;
    PickColor(d, 0, &colour, &options, IsPalScanMode(GetPaintSettingsPath()) ? 0x3810 : 0x1890);
    const COLORREF rgb = colour & 0xFFFFFF;
    if (rgb != 0 && rgb != 0xFFFFFF) setSwatch(d, s, rgb);
    readAndShow(d, s);
}

// The solid brush is made per call and must be deleted; the stock brush for the frame belongs to
// the system.
void drawSwatch(const NewImageState& s, const DRAWITEMSTRUCT* item) {
    HBRUSH fill = CreateSolidBrush(s.swatch);
    FillRect(item->hDC, &item->rcItem, fill);
    DeleteObject(fill);
    FrameRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

INT_PTR CALLBACK newImageProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    auto* s = static_cast<NewImageState*>(GetPropA(d, kNewImageProperty));
    switch (msg) {
    case WM_INITDIALOG: {
        auto* record = reinterpret_cast<NewImageRecord*>(lp);
        // Lives until WM_DESTROY. The swatch takes the record's colour directly, since
        // showNewImage would skip black or white.
        s = new NewImageState{record, record->colour & 0xFFFFFF};
        SetPropA(d, kNewImageProperty, s);
        chooseBackground(d, IDC_NEW_COLOR);
        // A default of 0 means there is none. The defaults go in under kPositionerDefault, apart
        // from the current values that showNewImage writes next.
        if (record->defaultHeight) SetPositionerWhole(d, IDC_NEW_HEIGHT, record->defaultHeight, kPositionerDefault);
        if (record->defaultWidth) SetPositionerWhole(d, IDC_NEW_WIDTH, record->defaultWidth, kPositionerDefault);
        showNewImage(d, *s);
        return TRUE;
    }
    case WM_DESTROY:
        // The state is the dialog's; the record stays the caller's.
        delete s;
        RemovePropA(d, kNewImageProperty);
        return FALSE;
    case WM_DRAWITEM:
        if (!s || wp != IDC_NEW_SWATCH) return FALSE;
        drawSwatch(*s, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    // Answers with the font of the owner's parent. The handle travels in DWLP_MSGRESULT because
    // the return value of a dialog procedure just says whether the message was handled.
    case WM_GETFONT: {
        HWND owner = GetParent(d);
        HWND ownerParent = owner ? GetParent(owner) : nullptr;
        const LRESULT font = ownerParent ? SendMessageA(ownerParent, WM_GETFONT, 0, 0) : 0;
        if (!font) return FALSE;
        SetWindowLongPtrA(d, DWLP_MSGRESULT, font);
        return TRUE;
    }
    case WM_COMMAND: {
        if (!s) return FALSE;
        const int id = LOWORD(wp);
        const UINT code = HIWORD(wp);
        if (id == IDOK) {
            EndDialog(d, 1);
        } else if (id == IDCANCEL) {
            readNewImage(d, *s);
            EndDialog(d, 0);
        } else if (id == IDC_NEW_SWATCH && code == BN_CLICKED) {
            pickSwatchColour(d, *s);
        } else if (((id == IDC_NEW_TRANSPARENT || id == IDC_NEW_COLOR || id == IDC_NEW_WHITE || id == IDC_NEW_BLACK) &&
                    code == BN_CLICKED) ||
                   ((id == IDC_NEW_WIDTH || id == IDC_NEW_HEIGHT || id == IDC_NEW_OPACITY) && valueChange(code))) {
            readAndShow(d, *s);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    default: return controlColour(msg) ? askOwner(d, msg, wp, lp) : FALSE;
    }
}

}  // namespace

int ShowImageCanvasSizeDialog(HINSTANCE module, HWND owner, PaintResizeRequest* request, uint32_t options) {
    if (!module || !owner || !request) return 0;
    ResizeState state{request, options};
    const INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_IMAGE_CANVAS_SIZE), owner, resizeProc,
                                           reinterpret_cast<LPARAM>(&state));
    // Covers Cancel as well as a dialog that could not be created, for which DialogBoxParamA gives
    // -1 or 0.
    if (result != 1) return 0;
    if (request->resizeImage) request->anchor = 0;
    return 1;
}

bool ShowNewImageDialog(HINSTANCE module, HWND owner, NewImageRecord* record) {
    if (!module || !owner || !record) return false;
    const INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_NEW_IMAGE), owner, newImageProc,
                                           reinterpret_cast<LPARAM>(record));
    if (result != 1) return false;
    // While the dialog runs the colour has red in the low byte; after OK it is turned round for
    // the caller, so red goes from 0x0000FF to 0xFF0000. After Cancel the record keeps the
    // dialog's order.
    record->colour = PaintSwapRedBlue(record->colour);
    return true;
}
