/*
 * Turns mouse messages and tablet packets into the paint windows' moved and left messages, and
 * keeps one pointer position and pressure for the whole process in gTab. TabletLoad must run
 * before windows are attached, because opening a context uses the functions, screen size and scale
 * it finds. Each attached window carries a heap record as a window property, made by onCreate and
 * freed by onDestroy. A packet marks its window as pen-driven; mouse input then leaves the stored
 * position alone until packets have been silent for more than 100 ms. The getters convert the
 * shared position to a given window's client coordinates when asked.
 */
#include "tablet_input.h"

#include <windowsx.h>

#include <vector>

#include "tablet_math.h"
#include "wintab32.h"

namespace {

struct TabletWindowRecord {
    HCTX context;
    uint8_t pointerInside;
    uint8_t tabletActive;
    DWORD lastPacketTime;
    DWORD lastMouseTime;
    // Set by mouse moves as well as by packets that send, so onPacket can tell how long the window
    // has gone without a moved message.
    DWORD lastSendTime;
};

const char kRecordName[] = "properties of a wintab window";

struct Module {
    HMODULE library = nullptr;
    TabletInfoFn info = nullptr;
    TabletOpenFn open = nullptr;
    TabletCloseFn close = nullptr;
    TabletPacketFn packet = nullptr;
    TabletOverlapFn overlap = nullptr;
    FARPROC ordinal200 = nullptr;  // taken, never called
    // High-resolution units per screen pixel. It is a divisor in onPacket and must not become 0;
    // at 1 the units are plain pixels.
    int32_t scale = 1;
    int32_t screenWidth = 0, screenHeight = 0;
    // Last position in screen units, not client units, shared by the attached windows.
    int32_t x = 0, y = 0;
    int32_t pressureMaximum = 0;
    uint32_t lastPressure = 0;
    int32_t lastCursor = 1;
    std::vector<uint8_t> eraser;  // one flag per cursor type and a final 0
    int32_t cursorTypes = 0;
    // The window whose context was last raised; it saves a library call on each further mouse move
    // in the same window.
    HWND overlapWindow = nullptr;
    ATOM key = 0;
};

Module gTab;
TabletClock gClock = nullptr;

// GetMessageTime gives the time of the message last taken from the queue, so the 100 and 250 ms
// limits compare message times, not the moment of handling.
DWORD now() { return gClock ? gClock() : DWORD(GetMessageTime()); }

// Elapsed milliseconds between two message times (they wrap after 49 days).
DWORD since(DWORD later, DWORD earlier) { return later - earlier; }

LPCSTR keyName() { return gTab.key ? MAKEINTATOM(gTab.key) : kRecordName; }

// Null for a window that was never attached or whose timer could not be made; the handlers then do
// nothing.
TabletWindowRecord* recordOf(HWND w) { return static_cast<TabletWindowRecord*>(GetPropA(w, keyName())); }

template <class F>
F entry(int ordinal) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(gTab.library, MAKEINTRESOURCEA(ordinal))));
}

LONG axisMaximum(UINT index) {
    TabletAxis a{};
    if (!gTab.info) return 0;
    const UINT size = gTab.info(TAB_INFO_DEVICES, index, nullptr);
    // The size is asked for first, and a library with another axis layout is refused before it can
    // write past the struct. The resulting 0 also stands for a missing library.
    if (size != sizeof a || gTab.info(TAB_INFO_DEVICES, index, &a) != sizeof a) return 0;
    return a.maximum;
}

// The cursor's name is read into a buffer of the size the library states; longer
// names than the settled bound are not read at all.
uint8_t eraserFlagOf(UINT type) {
    const UINT category = TAB_INFO_CURSORS + type;
    const UINT size = gTab.info(category, TAB_CURSOR_NAME, nullptr);
    if (size == 0 || size > kTabletMaxCursorName + 1) return 0;
    // One byte more than the stated size leaves room for the terminator set below, even if the
    // library fills the whole size without one.
    std::vector<char> name(size + 1, 0);
    if (gTab.info(category, TAB_CURSOR_NAME, name.data()) == 0) return 0;
    name[size] = 0;
    return TabletNameIsEraser(name.data());
}

// The default context with what the paint windows need: system cursor and
// messages, on top, packets of cursor, buttons, x, y and pressure at message
// base 0x7FF0, output in high-resolution screen units with y downwards.
TabletContext contextRequest() {
    TabletContext c{};
    if (gTab.info) gTab.info(TAB_INFO_DEFAULT_CONTEXT, 0, &c);
    c.options |= TAB_CXO_SYSTEM | TAB_CXO_MESSAGES;
    c.status = TAB_CXS_ONTOP;
    c.messageBase = kTabletPacketMessage;
    c.packetData = TAB_PK_CURSOR | TAB_PK_BUTTONS | TAB_PK_X | TAB_PK_Y | TAB_PK_NORMAL_PRESSURE;
    // A bit in the packet mode asks for that item as a change instead of an absolute value, so
    // buttons are relative while position and pressure stay absolute.
    c.packetMode = TAB_PK_BUTTONS;
    c.moveMask = c.packetData;
    c.buttonUpMask = c.buttonDownMask;
    c.outOrgX = 0;
    c.outOrgY = 0;
    c.outExtX = gTab.screenWidth * gTab.scale;
    // The negative extent flips the tablet's upward y axis. A 1920 by 1080 screen at scale 4 gives
    // extents 7680 and -4320.
    c.outExtY = -(gTab.screenHeight * gTab.scale);
    return c;
}

bool down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The message's client point in high-resolution screen units.
POINT highResolution(HWND w, LPARAM lParam) {
    // The signed macros matter: during capture the pointer can be left of or above the client
    // area, and its coordinates are then negative.
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(w, &p);
    return POINT{p.x * gTab.scale, p.y * gTab.scale};
}

bool storePosition(POINT p) {
    if (p.x == gTab.x && p.y == gTab.y) return false;
    gTab.x = p.x;
    gTab.y = p.y;
    return true;
}

void capture(HWND w) {
    // With capture, moves and the button release still arrive here when the pointer leaves the
    // window in mid-stroke.
    if (GetCapture() != w) SetCapture(w);
}

void onCreate(HWND w) {
    if (!SetTimer(w, kTabletTimerId, 100, nullptr)) return;
    auto* r = new TabletWindowRecord{};
    // Without a library the record is still stored, with a null context, and the window works from
    // mouse messages alone.
    if (gTab.open) {
        TabletContext request = contextRequest();
        r->context = gTab.open(w, &request, TRUE);
    }
    SetPropA(w, keyName(), r);
}

void onDestroy(HWND w) {
    KillTimer(w, kTabletTimerId);
    TabletWindowRecord* r = recordOf(w);
    if (!r) return;
    if (r->context && gTab.close) gTab.close(r->context);
    // A later window could get the same handle value; with the old one still noted here, its
    // context would not be raised.
    if (gTab.overlapWindow == w) gTab.overlapWindow = nullptr;
    RemovePropA(w, keyName());
    delete r;
}

void onPacket(HWND w, WPARAM serial, LPARAM context) {
    TabletWindowRecord* r = recordOf(w);
    TabletPacket p{};
    if (!r || !gTab.packet || !gTab.packet(reinterpret_cast<HCTX>(context), UINT(serial), &p)) return;
    const DWORD t = now();
    r->tabletActive = 1;
    r->lastPacketTime = t;
    gTab.lastCursor = int32_t(p.cursor);
    // storePosition stands first so that the position is kept even while the pointer counts as
    // outside.
    if (storePosition(POINT{p.x, p.y}) && r->pointerInside) {
        POINT c{p.x / gTab.scale, p.y / gTab.scale};
        ScreenToClient(w, &c);
        RECT client{};
        GetClientRect(w, &client);
        // A held button keeps the stroke going outside the client area, so the pointer has not
        // left until the buttons are up.
        if (!PtInRect(&client, c) && TabletButtonsDown() == 0) {
            r->pointerInside = 0;
            PostMessageA(w, kPointerLeftMessage, 0, 0);
        } else if (since(t, r->lastSendTime) > 250) {
            // Packets normally just update the stored position and leave the message to
            // WM_MOUSEMOVE. After a move sent at 1000, a packet at 1200 stays silent and one at
            // 1251 sends.
            r->lastSendTime = t;
            SendMessageA(w, kPointerMovedMessage, TabletKeyFlags(), MAKELPARAM(c.x, c.y));
        }
    }
    gTab.lastPressure = p.normalPressure;
}

void onMouseMove(HWND w, WPARAM wParam, LPARAM lParam) {
    TabletWindowRecord* r = recordOf(w);
    if (!r) return;
    const DWORD t = now();
    r->pointerInside = 1;
    r->lastMouseTime = t;
    r->lastSendTime = t;
    if (w != gTab.overlapWindow) {
        gTab.overlapWindow = w;
        if (gTab.overlap && r->context) gTab.overlap(r->context, TRUE);
    }
    // With the last packet at 1000, a mouse move at 1100 still belongs to the pen and one at 1101
    // ends pen mode.
    if (r->tabletActive && since(r->lastMouseTime, r->lastPacketTime) > 100) r->tabletActive = 0;
    if (!r->tabletActive) {
        const POINT p = highResolution(w, lParam);
        gTab.x = p.x;
        gTab.y = p.y;
    }
    SendMessageA(w, kPointerMovedMessage, wParam, lParam);
}

void onButtonDown(HWND w, WPARAM wParam, LPARAM lParam) {
    TabletWindowRecord* r = recordOf(w);
    if (!r) return;
    if (r->tabletActive) {
        if (since(now(), r->lastPacketTime) > 100) r->tabletActive = 0;
        if (r->tabletActive) {
            // The position stays as the last packet left it, since the mouse point is just whole
            // pixels.
            capture(w);
            return;
        }
    }
    if (storePosition(highResolution(w, lParam))) SendMessageA(w, kPointerMovedMessage, wParam, lParam);
    capture(w);
}

void onButtonUp(HWND w, WPARAM wParam, LPARAM lParam) {
    TabletWindowRecord* r = recordOf(w);
    if (!r) return;
    if (!r->tabletActive && storePosition(highResolution(w, lParam)))
        SendMessageA(w, kPointerMovedMessage, wParam, lParam);
    if (!TabletCursorOverWindow(w) && TabletButtonsDown() == 0) {
        r->pointerInside = 0;
        PostMessageA(w, kPointerLeftMessage, 0, 0);
    }
    // The key state already shows the released button as up. With left and right held, releasing
    // left counts 1 and keeps the capture.
    if (GetCapture() == w && TabletButtonsDown() == 0) ReleaseCapture();
}

}  // namespace

void TabletLoad() {
    // Forgets the previous library handle and atom without releasing them, so TabletUnload must
    // come between two loads.
    gTab = Module{};
    gTab.library = LoadLibraryA("wintab32.dll");
    if (gTab.library) {
        gTab.info = entry<TabletInfoFn>(TAB_ORDINAL_INFO);
        gTab.open = entry<TabletOpenFn>(TAB_ORDINAL_OPEN);
        gTab.close = entry<TabletCloseFn>(TAB_ORDINAL_CLOSE);
        gTab.packet = entry<TabletPacketFn>(TAB_ORDINAL_PACKET);
        gTab.overlap = entry<TabletOverlapFn>(TAB_ORDINAL_OVERLAP);
        gTab.ordinal200 = GetProcAddress(gTab.library, MAKEINTRESOURCEA(TAB_ORDINAL_200));
    }
    gTab.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    gTab.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (gTab.info) {
        gTab.pressureMaximum = axisMaximum(TAB_DEVICE_NORMAL_PRESSURE);
        // Whole tablet units per pixel: an axis maximum of 15240 over 1920 pixels gives 7. A zero
        // screen size gives 0 instead of a division by zero.
        const int32_t xRatio = gTab.screenWidth > 0 ? axisMaximum(TAB_DEVICE_X) / gTab.screenWidth : 0;
        const int32_t yRatio = gTab.screenHeight > 0 ? axisMaximum(TAB_DEVICE_Y) / gTab.screenHeight : 0;
        UINT types = 0;
        if (gTab.info(TAB_INFO_DEVICES, TAB_DEVICE_CURSOR_TYPES, nullptr) == sizeof types)
            gTab.info(TAB_INFO_DEVICES, TAB_DEVICE_CURSOR_TYPES, &types);
        if (types > kTabletMaxCursorTypes) types = kTabletMaxCursorTypes;
        gTab.cursorTypes = int32_t(types);
        for (UINT i = 0; i < types; ++i) gTab.eraser.push_back(eraserFlagOf(i));
        gTab.eraser.push_back(0);
        gTab.scale = TabletScaleFor(xRatio, yRatio, gTab.screenWidth, gTab.screenHeight);
    }
    gTab.key = GlobalAddAtomA(kRecordName);
}

// Detach the windows first: the reset clears the close function, and onDestroy would then free a
// record without closing its context.
void TabletUnload() {
    if (gTab.library) FreeLibrary(gTab.library);
    if (gTab.key) GlobalDeleteAtom(gTab.key);
    gTab = Module{};
}

// A result of 1 does not mean that nothing was done: creation, destruction and button messages are
// acted on and still return 1.
LRESULT TabletWindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: onCreate(w); return 1;
    case WM_DESTROY: onDestroy(w); return 1;
    case kTabletPacketMessage: onPacket(w, wParam, lParam); return 0;
    case WM_MOUSEMOVE: onMouseMove(w, wParam, lParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: onButtonDown(w, wParam, lParam); return 1;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: onButtonUp(w, wParam, lParam); return 1;
    case WM_TIMER: {
        if (wParam != kTabletTimerId) return 1;
        TabletWindowRecord* r = recordOf(w);
        // Polling is needed because a window without capture gets no mouse move once the pointer
        // has gone elsewhere.
        if (r && r->pointerInside && !TabletCursorOverWindow(w) && TabletButtonsDown() == 0) {
            r->pointerInside = 0;
            SendMessageA(w, kPointerLeftMessage, 0, 0);
        }
        return 0;
    }
    default: return 1;
    }
}

// Attach a window once, here or through WM_CREATE; a second record would replace the first in the
// property.
void TabletAttachWindow(HWND window) { onCreate(window); }
void TabletDetachWindow(HWND window) { onDestroy(window); }

double TabletGetX(HWND window) {
    POINT o{0, 0};
    ClientToScreen(window, &o);
    return TabletClientPosition(gTab.x, gTab.scale, o.x);
}

double TabletGetY(HWND window) {
    POINT o{0, 0};
    ClientToScreen(window, &o);
    return TabletClientPosition(gTab.y, gTab.scale, o.y);
}

double TabletGetPressure(HWND window) {
    const TabletWindowRecord* r = recordOf(window);
    const bool mouse = !r || !r->context || !r->tabletActive;
    // The buttons only matter to a pen; asking the key state each time costs
    // every pointer and timer event of the window a trip to the window system.
    return TabletPressureOf(mouse, mouse ? 0 : TabletButtonsDown(), gTab.lastPressure, gTab.pressureMaximum);
}

int32_t TabletIsEraser(HWND window) {
    const TabletWindowRecord* r = recordOf(window);
    if (!r || !r->tabletActive || gTab.eraser.empty()) return 0;
    // The sign is tested before the cast, which would turn -1 into index 4294967295.
    return gTab.lastCursor < 0 ? 0 : TabletEraserFlag(gTab.eraser, uint32_t(gTab.lastCursor));
}

WPARAM TabletKeyFlags() {
    WPARAM f = 0;
    if (down(VK_LBUTTON)) f |= MK_LBUTTON;
    if (down(VK_RBUTTON)) f |= MK_RBUTTON;
    if (down(VK_SHIFT)) f |= MK_SHIFT;
    if (down(VK_CONTROL)) f |= MK_CONTROL;
    if (down(VK_MBUTTON)) f |= MK_MBUTTON;
    return f;
}

int32_t TabletButtonsDown() { return int32_t(down(VK_LBUTTON)) + down(VK_MBUTTON) + down(VK_RBUTTON); }

bool TabletCursorOverWindow(HWND window) {
    POINT p;
    if (!GetCursorPos(&p)) return false;
    HWND under = WindowFromPoint(p);
    if (!under) return false;
    POINT c = p;
    ScreenToClient(under, &c);
    // WindowFromPoint passes over hidden and disabled windows, but this call finds such children
    // too, so a point on one does not count as over the parent.
    HWND child = ChildWindowFromPoint(under, c);
    if (child) under = child;
    if (under != window) return false;
    POINT inside = p;
    ScreenToClient(window, &inside);
    RECT client{};
    GetClientRect(window, &client);
    return PtInRect(&client, inside) != 0;
}

// The clock lives outside gTab, so loading and unloading leave it in place.
void TabletSetClock(TabletClock clock) { gClock = clock; }

TabletModuleInfo TabletInfo() {
    return TabletModuleInfo{gTab.library != nullptr, gTab.scale, gTab.pressureMaximum, gTab.cursorTypes};
}
