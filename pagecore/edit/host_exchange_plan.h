// The decisions of the page exchange with the host, free of the platform: where
// a load takes its page from, which step of a host page walk it runs, what it
// redraws and how the exchange checksum moves; what a flush sends; the walk's
// batch state and the stored records it hands over.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

// Request codes of a load.
enum : int32_t { HOST_LOAD_OUTPUT = 4, HOST_LOAD_WALK_STEP = -99 };
// Answer sizes of the host's data blocks.
enum : int32_t { HOST_TEXT_BYTES = 131000, HOST_NAMES_BYTES = 131000, HOST_PLAIN_TEXT_BYTES = 512 };
// Kinds of an import that a walk types.
enum : uint32_t { HOST_IMPORT_TEXT = 0x100, HOST_IMPORT_SUBTITLES = 0x200 };
// Part-mask bit of the attribute walk: ask the operator to accept each page.
enum : uint32_t { HOST_ATTRIBUTES_CONFIRM = 0x80000000u };

// One imported subtitle: 60 bytes of timing and placement, then its text.
enum : int { SUBTITLE_RECORD_BYTES = 2232, SUBTITLE_TEXT_AT = 60, SUBTITLE_TEXT_BYTES = 2172 };
#pragma pack(push, 1)
struct SubtitleRecord {
    uint8_t head[SUBTITLE_TEXT_AT];
    char text[SUBTITLE_TEXT_BYTES];
};
// What the effects component is handed to load a template's animation.
struct AnimationTemplateRecord {
    uint32_t zero0, zero1;
    uint16_t one;
    uint16_t templateNumber;
    uint32_t zero2, zero3;
    uint8_t rest[132];
};
#pragma pack(pop)
static_assert(sizeof(SubtitleRecord) == SUBTITLE_RECORD_BYTES && offsetof(SubtitleRecord, text) == 60);
static_assert(sizeof(AnimationTemplateRecord) == 152 && offsetof(AnimationTemplateRecord, one) == 8 &&
              offsetof(AnimationTemplateRecord, templateNumber) == 10 &&
              offsetof(AnimationTemplateRecord, rest) == 20);
AnimationTemplateRecord AnimationTemplateRecordFor(uint16_t templateNumber);

// The walk's state, set by the command that starts a walk and read by the
// loads and flushes the host sends during it.
enum : int { HOST_PENDING_BYTES = 261 };
struct HostBatchState {
    const LAYOUT_REC* attributeSource;  // the page whose parts a walk copies, or NULL
    uint32_t attributeMask;
    uint32_t importKind;                // 0, HOST_IMPORT_TEXT or HOST_IMPORT_SUBTITLES
    const uint16_t* importText;         // text import: what is left to type
    void* importKeyboardLayout;
    int16_t importCharset;
    const SubtitleRecord* subtitles;    // subtitle import
    int32_t subtitleIndex, subtitleCount;
    char pending[HOST_PENDING_BYTES];   // a line that did not fit, sent at the next flush
    const SubtitleRecord* lastTyped;    // the record the last load typed, sent at the next flush
    int32_t typing;                     // set while a walk types into the page
    const LAYOUT_REC* pageBatch;        // the page a walk imports into or checks, while it does
    int32_t spellCheckAll;
    uint32_t spellState;
};
HostBatchState& CgHostBatch();

// Where a load's page comes from.
enum : int { HOST_SOURCE_JOB = 0, HOST_SOURCE_REGISTRY = 1 };
enum : int { HOST_TEMPLATE_ZERO = 0, HOST_TEMPLATE_OWN = 1 };
// What a walk step does after the page is loaded.
enum : int { HOST_WALK_NONE, HOST_WALK_ATTRIBUTES, HOST_WALK_SUBTITLE, HOST_WALK_TEXT, HOST_WALK_SPELL };
// What a load redraws.
enum : int { HOST_REFRESH_NONE, HOST_REFRESH_MODE, HOST_REFRESH_FULL };

struct HostLoadPlan {
    int outputOnly;     // code 4: no undo, no redraw
    int resetsUndo;     // the undo store is emptied before the load
    int asksHost;       // the host is asked for the page first
    int templateChoice; // the template taken when the host is not asked or gives nothing
    int source;         // HOST_SOURCE_*
    int typesHostText;  // the host's text is typed into a page that came from it
    int pushesUndo;     // the loaded page becomes the first undo state
    uint32_t crcExtra;  // added to the exchange checksum after the load
};
// The plan of a load with the code, whether the host gave its page (ignored
// when it is not asked) and whether an import is pending.
HostLoadPlan HostLoadPlanFor(int32_t code, int hostGavePage, int importPending);
// The walk step of a load: attributeMatches when a source page is set and was
// made from the loaded page's template.
int HostWalkStepFor(int32_t code, int attributeMatches, const HostBatchState& batch);
// The redraw after the load from the checksums of the last exchange and of the
// page just loaded.
int HostLoadRefreshFor(int32_t code, uint32_t exchangeCrc, uint32_t loadedCrc);

struct HostFlushPlan {
    int sendsPage;    // a copy of the page
    int sendsExtras;  // frame, thumbnail, text, names, pending string or record
    int records;      // an undo snapshot and the exchange checksum
};
HostFlushPlan HostFlushPlanFor(int32_t force, int changed);

// The bytes of a registry template to copy over a page: at most a whole page,
// 0 when the block is shorter than a page header (no page).
int32_t HostTemplateCopyBytes(int32_t reported);
// The record's text, at most its SUBTITLE_TEXT_BYTES, always terminated (out
// holds SUBTITLE_TEXT_BYTES + 1).
void SubtitleRecordText(const SubtitleRecord* record, char* out);
// The next subtitle of the walk (the index advances), or NULL when the index
// has reached the count.
const SubtitleRecord* HostBatchTakeSubtitle(HostBatchState& batch);

// An imported EBU subtitle in the exchanged layout: its fifteen 32-bit words
// of timing and placement, its joined text, its in-use word and its raw text
// field; the next link of the stored layout is 0.
struct StlSubtitleRecord;
void SubtitleRecordFromStl(const StlSubtitleRecord* source, SubtitleRecord* out);
