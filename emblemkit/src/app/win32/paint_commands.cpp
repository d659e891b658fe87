// The paint view's document commands: the command map of the paint window and
// the driver operations behind it and behind the paint context's forwarding
// operations (selection edits and mask adjustments, crop, clear, clipboard,
// layers, new image, image and canvas size).
#include "corvane_clipboard.h"
#include "corvane_select.h"
#include "image_dialogs.h"
#include "paint_driver.h"
#include "paint_fills.h"
#include "paint_selection.h"
#include "paint_window.h"
#include "tundra32_dialogs.h"

void RegisterToolCommands(HWND window, PaintDriverTessel* driver, bool add);  // paint_tool_input.cpp

// ---------------------------------------------------------------- selection edits and mask adjustments

template <class Edit>
void PaintDriver::guardedEdit(Edit edit) {
    // Runs one edit between BeginEdit and EndEdit. A refused guard or a null engine returns before
    // the edit is called, and EndEdit is left out because there is no engine to give it. Otherwise
    // the engine that BeginEdit returned goes to the edit and then back to EndEdit, so an edit
    // must not end the engine itself.
    if (!PassEditGuard()) return;
    PaintEngine* engine = BeginEdit();
    if (!engine) return;
    edit(engine);
    EndEdit(engine, true);
}

// The mask goes out as a plane, is reshaped in place and comes back; the busy
// cursor shows while the operation runs over the whole plane.
template <class Reshape>
void PaintDriver::reshapeMask(Reshape reshape) {
    // The whole reshape runs as one guardedEdit, so a refused guard shows no busy cursor and
    // copies no plane.
    guardedEdit([&](PaintEngine* engine) {
        TundraBusy(1);
        // The copied plane belongs to this function: it is written back to the channel it came
        // from and then freed. A null copy skips the reshape, yet the edit is still ended as
        // usual.
        if (CorvanePlane* mask = PaintEngineCopyChannel(engine, 7)) {
            reshape(mask);
            PaintEngineSetChannel(engine, 7, mask);
            CorvanePlaneFree(mask);
        }
        // Stands outside the test on the copy so that the busy call above is matched even when no
        // plane came back.
        TundraBusy(0);
    });
}

// These four pass the engine function itself as the edit. They take no amount and show no busy
// cursor.
void PaintDriver::SelectAll() { guardedEdit(PaintEngineSelectAll); }
void PaintDriver::InvertSelection() { guardedEdit(PaintEngineInvertSelection); }
void PaintDriver::SelectVisible() { guardedEdit(PaintEngineSelectVisible); }
void PaintDriver::SelectInvisible() { guardedEdit(PaintEngineSelectInvisible); }
// The mask function has the signature that reshapeMask expects, so it is passed without a lambda.
void PaintDriver::SelectPixelsFully() { reshapeMask(CorvaneMaskSelectFully); }
// The amount is captured by value, and the lambda has run by the time the method returns. No range
// is checked here: zero or a negative amount reaches the mask function as given, and the same
// holds for the four adjustments below.
void PaintDriver::ContractSelection(int32_t n) { reshapeMask([n](CorvanePlane* m) { CorvaneMaskContract(m, n); }); }
void PaintDriver::ExpandSelection(int32_t n) { reshapeMask([n](CorvanePlane* m) { CorvaneMaskExpand(m, n); }); }
void PaintDriver::FeatherSelection(double d) { reshapeMask([d](CorvanePlane* m) { CorvaneMaskFeather(m, d); }); }
void PaintDriver::SmoothSelection(int32_t n) { reshapeMask([n](CorvanePlane* m) { CorvaneMaskSmooth(m, n); }); }
void PaintDriver::BorderSelection(int32_t n) { reshapeMask([n](CorvanePlane* m) { CorvaneMaskBorder(m, n); }); }

// Goes through guardedEdit and not reshapeMask, because the engine function takes the engine
// itself and no mask plane. It therefore needs its own pair of busy calls.
void PaintDriver::SelectSimilar(int32_t n) {
    guardedEdit([n](PaintEngine* e) {
        TundraBusy(1);
        PaintEngineSelectSimilar(e, n);
        TundraBusy(0);
    });
}

// Built like SelectSimilar: the engine does the work directly, with the busy calls paired inside
// the edit.
void PaintDriver::GrowSelection(int32_t n) {
    guardedEdit([n](PaintEngine* e) {
        TundraBusy(1);
        PaintEngineGrowSelection(e, n);
        TundraBusy(0);
    });
}

// ---------------------------------------------------------------- crop and clear

// An empty selection has no bounds to crop to: the document stays as it is.
void PaintDriver::CropToSelection() {
    // The crop works on the layer manager and not through an engine, so it makes these tests
    // itself. A stroke in progress also refuses it.
    if (!PassEditGuard() || !layers_ || strokeContext_) return;
    if (layers_->IsSelectionEmpty()) return;
    // Reached only when there is a selection to crop to, so a refused crop leaves the document's
    // modified mark alone.
    modified_ = 1;
    layers_->CropToSelection();
}

// While a transformation is shown its pixels are placed, nothing is cleared.
void PaintDriver::ClearSelectionArea() {
    if (!layers_) return;
    // The preview is rendered before the transformation is committed, and the return keeps the
    // clear below from running on the pixels just placed.
    if (transformActive_) {
        RenderTransformPreview();
        CommitTransform();
        modified_ = 1;
        return;
    }
    // A null engine leaves both the pixels and the modified mark unchanged. An engine received
    // here has to go back through EndPaint.
    PaintEngine* engine = layers_->BeginPaint();
    if (!engine) return;
    // The flags come from the paint context, and a null context answers four zeros, so the clear
    // is then called with no channel enabled.
    const PaintChannelFlags c = PaintContextGetChannelFlags(context_);
    PaintEngineClear(engine, c.red, c.green, c.blue, c.alpha, 255, 0);
    layers_->EndPaint(engine, 1);
    modified_ = 1;
}

// ---------------------------------------------------------------- layers

namespace {
template <class Op>
bool layerCommand(LayerManager* layers, uint8_t& modified, Op op) {
    // Calls the layer manager through a pointer to member, which lets the seven layer commands
    // share the null test and the modified mark. Without a manager the mark stays as it was and
    // the answer is false. With one, a command that answers false still sets the mark to 1.
    if (!layers) return false;
    const bool done = (layers->*op)();
    modified = 1;  // whatever the layer manager did
    return done;
}
}  // namespace

// The answer is for direct callers; the command map below drops it.
bool PaintDriver::NewLayer() { return layerCommand(layers_, modified_, &LayerManager::NewLayerAboveActive); }
bool PaintDriver::DuplicateLayer() { return layerCommand(layers_, modified_, &LayerManager::DuplicateActiveLayer); }
bool PaintDriver::DeleteLayer() { return layerCommand(layers_, modified_, &LayerManager::DeleteActiveLayer); }
bool PaintDriver::MergeLayerUp() { return layerCommand(layers_, modified_, &LayerManager::MergeActiveWithLayerAbove); }
bool PaintDriver::MergeLayerDown() { return layerCommand(layers_, modified_, &LayerManager::MergeActiveWithLayerBelow); }
bool PaintDriver::MergeAllLayers() { return layerCommand(layers_, modified_, &LayerManager::MergeAllLayers); }
bool PaintDriver::MergeVisibleLayers() { return layerCommand(layers_, modified_, &LayerManager::MergeVisibleLayers); }

// ---------------------------------------------------------------- new image, image and canvas size

void PaintDriverTessel::CreateNewImage() {
    // The dialog starts from the present document's size, or from 0 by 0 when there is no layer
    // manager, and also gets the driver's default size.
    NewImageRecord record{layers_ ? layers_->GetWidth() : 0, layers_ ? layers_->GetHeight() : 0, 0, GetDefaultWidth(),
                          GetDefaultHeight()};
    HINSTANCE module = appRecord_ ? static_cast<HINSTANCE>(appRecord_->module) : nullptr;
    // The dialog works on the record in place: once it is confirmed, the size and colour used
    // below are read from it.
    if (!ShowNewImageDialog(module, window_, &record)) return;
    WrenImage* image = WrenImageCreate(record.width, record.height, 1);
    if (!image) return;  // the document stays as it was
    WrenImageFillPixel(image, record.colour);
    // LoadImage does not take the image over, so it is freed right after. PasteImage, further
    // down, is given its image for good.
    LoadImage(image);
    WrenImageFree(image);
}

void PaintDriverTessel::ChangeImageAndCanvasSize() {
    if (!layers_) return;
    const int32_t width = layers_->GetWidth(), height = layers_->GetHeight();
    // The old and the new size both start as the present one, so an 800 by 600 document gives 800,
    // 600, 800, 600, followed by 0 and 5.
    PaintResizeRequest request{width, height, width, height, 0, 5};
    HINSTANCE module = appRecord_ ? static_cast<HINSTANCE>(appRecord_->module) : nullptr;
    if (!ShowImageCanvasSizeDialog(module, window_, &request, 0)) return;
    // A confirmed dialog that asks for no change of size ends here, before the canvas is touched
    // or the document marked as modified.
    if (!PaintResizeChangesSize(request)) return;
    layers_->SetCanvasSize(request.newWidth, request.newHeight, request.resizeImage ? 1 : 0,
                           PaintCanvasAnchor(request.anchor));
    modified_ = 1;
}

// ---------------------------------------------------------------- the command map

namespace {

// The cast relies on RegisterPaintCommands, which registers a PaintDriverTessel pointer as the
// listener's user value.
PaintDriverTessel* of(void* user) { return static_cast<PaintDriverTessel*>(user); }

// Serves both cut and copy: remove chooses whether the driver takes the pixels out or only copies
// them. With no image the clipboard call is skipped. The image stays owned here and is freed once
// it has been passed to the clipboard.
void cut(PaintDriverTessel* d, bool remove) {
    WrenImage* image = remove ? d->CutSelection() : d->CopySelection();
    if (!image) return;
    CorvaneImageToClipboard(image, d->Window());
    WrenImageFree(image);
}

// The pasted image is handed over: the floating selection keeps or releases it.
void paste(PaintDriverTessel* d) {
    if (WrenImage* image = CorvaneImageFromClipboard(d->Window())) d->PasteImage(image);
}

// Ids and actions of the view commands; the lambdas capture nothing, so they convert to plain
// function pointers. Cut, copy and paste each appear under two ids, such as 30472 and 162 for cut.
// The ids 31715 to 31721 equal the layer page's button ids. An id must stand here once only, since
// the lookup stops at its first match.
const struct ViewCommand {
    int32_t id;
    void (*run)(PaintDriverTessel*);
} kViewCommands[] = {
    {30470, [](PaintDriverTessel* d) { d->Undo(); }},
    {30471, [](PaintDriverTessel* d) { d->Redo(); }},
    {30472, [](PaintDriverTessel* d) { cut(d, true); }},
    {162, [](PaintDriverTessel* d) { cut(d, true); }},
    {30473, [](PaintDriverTessel* d) { cut(d, false); }},
    {163, [](PaintDriverTessel* d) { cut(d, false); }},
    {30474, paste},
    {164, paste},
    {30475, [](PaintDriverTessel* d) { d->ChangeImageAndCanvasSize(); }},
    {30476, [](PaintDriverTessel* d) { d->CreateNewImage(); }},
    {30480, [](PaintDriverTessel* d) { d->SelectAll(); }},
    {30481, [](PaintDriverTessel* d) { d->SelectNone(); }},
    {30483, [](PaintDriverTessel* d) { d->InvertSelection(); }},
    {31121, [](PaintDriverTessel* d) { d->SelectVisible(); }},
    {31123, [](PaintDriverTessel* d) { d->SelectInvisible(); }},
    {31840, [](PaintDriverTessel* d) { d->SelectPixelsFully(); }},
    {31894, [](PaintDriverTessel* d) { d->UseCompositeAsSelection(); }},
    {31895, [](PaintDriverTessel* d) { d->UseLayerAsSelection(); }},
    {30482, [](PaintDriverTessel* d) { d->CropToSelection(); }},
    {30492, [](PaintDriverTessel* d) { d->ZoomIn(true); }},
    {30493, [](PaintDriverTessel* d) { d->ZoomOut(true); }},
    {30494, [](PaintDriverTessel* d) { d->SetZoomAndRedraw(1.0f); }},
    {30460, [](PaintDriverTessel* d) { d->ClearSelectionArea(); }},
    {30461, [](PaintDriverTessel* d) { d->FinishToolAction(); }},
    {31719, [](PaintDriverTessel* d) { d->NewLayer(); }},
    {31720, [](PaintDriverTessel* d) { d->DuplicateLayer(); }},
    {31721, [](PaintDriverTessel* d) { d->DeleteLayer(); }},
    {31717, [](PaintDriverTessel* d) { d->MergeLayerUp(); }},
    {31718, [](PaintDriverTessel* d) { d->MergeLayerDown(); }},
    {31716, [](PaintDriverTessel* d) { d->MergeAllLayers(); }},
    {31715, [](PaintDriverTessel* d) { d->MergeVisibleLayers(); }},
    {31518, [](PaintDriverTessel* d) { d->ToolOptionsChanged(); }},
    {31519, [](PaintDriverTessel* d) { d->ToolOptionsChanged(); }},
    {31520, [](PaintDriverTessel* d) { d->ToolOptionsChanged(); }},
    {31521, [](PaintDriverTessel* d) { d->ToolOptionsChanged(); }},
};

// One listener for every view command: it looks only at the id.
void onViewCommand(void*, unsigned long id, void* driver) {
    // The driver is the user value given at registration; without one there is nothing to run the
    // command on.
    if (!driver) return;
    // Only the low word of the id is compared, so 0x00017708 is looked up as 0x7708, which is
    // 30472, and cuts. An id that is not in the table does nothing.
    for (const ViewCommand& c : kViewCommands)
        if (c.id == int32_t(LOWORD(id))) {
            c.run(of(driver));
            return;
        }
}

}  // namespace

// Adding and removing share one loop over the table, so a new entry is covered in both directions.
// Removal has to be called with the same window and driver as the adding was.
void RegisterPaintCommands(HWND window, PaintDriverTessel* driver, bool add) {
    RegisterToolCommands(window, driver, add);
    for (const ViewCommand& c : kViewCommands)
        if (add)
            AddCommandListener(window, c.id, onViewCommand, driver);
        else
            RemoveCommandListener(window, c.id, onViewCommand, driver);
}

// Taken from the table's size, so it follows when entries are added.
int32_t PaintViewCommandCount() { return int32_t(sizeof kViewCommands / sizeof kViewCommands[0]); }
// The table has 35 entries: index 0 gives 30470 and index 34 gives 31521, while -1 or 35 gives 0,
// an id that no entry uses.
int32_t PaintViewCommandAt(int32_t index) {
    return index >= 0 && index < PaintViewCommandCount() ? kViewCommands[index].id : 0;
}
