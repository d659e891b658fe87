// The frame grab: preview window, dialog, panel, filtered copies, the clipboard
// and the video processor's channels.
#include "window/grab/frame_grab.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "edit/engine_services.h"
#include "edit_update.h"
#include "engine_settings.h"
#include "grab/clipboard_dib.h"
#include "image_filters.h"
#include "jrx32.h"
#include "layout_runtime.h"
#include "page_export.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "tundra32_tabs.h"
#include "window/engine_state.h"
#include "window/grab/grab_maps_ids.h"
#include "window/grab/image_filter_dialog.h"
#include "window/engine/settings_path.h"
#include "window/strings.h"
#include "wrenmix.h"
#include "wrenmix_draw.h"
#include "wrenmix_view.h"

namespace {

// Shows grabbed video frames in a preview window and passes filtered copies to the output channel,
// the preview, the host, a file or the clipboard. The window procedure creates the surface and the
// grab image. The dialog commands fill that image through JRX, and FrameGrabSendFrame filters a
// copy and distributes it. All of it works on the one state g, so there is a single preview and a
// single dialog at a time. FG_CMD_CHANNEL chooses the channels; until then the mask is 0 and JRX
// is given a null request.
const char kPreviewClass[] = "Q_FGRAB";
const char kBackgroundClass[] = "Q_FGBACKGROUND";
enum : UINT { kGet = 0x520, kSet = 0x521 };
// Added to the control id part of kGet and kSet when lParam points to a double: with 1 the lower
// limit, with 2 the upper limit, alone the value.
enum : WPARAM { kDouble = 0x900 };

// The grab image and the surface live from WM_CREATE to WM_DESTROY of the preview window, so code
// reached from the dialog has to test them before use.
struct State {
    HWND preview = nullptr;
    bool exists = false;
    WrenWindowView* surface = nullptr;
    // Belongs to surface and goes with it; it must not be freed by itself.
    WrenImage* previewImage = nullptr;
    // Holds the frame as grabbed, without filters, so a changed filter choice can be applied to it
    // afresh.
    WrenImage* grab = nullptr;
    CgTakeRequest record{};
    CgTakeRequest* current = nullptr;  // the record once a channel was chosen
    ChannelStates states;
    double crop = 0;
    HWND dialog = nullptr;
    bool hold = false;  // drawing held while the preview is resized
    bool mode = false;
    void* container = nullptr;  // the panel's tab container
    // Created at the first crop frame and kept for the later ones.
    HPEN pen = nullptr;
};
State g;

int32_t outW() { return CgSettings().pageWidth; }
int32_t outH() { return CgSettings().pageHeight; }
uint32_t mask() { return g.current ? g.current->channels : 0; }
intptr_t rec() { return reinterpret_cast<intptr_t>(g.current); }

// Puts the chosen channels on a source and records the matching state. The callers pass -1 for
// live, -2 for the still and 0 for the grabbed frame.
void showChannel(int32_t take, int32_t state) {
    JRX(10, 0, rec());
    JRX(12, take, rec());
    g.states.set(mask(), state);
}

void goLive() { showChannel(-1, CHANNEL_LIVE); }

// Saves just the filter switch and the filter bits. If the settings file can't be opened, the
// values still hold for this run.
void writeSection() {
    const std::string file = ConfigSettingsFileInUse();
    const intptr_t h = TundraSettingsOpen(file.c_str(), "FrameGrab");
    if (!h) return;
    TundraSettingsPutInt(h, "FrameGrab", "useFilter", CgSettings().useFilter);
    TundraSettingsPutInt(h, "FrameGrab", "Filters", CgSettings().filters);
    TundraSettingsClose(h);
}

// The crop in pixels of the output size.
CropRect crop() { return FrameGrabCrop(outW(), outH(), g.crop); }

double positionerValue(HWND dialog) {
    double v = 0;
    SendDlgItemMessageA(dialog, IDC_FG_CROP, kGet, kDouble, LPARAM(&v));
    return v;
}

void invalidatePreview() {
    if (g.preview && IsWindow(g.preview)) InvalidateRect(g.preview, nullptr, FALSE);
}

// The surface rows (or, without a surface, nothing) and the crop frame into dc.
void paintInto(HDC dc, const RECT* clip, bool print) {
    // Printing goes to a foreign device context, so the pixels are copied straight from the
    // preview image instead of through the window's surface.
    if (print && g.previewImage) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        // The bitmap width comes from the stride, so padded rows still line up: a stride of 3072
        // bytes gives 768 pixels, of which only the image's width is drawn.
        bi.bmiHeader.biWidth = g.previewImage->stride / 4;
        // A negative height marks the rows as running from top to bottom.
        bi.bmiHeader.biHeight = -g.previewImage->height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        SetDIBitsToDevice(dc, 0, 0, DWORD(g.previewImage->width), DWORD(g.previewImage->height), 0, 0, 0,
                          UINT(g.previewImage->height), g.previewImage->pixels, &bi, DIB_RGB_COLORS);
    } else if (g.surface) {
        // A Windows rectangle excludes its right and bottom edge, the surface wants them included:
        // 0, 0, 100, 50 becomes 0, 0, 99, 49.
        int32_t r[4] = {clip->left, clip->top, clip->right - 1, clip->bottom - 1};
        WrenWindowViewPaintMode(g.surface, 1);
        WrenWindowViewRestore(g.surface, r);
        WrenWindowViewPaintMode(g.surface, 0);
    }
    // Drawn last so that it lies on top of the picture.
    FrameGrabDrawCropFrame(dc);
}

HWND dialogOr(void* window) {
    HWND w = static_cast<HWND>(window);
    return g.dialog ? g.dialog : w;
}

// 886: a still from the clipboard, filtered, cropped and handed to the host.
void clipboardStill(HWND owner) {
    if (!OpenClipboard(owner)) return;
    DibPicture pic;
    bool have = false;
    if (HANDLE h = GetClipboardData(CF_DIB)) {
        const SIZE_T bytes = GlobalSize(h);
        if (const void* p = GlobalLock(h)) {
            // The picture is read into pic while the memory is locked, so the clipboard can be
            // closed before the slower filtering and sending.
            have = ClipboardDibRead(p, bytes, &pic) != 0;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    if (!have) return;
    WrenImage* frame = WrenImageCreate(outW(), outH(), 1);
    if (!frame) return;
    // A picture smaller than the output lands at the top left and the rest stays opaque black. A
    // larger one is cut at the right and the bottom.
    WrenImageFillPixel(frame, 0xFF000000u);
    for (int32_t y = 0; y < pic.height && y < frame->height; ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(frame->pixels) + ptrdiff_t(y) * frame->stride,
                    &pic.pixels[size_t(y) * size_t(pic.width)], size_t(std::min(pic.width, frame->width)) * 4);
    // Writing back puts the filters into frame itself, so the cut below is already filtered.
    FrameGrabSendFrame(frame, SEND_BACK_INTO_SOURCE);
    const CropRect c = crop();
    WrenImage* view = WrenViewCreate(frame);
    // The view narrows frame to the crop. If either the view or its restriction fails, cut stays
    // null and nothing is sent.
    WrenImage* cut = view && WrenViewRestrict(view, c.insetX, c.insetY, c.width, c.height)
                         ? WrenImageCreate(c.width, c.height, 1)
                         : nullptr;
    if (cut) {
        WrenImageCopy(cut, view);
        CgSendFrameImage(7, cut, nullptr, 0);
        WrenImageFree(cut);
    }
    // The view was made over frame, so it is released first.
    if (view) WrenImageFree(view);
    WrenImageFree(frame);
}

// Saves the crop area of a filtered copy and leaves the grab unfiltered. An id other than
// IDC_FG_SAVE_FILE goes to the clipboard.
void saveGrab(HWND dialog, uint32_t id) {
    if (!g.grab) return;
    WrenImage* copy = FrameGrabFilteredCopy(nullptr, g.grab);
    if (!copy) return;
    const CropRect c = crop();
    if (id == IDC_FG_SAVE_FILE) {
        ImageExportByExtension(CgCurrentLayout(), copy, nullptr, c.insetX, c.insetY, c.width, c.height, 0);
    } else {
        ClipboardPutImageDib(dialog, copy, c.insetX, c.insetY, c.width, c.height);
        // Sent after the clipboard was filled, so the host finds the picture there when the
        // command arrives.
        if (id == IDC_FG_SAVE_STORE && CgEngine().hostMainWindow)
            SendMessageA(static_cast<HWND>(CgEngine().hostMainWindow), WM_COMMAND, 152, 0);
    }
    WrenImageFree(copy);
}

LRESULT CALLBACK previewProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return FrameGrabWndProc(w, m, wp, lp); }
INT_PTR CALLBACK dialogProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CgFrameGrabDialogProc(w, m, wp, lp); }

}  // namespace

FrameGrabView FrameGrabInspect() {
    return FrameGrabView{g.preview, g.grab, g.previewImage, g.dialog, g.crop, mask(), g.current != nullptr, g.mode,
                         g.states};
}

// Forgets the dialog, the crop, the chosen channels and their states. The preview window and its
// images stay.
void FrameGrabReset() {
    g.dialog = nullptr;
    g.crop = 0;
    g.current = nullptr;
    g.record = CgTakeRequest{};
    g.states.clear();
}

// A mask of 0 stands for the channels chosen at the moment.
void FrameStoreSetState(uint32_t m, int32_t state) { g.states.set(m ? m : mask(), state); }
int32_t FrameStoreGetState(uint32_t m) { return g.states.get(m ? m : mask()); }

// Copies source and applies the selected filters to the copy. With a null destination a new image
// of output size is made, which the caller must free; otherwise destination itself is returned.
WrenImage* FrameGrabFilteredCopy(WrenImage* destination, const WrenImage* source) {
    if (!source) return nullptr;
    WrenImage* out = destination ? destination : WrenImageCreate(outW(), outH(), 1);
    if (!out) return nullptr;
    if (!WrenImageCopy(out, source)) {
        // On a failed copy only an image made here is freed; a destination passed in remains the
        // caller's.
        if (!destination) WrenImageFree(out);
        return nullptr;
    }
    const EngineSettings& s = CgSettings();
    // The filters run from the lowest bit to the highest, each on the result of the one before.
    // Bits of 0x6 apply 0x2 and then 0x4. Bit 0x1 lies outside the loop and has no effect here.
    if (s.useFilter && s.filters)
        for (uint32_t bit = 0x2; bit <= 0x80000; bit <<= 1)
            if (uint32_t(s.filters) & bit) ImageApplyColorFilter(out, bit);
    return out;
}

void FrameGrabShowPreview(const WrenImage* image) {
    // A frame that arrives while the preview is being resized is dropped, not queued.
    if (g.hold || !g.preview || !g.previewImage || !image) return;
    WrenImageCopy(g.previewImage, image);
    WrenImagePublish(g.previewImage);
    invalidatePreview();
}

// Sends one filtered copy to the places named by flags. The image passed in changes only with
// SEND_BACK_INTO_SOURCE.
void FrameGrabSendFrame(WrenImage* image, int flags) {
    if (!image) return;
    WrenImage* copy = FrameGrabFilteredCopy(nullptr, image);
    if (!copy) return;
    if (flags & SEND_TO_OUTPUT) {
        // The filtered frame as the channel's still: loaded from its rows, cued
        // and put on the channel.
        JRX(2, copy->stride, reinterpret_cast<intptr_t>(copy->pixels));
        showChannel(-2, CHANNEL_STILL);
    }
    if (flags & SEND_TO_PREVIEW) FrameGrabShowPreview(copy);
    // Makes the filters permanent in the source: sending the same image this way twice filters it
    // twice.
    if (flags & SEND_BACK_INTO_SOURCE) WrenImageCopy(image, copy);
    WrenImageFree(copy);
}

void FrameGrabSetStill(WrenImage* image) {
    if (!image || !image->pixels) return;
    // A channel not known to be live is switched to live first, so that the grab takes the running
    // picture and not an older still. The frameGrabQuorboard setting skips this.
    if (g.states.get(mask(), CHANNEL_GRABBED) != CHANNEL_LIVE && !CgSettings().frameGrabQuorboard) goLive();
    JRX(7, image->stride, reinterpret_cast<intptr_t>(image->pixels));
    showChannel(0, CHANNEL_GRABBED);
    // The caller gets the grabbed frame back with the filters applied; neither the preview nor the
    // output is updated here.
    FrameGrabSendFrame(image, SEND_BACK_INTO_SOURCE);
}

int FrameGrabHostGrab(const FrameGrabRequest* r) {
    // The size must match the output exactly, while the pitch may be larger than needed: at a
    // width of 720 it has to be at least 2880 bytes. Otherwise nothing is grabbed and 0 is
    // returned.
    if (!r || !r->pixels || r->width != outW() || r->height != outH() || r->pitch < r->width * 4) return 0;
    WrenImage* wrapped = WrenImageWrap(r->pixels, r->width, r->height, r->pitch);
    if (!wrapped) return 0;
    FrameGrabSetStill(wrapped);
    WrenImageFree(wrapped);
    return 1;
}

void FrameGrabDrawCropFrame(void* dc) {
    HDC d = static_cast<HDC>(dc);
    if (!d) return;
    const CropRect c = crop();
    // Inclusive corners in output pixels. For 720 by 576 with insets of 36 and 28 they are 36, 28,
    // 683, 547.
    int32_t r[4] = {c.insetX, c.insetY, outW() - c.insetX - 1, outH() - c.insetY - 1};
    // With a surface the corners are converted from output pixels before they are drawn.
    if (g.surface) WrenWindowViewConvertRect(g.surface, r, 0);
    if (!g.pen) g.pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    HGDIOBJ oldPen = SelectObject(d, g.pen);
    HGDIOBJ oldBrush = SelectObject(d, GetStockObject(NULL_BRUSH));
    const int oldRop = SetROP2(d, R2_COPYPEN);
    // Rectangle leaves out the right and bottom edge, so 1 is added to the inclusive corners.
    Rectangle(d, r[0], r[1], r[2] + 1, r[3] + 1);
    SetROP2(d, oldRop);
    SelectObject(d, oldBrush);
    // The pen has to be deselected because it is kept for later calls while the device context
    // goes back to its owner.
    SelectObject(d, oldPen);
}

int ClipboardPutImageDib(void* window, const WrenImage* image, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!image || !image->pixels) return 0;
    // The size is limited to the image, and an empty result returns before the clipboard is
    // opened, so its old contents survive.
    const size_t bytes = ClipboardDibBytes(std::min(width, image->width), std::min(height, image->height));
    if (!bytes) return 0;
    if (!OpenClipboard(static_cast<HWND>(window))) return 0;
    int placed = 0;
    // The clipboard requires movable global memory.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (block) {
        auto* p = static_cast<uint8_t*>(GlobalLock(block));
        const size_t used = p ? ClipboardDibWrite(p, bytes, image->pixels, image->stride, image->width,
                                                  image->height, x, y, width, height)
                              : 0;
        if (p) GlobalUnlock(block);
        // Emptying also makes the window the clipboard's owner, which has to come before
        // SetClipboardData.
        EmptyClipboard();
        // Once SetClipboardData succeeds the system owns the block and it must not be freed here.
        // In the other cases it is still ours and is released.
        if (used && SetClipboardData(CF_DIB, block)) placed = 1;
        else GlobalFree(block);
    }
    CloseClipboard();
    return placed;
}

extern "C" intptr_t FrameGrabWndProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND w = static_cast<HWND>(window);
    switch (message) {
    case WM_CREATE:
        g.surface = WrenWindowViewCreate(outW(), outH(), 0);
        // Returning -1 makes window creation fail. CgCreateFrameGrabWindow then gets no window and
        // shows its message.
        if (!g.surface) return -1;
        WrenWindowViewAttach(g.surface, w);
        g.previewImage = WrenWindowViewImage(g.surface);
        g.grab = WrenImageCreate(outW(), outH(), 1);
        return g.grab ? 0 : -1;
    case WM_DESTROY:
        if (g.surface) WrenWindowViewFree(g.surface);
        if (g.grab) WrenImageFree(g.grab);
        g.surface = nullptr;
        // previewImage is only cleared, as it was released together with the surface.
        g.previewImage = g.grab = nullptr;
        g.preview = nullptr;
        g.exists = false;
        return 0;
    case WM_MOVE:
        if (g.surface) WrenWindowViewAttach(g.surface, w);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_SIZE:
        // A size of zero, as when minimised, is ignored. So is the WM_SIZE sent during creation,
        // because exists is set after CreateWindowExA returns.
        if (LOWORD(lParam) && HIWORD(lParam) && g.exists && g.surface) {
            EditUpdateScope bracket(0);
            // Keeps FrameGrabShowPreview from writing into the preview image while the surface is
            // attached at its new size.
            g.hold = true;
            WrenWindowViewAttach(g.surface, w);
            InvalidateRect(w, nullptr, FALSE);
            g.hold = false;
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paintInto(dc, &ps.rcPaint, false);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT r;
        GetClientRect(w, &r);
        paintInto(reinterpret_cast<HDC>(wParam), &r, true);
        return 0;
    }
    // Reports the background as erased. The painting covers it, and erasing first would make the
    // preview flicker.
    case WM_ERASEBKGND: return 1;
    default: break;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

extern "C" void* CgCreateFrameGrabWindow(void* instance, void* placement) {
    HINSTANCE inst = static_cast<HINSTANCE>(instance ? instance : CgModuleInstance());
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = previewProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kPreviewClass;
    RegisterClassA(&wc);  // already registered is fine
    HWND place = static_cast<HWND>(placement);
    // A placement with a parent acts as a placeholder: the preview becomes its sibling at the same
    // rectangle. One without a parent becomes the parent itself, and the preview fills its client
    // area.
    HWND parent = place && IsWindow(place) ? GetParent(place) : nullptr;
    RECT r{};
    if (parent) {
        GetWindowRect(place, &r);
        // Treats the rectangle as two points and turns screen coordinates into those of the
        // parent.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    } else if (place && IsWindow(place)) {
        parent = place;
        GetClientRect(place, &r);
    }
    HWND w = parent ? CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r.left, r.top,
                                      r.right - r.left, r.bottom - r.top, parent,
                                      reinterpret_cast<HMENU>(intptr_t(IDC_FG_PREVIEW)), inst, nullptr)
                    : nullptr;
    if (!w) {
        char text[CG_STRING_BYTES];
        TundraMessageBox(CgEngine().hostMainWindow, 0x30000000u, 30000, "pagecore.dll",
                         CgLoadString(nullptr, IDS_CREATE_WINDOW_2, text));
        return nullptr;
    }
    g.preview = w;
    g.exists = true;
    // The grab image already exists, since WM_CREATE ran inside CreateWindowExA and would have
    // failed without it. It starts as opaque black.
    WrenImageFillPixel(g.grab, 0xFF000000u);
    g.mode = true;
    if (CgSettings().frameGrabInitLive) {
        // The channel has to be chosen before the frame is sent, because JRX takes the request
        // from g.current. This command needs no dialog window, so it also works while g.dialog is
        // still null.
        CgFrameGrabDialogProc(g.dialog, WM_COMMAND, FG_CMD_CHANNEL, 0);
        FrameGrabSendFrame(g.grab, SEND_TO_OUTPUT | SEND_TO_PREVIEW);
    }
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return w;
}

extern "C" void CgUnregisterFrameGrabClasses() {
    g.mode = false;
    g.dialog = nullptr;
    HINSTANCE inst = static_cast<HINSTANCE>(CgModuleInstance());
    // Windows refuses to unregister a class that still has windows, so the preview must be
    // destroyed before this.
    UnregisterClassA(kPreviewClass, inst);
    UnregisterClassA(kBackgroundClass, inst);
}

extern "C" intptr_t CgFrameGrabPanelProc(void* panel, uint32_t code, uintptr_t, intptr_t) {
    if (code == WM_INITDIALOG) {
        HINSTANCE inst = static_cast<HINSTANCE>(CgModuleInstance());
        // The panel holds one tab container, and the grab dialog is its page. The container is
        // destroyed with the panel and cleared so that a second WM_DESTROY does nothing.
        g.container = TundraTabCreate(panel, inst, nullptr, 0, 0, 0, 0x30, 0);
        if (!g.container) return 0;
        char title[CG_STRING_BYTES];
        TundraTabAddPage(g.container, CgLoadString(nullptr, IDS_FRAME_GRAB, title), inst, "FGDialog",
                         reinterpret_cast<void*>(&dialogProc), 0, 0, 0);
        if (HWND c = static_cast<HWND>(TundraTabWindow(g.container))) ShowWindow(c, SW_SHOW);
        return 1;
    }
    if (code == WM_DESTROY && g.container) {
        TundraTabDestroy(g.container);
        g.container = nullptr;
        return 1;
    }
    return 0;
}

extern "C" intptr_t CgFrameGrabDialogProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The first dialog to initialise is remembered, and later messages use it whatever window they
    // name. It stays until FrameGrabReset or CgUnregisterFrameGrabClasses clears it, so one of
    // them has to run before another dialog can take its place.
    if (message == WM_INITDIALOG && !g.dialog) g.dialog = static_cast<HWND>(window);
    HWND dialog = dialogOr(window);
    EngineSettings& s = CgSettings();
    switch (message) {
    case WM_INITDIALOG: {
        // The crop control is held between 0 and 25. The limits are set before the value.
        const double least = 0, most = 25;
        SendDlgItemMessageA(dialog, IDC_FG_CROP, kSet, 1 | kDouble, LPARAM(&least));
        SendDlgItemMessageA(dialog, IDC_FG_CROP, kSet, 2 | kDouble, LPARAM(&most));
        SendDlgItemMessageA(dialog, IDC_FG_CROP, kSet, kDouble, LPARAM(&g.crop));
        EnableWindow(GetDlgItem(dialog, IDC_FG_SAVE_STORE), (CgEngine().options & 1u) ? TRUE : FALSE);
        CheckDlgButton(dialog, IDC_FG_USE_FILTER, s.useFilter ? BST_CHECKED : BST_UNCHECKED);
        // Starting live grabs one frame first if the preview already exists. Otherwise the state
        // is only noted as grabbed and no channel is switched.
        if (s.frameGrabInitLive) {
            if (g.grab) JRX(7, g.grab->stride, reinterpret_cast<intptr_t>(g.grab->pixels));
            goLive();
        } else {
            g.states.set(mask(), CHANNEL_GRABBED);
        }
        return TRUE;
    }
    case WM_COMMAND: {
        const uint32_t id = LOWORD(wParam);
        switch (id) {
        case FG_CMD_CHANNEL:
            // A nonzero frameGrabOnBoards setting overrides the channels passed in lParam.
            g.record.channels = FrameGrabChannelMask(s.frameGrabOnBoards ? s.frameGrabOnBoards : int32_t(lParam));
            g.current = &g.record;
            return TRUE;
        case IDC_FG_LIVE: goLive(); return TRUE;
        case IDC_FG_STILL: showChannel(-2, CHANNEL_STILL); return TRUE;
        case IDC_FG_ALL_LIVE_TO_STILL: {
            // The loop borrows the shared record to address one channel at a time, so its mask and
            // the current pointer are kept and restored afterwards.
            const uint32_t kept = g.record.channels;
            CgTakeRequest* keptCurrent = g.current;
            g.current = &g.record;
            // Walks the channel bits 1, 2, 4 and 8. With 1 and 4 live, these two are switched and
            // the others skipped.
            for (uint32_t m = 1; m <= 8; m <<= 1) {
                if (g.states.get(m, CHANNEL_GRABBED) != CHANNEL_LIVE) continue;
                g.record.channels = m;
                JRX(10, 0, rec());
                JRX(12, -2, rec());
            }
            // Drops the states of all channels, including those that were not live.
            g.states.clear();
            g.record.channels = kept;
            g.current = keptCurrent;
            return TRUE;
        }
        case IDC_FG_GRAB:
            if (!g.grab) return TRUE;
            if (g.states.get(mask(), CHANNEL_GRABBED) != CHANNEL_LIVE && !s.frameGrabQuorboard) goLive();
            JRX(7, g.grab->stride, reinterpret_cast<intptr_t>(g.grab->pixels));
            showChannel(0, CHANNEL_GRABBED);
            // g.grab itself stays unfiltered; only the copy that goes out carries the filters.
            FrameGrabSendFrame(g.grab, SEND_TO_OUTPUT | SEND_TO_PREVIEW);
            return TRUE;
        case IDC_FG_FILTER: {
            const uint32_t old = uint32_t(s.filters);
            s.filters = int32_t(ImageFilterDialogRun(dialog, old));
            writeSection();
            // Sent again from the unfiltered grab, so the old filters don't remain under the new
            // ones. An unchanged choice sends nothing.
            if (uint32_t(s.filters) != old && g.grab) FrameGrabSendFrame(g.grab, SEND_TO_OUTPUT | SEND_TO_PREVIEW);
            return TRUE;
        }
        case IDC_FG_USE_FILTER:
            s.useFilter = IsDlgButtonChecked(dialog, IDC_FG_USE_FILTER) == BST_CHECKED ? 1 : 0;
            if (g.grab) FrameGrabSendFrame(g.grab, SEND_TO_OUTPUT | SEND_TO_PREVIEW);
            writeSection();
            return TRUE;
        case IDC_FG_CROP:
            // Other notifications of the control are accepted without reading the value again.
            if (HIWORD(wParam) == 4 || HIWORD(wParam) == 8) {
                g.crop = positionerValue(dialog);
                invalidatePreview();
            }
            return TRUE;
        case IDC_FG_SAVE_FILE:
        case IDC_FG_SAVE_CLIPBOARD:
        case IDC_FG_SAVE_STORE:
        // These two ids reach the clipboard branch of saveGrab and don't send the store command.
        case 162:
        case 163: saveGrab(dialog, id); return TRUE;
        case FG_CMD_CLIPBOARD_STILL: clipboardStill(dialog); return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

// Judges by the character set of the stock system font: Japanese, Korean and both Chinese sets
// give 1. Without a device context the answer is 0.
int SystemFontIsFarEast(void* window) {
    HDC dc = GetDC(static_cast<HWND>(window));
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const int cs = GetTextCharset(dc);
    // The stock font is taken out again before the device context is released.
    SelectObject(dc, old);
    ReleaseDC(static_cast<HWND>(window), dc);
    return cs == SHIFTJIS_CHARSET || cs == HANGEUL_CHARSET || cs == GB2312_CHARSET || cs == CHINESEBIG5_CHARSET;
}

// Joins the bytes of a double-byte character that arrive in separate WM_CHAR messages. The lead
// byte is remembered in leadState and leadByte, so the caller has to pass the same two variables
// for successive messages. Another message gives 0 and leaves them unchanged.
uint32_t DbcsCharFromWindowMessage(uint32_t message, uint32_t byte, uint32_t* code, int* leadState, uint8_t* leadByte) {
    const uint32_t c = message == WM_CHAR ? DbcsJoinBytes(uint8_t(byte), leadState, leadByte) : 0;
    if (code) *code = c;
    return c;
}
