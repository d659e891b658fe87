// Level Curves: four transfer curves kept as their mode, knots and sampled
// map; the maps alone decide how the image is mapped.
#include <algorithm>
#include <cmath>

#include "color_adjust.h"
#include "kuv_pointer.h"

namespace {

// Level curves travel between a KUV tree and the fixed CurvesValues record, and are applied to an
// image from that record. The tree is a "channel" array of structs, each with a mode, a knot
// count, a knot list and a map. ReadCurves fills the whole record even from an incomplete tree,
// while WriteCurves updates the channels a tree already has. CurvesApply and CurvesPreview both
// end in CurvesImage, so equal values take the same pixel path.
KUV_Struct* StructOf(KUV* k) { return k ? dynamic_cast<KUV_Struct*>(k) : nullptr; }
// A null struct, a missing name and a variable of another type all answer null, so callers need
// just one test.
KUV_Array* ArrayOf(KUV_Struct* s, const char* name) {
    KUV* v = s && s->containsVar(name) ? s->getVar(name) : nullptr;
    return v ? dynamic_cast<KUV_Array*>(v) : nullptr;
}

KUV* Knot(double x, double y) {
    KUV_Struct* k = CreateKUVStruct();
    k->addVar("x value", x);
    k->addVar("y value", y);
    return k;
}

// A stored value that is not finite counts as 0, then it is limited to 0..255.
int32_t CurveUnit(double v) { return std::isfinite(v) ? int32_t(std::clamp(v, 0.0, 255.0)) : 0; }

// Stores an int as an int variable: a variable of another type (the doubles
// that createParams makes) is replaced, so the knots are ints afterwards.
void SetInt(KUV_Struct* s, const char* name, int value) {
    KUV* current = s->containsVar(name) ? s->getVar(name) : nullptr;
    if (current && current->getType() == KUV_TYPE_INT) {
        s->setVar(name, value);
        return;
    }
    if (current) s->removeVar(name);
    s->addVar(name, value);
}

}  // namespace

// Each channel starts from the identity map and is then overwritten by what the tree holds. A
// channel struct without a map therefore leaves pixels unchanged, and one without a knot list gets
// no knots.
void ReadCurves(KUV_Struct* s, CurvesValues* v) {
    KUV_Array* channels = ArrayOf(s, "channel");
    for (int k = 0; k < 4; ++k) {
        CurvesChannel& c = v->channel[k];
        c = CurvesChannel{};
        c.mode = 1;
        for (int i = 0; i < 256; ++i) c.map[i] = uint8_t(i);
        KUV_Struct* ch = channels && k < channels->countVars() ? StructOf(channels->getVar(k)) : nullptr;
        if (!ch) {
            c.knotCount = 2;
            c.knotX[1] = c.knotY[1] = 255;
            continue;
        }
        c.mode = ch->getVarAsInt("mode") ? 1 : 0;
        KUV_Array* knots = ArrayOf(ch, "knot list");
        const int32_t listed = knots ? knots->countVars() : 0;
        // The stored count is not taken at its word: 5 with three knots listed gives 3, and a
        // negative count gives 0. This keeps the getVar index below inside the list.
        c.knotCount = std::clamp(std::min(ch->getVarAsInt("num knots"), listed), 0, kMaxCurveKnots);
        for (int32_t i = 0; i < c.knotCount; ++i) {
            // An entry that is not a struct becomes the knot (0, 0) instead of being dropped, so
            // the later knots keep their indices.
            KUV_Struct* knot = StructOf(knots->getVar(i));
            c.knotX[i] = knot ? CurveUnit(knot->getVarAsDouble("x value")) : 0;
            c.knotY[i] = knot ? CurveUnit(knot->getVarAsDouble("y value")) : 0;
        }
        KUV_Array* map = ArrayOf(ch, "map");
        // A short map replaces only its own part: with 100 entries, 100 to 255 stay identity.
        // Entries past 256 are ignored.
        const int32_t entries = map ? std::min(map->countVars(), 256) : 0;
        for (int32_t i = 0; i < entries; ++i) c.map[i] = uint8_t(std::clamp(map->getVarAsInt(i), 0, 255));
    }
    v->currentChannel = 0;
}

// Only channels present in the tree are written; an entry that is not a struct is passed over and
// the following ones are still handled.
void WriteCurves(KUV_Struct* s, const CurvesValues& v) {
    KUV_Array* channels = ArrayOf(s, "channel");
    for (int k = 0; k < 4 && channels && k < channels->countVars(); ++k) {
        KUV_Struct* ch = StructOf(channels->getVar(k));
        if (!ch) continue;
        const CurvesChannel& c = v.channel[k];
        ch->setVar("mode", int(c.mode));
        ch->setVar("num knots", int(c.knotCount));
        KUV_Array* knots = ArrayOf(ch, "knot list");
        if (!knots) {
            KUVPointer<KUV_Array> made(CreateKUVArray());
            ch->setVar("knot list", static_cast<KUV*>(made.get()));
            knots = ArrayOf(ch, "knot list");
        }
        // The list is brought to exactly knotCount entries before values are stored. Going from 2
        // to 4 appends two zero knots, while shrinking removes from the end so that the remaining
        // knots keep their places.
        while (knots->countVars() < c.knotCount) {
            KUV_Struct* knot = CreateKUVStruct();
            knot->addVar("x value", 0);
            knot->addVar("y value", 0);
            knots->appendVar(static_cast<KUV*>(knot));
            // The list holds its own reference, so the one from the creation is given back here.
            knot->release();
        }
        while (knots->countVars() > c.knotCount) knots->removeVar(knots->countVars() - 1);
        for (int32_t i = 0; i < c.knotCount; ++i) {
            KUV_Struct* knot = StructOf(knots->getVar(i));
            if (!knot) continue;
            SetInt(knot, "x value", int(c.knotX[i]));
            SetInt(knot, "y value", int(c.knotY[i]));
        }
        KUV_Array* map = ArrayOf(ch, "map");
        for (int i = 0; map && i < 256; ++i) {
            // Existing entries are overwritten and the rest appended: a map of 100 entries has 0
            // to 99 set and 100 to 255 added.
            if (i < map->countVars())
                map->setVar(i, int(c.map[i]));
            else
                map->appendVar(int(c.map[i]));
        }
    }
}

int32_t CurvesImage(WrenImage* target, WrenImage* source, const CurvesValues& v) {
    return MapChannelTables(target, source, v.channel[0].map, v.channel[1].map, v.channel[2].map, v.channel[3].map);
}

// The image and header are only tested for null; the defaults do not depend on them. Each channel
// gets knots at (0, 0) and (255, 255) with the matching identity map.
KUV* CurvesCreateParams(FilterImage* image, FilterHeader* header) {
    if (!image || !header) return nullptr;
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    KUVPointer<KUV_Array> channels(CreateKUVArray());
    for (int k = 0; k < 4; ++k) {
        KUVPointer<KUV_Struct> ch(CreateKUVStruct());
        ch.get()->addVar("mode", 1);
        ch.get()->addVar("num knots", 2);
        KUVPointer<KUV_Array> knots(CreateKUVArray());
        for (double at : {0.0, 255.0}) {
            KUVPointer<KUV> knot(Knot(at, at));
            knots.get()->appendVar(knot.get());
        }
        ch.get()->addVar("knot list", static_cast<KUV*>(knots.get()));
        KUVPointer<KUV_Array> map(CreateKUVArray());
        for (int i = 0; i < 256; ++i) map.get()->appendVar(i);
        ch.get()->addVar("map", static_cast<KUV*>(map.get()));
        channels.get()->appendVar(static_cast<KUV*>(ch.get()));
    }
    s.get()->addVar("channel", static_cast<KUV*>(channels.get()));
    // Detaching passes the reference to the caller; otherwise the pointer would release the struct
    // on return.
    return s.detach();
}

// ReadCurves and WriteCurves are handed over as the conversions between params and the record
// being edited.
int32_t CurvesEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditAdjustment<CurvesValues>(kCurvesDialog, image, params, progress, header, ReadCurves, WriteCurves);
}

int32_t CurvesApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    KUV_Struct* s = StructOf(params);
    if (!image || !s || !header) return 0;
    ReportFilterProgress(1, 3, progress);
    CurvesValues v{};
    ReadCurves(s, &v);
    ReportFilterProgress(2, 3, progress);
    // A failed mapping answers 0 before the last progress step is reported.
    if (!CurvesImage(image->target, image->source, v)) return 0;
    ReportFilterProgress(3, 3, progress);
    return FILTER_DONE;
}

// The cast is unchecked, so block must point to a CurvesRecord.
int32_t CurvesPreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress*) {
    return CurvesImage(target, source, static_cast<const CurvesRecord*>(block)->values) ? FILTER_DONE : 0;
}

int CurvesRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Color Adjustment", "Level Curves", CurvesCreateParams, CurvesEditParams,
                             CurvesApply);
}
