// Image sources: pictures, logos and textures named by a page's extension
// records, asked of the host through its image-library callback, kept in the
// image manager, and the run-length masks of picture characters.
#pragma once
#include "cg_engine.h"
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

struct WrenImage;

enum : int {
    PICTURE_MASK_BYTES = 131000,
    DEFAULT_MASK_BYTES = 1287,
    DEFAULT_MASK_WIDTH = 333,
    DEFAULT_MASK_ROWS = 195,
    MISSING_PICTURE_WIDTH = 333,
    MISSING_PICTURE_HEIGHT = 187,
};
enum : uint32_t {
    IMAGE_REQUEST_PICTURE = 0x20800000u,  // element pictures
    IMAGE_REQUEST_FILL = 0x20000000u,     // fill images
    IMAGE_REQUEST_MEMORY = 0x800000u,     // decode from memory
    IMAGE_REQUEST_MASK = 0x04000000u,     // the mask rendition
};

// ---- the host's callback table (CgSetHostCallbacks: cg_engine.h) ----
// The host's library request: one argument, the address of {source, target, 0}.
typedef int32_t (*HostLibraryRequestFn)(void* callBlock);
// Sets the library request alone (what CgSetHostCallbacks stores of the table).
void CgSetHostLibraryRequest(HostLibraryRequestFn request);
// The host's library request with {source, target, 0}; 0 when the host gave none.
int32_t CgRequestHostImage(void* source, void* target);

// ---- resources of the engine ----
struct ResourceData {
    const void* data;
    uint32_t size;
};
// Finds a resource (name, type) of a module (NULL: the engine's own) and
// gives its bytes, valid while the module is loaded; 0 when there is none.
typedef int (*ResourceFinder)(void* module, const char* name, const char* type, ResourceData* out);
void SourcesSetResourceFinder(ResourceFinder finder);

WrenImage* LoadResourceImage(WrenImage* image, void* module, const char* name, int width, int height);
void LoadDefaultLogoImage(LAYOUT_REC* page, WrenImage* image, int width, int height);

// ---- pictures ----
struct PictureInfo {
    uint16_t unused;
    uint16_t kindWord;  // low 4 bits the kind, high 12 an aspect value
    uint16_t width, height;
};
int LayoutLoadPictureForElement(LAYOUT_REC* page, int vClass, int16_t code, int size, int maxWidth, int maxHeight,
                                uint8_t* mask, WrenImage* image, PictureInfo* info);
// request: the koval32 source descriptor of the picture (ImageSourceRecord).
int PictureBuildMask(LAYOUT_REC* page, void* request, uint8_t* mask);
int PictureDefaultMask(uint8_t* mask);
const uint8_t* PictureDefaultMaskTable();  // DEFAULT_MASK_BYTES bytes

// Encodes rows of 8-bit coverage (opaque where not 0) as a picture mask of at
// most capacity bytes; false (and the mask cleared) when it does not fit.
bool PictureMaskEncode(const uint8_t* rows, size_t stride, int width, int height, uint8_t* mask, size_t capacity);

// ---- fill images and the image manager ----
void LayoutFillImageFromRecord(LAYOUT_REC* page, WrenImage* image, VLSHeader* record, int maxWidth, int maxHeight,
                               int fillFlags, int useDefaultLogo);
WrenImage* LayoutGetRecordImage(LAYOUT_REC* page, VLSHeader* record, int width, int height, int fillFlags);
int RegisterLayoutImage(void* userData, const char* name);
void HostImageQuerySize(void* userData, const char* name, int* outWidth, int* outHeight);
void RegisteredImageProvider(const char* name, void* pixels, int bytesPerRow, int firstRow, int endRow, void* arg6);
int RegisteredImageRender(const char* name, void* pixels, int bytesPerRow, int firstRow, int endRow);

void ImageFillTransparencyPattern(WrenImage* image, int enable);
uint32_t PaletteColorToPixel(int index);
