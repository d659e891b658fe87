// Levels: an input range, a gamma and an output range per channel and for all
// three together; the two-table mapping Level Curves shares; channel histograms.
#include <algorithm>
#include <cmath>

#include "color_adjust.h"
#include "kuv_pointer.h"
#include "wrenmix.h"

namespace {

// The index is shared with LevelsValues::channel and the tables of LevelsImage: 0 is applied to
// all three colours, 1 to 3 are red, green and blue. The strings are also the keys in the params,
// so neither order nor spelling can change alone.
constexpr const char* kChannelNames[4] = {"RGB", "red", "green", "blue"};
constexpr LevelsChannel kIdentityLevels{0, 255, 0, 255, 1.0f};

KUV_Struct* StructOf(KUV* k) { return k ? dynamic_cast<KUV_Struct*>(k) : nullptr; }

}  // namespace

// Limits each value by itself and does not order the pairs: uDomain may stay below lDomain, and
// uRange below lRange. LevelTable and LevelForms deal with both cases.
LevelsChannel LimitLevels(LevelsChannel c) {
    // A black below 0 or a white above 255 would write outside the table, a
    // gamma of 0 or below makes the curve infinite.
    c.lDomain = std::clamp(c.lDomain, 0, 255);
    c.uDomain = std::clamp(c.uDomain, 0, 255);
    c.lRange = std::clamp(c.lRange, 0, 255);
    c.uRange = std::clamp(c.uRange, 0, 255);
    // NaN is tested first because std::clamp would hand it through unchanged.
    c.gamma = std::isnan(c.gamma) ? 1.0f : std::clamp(c.gamma, 0.01f, 10.0f);
    return c;
}

// Fills all 256 entries: lRange below the input range, the curve inside it, uRange from uDomain
// up. When uDomain is not above lDomain there is no curve, and the last loop overwrites part of
// the first: lDomain 200 and uDomain 100 give lRange for 0..99 and uRange for 100..255.
void LevelTable(const LevelsChannel& channel, uint8_t t[256]) {
    const LevelsChannel c = LimitLevels(channel);
    const float e = 1.0f / c.gamma;
    // Chosen so that 255 to the power e lands on the full rise. At the smallest gamma, 0.01, e is
    // about 100 and the power about 10^240, still finite in a double.
    const double scale = (c.uRange - c.lRange) / std::pow(255.0, double(e));
    for (int i = 0; i < c.lDomain; ++i) t[i] = uint8_t(c.lRange);
    if (c.uDomain > c.lDomain) {
        const float step = 255.0f / float(c.uDomain - c.lDomain);
        float v = 0.0f;
        for (int i = c.lDomain; i < c.uDomain; ++i, v += step) {
            // With gamma 2 and full ranges, input 64 gives 8 x 15.97 + 0.5, cut to 128.
            const int32_t level = int32_t(std::pow(double(v), double(e)) * scale + 0.5);
            // The second remainder is needed because % keeps the sign in C++: -1 would become 255,
            // not a negative index.
            t[i] = uint8_t(((c.lRange + level) % 256 + 256) % 256);
        }
    }
    for (int i = c.uDomain; i < 256; ++i) t[i] = uint8_t(c.uRange);
}

// The channel's own table is applied first, then the common one: red[10] = 20 and rgb[20] = 40
// make r[10] = 40. The forms therefore have to describe the folded tables, not the ones passed in.
int32_t MapChannelTables(WrenImage* target, WrenImage* source, const uint8_t* rgb, const uint8_t* red,
                         const uint8_t* green, const uint8_t* blue, const TableForm* redForm,
                         const TableForm* greenForm, const TableForm* blueForm) {
    // The two lookups folded into one table per channel.
    uint8_t r[256], g[256], b[256];
    for (int i = 0; i < 256; ++i) {
        r[i] = rgb[red[i]];
        g[i] = rgb[green[i]];
        b[i] = rgb[blue[i]];
    }
    return MapColorTables(target, source, r, g, b, redForm, greenForm, blueForm);
}

// Writes candidate forms and returns how many: 0, 1 or 3. They are only proposals; LevelsImage has
// them matched against the real table.
int32_t LevelForms(const LevelsChannel& channel, TableForm forms[3]) {
    const LevelsChannel c = LimitLevels(channel);
    // A curve, a falling ramp or an empty input range gets no form.
    if (c.gamma != 1.0f || c.uRange < c.lRange || c.uDomain <= c.lDomain) return 0;
    // lRange + (i - lDomain) x rise / run rounded, flat outside the input range:
    // the ramp times 2^k (k as large as the multiplier allows), then rounded
    // down by k bits after adding a half (or a half less or more one, for the
    // float steps of the table).
    const int32_t run = c.uDomain - c.lDomain, rise = c.uRange - c.lRange;
    // The multiplier must fit 16 bits. For rise 255 and run 255, k = 8 gives 65536, one too many,
    // so k ends at 7 with 32768.
    int32_t k = 8;
    while (k > 0 && (int64_t(rise) << (8 + k)) / run > 65535) --k;
    TableForm f;
    f.low = uint8_t(c.lDomain);
    f.span = uint8_t(run);
    f.base = uint16_t(c.lRange);
    if (rise == 0) {
        forms[0] = f;
        forms[0].span = 0;
        return 1;
    }
    if (k == 0) {
        // A run of one input (no other leaves k at 0): a step by the rise.
        if (run != 1) return 0;
        // Reached with a rise of 128 or more, as 128 << 9 is already 65536; the largest multiplier
        // here, 255 << 8 = 65280, fits.
        forms[0] = f;
        forms[0].stages = 1;
        forms[0].m1 = uint16_t(rise << 8);
        return 1;
    }
    f.stages = 2;
    f.m1 = uint16_t(((int64_t(rise) << (8 + k)) + run / 2) / run);
    f.shift2 = 0;
    // k is 1 to 8 here, so this lies between 256 and 32768 and fits 16 bits.
    f.m2 = uint16_t(1u << (16 - k));
    const uint16_t half = uint16_t(1u << (k - 1));
    int32_t count = 0;
    for (uint16_t c2 : {half, uint16_t(half - 1), uint16_t(half + 1)}) {
        forms[count] = f;
        forms[count++].c2 = c2;
    }
    return count;
}

int32_t LevelsImage(WrenImage* target, WrenImage* source, const LevelsValues& v) {
    uint8_t t[4][256];
    for (int k = 0; k < 4; ++k) LevelTable(v.channel[k], t[k]);
    // A channel whose composed table is one ramp (the other of its two tables
    // the identity) has the ramp's forms as candidates.
    TableForm forms[3][3];
    const TableForm* form[3] = {nullptr, nullptr, nullptr};
    uint8_t composed[256];
    const bool rgbIdentity = MatchTableForm(t[0], nullptr, 0) != nullptr;
    for (int c = 0; c < 3; ++c) {
        const bool own = MatchTableForm(t[c + 1], nullptr, 0) != nullptr;
        // With two tables that both change something, the composed one is not a single ramp's, so
        // the form stays null.
        if (!rgbIdentity && !own) continue;
        // Takes the values of whichever table is not the identity.
        const int32_t n = LevelForms(v.channel[rgbIdentity ? c + 1 : 0], forms[c]);
        // Must nest the tables in the same order as MapChannelTables.
        for (int i = 0; i < 256; ++i) composed[i] = t[0][t[c + 1][i]];
        form[c] = MatchTableForm(composed, forms[c], n);
    }
    return MapChannelTables(target, source, t[0], t[1], t[2], t[3], form[0], form[1], form[2]);
}

// The counts are cleared before the image is checked, so a missing or unlockable image returns 0
// and leaves zeros.
int32_t ImageHistogram(WrenImage* image, int32_t channel, int32_t bins, int32_t* counts) {
    if (!counts || bins <= 0) return 0;
    std::fill(counts, counts + bins, 0);
    WrenLockInfo li{};
    if (!image || !WrenImageLock(&li, image, nullptr)) return 0;
    // Channel 1 is red, 2 green, anything else but 0 blue; 0 counts luminance and ignores the
    // shift.
    const int shift = channel == 1 ? 16 : channel == 2 ? 8 : 0;
    for (int32_t y = 0; y < li.height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
        for (int32_t x = 0; x < li.width; ++x) {
            const uint32_t value = channel == 0 ? PixelLuminance(in[x]) : (in[x] >> shift) & 255;
            // Values past the last bin are dropped, not gathered in it: with 128 bins a value of
            // 200 is not counted.
            if (int32_t(value) < bins) ++counts[value];
        }
    }
    WrenImageUnlock(&li);
    return 1;
}

KUV* LevelsCreateParams(FilterImage* image, FilterHeader* header) {
    if (!image || !header) return nullptr;
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    for (const char* name : kChannelNames) {
        KUVPointer<KUV_Struct> c(CreateKUVStruct());
        c.get()->addVar("lDomain", 0);
        c.get()->addVar("uDomain", 255);
        c.get()->addVar("lRange", 0);
        c.get()->addVar("uRange", 255);
        c.get()->addVar("gamma", 1.0);
        s.get()->addVar(name, static_cast<KUV*>(c.get()));
    }
    return s.detach();
}

namespace {

// A channel that is absent or not a struct reads as the identity, so partial params still work.
void ReadLevels(KUV_Struct* s, LevelsValues* v) {
    for (int k = 0; k < 4; ++k) {
        KUV_Struct* c = StructOf(s->containsVar(kChannelNames[k]) ? s->getVar(kChannelNames[k]) : nullptr);
        LevelsChannel e = kIdentityLevels;
        if (c) {
            e.lDomain = c->getVarAsInt("lDomain");
            e.uDomain = c->getVarAsInt("uDomain");
            e.lRange = c->getVarAsInt("lRange");
            e.uRange = c->getVarAsInt("uRange");
            e.gamma = float(c->getVarAsDouble("gamma"));
        }
        v->channel[k] = LimitLevels(e);
    }
    v->currentChannel = 0;
}

// Updates channel structs that exist and skips the others; it creates none.
void WriteLevels(KUV_Struct* s, const LevelsValues& v) {
    for (int k = 0; k < 4; ++k) {
        KUV_Struct* c = StructOf(s->containsVar(kChannelNames[k]) ? s->getVar(kChannelNames[k]) : nullptr);
        if (!c) continue;
        const LevelsChannel& e = v.channel[k];
        c->setVar("lDomain", int(e.lDomain));
        c->setVar("uDomain", int(e.uDomain));
        c->setVar("lRange", int(e.lRange));
        c->setVar("uRange", int(e.uRange));
        c->setVar("gamma", double(e.gamma));
    }
}

}  // namespace

int32_t LevelsEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditAdjustment<LevelsValues>(kLevelsDialog, image, params, progress, header, ReadLevels, WriteLevels);
}

int32_t LevelsApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    KUV_Struct* s = StructOf(params);
    if (!image || !s || !header) return 0;
    ReportFilterProgress(1, 3, progress);
    LevelsValues v{};
    ReadLevels(s, &v);
    ReportFilterProgress(2, 3, progress);
    if (!LevelsImage(image->target, image->source, v)) return 0;
    ReportFilterProgress(3, 3, progress);
    return FILTER_DONE;
}

// The block has to point to a LevelsRecord; it is neither checked for null nor for type.
// LevelTable and LevelForms limit its values themselves.
int32_t LevelsPreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress*) {
    return LevelsImage(target, source, static_cast<const LevelsRecord*>(block)->values) ? FILTER_DONE : 0;
}

int LevelsRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Color Adjustment", "Levels", LevelsCreateParams, LevelsEditParams, LevelsApply);
}
