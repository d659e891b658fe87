// The records the paint application exchanges with filter plug-in files (".8bf"
// libraries): the metadata of one filter of a file, the filter parameter record
// the host fills for a run, its callback tables and the records plug-ins hand
// to the callbacks.
//
// Plug-ins read these records by byte offset. On x64 every pointer or handle
// field is 8 bytes and 8-aligned; every other field keeps its size and order, so
// the compiler's natural layout is the exchanged one (the offsets are checked
// below). Points and rectangles are 16-bit: (v, h) and (top, left, bottom, right).
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One filter of a plug-in file. Its first three fields are those of the filter
// library's FilterHeader (category, name, kind), so either kind of record is
// told apart by kind: 0 for a plug-in entry.
struct PluginMetadata {
    char category[1024];
    char name[1024];
    int32_t kind;        // 0
    char* filePath;      // the plug-in file
    int32_t entryCount;  // in the first entry of a file's array: the filters found
    int32_t isFilter;    // 1 when the file declares the filter kind
    int32_t version;
    int32_t modeFlagA;   // mode bit 0x08
    int32_t modeFlagB;   // mode bit 0x80
    char* entryPoint;    // the exported entry function's name
    int32_t caseInfo[7];
    uint32_t background;  // scratch colours of a run, COLORREF order (red low)
    uint32_t foreground;
};

struct PluginRect16 {
    int16_t top, left, bottom, right;
};
struct PluginPoint16 {
    int16_t v, h;
};

// Selectors of the entry function.
enum {
    FILTER_SELECTOR_ABOUT = 0,
    FILTER_SELECTOR_PARAMETERS = 1,
    FILTER_SELECTOR_PREPARE = 2,
    FILTER_SELECTOR_START = 3,
    FILTER_SELECTOR_CONTINUE = 4,
    FILTER_SELECTOR_FINISH = 5
};

// Result codes the host answers.
enum { FILTER_NO_ERROR = 0, FILTER_PARAM_ERROR = -50, FILTER_MEMORY_ERROR = -108 };

typedef void* PluginBufferId;  // a block of the buffer callbacks
typedef void* PluginHandle;    // a block of the handle callbacks

typedef uint8_t (*FilterAbortProc)(void);
typedef void (*FilterProgressProc)(int32_t done, int32_t total);
typedef void (*FilterHostProc)(int16_t selector, intptr_t* data);
typedef uint8_t (*FilterProcessEventProc)(void* event);
typedef int16_t (*FilterAdvanceStateProc)(void);

struct PluginPixelMap;
struct PluginVRect {
    int32_t top, left, bottom, right;
};
typedef int16_t (*FilterDisplayPixelsProc)(const struct PluginPixelMap* source, const struct PluginVRect* sourceRect,
                                           int32_t destinationRow, int32_t destinationColumn, void* deviceContext);

struct PluginColourServicesInfo;
typedef int16_t (*FilterColourServicesProc)(struct PluginColourServicesInfo* info);

// Buffers: version 2, five entries.
struct PluginBufferProcs {
    int16_t version, count;
    int16_t (*allocate)(int32_t size, PluginBufferId* out);
    void* (*lock)(PluginBufferId buffer, uint8_t moveHigh);
    void (*unlock)(PluginBufferId buffer);
    void (*free)(PluginBufferId buffer);
    int32_t (*space)(void);
};

// Resources: version 3, four entries; none is supported.
struct PluginResourceProcs {
    int16_t version, count;
    int16_t (*countResources)(uint32_t type);
    PluginHandle (*getResource)(uint32_t type, int16_t index);
    void (*deleteResource)(uint32_t type, int16_t index);
    int16_t (*addResource)(uint32_t type, PluginHandle data);
};

// Handles: version 1, seven entries.
struct PluginHandleProcs {
    int16_t version, count;
    PluginHandle (*newHandle)(int32_t size);
    void (*dispose)(PluginHandle handle);
    int32_t (*getSize)(PluginHandle handle);
    int16_t (*setSize)(PluginHandle handle, int32_t size);
    void* (*lock)(PluginHandle handle, uint8_t moveHigh);
    void (*unlock)(PluginHandle handle);
    void (*recoverSpace)(int32_t size);
};

// A plane of bytes for the interpolation services: the first byte, the area it
// covers and the distances between rows and columns.
struct PluginImagePlane {
    void* data;
    struct PluginRect16 bounds;
    int32_t rowBytes;
    int32_t columnBytes;
};
// Image services: version 1, two entries. coords: for each destination
// position one source position (16.16), x for the one-dimensional form, (y, x)
// pairs for the two-dimensional one.
struct PluginImageServicesProcs {
    int16_t version, count;
    int16_t (*interpolate1D)(const struct PluginImagePlane* source, struct PluginImagePlane* destination,
                             const struct PluginRect16* area, const int32_t* coords, int16_t method);
    int16_t (*interpolate2D)(const struct PluginImagePlane* source, struct PluginImagePlane* destination,
                             const struct PluginRect16* area, const int32_t* coords, int16_t method);
};

// Properties: version 1, two entries; both answer -1.
struct PluginPropertyProcs {
    int16_t version, count;
    int16_t (*getProperty)(uint32_t signature, uint32_t key, int32_t index, intptr_t* simple, PluginHandle* complex);
    int16_t (*setProperty)(uint32_t signature, uint32_t key, int32_t index, intptr_t simple, PluginHandle complex);
};

// Channel ports: version 1, three entries; none is supported (-50).
struct PluginChannelPortProcs {
    int16_t version, count;
    int16_t (*countLevels)(void* port, int32_t* levels);
    int16_t (*readPixels)(void* port, void* request, void* buffer, void* written);
    int16_t (*writePixels)(void* port, void* request, void* buffer);
};

// The filter parameter record (452 bytes in its 32-bit form). Fields the host
// does not name are reserved and stay 0.
struct FilterParameterRecord {
    int32_t serialNumber;                   // 0x00
    FilterAbortProc abortProc;              // 0x04
    FilterProgressProc progressProc;        // 0x08
    PluginHandle parameters;                // 0x0C
    struct PluginPoint16 imageSize;         // 0x10
    int16_t planes;                         // 0x14
    struct PluginRect16 filterRect;         // 0x16
    int16_t background[3];                  // 0x1E
    int16_t foreground[3];                  // 0x24
    int16_t reserved2A;
    int32_t maxSpace;                       // 0x2C
    int32_t bufferSpace;                    // 0x30
    struct PluginRect16 inRect;             // 0x34
    int16_t inLoPlane, inHiPlane;           // 0x3C, 0x3E
    struct PluginRect16 outRect;            // 0x40
    int16_t outLoPlane, outHiPlane;         // 0x48, 0x4A
    void* inData;                           // 0x4C
    int32_t inRowBytes;                     // 0x50
    void* outData;                          // 0x54
    int32_t outRowBytes;                    // 0x58
    uint8_t reserved5C;
    uint8_t haveMask;                       // 0x5D
    uint8_t autoMask;                       // 0x5E
    uint8_t reserved5F;
    struct PluginRect16 maskRect;           // 0x60
    void* maskData;                         // 0x68
    int32_t maskRowBytes;                   // 0x6C
    uint8_t backColour[4];                  // 0x70
    uint8_t foreColour[4];                  // 0x74
    uint32_t hostSignature;                 // 0x78
    FilterHostProc hostProc;                // 0x7C
    int16_t imageMode;                      // 0x80
    int16_t reserved82;
    int32_t horizontalResolution;           // 0x84
    int32_t verticalResolution;             // 0x88
    int32_t reserved8C;
    struct PluginPoint16 wholeSize;         // 0x90
    int32_t monitor[10];                    // 0x94
    void* platformData;                     // 0xBC
    struct PluginBufferProcs* bufferProcs;  // 0xC0
    struct PluginResourceProcs* resourceProcs;  // 0xC4
    FilterProcessEventProc processEvent;    // 0xC8
    FilterDisplayPixelsProc displayPixels;  // 0xCC
    struct PluginHandleProcs* handleProcs;  // 0xD0
    uint8_t supportsDummyPlanes;            // 0xD4
    uint8_t reservedD5;
    int16_t reservedD6;
    int16_t filterCase;                     // 0xD8
    int16_t dummyPlaneValue;                // 0xDA
    int32_t reservedDC;
    FilterAdvanceStateProc advanceState;    // 0xE0
    uint8_t reservedE4[9];
    uint8_t supportsPadding;                // 0xED
    int16_t inputPadding;                   // 0xEE
    int16_t outputPadding;                  // 0xF0
    int16_t maskPadding;                    // 0xF2
    uint8_t samplingSupport;                // 0xF4
    uint8_t reservedF5[3];
    int32_t inputRate;                      // 0xF8
    int32_t reservedFC;
    FilterColourServicesProc colourServices;  // 0x100
    int16_t inLayerPlanes;                  // 0x104
    int16_t inTransparencyMask;             // 0x106
    int16_t reserved108[3];
    int16_t outLayerPlanes;                 // 0x10E
    int16_t outTransparencyMask;            // 0x110
    int16_t reserved112[3];
    int16_t absLayerPlanes;                 // 0x118
    int16_t reserved11A[5];
    int16_t inPreDummyPlanes;               // 0x124
    int16_t inPostDummyPlanes;              // 0x126
    int16_t outPreDummyPlanes;              // 0x128
    int16_t outPostDummyPlanes;             // 0x12A
    int32_t inColumnBytes;                  // 0x12C
    int32_t inPlaneBytes;                   // 0x130
    int32_t outColumnBytes;                 // 0x134
    int32_t outPlaneBytes;                  // 0x138
    struct PluginImageServicesProcs* imageServices;  // 0x13C
    struct PluginPropertyProcs* propertyProcs;       // 0x140
    int16_t inTileHeight, inTileWidth;      // 0x144
    struct PluginPoint16 inTileOrigin;
    int16_t absTileHeight, absTileWidth;    // 0x14C
    struct PluginPoint16 absTileOrigin;
    int16_t outTileHeight, outTileWidth;    // 0x154
    struct PluginPoint16 outTileOrigin;
    int16_t maskTileHeight, maskTileWidth;  // 0x15C
    struct PluginPoint16 maskTileOrigin;
    int32_t reserved164[2];
    struct PluginChannelPortProcs* channelPortProcs;  // 0x16C
    uint8_t reserved170[84];
};

// The entry function of a plug-in: selector, the record, the plug-in's data
// word (pointer-sized) and its result.
typedef void (*FilterPluginEntry)(int16_t selector, struct FilterParameterRecord* record, intptr_t* data,
                                  int16_t* result);

// The about record of selector 0: its first word points at a word holding the
// owner window.
struct PluginAboutRecord {
    void* platformData;
    uint8_t reserved[248];
};

// A pixel map that a plug-in asks the host to draw.
struct PluginPixelMap {
    int32_t version;
    struct PluginVRect bounds;  // top, left, bottom, right
    int32_t imageMode;
    int32_t rowBytes;
    int32_t columnBytes;        // 3: three bytes a pixel; anything else four
    int32_t planeBytes;
    void* baseAddress;
};

// The colour services request. Spaces: 0 RGB, 1 HSB, 4 grey, 5 HSL (-1 as a
// result space: none, taken as RGB). Selectors: 0 choose, 1 convert, 2 sample,
// 3 special colour.
struct PluginColourServicesInfo {
    int32_t infoSize;
    int16_t selector;
    int16_t sourceSpace;
    int16_t resultSpace;
    uint8_t resultGamutValid;
    uint8_t reserved11;
    int32_t reserved12[2];
    int16_t components[4];
    int32_t reserved28;
    union {
        const struct PluginPoint16* samplePoint;  // selector 2: (row, column)
        int16_t specialColour;                    // selector 3: non-zero foreground, 0 background
        void* pickerPrompt;
    } parameter;
};

enum {
    PLUGIN_SPACE_RGB = 0,
    PLUGIN_SPACE_HSB = 1,
    PLUGIN_SPACE_GREY = 4,
    PLUGIN_SPACE_HSL = 5,
    PLUGIN_SPACE_NONE = -1
};

#ifdef __cplusplus
}

static_assert(offsetof(PluginMetadata, kind) == 2048 && offsetof(PluginMetadata, filePath) == 2056 &&
                  offsetof(PluginMetadata, entryCount) == 2064 && offsetof(PluginMetadata, modeFlagB) == 2080 &&
                  offsetof(PluginMetadata, entryPoint) == 2088 && offsetof(PluginMetadata, caseInfo) == 2096 &&
                  offsetof(PluginMetadata, background) == 2124 && offsetof(PluginMetadata, foreground) == 2128 &&
                  sizeof(PluginMetadata) == 2136,
              "PluginMetadata on x64");
static_assert(sizeof(PluginBufferProcs) == 48 && offsetof(PluginBufferProcs, allocate) == 8 &&
                  sizeof(PluginResourceProcs) == 40 && sizeof(PluginHandleProcs) == 64 &&
                  offsetof(PluginHandleProcs, newHandle) == 8 && sizeof(PluginImageServicesProcs) == 24 &&
                  sizeof(PluginPropertyProcs) == 24 && sizeof(PluginChannelPortProcs) == 32,
              "callback tables: two 16-bit words, then 8-aligned entries");
// The x64 offsets of the parameter record follow from the 32-bit ones: each
// pointer before a field adds its 4 bytes and its alignment.
static_assert(offsetof(FilterParameterRecord, abortProc) == 8 && offsetof(FilterParameterRecord, progressProc) == 16 &&
                  offsetof(FilterParameterRecord, parameters) == 24 &&
                  offsetof(FilterParameterRecord, imageSize) == 32 && offsetof(FilterParameterRecord, planes) == 36 &&
                  offsetof(FilterParameterRecord, filterRect) == 38 &&
                  offsetof(FilterParameterRecord, background) == 46 &&
                  offsetof(FilterParameterRecord, foreground) == 52 &&
                  offsetof(FilterParameterRecord, maxSpace) == 60 && offsetof(FilterParameterRecord, inRect) == 68 &&
                  offsetof(FilterParameterRecord, inLoPlane) == 76 && offsetof(FilterParameterRecord, outRect) == 80 &&
                  offsetof(FilterParameterRecord, outHiPlane) == 90 && offsetof(FilterParameterRecord, inData) == 96 &&
                  offsetof(FilterParameterRecord, inRowBytes) == 104 &&
                  offsetof(FilterParameterRecord, outData) == 112 &&
                  offsetof(FilterParameterRecord, outRowBytes) == 120 &&
                  offsetof(FilterParameterRecord, haveMask) == 125 &&
                  offsetof(FilterParameterRecord, autoMask) == 126 &&
                  offsetof(FilterParameterRecord, maskRect) == 128 &&
                  offsetof(FilterParameterRecord, maskData) == 136 &&
                  offsetof(FilterParameterRecord, maskRowBytes) == 144 &&
                  offsetof(FilterParameterRecord, backColour) == 148 &&
                  offsetof(FilterParameterRecord, hostSignature) == 156 &&
                  offsetof(FilterParameterRecord, hostProc) == 160 &&
                  offsetof(FilterParameterRecord, imageMode) == 168 &&
                  offsetof(FilterParameterRecord, horizontalResolution) == 172 &&
                  offsetof(FilterParameterRecord, wholeSize) == 184 &&
                  offsetof(FilterParameterRecord, monitor) == 188 &&
                  offsetof(FilterParameterRecord, platformData) == 232 &&
                  offsetof(FilterParameterRecord, bufferProcs) == 240 &&
                  offsetof(FilterParameterRecord, handleProcs) == 272 &&
                  offsetof(FilterParameterRecord, supportsDummyPlanes) == 280 &&
                  offsetof(FilterParameterRecord, filterCase) == 284 &&
                  offsetof(FilterParameterRecord, dummyPlaneValue) == 286 &&
                  offsetof(FilterParameterRecord, advanceState) == 296 &&
                  offsetof(FilterParameterRecord, supportsPadding) == 313 &&
                  offsetof(FilterParameterRecord, inputPadding) == 314 &&
                  offsetof(FilterParameterRecord, maskPadding) == 318 &&
                  offsetof(FilterParameterRecord, samplingSupport) == 320 &&
                  offsetof(FilterParameterRecord, inputRate) == 324 &&
                  offsetof(FilterParameterRecord, colourServices) == 336 &&
                  offsetof(FilterParameterRecord, inLayerPlanes) == 344 &&
                  offsetof(FilterParameterRecord, outLayerPlanes) == 354 &&
                  offsetof(FilterParameterRecord, absLayerPlanes) == 364 &&
                  offsetof(FilterParameterRecord, inPreDummyPlanes) == 376 &&
                  offsetof(FilterParameterRecord, inColumnBytes) == 384 &&
                  offsetof(FilterParameterRecord, outPlaneBytes) == 396 &&
                  offsetof(FilterParameterRecord, imageServices) == 400 &&
                  offsetof(FilterParameterRecord, propertyProcs) == 408 &&
                  offsetof(FilterParameterRecord, inTileHeight) == 416 &&
                  offsetof(FilterParameterRecord, maskTileWidth) == 442 &&
                  offsetof(FilterParameterRecord, channelPortProcs) == 456 &&
                  sizeof(FilterParameterRecord) == 552,
              "FilterParameterRecord on x64");
static_assert(sizeof(PluginAboutRecord) == 256, "the about record is 256 bytes");
static_assert(offsetof(PluginPixelMap, rowBytes) == 24 && offsetof(PluginPixelMap, columnBytes) == 28 &&
                  offsetof(PluginPixelMap, baseAddress) == 40,
              "PluginPixelMap on x64");
static_assert(offsetof(PluginColourServicesInfo, selector) == 4 &&
                  offsetof(PluginColourServicesInfo, resultSpace) == 8 &&
                  offsetof(PluginColourServicesInfo, resultGamutValid) == 10 &&
                  offsetof(PluginColourServicesInfo, components) == 20 &&
                  offsetof(PluginColourServicesInfo, parameter) == 32,
              "PluginColourServicesInfo on x64");
#endif
