// The font browser: five fonts of the engine's font table at a time, each as a
// rendered sample with its name; a click gives the picked text that font.
#include <windows.h>

#include <algorithm>
#include <string>

#include "edit_update.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "redraw_queue.h"
#include "text_model.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_redraw_text_style_users.h"
#include "edit/specs_rules.h"
#include "resources/specs_page_ids.h"
#include "window/commands/commands.h"
#include "window/commands/edit_utilities.h"
#include "window/engine_state.h"
#include "window/specs/tab_stops.h"

namespace {

enum : int { kRefresh = 1215, kForwarded = 883, kSampleScale = -50 };
enum : UINT { kButtonSetAttribute = 0x40E };
enum : WPARAM { kButtonCaption = 369 };

ScrollStrip g_strip{};
// The font index each row shows now, -1 for an empty row. refresh compares against it to skip rows
// that have not changed.
int32_t g_rows[FB_ROWS] = {-1, -1, -1, -1, -1};
int g_renders = 0;
int g_total = 0;

HWND hwnd(void* w) { return static_cast<HWND>(w); }
LAYOUT_REC* page() { return CgCurrentLayout(); }

int firstRow() { return FontBrowserFirstRow(g_strip.position, g_total, FB_ROWS); }

void setLabel(HWND d, int row, const char* text) {
    if (HWND label = GetDlgItem(d, FB_NAME_FIRST + row))
        SendMessageA(label, kButtonSetAttribute, kButtonCaption, LPARAM(text));
}

// Brings the rows in line with the scroll position and renders just those whose font changed,
// since samples are drawn in the style of the caret's text group.
void refresh(HWND d) {
    LAYOUT_REC* p = page();
    if (!p) return;
    TE_RECORD* caret = EditGetCaretTE(p);
    const int slot = caret ? TxCGroup(caret) : 0;
    const std::string sample = ConfigReadText("GLW Preferences", "SampleString", "AaegZz", 7);
    const int first = firstRow();
    for (int row = 0; row < FB_ROWS; ++row) {
        // With 11 fonts and first = 8, the rows want 8, 9, 10, -1 and -1.
        const int index = first + row;
        // Rows past the last font stay empty.
        const int32_t want = index < g_total ? index : -1;
        if (g_rows[row] == want) continue;
        g_rows[row] = want;
        HWND button = GetDlgItem(d, FB_SAMPLE_FIRST + row);
        if (want < 0) {
            setLabel(d, row, "");
            // An emptied row gets no new sample, so its button is invalidated to repaint without
            // the old one.
            if (button) InvalidateRect(button, nullptr, TRUE);
            continue;
        }
        ++g_renders;
        if (FontBrowserHooksGet().renderSample && button)
            FontBrowserHooksGet().renderSample(button, p, slot, sample.c_str(), kSampleScale, FontIndexToCode(p, index));
        char name[128] = {};
        FontGetDisplayName(index, 1, name);
        setLabel(d, row, name);
    }
    LayoutCompact(p);
}

// Gives the picked text the font of the row; the dialog stays open.
void applyRow(int row) {
    LAYOUT_REC* p = page();
    const int index = firstRow() + row;
    // A click on an empty row past the last font changes nothing.
    if (!p || index >= g_total) return;
    const int16_t code = FontIndexToCode(p, index);
    {
        // The inner block closes the update scope before the deferred redraws are flushed below.
        EditUpdateScope b(0);
        FontGlyphMetrics held{};
        FontRenderGlyphLocked(p, 0, 0, &held);
        TE_RECORD* caret = EditGetCaretTE(p);
        const int slot = caret ? TxCGroup(caret) : -1;
        EditRedrawTextStyleUsers(p, slot);
        // Walks the picked elements and sets the font on the run of each; FontCodeCombine also
        // receives the run's old code. The style's users are redrawn before this loop and the
        // change is applied after it, both for the caret's group.
        while (EditNextPickedTE(p, 1, 1))
            if (TE_RECORD* run = EditPickedRun(p)) run->txFont = FontCodeCombine(code, run->txFont);
        EditApplyTextStyleChange(p, slot);
        FontReleaseGlyphLock();
    }
    while (EditFlushOneDeferredRedraw()) {
    }
}

}  // namespace

FontBrowserHooks& FontBrowserHooksGet() {
    static FontBrowserHooks h{};
    return h;
}

const int32_t* FontBrowserRows() { return g_rows; }
int FontBrowserRenders() { return g_renders; }

intptr_t DlgFontBrowseProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND d = hwnd(window);
    LAYOUT_REC* p = page();
    switch (message) {
    case WM_INITDIALOG: {
        int index = 0;
        if (p) {
            // Taken once when the dialog opens, so that Cancel can undo all fonts applied while it
            // was open.
            UndoPushSnapshot(p);
            // The list opens at the caret's font; a font that is not found falls back to index 0.
            if (TE_RECORD* caret = EditGetCaretTE(p))
                index = std::max(FontLookupIndex(p, nullptr, FontCodeNormalize(caret->txFont)), 0);
        }
        g_total = std::max(CgSwitches().fontCount, 0);
        ScrollStripInit(&g_strip, d, FB_SCROLL, index, FB_ROWS, g_total, 1);
        // Resetting the rows to -1 makes the posted refresh render every row that has a font.
        // Posting lets WM_INITDIALOG finish first.
        std::fill(std::begin(g_rows), std::end(g_rows), -1);
        g_renders = 0;
        PostMessageA(d, WM_COMMAND, kRefresh, 0);
        return 1;
    }
    case WM_VSCROLL:
        // The rows are refreshed only when the strip reports a change.
        if (ScrollStripTrack(&g_strip, wParam)) refresh(d);
        return 1;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id >= FB_SAMPLE_FIRST && id < FB_SAMPLE_FIRST + FB_ROWS) {
            applyRow(id - FB_SAMPLE_FIRST);
            return 1;
        }
        switch (id) {
        case kRefresh: refresh(d); return 1;
        // OK just closes: the clicks have already changed the text.
        case IDOK: EndDialog(d, 1); return 1;
        case IDCANCEL:
            // Popping the snapshot takes back the clicks made since the dialog opened.
            if (p) {
                EditUpdateScope b(0);
                UndoPopSnapshot(p);
            }
            EndDialog(d, 0);
            return 1;
        case kForwarded:
            // Passed on with wParam and lParam unchanged to the engine's control window, if there
            // is one.
            if (HWND panel = hwnd(CgEngine().controlWindow)) SendMessageA(panel, WM_COMMAND, wParam, lParam);
            return 1;
        default: return 0;
        }
    }
    default: return 0;
    }
}
