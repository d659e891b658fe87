// Operations of the paint driver whose behaviour is not carried out yet: the
// tools' pointer handling, fills and selection edits, the menu commands, the
// layer commands and the filter run. Each keeps its slot and, until it is
// built, changes nothing and answers nothing.
#include "paint_driver.h"

int32_t PaintDriver::GetCloneState() { return 70; }
int32_t PaintDriver::GetEffectiveTool() { return PaintContextGetTool(context_); }
void PaintDriver::SelectRectangle(int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::SelectEllipse(int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::SelectPolygon(const PaintPoint*, int32_t) {}
void PaintDriver::SelectByColour(int32_t, int32_t, int32_t) {}
void PaintDriver::SelectByLuminance(int32_t, int32_t, int32_t) {}
void PaintDriver::SelectRow(int32_t) {}
void PaintDriver::SelectColumn(int32_t) {}
void PaintDriver::SelectAll() {}
void PaintDriver::SelectNone() {}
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
void PaintDriver::Fill() {}
void PaintDriver::AlphaFill() {}
void PaintDriver::AlphaToleranceFill(int32_t, int32_t) {}
void PaintDriver::AlphaLuminanceFill(int32_t, int32_t) {}
void PaintDriver::ToleranceFill(int32_t, int32_t) {}
void PaintDriver::LuminanceFill(int32_t, int32_t) {}
void PaintDriver::CloneFill(int32_t, int32_t) {}
void PaintDriver::LinearGradient(int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::AlphaLinearGradient(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::RadialGradient(int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::AlphaRadialGradient(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::FillPolygon(const PaintPoint*, int32_t) {}
void PaintDriver::DrawLine(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::StrokeTo(double, double, int32_t) {}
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
void PaintDriverTessel::OnRightButtonUp(double, double, int32_t) {}
void PaintDriverTessel::OnMouseDown(double, double, int32_t) {}
void PaintDriverTessel::OnMouseDrag(double, double, int32_t) {}
void PaintDriverTessel::OnMouseUp(double, double, int32_t) {}
void PaintDriverTessel::OnDoubleClick(double, double, int32_t) {}
void PaintDriverTessel::OnMouseLeave() {}
const char* PaintDriverTessel::GetToolHint(int32_t) { return nullptr; }
HCURSOR PaintDriverTessel::GetCursor(int32_t, int32_t) { return LoadCursor(nullptr, IDC_ARROW); }
