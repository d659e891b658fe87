// The one seam through which the page editor touches windows and the window
// layer: messages to the tool and engine panels, button states, capture,
// cursors, focus, the overlay markers, the rubber band, the selection
// highlight, the beep, and the window layer's scroll origin and event type.
//
// The engine DLL installs the host that calls the window layer
// (edit/win32/editor_host_win32.cpp); tests install one that records what the
// editor asked for. Without one the null host answers: no page, nothing shown.
#pragma once
#include <stdint.h>

#include "engine_util.h"
#include "layout_rec.h"

// Cursors the editor asks for.
enum : int { EDIT_CURSOR_EDIT = 0, EDIT_CURSOR_ARROW = 1, EDIT_CURSOR_WAIT = 2,
             EDIT_CURSOR_LAYER = 16 };  // EDIT_CURSOR_LAYER + n: the cursor of layer n (0-9)

class EditorHost {
public:
    virtual ~EditorHost() = default;

    // The engine's current page (NULL before start-up).
    virtual LAYOUT_REC* currentPage() { return nullptr; }
    // SendMessage to the engine panel; 0 without one.
    virtual intptr_t sendEnginePanel(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        (void)message, (void)wParam, (void)lParam;
        return 0;
    }
    // The button-state message (BM_SETCHECK) to a tool button of the tool panel.
    virtual void setToolButton(int toolId, int checked) { (void)toolId, (void)checked; }
    // The view window's class cursor and the current cursor.
    virtual void setViewCursor(int cursor) { (void)cursor; }
    virtual void captureMouse(int on) { (void)on; }
    virtual void focusView() {}

    // The overlay marker list: enters a marker and draws it by inversion.
    // slot -1 is the caret's slot 255; result the slot, 255 when refused.
    virtual int invertRegion(int x, int y, int width, int height, int slot, int kind, int pageCoords, int toggle,
                             int drawNow) {
        (void)x, (void)y, (void)width, (void)height, (void)kind, (void)pageCoords, (void)toggle, (void)drawNow;
        return slot < 0 ? 255 : slot;
    }
    // Removes every marker of the overlay (drawn ones are inverted back).
    virtual void removeOverlay() {}
    // The view's overlay guides (safe title area, tab stops, baselines).
    virtual void drawOverlayGuides(int on) { (void)on; }
    // The outline through polygon points (page coordinates, x, y pairs).
    virtual void drawOutlinePolygon(const int32_t* xy, int count, int closed, int smoothed) {
        (void)xy, (void)count, (void)closed, (void)smoothed;
    }
    // A rectangle of the view (client coordinates) drawn with an inverting pen
    // and a hollow brush; drawing it again removes it.
    virtual void drawRubberBand(const EngineRect& rect) { (void)rect; }
    // The translucent selection highlight (colour 0xF0F0F0), page coordinates;
    // count 0 removes it.
    virtual void drawSelectionHighlight(const EngineRect* pieces, int count) { (void)pieces, (void)count; }
    virtual void beep() { CgBeep(); }
    // Paints the view now.
    virtual void updateView() {}

    // Window layer: the render origin with the view's scroll bars, whether the
    // view scrolls horizontally (crawl pages), the event type and its reset,
    // the page's second image.
    virtual void setScrollOrigin(LAYOUT_REC* page, int x, int y);
    virtual int horizontalScrolling(LAYOUT_REC* page) { return page && page->pTYPE == 2; }
    virtual void setEventType(LAYOUT_REC* page, int type, int flag) {
        (void)flag;
        if (page && type >= 0) page->pTYPE = uint16_t(type);
    }
    virtual void resetWindowAndSpeed(LAYOUT_REC* page) { (void)page; }
    virtual struct WrenImage* ensureBackImage(LAYOUT_REC* page) {
        (void)page;
        return nullptr;
    }

    // Style drags. Tracks the pointer with the drag cursor until the button is
    // released (or Escape), asking accept about the window under the pointer at
    // each move; returns the window accept last took when the button was
    // released over it, else NULL.
    virtual void* trackDrag(int (*accept)(void* window)) {
        (void)accept;
        return nullptr;
    }
    // A window's control id (0 for none) and parent (NULL for none).
    virtual int controlId(void* window) {
        (void)window;
        return 0;
    }
    virtual void* parentWindow(void* window) {
        (void)window;
        return nullptr;
    }
    // 1 when window is the page view.
    virtual int isPageView(void* window) {
        (void)window;
        return 0;
    }
    // The answer of window to the registered scrap-book query (wParam 7, lParam 0).
    virtual intptr_t scrapBookQuery(void* window) {
        (void)window;
        return 0;
    }
    // WM_COMMAND id sent to the tool panel.
    virtual void toolPanelCommand(int id) { (void)id; }
    // Packs the style transfer source with a sample into the scrap book.
    virtual void sendStyleToScrapBook(LAYOUT_REC* page, void* owner) { (void)page, (void)owner; }

    // Input locales and character sets (the window layer's). Without one no
    // layout is active or switched and font codes carry no character set.
    // The active keyboard layout (its 32-bit value; 0 none).
    virtual uint32_t activeKeyboardLayout() { return 0; }
    // Activates a layout, loading it by its name when it is not loaded; 1 when active.
    virtual int activateKeyboardLayout(uint32_t layout) {
        (void)layout;
        return 0;
    }
    // (character set << 16 | code page) << 8 of a page's font code; 0 for none.
    virtual uint32_t fontCharsetFlags(LAYOUT_REC* page, int16_t font) {
        (void)page, (void)font;
        return 0;
    }
    // The character set + 1 that entering c needs and the first installed
    // layout of it; 0 when no installed layout serves it.
    virtual int charsetForInput(LAYOUT_REC* page, uint16_t c, uint32_t* layout) {
        (void)page, (void)c, (void)layout;
        return 0;
    }
    // The character set of a layout's locale.
    virtual int layoutCharset(uint32_t layout) {
        (void)layout;
        return 0;
    }
    // The font code of font for a character set and layout.
    virtual int16_t fontCodeForCharset(LAYOUT_REC* page, int16_t font, int charset, uint32_t layout) {
        (void)page, (void)charset, (void)layout;
        return font;
    }
};

// The installed host (the null host when none).
EditorHost& EditHost();
// Installs a host (NULL: the null host); returns the previous one (NULL for the null host).
EditorHost* EditSetHost(EditorHost* host);
