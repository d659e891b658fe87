// Components of the bridge: the record that describes a loadable component, the
// per-instance record through which the bridge and a component talk, and the one
// notify entry every component exports.
//
// These records live only inside one process: they are native records (field
// order fixed, every address-holding word pointer-sized). Window, module, menu,
// icon and accelerator handles are void* so that this header needs no platform
// header.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct ComponentInstance;
struct ExchangeFormatDescriptor;

// The single entry of a component: (own instance, sender, code, flags, data).
// Pointer-sized result: some codes answer handles, texts or message results.
typedef intptr_t (*ComponentNotify)(struct ComponentInstance* self, struct ComponentInstance* partner,
                                    uint32_t code, uint32_t flags, void* data);

// Record flags.
enum {
    COMPONENT_FLAG_REGISTRY = 0x1,          // look the record up in the apps key
    COMPONENT_FLAG_INSTALL_FALLBACK = 0x2,  // install folder when the registry gave nothing
    COMPONENT_FLAG_INSTALL_FIRST = 0x4,     // install folder before the registry
    COMPONENT_FLAG_INSTALL_ALWAYS = 0x8,    // install folder even when the path names a folder
    COMPONENT_FLAG_WRITE_BACK = 0x10,       // resolved full path written back into Path
    COMPONENT_FLAG_PRIVATE_ALLOCATED = 0x40000000u,
    COMPONENT_FLAG_REPORT = 0x80000000u,    // load failures shown in a message box
};

enum {
    COMPONENT_NAME_SIZE = 64,
    COMPONENT_PATH_SIZE = 260,
    COMPONENT_NOTIFY_NAME_SIZE = 64,
};

// The record's private data: the registry value type (4 and 5: a 32-bit number
// held in `value` itself; 3: `value` is the address of binary data) and the value.
struct ComponentPrivateData {
    uint32_t type;
    uintptr_t value;
};

struct ComponentRecord {
    uint32_t flags;
    uint32_t Version;
    uint32_t Type;  // bit 0 must be set for the record to load
    uint32_t Id;
    char name[COMPONENT_NAME_SIZE];
    char Path[COMPONENT_PATH_SIZE];
    char NotifyFunc[COMPONENT_NOTIFY_NAME_SIZE];
    void* module;
    struct ComponentPrivateData privateData;
};

enum { COMPONENT_STATE_VIEW_OPEN = 0x2 };

struct ComponentInstance {
    ComponentNotify notify;  // none: every code answers 0
    uint32_t reserved0;
    uint32_t state;
    uint32_t reserved1;
    uint32_t id;
    char name[COMPONENT_NAME_SIZE];
    void* mainWindow;
    void* dialogWindow;
    uint32_t reserved2;
    void* accelerators;
    void* module;
    void* secondModule;
    void* icon;
    uint32_t hostValue;
    struct ComponentPrivateData* privateData;
    uint32_t formatCount;
    struct ExchangeFormatDescriptor* formats;
    void* menu;
    void* viewAccelerators;
};

// The record of host codes 2238 to 2242, allocated by the component.
// A job query (2239) answers in both fields: the whole answer in `data`, which is
// how an address (the on-line file name, a parked pointer, a heap copy) travels,
// and the answer in `size` too when it fits into 32 bits (0 otherwise), which is
// where a numeric answer is read.
struct JobDataRequest {
    char unused0[260];
    uint32_t index;
    uint32_t unused1;
    void* data;  // data pointer, or the place that receives one; a query's answer
    uint32_t size;
};

// The data of code 2624: a dialog message or host command the bridge passes on.
struct ComponentDialogMessage {
    uintptr_t wParam;
    intptr_t lParam;
    void* dialog;
};

// The data of code 2233: a container asks its background provider for a brush.
struct ComponentBrushRequest {
    uint32_t size;  // 16
    void* window;   // the container (erasing) or the control (its colours)
    void* dc;       // the device context when erasing, else none
    uintptr_t reserved;
};

// Host codes (sent by a component to the host instance) and component codes.
enum {
    CN_ATTACH = 2025,
    CN_DETACH = 2026,
    CN_OPEN_VIEW = 2027,
    CN_CLOSE_VIEW = 2028,
    CN_DEACTIVATE = 2029,
    CN_ACTIVATE = 2030,
    CN_HOST_999 = 2033,
    CN_HOST_997 = 2034,
    CN_EXCHANGE = 2036,
    CN_HOST_EXCHANGE = 2037,
    CN_REFERENCE_IMAGE = 2077,
    CN_VIDEO_REQUEST = 2223,
    CN_SET_DIALOG = 2224,
    CN_MAIN_WINDOW = 2225,
    CN_HOST_MODULE = 2226,
    CN_TOOL_PALETTE = 2227,  // a component asks for a palette window (not answered here)
    CN_SIZE_FRAME = 2229,
    CN_FRAME_TITLE = 2230,
    CN_HOST_PATH = 2231,
    CN_BACKGROUND_BRUSH = 2233,
    CN_HOST_VALUE = 2237,
    CN_JOB_SIZE_REQUEST = 2238,
    CN_JOB_QUERY = 2239,
    CN_JOB_COMMAND = 2240,
    CN_JOB_READ = 2241,
    CN_JOB_RELEASE = 2242,
    CN_STATUS_TEXT = 2248,
    CN_HOST_VIDEO = 2254,
    CN_DIALOG_MESSAGE = 2624,
    CN_VIEW_DATA = 2625,
};

// The fixed identifier the bridge hands to every component as the host's id.
enum { COMPONENT_HOST_ID = 419 };

// Sends one code to an instance; 0 when there is no instance or no notify entry.
static inline intptr_t ComponentSend(struct ComponentInstance* to, struct ComponentInstance* from, uint32_t code,
                                     uint32_t flags, void* data) {
    if (!to || !to->notify) return 0;
    return to->notify(to, from, code, flags, data);
}

#ifdef __cplusplus
}
#endif
