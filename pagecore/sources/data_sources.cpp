// Data sources of a page: the packed query records, the query list with the
// last value of each bound tag, writing values through the tag writer, polling
// and the handling of change notices. Platform-free: the query library, the
// engine lock, the notices and the editor's redraw come through the hooks.
#include "data_sources.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "api/page_elements.h"
#include "edit_update.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"

// Keeps tagged page elements in step with queries of a database library. Opening unpacks each
// data-source record, opens its query and enters it in the list held by the page's work block.
// Polling compares the fetched text of changed queries with the cached value, then either writes
// it at once or posts a copied entry, which the notice handler applies by fetching again. Writing
// fills the elements, repacks the record and updates the cache. Public functions take the engine
// lock and call one another while holding it, so the lock behind the hooks must be re-entrant.
struct QueryList {
    std::vector<QueryCacheEntry> entries;  // insertion order, one per tag id
};

namespace {

constexpr int kTagClass = SE_TAGNAME;
constexpr int kValueChars = DATA_QUERY_VALUE_BYTES - 1;
constexpr int kMaxRecordWalk = LAYOUT_CELLS;  // a linked list of the page visits no more records
constexpr int kOffsetLimit = 255;             // the offsets are single bytes
constexpr int kSixthOffsetByte = 8;           // bytes 4 to 9 hold the offsets of strings 2 to 7

struct Library {
    // Tells "not tried yet" from "tried and found nothing": a failed bind is remembered and not
    // repeated until DataSourceResetQueryLibrary.
    bool bound = false;
    const DbQueryApi* api = nullptr;
};
Library g_library;

const DbQueryApi* api() {
    // The bind has no guard of its own, so callers hold the engine lock when they get here.
    if (!g_library.bound) {
        g_library.bound = true;
        const DataSourceHooks& h = DataSourceHooksGet();
        g_library.api = h.bindLibrary ? h.bindLibrary() : nullptr;
    }
    return g_library.api;
}

// The library's operations, each failing when the library or the operation is missing.
int32_t qFetch(uint32_t q, char* value) {
    // The buffer must hold DATA_QUERY_VALUE_BYTES. It ends up a terminated string in every case:
    // emptied first, closed at its last byte after the fetch, and emptied again on failure in case
    // the library wrote part of a value.
    value[0] = 0;
    const DbQueryApi* a = api();
    if (!a || !a->fetch || !q) return 0;
    const int32_t r = a->fetch(q, value, kValueChars, 4);
    value[kValueChars] = 0;
    if (!r) value[0] = 0;
    return r;
}
int32_t qTag(uint32_t q, int32_t* tag) {
    const DbQueryApi* a = api();
    return a && a->getInfo && q ? a->getInfo(q, tag, DBQ_INFO_TAG) : 0;
}
void qClose(uint32_t q) {
    const DbQueryApi* a = api();
    if (a && a->close && q) a->close(q);
}
int32_t qChanged(uint32_t q) {
    const DbQueryApi* a = api();
    return a && a->changed && q ? a->changed(q, 0) : 0;
}
QueryDescription* qDescription(uint32_t q) {
    const DbQueryApi* a = api();
    return a && a->getDescription && q ? a->getDescription(q, 0) : nullptr;
}
void qFreeDescription(QueryDescription* d) {
    const DbQueryApi* a = api();
    if (d && a && a->freeDescription) a->freeDescription(d, 0);
}
uint32_t qOpen(const QueryDescription* d) {
    const DbQueryApi* a = api();
    return a && a->open ? a->open(d, DBQ_NO_PROMPT) : 0;
}

// Holds the engine lock for a scope. A missing hook is skipped, so enter and leave have to be
// installed or removed together, and not while a lock is held.
class Locked {
public:
    Locked() {
        if (DataSourceHooksGet().lockEnter) DataSourceHooksGet().lockEnter();
    }
    ~Locked() {
        if (DataSourceHooksGet().lockLeave) DataSourceHooksGet().lockLeave();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

void redraw(LAYOUT_REC* page) {
    if (DataSourceHooksGet().redrawSelection) DataSourceHooksGet().redrawSelection(page, 3);
}

void copyValue(char* out, const char* text) {
    // Longer text is cut to kValueChars and null becomes "". The copy may overlap its source
    // because it uses memmove.
    const size_t n = text ? strnlen(text, kValueChars) : 0;
    if (n) std::memmove(out, text, n);
    out[n] = 0;
}

// Unlike LayoutGetQueryCache this does not create a list, so polling or looking up leaves a page
// without sources as it was.
QueryList* existingList(LAYOUT_REC* page) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    return w ? static_cast<QueryList*>(w->queryList) : nullptr;
}

// The pointer goes into the vector and is good only until an entry is added or the list is
// deleted.
QueryCacheEntry* entryOfTag(QueryList* l, int16_t tag) {
    if (l)
        for (QueryCacheEntry& e : l->entries)
            if (e.tagId == tag) return &e;
    return nullptr;
}
QueryCacheEntry* entryOfQuery(QueryList* l, uint32_t query) {
    if (l && query)
        for (QueryCacheEntry& e : l->entries)
            if (e.query == query) return &e;
    return nullptr;
}

// Builds the number from bytes, lowest first, so the stored form does not depend on the machine's
// byte order or on alignment.
uint32_t readU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The record's sixth string (the starting value), "" when the record is unreadable.
void sixthString(const VLSHeader* record, char* out) {
    out[0] = 0;
    const int n = DataSourceRecordBytes(record);
    QueryDescription d{};
    // Unpacking checks that each offset is in range and each string terminated, which the direct
    // read below relies on. It hands the sixth string back as null, so the text is reached through
    // its offset byte instead.
    if (!DataQueryUnpackStrings(record->data, n, &d)) return;
    const uint8_t* base = record->data + DATA_QUERY_HEAD_BYTES;
    copyValue(out, reinterpret_cast<const char*>(base + record->data[kSixthOffsetByte]));
}

// The text of the element carrying the tag; false when none does.
bool elementText(LAYOUT_REC* page, int16_t tag, char* out) {
    TaggedElementInfo info{};
    info.tagId = tag;
    info.kind = -1;
    info.textForm = 1;
    if (!PageApiReadTaggedElement(page, &info)) return false;
    // One byte longer than the field, so text that fills the field completely is still terminated.
    char text[sizeof info.text + 1] = {};
    std::memcpy(text, info.text, sizeof info.text);
    copyValue(out, text);
    return true;
}

// The cache step with the record's tag: value given, else the element's text
// or the record's sixth string.
void cacheForTag(LAYOUT_REC* page, int16_t tag, uint32_t query, const char* value, const VLSHeader* record) {
    QueryList* l = LayoutGetQueryCache(page);
    if (!l) return;
    QueryCacheEntry* e = entryOfTag(l, tag);
    char text[DATA_QUERY_VALUE_BYTES];
    if (e && e->query != query) {
        // The tag is bound to another query now: the first one goes.
        qClose(e->query);
        e->query = query;
        // Without a given value a rebound tag starts from the record's sixth string; the element's
        // text, which came from the former query, is not consulted.
        if (value) copyValue(e->value, value);
        else if (record) sixthString(record, e->value);
        else e->value[0] = 0;
        return;
    }
    // For the same query or a new tag the order is the given value, the element's text, the
    // record's sixth string, then "".
    if (value) copyValue(text, value);
    else if (!elementText(page, tag, text)) {
        if (record) sixthString(record, text);
        else text[0] = 0;
    }
    if (e) {
        // The tag is already listed with this query, so only its value changes; this keeps one
        // entry per tag.
        copyValue(e->value, text);
        return;
    }
    QueryCacheEntry n{};
    n.query = query;
    n.tagId = tag;
    copyValue(n.value, text);
    try {
        l->entries.push_back(n);
    } catch (const std::bad_alloc&) {
    }
}

// Stores the query's description in the tag's record and caches the value
// (NULL: the element's text). The record, or NULL when none could be made.
VLSHeader* storeRecord(LAYOUT_REC* page, uint32_t query, int16_t tag, const char* value) {
    QueryDescription* d = qDescription(query);
    if (!d) return nullptr;
    VLSHeader* record = nullptr;
    const int needed = DataQueryPackedBytes(d);
    // A negative size means the strings cannot be packed; no record is looked for then, and a
    // given value is still cached below.
    if (needed >= 0) {
        const int room = needed - DATA_QUERY_HEAD_BYTES + DATA_QUERY_SPARE_BYTES;
        record = LayoutFindVLSRecord(page, VLS_DATA_SOURCE, tag, 1, room);
        // Packing is tested against the size the record really has. If it does not fit, the record
        // counts as not made and the fallback below takes over.
        if (record && !DataQueryPackStrings(d, record->data, DataSourceRecordBytes(record))) record = nullptr;
        if (record) DataSourceCacheValue(page, record, query, value);
    }
    if (!record && value) {
        // The value is on the page all the same: without it in the cache every
        // poll would see a change and write it again.
        cacheForTag(page, tag, query, value, nullptr);
    }
    // Freed on both paths, and only after packing, which reads the description's strings.
    qFreeDescription(d);
    return record;
}

}  // namespace

DataSourceHooks& DataSourceHooksGet() {
    static DataSourceHooks h{};
    return h;
}

// Only forgets the binding, so the next operation binds again. Queries already open are not closed
// here.
void DataSourceResetQueryLibrary() {
    Locked lock;
    g_library = Library{};
}

// ---- the record format ----

int DataSourceRecordBytes(const VLSHeader* record) {
    if (!record) return 0;
    // The record's size counts cells and includes the header; a size too small for the header
    // gives 0 rather than a negative count.
    const int n = int(record->size) * LAYOUT_CELL_BYTES - VLS_HEADER_BYTES;
    return n > 0 ? n : 0;
}

int DataQueryPackedBytes(const QueryDescription* d) {
    if (!d) return -1;
    size_t first6 = 0;
    for (const char* s : d->strings) first6 += std::strlen(s ? s : "") + 1;
    // The seventh string starts at the summed length of the first six, terminators included, and
    // that offset must fit one byte: 255 passes, 256 does not. The tag name itself is outside this
    // limit because nothing follows it.
    if (first6 > size_t(kOffsetLimit)) return -1;
    const size_t all = DATA_QUERY_HEAD_BYTES + first6 + std::strlen(d->tagName ? d->tagName : "") + 1;
    return all > size_t(LAYOUT_CELLS) * LAYOUT_CELL_BYTES ? -1 : int(all);
}

int DataQueryPackStrings(const QueryDescription* d, uint8_t* data, int dataSize) {
    const int needed = DataQueryPackedBytes(d);
    if (needed < 0 || !data || dataSize < needed) return 0;
    const uint32_t v = uint32_t(d->value);
    // Lowest byte first, matching readU32.
    data[0] = uint8_t(v), data[1] = uint8_t(v >> 8), data[2] = uint8_t(v >> 16), data[3] = uint8_t(v >> 24);
    const char* strings[7] = {d->strings[0], d->strings[1], d->strings[2], d->strings[3],
                              d->strings[4], d->strings[5], d->tagName};
    size_t at = 0;
    for (int k = 0; k < 7; ++k) {
        // The first string starts at 0 and needs no offset byte. If it is "ab" and the second is
        // empty, bytes 4 and 5 receive 3 and 4.
        if (k > 0) data[4 + k - 1] = uint8_t(at);
        const char* s = strings[k] ? strings[k] : "";
        const size_t n = std::strlen(s) + 1;
        std::memcpy(data + DATA_QUERY_HEAD_BYTES + at, s, n);
        at += n;
    }
    // Clearing the tail removes remains of longer strings packed earlier, so equal descriptions
    // give equal bytes in a record of the same size.
    std::memset(data + needed, 0, size_t(dataSize - needed));
    return 1;
}

// The strings in the result point into the data and are not copies. They hold only while the
// record neither moves nor changes, and must not be freed through the description.
int DataQueryUnpackStrings(const uint8_t* data, int dataSize, QueryDescription* d) {
    if (!data || !d || dataSize <= DATA_QUERY_HEAD_BYTES) return 0;
    const uint8_t* base = data + DATA_QUERY_HEAD_BYTES;
    const size_t room = size_t(dataSize - DATA_QUERY_HEAD_BYTES);
    const char* strings[7];
    for (int k = 0; k < 7; ++k) {
        const size_t at = k == 0 ? 0 : data[4 + k - 1];
        // An offset must fall inside the string area and find a terminator before its end, or
        // later string calls would run past the record. On failure the description is left
        // untouched.
        if (at >= room || !std::memchr(base + at, 0, room - at)) return 0;
        strings[k] = reinterpret_cast<const char*>(base + at);
    }
    *d = QueryDescription{};
    for (int k = 0; k < 5; ++k) d->strings[k] = const_cast<char*>(strings[k]);
    d->strings[5] = nullptr;  // the last value stays with the page
    d->tagName = const_cast<char*>(strings[6]);
    d->value = int32_t(readU32(data));
    return 1;
}

// ---- the query list ----

QueryList* LayoutGetQueryCache(LAYOUT_REC* page) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w) return nullptr;
    // The list is made on first use. Callers must expect null, either without a work block or when
    // memory runs out.
    if (!w->queryList) w->queryList = new (std::nothrow) QueryList;
    return static_cast<QueryList*>(w->queryList);
}

int QueryListCount(const QueryList* l) { return l ? int(l->entries.size()) : 0; }
const QueryCacheEntry* QueryListEntry(const QueryList* l, int i) {
    return l && i >= 0 && size_t(i) < l->entries.size() ? &l->entries[size_t(i)] : nullptr;
}

// ---- the page side ----

int LayoutOpenDataSources(LAYOUT_REC* page) {
    if (!page) return 0;
    // The records first: opening caches values but adds no record.
    std::vector<int> cells;
    int steps = 0;
    // The step limit ends the walk even if damaged links form a circle.
    for (VLSHeader* v = LayoutNextVLS(page, nullptr); v && steps < kMaxRecordWalk; v = LayoutNextVLS(page, v), ++steps)
        if (v->vClass == VLS_DATA_SOURCE) cells.push_back(LayoutCellIndexOf(page, v));
    int opened = 0;
    // Records are remembered by cell index and turned into pointers again one at a time. The
    // result is 1 as soon as one source opened, even if others failed.
    for (int c : cells)
        if (c >= 0 && DataSourceOpenRecord(page, LayoutRec<VLSHeader>(page, c))) opened = 1;
    return opened;
}

int DataSourceOpenRecord(LAYOUT_REC* page, VLSHeader* record) {
    if (!page || !record || record->vClass != VLS_DATA_SOURCE) return 0;
    Locked lock;
    QueryDescription d{};
    if (!DataQueryUnpackStrings(record->data, DataSourceRecordBytes(record), &d)) return 0;
    const uint32_t q = qOpen(&d);
    if (!q) return 0;
    // No value is passed, so the cache starts from what the page shows; the first poll then writes
    // only if the query's text differs.
    DataSourceCacheValue(page, record, q);
    return 1;
}

void DataSourceCacheValue(LAYOUT_REC* page, VLSHeader* record, uint32_t query, const char* value) {
    if (!page || !record) return;
    Locked lock;
    // The record's vCode is the tag under which the entry is filed.
    cacheForTag(page, record->vCode, query, value, record);
}

void LayoutCloseDataSources(LAYOUT_REC* page) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w) return;
    Locked lock;
    auto* l = static_cast<QueryList*>(w->queryList);
    if (!l) return;
    // The queries are closed while the list still names them. The null pointer then lets a later
    // open build a new list, and resetting selectedTag lets the same tag be announced to the pane
    // again.
    for (const QueryCacheEntry& e : l->entries) qClose(e.query);
    delete l;
    w->queryList = nullptr;
    w->selectedTag = 0;
}

int LayoutRefreshDataSources(QueryThreadContext* context, LAYOUT_REC* page, int postChanges) {
    Locked lock;
    QueryList* l = existingList(page);
    if (!l) return 0;
    for (size_t i = 0; i < l->entries.size(); ++i) {
        const QueryCacheEntry e = l->entries[i];  // a write below may change the list
        // The value is fetched only for queries the library reports as changed, and text equal to
        // the cached value causes no write.
        if (!qChanged(e.query)) continue;
        char value[DATA_QUERY_VALUE_BYTES];
        if (!qFetch(e.query, value) || std::strcmp(value, e.value) == 0) continue;
        if (postChanges) {
            // The notice gets its own block because list entries can move or vanish before it is
            // handled. Once posted, the block belongs to the receiver, and DataSourceHandleNotice
            // frees it.
            auto* copy = static_cast<QueryCacheEntry*>(CgMemAlloc(sizeof(QueryCacheEntry)));
            if (!copy) continue;
            *copy = e;
            const DataSourceHooks& h = DataSourceHooksGet();
            // Polling stops after one posted notice and returns 1. Other changes wait for the next
            // poll, which the handler's run signal allows. Changes written directly do not affect
            // the result, which is then 0.
            if (h.postNotice && h.postNotice(context, copy)) return 1;
            CgMemFree(copy);  // not posted: no notice is outstanding
            continue;
        }
        DataSourceWriteValue(page, e.query, value, e.tagId);
        redraw(page);
    }
    return 0;
}

VLSHeader* DataSourceWriteValue(LAYOUT_REC* page, uint32_t query, const char* valueText, int16_t tagId) {
    if (!page || !valueText) return nullptr;
    Locked lock;
    TaggedElementInfo probe{};
    probe.tagId = tagId;
    probe.kind = 0;
    probe.textForm = 1;
    TaggedElementInfo info{};
    info.tagId = tagId;
    // The probe looks for an element that already carries the tag; kind 0 is used when one is
    // found and kind 1 when not.
    info.kind = PageApiReadTaggedElement(page, &probe) ? 0 : 1;
    info.textForm = 1;
    // The structure starts zeroed and the copy stops one byte short of the field, so long text is
    // cut but still terminated.
    std::strncpy(reinterpret_cast<char*>(info.text), valueText, sizeof info.text - 1);
    const uint16_t autoWrap = page->flags & LF_AUTOWW;
    // LF_AUTOWW is off only while the elements are filled. Afterwards just that bit is put back,
    // which keeps other flag changes made during the fill.
    page->flags &= uint16_t(~LF_AUTOWW);
    PageApiFillTaggedElements(page, &info);
    page->flags = uint16_t((page->flags & ~LF_AUTOWW) | autoWrap);
    // The cache receives the value as passed in rather than the element's text, so the next poll
    // compares fetched text with fetched text even if the element cut it.
    return storeRecord(page, query, tagId, valueText);
}

void DataSourceApplyQuery(LAYOUT_REC* page, const QueryCacheEntry* entry) {
    if (!page || !entry) return;
    Locked lock;
    // The copy's query may belong to a page replaced since the notice was posted.
    const QueryCacheEntry* e = entryOfQuery(existingList(page), entry->query);
    if (!e) return;
    // Taken from the list, since the tag may have been rebound after the copy was made, and read
    // out now because the write below can change the list.
    const int16_t tag = e->tagId;
    char value[DATA_QUERY_VALUE_BYTES];
    // The value is fetched afresh and the one in the notice is not used, so several changes before
    // handling end in the latest text.
    if (!qFetch(entry->query, value)) return;
    // Nothing returns between begin and end, so the update bracket always closes.
    EditBeginUpdate(0);
    DataSourceWriteValue(page, entry->query, value, tag);
    redraw(page);
    EditEndUpdate();
}

void DataSourceFetchAndApply(LAYOUT_REC* page, uint32_t query) {
    if (!page || !query) return;
    Locked lock;
    char value[DATA_QUERY_VALUE_BYTES];
    int32_t tag = 0;
    // The tag comes from the library, so this also works for a query that is not yet in the page's
    // list; the write then adds it.
    if (!qFetch(query, value) || !qTag(query, &tag)) return;
    DataSourceWriteValue(page, query, value, int16_t(tag));
    redraw(page);
}

uint32_t DataSourceQueryForTag(LAYOUT_REC* page, int16_t tagId) {
    if (!page) return 0;
    Locked lock;
    // A query is reported only if the tag has both a record on the page and an entry in the list.
    // The lookup passes 0 for creation and room.
    if (!LayoutFindVLSRecord(page, VLS_DATA_SOURCE, tagId, 0, 0)) return 0;
    const QueryCacheEntry* e = entryOfTag(existingList(page), tagId);
    return e ? e->query : 0;
}

void DataSourceSelectTag(void* paneWindow, LAYOUT_REC* page, int16_t tagId) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w) return;
    Locked lock;
    SE_RECORD* se = LayoutFindSERecord(page, kTagClass, tagId, 0);
    // An unknown tag or the one already selected sends nothing, which avoids repeated messages to
    // the pane.
    if (!se || tagId == w->selectedTag) return;
    w->selectedTag = tagId;
    DataSourceTagSelection selection{};
    selection.tagId = tagId;
    selection.tag = se;
    const uint32_t q = DataSourceQueryForTag(page, tagId);
    // The selection lives on this stack frame, so the hook has to finish with it before returning.
    // A tag without a query is sent with 0.
    if (DataSourceHooksGet().sendToPane)
        DataSourceHooksGet().sendToPane(paneWindow, DBQ_PANE_SHOW_TAG, &selection, intptr_t(q));
}

QueryTagEntry* DataSourceBuildTagList(LAYOUT_REC* page) {
    if (!page) return nullptr;
    Locked lock;
    std::vector<SE_RECORD*> tags;
    int steps = 0;
    for (SE_RECORD* se = LayoutNextSE(page, nullptr); se && steps < kMaxRecordWalk; se = LayoutNextSE(page, se), ++steps)
        if (se->seClass == kTagClass) tags.push_back(se);
    if (tags.empty()) return nullptr;
    constexpr size_t kName = sizeof(TaggedElementInfo::tagName);
    // One block holds the entries, a terminator and then the names, so a single CgMemFree releases
    // it all. Three tags take four entries followed by three name fields of kName bytes.
    const size_t head = (tags.size() + 1) * sizeof(QueryTagEntry);
    auto* block = static_cast<uint8_t*>(CgMemAlloc(head + tags.size() * kName));
    if (!block) return nullptr;
    auto* entries = reinterpret_cast<QueryTagEntry*>(block);
    for (size_t i = 0; i < tags.size(); ++i) {
        char* name = reinterpret_cast<char*>(block + head + i * kName);
        LayoutGetLongSEString(page, tags[i], name, kName);
        entries[i] = QueryTagEntry{uint16_t(tags[i]->seCode), name, 0};
    }
    // The zero tagId marks the end for loops over the list.
    entries[tags.size()] = QueryTagEntry{0, nullptr, 0};
    return entries;
}

int CreateQuickQueryForTag(void* dialogWindow, QueryThreadContext* context, LAYOUT_REC* page) {
    int confirmed = 0;
    if (QueryTagEntry* tags = DataSourceBuildTagList(page)) {
        // The dialog is modal: the worker must be able to take the lock meanwhile.
        const DbQueryApi* a = nullptr;
        {
            Locked lock;
            a = api();
        }
        confirmed = a && a->bindDialog ? a->bindDialog(dialogWindow, tags, 0, DBQ_NO_PROMPT) : 0;
        if (confirmed) {
            Locked lock;
            for (QueryTagEntry* t = tags; t->tagId; ++t) {
                // Tags left without a query in the dialog keep the 0 they were built with and are
                // passed over.
                if (!t->query) continue;
                char value[DATA_QUERY_VALUE_BYTES];
                // The entry's own tag is the starting value, and the library may replace it with
                // the tag the query was bound to.
                int32_t tag = t->tagId;
                const bool got = qFetch(t->query, value) != 0;
                qTag(t->query, &tag);
                // With a value the page, record and cache are all written. Without one only the
                // record is stored, and the element's present text becomes the cached value.
                if (got) DataSourceWriteValue(page, t->query, value, int16_t(tag));
                else storeRecord(page, t->query, int16_t(tag), nullptr);
                redraw(page);
                char line[96];
                std::snprintf(line, sizeof line, "****Created Quick DLG HQUERY (%X) for tag %d\n", t->query, int(tag));
                if (DataSourceHooksGet().trace) DataSourceHooksGet().trace(line);
            }
        }
        CgMemFree(tags);
    }
    // Signalled in every case, also when the page has no tags or the dialog was cancelled.
    if (DataSourceHooksGet().signalRun) DataSourceHooksGet().signalRun(context);
    return confirmed;
}

void* DataSourceCreatePane(void* parentWindow) {
    Locked lock;
    const DbQueryApi* a = api();
    // Null when the library or its pane operation is missing, so the caller must be ready to go
    // without a pane.
    return a && a->createPane ? a->createPane(parentWindow, 120, 0, 160) : nullptr;
}

void DataSourceCallOrd52() {
    Locked lock;
    const DbQueryApi* a = api();
    if (a && a->destroyPane) a->destroyPane();
}

// ---- the engine window's side ----

void DataSourceHandleNotice(QueryThreadContext* context, LAYOUT_REC* page, QueryCacheEntry* copy) {
    // Without a list the page's sources are closed, so the notice is dropped and no run is
    // signalled. Otherwise the value is applied before the signal; a poll that ran first would
    // find the same difference and post it again.
    if (existingList(page)) {
        DataSourceApplyQuery(page, copy);
        if (DataSourceHooksGet().signalRun) DataSourceHooksGet().signalRun(context);
    }
    // Frees the block that LayoutRefreshDataSources allocated, whether or not the notice was
    // applied; the caller must not use it afterwards.
    CgMemFree(copy);
}
