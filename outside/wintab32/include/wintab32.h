// The pen tablet interface as the paint application uses it: the records of the
// published interface (ANSI layouts) and the ordinals of its operations. The
// test layer beside this header (built into testlayers/, never beside the
// product) implements them over a scripted device, with test ordinals 900-902.
#pragma once
#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef HANDLE HCTX;

// Information categories and indices.
enum {
    TAB_INFO_DEFAULT_CONTEXT = 3,   // the system's default context (a TabletContext)
    TAB_INFO_DEVICES = 100,         // indices below
    TAB_DEVICE_CURSOR_TYPES = 3,    // UINT: number of cursor types
    TAB_DEVICE_X = 12,              // TabletAxis
    TAB_DEVICE_Y = 13,              // TabletAxis
    TAB_DEVICE_NORMAL_PRESSURE = 15,  // TabletAxis
    TAB_INFO_CURSORS = 200,         // + cursor type: index 1 its name
    TAB_CURSOR_NAME = 1,
};

// Context options, status and packet items.
enum {
    TAB_CXO_SYSTEM = 0x0001,
    TAB_CXO_MESSAGES = 0x0004,
    TAB_CXS_ONTOP = 0x0004,
    TAB_PK_CURSOR = 0x0020,
    TAB_PK_BUTTONS = 0x0040,
    TAB_PK_X = 0x0080,
    TAB_PK_Y = 0x0100,
    TAB_PK_NORMAL_PRESSURE = 0x0400,
};

#pragma pack(push, 1)
typedef struct TabletAxis {
    LONG minimum;
    LONG maximum;
    UINT units;
    DWORD resolution;  // 16.16
} TabletAxis;

typedef struct TabletContext {
    char name[40];
    UINT options;
    UINT status;
    UINT locks;
    UINT messageBase;
    UINT device;
    UINT packetRate;
    DWORD packetData;
    DWORD packetMode;
    DWORD moveMask;
    DWORD buttonDownMask;
    DWORD buttonUpMask;
    LONG inOrgX, inOrgY, inOrgZ;
    LONG inExtX, inExtY, inExtZ;
    LONG outOrgX, outOrgY, outOrgZ;
    LONG outExtX, outExtY, outExtZ;
    DWORD sensX, sensY, sensZ;
    BOOL systemMode;
    int sysOrgX, sysOrgY, sysExtX, sysExtY;
    DWORD sysSensX, sysSensY;
} TabletContext;

// A packet with the items cursor, buttons, x, y and normal pressure, in that order.
typedef struct TabletPacket {
    UINT cursor;
    DWORD buttons;
    LONG x;
    LONG y;
    UINT normalPressure;
} TabletPacket;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TabletAxis) == 16, "the published axis record");
static_assert(sizeof(TabletContext) == 172, "the published ANSI context record");
static_assert(offsetof(TabletContext, messageBase) == 52, "message base");
static_assert(offsetof(TabletContext, outExtX) == 120, "output extent");
static_assert(sizeof(TabletPacket) == 20, "cursor, buttons, x, y, pressure");
#endif

// The operations by ordinal.
enum {
    TAB_ORDINAL_INFO = 20,     // (category, index, buffer or NULL) -> bytes (the size for NULL)
    TAB_ORDINAL_OPEN = 21,     // (owner, context, enable) -> context handle or NULL
    TAB_ORDINAL_CLOSE = 22,    // (context) -> BOOL
    TAB_ORDINAL_PACKET = 24,   // (context, serial, packet) -> BOOL
    TAB_ORDINAL_OVERLAP = 41,  // (context, to top) -> BOOL
    TAB_ORDINAL_200 = 200,
};
typedef UINT(WINAPI* TabletInfoFn)(UINT category, UINT index, void* buffer);
typedef HCTX(WINAPI* TabletOpenFn)(HWND owner, TabletContext* context, BOOL enable);
typedef BOOL(WINAPI* TabletCloseFn)(HCTX context);
typedef BOOL(WINAPI* TabletPacketFn)(HCTX context, UINT serial, void* packet);
typedef BOOL(WINAPI* TabletOverlapFn)(HCTX context, BOOL toTop);

// Test ordinals of the layer.
enum {
    TAB_TEST_DESCRIBE = 900,  // (TabletTestDevice* or NULL) -> TAB_TEST_MARK
    TAB_TEST_QUEUE = 901,     // (context, packet) -> serial (0: unknown context)
    TAB_TEST_RESET = 902,     // () : no device, contexts or packets
    TAB_TEST_MARK = 0x7AB1E7,
    TAB_TEST_MAX_CURSORS = 8,
};

// What the scripted device answers. Axes with maximum 0 are absent.
typedef struct TabletTestDevice {
    LONG xMaximum;
    LONG yMaximum;
    LONG pressureMaximum;
    UINT cursorTypes;  // at most TAB_TEST_MAX_CURSORS names are kept
    char cursorNames[TAB_TEST_MAX_CURSORS][64];
} TabletTestDevice;

typedef UINT(WINAPI* TabletTestDescribeFn)(const TabletTestDevice* device);
typedef UINT(WINAPI* TabletTestQueueFn)(HCTX context, const TabletPacket* packet);
typedef void(WINAPI* TabletTestResetFn)(void);

#ifdef __cplusplus
}
#endif
