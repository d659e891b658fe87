// The layers dialog and its thumbnails.
#include "window/grab/layers_dialog.h"

#include <windows.h>

#include "edit_mode_switch.h"
#include "edit_object.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "grab/frame_grab_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "row_store.h"
#include "text_model.h"
#include "tundra32_window.h"
#include "window/engine_state.h"
#include "window/grab/grab_maps_ids.h"
#include "window/host/library_items.h"
#include "window/strings.h"
#include "window/view/view_update.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace {

// Shows a thumbnail of each page layer on the buttons of three alternative forms inside one parent
// dialog, and makes a clicked layer current. Layers are rendered one by one into a shared
// page-size image, which stands in for the page's own frame image during the pass. A page checksum
// and a dirty flag per layer let single-layer requests skip work. The dialog is normally hidden
// rather than destroyed, so this state outlives closing it.
enum : UINT { kPictureRect = 0x416 };
// Entry 0 is empty so that form numbers 1 to 3 index directly and 0 can mean no form.
const char* const kForms[4] = {nullptr, "CGLayers_Original", "CGLayers_Long", "CGLayers_Fat"};

struct State {
    HWND dialog = nullptr;
    HWND forms[4] = {};
    // All flags are set when the checksum changes, and each is cleared when its layer is drawn.
    // Form 1 covers 5 layers, so higher ones stay dirty until another form draws them.
    bool dirty[LAYOUT_LAYERS] = {};
    uint32_t crc = 0;
    bool crcKnown = false;
    WrenImage* image = nullptr;
    LayerCycle cycle;
    int32_t renders = 0;
};
State g;

int formIndex(HWND w) {
    for (int i = 1; i <= 3; ++i)
        if (g.forms[i] && g.forms[i] == w) return i;
    return 0;
}

int layersOf(int form) { return form == 1 ? 5 : LAYOUT_LAYERS; }

// The parent sized around the form (which sits at its client's top left).
void fitToForm(HWND form) {
    if (!g.dialog || !form) return;
    RECT fr;
    GetWindowRect(form, &fr);
    // The form's outer size is taken as the wanted client size, and AdjustWindowRectEx adds the
    // parent's frame to it.
    RECT r{0, 0, fr.right - fr.left, fr.bottom - fr.top};
    AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrA(g.dialog, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrA(g.dialog, GWL_EXSTYLE)));
    SetWindowPos(g.dialog, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void showForm(int index) {
    // Showing a form sends it WM_SHOWWINDOW, which redraws its thumbnails.
    for (int i = 1; i <= 3; ++i)
        if (g.forms[i]) ShowWindow(g.forms[i], i == index ? SW_SHOW : SW_HIDE);
    fitToForm(g.forms[index]);
}

bool ensureImage() {
    const int32_t w = CgSettings().pageWidth, h = CgSettings().pageHeight;
    if (g.image && g.image->width == w && g.image->height == h) return true;
    if (g.image) WrenImageFree(g.image);
    // A page size that is not positive leaves no image, and the caller then draws nothing.
    g.image = w > 0 && h > 0 ? WrenImageCreate(w, h, 1) : nullptr;
    return g.image != nullptr;
}

// A click on a layer button: that layer current, with its elements and the
// editing mode that fits its current graphic.
void chooseLayer(HWND form, int id) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) return;
    // Every path from here must reach EditEndUpdate, so there is no early return in between.
    EditBeginUpdate(1);
    // The selection is cleared while the old layer is still current.
    EditSetTextSelection(page, 0, 0, 0);
    // Button 29203 gives layer 2.
    page->xLayer = int16_t(ClampToRange(id - IDC_LAYER_FIRST, 0, LAYOUT_LAYERS - 1));
    if (auto refresh = EditModeSwitchHooksGet().refreshLayerWindows) refresh();
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    LayoutSetCurGE(page, LayoutGetCurrentGE(page));
    GE_RECORD* ge = LayoutCurGE(page);
    if (ge) ge->gImgWord |= 0x8000u;
    const uint8_t mode = EditGetMode();
    const bool textGraphic = ge && GeHasText(ge);
    // A graphic without text moves modes 1 to 3 to mode 4, and a text graphic moves mode 4 to mode
    // 2. Mode 1 with a text graphic or no graphic stays and swaps the text instead. Mode 2 with no
    // graphic matches no branch.
    if (mode >= 1 && mode <= 3 && ge && !textGraphic) {
        EditSetMode(4);
        EditSwitchMode(SWITCH_RESET);
    } else if (mode == 4 && textGraphic) {
        EditSetMode(2);
        EditSwitchMode(SWITCH_RESET);
    } else if (mode == 1) {
        LayoutSwapGEText(page, 0);
    }
    EditSwitchMode(SWITCH_ATTRIBUTES);
    EditEndUpdate();
    (void)form;
    if (CgEngine().viewWindow) SetFocus(static_cast<HWND>(CgEngine().viewWindow));
}

INT_PTR CALLBACK formProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DlgLayersProc(w, m, wp, lp); }
INT_PTR CALLBACK parentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DlgLayersOpen(w, m, wp, lp); }

// Fills the two editor hooks that name this redraw.
struct HookIn {
    HookIn() {
        EditObjectHooksGet().layersDialogOpen = [] { return LayersDialogVisible() ? 1 : 0; };
        EditObjectHooksGet().layersDialogDrawPreview = [](LAYOUT_REC*, int layer) {
            if (void* d = LayersDialogVisible()) LayersDialogDrawPreview(d, layer, 0);
        };
    }
};
HookIn g_hookIn;

}  // namespace

void LayersDialogDrawPreview(void* window, int layer, int cycle) {
    HWND w = static_cast<HWND>(window);
    LAYOUT_REC* page = CgCurrentLayout();
    if (!w || !page) return;
    int form = formIndex(w);
    // Given the parent window, the form currently visible is drawn.
    if (!form && w == g.dialog) {
        for (int i = 1; i <= 3 && !form; ++i)
            if (g.forms[i] && IsWindowVisible(g.forms[i])) form = i;
    }
    if (!form) return;
    HWND f = g.forms[form];
    const int count = layersOf(form);
    // Layer 7 on form 1 stops here, before the checksum is stored, so a page change is still
    // noticed by the next request.
    if (layer >= count) return;
    if (cycle) {
        // In cycle mode the layer passed in is replaced by the cycle's choice; a negative one
        // means nothing to draw.
        layer = g.cycle.next(count);
        if (layer < 0) return;
    }
    const uint32_t crc = LayoutComputeCRC(page);
    // A changed checksum marks every layer dirty, but a request for layer 2 redraws only layer 2
    // and leaves the rest marked. A negative layer skips the dirty test and redraws the whole
    // form.
    if (!g.crcKnown || crc != g.crc) {
        for (bool& d : g.dirty) d = true;
        g.crc = crc;
        g.crcKnown = true;
    } else if (layer >= 0 && !g.dirty[layer]) {
        return;
    }
    if (!ensureImage()) return;
    // The page's own image is kept and put back after the loop; leaving early would leave the page
    // tied to the thumbnail image.
    void* kept = LayoutGetFrameImage(page);
    LayoutSetFrameImage(page, g.image);
    const int first = layer < 0 ? 0 : layer, last = layer < 0 ? count - 1 : layer;
    for (int l = first; l <= last; ++l) {
        HWND button = GetDlgItem(f, IDC_LAYER_FIRST + l);
        RECT r{};
        if (button) SendMessageA(button, kPictureRect, 0, LPARAM(&r));
        // The button is asked for its picture rectangle first; if that comes back empty, its
        // client area is used.
        if (r.right <= r.left || r.bottom <= r.top) GetClientRect(button, &r);
        LayoutRenderToImage(page, l, l, nullptr, nullptr, 1);
        ++g.renders;
        if (button && r.right > r.left && r.bottom > r.top)
            LibraryButtonSetPicture(button, WrenImageBitmapAt(g.image, r.right - r.left, r.bottom - r.top));
        g.dirty[l] = false;
        // Clearing keeps this layer from showing through in the next thumbnail.
        WrenImageClear(g.image);
    }
    LayoutSetFrameImage(page, kept);
}

extern "C" intptr_t DlgLayersOpen(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND w = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG: {
        // Stored before the forms are created, because their setup and the sizing below rely on
        // it.
        g.dialog = w;
        HINSTANCE inst = static_cast<HINSTANCE>(CgModuleInstance());
        for (int i = 1; i <= 3; ++i) g.forms[i] = CreateDialogParamA(inst, kForms[i], w, formProc, LPARAM(i));
        fitToForm(g.forms[1]);
        TundraCenterWindow(w, CgEngine().hostMainWindow);
        return TRUE;
    }
    // Closing only hides, so the forms and thumbnails are there for the next open.
    case WM_CLOSE: ShowWindow(w, SW_HIDE); return TRUE;
    case WM_NCHITTEST: {
        const LRESULT hit = DefWindowProcA(w, message, wParam, lParam);
        // Client area and borders are reported as caption, so the dialog can be dragged from its
        // surface and not resized at its edges. HTBORDER lies outside the HTLEFT to HTBOTTOMRIGHT
        // range and needs its own test.
        const bool border = hit == HTBORDER || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT);
        SetWindowLongPtrA(w, DWLP_MSGRESULT, (hit == HTCLIENT || border) ? HTCAPTION : hit);
        return TRUE;
    }
    default: break;
    }
    return FALSE;
}

extern "C" intptr_t DlgLayersProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND w = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG: {
        const int index = lParam >= 1 && lParam <= 3 ? int(lParam) : 1;
        // Stored here because CreateDialogParamA has not returned yet, and the draw below finds
        // its form through this array.
        g.forms[index] = w;
        if (index == 1) {
            ShowWindow(w, SW_SHOW);
            LayersDialogDrawPreview(w, -1, 0);
            if (LAYOUT_REC* page = CgCurrentLayout()) {
                // The view re-renders its visible part, which the thumbnail pass used.
                EngineRect r{};
                LayoutGetVisibleRect(page, &r);
                LayoutRenderRegion(page, &r, 0, 0, 0, 0, 0, nullptr);
                ViewInvalidatePageRect(nullptr);
            }
        } else {
            ShowWindow(w, SW_HIDE);
        }
        return TRUE;
    }
    case WM_SHOWWINDOW:
        // A zero lParam means a ShowWindow call on the form itself, not a change of the parent's
        // state. The dirty flags are shared by the forms, so a newly shown form needs a full
        // redraw.
        if (wParam && lParam == 0) LayersDialogDrawPreview(w, -1, 0);
        return FALSE;
    case WM_NCHITTEST:
        // The hit passes through to the parent, whose caption answer makes the form's background
        // drag the dialog.
        SetWindowLongPtrA(w, DWLP_MSGRESULT, HTTRANSPARENT);
        return TRUE;
    case WM_DESTROY:
        // GetDlgItem returns null for buttons a form lacks, so one loop serves every form.
        for (int l = 0; l < LAYOUT_LAYERS; ++l)
            if (HWND b = GetDlgItem(w, IDC_LAYER_FIRST + l)) LibraryButtonSetPicture(b, nullptr);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id >= IDC_LAYER_FIRST && id < IDC_LAYER_FIRST + LAYOUT_LAYERS) {
            // Code 0 is a click; other notifications from the layer buttons are swallowed.
            if (HIWORD(wParam) == 0) chooseLayer(w, id);
            return TRUE;
        }
        if (id >= IDC_LAYERS_FORM_FIRST && id < IDC_LAYERS_FORM_FIRST + 3) {
            ShowWindow(w, SW_HIDE);
            showForm(id - IDC_LAYERS_FORM_FIRST + 1);
            return TRUE;
        }
        if (id == IDC_LAYERS_REDRAW) {
            // Forgetting the checksum also marks layers this form does not show.
            g.crcKnown = false;
            LayersDialogDrawPreview(w, -1, 0);
            return TRUE;
        }
        if (id == IDOK) {
            EndDialog(w, 1);
            return TRUE;
        }
        break;
    }
    case WM_CLOSE:
        if (g.dialog) ShowWindow(g.dialog, SW_HIDE);
        return TRUE;
    default: break;
    }
    return FALSE;
}

void* LayersDialogOpen(void* parent) {
    if (!g.dialog || !IsWindow(g.dialog)) {
        // The reset must come before creation, since the WM_INITDIALOG handlers fill in the new
        // handles during the call.
        g = State{};
        CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), "CGLayers_Parent", static_cast<HWND>(parent),
                           parentProc, 0);
    }
    if (!g.dialog) return nullptr;
    ShowWindow(g.dialog, SW_SHOW);
    SetFocus(g.dialog);
    return g.dialog;
}

void LayersDialogClose() {
    if (g.dialog) ShowWindow(g.dialog, SW_HIDE);
}

// A hidden dialog counts as none, which stops hook and idle redraws while it is closed.
void* LayersDialogVisible() { return g.dialog && IsWindowVisible(g.dialog) ? g.dialog : nullptr; }
void* LayersDialogWindow() { return g.dialog; }
void* LayersDialogForm(int index) { return index >= 1 && index <= 3 ? g.forms[index] : nullptr; }
int32_t LayersDialogRenderCount() { return g.renders; }
void* LayersDialogImage() { return g.image; }

void LayersDialogDestroy() {
    // The window goes first, so the forms' WM_DESTROY drops the button pictures while the state is
    // still intact.
    if (g.dialog && IsWindow(g.dialog)) DestroyWindow(g.dialog);
    if (g.image) WrenImageFree(g.image);
    g = State{};
}
