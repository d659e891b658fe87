// The render exports: the page rendered at its own video size, into its frame
// image or one given for the call.
#include "api/page_files.h"

#include "engine_settings.h"
#include "fill_paint.h"
#include "layout_runtime.h"
#include "row_store.h"

namespace {

constexpr int kStill = 0;
constexpr int kAnimation = 4;

// The settings' video size is the page's while it lives; put back on every path.
class PageVideoSize {
public:
    // Members are initialised in declaration order, so both sizes are saved from the shared
    // settings before the body overwrites them.
    explicit PageVideoSize(const LAYOUT_REC* page) : s_(CgSettings()), width_(s_.pageWidth), height_(s_.pageHeight) {
        s_.pageWidth = page->pXPIXELS;
        s_.pageHeight = page->pYLINES;
    }
    ~PageVideoSize() {
        s_.pageWidth = width_;
        s_.pageHeight = height_;
    }
    PageVideoSize(const PageVideoSize&) = delete;
    PageVideoSize& operator=(const PageVideoSize&) = delete;

private:
    EngineSettings& s_;
    int32_t width_, height_;
};

// image is the page's frame image while this lives; the page's own comes back.
class FrameImageFor {
public:
    // A null image leaves the page's own frame image in place, and the destructor then has nothing
    // to undo.
    FrameImageFor(LAYOUT_REC* page, WrenImage* image) : page_(page), own_(page->frameImage) {
        if (image) page_->frameImage = RtHandleRegister(image);
        swapped_ = image != nullptr;
    }
    ~FrameImageFor() {
        if (!swapped_) return;
        // The handle released is the one the constructor registered; the page's own handle goes
        // back unreleased.
        RtHandleRelease(page_->frameImage);
        page_->frameImage = own_;
    }
    FrameImageFor(const FrameImageFor&) = delete;
    FrameImageFor& operator=(const FrameImageFor&) = delete;

private:
    LAYOUT_REC* page_;
    uint32_t own_;
    bool swapped_;
};

}  // namespace

extern "C" {

void PageApiDrawBackdrop(LAYOUT_REC* page, WrenImage* image) {
    if (page && image) LayoutDrawBackdrop(page, image);
}

int32_t PageApiRenderLayout(LAYOUT_REC* page, int32_t flags, EngineRect* outRect) {
    if (!page) return 0;
    EngineRect local = {};
    EngineRect* out = outRect ? outRect : &local;
    PageVideoSize size(page);
    // Zero flags only measure: out gets the content bounds and nothing is rendered.
    if (!flags) {
        LayoutGetContentBounds(page, 18, out);
        return 0;
    }
    EngineRect visible = {};
    LayoutGetVisibleRect(page, &visible);
    // Bit 0 is cleared and bits 2 and 3 are forced on: flags 3 becomes 14, and 14 stays 14.
    LayoutRenderRegion(page, &visible, 0, 0, 0, 0, (flags & ~1) | 12, out);
    return 0;
}

int32_t PageApiRenderStill(LAYOUT_REC* page, WrenImage* image, double a, int32_t) {
    if (!page) return 0;
    // An animation page goes to the hook as a whole; a type other than animation or still renders
    // nothing here.
    if (page->pTYPE == kAnimation) {
        CgAnimationExportHook(page, image, 0, a, 0);
        return 0;
    }
    if (page->pTYPE != kStill) return 0;
    FrameImageFor frame(page, image);
    // The order matters: the frame image is swapped first, so that LayoutGetFrameImage finds the
    // given image, and the backdrop is drawn before the elements that lie on it.
    if (WrenImage* target = static_cast<WrenImage*>(LayoutGetFrameImage(page))) PageApiDrawBackdrop(page, target);
    PageApiRenderLayout(page, 14, nullptr);
    return 0;
}

int32_t PageApiRenderToImage(LAYOUT_REC* page, int32_t, int32_t firstLayer, int32_t lastLayer,
                             RenderElementCallback callback, void* callbackArg) {
    if (!page) return 0;
    return LayoutRenderToImage(page, firstLayer, lastLayer, callback, callbackArg, 0);
}

int32_t PageApiExportImages(LAYOUT_REC* page, const char* path, WrenImage* backgroundImage, int32_t) {
    CgExportPageImages(page, path, backgroundImage, 0);
    return 0;
}

}  // extern "C"
