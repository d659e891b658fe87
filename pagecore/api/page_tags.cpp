// Element tags: naming elements, reading and writing them by tag, enumerating
// the tags of a layer and the bounds of a tagged element. A tag name is the
// string record of class 5 whose code is the element's id, continued in
// records of class 21.
#include <cctype>
#include <cstring>

#include "api/page_elements.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_redraw_text_style_users.h"
#include "edit/edit_sync_box_text_to_graphic.h"
#include "edit/text_entry_input.h"
#include "edit/text_get_element_chars.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "poly_path.h"
#include "text_model.h"

namespace {

constexpr int kTagClass = SE_TAGNAME;
constexpr size_t kStoredName = sizeof(SE_RECORD::seString) - 1;  // characters a tag record holds
constexpr int kTextChars = 255;                                   // characters of the info's text field

bool equalNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // tolower is undefined for negative values other than EOF, so bytes from 0x80 up go
        // through uint8_t.
        if (std::tolower(uint8_t(*a)) != std::tolower(uint8_t(*b))) return false;
        if (!*a) return true;
    }
}

// The caller's tag name, read only within its field.
struct CallerName {
    // One zeroed byte beyond the field ends a name that fills it completely.
    char s[sizeof(TaggedElementInfo::tagName) + 1] = {};
    explicit CallerName(const TaggedElementInfo* info) { std::memcpy(s, info->tagName, sizeof info->tagName); }
};

// The id whose long tag name equals name without regard to case; 0 when none.
int16_t idOfName(LAYOUT_REC* p, const char* name) {
    // Records are compared by their full name, continuations included, and the first match in
    // record order wins. The callers take id 0 as no element.
    for (SE_RECORD* se = LayoutNextSE(p, nullptr); se; se = LayoutNextSE(p, se)) {
        if (se->seClass != kTagClass) continue;
        char full[sizeof(TaggedElementInfo::tagName)];
        LayoutGetLongSEString(p, se, full, sizeof full);
        if (equalNoCase(full, name)) return se->seCode;
    }
    return 0;
}

int16_t resolveId(LAYOUT_REC* p, const TaggedElementInfo* info) {
    // An id given by the caller takes precedence, and the name is then not looked at. The id is
    // cut to 16 bits, so 65536 comes out as 0 and counts as not found.
    if (info->tagId) return int16_t(info->tagId);
    CallerName name(info);
    return idOfName(p, name.s);
}

void readTagName(LAYOUT_REC* p, int16_t id, char* out, size_t size) {
    out[0] = 0;
    if (SE_RECORD* se = LayoutFindSERecord(p, kTagClass, id, 0)) LayoutGetLongSEString(p, se, out, size);
}

// The characters of te into the info: 16-bit codes, or 8-bit text with textForm.
void readText(LAYOUT_REC* p, TE_RECORD* te, TaggedElementInfo* info) {
    uint16_t codes[260] = {};
    TextGetElementChars(p, te, codes, nullptr, 260, CHARS_SKIP_TABS);
    codes[kTextChars] = 0;
    if (info->textForm) TextFromWideChars(codes);  // at most two bytes per code: fits the field
    std::memcpy(info->text, codes, sizeof info->text);
}

// Saves the current layer, the current elements and the element indices, and
// swaps box text out while the layers are searched; when the search ends
// everything is put back and the box text swapped in again.
class SearchState {
public:
    explicit SearchState(LAYOUT_REC* p) : p_(p), layer_(p->xLayer), curTE_(p->curTE), curGE_(p->curGE) {
        std::memcpy(teIndex_, p->TEIndex, sizeof teIndex_);
        std::memcpy(geIndex_, p->GEIndex, sizeof geIndex_);
        TE_RECORD* te = LayoutCurTE(p);
        if (te && (te->txFlags & TX_GOTEXT)) {
            LayoutSwapGEText(p, 0);
            te = LayoutCurTE(p);
            // Set only when the text really went out, so the destructor does not swap in what
            // stayed.
            swapped_ = !te || !(te->txFlags & TX_GOTEXT);
            if (GE_RECORD* box = LayoutCurGE(p)) boxIndex_ = box->TEIndex;
        }
    }
    // The order counts. LayoutSwapGEText is told no box and depends on the page's current state,
    // so the layer, the graphic indices and curGE go back before it. The text indices and curTE
    // are restored last, so that nothing the swap does to them remains.
    ~SearchState() {
        p_->xLayer = layer_;
        std::memcpy(p_->GEIndex, geIndex_, sizeof geIndex_);
        p_->curGE = curGE_;
        if (swapped_) {
            p_->curTE = 0;
            LayoutSwapGEText(p_, 1);
            if (GE_RECORD* box = LayoutCurGE(p_)) box->TEIndex = boxIndex_;
        }
        std::memcpy(p_->TEIndex, teIndex_, sizeof teIndex_);
        p_->curTE = curTE_;
    }
    SearchState(const SearchState&) = delete;
    SearchState& operator=(const SearchState&) = delete;

private:
    LAYOUT_REC* p_;
    int16_t layer_;
    uint32_t curTE_, curGE_;
    int16_t teIndex_[LAYOUT_LAYERS], geIndex_[LAYOUT_LAYERS];
    int16_t boxIndex_ = 0;
    bool swapped_ = false;
};

// An element found by id: the record, its layer and its index there.
template <class R> struct Found {
    R* rec = nullptr;
    int layer = 0, index = 0;
};
using FoundTE = Found<TE_RECORD>;
using FoundGE = Found<GE_RECORD>;

// The first element of layers 0 to 9 with the id (leaves xLayer on its layer).
template <class R>
Found<R> findById(LAYOUT_REC* p, int16_t id, R* (*byIndex)(LAYOUT_REC*, int), R* (*next)(LAYOUT_REC*, R*),
                  int16_t R::*idField) {
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        // The walk functions are told no layer and follow xLayer, so it must be set before each
        // walk. A search leaves xLayer changed even when it finds nothing, which is why the
        // callers hold a SearchState.
        p->xLayer = int16_t(L);
        int i = 0;
        for (R* r = byIndex(p, 0); r; r = next(p, r), ++i)
            if (r->*idField == id) return {r, L, i};
    }
    return {};
}
FoundTE findTE(LAYOUT_REC* p, int16_t id) { return findById(p, id, LayoutGetTEByIndex, LayoutNextTE, &TE_RECORD::txID); }
FoundGE findGE(LAYOUT_REC* p, int16_t id) { return findById(p, id, LayoutGetGEByIndex, LayoutNextGE, &GE_RECORD::gID); }

// The layer, that layer's index and the current element must agree, so the three are set together.
void makeCurrentTE(LAYOUT_REC* p, const FoundTE& f) {
    p->xLayer = int16_t(f.layer);
    p->TEIndex[f.layer] = int16_t(f.index);
    LayoutSetCurTE(p, f.rec);
}
void makeCurrentGE(LAYOUT_REC* p, const FoundGE& f) {
    p->xLayer = int16_t(f.layer);
    p->GEIndex[f.layer] = int16_t(f.index);
    LayoutSetCurGE(p, f.rec);
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
}

// Writes the info's text or attributes into the current text element.
void writeCurrentTE(LAYOUT_REC* p, const TaggedElementInfo* info) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    if (info->textForm == 2) {
        TE_RECORD source;
        std::memcpy(&source, info->element, sizeof source);
        TECopyAttributes(te, &source);
        te->txBase = source.txBase;
        te->txTLXPos = source.txTLXPos;
        te->txFlags = uint16_t((te->txFlags & ~TX_TABLESS) | (source.txFlags & TX_TABLESS));
        COLOR_RECORD* cr = LayoutGetTEColorRecord(p, te);
        if (!cr) return;
        // A source with an id takes its colours from the colour record of that id; with id 0 they
        // come from the slot of its colour group.
        if (source.txID) ColorRecordCopy(p, cr, LayoutFindColorRecord(p, source.txID));
        else ColorRecordFromTextSlot(p, cr, TxCGroup(&source), 7);
        return;
    }
    if (info->textForm != 0 && info->textForm != 1) return;
    // The caller's text, read only within its field.
    uint16_t wide[sizeof info->text / 2 + 1] = {};
    // Both buffers have one zeroed unit more than the field, so a text that fills the field still
    // ends.
    std::memcpy(wide, info->text, sizeof info->text);
    char bytes[sizeof info->text + 1] = {};
    std::memcpy(bytes, info->text, sizeof info->text);
    uint16_t* converted = info->textForm == 1 ? TextToWideChars(bytes) : nullptr;
    const uint16_t* s = info->textForm == 1 ? converted : wide;
    const bool restyle = info->textForm == 1 && (info->fillFlags & 0x10);
    // As an example, fillFlags 0x90 gives 0x2A0 for 16-bit text, which drops bit 0x10, and 0xB0
    // for 8-bit text.
    const uint32_t flags = info->textForm == 0 ? (0x220 | (info->fillFlags & 0x80)) : (0x20 | (info->fillFlags & 0x90));
    if (restyle) EditRedrawTextStyleUsers(p, -1);
    // LF_NQL is off during the entry and is then put back alone, so other flag changes made by the
    // entry survive.
    const uint16_t nql = p->flags & LF_NQL;
    p->flags &= uint16_t(~LF_NQL);
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    // Compaction is held back while the entry runs, because callers still hold record pointers and
    // saved positions. compactWhenAsked makes up for it later.
    if (w) w->compactDeferred = 1;
    if (s) TextEntryInput(p, &s, nullptr, flags, nullptr);
    if (w) w->compactDeferred = 0;
    p->flags = uint16_t((p->flags & ~LF_NQL) | nql);
    CgMemFree(converted);
    if (restyle) EditApplyTextStyleChange(p, -1);
}

// The compaction a text entry asked for while it was deferred.
void compactWhenAsked(LAYOUT_REC* p) {
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    if (w && w->poolNearlyFull) LayoutCompact(p);
}

// The inner block ends the SearchState before the compaction, so the saved curTE and curGE are
// back in the page when LayoutCompact runs. The result is 1 even when no element has the id.
int fillText(LAYOUT_REC* p, const TaggedElementInfo* info, int16_t id) {
    {
        SearchState keep(p);
        FoundTE f = findTE(p, id);
        if (!f.rec) return 1;
        makeCurrentTE(p, f);
        writeCurrentTE(p, info);
    }
    compactWhenAsked(p);
    return 1;
}

int fillGraphic(LAYOUT_REC* p, const TaggedElementInfo* info, int16_t id) {
    {
        SearchState keep(p);
        FoundGE f = findGE(p, id);
        if (!f.rec) return 1;
        GE_RECORD* ge = f.rec;
        GE_RECORD source;
        std::memcpy(&source, info->element, sizeof source);
        // The comparison and the factors below are taken before the style copy, which sets the
        // element's size to the source's. A width going from 100 to 150 gives sx = 1.5.
        const bool resized = source.gSize[0] != ge->gSize[0] || source.gSize[1] != ge->gSize[1];
        // A side of size 0 gives no scale: the points then keep their size.
        const bool scalable = ge->gSize[0] != 0 && ge->gSize[1] != 0;
        const double sx = scalable ? double(source.gSize[0]) / ge->gSize[0] : 1.0;
        const double sy = scalable ? double(source.gSize[1]) / ge->gSize[1] : 1.0;
        // Also read before the style copy, so the test at the end goes by the element's former
        // primitive.
        const int prim = GePrimitive(ge);
        if (!GeHasText(ge)) {
            if (info->textForm == 2) {
                GECopyStyleBytes(ge, &source);
                std::memcpy(ge->gCrsr, source.gCrsr, sizeof ge->gCrsr);
                std::memcpy(ge->gSize, source.gSize, sizeof ge->gSize);
                if (COLOR_RECORD* cr = LayoutGetGEColorRecord(p, ge)) {
                    if (source.gID) ColorRecordCopy(p, cr, LayoutFindColorRecord(p, source.gID));
                    else ColorRecordFromDrawSlot(p, cr, source.gCode);
                }
            }
        } else {
            // The box's text is edited as the current text element: swapped in, written, swapped
            // out again. The box has to be made current first, since the swap is told no element.
            // The sync runs when bits 3 to 5 of gFlags are not all zero.
            makeCurrentGE(p, f);
            LayoutSwapGEText(p, 1);
            TE_RECORD* te = LayoutCurTE(p);
            if (te && (te->txFlags & TX_GOTEXT)) {
                writeCurrentTE(p, info);
                if ((ge->gFlags >> 3) & 7) EditSyncBoxTextToGraphic(p, 0);
                LayoutSwapGEText(p, 0);
            }
        }
        if (GeHasPoints(ge) && resized) {
            if (scalable) GETransformPoints(p, ge, sx, sy);
            ge->gCrsr[0] = source.gCrsr[0];
            // Keeps position plus size as in the source: with source position 100, source size 50
            // and an element size of 48 after scaling, the position becomes 102, and 102 + 48 is
            // again 150.
            ge->gCrsr[1] = int16_t(source.gCrsr[1] + source.gSize[1] - ge->gSize[1]);
        }
        // For primitive 12 just the low byte is taken over: 0x1234 with a source of 0x00AB gives
        // 0x12AB.
        if (prim == 12) ge->gImgWord = uint16_t((ge->gImgWord & 0xFF00) | (source.gImgWord & 0xFF));
    }
    compactWhenAsked(p);
    return 1;
}

// A picture name: the class-1 extension record of the id, replaced.
int fillPictureName(LAYOUT_REC* p, const TaggedElementInfo* info) {
    const int16_t code = int16_t(info->tagId);
    // A name can be replaced here but not added: a code without a record returns 0.
    if (!LayoutFindVLSRecord(p, 1, code, 0, 0)) return 0;
    char name[sizeof info->text + 1] = {};
    std::memcpy(name, info->text, sizeof info->text);
    const int bytes = int(std::strlen(name)) + 1;
    // The old name goes only when the new one has room.
    if (LayoutCountFreeCells(p) < VlsCellsFor(bytes)) return 0;
    LayoutFindVLSRecord(p, 1, code, 2, 0);
    VLSHeader* v = LayoutFindVLSRecord(p, 1, code, 1, bytes);
    if (!v) return 0;
    std::memcpy(v->data, name, size_t(bytes));
    return 1;
}

void readTE(LAYOUT_REC* p, TE_RECORD* te, TaggedElementInfo* info) {
    readText(p, te, info);
    std::memcpy(info->element, te, sizeof info->element);
}

}  // namespace

extern "C" int32_t PageApiSetElementTag(LAYOUT_REC* page, const char* tagName, TE_RECORD* te, GE_RECORD* ge) {
    if (!page || !tagName) return 0;
    int16_t id;
    if (te) {
        GE_RECORD* box = LayoutCurGE(page);
        // Text swapped in from a box is tagged by the box's id, so the name is found again through
        // the graphic.
        id = (box && (te->txFlags & TX_GOTEXT)) ? box->gID : te->txID;
    } else if (ge) {
        id = ge->gID;
    } else {
        return 0;
    }
    // The name as the record stores it; a stored name names one element.
    char stored[sizeof(SE_RECORD::seString)] = {};
    std::strncpy(stored, tagName, kStoredName);
    SE_RECORD* own = nullptr;
    for (SE_RECORD* se = LayoutNextSE(page, nullptr); se; se = LayoutNextSE(page, se)) {
        if (se->seClass != kTagClass) continue;
        // A record with this name ends the call, the element's own included, so setting the same
        // name again returns 0. Nothing has been written by then, because the record is changed
        // after the full walk.
        if (std::strncmp(se->seString, stored, sizeof se->seString) == 0) return 0;
        if (se->seCode == id) own = se;
    }
    if (!own) own = LayoutFindSERecord(page, kTagClass, id, 1);
    if (!own) return 1;
    std::memcpy(own->seString, stored, sizeof own->seString);
    // A continuation of an earlier longer name would lengthen the new one.
    while (LayoutFindSERecord(page, kTagClass + 16, id, 0)) LayoutFindSERecord(page, kTagClass + 16, id, 2);
    return 1;
}

extern "C" int32_t PageApiReadTaggedElement(LAYOUT_REC* page, TaggedElementInfo* info) {
    if (!page || !info) return 0;
    // Kind -1 accepts either sort and tries text first; 0 limits the search to text and 1 to
    // graphics. The kind found is written back to the info.
    const int kind = info->kind;
    if (kind != -1 && kind != 0 && kind != 1) return 0;
    const int16_t id = resolveId(page, info);
    if (!id) return 0;
    SearchState keep(page);
    if (kind != 1) {
        if (FoundTE f = findTE(page, id); f.rec) {
            info->tagId = id;
            readTagName(page, id, info->tagName, sizeof info->tagName);
            readTE(page, f.rec, info);
            info->kind = 0;
            return 1;
        }
    }
    if (kind != 0) {
        if (FoundGE f = findGE(page, id); f.rec) {
            info->tagId = id;
            readTagName(page, id, info->tagName, sizeof info->tagName);
            info->kind = 1;
            // For a box with text, the text and element fields describe its first attached text
            // element, while tagId, name and kind stay the graphic's. The element field then holds
            // a TE_RECORD although kind is 1.
            TE_RECORD* attached = GeHasText(f.rec) ? GEFirstAttachedTE(page, f.rec) : nullptr;
            if (attached) {
                readTE(page, attached, info);
            } else {
                std::memset(info->text, 0, sizeof info->text);
                std::memcpy(info->element, f.rec, sizeof info->element);
            }
            return 1;
        }
    }
    return 0;
}

extern "C" int32_t PageApiFillTaggedElements(LAYOUT_REC* page, TaggedElementInfo* info) {
    if (!page || !info) return 0;
    switch (info->kind) {
    case 0:
    case 1: {
        const int16_t id = resolveId(page, info);
        if (!id) return 0;
        return info->kind == 0 ? fillText(page, info, id) : fillGraphic(page, info, id);
    }
    case 4: return fillPictureName(page, info);
    default: return 0;
    }
}

// Walks the current layer, text elements first, then graphics. One info block serves the whole
// walk, so the callback must copy what it wants to keep. A last call with null marks the end and
// supplies the return value; the results of the earlier calls are ignored. If the block cannot be
// allocated, that last call is the only one.
extern "C" int32_t PageApiEnumerateTaggedElements(LAYOUT_REC* page, TaggedElementCallback callback, void* context) {
    if (!page || !callback) return 0;
    auto* info = static_cast<TaggedElementInfo*>(CgMemAlloc(sizeof(TaggedElementInfo)));
    if (!info) return callback(context, nullptr);
    {
        SearchState keep(page);
        for (TE_RECORD* te = LayoutGetTEByIndex(page, 0); te; te = LayoutNextTE(page, te)) {
            // Clearing gives kind 0 for text, and textForm 0 makes readText deliver 16-bit codes.
            std::memset(info, 0, sizeof *info);
            info->tagId = te->txID;
            readTagName(page, te->txID, info->tagName, sizeof info->tagName);
            readTE(page, te, info);
            callback(context, info);
        }
    }
    for (GE_RECORD* ge = LayoutGetGEByIndex(page, 0); ge; ge = LayoutNextGE(page, ge)) {
        std::memset(info, 0, sizeof *info);
        info->tagId = ge->gID;
        readTagName(page, ge->gID, info->tagName, sizeof info->tagName);
        info->kind = 1;
        std::memcpy(info->element, ge, sizeof info->element);
        callback(context, info);
    }
    CgMemFree(info);
    return callback(context, nullptr);
}

// The bounds are united into rect, not stored over it, so a caller can add up several elements.
// The rect must therefore hold a rectangle beforehand, or be emptied with PageApiEmptyRect. When 0
// is returned it is unchanged.
extern "C" int32_t PageApiGetTaggedElementBounds(LAYOUT_REC* page, TaggedElementInfo* info, int32_t* rect) {
    if (!page || !info || !rect) return 0;
    if (info->kind != 0 && info->kind != 1) return 0;
    const int16_t id = resolveId(page, info);
    if (!id) return 0;
    SearchState keep(page);
    EngineRect r{};
    if (info->kind == 0) {
        FoundTE f = findTE(page, id);
        if (!f.rec) return 0;
        makeCurrentTE(page, f);
        LayoutGetTEBounds(page, &r, BOUNDS_EXTENTS | BOUNDS_NO_MARGIN, nullptr);
    } else {
        FoundGE f = findGE(page, id);
        if (!f.rec) return 0;
        makeCurrentGE(page, f);
        LayoutGetCurrentGEBounds(page, &r, BOUNDS_EXTENTS | BOUNDS_NO_MARGIN);
    }
    PageApiUniteRect(rect, r.left, r.top, r.right, r.bottom);
    return 1;
}
