// framevault: the image manager. Lends named images (files, mapped names, store
// names and provider images) whole, tiled or scaled, from caches trimmed by a
// background thread. Every image a Get returns is held until it is handed back
// with IMReturnImage, once per Get; callers read its pixels and never free it.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills rows firstRow .. endRow - 1 of a registered image: row r at
// rows + (r - firstRow) * stride, 4 bytes a pixel, the registered width wide.
typedef void (*ImageProvider)(const char* name, void* rows, int stride, int firstRow, int endRow, void* userData);

struct WrenImage* IMGetImage(const char* name);                                                    // 1
struct WrenImage* IMGetImageSection(const char* name, int left, int top, int right, int bottom);   // 2
struct WrenImage* IMGetTiledImage(const char* name, int width, int height);                        // 10
struct WrenImage* IMGetTiledImageSection(const char* name, int width, int height, int left, int top, int right,
                                         int bottom);                                              // 11
struct WrenImage* IMGetScaledImage(const char* name, int width, int height);                       // 20
struct WrenImage* IMGetScaledImageSection(const char* name, int width, int height, int left, int top, int right,
                                          int bottom);                                             // 21
void IMReturnImage(struct WrenImage* image);                                                       // 100
void IMRefreshImage(const char* name);                                                             // 101
unsigned IMSetCacheSize(unsigned sizeKB);                                                          // 200
unsigned IMGetCacheSize(void);                                                                     // 201
int IMRegisterImage(const char* name, ImageProvider provider, int width, int height, void* userData);  // 300
void IMUnregisterImage(const char* name);                                                          // 301
int IMImageIsRegistered(const char* name);                                                         // 302
void IMMapFilename(const char* name, const char* fileName);                                        // 400
void IMUnMapFilename(const char* name);                                                            // 401
int IMGetImageWidth(const char* name);                                                             // 500
int IMGetImageHeight(const char* name);                                                            // 501
void IMGetImageWidthAndHeight(const char* name, int* width, int* height);                          // 502

#ifdef __cplusplus
}
#endif
