// huechooserDlg: the picker dialog's controls, messages, readouts and layout.
#include "picker_internal.h"

#include "colour_models.h"
#include "field_images.h"
#include "field_window.h"
#include "picker_template.h"
#include "tundra32_tracking.h"

#include <cstdlib>
#include <initializer_list>

namespace huechooser {

namespace {

// Runs the picker dialog. Input from controls, the owner or the field and slider windows changes
// the channel values in the PickerState; the handlers answer with change bits, and ApplyChangeBits
// turns these into new images and markers, readouts and a notification to the owner. Bits 2 and 4
// select images and markers, 8 and 0x10 select the notification, and 0 means nothing to do.
// WM_INITDIALOG stores the state in the window before other messages can use it, and WM_DESTROY
// deletes it unless the picker is modal.
HWND Item(HWND d, int id) { return GetDlgItem(d, id); }

// Window property that tells WM_NCDESTROY to release the control libraries; the state that held
// this fact is deleted by then.
const char kReleaseControls[] = "huechooser-release-controls";

PickerState* StateOf(HWND d) { return reinterpret_cast<PickerState*>(GetWindowLongPtrA(d, DWLP_USER)); }

int Mode(const PickerState& st) { return int(st.flags & PICK_MODE_MASK); }

// Maps a colour through the transfer tables for showing it on the swatches and the legal-colour
// button. The picked colour itself is stored unmapped.
COLORREF Transfer(const PickerState& st, COLORREF c) {
    const uint8_t* r = st.redTable ? st.redTable : kIdentity;
    const uint8_t* g = st.greenTable ? st.greenTable : kIdentity;
    const uint8_t* b = st.blueTable ? st.blueTable : kIdentity;
    return RGB(r[GetRValue(c)], g[GetGValue(c)], b[GetBValue(c)]);
}

// Reads through the caller's pointer; a null pointer counts as black.
COLORREF Current(const PickerState& st) { return st.colour ? COLORREF(*st.colour) : 0; }

void SetAttribute(HWND w, int code, LPARAM value) {
    if (w) SendMessageA(w, kButtonSetAttribute, WPARAM(code), value);
}

// SW_SHOWNA shows the control without activating it, so the focus stays where it is.
void Show(HWND w, bool on) {
    if (w) ShowWindow(w, on ? SW_SHOWNA : SW_HIDE);
}

// A control's rectangle in the dialog's client coordinates.
RECT RectOf(HWND d, int id) {
    RECT r = {0, 0, 0, 0};
    HWND w = Item(d, id);
    if (!w) return r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Works from the control's present position, so successive moves add up. A control the template
// lacks is skipped, which lets the layout use one list of ids for several templates.
void MoveBy(HWND d, int id, int dx, int dy) {
    HWND w = Item(d, id);
    if (!w || (!dx && !dy)) return;
    RECT r = RectOf(d, id);
    SetWindowPos(w, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
}

int SetRgb(PickerState& st, COLORREF c) { return SetModelValues(st, kModelRGB, GetRValue(c), GetGValue(c), GetBValue(c)); }

// Channels are numbered model * 3 + k, and each owns five consecutive ids from kFirstPositioner.
// Channel 4, the second of model 1, has its parts at offsets 21, 23 and 24.
void ShowModelRows(HWND d, int model) {
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 3; ++k) {
            int ch = m * 3 + k;
            Show(Item(d, kFirstRadio + ch), m == model);
            Show(Item(d, kFirstPositioner + 5 * ch + 1), m == model);
            Show(Item(d, kFirstPositioner + 5 * ch + 3), m == model);
            Show(Item(d, kFirstPositioner + 5 * ch + 4), m == model);
        }
}

// Scales a channel value to a window length that may be shorter than its positions.
int ScaleToWindow(int value, int positions, int length) {
    // A window at least as long as the channel's range shows one position per pixel. A shorter one
    // is scaled with rounding: value 180 of 360 positions in 256 pixels gives (46080 + 180) / 360
    // = 128.
    if (length >= positions || positions <= 0) return value;
    return (value * length + positions / 2) / positions;
}

// The current channel belongs to the slider; its axis1 and axis2 name the two channels that the
// field shows across and down.
void PlaceFieldMarker(HWND d, PickerState& st) {
    const ChannelInfo& ci = kChannels[st.currentChannel];
    int x = ScaleToWindow(st.values[ci.axis1], kChannels[ci.axis1].positions, st.fieldWidth);
    int y = ScaleToWindow(st.values[ci.axis2], kChannels[ci.axis2].positions, st.fieldHeight);
    SendMessageA(Item(d, kFieldWindow), FIELDM_SETMARKER, 0, MAKELPARAM(uint16_t(x), uint16_t(y)));
}

// Draws the bent line that links the slider's position to the radio button of the current channel,
// then moves the slider's marker. The strip between the two is repainted first, which erases the
// previous line.
void DrawSliderPointer(HWND d, PickerState& st) {
    int ch = st.currentChannel;
    int p = ScaleToWindow(st.values[ch], kChannels[ch].positions, st.sliderLength);
    if (TemplateOf(st) != 26102 && Item(d, kSliderFrame) && Item(d, kFirstRadio + ch)) {
        RECT s = RectOf(d, kSliderFrame), b = RectOf(d, kFirstRadio + ch);
        int left = s.right + 2, right = b.left - 2;
        if (right > left) {
            HDC dc = GetDC(d);
            // Asks the dialog for its background brush, which its procedure passes on to the
            // owner. A brush that comes back belongs to someone else; just the one created here as
            // a substitute is deleted.
            HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageA(d, WM_CTLCOLORDLG, WPARAM(dc), LPARAM(d)));
            bool own = false;
            if (!brush) brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW)), own = true;
            RECT gap = {left, s.top, right, s.bottom + 2};
            FillRect(dc, &gap, brush);
            if (own) DeleteObject(brush);
            // Value 0 lies at the bottom of the slider frame: with the bottom at 300 and p at 100
            // the line starts at 200.
            int mid = (left + right) / 2, from = s.bottom - p, to = (b.top + b.bottom) / 2;
            MoveToEx(dc, left, from, nullptr);
            LineTo(dc, mid, from);
            LineTo(dc, mid, to);
            LineTo(dc, right, to);
            ReleaseDC(d, dc);
        }
    }
    SendMessageA(Item(d, kSliderWindow), FIELDM_SETMARKER, 0, MAKELPARAM(8, uint16_t(p)));
}

}  // namespace

// Code 5, a change during a drag, needs PICK_NOTIFY_DRAG. The message is posted, not sent, so the
// picker does not wait for the owner, and the dialog may already be gone when the owner reads it.
void Notify(PickerState& st, int code) {
    if (st.flags & PICK_NO_NOTIFY) return;
    if (code == 5 && !(st.flags & PICK_NOTIFY_DRAG)) return;
    if (st.ownerWindow)
        PostMessageA(static_cast<HWND>(st.ownerWindow), WM_COMMAND, MAKEWPARAM(st.ownerId, code),
                     LPARAM(st.dialogWindow));
}

// Bit 2 means the current channel moved: the field shows a different slice and the slider pointer
// shifts. Bit 4 means the field's two channels moved: the slider image and the field marker
// change. The images must have been built before this call.
void HandImagesAndMarkers(HWND d, PickerState& st, int bits) {
    if (bits & 2) {
        SendMessageA(Item(d, kFieldWindow), FIELDM_SETIMAGE, 1, LPARAM(st.fieldImage));
        DrawSliderPointer(d, st);
    }
    if (bits & 4) {
        SendMessageA(Item(d, kSliderWindow), FIELDM_SETIMAGE, 1, LPARAM(st.sliderImage));
        PlaceFieldMarker(d, st);
    }
}

// Writes the nine numbers, absolute or relative to the opening values, then the video warning and
// the swatches. It reads the state and does not post to the owner.
int UpdateReadouts(HWND d, PickerState& st) {
    for (int k = 0; k < 9; ++k) {
        double shown = st.absolute ? st.display[k] : st.display[k] - st.base[k];
        SendDlgItemMessageA(d, kFirstPositioner + 5 * k, kPositionerSet, 0x1000, LPARAM(int(shown + 0.5)));
    }
    COLORREF c = Current(st);
    if (st.flags & (PICK_NTSC | PICK_PAL)) {
        // The check takes its bytes in blue, green, red order, the reverse of how a COLORREF is
        // laid out.
        uint8_t bgr[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
        bool illegal = IsIllegalVideoColour(bgr) != 0;
        if (illegal) {
            // Kept in the state because a later click on the legal-colour button sets exactly this
            // colour.
            st.legalColour = NearestLegalColour(c);
            SetAttribute(static_cast<HWND>(st.legalButton), 0x75, LPARAM(Transfer(st, st.legalColour)));
        }
        // Sent for legal colours too, so that blinking is switched off again.
        if (st.flags & PICK_BLINK) SendMessageA(Item(d, kFieldWindow), FIELDM_BLINK, illegal ? 1 : 0, 0);
        if (st.swapSwatch) {
            Show(Item(d, kSwatchTwin), illegal);
            Show(Item(d, kSwatch), !illegal);
        }
        Show(static_cast<HWND>(st.legalIndicator), illegal);
        Show(static_cast<HWND>(st.legalButton), illegal);
    }
    if (st.swatch) {
        SetAttribute(static_cast<HWND>(st.swatch), 0x75, LPARAM(Transfer(st, c)));
        SetAttribute(Item(d, kSwatchTwin), 0x75, LPARAM(Transfer(st, c)));
        if (st.flags & PICK_COMPARISON)
            SetAttribute(static_cast<HWND>(st.swatch), 0x7F, LPARAM(0xB0000000u + Transfer(st, st.comparisonColour)));
    }
    return 1;
}

// A drag shows the pairing: the press brings 0x18 and posts 8, moves bring 0x10 and post 5, and
// the release brings 8 and posts 4. The entry parameter is the colour from before the message.
void ApplyChangeBits(HWND d, PickerState& st, int bits, COLORREF entry) {
    if (!bits) return;
    HandImagesAndMarkers(d, st, bits);
    UpdateReadouts(d, st);
    switch (bits & 0x18) {
    case 0x08: Notify(st, 4); break;
    case 0x10: Notify(st, 5); break;
    case 0x18: Notify(st, 8); break;
    }
    // Intermediate drag steps do not replace the reference, which PICKM_SETCOLOUR later pushes
    // into the recent colours.
    if ((bits & 0x18) == 0x08 || (bits & 0x18) == 0x18) {
        g_module.reference = entry;
        g_module.haveReference = true;
    }
}

namespace {

// Changes what the images show, not the colour, so nothing is posted to the owner. Choosing the
// current channel again returns at once and saves rebuilding both images.
void SelectChannel(HWND d, PickerState& st, int ch) {
    if (ch < 0 || ch > 8 || ch == st.currentChannel) return;
    st.currentChannel = uint16_t(ch);
    g_module.lastChannel = ch;
    BuildSliderImage(st);
    BuildFieldImage(st);
    HandImagesAndMarkers(d, st, 6);
}

// Each step measures the controls where the previous step left them, so the order matters. Hiding
// and destroying come last: RectOf gives an empty rectangle for a missing control, and the size
// calculation would go wrong if Cancel were destroyed earlier.
void PickerLayout(HWND d, PickerState& st) {
    bool main = TemplateOf(st) == 26100 || TemplateOf(st) == 26103;
    uint32_t f = st.flags;
    uint16_t o = st.optionBits;
    // 1. Embedded main layout: the field frame goes to the top-left corner.
    if (Mode(st) == PICK_EMBEDDED && main) {
        // Measured once before anything moves, so that the controls listed here shift by the same
        // amount.
        RECT ff = RectOf(d, kFieldFrame);
        static const int ids[] = {26117, 26118, 26120, 26121, 26122, 26123, 26124, 26125, 26126, 26127, 26128,
                                  26201, 26206, 26211, 26216, 26221, 26226, 26231, 26236, 26241, 26156, 26160, 26108,
                                  26140, 26141, 26170, 26171, 26172, 26173, 26174, 26175, 26114, 26119, 26116, 26106,
                                  1, 2};
        for (int id : ids) MoveBy(d, id, -ff.left, -ff.top);
        for (int k = 0; k < 9; ++k)
            for (int part : {3, 4}) MoveBy(d, kFirstPositioner + 5 * k + part, -ff.left, -ff.top);
        MoveBy(d, kFieldWindow, -ff.left, -ff.top);
        MoveBy(d, kSliderWindow, -ff.left, -ff.top);
    }
    // 2. Large field.
    if (f & PICK_LARGE_FIELD) {
        RECT ff = RectOf(d, kFieldFrame), sf = RectOf(d, kSliderFrame);
        // 260 is the 256-pixel image plus the 2-pixel border FitInside leaves on each side. A
        // frame 200 wide grows by 60; a larger one is not shrunk.
        int dx = 260 - (ff.right - ff.left), dy = 260 - (ff.bottom - ff.top);
        if (dx < 0) dx = 0;
        if (dy < 0) dy = 0;
        if (dx || dy) {
            SetWindowPos(Item(d, kFieldFrame), nullptr, 0, 0, ff.right - ff.left + dx, ff.bottom - ff.top + dy,
                         SWP_NOZORDER | SWP_NOMOVE | SWP_NOREDRAW);
            int oldW = sf.right - sf.left;
            if (HWND s = Item(d, kSliderFrame))
                SetWindowPos(s, nullptr, sf.left + dx, sf.top, 16, 260, SWP_NOZORDER | SWP_NOREDRAW);
            // What stands right of the slider moves by the field's growth plus the slider's own:
            // with dx 60 and an old slider width of 12 that is 64.
            int dx2 = dx + 16 - oldW;
            for (int k = 0; k < 9; ++k) {
                // The three models' rows spread over the added height: the first stays, the second
                // moves half way, the third all the way.
                int down = k < 3 ? 0 : k < 6 ? dy / 2 : dy;
                MoveBy(d, kFirstRadio + k, dx2, down);
                for (int part : {1, 3, 4}) MoveBy(d, kFirstPositioner + 5 * k + part, dx2, down);
            }
            for (int id : {kGrid, kSwatch, kSwatchTwin, kLegalButton, kIndicator}) MoveBy(d, id, 0, dy);
            if (f & PICK_RECENT) MoveBy(d, 26175, 0, dy), MoveBy(d, 26174, 0, dy);
            for (int id : {kEyedropper, kValuesLabel, kAbs, kRel, 1, 2}) MoveBy(d, id, dx2, dy);
        }
    }
    // 3. The chips lined up to the right of 26174.
    if (f & PICK_RECENT) {
        RECT base = RectOf(d, 26174);
        int w = base.right - base.left;
        // Runs backwards, so chip 3 lands one width to the right of 26174 and chip 0 four widths.
        for (int i = 3, step = 1; i >= 0; --i, ++step) {
            RECT r = RectOf(d, kFirstChip + i);
            MoveBy(d, kFirstChip + i, base.left + step * w - r.left, base.top - r.top);
        }
    }
    // 4. The bottom edge.
    int bottom;
    // Options 0x04 and 0x08 hide the grid box and the value controls, so the band's height can be
    // saved, unless the main layout needs it for the eyedropper or the recent colours. With the
    // buttons gone too, the window can end at the field frame.
    if ((o & 0x04) && (o & 0x08) && !(main && (f & (PICK_EYEDROPPER | PICK_RECENT)))) {
        if ((o & 0x40) && (!main || ((o & 0x10) && (o & 0x20)))) {
            bottom = RectOf(d, kFieldFrame).bottom;
        } else {
            RECT band = RectOf(d, kBand);
            int up = -(band.bottom - band.top);
            if (main) {
                for (int id : {kSwatch, kSwatchTwin, kLegalButton, kIndicator, 1}) MoveBy(d, id, 0, up);
            } else {
                MoveBy(d, 1, 0, up);
            }
            bottom = RectOf(d, 2).bottom;
        }
    } else if ((o & 0x40) && (o & 0x10) && (o & 0x20)) {
        bottom = RectOf(d, kRel).bottom;
    } else {
        bottom = RectOf(d, 2).bottom;
    }
    // 5. The window's size: margins right and below equal the field frame's offset.
    RECT ff = RectOf(d, kFieldFrame);
    int width = RectOf(d, 26219).right + ff.left + 1;
    int height = bottom + ff.top + 1;
    // The measurements so far are client coordinates, while SetWindowPos takes the outer size, so
    // the frame and caption of each window style are added.
    switch (Mode(st)) {
    case PICK_MODAL:
        width += 2 * GetSystemMetrics(SM_CXDLGFRAME);
        height += GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
        break;
    case PICK_MODELESS:
        width += 2 * GetSystemMetrics(SM_CXBORDER);
        height += GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER);
        break;
    default:
        width += 2;
        break;
    }
    // 6. The position.
    HWND owner = static_cast<HWND>(st.ownerWindow);
    RECT now;
    GetWindowRect(d, &now);
    int x = now.left, y = now.top;
    // An embedded picker is positioned in its parent's client coordinates, the others in screen
    // coordinates.
    if (Mode(st) == PICK_EMBEDDED && GetParent(d)) MapWindowPoints(nullptr, GetParent(d), reinterpret_cast<POINT*>(&now), 2), x = now.left, y = now.top;
    int placement = o & 3;
    // -99 is the starting value in g_module and stands for no remembered position.
    bool remembered = g_module.lastX > -99 && g_module.lastY > -99;
    // For placement 2 the left field holds the id of a control in the owner, not a coordinate.
    HWND ownerControl = placement == 2 && owner ? GetDlgItem(owner, st.left) : nullptr;
    if (placement == 1) {
        x = uint16_t(st.left);
        y = uint16_t(st.top);
    } else if (placement == 2 && ownerControl) {
        RECT r;
        GetWindowRect(ownerControl, &r);
        MapWindowPoints(nullptr, owner, reinterpret_cast<POINT*>(&r), 2);
        x = r.left, y = r.top;
        if (Mode(st) != PICK_EMBEDDED) {
            POINT p = {x, y};
            ClientToScreen(owner, &p);
            x = p.x, y = p.y;
        }
    } else if (placement == 3 || (placement == 0 && !remembered) || (placement == 2 && !ownerControl)) {
        // Centred on the owner's client area (a placement over a control the owner
        // does not have is centred too), or on the screen without an owner.
        RECT area;
        if (owner) {
            GetClientRect(owner, &area);
            if (Mode(st) != PICK_EMBEDDED) MapWindowPoints(owner, nullptr, reinterpret_cast<POINT*>(&area), 2);
        } else {
            area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        }
        x = (area.left + area.right - width) / 2;
        y = (area.top + area.bottom - height) / 2;
        if (Mode(st) != PICK_EMBEDDED) {
            int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
            // The right and bottom edges are corrected before the left and top, so a picker larger
            // than the screen still shows its top-left corner.
            if (x + width > sw) x = sw - width;
            if (y + height > sh) y = sh - height;
            if (x < 0) x = 0;
            if (y < 0) y = 0;
        }
    } else if (placement == 0) {
        x = g_module.lastX, y = g_module.lastY;
    }
    // 7. Move and size, then what the flags and options hide.
    SetWindowPos(d, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    Show(Item(d, kEyedropper), (f & PICK_EYEDROPPER) != 0);
    if (o & 0x04) Show(Item(d, kGrid), false);
    if (o & 0x08) Show(Item(d, kValuesLabel), false), Show(Item(d, kAbs), false), Show(Item(d, kRel), false);
    if (o & 0x40) {
        // OK and Cancel are destroyed, not hidden, so later lookups of ids 1 and 2 find nothing.
        if (HWND ok = Item(d, 1)) DestroyWindow(ok);
        if (HWND cancel = Item(d, 2)) DestroyWindow(cancel);
    }
    if (o & 0x20) Show(Item(d, kIndicator), false), Show(Item(d, kLegalButton), false);
    if (o & 0x10) Show(Item(d, kSwatch), false);
}

// Places a control inside its frame with a 2-pixel border on each side: a frame 260 wide leaves
// 256.
void FitInside(HWND d, int inner, int frame) {
    HWND w = Item(d, inner);
    if (!w || !Item(d, frame)) return;
    RECT r = RectOf(d, frame);
    SetWindowPos(w, nullptr, r.left + 2, r.top + 2, r.right - r.left - 4, r.bottom - r.top - 4,
                 SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

// Prepares the controls in dependent steps: the swatch and legal controls are settled, the layout
// fixes the frames, the field and slider are fitted into them, and the step tables use the field's
// final client size. The images are built and handed over last.
void PickerInitDialog(HWND d, PickerState& st) {
    int model = st.currentChannel / 3;
    if (HWND list = Item(d, kModelList)) TundraFillListFromStrings(list, 6, 8, model);
    // A window supplied by the caller takes precedence over the template's swatch. With option
    // 0x10 and no such window the swatch stays null, and UpdateReadouts skips it.
    if (!(st.optionBits & 0x10) && !st.swatch) st.swatch = Item(d, kSwatch);
    if (!(st.optionBits & 0x20)) {
        // Has to be decided before the defaults are filled in below, since it tests whether the
        // caller supplied both legal-colour windows.
        st.swapSwatch = (!st.legalIndicator || !st.legalButton) && TemplateOf(st) != 26100 &&
                        !(st.optionBits & 0x10);
        if (!st.legalIndicator) {
            st.legalIndicator = Item(d, kIndicator);
            if (st.flags & PICK_PAL) SendMessageA(static_cast<HWND>(st.legalIndicator), BM_SETCHECK, 1, 0);
        }
        if (!st.legalButton) st.legalButton = Item(d, kLegalButton);
    }
    if (!(st.optionBits & 0x40)) {
        SetDlgItemTextA(d, 1, (st.flags & PICK_MODAL) ? g_captionOk : g_captionClose);
        SetDlgItemTextA(d, 2, g_captionCancel);
    }
    PickerLayout(d, st);
    FitInside(d, kFieldWindow, kFieldFrame);
    // A template without a slider frame uses control 147 in its place.
    FitInside(d, kSliderWindow, Item(d, kSliderFrame) ? kSliderFrame : 147);
    HWND field = Item(d, kFieldWindow), slider = Item(d, kSliderWindow);
    if (st.outsideEntries[2]) SendMessageA(field, FIELDM_SETBLITTER, 0, LPARAM(st.outsideEntries[2]));
    RECT fr = {0, 0, 0, 0};
    if (field) GetClientRect(field, &fr);
    // Allocated once per state and freed by DestroyPickerState.
    if (!st.stepBuffer) st.stepBuffer = static_cast<uint8_t*>(std::malloc(kStepBufferSize));
    BuildStepTables(st, fr.right, fr.bottom);
    CheckRadioButton(d, kFirstRadio, kFirstRadio + 8, kFirstRadio + st.currentChannel);
    if (HWND list = Item(d, kModelList)) SendMessageA(list, CB_SETCURSEL, WPARAM(model), 0);
    if (TemplateOf(st) != 26100 && TemplateOf(st) != 26103) ShowModelRows(d, model);
    CheckDlgButton(d, kGrid, st.gridStep > 1 ? BST_CHECKED : BST_UNCHECKED);
    if (st.swatch) {
        if (st.flags & PICK_COMPARISON)
            SetAttribute(static_cast<HWND>(st.swatch), 0x7F, LPARAM(0xB0000000u + Transfer(st, st.comparisonColour)));
        else
            SendMessageA(static_cast<HWND>(st.swatch), kButtonRemoveAttribute, 0x7F, 0);
    }
    if (st.flags & (PICK_NTSC | PICK_PAL)) {
        // NTSC wins if both flags are set.
        uint16_t rec[8] = {uint16_t((st.flags & PICK_NTSC) ? 0 : 1), 0, 2};
        BuildLegalTables(rec);
    }
    SendMessageA(field, FIELDM_SETMARKERCURSOR, 1, LPARAM(st.cursors[0]));
    SendMessageA(field, FIELDM_SETALTCURSOR, 0, LPARAM(st.cursors[1]));
    SendMessageA(slider, FIELDM_SETMARKERCURSOR, 1, LPARAM(st.cursors[2]));
    BuildFieldImage(st);
    BuildSliderImage(st);
    HandImagesAndMarkers(d, st, 6);
    UpdateReadouts(d, st);
}

// Turns a pixel in the field or slider into channel values and returns the change bits. The slider
// sets the current channel and the field the other two of its model; entries left at -1 keep their
// value.
int TrackPosition(PickerState& st, int window, int x, int y) {
    int ch = st.currentChannel;
    const ChannelInfo& ci = kChannels[ch];
    double vals[3] = {-1, -1, -1};
    // The first channel of the current model, used to index vals: for channel 4 it is 3, so the
    // slider writes vals[1].
    int first = ch - ch % 3;
    auto scale = [](int v, int length, int n) {
        if (v < 0) return -1;   // outside the image: unchanged
        // The reverse of ScaleToWindow: pixel 128 of 256 with 360 positions gives (46080 + 128) /
        // 256 = 180. The result is capped at the last position, 359 here, for a pointer beyond the
        // far edge.
        if (length > 0 && length < n) v = (v * n + length / 2) / length;
        return v > n - 1 ? n - 1 : v;
    };
    if (window == kSliderWindow) {
        vals[ch - first] = scale(y, st.sliderLength, ci.positions);
    } else {
        vals[ci.axis1 - first] = scale(x, st.fieldWidth, kChannels[ci.axis1].positions);
        vals[ci.axis2 - first] = scale(y, st.fieldHeight, kChannels[ci.axis2].positions);
    }
    return SetModelValues(st, ci.model | 0x600, vals[0], vals[1], vals[2]);
}

// Posts code 8 at the start, and the returned bit 8 makes ApplyChangeBits post 4 at the end.
int Eyedropper(HWND d, PickerState& st, COLORREF entry) {
    if (!(st.flags & PICK_EYEDROPPER)) return 0;
    COLORREF before = Current(st);
    Notify(st, 8);
    g_module.reference = entry;
    g_module.haveReference = true;
    COLORREF got = PickerEyedropper(d, PickerClientCallback, &st);
    // A result with the top bit set is no colour, so the colour from before the tool ran is set
    // again.
    if (int32_t(got) < 0) got = before;
    int bits = SetRgb(st, got) | 8;
    for (int id : {kEyedropper, kSwatch, kSwatchTwin}) SendMessageA(Item(d, id), BM_SETCHECK, 0, 0);
    return bits;
}

// Returns the change bits that the dialog procedure passes to ApplyChangeBits; 0 means nothing is
// left to update.
int Command(HWND d, PickerState& st, WPARAM wp, LPARAM lp, COLORREF entry) {
    int id = LOWORD(wp), code = HIWORD(wp);
    HWND from = reinterpret_cast<HWND>(lp);
    // Windows supplied by the caller have ids of their own, so they are recognised by handle and
    // treated as the template's controls.
    if (from && from == st.swatch && from != Item(d, kSwatch)) id = kSwatch;
    if (from && (from == st.legalIndicator || from == st.legalButton) && from != Item(d, kIndicator) &&
        from != Item(d, kLegalButton))
        id = kLegalButton;
    bool endsDialog = (st.flags & PICK_MODAL) != 0;
    switch (id) {
    case IDOK: {
        int focus = GetDlgCtrlID(GetFocus());
        // Enter in a number field also arrives as IDOK. With the focus there it is ignored, so
        // confirming a number does not close the picker.
        if (focus >= 26201 && focus <= 26241) return 0;
        Notify(st, 1);
        // EndDialog is for modal dialogs. In the other modes DestroyWindow runs WM_DESTROY, which
        // deletes the state, so st must not be touched after it.
        if (endsDialog) EndDialog(d, 1);
        else DestroyWindow(d);
        return 0;
    }
    case IDCANCEL:
        // Restored before the notification, so an owner that reads its variable then finds the
        // opening colour.
        if (st.colour) *st.colour = st.openingColour;
        Notify(st, 2);
        if (endsDialog) EndDialog(d, 0);
        else DestroyWindow(d);
        return 0;
    case kIndicator:
    case kLegalButton:
        return SetRgb(st, st.legalColour) | 8;
    case kSwatch:
        // Either of the two swatches can be the visible one, so their check states are kept equal.
        SendMessageA(Item(d, kSwatchTwin), BM_SETCHECK, SendMessageA(Item(d, kSwatch), BM_GETCHECK, 0, 0), 0);
        [[fallthrough]];
    case kSwatchTwin:
        if (id == kSwatchTwin)
            SendMessageA(Item(d, kSwatch), BM_SETCHECK, SendMessageA(Item(d, kSwatchTwin), BM_GETCHECK, 0, 0), 0);
        // In the main layout a click on the swatch returns to the opening colour, or does nothing
        // when recent colours are shown; in the other layouts it starts the eyedropper.
        if (TemplateOf(st) == 26100 || TemplateOf(st) == 26103) {
            if (!(st.flags & PICK_RECENT)) return SetRgb(st, st.openingColour) | 8;
            return 0;
        }
        return Eyedropper(d, st, entry);
    case kEyedropper:
        return Eyedropper(d, st, entry);
    case kModelList:
        if (code == CBN_SELCHANGE) {
            int model = int(SendMessageA(Item(d, kModelList), CB_GETCURSEL, 0, 0));
            if (model < 0 || model > 2) return 0;
            ShowModelRows(d, model);
            // A button already checked within the chosen model is kept; otherwise the model's
            // first channel is taken, 6 for model 2.
            int ch = -1;
            for (int k = 0; k < 3 && ch < 0; ++k)
                if (IsDlgButtonChecked(d, kFirstRadio + model * 3 + k) == BST_CHECKED) ch = model * 3 + k;
            if (ch < 0) {
                ch = model * 3;
                CheckRadioButton(d, kFirstRadio, kFirstRadio + 8, kFirstRadio + ch);
            }
            SelectChannel(d, st, ch);
        }
        return 0;
    case kAbs:
    case kRel:
        st.absolute = id == kAbs ? 1 : 0;
        // Bit 1 matches no image and no notification, so just the readouts are refreshed.
        return 1;
    case kGrid:
        // The shift must match the step: 1 << 4 is 16, and 1 << 0 is 1.
        if (IsDlgButtonChecked(d, kGrid) == BST_CHECKED) st.gridStep = 16, st.gridShift = 4;
        else st.gridStep = 1, st.gridShift = 0;
        // Built here because the 6 returned below just hands the images over.
        BuildFieldImage(st);
        BuildSliderImage(st);
        return 6;
    }
    if (id >= kFirstRadio && id <= kFirstRadio + 8) {
        SelectChannel(d, st, id - kFirstRadio);
        return 0;
    }
    if (id >= kFirstChip && id <= kFirstChip + 5) return SetRgb(st, g_module.recent[id - kFirstChip]) | 8;
    // Positioners sit at every fifth id: offset 20 is channel 4, which belongs to model 1 and goes
    // into vals[1].
    if (id >= kFirstPositioner && id <= kFirstPositioner + 40 && (id - kFirstPositioner) % 5 == 0) {
        if (code != 4 && code != 5 && code != 8) return 0;
        int k = (id - kFirstPositioner) / 5;
        double value = 0;
        SendMessageA(Item(d, id), kPositionerGet, 0x900, LPARAM(&value));
        double shown = st.absolute ? st.display[k] : st.display[k] - st.base[k];
        // Compared with the number UpdateReadouts wrote there, so a message that merely repeats it
        // does not convert the colour again and lose its fraction.
        if (int(value) != int(shown + 0.5)) {
            double vals[3] = {-1, -1, -1};
            vals[k % 3] = value;
            int bits = SetModelValues(st, kChannels[k].model | kDisplayValues, vals[0], vals[1], vals[2]);
            return bits | (code == 5 ? 0x10 : 8);
        }
        // Code 8 still counts as a finished change when the number is the same, so the owner is
        // notified.
        return code == 8 ? 8 : 0;
    }
    return 0;
}

}  // namespace

}  // namespace huechooser

using namespace huechooser;

// Messages that arrive before WM_INITDIALOG find no state and are left to the default handling.
// Handlers that change the colour leave the switch with their bits and meet at ApplyChangeBits;
// the others return directly.
extern "C" INT_PTR CALLBACK huechooserDlg(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* st = reinterpret_cast<PickerState*>(lp);
        if (!st) return 0;
        st->dialogWindow = d;
        SetWindowLongPtrA(d, DWLP_USER, LONG_PTR(st));
        // At this point these are the caller's own windows, since the template's defaults are
        // filled in later by PickerInitDialog. They are told to send their clicks to this dialog.
        for (void* w : {st->swatch, st->legalIndicator, st->legalButton})
            if (w) SendMessageA(static_cast<HWND>(w), kButtonSendTo, 0, LPARAM(d));
        // "Abs" starts selected.
        if (Item(d, kAbs) && IsDlgButtonChecked(d, kAbs) != BST_CHECKED && IsDlgButtonChecked(d, kRel) != BST_CHECKED)
            CheckRadioButton(d, kAbs, kRel, kAbs);
        st->absolute = !Item(d, kAbs) || IsDlgButtonChecked(d, kAbs) == BST_CHECKED ? 1 : 0;
        for (int id : {kFieldWindow, kSliderWindow}) {
            HWND w = Item(d, id);
            if (!w) continue;
            SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(&BitmapWndProc));
            // Sent by hand, because the control existed before its procedure was replaced and the
            // new one has seen no creation message.
            SendMessageA(w, WM_INITDIALOG, 0, id == kSliderWindow ? 0x100 : 0);
        }
        g_module.recent[5] = Current(*st);
        for (int i = 0; i < 6; ++i) {
            HWND chip = Item(d, kFirstChip + i);
            Show(chip, (st->flags & PICK_RECENT) != 0);
            if (st->flags & PICK_RECENT) SetAttribute(chip, 0x75, LPARAM(g_module.recent[i]));
        }
        PickerInitDialog(d, *st);
        g_module.reference = Current(*st);
        g_module.haveReference = true;
        return 0;
    }
    // Tested before the state lookup, because WM_DESTROY has cleared the state pointer by now.
    if (msg == WM_NCDESTROY && RemovePropA(d, kReleaseControls)) {
        PickerUnloadCustomControls();
        return 0;
    }
    PickerState* st = StateOf(d);
    if (!st) return 0;
    // Taken before the message is handled, as the handlers overwrite the colour it reads.
    COLORREF entry = Current(*st);
    int bits = 0;
    switch (msg) {
    case WM_COMMAND:
        bits = Command(d, *st, wp, lp, entry);
        // OK or Cancel may have destroyed a picker that is not modal and deleted its state, so st
        // must not be used from here on.
        if (!StateOf(d)) return 0;   // the dialog went away
        break;
    case PICKM_SETCOLOUR: {
        if (g_module.haveReference) {
            // The old reference goes into the recent colours before it is replaced, and the
            // returned count tells how many chips need a new colour.
            int changed = PushRecentColour(reinterpret_cast<uint32_t*>(g_module.recent), g_module.reference);
            for (int i = 0; i < changed && i < 6; ++i)
                SetAttribute(Item(d, kFirstChip + i), 0x75, LPARAM(g_module.recent[i]));
        }
        g_module.reference = COLORREF(lp);
        g_module.haveReference = true;
        int b = SetRgb(*st, COLORREF(lp));
        // Updates the display without ApplyChangeBits, so the sender gets no notification for a
        // change it made itself.
        if (b) {
            HandImagesAndMarkers(d, *st, b);
            UpdateReadouts(d, *st);
        }
        return TRUE;
    }
    case PICKM_GETCOLOUR:
        // A dialog procedure hands back a message result through DWLP_MSGRESULT together with
        // TRUE.
        SetWindowLongPtrA(d, DWLP_MSGRESULT, LONG_PTR(entry));
        return TRUE;
    case PICKM_SELECTCHANNEL:
        // Channels are numbered from 1 in messages and from 0 in the state.
        if (wp >= 1 && wp <= 9) {
            CheckRadioButton(d, kFirstRadio, kFirstRadio + 8, int(kFirstRadio + wp - 1));
            SelectChannel(d, *st, int(wp - 1));
        }
        SetWindowLongPtrA(d, DWLP_MSGRESULT, 0);
        return 0;
    case PICKM_GETCHANNEL:
        SetWindowLongPtrA(d, DWLP_MSGRESULT, LONG_PTR(st->currentChannel + 1));
        return TRUE;
    case PICKM_TRACKPRESS:
    case PICKM_TRACKMOVE:
    case PICKM_TRACKRELEASE: {
        // The signed casts keep negative coordinates negative, which TrackPosition takes as
        // outside the image.
        int x = int16_t(LOWORD(lp)), y = int16_t(HIWORD(lp));
        if (msg == PICKM_TRACKPRESS) st->stateBits |= 1;
        bits = TrackPosition(*st, int(wp), x, y);
        if (msg == PICKM_TRACKRELEASE) {
            st->stateBits &= ~1;
            // A release counts as a finished change even if the colour did not move, whereas a
            // press or move without a change stays at 0 and posts nothing.
            bits = (bits & ~0x18) | 8;
        } else if (bits) {
            bits |= msg == PICKM_TRACKPRESS ? 0x18 : 0x10;
        }
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty paint marks the area as done. The pointer line is then drawn through its own
        // device context, which is not clipped to the part that needed painting.
        BeginPaint(d, &ps);
        EndPaint(d, &ps);
        DrawSliderPointer(d, *st);
        return TRUE;
    }
    case WM_MOVE:
        if (Mode(*st) != PICK_EMBEDDED) {
            int x = int16_t(LOWORD(lp)), y = int16_t(HIWORD(lp));
            // WM_MOVE reports the client area's origin, so the frame and caption are subtracted to
            // remember a window position.
            if (Mode(*st) == PICK_MODAL) x -= GetSystemMetrics(SM_CXDLGFRAME), y -= GetSystemMetrics(SM_CYDLGFRAME);
            g_module.lastX = x - GetSystemMetrics(SM_CXBORDER);
            g_module.lastY = y - GetSystemMetrics(SM_CYCAPTION);
        }
        return 0;
    case WM_CLOSE:
        EndDialog(d, 0);
        return 0;
    case WM_DESTROY:
        // A modal picker's state is left alone here, since PickColor frees it after the dialog
        // returns.
        if (Mode(*st) != PICK_MODAL) {
            Notify(*st, 2);
            // The child controls are destroyed after this message, and their window
            // procedures live in the control libraries: those are released once the
            // dialog is gone (WM_NCDESTROY).
            bool controls = (st->stateBits & 0x4000) != 0;
            // Cleared so that DestroyPickerState leaves the control libraries loaded.
            st->stateBits &= ~0x4000;
            DestroyPickerState(*st);
            delete st;
            // Later messages to this window then find no state and return early.
            SetWindowLongPtrA(d, DWLP_USER, 0);
            if (controls) SetPropA(d, kReleaseControls, HANDLE(1));
        }
        return 0;
    default:
        // The owner chooses the colours of the dialog and its controls, and its brush is returned
        // as it is.
        if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC && st->ownerWindow)
            return SendMessageA(static_cast<HWND>(st->ownerWindow), msg, wp, lp);
        return 0;
    }
    ApplyChangeBits(d, *st, bits, entry);
    return msg == WM_COMMAND ? 0 : TRUE;
}
