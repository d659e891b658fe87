// The records and service tables that sievelab exchanges with effect plug-in
// files. Plug-ins read these by byte offset: on x64 every pointer or handle is
// 8 bytes and 8-aligned, every other field keeps its size and order.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Commands of the entry function, in the order a run sends them.
enum {
    PLUGIN_GLOBAL_START = 1,
    PLUGIN_GLOBAL_END = 3,
    PLUGIN_PARAMS_SETUP = 4,
    PLUGIN_SEQUENCE_START = 5,
    PLUGIN_SEQUENCE_END = 8,
    PLUGIN_FRAME_START = 10,
    PLUGIN_RENDER = 11,
    PLUGIN_FRAME_END = 12
};

// Parameter definition types.
enum {
    PLUGIN_PARAM_LAYER = 0,
    PLUGIN_PARAM_SLIDER = 1,
    PLUGIN_PARAM_FIXED_SLIDER = 2,
    PLUGIN_PARAM_ANGLE = 3,
    PLUGIN_PARAM_CHECKBOX = 4,
    PLUGIN_PARAM_COLOR = 5,
    PLUGIN_PARAM_POINT = 6,
    PLUGIN_PARAM_POPUP = 7
};

enum { PLUGIN_MAX_PARAMS = 256, PLUGIN_UTILITY_SLOTS = 71 };

// A rectangle of pixel coordinates; bottom and right are exclusive.
struct PluginRect {
    int16_t top, left, bottom, right;
};

// Pixels are 32-bit words addressed by the plug-in as byte 0 alpha, bytes 1-3 colour.
struct PluginWorld {
    int32_t reserved0, reserved1;
    int32_t flags;        // 2
    uint8_t* pixels;
    int32_t rowBytes;
    int32_t width, height;
    struct PluginRect extent;  // 0, 0, height, width
    int32_t tail[10];
};

// A block of memory handed to the plug-in by the handle services.
struct PluginHandle {
    void* block;
    int32_t size;
};

struct PluginParamDef {
    int32_t reserved[3];
    int32_t type;         // PLUGIN_PARAM_*
    char name[32];        // not necessarily NUL-terminated
    int32_t flags;
    int32_t reserved2;
    union {
        struct PluginWorld layer;
        struct {
            int32_t value;
            int32_t unused[18];
            int32_t minimum, maximum, defaultValue;  // fixed-point (16.16) for the fixed slider
        } slider;
        struct {
            int32_t value, defaultValue;  // 16.16 degrees
        } angle;
        struct {
            int32_t value;
            uint8_t defaultValue;
            uint8_t unused[3];
            const char* label;  // the name when name is empty
        } checkbox;
        struct {
            uint8_t value[4];         // alpha, red, green, blue
            uint8_t defaultValue[4];  // the same order
        } color;
        struct {
            int32_t x, y;  // 16.16
            uint8_t unused[3];
            uint8_t restrictBounds;
            int32_t defaultX, defaultY;
        } point;
        struct {
            int32_t value;          // one-based choice
            int16_t count;
            int16_t defaultValue;   // one-based
            const char* choices;    // "a|b|c"
        } popup;
        uint8_t raw[96];
    } u;
};

struct PluginInputRecord;

// The interaction table: positions 2, 3 and 4 act, the others answer 0.
typedef int32_t (*PluginIdleFunc)(void);
typedef int32_t (*PluginAddParamFunc)(void* reference, int32_t index, const struct PluginParamDef* def);
typedef int32_t (*PluginStopFunc)(void* reference);
typedef int32_t (*PluginProgressFunc)(void* reference, int32_t current, int32_t total);
struct PluginInteractionTable {
    PluginIdleFunc idle0, idle1;
    PluginAddParamFunc addParam;
    PluginStopFunc shouldStop;
    PluginProgressFunc progress;
    PluginIdleFunc idle5, idle6, idle7, idle8;
};

// Utility table positions that act (the others are NULL or answer 0).
enum {
    PLUGIN_UTIL_SAMPLE = 1,
    PLUGIN_UTIL_BLEND = 6,
    PLUGIN_UTIL_COPY = 8,
    PLUGIN_UTIL_FILL = 9,
    PLUGIN_UTIL_ITERATE = 11,
    PLUGIN_UTIL_NEW_HANDLE = 21,
    PLUGIN_UTIL_LOCK_HANDLE = 22,
    PLUGIN_UTIL_UNLOCK_HANDLE = 23,
    PLUGIN_UTIL_DISPOSE_HANDLE = 24,
    PLUGIN_UTIL_ATAN = 27,  // 27-45: atan atan2 ceil cos exp fabs floor fmod hypot log
                            // log10 pow sin sqrt tan sprintf strcpy asin acos
    PLUGIN_UTIL_TO_HLS = 47,
    PLUGIN_UTIL_HUE = 52,
    PLUGIN_UTIL_LIGHTNESS = 53,
    PLUGIN_UTIL_SATURATION = 54,
    PLUGIN_UTIL_PLATFORM_DATA = 55,
    PLUGIN_UTIL_HANDLE_SIZE = 57
};

// The sampling block of position 1: its fourth word is the source world.
struct PluginSampling {
    int32_t reserved[3];
    struct PluginWorld* source;
};

typedef int32_t (*PluginSampleFunc)(void* reference, int32_t x, int32_t y, const struct PluginSampling* sampling,
                                    uint32_t* out);
typedef int32_t (*PluginBlendFunc)(void* reference, const struct PluginWorld* first, const struct PluginWorld* second,
                                   int32_t ratio, struct PluginWorld* destination);
typedef int32_t (*PluginCopyFunc)(void* reference, const struct PluginWorld* source, struct PluginWorld* destination,
                                  const struct PluginRect* sourceRect, const struct PluginRect* destinationRect);
typedef int32_t (*PluginFillFunc)(void* reference, const uint32_t* colour, const struct PluginRect* rect,
                                  struct PluginWorld* world);
typedef int32_t (*PluginPixelFunc)(void* reference, int32_t x, int32_t y, uint32_t* source, uint32_t* destination);
typedef int32_t (*PluginIterateFunc)(struct PluginInputRecord* input, int32_t progressBase, int32_t progressEnd,
                                     const struct PluginWorld* source, const struct PluginRect* rect, void* reference,
                                     PluginPixelFunc pixel, struct PluginWorld* destination);
typedef struct PluginHandle* (*PluginNewHandleFunc)(int32_t size);
typedef void* (*PluginLockHandleFunc)(struct PluginHandle* handle);
typedef void (*PluginDisposeHandleFunc)(struct PluginHandle* handle);
typedef int32_t (*PluginHandleSizeFunc)(struct PluginHandle* handle);
typedef int32_t (*PluginToHlsFunc)(void* reference, const uint32_t* pixel, int32_t* hls);
typedef int32_t (*PluginChannelFunc)(void* reference, const uint32_t* pixel, int32_t* out);
typedef int32_t (*PluginPlatformDataFunc)(void* reference, int32_t which, void** out);

struct PluginUtilityTable {
    void (*slots[PLUGIN_UTILITY_SLOTS])(void);
};

struct PluginInputRecord {
    struct PluginInteractionTable interaction;
    uint8_t reserved36[52];
    struct PluginUtilityTable* utility;
    void* effectReference;  // 0
    int32_t quality;        // 1
    int16_t versionMajor, versionMinor;  // 3, 1
    int32_t reserved104[2];
    int32_t paramCount;
    int32_t reserved116[4];
    int32_t timing[5];      // 30, 1, 60, 1, 1
    int32_t reserved152[2];
    int32_t width, height;
    struct PluginRect extent;
    int32_t outputOrigin[2];
    int32_t ratios[6];      // three ratios, all 1/1
    int32_t reserved208;
    void* globalData;
    void* sequenceData;
    void* frameData;
};

struct PluginOutputRecord {
    int32_t reserved0;
    char name[32];  // the plug-in's display name
    void* globalData;
    int32_t reserved40;
    void* sequenceData;
    int32_t reserved48;
    void* frameData;
    uint8_t reserved56[272];
};

typedef int32_t (*PluginEntryFunc)(int32_t command, struct PluginInputRecord* input,
                                   struct PluginOutputRecord* output, struct PluginParamDef** params,
                                   struct PluginWorld* world, void* extra);

#ifdef __cplusplus
}

static_assert(sizeof(PluginRect) == 8, "PluginRect");
static_assert(offsetof(PluginWorld, pixels) == 16 && offsetof(PluginWorld, rowBytes) == 24 &&
                  offsetof(PluginWorld, extent) == 36 && sizeof(PluginWorld) == 88,
              "PluginWorld layout");
static_assert(sizeof(PluginParamDef) == 152 && offsetof(PluginParamDef, type) == 12 &&
                  offsetof(PluginParamDef, name) == 16 && offsetof(PluginParamDef, flags) == 48 &&
                  offsetof(PluginParamDef, u) == 56 && offsetof(PluginParamDef, u.slider.minimum) == 132 &&
                  offsetof(PluginParamDef, u.slider.maximum) == 136 &&
                  offsetof(PluginParamDef, u.slider.defaultValue) == 140 &&
                  offsetof(PluginParamDef, u.angle.defaultValue) == 60 &&
                  offsetof(PluginParamDef, u.checkbox.defaultValue) == 60 &&
                  offsetof(PluginParamDef, u.checkbox.label) == 64 &&
                  offsetof(PluginParamDef, u.color.defaultValue) == 60 &&
                  offsetof(PluginParamDef, u.point.restrictBounds) == 67 &&
                  offsetof(PluginParamDef, u.point.defaultX) == 68 &&
                  offsetof(PluginParamDef, u.point.defaultY) == 72 &&
                  offsetof(PluginParamDef, u.popup.count) == 60 &&
                  offsetof(PluginParamDef, u.popup.defaultValue) == 62 &&
                  offsetof(PluginParamDef, u.popup.choices) == 64,
              "PluginParamDef keeps its 152 bytes and offsets");
static_assert(sizeof(PluginInteractionTable) == 72, "nine service pointers");
static_assert(offsetof(PluginInputRecord, reserved36) == 72 && offsetof(PluginInputRecord, utility) == 128 &&
                  offsetof(PluginInputRecord, effectReference) == 136 && offsetof(PluginInputRecord, quality) == 144 &&
                  offsetof(PluginInputRecord, versionMajor) == 148 && offsetof(PluginInputRecord, paramCount) == 160 &&
                  offsetof(PluginInputRecord, timing) == 180 && offsetof(PluginInputRecord, width) == 208 &&
                  offsetof(PluginInputRecord, extent) == 216 && offsetof(PluginInputRecord, ratios) == 232 &&
                  offsetof(PluginInputRecord, globalData) == 264 && offsetof(PluginInputRecord, frameData) == 280 &&
                  sizeof(PluginInputRecord) == 288,
              "PluginInputRecord layout on x64");
static_assert(offsetof(PluginOutputRecord, name) == 4 && offsetof(PluginOutputRecord, globalData) == 40 &&
                  offsetof(PluginOutputRecord, sequenceData) == 56 && offsetof(PluginOutputRecord, frameData) == 72 &&
                  sizeof(PluginOutputRecord) == 352,
              "PluginOutputRecord layout on x64");
static_assert(offsetof(PluginSampling, source) == 16, "PluginSampling layout");
static_assert(sizeof(PluginUtilityTable) == 71 * sizeof(void*), "PluginUtilityTable");
#endif

#ifdef __cplusplus
extern "C" {
#endif
struct FilterHeader;
// Export 28: a filter header of kind 2 for the first effect described in the
// plug-in file, or NULL. Only the file's resources are read; the plug-in's code
// is loaded at the header's first use.
struct FilterHeader* GetsievelabHeaderFromKelpPlugin(const char* path);
#ifdef __cplusplus
}
#endif
