// componentprobe.dll: a test component. One notify entry (exported as "FXNotify"
// and "EMBNotify") that logs every code it gets, answers by a script the test
// sets, takes part in exchanges (memory blocks, pointers, images and storages two
// levels deep) and sends host codes on request.
#pragma once
#include <stdint.h>

#include "exchange.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ProbeLogEntry {
    struct ComponentInstance* self;
    struct ComponentInstance* partner;
    uint32_t code;
    uint32_t flags;
    void* data;
    uintptr_t words[4];  // 2036: record data, size, extra, spec; 2027: the two windows;
                         // 2624: wParam, lParam, dialog
    int currentLayout;   // 2036: the record was in the current layout
    uint32_t medium;     // 2036: the record's medium
    uint32_t format;     // 2036: the record's format
    // 2036 with the effects render request's format (0x2C80000C): the ten words
    // of the request whose address the size word holds.
    uint32_t request[10];
    // 2036: the first bytes of the data (memory blocks), 2223: the first words.
    uint8_t head[16];
};

typedef int (*ProbeLogCountFn)(void);
typedef int (*ProbeLogGetFn)(int index, struct ProbeLogEntry* out);
typedef void (*ProbeClearFn)(void);
// Answer for a code (every instance); 2036 answers go by step flags instead.
typedef void (*ProbeSetAnswerFn)(uint32_t code, intptr_t answer);
// Answer for one set of exchange step flags (overrides the probe's own steps).
typedef void (*ProbeSetStepAnswerFn)(uint32_t flags, intptr_t answer);
// The format list filled in at 2025.
typedef void (*ProbeSetFormatsFn)(const struct ExchangeFormatDescriptor* list, uint32_t count);
// What the probe gives in an exchange, and the size it asks for as receiver.
typedef void (*ProbeSetGiveFn)(const void* bytes, uint32_t size);
// What the probe last received (copied into buf, up to size); its length.
typedef uint32_t (*ProbeReceivedFn)(void* buf, uint32_t size);
// Flat databases: the records the probe writes as giver (key k: the give bytes and
// k as 32 bits) and its answer after writing them (defaults 3 and 1).
typedef void (*ProbeSetRecordsFn)(int32_t count, intptr_t answer);
// The pixels of the image the probe last received, row by row (copied up to
// count); their number.
typedef uint32_t (*ProbeReceivedImageFn)(uint32_t* pixels, uint32_t count);
// Blocks the probe created and has not released yet.
typedef int (*ProbeLiveBlocksFn)(void);
// Sends a host code to the partner of the instance's last attach.
typedef intptr_t (*ProbeSendHostFn)(struct ComponentInstance* self, uint32_t code, uint32_t flags, void* data);

#ifdef __cplusplus
}
#endif
