/*
 * Runs a paint window by turning its Windows messages into calls on registered listeners. The
 * listener maps, the key and adornment notifiers and the last pointer points hang on the window as
 * properties, made in WM_CREATE and freed in WM_NCDESTROY, so registration has an effect only
 * between the two. Mouse input passes through currentPoint, which converts to image coordinates,
 * and then dispatchMouse, which drops repeated points. Drawing goes to the attached view and to
 * the adornment listeners, the first of which paints the workspace around the image. Window
 * classes and property atoms belong to the module as a whole and have their own create and delete
 * calls.
 */
#include "paint_window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "huechooser.h"
#include "tablet_input.h"
#include "wrenmix.h"

const char kCurrentAppProperty[] = "The app is the current app";

namespace {

// The order must match PaintWindowKeyIndex, because the index alone links a text to its use: entry
// 6 is kKeyLastAt, entry 12 is kKeyView. Changing a text cuts off code that reaches the property
// by that text.
const char* const kKeyTexts[kPaintWindowKeyCount] = {
    "A map of mouse message to notifiers",
    "Yup, a map from timer id to callback",
    "a map from wm_command id to callback",
    "pointer to a dword notifier",
    "pointer to yet another dword notifier",
    "pointer to an adornment notifier",
    "pointer to the last mouseAt CursorPoint",
    "pointer to the last mouseLDrag CursorPoint",
    "pointer to the last mouseMDrag CursorPoint",
    "pointer to the last mouseRDrag CursorPoint",
    "A CursorProc Pointer",
    "the lpvoid for the above proc",
    "Associated Vaneview",
};

// Copies at most 255 characters. The zeroed struct supplies the terminator and an atom of 0, which
// makes propName use the text until CreatePaintWindowKeys has run.
WindowPropertyKey makeKey(const char* text) {
    WindowPropertyKey k{};
    const size_t n = std::min<size_t>(std::strlen(text), sizeof k.name - 1);
    for (size_t i = 0; i < n; ++i) k.name[i] = char(std::tolower(static_cast<unsigned char>(text[i])));
    return k;
}

struct Keys {
    WindowPropertyKey key[kPaintWindowKeyCount];
    Keys() {
        for (int i = 0; i < kPaintWindowKeyCount; ++i) key[i] = makeKey(kKeyTexts[i]);
    }
};
Keys gKeys;

// MAKEINTATOM packs the atom into a pointer-sized value that the property functions accept in
// place of a string, so the result must not be read as text.
LPCSTR propName(const WindowPropertyKey& k) { return k.atom ? MAKEINTATOM(k.atom) : k.name; }

template <class T>
using NotifierMap = std::map<int32_t, std::unique_ptr<ClassNotifier<T>>>;
using MouseMap = NotifierMap<CursorPoint>;
using TimerMap = NotifierMap<_point_id_pair>;
using CommandMap = NotifierMap<unsigned long>;
using DwordNotifier = ClassNotifier<unsigned long>;
using AdornmentNotifier = ClassNotifier<_dc_rect_pair>;

template <class T>
T* prop(HWND w, int index) {
    // The cast is unchecked: T must be exactly the type that createState stored under this index.
    // The result is null before WM_CREATE and after WM_NCDESTROY, and the callers test for that.
    return static_cast<T*>(GetKeyedProp(w, gKeys.key[index]));
}

template <class T, class C>
void addTo(HWND w, int index, int32_t code, C callback, void* user) {
    auto* map = prop<NotifierMap<T>>(w, index);
    if (!map) return;
    // The first listener for a code creates its notifier; later ones for the same code share it.
    auto& n = (*map)[code];
    if (!n) n = std::make_unique<ClassNotifier<T>>();
    n->AddListener(callback, user);
}

template <class T, class C>
void removeFrom(HWND w, int index, int32_t code, C callback, void* user) {
    auto* map = prop<NotifierMap<T>>(w, index);
    if (!map) return;
    auto it = map->find(code);
    // The map entry stays even when its last listener goes, so removing a listener does not delete
    // the notifier. An unknown code is ignored.
    if (it != map->end() && it->second) it->second->RemoveListener(callback, user);
}

// Uses find rather than the index operator, so dispatching an event that has no listeners does not
// add an entry to the map.
template <class T>
ClassNotifier<T>* notifierFor(HWND w, int index, int32_t code) {
    auto* map = prop<NotifierMap<T>>(w, index);
    if (!map) return nullptr;
    auto it = map->find(code);
    return it == map->end() ? nullptr : it->second.get();
}

// The pointer now: the tablet module's client position and pressure, in image
// coordinates when the window shows a view.
CursorPoint currentPoint(HWND w) {
    // Scales the pressure to 0..255 and cuts off the fraction: 0.5 gives 127.5, stored as 127.
    // Without a view the conversion below changes nothing and x and y stay client coordinates.
    CursorPoint p{TabletGetX(w), TabletGetY(w), int32_t(TabletGetPressure(w) * 255)};
    WindowPointToImageF(w, &p.x, &p.y);
    return p;
}

// Only the position and drag codes have a record to compare with. The -1 for the others lets two
// presses at the same spot both reach their listeners.
int lastPointKey(int32_t code) {
    switch (code) {
    case kMouseAt: return kKeyLastAt;
    case kMouseLeftDrag: return kKeyLastLeftDrag;
    case kMouseMiddleDrag: return kKeyLastMiddleDrag;
    case kMouseRightDrag: return kKeyLastRightDrag;
    default: return -1;
    }
}

// Suppresses a repeated position or drag. The record changes only when the code has a notifier, so
// it holds the last point that was passed on, not the last one seen.
void dispatchMouse(HWND w, int32_t code, const CursorPoint& p) {
    ClassNotifier<CursorPoint>* n = notifierFor<CursorPoint>(w, kKeyMouseMap, code);
    if (!n) return;
    const int last = lastPointKey(code);
    if (last >= 0) {
        if (CursorPoint* record = prop<CursorPoint>(w, last)) {
            // Pressure counts as well, so a pen that rests on one spot but presses harder still
            // produces an event. The record is updated before Notify, so a listener that calls
            // RefreshPaintCursor during a kMouseAt event gets the new point.
            if (record->x == p.x && record->y == p.y && record->pressure == p.pressure) return;
            *record = p;
        }
    }
    n->Notify(p, w);
}

void dispatchTimer(HWND w, uint32_t id, const CursorPoint& p) {
    if (auto* n = notifierFor<_point_id_pair>(w, kKeyTimerMap, int32_t(id))) n->Notify(_point_id_pair{p, id}, w);
}

void dispatchCommand(HWND w, WPARAM wParam) {
    // The low word is sign-extended, so listeners must register ids from 0x8000 up as negative
    // numbers: 0xF060 arrives as -4000. The listener itself receives the wParam with its high
    // word, not this shortened id.
    const int32_t id = int16_t(LOWORD(wParam));
    if (auto* n = notifierFor<unsigned long>(w, kKeyCommandMap, id)) n->Notify((unsigned long)(wParam), w);
}

void dispatchKey(HWND w, int index, WPARAM key) {
    if (auto* n = prop<DwordNotifier>(w, index)) n->Notify((unsigned long)(key), w);
}

// The pointer event of a key or timer: listeners of code 31 and the cursor.
void pointerAtAfterKey(HWND w) {
    const CursorPoint p = currentPoint(w);
    // The cursor is asked for even when the pointer has not moved, since a key may change which
    // cursor applies; dispatchMouse then drops the unchanged point.
    UpdatePaintCursor(w, int32_t(p.x), int32_t(p.y));
    dispatchMouse(w, kMouseAt, p);
}

// Only the presence of the property counts, not its value, as long as that value is not null.
bool isCurrentApp(HWND w) { return GetPropA(w, kCurrentAppProperty) != nullptr; }

void createState(HWND w) {
    SetFocus(w);
    SetKeyedProp(w, gKeys.key[kKeyMouseMap], new MouseMap);
    SetKeyedProp(w, gKeys.key[kKeyTimerMap], new TimerMap);
    SetKeyedProp(w, gKeys.key[kKeyCommandMap], new CommandMap);
    SetKeyedProp(w, gKeys.key[kKeyKeyDown], new DwordNotifier);
    SetKeyedProp(w, gKeys.key[kKeyKeyUp], new DwordNotifier);
    auto* adornments = new AdornmentNotifier;
    // Registered here, before other code can reach the notifier, so that the background precedes
    // the adornments added later.
    adornments->AddListener(PaintWorkspaceBackground, nullptr);
    SetKeyedProp(w, gKeys.key[kKeyAdornments], adornments);
    for (int k : {kKeyLastAt, kKeyLastLeftDrag, kKeyLastMiddleDrag, kKeyLastRightDrag})
        SetKeyedProp(w, gKeys.key[k], new CursorPoint{});
}

template <class T>
void freeProp(HWND w, int index) {
    // The property is taken off before the object is deleted, so a lookup made during the deletion
    // finds null instead of a dying object. A missing property gives a null delete, which does
    // nothing.
    delete static_cast<T*>(RemoveKeyedProp(w, gKeys.key[index]));
}

// The per-window objects live until the window is gone.
void destroyState(HWND w) {
    freeProp<MouseMap>(w, kKeyMouseMap);
    freeProp<TimerMap>(w, kKeyTimerMap);
    freeProp<CommandMap>(w, kKeyCommandMap);
    freeProp<DwordNotifier>(w, kKeyKeyDown);
    freeProp<DwordNotifier>(w, kKeyKeyUp);
    freeProp<AdornmentNotifier>(w, kKeyAdornments);
    for (int k : {kKeyLastAt, kKeyLastLeftDrag, kKeyLastMiddleDrag, kKeyLastRightDrag}) freeProp<CursorPoint>(w, k);
    // The cursor procedure, its user pointer and the view are borrowed. Their properties are
    // removed, but what they point to is left to its owner.
    RemoveKeyedProp(w, gKeys.key[kKeyCursorProc]);
    RemoveKeyedProp(w, gKeys.key[kKeyCursorUser]);
    RemoveKeyedProp(w, gKeys.key[kKeyView]);
    RemovePropA(w, kCurrentAppProperty);
}

// ISMEX_NOSEND means that the message being handled was not sent from another thread or process;
// such a sent message yields other flags.
bool sentFromOwnThread() { return InSendMessageEx(nullptr) == ISMEX_NOSEND; }

UINT eyedropperMessage() {
    // The number is assigned by the system at run time and is the same for every caller that
    // registers this text. The static asks for it once.
    static const UINT message = RegisterWindowMessageA("huechooser Message");
    return message;
}

// The colour picker asks for the document pixel under its eyedropper. The
// record's address is only trusted from this window's own thread.
void answerEyedropper(HWND w, WPARAM wParam, LPARAM lParam) {
    if (wParam != 0 || !lParam || !sentFromOwnThread()) return;
    CorvaneView* view = GetPaintWindowView(w);
    if (!view) return;
    auto* q = reinterpret_cast<ColourQuery*>(lParam);
    // The query holds client coordinates. Local copies are converted, so the caller's x and y stay
    // as they were.
    int32_t x = q->x, y = q->y;
    WindowPointToImage(w, &x, &y);
    const WrenImage* image = CorvaneViewImage(view);
    // The upper bounds are exclusive: in an image 100 pixels wide, x may be 0 to 99. A point
    // outside, or a view without an image, is answered with 0.
    if (image && x >= 0 && y >= 0 && x < image->width && y < image->height) {
        const uint32_t p = WrenImagePixel(image, x, y);
        // The pixel has red in bits 16 to 23 while a COLORREF has red in the low byte, so the
        // channels are repacked: 0xFF8000 becomes RGB(255, 128, 0), which is 0x0080FF.
        q->colour = RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
        q->answered = 1;
    } else {
        q->answered = 0;
    }
}

HWND ancestor(HWND w, int levels) {
    // Stops with null when the chain is shorter than asked for, which callers use as the sign that
    // there is no such ancestor.
    for (int i = 0; i < levels && w; ++i) w = GetParent(w);
    return w;
}

void normalise(RECT& r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

// The classes this plug-in registered, unregistered together at its end.
std::vector<std::pair<std::string, HINSTANCE>>& registeredClasses() {
    static std::vector<std::pair<std::string, HINSTANCE>> classes;
    return classes;
}

}  // namespace

// An index out of range gives the nearest key instead of reading past the array: -3 gives key 0
// and 99 gives key 12.
const WindowPropertyKey& PaintWindowKey(int index) { return gKeys.key[std::clamp(index, 0, kPaintWindowKeyCount - 1)]; }

void* GetKeyedProp(HWND w, const WindowPropertyKey& key) { return GetPropA(w, propName(key)); }
void SetKeyedProp(HWND w, const WindowPropertyKey& key, void* value) { SetPropA(w, propName(key), value); }
void* RemoveKeyedProp(HWND w, const WindowPropertyKey& key) { return RemovePropA(w, propName(key)); }

// Each successful GlobalAddAtomA adds a reference to a system-wide atom. Skipping keys that
// already have one keeps it to a single reference, which DeletePaintWindowKeys gives back. If
// adding fails, the atom stays 0 and the key works by its text.
void CreatePaintWindowKeys() {
    for (WindowPropertyKey& k : gKeys.key)
        if (!k.atom) k.atom = GlobalAddAtomA(k.name);
}

void DeletePaintWindowKeys() {
    for (WindowPropertyKey& k : gKeys.key) {
        if (k.atom) GlobalDeleteAtom(k.atom);
        // Back to 0, so that the key falls back to its text and a later CreatePaintWindowKeys adds
        // the atom again.
        k.atom = 0;
    }
}

ATOM RegisterPluginClass(const WNDCLASSEXA& windowClass) {
    const ATOM atom = RegisterClassExA(&windowClass);
    // The name is copied, so the caller's string may go away afterwards. It must be real text, not
    // a class atom, because a std::string is built from it. A failed registration is not recorded
    // and so is not undone later.
    if (atom) registeredClasses().emplace_back(windowClass.lpszClassName, windowClass.hInstance);
    return atom;
}

void RegisterPaintWindowClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is what makes Windows send the double-click messages that PaintWindowProc
    // handles. CS_GLOBALCLASS lets other modules of the process create the window. The class
    // cursor stays null, so the system does not replace the one set by UpdatePaintCursor with a
    // class cursor.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = PaintWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "PNTWindow";
    RegisterPluginClass(wc);
}

// Windows of these classes must be gone first, because UnregisterClassA fails while one still
// exists. The list is emptied whatever the results.
void UnregisterPaintClasses() {
    for (const auto& [name, instance] : registeredClasses()) UnregisterClassA(name.c_str(), instance);
    registeredClasses().clear();
}

void SetPaintWindowView(HWND w, CorvaneView* view) {
    // Stored before attaching, so code that runs during the attach already finds the view through
    // GetPaintWindowView. The window does not own the view.
    SetKeyedProp(w, gKeys.key[kKeyView], view);
    if (view) CorvaneViewAttach(view, w);
}

CorvaneView* GetPaintWindowView(HWND w) { return prop<CorvaneView>(w, kKeyView); }

void AddMouseListener(HWND w, int32_t code, MouseListener cb, void* user) { addTo<CursorPoint>(w, kKeyMouseMap, code, cb, user); }
void RemoveMouseListener(HWND w, int32_t code, MouseListener cb, void* user) {
    removeFrom<CursorPoint>(w, kKeyMouseMap, code, cb, user);
}
void AddTimerListener(HWND w, int32_t id, TimerListener cb, void* user) { addTo<_point_id_pair>(w, kKeyTimerMap, id, cb, user); }
void RemoveTimerListener(HWND w, int32_t id, TimerListener cb, void* user) {
    removeFrom<_point_id_pair>(w, kKeyTimerMap, id, cb, user);
}
void AddCommandListener(HWND w, int32_t id, DwordListener cb, void* user) { addTo<unsigned long>(w, kKeyCommandMap, id, cb, user); }
void RemoveCommandListener(HWND w, int32_t id, DwordListener cb, void* user) {
    removeFrom<unsigned long>(w, kKeyCommandMap, id, cb, user);
}

void AddKeyDownListener(HWND w, DwordListener cb, void* user) {
    if (auto* n = prop<DwordNotifier>(w, kKeyKeyDown)) n->AddListener(cb, user);
}
void RemoveKeyDownListener(HWND w, DwordListener cb, void* user) {
    if (auto* n = prop<DwordNotifier>(w, kKeyKeyDown)) n->RemoveListener(cb, user);
}
void AddKeyUpListener(HWND w, DwordListener cb, void* user) {
    if (auto* n = prop<DwordNotifier>(w, kKeyKeyUp)) n->AddListener(cb, user);
}
void RemoveKeyUpListener(HWND w, DwordListener cb, void* user) {
    if (auto* n = prop<DwordNotifier>(w, kKeyKeyUp)) n->RemoveListener(cb, user);
}
void AddAdornmentListener(HWND w, AdornmentListener cb, void* user) {
    if (auto* n = prop<AdornmentNotifier>(w, kKeyAdornments)) n->AddListener(cb, user);
}
void RemoveAdornmentListener(HWND w, AdornmentListener cb, void* user) {
    if (auto* n = prop<AdornmentNotifier>(w, kKeyAdornments)) n->RemoveListener(cb, user);
}

// A window has one cursor procedure at a time; a new one replaces the old. The user pointer is
// handed back to it unchanged.
void SetCursorProc(HWND w, PaintCursorProc proc, void* user) {
    SetKeyedProp(w, gKeys.key[kKeyCursorProc], reinterpret_cast<void*>(proc));
    SetKeyedProp(w, gKeys.key[kKeyCursorUser], user);
}

void ClearCursorProc(HWND w) {
    SetKeyedProp(w, gKeys.key[kKeyCursorProc], nullptr);
    SetKeyedProp(w, gKeys.key[kKeyCursorUser], nullptr);
}

void UpdatePaintCursor(HWND w, int32_t x, int32_t y) {
    auto proc = reinterpret_cast<PaintCursorProc>(GetKeyedProp(w, gKeys.key[kKeyCursorProc]));
    // Without a procedure the current cursor is left alone. A procedure that returns null hides
    // the cursor, as SetCursor does for a null handle.
    if (!proc) return;
    SetCursor(proc(GetKeyedProp(w, gKeys.key[kKeyCursorUser]), x, y));
}

void RefreshPaintCursor(HWND w) {
    const CursorPoint* last = prop<CursorPoint>(w, kKeyLastAt);
    if (!last) return;
    // Works on a copy, because a listener may cause another pointer event that overwrites the
    // record. Notify is called directly, since dispatchMouse would drop this point as a repeat.
    const CursorPoint p = *last;
    if (auto* n = notifierFor<CursorPoint>(w, kKeyMouseMap, kMouseAt)) n->Notify(p, w);
    UpdatePaintCursor(w, int32_t(p.x), int32_t(p.y));
}

// A null rect draws the whole view, while an empty one draws nothing. Reversed edges are put in
// order first: {50, 10, 20, 40} is drawn as {20, 10, 50, 40}.
void DrawViewImage(HWND w, HDC dc, const RECT* rect) {
    CorvaneView* view = GetPaintWindowView(w);
    if (!view) return;
    if (!rect) {
        CorvaneViewDrawRect(view, dc, nullptr);
        return;
    }
    if (rect->left == rect->right || rect->top == rect->bottom) return;
    RECT r = *rect;
    normalise(r);
    const int32_t area[4] = {r.left, r.top, r.right, r.bottom};
    CorvaneViewDrawRect(view, dc, area);
}

void RedrawViewImage(HWND w, const RECT* rect) {
    // Draws at once, outside WM_PAINT, and leaves any pending update region as it is.
    HDC dc = GetDC(w);
    if (!dc) return;
    DrawViewImage(w, dc, rect);
    ReleaseDC(w, dc);
}

void DrawAdornments(HWND w, HDC dc, const RECT* rect) {
    auto* n = prop<AdornmentNotifier>(w, kKeyAdornments);
    if (!n) return;
    // Listeners get a pointer they may write through, and PaintWorkspaceBackground does enlarge
    // the rectangle. The copy shields the caller's const rect, while the listeners of this one
    // call share the enlarged area.
    RECT copy{};
    if (rect) {
        copy = *rect;
        normalise(copy);
    }
    n->Notify(_dc_rect_pair{dc, rect ? &copy : nullptr}, w);
}

void RedrawAdornments(HWND w, const RECT* rect) {
    HDC dc = GetDC(w);
    if (!dc) return;
    DrawAdornments(w, dc, rect);
    ReleaseDC(w, dc);
}

// Leaves rect untouched when there is no view or the view reports failure, so callers should give
// it a starting value.
void GetViewImageRect(HWND w, RECT* rect) {
    CorvaneView* view = GetPaintWindowView(w);
    if (!view || !rect) return;
    int32_t r[4];
    if (CorvaneViewImageRect(view, r)) *rect = RECT{r[0], r[1], r[2], r[3]};
}

namespace {
template <class Convert>
void convertPoint(HWND w, int32_t* x, int32_t* y, Convert convert) {
    CorvaneView* view = GetPaintWindowView(w);
    if (!view) return;
    // Either pointer may be null: that coordinate is taken as 0 for the conversion and its result
    // is dropped. Without a view the values stay unchanged.
    int32_t cx = x ? *x : 0, cy = y ? *y : 0;
    convert(view, &cx, &cy);
    if (x) *x = cx;
    if (y) *y = cy;
}
}  // namespace

void WindowPointToImage(HWND w, int32_t* x, int32_t* y) { convertPoint(w, x, y, CorvaneViewWindowToImage); }
void ImagePointToWindow(HWND w, int32_t* x, int32_t* y) { convertPoint(w, x, y, CorvaneViewImageToWindow); }

// Converts the two corners separately and does not reorder them. LONG is 32 bits on Windows, which
// is what lets its fields be passed as int32_t.
void WindowRectToImage(HWND w, RECT* r) {
    if (!r) return;
    WindowPointToImage(w, reinterpret_cast<int32_t*>(&r->left), reinterpret_cast<int32_t*>(&r->top));
    WindowPointToImage(w, reinterpret_cast<int32_t*>(&r->right), reinterpret_cast<int32_t*>(&r->bottom));
}

void ImageRectToWindow(HWND w, RECT* r) {
    if (!r) return;
    ImagePointToWindow(w, reinterpret_cast<int32_t*>(&r->left), reinterpret_cast<int32_t*>(&r->top));
    ImagePointToWindow(w, reinterpret_cast<int32_t*>(&r->right), reinterpret_cast<int32_t*>(&r->bottom));
}

// Returns 0 and leaves the values alone when there is no view. Unlike the integer version, it
// hands the pointers straight to the view, so null is not handled here.
int32_t WindowPointToImageF(HWND w, double* x, double* y) {
    CorvaneView* view = GetPaintWindowView(w);
    return view ? CorvaneViewWindowToImageF(view, x, y) : 0;
}

int32_t ImagePointToWindowF(HWND w, double* x, double* y) {
    CorvaneView* view = GetPaintWindowView(w);
    return view ? CorvaneViewImageToWindowF(view, x, y) : 0;
}

void PaintWorkspaceBackground(void* window, HDC dc, RECT* rect, void*) {
    HWND w = static_cast<HWND>(window);
    RECT client{};
    GetClientRect(w, &client);
    const LONG W = client.right, H = client.bottom;
    std::vector<RECT> bands;
    // The view is read once: a window property costs a trip to the window
    // system, and this runs after every draw of the view.
    int32_t r[4] = {};
    CorvaneView* view = GetPaintWindowView(w);
    if (view) CorvaneViewImageRect(view, r);
    const RECT image{r[0], r[1], r[2], r[3]};
    if (view && image.left < image.right && image.top < image.bottom) {
        // For a client area of 800 by 600 and an image at {100, 50, 500, 450} the bands are {0, 0,
        // 801, 50}, {0, 0, 100, 601}, {500, 0, 801, 601} and {0, 450, 801, 601}. They overlap at
        // the corners, which does not show because all use one solid colour.
        bands.push_back({0, 0, W + 1, image.top});                      // above
        bands.push_back({0, 0, image.left, H + 1});                     // left
        bands.push_back({image.right, 0, W + 1, H + 1});                // right
        bands.push_back({0, image.bottom, W + 1, H + 1});               // below
    } else {
        bands.push_back({0, 0, W + 1, H + 1});
    }
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
    HGDIOBJ old = SelectObject(dc, brush);
    for (const RECT& b : bands) {
        // Drops the bands on sides where the image reaches or passes the window edge, such as a
        // left band that ends at -20.
        if (b.left >= b.right || b.top >= b.bottom) continue;
        if (rect) {
            RECT meet;
            if (!IntersectRect(&meet, &b, rect)) continue;
            // The whole band is painted, not just the part that meets rect, so rect grows to
            // report the painted area to later listeners. Later bands are tested against the grown
            // rect: {10, 10, 20, 20} meeting the top band above becomes {0, 0, 801, 50}, which
            // then also meets the left band.
            UnionRect(rect, rect, &b);
        }
        PatBlt(dc, b.left, b.top, b.right - b.left, b.bottom - b.top, PATCOPY);
    }
    // The old brush goes back first, because a brush must not be deleted while it is selected into
    // a device context.
    SelectObject(dc, old);
    DeleteObject(brush);
}

LRESULT CALLBACK PaintWindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    // Runs ahead of the switch, so the position and pressure that currentPoint reads below already
    // reflect whatever this message changed in the tablet module.
    TabletWindowProc(w, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        createState(w);
        return 0;
    // For WM_ERASEBKGND a nonzero result says the background is dealt with, which avoids a flash
    // before painting. The window's state is kept through WM_DESTROY, so listeners can still be
    // removed while child windows are being destroyed.
    case WM_DESTROY:
    case WM_ERASEBKGND:
        return 1;
    case WM_NCDESTROY:
        destroyState(w);
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_SIZE:
        // Attaches the same view again now that the window has a new size. The first WM_SIZE can
        // arrive before a view is set.
        if (CorvaneView* view = GetPaintWindowView(w)) CorvaneViewAttach(view, w);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != 0) {
            SetFocus(w);
            InvalidateRect(w, nullptr, FALSE);
            UpdateWindow(w);
        }
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (dc) DrawViewImage(w, dc, &ps.rcPaint);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {  // a picture of the window into the caller's context
        HDC dc = reinterpret_cast<HDC>(wParam);
        DrawViewImage(w, dc, nullptr);
        DrawAdornments(w, dc, nullptr);
        return 0;
    }
    // Windows can send this before WM_CREATE, so it must not rely on the window's properties.
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        mm->ptMinTrackSize = POINT{10, 20};
        mm->ptMaxTrackSize = POINT{65535, 65535};
        return 0;
    }
    case 0x0019:  // WM_CTLCOLOR of old
    case WM_GETFONT:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // Colour and font questions go to the window four levels up, whose answer is returned as
        // it is. With fewer ancestors the default applies.
        if (HWND up = ancestor(w, 4)) return SendMessageA(up, message, wParam, lParam);
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Bit 30 is set when the key was already down, so holding a key gives listeners one event.
        // System keys end here too and do not reach DefWindowProcA.
        if (lParam & (1 << 30)) return 0;  // auto-repeat
        {
            // Read before the key listeners run, so the cursor and the pointer event below use the
            // position at the time of the press.
            const CursorPoint p = currentPoint(w);
            dispatchKey(w, kKeyKeyDown, wParam);
            UpdatePaintCursor(w, int32_t(p.x), int32_t(p.y));
            dispatchMouse(w, kMouseAt, p);
        }
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        dispatchKey(w, kKeyKeyUp, wParam);
        pointerAtAfterKey(w);
        return 0;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
        // Listeners do not consume the command: it still goes to DefWindowProcA below, which
        // carries out system commands.
        dispatchCommand(w, wParam);
        if (LOWORD(wParam) == 122) CorvaneViewsSettle();
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_TIMER:
        dispatchTimer(w, uint32_t(wParam), currentPoint(w));
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (CorvaneView* view = GetPaintWindowView(w)) {
            CorvaneViewScroll(view, message, wParam);
            RedrawViewImage(w, nullptr);
        }
        return 0;
    // Movement is handled through kPointerMovedMessage instead. The tablet module has already seen
    // this message above.
    case WM_MOUSEMOVE:
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        SetFocus(w);
        // A click in a window that is not current takes the focus but is not reported. Releases
        // have no such test, so a press that was reported can still be ended after the window
        // stops being current.
        if (!isCurrentApp(w)) return 0;
        int32_t code = message == WM_LBUTTONDOWN     ? kMouseLeftDown
                       : message == WM_RBUTTONDOWN   ? kMouseRightDown
                       : message == WM_MBUTTONDOWN   ? kMouseMiddleDown
                       : message == WM_LBUTTONDBLCLK ? kMouseLeftDouble
                       : message == WM_RBUTTONDBLCLK ? kMouseRightDouble
                                                     : kMouseMiddleDouble;
        const CursorPoint p = currentPoint(w);
        // Position listeners hear of the point before the button listeners do. On a double click
        // Windows sends the double-click message in place of the second button-down, so that press
        // is reported only under its double code.
        dispatchMouse(w, kMouseAt, p);
        dispatchMouse(w, code, p);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        SetFocus(w);
        const int32_t code = message == WM_LBUTTONUP ? kMouseLeftUp : message == WM_RBUTTONUP ? kMouseRightUp : kMouseMiddleUp;
        const CursorPoint p = currentPoint(w);
        dispatchMouse(w, kMouseAt, p);
        dispatchMouse(w, code, p);
        return 0;
    }
    case kPointerMovedMessage: {
        // Hovering moves the keyboard focus here only for the current window, and not while this
        // window has the mouse captured.
        if (GetCapture() != w && isCurrentApp(w)) SetFocus(w);
        const CursorPoint p = currentPoint(w);
        dispatchMouse(w, kMouseAt, p);
        // The tests are independent: with two buttons held, both drag codes are sent, each
        // compared with its own last point.
        if (wParam & MK_LBUTTON) dispatchMouse(w, kMouseLeftDrag, p);
        if (wParam & MK_RBUTTON) dispatchMouse(w, kMouseRightDrag, p);
        if (wParam & MK_MBUTTON) dispatchMouse(w, kMouseMiddleDrag, p);
        // While a button is held the cursor is left as it is, so it does not change in the middle
        // of a drag.
        if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) UpdatePaintCursor(w, int32_t(p.x), int32_t(p.y));
        return 0;
    }
    case kPointerLeftMessage:
        // A fixed point far off the image, not converted by the view. This code has no last-point
        // record, so it is always passed on, and RefreshPaintCursor keeps using the last real
        // position.
        dispatchMouse(w, kMouseLeft, CursorPoint{-100000.0, -100000.0, 0});
        return 0;
    case kPaintRefreshMessage:
        if (CorvaneView* view = GetPaintWindowView(w)) {
            // Switching off and on again leaves smoothing on, whatever it was before.
            CorvaneViewSetSmoothing(view, 0);
            CorvaneViewSetSmoothing(view, 1);
        }
        InvalidateRect(w, nullptr, FALSE);
        UpdateWindow(w);
        return 0;
    default:
        // Registered messages lie from 0xC000 upwards, and their number is known only at run time,
        // so this one cannot be a case label. The range test comes first to spare ordinary
        // messages the lookup.
        if (message >= 0xC000 && message == eyedropperMessage()) {
            answerEyedropper(w, wParam, lParam);
            return 0;
        }
        return DefWindowProcA(w, message, wParam, lParam);
    }
}
