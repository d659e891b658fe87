// The engine DLL's editor host.
#include "edit/win32/editor_host_win32.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "edit_update.h"
#include "editor_markers.h"
#include "editor_state.h"
#include "layout_runtime.h"
#include "window/engine/charsets.h"
#include "window/engine_state.h"
#include "window/strings.h"

namespace {

// Carries the editor's requests out on the engine's Win32 windows. WindowEditorHost either acts
// directly on the view, control window or tool panel, passes the request through an entry of
// g_layer, or answers from charset and keyboard data. With a null g_layer entry the request is
// dropped or goes to the EditorHost default. During static initialisation the host is registered
// and connectWindowLayer fills part of g_layer and the update hooks. The highlight and rubber band
// are XOR-drawn on the view, so shown_ has to match the screen, and EditRepaintInvertedOverlays
// draws them again after a paint.
EditorWindowLayer g_layer{};
HWND g_toolPanel = nullptr;

// Read from the engine state on each call, so a view window that changes is picked up; it may be
// NULL, which is why callers test it.
HWND view() { return static_cast<HWND>(CgEngine().viewWindow); }

class WindowEditorHost : public EditorHost {
public:
    LAYOUT_REC* currentPage() override { return CgCurrentLayout(); }

    intptr_t sendEnginePanel(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        HWND panel = static_cast<HWND>(CgEngine().controlWindow);
        return panel ? SendMessageA(panel, message, wParam, lParam) : 0;
    }

    void setToolButton(int toolId, int checked) override {
        if (g_toolPanel) SendDlgItemMessageA(g_toolPanel, toolId, BM_SETCHECK, WPARAM(checked), 0);
    }

    void setViewCursor(int cursor) override {
        HCURSOR c = nullptr;
        switch (cursor) {
        case EDIT_CURSOR_EDIT:
            c = LoadCursorA(static_cast<HINSTANCE>(CgModuleInstance()), EDIT_CURSOR_RESOURCE);
            if (!c) c = LoadCursorA(nullptr, MAKEINTRESOURCEA(32513));  // the I-beam
            break;
        case EDIT_CURSOR_WAIT: c = LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)); break;
        default: c = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); break;
        }
        // Layer cursors are numbered from 1 in the resources: EDIT_CURSOR_LAYER + 3 loads
        // QCG_LAYER4. If the resource is absent, the cursor picked by the switch stays. The early
        // return leaves the view's class cursor untouched.
        if (cursor >= EDIT_CURSOR_LAYER && cursor < EDIT_CURSOR_LAYER + 10) {
            // QCG_LAYER1 ... QCG_LAYER10, one per layer; shown while the drag lasts.
            char name[16];
            std::snprintf(name, sizeof name, "QCG_LAYER%d", cursor - EDIT_CURSOR_LAYER + 1);
            if (HCURSOR layer = LoadCursorA(static_cast<HINSTANCE>(CgModuleInstance()), name)) c = layer;
            SetCursor(c);
            return;
        }
        // The class cursor is what Windows puts back on later mouse moves over the view; SetCursor
        // below changes the pointer at once, without waiting for a move.
        if (HWND v = view()) SetClassLongPtrA(v, GCLP_HCURSOR, LONG_PTR(c));
        SetCursor(c);
    }

    void captureMouse(int on) override {
        if (on) {
            // Capture is released only while the view holds it, so a capture taken by another
            // window of this thread is left alone.
            if (HWND v = view()) SetCapture(v);
        } else if (GetCapture() == view()) {
            ReleaseCapture();
        }
    }

    void focusView() override {
        if (HWND v = view()) SetFocus(v);
    }

    int invertRegion(int x, int y, int w, int h, int slot, int kind, int pageCoords, int toggle, int now) override {
        // The entry is looked up at each call, so one replaced through EditWindowLayer takes
        // effect with the next request.
        if (g_layer.invertRegion) return g_layer.invertRegion(x, y, w, h, slot, kind, pageCoords, toggle, now);
        return EditorHost::invertRegion(x, y, w, h, slot, kind, pageCoords, toggle, now);
    }
    void removeOverlay() override {
        if (g_layer.removeOverlay) g_layer.removeOverlay();
    }
    void drawOverlayGuides(int on) override {
        if (g_layer.drawOverlayGuides) g_layer.drawOverlayGuides(on);
    }
    void drawOutlinePolygon(const int32_t* xy, int count, int closed, int smoothed) override {
        if (g_layer.drawOutlinePolygon) g_layer.drawOutlinePolygon(xy, count, closed, smoothed);
    }

    // An inverting pen (drawing mode 7) with a hollow brush: drawing twice removes it.
    void drawRubberBand(const EngineRect& r) override {
        HWND v = view();
        HDC dc = v ? GetDC(v) : nullptr;
        if (!dc) return;
        invertBand(dc, r);
        ReleaseDC(v, dc);
    }

    // The highlight is the pieces inverted through a 0xF0F0F0 pattern; the
    // pieces shown are inverted back before new ones are drawn.
    void drawSelectionHighlight(const EngineRect* pieces, int count) override {
        // The order matters: the old pieces must be inverted back before shown_ is overwritten, as
        // nothing else records where they are. A null pointer or a count of 0 just clears the
        // highlight.
        invertPieces(shown_);
        shown_.assign(pieces, pieces + (pieces && count > 0 ? count : 0));
        invertPieces(shown_);
    }

    void beep() override { MessageBeep(0); }

    void updateView() override {
        if (HWND v = view()) UpdateWindow(v);
    }

    void setScrollOrigin(LAYOUT_REC* page, int x, int y) override {
        if (g_layer.setScrollOrigin) g_layer.setScrollOrigin(page, x, y);
        else EditorHost::setScrollOrigin(page, x, y);
    }
    void setEventType(LAYOUT_REC* page, int type, int flag) override {
        if (g_layer.setEventType) g_layer.setEventType(page, type, flag);
        else EditorHost::setEventType(page, type, flag);
    }
    void resetWindowAndSpeed(LAYOUT_REC* page) override {
        if (g_layer.resetWindowAndSpeed) g_layer.resetWindowAndSpeed(page);
    }
    WrenImage* ensureBackImage(LAYOUT_REC* page) override {
        return g_layer.ensureBackImage ? g_layer.ensureBackImage(page) : nullptr;
    }

    void* trackDrag(int (*accept)(void*)) override { return EditTrackStyleDrag(accept); }
    int controlId(void* window) override { return window ? GetDlgCtrlID(static_cast<HWND>(window)) : 0; }
    void* parentWindow(void* window) override { return window ? GetParent(static_cast<HWND>(window)) : nullptr; }
    // The view or a window inside it (the window under the pointer is the deepest one).
    int isPageView(void* window) override {
        HWND v = view();
        return window && v && (window == v || IsChild(v, static_cast<HWND>(window)));
    }
    intptr_t scrapBookQuery(void* window) override {
        const UINT message = CgEngine().messages[2];  // SCRAPBOOK_NOTIFY
        return window && message ? SendMessageA(static_cast<HWND>(window), message, 7, 0) : 0;
    }
    void toolPanelCommand(int id) override {
        if (g_toolPanel) SendMessageA(g_toolPanel, WM_COMMAND, WPARAM(id), 0);
    }
    void sendStyleToScrapBook(LAYOUT_REC* page, void* owner) override { EditSendStyleToScrapBook(page, owner); }

    uint32_t activeKeyboardLayout() override { return uint32_t(uintptr_t(GetKeyboardLayout(0))); }
    int activateKeyboardLayout(uint32_t layout) override {
        HKL hkl = reinterpret_cast<HKL>(uintptr_t(layout));
        if (ActivateKeyboardLayout(hkl, 0)) return 1;
        char name[KL_NAMELENGTH + 8];
        // Layout names are eight hex digits, here built from the language word alone: 0x04110411
        // gives "00000411". This path runs only when activating the handle itself failed.
        wsprintfA(name, "%8.8x", unsigned(layout & 0xFFFF));
        return LoadKeyboardLayoutA(name, KLF_ACTIVATE) ? 1 : 0;
    }
    uint32_t fontCharsetFlags(LAYOUT_REC* page, int16_t font) override {
        return FontCodeToCharsetFlags(LayoutGetWorkBlock(page), font);
    }
    int charsetForInput(LAYOUT_REC* page, uint16_t c, uint32_t* layout) override {
        int16_t charset = 0, codePage = 0;
        TextCharsetForInput(LayoutGetWorkBlock(page), c, &charset, &codePage);
        // The charset found here counts from 1 while LocaleCharsetIndex counts from 0, hence the
        // comparison with charset - 1. The first installed layout that matches wins; when none
        // does, the result is 0 and *layout is not written.
        if (charset <= 0) return 0;
        HKL layouts[64];
        const int n = GetKeyboardLayoutList(64, layouts);
        for (int i = 0; i < n; ++i)
            if (LocaleCharsetIndex(uint32_t(uintptr_t(layouts[i]) & 0xFFFF)) == charset - 1) {
                if (layout) *layout = uint32_t(uintptr_t(layouts[i]));
                return charset;
            }
        return 0;
    }
    int layoutCharset(uint32_t layout) override { return LocaleCharsetIndex(layout & 0xFFFF); }
    int16_t fontCodeForCharset(LAYOUT_REC* page, int16_t font, int charset, uint32_t layout) override {
        return FontCodeForCharacter(LayoutGetWorkBlock(page), font, charset, LocaleCharsetIndexAlt(layout & 0xFFFF));
    }

private:
    // Borrows the view's DC for the static overload below, which does the drawing and also serves
    // repaints that bring their own DC.
    void invertPieces(const std::vector<EngineRect>& pieces) {
        HWND v = view();
        if (pieces.empty() || !v) return;
        HDC dc = GetDC(v);
        if (!dc) return;
        invertPieces(dc, pieces);
        ReleaseDC(v, dc);
    }

public:
    static void invertPieces(HDC dc, const std::vector<EngineRect>& pieces) {
        if (pieces.empty()) return;
        // Pieces are stored without the render origin taken off, so it is subtracted at drawing
        // time. Edges are inclusive, hence the + 1: left 10, right 19 and origin 4 give a strip 10
        // wide starting at x = 6.
        int32_t ox = 0, oy = 0;
        EditGetRenderOrigin(CgCurrentLayout(), &ox, &oy);
        // PATINVERT XORs this colour into the pixels, so a second pass restores them: white
        // 0xFFFFFF becomes 0x0F0F0F and then white again.
        HBRUSH b = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
        HGDIOBJ old = SelectObject(dc, b);
        for (const EngineRect& r : pieces)
            PatBlt(dc, r.left - ox, r.top - oy, r.right - r.left + 1, r.bottom - r.top + 1, PATINVERT);
        // The brush has to be out of the DC before it is deleted.
        SelectObject(dc, old);
        DeleteObject(b);
    }
    static void invertBand(HDC dc, const EngineRect& r) {
        // XOR with a white pen flips every colour bit under the outline. Rectangle leaves out its
        // right and bottom edges, so the + 1 makes the band's own last column and row part of the
        // outline. Unlike the pieces, the band is drawn without subtracting the render origin.
        const int rop = SetROP2(dc, R2_XORPEN);
        HGDIOBJ pen = SelectObject(dc, GetStockObject(WHITE_PEN));
        HGDIOBJ brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
        SelectObject(dc, brush);
        SelectObject(dc, pen);
        SetROP2(dc, rop);
    }
    const std::vector<EngineRect>& shownPieces() const { return shown_; }

private:
    // The pieces at present inverted on the view, kept so that they can be inverted back or
    // repainted.
    std::vector<EngineRect> shown_;
};

WindowEditorHost g_host;

// The overlay marker list and outline of the update bracket take the editor's
// markers; the bracket hides and shows the editor's caret, markers and handles.
void connectWindowLayer() {
    // These defaults are plain function pointers; the lambdas only adapt argument types, such as
    // smoothed to 1 or 0. Entries not set here stay null until someone fills them through
    // EditWindowLayer.
    EditorWindowLayer& w = g_layer;
    w.invertRegion = [](int x, int y, int width, int height, int slot, int kind, int pageCoords, int toggle,
                        int drawNow) {
        return EditInvertRegion(x, y, width, height, slot, uint32_t(kind), pageCoords, toggle, drawNow);
    };
    w.removeOverlay = EditRemoveOverlay;
    w.drawOutlinePolygon = [](const int32_t* xy, int count, int closed, int smoothed) {
        EditSetOutlinePolygon(xy, count, closed, smoothed ? 1u : 0u);
    };
    EditUpdateHooks& h = EditUpdateHooksGet();
    h.getMode = [] { return int(EditGetMode()); };
    h.showTextCaret = EditShowTextCaret;
    h.markerState = [](int on) { EditMarkerState(on); };
    h.showTextMarkers = EditShowTextMarkers;
    h.showObjectHandles = EditShowObjectHandles;
    h.showPickOutline = EditShowPickOutline;
    h.textPosition = [](int32_t* x, int32_t* y) {
        const EditorState& s = CgEditorState();
        if (x) *x = s.caretPoint[0];
        if (y) *y = s.caretPoint[1];
    };
}

// Must stay below g_host: objects in one source file are initialised in order of definition, so
// the host is constructed before its address is handed out.
const bool g_installed = (EditSetHost(&g_host), connectWindowLayer(), true);

}  // namespace

EditorWindowLayer& EditWindowLayer() { return g_layer; }

void EditRepaintInvertedOverlays(void* dc) {
    HDC d = static_cast<HDC>(dc);
    if (!d) return;
    // Leaves shown_ and bandDrawn unchanged, since this only restores what they already describe.
    WindowEditorHost::invertPieces(d, g_host.shownPieces());
    const EditorState& s = CgEditorState();
    if (s.bandDrawn) WindowEditorHost::invertBand(d, s.bandRect);
}
void EditSetToolPanel(void* window) { g_toolPanel = static_cast<HWND>(window); }
void* EditToolPanel() { return g_toolPanel; }
