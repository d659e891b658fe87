// Page images out to files: the choice by extension, the image library
// writers and the driver's entry points over image objects.
#include "page_export.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "engine_settings.h"
#include "engine_util.h"
#include "fill_paint.h"
#include "layout_runtime.h"
#include "recorder_clip.h"
#include "wrenmix.h"

namespace {

// convert loads the pointer once into a local, so the dialog it tests is the one it calls even if
// another thread sets a new one.
std::atomic<ExportSaveDialog> g_saveDialog{nullptr};

// The library path of a roll or crawl: bands after the first handed over for
// a file continue it (also when the opening band is left out); a failed band
// fails the export.
struct LibraryExport {
    bool continued = false;
    bool failed = false;
};
// One state for the whole program, so one library export runs at a time: ExportLibraryStart clears
// it, each band updates it and ExportLibraryFinish reads it.
LibraryExport g_library;

enum : uint32_t { OEM_BMP_32 = 1u << 4, OEM_TGA_RLE = 1u << 9, OEM_NO_OPENING_BAND = 1u << 12 };
// These bits sit above the low byte that picks the kind of export: 16 + 256 = 272 is a library
// roll without an opening band.
enum : int { MODE_NO_OPENING_BAND = 1 << 8, MODE_FLIPPED = 1 << 9 };

bool sameText(const char* a, const char* b) {
    // Texts match only when both end together, so TG does not match TGA. The cast is needed
    // because toupper must not get a negative char.
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// Locks an image for the time of one writer.
struct Locked {
    WrenLockInfo li{};
    bool ok;
    explicit Locked(WrenImage* image) : ok(image && WrenImageLock(&li, image, 0)) {}
    ~Locked() { WrenImageUnlock(&li); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ExportImage view() const { return ExportImage{li.base, li.width, li.height, li.stride}; }
};

// Frees its image at the end of the scope; a Locked on that image must be declared after it, so
// that the unlock comes first.
struct Owned {
    WrenImage* image;
    explicit Owned(WrenImage* i) : image(i) {}
    ~Owned() { WrenImageFree(image); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

// Fills the source record with the rectangle of the locked image and converts
// it into the target (the dialog first when there is no path and one may be
// asked). 1 written, 0 refused, failed or cancelled.
int convert(const Locked& image, int x, int y, int width, int height, uint32_t options, uint16_t pixelFormat,
            ImageTargetRecord& t, const char* path, bool dialog) {
    const WrenLockInfo& li = image.li;
    // The record stores sizes in 16 bits, hence the 0xFFFF limit, and the sums are made in 64 bits
    // so they cannot overflow. In an image 720 wide, x 700 with width 20 passes and width 21 is
    // refused.
    if (!image.ok || !li.base || x < 0 || y < 0 || width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF ||
        int64_t(x) + width > li.width || int64_t(y) + height > li.height || li.stride < li.width * 4)
        return 0;
    const bool ask = !path || !*path;
    if (ask && !dialog) return 0;
    if (!ask) {
        const size_t n = std::strlen(path);
        if (n >= sizeof t.path) return 0;
        std::memcpy(t.path, path, n + 1);
    }
    int32_t span[2] = {li.stride, li.height};
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    s.options = options;
    s.pixels = kvPinPointer(li.base);
    s.rowSpan = kvPinPointer(span);
    s.x = uint16_t(x);
    s.y = uint16_t(y);
    s.width = uint16_t(width);
    s.height = uint16_t(height);
    s.bitsPerPixel = 32;
    s.pixelFormat = pixelFormat;
    t.form = KV_FORM_TAG;
    // r starts as an error, so a pointer that cannot be pinned or a missing dialog ends as 0
    // without a conversion; both unpins run on every path from here.
    int r = KV_ERR_ARGUMENT;
    if (s.pixels && s.rowSpan) {
        if (!ask) r = kvConvert(&s, &t);
        else if (ExportSaveDialog d = g_saveDialog.load()) r = d(&s, &t);
    }
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
    return r == KV_OK ? 1 : 0;
}

// One band through the library, then every later band continues the file.
int libraryBand(LAYOUT_REC* page, WrenImage* band, const char* path, int flags, int mode) {
    if (mode & MODE_FLIPPED) flags |= EXPORT_BAND_FLIPPED;
    if (g_library.continued) flags |= EXPORT_BAND_CONTINUED;
    // After one failed band the library is not called again for this export, and each later band
    // returns 0 too. continued is set even for a failed band.
    const int ok = g_library.failed ? 0 : ExportBandThroughLibrary(page, band, path, flags);
    g_library.continued = true;
    if (!ok) g_library.failed = true;
    return ok;
}

bool rollMode(int mode) { return (mode & 0xFF) == 16 || (mode & 0xFF) == 1; }

}  // namespace

void CgSetExportSaveDialog(ExportSaveDialog dialog) { g_saveDialog.store(dialog); }

int ExportBmpThroughLibrary(LAYOUT_REC*, WrenImage* image, const char* path, int x, int y, int width, int height) {
    Locked l(image);
    ImageTargetRecord t{};
    t.bitsPerPixel = uint16_t((uint32_t(CgSettings().oemFlags) & OEM_BMP_32) ? 32 : 24);
    return convert(l, x, y, width, height, KV_SOURCE_SINGLE, KV_PIXELS, t, path, true);
}

int ExportTgaThroughLibrary(LAYOUT_REC*, WrenImage* image, const char* path, int x, int y, int width, int height,
                            int plain) {
    Locked l(image);
    ImageTargetRecord t{};
    t.options = uint16_t(plain ? 0x8000 : 0);
    return convert(l, x, y, width, height, KV_SOURCE_SINGLE, KV_PIXELS, t, path, true);
}

int ExportImageThroughLibrary(LAYOUT_REC*, WrenImage* image, const char* path, int x, int y, int width,
                              int height) {
    if (!image || width < 1 || height < 1) return 0;
    // The copy of the rectangle: a view restricted to it, copied into a new image.
    Owned view(WrenViewCreate(image));
    if (!view.image || !WrenViewRestrict(view.image, x, y, width, height)) return 0;
    // A view of another size means the rectangle reaches past the image; refusing it here keeps
    // the export from writing less than was asked for.
    if (view.image->width != width || view.image->height != height) return 0;  // not inside the image
    Owned copy(WrenImageCreate(width, height, 1));
    if (!copy.image || !WrenImageCopy(copy.image, view.image)) return 0;
    Locked l(copy.image);
    ImageTargetRecord t{};
    return convert(l, 0, 0, width, height, KV_SOURCE_SINGLE, KV_PIXELS, t, path, true);
}

int ExportBandThroughLibrary(LAYOUT_REC*, WrenImage* band, const char* path, int flags) {
    Locked l(band);
    ImageTargetRecord t{};
    t.bandCount = KV_BAND_TARGET;
    t.bandKind = (flags & EXPORT_BAND_ROLL) ? KV_BAND_ROLL : KV_BAND_CRAWL;
    // No dialog is offered for a band, so an empty path fails. If the lock failed the sizes are 0,
    // and convert returns 0.
    return convert(l, 0, 0, l.li.width, l.li.height, (flags & EXPORT_BAND_CONTINUED) ? KV_BAND_CONTINUED : 0,
                   (flags & EXPORT_BAND_FLIPPED) ? KV_PIXELS_FLIPPED : KV_PIXELS, t, path, false);
}

int ImageExportByExtension(LAYOUT_REC* page, WrenImage* image, const char* path, int x, int y, int width,
                           int height, int) {
    const EngineSettings& cfg = CgSettings();
    Owned made(image ? nullptr : WrenImageCreate(cfg.pageWidth, cfg.pageHeight, 1));
    if (!image) image = made.image;
    {
        // This short lock only tests that the image can be locked. It is released before the
        // notification, and ImageWriteByExtension takes its own.
        Locked l(image);
        if (!l.ok) return 0;
    }
    ImageNotifyOutput(page, image);
    return ImageWriteByExtension(page, image, path, x, y, width, height);
}

int ImageWriteByExtension(LAYOUT_REC* page, WrenImage* image, const char* path, int x, int y, int width,
                          int height) {
    const EngineSettings& cfg = CgSettings();
    // This lock is held to the end, and the library writers lock the same image again inside it.
    // The pixel view passed to the other writers is valid only while it lasts.
    Locked l(image);
    if (!l.ok) return 0;
    // An empty path goes on as null, which makes convert ask the save dialog for a target.
    if (!path || !*path) return ExportImageThroughLibrary(page, image, nullptr, x, y, width, height);
    const char* ext = PathGetExtension(path);
    const ExportImage pixels = l.view();
    if (sameText(ext, "KSF")) return ExportWriteLogoImage(page, &pixels, path, x, y, width, height);
    if (sameText(ext, "TGA"))
        return ExportTgaThroughLibrary(page, image, path, x, y, width, height,
                                       (uint32_t(cfg.oemFlags) & OEM_TGA_RLE) ? 0 : 1);
    if (sameText(ext, "BMP")) return ExportBmpThroughLibrary(page, image, path, x, y, width, height);
    if (PathIsRecorderClip(path)) return ExportRxImage(&pixels, path, x, y, width, height);
    return ExportImageThroughLibrary(page, image, path, x, y, width, height);
}

int ExportLibraryStart(LAYOUT_REC* page, const char* path, int mode) {
    // Clearing comes first so that a failed earlier export does not block this one; an argument
    // refused below marks it failed again, and ExportLibraryFinish reports that.
    g_library = LibraryExport{};
    if (!page || !path || !*path) {
        g_library.failed = true;
        return 0;
    }
    if (!(uint32_t(CgSettings().oemFlags) & OEM_NO_OPENING_BAND) && !(mode & MODE_NO_OPENING_BAND)) {
        // The opening band: blank for a page whose backdrop is 2, else the page backdrop.
        const EngineSettings& cfg = CgSettings();
        Owned blank(page->backDrop == 2 ? WrenImageCreate(cfg.pageWidth, cfg.pageHeight, 1) : nullptr);
        const LayoutWorkBlock* w = LayoutGetWorkBlock(page);
        // A null band, from a failed creation or a page without a work block, is refused in
        // convert and fails the start.
        WrenImage* band = page->backDrop == 2 ? blank.image : (w ? w->backdropImage : nullptr);
        if (!libraryBand(page, band, path, rollMode(mode) ? EXPORT_BAND_ROLL : 0, mode)) return 0;
    }
    return 1;
}

int ExportLibraryFinish() { return g_library.failed ? 0 : 1; }

int ExportRollImageRows(LAYOUT_REC* page, WrenImage* band, const char* path, int mode, int direction,
                        const int32_t rect[4]) {
    ImageNotifyOutput(page, band);
    return ExportRollBandRows(page, band, path, mode, direction, rect);
}

int ExportRollBandRows(LAYOUT_REC* page, WrenImage* band, const char* path, int mode, int direction,
                       const int32_t rect[4]) {
    // The result is 0 for a written band, -1 for a failed one and 1 for a mode not handled here,
    // so libraryBand's 1 and 0 have to be turned round.
    const int m = mode & 0xFF;
    if (m == 16) return libraryBand(page, band, path, EXPORT_BAND_ROLL, mode) ? 0 : -1;
    if (m == 32) {
        // A view of the band restricted to the page.
        Owned view(band && page ? WrenViewCreate(band) : nullptr);
        if (view.image && !WrenViewRestrict(view.image, 0, 0, page->pXPIXELS, page->pYLINES)) {
            WrenImageFree(view.image);
            // The pointer is cleared after the free so that Owned does not free it twice; the null
            // band then fails the export.
            view.image = nullptr;
        }
        return libraryBand(page, view.image, path, 0, mode) ? 0 : -1;
    }
    if (m != 1 && m != 2) return 1;
    Locked l(band);
    const ExportImage pixels = l.view();
    return ExportRollImageRows(page, l.ok ? &pixels : nullptr, path, mode, direction, rect);
}

int ExportRollImageDriver(LAYOUT_REC* page, const char* path, int mode, const int32_t rect[4]) {
    const int m = mode & 0xFF;
    if (m == 16 || m == 32) {
        // The library modes put a blank page-sized band here, while modes 1 and 2 code the
        // backdrop image.
        Owned blank(page ? WrenImageCreate(page->pXPIXELS, page->pYLINES, 1) : nullptr);
        return libraryBand(page, blank.image, path, m == 16 ? EXPORT_BAND_ROLL : 0, mode) ? 0 : -1;
    }
    if (m != 1 && m != 2) return 1;
    const LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    return ExportRollImageRows(page, w ? w->backdropImage : nullptr, path, mode, 1, rect);
}
