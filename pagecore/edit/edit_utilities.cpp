// Layer moves, box text restacking and refitting, redraws by style and
// numbered file names.
#include "edit_utilities.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edit_mode_switch.h"
#include "edit_pick.h"
#include "editor_state.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text_model.h"
#include "edit/selection_redraw.h"
#include "editor_host.h"
#include "default_page.h"

namespace {

// Moves lines and graphics between layers, restacks and refits box text, redraws graphics by slot
// and builds numbered file names. The layout calls depend on the current layer, index and element.
// A layer move therefore takes the element to its new list, switches xLayer and then refreshes
// curTE and curGE, while the refit and redraw walks save the values they change and put them back.
// The path functions stand apart and work on their arguments alone.
constexpr int kMaxSteps = LAYOUT_CELLS;

int layerOf(const LAYOUT_REC* p) { return p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0; }

void refreshCurrent(LAYOUT_REC* p) {
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
}

void pick(GE_RECORD* ge) {
    if (ge) ge->gImgWord |= 0x8000u;
}

// The current graphic's area with its extents, through the editor's render entry.
void redrawCurrentGE(LAYOUT_REC* p, int mode) {
    EngineRect r{};
    LayoutGetCurrentGEBounds(p, &r, BOUNDS_EXTENTS);
    EditRenderRegion(p, &r, 0, 0, 0, 0, mode);
}

void tellLayerWindows() {
    if (EditModeSwitchHooksGet().refreshLayerWindows) EditModeSwitchHooksGet().refreshLayerWindows();
}

}  // namespace

void EditSetCurrentLayer(int, int layer) {
    LAYOUT_REC* p = EditHost().currentPage();
    if (!p) return;
    layer = std::clamp(layer, 0, LAYOUT_LAYERS - 1);
    const int old = layerOf(p);
    if (layer == old) return;
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    LayoutMoveTEToLayer(p, p->TEIndex[old], old, layer);
    // The old layer's index steps back to the line before the moved one but not below 0: 3 becomes
    // 2, and 0 stays 0.
    p->TEIndex[old] = int16_t(std::max(p->TEIndex[old] - 1, 0));
    LayoutEnsureLayerLists(p, nullptr);
    p->xLayer = int16_t(layer);
    p->TEIndex[layer] = 0;
    LayoutSortTEsByBaseline(p);
    refreshCurrent(p);
    pick(LayoutCurGE(p));
    EditRedrawTextSelection(p, REDRAW_AREA);
    tellLayerWindows();
}

void EditSetCurrentLayerForGraphic(int, int layer, int keep) {
    LAYOUT_REC* p = EditHost().currentPage();
    if (!p) return;
    layer = std::clamp(layer, 0, LAYOUT_LAYERS - 1);
    const int old = layerOf(p);
    if (layer == old || !LayoutCurGE(p)) return;
    if (!keep) EditUnpickAllGraphics(p);
    // A box's text goes with its graphic: out of the layer's list first.
    LayoutSwapGEText(p, 0);
    LayoutMoveGEToLayer(p, p->GEIndex[old], old, layer);
    p->GEIndex[old] = int16_t(std::max(p->GEIndex[old] - 1, 0));
    LayoutEnsureLayerLists(p, nullptr);
    p->xLayer = int16_t(layer);
    p->GEIndex[layer] = 0;  // the moved element heads its new list
    refreshCurrent(p);
    if (!keep) {
        // The picks are cleared a second time because the unpick walks the current layer: the
        // first call cleared the old layer, this one clears the new.
        EditUnpickAllGraphics(p);
        pick(LayoutCurGE(p));
    }
    redrawCurrentGE(p, 3);
    tellLayerWindows();
}

void EditRestackTextLines(LAYOUT_REC* p) {
    if (!p) return;
    const uint32_t savedTE = p->curTE;
    GE_RECORD* ge = LayoutCurGE(p);
    int total = 0, n = 0;
    for (TE_RECORD* te = LayoutNextTE(p, nullptr); te && n < kMaxSteps; te = LayoutNextTE(p, te), ++n) {
        // Each line moves down by the height and leading of all lines above it. Three lines with
        // base 30, height 20 and leading 4 end at 30, 54 and 78. The offsets are added to the
        // bases found, so a second call would add them again.
        if (n > 0) te->txBase = int16_t(te->txBase + total);
        total += te->txHeight + te->txLeading;
        LayoutSetCurTE(p, te);
        EngineRect r{};
        LayoutGetTEBounds(p, &r, 1, nullptr);
        // The box grows to its widest line and does not shrink here. Bounds include both edges:
        // left 10 and right 109 give a width of 100.
        if (ge && r.right >= r.left) ge->gSize[0] = int16_t(std::max<int>(ge->gSize[0], r.right - r.left + 1));
    }
    p->curTE = savedTE;
    if (ge) LayoutFitGEToText(p, 0);
}

void RefitTextBoxes(LAYOUT_REC* p) {
    if (!p) return;
    const int L = layerOf(p);
    const int16_t savedIndex = p->GEIndex[L];
    const uint32_t savedTE = p->curTE, savedGE = p->curGE;
    for (int i = 0, last = LayoutLastGEIndex(p); i <= last; ++i) {
        GE_RECORD* ge = LayoutGetGEByIndex(p, i);
        if (!ge || GePrimitive(ge) != GE_TEXTBOX) continue;
        p->GEIndex[L] = int16_t(i);
        LayoutSetCurGE(p, ge);
        // The fit works on the box's own text, so that text is swapped in for the call and out
        // again before the next box has its turn.
        LayoutSwapGEText(p, 1);
        LayoutFitGEToText(p, 0);
        LayoutSwapGEText(p, 0);
    }
    p->GEIndex[L] = savedIndex;
    p->curTE = savedTE;
    p->curGE = savedGE;
}

void EditRedrawCurrentGraphic(LAYOUT_REC* p, int full) {
    if (p) redrawCurrentGE(p, full ? 3 : 0x8003);
}

void RedrawGraphicsWithStyle(LAYOUT_REC* p, int slot, int first) {
    if (!p) return;
    const int16_t savedLayer = p->xLayer;
    const uint32_t savedGE = p->curGE;
    GE_RECORD* current = LayoutCurGE(p);
    // With first set, the current graphic is drawn ahead of the others, and the walk below leaves
    // it out so that it is not drawn twice.
    if (first && current && current->gCode == slot) redrawCurrentGE(p, 7);
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        p->xLayer = int16_t(L);
        int n = 0;
        for (GE_RECORD* ge = LayoutNextGE(p, nullptr); ge && n < kMaxSteps; ge = LayoutNextGE(p, ge), ++n) {
            if (ge->gCode != slot || (first && ge == current)) continue;
            LayoutSetCurGE(p, ge);
            redrawCurrentGE(p, 3);
        }
    }
    p->xLayer = savedLayer;
    p->curGE = savedGE;
}

const char* PathGetExtensionAndLength(const char* path, size_t* length) {
    if (length) *length = path ? std::strlen(path) : 0;
    return PathGetExtension(path);
}

int PathMakeNumbered(char* path, size_t size, int n) {
    if (!path || size == 0) return 0;
    const size_t length = strnlen(path, size);
    // No terminator within size means the buffer holds no complete string, and the string searches
    // below would run past its end.
    if (length >= size) return 0;
    char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    // In "a.b\page" the last dot comes before the last backslash, so the number goes to the end of
    // the path and not into the folder name.
    if (dot && slash && dot < slash) dot = nullptr;  // a dot of a folder: no extension
    size_t stem = dot ? size_t(dot - path) : length;
    // A number already there ("_1" to "_999" before the dot) is replaced.
    for (size_t k = 2; k <= 4 && k <= stem; ++k)
        if (path[stem - k] == '_' && path[stem - k + 1] >= '1' && path[stem - k + 1] <= '9') {
            // For "page_12.dat" the stem is 7 long; k = 3 finds the underscore at index 4, and the
            // stem becomes 4, which leaves "page".
            stem -= k;
            break;
        }
    char number[16] = "";
    // With n = 0 the number stays empty, so "page_12.dat" becomes "page.dat"; with n = 7 it
    // becomes "page_7.dat".
    if (n != 0) std::snprintf(number, sizeof number, "_%d", n);
    const char* extension = dot ? dot + 1 : nullptr;
    const size_t needed = stem + std::strlen(number) + (extension ? 1 + std::strlen(extension) : 0);
    // The length is checked before path is written, so a failure leaves the name unchanged.
    // "page_7.dat" needs 10 characters and the terminator, so a size of 11 is enough.
    if (needed + 1 > size) return 0;
    char out[4096];
    if (needed + 1 > sizeof out) return 0;
    // The name is put together in a separate buffer because extension points into path, and
    // writing there directly could overwrite it before it is copied.
    std::snprintf(out, sizeof out, "%.*s%s%s%s", int(stem), path, number, extension ? "." : "", extension ? extension : "");
    std::memcpy(path, out, needed + 1);
    return 1;
}
