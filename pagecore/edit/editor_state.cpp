// The editor state, the host seam and the render entry, the modes and tools.
#include "editor_state.h"

#include <cstring>

#include "editor_host.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

namespace {

// Stands in while no host is set, so EditHost can return a reference and its callers need no null
// test.
EditorHost g_nullHost;
EditorHost* g_host = nullptr;
EditRenderFn g_render = nullptr;

// Zeroes everything first, then writes -1 wherever 0 would be a real index or layer. The order
// matters, since the memset would wipe the -1 values.
EditorState makeInitialState() {
    EditorState s;
    std::memset(&s, 0, sizeof s);
    s.hitCode = -1;
    s.gripPointIndex = -1;
    s.selectedPointIndex = -1;
    s.rememberedTE.layer = -1;
    s.selStart.element.layer = s.selEnd.element.layer = s.anchor.element.layer = -1;
    for (int16_t& slot : s.pointSlots) slot = -1;
    return s;
}

EditorState g_state = makeInitialState();

// The text model drops the selection through the editor when a pending edit ends.
const bool g_installed = (CgTextHooks().setTextSelection = EditSetTextSelection, true);

const EditorTool kTools[] = {
    {TOOL_SELECT, 0},         {TOOL_TEXT_CURSOR, 0},   {TOOL_ROTATE, 0},      {TOOL_TEXT_BOX, 13},
    {TOOL_LOGO, 12},          {TOOL_RECTANGLE, 1},     {TOOL_HPANEL, 8},      {TOOL_VPANEL, 9},
    {TOOL_OVAL, 2},           {TOOL_ARC, 3},           {TOOL_ROUND_CORNER, 5}, {TOOL_ROUND_RECT, 7},
    {TOOL_CLIPPED_CORNER, 6}, {TOOL_POLYGON, 10},      {TOOL_SPLINE, 11},     {TOOL_WEDGE, 4},
    {TOOL_TEXT_PATH, 14},
};

}  // namespace

EditorState& CgEditorState() { return g_state; }

void EditResetEditorState() {
    // The clipboard must be freed before the assignment, which overwrites the only pointer to it
    // kept here.
    CgMemFree(g_state.textClipboard);
    g_state = makeInitialState();
}

EditorHost& EditHost() { return g_host ? *g_host : g_nullHost; }
// Returns the former host so the caller can put it back. The host is not owned or deleted here,
// and null brings back the default one.
EditorHost* EditSetHost(EditorHost* host) {
    EditorHost* previous = g_host;
    g_host = host;
    return previous;
}

// Keeps the origin in the page's work block, where EditGetRenderOrigin reads it. An axis the page
// type does not allow is set to 0, so (50, 960) becomes (0, 960) on a type 1 page; callers read
// the origin back to see what took effect.
void EditorHost::setScrollOrigin(LAYOUT_REC* page, int x, int y) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w) return;
    // Roll pages scroll vertically only, crawl pages both ways, others not at all.
    w->renderOrigin[0] = page->pTYPE == 2 ? x : 0;
    w->renderOrigin[1] = page->pTYPE == 1 || page->pTYPE == 2 ? y : 0;
}

EditRenderFn EditSetRenderEntry(EditRenderFn render) {
    EditRenderFn previous = g_render;
    g_render = render;
    return previous;
}

// Without a render entry or a page this does nothing. rect may be null, as it is when
// EditRefreshPage renders the whole view.
void EditRenderRegion(LAYOUT_REC* page, const EngineRect* rect, int x, int y, int width, int height, int mode) {
    if (g_render && page) g_render(page, rect, x, y, width, height, mode, nullptr);
}

// Either output may be null when only one axis is wanted. Pages without a work block report 0, 0.
void EditGetRenderOrigin(const LAYOUT_REC* page, int32_t* x, int32_t* y) {
    const LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (x) *x = w ? w->renderOrigin[0] : 0;
    if (y) *y = w ? w->renderOrigin[1] : 0;
}

// ---- element refs ----
EditorElementRef EditRefOf(LAYOUT_REC* p, int index, const TE_RECORD* te) {
    EditorElementRef r{-1, 0, 0};
    if (!p || !te) return r;
    r.layer = int16_t(p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0);
    r.elementId = te->txID;
    r.index = index;
    return r;
}

TE_RECORD* EditResolveRef(LAYOUT_REC* p, const EditorElementRef& ref, int* indexOut) {
    if (indexOut) *indexOut = -1;
    if (!p || ref.layer < 0 || ref.layer >= LAYOUT_LAYERS) return nullptr;
    // Walk the ref's layer by making it current for the walk.
    const int16_t savedLayer = p->xLayer;
    p->xLayer = ref.layer;
    TE_RECORD* found = nullptr;
    int foundIndex = -1;
    // The index is only a first guess and counts when the id agrees. For a ref with index 2 and id
    // 7, an insertion in front leaves another id at 2, and the search below finds 7 at index 3.
    if (TE_RECORD* at = LayoutGetTEByIndex(p, ref.index); at && ref.index >= 0 && at->txID == ref.elementId) {
        found = at;
        foundIndex = ref.index;
    } else {
        int i = 0;
        for (TE_RECORD* te = LayoutNextTE(p, nullptr); te; te = LayoutNextTE(p, te), ++i) {
            if (te->txID == ref.elementId) {
                found = te;
                foundIndex = i;
                break;
            }
        }
    }
    // The layer goes back on both outcomes, found or not, so the caller's current layer is
    // unchanged.
    p->xLayer = savedLayer;
    if (indexOut) *indexOut = foundIndex;
    return found;
}

// ---- modes and tools ----
const EditorTool* EditFindTool(int id) {
    for (const EditorTool& t : kTools)
        if (t.id == id) return &t;
    return nullptr;
}

uint8_t EditGetMode() {
    LAYOUT_REC* p = EditHost().currentPage();
    return p ? p->pInputMode : 0;
}

void EditSetMode(uint8_t mode) {
    LAYOUT_REC* p = EditHost().currentPage();
    // The old mode has to be saved before it is overwritten. Without a page 0 is saved, and the
    // panel buttons are still set.
    g_state.previousMode = p ? p->pInputMode : 0;
    if (p) p->pInputMode = mode;
    EditorHost& h = EditHost();
    h.sendEnginePanel(PANEL_SET_BUTTON, PANEL_TEXT_BUTTON, mode & 1);
    h.sendEnginePanel(PANEL_SET_BUTTON, PANEL_OBJECT_BUTTON, mode & 6);
}

uint8_t EditGetPreviousMode() { return g_state.previousMode; }

void EditSelectDefaultTool(int force) {
    const int def = (EditGetMode() & 3) ? TOOL_TEXT_CURSOR : TOOL_SELECT;
    const int current = g_state.currentTool;
    // Unless forced, the select and rotate tools are left alone, as is a tool that already is the
    // default for the mode.
    if (!force && (current == TOOL_SELECT || current == TOOL_ROTATE || current == def)) return;
    EditorHost& h = EditHost();
    // The old button is released before the new one is pressed, so a forced call for the same tool
    // ends with its button down.
    if (current) h.setToolButton(current, 0);
    g_state.currentTool = def;
    h.setToolButton(def, 1);
    EditSetViewCursor(EDIT_CURSOR_EDIT);
}

void EditSetViewCursor(int cursor) { EditHost().setViewCursor(cursor); }

int LayoutGetPickSelect(const LAYOUT_REC* p) { return p && (p->flags & LF_PICKSELECT) ? 1 : 0; }
void LayoutSetPickSelect(LAYOUT_REC* p) {
    if (p) p->flags |= LF_PICKSELECT;
}
void LayoutClearPickSelect(LAYOUT_REC* p) {
    if (p) p->flags &= uint16_t(~LF_PICKSELECT);
}

// Works inversely: flag 0 starts the swatch drag, and other values clear the drag operation.
void EditSetDragFlag(int flag) { CgEditorState().dragOp = flag == 0 ? EDIT_DRAG_SWATCH : 0; }
