// The window-bound paint driver: construction and deletion, the PNTWindow and
// its listeners, the host binding, the save prompt, document load and save, the
// selection from an image through the plug-in's own entry, and the keys.
#include <cstring>

#include "paint_driver.h"
#include "paint_exchange_formats.h"
#include "paint_settings_file.h"
#include "paint_window.h"
#include "save_prompt.h"
#include "tablet_input.h"
#include "tundra32_dialogs.h"

// Binds a paint driver to a child window inside a host program. The constructor creates the
// window, stores the driver in a window property and passes it as user data to the listeners,
// which turn mouse, key and timer events into driver calls. Key events also maintain modifiers_,
// and the tool queries lower down let those held keys override the base class's settings. Requests
// to the host go through one notify callback that tolerates a missing host. The destructor undoes
// this binding in a fixed order, and the C functions at the end wrap the driver for callers that
// may hold a null pointer.
const char kPaintDriverProperty[] = "a pointer to the current paint driver";

// The tools' tables (paint_tool_input.cpp).
void LoadToolTables(HINSTANCE module);
void ReleaseTransformHandles(HWND window, TransformHandles** handles, void** painter);  // paint_transform_view.cpp

namespace {

// Fallback module for PaintStringModule; stays null until SetPaintPluginModule is called.
HINSTANCE gPluginModule = nullptr;
// One clone state shared by every driver in the process. Its window field tells which driver's
// window the crosshair callbacks belong to, so a driver compares it with window_ before clearing
// them.
PaintCloneState gClone{};

// The cast from void* is unchecked, so whatever is registered as user data must be exactly a
// PaintDriverTessel pointer, as registerListeners passes it.
PaintDriverTessel* of(void* user) { return static_cast<PaintDriverTessel*>(user); }

void mouseDown(void*, CursorPoint p, void* d) { of(d)->OnMouseDown(p.x, p.y, p.pressure); }
void mouseUp(void*, CursorPoint p, void* d) { of(d)->OnMouseUp(p.x, p.y, p.pressure); }
void mouseDrag(void*, CursorPoint p, void* d) { of(d)->OnMouseDrag(p.x, p.y, p.pressure); }
void rightUp(void*, CursorPoint p, void* d) { of(d)->OnRightButtonUp(p.x, p.y, p.pressure); }
void doubleClick(void*, CursorPoint p, void* d) { of(d)->OnDoubleClick(p.x, p.y, p.pressure); }
void mouseMove(void*, CursorPoint p, void* d) { of(d)->OnMouseMove(p.x, p.y); }
void mouseLeave(void*, CursorPoint, void* d) { of(d)->OnMouseLeave(); }
// This timer's pair carries a point with pressure, which goes to StrokeTo like a new pointer
// sample; the two timers below ignore theirs.
void strokeTimer(void*, _point_id_pair v, void* d) { of(d)->StrokeTo(v.point.x, v.point.y, v.point.pressure); }
void outlineTimer(void*, _point_id_pair, void* d) { of(d)->StepSelectionOutline(); }
void transformTimer(void*, _point_id_pair, void* d) { of(d)->RenderTransformPreview(); }
void keyDown(void*, unsigned long key, void* d) { of(d)->OnKeyDown(int32_t(key)); }
void keyUp(void*, unsigned long key, void* d) { of(d)->OnKeyUp(int32_t(key)); }
HCURSOR cursorAt(void* d, int32_t x, int32_t y) { return of(d)->GetCursor(x, y); }

// Registration and removal both walk this table, so each listener is removed with the same code,
// function and user pointer it was added with. A new mouse event needs just a row here.
const struct {
    int32_t code;
    MouseListener listener;
} kMouse[] = {{kMouseLeftDown, mouseDown},   {kMouseLeftUp, mouseUp},         {kMouseLeftDrag, mouseDrag},
              {kMouseRightUp, rightUp},      {kMouseLeftDouble, doubleClick}, {kMouseAt, mouseMove},
              {kMouseLeft, mouseLeave}};
// Same arrangement for timers. The destructor kills the running timers by id in a list of its own,
// so a new timer must be added there too.
const struct {
    int32_t id;
    TimerListener listener;
} kTimers[] = {{int32_t(kPaintStrokeTimer), strokeTimer},
               {int32_t(kPaintOutlineTimer), outlineTimer},
               {int32_t(kPaintTransformTimer), transformTimer}};

// The receiver comes first in notify, then the sender. Without a host or callback the answer is 0,
// which callers asking for a path read as a null pointer.
intptr_t callHost(ComponentInstance* host, ComponentInstance* app, uint32_t code, uint32_t kind, void* data) {
    if (!host || !host->notify) return 0;
    return host->notify(host, app, code, kind, data);
}

// The settings of a host: the path its 2231 answers, or "velmor.ini" without one.
PaintVideoSettings settingsOf(ComponentInstance* host, ComponentInstance* app) {
    return PaintLoadVideoSettings(reinterpret_cast<const char*>(callHost(host, app, CN_HOST_PATH, 0, nullptr)));
}

// ORs the bits into the present style, leaving the others alone. A null window is skipped, so the
// constructor can pass a parent that may not exist.
void addStyle(HWND w, LONG_PTR style) {
    if (w) SetWindowLongPtrA(w, GWL_STYLE, GetWindowLongPtrA(w, GWL_STYLE) | style);
}

}  // namespace

PaintCloneState& PaintClone() { return gClone; }
void SetPaintPluginModule(HINSTANCE module) { gPluginModule = module; }
// The app's own module wins when it has one; otherwise the plug-in module is used, which may still
// be null.
HINSTANCE PaintStringModule(const ComponentInstance* app) {
    return app && app->module ? static_cast<HINSTANCE>(app->module) : gPluginModule;
}
HINSTANCE PaintPluginModule() { return gPluginModule; }

// Gives null for a null window, for one without the property, and for a driver's window once its
// destructor has removed the property.
PaintDriverTessel* PaintDriverOfWindow(HWND window) {
    return window ? static_cast<PaintDriverTessel*>(GetPropA(window, kPaintDriverProperty)) : nullptr;
}

// A zero width or height is replaced separately from the settings: 640 by 0 keeps 640 and reads
// just the height. The free function settingsOf is used because these base arguments are evaluated
// before hostCallbacks_ and appRecord_ are set, and the member settingsPath depends on appRecord_.
PaintDriverTessel::PaintDriverTessel(PaintContext* context, int32_t width, int32_t height, ComponentInstance* host,
                                     ComponentInstance* app, HWND hostWindow, bool isDocument,
                                     const char* documentData)
    : PaintDriver(context, width ? width : settingsOf(host, app).width, height ? height : settingsOf(host, app).height,
                  isDocument, documentData) {
    PaintContextSetDriver(context_, this);
    hostCallbacks_ = host;
    appRecord_ = app;
    hostWindow_ = hostWindow;
    // Module choice: the app's, else the one that owns the host window, else the running
    // executable. The class registration and CreateWindowExA below must use the same one, or the
    // class may not be found.
    HINSTANCE module = app && app->module ? static_cast<HINSTANCE>(app->module)
                       : hostWindow       ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hostWindow, GWLP_HINSTANCE))
                                          : GetModuleHandleA(nullptr);
    RegisterPaintWindowClass(module);
    LoadToolTables(module);
    // Clipping children on the host window and its parent keeps their own painting from drawing
    // over the paint window.
    addStyle(hostWindow, WS_CLIPCHILDREN);
    addStyle(hostWindow ? GetParent(hostWindow) : nullptr, WS_CLIPCHILDREN);
    // Zeroed so the size is defined even without a host window. A WS_CHILD window cannot be
    // created without a parent, so in that case window_ stays null and the steps below skip the
    // window work.
    RECT client{};
    if (hostWindow) GetClientRect(hostWindow, &client);
    window_ = CreateWindowExA(0, "PNTWindow", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_MAXIMIZE, 0, 0,
                              client.right, client.bottom, hostWindow, nullptr, module, nullptr);
    registerListeners();
    if (window_) {
        SetPropA(window_, kPaintDriverProperty, this);
        if (app)
            app->mainWindow = window_;
        else
            SetPropA(window_, kCurrentAppProperty, reinterpret_cast<HANDLE>(1));
    }
    if (host) this->host(CN_FRAME_TITLE, const_cast<char*>(app ? app->name : ""));
    if (layers_) {
        // A document reset may change the image size, so the view is rebuilt through
        // onSizeChanged. The destructor removes this listener with the same pair of arguments.
        layers_->AddDocumentResetListener(onSizeChanged, this);
        layers_->SetPixelAspect(pixelAspect());
    }
}

PaintDriverTessel::~PaintDriverTessel() {
    // Must come first: saving notifies the host and needs the window and layers still alive.
    // Cancel is not offered because destruction can no longer be stopped.
    QuerySave(false);
    // The context may already have been given another driver, which must not be cleared.
    if (context_ && context_->IsDriver(this)) context_->SetDriver(nullptr);
    if (layers_) {
        // Without this, a later reset of the layers would call RebuildView on a destroyed driver.
        layers_->RemoveDocumentResetListener(onSizeChanged, this);
        layers_->SetBackgroundImage(nullptr);
    }
    // The second test matters when both handles are null, which would otherwise count as a match.
    if (gClone.window == window_ && window_) {
        gClone.drawCrosshair = gClone.eraseCrosshair = nullptr;
        gClone.window = nullptr;
    }
    if (window_) {
        for (UINT timer : {kPaintOutlineTimer, kPaintStrokeTimer, kPaintTransformTimer}) KillTimer(window_, timer);
        ReleaseTransformHandles(window_, &handles_, handlePainter_);
        unregisterListeners();
        // The window lets go of the view before the view is destroyed below, so a paint message
        // cannot reach a dead view.
        SetPaintWindowView(window_, nullptr);
    }
    CorvaneViewDestroy(view_);
    view_ = nullptr;
    // Cleared only while it still names this window, since the app record outlives the driver and
    // may have been pointed elsewhere.
    if (appRecord_ && appRecord_->mainWindow == window_) appRecord_->mainWindow = nullptr;
    if (window_) {
        // Removed before DestroyWindow, which sends messages synchronously; a lookup by
        // PaintDriverOfWindow during them then gets null instead of a half-destroyed driver.
        RemovePropA(window_, kPaintDriverProperty);
        DestroyWindow(window_);
    }
    window_ = nullptr;
}

// Bit 0 decides whether the memory is freed. Without it just the destructor runs, and the storage
// stays the caller's to release.
void PaintDriverTessel::Destroy(uint32_t flags) {
    if (flags & 1)
        delete this;
    else
        this->~PaintDriverTessel();
}

void PaintDriverTessel::registerListeners() {
    if (!window_) return;
    for (const auto& m : kMouse) AddMouseListener(window_, m.code, m.listener, this);
    for (const auto& t : kTimers) AddTimerListener(window_, t.id, t.listener, this);
    AddKeyDownListener(window_, keyDown, this);
    AddKeyUpListener(window_, keyUp, this);
    RegisterPaintCommands(window_, this, true);
    SetCursorProc(window_, cursorAt, this);
}

// Expects a live window_; the destructor checks that before calling.
void PaintDriverTessel::unregisterListeners() {
    for (const auto& m : kMouse) RemoveMouseListener(window_, m.code, m.listener, this);
    for (const auto& t : kTimers) RemoveTimerListener(window_, t.id, t.listener, this);
    RemoveKeyDownListener(window_, keyDown, this);
    RemoveKeyUpListener(window_, keyUp, this);
    RegisterPaintCommands(window_, this, false);
    ClearCursorProc(window_);
}

void PaintDriverTessel::onSizeChanged(void*, void* d) { of(d)->RebuildView(); }

intptr_t PaintDriverTessel::host(uint32_t code, void* data, uint32_t kind) {
    return callHost(hostCallbacks_, appRecord_, code, kind, data);
}

// Asks the given host rather than hostCallbacks_, so the default-size queries can be answered for
// a host this driver is not bound to. The pointer may be null.
const char* PaintDriverTessel::settingsPath(ComponentInstance* h) {
    return reinterpret_cast<const char*>(callHost(h, appRecord_, CN_HOST_PATH, 0, nullptr));
}

double PaintDriverTessel::pixelAspect() { return PaintPixelAspect(PaintLoadVideoSettings(settingsPath(hostCallbacks_))); }

int32_t PaintDriverTessel::GetDefaultWidthFor(ComponentInstance* h) { return PaintLoadVideoSettings(settingsPath(h)).width; }
int32_t PaintDriverTessel::GetDefaultWidth() { return GetDefaultWidthFor(hostCallbacks_); }
int32_t PaintDriverTessel::GetDefaultHeightFor(ComponentInstance* h) {
    return PaintLoadVideoSettings(settingsPath(h)).height;
}
int32_t PaintDriverTessel::GetDefaultHeight() { return GetDefaultHeightFor(hostCallbacks_); }

// The host sees the document while it is still marked changed.
void PaintDriverTessel::MarkSaved() {
    host(CN_HOST_EXCHANGE, &PaintExchangeFormatTable[kPaintImageAsDocumentEntry]);
    PaintDriver::MarkSaved();
}

// True means the caller may go on, false that the user cancelled. An unmodified driver, or one
// that is not a document, answers true without asking. Save and Discard both return true; the
// difference is the MarkSaved call.
bool PaintDriverTessel::QuerySave(bool allowCancel) {
    if (!modified_ || !isDocument_) return true;
    switch (AskSaveDocument(PaintStringModule(appRecord_), window_, appRecord_ ? appRecord_->name : nullptr, allowCancel)) {
    case SaveAnswer::Save: MarkSaved(); return true;
    case SaveAnswer::Discard: return true;
    case SaveAnswer::Cancel: return false;
    }
    return true;
}

void PaintDriverTessel::LoadImage(WrenImage* image) {
    if (!QuerySave(true)) return;
    // Drops the crosshair callbacks but keeps the window, since this driver stays alive and only
    // its picture is replaced.
    if (gClone.window == window_) gClone.drawCrosshair = gClone.eraseCrosshair = nullptr;
    if (!layers_) return;
    layers_->SetBackgroundImage(nullptr);
    layers_->ResetFromImage(image);
    // Cleared last, so changes flagged while the layers were being reset do not count as the
    // user's edits.
    modified_ = 0;
}

bool PaintDriverTessel::LoadDocument(int32_t database) {
    if (!QuerySave(true) || !layers_) return false;
    // Every path after this must reach TundraBusy(0); the checks that can return early are
    // therefore made before it.
    TundraBusy(1);
    const bool loaded = layers_->LoadDocument(database);
    modified_ = 0;
    TundraBusy(0);
    return loaded;
}

void PaintDriverTessel::ReceiveImage(WrenImage*) {}

// The image goes to the plug-in's own entry as a "Selection" exchange into it.
void PaintDriverTessel::sendSelection(WrenImage* image) {
    ComponentExchangeRecord record;
    ExchangeRecordInit(&record, &PaintExchangeFormatTable[kPaintSelectionEntry]);
    record.data = image;
    appRecord_->notify(appRecord_, hostCallbacks_, CN_EXCHANGE, EXCHANGE_STEP_RECEIVER | EXCHANGE_STEP_TRANSFER,
                       &record);
}

void PaintDriverTessel::UseCompositeAsSelection() {
    if (!layers_ || !appRecord_ || !appRecord_->notify) return;
    WrenImage* image = GetCompositeImage();
    sendSelection(image);
    WrenImageFree(image);
}

void PaintDriverTessel::UseLayerAsSelection() {
    if (!layers_ || !appRecord_ || !appRecord_->notify) return;
    WrenImage* image = layers_->CopyActiveLayerImage();
    sendSelection(image);
    WrenImageFree(image);
}

bool PaintDriverTessel::QueryControlMode() { return (modifiers_ & kPaintCtrl) || PaintDriver::QueryControlMode(); }

void PaintDriverTessel::EndEdit(PaintEngine* engine, bool commit) {
    RedrawViewImage(window_, nullptr);
    PaintDriver::EndEdit(engine, commit);
}

// Held keys override the chosen mode, with the pair tested first: Shift and Alt together give 3,
// Shift alone 1, Alt alone 2, neither the base class's mode.
int32_t PaintDriverTessel::GetSelectionMode() {
    const bool shift = modifiers_ & kPaintShift, alt = modifiers_ & kPaintAlt;
    if (shift && alt) return 3;
    if (shift) return 1;
    if (alt) return 2;
    return PaintDriver::GetSelectionMode();
}

// Ctrl inverts the setting: aligned with Ctrl held gives false, unaligned with Ctrl held gives
// true.
bool PaintDriverTessel::IsCloneAligned() { return PaintDriver::IsCloneAligned() != bool(modifiers_ & kPaintCtrl); }

// Holding Alt paints with the background colour.
uint32_t PaintDriverTessel::GetPaintColour() {
    return (modifiers_ & kPaintAlt) ? PaintContextGetBackgroundColour(context_) : PaintDriver::GetPaintColour();
}

bool PaintDriverTessel::IsEraserPen() { return window_ && TabletIsEraser(window_) != 0; }

// The base class switches first, so the cursor is refreshed for the new tool rather than the old
// one.
void PaintDriverTessel::SetTool(int32_t code) {
    PaintDriver::SetTool(code);
    RefreshPaintCursor(window_);
}

bool PaintDriverTessel::ApplyFilterHere(const FilterHeader* filter, int32_t opacity) {
    return ApplyFilter(filter, opacity, window_);
}

void PaintDriverTessel::FinishToolAction() {
    PaintDriver::FinishToolAction();
    RedrawViewImage(window_, nullptr);
}

void PaintDriverTessel::BeginStrokeAt(double x, double y, int32_t pressure) { BeginStroke(x, y, double(pressure)); }

uint32_t PaintDriverTessel::GetModifiers() { return modifiers_; }

// Rebuilds the whole mask from the keyboard, which corrects it when a key changed while another
// window had the focus. The high bit of GetKeyState means held; for Caps Lock the low bit, its
// toggle state, is what counts.
void PaintDriverTessel::RefreshModifiers() {
    modifiers_ = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000) modifiers_ |= kPaintShift;
    if (GetKeyState(VK_CONTROL) & 0x8000) modifiers_ |= kPaintCtrl;
    if (GetKeyState(VK_MENU) & 0x8000) modifiers_ |= kPaintAlt;
    if (GetKeyState(VK_SPACE) & 0x8000) modifiers_ |= kPaintSpace;
    if (GetKeyState(VK_CAPITAL) & 1) modifiers_ |= kPaintCapsLock;
}

namespace {
// Caps Lock is left out and gives 0, because it is a toggle: the key handlers read its state
// instead of setting on press and clearing on release.
uint32_t modifierOf(int32_t key) {
    switch (key) {
    case VK_SHIFT: return kPaintShift;
    case VK_CONTROL: return kPaintCtrl;
    case VK_MENU: return kPaintAlt;
    case VK_SPACE: return kPaintSpace;
    default: return 0;
    }
}
}  // namespace

void PaintDriverTessel::OnKeyDown(int32_t key) {
    if (const uint32_t bit = modifierOf(key))
        modifiers_ |= bit;
    else if (key == VK_CAPITAL)
        modifiers_ = (modifiers_ & ~kPaintCapsLock) | ((GetKeyState(VK_CAPITAL) & 1) ? kPaintCapsLock : 0);
    else
        return;
    // Raised just around the refresh, so code run by it can tell that modifiers_ was set from a
    // key event a moment ago.
    keyJustSet_ = true;
    RefreshPaintCursor(window_);
    keyJustSet_ = false;
}

// Unlike OnKeyDown, a key that is no modifier does not return early here; its release still
// refreshes the cursor.
void PaintDriverTessel::OnKeyUp(int32_t key) {
    if (const uint32_t bit = modifierOf(key))
        modifiers_ &= ~bit;
    else if (key == VK_CAPITAL)
        modifiers_ = (modifiers_ & ~kPaintCapsLock) | ((GetKeyState(VK_CAPITAL) & 1) ? kPaintCapsLock : 0);
    keyJustSet_ = true;
    RefreshPaintCursor(window_);
    keyJustSet_ = false;
}

// ---------------------------------------------------------------- factories and C functions

extern "C" {

// Passes isDocument as true, so changes to this driver bring up the save prompt. The caller owns
// the result and releases it with DeletePaintDriver.
PaintDriverTessel* NewHostedPaintDriver(int32_t width, int32_t height, PaintContext* context,
                                        ComponentInstance* host, ComponentInstance* app, HWND hostWindow,
                                        const char* documentData) {
    return new PaintDriverTessel(context, width, height, host, app, hostWindow, true, documentData);
}

// Not a document and without document data, so QuerySave lets it close or load without asking.
PaintDriverTessel* NewPaintDriverWindow(int32_t width, int32_t height, PaintContext* context,
                                        ComponentInstance* host, ComponentInstance* app, HWND hostWindow) {
    return new PaintDriverTessel(context, width, height, host, app, hostWindow, false, nullptr);
}

// Takes the address of the caller's pointer and nulls it after deletion, so a second call does
// nothing.
void DeletePaintDriver(PaintDriver** holder) {
    if (!holder || !*holder) return;
    (*holder)->Destroy(1);
    *holder = nullptr;
}

void PaintDriverMarkSaved(PaintDriver* d) {
    if (d) d->MarkSaved();
}
// A null driver has nothing to save, so it answers true and the caller may go on; the load and
// save wrappers below answer false for null instead.
bool PaintDriverQuerySave(PaintDriver* d, bool allowCancel) { return !d || d->QuerySave(allowCancel); }
void PaintDriverSetContext(PaintDriver* d, PaintContext* context) {
    if (d) d->SetContext(context);
}
WrenImage* PaintDriverGetCompositeImage(PaintDriver* d) { return d ? d->GetCompositeImage() : nullptr; }
void PaintDriverLoadImage(PaintDriver* d, WrenImage* image) {
    if (d) d->LoadImage(image);
}
WrenImage* PaintDriverGetCurrentLayerImage(PaintDriver* d) { return d ? d->GetCurrentLayerImage() : nullptr; }
void PaintDriverReplaceCurrentLayerImage(PaintDriver* d, WrenImage* image) {
    if (d) d->ReplaceCurrentLayerImage(image);
}
bool PaintDriverSaveDocument(PaintDriver* d, int32_t database) { return d && d->SaveDocument(database); }
bool PaintDriverLoadDocument(PaintDriver* d, int32_t database) { return d && d->LoadDocument(database); }
void PaintDriverReceiveImage(PaintDriver* d, WrenImage* image) {
    if (d) d->ReceiveImage(image);
}
CorvanePlane* PaintDriverGetSelectionMask(PaintDriver* d) { return d ? d->GetSelectionMask() : nullptr; }
void PaintDriverSetSelectionMask(PaintDriver* d, CorvanePlane* mask) {
    if (d) d->SetSelectionMask(mask);
}
void PaintDriverSetSecondaryMask(PaintDriver* d, CorvanePlane* mask) {
    if (d) d->SetSecondaryMask(mask);
}
WrenImage* PaintDriverCopySelection(PaintDriver* d) { return d ? d->CopySelection() : nullptr; }
void PaintDriverPasteImage(PaintDriver* d, WrenImage* image) {
    if (d) d->PasteImage(image);
}
LayerManager* PaintDriverGetLayerManager(PaintDriver* d) { return d ? d->GetLayerManager() : nullptr; }
// A null driver gives 0, so callers should not divide by the result unchecked.
float PaintDriverSetZoomAndRedraw(PaintDriver* d, float zoom) { return d ? d->SetZoomAndRedraw(zoom) : 0.0f; }
void PaintDriverSetGrid(PaintDriver* d, uint32_t colour, int32_t spacing, int32_t style, bool on) {
    if (d) d->SetGrid(colour, spacing, style, on);
}
void PaintDriverSetSafeTitleArea(PaintDriver* d, uint32_t colour, bool on) {
    if (d) d->SetSafeTitleArea(colour, on);
}
void PaintDriverShowAlphaChannel(PaintDriver* d, bool on) {
    if (d) d->ShowAlphaChannel(on);
}
void PaintDriverHideSelectionOutline(PaintDriver* d, bool hide) {
    if (d) d->HideSelectionOutline(hide);
}
void PaintDriverToolOptionsChanged(PaintDriver* d) {
    if (d) d->ToolOptionsChanged();
}
int32_t PaintDriverGetModifiers(PaintDriver* d) { return d ? int32_t(d->GetModifiers()) : 0; }

}  // extern "C"
