#include "edit_render_queries.h"

#include "layout_runtime.h"

namespace {

int attachedTo(LAYOUT_REC* page, int primitive) {
    TE_RECORD* te = page ? LayoutCurTE(page) : nullptr;
    GE_RECORD* ge = page ? LayoutCurGE(page) : nullptr;
    return te && ge && (te->txFlags & TX_GOTEXT) && GePrimitive(ge) == primitive ? 1 : 0;
}

}  // namespace

int EditIsTextOnPath(LAYOUT_REC* page) { return attachedTo(page, GE_TEXTPATH); }
int EditIsTextInBox(LAYOUT_REC* page) { return attachedTo(page, GE_TEXTBOX); }
