// The host functions the program hands the page engine (eleven values) and the
// component bridge (ten values) once at start-up, and the entries behind them: every
// one acts on the line CallbackTargetLine names, else on the current take line.
//
// Memory that crosses these entries: what notify is given stays the caller's (the
// job copies what it keeps); put hands over a global block that the job always
// frees; get answers a new global block that the caller frees; query answers a value,
// the address of a static buffer (index 10), a parked pointer that passes to the
// caller (4, 5) or a heap copy that the caller frees with release.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "cg_engine.h"
#include "job/job_host.h"

class CJobAction;

// A movable global block (an HGLOBAL in win64, the JobHost's block in host).
typedef JobBlock GlobalBlock;

typedef intptr_t (*HostNotifyFn)(int32_t code, void* value, int32_t size);
typedef int32_t (*HostRequestFn)(uint32_t lineKey, int32_t index, void* buffer, int32_t size);
typedef int32_t (*HostRequestByIndexFn)(int32_t index, void* buffer, int32_t* size);
typedef int32_t (*HostPutFn)(int32_t index, GlobalBlock block);
typedef intptr_t (*HostQueryFn)(int32_t index);
typedef GlobalBlock (*HostGetFn)(int32_t index);
typedef void (*HostReleaseFn)(void* heap, GlobalBlock block);
typedef int32_t (*HostLibraryFn)(void* record);
typedef int32_t (*HostProductNameFn)(char* buffer, int32_t capacity);

// The entries.
intptr_t FxJobCommand(int32_t code, void* value, int32_t size);
// lineKey: 0 or a line's key (JobLineKey); a key of a deleted line answers 0.
int32_t FxJobRequestVa(uint32_t lineKey, int32_t index, void* buffer, int32_t size);
int32_t FxJobRequest(int32_t index, void* buffer, int32_t* size);
int32_t FxPutActionData(int32_t index, GlobalBlock block);
intptr_t FxQueryActionData(int32_t index);
GlobalBlock FxGetActionData(int32_t index);
void FxReleaseBlock(void* heap, GlobalBlock block);
int32_t FxLibraryRequest(void* record);
int32_t FxCopyProductName(char* buffer, int32_t capacity);

// The interface version query -2 answers.
enum { kHostTableVersion = 0x04020001 };

// A line's key: its handle in the process-wide handle table, registered on first
// use and released by the line's destructor. 0 for no line.
uint32_t JobLineKey(CJobAction* line);
CJobAction* JobLineFromKey(uint32_t key);
void JobReleaseLineKey(CJobAction* line);

// The insert record. A header's logo data is its insert data block (its second
// block, stored under the event key + 11) and its insert reference its effects data
// block (its third block, + 12); a line's own insert data word is its insert data
// block (a layout line's base + 111). Each is answered as a handle of the
// process-wide table that stands for that block of the line, whatever block the line
// holds when the handle is resolved; 0 while the line holds no such block. The
// handles end with the line.
struct JobInsertRecord {
    uint32_t logoData;
    uint32_t reference;
};
JobInsertRecord JobHeaderInsert(CJobAction* header);
uint32_t JobLineInsertWord(CJobAction* line);
// The block a handle of JobHeaderInsert or JobLineInsertWord stands for now; null
// when the handle is no longer live or the line holds no such block any more.
const void* JobInsertBlockFromHandle(uint32_t handle);
void JobReleaseInsertHandles(CJobAction* line);

// The parked image pointers of codes 4 and 5.
void* JobParkedPointer(int code);

// The bridge's ten values, in the bridge's own slot types (its header declares them
// first; these match it).
struct BridgeHostTable {
    void* hostWindow;
    void* hostValue;
    intptr_t (*jobCommand)(int code, intptr_t value, int size);
    intptr_t (*jobRequestVa)(void* line, int index, void* buffer, int size);
    intptr_t (*putActionData)(int index, void* block);
    intptr_t (*queryActionData)(int index);
    void* (*getActionData)(int index);
    void (*release)(void* heap, void* global);
    // Request by index as the bridge calls it for its container requests: size 0
    // asks for the block's size (the answer); otherwise up to size bytes are read
    // into the buffer *place points to (1 when read).
    intptr_t (*jobRequest)(int index, int size, void** place);
    uint32_t flags;
};

// The two tables InitEffectsLibraries hands over: the engine's eleven values (the
// slots it keeps without calling take the entries cast to its unused type) and the
// bridge's ten.
void HostCallbackTableGet(void* hostWindow, void* hostValue, uint32_t bridgeFlags, HostCallbackTable* engine,
                          BridgeHostTable* bridge);
