// The dialogs of the colour adjustments: each edits its filter's record, the
// preview works on a copy of the record (or of its one value), and OK writes
// the values back through editParams.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "color_adjust.h"
#include "kuv_pointer.h"
#include "sievelab_preview.h"
#include "win32/graph_window.h"
#include "win32/histogram.h"
#include "win32/sliders.h"
#include "wrenmix.h"

namespace {

// Runs the modal dialogs that edit the records of the colour adjustments. AdjustmentDialogProc
// picks a procedure by template id; on WM_INITDIALOG that procedure gets the record in lp, hangs
// it on the window as a property, fills the controls and starts the preview. Later messages fetch
// the record back through ForOwnHandling, which settles OK, Cancel, destruction, colours and font
// itself. What remains are control changes, written straight into the record and, where they alter
// the picture, followed by a restart of the preview. The curve editor also needs one saved state
// per channel, because a single control serves all four curves.
enum : UINT { kGetValue = 0x520, kSetValue = 0x521 };
enum : WPARAM { kIntByValue = 0x1000, kResetIntByValue = 0x1003 };
enum : int { kPreviewId = 27607, kHistogramId = 27602 };
// OK with the preview's result in place: accepted, done, and no finishing part left.
constexpr INT_PTR kResultInPlace = 31;

// Gives null both for a null pointer and for a value that is not a struct, so callers need one
// test before they read variables from it.
KUV_Struct* StructOf(KUV* k) { return k ? dynamic_cast<KUV_Struct*>(k) : nullptr; }

int32_t PositionerInt(HWND d, int id) { return int32_t(SendDlgItemMessageA(d, id, kGetValue, kIntByValue, 0)); }
void SetPositionerInt(HWND d, int id, int32_t v) { SendDlgItemMessageA(d, id, kSetValue, kIntByValue, v); }
void SetPositionerReset(HWND d, int id, int32_t v) { SendDlgItemMessageA(d, id, kSetValue, kResetIntByValue, v); }
// WM_COMMAND carries the control id in the low word of wp and the notification code in the high
// word. Codes 4, 5 and 8 count as a new value; with another code a positioner's message changes
// neither the record nor the preview.
bool IsPositionerChange(WPARAM wp) {
    const int code = HIWORD(wp);
    return code == 4 || code == 5 || code == 8;
}

// The filter's defaults, when the record carries a header.
KUVPointer<KUV> DefaultsOf(FilterImage* image, FilterHeader* header) {
    // Without a header the pointer is empty; StructOf then gives null and the callers skip the
    // reset values they would have taken from the defaults.
    return KUVPointer<KUV>(header ? GetFilterDefKuv(image, header) : nullptr);
}

// block must point to at least size bytes. The size is given once, on attaching, and a later
// RestartPreview passes a pointer alone, so it has to point to the same kind of block as here. A
// record without progress gets a preview without callback and user data.
template <class Record>
void StartPreview(HWND d, Record* r, PreviewBlockApplyFunc preview, const void* block, int32_t size) {
    HWND control = GetDlgItem(d, kPreviewId);
    FilterProgress* p = r->progress;
    AttachPreview(control, r->image, preview, size, nullptr, p ? p->previewReady : nullptr, p ? p->userData : nullptr);
    SetPreviewParams(control, block);
}

void RestartPreview(HWND d, const void* block) { SetPreviewParams(GetDlgItem(d, kPreviewId), block); }

// Declared ahead of the dialog procedures that call it. The body stands near the end of the file,
// after the declaration of CallFilterDialogTestHook, which must lie outside the unnamed namespace
// to name the function in dialogs.cpp.
void CallTestHook(HWND d);

// OK: the preview's finished result copied into the target ends with 31, else 1
// (the filter then runs itself).
void Confirm(HWND d, FilterImage* image, uint8_t* accepted) {
    *accepted = 1;
    HWND preview = GetDlgItem(d, kPreviewId);
    // The tests run from left to right and stop at the first failure: the copy is asked for only
    // when there is a target and the preview reports that it is complete. A failed copy gives
    // FILTER_ACCEPTED as well, so the filter does the work.
    const bool inPlace = image && image->target && SendMessageA(preview, PREVIEW_ISCOMPLETE, 0, 0) == 1 &&
                         SendMessageA(preview, PREVIEW_COPYRESULT, 0, LPARAM(image->target)) == 1;
    EndDialog(d, inPlace ? kResultInPlace : FILTER_ACCEPTED);
}

// What every adjustment dialog does alike after WM_INITDIALOG: its record from
// the property (removed on WM_DESTROY), OK, Cancel, colours and font from the
// owner. The record when the dialog's own handling is to follow, else NULL with
// the answer set.
template <class Record>
Record* ForOwnHandling(HWND d, UINT m, WPARAM wp, LPARAM lp, const char* property, INT_PTR* answer) {
    *answer = FALSE;
    // Messages that reach the dialog before WM_INITDIALOG has set the property, or after
    // WM_DESTROY has removed it, find no record and are answered FALSE, which leaves them to the
    // default handling.
    auto* r = static_cast<Record*>(GetPropA(d, property));
    if (!r) return nullptr;
    // Only the property goes. The record belongs to the caller, who still reads the accepted flag
    // and the values after the dialog has closed.
    if (m == WM_DESTROY) {
        RemovePropA(d, property);
        return nullptr;
    }
    if (m == WM_COMMAND && LOWORD(wp) == IDOK) {
        Confirm(d, r->image, &r->accepted);
        *answer = TRUE;
        return nullptr;
    }
    // The values edited so far stay in the record on Cancel. The cleared accepted flag is what
    // tells this ending apart, since the dialog's result here is 1 and not 0.
    if (m == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
        r->accepted = 0;
        EndDialog(d, 1);  // editParams answers 0 for it
        *answer = TRUE;
        return nullptr;
    }
    // The WM_CTLCOLOR messages have consecutive numbers from MSGBOX to STATIC, so one range test
    // takes in edit fields, list boxes, buttons and the dialog itself too. An owner that answers
    // 0, or no owner, leaves the answer FALSE and the dialog keeps its default look.
    if ((m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC) || m == WM_GETFONT) {
        HWND owner = GetParent(d);
        const LRESULT result = owner ? SendMessageA(owner, m, wp, lp) : 0;
        if (!result) return nullptr;
        // A dialog procedure returns the brush of a WM_CTLCOLOR message directly, but for
        // WM_GETFONT its return value only says whether the message was handled. The font handle
        // therefore has to go through DWLP_MSGRESULT, with TRUE as the answer.
        if (m == WM_GETFONT) {
            SetWindowLongPtrA(d, DWLP_MSGRESULT, result);
            *answer = TRUE;
        } else {
            *answer = INT_PTR(result);
        }
        return nullptr;
    }
    return r;
}

// The procedures of this file run their whole body through here, so that an exception, for
// instance from reading a variable of the defaults, does not unwind through the window dispatch.
// FALSE is the answer handed to the guard for that case.
template <class Work>
INT_PTR Guarded(Work&& work) {
    return GuardFilterCall<INT_PTR>(FALSE, work);
}

// Brightness & Contrast, Posterize, Threshold: positioners of int values ----

struct IntControl {
    int id;
    const char* variable;
    int32_t offset;  // of the value in the record
};

// One form describes a dialog completely for IntDialogProc, so another dialog of int positioners
// takes a control table and a form but no new procedure. The first control has a special part:
// without wholeRecord its value alone is the block the preview gets.
struct IntDialog {
    const char* property;
    PreviewBlockApplyFunc preview;
    const IntControl* controls;
    int count;
    bool wholeRecord;   // the preview copies the whole record, else the first value alone
    bool histogram;     // the luminance histogram of the source into 27602
    int32_t recordSize;
};

// The offset counts bytes from the start of the record, hence the step through uint8_t. It must
// come from offsetof on the record type the dialog is really opened with, and the member there
// must be an int32_t.
template <class Record>
int32_t* ValueAt(Record* r, int32_t offset) {
    return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(r) + offset);
}

constexpr IntControl kBrightnessContrastControls[] = {
    {27610, "brightness", int32_t(offsetof(BrightnessContrastRecord, values.brightness))},
    {27615, "contrast", int32_t(offsetof(BrightnessContrastRecord, values.contrast))},
};
constexpr IntControl kPosterizeControls[] = {
    {27645, "number of levels", int32_t(offsetof(PosterizeRecord, values.levels))}};
constexpr IntControl kThresholdControls[] = {
    {27640, "threshold level", int32_t(offsetof(ThresholdRecord, values.level))}};

// Both values shape the picture, so the preview needs the whole record and its full size.
// Posterize and Threshold have one value each and hand over just those four bytes.
constexpr IntDialog kBrightnessContrastForm{"contrast parameters", BrightnessContrastPreview,
                                            kBrightnessContrastControls, 2, true, false,
                                            int32_t(sizeof(BrightnessContrastRecord))};
// Posterize keeps its record under the same property name as Threshold.
constexpr IntDialog kPosterizeForm{"threshold value", PosterizePreview, kPosterizeControls, 1, false, false,
                                   int32_t(sizeof(PosterizeRecord))};
constexpr IntDialog kThresholdForm{"threshold value", ThresholdPreview, kThresholdControls, 1, false, true,
                                   int32_t(sizeof(ThresholdRecord))};

// The record's header, progress and image sit at the same places in every record.
using AnyRecord = AdjustmentDialogRecord<int32_t>;

// The form is a template argument because a DLGPROC has no room for an extra parameter. Each form
// yields a procedure of its own with the plain signature Windows expects.
template <const IntDialog& Form>
INT_PTR CALLBACK IntDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return Guarded([&]() -> INT_PTR {
        if (m == WM_INITDIALOG) {
            // The record is really a BrightnessContrastRecord, PosterizeRecord or ThresholdRecord.
            // Through this type only the members common to them may be used; the values are
            // reached by ValueAt with the offsets from the form.
            auto* r = reinterpret_cast<AnyRecord*>(lp);
            SetPropA(d, Form.property, r);
            for (int i = 0; i < Form.count; ++i)
                SetPositionerInt(d, Form.controls[i].id, *ValueAt(r, Form.controls[i].offset));
            KUVPointer<KUV> defaults = DefaultsOf(r->image, r->header);
            // The reset value is a separate setting of the positioner, so the current value put in
            // above stays. Variable names in the control tables must match those of the filter's
            // defaults.
            if (KUV_Struct* def = StructOf(defaults.get()))
                for (int i = 0; i < Form.count; ++i)
                    SetPositionerReset(d, Form.controls[i].id, def->getVarAsInt(Form.controls[i].variable));
            if (Form.histogram) {
                // Counted once, from the source image, so the histogram does not follow the
                // threshold while it is being moved.
                int32_t counts[256];
                LuminanceHistogram(r->image ? r->image->source : nullptr, counts);
                SubclassHistogram(GetDlgItem(d, kHistogramId), 256, counts);
            }
            const void* block = Form.wholeRecord ? static_cast<const void*>(r) : ValueAt(r, Form.controls[0].offset);
            StartPreview(d, r, Form.preview, block, Form.wholeRecord ? Form.recordSize : int32_t(sizeof(int32_t)));
            CallTestHook(d);
            return TRUE;
        }
        INT_PTR answer;
        auto* r = ForOwnHandling<AnyRecord>(d, m, wp, lp, Form.property, &answer);
        if (!r || m != WM_COMMAND || !IsPositionerChange(wp)) return answer;
        for (int i = 0; i < Form.count; ++i) {
            if (LOWORD(wp) != Form.controls[i].id) continue;
            *ValueAt(r, Form.controls[i].offset) = PositionerInt(d, Form.controls[i].id);
            // The same choice of block as on WM_INITDIALOG. The preview was attached with that
            // size, so passing the single value where the whole record is expected would make it
            // read past the value.
            RestartPreview(d, Form.wholeRecord ? static_cast<const void*>(r) : ValueAt(r, Form.controls[0].offset));
            return TRUE;
        }
        return FALSE;
    });
}

// Color Balance -----------------------------------------------------------------

enum : int {
    kRedId = 27620, kGreenId = 27625, kBlueId = 27630, kPreserveId = 27635,
    kShadowsId = 27636, kMidtonesId = 27637, kHighlightsId = 27638
};
constexpr int kChannelIds[3] = {kRedId, kGreenId, kBlueId};
constexpr char kBalanceProperty[] = "balance parameters";

// Each colour has an array indexed by tone: 0 shadows, 1 midtones, 2 highlights. Any c other than
// 0 or 1 means blue.
int32_t* ChannelOf(ColorBalanceValues& v, int c) { return c == 0 ? v.red : c == 1 ? v.green : v.blue; }

// Relies on the three radio buttons having consecutive ids in the order of the tones: tone 2 gives
// 27636 + 2 = 27638, the highlights. The three positioners are shared by the tones, so they have
// to be refilled at each switch.
void ShowTone(HWND d, ColorBalanceValues& v) {
    CheckRadioButton(d, kShadowsId, kHighlightsId, kShadowsId + v.currentTone);
    for (int c = 0; c < 3; ++c) SetPositionerInt(d, kChannelIds[c], ChannelOf(v, c)[v.currentTone]);
}

INT_PTR CALLBACK ColorBalanceDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return Guarded([&]() -> INT_PTR {
        if (m == WM_INITDIALOG) {
            auto* r = reinterpret_cast<ColorBalanceRecord*>(lp);
            SetPropA(d, kBalanceProperty, r);
            ColorBalanceValues& v = r->values;
            // The dialog opens on the midtones whatever tone the record held, and the radio button
            // checked below has to agree with this index.
            v.currentTone = 1;
            CheckRadioButton(d, kShadowsId, kHighlightsId, kMidtonesId);
            CheckDlgButton(d, kPreserveId, v.preserveLuminance ? BST_CHECKED : BST_UNCHECKED);
            KUVPointer<KUV> defaults = DefaultsOf(r->image, r->header);
            if (KUV_Struct* def = StructOf(defaults.get())) {
                KUV* mid = def->containsVar("midtones") ? def->getVar("midtones") : nullptr;
                if (auto* a = mid ? dynamic_cast<KUV_Array*>(mid) : nullptr)
                    for (int c = 0; c < 3 && c < a->countVars(); ++c)
                        SetPositionerReset(d, kChannelIds[c], a->getVarAsInt(c));
            }
            for (int c = 0; c < 3; ++c) {
                SetPositionerReset(d, kChannelIds[c], ChannelOf(v, c)[1]);
                SetPositionerInt(d, kChannelIds[c], ChannelOf(v, c)[1]);
            }
            StartPreview(d, r, ColorBalancePreview, r, int32_t(sizeof(ColorBalanceRecord)));
            CallTestHook(d);
            return TRUE;
        }
        INT_PTR answer;
        auto* r = ForOwnHandling<ColorBalanceRecord>(d, m, wp, lp, kBalanceProperty, &answer);
        if (!r || m != WM_COMMAND) return answer;
        ColorBalanceValues& v = r->values;
        const int id = LOWORD(wp);
        for (int c = 0; c < 3; ++c) {
            if (id != kChannelIds[c] || !IsPositionerChange(wp)) continue;
            // The value goes to the tone now selected, after LimitAdjustment. The other two tones
            // of this colour keep what they have, and the preview gets the whole record with all
            // nine numbers.
            ChannelOf(v, c)[v.currentTone] = LimitAdjustment(PositionerInt(d, id));
            RestartPreview(d, r);
            return TRUE;
        }
        if (id == kPreserveId && HIWORD(wp) == BN_CLICKED) {
            v.preserveLuminance = IsDlgButtonChecked(d, kPreserveId) == BST_CHECKED ? 1 : 0;
            RestartPreview(d, r);
            return TRUE;
        }
        if (id >= kShadowsId && id <= kHighlightsId && HIWORD(wp) == BN_CLICKED) {
            // Another tone's values in the positioners; the preview stays as it is.
            v.currentTone = id - kShadowsId;
            ShowTone(d, v);
            return TRUE;
        }
        return FALSE;
    });
}


// Levels ----------------------------------------------------------------------

enum : int {
    kChannelComboId = 27604, kTriSliderId = 27675, kRampId = 27601, kBiSliderId = 27676,
    kInBlackId = 27650, kInWhiteId = 27655, kGammaId = 27670, kOutBlackId = 27660, kOutWhiteId = 27665
};
enum : WPARAM { kMinimumInt = 0x1001, kMaximumInt = 0x1002, kFloatByPointer = 0x800, kResetFloatBits = 0x1803 };
constexpr char kLevelsProperty[] = "levels value";
constexpr const char* kChannelLabels[4] = {"RGB", "Red", "Green", "Blue"};

// The control writes the float through the pointer instead of returning it, as a message result is
// an integer. v starts at 0, which is what the caller gets if nothing is written.
float FloatPositioner(HWND d, int id) {
    float v = 0;
    SendDlgItemMessageA(d, id, kGetValue, kFloatByPointer, LPARAM(&v));
    return v;
}
void SetFloatPositioner(HWND d, int id, float v) { SendDlgItemMessageA(d, id, kSetValue, kFloatByPointer, LPARAM(&v)); }
// Here the float's bit pattern itself travels in lp, not a pointer to it. A plain conversion to an
// integer would drop the fraction, so a gamma of 1.5 would arrive as 1.
void SetFloatReset(HWND d, int id, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    SendDlgItemMessageA(d, id, kSetValue, kResetFloatBits, LPARAM(bits));
}

// The middle thumb's fraction for a gamma, and back.
float FractionOfGamma(float gamma) { return 1.0f / std::pow(2.0f, gamma); }
// Gamma 1 puts the thumb at 1/2, the middle; gamma 2 at 1/4. Back again, 1/4 gives log 4 / log 2 =
// 2. A fraction of 0 or less has no finite logarithm to offer and yields 10 instead.
float GammaOfFraction(float f) { return f > 0 ? std::log(1.0f / f) / std::log(2.0f) : 10.0f; }

// Keeps the black input below the white one by bounding each positioner with the other's value.
// With inputs 20 and 200 and apart 1, black may go up to 199 and white down to 21. With apart 0
// the two may meet.
void SetInputLimits(HWND d, const LevelsChannel& c, int32_t apart) {
    SendDlgItemMessageA(d, kInBlackId, kSetValue, kMaximumInt, c.uDomain - apart);
    SendDlgItemMessageA(d, kInWhiteId, kSetValue, kMinimumInt, c.lDomain + apart);
}

void ShowLevelsChannel(HWND d, const LevelsChannel& c, int32_t apart) {
    // The limits come before the values: those still set belong to the channel shown before, and
    // the new channel's inputs may lie outside them.
    SetInputLimits(d, c, apart);
    SetPositionerInt(d, kInBlackId, c.lDomain);
    SetPositionerInt(d, kInWhiteId, c.uDomain);
    SetFloatPositioner(d, kGammaId, c.gamma);
    SetPositionerInt(d, kOutBlackId, c.lRange);
    SetPositionerInt(d, kOutWhiteId, c.uRange);
    SendDlgItemMessageA(d, kTriSliderId, 0x407, 0, c.lDomain);
    SendDlgItemMessageA(d, kTriSliderId, 0x409, 0, c.uDomain);
    float f = FractionOfGamma(c.gamma);
    SendDlgItemMessageA(d, kTriSliderId, 0x40D, 0, LPARAM(&f));
    // The two slider kinds number their messages differently: 0x407 carries the lower input to the
    // three-thumb slider above but the upper output to this two-thumb one. Numbers must not be
    // carried over from one to the other.
    SendDlgItemMessageA(d, kBiSliderId, 0x406, 0, c.lRange);
    SendDlgItemMessageA(d, kBiSliderId, 0x407, 0, c.uRange);
}

// The histogram of the current channel: for RGB what the RGB table receives
// (the source mapped with the channel tables alone), else the source's channel.
void ShowLevelsHistogram(HWND d, LevelsRecord* r, bool repaint) {
    int32_t counts[256] = {};
    WrenImage* source = r->image ? r->image->source : nullptr;
    const int32_t channel = r->values.currentChannel;
    // The RGB curve is applied after the channel curves, so its input is not the source itself. A
    // copy of the values gets a neutral RGB entry, 0 to 255 onto 0 to 255 with gamma 1, and is run
    // into a scratch image; the record stays untouched. If no scratch image can be made, the
    // counts stay 0.
    if (channel == 0 && source) {
        if (WrenImage* scratch = WrenImageCreate(source->width, source->height, 1)) {
            LevelsValues copy = r->values;
            copy.channel[0] = LevelsChannel{0, 255, 0, 255, 1.0f};
            LevelsImage(scratch, source, copy);
            ImageHistogram(scratch, 0, 256, counts);
            WrenImageFree(scratch);
        }
    } else {
        ImageHistogram(source, channel, 256, counts);
    }
    HWND view = GetDlgItem(d, kHistogramId);
    SendMessageA(view, HISTOGRAM_SETDATA, 256, LPARAM(counts));
    if (repaint) InvalidateRect(view, nullptr, TRUE);
}

INT_PTR CALLBACK LevelsDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return Guarded([&]() -> INT_PTR {
        if (m == WM_INITDIALOG) {
            auto* r = reinterpret_cast<LevelsRecord*>(lp);
            SetPropA(d, kLevelsProperty, r);
            LevelsValues& v = r->values;
            v.currentChannel = 0;
            // All four channels are brought into range at once, since the combo box can show any
            // of them later without limiting it first.
            for (LevelsChannel& c : v.channel) c = LimitLevels(c);
            SetInputLimits(d, v.channel[0], 0);
            int32_t counts[256];
            ImageHistogram(r->image ? r->image->source : nullptr, 0, 256, counts);
            SubclassHistogram(GetDlgItem(d, kHistogramId), 256, counts);
            SubclassTriSlider(GetDlgItem(d, kTriSliderId));
            SendDlgItemMessageA(d, kTriSliderId, 0x40B, 0, 255);
            SubclassBiSlider(GetDlgItem(d, kBiSliderId));
            SendDlgItemMessageA(d, kBiSliderId, 0x409, 0, 255);
            SubclassGreyRamp(GetDlgItem(d, kRampId));
            for (const char* label : kChannelLabels)
                SendDlgItemMessageA(d, kChannelComboId, CB_ADDSTRING, 0, LPARAM(label));
            SendDlgItemMessageA(d, kChannelComboId, CB_SETCURSEL, 0, 0);
            KUVPointer<KUV> defaults = DefaultsOf(r->image, r->header);
            if (KUV_Struct* def = StructOf(defaults.get())) {
                KUV* rgb = def->containsVar("RGB") ? def->getVar("RGB") : nullptr;
                if (KUV_Struct* c = StructOf(rgb)) {
                    SetPositionerReset(d, kInBlackId, c->getVarAsInt("lDomain"));
                    SetPositionerReset(d, kInWhiteId, c->getVarAsInt("uDomain"));
                    SetPositionerReset(d, kOutBlackId, c->getVarAsInt("lRange"));
                    SetPositionerReset(d, kOutWhiteId, c->getVarAsInt("uRange"));
                    SetFloatReset(d, kGammaId, float(c->getVarAsDouble("gamma")));
                }
            }
            ShowLevelsChannel(d, v.channel[0], 0);
            StartPreview(d, r, LevelsPreview, r, int32_t(sizeof(LevelsRecord)));
            CallTestHook(d);
            return TRUE;
        }
        INT_PTR answer;
        auto* r = ForOwnHandling<LevelsRecord>(d, m, wp, lp, kLevelsProperty, &answer);
        if (!r || m != WM_COMMAND) return answer;
        LevelsValues& v = r->values;
        // Bound to the channel current at the start of the message. The combo box case changes the
        // current channel, so it addresses the new one itself and returns before the common end,
        // which works on c.
        LevelsChannel& c = v.channel[std::clamp(v.currentChannel, 0, 3)];
        const int id = LOWORD(wp);
        const bool change = IsPositionerChange(wp);
        switch (id) {
        case kInBlackId:
            if (!change) return FALSE;
            c.lDomain = PositionerInt(d, id);
            // A typed input moves the slider's thumb and tightens the opposite positioner: black
            // at 30 means white may not go below 31. The white case mirrors this, so the two
            // inputs cannot cross.
            SendDlgItemMessageA(d, kTriSliderId, 0x407, 0, c.lDomain);
            SendDlgItemMessageA(d, kInWhiteId, kSetValue, kMinimumInt, c.lDomain + 1);
            break;
        case kInWhiteId:
            if (!change) return FALSE;
            c.uDomain = PositionerInt(d, id);
            SendDlgItemMessageA(d, kTriSliderId, 0x409, 0, c.uDomain);
            SendDlgItemMessageA(d, kInBlackId, kSetValue, kMaximumInt, c.uDomain - 1);
            break;
        case kGammaId: {
            if (!change) return FALSE;
            c.gamma = FloatPositioner(d, id);
            // Limited before the conversion, so that the middle thumb stands where the gamma that
            // is kept belongs, not where the one typed would.
            c = LimitLevels(c);
            float f = FractionOfGamma(c.gamma);
            SendDlgItemMessageA(d, kTriSliderId, 0x40D, 0, LPARAM(&f));
            break;
        }
        case kOutBlackId:
        case kOutWhiteId:
            if (!change) return FALSE;
            (id == kOutBlackId ? c.lRange : c.uRange) = PositionerInt(d, id);
            SendDlgItemMessageA(d, kBiSliderId, id == kOutBlackId ? 0x406 : 0x407, 0,
                                id == kOutBlackId ? c.lRange : c.uRange);
            break;
        // The slider is the source here and the positioners follow. f starts at 0.5, which means
        // gamma 1 if the control leaves it unwritten. All three values are limited first, so the
        // positioners show what the record holds.
        case kTriSliderId: {
            c.lDomain = int32_t(SendDlgItemMessageA(d, kTriSliderId, 0x401, 0, 0));
            c.uDomain = int32_t(SendDlgItemMessageA(d, kTriSliderId, 0x403, 0, 0));
            float f = 0.5f;
            SendDlgItemMessageA(d, kTriSliderId, 0x40C, 0, LPARAM(&f));
            c.gamma = GammaOfFraction(f);
            c = LimitLevels(c);
            SetPositionerInt(d, kInBlackId, c.lDomain);
            SetPositionerInt(d, kInWhiteId, c.uDomain);
            SetFloatPositioner(d, kGammaId, c.gamma);
            SetInputLimits(d, c, 1);
            break;
        }
        case kBiSliderId:
            c.lRange = int32_t(SendDlgItemMessageA(d, kBiSliderId, 0x401, 0, 0));
            c.uRange = int32_t(SendDlgItemMessageA(d, kBiSliderId, 0x402, 0, 0));
            SetPositionerInt(d, kOutBlackId, c.lRange);
            SetPositionerInt(d, kOutWhiteId, c.uRange);
            break;
        case kChannelComboId: {
            if (HIWORD(wp) != CBN_SELCHANGE) return FALSE;
            const LRESULT sel = SendDlgItemMessageA(d, kChannelComboId, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL answers -1 when nothing is selected; that and anything beyond the four
            // labels fall back to the RGB channel, which keeps the index valid for the arrays.
            v.currentChannel = sel >= 0 && sel < 4 ? int32_t(sel) : 0;
            ShowLevelsChannel(d, v.channel[v.currentChannel], 1);
            ShowLevelsHistogram(d, r, true);
            return TRUE;  // the preview stays as it is
        }
        default: return FALSE;
        }
        // Every case that changed a number arrives here. The channel is limited once more before
        // the preview is given the record, so the preview does not work with inputs or outputs
        // outside the allowed range.
        c = LimitLevels(c);
        RestartPreview(d, r);
        return TRUE;
    });
}

// Level Curves ------------------------------------------------------------------

enum : int { kCurveEditorId = 27605, kSplineId = 27677, kArbitraryId = 27678 };
constexpr char kCurvesProperty[] = "curves parameters";

LRESULT FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return LRESULT(bits);
}
float FloatFromBits(LRESULT r) {
    const uint32_t bits = uint32_t(r);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// At least 1 in each direction, because the width and height are divisors when knots and map
// positions are converted between pixels and the range 0 to 255.
SIZE EditorSize(HWND editor) {
    RECT rc{};
    GetClientRect(editor, &rc);
    return SIZE{std::max<LONG>(rc.right, 1), std::max<LONG>(rc.bottom, 1)};
}

void CheckModeButton(HWND d, const CurvesValues& v) {
    CheckRadioButton(d, kSplineId, kArbitraryId, v.arbitrary[v.currentChannel] ? kArbitraryId : kSplineId);
}

// The editor's curve sampled into the current channel's map; a value that is
// not finite counts as 0.
void ReadCurveMap(HWND editor, CurvesChannel& c) {
    for (int i = 0; i < 256; ++i) {
        // The test for a finite value has to come first: clamp passes a NaN through, and
        // converting that to a byte is undefined. The conversion cuts the fraction off, so 127.9
        // is stored as 127.
        const float y = FloatFromBits(SendMessageA(editor, 0x405, 0, FloatBits(float(i))));
        c.map[i] = uint8_t(std::isfinite(y) ? std::clamp(y, 0.0f, 255.0f) : 0.0f);
    }
}

// Goes over every entry, filled or not, so each must be null or come from malloc. Clearing the
// pointers makes a second call harmless, as happens when WM_INITDIALOG gives up and WM_DESTROY
// follows.
void FreeSavedEditors(CurvesValues& v) {
    for (void*& p : v.savedEditor) {
        std::free(p);
        p = nullptr;
    }
}

INT_PTR CALLBACK CurvesDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return Guarded([&]() -> INT_PTR {
        if (m == WM_INITDIALOG) {
            auto* r = reinterpret_cast<CurvesRecord*>(lp);
            SetPropA(d, kCurvesProperty, r);
            CurvesValues& v = r->values;
            v.currentChannel = 0;
            for (const char* label : kChannelLabels)
                SendDlgItemMessageA(d, kChannelComboId, CB_ADDSTRING, 0, LPARAM(label));
            SendDlgItemMessageA(d, kChannelComboId, CB_SETCURSEL, 0, 0);
            HWND editor = GetDlgItem(d, kCurveEditorId);
            if (SubclassGraphWindow(editor) != 0) {
                EndDialog(d, 0);
                return TRUE;
            }
            SendMessageA(editor, 0x409, 0, FloatBits(0.0f));
            SendMessageA(editor, 0x402, 0, FloatBits(255.0f));
            SendMessageA(editor, 0x40B, 0, FloatBits(0.0f));
            SendMessageA(editor, 0x404, 0, FloatBits(255.0f));
            const SIZE size = EditorSize(editor);
            const auto stateSize = size_t(SendMessageA(editor, 0x40C, 0, 0));
            // One editor is loaded with each channel in turn and its state saved. Counting down
            // leaves channel 0 in it at the end, which matches the current channel and the
            // selection of the combo box.
            for (int k = 3; k >= 0; --k) {
                CurvesChannel& c = v.channel[k];
                SendMessageA(editor, 0x407, 0, c.mode ? 1 : 0);
                if (!c.mode) {
                    v.arbitrary[k] = 1;
                    // Turns a map value into a window position, where y grows downwards: value 255
                    // lies at the top, y 0, and in a window 200 high value 128 gives 127 * 200 /
                    // 255 = 99.
                    auto at = [&](int x, int value) {
                        return MAKELPARAM(x, (255 - value) * size.cy / 255);
                    };
                    SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(0, c.map[0]));
                    // A freehand curve is put in by playing a mouse drag across the full width,
                    // one pixel at a time, so that no column is left out. In a window 200 wide,
                    // column 100 takes entry 100 * 255 / 200 = 127 of the map.
                    for (int x = 1; x < size.cx; ++x)
                        SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, at(x, c.map[std::min<LONG>(x * 255 / size.cx, 255)]));
                    SendMessageA(editor, WM_LBUTTONUP, 0,
                                 at(size.cx - 1, c.map[std::min<LONG>((size.cx - 1) * 255 / size.cx, 255)]));
                } else {
                    v.arbitrary[k] = 0;
                    while (SendMessageA(editor, 0x40F, 0, 0) > 0) SendMessageA(editor, 0x410, 0, 0);
                    // The count in the record is clamped before use, as it indexes the fixed knot
                    // arrays. Knots are held on a scale of 0 to 255 and scaled to the window: 51
                    // in a window 200 wide becomes pixel 40.
                    for (int32_t i = 0; i < std::clamp(c.knotCount, 0, kMaxCurveKnots); ++i)
                        SendMessageA(editor, 0x411, 0,
                                     MAKELPARAM(c.knotX[i] * size.cx / 255, c.knotY[i] * size.cy / 255));
                }
                v.savedEditor[k] = std::malloc(stateSize);
                if (!v.savedEditor[k]) {
                    FreeSavedEditors(v);
                    EndDialog(d, 0);
                    return TRUE;
                }
                SendMessageA(editor, 0x40D, 0, LPARAM(v.savedEditor[k]));
            }
            CheckModeButton(d, v);
            StartPreview(d, r, CurvesPreview, r, int32_t(sizeof(CurvesRecord)));
            CallTestHook(d);
            return TRUE;
        }
        auto* r = static_cast<CurvesRecord*>(GetPropA(d, kCurvesProperty));
        // Must run before ForOwnHandling, which answers WM_DESTROY itself and removes the
        // property, after which the record could not be found from the window any more.
        if (r && m == WM_DESTROY) FreeSavedEditors(r->values);
        if (r && m == WM_COMMAND && LOWORD(wp) == IDOK) {
            // Every channel's curve read back from its saved editor state.
            CurvesValues& v = r->values;
            HWND editor = GetDlgItem(d, kCurveEditorId);
            const SIZE size = EditorSize(editor);
            // The visible curve may have changed since its state was last saved, so it is stored
            // first; the loop would otherwise load an old state for the current channel. All this
            // precedes ForOwnHandling, which ends the dialog on OK.
            SendMessageA(editor, 0x40D, 0, LPARAM(v.savedEditor[v.currentChannel]));
            for (int k = 0; k < 4; ++k) {
                CurvesChannel& c = v.channel[k];
                SendMessageA(editor, 0x40E, 0, LPARAM(v.savedEditor[k]));
                c.mode = int32_t(SendMessageA(editor, 0x406, 0, 0));
                c.knotCount = std::clamp(int32_t(SendMessageA(editor, 0x40F, 0, 0)), 0, kMaxCurveKnots);
                for (int32_t i = 0; i < c.knotCount; ++i) {
                    const auto packed = uint32_t(SendMessageA(editor, 0x412, 0, i));
                    // Each half of the packed position is a signed 16-bit number, so a coordinate
                    // left of or above the window stays negative instead of becoming a large
                    // positive one. Pixel 40 of 200 goes back to 40 * 255 / 200 = 51.
                    c.knotX[i] = int32_t(int16_t(packed & 0xFFFF)) * 255 / size.cx;
                    c.knotY[i] = int32_t(int16_t(packed >> 16)) * 255 / size.cy;
                }
            }
        }
        INT_PTR answer;
        r = ForOwnHandling<CurvesRecord>(d, m, wp, lp, kCurvesProperty, &answer);
        if (!r || m != WM_COMMAND) return answer;
        CurvesValues& v = r->values;
        HWND editor = GetDlgItem(d, kCurveEditorId);
        switch (LOWORD(wp)) {
        case kCurveEditorId:
            // Only the current channel's map is sampled anew; the other three keep theirs from the
            // record. The preview works from the record, so the map has to be read before the
            // restart.
            ReadCurveMap(editor, v.channel[v.currentChannel]);
            RestartPreview(d, r);
            return TRUE;
        case kChannelComboId: {
            if (HIWORD(wp) != CBN_SELCHANGE) return FALSE;
            // The order matters: the editor is saved under the old channel's index before the
            // index changes, then the new channel's state is loaded. Saving after the change would
            // overwrite the new channel's curve with the old one.
            SendMessageA(editor, 0x40D, 0, LPARAM(v.savedEditor[v.currentChannel]));
            const LRESULT sel = SendDlgItemMessageA(d, kChannelComboId, CB_GETCURSEL, 0, 0);
            v.currentChannel = sel >= 0 && sel < 4 ? int32_t(sel) : 0;
            SendMessageA(editor, 0x40E, 0, LPARAM(v.savedEditor[v.currentChannel]));
            InvalidateRect(editor, nullptr, TRUE);
            CheckModeButton(d, v);
            return TRUE;
        }
        case kSplineId:
        case kArbitraryId: {
            const bool arbitrary = LOWORD(wp) == kArbitraryId;
            v.arbitrary[v.currentChannel] = arbitrary ? 1 : 0;
            // The editor's mode is the opposite of the arbitrary flag: 1 for a spline and 0 for a
            // freehand curve, the same sense as the channel's mode field.
            SendMessageA(editor, 0x407, 0, arbitrary ? 0 : 1);
            CheckModeButton(d, v);
            return TRUE;
        }
        default: return FALSE;
        }
    });
}

}  // namespace

// Test seam of the filter dialogs (dialogs.cpp): called at the end of WM_INITDIALOG.
void CallFilterDialogTestHook(HWND dialog);

namespace {
void CallTestHook(HWND d) { CallFilterDialogTestHook(d); }
}  // namespace

// The dialog procedure of an adjustment template, or NULL for another template.
DLGPROC AdjustmentDialogProc(int32_t templateId) {
    // A null answer makes RunDialog give up with 0, so a new adjustment dialog needs a case here
    // besides its template.
    switch (templateId) {
    case kBrightnessContrastDialog: return IntDialogProc<kBrightnessContrastForm>;
    case kPosterizeDialog: return IntDialogProc<kPosterizeForm>;
    case kThresholdDialog: return IntDialogProc<kThresholdForm>;
    case kColorBalanceDialog: return ColorBalanceDialogProc;
    case kLevelsDialog: return LevelsDialogProc;
    case kCurvesDialog: return CurvesDialogProc;
    default: return nullptr;
    }
}
