/*
 * Runs a child window that shows an image with a marker on top and turns mouse drags over it into
 * messages to its parent. WM_INITDIALOG must come first: it allocates the per-window state and
 * stores it in the window's extra bytes, and until then messages fall through to DefWindowProcA.
 * The FIELDM_ messages then supply the image, the marker cursors and the marker's place, while
 * Paint draws margins, image and marker in that order. Image coordinates count y upwards from the
 * bottom row, so reports and marker positions pass through WindowToImage and ImageToWindow. During
 * a drag the mouse cursor stands in for the drawn marker, which returns on release.
 */
#include "field_window.h"

#include "dither.h"
#include "field_images.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace huechooser {
namespace {

// Bits of FieldWindowState::owned: each one set tells ReleaseImage to free that resource. A clear
// bit means that the caller keeps ownership and must keep the image alive while the window shows
// it.
constexpr uint16_t kOwnBitmap = 1, kOwnPacked = 2, kOwnBits8 = 4;

// Module-wide: the inverse colour map of the system palette, built once, and the
// blink counter shared by every field window.
uint8_t g_inverseMap[256];
// DitherImage takes this table together with g_inverseMap, so both must come from the same palette
// reading.
PaletteColour g_palette[256];
bool g_mapPending = true;
uint8_t g_blinkCounter = 0;

FieldWindowState* StateOf(HWND w) { return reinterpret_cast<FieldWindowState*>(GetWindowLongPtrA(w, 0)); }

const BITMAPINFO* InfoOf(const uint8_t* packed) { return reinterpret_cast<const BITMAPINFO*>(packed); }
// The pixel rows follow the 40-byte BITMAPINFOHEADER directly, so there is no room for a colour
// table between them.
const uint8_t* RowsOf(const uint8_t* packed) { return packed + 40; }

// Chooses between centring and stretching, and must run again whenever the client or image size
// changes. An image that fits in both directions is centred: 256 in a client width of 300 gives
// offsetX 22. If either direction is too small, the image is stretched over the whole client area
// without keeping its proportions, and the offsets are zero.
void Centre(FieldWindowState& s) {
    if (s.clientWidth >= s.imageWidth && s.clientHeight >= s.imageHeight) {
        s.offsetX = (s.clientWidth - s.imageWidth) / 2;
        s.offsetY = (s.clientHeight - s.imageHeight) / 2;
        s.bits &= ~kScaled;
    } else {
        s.offsetX = s.offsetY = 0;
        s.bits |= kScaled;
    }
}

// Flips y as well as moving the point. Unscaled, with imageHeight 100 and offsetY 10, image row 0
// lands on window row 109. Scaled, with imageHeight 200 and clientHeight 100, y 50 becomes 25 and
// then 74. A zero image size gives 0 before the flip instead of a division by zero.
void ImageToWindow(const FieldWindowState& s, int& x, int& y) {
    if (s.bits & kScaled) {
        x = s.imageWidth ? int(double(x) * s.clientWidth / s.imageWidth + 0.5) : 0;
        y = s.imageHeight ? int(double(y) * s.clientHeight / s.imageHeight + 0.5) : 0;
        y = s.clientHeight - y - 1;
    } else {
        y = s.imageHeight - y - 1;
    }
    x += s.offsetX;
    y += s.offsetY;
}

// Undoes ImageToWindow, so the steps run in reverse: offsets first, then the flip, then the scale.
// With the sizes of the scaled example there, window row 74 flips to 25 and scales back to 50.
void WindowToImage(const FieldWindowState& s, int& x, int& y) {
    x -= s.offsetX;
    y -= s.offsetY;
    if (s.bits & kScaled) {
        y = s.clientHeight - y - 1;
        x = s.clientWidth ? int(double(x) * s.imageWidth / s.clientWidth + 0.5) : 0;
        y = s.clientHeight ? int(double(y) * s.imageHeight / s.clientHeight + 0.5) : 0;
    } else {
        y = s.imageHeight - y - 1;
    }
}

// Puts back the pixels that DrawMarker saved, at savedX and savedY rather than markerX and
// markerY, because the marker may have been given a new position since it was drawn.
void EraseMarker(FieldWindowState& s, HDC dc) {
    if (!(s.bits & kMarkerDrawn)) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, s.saved);
    BitBlt(dc, s.savedX, s.savedY, s.savedWidth, s.savedHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    s.bits &= ~kMarkerDrawn;
}

void DrawMarker(FieldWindowState& s, HDC dc) {
    if (!(s.bits & kMarkerShown)) return;
    // The old marker has to go before the pixels below are saved; otherwise the copy would contain
    // the marker itself wherever the two positions overlap.
    EraseMarker(s, dc);
    if (s.saved) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, s.saved);
        RECT all = {0, 0, s.savedWidth, s.savedHeight};
        // Whatever the copy below does not cover is margin, so it is filled with the background in
        // advance and comes back that way when the marker is erased.
        FillRect(mem, &all, s.background);
        // Only the part under the marker that lies within the image is kept.
        RECT image = {s.offsetX, s.offsetY, s.offsetX + s.imageWidth, s.offsetY + s.imageHeight};
        if (s.bits & kScaled) image = {0, 0, s.clientWidth, s.clientHeight};
        RECT under = {s.markerX, s.markerY, s.markerX + s.savedWidth, s.markerY + s.savedHeight};
        RECT part;
        // With markerX at -10 and an image starting at 0, part.left is 0 and the copy goes to
        // column 10 of the saved bitmap, keeping each pixel at its place relative to the marker.
        if (IntersectRect(&part, &under, &image))
            BitBlt(mem, part.left - s.markerX, part.top - s.markerY, part.right - part.left, part.bottom - part.top, dc,
                   part.left, part.top, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    s.savedX = s.markerX;
    s.savedY = s.markerY;
    HCURSOR icon = (s.bits & kBlinkPhase) ? s.altMarker : s.marker;
    if (icon) DrawIconEx(dc, s.markerX, s.markerY, icon, 0, 0, 0, nullptr, DI_NORMAL);
    s.bits |= kMarkerDrawn;
}

void Paint(FieldWindowState& s, HDC dc) {
    // The top and bottom strips span the full width, and the side strips fill only the height
    // between them. The bit is cleared afterwards, so replacing an image by one of the same size
    // leaves the margins untouched.
    if (s.bits & kMargins) {
        RECT r;
        int right = s.offsetX + s.imageWidth, bottom = s.offsetY + s.imageHeight;
        r = {0, 0, s.clientWidth, s.offsetY};
        FillRect(dc, &r, s.background);
        r = {0, bottom, s.clientWidth, s.clientHeight};
        FillRect(dc, &r, s.background);
        r = {0, s.offsetY, s.offsetX, bottom};
        FillRect(dc, &r, s.background);
        r = {right, s.offsetY, s.clientWidth, bottom};
        FillRect(dc, &r, s.background);
        s.bits &= ~kMargins;
    }
    bool scaled = s.bits & kScaled;
    if (s.bitmap) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, s.bitmap);
        if (scaled)
            StretchBlt(dc, 0, 0, s.clientWidth, s.clientHeight, mem, 0, 0, s.imageWidth, s.imageHeight, SRCCOPY);
        else
            BitBlt(dc, s.offsetX, s.offsetY, s.imageWidth, s.imageHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    } else if (s.packed) {
        // Stretching is tested before the blitter because the blitter is handed the same width and
        // height for source and destination.
        if (scaled) {
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchDIBits(dc, 0, 0, s.clientWidth, s.clientHeight, 0, 0, s.imageWidth, s.imageHeight, RowsOf(s.packed),
                          InfoOf(s.packed), DIB_RGB_COLORS, SRCCOPY);
        } else if (s.blit) {
            s.blit(dc, int16_t(s.offsetX), int16_t(s.offsetY), int16_t(s.imageWidth), int16_t(s.imageHeight),
                   RowsOf(s.packed), 0, 0, int16_t(s.imageWidth), int16_t(s.imageHeight));
        } else {
            SetDIBitsToDevice(dc, s.offsetX, s.offsetY, s.imageWidth, s.imageHeight, 0, 0, 0, s.imageHeight,
                              RowsOf(s.packed), InfoOf(s.packed), DIB_RGB_COLORS);
        }
    }
    // The image has just covered the old marker. If the bit stayed set, DrawMarker would first
    // restore saved pixels belonging to the previous image.
    s.bits &= ~kMarkerDrawn;
    DrawMarker(s, dc);
}

void RedrawMarker(FieldWindowState& s) {
    HDC dc = GetDC(s.window);
    DrawMarker(s, dc);
    ReleaseDC(s.window, dc);
}

// Frees only what the owned bits name, then clears every image field, so a second call does
// nothing. Packed images are released with std::free, so a caller that hands one over must have
// allocated it with malloc or a relative.
void ReleaseImage(FieldWindowState& s) {
    if ((s.owned & kOwnBitmap) && s.bitmap) DeleteObject(s.bitmap);
    if ((s.owned & kOwnPacked) && s.packed) std::free(const_cast<uint8_t*>(s.packed));
    if ((s.owned & kOwnBits8) && s.bits8) std::free(s.bits8);
    s.bitmap = nullptr;
    s.packed = nullptr;
    s.bits8 = nullptr;
    s.owned = 0;
}

void BuildInverseMapOnce(HDC dc) {
    if (!g_mapPending) return;
    PALETTEENTRY entries[256] = {};
    GetSystemPaletteEntries(dc, 0, 256, entries);
    for (int i = 0; i < 256; ++i) g_palette[i] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
    BuildInverseMap(g_palette, g_inverseMap);
    g_mapPending = false;
}

// Bit 1 of kind marks a packed image, otherwise the value is an HBITMAP; bit 0x10 hands ownership
// to the window. The previous image is released before the new one is looked at, so a caller must
// not pass again an image it has already handed over.
void SetImage(FieldWindowState& s, WPARAM kind, LPARAM image) {
    int oldW = s.imageWidth, oldH = s.imageHeight;
    ReleaseImage(s);
    s.kind = uint16_t(kind & 6);
    bool takes = (kind & 0x10) != 0;
    if (kind & 1) {
        const uint8_t* packed = reinterpret_cast<const uint8_t*>(image);
        if (packed) {
            const auto* hd = reinterpret_cast<const PackedImageHeader*>(packed);
            s.imageWidth = hd->width;
            s.imageHeight = hd->height;
            HDC dc = GetDC(s.window);
            if (s.depth == 8) {
                // Dithered into the system palette: an 8-bit buffer and a device bitmap.
                BuildInverseMapOnce(dc);
                // SetBitmapBits expects rows padded to 16 bits, so a width of 5 gives a stride of
                // 6.
                int stride = (s.imageWidth + 1) & ~1;
                s.bits8 = static_cast<uint8_t*>(std::malloc(size_t(stride) * (s.imageHeight > 0 ? s.imageHeight : 1)));
                s.bitmap = CreateCompatibleBitmap(dc, s.imageWidth, s.imageHeight);
                if (s.bits8 && s.bitmap) {
                    DitherImage(RowsOf(packed), s.imageWidth, s.imageHeight, g_palette, g_inverseMap, s.bits8, stride);
                    SetBitmapBits(s.bitmap, DWORD(stride * s.imageHeight), s.bits8);
                    s.owned |= kOwnBits8 | kOwnBitmap;
                } else {
                    // Either allocation may have failed, so the one that succeeded is undone here
                    // and the packed image is shown directly instead.
                    if (s.bitmap) DeleteObject(s.bitmap);
                    std::free(s.bits8);
                    s.bitmap = nullptr;
                    s.bits8 = nullptr;
                }
                // Ownership is noted first and withdrawn two lines below if the bitmap was made:
                // the packed source is then no longer needed and is freed at once.
                if (takes) s.owned |= kOwnPacked;
                s.packed = s.bitmap ? nullptr : packed;
                if (s.bitmap && takes) std::free(const_cast<uint8_t*>(packed)), s.owned &= ~kOwnPacked;
            } else if (s.kind == 2) {
                s.bitmap = CreateDIBitmap(dc, &InfoOf(packed)->bmiHeader, CBM_INIT, RowsOf(packed), InfoOf(packed),
                                          DIB_RGB_COLORS);
                if (s.bitmap) s.owned |= kOwnBitmap;
                else s.packed = packed;
                if (takes) {
                    if (s.bitmap) std::free(const_cast<uint8_t*>(packed));
                    else s.owned |= kOwnPacked;
                }
            } else {
                s.packed = packed;
                if (takes) s.owned |= kOwnPacked;
            }
            ReleaseDC(s.window, dc);
        } else {
            // A null image leaves a size of zero, so Paint draws no image and the margins cover
            // the whole client area.
            s.imageWidth = s.imageHeight = 0;
        }
    } else {
        s.bitmap = reinterpret_cast<HBITMAP>(image);
        BITMAP bm = {};
        if (s.bitmap && GetObjectA(s.bitmap, sizeof bm, &bm)) {
            s.imageWidth = bm.bmWidth;
            s.imageHeight = bm.bmHeight;
        } else {
            s.imageWidth = s.imageHeight = 0;
        }
        if (takes && s.bitmap) s.owned |= kOwnBitmap;
    }
    Centre(s);
    if (s.imageWidth != oldW || s.imageHeight != oldH) s.bits |= kMargins;
    // A hidden window needs no drawing here, since WM_PAINT draws everything once it is shown.
    if (IsWindowVisible(s.window)) {
        HDC dc = GetDC(s.window);
        Paint(s, dc);
        ReleaseDC(s.window, dc);
    }
}

// Stores the handle without taking ownership; neither Destroy nor a later call destroys the
// cursor.
void TakeCursor(HCURSOR c, HCURSOR& out, int& hx, int& hy, int& w, int& h) {
    out = c;
    hx = hy = 0;
    w = GetSystemMetrics(SM_CXCURSOR);
    h = GetSystemMetrics(SM_CYCURSOR);
    ICONINFO info;
    if (c && GetIconInfo(c, &info)) {
        hx = int(info.xHotspot);
        hy = int(info.yHotspot);
        // GetIconInfo creates new bitmaps for its caller, so they must be deleted here or each
        // call would leak them.
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
    }
}

// Switches between the two marker shapes. During a drag the mouse cursor is the marker, so that is
// changed instead of the drawn one.
void BlinkStep(FieldWindowState& s) {
    s.bits ^= kBlinkPhase;
    if (s.bits & kDragging) {
        SetCursor((s.bits & kBlinkPhase) ? s.altMarker : s.marker);
    } else if ((s.bits & kMarkerShown) && IsWindowVisible(s.window)) {
        RedrawMarker(s);
    }
}

void Blink(FieldWindowState& s, bool on) {
    if (on) {
        // Calling SetTimer again with the same id restarts the 500 ms wait, so frequent calls
        // could keep the timer from ever firing. The counter makes up for this by stepping the
        // blink directly on every eighth call: values 0, 8, 16 and so on. Wrapping from 255 to 0
        // keeps that rhythm.
        if (SetTimer(s.window, 1, 500, nullptr)) s.bits |= kBlinkTimer;
        uint8_t before = g_blinkCounter++;
        if (before % 8 == 0) BlinkStep(s);
    } else if (s.bits & kBlinkTimer) {
        KillTimer(s.window, 1);
        // Setting the phase first makes the step below clear it, so blinking ends on the main
        // marker whichever shape was showing.
        s.bits |= kBlinkPhase;
        BlinkStep(s);
        s.bits &= ~kBlinkTimer;
    }
}

// Converts a window point to the image, snaps it to the grid and reports it to the
// parent, unless it repeats the last report (the release always reports).
void Report(FieldWindowState& s, UINT message, int x, int y) {
    WindowToImage(s, x, y);
    int step = CurrentGridStep();
    if (step > 1) {
        // Positions outside the image (-1 below, one past the last column) stay as they are.
        if (x >= 0 && x < s.imageWidth) x = step / 2 + step * (x / step);
        if (y >= 0 && y < s.imageHeight) y = step / 2 + step * (y / step);
    }
    if (x == s.lastX && y == s.lastY && message != PICKM_TRACKRELEASE) return;
    // Stored before the pointer is moved and the parent is called, so a mouse move caused by
    // SetCursorPos that converts to the same point is dropped as a repeat.
    s.lastX = x;
    s.lastY = y;
    // The snapped point is converted back so that the pointer itself jumps to the grid position
    // being reported.
    int wx = x, wy = y;
    ImageToWindow(s, wx, wy);
    POINT p = {wx, wy};
    ClientToScreen(s.window, &p);
    SetCursorPos(p.x, p.y);
    SendMessageA(GetParent(s.window), message, WPARAM(GetDlgCtrlID(s.window)),
                 LPARAM(MAKELONG(uint16_t(x), uint16_t(y))));
}

// Limits the pointer to the visible image for the length of a drag. A fixed axis shrinks to one
// pixel at the middle: with left 50 and width 200, r.left is 150 and r.right 151. The final tests
// keep the rectangle at least one pixel wide and high, as its right and bottom edges are
// exclusive. ClipCursor affects the whole desktop, so the release and Destroy both lift it.
void Confine(FieldWindowState& s) {
    RECT r;
    bool scaled = s.bits & kScaled;
    int left = scaled ? 0 : s.offsetX, top = scaled ? 0 : s.offsetY;
    int width = scaled ? s.clientWidth : s.imageWidth, height = scaled ? s.clientHeight : s.imageHeight;
    if (s.bits & kFixedX) r.left = left + width / 2, r.right = r.left + 1;
    else r.left = left, r.right = left + width;
    if (s.bits & kFixedY) r.top = top + height / 2, r.bottom = r.top + 1;
    else r.top = top, r.bottom = top + height;
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > s.clientWidth) r.right = s.clientWidth;
    if (r.bottom > s.clientHeight) r.bottom = s.clientHeight;
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    POINT a = {r.left, r.top}, b = {r.right, r.bottom};
    ClientToScreen(s.window, &a);
    ClientToScreen(s.window, &b);
    RECT screen = {a.x, a.y, b.x, b.y};
    ClipCursor(&screen);
}

FieldWindowState* Create(HWND w, LPARAM lParam) {
    auto* s = static_cast<FieldWindowState*>(std::calloc(1, sizeof(FieldWindowState)));
    if (!s) return nullptr;
    s->window = w;
    s->cursorWidth = s->savedWidth = s->altWidth = GetSystemMetrics(SM_CXCURSOR);
    s->cursorHeight = s->savedHeight = s->altHeight = GetSystemMetrics(SM_CYCURSOR);
    RECT rc;
    GetClientRect(w, &rc);
    s->clientWidth = rc.right;
    s->clientHeight = rc.bottom;
    Centre(*s);
    // Only the two fixed-axis bits are taken from the caller; the remaining state bits belong to
    // the window and start clear.
    s->bits = uint16_t(lParam & 0xFF00 & (kFixedX | kFixedY));
    // A value no 16-bit mouse position converts to, so the first report is not mistaken for a
    // repeat.
    s->lastX = s->lastY = INT32_MIN;
    HDC dc = GetDC(w);
    HWND parent = GetParent(w);
    // The parent's dialog brush makes the margins match its surroundings. It stays the parent's,
    // so Destroy leaves it alone.
    HBRUSH b = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORDLG, WPARAM(dc), LPARAM(parent)))
                      : nullptr;
    s->background = b ? b : static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    s->saved = CreateCompatibleBitmap(dc, s->savedWidth, s->savedHeight);
    s->depth = GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(w, dc);
    return s;
}

// Also ends a drag still in progress, as the pointer would otherwise stay confined and captured
// after the window has gone. The zero stored at the end sends later messages, such as
// WM_NCDESTROY, to DefWindowProcA.
void Destroy(HWND w, FieldWindowState* s) {
    if (s->saved) DeleteObject(s->saved);
    if (s->bits & kDragging) {
        ClipCursor(nullptr);
        ReleaseCapture();
        SetCursor(s->cursorBefore);
    }
    if (s->bits & kBlinkTimer) KillTimer(w, 1);
    ReleaseImage(*s);
    std::free(s);
    SetWindowLongPtrA(w, 0, 0);
}

}  // namespace

}  // namespace huechooser

using namespace huechooser;

extern "C" LRESULT CALLBACK BitmapWndProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // A repeated setup message discards the earlier state, including its image and marker,
        // before starting afresh.
        if (FieldWindowState* old = StateOf(w)) Destroy(w, old);
        SetWindowLongPtrA(w, 0, LONG_PTR(Create(w, lParam)));
        return 0;
    }
    FieldWindowState* s = StateOf(w);
    if (!s) return DefWindowProcA(w, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY:
        Destroy(w, s);
        return 0;
    case WM_SIZE:
        s->clientWidth = LOWORD(lParam);
        s->clientHeight = HIWORD(lParam);
        Centre(*s);
        s->bits |= kMargins;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // This pair only validates the update region. Painting then uses a context from GetDC,
        // which is not clipped to that region, so the whole window is redrawn.
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        HDC dc = GetDC(w);
        s->bits |= kMargins;
        Paint(*s, dc);
        ReleaseDC(w, dc);
        return 0;
    }
    case WM_PRINTCLIENT: {   // painting into a caller's device context
        // kMarkerDrawn and kMargins describe what is on the screen, which drawing into another
        // context does not change, so both are put back afterwards.
        uint16_t keep = s->bits;
        s->bits |= kMargins;
        Paint(*s, reinterpret_cast<HDC>(wParam));
        s->bits = uint16_t((s->bits & ~(kMarkerDrawn | kMargins)) | (keep & (kMarkerDrawn | kMargins)));
        return 0;
    }
    // Paint fills the margins itself, so erasing first would only cause flicker.
    case WM_ERASEBKGND:
        return 0;
    case WM_SETCURSOR:
        // Windows does not send this message while the mouse is captured, so the marker cursor set
        // for a drag is not replaced by the arrow.
        SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
        return 0;
    case WM_TIMER:
        if (wParam == 1) BlinkStep(*s);
        return 0;
    case WM_LBUTTONDOWN: {
        s->bits |= kDragging;
        SetCapture(w);
        s->cursorBefore = SetCursor(s->marker);
        HDC dc = GetDC(w);
        EraseMarker(*s, dc);
        ReleaseDC(w, dc);
        // With the bit clear, FIELDM_SETMARKER messages during the drag still move the stored
        // position but draw nothing.
        s->bits &= ~kMarkerShown;
        Confine(*s);
        // The casts keep the sign: 0xFFFB is -5, not 65531. Mouse positions can be negative while
        // the window holds the capture.
        int x = int16_t(LOWORD(lParam)), y = int16_t(HIWORD(lParam));
        bool scaled = s->bits & kScaled;
        int left = scaled ? 0 : s->offsetX, top = scaled ? 0 : s->offsetY;
        if (x < left) x = left;
        if (x > left + s->imageWidth) x = left + s->imageWidth;
        if (y < top) y = top;
        if (y > top + s->imageHeight) y = top + s->imageHeight;
        Report(*s, PICKM_TRACKPRESS, x, y);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->bits & kDragging) Report(*s, PICKM_TRACKMOVE, int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam)));
        return 0;
    case WM_LBUTTONUP:
        if (s->bits & kDragging) {
            ReleaseCapture();
            ClipCursor(nullptr);
            SetCursor(s->cursorBefore);
            // Shown again before the final report, so that a marker position the parent sends in
            // answer to it is drawn at once.
            s->bits |= kMarkerShown;
            RedrawMarker(*s);
            Report(*s, PICKM_TRACKRELEASE, int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam)));
            s->bits &= ~kDragging;
        }
        return 0;
    case FIELDM_SETIMAGE:
        SetImage(*s, wParam, lParam);
        return 0;
    case FIELDM_SETMARKER: {
        int x = int16_t(LOWORD(lParam)), y = int16_t(HIWORD(lParam));
        ImageToWindow(*s, x, y);
        // The marker is drawn from its top left corner, so the hot spot is subtracted to put that
        // spot on the image point. The cursor must therefore be set before the position.
        s->markerX = x - s->hotX;
        s->markerY = y - s->hotY;
        if (IsWindowVisible(w)) RedrawMarker(*s);
        return 0;
    }
    case FIELDM_SETMARKERCURSOR:
        TakeCursor(reinterpret_cast<HCURSOR>(lParam), s->marker, s->hotX, s->hotY, s->cursorWidth, s->cursorHeight);
        s->bits |= kMarkerShown;
        return 0;
    case FIELDM_SETALTCURSOR:
        TakeCursor(reinterpret_cast<HCURSOR>(lParam), s->altMarker, s->altHotX, s->altHotY, s->altWidth, s->altHeight);
        s->bits |= kMarkerShown;
        return 0;
    case FIELDM_BLINK:
        Blink(*s, wParam != 0);
        return 0;
    case FIELDM_SETBLITTER:
        // A null value returns unscaled packed images to SetDIBitsToDevice.
        s->blit = reinterpret_cast<Blitter>(lParam);
        return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}
