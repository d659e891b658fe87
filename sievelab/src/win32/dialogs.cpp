// The parameter dialogs of Pixelize, Sharpen, Emboss and Color Emboss: their
// positioners, the live preview and the answer they give their filter's run.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstring>

#include "blur_filters.h"
#include "corvane.h"
#include "filter_dialog.h"
#include "kuv_pointer.h"
#include "legal_dialogs.h"
#include "legal_filters.h"
#include "pixel_filters.h"
#include "sievelab_preview.h"

namespace {

// Shows a filter's parameter dialog and turns its outcome into the answer for the filter's run.
// InstallFilterDialogs registers RunDialog, which picks the procedure for a template, loads the
// control libraries and opens the dialog modally with the filter's context. Each procedure keeps
// that context in a window property, fills its positioners from the parameter struct and attaches
// the preview; a changed positioner is stored back into the struct and restarts the preview. OK
// and Cancel, as well as colours and font, go through CommonMessage, which procedures in other
// files reach by a wrapper at the end.
enum : UINT { kGetValue = 0x520, kSetValue = 0x521 };
enum : WPARAM { kIntByValue = 0x1000, kResetIntByValue = 0x1003, kResetFloatByValue = 0x1803, kFloat = 0x800,
                kDouble = 0x900 };
enum : int { kPreviewId = 27607 };
// OK with the preview's result in place: accepted, done, and no mask, channel or
// opacity step (the preview's result has had them).
constexpr INT_PTR kResultInPlace = 31;

// Atomic because the hook may be set on one thread while a dialog opens on another. CallTestHook
// does nothing while it is null.
std::atomic<FilterDialogTestHook> gTestHook{nullptr};
std::atomic<void*> gTestHookData{nullptr};
// The module whose resources hold the dialog templates. InstallFilterDialogs sets it before it
// registers the runner, so RunDialog does not see it unset when called through the runner.
HINSTANCE gModule = nullptr;

KUV_Struct* StructOf(KUV* k) { return k ? dynamic_cast<KUV_Struct*>(k) : nullptr; }

int32_t PositionerInt(HWND dialog, int id) { return int32_t(SendDlgItemMessageA(dialog, id, kGetValue, kIntByValue, 0)); }
void SetPositionerInt(HWND dialog, int id, int32_t v) { SendDlgItemMessageA(dialog, id, kSetValue, kIntByValue, v); }
void SetPositionerReset(HWND dialog, int id, int32_t v) { SendDlgItemMessageA(dialog, id, kSetValue, kResetIntByValue, v); }

// The control is attached first and given its parameters after that. A run without progress gets a
// preview without callback and user data.
void AttachDialogPreview(HWND dialog, FilterImage* image, KUV* params, FilterProgress* progress,
                         PreviewKuvApplyFunc preview) {
    HWND control = GetDlgItem(dialog, kPreviewId);
    AttachKuvPreview(control, image, preview, nullptr, progress ? progress->previewReady : nullptr,
                     progress ? progress->userData : nullptr);
    SetPreviewKuvParams(control, params);
}

void RestartPreview(HWND dialog, KUV* params) { SetPreviewKuvParams(GetDlgItem(dialog, kPreviewId), params); }

void CallTestHook(HWND dialog) {
    // The hook is read before its data, the reverse of the order in which SetFilterDialogTestHook
    // stores them, so a newly set hook does not meet data from before it was set.
    if (FilterDialogTestHook hook = gTestHook.load()) hook(dialog, gTestHookData.load());
}

// OK: the preview's result when it is finished for the values now set and could
// be copied into the target; otherwise the filter runs itself.
void Confirm(HWND dialog, FilterImage* image) {
    HWND preview = GetDlgItem(dialog, kPreviewId);
    // Each condition guards the next: no copy is attempted without a target or while the preview
    // is unfinished. Should the copy itself fail, the answer is FILTER_ACCEPTED and the filter
    // computes the result.
    const bool inPlace = image && image->target && SendMessageA(preview, PREVIEW_ISCOMPLETE, 0, 0) == 1 &&
                         SendMessageA(preview, PREVIEW_COPYRESULT, 0, LPARAM(image->target)) == 1;
    EndDialog(dialog, inPlace ? kResultInPlace : FILTER_ACCEPTED);
}

// What every filter dialog does alike: OK, Cancel, and colours and font taken
// from the owner. Answers true when it handled the message.
bool CommonMessage(HWND dialog, UINT m, WPARAM wp, LPARAM lp, FilterImage* image, INT_PTR* answer) {
    if (m == WM_COMMAND && LOWORD(wp) == IDOK) {
        Confirm(dialog, image);
        *answer = TRUE;
        return true;
    }
    if (m == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
        // 0 is also what RunDialog gives when a dialog cannot be opened, so the filter treats both
        // alike. A procedure that writes its values straight into the parameter struct does not
        // undo them here.
        EndDialog(dialog, 0);
        *answer = TRUE;
        return true;
    }
    if ((m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC) || m == WM_GETFONT) {
        HWND owner = GetParent(dialog);
        const LRESULT r = owner ? SendMessageA(owner, m, wp, lp) : 0;
        if (!r) return false;  // the owner has none: the dialog's own
        // The brush of a WM_CTLCOLOR message is the procedure's return value itself. A font handle
        // is not: it is left in DWLP_MSGRESULT and TRUE reports the message as handled.
        if (m == WM_GETFONT) {
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, r);
            *answer = TRUE;
        } else {
            *answer = INT_PTR(r);
        }
        return true;
    }
    return false;
}

// Runs a message handler; a throw of the value library never crosses the dispatch.
template <class Work>
INT_PTR Guarded(Work&& work) {
    return GuardFilterCall<INT_PTR>(FALSE, work);
}

// What comes before a dialog's own handling of a message after WM_INITDIALOG:
// its context from the property (removed on WM_DESTROY), then the messages
// every filter dialog handles alike. The context when the dialog's own handling
// is to follow; otherwise NULL with the answer set.
template <class Context>
Context* ForOwnHandling(HWND d, UINT m, WPARAM wp, LPARAM lp, const char* property, INT_PTR* answer) {
    *answer = FALSE;
    auto* c = static_cast<Context*>(GetPropA(d, property));
    // No context means that WM_INITDIALOG has not come yet or that WM_DESTROY has passed. The
    // answer stays FALSE and Windows does its default handling.
    if (!c) return nullptr;
    if (m == WM_DESTROY) {
        RemovePropA(d, property);
        return nullptr;
    }
    // Works for any context type with an image member. Null therefore does not mean an error here;
    // the caller must return the answer as it stands.
    return CommonMessage(d, m, wp, lp, c->image, answer) ? nullptr : c;
}

// Pixelize ---------------------------------------------------------------------

enum : int { kWidthId = 27695, kHeightId = 27700, kLockId = 27705 };
const char kPixelizeProperty[] = "Pixelate properties";

INT_PTR CALLBACK PixelizeDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return Guarded([&]() -> INT_PTR {
        if (m == WM_INITDIALOG) {
            auto* c = reinterpret_cast<PixelizeDialogContext*>(lp);
            SetPropA(d, kPixelizeProperty, c);
            KUV_Struct* p = StructOf(c->params);
            // The reset values come from a fresh parameter object made by the filter's own
            // function, so they are there even when the struct being edited is missing or of
            // another type.
            KUVPointer<KUV> defaults(PixelizeCreateParams(c->image, nullptr));
            KUV_Struct* def = StructOf(defaults.get());
            if (p) {
                SetPositionerInt(d, kWidthId, p->getVarAsInt("width"));
                SetPositionerInt(d, kHeightId, p->getVarAsInt("height"));
            }
            if (def) {
                SetPositionerReset(d, kWidthId, def->getVarAsInt("width"));
                SetPositionerReset(d, kHeightId, def->getVarAsInt("height"));
            }
            AttachDialogPreview(d, c->image, c->params, c->progress, PixelizePreview);
            // An unchecked box stands for locked, so this line and the next belong together; the
            // handler below translates in the same sense, checked giving 0.
            SendDlgItemMessageA(d, kLockId, BM_SETCHECK, BST_UNCHECKED, 0);
            c->valuesLocked = 1;  // always starts locked, whatever the values
            CallTestHook(d);
            return TRUE;
        }
        INT_PTR answer;
        auto* c = ForOwnHandling<PixelizeDialogContext>(d, m, wp, lp, kPixelizeProperty, &answer);
        if (!c) return answer;
        if (m != WM_COMMAND) return FALSE;
        const int id = LOWORD(wp), code = HIWORD(wp);
        if (id == kLockId) {
            c->valuesLocked = SendDlgItemMessageA(d, kLockId, BM_GETCHECK, 0, 0) == BST_CHECKED ? 0 : 1;
            return TRUE;
        }
        // Any other control, and any notification of the two positioners besides codes 4, 5 and 8,
        // is left to the default handling.
        if ((id != kWidthId && id != kHeightId) || (code != 4 && code != 5 && code != 8)) return FALSE;
        KUV_Struct* p = StructOf(c->params);
        if (!p) return TRUE;
        const int32_t v = PositionerInt(d, id);
        // While locked, a change of either side sets both: a width of 12 puts 12 into the height
        // positioner and into both variables. Unlocked, only the variable of the changed
        // positioner is written.
        if (c->valuesLocked) {
            SetPositionerInt(d, kWidthId, v);
            SetPositionerInt(d, kHeightId, v);
            p->setVar("width", v);
            p->setVar("height", v);
        } else {
            p->setVar(id == kWidthId ? "width" : "height", v);
        }
        RestartPreview(d, c->params);
        return TRUE;
    });
}

// Sharpen ----------------------------------------------------------------------

enum : int { kLevelId = 27810 };
const char kSharpenProperty[] = "sharpen properties";

INT_PTR CALLBACK SharpenDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return Guarded([&]() -> INT_PTR {
        if (m == WM_INITDIALOG) {
            auto* c = reinterpret_cast<FilterDialogContext*>(lp);
            SetPropA(d, kSharpenProperty, c);
            AttachDialogPreview(d, c->image, c->params, c->progress, SharpenPreview);
            KUV_Struct* p = StructOf(c->params);
            // Without a header there are no defaults to ask for, and without a struct no value to
            // show; in both cases the positioner keeps its initial state while the preview and OK
            // still work.
            if (c->header && p) {
                KUVPointer<KUV> defaults(GetFilterDefKuv(c->image, c->header));
                if (KUV_Struct* def = StructOf(defaults.get())) {
                    const float reset = float(def->getVarAsDouble("a double"));
                    // The reset value goes as the bits of the float inside lp, while the current
                    // value below goes by pointer. The two message variants must not be mixed up:
                    // bits taken as an address would be read from nowhere.
                    uint32_t bits;
                    std::memcpy(&bits, &reset, 4);
                    SendDlgItemMessageA(d, kLevelId, kSetValue, kResetFloatByValue, LPARAM(bits));
                }
                float now = float(p->getVarAsDouble("a double"));
                SendDlgItemMessageA(d, kLevelId, kSetValue, kFloat, LPARAM(&now));
            }
            CallTestHook(d);
            return TRUE;
        }
        INT_PTR answer;
        auto* c = ForOwnHandling<FilterDialogContext>(d, m, wp, lp, kSharpenProperty, &answer);
        if (!c) return answer;
        const int code = HIWORD(wp);
        if (m != WM_COMMAND || LOWORD(wp) != kLevelId || (code != 4 && code != 5 && code != 8)) return FALSE;
        // Read as a double through the pointer, so the variable receives the value without a
        // detour through float. It starts at 0 in case the control writes nothing.
        double level = 0;
        SendDlgItemMessageA(d, kLevelId, kGetValue, kDouble, LPARAM(&level));
        if (KUV_Struct* p = StructOf(c->params)) p->setVar("a double", level);
        RestartPreview(d, c->params);
        return TRUE;
    });
}

// Emboss and Color Emboss ------------------------------------------------------

struct EmbossControl {
    int id;
    const char* variable;
};
// One table serves the first fill, the reset values and the changes. The strings are the keys of
// the parameter struct and have to match it letter for letter, whatever their spelling.
constexpr EmbossControl kEmbossControls[] = {{27680, "elevation"}, {27685, "asimuth"}, {27690, "depth"}};

constexpr char kColorEmbossProperty[] = "colour emboss properties";
constexpr char kEmbossProperty[] = "emboss properties";

// The property name is passed as an array with static storage because a string literal cannot be a
// template argument. Separate names and preview functions are all that distinguishes the two
// dialogs.
template <const char* Property, PreviewKuvApplyFunc Preview>
INT_PTR EmbossDialogProcOf(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return Guarded([&]() -> INT_PTR {
        if (m == WM_INITDIALOG) {
            auto* c = reinterpret_cast<FilterDialogContext*>(lp);
            SetPropA(d, Property, c);
            if (KUV_Struct* p = StructOf(c->params))
                for (const EmbossControl& e : kEmbossControls) SetPositionerInt(d, e.id, p->getVarAsInt(e.variable));
            AttachDialogPreview(d, c->image, c->params, c->progress, Preview);
            // The reset values need the header for the filter's defaults. Without one the
            // positioners still show the current values set above.
            if (c->header) {
                KUVPointer<KUV> defaults(GetFilterDefKuv(c->image, c->header));
                if (KUV_Struct* def = StructOf(defaults.get()))
                    for (const EmbossControl& e : kEmbossControls)
                        SetPositionerReset(d, e.id, def->getVarAsInt(e.variable));
            }
            CallTestHook(d);
            return TRUE;
        }
        INT_PTR answer;
        auto* c = ForOwnHandling<FilterDialogContext>(d, m, wp, lp, Property, &answer);
        if (!c) return answer;
        if (m != WM_COMMAND) return FALSE;
        for (const EmbossControl& e : kEmbossControls) {
            // The notification code is not looked at: any message from one of these positioners
            // reads the value again, stores it and restarts the preview.
            if (LOWORD(wp) != e.id) continue;
            if (KUV_Struct* p = StructOf(c->params)) p->setVar(e.variable, PositionerInt(d, e.id));
            RestartPreview(d, c->params);
            return TRUE;
        }
        return FALSE;
    });
}


// The blurs: floating-point positioners and a progress indicator -------------

enum : int { kIndicatorId = 27606 };

struct FloatControl {
    int id;
    const char* variable;
};

// Holds what differs between the blurs, so that BlurDialogProc can serve all three. The property
// name must be distinct from dialog to dialog only for the reader; each window has its own
// properties.
struct BlurDialog {
    const char* property;
    PreviewKuvApplyFunc preview;
    FilterCreateParamsFunc defaults;  // reset values from a fresh object; NULL: none
    const FloatControl* controls;
    int count;
    bool centreRanges;  // the radial blur's centre may lie a width or height outside
};

constexpr FloatControl kGaussianControls[] = {{27745, "gaussian deviation"}};
constexpr FloatControl kMotionControls[] = {{27750, "motion distance"}, {27755, "motion angle"}};
constexpr FloatControl kRadialControls[] = {{27760, "radial blur angle"}, {27765, "radial x position"},
                                            {27770, "radial y position"}};
constexpr BlurDialog kGaussianDialog{"blur's one parameter", GaussianBlurPreview, GaussianBlurCreateParams,
                                     kGaussianControls, 1, false};
constexpr BlurDialog kMotionDialog{"motion blur parameters", MotionBlurPreview, MotionBlurCreateParams,
                                   kMotionControls, 2, false};
// Has no function for defaults, so the radial blur's positioners get no reset values from this
// file. It is also the only one of the three forms whose ranges depend on the image.
constexpr BlurDialog kRadialDialog{"radial blur properties", RadialBlurPreview, nullptr, kRadialControls, 3, true};

// which is added to the message's type code: 0 sets the current value and 3 the reset value, so a
// reset goes out as 0x900 | 3 = 0x903. The address of v is good enough, as the message is handled
// before the call returns.
void SetPositionerDouble(HWND d, int id, WPARAM which, double v) {
    SendDlgItemMessageA(d, id, kSetValue, kDouble | which, LPARAM(&v));
}

// Stores a value through the variable's own double interface (a variable of
// another type is replaced by a double).
void StoreDouble(KUV_Struct* p, const char* name, double v) {
    // A missing variable leaves current null and takes the second path, which creates it. An
    // existing double is changed in place, so the object in the struct stays the same one.
    KUV* current = p->containsVar(name) ? p->getVar(name) : nullptr;
    if (auto* d = current ? dynamic_cast<KUV_Double*>(current) : nullptr)
        d->set(v);
    else
        p->setVar(name, v);
}

// Like AttachDialogPreview, with the dialog's progress indicator handed over as well.
void AttachBlurPreview(HWND d, const FilterDialogContext* c, const BlurDialog& dialog) {
    HWND control = GetDlgItem(d, kPreviewId);
    AttachKuvPreview(control, c->image, dialog.preview, GetDlgItem(d, kIndicatorId),
                     c->progress ? c->progress->previewReady : nullptr, c->progress ? c->progress->userData : nullptr);
    SetPreviewKuvParams(control, c->params);
}

template <const BlurDialog& Form>
INT_PTR CALLBACK BlurDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return Guarded([&]() -> INT_PTR {
        if (m == WM_INITDIALOG) {
            auto* c = reinterpret_cast<FilterDialogContext*>(lp);
            SetPropA(d, Form.property, c);
            KUV_Struct* p = StructOf(c->params);
            if (!Form.centreRanges) AttachBlurPreview(d, c, Form);
            if (Form.centreRanges && c->image && c->image->source) {
                // The allowed range of the centre is three image sizes wide: for a width of 640 it
                // runs from -640 to 1280. It is set before the values below, so that a centre
                // outside the picture is not measured against the positioner's initial range.
                const int32_t w = CorvaneImageWidth(c->image->source), h = CorvaneImageHeight(c->image->source);
                SendDlgItemMessageA(d, 27765, kSetValue, 0x1001, -w);
                SendDlgItemMessageA(d, 27765, kSetValue, 0x1002, 2 * w);
                SendDlgItemMessageA(d, 27770, kSetValue, 0x1001, -h);
                SendDlgItemMessageA(d, 27770, kSetValue, 0x1002, 2 * h);
            }
            if (p)
                for (int i = 0; i < Form.count; ++i)
                    SetPositionerDouble(d, Form.controls[i].id, 0, p->getVarAsDouble(Form.controls[i].variable));
            // A new object is made just for the reset values; the struct being edited is not
            // touched.
            if (Form.defaults) {
                KUVPointer<KUV> fresh(Form.defaults(c->image, nullptr));
                if (KUV_Struct* def = StructOf(fresh.get()))
                    for (int i = 0; i < Form.count; ++i)
                        SetPositionerDouble(d, Form.controls[i].id, 3, def->getVarAsDouble(Form.controls[i].variable));
            }
            if (Form.centreRanges) AttachBlurPreview(d, c, Form);
            CallTestHook(d);
            return TRUE;
        }
        INT_PTR answer;
        auto* c = ForOwnHandling<FilterDialogContext>(d, m, wp, lp, Form.property, &answer);
        if (!c) return answer;
        const int code = HIWORD(wp);
        if (m != WM_COMMAND || (code != 4 && code != 5 && code != 8)) return FALSE;
        for (int i = 0; i < Form.count; ++i) {
            if (LOWORD(wp) != Form.controls[i].id) continue;
            double v = 0;
            SendDlgItemMessageA(d, Form.controls[i].id, kGetValue, kDouble, LPARAM(&v));
            // The value is kept only if the parameters are a struct, but the preview is restarted
            // and the message counted as handled either way.
            if (KUV_Struct* p = StructOf(c->params)) StoreDouble(p, Form.controls[i].variable, v);
            RestartPreview(d, c->params);
            return TRUE;
        }
        return FALSE;
    });
}
}  // namespace

// The two emboss dialogs share one procedure; each keeps its own property.
INT_PTR CALLBACK ColorEmbossDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return EmbossDialogProcOf<kColorEmbossProperty, ColorEmbossPreview>(d, m, wp, lp);
}
INT_PTR CALLBACK EmbossDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return EmbossDialogProcOf<kEmbossProperty, EmbossPreview>(d, m, wp, lp);
}

// Defined in adjust_dialogs.cpp. The calls go both ways: its procedures reach the test hook
// through the function below.
DLGPROC AdjustmentDialogProc(int32_t templateId);
void CallFilterDialogTestHook(HWND dialog) { CallTestHook(dialog); }

namespace {

// The control libraries, loaded by file name before the first dialog so that
// their window classes exist whoever calls.
void LoadControlLibraries() {
    // The initialiser of a static runs once, even when several threads open their first dialog
    // together. The libraries are not released here, so their window classes stay available for
    // later dialogs.
    static const bool loaded = [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        LoadLibraryA("pushkit.dll");
        LoadLibraryA("ctlplacer.dll");
        return true;
    }();
    (void)loaded;
}

int32_t RunDialog(int32_t templateId, void* context, void* owner) {
    // The context has to be of the type the chosen procedure casts lp to; nothing checks this, so
    // template id and context must be paired correctly by the caller.
    DLGPROC proc = nullptr;
    switch (templateId) {
    case kPixelizeDialog: proc = PixelizeDialogProc; break;
    case kSharpenDialog: proc = SharpenDialogProc; break;
    case kColorEmbossDialog: proc = ColorEmbossDialogProc; break;
    case kEmbossDialog: proc = EmbossDialogProc; break;
    case kGaussianBlurDialog: proc = BlurDialogProc<kGaussianDialog>; break;
    case kMotionBlurDialog: proc = BlurDialogProc<kMotionDialog>; break;
    case kRadialBlurDialog: proc = BlurDialogProc<kRadialDialog>; break;
    case kComplexNtscDialog: proc = ComplexNtscDialogProc; break;
    case kComplexPalDialog: proc = ComplexPalDialogProc; break;
    case kMarkNtscDialog: proc = MarkNtscDialogProc; break;
    case kMarkPalDialog: proc = MarkPalDialogProc; break;
    default:
        // The colour adjustments' dialogs (adjust_dialogs.cpp).
        proc = AdjustmentDialogProc(templateId);
        // An unknown template is answered like a cancelled dialog, before any control library is
        // loaded.
        if (!proc) return 0;
    }
    LoadControlLibraries();
    // The call returns only when the dialog has ended, so a context that lives as long as the
    // caller's function is sufficient even though the window keeps a bare pointer to it.
    const INT_PTR r = DialogBoxParamA(gModule, MAKEINTRESOURCEA(templateId), static_cast<HWND>(owner), proc,
                                      LPARAM(context));
    // DialogBoxParam reports failure with -1, for instance when the template is not in the module.
    // That becomes 0, so the caller sees the same answer as for Cancel and not an unexpected set
    // of flag bits.
    return r < 0 ? 0 : int32_t(r);
}

}  // namespace

void InstallFilterDialogs(HINSTANCE module) {
    gModule = module;
    SetFilterDialogRunner(RunDialog);
}

extern "C" void SetFilterDialogTestHook(FilterDialogTestHook hook, void* data) {
    // The data goes in before the hook, so that a dialog which already finds the new hook also
    // finds its data.
    gTestHookData = data;
    gTestHook = hook;
}

// For the dialog procedures in other files.
bool HandleCommonFilterDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, FilterImage* image,
                                     INT_PTR* answer) {
    // CommonMessage has internal linkage; this passes it on unchanged. On false the caller goes on
    // with its own handling and must not take the answer as set.
    return CommonMessage(dialog, message, wParam, lParam, image, answer);
}
// To be called at the end of WM_INITDIALOG, once controls and preview are in place, since the hook
// may start working the dialog at once.
void FilterDialogInitialised(HWND dialog) { CallTestHook(dialog); }
