// sievelab: the image filter library as its callers see it. Filters are known
// by FilterHeader records, run on a FilterImage with a FilterProgress record,
// and take their parameters as property-value objects (KUV).
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
class KUV;
extern "C" {
#else
typedef struct KUV KUV;
#endif

struct WrenImage;
struct CorvanePlane;
struct FilterHeader;
struct FilterImage;
struct FilterProgress;

// Result flags of editParams and apply, combined by OR.
enum {
    FILTER_ACCEPTED = 1,            // editParams: the user confirmed; the filter is to be run
    FILTER_DONE = 2,                // the target holds the result
    FILTER_NO_MASK = 4,             // the finishing step leaves the mask out
    FILTER_NO_CHANNEL_RESTORE = 8,  // the finishing step restores no channel
    FILTER_NO_OPACITY = 16          // the finishing step leaves the opacity out
};

// Header kinds.
enum { FILTER_KIND_EMPTY = 0, FILTER_KIND_BUILTIN = 1, FILTER_KIND_PLUGIN = 2 };

// Number of entries of the built-in registration table.
enum { FILTER_TABLE_SIZE = 34 };

typedef KUV* (*FilterCreateParamsFunc)(struct FilterImage* image, struct FilterHeader* header);
typedef int32_t (*FilterEditParamsFunc)(struct FilterImage* image, KUV* params, struct FilterProgress* progress,
                                        struct FilterHeader* header);
typedef int32_t (*FilterApplyFunc)(struct FilterImage* image, KUV* params, struct FilterProgress* progress,
                                   struct FilterHeader* header);

// One filter. Headers handed out by the library are zeroed heap blocks owned by
// the caller: release them with FreeFilterHeader or the C run-time free.
struct FilterHeader {
    char category[1024];  // NUL-terminated menu group
    char name[1024];      // NUL-terminated name within the category
    int32_t kind;         // FILTER_KIND_*; 0 is refused by every export
    FilterCreateParamsFunc createParams;  // NULL: no parameters
    FilterEditParamsFunc editParams;      // NULL: no dialog
    FilterApplyFunc apply;
    void* pluginData;     // NULL for built-in filters
};

// One filter run as the caller describes it.
struct FilterImage {
    struct WrenImage* source;  // unfiltered pixels, only read
    struct WrenImage* target;  // receives the result
    int32_t reserved[2];
    int32_t width, height;     // not read by the library
    // Locked 8-bit selection mask {first row, width, height, row stride}, or NULL.
    const struct CorvanePlane* mask;
    int32_t affectRed, affectGreen, affectBlue, affectAlpha;  // 0: the channel comes out unchanged
    uint32_t hostWords[2];     // the caller's, not read
    int32_t opacity;           // 0..255; 255 = full strength
    int32_t areaWidth, areaHeight;
    int32_t extentWidth, extentHeight;
    void* ownerWindow;         // parent of parameter dialogs
};

// The caller's callbacks; any of them may be NULL, and so may the record.
struct FilterProgress {
    void* userData;
    int32_t reserved;
    void (*reportProgress)(int32_t step, int32_t total, void* userData);
    void (*previewReady)(struct WrenImage* image, void* userData);
    int32_t (*shouldStop)(void* userData);  // nonzero asks the run to stop
};

// Exports (ordinals 20-27 and 29).
struct FilterHeader* EnumFilters(int32_t index);
void FreeFilterHeader(struct FilterHeader** header);
int32_t sievelab(struct FilterImage* image, struct FilterHeader* header, struct FilterProgress* progress);
int32_t ApplyFilter(struct FilterImage* image, KUV* params, struct FilterProgress* progress,
                    struct FilterHeader* header);
int32_t GetFilterUserKuv(struct FilterImage* image, KUV* params, struct FilterHeader* header,
                         struct FilterProgress* progress);
KUV* GetFilterDefKuv(struct FilterImage* image, struct FilterHeader* header);
struct FilterHeader* GetSpecificFilter(const struct FilterHeader* probe);
struct FilterHeader* GetVelmoraFilterByName(const char* category, const char* name);
// 29: blurs the rectangle (left, top inclusive; right, bottom exclusive), limited to
// the image, in place as if it were the whole image: a recursive Gaussian of the
// given deviations (0 or less: that direction stays), colours weighted by alpha;
// with extendEdges the rectangle's edges extend outwards, else the outside is
// transparent. 0 when finished (also when the image cannot be locked or the
// rectangle is empty), -1 when stopped through progress.
int32_t BlurLayer(struct WrenImage* image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                  double horizontalDeviation, double verticalDeviation, int32_t extendEdges,
                  struct FilterProgress* progress);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(offsetof(FilterHeader, category) == 0 && offsetof(FilterHeader, name) == 1024 &&
                  offsetof(FilterHeader, kind) == 2048 && offsetof(FilterHeader, createParams) == 2056 &&
                  offsetof(FilterHeader, pluginData) == 2080 && sizeof(FilterHeader) == 2088,
              "FilterHeader layout");
static_assert(offsetof(FilterImage, target) == 8 && offsetof(FilterImage, width) == 24 &&
                  offsetof(FilterImage, mask) == 32 && offsetof(FilterImage, affectAlpha) == 52 &&
                  offsetof(FilterImage, opacity) == 64 && offsetof(FilterImage, areaHeight) == 72 &&
                  offsetof(FilterImage, extentHeight) == 80 && offsetof(FilterImage, ownerWindow) == 88 &&
                  sizeof(FilterImage) == 96,
              "FilterImage layout");
static_assert(offsetof(FilterProgress, reportProgress) == 16 && offsetof(FilterProgress, shouldStop) == 32 &&
                  sizeof(FilterProgress) == 40,
              "FilterProgress layout");
#endif
