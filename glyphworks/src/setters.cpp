// The painter setters (exports 10 to 16): they fill the current character's
// painter table, one slot per colour index.
#include <cmath>

#include "glyphworks.h"
#include "model.h"
#include "painters.h"

using namespace glyphworks;

namespace {

const char* BevelKindName(int32_t kind) {
    static const char* const names[] = {"eFlatOut", "error **", "eGlow   ", "eFlatIn ", "error **", "ePipe   "};
    // Each name is padded to eight characters so the trace columns line up; kinds 1 and 4, like
    // those outside 0 to 5, give the error text.
    return (kind >= 0 && kind <= 5) ? names[kind] : "error **";
}

// The table a setter may change: the current character's, before it is finished.
PainterTable* Target(GlyphSurface* s) {
    // FinishCharacter hands the table to its record while the surface still points at it, so the
    // finished test is what keeps a late setter from changing a finished character's painters.
    if (!s || !s->drawing || s->drawing->finished || !s->painters) return nullptr;
    return s->painters;
}

// The slot of a colour index: above 15 counts as 0; below -1 has none; 15 is the
// soft shadow's, for SetSoftShadowColor only.
int SlotOf(int32_t index) {
    // Index 20 becomes 0 and takes slot 1, while -1 takes slot 0. The clamp comes first, so only
    // 15 itself is turned away.
    if (index > 15) index = 0;
    if (index < -1 || index == 15) return -1;
    return index + 1;
}

// The outline fragment makes room in the character box for the bevel's size. Its colour index is
// negative, so FinishCharacter doesn't ask for a painter for it, and SetFragment drops it when the
// size is 0. The width is scaled by unitsPerSample, so SetFace must come first.
void AddBevelFragment(GlyphSurface* s, const BevelRecord& b) {
    if (b.kind == GW_FLAT_OUT || b.kind == GW_FLAT_IN || b.kind == GW_PIPE)
        SetFragment(s, -2, GW_OUTLINE_OUT, b.size, 0, 0);
}

void TraceRamp(const RampRecord& r) {
    Trace("          %08X %08X %08X %08X  %08X\n", r.corner1, r.corner2, r.corner3, r.corner4, r.bandColour);
    Trace("          Angle %6.3f Size %6.3f Offset %6.3f\n", r.angle, r.size, r.offset);
}

void TraceBevel(const BevelRecord& b) {
    Trace("          %s  %08X %08X  Balance %6.2f Size %6.2f\n", BevelKindName(b.kind), b.highColour, b.lowColour,
          b.balance, b.size);
}

}  // namespace

extern "C" void SetNullColor(GlyphSurface* s, int32_t index) {
    PainterTable* t = Target(s);
    const int slot = SlotOf(index);
    if (!t || slot < 0) return;
    // A filled slot also keeps FinishCharacter from warning that the index is in use without a
    // painter.
    t->Replace(slot, NullPainter::Make());
    Trace("     %p  %2X SetNullColor \n", static_cast<void*>(s), index);
}

extern "C" void SetColor(GlyphSurface* s, int32_t index, uint32_t colour) {
    PainterTable* t = Target(s);
    const int slot = SlotOf(index);
    if (!t || slot < 0) return;
    t->Replace(slot, new ColorPainter(colour));
    Trace("     %p  %2X SetColor  \n", static_cast<void*>(s), index);
}

extern "C" void SetRamp(GlyphSurface* s, int32_t index, const RampRecord* ramp) {
    PainterTable* t = Target(s);
    const int slot = SlotOf(index);
    if (!t || slot < 0 || !ramp) return;
    t->Replace(slot, new RampPainter(*ramp));
    Trace("     %p  %2X SetRamp  \n", static_cast<void*>(s), index);
    TraceRamp(*ramp);
}

extern "C" void SetBevel(GlyphSurface* s, int32_t index, const BevelRecord* bevel) {
    PainterTable* t = Target(s);
    const int slot = SlotOf(index);
    if (!t || slot < 0 || !bevel) return;
    // Setting the same index again replaces its painter, but the fragment added earlier stays in
    // the list.
    AddBevelFragment(s, *bevel);
    t->Replace(slot, new BevelPainter(*bevel));
    Trace("     %p  %2X SetBevel \n", static_cast<void*>(s), index);
    TraceBevel(*bevel);
}

extern "C" void SetSoftShadowColor(GlyphSurface* s, int32_t index, double softness, uint32_t colour, double offsetX,
                                   double offsetY) {
    PainterTable* t = Target(s);
    // SlotOf isn't used because the index is stored in the painter and doesn't choose the slot: a
    // character has one soft shadow, and a later call replaces it.
    if (!t || index < -1) return;
    if (index > 15) index = 0;
    const double size = s->drawing->geometry->size;
    // With size 16 and softness 90 this is 30 * (2 / 120 + 4 / 60) = 2.5, which the cast below
    // cuts to 2.
    double r = (softness * 0.3333333333333333) *
               (std::pow(size, 0.25) * 0.008333333333333333 + std::sqrt(size) * 0.016666666666666666);
    if (!(r >= 1.0)) r = 1.0;  // also for a size without a root
    // The upper bound also catches infinity, so the cast to int32_t stays in range.
    if (r > 4096) r = 4096;
    t->Replace(kSoftShadowSlot, new SoftShadowPainter(static_cast<uint8_t>(index), colour, offsetX, offsetY,
                                                      static_cast<int32_t>(r)));
    // The index is traced after the clamp here, while the other setters trace it as passed.
    Trace("     %p  %2X SetSoftShadowColor  \n", static_cast<void*>(s), index);
}

extern "C" void SetBevelTexture(GlyphSurface* s, int32_t index, const BevelRecord* bevel, const TextureRecord* texture,
                                double mix) {
    PainterTable* t = Target(s);
    const int slot = SlotOf(index);
    TextureFields tex;
    // Set runs last, once the pointers are known to be good, and before anything changes: a
    // refused texture leaves neither a fragment nor a new painter.
    if (!t || slot < 0 || !bevel || !texture || !tex.Set(*texture)) return;
    AddBevelFragment(s, *bevel);
    t->Replace(slot, new BevelTexturePainter(*bevel, tex, mix));
    Trace("     %p  %2X SetBevelTexture  \n", static_cast<void*>(s), index);
}

extern "C" void SetRampTexture(GlyphSurface* s, int32_t index, const RampRecord* ramp, const TextureRecord* texture,
                               double mix) {
    PainterTable* t = Target(s);
    const int slot = SlotOf(index);
    TextureFields tex;
    if (!t || slot < 0 || !ramp || !texture || !tex.Set(*texture)) return;
    // The texture's angle is handed over beside the fields, which SetBevelTexture doesn't do.
    t->Replace(slot, new RampTexturePainter(*ramp, tex, texture->angle, mix));
    Trace("     %p  %2X SentRampTexture  \n", static_cast<void*>(s), index);
}
