// Paint modes, the brush preview and stroke segments.
#include <cstdlib>

#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "paint_brush.h"
#include "paint_fills.h"
#include "paint_operations.h"

using namespace emblemkit;

namespace {

// One paint mode's functions; the normal and repeating forms of the segment set.
struct ModeRow {
    // Copied to writeAlphaPlane in the settings, where the sharpen and blur compositors read it to
    // decide whether the alpha plane follows their results.
    int32_t writeAlpha;
    // Index 0 is the normal form and 1 the repeating one, here and in segment.
    // PaintEngineSetPaintMode picks both with the same index, so a painter and its set have to
    // match.
    PaintSegmentPainter painter[2];
    PaintFunctionSet begin;
    PaintFunctionSet segment[2];
};

// The colour modes: compositors and combiner as mode 0, the mode's own operation.
ModeRow colourMode(int32_t writeAlpha, PaintPixelOperation scaled, PaintPixelOperation raw,
                   PaintCombiner combiner = CombineWeighted) {
    // The preview and the normal segment take the scaled operation; the repeating segment pairs
    // the raw one with CompositeUnselected.
    return {writeAlpha,
            {PaintDabsTextured, PaintDabsRepeating},
            {CompositeSelectedTextured, combiner, scaled},
            {{CompositeSelected, combiner, scaled}, {CompositeUnselected, combiner, raw}}};
}

// Fills the whole row for a known mode. An unknown number, 5 among them, gives false and leaves
// the row unset, so the result has to be tested before the row is read.
bool modeRow(int32_t mode, ModeRow* row) {
    switch (mode) {
    case 0: *row = colourMode(1, PixelPaintColourScaled, PixelPaintColour); return true;
    case 1: *row = colourMode(1, PixelAlphaEraseScaled, PixelAlphaErase); return true;
    case 2: *row = colourMode(0, PixelAlphaAddScaled, PixelAlphaAdd); return true;
    // Same operations as mode 1; what differs is the combiner and that the alpha plane is not
    // written.
    case 3:
        *row = colourMode(0, PixelAlphaEraseScaled, PixelAlphaErase, CombineWeightedMulAlpha);
        return true;
    case 4:
        *row = {0,
                {PaintDabsTextured, PaintDabsRepeating},
                {CompositeSelectedTextured, CombinerAlphaRestoreScaled, nullptr},
                {{CompositeSelected, CombinerAlphaRestoreScaled, nullptr}, {CompositeSelected, CombinerAlphaRestore, nullptr}}};
        return true;
    case 6: *row = colourMode(0, PixelDodgeScaled, PixelDodge); return true;
    case 7: *row = colourMode(0, PixelBurnScaled, PixelBurn); return true;
    case 8: *row = colourMode(0, PixelLightnessUpScaled, PixelLightnessUp); return true;
    case 9: *row = colourMode(0, PixelLightnessDownScaled, PixelLightnessDown); return true;
    case 10:
        *row = {1,
                {PaintDabsTextured, PaintDabsRepeating},
                {SourceCompositorPreview, nullptr, nullptr},
                {{SourceCompositorNormal, nullptr, nullptr}, {SourceCompositorRepeating, nullptr, nullptr}}};
        return true;
    // The stamper changes the document itself, dab by dab, so the segment set needs no more than a
    // compositor that refreshes the region. The preview set is empty.
    case 11:
        *row = {1, {SmearStamper, SmearStamper}, {nullptr, nullptr, nullptr},
                {{RefreshDocumentRegion, nullptr, nullptr}, {RefreshDocumentRegion, nullptr, nullptr}}};
        return true;
    case 12: *row = colourMode(0, PixelSaturationUpScaled, PixelSaturationUp); return true;
    case 13: *row = colourMode(0, PixelSaturationDownScaled, PixelSaturationDown); return true;
    case 14:
        *row = {1,
                {PaintDabsFull, PaintDabsRepeatingPlain},
                {CompositeSelectedTextured, CombinerLightnessByTextureScaled, nullptr},
                {{CompositeSelectedTextured, CombinerLightnessByTextureScaled, nullptr},
                 {CompositeSelectedTextured, CombinerLightnessByTexture, nullptr}}};
        return true;
    case 15:
        *row = {1, {BlurStamperNormal, BlurStamperRepeating}, {BlurCompositorAll, nullptr, nullptr},
                {{BlurCompositorAll, nullptr, nullptr}, {BlurCompositorAll, nullptr, nullptr}}};
        return true;
    case 16:
        *row = {1,
                {PaintDabsTextured, PaintDabsRepeating},
                {SharpenCompositorPreview, nullptr, nullptr},
                {{SharpenCompositorNormal, nullptr, nullptr}, {SharpenCompositorRepeating, nullptr, nullptr}}};
        return true;
    default:
        return false;
    }
}

bool sameSet(const PaintFunctionSet& a, const PaintFunctionSet& b) {
    return a.compositor == b.compositor && a.combiner == b.combiner && a.operation == b.operation;
}

// What a preview and a segment set up before they stamp.
void setUp(PaintEngine* e, int32_t red, int32_t green, int32_t blue, int32_t alpha, const BrushStrokeParams* brush,
           uint32_t colour, int32_t mode, uint8_t opacity, uint8_t strength) {
    PaintEnginePrepareBrush(e, brush);
    PaintEngineSetOpacity(e, opacity);
    PaintEngineSetTextureStrength(e, strength);
    PaintEngineSetColour(e, colour);
    PaintEngineSetPaintMode(e, mode, brush ? brush->edgeMode : 0);
    // The channel enables first: a change commits, and the commit would put
    // back the plain compositor over the set installed next.
    PaintEngineSetChannelMask(e, red, green, blue, alpha);
    e->settings.subPixel = brush && brush->softFlag ? 1 : 0;
}

}  // namespace

// Two null pointers count as equal, one null as different. The current set, the channel enables
// and subPixel are not compared, so a change in those alone does not make settings differ.
int32_t PaintSettingsDiffer(const PaintSettings* a, const PaintSettings* b) {
    if (!a || !b) return a != b;
    return a->colour != b->colour || a->opacity != b->opacity || a->textureStrength != b->textureStrength ||
           a->spacing != b->spacing || a->writeAlphaPlane != b->writeAlphaPlane ||
           a->segmentPainter != b->segmentPainter || !sameSet(a->begin, b->begin) || !sameSet(a->segment, b->segment);
}

// Looks up the mode's row, builds the new settings in a copy and swaps them in after a commit. An
// unknown mode or a null engine changes nothing.
void PaintEngineSetPaintMode(PaintEngine* e, int32_t mode, uint32_t edgeMode) {
    ModeRow row;
    if (!e || !modeRow(mode, &row)) return;
    const int form = edgeMode == kPaintEdgeBuildUp ? 1 : 0;
    PaintSettings next = e->settings;
    next.writeAlphaPlane = row.writeAlpha;
    next.segmentPainter = row.painter[form];
    next.begin = row.begin;
    next.segment = row.segment[form];
    // Each stroke segment comes through here, so equal settings have to leave early; otherwise
    // every segment would commit the stroke so far.
    if (!PaintSettingsDiffer(&next, &e->settings)) return;
    // Runs while e->settings still holds the old mode, so pending paint is not committed under the
    // new one.
    PaintEngineCommit(e);
    // The functions in force are the commit's, not those of before it.
    next.current = e->settings.current;
    e->settings = next;
}

// Stamps one dab with the begin set and shows it. The coverage is emptied before and after, so the
// dab neither mixes with earlier paint nor leaks into the next stroke.
void PaintEngineShowBrushPreview(PaintEngine* e, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                 const BrushStrokeParams* brush, int32_t x, int32_t y, uint32_t colour, int32_t,
                                 int32_t mode, uint8_t opacity, uint8_t strength) {
    if (!e || !e->document) return;
    if (CorvanePlane* coverage = EnsureCoverage(e)) CorvanePlaneFill(coverage, 0);
    // Marks where the last dab was drawn, so that the display update below can redraw that place
    // too; the rectangle must be read before it is freed.
    if (e->displayTracker && e->lastStamp) e->displayTracker->MarkRect(e->lastStamp);
    std::free(e->lastStamp);
    e->lastStamp = nullptr;
    setUp(e, red, green, blue, alpha, brush, colour, mode, opacity, strength);
    // Has to follow setUp, which may replace begin with that of the new mode.
    e->settings.current = e->settings.begin;
    PaintEngineStampDabAt(e, x, y, 255, 0, 255, 0);
    // The document is not to receive this dab.
    e->documentTracker->ClearAll();
    PaintEngineUpdateDisplay(e);
    if (e->coverage) CorvanePlaneFill(e->coverage, 0);
}

// Needs at least one point and a brush with a tipCopy; otherwise it returns before touching the
// engine.
void PaintEngineStrokeSegment(PaintEngine* e, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                              const BrushStrokeParams* brush, const PaintStrokePoint* points, int32_t count,
                              uint32_t colour, int32_t, int32_t mode, uint8_t opacity, uint8_t strength) {
    if (!e || !points || count <= 0 || !brush || !brush->tipCopy) return;
    EnsureUndoTracker(e);
    setUp(e, red, green, blue, alpha, brush, colour, mode, opacity, strength);
    // PaintEngineSetPaintMode carries the old current set over, so the segment set is installed
    // here, before the painter runs.
    e->settings.current = e->settings.segment;
    if (PaintSegmentPainter paint = e->settings.segmentPainter) {
        paint(e, points, count);
        PaintEngineUpdateDisplay(e);
    }
}
