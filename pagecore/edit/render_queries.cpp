#include "edit_render_queries.h"

#include "layout_runtime.h"

int EditIsTextOnPath(LAYOUT_REC* page) {
    TE_RECORD* te = page ? LayoutCurTE(page) : nullptr;
    GE_RECORD* ge = page ? LayoutCurGE(page) : nullptr;
    return te && ge && (te->txFlags & TX_GOTEXT) && GePrimitive(ge) == GE_TEXTPATH ? 1 : 0;
}
