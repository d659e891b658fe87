// The paint driver: view and controller of one paint document. PaintDriver
// holds the document, the stroke and selection state, the listener lists and
// every operation that needs only the layer manager and the paint context;
// PaintDriverTessel binds it to a PNTWindow, a view object and the component
// host.
//
// The operations keep their table slots on x64 (the numbers beside them): slot
// 29 is a named virtual destruction with a flag word (bit 0 frees) rather than
// a C++ virtual destructor, which would take two slots.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "class_notifier.h"
#include "component.h"
#include "corvane_view.h"
#include "free_transform.h"
#include "layer_manager.h"
#include "paint_status.h"
#include "paint_tools.h"  // the keyboard bits of GetModifiers
#include "paint_context.h"
#include "selection_outline.h"
#include "stroke_curve.h"
#include "transform_handles.h"

struct FilterHeader;

// The marker of a crosshair or clone origin that is not set.
constexpr int32_t kPaintNoPoint = -1000000;


// Timers of the paint window.
enum : uint32_t { kPaintOutlineTimer = 100042, kPaintStrokeTimer = 100043, kPaintTransformTimer = 100044 };
constexpr UINT kPaintOutlineInterval = 350;

typedef CallbackList::Callback PaintListener;  // (driver or layer manager, user)

class PaintDriver {
public:
    PaintDriver(const PaintDriver&) = delete;
    PaintDriver& operator=(const PaintDriver&) = delete;

    virtual void MarkSaved();                                                      // 0
    virtual bool QuerySave(bool allowCancel);                                      // 1
    virtual int32_t BeginStroke(double x, double y, double pressure);              // 2
    virtual void EndStroke(bool commit);                                           // 3
    virtual bool QueryControlMode();                                               // 4
    virtual PaintEngine* BeginEdit();                                              // 5
    virtual void EndEdit(PaintEngine* engine, bool commit);                        // 6
    virtual int32_t GetSelectionMode();                                            // 7
    virtual int32_t GetCloneState();                                               // 8
    virtual bool IsCloneAligned();                                                 // 9
    virtual bool IsTiled();                                                        // 10
    virtual bool UsesEdgePixels();                                                 // 11
    virtual bool IsFingerPaint();                                                  // 12
    virtual uint32_t GetPaintColour();                                             // 13
    virtual uint32_t GetOtherColour();                                             // 14
    virtual int32_t GetOpacity();                                                  // 15
    virtual int32_t GetTransformOpacity();                                         // 16
    virtual int32_t GetTextureAmount();                                            // 17
    virtual void SetSelectionOutline(CorvanePlane* mask, bool empty);              // 18
    virtual void RefreshSelectionOutline();                                        // 19
    virtual void DrawRubberRect(int32_t l, int32_t t, int32_t r, int32_t b);       // 20
    virtual void EraseRubberRect(int32_t l, int32_t t, int32_t r, int32_t b);      // 21
    virtual void DrawRubberEllipse(int32_t l, int32_t t, int32_t r, int32_t b);    // 22
    virtual void EraseRubberEllipse(int32_t l, int32_t t, int32_t r, int32_t b);   // 23
    virtual void DrawRubberLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);   // 24
    virtual void EraseRubberLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // 25
    virtual void DrawRubberPolyline(const PaintPoint* points, int32_t count, bool closed);   // 26
    virtual void EraseRubberPolyline(const PaintPoint* points, int32_t count, bool closed);  // 27
    virtual void UpdateStatus(int32_t x, int32_t y, int32_t tool) = 0;             // 28
    // 29: the class's own part, then the base's; frees the object with bit 0.
    virtual void Destroy(uint32_t flags) = 0;
    virtual void SetContext(PaintContext* context);                                // 30
    virtual WrenImage* GetCompositeImage();                                        // 31
    virtual void LoadImage(WrenImage* image) = 0;                                  // 32
    virtual void CreateNewImage() = 0;                                             // 33
    virtual void ChangeImageAndCanvasSize() = 0;                                   // 34
    virtual void SetBackdropImage(WrenImage* image);                               // 35
    virtual WrenImage* GetCurrentLayerImage();                                     // 36
    virtual void ReplaceCurrentLayerImage(WrenImage* image);                       // 37
    virtual bool SaveDocument(int32_t database);                                   // 38
    virtual bool LoadDocument(int32_t database) = 0;                               // 39
    virtual void ReceiveImage(WrenImage* image) = 0;                               // 40
    virtual CorvanePlane* GetSelectionMask();                                      // 41
    virtual void SetSelectionMask(CorvanePlane* mask);                             // 42
    virtual void UseCompositeAsSelection() = 0;                                    // 43
    virtual void UseLayerAsSelection() = 0;                                        // 44
    virtual void SetSecondaryMask(CorvanePlane* mask);                             // 45
    virtual void FixEffectiveTool(int32_t* out);                                   // 46
    virtual int32_t GetEffectiveTool();                                            // 47
    virtual bool IsEraserPen();                                                    // 48
    virtual void SetTool(int32_t code);                                            // 49
    virtual void EndToolAction();                                                  // 50
    virtual void SelectRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // 51
    virtual void SelectEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);    // 52
    virtual void SelectPolygon(const PaintPoint* points, int32_t count);           // 53
    virtual void SelectByColour(int32_t x, int32_t y, int32_t tolerance);          // 54
    virtual void SelectByLuminance(int32_t x, int32_t y, int32_t tolerance);       // 55
    virtual void SelectRow(int32_t y);                                             // 56
    virtual void SelectColumn(int32_t x);                                          // 57
    virtual void SelectAll();                                                      // 58
    virtual void SelectNone();                                                     // 59
    virtual void InvertSelection();                                                // 60
    virtual void SelectVisible();                                                  // 61
    virtual void SelectInvisible();                                                // 62
    virtual void SelectPixelsFully();                                              // 63
    virtual void ContractSelection(int32_t amount);                                // 64
    virtual void ExpandSelection(int32_t amount);                                  // 65
    virtual void FeatherSelection(double amount);                                  // 66
    virtual void SmoothSelection(int32_t amount);                                  // 67
    virtual void SelectSimilar(int32_t amount);                                    // 68
    virtual void GrowSelection(int32_t amount);                                    // 69
    virtual void BorderSelection(int32_t amount);                                  // 70
    virtual void OffsetSelection(int32_t dx, int32_t dy);                          // 71
    virtual void AddDisplayListener(PaintListener callback, void* user);           // 72
    virtual void RemoveDisplayListener(PaintListener callback, void* user);        // 73
    virtual void StepSelectionOutline() = 0;                                       // 74
    virtual void DrawSelectionOutline() = 0;                                       // 75
    virtual void RebuildView();                                                    // 76
    virtual float ZoomIn(bool redraw) = 0;                                         // 77
    virtual float ZoomOut(bool redraw) = 0;                                        // 78
    virtual float SetZoom(float zoom, bool redraw) = 0;                            // 79
    virtual float SetZoomAndRedraw(float zoom) = 0;                                // 80
    virtual void SetGrid(uint32_t colour, int32_t spacing, int32_t style, bool on) = 0;  // 81
    virtual void SetSafeTitleArea(uint32_t colour, bool on) = 0;                   // 82
    virtual void ZoomAtPoint(int32_t x, int32_t y) = 0;                            // 83
    virtual void PanTo(int32_t x, int32_t y) = 0;                                  // 84
    virtual void Fill();                                                           // 85
    virtual void AlphaFill();                                                      // 86
    virtual void AlphaToleranceFill(int32_t x, int32_t y);                         // 87
    virtual void AlphaLuminanceFill(int32_t x, int32_t y);                         // 88
    virtual void ToleranceFill(int32_t x, int32_t y);                              // 89
    virtual void LuminanceFill(int32_t x, int32_t y);                              // 90
    virtual void CloneFill(int32_t x, int32_t y);                                  // 91
    virtual void LinearGradient(int32_t x1, int32_t y1, int32_t x2, int32_t y2);   // 92
    virtual void AlphaLinearGradient(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t startAlpha,
                                     int32_t endAlpha);                            // 93
    virtual void RadialGradient(int32_t x1, int32_t y1, int32_t x2, int32_t y2);   // 94
    virtual void AlphaRadialGradient(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t startAlpha,
                                     int32_t endAlpha);                            // 95
    virtual void FillPolygon(const PaintPoint* points, int32_t count);             // 96
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width);  // 97
    virtual void OnRightButtonUp(double x, double y, int32_t pressure) = 0;        // 98
    virtual void OnMouseDown(double x, double y, int32_t pressure) = 0;            // 99
    virtual void OnMouseDrag(double x, double y, int32_t pressure) = 0;            // 100
    virtual void OnMouseUp(double x, double y, int32_t pressure) = 0;              // 101
    virtual void OnDoubleClick(double x, double y, int32_t pressure) = 0;          // 102
    virtual void OnMouseMove(double x, double y) = 0;                              // 103
    virtual void OnMouseLeave() = 0;                                               // 104
    virtual void StrokeTo(double x, double y, int32_t pressure);                   // 105
    virtual void OnTransformBegin();                                               // 106
    virtual void OnTransformEnd();                                                 // 107
    virtual void OnTransformChanged();                                             // 108
    virtual void BeginTransform(bool cut);                                         // 109
    virtual void RenderTransformPreview();                                         // 110
    virtual void StampTransform();                                                 // 111
    virtual void CommitTransform();                                                // 112
    virtual FreeTransform* GetTransform();                                         // 113
    virtual FreeTransform* GetOrBeginTransform();                                  // 114
    virtual void UpdateTransform(FreeTransform* transform);                        // 115
    virtual void SetTransform(FreeTransform* transform);                           // 116
    virtual void ApplyTransform(FreeTransform* transform);                         // 117
    virtual void AddTransformBeganListener(PaintListener callback, void* user);    // 118
    virtual void RemoveTransformBeganListener(PaintListener callback, void* user); // 119
    virtual void AddTransformEndedListener(PaintListener callback, void* user);    // 120
    virtual void RemoveTransformEndedListener(PaintListener callback, void* user); // 121
    virtual void AddTransformChangedListener(PaintListener callback, void* user);  // 122
    virtual void RemoveTransformChangedListener(PaintListener callback, void* user);  // 123
    virtual uint32_t GetModifiers() = 0;                                           // 124
    virtual void RefreshModifiers() = 0;                                           // 125
    virtual void OnKeyDown(int32_t virtualKey) = 0;                                // 126
    virtual void OnKeyUp(int32_t virtualKey) = 0;                                  // 127
    virtual void ShowAlphaChannel(bool on) = 0;                                    // 128
    virtual void HideSelectionOutline(bool hide) = 0;                              // 129
    virtual bool ApplyFilter(const FilterHeader* filter, int32_t opacity, HWND owner);  // 130
    virtual bool ApplyFilterHere(const FilterHeader* filter, int32_t opacity);     // 131
    virtual void CropToSelection();                                                // 132
    virtual bool CanUndo();                                                        // 133
    virtual bool CanRedo();                                                        // 134
    virtual void Undo();                                                           // 135
    virtual void Redo();                                                           // 136
    virtual void ToolOptionsChanged();                                             // 137
    virtual void FinishToolAction();                                               // 138
    virtual void ClearSelectionArea();                                             // 139
    virtual WrenImage* CutSelection();                                             // 140
    virtual WrenImage* CopySelection();                                            // 141
    virtual void PasteImage(WrenImage* image);                                     // 142
    virtual LayerManager* GetLayerManager();                                       // 143
    virtual bool NewLayer();                                                       // 144
    virtual bool DuplicateLayer();                                                 // 145
    virtual bool DeleteLayer();                                                    // 146
    virtual bool MergeAllLayers();                                                 // 147
    virtual bool MergeVisibleLayers();                                             // 148
    virtual bool MergeLayerUp();                                                   // 149
    virtual bool MergeLayerDown();                                                 // 150

    // The edit guard at the start of the document edits (selection and mask
    // edits, offset, crop, filter run): a shown transformation is committed
    // first. False, and the edit stops, when the transformation stays shown or
    // while a stroke context is open.
    bool PassEditGuard();

    // Fields read by the tests and the C functions.
    bool Modified() const { return modified_ != 0; }
    bool IsDocument() const { return isDocument_ != 0; }
    PaintContext* Context() const { return context_; }
    HWND Window() const { return window_; }
    HWND HostWindow() const { return hostWindow_; }
    ComponentInstance* Host() const { return hostCallbacks_; }
    ComponentInstance* AppRecord() const { return appRecord_; }
    bool TransformShown() const { return transformActive_ != 0; }
    bool StrokeOpen() const { return strokeContext_ != nullptr; }
    SelectionOutlineHolder* Outline() const { return selectionOutline_; }
    // Listeners of transformation began, ended, changed and of the display.
    int32_t ListenerCount(int32_t list) {
        CallbackList* lists[4] = {&transformBeganListeners_, &transformEndedListeners_, &transformChangedListeners_,
                                  &displayListeners_};
        return list >= 0 && list < 4 ? lists[list]->Count() : 0;
    }

protected:
    // Construction steps 2 of the driver: the listener lists, the layer manager
    // for width x height (with an undo file at documentData for a document
    // driver), its floating-selection listeners and the context told.
    PaintDriver(PaintContext* context, int32_t width, int32_t height, bool isDocument, const char* documentData);
    ~PaintDriver();  // reached through Destroy only

    // Calls the display listeners with the layer manager (or null).
    void notifyDisplay(LayerManager* layers);

    static void onFloatingCreated(void* manager, void* driver);
    static void onFloatingChanged(void* manager, void* driver);
    static void onFloatingEnded(void* manager, void* driver);

    // A one-shot paint in a committed engine context of its own; the selection
    // tools' edit with the combine mode; the alpha of the alpha fills.
    template <class Paint>
    void paintOnce(Paint paint);
    template <class Select>
    void selectOnce(Select select);
    // The selection menu edits and the mask adjustments: behind the edit guard,
    // in an engine context committed at the end.
    template <class Edit>
    void guardedEdit(Edit edit);
    template <class Reshape>
    void reshapeMask(Reshape reshape);
    int32_t alphaFillValue();

    // Fields in their order.
    PaintContext* context_ = nullptr;
    LayerManager* layers_ = nullptr;
    SelectionOutlineHolder* selectionOutline_ = nullptr;
    uint8_t outlineHidden_ = 0;
    int32_t strokeTool_ = -1;
    StrokeCurve* strokePath_ = nullptr;
    double history_[9] = {};  // x[3], y[3], pressure[3], oldest first
    int32_t sampleCount_ = 0;
    int32_t dragRect_[4] = {};
    PaintPoint* points_ = nullptr;  // malloc'd
    int32_t pointCount_ = 0;
    int32_t panAnchor_[2] = {};
    PaintEngine* strokeContext_ = nullptr;
    uint8_t transformActive_ = 0;
    uint8_t transformDirty_ = 0;
    int32_t handleHit_ = 0;
    uint8_t transformCopyPending_ = 0;
    uint8_t modified_ = 0;
    uint8_t isDocument_ = 0;
    CallbackList transformBeganListeners_;
    CallbackList transformEndedListeners_;
    CallbackList transformChangedListeners_;
    CallbackList displayListeners_;
    double lastX_ = 0, lastY_ = 0;
    int32_t cloneOriginX_ = kPaintNoPoint, cloneOriginY_ = kPaintNoPoint;  // the clone destination
    ComponentInstance* hostCallbacks_ = nullptr;
    ComponentInstance* appRecord_ = nullptr;
    HWND hostWindow_ = nullptr;
    HWND window_ = nullptr;
};

class PaintDriverTessel final : public PaintDriver {
public:
    // The constructor's steps 1-12; width or height 0 take the settings' video size.
    PaintDriverTessel(PaintContext* context, int32_t width, int32_t height, ComponentInstance* host,
                      ComponentInstance* app, HWND hostWindow, bool isDocument, const char* documentData);

    void MarkSaved() override;
    bool QuerySave(bool allowCancel) override;
    bool QueryControlMode() override;
    void EndEdit(PaintEngine* engine, bool commit) override;
    int32_t GetSelectionMode() override;
    bool IsCloneAligned() override;
    uint32_t GetPaintColour() override;
    void SetSelectionOutline(CorvanePlane* mask, bool empty) override;
    void DrawRubberRect(int32_t l, int32_t t, int32_t r, int32_t b) override;
    void EraseRubberRect(int32_t l, int32_t t, int32_t r, int32_t b) override;
    void DrawRubberEllipse(int32_t l, int32_t t, int32_t r, int32_t b) override;
    void EraseRubberEllipse(int32_t l, int32_t t, int32_t r, int32_t b) override;
    void DrawRubberLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void EraseRubberLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void DrawRubberPolyline(const PaintPoint* points, int32_t count, bool closed) override;
    void EraseRubberPolyline(const PaintPoint* points, int32_t count, bool closed) override;
    void UpdateStatus(int32_t x, int32_t y, int32_t tool) override;
    void Destroy(uint32_t flags) override;
    void LoadImage(WrenImage* image) override;
    void CreateNewImage() override;
    void ChangeImageAndCanvasSize() override;
    bool LoadDocument(int32_t database) override;
    void ReceiveImage(WrenImage* image) override;
    void UseCompositeAsSelection() override;
    void UseLayerAsSelection() override;
    bool IsEraserPen() override;
    void SetTool(int32_t code) override;
    void StepSelectionOutline() override;
    void DrawSelectionOutline() override;
    void RebuildView() override;
    float ZoomIn(bool redraw) override;
    float ZoomOut(bool redraw) override;
    float SetZoom(float zoom, bool redraw) override;
    float SetZoomAndRedraw(float zoom) override;
    void SetGrid(uint32_t colour, int32_t spacing, int32_t style, bool on) override;
    void SetSafeTitleArea(uint32_t colour, bool on) override;
    void ZoomAtPoint(int32_t x, int32_t y) override;
    void PanTo(int32_t x, int32_t y) override;
    void OnRightButtonUp(double x, double y, int32_t pressure) override;
    void OnMouseDown(double x, double y, int32_t pressure) override;
    void OnMouseDrag(double x, double y, int32_t pressure) override;
    void OnMouseUp(double x, double y, int32_t pressure) override;
    void OnDoubleClick(double x, double y, int32_t pressure) override;
    void OnMouseMove(double x, double y) override;
    void OnMouseLeave() override;
    uint32_t GetModifiers() override;
    void RefreshModifiers() override;
    void OnKeyDown(int32_t virtualKey) override;
    void OnKeyUp(int32_t virtualKey) override;
    void ShowAlphaChannel(bool on) override;
    void HideSelectionOutline(bool hide) override;
    bool ApplyFilterHere(const FilterHeader* filter, int32_t opacity) override;
    void FinishToolAction() override;
    void StrokeTo(double x, double y, int32_t pressure) override;
    void OnTransformBegin() override;
    void OnTransformEnd() override;
    void OnTransformChanged() override;
    void RenderTransformPreview() override;

    virtual void BeginStrokeAt(double x, double y, int32_t pressure);           // 151
    virtual void DrawCrosshair(int32_t x, int32_t y);                           // 152
    virtual void EraseCrosshair(int32_t x, int32_t y);                          // 153
    virtual const char* GetToolHint(int32_t tool);                              // 154
    virtual int32_t GetDefaultWidthFor(ComponentInstance* host);                // 155
    virtual int32_t GetDefaultWidth();                                          // 156
    virtual int32_t GetDefaultHeightFor(ComponentInstance* host);               // 157
    virtual int32_t GetDefaultHeight();                                         // 158
    virtual HCURSOR GetCursor(int32_t x, int32_t y);                            // 159

    CorvaneView* View() const { return view_; }
    int32_t GridOverlay() const { return gridOverlay_; }
    int32_t SafeTitleOverlay() const { return safeTitleOverlay_; }
    bool OutlineTimerRunning() const { return outlineTimer_; }

private:
    ~PaintDriverTessel();  // reached through Destroy only

    // Host callback (host code, kind 0 unless given); 0 without a host callback.
    intptr_t host(uint32_t code, void* data, uint32_t kind = 0);
    // The settings file path of a host (2231 kind 0), or null for "velmor.ini".
    const char* settingsPath(ComponentInstance* host);
    double pixelAspect();
    void rubber(int32_t kind, const int32_t* points, int32_t count, bool closed);
    void sendSelection(WrenImage* image);
    void registerListeners();
    void unregisterListeners();
    // Tool input: the point list, the brush preview, the clone set-up and the
    // source crosshair, the colour picker, the line band and the transformation tools.
    void setPoints(double x, double y, int32_t count);
    void appendPoint(double x, double y);
    void showBrushPreview(double x, double y);
    void hideBrushPreview();  // and the large crosshair
    void cloneSetup(PaintEngine* engine, double x, double y, bool atPress);
    void setCloneSource(double x, double y);
    void setCloneDestination(double x, double y);
    void pickColour(double x, double y, bool final);
    void lineBand(bool draw);
    void dragShape(bool draw);
    void startStrokeTimer();
    void pressTransform(int32_t tool, double x, double y);
    void dragTransform(int32_t tool, double x, double y);
    void releaseTransform();
    HINSTANCE resourceModule() const;
    static void onSizeChanged(void* manager, void* driver);

    CorvaneView* view_ = nullptr;
    int32_t crosshairX_ = kPaintNoPoint, crosshairY_ = kPaintNoPoint;
    int32_t gridOverlay_ = 0;
    int32_t gridSpacing_ = 50;
    int32_t safeTitleOverlay_ = 0;
    uint8_t brushPreviewShown_ = 0;
    TransformHandles* handles_ = nullptr;
    RECT handleBoxes_[8] = {};
    void* handlePainter_[2] = {};
    uint32_t modifiers_ = 0;
    PaintStatusState status_;  // countdown and the values of the last line sent
    bool outlineTimer_ = false;
    bool keyJustSet_ = false;  // the key handlers' word is newer than the key state
    bool gatherRedraws_ = false;  // a stroke sample is painting: redraws wait for its end
    RECT pendingRedraw_ = {};
    static void imageChanged(WrenImage* view, WrenChangeHook* hook);
};

// The clone source, shared by every driver because it can lie in another
// document: the image (a counted reference), the offset, the window of the
// driver that set it and, while the source lies in another window, the two
// calls that draw and erase its crosshair there.
struct PaintCloneState {
    WrenImage* source;
    int32_t x, y;
    HWND window;
    void (*drawCrosshair)(int32_t x, int32_t y);
    void (*eraseCrosshair)(int32_t x, int32_t y);
};
PaintCloneState& PaintClone();

// The paint window's 83 command listeners (the 48 tool commands and the 35 view
// commands), added or removed with the driver as their user value.
void RegisterPaintCommands(HWND window, PaintDriverTessel* driver, bool add);
int32_t PaintViewCommandCount();
int32_t PaintViewCommandAt(int32_t index);

// The window property that holds the driver of a paint window.
extern const char kPaintDriverProperty[];  // "a pointer to the current paint driver"
PaintDriverTessel* PaintDriverOfWindow(HWND window);

// The plug-in's module instance, from which the driver loads its strings when
// it has no component record (set by the plug-in at load; the host window's
// module otherwise).
void SetPaintPluginModule(HINSTANCE module);
// The module the strings are loaded from: the record's module, else the plug-in's.
HINSTANCE PaintStringModule(const ComponentInstance* app);
HINSTANCE PaintPluginModule();

extern "C" {
// A document driver (the plug-in entry's, isDocument 1) and an auxiliary one
// (the colour mixer's canvas, isDocument 0). documentData: the base path of the
// document's undo file, or null for none.
PaintDriverTessel* NewHostedPaintDriver(int32_t width, int32_t height, PaintContext* context,
                                        ComponentInstance* host, ComponentInstance* app, HWND hostWindow,
                                        const char* documentData);
PaintDriverTessel* NewPaintDriverWindow(int32_t width, int32_t height, PaintContext* context,
                                        ComponentInstance* host, ComponentInstance* app, HWND hostWindow);
// Destroys the driver held (flag 1) and clears the holder.
void DeletePaintDriver(PaintDriver** holder);

// Null-safe C functions of the operations the plug-in entry and the context call.
void PaintDriverMarkSaved(PaintDriver* d);
bool PaintDriverQuerySave(PaintDriver* d, bool allowCancel);  // (true)
void PaintDriverSetContext(PaintDriver* d, PaintContext* context);
WrenImage* PaintDriverGetCompositeImage(PaintDriver* d);
void PaintDriverLoadImage(PaintDriver* d, WrenImage* image);
WrenImage* PaintDriverGetCurrentLayerImage(PaintDriver* d);
void PaintDriverReplaceCurrentLayerImage(PaintDriver* d, WrenImage* image);
bool PaintDriverSaveDocument(PaintDriver* d, int32_t database);  // (false)
bool PaintDriverLoadDocument(PaintDriver* d, int32_t database);  // (false)
void PaintDriverReceiveImage(PaintDriver* d, WrenImage* image);
CorvanePlane* PaintDriverGetSelectionMask(PaintDriver* d);
void PaintDriverSetSelectionMask(PaintDriver* d, CorvanePlane* mask);
void PaintDriverSetSecondaryMask(PaintDriver* d, CorvanePlane* mask);
WrenImage* PaintDriverCopySelection(PaintDriver* d);
void PaintDriverPasteImage(PaintDriver* d, WrenImage* image);
LayerManager* PaintDriverGetLayerManager(PaintDriver* d);
float PaintDriverSetZoomAndRedraw(PaintDriver* d, float zoom);  // (0)
void PaintDriverSetGrid(PaintDriver* d, uint32_t colour, int32_t spacing, int32_t style, bool on);
void PaintDriverSetSafeTitleArea(PaintDriver* d, uint32_t colour, bool on);
void PaintDriverShowAlphaChannel(PaintDriver* d, bool on);
void PaintDriverHideSelectionOutline(PaintDriver* d, bool hide);
void PaintDriverToolOptionsChanged(PaintDriver* d);
int32_t PaintDriverGetModifiers(PaintDriver* d);  // (0)
}
