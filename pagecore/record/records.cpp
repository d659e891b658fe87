// Colour, string and extension records, style slots, page-local fonts, the
// parameter block and the clock format.
#include <algorithm>
#include <cstdio>

#include "layout_internal.h"

using namespace lay;

namespace {
// Text slots are numbered 0 to 31 and index the slot tables directly, while draw slots run from 1
// to 32 and are checked where they are used.
bool slotOk(int s) { return s >= 0 && s < 32; }
}  // namespace

// Unlinks and frees one record of a list whose link is the record's last word.
void lay::deleteRecord(LAYOUT_REC* p, int16_t* head, int cells, int target) {
    // A predecessor of -1 after the walk means the target is the list's head, so the head itself
    // has to move on.
    int pred = -1;
    bool found = false;
    walk(p, *head, cells, [&](int i) {
        if (i == target) { found = true; return false; }
        pred = i;
        return true;
    });
    // A target that the list does not reach is left alone, so a stale index cannot free cells that
    // belong to something else.
    if (!found) return;
    int16_t next = getLink(p, target, cells);
    if (pred < 0) *head = next;
    else setLink(p, pred, cells, next);
    // The link is cut before the free so that this record goes alone and the rest of the chain
    // stays allocated.
    setLink(p, target, cells, -1);
    LayoutFreeCells(p, target, cells * 8);
}

// Variable-length records keep their list link and their length in cells in the header, so both
// are read before the cells are touched. A record of size 0 is unlinked but has no cells to give
// back.
void lay::deleteVls(LAYOUT_REC* p, int target) {
    int pred = -1;
    bool found = false;
    walkVls(p, [&](int i) {
        if (i == target) { found = true; return false; }
        pred = i;
        return true;
    });
    if (!found) return;
    auto* v = LayoutRec<VLSHeader>(p, target);
    int16_t next = v->next;
    int n = v->size;
    if (pred < 0) p->VLSFirst = next;
    else LayoutRec<VLSHeader>(p, pred)->next = next;
    if (n >= 1) {
        // The word overwritten here is the last one of the n cells, not the header's next field,
        // so the payload is no longer valid after this.
        setLink(p, target, n, -1);  // free this record alone
        LayoutFreeCells(p, target, n * 8);
    }
}

namespace {
// Text slots 0 to 31 give codes -1 to -32 and draw slots 1 to 32 give -34 to -65, so the two kinds
// of slot can share the VLS_STYLE class without meeting.
int16_t styleCodeTE(const TE_RECORD* te) { return int16_t(-(TxCGroup(te) + 1)); }
int16_t styleCodeGE(const GE_RECORD* ge) { return int16_t(-(ge->gCode + 33)); }

}  // namespace

// ---- walking and finding ----
COLOR_RECORD* LayoutNextColorRecord(LAYOUT_REC* p, COLOR_RECORD* cr) {
    return rec<COLOR_RECORD>(p, cr ? cr->CRNext : p->CRFirst);
}
SE_RECORD* LayoutNextSE(LAYOUT_REC* p, SE_RECORD* se) { return rec<SE_RECORD>(p, se ? se->seLink : p->SEFirst); }
// A null argument starts at the head. The index is checked before it is turned into a pointer, so
// a bad link ends the iteration with null.
VLSHeader* LayoutNextVLS(LAYOUT_REC* p, VLSHeader* v) {
    int i = v ? v->next : p->VLSFirst;
    return vlsOk(p, i) ? LayoutRec<VLSHeader>(p, i) : nullptr;
}

// An id of 0 marks an element without a colour record, so it is answered before the list is
// searched.
COLOR_RECORD* LayoutFindColorRecord(LAYOUT_REC* p, int16_t crid) {
    if (crid == 0) return nullptr;
    int found = -1;
    walk(p, p->CRFirst, 8, [&](int i) {
        if (LayoutRec<COLOR_RECORD>(p, i)->CRID == crid) { found = i; return false; }
        return true;
    });
    return rec<COLOR_RECORD>(p, found);
}

// Mode 0 finds, mode 1 finds or creates, and mode 2 deletes and returns null whether or not a
// record was there.
SE_RECORD* LayoutFindSERecord(LAYOUT_REC* p, int seClass, int16_t code, int mode) {
    if (mode < 0 || mode > 2) return nullptr;
    int found = -1;
    walk(p, p->SEFirst, 10, [&](int i) {
        auto* se = LayoutRec<SE_RECORD>(p, i);
        if (se->seClass == seClass && se->seCode == code) { found = i; return false; }
        return true;
    });
    if (mode == 2) {
        if (found >= 0) deleteRecord(p, &p->SEFirst, 10, found);
        return nullptr;
    }
    if (found >= 0 || mode == 0) return rec<SE_RECORD>(p, found);
    // 80 bytes are the 10 cells that the walks over this list assume. Class, code and link are set
    // here, and the string is left for the caller to fill.
    int c = LayoutAllocCells(p, 80);
    if (c < 0) return nullptr;
    auto* se = LayoutRec<SE_RECORD>(p, c);
    se->seClass = uint8_t(seClass);
    se->seCode = code;
    se->seLink = p->SEFirst;
    p->SEFirst = int16_t(c);
    return se;
}

// The modes are those of LayoutFindSERecord, but mode 1 also asks for an exact length in cells. An
// existing record of another length is replaced and its payload is not carried over, so a caller
// that needs the old bytes must copy them first.
VLSHeader* LayoutFindVLSRecord(LAYOUT_REC* p, int vClass, int16_t code, int mode, int dataSize) {
    if (mode < 0 || mode > 2) return nullptr;
    // This has to come before the clamp, which would otherwise shrink an oversized request to the
    // pool's size and hand back a record shorter than the caller asked for.
    if (mode == 1 && dataSize > LAYOUT_CELLS * LAYOUT_CELL_BYTES) return nullptr;  // larger than the pool
    int want = VlsCellsFor(std::clamp(dataSize, 0, LAYOUT_CELLS * LAYOUT_CELL_BYTES));
    int found = -1;
    walkVls(p, [&](int i) {
        auto* v = LayoutRec<VLSHeader>(p, i);
        if (v->vClass != vClass || v->vCode != code || v->size == 0) return true;  // size 0: passed over
        found = i;
        return false;
    });
    if (mode == 2) {
        if (found >= 0) deleteVls(p, found);
        return nullptr;
    }
    if (mode == 0) return found >= 0 ? LayoutRec<VLSHeader>(p, found) : nullptr;
    bool readOnly = (p->flags & LF_READONLY) != 0;
    if (found >= 0) {
        auto* v = LayoutRec<VLSHeader>(p, found);
        if (v->size == want) return v;
        // A read-only layout may not reallocate, so a longer record is accepted as it is and a
        // shorter one counts as missing.
        if (readOnly) return v->size >= want ? v : nullptr;
        deleteVls(p, found);
    } else if (readOnly) {
        return nullptr;
    }
    int c = LayoutAllocCells(p, want * 8);
    if (c < 0) return nullptr;
    auto* v = LayoutRec<VLSHeader>(p, c);
    v->next = p->VLSFirst;
    v->size = uint16_t(want);
    v->vCode = code;
    v->vClass = uint8_t(vClass);
    p->VLSFirst = int16_t(c);
    return v;
}

// Joins a string that spans several records: the first piece is in se, and the others follow it in
// the list with the same code and a class 16 higher, so class 3 continues in class 19. The result
// is cut to fit and terminated.
char* LayoutGetLongSEString(LAYOUT_REC* p, SE_RECORD* se, char* dst, size_t size) {
    if (!dst || size == 0) return dst;
    dst[0] = 0;
    if (!se) return dst;
    size_t used = 0;
    auto append = [&](const SE_RECORD* r) {
        // A piece may fill its field without a terminator, so its length is bounded by the field.
        size_t n = strnlen(r->seString, sizeof r->seString);
        // One byte is held back for the terminator. With size 10 and 6 characters already copied,
        // the next piece can add at most 3.
        n = std::min(n, size - 1 - used);
        std::memcpy(dst + used, r->seString, n);
        used += n;
        dst[used] = 0;
    };
    append(se);
    int start = idxOf(p, se);
    if (start < 0) return dst;
    walk(p, se->seLink, 10, [&](int i) {
        auto* r = LayoutRec<SE_RECORD>(p, i);
        if (r->seClass == se->seClass + 16 && r->seCode == se->seCode) append(r);
        // The walk ends as soon as only the terminator's byte is left.
        return used + 1 < size;
    });
    return dst;
}

// Writes the names of classes 0 to 2 one after another, each with its terminator, and closes the
// list with one more zero. The returned length counts that last zero: "AB" and "C" give 3 + 2 + 1
// = 6.
int LayoutListVLSNames(LAYOUT_REC* p, char* out, size_t size) {
    if (p->VLSFirst == -1 || !out || size == 0) return 0;
    size_t used = 0;
    bool full = false;
    walkVls(p, [&](int i) {
        auto* v = LayoutRec<VLSHeader>(p, i);
        if (v->vClass > 2 || v->size == 0) return true;
        size_t cap = size_t(v->size) * 8 - VLS_HEADER_BYTES;
        size_t n = strnlen(reinterpret_cast<const char*>(v->data), cap);
        // The 2 covers this name's terminator and the list's closing zero, which therefore has
        // room after the walk. The first name that does not fit ends the list, so no name is cut
        // in half.
        if (used + n + 2 > size) { full = true; return false; }
        std::memcpy(out + used, v->data, n);
        used += n;
        out[used++] = 0;
        return true;
    });
    (void)full;
    out[used++] = 0;
    return int(used);
}

// ---- colour records ----
int16_t LayoutNewColorRecord(LAYOUT_REC* p, int16_t crid) {
    // Id 0 asks for a fresh id, and a given id is marked as taken. Duplicates are not looked for
    // here, so callers search for the id first.
    if (crid == 0) crid = LayoutNewElementId(p);
    else LayoutMarkElementId(p, crid);
    int c = LayoutAllocCells(p, 64);
    // The id is returned even when no cells were left, so a caller must look the record up again
    // to learn whether it exists.
    if (c < 0) return crid;
    auto* cr = LayoutRec<COLOR_RECORD>(p, c);
    cr->recordSize = 64;
    cr->CRID = crid;
    cr->CRNext = p->CRFirst;
    p->CRFirst = int16_t(c);
    return crid;
}

void LayoutDeleteColorRecord(LAYOUT_REC* p, int16_t crid) {
    COLOR_RECORD* cr = LayoutFindColorRecord(p, crid);
    if (cr) deleteRecord(p, &p->CRFirst, 8, idxOf(p, cr));
}

// Under either flag existing colour records are still found, but none are added.
static bool mayCreateColor(LAYOUT_REC* p) { return !(p->flags & (LF_READONLY | LF_NQL)); }

// Returns the element's own colour record, creating it on first use with the colours of the
// element's text slot so that its look does not change. The new id is stored in the element, and
// null means creation was barred or failed.
COLOR_RECORD* LayoutGetTEColorRecord(LAYOUT_REC* p, TE_RECORD* te) {
    if (!te) return nullptr;
    if (COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID)) return cr;
    if (!mayCreateColor(p)) return nullptr;
    te->txID = LayoutNewColorRecord(p, te->txID);
    COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID);
    // Mask 7 takes all three colour kinds.
    if (cr) ColorRecordFromTextSlot(p, cr, TxCGroup(te), 7);
    return cr;
}

COLOR_RECORD* LayoutGetGEColorRecord(LAYOUT_REC* p, GE_RECORD* ge) {
    if (!ge) return nullptr;
    if (COLOR_RECORD* cr = LayoutFindColorRecord(p, ge->gID)) return cr;
    if (!mayCreateColor(p)) return nullptr;
    ge->gID = LayoutNewColorRecord(p, ge->gID);
    COLOR_RECORD* cr = LayoutFindColorRecord(p, ge->gID);
    if (cr) ColorRecordFromDrawSlot(p, cr, ge->gCode);
    return cr;
}

// Differs from LayoutGetTEColorRecord in the source of the first colours: the draw slot with the
// number of the text's group. Draw slots begin at 1, so group 0 has none to copy from.
COLOR_RECORD* LayoutGetTEDrawColorRecord(LAYOUT_REC* p, TE_RECORD* te) {
    if (!te) return nullptr;
    if (COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID)) return cr;
    if (!mayCreateColor(p)) return nullptr;
    te->txID = LayoutNewColorRecord(p, te->txID);
    COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID);
    if (cr && TxCGroup(te) != 0) ColorRecordFromDrawSlot(p, cr, TxCGroup(te));
    return cr;
}

void ColorRecordCopy(LAYOUT_REC*, COLOR_RECORD* d, const COLOR_RECORD* s) {
    if (!d || !s || d == s) return;
    // Id and link belong to the destination's place in the list. Taking the source's would give
    // two records one id and reroute the chain.
    int16_t id = d->CRID, next = d->CRNext;
    std::memcpy(d, s, 64);
    d->CRID = id;
    d->CRNext = next;
}

void LayoutCopyTEColor(LAYOUT_REC* p, TE_RECORD* d, TE_RECORD* s) {
    COLOR_RECORD* sc = LayoutGetTEColorRecord(p, s);
    if (!sc) return;
    int16_t sid = s->txID;
    COLOR_RECORD* dc = LayoutGetTEColorRecord(p, d);
    // Getting the destination's record may allocate from the same pool, so the source is looked up
    // again by id instead of trusting the earlier pointer.
    sc = LayoutFindColorRecord(p, sid);
    if (dc && sc) ColorRecordCopy(p, dc, sc);
}

void LayoutCopyGEColor(LAYOUT_REC* p, GE_RECORD* d, GE_RECORD* s) {
    COLOR_RECORD* sc = LayoutGetGEColorRecord(p, s);
    if (!sc) return;
    int16_t sid = s->gID;
    COLOR_RECORD* dc = LayoutGetGEColorRecord(p, d);
    sc = LayoutFindColorRecord(p, sid);
    if (dc && sc) ColorRecordCopy(p, dc, sc);
}

// Bit k of the mask selects colour kind k, so mask 5 copies kinds 0 and 2 and leaves kind 1 of the
// record as it was.
void ColorRecordFromTextSlot(LAYOUT_REC* p, COLOR_RECORD* cr, int slot, int kindMask) {
    if (!cr || !slotOk(slot)) return;
    for (int k = 0; k < 3; ++k) {
        if (!(kindMask & (1 << k))) continue;
        for (int st = 0; st < 2; ++st) {
            cr->CRColor[st][k] = p->TEColor[st][k][slot];
            cr->CRWhere[st][k] = p->TEWhere[st][k][slot];
        }
        // The third row of TEWhere holds the map index, not a third state, which is why the state
        // loop stops at 2.
        cr->CRTMapIndex[k] = p->TEWhere[2][k][slot];
        cr->CRCAngle[k] = p->TECAngle[k][slot];
    }
}

// The opposite direction to ColorRecordFromTextSlot, without a mask: all three kinds go to the
// slot, together with the newsedit index.
void TextSlotFromColorRecord(LAYOUT_REC* p, const COLOR_RECORD* cr, int slot) {
    if (!cr || !slotOk(slot)) return;
    for (int k = 0; k < 3; ++k) {
        for (int st = 0; st < 2; ++st) {
            p->TEColor[st][k][slot] = cr->CRColor[st][k];
            p->TEWhere[st][k][slot] = cr->CRWhere[st][k];
        }
        p->TEWhere[2][k][slot] = cr->CRTMapIndex[k];
        p->TECAngle[k][slot] = cr->CRCAngle[k];
    }
    p->newseditTable[slot] = cr->CRNewseditIndex;
}

void TextSlotCopyColors(LAYOUT_REC* p, int d, int s, int kindMask) {
    if (!slotOk(d) || !slotOk(s)) return;
    for (int k = 0; k < 3; ++k) {
        if (!(kindMask & (1 << k))) continue;
        for (int st = 0; st < 2; ++st) {
            p->TEColor[st][k][d] = p->TEColor[st][k][s];
            p->TEWhere[st][k][d] = p->TEWhere[st][k][s];
        }
        p->TEWhere[2][k][d] = p->TEWhere[2][k][s];
        p->TECAngle[k][d] = p->TECAngle[k][s];
    }
}

// Draw codes count from 1, so code 1 reads column 0 and code 32 column 31. Code 0 names no slot
// and changes nothing.
void ColorRecordFromDrawSlot(LAYOUT_REC* p, COLOR_RECORD* cr, int g) {
    if (!cr || g < 1 || g > 32) return;
    int s = g - 1;
    for (int k = 0; k < 3; ++k) {
        for (int st = 0; st < 2; ++st) {
            cr->CRColor[st][k] = p->GEColor[st][k][s];
            cr->CRWhere[st][k] = p->GEWhere[st][k][s];
        }
        cr->CRTMapIndex[k] = p->GETMapIndex[k][s];
        cr->CRCAngle[k] = p->GECAngle[k][s];
    }
    // Draw slots carry no newsedit index, so an old value in the record is cleared.
    cr->CRNewseditIndex = 0;
}

void DrawSlotFromColorRecord(LAYOUT_REC* p, const COLOR_RECORD* cr, int g) {
    if (!cr || g < 1 || g > 32) return;
    int s = g - 1;
    for (int k = 0; k < 3; ++k) {
        for (int st = 0; st < 2; ++st) {
            p->GEColor[st][k][s] = cr->CRColor[st][k];
            p->GEWhere[st][k][s] = cr->CRWhere[st][k];
        }
        p->GETMapIndex[k][s] = cr->CRTMapIndex[k];
        p->GECAngle[k][s] = cr->CRCAngle[k];
    }
}

// ---- style slots ----
static bool textStyleApplies(LAYOUT_REC* p, TE_RECORD* te, int force) {
    int s = TxCGroup(te);
    if (force) return true;
    // Without force, three things must hold: linking is switched on, the slot's free bit is clear
    // and the element has no local changes. For slot 9 the bit tested is 0x200.
    return CgSwitches().styleLink && !(p->_freeStylesTE & (1u << s)) && !TxLocalMod(te);
}

static uint8_t* slotStyleData(LAYOUT_REC* p, int16_t code) {
    VLSHeader* v = LayoutFindVLSRecord(p, VLS_STYLE, code, 0, 0);
    // A record too short for a whole style counts as missing, so callers can copy STYLE_REC_BYTES
    // from the result without checking again.
    return v && v->size >= VlsCellsFor(STYLE_REC_BYTES) ? v->data : nullptr;
}

static void copyStyleData(LAYOUT_REC* p, int16_t fromCode, int16_t toCode) {
    uint8_t* s = slotStyleData(p, fromCode);
    if (!s) return;
    uint8_t buf[STYLE_REC_BYTES];
    // The bytes go through a local buffer because finding or creating the target may free and
    // allocate cells in the pool that holds the source.
    std::memcpy(buf, s, sizeof buf);
    VLSHeader* d = LayoutFindVLSRecord(p, VLS_STYLE, toCode, 1, STYLE_REC_BYTES);
    if (d) std::memcpy(d->data, buf, sizeof buf);
}

// Bits 0 to 2 of parts choose the colour kinds and bit 4 adds the position fields.
void LayoutLoadTextStyle(LAYOUT_REC* p, TE_RECORD* te, int force, int parts) {
    if (!te || !textStyleApplies(p, te, force)) return;
    int s = TxCGroup(te);
    // Called for its side effect: the element gets a colour record and an id of its own where the
    // layout allows it, and the steps below use that id.
    LayoutGetTEColorRecord(p, te);
    // Attributes are copied just when all three colour kinds are asked for, so parts 7 and 23
    // qualify. Slots 0 to 7 hold colours alone; slot 8 is textStyle[0] and slot 31 is
    // textStyle[23].
    if ((parts & ~16) == 7 && s >= 8) {
        const TE_RECORD& t = p->textStyle[s - 8];
        TECopyAttributes(te, &t);
        if (parts & 16) {
            te->txBase = t.txBase;
            te->txTLXPos = t.txTLXPos;
        }
        if (TxNewStyle(&t)) {
            // Style data is filed under the element's id, or under the slot's code while the
            // element has no id.
            int16_t own = te->txID ? te->txID : styleCodeTE(te);
            copyStyleData(p, styleCodeTE(te), own);
        }
    }
    if (COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID)) ColorRecordFromTextSlot(p, cr, s, parts & 7);
    // The element follows its slot again, so later unforced loads will reach it.
    TxSetLocalMod(te, false);
}

void LayoutStoreTextStyle(LAYOUT_REC* p, TE_RECORD* te, int force) {
    if (!te || !textStyleApplies(p, te, force)) return;
    int s = TxCGroup(te);
    LayoutGetTEColorRecord(p, te);
    if (s >= 8) {
        TE_RECORD& t = p->textStyle[s - 8];
        std::memcpy(&t, te, 32);
        // The template must not name the element's colour record; the slot's colours live in the
        // slot tables.
        t.txID = 0;
        t.txFont = FontCodeNormalize(t.txFont);
        if (TxNewStyle(te)) {
            int16_t own = te->txID ? te->txID : styleCodeTE(te);
            // With no id of its own the element already shares the slot's style data, and there is
            // nothing to copy.
            if (own != styleCodeTE(te)) copyStyleData(p, own, styleCodeTE(te));
        }
    }
    if (COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID)) TextSlotFromColorRecord(p, cr, s);
}

static bool drawStyleApplies(LAYOUT_REC* p, GE_RECORD* ge, int force) {
    int i = ge->gCode - 1;
    // The range is tested before force, because the code indexes the slot tables and force must
    // not get around that.
    if (i < 0 || i > 31) return false;
    if (force) return true;
    return CgSwitches().styleLink && !(p->_freeStylesGE & (1u << i));
}

void LayoutLoadDrawStyle(LAYOUT_REC* p, GE_RECORD* ge, int force) {
    if (!ge || !drawStyleApplies(p, ge, force)) return;
    int i = ge->gCode - 1;
    LayoutGetGEColorRecord(p, ge);
    if (i >= 8) {
        GE_RECORD* t = &p->drawStyle[i - 8];
        // Bits 0x60 of the primitive byte stay the element's own. If the element had 0x43 and the
        // byte becomes 0x25 from the template, the result is 0x05 | 0x40 = 0x45.
        uint8_t keep = ge->gPrimitive & 0x60;
        GESetPrimitive(p, t->gPrimitive, t, ge, 0);
        GECopyStyleBytes(ge, t);
        ge->gPrimitive = uint8_t((ge->gPrimitive & ~0x60) | keep);
    }
    if (COLOR_RECORD* cr = LayoutFindColorRecord(p, ge->gID)) ColorRecordFromDrawSlot(p, cr, ge->gCode);
}

void LayoutStoreDrawStyle(LAYOUT_REC* p, GE_RECORD* ge, int force) {
    if (!ge || !drawStyleApplies(p, ge, force)) return;
    int i = ge->gCode - 1;
    LayoutGetGEColorRecord(p, ge);
    if (i >= 8) {
        GE_RECORD* t = &p->drawStyle[i - 8];
        t->gSize[0] = ge->gSize[0];
        t->gSize[1] = ge->gSize[1];
        GESetPrimitive(p, ge->gPrimitive, ge, t, 0);
        // The template keeps its own gPolypoints across the 32-byte copy, which would otherwise
        // replace it with the element's value.
        int16_t pts = t->gPolypoints;
        std::memcpy(t, ge, 32);
        t->gPolypoints = pts;
    }
    if (COLOR_RECORD* cr = LayoutFindColorRecord(p, ge->gID)) DrawSlotFromColorRecord(p, cr, ge->gCode);
}

// ---- extended styles ----
static uint8_t* findOrCreateStyle(LAYOUT_REC* p, TE_RECORD* te, GE_RECORD* ge, int msgId, const char* text) {
    int16_t slotCode = te ? styleCodeTE(te) : styleCodeGE(ge);
    int16_t id = te ? te->txID : ge->gID;
    int16_t code = id ? id : slotCode;
    if (uint8_t* d = slotStyleData(p, code)) return d;
    if (code != slotCode)
        if (uint8_t* d = slotStyleData(p, slotCode)) return d;
    msg(msgId, text, "pagecore.dll", MSG_OWNER_HOST);
    VLSHeader* v = LayoutFindVLSRecord(p, VLS_STYLE, code, 1, STYLE_REC_BYTES);
    return v ? v->data : nullptr;
}

uint8_t* LayoutGetStyleRec(LAYOUT_REC* p, TE_RECORD* te, GE_RECORD* ge) {
    if (!te && !ge) return nullptr;
    return findOrCreateStyle(p, te, ge, 2836, "reading non existing STYLE_REC");
}

// Returns the type in the low four bits of the first style byte, or 0 if there is no record to be
// had. Like LayoutGetStyleRec, it may create the record as a side effect.
int LayoutCheckStyleRec(LAYOUT_REC* p, TE_RECORD* te, GE_RECORD* ge) {
    if (!te && !ge) return 0;
    uint8_t* d = findOrCreateStyle(p, te, ge, 2835, "reading non existing STYLE_REC type");
    return d ? (d[0] & 15) : 0;
}

// Works on the record under the element's own code without falling back to the slot's, so an
// element that has an id is changed alone. A mode other than 0 or 1 returns the data without
// writing to it.
uint8_t* LayoutCopyStyleRec(LAYOUT_REC* p, TE_RECORD* te, GE_RECORD* ge, int mode, const void* value) {
    if (!te && !ge) return nullptr;
    int16_t id = te ? te->txID : ge->gID;
    int16_t code = id ? id : (te ? styleCodeTE(te) : styleCodeGE(ge));
    VLSHeader* v = LayoutFindVLSRecord(p, VLS_STYLE, code, 1, STYLE_REC_BYTES);
    if (!v) return nullptr;
    // In mode 0 the pointer argument carries a number, not an address. Its low four bits replace
    // the type and the high four stay: 0xA3 with value 5 becomes 0xA5.
    if (mode == 0) v->data[0] = uint8_t((v->data[0] & 0xF0) | (intptr_t(value) & 15));
    else if (mode == 1 && value) std::memcpy(v->data, value, STYLE_REC_BYTES);
    return v->data;
}

// ---- fonts ----
template <class F> static void forEachText(LAYOUT_REC* p, F&& fn) {
    // Visits each text of a list and then the runs hanging from it, before moving to the next
    // text.
    auto list = [&](int head) {
        walk(p, head, 4, [&](int i) {
            auto* te = LayoutRec<TE_RECORD>(p, i);
            fn(te);
            walk(p, RunHead(te), 4, [&](int r) { fn(LayoutRec<TE_RECORD>(p, r)); return true; });
            return true;
        });
    };
    for (int L = 0; L < LAYOUT_LAYERS; ++L) list(p->TEFirst[L]);
    // Text held inside graphics hangs from the graphic and not from the layer's text list, so it
    // needs this second pass. The slot templates are not visited; callers go through textStyle
    // themselves.
    for (int L = 0; L < LAYOUT_LAYERS; ++L)
        walk(p, p->GEFirst[L], 4, [&](int i) {
            auto* ge = LayoutRec<GE_RECORD>(p, i);
            if (GeHasText(ge)) list(ge->TEFirst);
            return true;
        });
}

// Returns the code as given when a text, a run or a slot template uses it, and 0 otherwise. Both
// sides are normalized first, so different spellings of one font compare equal.
int16_t LayoutFontCodeInUse(LAYOUT_REC* p, SE_RECORD*, int16_t code) {
    int16_t saved = p->xLayer;
    int16_t want = FontCodeNormalize(code);
    bool used = false;
    forEachText(p, [&](TE_RECORD* te) { used = used || FontCodeNormalize(te->txFont) == want; });
    for (auto& t : p->textStyle) used = used || FontCodeNormalize(t.txFont) == want;
    p->xLayer = saved;
    return used ? code : 0;
}

int16_t LayoutFindFreeFontCode(LAYOUT_REC* p) {
    int16_t saved = p->xLayer;
    int n = CgSwitches().fontCount;
    int16_t result = 0;
    // Page-local fonts have negative codes. A fontCount of 5 tries -1 to -4, and 0 is returned if
    // none is free.
    for (int c = -1; c >= -(n - 1) && c >= -32767; --c) {
        SE_RECORD* se = LayoutFindSERecord(p, SE_FONTNAME, int16_t(c), 0);
        // A code whose name record exists but is used by no text is free too, so the caller may be
        // given a record that still holds an old name.
        if (!se || !LayoutFontCodeInUse(p, se, int16_t(c))) {
            result = int16_t(c);
            break;
        }
    }
    p->xLayer = saved;
    return result;
}

// Returns the code already bound to the name or binds a free one. Font 1 is the fallback for a
// null name, for no free code and for no room for the record.
int16_t LayoutFontIdByName(LAYOUT_REC* p, const char* name) {
    if (!name) return 1;
    int16_t code = 0;
    walk(p, p->SEFirst, 10, [&](int i) {
        auto* se = LayoutRec<SE_RECORD>(p, i);
        if (se->seClass == SE_FONTNAME && std::strncmp(se->seString, name, 75) == 0) {
            code = se->seCode;
            return false;
        }
        return true;
    });
    if (code) return code;
    code = LayoutFindFreeFontCode(p);
    if (code == 0) return 1;
    SE_RECORD* se = LayoutFindSERecord(p, SE_FONTNAME, code, 1);
    if (!se) return 1;
    // The record may be a reused one, so the whole field is cleared and nothing of a longer old
    // name remains.
    std::memset(se->seString, 0, sizeof se->seString);
    std::strncpy(se->seString, name, sizeof se->seString - 1);
    LayoutWorkBlockResetCount(p);
    return code;
}

// First drops the font names that nothing uses, then resets texts whose page-local font has no
// name record to font 1.
void LayoutRemapFonts(LAYOUT_REC* p) {
    int16_t saved = p->xLayer;
    for (bool again = true; again;) {
        again = false;
        walk(p, p->SEFirst, 10, [&](int i) {
            auto* se = LayoutRec<SE_RECORD>(p, i);
            if (se->seClass != SE_FONTNAME || LayoutFontCodeInUse(p, se, se->seCode)) return true;
            deleteRecord(p, &p->SEFirst, 10, i);
            // The walk stood on the record just freed and cannot go on from it, so it starts again
            // from the head until a full pass deletes nothing.
            again = true;
            return false;
        });
    }
    bool repaired = false;
    auto repair = [&](TE_RECORD* te) {
        int16_t code = FontCodeNormalize(te->txFont);
        // Only negative codes need a name record. The code is tried both as stored and normalized
        // before the text is reset.
        if (code < 0 && !LayoutFindSERecord(p, SE_FONTNAME, te->txFont, 0) &&
            !LayoutFindSERecord(p, SE_FONTNAME, code, 0)) {
            te->txFont = 1;
            repaired = true;
        }
    };
    // A current-text index past the end of its layer's list goes back to 0.
    for (int L = 0; L < LAYOUT_LAYERS; ++L)
        if (nth(p, p->TEFirst[L], 4, std::max<int>(p->TEIndex[L], 0)) < 0) p->TEIndex[L] = 0;
    forEachText(p, repair);
    for (auto& t : p->textStyle) repair(&t);
    // One message covers the whole layout, however many texts were changed.
    if (repaired) msg(2833, "Font Mapping Error - Layout Repaired.", "Pagecore.dll", MSG_OWNER_MAIN);
    p->xLayer = saved;
}

// ---- parameter block and clock format ----
void LayoutLoadParamBlock(LAYOUT_REC* p) {
    LayoutWorkBlock* w = wb(p);
    if (!w) return;
    SE_RECORD* se = LayoutFindSERecord(p, SE_PARAMBLOCK, 0, 0);
    // With multiple languages switched off the block reads as zeros even if the layout holds one.
    if (se && CgEnableMultipleLanguages()) std::memcpy(w->paramBlock, se->seString, PARAM_BLOCK_BYTES);
    else std::memset(w->paramBlock, 0, PARAM_BLOCK_BYTES);
}

void LayoutStoreParamBlock(LAYOUT_REC* p) {
    LayoutWorkBlock* w = wb(p);
    // Nothing is stored while the switch is off, so the zeros loaded in that state do not
    // overwrite a block saved earlier.
    if (!w || !CgEnableMultipleLanguages()) return;
    SE_RECORD* se = LayoutFindSERecord(p, SE_PARAMBLOCK, 0, 1);
    if (se) std::memcpy(se->seString, w->paramBlock, PARAM_BLOCK_BYTES);
}

static void defaultClockFormat(uint8_t* out) {
    // Clearing first also ends the short texts: "AM" fills bytes 30 and 31, and the zeros behind
    // it terminate it.
    std::memset(out, 0, CLOCK_FORMAT_BYTES);
    out[3] = ':';
    out[4] = 5;
    out[5] = '.';
    out[16] = 1;
    std::memcpy(out + 30, "AM", 2);
    std::memcpy(out + 38, "PM", 2);
    std::memcpy(out + 46, "hh:mm:ss", 8);
}

// Reading can change the layout: if no format is stored, the default is returned and also saved.
// The caller gets the default even when there is no room for the record.
void LayoutGetClockFormat(LAYOUT_REC* p, uint8_t* out) {
    if (!out) return;
    if (SE_RECORD* se = LayoutFindSERecord(p, SE_CLOCKFORMAT, 0, 0)) {
        std::memcpy(out, se->seString, CLOCK_FORMAT_BYTES);
        return;
    }
    defaultClockFormat(out);
    if (SE_RECORD* se = LayoutFindSERecord(p, SE_CLOCKFORMAT, 0, 1)) std::memcpy(se->seString, out, CLOCK_FORMAT_BYTES);
}

void LayoutSetClockFormat(LAYOUT_REC* p, const uint8_t* data) {
    if (!data) return;
    if (SE_RECORD* se = LayoutFindSERecord(p, SE_CLOCKFORMAT, 0, 1)) std::memcpy(se->seString, data, CLOCK_FORMAT_BYTES);
}

// Moves strings of classes 0 to 2 from the fixed-size records to variable-length ones under the
// same class and code.
void LayoutConvertLegacyStrings(LAYOUT_REC* p) {
    bool any = false;
    for (bool again = true; again;) {
        again = false;
        walk(p, p->SEFirst, 10, [&](int i) {
            auto* se = LayoutRec<SE_RECORD>(p, i);
            if (se->seClass > 2) return true;
            char text[76] = {};
            // The buffer is one byte longer than the copy, so the text is terminated even if the
            // field is full. Text, class and code are taken out before the allocation and deletion
            // below touch the pool.
            std::memcpy(text, se->seString, 75);
            int cls = se->seClass;
            int16_t code = se->seCode;
            int len = int(std::strlen(text));
            // The length includes the terminator, so "Total" asks for 6 bytes.
            VLSHeader* v = LayoutFindVLSRecord(p, cls, code, 1, len + 1);
            if (v) std::memcpy(v->data, text, size_t(len) + 1);
            deleteRecord(p, &p->SEFirst, 10, i);
            // As in LayoutRemapFonts, the deletion ends this walk and a new one starts. Each round
            // removes one old record, so the loop comes to an end.
            any = again = true;
            return false;
        });
    }
    // Compacting is left until all strings have moved and is skipped if none did.
    if (any) LayoutCompact(p);
}
