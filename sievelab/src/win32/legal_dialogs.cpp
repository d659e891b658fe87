// The dialogs of Complex NTSC and PAL Legalize (four limits kept in order) and
// of Mark NTSC and PAL Illegal Colors (two limits, an alpha and the embedded
// colour picker), each with its live preview.
#include <windows.h>

#include <cstdlib>

#include "filter_dialog.h"
#include "huechooser.h"
#include "kuv_pointer.h"
#include "legal_dialogs.h"
#include "legal_filters.h"
#include "sievelab_preview.h"

namespace {

enum : UINT { kGetValue = 0x520, kSetValue = 0x521 };
enum : WPARAM { kIntByValue = 0x1000, kMinimumByValue = 0x1001, kMaximumByValue = 0x1002, kResetByValue = 0x1003 };
enum : int { kPreviewId = 27607, kPickerFrameId = 27609, kPickerNoticeId = 27603 };

KUV_Struct* StructOf(KUV* k) { return k ? dynamic_cast<KUV_Struct*>(k) : nullptr; }

int32_t PositionerInt(HWND d, int id) { return int32_t(SendDlgItemMessageA(d, id, kGetValue, kIntByValue, 0)); }
void SetPositioner(HWND d, int id, WPARAM which, int32_t v) { SendDlgItemMessageA(d, id, kSetValue, which, v); }
bool IsValueChange(int code) { return code == 4 || code == 5 || code == 8; }

void RestartPreview(HWND d, KUV* params) { SetPreviewKuvParams(GetDlgItem(d, kPreviewId), params); }

// Runs a message handler; a throw of the value library never crosses the dispatch.
template <class Work>
INT_PTR Guarded(Work&& work) {
    return GuardFilterCall<INT_PTR>(FALSE, work);
}

// The context from the dialog's property (removed on WM_DESTROY, where the
// dialog's own clean-up still gets it), after the messages every filter
// dialog handles alike. NULL when nothing further is to be done.
FilterDialogContext* ContextFor(HWND d, UINT m, WPARAM wp, LPARAM lp, const char* property, INT_PTR* answer) {
    *answer = FALSE;
    auto* c = static_cast<FilterDialogContext*>(GetPropA(d, property));
    if (!c) return nullptr;
    if (m == WM_DESTROY) {
        RemovePropA(d, property);
        return c;
    }
    return HandleCommonFilterDialogMessage(d, m, wp, lp, c->image, answer) ? nullptr : c;
}

// Complex NTSC and PAL ----------------------------------------------------------

struct Limit {
    int id;
    const char* variable;
};
struct ComplexForm {
    const char* property;
    PreviewKuvApplyFunc preview;
    Limit hardLow, softLow, softHigh, hardHigh;
};
constexpr ComplexForm kComplexNtsc{"complex make NTSC legal properties", ComplexNtscPreview,
                                   {27725, "hard low  limit"}, {27735, "soft low  limit"},
                                   {27740, "soft high limit"}, {27730, "hard high limit"}};
constexpr ComplexForm kComplexPal{"complex make PAL legal properties", ComplexPalPreview,
                                  {27790, "hard low  limit"}, {27800, "soft low  limit"},
                                  {27805, "soft high limit"}, {27795, "hard high limit"}};

template <const ComplexForm& Form>
INT_PTR ComplexDialog(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    const Limit limits[] = {Form.hardLow, Form.softLow, Form.softHigh, Form.hardHigh};
    return Guarded([&]() -> INT_PTR {
        if (m == WM_INITDIALOG) {
            auto* c = reinterpret_cast<FilterDialogContext*>(lp);
            SetPropA(d, Form.property, c);
            if (KUV_Struct* p = StructOf(c->params))
                for (const Limit& l : limits) SetPositioner(d, l.id, kIntByValue, p->getVarAsInt(l.variable));
            if (c->header) {
                KUVPointer<KUV> defaults(GetFilterDefKuv(c->image, c->header));
                if (KUV_Struct* def = StructOf(defaults.get()))
                    for (const Limit& l : limits) SetPositioner(d, l.id, kResetByValue, def->getVarAsInt(l.variable));
            }
            HWND preview = GetDlgItem(d, kPreviewId);
            AttachKuvPreview(preview, c->image, Form.preview, nullptr, c->progress ? c->progress->previewReady : nullptr,
                             c->progress ? c->progress->userData : nullptr);
            SetPreviewKuvParams(preview, c->params);
            FilterDialogInitialised(d);
            return TRUE;
        }
        INT_PTR answer;
        FilterDialogContext* c = ContextFor(d, m, wp, lp, Form.property, &answer);
        if (!c || m != WM_COMMAND || !IsValueChange(HIWORD(wp))) return answer;
        const int id = LOWORD(wp);
        const Limit* moved = nullptr;
        for (const Limit& l : limits)
            if (l.id == id) moved = &l;
        if (!moved) return FALSE;
        const int32_t v = PositionerInt(d, id);
        if (KUV_Struct* p = StructOf(c->params)) p->setVar(moved->variable, v);
        // Each limit bounds its neighbours, so the four stay in order.
        if (id == Form.hardHigh.id) {
            SetPositioner(d, Form.softHigh.id, kMaximumByValue, v);
        } else if (id == Form.softHigh.id) {
            SetPositioner(d, Form.hardHigh.id, kMinimumByValue, v);
            SetPositioner(d, Form.softLow.id, kMaximumByValue, v);
        } else if (id == Form.softLow.id) {
            SetPositioner(d, Form.hardLow.id, kMaximumByValue, v);
            SetPositioner(d, Form.softHigh.id, kMinimumByValue, v);
        } else {
            SetPositioner(d, Form.softLow.id, kMinimumByValue, v);
        }
        RestartPreview(d, c->params);
        return TRUE;
    });
}

// Mark NTSC and PAL -------------------------------------------------------------

// The picker's window and the colour it reports (red in the low byte), kept
// as the dialog's property "colour picker".
struct PickerRecord {
    HWND picker;
    COLORREF colour;
};
constexpr char kPickerProperty[] = "colour picker";

using PickColorFunc = INT_PTR(WINAPI*)(HWND, int, COLORREF*, const PickColorOptions*, uint32_t);

// The colour picker, bound on first use and kept; NULL when it is not there.
PickColorFunc BoundPickColor() {
    static const PickColorFunc pick = [] {
        HMODULE library = LoadLibraryA("huechooser.dll");
        return library ? reinterpret_cast<PickColorFunc>(reinterpret_cast<void*>(GetProcAddress(library, "PickColor")))
                       : nullptr;
    }();
    return pick;
}

// Stores a value through the variable's own int interface, in place (a
// variable of another type is replaced by an int).
void StoreInt(KUV_Struct* p, const char* name, int32_t v) {
    KUV* current = p->containsVar(name) ? p->getVar(name) : nullptr;
    if (auto* i = current ? dynamic_cast<KUV_Int*>(current) : nullptr)
        i->set(v);
    else
        p->setVar(name, v);
}

struct MarkForm {
    const char* property;
    PreviewKuvApplyFunc preview;
    uint32_t pickerFlags;
    int upperId, lowerId, alphaId;
    const char *colour, *alpha, *high, *low;  // variables
};
constexpr MarkForm kMarkNtsc{"mark NTSC illegal propteries", MarkNtscPreview, 0x810B0, 27710, 27715, 27720,
                             "illegal NTSC colour", "alpha for NTSC illegal", "high IRE value", "low IRE value"};
constexpr MarkForm kMarkPal{"mark PAL illegal propteries", MarkPalPreview, 0x83030, 27775, 27780, 27785,
                            "illegal PAL colour", "alpha for PAL illegal", "high mV value", "low mV value"};

void OpenPicker(HWND d, const MarkForm& form) {
    auto* record = static_cast<PickerRecord*>(std::calloc(1, sizeof(PickerRecord)));
    if (!record) return;
    static char face[] = "Myriad Web";
    PickColorOptions options{};
    options.version = 304;
    options.options = 78;  // placed at the top-left of control x, without grid, value mode or OK and Cancel
    options.x = kPickerFrameId;
    options.fontPointSize = 8;
    options.fontFace = face;
    if (PickColorFunc pick = BoundPickColor())
        record->picker = reinterpret_cast<HWND>(pick(d, kPickerNoticeId, &record->colour, &options, form.pickerFlags));
    SetPropA(d, kPickerProperty, record);
}

void ClosePicker(HWND d) {
    auto* record = static_cast<PickerRecord*>(RemovePropA(d, kPickerProperty));
    if (!record) return;
    if (record->picker && IsWindow(record->picker)) DestroyWindow(record->picker);
    std::free(record);
}

template <const MarkForm& Form>
INT_PTR MarkDialog(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return Guarded([&]() -> INT_PTR {
        if (m == WM_INITDIALOG) {
            auto* c = reinterpret_cast<FilterDialogContext*>(lp);
            SetPropA(d, Form.property, c);
            KUV_Struct* p = StructOf(c->params);
            if (p) SetPositioner(d, Form.alphaId, kIntByValue, p->getVarAsInt(Form.alpha));
            OpenPicker(d, Form);
            HWND preview = GetDlgItem(d, kPreviewId);
            AttachKuvPreview(preview, c->image, Form.preview, nullptr, c->progress ? c->progress->previewReady : nullptr,
                             c->progress ? c->progress->userData : nullptr);
            SetPreviewKuvParams(preview, c->params);
            ShowWindow(GetDlgItem(d, kPickerFrameId), SW_HIDE);
            if (c->header) {
                KUVPointer<KUV> defaults(GetFilterDefKuv(c->image, c->header));
                KUV_Struct* def = StructOf(defaults.get());
                const Limit values[] = {{Form.upperId, Form.high}, {Form.lowerId, Form.low}, {Form.alphaId, Form.alpha}};
                for (const Limit& v : values) {
                    if (def) SetPositioner(d, v.id, kResetByValue, def->getVarAsInt(v.variable));
                    if (p) SetPositioner(d, v.id, kIntByValue, p->getVarAsInt(v.variable));
                }
            }
            FilterDialogInitialised(d);
            return TRUE;
        }
        INT_PTR answer;
        FilterDialogContext* c = ContextFor(d, m, wp, lp, Form.property, &answer);
        if (!c) return answer;
        if (m == WM_DESTROY) {
            ClosePicker(d);
            return FALSE;
        }
        if (m != WM_COMMAND) return FALSE;
        const int id = LOWORD(wp), code = HIWORD(wp);
        KUV_Struct* p = StructOf(c->params);
        if (id == kPickerNoticeId && (code == 4 || code == 5)) {
            // The picker's colour has red in the low byte, the pixel's in bits 16-23.
            auto* record = static_cast<PickerRecord*>(GetPropA(d, kPickerProperty));
            if (record && p) {
                const COLORREF v = record->colour;
                StoreInt(p, Form.colour, int32_t((v & 0xFF) << 16 | (v & 0xFF00) | (v & 0xFF0000) >> 16));
            }
            RestartPreview(d, c->params);
            return TRUE;
        }
        if ((id != Form.upperId && id != Form.lowerId && id != Form.alphaId) || !IsValueChange(code)) return FALSE;
        const int32_t v = PositionerInt(d, id);
        // The upper limit is the highest the lower one may take, and the other way round.
        if (id == Form.upperId) {
            if (p) StoreInt(p, Form.high, v);
            SetPositioner(d, Form.lowerId, kMaximumByValue, v);
        } else if (id == Form.lowerId) {
            if (p) StoreInt(p, Form.low, v);
            SetPositioner(d, Form.upperId, kMinimumByValue, v);
        } else if (p) {
            StoreInt(p, Form.alpha, v);
        }
        RestartPreview(d, c->params);
        return TRUE;
    });
}

}  // namespace

INT_PTR CALLBACK ComplexNtscDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return ComplexDialog<kComplexNtsc>(d, m, wp, lp);
}
INT_PTR CALLBACK ComplexPalDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return ComplexDialog<kComplexPal>(d, m, wp, lp);
}
INT_PTR CALLBACK MarkNtscDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) { return MarkDialog<kMarkNtsc>(d, m, wp, lp); }
INT_PTR CALLBACK MarkPalDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) { return MarkDialog<kMarkPal>(d, m, wp, lp); }
