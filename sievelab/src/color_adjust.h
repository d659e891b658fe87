// The colour adjustment filters: every colour byte mapped through tables of
// 256 entries. Their dialogs edit a plain record of values, not the parameter
// object, and the preview works on a copy of that record.
#pragma once
#include <cstdint>

#include "filter_dialog.h"
#include "sievelab_internal.h"

// Dialog templates of the colour adjustment filters.
enum : int32_t {
    kBrightnessContrastDialog = 27501,
    kColorBalanceDialog = 27502,
    kThresholdDialog = 27503,
    kPosterizeDialog = 27504,
};

// The record an adjustment dialog edits, built on the stack by editParams.
template <class Values>
struct AdjustmentDialogRecord {
    FilterImage* image;
    FilterProgress* progress;  // may be NULL
    FilterHeader* header;      // may be NULL
    uint8_t accepted;          // cleared before the dialog, 1 after OK
    Values values;
};

struct BrightnessContrastValues {
    int32_t brightness, contrast;
};
struct PosterizeValues {
    int32_t levels;
};
struct ThresholdValues {
    int32_t level;
};
// Each array holds one channel across the tones: [0] shadows, [1] midtones, [2] highlights.
struct ColorBalanceValues {
    int32_t red[3], green[3], blue[3];
    uint8_t preserveLuminance;
    int32_t currentTone;
};

using BrightnessContrastRecord = AdjustmentDialogRecord<BrightnessContrastValues>;
using PosterizeRecord = AdjustmentDialogRecord<PosterizeValues>;
using ThresholdRecord = AdjustmentDialogRecord<ThresholdValues>;
using ColorBalanceRecord = AdjustmentDialogRecord<ColorBalanceValues>;

// The ranges every reader of a stored value brings it into.
constexpr int32_t kAdjustMin = -100, kAdjustMax = 100;
constexpr int32_t kPosterizeMinLevels = 2, kPosterizeMaxLevels = 256;
int32_t LimitAdjustment(int32_t value);
int32_t LimitPosterizeLevels(int32_t levels);

// Luminance of a pixel word, 0..255: (3482 R + 11721 G + 1181 B) >> 14.
inline uint32_t PixelLuminance(uint32_t p) {
    return (3482u * ((p >> 16) & 255) + 11721u * ((p >> 8) & 255) + 1181u * (p & 255)) >> 14;
}

// A closed form a colour table may have, worked in 16-bit lanes that wrap
// (mulhi is the high half of the unsigned 32-bit product):
//   t = min(max(x - low, 0), span)
//   u = mulhi(t << 8, m1)                 with one or two stages, else u = t
//   v = mulhi((u << shift2) + c2, m2)     with two stages, else v = u
//   colour = v + base, read as signed and limited to 0..255.
// A table is mapped by arithmetic only where its form gives every one of its
// 256 entries; otherwise it is looked up.
struct TableForm {
    uint8_t low = 0, span = 255;
    int32_t stages = 0;
    uint16_t m1 = 256;
    int32_t shift2 = 8;  // 0 or 8
    uint16_t c2 = 0, m2 = 256;
    uint16_t base = 0;
};
// The colour of input x (0..255) by the form, as the mapping computes it.
uint8_t TableFormAt(const TableForm& form, int32_t x);
bool TableFormMatches(const TableForm& form, const uint8_t table[256]);
// The form of `table` out of the candidates the adjustment gives (the first
// that gives every entry), or NULL. An identity table needs no candidate.
const TableForm* MatchTableForm(const uint8_t table[256], const TableForm* candidates, int count);

// Target colour = table[source colour] per channel, alpha from the source, over
// the area the two have in common. 1 when mapped, 0 when the lock failed. The
// forms (NULL: none) are candidates for the closed form of each table: when all
// three tables have one, the colours are computed instead of looked up (the
// same result).
int32_t MapColorTables(WrenImage* target, WrenImage* source, const uint8_t* red, const uint8_t* green,
                       const uint8_t* blue, const TableForm* redForm = nullptr, const TableForm* greenForm = nullptr,
                       const TableForm* blueForm = nullptr);
// The mappings so far whose colours were computed from forms (for the tests).
uint32_t ComputedColorMappings();
// Counts the luminance of every pixel into counts[256] (cleared first); the
// image is locked alone. 1 when counted, 0 when the lock failed (counts all 0).
int32_t LuminanceHistogram(WrenImage* image, int32_t counts[256]);

// Brightness & Contrast: brightness[i] = i + b; contrast the symmetric power
// curve; a colour maps through brightness, then contrast. b and c are limited
// to -100..100.
void BrightnessContrastTables(int32_t brightness, int32_t contrast, uint8_t brightnessTable[256],
                              uint8_t contrastTable[256]);
int32_t BrightnessContrastImage(WrenImage* target, WrenImage* source, int32_t brightness, int32_t contrast);
// Brightness & Contrast with contrast 0: brightness added and limited to 0..255.
TableForm BrightnessForm(int32_t brightness);
// Posterize: `levels` (limited to 2..256) equally spaced output levels, each over 256 / levels inputs.
void PosterizeTable(int32_t levels, uint8_t table[256]);
// The closed forms the posterize table may have; the count written.
int32_t PosterizeForms(int32_t levels, TableForm forms[4]);
int32_t PosterizeImage(WrenImage* target, WrenImage* source, int32_t levels);
// Threshold: black where the luminance is below `level`, else white.
int32_t ThresholdImage(WrenImage* target, WrenImage* source, int32_t level);

KUV* BrightnessContrastCreateParams(FilterImage* image, FilterHeader* header);
int32_t BrightnessContrastEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t BrightnessContrastApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t BrightnessContrastPreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress* progress);
int BrightnessContrastRegister(FilterHeader* header);

KUV* PosterizeCreateParams(FilterImage* image, FilterHeader* header);
int32_t PosterizeEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t PosterizeApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t PosterizePreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress* progress);
int PosterizeRegister(FilterHeader* header);

KUV* ThresholdCreateParams(FilterImage* image, FilterHeader* header);
int32_t ThresholdEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t ThresholdApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t ThresholdPreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress* progress);
int ThresholdRegister(FilterHeader* header);

// Color Balance. The power table P(a, b) keeps 0 and 255 and takes b to a; an
// a of 0 or below gives the limiting table (0 below 255, 255 at 255).
void PowerTable(uint8_t table[256], double a, double b);
// The builders of one channel's table; shifts are limited to -100..100 where
// they are read (ColorBalanceImage, apply, the dialog).
void ShadowHighlightTable(uint8_t table[256], int32_t shadow, int32_t highlight);
void MidtoneTable(uint8_t table[256], int32_t midtone);
void LinearRangeTable(uint8_t table[256], int32_t low, int32_t high);
void PreserveMidtoneTable(uint8_t table[256], int32_t midtone);
// The three channel tables of a balance, each array indexed shadows, midtones, highlights.
void ColorBalanceTables(const int32_t red[3], const int32_t green[3], const int32_t blue[3], bool preserve,
                        uint8_t redTable[256], uint8_t greenTable[256], uint8_t blueTable[256]);
int32_t ColorBalanceImage(WrenImage* target, WrenImage* source, const int32_t red[3], const int32_t green[3],
                          const int32_t blue[3], bool preserve);

KUV* ColorBalanceCreateParams(FilterImage* image, FilterHeader* header);
int32_t ColorBalanceEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t ColorBalanceApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t ColorBalancePreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress* progress);
int ColorBalanceRegister(FilterHeader* header);

// editParams of the adjustment filters: 0 without image, params (a struct) or
// header; otherwise the record is filled by `read`, the dialog runs, and when
// it was accepted `write` stores the values and the dialog's end code is the
// answer; else 0 and params stay as they were. No defaults are merged.
template <class Values>
int32_t EditAdjustment(int32_t templateId, FilterImage* image, KUV* params, FilterProgress* progress,
                       FilterHeader* header, void (*read)(KUV_Struct*, Values*),
                       void (*write)(KUV_Struct*, const Values&));

template <class Values>
int32_t EditAdjustment(int32_t templateId, FilterImage* image, KUV* params, FilterProgress* progress,
                       FilterHeader* header, void (*read)(KUV_Struct*, Values*),
                       void (*write)(KUV_Struct*, const Values&)) {
    auto* s = params ? dynamic_cast<KUV_Struct*>(params) : nullptr;
    if (!image || !s || !header) return 0;
    AdjustmentDialogRecord<Values> record{};
    record.image = image;
    record.progress = progress;
    record.header = header;
    read(s, &record.values);
    record.accepted = 0;
    const int32_t code = RunFilterDialog(templateId, &record, image->ownerWindow);
    if (!record.accepted) return 0;
    write(s, record.values);
    return code;
}

// Levels and Level Curves ---------------------------------------------------------

enum : int32_t { kLevelsDialog = 27505, kCurvesDialog = 27506 };

// One channel's levels: input black and white, output black and white, gamma.
struct LevelsChannel {
    int32_t lDomain, uDomain, lRange, uRange;
    float gamma;
};
// The channels RGB, red, green, blue.
struct LevelsValues {
    LevelsChannel channel[4];
    int32_t currentChannel;
};
using LevelsRecord = AdjustmentDialogRecord<LevelsValues>;

// Levels limited to 0..255, gamma to 0.01..10 (not a number: 1).
LevelsChannel LimitLevels(LevelsChannel c);
// The channel's table: lRange below lDomain, the gamma curve up to uDomain
// (modulo 256, so an inverted output comes out right), uRange from uDomain on.
void LevelTable(const LevelsChannel& channel, uint8_t table[256]);
// Every colour through its channel's table, then the RGB table; alpha from the source.
// The forms are candidates for the composed tables, as in MapColorTables.
int32_t MapChannelTables(WrenImage* target, WrenImage* source, const uint8_t* rgb, const uint8_t* red,
                         const uint8_t* green, const uint8_t* blue, const TableForm* redForm = nullptr,
                         const TableForm* greenForm = nullptr, const TableForm* blueForm = nullptr);
// The closed forms a level table with gamma 1 and a rising (or flat) output
// range may have; the count written (0 for any other channel).
int32_t LevelForms(const LevelsChannel& channel, TableForm forms[3]);
int32_t LevelsImage(WrenImage* target, WrenImage* source, const LevelsValues& values);
// Counts one channel (0 luminance, 1 red, 2 green, 3 blue) into counts[bins] (cleared
// first; values from bins up are not counted). 1, or 0 when the lock failed.
int32_t ImageHistogram(WrenImage* image, int32_t channel, int32_t bins, int32_t* counts);

KUV* LevelsCreateParams(FilterImage* image, FilterHeader* header);
int32_t LevelsEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t LevelsApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t LevelsPreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress* progress);
int LevelsRegister(FilterHeader* header);

constexpr int32_t kMaxCurveKnots = 256;
struct CurvesChannel {
    int32_t mode;  // 1 spline through the knots, 0 drawn freehand
    int32_t knotCount;
    int32_t knotX[kMaxCurveKnots], knotY[kMaxCurveKnots];
    uint8_t map[256];
};
struct CurvesValues {
    CurvesChannel channel[4];  // RGB, red, green, blue
    int32_t currentChannel;
    int32_t arbitrary[4];      // 1 while the channel is drawn freehand
    void* savedEditor[4];      // the dialog's saved curve editor states
};
using CurvesRecord = AdjustmentDialogRecord<CurvesValues>;

int32_t CurvesImage(WrenImage* target, WrenImage* source, const CurvesValues& values);
KUV* CurvesCreateParams(FilterImage* image, FilterHeader* header);
int32_t CurvesEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t CurvesApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t CurvesPreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress* progress);
int CurvesRegister(FilterHeader* header);
// The record's curves from the parameter object and back (what editParams does
// around the dialog): at most min("num knots", list length, 256) knots, missing
// map entries the identity, map values limited to 0..255.
void ReadCurves(KUV_Struct* params, CurvesValues* values);
void WriteCurves(KUV_Struct* params, const CurvesValues& values);
