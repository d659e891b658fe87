// Requests to the host's image libraries through its library callback.
#include "window/host/library_requests.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "edit_update.h"
#include "editor_state.h"
#include "image_filters.h"
#include "image_sources.h"
#include "koval32.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "window/engine_state.h"
#include "wrenmix.h"

namespace {

// Pins pointers for the span of one request and releases them when it goes out of scope, on early
// returns too. It must therefore be declared in the function that calls the host and be passed on
// by reference.
struct Pins {
    std::vector<uint32_t> handles;
    uint32_t operator()(void* p) {
        const uint32_t h = kvPinPointer(p);
        // A handle of 0 means the pinning failed; it is returned for the caller to test but not
        // kept for release.
        if (h) handles.push_back(h);
        return h;
    }
    ~Pins() {
        for (uint32_t h : handles) kvUnpinPointer(h);
    }
};

// The host reads this through a pinned address during the call, so the caller of describe owns it.
struct Span {
    int32_t stride, rows;
};

LibraryRequest newRequest(const char* name, uint32_t flags) {
    LibraryRequest r;
    std::memset(&r, 0, sizeof r);
    r.kind = LIBRARY_REQUEST_KIND;
    r.flags = flags | LIBRARY_EVERY_REQUEST;
    std::snprintf(r.name, sizeof r.name, "%s", name ? name : "");
    // Stays -1, a failure, unless the host writes its own result.
    r.result = -1;
    return r;
}

// The host's answer for one request; the chosen name ends inside its field.
int32_t ask(LibraryRequest& r, ImageTargetRecord* picture, const char* library) {
    void* block[3] = {&r, picture, const_cast<char*>(library)};
    CgCallHostLibrary(block);
    // Gives up the field's last byte for the zero, so a chosen name has at most 259 characters
    // here.
    r.name[LIBRARY_NAME_BYTES - 1] = 0;
    return r.result;
}

// A descriptor for 32-bit rows delivered into an image (its own size and pitch).
bool describe(ImageTargetRecord& t, Pins& pin, Span& span, WrenImage* image, int32_t width, int32_t height) {
    std::memset(&t, 0, sizeof t);
    t.form = KV_FORM_TAG;
    t.pixelFormat = 0x600;
    t.bitsPerPixel = 32;
    // A size of 0 or less, or one beyond the image, becomes the image's own. For an image 1920
    // wide, 720 stays 720, while 0 and 4000 both give 1920.
    const int32_t w = width > 0 && width < image->width ? width : image->width;
    const int32_t h = height > 0 && height < image->height ? height : image->height;
    t.width = uint16_t(w);
    t.rows = uint16_t(h);
    // The stride is the image's full one even when fewer columns are asked for, so each row lands
    // where the image expects it.
    span = Span{image->stride, h};
    t.rowAddress = pin(image->pixels);
    t.rowSpan = pin(&span);
    return t.rowAddress && t.rowSpan;
}

}  // namespace

int LibraryChooseName(const char* library, char* name, int size) {
    if (!name || size <= 0) return 0;
    LibraryRequest r = newRequest(name, 0);
    // Cancelling and failing look alike to the caller: 0, with the name left as it was.
    if (ask(r, nullptr, library) != 0) return 0;
    std::snprintf(name, size_t(size), "%s", r.name);
    return 1;
}

int LibraryPickStill(char* name, int size) {
    if (LibraryChooseName("Stills", name, size)) return 1;
    if (name && size > 0) name[0] = 0;
    return 0;
}

int LibraryLoadImage(LAYOUT_REC* page, const char* name, WrenImage* destination) {
    if (!page || !name || !destination || !destination->pixels) return 0;
    LibraryRequest r = newRequest(name, LIBRARY_DELIVERS_PIXELS);
    ImageTargetRecord t;
    Pins pin;
    Span span{};
    // The pixels go straight into the destination, limited to the page's size where the image is
    // larger.
    if (!describe(t, pin, span, destination, page->pXPIXELS, page->pYLINES)) return 0;
    return ask(r, &t, "Stills") == 0 ? 1 : 0;
}

int32_t BackgroundSetFromLibrary(LAYOUT_REC* page, WrenImage* image, char* name, int refresh, int32_t width,
                                 int32_t height, int32_t x, int32_t y, int mode) {
    (void)mode;
    if (!page) return -1;
    if (!image) image = static_cast<WrenImage*>(LayoutGetFrameImage(page));
    if (!image || !image->pixels) return -1;
    uint32_t flags = LIBRARY_DELIVERS_PIXELS;
    if (refresh) flags |= 0x10000;
    if (page->bkXVideo <= 0) flags |= 0x80000;
    if (x < 0 || y < 0) flags |= 0x100400;  // no placement: the page size is not passed
    char current[LIBRARY_NAME_BYTES] = "";
    if (name) std::snprintf(current, sizeof current, "%s", name);
    LibraryRequest r = newRequest(current, flags);
    ImageTargetRecord t;
    Pins pin;
    Span span{};
    if (!describe(t, pin, span, image, width, height)) return -1;
    // Clears only the size; the row address and span set by describe stay, so pixels can still be
    // delivered.
    if (x < 0 || y < 0) t.width = t.rows = 0;
    const int32_t result = ask(r, &t, "Backgrounds");
    if (result > 0) return result;
    // A failure shows the pattern and redraws even when refresh is 0, whereas a cancel above
    // leaves the image alone.
    if (result < 0) {
        ImageFillTransparencyPattern(image, 1);
        EditRefreshPage(page, REFRESH_BACKDROP);
        return result;
    }
    const int n = int(strnlen(r.name, LIBRARY_NAME_BYTES - 1));
    // The stored name: its data up to a zero or the record's end.
    bool same = false;
    if (VLSHeader* old = LayoutFindVLSRecord(page, 0, 0, 0, 0)) {
        const size_t room = old->size * size_t(LAYOUT_CELL_BYTES) > 7 ? old->size * size_t(LAYOUT_CELL_BYTES) - 7 : 0;
        const char* data = reinterpret_cast<const char*>(old->data);
        // Lengths are compared first, so memcmp runs only when n bytes are known to lie inside the
        // record.
        same = strnlen(data, room) == size_t(n) && std::memcmp(data, r.name, size_t(n)) == 0;
    }
    if (!same)
        if (VLSHeader* v = LayoutFindVLSRecord(page, 0, 0, 1, n + 1)) {
            std::memcpy(v->data, r.name, size_t(n));
            v->data[n] = 0;
        }
    // The caller's buffer must hold LIBRARY_NAME_BYTES.
    if (name) std::snprintf(name, LIBRARY_NAME_BYTES, "%s", r.name);
    // Each set bit from 0x2 to 0x8000 applies its filter to the same image, lowest first: a mode
    // of 0x6 runs 0x2, then 0x4, and bit 0x1 is ignored. The bit is 32 wide, so the last shift
    // gives 0x10000 and ends the loop.
    if (page->bkFilter)
        for (uint32_t bit = 0x2; bit <= 0x8000; bit <<= 1)
            if (uint32_t(uint16_t(page->bkIMapMode)) & bit) ImageApplyColorFilter(image, bit);
    if (refresh) EditRefreshPage(page, REFRESH_BACKDROP);
    return 0;
}
