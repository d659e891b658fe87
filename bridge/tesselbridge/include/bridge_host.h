// The bridge's host side: the host instance that components send their
// requests to, its start and stop, and the bridge's exchange endpoints.
#pragma once
#include <stdint.h>

#include "component.h"
#include "exchange.h"

#ifdef __cplusplus
extern "C" {
#endif

// The host functions handed to the first Init export (in argument order).
typedef intptr_t (*BridgeJobCommand)(int code, intptr_t value, int size);
typedef intptr_t (*BridgeJobRequestVa)(void* line, int index, void* buffer, int size);
typedef intptr_t (*BridgePutActionData)(int index, void* block);
typedef intptr_t (*BridgeQueryActionData)(int index);
typedef void* (*BridgeGetActionData)(int index);
typedef void (*BridgeRelease)(void* heap, void* global);
typedef intptr_t (*BridgeJobRequest)(int index, int size, void** place);

struct BridgeHostCallbacks {
    BridgeJobCommand jobCommand;
    BridgeJobRequestVa jobRequestVa;
    BridgePutActionData putActionData;
    BridgeQueryActionData queryActionData;
    BridgeGetActionData getActionData;
    BridgeRelease release;
    BridgeJobRequest jobRequest;
};

// The endpoints, in their attach order.
enum {
    BRIDGE_ENDPOINT_IMAGE = 0,
    BRIDGE_ENDPOINT_FILE = 1,
    BRIDGE_ENDPOINT_NULL = 2,
    BRIDGE_ENDPOINT_VIDEO = 3,
    BRIDGE_ENDPOINT_SCRAPBOOK = 4,
    BRIDGE_ENDPOINT_COUNT = 5,
};

extern struct ComponentInstance BridgeHostInstance;
extern struct ComponentInstance BridgeEndpoints[BRIDGE_ENDPOINT_COUNT];
// The notify entry of each endpoint, set into its instance by the host start;
// an endpoint whose entry is none does not exist (yet) and answers 0.
extern ComponentNotify BridgeEndpointEntries[BRIDGE_ENDPOINT_COUNT];

intptr_t HostNotify(struct ComponentInstance* self, struct ComponentInstance* partner, uint32_t code,
                    uint32_t flags, void* data);
intptr_t NullEndpointNotify(struct ComponentInstance* self, struct ComponentInstance* partner, uint32_t code,
                            uint32_t flags, void* data);
intptr_t ImageEndpointNotify(struct ComponentInstance* self, struct ComponentInstance* partner, uint32_t code,
                             uint32_t flags, void* data);
intptr_t FileEndpointNotify(struct ComponentInstance* self, struct ComponentInstance* partner, uint32_t code,
                            uint32_t flags, void* data);
intptr_t VideoEndpointNotify(struct ComponentInstance* self, struct ComponentInstance* partner, uint32_t code,
                             uint32_t flags, void* data);
intptr_t ScrapbookEndpointNotify(struct ComponentInstance* self, struct ComponentInstance* partner, uint32_t code,
                                 uint32_t flags, void* data);

// A dispatch with the file endpoint as one party (ExchangeDispatch's arguments and
// result). Files and databases the endpoint wrote under a temporary name and
// released in it replace their chosen file when the result is nonzero, else they
// are deleted.
intptr_t FileEndpointDispatch(struct ComponentInstance* receiver, struct ComponentInstance* giver,
                              struct ComponentInstance* host, void* record);

// Exported by name. The flat database of the spec's file (chosen with the file
// dialog, owned by parent, when the spec names none). With create, a fresh
// database under the file's name plus ".~tsb" (a stale one deleted first) that
// CloseExchangeDatabase moves over the file when kept; without, the file itself.
// Never handle 0. With existing nonzero the new handle is closed again and existing
// returned; existing (0) too when no file was chosen or the open failed.
int OpenExchangeDatabase(int existing, struct FileDialogSpec* spec, int create, void* parent);
// Closes the handle. A database opened with create replaces its file when keep is
// set (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) and is deleted
// otherwise. 1 when the handle was open and, for a kept temporary, the file replaced.
int CloseExchangeDatabase(int handle, int keep);

// Keeps the host functions (a copy); null clears them.
void BridgeSetHostCallbacks(const struct BridgeHostCallbacks* callbacks);
// Fills the host instance (main window, host module, the bridge's own module)
// and sends it 2025. Its result.
intptr_t BridgeHostStart(void* mainWindow, void* hostModule);
// Sends the host instance 2026.
intptr_t BridgeHostStop(void);
// The window whose text host code 2248 sets (remembered by the first view opening).
void BridgeSetStatusWindow(void* window);
// The registered SCRAPBOOK_NOTIFY message (0 before the host start).
uint32_t BridgeScrapbookMessage(void);
// The module that holds the bridge's code and string table (set by the DLL at
// its load; else the module this code was linked into).
void BridgeSetOwnModule(void* module);
void* BridgeOwnModule(void);
// Formats the image endpoint serves: 1, 3 and 4, and those with the image medium
// or the image-like option.
int BridgeFormatIsImageLike(const struct ExchangeFormatDescriptor* format);
// Import (import nonzero) or export of one format between a component and the
// image endpoint (images and image-like formats) or the file endpoint.
intptr_t BridgeExchangeWithEndpoint(struct ComponentInstance* host, struct ComponentInstance* component,
                                    const struct ExchangeFormatDescriptor* format, int import);
// The settings file path the endpoints share (asked once with 2231 kind 0).
const char* BridgeEndpointSettingsPath(struct ComponentInstance* host);

#ifdef __cplusplus
}
#endif
