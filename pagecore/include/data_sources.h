// Data sources of a page: extension records of class 32 bind a tag (the
// record's code) to a query of the query library `dbquery`. The page keeps the
// last value of each bound tag in its query list; a worker polls the current
// page's queries and hands each change to the engine window, which writes the
// value into the tagged element through the tag writer.
//
// The query library is bound on first use (hooks.bindLibrary); when it cannot
// be had every query operation answers failure and pages work without their
// data sources. Everything here takes the engine lock (hooks.lockEnter).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "dbquery.h"
#include "layout_rec.h"

enum : int {
    VLS_DATA_SOURCE = 32,          // the class of a data-source record
    DATA_QUERY_HEAD_BYTES = 10,    // u32 value, six u8 offsets of strings 2 to 7
    DATA_QUERY_SPARE_BYTES = 33,   // room made beyond the strings
    DATA_QUERY_VALUE_BYTES = 260,  // a cached value and its zero
    DATA_NOTICE_COMMAND = 2886,    // WM_COMMAND id of a change notice (lParam the entry copy)
    DATA_BIND_COMMAND = 2887,      // WM_COMMAND id of the quick binding
};

// One bound tag of a page: its query and the value last written or read.
struct QueryCacheEntry {
    uint32_t query;
    int16_t tagId;
    char value[DATA_QUERY_VALUE_BYTES];
};

// The worker's events (auto-reset) and thread; one per engine.
struct QueryThreadContext {
    void* pause;
    void* run;
    void* quit;
    void* thread;
    uint32_t threadId;
};

// The tag selection record sent to the pane.
struct DataSourceTagSelection {
    int16_t tagId;
    SE_RECORD* tag;
    uint8_t reserved[16];
};
static_assert(sizeof(DataSourceTagSelection) == sizeof(DbqTagSelection) &&
              offsetof(DataSourceTagSelection, tag) == offsetof(DbqTagSelection, tagRecord));

// The query library's operations (any may be NULL: the operation then fails).
struct DbQueryApi {
    int32_t (*bindDialog)(void* window, QueryTagEntry* entries, int32_t reserved, int32_t flags);  // 11
    int32_t (*fetch)(uint32_t query, char* buffer, int32_t maxChars, int32_t mode);                 // 20
    int32_t (*getInfo)(uint32_t query, int32_t* out, int32_t what);                                  // 21
    int32_t (*close)(uint32_t query);                                                                // 22
    int32_t (*changed)(uint32_t query, int32_t reserved);                                            // 23
    QueryDescription* (*getDescription)(uint32_t query, int32_t reserved);                           // 31
    int32_t (*freeDescription)(QueryDescription* description, int32_t reserved);                     // 33
    uint32_t (*open)(const QueryDescription* description, int32_t flags);                            // 34
    void* (*createPane)(void* parent, int32_t x, int32_t y, int32_t width);                          // 50
    void (*destroyPane)();                                                                           // 52
};

// What the platform and the editor supply; a NULL entry is skipped.
struct DataSourceHooks {
    void (*lockEnter)();
    void (*lockLeave)();
    // The library's operations, asked once on first use; NULL when it cannot be loaded.
    const DbQueryApi* (*bindLibrary)();
    // Posts a change notice with the copy (which the receiver releases with
    // CgMemFree); 0 when it could not be posted (the copy is then not taken).
    int (*postNotice)(QueryThreadContext* context, QueryCacheEntry* copy);
    void (*signalRun)(QueryThreadContext* context);
    // Sends the tag selection to the pane.
    void (*sendToPane)(void* pane, uint32_t message, void* wParam, intptr_t lParam);
    // Redraws the current text selection (the editor's, with flags 3).
    void (*redrawSelection)(LAYOUT_REC* page, int flags);
    // The engine's trace hook (the line formatted for it).
    void (*trace)(const char* line);
};
DataSourceHooks& DataSourceHooksGet();
// Forgets the bound library: the next operation binds it again (tests).
void DataSourceResetQueryLibrary();

// ---- the page side ----
int LayoutOpenDataSources(LAYOUT_REC* page);
int DataSourceOpenRecord(LAYOUT_REC* page, VLSHeader* record);
// Caches a value for the record's tag: value given, or the tagged element's
// text (the record's sixth string when no element carries the tag).
void DataSourceCacheValue(LAYOUT_REC* page, VLSHeader* record, uint32_t query, const char* value = nullptr);
void LayoutCloseDataSources(LAYOUT_REC* page);
int LayoutRefreshDataSources(QueryThreadContext* context, LAYOUT_REC* page, int postChanges);
VLSHeader* DataSourceWriteValue(LAYOUT_REC* page, uint32_t query, const char* valueText, int16_t tagId);
void DataSourceApplyQuery(LAYOUT_REC* page, const QueryCacheEntry* entry);
void DataSourceFetchAndApply(LAYOUT_REC* page, uint32_t query);
uint32_t DataSourceQueryForTag(LAYOUT_REC* page, int16_t tagId);
void DataSourceSelectTag(void* paneWindow, LAYOUT_REC* page, int16_t tagId);
int CreateQuickQueryForTag(void* dialogWindow, QueryThreadContext* context, LAYOUT_REC* page);
// A new array (CgMemAlloc) of the page's tags ending with tag id 0, names
// copied into the same block; NULL when the page has no tag record.
QueryTagEntry* DataSourceBuildTagList(LAYOUT_REC* page);
void* DataSourceCreatePane(void* parentWindow);
void DataSourceCallOrd52();

// The page's query list, made on first use; NULL for a NULL page or one without work block.
struct QueryList;
QueryList* LayoutGetQueryCache(LAYOUT_REC* page);
int QueryListCount(const QueryList* list);
const QueryCacheEntry* QueryListEntry(const QueryList* list, int index);

// The record format. Pack: 0 (nothing written) when strings 1 to 6 with their
// zeros pass 255 bytes or the whole does not fit dataSize. Unpack: 0 when an
// offset lies outside the data or a string does not end within it; the
// description's strings then point into data (string 6 is not passed back).
int DataQueryPackedBytes(const QueryDescription* description);  // -1 when it cannot be packed
int DataQueryPackStrings(const QueryDescription* description, uint8_t* data, int dataSize);
int DataQueryUnpackStrings(const uint8_t* data, int dataSize, QueryDescription* description);
// The data bytes an extension record really has (its cells less the header).
int DataSourceRecordBytes(const VLSHeader* record);

// ---- the engine window's side ----
// The change notice (WM_COMMAND 2886): applied when the page has a query list,
// else dropped; the copy is released and the worker's run event signalled
// after an applied notice.
void DataSourceHandleNotice(QueryThreadContext* context, LAYOUT_REC* page, QueryCacheEntry* copy);
