// Element colour access: resolves a colour kind of an element to the places
// that hold that colour's attributes (its colour record, the page's slot
// tables or the backdrop fields), then reads or writes one attribute.
#include "colour_access.h"

#include <cstring>

#include "layout_ops.h"

namespace {

// The stored where values are offsets from these biases: a stored 0 reads as start 192 and end 64,
// and a start of 200 is stored as 8.
enum : int { WHERE_START_BIAS = 192, WHERE_END_BIAS = 64 };

// Where one colour's attributes live. A NULL pointer: that attribute has no place.
struct ColourRef {
    // Indexed by part & 1, the two colours of one kind.
    RGBX* colour[2] = {nullptr, nullptr};
    int16_t* whereStart = nullptr;
    int16_t* whereEnd = nullptr;
    // Everywhere else this word packs three attributes: bit 0 is the fill kind, the low nine bits
    // are read as a signed angle, and bits 9 to 15 are the cycle.
    int16_t* angleWord = nullptr;  // the backdrop: the whole angle
    int16_t* texture = nullptr;
    // Non-NULL only for the backdrop, so the accessors also use it to tell the backdrop's separate
    // fields from a packed angle word.
    uint8_t* backdropKind = nullptr;
    uint8_t* backdropCycle = nullptr;
    // Stays NULL when the slot tables are used, so that a write to a slot shared by a group does
    // not mark one element as locally modified.
    TE_RECORD* localModElement = nullptr;  // a text element whose record is used
    // Set once any place was found, even if some of the pointers stay NULL; copyBetween stops when
    // it is false.
    bool exists = false;
};

// The same kind number resolves differently by use: 7 is text-graphic colour 1 under Colour, but
// under Other it becomes graphic slot 4, which does not exist.
enum class Use {
    Colour,   // colour and texture lookups: kinds 6-8 are text-graphic colours
    Other,    // every other operation: 3-9999 are graphic kinds
};

// Both guards run before a value indexes the page's tables, and they also turn away the -1 that
// ElementStyleSlot gives for no slot.
inline bool slot32(int s) { return s >= 0 && s < 32; }
inline bool slot3(int s) { return s >= 0 && s < 3; }

// Without create this is a pure search by txID. A NULL result is no error: resolve then falls back
// to the slot tables.
COLOR_RECORD* textRecord(LAYOUT_REC* p, TE_RECORD* te, bool create, bool drawFill) {
    if (!te) return nullptr;
    if (!create) return LayoutFindColorRecord(p, te->txID);
    return drawFill ? LayoutGetTEDrawColorRecord(p, te) : LayoutGetTEColorRecord(p, te);
}
COLOR_RECORD* graphicRecord(LAYOUT_REC* p, GE_RECORD* ge, bool create) {
    if (!ge) return nullptr;
    return create ? LayoutGetGEColorRecord(p, ge) : LayoutFindColorRecord(p, ge->gID);
}

// k is not checked here; resolve passes only 0 to 2.
void fromRecord(ColourRef& r, COLOR_RECORD* cr, int k) {
    r.colour[0] = &cr->CRColor[0][k];
    r.colour[1] = &cr->CRColor[1][k];
    r.whereStart = &cr->CRWhere[0][k];
    r.whereEnd = &cr->CRWhere[1][k];
    r.angleWord = &cr->CRCAngle[k];
    r.texture = &cr->CRTMapIndex[k];
    r.exists = true;
}

// The order of the cases matters: the backdrop needs no element, and for the record-id kinds the
// element argument is a number, so both must be settled before element is tested or cast to a
// record. A result with NULL pointers means that nothing was found, and the accessors treat it as
// absent.
ColourRef resolve(LAYOUT_REC* p, void* element, uint32_t kindArg, Use use, bool create) {
    ColourRef r;
    if (!p) return r;
    // The flag is taken off before any comparison, since kind with the flag left in would match
    // none of the ranges below.
    const bool tablesOnly = (kindArg & COLOUR_KIND_TABLES_ONLY) != 0;
    const uint32_t kind = kindArg & ~COLOUR_KIND_TABLES_ONLY;
    if (kind == COLOUR_KIND_BACKDROP) {
        r.colour[0] = &p->bkDropColor[0];
        r.colour[1] = &p->bkDropColor[1];
        r.whereStart = &p->bkDropWhere[0];
        r.whereEnd = &p->bkDropWhere[1];
        r.angleWord = &p->bkDropColorAngle;
        r.backdropKind = &p->bkDropColorKind;
        r.backdropCycle = &p->bkDropColorCycle;
        r.exists = true;
        return r;
    }
    if (kind >= COLOUR_KIND_CRID && kind <= COLOUR_KIND_CRID + 2) {
        if (tablesOnly) return r;
        // Here the pointer argument carries the record id itself and must not be dereferenced.
        const auto crid = int16_t(reinterpret_cast<intptr_t>(element));
        COLOR_RECORD* cr = LayoutFindColorRecord(p, crid);
        if (!cr && create && use == Use::Colour && !(p->flags & LF_READONLY)) {  // only lookups create
            // The record is searched for again after its creation, so a creation that failed
            // leaves cr NULL and the result empty.
            LayoutNewColorRecord(p, crid);
            cr = LayoutFindColorRecord(p, crid);
        }
        if (cr) fromRecord(r, cr, int(kind - COLOUR_KIND_CRID));
        return r;
    }
    if (!element || kind > 9999) return r;
    if (kind <= 2 || (use == Use::Colour && kind >= 6 && kind <= 8)) {
        auto* te = static_cast<TE_RECORD*>(element);
        const bool graphicStyle = kind >= 6;
        // Kinds 6, 7 and 8 become layers 0, 1 and 2.
        const int k = graphicStyle ? int(kind) - 6 : int(kind);
        // An element's own record wins over the slot tables; the tables-only flag skips it even
        // when there is one.
        if (COLOR_RECORD* cr = tablesOnly ? nullptr : textRecord(p, te, create, graphicStyle)) {
            fromRecord(r, cr, k);
            r.localModElement = te;
            return r;
        }
        const int s = TxCGroup(te);  // 0-31 by its five bits
        if (!slot32(s)) return r;
        // Text-graphic colours share the graphic tables at the text group's slot. Only colours and
        // texture get a place there, so where and angle stay NULL.
        if (graphicStyle) {
            r.colour[0] = &p->GEColor[0][k][s];
            r.colour[1] = &p->GEColor[1][k][s];
            r.texture = &p->GETMapIndex[k][s];
        } else {
            r.colour[0] = &p->TEColor[0][k][s];
            r.colour[1] = &p->TEColor[1][k][s];
            r.whereStart = &p->TEWhere[0][k][s];
            r.whereEnd = &p->TEWhere[1][k][s];
            r.angleWord = &p->TECAngle[k][s];
            r.texture = &p->TEWhere[2][k][s];  // the text texture plane
        }
        r.exists = true;
        return r;
    }
    // Graphic kinds: only record slots 0-2 exist.
    const int k = int(kind) - 3;
    // Kinds 3 to 5 give 0 to 2; kind 9 gives 6 and is refused before it can index a record or a
    // table.
    if (!slot3(k)) return r;
    auto* ge = static_cast<GE_RECORD*>(element);
    if (COLOR_RECORD* cr = tablesOnly ? nullptr : graphicRecord(p, ge, create)) {
        fromRecord(r, cr, k);
        return r;
    }
    // The slot is gCode - 1, so gCode 1 to 32 select slots 0 to 31, and a gCode of 0 has no slot.
    const int s = ElementStyleSlot(ge, kind);
    if (!slot32(s)) return r;
    r.colour[0] = &p->GEColor[0][k][s];
    r.colour[1] = &p->GEColor[1][k][s];
    r.whereStart = &p->GEWhere[0][k][s];
    r.whereEnd = &p->GEWhere[1][k][s];
    r.angleWord = &p->GECAngle[k][s];
    r.texture = &p->GETMapIndex[k][s];
    r.exists = true;
    return r;
}

// Called after a write. The mark is set only when the write went to a text element's own record
// while LF_PICKSELECT is on.
void localMod(LAYOUT_REC* p, const ColourRef& r) {
    if (r.localModElement && (p->flags & LF_PICKSELECT)) TxSetLocalMod(r.localModElement, true);
}

// Angle word fields.
inline int angleOf(int16_t w) {
    // Extends the sign of a nine-bit value: 255 stays 255, 256 becomes -256 and 422 becomes -90.
    int v = w & 0x1FF;
    return v >= 256 ? v - 512 : v;
}

// ---- the style record ----

enum : int { STYLE_PART11 = 42, STYLE_HIGH11 = 98 };

// A 4-byte colour of the style record at offset, or NULL when it does not lie inside.
RGBX* styleColour(uint8_t* style, long offset) {
    // The test covers all four bytes, so the last offset accepted is STYLE_REC_BYTES - 4.
    if (!style || offset < 0 || offset + 4 > STYLE_REC_BYTES) return nullptr;
    return reinterpret_cast<RGBX*>(style + offset);
}
// A byte of the style record, or NULL.
uint8_t* styleByte(uint8_t* style, long offset) {
    if (!style || offset < 0 || offset >= STYLE_REC_BYTES) return nullptr;
    return style + offset;
}

// The element is cast without a check of its type, so callers must pass a text element for the
// extended kinds. NULL goes on through styleByte and styleColour, which answer NULL in turn.
uint8_t* styleOf(LAYOUT_REC* p, void* element, uint32_t kindWord) {
    if (!element || (kindWord & COLOUR_KIND_TABLES_ONLY)) return nullptr;
    return LayoutGetStyleRec(p, static_cast<TE_RECORD*>(element), nullptr);
}

// What an extended kind word and part address: a style-record offset, or an
// ordinary colour (kind, part) of the element.
struct ExtTarget {
    // With both style and plain false the word addresses no colour; getters then answer 0 or NULL
    // and setters do nothing.
    bool style = false;  // true: offset into the style record
    long offset = -1;
    bool plain = false;  // true: ordinary colour of kind, part
    uint32_t kind = 0;
    int part = 0;
};

// The low byte of the word is the kind. The high byte, when not 0, replaces the part and sometimes
// the kind too. For example 0x0201 is kind 1 with high byte 2, so part 1 of kind 1, an ordinary
// colour; 0x0401 is part 3 of kind 1, at style offset (3 * 1 + 3) * 4 - 2 = 22.
ExtTarget decodeExt(uint32_t kindWord, int part) {
    ExtTarget t;
    const uint32_t word = kindWord & 0xFFFF;
    const int low = int(word & 255), high = int(word >> 8);
    // Part 11 is tested first and so overrides whatever the word says.
    if (part == 11) {
        t.style = true;
        t.offset = STYLE_PART11;
        return t;
    }
    int k = low, pt = part;
    if (high == 11) {
        t.style = true;
        t.offset = STYLE_HIGH11;
        return t;
    }
    // High bytes 1 to 5 choose parts 0 to 4 of the low kind; 6 to 10 choose the same parts of kind
    // 2 whatever the low byte is, so 0x0700 is part 1 of kind 2.
    if (high >= 1 && high <= 5) pt = high - 1;
    else if (high >= 6 && high <= 10) k = 2, pt = high - 6;
    else if (high != 0) return t;  // no colour
    if (k >= 3) {
        // Style-record colours of the further layers (also for a part from
        // the high byte: a text element has no graphic colours of its own).
        t.style = true;
        // Five colours of four bytes for each kind: kind 3 part 0 lies at 56, and kind 4 part 2 at
        // 84.
        t.offset = (5L * k + pt) * 4 - 4;
        return t;
    }
    // Parts 0 and 1 of kinds 0 to 2 are ordinary colours. Parts 2 to 4 follow in the style record,
    // three for each kind: 6, 10 and 14 for kind 0, then 18 for part 2 of kind 1.
    if (pt >= 2) {
        t.style = true;
        t.offset = (3L * k + pt) * 4 - 2;
        return t;
    }
    if (pt < 0) return t;
    t.plain = true;
    // The flag lies outside the byte taken as k, so it has to be put back for resolve to see it.
    t.kind = uint32_t(k) | (kindWord & COLOUR_KIND_TABLES_ONLY);
    t.part = pt;
    return t;
}

// Red is in the lowest byte: red 1, green 2, blue 3 give 0x030201. The x byte is left out.
uint32_t packRGB(const RGBX* c) { return uint32_t(c->r) | uint32_t(c->g) << 8 | uint32_t(c->b) << 16; }

}  // namespace

// Returns -1 when there is no element. The graphic result is not limited to the table size, so a
// caller must check it before indexing, as resolve does with slot32.
int ElementStyleSlot(const void* element, uint32_t kindArg) {
    const uint32_t kind = kindArg & ~COLOUR_KIND_TABLES_ONLY;
    if (kind == COLOUR_KIND_BACKDROP) return 0;
    if (!element) return -1;
    if (kind <= 2) return TxCGroup(static_cast<const TE_RECORD*>(element));
    return int(static_cast<const GE_RECORD*>(element)->gCode) - 1;
}

// Reads the element's colour record if it has one, otherwise the table slot of its group. The
// setter chooses in the same way, so a value set is the value read next.
int LayoutGetNewseditIndex(LAYOUT_REC* p, TE_RECORD* te) {
    if (!p || !te) return 0;
    if (COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID)) return cr->CRNewseditIndex;
    return p->newseditTable[TxCGroup(te)];
}

// Does not create a record: without one the change goes to the group's slot and is seen by every
// element of that group that has no record either.
void LayoutSetNewseditIndex(LAYOUT_REC* p, TE_RECORD* te, int index) {
    if (!p || !te) return;
    if (COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID)) cr->CRNewseditIndex = int16_t(index);
    else p->newseditTable[TxCGroup(te)] = int16_t(index);
}

// Resolves with create on, so for the record-id kinds even a lookup can add a record to a page
// that is not read-only. Returns a pointer into the live data and leaves red, green and blue
// untouched when it is NULL. A caller that means to write through the pointer passes mark.
RGBX* LayoutGetColorEntry(LAYOUT_REC* p, void* element, uint32_t kind, int part, int32_t* red, int32_t* green,
                          int32_t* blue, int mark) {
    ColourRef r = resolve(p, element, kind, Use::Colour, true);
    // Only the lowest bit of part counts, so 2 reads as 0; the setters that take 2 as both colours
    // loop over 0 and 1 themselves.
    RGBX* c = r.colour[part & 1];
    if (!c) return nullptr;
    if (red) *red = c->r;
    if (green) *green = c->g;
    if (blue) *blue = c->b;
    if (mark) localMod(p, r);
    return c;
}

// The lookup without side effects: it creates no record and marks nothing.
RGBX* LayoutFindColorEntry(LAYOUT_REC* p, void* element, uint32_t kind, int part) {
    return resolve(p, element, kind, Use::Colour, false).colour[part & 1];
}

void LayoutSetColorRGB(LAYOUT_REC* p, void* element, uint32_t kind, int part, int red, int green, int blue) {
    // Part 2 runs the loop for 0 and 1; another part runs it once.
    for (int pt = (part == 2 ? 0 : part); pt <= (part == 2 ? 1 : part); ++pt) {
        if (RGBX* c = LayoutGetColorEntry(p, element, kind, pt, nullptr, nullptr, nullptr, 1)) {
            c->r = uint8_t(red);
            c->g = uint8_t(green);
            c->b = uint8_t(blue);
        }
    }
}

// A result of 0 can also mean that the colour has no place.
int LayoutGetColorXpar(LAYOUT_REC* p, void* element, uint32_t kind, int part) {
    RGBX* c = LayoutGetColorEntry(p, element, kind, part, nullptr, nullptr, nullptr, 0);
    return c ? c->x : 0;
}

void LayoutSetColorXpar(LAYOUT_REC* p, void* element, uint32_t kind, int part, int value) {
    for (int pt = (part == 2 ? 0 : part); pt <= (part == 2 ? 1 : part); ++pt)
        if (RGBX* c = LayoutGetColorEntry(p, element, kind, pt, nullptr, nullptr, nullptr, 1)) c->x = uint8_t(value);
}

// Succeeds only when both ends have a place; otherwise returns 0 with start and end untouched.
int LayoutGetColorWhere(LAYOUT_REC* p, void* element, uint32_t kind, int* start, int* end) {
    ColourRef r = resolve(p, element, kind, Use::Other, false);
    if (!r.whereStart || !r.whereEnd) return 0;
    if (start) *start = *r.whereStart + WHERE_START_BIAS;
    if (end) *end = *r.whereEnd + WHERE_END_BIAS;
    return 1;
}

// A negative start or end leaves that end as it is.
void LayoutSetColorWhere(LAYOUT_REC* p, void* element, uint32_t kind, int start, int end) {
    ColourRef r = resolve(p, element, kind, Use::Other, true);
    if (!r.whereStart || !r.whereEnd) return;
    // The end is held at or below the start, but only when both are given: 100 and 150 become 100
    // and 100, stored as -92 and 36. A single end is not compared with the one already stored.
    if (start >= 0 && end >= 0 && end > start) end = start;
    if (start >= 0) *r.whereStart = int16_t(start - WHERE_START_BIAS);
    if (end >= 0) *r.whereEnd = int16_t(end - WHERE_END_BIAS);
    localMod(p, r);
}

int LayoutGetColorWhereExt(LAYOUT_REC* p, void* element, uint32_t kindArg, int* start, int* end) {
    const uint32_t kind = kindArg & ~COLOUR_KIND_TABLES_ONLY;
    if (kind < 3) return LayoutGetColorWhere(p, element, kindArg, start, end);
    uint8_t* style = styleOf(p, element, kindArg);
    // For kinds 3 to 5 the style record holds three neighbouring runs of bytes: angles at 138 to
    // 140, ends at 141 to 143 and starts at 144 to 146. The start is read unsigned, the end
    // signed.
    uint8_t* s = styleByte(style, 141L + long(kind));
    uint8_t* e = styleByte(style, 138L + long(kind));
    if (!s || !e) return 0;
    if (start) *start = *s;
    if (end) *end = int8_t(*e);
    return 1;
}

void LayoutSetColorWhereExt(LAYOUT_REC* p, void* element, uint32_t kindArg, int start, int end) {
    const uint32_t kind = kindArg & ~COLOUR_KIND_TABLES_ONLY;
    if (kind < 3) {
        LayoutSetColorWhere(p, element, kindArg, start, end);
        return;
    }
    if (start < 0) return;
    if (uint8_t* s = styleByte(styleOf(p, element, kindArg), 141L + long(kind))) *s = uint8_t(start);
}

// Returns the packed word undecoded; found tells a word of 0 from a colour that has no angle.
int LayoutGetColorAngleWord(LAYOUT_REC* p, void* element, uint32_t kind, int* found) {
    ColourRef r = resolve(p, element, kind, Use::Other, false);
    if (found) *found = r.angleWord != nullptr;
    return r.angleWord ? *r.angleWord : 0;
}

int LayoutGetColorAngle(LAYOUT_REC* p, void* element, uint32_t kind) {
    ColourRef r = resolve(p, element, kind, Use::Other, false);
    if (!r.angleWord) return 0;
    // The backdrop word is nothing but an angle and must not be cut to nine bits.
    return r.backdropKind ? *r.angleWord : angleOf(*r.angleWord);
}

void LayoutSetColorAngle(LAYOUT_REC* p, void* element, uint32_t kind, int angle) {
    ColourRef r = resolve(p, element, kind, Use::Other, true);
    if (!r.angleWord) return;
    // Elsewhere only bits 1 to 8 are replaced, which keeps the fill kind and the cycle. An angle
    // of -90 leaves 0x1A6 in the word, which angleOf reads back as -90.
    if (r.backdropKind) *r.angleWord = int16_t(angle);
    else *r.angleWord = int16_t((*r.angleWord & ~0x1FE) | (angle & 0x1FE));
    localMod(p, r);
}

int LayoutGetColorKind(LAYOUT_REC* p, void* element, uint32_t kind) {
    ColourRef r = resolve(p, element, kind, Use::Other, false);
    if (r.backdropKind) return *r.backdropKind;
    return r.angleWord ? (*r.angleWord & 1) : 0;
}

// The backdrop stores the whole byte, other colours only the lowest bit: a fill kind of 2 stays 2
// on the backdrop and becomes 0 elsewhere.
void LayoutSetColorKind(LAYOUT_REC* p, void* element, uint32_t kind, int fillKind) {
    ColourRef r = resolve(p, element, kind, Use::Other, true);
    if (r.backdropKind) {
        *r.backdropKind = uint8_t(fillKind);
        return;
    }
    if (!r.angleWord) return;
    *r.angleWord = int16_t((*r.angleWord & ~1) | (fillKind & 1));
    localMod(p, r);
}

int LayoutGetColorCycle(LAYOUT_REC* p, void* element, uint32_t kind) {
    ColourRef r = resolve(p, element, kind, Use::Other, false);
    if (r.backdropCycle) return *r.backdropCycle;
    // For example 0x0A5A holds cycle 5 above angle 90 and fill kind 0.
    return r.angleWord ? ((uint16_t(*r.angleWord) >> 9) & 0x7F) : 0;
}

// Outside the backdrop the cycle has seven bits, so 130 is stored as 2; the backdrop's byte keeps
// 130.
void LayoutSetColorCycle(LAYOUT_REC* p, void* element, uint32_t kind, int cycle) {
    ColourRef r = resolve(p, element, kind, Use::Other, true);
    if (r.backdropCycle) {
        *r.backdropCycle = uint8_t(cycle);
        return;
    }
    if (!r.angleWord) return;
    *r.angleWord = int16_t((*r.angleWord & 0x1FF) | ((cycle & 0x7F) << 9));
    localMod(p, r);
}

// Uses the colour reading of the kinds, so 6 to 8 give the text-graphic texture. 0 is also the
// answer when there is no place.
int LayoutGetColorTexture(LAYOUT_REC* p, void* element, uint32_t kind) {
    ColourRef r = resolve(p, element, kind, Use::Colour, false);
    return r.texture ? *r.texture : 0;
}

void LayoutSetColorTexture(LAYOUT_REC* p, void* element, uint32_t kind, int index) {
    // Setters treat 3 and up as graphic kinds.
    ColourRef r = resolve(p, element, kind, Use::Other, true);
    if (!r.texture) return;
    *r.texture = int16_t(index);
    localMod(p, r);
}

namespace {

// Both kinds of one family (text below 3, graphic 3 and up), neither the backdrop.
bool copyKinds(int from, int to) {
    // Checked before the casts, which would turn a negative kind into a large positive one.
    if (from < 0 || to < 0) return false;
    const uint32_t f = uint32_t(from) & ~COLOUR_KIND_TABLES_ONLY, t = uint32_t(to) & ~COLOUR_KIND_TABLES_ONLY;
    if (f == COLOUR_KIND_BACKDROP || t == COLOUR_KIND_BACKDROP) return false;
    return (f < 3) == (t < 3);
}

// Runs fn only when both kinds resolve; fn must still test each pointer it uses. Only the target
// is marked, as the source's values do not change.
template <class F> void copyBetween(LAYOUT_REC* p, void* element, int from, int to, F&& fn) {
    if (!p || !copyKinds(from, to)) return;
    ColourRef a = resolve(p, element, uint32_t(from), Use::Other, true);
    if (!a.exists) return;
    ColourRef b = resolve(p, element, uint32_t(to), Use::Other, true);
    if (!b.exists) return;
    fn(a, b);
    localMod(p, b);
}

}  // namespace

// Copies the whole RGBX, so the x byte goes along with the colour.
void LayoutCopyColorValues(LAYOUT_REC* p, void* element, int from, int to) {
    copyBetween(p, element, from, to, [](ColourRef& a, ColourRef& b) {
        for (int i = 0; i < 2; ++i)
            if (a.colour[i] && b.colour[i]) *b.colour[i] = *a.colour[i];
    });
}

void LayoutCopyColorTexture(LAYOUT_REC* p, void* element, int from, int to) {
    copyBetween(p, element, from, to, [](ColourRef& a, ColourRef& b) {
        if (a.texture && b.texture) *b.texture = *a.texture;
    });
}

// Moves the stored values as they are; the biases are the same on both sides.
void LayoutCopyColorWhere(LAYOUT_REC* p, void* element, int from, int to) {
    copyBetween(p, element, from, to, [](ColourRef& a, ColourRef& b) {
        if (a.whereStart && b.whereStart) *b.whereStart = *a.whereStart;
        if (a.whereEnd && b.whereEnd) *b.whereEnd = *a.whereEnd;
    });
}

// Copies the whole word, so the fill kind and the cycle are taken over with the angle.
void LayoutCopyColorAngle(LAYOUT_REC* p, void* element, int from, int to) {
    copyBetween(p, element, from, to, [](ColourRef& a, ColourRef& b) {
        if (a.angleWord && b.angleWord) *b.angleWord = *a.angleWord;
    });
}

// A high byte selects a style byte that holds half the angle: a stored -45 reads as -90. Low kinds
// 0 to 2 use the ordinary angle, and higher ones a byte that holds the angle itself.
int LayoutGetColorAngleExt(LAYOUT_REC* p, void* element, uint32_t kindWord) {
    const int high = int((kindWord >> 8) & 255);
    const uint32_t low = kindWord & 255;
    if (high != 0) {
        const uint8_t* b = styleByte(styleOf(p, element, kindWord), 77L + high);
        return b ? 2 * int(int8_t(*b)) : 0;
    }
    if (low < 3) return LayoutGetColorAngle(p, element, low | (kindWord & COLOUR_KIND_TABLES_ONLY));
    const uint8_t* b = styleByte(styleOf(p, element, kindWord), 135L + long(low));
    return b ? int(int8_t(*b)) : 0;
}

void LayoutSetColorAngleExt(LAYOUT_REC* p, void* element, uint32_t kindWord, int angle) {
    const int high = int((kindWord >> 8) & 255);
    const uint32_t low = kindWord & 255;
    if (high != 0) {
        // The division drops an odd unit towards zero: 91 is stored as 45 and reads back as 90.
        if (uint8_t* b = styleByte(styleOf(p, element, kindWord), 77L + high)) *b = uint8_t(int8_t(angle / 2));
        return;
    }
    if (low < 3) {
        LayoutSetColorAngle(p, element, low | (kindWord & COLOUR_KIND_TABLES_ONLY), angle);
        return;
    }
    // One signed byte holds the angle, so the usable range is -128 to 127.
    if (uint8_t* b = styleByte(styleOf(p, element, kindWord), 135L + long(low))) *b = uint8_t(int8_t(angle));
}

// xparOut, when given, is written on every path, with 0 when there is no colour. A returned 0 may
// be black or no colour.
uint32_t LayoutGetColorRGBExt(LAYOUT_REC* p, void* element, uint32_t kindWord, int part, int32_t* xparOut) {
    const ExtTarget t = decodeExt(kindWord, part);
    if (t.plain) {
        RGBX* c = LayoutGetColorEntry(p, element, t.kind, t.part, nullptr, nullptr, nullptr, 0);
        if (xparOut) *xparOut = LayoutGetColorXpar(p, element, t.kind, t.part);
        return c ? packRGB(c) : 0;
    }
    RGBX* c = t.style ? styleColour(styleOf(p, element, kindWord), t.offset) : nullptr;
    if (xparOut) *xparOut = c ? c->x : 0;
    return c ? packRGB(c) : 0;
}

int LayoutGetColorXparExt(LAYOUT_REC* p, void* element, uint32_t kindWord, int part) {
    int32_t x = 0;
    LayoutGetColorRGBExt(p, element, kindWord, part, &x);
    return x;
}

namespace {

// The run that governs the caret of the current text element, and the style
// colour or plain colour the kind word and part address on it.
template <class Plain, class Style>
void setExt(LAYOUT_REC* p, uint32_t kindWord, int part, Plain&& plain, Style&& style) {
    if (!p) return;
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    const ExtTarget t = decodeExt(kindWord, part);
    if (t.plain) {
        // Only fetched here, not marked; the plain setters do their own marking through
        // LayoutGetColorEntry.
        TE_RECORD* run = LayoutGetCharAttrRun(p, te, -1, 0);
        plain(run, t.kind, t.part);
        return;
    }
    if (!t.style) return;
    TE_RECORD* run = LayoutGetCharAttrRun(p, te, -1, 0);
    RGBX* c = styleColour(styleOf(p, run, kindWord), t.offset);
    // Leaving before the marking call keeps the run unmarked when the address lies outside the
    // style record.
    if (!c) return;
    LayoutGetCharAttrRun(p, te, -1, 1);  // marks the run
    style(c);
    if (p->flags & LF_PICKSELECT) TxSetLocalMod(run, true);
}

}  // namespace

// Takes red from the lowest byte, the order packRGB uses, so a value from LayoutGetColorRGBExt can
// be passed back unchanged.
void LayoutSetColorRGBExt(LAYOUT_REC* p, uint32_t kindWord, int part, uint32_t rgb) {
    setExt(
        p, kindWord, part,
        [&](TE_RECORD* run, uint32_t kind, int pt) {
            LayoutSetColorRGB(p, run, kind, pt, int(rgb & 255), int((rgb >> 8) & 255), int((rgb >> 16) & 255));
        },
        [&](RGBX* c) {
            c->r = uint8_t(rgb);
            c->g = uint8_t(rgb >> 8);
            c->b = uint8_t(rgb >> 16);
        });
}

void LayoutSetColorXparExt(LAYOUT_REC* p, uint32_t kindWord, int part, int xpar) {
    setExt(
        p, kindWord, part, [&](TE_RECORD* run, uint32_t kind, int pt) { LayoutSetColorXpar(p, run, kind, pt, xpar); },
        [&](RGBX* c) { c->x = uint8_t(xpar); });
}

// A plain colour is marked as modified when its pointer is handed out, before the caller has
// written anything.
RGBX* LayoutGetColorEntryExt(LAYOUT_REC* p, void* element, uint32_t kindWord, int part) {
    const ExtTarget t = decodeExt(kindWord, part);
    if (t.plain) return LayoutGetColorEntry(p, element, t.kind, t.part, nullptr, nullptr, nullptr, 1);
    return t.style ? styleColour(styleOf(p, element, kindWord), t.offset) : nullptr;
}

// Bit 0 of which writes the start and bit 1 the end. Unlike LayoutSetColorWhere it neither skips
// negative values nor holds the end below the start: 100 and 150 with which 3 are stored as -92
// and 86.
void LayoutSetColorWhereExtExact(LAYOUT_REC* p, void* element, uint32_t kindArg, int start, int end, int which) {
    const uint32_t kind = kindArg & ~COLOUR_KIND_TABLES_ONLY;
    if (kind < 3) {
        ColourRef r = resolve(p, element, kindArg, Use::Other, true);
        if (!r.whereStart || !r.whereEnd) return;
        if (which & 1) *r.whereStart = int16_t(start - WHERE_START_BIAS);
        if (which & 2) *r.whereEnd = int16_t(end - WHERE_END_BIAS);
        localMod(p, r);
        return;
    }
    uint8_t* style = styleOf(p, element, kindArg);
    if (which & 1)
        if (uint8_t* s = styleByte(style, 141L + long(kind))) *s = uint8_t(start);
    if (which & 2)
        if (uint8_t* e = styleByte(style, 138L + long(kind))) *e = uint8_t(int8_t(end));
}
