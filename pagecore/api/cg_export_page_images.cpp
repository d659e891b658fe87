// The page's images out to a file. This form writes one screen: the page
// rendered over the background image (a copy, or the page's backdrop when none
// is given) in the format the path's extension names.
#include "api/page_files.h"

#include "engine_settings.h"
#include "fill_paint.h"
#include "layout_runtime.h"
#include "page_export.h"
#include "wrenmix.h"

int CgAnimationExportHook(LAYOUT_REC*, const void*, int, double, double) { return 0; }

int CgExportPageImages(LAYOUT_REC* page, const char* path, WrenImage* backgroundImage, int) {
    if (!page || !path || !*path || !page->pXPIXELS || !page->pYLINES) return 0;
    WrenImage* image = WrenImageCreate(page->pXPIXELS, page->pYLINES, 1);
    if (!image) return 0;
    if (!backgroundImage || !WrenImageCopy(image, backgroundImage)) LayoutDrawBackdrop(page, image);
    // The render draws into the page's frame image: this one for the call.
    const uint32_t own = page->frameImage;
    page->frameImage = RtHandleRegister(image);
    PageApiRenderLayout(page, 2, nullptr);
    RtHandleRelease(page->frameImage);
    page->frameImage = own;
    int done = ImageExportByExtension(page, image, path, 0, 0, page->pXPIXELS, page->pYLINES, 100);
    WrenImageFree(image);
    return done ? 1 : 0;
}
