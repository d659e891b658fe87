// The paint context: everything about a paint view that is not pixels. The
// driver asks it for tool, colours and options; the panel pages tell it to act
// and it forwards to the driver. PaintContext is the abstract base with the
// driver link, channel flags, transformation mode and opacity, zoom and the
// commands that only forward; the panel-bound class derives from it.
//
// The operations keep their table slots (0-80 on x64): slot 80 is a named
// virtual destruction with a flag word (bit 0 frees), not a C++ virtual
// destructor, which would take two slots.
#pragma once
#include <stdint.h>

#include "corvane_plane.h"
#include "paint_brush.h"

class PaintDriverTessel;

// Editing of the red, green, blue and alpha channels: each 1 when enabled.
struct PaintChannelFlags {
    // Kept as words and not as bool, in the order red, green, blue, alpha. The default member
    // value of PaintContext and the engine's clear call both rely on that order.
    int32_t red, green, blue, alpha;
};

// A chip list: one heap block of words, the count followed by that many colours.
typedef uint32_t PaintChipList;

class PaintContext {
public:
    // A copy would share the cached tip plane, which both destructors would free, and the driver's
    // listeners would still point at the first object only.
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;

    // Declaration order gives each operation its slot, so inserting one between slots 10 and 11
    // would push every later operation one place on. SetDriver itself takes null to unlink and
    // ignores the driver already linked.
    virtual void SetDriver(PaintDriverTessel* driver);                    // 0
    // Compares addresses only, so a null driver is answered with true while no driver is linked.
    virtual bool IsDriver(const PaintDriverTessel* driver);               // 1
    // Fills the caller's structure; the C function filters out a null one before it gets here.
    virtual void GetBrushStroke(BrushStrokeParams* out) = 0;              // 2
    virtual uint32_t GetCurrentColour() = 0;                              // 3
    virtual uint32_t GetForegroundColour() = 0;                           // 4
    virtual uint32_t GetBackgroundColour() = 0;                           // 5
    virtual void SetCurrentColour(uint32_t colour) = 0;                   // 6
    virtual void SetCurrentColourQuiet(uint32_t colour) = 0;              // 7
    // The return value is the pointer passed in, so the flags live in the caller's structure and
    // not in the context.
    virtual PaintChannelFlags* GetChannelFlags(PaintChannelFlags* out);   // 8
    virtual void ResetChannelFlags() = 0;                                 // 9
    virtual int32_t GetTool() = 0;                                        // 10
    virtual void SetTool(int32_t tool) = 0;                               // 11
    virtual bool SetToolTemporarily(int32_t tool) = 0;                    // 12
    virtual bool RestoreTool() = 0;                                       // 13
    virtual int32_t GetToolClass() = 0;                                   // 14
    virtual void ReservedNotice(int32_t value) = 0;                       // 15
    virtual int32_t GetSelectionMode() = 0;                               // 16
    virtual int32_t GetWandTolerance() = 0;                               // 17
    virtual int32_t GetBrushTolerance() = 0;                              // 18
    virtual int32_t GetBrushOpacity() = 0;                                // 19
    virtual int32_t GetTextureOpacity() = 0;                              // 20
    virtual int32_t GetLineWidth() = 0;                                   // 21
    virtual bool IsTileOn() = 0;                                          // 22
    virtual bool IsCloneAligned() = 0;                                    // 23
    virtual bool UseEdgePixels() = 0;                                     // 24
    virtual bool IsFingerPaint() = 0;                                     // 25
    // Word 0 of the list is the count, so a list of three colours takes four words, with the
    // colours in words 1 to 3.
    virtual PaintChipList* GetColourChips() = 0;                          // 26
    virtual void SetColourChips(const PaintChipList* chips) = 0;          // 27
    virtual bool QueryReservedFlag() = 0;                                 // 28
    virtual bool IsLargeCrosshair() = 0;                                  // 29
    virtual bool IsSmallCrosshair() = 0;                                  // 30
    virtual bool IsBrushPreviewCursor() = 0;                              // 31
    virtual void ApplyGrid() = 0;                                         // 32
    virtual void ApplySafeTitleArea() = 0;                                // 33
    // Two C functions lead here, one for each value of the flag; SetSelectionHidden is split in
    // the same way.
    virtual void SetAlphaView(bool alpha) = 0;                            // 34
    virtual void ApplyAlphaView() = 0;                                    // 35
    virtual void SetSelectionHidden(bool hidden) = 0;                     // 36
    virtual double GetPixelAspect();                                      // 37
    virtual bool IsPalVideo();                                            // 38
    virtual bool IsNtscVideo();                                           // 39
    // Returns the zoom the driver took, after passing that value to ShowZoom.
    virtual float SetZoom(float zoom);                                    // 40
    // Empty in the base: override it to display the zoom.
    virtual void ShowZoom(float zoom);                                    // 41
    virtual double GetZoom() = 0;                                         // 42
    virtual void ZoomIn() = 0;                                            // 43
    virtual void ZoomOut() = 0;                                           // 44
    virtual void UpdateToolPages() = 0;                                   // 45
    // Called from the display notice. The mask is freed when the call returns, so an
    // implementation must not keep the pointer, and it is null when the notice brings no layer
    // manager.
    virtual void ShowSelectionPreview(CorvanePlane* mask) = 0;            // 46
    // From here to SelectFully the base forwards to the linked driver, and without one the command
    // does nothing.
    virtual void SelectAll();                                             // 47
    virtual void SelectNone();                                            // 48
    virtual void InvertSelection();                                       // 49
    virtual void SelectVisible();                                         // 50
    virtual void SelectInvisible();                                       // 51
    virtual void SelectFully();                                           // 52
    // Left to the derived class because an amount is missing: the driver's ContractSelection and
    // the other adjustments take a number, while these operations take none. The implementation
    // has to supply it, for feathering as a double.
    virtual void ContractSelection() = 0;                                 // 53
    virtual void ExpandSelection() = 0;                                   // 54
    virtual void FeatherSelection() = 0;                                  // 55
    virtual void SelectSimilar() = 0;                                     // 56
    virtual void GrowSelection() = 0;                                     // 57
    virtual void SmoothSelection() = 0;                                   // 58
    virtual void BorderSelection() = 0;                                   // 59
    virtual int32_t ApplyFilter() = 0;                                    // 60
    // Forwarded like the plain selection commands. The driver refuses it while a stroke is in
    // progress or the selection is empty.
    virtual void CropToSelection();                                       // 61
    virtual void ImageAsSelection();                                      // 62
    virtual void LayerAsSelection();                                      // 63
    // Called when a transformation begins; the base passes it on to TransformNoticeB.
    virtual void TransformNoticeA();                                      // 64
    // Called when the transformation changes, and by the other two notices; the base refreshes the
    // transformation page.
    virtual void TransformNoticeB();                                      // 65
    // Called when a transformation ends.
    virtual void TransformNoticeC();                                      // 66
    // Picks one of the three refreshes that follow by the current mode, so a derived class
    // normally supplies those and leaves this one alone.
    virtual void RefreshTransformPage();                                  // 67
    virtual void RefreshAbsoluteCorners() = 0;                            // 68
    virtual void RefreshCornerOffsets() = 0;                              // 69
    virtual void RefreshTransform2D() = 0;                                // 70
    // Stores the mode and refreshes at once, also when the mode is the same. Values outside 0 to 2
    // are kept but refresh nothing.
    virtual void SetTransformMode(int32_t mode);                          // 71
    virtual void ApplyTransformPage() = 0;                                // 72
    virtual void CommitTransformPage() = 0;                               // 73
    // Answers from the context's own field without asking the driver, so it works with no driver
    // linked.
    virtual int32_t GetTransformOpacity();                                // 74
    // The value in force is ignored. A new one may begin a transformation on the linked driver;
    // with no driver it is only stored.
    virtual void SetTransformOpacity(int32_t opacity);                    // 75
    // Forwards to the driver's StampTransform.
    virtual void ApplyTransformation();                                   // 76
    // Does nothing unless the driver already has a transformation.
    virtual void ResetTransformation();                                   // 77
    // Begins a transformation if the driver has none, then flips it; FlipVertical does the same.
    virtual void FlipHorizontal();                                        // 78
    virtual void FlipVertical();                                          // 79
    // 80: the class's own part, then the base's (its destructor unlinks the
    // driver); frees the object when bit 0 of flags is set.
    virtual void Destroy(uint32_t flags) = 0;

    // Null while no driver is linked, so derived classes must test it before use. The context does
    // not own the driver.
    PaintDriverTessel* Driver() const { return driver_; }
    // Gives derived classes and callers the mode without a virtual call.
    int32_t TransformMode() const { return transformMode_; }

protected:
    // Protected like the destructor, as only a derived class can be constructed. It starts with no
    // driver and no listeners.
    PaintContext();
    ~PaintContext();  // unlinks the driver; reached through Destroy only
    // A reference to the stored flags: a derived class changes them in place, and nobody is told
    // of the change.
    PaintChannelFlags& channelFlags() { return channels_; }
    // The brush tip copy, kept for the next stroke: replaced when the tip's size changes.
    CorvanePlane* tipCopy(int32_t width, int32_t height);
    // Takes the display listener off the driver and adds it again.
    void relinkDisplayListener();

private:
    // In these callbacks the second argument is the context that registered itself. They are
    // static so that they can serve as plain function pointers, and they go on to the virtual
    // notices.
    static void onTransformBegan(void* driver, void* context);
    static void onTransformEnded(void* driver, void* context);
    static void onTransformChanged(void* driver, void* context);
    // Unlike the three above, it uses its first argument, the layer manager, to fetch the
    // selection mask.
    static void onDisplay(void* layers, void* context);
    // Takes all four listeners off and clears the link. SetDriver and the destructor both go
    // through it; with no driver it returns at once.
    void unlink();

    // Borrowed, not owned. It is non-null only while this context's listeners are on that driver,
    // so it must be changed through SetDriver and unlink and not assigned elsewhere.
    PaintDriverTessel* driver_ = nullptr;
    // All channels start enabled, in contrast to the zeros the C function gives for a null
    // context.
    PaintChannelFlags channels_{1, 1, 1, 1};
    // Starting at 2, the first notice refreshes the absolute corners unless the mode has been set
    // before.
    int32_t transformMode_ = 2;      // 0 relative 2-D, 1 corner offsets, 2 absolute corners
    // Starts at 255, the same value the C function answers for a null context.
    int32_t transformOpacity_ = 255;
    CorvanePlane* tipCache_ = nullptr;  // the brush tip copy (8-bit), owned
    // The size of the cached plane, or 0 by 0 while there is none; tipCopy compares against it to
    // decide whether the plane can be used again.
    int32_t tipWidth_ = 0, tipHeight_ = 0;
};

// Null-safe C functions: each calls the operation of the context given, or
// answers the default in brackets for a null context.
extern "C" {
void PaintContextSetDriver(PaintContext* c, PaintDriverTessel* driver);
// The default applies to a null context only: an existing context without a driver answers true
// for a null driver.
bool PaintContextIsDriver(PaintContext* c, const PaintDriverTessel* driver);  // (false)
// Writes nothing when the context is null, so a caller that may hold none should fill the
// structure beforehand.
void PaintContextGetBrushStroke(PaintContext* c, BrushStrokeParams* out);
uint32_t PaintContextGetCurrentColour(PaintContext* c);     // (0)
uint32_t PaintContextGetForegroundColour(PaintContext* c);  // (0)
uint32_t PaintContextGetBackgroundColour(PaintContext* c);  // (0)
void PaintContextSetCurrentColour(PaintContext* c, uint32_t colour);
void PaintContextSetCurrentColourQuiet(PaintContext* c, uint32_t colour);
// Returned by value, so the caller holds a snapshot that later changes of the flags do not reach.
PaintChannelFlags PaintContextGetChannelFlags(PaintContext* c);  // (zeros)
int32_t PaintContextGetTool(PaintContext* c);                    // (-1)
void PaintContextSetTool(PaintContext* c, int32_t tool);
bool PaintContextSetToolTemporarily(PaintContext* c, int32_t tool);  // (false)
bool PaintContextRestoreTool(PaintContext* c);                       // (false)
int32_t PaintContextGetToolClass(PaintContext* c);                   // (0)
int32_t PaintContextGetSelectionMode(PaintContext* c);               // (0)
int32_t PaintContextGetWandTolerance(PaintContext* c);               // (0)
int32_t PaintContextGetBrushTolerance(PaintContext* c);              // (0)
int32_t PaintContextGetBrushOpacity(PaintContext* c);                // (255)
int32_t PaintContextGetTextureOpacity(PaintContext* c);              // (255)
int32_t PaintContextGetLineWidth(PaintContext* c);                   // (255)
bool PaintContextIsTileOn(PaintContext* c);                          // (false)
bool PaintContextIsCloneAligned(PaintContext* c);                    // (false)
bool PaintContextUseEdgePixels(PaintContext* c);                     // (false)
bool PaintContextIsFingerPaint(PaintContext* c);                     // (false)
// For a null context the answer is no list at all, not a list with count 0, so test the pointer
// before reading the count.
PaintChipList* PaintContextGetColourChips(PaintContext* c);          // (null)
void PaintContextSetColourChips(PaintContext* c, const PaintChipList* chips);
bool PaintContextQueryReservedFlag(PaintContext* c);                 // (false)
bool PaintContextIsLargeCrosshair(PaintContext* c);                  // (false)
bool PaintContextIsSmallCrosshair(PaintContext* c);                  // (false)
bool PaintContextIsBrushPreviewCursor(PaintContext* c);              // (false)
void PaintContextApplyGrid(PaintContext* c);
void PaintContextApplySafeTitleArea(PaintContext* c);
void PaintContextShowAlphaView(PaintContext* c);  // SetAlphaView (true)
void PaintContextShowRgbView(PaintContext* c);    // SetAlphaView (false)
void PaintContextApplyAlphaView(PaintContext* c);
void PaintContextHideSelection(PaintContext* c);  // SetSelectionHidden (true)
void PaintContextShowSelection(PaintContext* c);  // SetSelectionHidden (false)
double PaintContextGetPixelAspect(PaintContext* c);  // (1.0)
bool PaintContextIsPalVideo(PaintContext* c);        // (false)
bool PaintContextIsNtscVideo(PaintContext* c);       // (true)
// A null context answers 0.0 here but 1.0 from PaintContextGetZoom, so 0.0 means that no zoom was
// set.
float PaintContextSetZoom(PaintContext* c, float zoom);  // (0.0)
void PaintContextShowZoom(PaintContext* c, float zoom);
double PaintContextGetZoom(PaintContext* c);  // (1.0)
void PaintContextZoomIn(PaintContext* c);
void PaintContextZoomOut(PaintContext* c);
void PaintContextUpdateToolPages(PaintContext* c);
void PaintContextSelectAll(PaintContext* c);
void PaintContextSelectNone(PaintContext* c);
void PaintContextInvertSelection(PaintContext* c);
void PaintContextSelectVisible(PaintContext* c);
void PaintContextSelectInvisible(PaintContext* c);
void PaintContextSelectFully(PaintContext* c);
void PaintContextContractSelection(PaintContext* c);
void PaintContextExpandSelection(PaintContext* c);
void PaintContextFeatherSelection(PaintContext* c);
void PaintContextSelectSimilar(PaintContext* c);
void PaintContextGrowSelection(PaintContext* c);
void PaintContextSmoothSelection(PaintContext* c);
void PaintContextBorderSelection(PaintContext* c);
void PaintContextCropToSelection(PaintContext* c);
void PaintContextImageAsSelection(PaintContext* c);
void PaintContextLayerAsSelection(PaintContext* c);
int32_t PaintContextApplyFilter(PaintContext* c);  // (0)
void PaintContextSetTransformMode(PaintContext* c, int32_t mode);
void PaintContextApplyTransformPage(PaintContext* c);
void PaintContextCommitTransformPage(PaintContext* c);
int32_t PaintContextGetTransformOpacity(PaintContext* c);  // (255)
// With a null context nothing is stored, and PaintContextGetTransformOpacity goes on answering
// 255.
void PaintContextSetTransformOpacity(PaintContext* c, int32_t opacity);
void PaintContextApplyTransformation(PaintContext* c);
void PaintContextResetTransformation(PaintContext* c);
void PaintContextFlipHorizontal(PaintContext* c);
void PaintContextFlipVertical(PaintContext* c);
// Destroys the context held (flag 1) and clears the holder.
void DeletePaintContext(PaintContext** holder);
}
