// The eyedropper: the toolkit's tracking loop follows the pointer, and each window
// of this process under it is asked for its true colour before the screen pixel.
#include "picker_internal.h"

#include "colour_models.h"
#include "tundra32_tracking.h"

namespace huechooser {

namespace {

// Asks the window under the pointer; true when it answered.
bool AskWindow(HWND w, int sx, int sy, COLORREF& colour) {
    if (!w) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != GetCurrentProcessId()) return false;   // never another process's window
    POINT p = {sx, sy};
    ScreenToClient(w, &p);
    ColourQuery q = {p.x, p.y, 0, 0};
    SendMessageA(w, g_module.queryMessage, 0, LPARAM(&q));
    if (!q.answered) return false;
    colour = q.colour;
    return true;
}

using ClientFn = int (*)(HWND, COLORREF, PickerState*);

int MoveCallback(void* window, void*, TundraTrackingRecord* r) {
    if (!r) return 1;
    HWND w = static_cast<HWND>(window);
    COLORREF c;
    if (!AskWindow(w, r->x, r->y, c)) {
        // An unreadable screen pixel is no colour: the current one stays.
        COLORREF px = r->screenDC ? GetPixel(static_cast<HDC>(r->screenDC), r->x, r->y) : CLR_INVALID;
        if (px == CLR_INVALID) return 1;
        c = px;
    }
    r->currentColour = c;
    auto client = reinterpret_cast<ClientFn>(r->clientCallback);
    if (client && r->currentColour != r->lastColour) {
        int answer = client(w, r->currentColour, static_cast<PickerState*>(r->clientData));
        if (answer < 0) r->currentColour = 0xFFFFFFFF;
        else if (answer > 0) r->lastColour = r->currentColour;
    }
    return 1;
}

}  // namespace

COLORREF PickerEyedropper(HWND, ClientFn client, PickerState* data) {
    TundraTrackingRecord r = {};
    r.lastColour = r.currentColour = 0xFFFFFFFF;
    r.clientCallback = reinterpret_cast<void*>(client);
    r.clientData = data;
    HDC screen = GetDC(nullptr);
    if (!screen) return 0xFFFFFFFF;
    r.screenDC = screen;
    r.cursor = LoadCursorA(g_module.module, MAKEINTRESOURCEA(13));
    r.move = MoveCallback;
    r.flags = 0x2C001;
    TundraTrackPointer(&r);
    ReleaseDC(nullptr, screen);
    return r.currentColour;
}

int PickerClientCallback(HWND, COLORREF colour, PickerState* st) {
    if (!st) return 1;
    HWND d = static_cast<HWND>(st->dialogWindow);
    int bits = SetModelValues(*st, kModelRGB, GetRValue(colour), GetGValue(colour), GetBValue(colour));
    if (bits) {
        HandImagesAndMarkers(d, *st, bits);
        UpdateReadouts(d, *st);
        if ((st->flags & PICK_NOTIFY_DRAG) && !(st->flags & PICK_NO_NOTIFY)) Notify(*st, 5);
    }
    return 1;
}

}  // namespace huechooser
