// The paint window PNTWindow: a child window with no paint logic of its own. It
// hands pointer, key, timer, command and adornment events to listeners that the
// paint driver registers for the one window, with pointer positions in image
// coordinates and a pen pressure. Its state hangs on the window as properties.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "class_notifier.h"
#include "corvane_view.h"

// A pointer position in image coordinates with the pen pressure 0..255.
struct CursorPoint {
    double x;
    double y;
    int32_t pressure;
};
static_assert(sizeof(CursorPoint) == 24, "two doubles and the pressure word");

struct _point_id_pair {
    CursorPoint point;
    uint32_t id;
};
static_assert(sizeof(_point_id_pair) == 32, "a point and a timer id");

struct _dc_rect_pair {
    HDC dc;
    RECT* rect;
};

// An adornment listener is called with the device context and the rectangle.
template <>
struct NotifierCall<_dc_rect_pair> {
    typedef void (*Callback)(void* sender, HDC dc, RECT* rect, void* user);
    static void Call(void* callback, void* sender, const _dc_rect_pair& value, void* user) {
        reinterpret_cast<Callback>(callback)(sender, value.dc, value.rect, user);
    }
};

typedef ClassNotifier<CursorPoint>::Callback MouseListener;      // (window, point, user)
typedef ClassNotifier<_point_id_pair>::Callback TimerListener;   // (window, point and id, user)
typedef ClassNotifier<unsigned long>::Callback DwordListener;    // (window, wParam or key, user)
typedef ClassNotifier<_dc_rect_pair>::Callback AdornmentListener;  // (window, dc, rect or NULL, user)
typedef HCURSOR (*PaintCursorProc)(void* user, int32_t x, int32_t y);

// Mouse event codes.
enum {
    kMouseLeftDown = 1, kMouseLeftDrag = 2, kMouseLeftUp = 3, kMouseLeftDouble = 4,
    kMouseRightDown = 11, kMouseRightDrag = 12, kMouseRightUp = 13, kMouseRightDouble = 14,
    kMouseMiddleDown = 21, kMouseMiddleDrag = 22, kMouseMiddleUp = 23, kMouseMiddleDouble = 24,
    kMouseAt = 31, kMouseLeft = 33,
};
// Private messages: 2024 refreshes the view.
enum : UINT { kPaintRefreshMessage = 2024 };

// A window property key: an atom of the lower-cased text (the lower-cased text
// itself while there is no atom). Names compare without case, so code that sets
// a property by its plain text reaches the same property.
struct WindowPropertyKey {
    ATOM atom;
    char name[256];
};
enum PaintWindowKeyIndex {
    kKeyMouseMap, kKeyTimerMap, kKeyCommandMap, kKeyKeyDown, kKeyKeyUp, kKeyAdornments,
    kKeyLastAt, kKeyLastLeftDrag, kKeyLastMiddleDrag, kKeyLastRightDrag,
    kKeyCursorProc, kKeyCursorUser, kKeyView, kPaintWindowKeyCount
};
const WindowPropertyKey& PaintWindowKey(int index);
void* GetKeyedProp(HWND window, const WindowPropertyKey& key);
void SetKeyedProp(HWND window, const WindowPropertyKey& key, void* value);
void* RemoveKeyedProp(HWND window, const WindowPropertyKey& key);
// Made at the plug-in's start (first attach) and deleted at its end.
void CreatePaintWindowKeys();
void DeletePaintWindowKeys();
// The plain property that says this window's document is the active one.
extern const char kCurrentAppProperty[];  // "The app is the current app"

// Registers a window class of the plug-in and remembers it for
// UnregisterPaintClasses; a second registration fails harmlessly (0).
ATOM RegisterPluginClass(const WNDCLASSEXA& windowClass);
// Registers PNTWindow for the module.
void RegisterPaintWindowClass(HINSTANCE instance);
// Unregisters every window class the plug-in registered, so a plug-in loaded
// again (perhaps at another address) registers its own procedures.
void UnregisterPaintClasses();
LRESULT CALLBACK PaintWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The view the window shows (the property "Associated Vaneview"); NULL detaches.
void SetPaintWindowView(HWND window, CorvaneView* view);
CorvaneView* GetPaintWindowView(HWND window);

void AddMouseListener(HWND window, int32_t code, MouseListener callback, void* user);
void RemoveMouseListener(HWND window, int32_t code, MouseListener callback, void* user);
void AddTimerListener(HWND window, int32_t id, TimerListener callback, void* user);
void RemoveTimerListener(HWND window, int32_t id, TimerListener callback, void* user);
void AddCommandListener(HWND window, int32_t id, DwordListener callback, void* user);
void RemoveCommandListener(HWND window, int32_t id, DwordListener callback, void* user);
void AddKeyDownListener(HWND window, DwordListener callback, void* user);
void RemoveKeyDownListener(HWND window, DwordListener callback, void* user);
void AddKeyUpListener(HWND window, DwordListener callback, void* user);
void RemoveKeyUpListener(HWND window, DwordListener callback, void* user);
void AddAdornmentListener(HWND window, AdornmentListener callback, void* user);
void RemoveAdornmentListener(HWND window, AdornmentListener callback, void* user);
void SetCursorProc(HWND window, PaintCursorProc proc, void* user);
void ClearCursorProc(HWND window);
void UpdatePaintCursor(HWND window, int32_t x, int32_t y);
void RefreshPaintCursor(HWND window);

void DrawViewImage(HWND window, HDC dc, const RECT* rect);
void RedrawViewImage(HWND window, const RECT* rect);
void DrawAdornments(HWND window, HDC dc, const RECT* rect);
void RedrawAdornments(HWND window, const RECT* rect);
void GetViewImageRect(HWND window, RECT* rect);
void WindowPointToImage(HWND window, int32_t* x, int32_t* y);
void ImagePointToWindow(HWND window, int32_t* x, int32_t* y);
void WindowRectToImage(HWND window, RECT* rect);
void ImageRectToWindow(HWND window, RECT* rect);
int32_t WindowPointToImageF(HWND window, double* x, double* y);
int32_t ImagePointToWindowF(HWND window, double* x, double* y);

// The first adornment listener of every paint window: the workspace colour
// around the image.
void PaintWorkspaceBackground(void* window, HDC dc, RECT* rect, void* user);
