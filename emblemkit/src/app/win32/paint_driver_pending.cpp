// Operations of the paint driver whose behaviour is not carried out yet: the
// selection menu edits and mask adjustments, the menu commands, the layer
// commands and the filter run. Each keeps its slot and, until it is
// built, changes nothing and answers nothing.
#include "paint_driver.h"

void PaintDriver::SelectAll() {}
void PaintDriver::InvertSelection() {}
void PaintDriver::SelectVisible() {}
void PaintDriver::SelectInvisible() {}
void PaintDriver::SelectPixelsFully() {}
void PaintDriver::ContractSelection(int32_t) {}
void PaintDriver::ExpandSelection(int32_t) {}
void PaintDriver::FeatherSelection(double) {}
void PaintDriver::SmoothSelection(int32_t) {}
void PaintDriver::SelectSimilar(int32_t) {}
void PaintDriver::GrowSelection(int32_t) {}
void PaintDriver::BorderSelection(int32_t) {}
bool PaintDriver::ApplyFilter(const FilterHeader*, int32_t, HWND) { return false; }
void PaintDriver::CropToSelection() {}
void PaintDriver::ClearSelectionArea() {}
void PaintDriver::NewLayer() {}
void PaintDriver::DuplicateLayer() {}
void PaintDriver::DeleteLayer() {}
void PaintDriver::MergeAllLayers() {}
void PaintDriver::MergeVisibleLayers() {}
void PaintDriver::MergeLayerUp() {}
void PaintDriver::MergeLayerDown() {}

void PaintDriverTessel::CreateNewImage() {}
void PaintDriverTessel::ChangeImageAndCanvasSize() {}
