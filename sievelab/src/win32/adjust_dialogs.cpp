// The dialogs of the colour adjustments: each edits its filter's record, the
// preview works on a copy of the record (or of its one value), and OK writes
// the values back through editParams.
#include <windows.h>

#include <atomic>

#include "color_adjust.h"
#include "kuv_pointer.h"
#include "sievelab_preview.h"
#include "win32/histogram.h"
#include "wrenmix.h"

namespace {

enum : UINT { kGetValue = 0x520, kSetValue = 0x521 };
enum : WPARAM { kIntByValue = 0x1000, kResetIntByValue = 0x1003 };
enum : int { kPreviewId = 27607, kHistogramId = 27602 };
// OK with the preview's result in place: accepted, done, and no finishing part left.
constexpr INT_PTR kResultInPlace = 31;

KUV_Struct* StructOf(KUV* k) { return k ? dynamic_cast<KUV_Struct*>(k) : nullptr; }

int32_t PositionerInt(HWND d, int id) { return int32_t(SendDlgItemMessageA(d, id, kGetValue, kIntByValue, 0)); }
void SetPositionerInt(HWND d, int id, int32_t v) { SendDlgItemMessageA(d, id, kSetValue, kIntByValue, v); }
void SetPositionerReset(HWND d, int id, int32_t v) { SendDlgItemMessageA(d, id, kSetValue, kResetIntByValue, v); }
bool IsPositionerChange(WPARAM wp) {
    const int code = HIWORD(wp);
    return code == 4 || code == 5 || code == 8;
}

// The filter's defaults, when the record carries a header.
KUVPointer<KUV> DefaultsOf(FilterImage* image, FilterHeader* header) {
    return KUVPointer<KUV>(header ? GetFilterDefKuv(image, header) : nullptr);
}

template <class Record>
void StartPreview(HWND d, Record* r, PreviewBlockApplyFunc preview, const void* block, int32_t size) {
    HWND control = GetDlgItem(d, kPreviewId);
    FilterProgress* p = r->progress;
    AttachPreview(control, r->image, preview, size, nullptr, p ? p->previewReady : nullptr, p ? p->userData : nullptr);
    SetPreviewParams(control, block);
}

void RestartPreview(HWND d, const void* block) { SetPreviewParams(GetDlgItem(d, kPreviewId), block); }

void CallTestHook(HWND d);

// OK: the preview's finished result copied into the target ends with 31, else 1
// (the filter then runs itself).
void Confirm(HWND d, FilterImage* image, uint8_t* accepted) {
    *accepted = 1;
    HWND preview = GetDlgItem(d, kPreviewId);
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
    auto* r = static_cast<Record*>(GetPropA(d, property));
    if (!r) return nullptr;
    if (m == WM_DESTROY) {
        RemovePropA(d, property);
        return nullptr;
    }
    if (m == WM_COMMAND && LOWORD(wp) == IDOK) {
        Confirm(d, r->image, &r->accepted);
        *answer = TRUE;
        return nullptr;
    }
    if (m == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
        r->accepted = 0;
        EndDialog(d, 1);  // editParams answers 0 for it
        *answer = TRUE;
        return nullptr;
    }
    if ((m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC) || m == WM_GETFONT) {
        HWND owner = GetParent(d);
        const LRESULT result = owner ? SendMessageA(owner, m, wp, lp) : 0;
        if (!result) return nullptr;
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

struct IntDialog {
    const char* property;
    PreviewBlockApplyFunc preview;
    const IntControl* controls;
    int count;
    bool wholeRecord;   // the preview copies the whole record, else the first value alone
    bool histogram;     // the luminance histogram of the source into 27602
    int32_t recordSize;
};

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

template <const IntDialog& Form>
INT_PTR CALLBACK IntDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return Guarded([&]() -> INT_PTR {
        if (m == WM_INITDIALOG) {
            auto* r = reinterpret_cast<AnyRecord*>(lp);
            SetPropA(d, Form.property, r);
            for (int i = 0; i < Form.count; ++i)
                SetPositionerInt(d, Form.controls[i].id, *ValueAt(r, Form.controls[i].offset));
            KUVPointer<KUV> defaults = DefaultsOf(r->image, r->header);
            if (KUV_Struct* def = StructOf(defaults.get()))
                for (int i = 0; i < Form.count; ++i)
                    SetPositionerReset(d, Form.controls[i].id, def->getVarAsInt(Form.controls[i].variable));
            if (Form.histogram) {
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

int32_t* ChannelOf(ColorBalanceValues& v, int c) { return c == 0 ? v.red : c == 1 ? v.green : v.blue; }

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

}  // namespace

// Test seam of the filter dialogs (dialogs.cpp): called at the end of WM_INITDIALOG.
void CallFilterDialogTestHook(HWND dialog);

namespace {
void CallTestHook(HWND d) { CallFilterDialogTestHook(d); }
}  // namespace

// The dialog procedure of an adjustment template, or NULL for another template.
DLGPROC AdjustmentDialogProc(int32_t templateId) {
    switch (templateId) {
    case kBrightnessContrastDialog: return IntDialogProc<kBrightnessContrastForm>;
    case kPosterizeDialog: return IntDialogProc<kPosterizeForm>;
    case kThresholdDialog: return IntDialogProc<kThresholdForm>;
    case kColorBalanceDialog: return ColorBalanceDialogProc;
    default: return nullptr;
    }
}
