// PickColor: building the picker's state, preparing its template, the modal,
// modeless and embedded life cycles, and the library's small exports.
#include "picker_internal.h"

#include "colour_models.h"
#include "field_images.h"
#include "field_window.h"
#include "picker_template.h"
#include "tundra32.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <new>

namespace huechooser {

// Opens the colour picker. PickColor allocates a PickerState, BuildState fills it from the
// caller's arguments and a writable copy of the dialog template, and the dialog procedure gets its
// address as the creation parameter. The state of a modal picker is destroyed here once the dialog
// returns, while a modeless or embedded window that opens keeps its state until its own
// WM_DESTROY. g_module carries the channel, grid and position from one picker to the next, and the
// control libraries are counted so that several pickers can share them.
ModuleValues g_module = {nullptr, -1, 1, 0, -99, -99,
                         {0x0000C0, 0x00C000, 0xC00000, 0xC0C000, 0xC000C0, 0x00C0C0}, 0, false, 0};

// The attach count and the captions lie in a section of their own (not shared).
__attribute__((section("SHAREDSE"))) int g_attachCount = 0;
__attribute__((section("SHAREDSE"))) char g_captionOk[16] = "OK";
__attribute__((section("SHAREDSE"))) char g_captionClose[16] = "Close";
__attribute__((section("SHAREDSE"))) char g_captionCancel[16] = "Cancel";

namespace {

// One counted library: module is valid while count is above zero, and count is the number of
// outstanding Acquire calls.
struct ControlLibrary {
    const char* file;
    const char* reg;
    const char* unreg;
    HMODULE module;
    int count;
};
ControlLibrary g_pushkit{"pushkit.dll", "CCBtnRegister", "CCBtnUnregister", nullptr, 0};
ControlLibrary g_ctlplacer{"ctlplacer.dll", "ctlplacerRegister", "ctlplacerUnregister", nullptr, 0};

// Loads and registers on the step from 0 to 1 and otherwise just counts. A failed load returns 0
// with the count unchanged, so it must not be paired with a Release; a missing register entry is
// not a failure.
int Acquire(ControlLibrary& lib) {
    if (lib.count == 0) {
        HMODULE m = LoadLibraryA(lib.file);   // quiet: no debugger text when it is missing
        if (!m) return 0;
        lib.module = m;
        if (auto reg = reinterpret_cast<int (*)(uint32_t)>(reinterpret_cast<void*>(GetProcAddress(m, lib.reg))))
            reg(0x2410000);
    }
    ++lib.count;
    return 1;
}

// The count of zero is checked first, so an unmatched call cannot go negative. The unregister
// entry has to run before FreeLibrary, because its code lies in that module.
void Release(ControlLibrary& lib) {
    if (lib.count == 0 || --lib.count != 0) return;
    if (auto unreg = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(lib.module, lib.unreg))))
        unreg();
    FreeLibrary(lib.module);
    lib.module = nullptr;
}

// The compact flag wins over the narrow one. The low byte of GetVersion is the major version, so a
// narrow picker gets 26102 from version 4 on and 26105 below it.
int PickerTemplateId(uint32_t flags) {
    int id = (flags & PICK_COMPACT) ? 26101 : (flags & PICK_NARROW) ? 26102 : 26100;
    DWORD version = GetVersion();
    if ((version & 0xFF) < 4) id += 3;   // the plain-format copies
    return id;
}

// Copies the template into a movable block 1,024 bytes larger and prepares it.
void PrepareTemplateCopy(PickerState& st, int mode, bool readFont, const PickColorOptions* o) {
    // Type 5 is RT_DIALOG. Each early return leaves templateAddress unset, and PickColor then
    // opens the dialog straight from the resource.
    HRSRC r = FindResourceA(g_module.module, MAKEINTRESOURCEA(st.templateId), MAKEINTRESOURCEA(5));
    if (!r) return;
    DWORD size = SizeofResource(g_module.module, r);
    const void* data = LockResource(LoadResource(g_module.module, r));
    if (!data || size < 4) return;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + kTemplateSlack);
    if (!block) return;
    auto* t = static_cast<uint8_t*>(GlobalLock(block));
    if (!t) {
        GlobalFree(block);
        return;
    }
    std::memcpy(t, data, size);
    st.templateMemory = block;
    // The block stays locked until DestroyPickerState, so this address holds while the dialog is
    // created from it.
    st.templateAddress = t;
    int pointSize = 0;
    char face[LF_FACESIZE] = {};
    const char* faceText = nullptr;
    // fontFace has two meanings: with a point size it is the face name as text, without one it is
    // a font handle.
    if (readFont && o && o->fontPointSize) {
        pointSize = o->fontPointSize;
        faceText = static_cast<const char*>(o->fontFace);
    } else {
        HFONT font = readFont && o ? static_cast<HFONT>(o->fontFace) : nullptr;
        if (!font && (st.flags & PICK_OWNER_FONT) && st.ownerWindow)
            font = reinterpret_cast<HFONT>(SendMessageA(static_cast<HWND>(st.ownerWindow), WM_GETFONT, 0, 0));
        LOGFONTA lf;
        if (font && GetObjectA(font, sizeof lf, &lf)) {
            HDC dc = GetDC(nullptr);
            // A negative lfHeight is a character height in pixels, hence the sign change: -13 at
            // 96 dots per inch gives 10 points.
            pointSize = -MulDiv(lf.lfHeight, 72, GetDeviceCaps(dc, LOGPIXELSY));
            ReleaseDC(nullptr, dc);
            std::memcpy(face, lf.lfFaceName, sizeof face - 1);
            faceText = face;
        }
    }
    if (!PrepareTemplate(t, size, size + kTemplateSlack, mode, pointSize, faceText))
        PrepareTemplate(t, size, size + kTemplateSlack, mode, 0, nullptr);   // the style at least
}

// Builds the state in its eleven steps; bit 15 of the state bits tells it completed.
void BuildState(PickerState& st, HWND owner, int id, COLORREF* colour, const PickColorOptions* o, uint32_t flags) {
    st.ownerWindow = owner;
    st.ownerId = uint16_t(id);
    st.flags = flags;
    st.colour = reinterpret_cast<ColourRef*>(colour);
    st.openingColour = st.comparisonColour = colour ? *colour : 0;
    st.xSteps256 = st.xSteps384 = st.ySteps256 = st.ySteps384 = st.sliderSteps256 = st.sliderSteps384 = kOnes;
    st.fieldWidth = st.fieldHeight = st.sliderLength = 256;
    // Missing control libraries are reported but do not stop the picker. Bit 0x4000 then stays
    // clear, so DestroyPickerState does not release what was not acquired.
    if (PickerLoadCustomControls()) {
        st.stateBits |= 0x4000;   // undone with the state
    } else {
        char caption[64] = {}, text[256] = {};
        LoadStringA(g_module.module, 1, caption, sizeof caption);
        LoadStringA(g_module.module, 2, text, sizeof text);
        TundraMessageBox(owner, MB_OK | MB_ICONEXCLAMATION, 0, caption, text);
    }
    if (flags & PICK_OUTSIDE_LIBRARY) ProbeOutsideLibrary(st);
    st.gridStep = g_module.gridStep;
    st.gridShift = g_module.gridShift;
    st.templateId = PickerTemplateId(flags);
    int mode = int(flags & PICK_MODE_MASK);
    if (o) {
        st.optionBits = o->options;
        // The font fields are read only from options version 11 on.
        PrepareTemplateCopy(st, mode, o->version >= 11, o);
        st.left = o->x;
        st.top = o->y;
        st.swatch = o->swatchWindow;
        st.legalIndicator = o->legalIndicatorWindow;
        st.legalButton = o->legalButtonWindow;
        if (o->options & 0x80) {
            st.flags |= PICK_COMPARISON;
            st.comparisonColour = o->comparisonColour;
        }
        // The caller passes one block of 768 bytes: red at 0, green at 256, blue at 512.
        if (o->version >= 256 && o->transferTables) {
            st.redTable = o->transferTables;
            st.greenTable = o->transferTables + 256;
            st.blueTable = o->transferTables + 512;
        }
    } else {
        PrepareTemplateCopy(st, mode, false, nullptr);
    }
    if (!st.redTable) st.redTable = st.greenTable = st.blueTable = kIdentity;
    st.cursors[0] = LoadCursorA(g_module.module, MAKEINTRESOURCEA(10));
    st.cursors[1] = LoadCursorA(g_module.module, MAKEINTRESOURCEA(11));
    st.cursors[2] = LoadCursorA(g_module.module, MAKEINTRESOURCEA(12));
    int channel = int(flags & PICK_CHANNEL_MASK);
    // The flags count channels from 1 and the state from 0, so 5 selects channel 4. With 0 the
    // last picker's channel is used, or 3 if there was none.
    st.currentChannel = uint16_t(channel >= 1 && channel <= 9 ? channel - 1
                                 : g_module.lastChannel >= 0 ? g_module.lastChannel : 3);
    st.fieldImage = static_cast<uint8_t*>(std::calloc(1, kFieldImageBytes));
    st.sliderImage = static_cast<uint8_t*>(std::calloc(1, kSliderImageBytes));
    // Leaving before bit 0x8000 is set makes PickColor destroy the state and return 0.
    if (!st.fieldImage || !st.sliderImage) return;
    st.display[0] = st.display[6] = 0;
    st.values[0] = st.values[6] = 0;
    COLORREF c = st.openingColour;
    SetModelValues(st, kModelRGB, GetRValue(c), GetGValue(c), GetBValue(c));
    st.stateBits |= 0x8000;
    // Must follow the conversion above: relative readouts are display minus base and so start at
    // zero.
    std::memcpy(st.base, st.display, sizeof st.base);
}

}  // namespace

int PickerLoadCustomControls() {
    // Both are attempted, and if just one succeeds it is given back, so the caller holds either
    // both libraries or neither.
    int a = Acquire(g_pushkit), b = Acquire(g_ctlplacer);
    if (a && b) return 1;
    if (a) Release(g_pushkit);
    if (b) Release(g_ctlplacer);
    return 0;
}

void PickerUnloadCustomControls() {
    Release(g_pushkit);
    Release(g_ctlplacer);
}

void DestroyPickerState(PickerState& st) {
    // These values outlive the picker, and the next BuildState starts from them.
    g_module.lastChannel = st.currentChannel;
    g_module.gridStep = st.gridStep;
    g_module.gridShift = st.gridShift;
    std::free(st.fieldImage);
    std::free(st.sliderImage);
    st.fieldImage = st.sliderImage = nullptr;
    if (st.templateMemory) GlobalUnlock(st.templateMemory);
    std::free(st.stepBuffer);
    st.stepBuffer = nullptr;
    // Undoes the redirection made in WM_INITDIALOG. The handles may be the dialog's own controls,
    // already destroyed after a modal run, hence the IsWindow test.
    for (void* w : {st.swatch, st.legalIndicator, st.legalButton})
        if (w && IsWindow(static_cast<HWND>(w))) SendMessageA(static_cast<HWND>(w), kButtonSendTo, 0, 0);
    if (st.templateMemory) GlobalFree(st.templateMemory);
    st.templateMemory = st.templateAddress = nullptr;
    ReleaseOutsideLibrary(st);
    if (st.stateBits & 0x4000) {   // the controls were loaded for this state
        PickerUnloadCustomControls();
        st.stateBits &= ~0x4000;
    }
}

}  // namespace huechooser

using namespace huechooser;

extern "C" {

// Without a mode in the flags the picker is modal. A modal call returns the value given to
// EndDialog, 1 for OK and 0 for Cancel; the other modes return the window handle, or 0 on failure.
INT_PTR WINAPI PickColor(HWND owner, int id, COLORREF* colour, const PickColorOptions* options, uint32_t flags) {
    // If DllMain has not stored a module, the resources are looked up in the process's executable.
    if (!g_module.module) g_module.module = GetModuleHandleA(nullptr);
    if (!(flags & PICK_MODE_MASK)) flags |= PICK_MODAL;
    auto* st = new (std::nothrow) PickerState();
    if (!st) return 0;
    BuildState(*st, owner, id, colour, options, flags);
    if (!(st->stateBits & 0x8000)) {
        DestroyPickerState(*st);
        delete st;
        return 0;
    }
    auto* templ = static_cast<const DLGTEMPLATE*>(st->templateAddress);
    if ((flags & PICK_MODE_MASK) == PICK_MODAL) {
        INT_PTR r = templ ? DialogBoxIndirectParamA(g_module.module, templ, owner, huechooserDlg, LPARAM(st))
                          : DialogBoxParamA(g_module.module, MAKEINTRESOURCEA(st->templateId), owner, huechooserDlg,
                                            LPARAM(st));
        DestroyPickerState(*st);
        delete st;
        return r;
    }
    HWND w = templ ? CreateDialogIndirectParamA(g_module.module, templ, owner, huechooserDlg, LPARAM(st))
                   : CreateDialogParamA(g_module.module, MAKEINTRESOURCEA(st->templateId), owner, huechooserDlg,
                                        LPARAM(st));
    if (!w) {
        DestroyPickerState(*st);
        delete st;
        return 0;
    }
    return INT_PTR(w);
}

int WINAPI CheckVersion(DWORD required) { return required <= 0x1210538 ? 1 : 0; }
int WINAPI huechooserRegister(DWORD) { return 1; }
int WINAPI huechooserUnregister(void) { return 1; }

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    g_module.module = self;
    if (reason == DLL_PROCESS_ATTACH) {
        // The captions and the message number are loaded on the first attach only.
        if (g_attachCount++ == 0) {
            LoadStringA(self, 3, g_captionOk, sizeof g_captionOk);
            LoadStringA(self, 5, g_captionClose, sizeof g_captionClose);
            LoadStringA(self, 4, g_captionCancel, sizeof g_captionCancel);
            g_module.queryMessage = RegisterWindowMessageA("huechooser Message");
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        --g_attachCount;
    }
    return TRUE;
}

}  // extern "C"
