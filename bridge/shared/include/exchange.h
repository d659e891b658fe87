// Data exchange between components and the bridge's endpoints: format
// descriptors, the exchange record in its current and old layouts, capability
// matching, format negotiation and the step-by-step dispatch.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "component.h"

#ifdef __cplusplus
extern "C" {
#endif

// Media of a descriptor.
enum {
    EXCHANGE_MEDIUM_IMAGE = 0x2,
    EXCHANGE_MEDIUM_POINTER = 0x4,
    EXCHANGE_MEDIUM_STREAM = 0x8,
    EXCHANGE_MEDIUM_MEMORY = 0x10,
    EXCHANGE_MEDIUM_STORAGE = 0x100,
    EXCHANGE_MEDIUM_DATABASE = 0x400,
    EXCHANGE_MEDIUM_FILE_NAME = 0x8000,
};

// Options of a descriptor.
enum {
    EXCHANGE_OPTION_IMAGE_LIKE = 0x1,
    EXCHANGE_OPTION_HIDDEN = 0x4000,
    EXCHANGE_OPTION_DIRECT = 0x10000,
};

// Capability-word flags (high half).
enum {
    CAPABILITY_UNAVAILABLE = 0x40000000u,
    CAPABILITY_SIZE_FIRST = 0x20000000u,
    CAPABILITY_NO_MATCH = 32000,
};

// Step flags of code 2036.
enum {
    EXCHANGE_STEP_RECEIVER = 0x1,
    EXCHANGE_STEP_PREPARE = 0x2,
    EXCHANGE_STEP_CREATE = 0x4,
    EXCHANGE_STEP_TRANSFER = 0x8,
    EXCHANGE_STEP_RELEASE = 0x10,
    EXCHANGE_STEP_END = 0x20,
};

struct ExchangeFormatDescriptor {
    uint32_t format;      // 1 image, 2 text, 3 logo, 4 texture, 5 background; 0 in a list: any
    uint32_t medium;      // mask of media in a list; the one chosen medium in a record
    uint32_t options;
    uint32_t importWord;  // capability word for receiving; 0: cannot receive
    uint32_t exportWord;  // capability word for giving; 0: cannot give
    uintptr_t name;       // a string id below 0x10000, or a text pointer
    const char* extension;
    void* module;         // module whose string table holds the name and extension ids
};

// Layout marks in the word after the data.
enum {
    EXCHANGE_TAG_MASK = 0xFFFF0000u,
    EXCHANGE_TAG_CURRENT = 0xFFFF0038u,
    EXCHANGE_TAG_CONVERTED = 0xFFFF0034u,
};

// Current layout.
struct ComponentExchangeRecord {
    void* data;
    uint32_t tag;
    uint32_t pad;
    struct ExchangeFormatDescriptor format;
    uintptr_t size;   // bytes, or height << 16 | width for images
    uintptr_t extra;  // suggested file name, scrap-book item given out, take flag
    void* spec;       // request pointer (a file dialog request, a scrap-book item)
    uintptr_t reserved;
};

// Old layout: the descriptor follows the data directly.
struct ComponentExchangeRecordOld {
    void* data;
    struct ExchangeFormatDescriptor format;
    uintptr_t size;
    uintptr_t extra;
    void* spec;
};

// 1 when the record (either layout) is in the current layout.
int ExchangeRecordIsCurrent(const void* record);
// Reads a record of either layout into a current-layout copy.
void ExchangeRecordRead(const void* record, struct ComponentExchangeRecord* out);
// Copies a current-layout record into a record of either layout, converting.
void ExchangeRecordWrite(void* record, const struct ComponentExchangeRecord* in);
// A fresh current-layout record with the descriptor given (or zero).
void ExchangeRecordInit(struct ComponentExchangeRecord* out, const struct ExchangeFormatDescriptor* format);

// Smallest i*i + j*j over paired nibbles; writes the matched words for the best
// pair. CAPABILITY_NO_MATCH when nothing pairs (and nothing is written).
int CapabilityMatch(uint32_t a, uint32_t b, uint32_t* aOut, uint32_t* bOut);

// Picks a common medium and the matched capability words from the two owners'
// lists (an owner without a list stands for the descriptor itself). 1 on a
// match (descriptor updated), else 0.
int FormatNegotiate(struct ExchangeFormatDescriptor* request, const struct ComponentInstance* first,
                    const struct ComponentInstance* second);

// Walks receiver and giver (either may be none) through the exchange steps for
// the record (either layout), sending 2036 with the host instance as partner.
intptr_t ExchangeDispatch(struct ComponentInstance* receiver, struct ComponentInstance* giver,
                          struct ComponentInstance* host, void* record);

// Format lists of the bridge's endpoints and of the host instance.
enum {
    EXCHANGE_IMAGE_FORMATS = 3,
    EXCHANGE_FILE_FORMATS = 4,
    EXCHANGE_NULL_FORMATS = 2,
    EXCHANGE_VIDEO_FORMATS = 1,
    EXCHANGE_SCRAPBOOK_FORMATS = 1,
    EXCHANGE_HOST_FORMATS = 6,
};
extern struct ExchangeFormatDescriptor ExchangeImageFormats[EXCHANGE_IMAGE_FORMATS];
extern struct ExchangeFormatDescriptor ExchangeFileFormats[EXCHANGE_FILE_FORMATS];
extern struct ExchangeFormatDescriptor ExchangeNullFormats[EXCHANGE_NULL_FORMATS];
extern struct ExchangeFormatDescriptor ExchangeVideoFormats[EXCHANGE_VIDEO_FORMATS];
extern struct ExchangeFormatDescriptor ExchangeScrapbookFormats[EXCHANGE_SCRAPBOOK_FORMATS];
extern struct ExchangeFormatDescriptor ExchangeHostFormats[EXCHANGE_HOST_FORMATS];

// The bridge's string ids.
enum {
    BRIDGE_IDS_UNDO = 1,
    BRIDGE_IDS_IMPORT = 5,
    BRIDGE_IDS_EXPORT = 6,
    BRIDGE_IDS_IMAGE = 7,
    BRIDGE_IDS_TEXT = 8,
    BRIDGE_IDS_LOGO = 9,
    BRIDGE_IDS_TEXTURE = 10,
    BRIDGE_IDS_BACKGROUND = 11,
    BRIDGE_IDS_IMPORT_FMT = 12,
    BRIDGE_IDS_EXPORT_FMT = 13,
    BRIDGE_IDS_ALL_FILES = 14,
};

#ifdef __cplusplus
}
#endif
