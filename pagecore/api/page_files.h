// The page interface's files and renders: pages loaded from and saved to job
// files, title files, raw layout files and image files; the render exports;
// the layout rebuild.
#pragma once
#include <stdint.h>

#include "layout_rec.h"
#include "page_render.h"

struct WrenImage;

extern "C" {
// Ordinal 95: 0 loaded; -1 no page, no such file or the job file cannot be
// opened; -2 reading the page failed; -3 reading its animation data failed;
// -4 not an acceptable layout. On -1 to -3 the page is left as it was.
int32_t PageApiLoadLayout(LAYOUT_REC* page, const char* path, int32_t pageNumber, int32_t ignored);
// Ordinal 96: by extension: ".vlm" (job file page), ".qcg" (title file), ".sly"
// (raw layout file), any other an image file. 0 saved; -1 the file cannot be
// opened or made; -2 writing failed (images: always 0).
int32_t PageApiSaveLayout(LAYOUT_REC* page, const char* path, int32_t pageNumber, double a, double b,
                          int32_t ignored);
// Ordinal 98: the page as image files at path; 0.
int32_t PageApiExportImages(LAYOUT_REC* page, const char* path, WrenImage* backgroundImage, int32_t ignored);
// Ordinal 99: a Still page rendered into image (NULL: its own frame image).
int32_t PageApiRenderStill(LAYOUT_REC* page, WrenImage* image, double a, int32_t ignored);
// Ordinal 100: LayoutRenderToImage of the layers.
int32_t PageApiRenderToImage(LAYOUT_REC* page, int32_t ignored, int32_t firstLayer, int32_t lastLayer,
                             RenderElementCallback callback, void* callbackArg);
// Ordinal 101: flags 0 gives the content bounds; otherwise the visible rectangle
// is rendered and outRect (may be NULL) receives what was drawn. The settings'
// video size is the page's for the call.
int32_t PageApiRenderLayout(LAYOUT_REC* page, int32_t flags, EngineRect* outRect);
// Ordinal 112: the page's backdrop painted into image.
void PageApiDrawBackdrop(LAYOUT_REC* page, WrenImage* image);
// Ordinal 147: 1 when destination received a rebuilt copy of source (a plain
// page image without run-time fields), 0 with destination untouched.
int32_t PageApiTransferSly(LAYOUT_REC* destination, LAYOUT_REC* source, int32_t ignored);
}

// CgExportPageImages: the page's images by its event type.
#include "page_image_export.h"

// The animation export: no animation output is made here; always 0.
int CgAnimationExportHook(LAYOUT_REC* page, const void* target, int flags, double a, double b);
