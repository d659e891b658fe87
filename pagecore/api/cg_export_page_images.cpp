// The page's images out to a file. This form writes one screen: the page
// rendered over the background image (a copy, or the page's backdrop when none
// is given), a Roll or Crawl page to a ".krf" path as a one-band roll or crawl
// file of the own format, anything else in the format the extension names.
#include "api/page_files.h"

#include "engine_settings.h"
#include "fill_paint.h"
#include "layout_runtime.h"
#include "page_export.h"
#include "page_image.h"
#include "wrenmix.h"

#include <cstring>

namespace {
constexpr int kRoll = 1, kCrawl = 2;
bool PathIsRollFile(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && (dot[1] | 0x20) == 'k' && (dot[2] | 0x20) == 'r' && (dot[3] | 0x20) == 'f' && !dot[4];
}
}  // namespace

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
    int done = 0;
    if ((page->pTYPE == kRoll || page->pTYPE == kCrawl) && PathIsRollFile(path)) {
        WrenLockInfo li{};
        if (WrenImageLock(&li, image, nullptr)) {
            const ExportImage pixels{li.base, li.width, li.height, li.stride};
            const int mode = page->pTYPE == kRoll ? 1 : 2;
            const int32_t rect[4] = {0, 0, li.width - 1, li.height - 1};
            done = ExportStillImageFile(page, path, 32, mode) && ExportRollImageRows(page, &pixels, path, mode, 1, rect) == 0 &&
                   ExportFinishRollImage(page, path, mode, rect);
            WrenImageUnlock(&li);
        }
    } else {
        done = ImageExportByExtension(page, image, path, 0, 0, page->pXPIXELS, page->pYLINES, 100);
    }
    WrenImageFree(image);
    return done ? 1 : 0;
}
