// Style slots and the style transfer record.
#include "edit/style_transfer.h"

#include <cstring>

#include "edit/draw_style_users.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_redraw_text_style_users.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

namespace {

// Fills the text and draw style slots from another slot, from the current element or from a packed
// record that travels between pages. The Get functions pack the source held in g_transferSlot, so
// that has to be set first; EditPutStyleTransferRecord unpacks into a slot. EditStyleFromSelection
// works within one page through the two part copiers. A slot's data is spread over colour table
// columns, an attribute record for slots 8 to 31, and an extended style record filed under a
// negative code. Writers call the redraw of the slot's users before a change and the apply
// function after it.
int g_transferSlot = 0;

bool slotOk(int s) { return s >= 0 && s < 32; }
int16_t textStyleCode(int slot) { return int16_t(-(slot + 1)); }
// Takes the draw number 1-32, not the slot index. Draw styles get -34 to -65 and text slots -1 to
// -32, so both kinds share the VLS_STYLE records without a clash.
int16_t drawStyleCode(int d) { return int16_t(-(d + 33)); }

const uint8_t* styleData(LAYOUT_REC* p, int16_t code) {
    VLSHeader* v = LayoutFindVLSRecord(p, VLS_STYLE, code, 0, 0);
    // A record too short for a full style counts as none, because callers copy STYLE_REC_BYTES
    // from the pointer without looking at its size.
    return v && v->size >= VlsCellsFor(STYLE_REC_BYTES) ? v->data : nullptr;
}
// An element's extended style: its own record, else its slot's.
const uint8_t* elementStyle(LAYOUT_REC* p, int16_t id, int16_t slotCode) {
    const uint8_t* d = id ? styleData(p, id) : nullptr;
    return d ? d : styleData(p, slotCode);
}
void putStyle(LAYOUT_REC* p, int16_t code, const uint8_t* data) {
    if (!data) return;
    uint8_t buf[STYLE_REC_BYTES];
    std::memcpy(buf, data, sizeof buf);  // data may live in the pool the new record comes from
    if (VLSHeader* v = LayoutFindVLSRecord(p, VLS_STYLE, code, 1, STYLE_REC_BYTES)) std::memcpy(v->data, buf, sizeof buf);
}

void startRecord(LAYOUT_REC* p, StyleTransferRecord* r) {
    // Whatever the caller does not fill, such as the other half of the record, goes out as zeros.
    std::memset(r, 0, sizeof *r);
    r->code = STYLE_RECORD_CODE;
    r->version = STYLE_RECORD_VERSION;
    r->mode = p->pInputMode;
}

// The element's colour record as it stands (none is made).
COLOR_RECORD* colourOf(LAYOUT_REC* p, const TE_RECORD* run, const TE_RECORD* te) {
    // The run's own colour record comes before the element's. A txID of 0 means there is none to
    // look for, and a null result sends callers to the slot's columns.
    COLOR_RECORD* cr = run && run->txID ? LayoutFindColorRecord(p, run->txID) : nullptr;
    return cr ? cr : (te && te->txID ? LayoutFindColorRecord(p, te->txID) : nullptr);
}

bool isObjectMode(int mode) { return (mode & 4) != 0; }

}  // namespace

void EditSetStyleTransferSlot(int slot) { g_transferSlot = slot; }
int EditGetStyleTransferSlot() { return g_transferSlot; }

int EditGetStyleTransferRecord(LAYOUT_REC* p, StyleTransferRecord* r) {
    if (!p || !r) return -1;
    startRecord(p, r);
    const int source = g_transferSlot;
    TE_RECORD* te = LayoutCurTE(p);
    TE_RECORD attributes{};
    const uint8_t* style = nullptr;
    int slot;
    auto fromColumns = [&](int s) {
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 3; ++k) {
                r->textColour[row][k] = p->TEColor[row][k][s];
                r->textWhere[row][k] = p->TEWhere[row][k][s];
            }
        for (int k = 0; k < 3; ++k) r->textAngle[k] = p->TECAngle[k][s];
    };
    if (source == STYLE_SOURCE_SWATCH) {
        if (!te) return -1;
        TE_RECORD* run = LayoutGetCaretAttrRun(p, te);
        slot = TxCGroup(run);
        if (const COLOR_RECORD* cr = colourOf(p, run, te)) {
            // The record's own layout: three rows of 12 bytes from offset 4, positions
            // in rows of 6 bytes from 28 (the third row the texture-map indices), angles at 46.
            const auto* b = reinterpret_cast<const uint8_t*>(cr);
            std::memcpy(r->textColour, b + 4, sizeof r->textColour);
            std::memcpy(r->textWhere, b + 28, sizeof r->textWhere);
            std::memcpy(r->textAngle, b + 46, sizeof r->textAngle);
        } else {
            fromColumns(slot);
        }
        attributes = *run;
        if (TxNewStyle(&attributes)) style = elementStyle(p, run->txID, textStyleCode(slot));
    } else if (slotOk(source)) {
        slot = source;
        fromColumns(slot);
        // Slots 0-7 have no stored attribute record, so theirs come from the current element, or
        // stay zero without one. Slot 8 is textStyle[0] and slot 31 is textStyle[23].
        if (slot >= 8) {
            attributes = p->textStyle[slot - 8];
            attributes.txID = 0;
        } else if (te) {
            attributes = *te;
        }
        if (TxNewStyle(&attributes)) style = styleData(p, textStyleCode(slot));
    } else {
        return -1;
    }
    r->textAttributes = attributes;
    // A negative font code names a font of this page and means nothing on another, so the name
    // travels with it and the receiver looks it up again.
    if (attributes.txFont < 0)
        if (SE_RECORD* se = LayoutFindSERecord(p, SE_FONTNAME, FontCodeNormalize(attributes.txFont), 0))
            LayoutGetLongSEString(p, se, r->fontName, sizeof r->fontName);
    if (style) std::memcpy(r->style, style, STYLE_REC_BYTES);
    return slot;
}

int EditGetDrawStyleTransferRecord(LAYOUT_REC* p, StyleTransferRecord* r) {
    if (!p || !r) return -1;
    startRecord(p, r);
    const int source = g_transferSlot;
    GE_RECORD* ge = LayoutCurGE(p);
    GE_RECORD attributes{};
    const uint8_t* style = nullptr;
    int s;
    if (source == STYLE_SOURCE_SWATCH) {
        if (!ge) return -1;
        // A gCode outside 1-32 is treated as slot 0, so the index stays within the 32 columns.
        s = ge->gCode >= 1 && ge->gCode <= 32 ? ge->gCode - 1 : 0;
        if (const COLOR_RECORD* cr = LayoutGetGEColorRecord(p, ge)) {
            // Copied field by field because the orders differ: the transfer record holds the
            // angles before the texture-map indices, the colour record after them.
            for (int row = 0; row < 2; ++row)
                for (int k = 0; k < 3; ++k) {
                    r->drawColour[row][k] = cr->CRColor[row][k];
                    r->drawWhere[row][k] = cr->CRWhere[row][k];
                }
            for (int k = 0; k < 3; ++k) {
                r->drawTextureMap[k] = uint16_t(cr->CRTMapIndex[k]);
                r->drawAngle[k] = cr->CRCAngle[k];
            }
        }
        attributes = *ge;
        // s counts from 0 while drawStyleCode counts from 1; the same step is needed wherever a
        // draw slot's style is looked up.
        if (attributes.gFlags & GE_HASSTYLE) style = elementStyle(p, ge->gID, drawStyleCode(s + 1));
    } else if (slotOk(source)) {
        s = source;
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 3; ++k) {
                r->drawColour[row][k] = p->GEColor[row][k][s];
                r->drawWhere[row][k] = p->GEWhere[row][k][s];
            }
        for (int k = 0; k < 3; ++k) {
            r->drawTextureMap[k] = uint16_t(p->GETMapIndex[k][s]);
            r->drawAngle[k] = p->GECAngle[k][s];
        }
        // As with text, only slots from 8 up have a stored record; a lower slot borrows the
        // current graphic's attributes, or leaves them zero.
        if (s >= 8) attributes = p->drawStyle[s - 8];
        else if (ge) attributes = *ge;
        if (attributes.gFlags & GE_HASSTYLE) style = styleData(p, drawStyleCode(s + 1));
    } else {
        return -1;
    }
    r->drawAttributes = attributes;
    if (style) std::memcpy(r->style, style, STYLE_REC_BYTES);
    return s;
}

int EditPutStyleTransferRecord(LAYOUT_REC* p, int slot, const void* data, size_t size) {
    if (!p || !data || size < sizeof(StyleTransferRecord) || !slotOk(slot)) return 0;
    StyleTransferRecord r;
    // Working on a copy means the caller's bytes need no alignment. Bytes beyond the record's size
    // are ignored.
    std::memcpy(&r, data, sizeof r);
    if (r.code != STYLE_RECORD_CODE || r.version != STYLE_RECORD_VERSION) return 0;
    const int mode = p->pInputMode;
    // Modes 1 and 2 may be mixed, so a record from mode 1 goes into a page in mode 2, but 4 is
    // accepted only by 4.
    if (r.mode != mode && (r.mode == 4 || mode == 4)) return 0;  // text looks stay out of draw slots and back
    if (isObjectMode(mode)) {
        const int d = slot + 1;
        // Called while the slot still holds its old look; EditApplyDrawStyleChange follows once
        // all parts are written.
        EditRedrawDrawStyleUsers(p, d);
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 3; ++k) {
                p->GEColor[row][k][slot] = r.drawColour[row][k];
                p->GEWhere[row][k][slot] = r.drawWhere[row][k];
            }
        for (int k = 0; k < 3; ++k) {
            p->GETMapIndex[k][slot] = int16_t(r.drawTextureMap[k]);
            p->GECAngle[k][slot] = r.drawAngle[k];
        }
        GE_RECORD g = r.drawAttributes;
        const int kind = GePrimitive(&g);
        // These kinds need a point list, which the record does not carry, so the low four bits
        // become 1. The high four bits are kept: 0x25 would turn into 0x21.
        if (kind == GE_POLYGON || kind == GE_CURVE || kind == GE_TEXTPATH) g.gPrimitive = uint8_t((g.gPrimitive & 0xF0) | 1);
        g.gFlags &= uint8_t(~GE_CLOCK);
        // Cells of the sending page mean nothing here.
        g.gPolypoints = -1;
        g.TEFirst = -1;
        g.TEIndex = -1;
        g.gGENext = -1;
        g.gCode = uint8_t(d);
        g.gID = 0;
        if (g.gFlags & GE_HASSTYLE) putStyle(p, drawStyleCode(d), r.style);
        if (slot >= 8) {
            GE_RECORD& t = p->drawStyle[slot - 8];
            GESetPrimitive(p, 1, nullptr, &t, 0);  // the slot's own point list goes
            // Has to follow the release above: g carries gPolypoints -1, and assigning it first
            // would lose the link to the slot's old point list.
            t = g;
        }
        // The current graphic takes the new look at once if it uses this slot; d is compared
        // because gCode counts from 1.
        if (GE_RECORD* cur = LayoutCurGE(p); cur && cur->gCode == d) LayoutLoadDrawStyle(p, cur, 1);
        EditApplyDrawStyleChange(p, d);
        return 1;
    }
    if (!(mode & 3)) return 0;
    EditRedrawTextStyleUsers(p, slot);
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k) {
            p->TEColor[row][k][slot] = r.textColour[row][k];
            p->TEWhere[row][k][slot] = r.textWhere[row][k];
        }
    for (int k = 0; k < 3; ++k) p->TECAngle[k][slot] = r.textAngle[k];
    TE_RECORD a = r.textAttributes;
    // The sender's negative code is replaced by the id this page gives to the font name. Codes of
    // 0 and up are taken as they are.
    if (a.txFont < 0) {
        // The name is read only within its field; without a terminator (or empty) it is ignored.
        const bool named = std::memchr(r.fontName, 0, sizeof r.fontName) && r.fontName[0];
        a.txFont = LayoutFontIdByName(p, named ? r.fontName : nullptr);
    }
    TxSetCGroup(&a, slot);
    TxSetLocalMod(&a, false);
    // With the id and links cleared, the slot record points at no element or characters of this
    // page by accident. The extended style is filed under the slot's code instead.
    a.txID = 0;
    a.txTEExt = -1;
    a.txFirst = -1;
    a.txTENext = -1;
    a.txFlags &= uint16_t(~TX_XLINK);
    if (TxNewStyle(&a)) putStyle(p, textStyleCode(slot), r.style);
    if (slot >= 8) {
        a.txFont = FontCodeNormalize(a.txFont);
        p->textStyle[slot - 8] = a;
    }
    LayoutRefreshCurrentTEStyle(p);
    EditApplyTextStyleChange(p, slot);
    return 1;
}

// Each side is either a colour record or, when that pointer is null, a column of the slot tables;
// a slot number is checked only where it is used. Mask bits 0-2 choose the parts, so mask 5 copies
// parts 0 and 2.
void EditCopyTextStyleParts(LAYOUT_REC* p, COLOR_RECORD* d, const COLOR_RECORD* s, int ds, int ss, int mask) {
    if (!p || (!d && !slotOk(ds)) || (!s && !slotOk(ss))) return;
    for (int k = 0; k < 3; ++k) {
        if (!(mask & (1 << k))) continue;
        for (int row = 0; row < 3; ++row) {
            // A colour record has two colour rows; its third position row is the texture-map index.
            RGBX colour{};
            int16_t where;
            bool hasColour = true;
            if (s) {
                // A colour record has no third colour row, so in a copy from record to slot the
                // slot's third-row colour stays as it was and only its map index changes.
                hasColour = row < 2;
                if (hasColour) colour = s->CRColor[row][k];
                where = row < 2 ? s->CRWhere[row][k] : s->CRTMapIndex[k];
            } else {
                colour = p->TEColor[row][k][ss];
                where = p->TEWhere[row][k][ss];
            }
            if (d) {
                if (row < 2) {
                    d->CRColor[row][k] = colour;
                    d->CRWhere[row][k] = where;
                } else {
                    d->CRTMapIndex[k] = where;
                }
            } else {
                if (hasColour) p->TEColor[row][k][ds] = colour;
                p->TEWhere[row][k][ds] = where;
            }
        }
        // There is one angle for each part, not for each row, so it is copied once after the rows.
        const int16_t angle = s ? s->CRCAngle[k] : p->TECAngle[k][ss];
        if (d) d->CRCAngle[k] = angle;
        else p->TECAngle[k][ds] = angle;
    }
}

// Works like the text copier, but draw slots have two rows and keep the texture-map index in a
// table of its own, so no third row has to be translated.
void EditCopyDrawStyleParts(LAYOUT_REC* p, COLOR_RECORD* d, const COLOR_RECORD* s, int ds, int ss, int mask) {
    if (!p || (!d && !slotOk(ds)) || (!s && !slotOk(ss))) return;
    for (int k = 0; k < 3; ++k) {
        if (!(mask & (1 << k))) continue;
        for (int row = 0; row < 2; ++row) {
            const RGBX colour = s ? s->CRColor[row][k] : p->GEColor[row][k][ss];
            const int16_t where = s ? s->CRWhere[row][k] : p->GEWhere[row][k][ss];
            if (d) {
                d->CRColor[row][k] = colour;
                d->CRWhere[row][k] = where;
            } else {
                p->GEColor[row][k][ds] = colour;
                p->GEWhere[row][k][ds] = where;
            }
        }
        const int16_t map = s ? s->CRTMapIndex[k] : p->GETMapIndex[k][ss];
        const int16_t angle = s ? s->CRCAngle[k] : p->GECAngle[k][ss];
        if (d) {
            d->CRTMapIndex[k] = map;
            d->CRCAngle[k] = angle;
        } else {
            p->GETMapIndex[k][ds] = map;
            p->GECAngle[k][ds] = angle;
        }
    }
}

// With a source slot, only slot data is copied. With a null source the current element supplies
// the look and is itself moved to the target slot when the mask includes the attributes.
void EditStyleFromSelection(LAYOUT_REC* p, int target, const int* source, int mask) {
    if (!p || !slotOk(target)) return;
    if (isObjectMode(p->pInputMode)) {
        GE_RECORD* ge = LayoutCurGE(p);
        int src;
        const COLOR_RECORD* cr = nullptr;
        if (source) {
            src = *source;
        } else {
            if (!ge) return;
            src = ge->gCode - 1;
            cr = LayoutGetGEColorRecord(p, ge);
        }
        // A graphic whose gCode is 0 gives -1 here and is refused before anything is redrawn or
        // written.
        if (!slotOk(src)) return;
        EditRedrawDrawStyleUsers(p, target + 1);
        EditCopyDrawStyleParts(p, nullptr, cr, target, src, mask);
        if (mask & STYLE_PARTS_ATTRIBUTES) {
            if (!source) {
                ge->gCode = uint8_t(target + 1);
                LayoutStoreDrawStyle(p, ge, 1);
            } else if (src >= 8 && target >= 8 && src != target) {
                GE_RECORD& t = p->drawStyle[target - 8];
                GE_RECORD& from = p->drawStyle[src - 8];
                GESetPrimitive(p, 1, nullptr, &t, 0);
                GECopyRecord(&from, &t);
                // GECopyRecord brings the source's point-list link along. It is cut, and the kind
                // set to 1, before GESetPrimitive builds a separate list; otherwise both slots
                // would share one.
                t.gPolypoints = -1;
                const uint8_t kind = t.gPrimitive;
                t.gPrimitive = uint8_t((t.gPrimitive & 0xF0) | 1);
                GESetPrimitive(p, kind, &from, &t, 0);  // the point list made afresh for its kind
                t.gCode = uint8_t(target + 1);
                if (t.gFlags & GE_HASSTYLE) putStyle(p, drawStyleCode(target + 1), styleData(p, drawStyleCode(src + 1)));
            }
        }
        if (ge) LayoutLoadDrawStyle(p, ge, 0);
        EditApplyDrawStyleChange(p, target + 1);
        return;
    }
    TE_RECORD* te = LayoutCurTE(p);
    TE_RECORD* run = nullptr;
    int src;
    const COLOR_RECORD* cr = nullptr;
    if (source) {
        src = *source;
    } else {
        if (!te) return;
        run = LayoutGetCaretAttrRun(p, te);
        src = TxCGroup(run);
        cr = colourOf(p, run, te);
    }
    if (!slotOk(src)) return;
    EditRedrawTextStyleUsers(p, target);
    EditCopyTextStyleParts(p, nullptr, cr, target, src, mask);
    if (mask & STYLE_PARTS_ATTRIBUTES) {
        // run is set only when the look comes from the selection. Its slot number is changed first
        // because the store goes by the run's slot.
        if (run) {
            TxSetCGroup(run, target);
            LayoutStoreTextStyle(p, run, 1);
        } else if (src >= 8 && target >= 8 && src != target) {
            TE_RECORD t = p->textStyle[src - 8];
            TxSetCGroup(&t, target);
            t.txID = 0;
            p->textStyle[target - 8] = t;
            // The extended style is filed under each slot's own code, so copying the attribute
            // record does not bring it along.
            if (TxNewStyle(&t)) putStyle(p, textStyleCode(target), styleData(p, textStyleCode(src)));
        }
    }
    LayoutRefreshCurrentTEStyle(p);
    EditApplyTextStyleChange(p, target);
}
