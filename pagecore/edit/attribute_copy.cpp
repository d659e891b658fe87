#include "edit/attribute_copy.h"

#include <cstring>

#include "layout_ops.h"

namespace {

void copyBackground(const LAYOUT_REC* s, LAYOUT_REC* p) {
    p->backDrop = s->backDrop;
    p->backDropPat = s->backDropPat;
    std::memcpy(p->bkDropColor, s->bkDropColor, sizeof p->bkDropColor);
    std::memcpy(p->bkDropWhere, s->bkDropWhere, sizeof p->bkDropWhere);
    p->bkDropColorAngle = s->bkDropColorAngle;
    p->bkIMapMode = s->bkIMapMode;
    p->bkDropColorKind = s->bkDropColorKind;
    p->bkDropColorCycle = s->bkDropColorCycle;
    p->bkFilter = s->bkFilter;
    p->bkXVideo = s->bkXVideo;
}

void copyTextStyles(const LAYOUT_REC* s, LAYOUT_REC* p) {
    std::memcpy(p->TEColor, s->TEColor, sizeof p->TEColor);
    std::memcpy(p->TEWhere, s->TEWhere, sizeof p->TEWhere);
    std::memcpy(p->TECAngle, s->TECAngle, sizeof p->TECAngle);
    // A slot's record carries no cells: its attributes are what its users load.
    for (int i = 0; i < 24; ++i) {
        TE_RECORD t = s->textStyle[i];
        t.txID = 0;
        t.txIndex = t.txFirst = t.txTENext = -1;
        p->textStyle[i] = t;
    }
    std::memcpy(p->TEStyleMRU, s->TEStyleMRU, sizeof p->TEStyleMRU);
}

void copyDrawStyles(const LAYOUT_REC* s, LAYOUT_REC* p) {
    std::memcpy(p->GEColor, s->GEColor, sizeof p->GEColor);
    std::memcpy(p->GEWhere, s->GEWhere, sizeof p->GEWhere);
    std::memcpy(p->GETMapIndex, s->GETMapIndex, sizeof p->GETMapIndex);
    std::memcpy(p->GECAngle, s->GECAngle, sizeof p->GECAngle);
    for (int i = 0; i < 24; ++i) {
        GE_RECORD& t = p->drawStyle[i];
        // The slot's own point list belongs to this page's cells and goes; the
        // source's lies in the other page's cells, so a shape of points becomes
        // the plain rectangle a style drop makes of it.
        GESetPrimitive(p, 1, nullptr, &t, 0);
        GE_RECORD g = s->drawStyle[i];
        const int kind = GePrimitive(&g);
        if (kind == GE_POLYGON || kind == GE_CURVE || kind == GE_TEXTPATH) g.gPrimitive = uint8_t((g.gPrimitive & 0xF0) | 1);
        g.gPolypoints = -1;
        g.TEFirst = -1;
        g.TEIndex = -1;
        g.gGENext = -1;
        g.gID = 0;
        t = g;
    }
    std::memcpy(p->GEStyleMRU, s->GEStyleMRU, sizeof p->GEStyleMRU);
}

// A name table (extension records of one class, codes 0 to count - 1): the
// page takes the source's names, and a name the source has not goes.
void copyNames(const LAYOUT_REC* s, LAYOUT_REC* p, int vClass, int count) {
    auto* from = const_cast<LAYOUT_REC*>(s);  // only read
    for (int code = 0; code < count; ++code) {
        LayoutFindVLSRecord(p, vClass, int16_t(code), 2, 0);
        VLSHeader* v = LayoutFindVLSRecord(from, vClass, int16_t(code), 0, 0);
        const int bytes = v ? v->size * 8 - VLS_HEADER_BYTES : 0;
        if (bytes <= 0) continue;
        const int length = int(strnlen(reinterpret_cast<const char*>(v->data), size_t(bytes)));
        if (VLSHeader* d = LayoutFindVLSRecord(p, vClass, int16_t(code), 1, length + 1)) {
            std::memcpy(d->data, v->data, size_t(length));
            d->data[length] = 0;
        }
    }
}

// Every element of every layer loads its slot again (free-form slots and
// locally changed elements keep what they have).
void reloadUsers(LAYOUT_REC* p, bool text, bool draw) {
    const int16_t keep = p->xLayer;
    for (int layer = 0; layer < 10; ++layer) {
        p->xLayer = int16_t(layer);
        int guard = 0;
        if (text)
            for (TE_RECORD* te = LayoutNextTE(p, nullptr); te && guard < LAYOUT_CELLS; te = LayoutNextTE(p, te), ++guard)
                LayoutLoadTextStyle(p, te, 0, 7);
        guard = 0;
        if (draw)
            for (GE_RECORD* ge = LayoutNextGE(p, nullptr); ge && guard < LAYOUT_CELLS; ge = LayoutNextGE(p, ge), ++guard)
                LayoutLoadDrawStyle(p, ge, 0);
    }
    p->xLayer = keep;
}

}  // namespace

void LayoutApplyAttributesFrom(const LAYOUT_REC* source, uint32_t partMask, LAYOUT_REC* page) {
    if (!source || !page || source == page) return;
    if (partMask & ATTRIBUTES_BACKGROUND) copyBackground(source, page);
    if (partMask & ATTRIBUTES_LOGO_NAMES) copyNames(source, page, 1, 36);
    if (partMask & ATTRIBUTES_TEXTURE_NAMES) copyNames(source, page, 2, 32);
    if (partMask & ATTRIBUTES_TEXT_STYLES) copyTextStyles(source, page);
    if (partMask & ATTRIBUTES_DRAW_STYLES) copyDrawStyles(source, page);
    if (partMask & ATTRIBUTES_TAB_STOPS) {
        std::memcpy(page->tabPos, source->tabPos, sizeof page->tabPos);
        std::memcpy(page->tabJust, source->tabJust, sizeof page->tabJust);
    }
    reloadUsers(page, (partMask & ATTRIBUTES_TEXT_STYLES) != 0, (partMask & ATTRIBUTES_DRAW_STYLES) != 0);
}
