// The page interface's colour access, string records and their iterator, and
// the merge of page-wide records from another page.
#include <cstring>

#include "api/page_elements.h"
#include "colour_access.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"

// ---- colours: the interface's angle unit is twice the stored one ----

extern "C" void PageApiSetColorTexture(LAYOUT_REC* page, void* element, uint32_t kind, int32_t index) {
    if (page) LayoutSetColorTexture(page, element, kind, index);
}
extern "C" void PageApiSetColorRGB(LAYOUT_REC* page, void* element, uint32_t kind, int32_t part, int32_t red,
                                   int32_t green, int32_t blue) {
    if (page) LayoutSetColorRGB(page, element, kind, part, red, green, blue);
}
extern "C" void PageApiSetColorXpar(LAYOUT_REC* page, void* element, uint32_t kind, int32_t part, int32_t xpar) {
    if (page) LayoutSetColorXpar(page, element, kind, part, xpar);
}
extern "C" void PageApiSetColorWhere(LAYOUT_REC* page, void* element, uint32_t kind, int32_t start, int32_t end) {
    if (page) LayoutSetColorWhere(page, element, kind, start, end);
}
extern "C" void PageApiSetColorAngle(LAYOUT_REC* page, void* element, uint32_t kind, int32_t angle) {
    // The interface's 45 is stored as 90. The doubling runs on unsigned values because signed
    // overflow would be undefined; a huge angle wraps instead.
    if (page) LayoutSetColorAngle(page, element, kind, int(uint32_t(angle) * 2u));
}
extern "C" int32_t PageApiGetColorTexture(LAYOUT_REC* page, void* element, uint32_t kind) {
    return page ? LayoutGetColorTexture(page, element, kind) : 0;
}
extern "C" RGBX* PageApiGetColorEntry(LAYOUT_REC* page, void* element, uint32_t kind, int32_t part, int32_t* red,
                                      int32_t* green, int32_t* blue, int32_t mark) {
    return page ? LayoutGetColorEntry(page, element, kind, part, red, green, blue, mark) : nullptr;
}
extern "C" int32_t PageApiGetColorXpar(LAYOUT_REC* page, void* element, uint32_t kind, int32_t part) {
    return page ? LayoutGetColorXpar(page, element, kind, part) : 0;
}
extern "C" int32_t PageApiGetColorWhere(LAYOUT_REC* page, void* element, uint32_t kind, int32_t* outStart,
                                        int32_t* outEnd) {
    // The results go to locals first, so the caller's values stay untouched when nothing is found
    // or there is no page.
    int start = 0, end = 0;
    const int found = page ? LayoutGetColorWhere(page, element, kind, &start, &end) : 0;
    if (found) {
        if (outStart) *outStart = start;
        if (outEnd) *outEnd = end;
    }
    return found;
}
extern "C" int32_t PageApiGetColorAngle(LAYOUT_REC* page, void* element, uint32_t kind) {
    // Undoes the doubling of PageApiSetColorAngle: stored 90 reads as 45. An odd stored value
    // loses its half, so 91 also reads as 45, and -3 reads as -1.
    return page ? LayoutGetColorAngle(page, element, kind) / 2 : 0;  // C++ division truncates toward zero
}

// ---- string records ----

extern "C" SE_RECORD* PageApiFindSERecord(LAYOUT_REC* page, int32_t seClass, int32_t seCode, int32_t mode) {
    return page ? LayoutFindSERecord(page, seClass, int16_t(seCode), mode) : nullptr;
}

// The caller owns the iterator and releases it with PageApiFree. It keeps the page pointer, not a
// copy of the page, so the page must outlive it. A null page is accepted here, and PageApiNextSE
// then returns 0 at once.
extern "C" SEIterator* PageApiNewSEIterator(LAYOUT_REC* page, int32_t filter) {
    auto* it = static_cast<SEIterator*>(CgMemAlloc(sizeof(SEIterator)));
    if (!it) return nullptr;
    it->page = page;
    it->current = nullptr;
    it->filter = uint8_t(filter);
    return it;
}

// Moves on to the next matching record and returns 1, or 0 at the end. At the end current is null
// again, the state of a new iterator, so a further call starts over at the first record.
extern "C" int32_t PageApiNextSE(SEIterator* it, char* outText, int32_t outSize, int32_t* outClass, int32_t* outCode) {
    if (!it || !it->page) return 0;
    for (;;) {
        it->current = LayoutNextSE(it->page, it->current);
        SE_RECORD* se = it->current;
        if (!se) return 0;
        const bool match = it->filter == SE_FILTER_ALL ? se->seClass != SE_PARAMBLOCK : se->seClass == it->filter;
        if (!match) continue;
        // Nothing is written without room for the terminating zero.
        if (outText && outSize >= 1) {
            // The stored string may fill its field without a terminating zero, hence the bounded
            // length. With outSize 5, a string of 10 characters is cut to 4 plus the zero.
            size_t n = strnlen(se->seString, sizeof se->seString);
            if (n > size_t(outSize - 1)) n = size_t(outSize - 1);
            std::memcpy(outText, se->seString, n);
            outText[n] = 0;
        }
        if (outClass) *outClass = int8_t(se->seClass);
        if (outCode) *outCode = se->seCode;
        return 1;
    }
}

extern "C" void PageApiFree(void* block) { CgMemFree(block); }

// ---- merging page-wide records ----

namespace {

// Replaces the page's extension records of one class (codes 0 .. count - 1)
// by the source's.
void mergeNames(LAYOUT_REC* page, LAYOUT_REC* source, int vClass, int count) {
    for (int code = 0; code < count; ++code) {
        // Mode 2 deletes, 0 looks up and 1 creates. The deletion comes first and does not depend
        // on the source, so a name the source lacks disappears from the page as well.
        LayoutFindVLSRecord(page, vClass, int16_t(code), 2, 0);
        VLSHeader* s = LayoutFindVLSRecord(source, vClass, int16_t(code), 0, 0);
        if (!s) continue;
        // size counts units of 8 bytes, header included; what remains is the room for the text.
        const int bytes = s->size * 8 - VLS_HEADER_BYTES;
        if (bytes <= 0) continue;
        const int len = int(strnlen(reinterpret_cast<const char*>(s->data), size_t(bytes)));
        VLSHeader* d = LayoutFindVLSRecord(page, vClass, int16_t(code), 1, len + 1);
        if (!d) continue;
        std::memcpy(d->data, s->data, size_t(len));
        d->data[len] = 0;
    }
}

VLSHeader* styleRecord(LAYOUT_REC* p, int16_t code) { return LayoutFindVLSRecord(p, VLS_STYLE, code, 0, 0); }

void mergeTextStyles(LAYOUT_REC* page, LAYOUT_REC* source) {
    std::memcpy(page->TEColor, source->TEColor, sizeof page->TEColor);
    std::memcpy(page->TEWhere, source->TEWhere, sizeof page->TEWhere);
    std::memcpy(page->TECAngle, source->TECAngle, sizeof page->TECAngle);
    for (int i = 0; i < 24; ++i) {
        // The 24 styles belong to slots 8 to 31, and their extension records use negative codes: i
        // = 0 gives slot 8 and code -9, i = 23 gives slot 31 and code -32.
        const int slot = 8 + i;
        const int16_t code = int16_t(-(slot + 1));
        TE_RECORD& d = page->textStyle[i];
        const TE_RECORD& s = source->textStyle[i];
        // Asked before the copy on the next line, which overwrites the page's style and with it
        // this answer.
        const bool pageHad = TxNewStyle(&d);
        d = s;
        // A negative font number refers to a name record of its own layout and could mean another
        // font in the page. The name is looked up in the source and turned into the page's own id;
        // without such a record the copied number stays.
        if (s.txFont < 0) {
            char name[128] = {};
            if (SE_RECORD* se = LayoutFindSERecord(source, SE_FONTNAME, s.txFont, 0)) {
                LayoutGetLongSEString(source, se, name, sizeof name);
                d.txFont = LayoutFontIdByName(page, name);
            }
        }
        TxSetCGroup(&d, slot);
        d.txID = 0;
        if (TxNewStyle(&s)) {
            VLSHeader* from = styleRecord(source, code);
            VLSHeader* to = LayoutFindVLSRecord(page, VLS_STYLE, code, 1, STYLE_REC_BYTES);
            // The block is copied only from a record long enough to hold it, so a short one is not
            // read past its end.
            if (from && to && from->size * 8 - VLS_HEADER_BYTES >= STYLE_REC_BYTES)
                std::memcpy(to->data, from->data, STYLE_REC_BYTES);
        } else if (pageHad) {
            LayoutFindVLSRecord(page, VLS_STYLE, code, 2, 0);
        }
    }
}

void mergeDrawStyles(LAYOUT_REC* page, LAYOUT_REC* source) {
    std::memcpy(page->GEColor, source->GEColor, sizeof page->GEColor);
    std::memcpy(page->GEWhere, source->GEWhere, sizeof page->GEWhere);
    std::memcpy(page->GETMapIndex, source->GETMapIndex, sizeof page->GETMapIndex);
    std::memcpy(page->GECAngle, source->GECAngle, sizeof page->GECAngle);
    for (int i = 0; i < 24; ++i) {
        GE_RECORD& d = page->drawStyle[i];
        d = source->drawStyle[i];
        // Only the low four bits change, so 0x25 becomes 0x21.
        if (GeHasPoints(&d)) d.gPrimitive = uint8_t((d.gPrimitive & 0xF0) | 1);  // the points stay behind
        d.gPolypoints = -1;
        d.gCode = uint8_t(9 + i);
        d.gFlags &= uint8_t(~3);
        d.gID = 0;
    }
}

void mergeBackdrop(LAYOUT_REC* page, const LAYOUT_REC* source) {
    page->backDrop = source->backDrop;
    page->backDropPat = source->backDropPat;
    std::memcpy(page->bkDropColor, source->bkDropColor, sizeof page->bkDropColor);
    std::memcpy(page->bkDropWhere, source->bkDropWhere, sizeof page->bkDropWhere);
    page->bkDropColorAngle = source->bkDropColorAngle;
    page->bkIMapMode = source->bkIMapMode;
    page->bkDropColorKind = source->bkDropColorKind;
    page->bkDropColorCycle = source->bkDropColorCycle;
    page->bkXVideo = source->bkXVideo;
}

}  // namespace

extern "C" void PageApiMergeLayoutRecords(LAYOUT_REC* page, LAYOUT_REC* source, int32_t mode) {
    // A page merged with itself is refused: mergeNames would delete a name before reading it.
    if (!page || !source || page == source) return;
    switch (mode) {
    case 0: mergeTextStyles(page, source); break;
    case 1: mergeDrawStyles(page, source); break;
    // Class 1 names are replaced for codes 0 to 35, class 2 names for codes 0 to 31; higher codes
    // are left alone.
    case 2: mergeNames(page, source, 1, 36); break;
    case 3: mergeNames(page, source, 2, 32); break;
    case 4: mergeBackdrop(page, source); break;
    default: break;
    }
}
