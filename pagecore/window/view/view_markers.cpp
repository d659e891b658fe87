// Marker shapes over the page view and the slot buttons' popup menu.
#include "window/view/view_markers.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "edit_render_queries.h"
#include "edit_update.h"
#include "editor_state.h"
#include "window/engine_state.h"
#include "window/strings.h"

namespace {

enum : UINT { BUTTON_CONTENT_RECT = 0x416 };
constexpr int kColourSlots = 8;

// Outlines with the selected pen and fills with the selected brush; GDI leaves out the right and
// bottom edges, so r[2] and r[3] are exclusive.
void drawRect(HDC dc, const int32_t* r) { Rectangle(dc, r[0], r[1], r[2], r[3]); }

// A string of the engine, or an empty text when it cannot be loaded.
void loadText(int id, char* out) {
    const char* s = CgLoadString(nullptr, uint32_t(id), out);
    if (std::strcmp(s, "<Load Error>") == 0) out[0] = 0;
}

void appendFormatted(HMENU m, UINT flags, UINT id, int stringId, int n) {
    char format[CG_STRING_BYTES], text[CG_STRING_BYTES + 16];
    loadText(stringId, format);
    std::snprintf(text, sizeof text, format, n);
    AppendMenuA(m, MF_STRING | flags, id, text);
}

}  // namespace

int32_t& CgStyleMenuSlot() {
    static int32_t slot = 0;
    return slot;
}

// The branches that select objects put the view's default pen and brush back afterwards, or the
// previously selected ones while no defaults exist.
void EditDrawMarkerShape(void* context, int slot) {
    HDC dc = static_cast<HDC>(context);
    if (!dc || slot < 0 || slot >= OVERLAY_SLOTS) return;
    const OverlayMarkerSlot& m = EditUpdateGlobals().markers.slots[slot];
    // Only the low 16 bits hold the kind: a state of 0x00030005 is kind 5.
    const int kind = int16_t(m.state & 0xFFFF);
    if (kind == 0) return;
    if (kind >= 1 && kind <= 4) {
        // Exclusive-or: drawing it again removes it.
        SetROP2(dc, R2_XORPEN);
        // The null pen keeps an outline out of the exclusive-or, so only the brush pattern
        // toggles.
        HGDIOBJ pen = SelectObject(dc, static_cast<HGDIOBJ>(CgViewObject(VIEW_NULL_PEN)));
        HGDIOBJ brush = SelectObject(dc, static_cast<HGDIOBJ>(CgViewObject(VIEW_HATCHED_BRUSH)));
        drawRect(dc, m.rect);
        void* defaultBrush = CgViewObject(VIEW_DEFAULT_BRUSH);
        void* defaultPen = CgViewObject(VIEW_DEFAULT_PEN);
        SelectObject(dc, defaultBrush ? static_cast<HGDIOBJ>(defaultBrush) : brush);
        SelectObject(dc, defaultPen ? static_cast<HGDIOBJ>(defaultPen) : pen);
        SetROP2(dc, R2_COPYPEN);
        return;
    }
    if (kind >= 5 && kind <= 12) {
        // No pen is chosen here, so the outline around the black fill takes whatever pen the
        // context holds.
        HGDIOBJ brush = SelectObject(dc, static_cast<HGDIOBJ>(CgViewObject(VIEW_BLACK_BRUSH)));
        drawRect(dc, m.rect);
        void* defaultBrush = CgViewObject(VIEW_DEFAULT_BRUSH);
        SelectObject(dc, defaultBrush ? static_cast<HGDIOBJ>(defaultBrush) : brush);
        return;
    }
    if (kind == OVERLAY_KIND_PATH_FRAME) {
        LAYOUT_REC* page = CgCurrentLayout();
        if (page && EditIsTextOnPath(page)) {
            const int32_t (*f)[2] = EditUpdateGlobals().pathFrame;
            const POINT pts[4] = {{f[0][0], f[0][1]}, {f[1][0], f[1][1]}, {f[2][0], f[2][1]}, {f[3][0], f[3][1]}};
            Polygon(dc, pts, 4);
            return;
        }
    }
    drawRect(dc, m.rect);
}

// Kinds 1 to 4 toggle, so call this on freshly painted pixels; over markers already visible it
// would wipe them out.
void EditDrawAllMarkerShapes(void* dc) {
    if (!EditUpdateGlobals().markers.shown) return;
    for (int i = 0; i < OVERLAY_SLOTS; ++i) EditDrawMarkerShape(dc, i);
}

void EditStyleButtonMenu(void* button) {
    HWND b = static_cast<HWND>(button);
    HMENU m = CreatePopupMenu();
    if (!m) return;
    RECT rc{};
    // Fills rc before the call returns; without a button rc stays zero and the menu opens at the
    // screen's origin.
    if (b) SendMessageA(b, BUTTON_CONTENT_RECT, 0, reinterpret_cast<LPARAM>(&rc));
    LAYOUT_REC* page = CgCurrentLayout();
    const bool text = (EditGetMode() & 3) != 0;
    const uint32_t mask = page ? (text ? page->_freeStylesTE : page->_freeStylesGE) : 0;
    const int slot = CgStyleMenuSlot();
    const bool colour = slot >= 0 && slot < kColourSlots;
    // Slots count from 0 but the menu texts count from 1: slot 8 reads 9.
    const int n = slot + 1;
    // First item, second item, then the free-form item, by mode and slot kind.
    int first, second;
    if (text) first = colour ? 2794 : 2797, second = colour ? 2793 : 2796;
    else first = colour ? 2799 : 2801, second = colour ? 2798 : 2800;
    const int freeform = colour ? 2855 : 2856;
    if (text && !colour) {
        appendFormatted(m, 0, STYLE_MENU_OPEN_LIBRARY, 2802, n);
        appendFormatted(m, 0, STYLE_MENU_ADD_TO_LIBRARY, 2867, n);
        AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    }
    appendFormatted(m, 0, STYLE_MENU_UPDATE_ONE, first, n);
    appendFormatted(m, 0, STYLE_MENU_UPDATE_ALL, second, n);
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    // The range test comes first because shifting a 32-bit value by a negative count, or by 32 and
    // more, is undefined. With mask 0x104, slot 8 is checked and slot 1 is not.
    const bool checked = slot >= 0 && slot < 32 && ((mask >> slot) & 1);
    appendFormatted(m, checked ? MF_CHECKED : 0, STYLE_MENU_FREEFORM, freeform, n);
    POINT pt{rc.left, rc.top};
    if (b) ClientToScreen(b, &pt);
    // Returns once the menu is closed; the choice goes out as a posted command that carries just
    // the item's id, so the menu can be destroyed right after.
    TrackPopupMenu(m, TPM_RIGHTBUTTON, pt.x, pt.y, 0, static_cast<HWND>(CgEngine().controlWindow), nullptr);
    DestroyMenu(m);
}
