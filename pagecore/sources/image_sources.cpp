// Image sources: requests to the host's image library, the engine's resource
// images, element pictures and their masks, fill images from the image
// manager, and the transparency pattern.
#include "image_sources.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "corvane.h"
#include "engine_util.h"
#include "framevault.h"
#include "koval32.h"
#include "layout_ops.h"
#include "wrenmix.h"

namespace {

// Gets pictures by filling a source record and a target record and handing both to the host's
// library callback; resource data goes to kvConvert with the same two records. The source's
// delivered field is set to 1 before a host request and reads 0 once the host has answered, and a
// null target asks for facts such as the size without pixels. Addresses travel in 4-byte slots, so
// Pins must outlive the call that uses them. For fill images, the name is refreshed, looked up in
// the image manager and registered if unknown.
std::atomic<HostLibraryRequestFn> g_libraryRequest{nullptr};
// Null until a finder is set; LoadResourceImage then gives its image back untouched.
std::atomic<ResourceFinder> g_findResource{nullptr};

// Addresses put into a descriptor's 4-byte slots, unpinned when it goes.
struct Pins {
    std::vector<uint32_t> handles;
    uint32_t operator()(void* p) {
        uint32_t h = kvPinPointer(p);
        // A handle of 0 means the address could not be pinned; it is not kept for unpinning, and
        // callers that need the slot test for it.
        if (h) handles.push_back(h);
        return h;
    }
    ~Pins() {
        for (uint32_t h : handles) kvUnpinPointer(h);
    }
};

// The target's rowSpan slot points at one of these, so it must stay alive until the request
// returns.
struct Span {
    int32_t stride, rows;
};

// The record is zeroed first, so slots a caller leaves alone hold 0. strncpy writes no end when
// the name has 259 characters or more, hence the zero set by hand: a name of 300 characters keeps
// its first 259.
ImageSourceRecord newSource(uint32_t flags, const char* name) {
    ImageSourceRecord s;
    std::memset(&s, 0, sizeof s);
    s.form = KV_FORM_TAG;
    s.options = flags;
    if (name) {
        std::strncpy(s.path, name, 259);
        s.path[259] = 0;
    }
    return s;
}
ImageTargetRecord newTarget() {
    ImageTargetRecord t;
    std::memset(&t, 0, sizeof t);
    t.form = KV_FORM_TAG;
    t.pixelFormat = 0x600;
    return t;
}

// The host's answer keeps no more than 259 characters and a zero.
void endName(ImageSourceRecord& s) { s.path[259] = 0; }
// A zeroed record would already read as answered, so host requests set the field to 1 beforehand.
// Without that, a missing callback would look like success.
bool delivered(const ImageSourceRecord& s) { return s.delivered == 0; }

// The name held by an extension record: its data up to a zero or the record's end.
std::string recordName(VLSHeader* v) {
    if (!v || v->size == 0) return std::string();
    // The size counts cells and includes the header. If nothing is left after the header, the loop
    // does not run and the name is empty.
    const int bytes = int(v->size) * LAYOUT_CELL_BYTES - VLS_HEADER_BYTES;
    const uint8_t* d = v->data;
    int n = 0;
    while (n < bytes && n < 259 && d[n]) ++n;
    return std::string(reinterpret_cast<const char*>(d), size_t(n));
}

// Stores a new name in the extension record (class, code). The record is made
// again at the new length only when the pool has room for it; otherwise the
// old record and its name stay. Returns the record now holding the name.
VLSHeader* storeName(LAYOUT_REC* page, int vClass, int16_t code, const char* name) {
    VLSHeader* v = LayoutFindVLSRecord(page, vClass, code, 0, 0);
    if (!v) return nullptr;
    const int len = int(std::strlen(name));
    const int want = VlsCellsFor(len + 1);
    // Sizes are compared in cells, so a name of another length that needs the same number of cells
    // is written in place.
    if (v->size != want) {
        if (page->flags & LF_READONLY) return v;
        // A trial allocation: the cells are given back at once, and a negative result shows that
        // the pool has no room before the old record is touched.
        const int probe = LayoutAllocCells(page, want * LAYOUT_CELL_BYTES);
        if (probe < 0) return v;  // a full pool: keep the old name
        LayoutFreeCells(page, probe, want * LAYOUT_CELL_BYTES);
        // The record may now be elsewhere, so callers must go on with the returned pointer and
        // drop the one they held.
        VLSHeader* made = LayoutFindVLSRecord(page, vClass, code, 1, len + 1);
        if (!made) return nullptr;
        v = made;
    }
    uint8_t* d = v->data;
    std::memcpy(d, name, size_t(len) + 1);
    return v;
}

// Locks an image and describes it as a 32-bit target of width x height.
struct LockedTarget {
    WrenLockInfo li{};
    bool locked = false;
    Span span{};
    // A null image leaves locked false, so callers test that one flag before using the base
    // address or the stride.
    explicit LockedTarget(WrenImage* image) { locked = image && WrenImageLock(&li, image, 0); }
    ~LockedTarget() { WrenImageUnlock(&li); }
};

}  // namespace

void CgSetHostLibraryRequest(HostLibraryRequestFn request) { g_libraryRequest = request; }

int32_t CgRequestHostImage(void* source, void* target) {
    // The pointer is read once, so the test and the call use the same callback even if another
    // thread sets a new one in between.
    HostLibraryRequestFn fn = g_libraryRequest.load();
    // Returns with both records untouched, so a delivered field set to 1 still says that nothing
    // came.
    if (!fn) return 0;
    void* block[3] = {source, target, nullptr};
    return fn(block);
}

void SourcesSetResourceFinder(ResourceFinder finder) { g_findResource = finder; }

// ---- resources ----

WrenImage* LoadResourceImage(WrenImage* image, void* module, const char* name, int width, int height) {
    struct Type {
        const char* name;
        uint16_t format;
    };
    // The types are tried in this order and the first with data wins: a name present as both TGA
    // and BMP is read as TGA. The number goes into the source's formatCode.
    static const Type kTypes[] = {{"KSF", 4}, {"TGA", 14}, {"BMP", 2}, {"JPEG", 9}};
    ResourceFinder find = g_findResource.load();
    if (!find || !name) return image;
    ResourceData res{};
    const Type* found = nullptr;
    for (const Type& t : kTypes)
        if (find(module, name, t.name, &res) && res.data && res.size) {
            found = &t;
            break;
        }
    // As with no finder or no name, the caller's image comes back unchanged, so a non-null result
    // does not prove that pixels were loaded.
    if (!found) return image;
    Pins pin;
    ImageSourceRecord src = newSource(IMAGE_REQUEST_MEMORY, nullptr);
    src.pixels = pin(const_cast<void*>(res.data));
    src.formatCode = found->format;
    src.dataSize = res.size;
    // Remembers who owns the image: after a failed conversion one created here is freed, while the
    // caller's own stays with the caller although the result is null.
    const bool made = image == nullptr;
    if (made) image = WrenImageCreate(width, height, 1);
    if (!image) return nullptr;
    // Starts as an error, so a failed lock or a failed pin ends the same way as a failed
    // conversion.
    int r = KV_ERR_ARGUMENT;
    {
        LockedTarget lt(image);
        if (lt.locked) {
            ImageTargetRecord t = newTarget();
            // The target's fields have 16 bits; a larger side is cut to 65535 instead of wrapping
            // round to a small number.
            t.width = uint16_t(std::min(lt.li.width, 65535));
            t.rows = uint16_t(std::min(lt.li.height, 65535));
            t.bitsPerPixel = 32;
            lt.span = Span{lt.li.stride, t.rows};
            t.rowAddress = pin(lt.li.base);
            t.rowSpan = pin(&lt.span);
            if (src.pixels && t.rowAddress && t.rowSpan) r = kvConvert(&src, &t);
        }
    }
    if (r == KV_OK) return image;
    if (made) WrenImageFree(image);
    return nullptr;
}

void LoadDefaultLogoImage(LAYOUT_REC*, WrenImage* image, int width, int height) {
    // The size matters only when LoadResourceImage creates an image, so here the logo is converted
    // into the image at the size it already has.
    if (image) LoadResourceImage(image, nullptr, "DEFAULTLOGO", width, height);
}

// ---- masks ----

bool PictureMaskEncode(const uint8_t* rows, size_t stride, int width, int height, uint8_t* mask, size_t capacity) {
    if (!mask || capacity < 2) return false;
    // A row is stored as run lengths, transparent first and then alternating. Pixels 0 0 5 5 5 0
    // give 2, 3, 1. An opaque row of 300 gives 0, 255, 0, 45: an empty transparent run, then 300
    // split by an empty run because one byte ends at 255.
    size_t at = 0;
    auto put = [&](uint8_t b) {
        if (at >= capacity) return false;
        mask[at++] = b;
        return true;
    };
    // A run longer than 255: 255, a run of 0 of the other kind, and so on.
    auto run = [&](int n) {
        while (n > 255) {
            if (!put(255) || !put(0)) return false;
            n -= 255;
        }
        return put(uint8_t(n));
    };
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        // With no rows given, each pixel counts as opaque, which yields a plain rectangle of width
        // x height.
        const uint8_t* r = rows ? rows + size_t(y) * stride : nullptr;
        int x = 0;
        bool opaque = false;
        while (ok && x < width) {
            int n = 0;
            while (x < width && ((r ? r[x] != 0 : true) == opaque)) ++x, ++n;
            ok = run(n);
            opaque = !opaque;
        }
        if (ok && x == 0) ok = run(0);  // a row of no pixels still has its transparent run
    }
    if (!ok) {
        // A cut-off mask would describe wrong rows, so it is wiped whole. Two leading zero bytes
        // are what LayoutLoadPictureForElement takes for an empty mask.
        std::memset(mask, 0, capacity);
        return false;
    }
    return true;
}

// Returns 1 when the mask was cleared, and 0 when the default table was copied or there is no
// mask. The table fills only its first DEFAULT_MASK_BYTES; bytes after that keep their values.
int PictureDefaultMask(uint8_t* mask) {
    if (!mask) return 0;
    if (CgSwitches().styleLink) {
        std::memcpy(mask, PictureDefaultMaskTable(), DEFAULT_MASK_BYTES);
        return 0;
    }
    std::memset(mask, 0, PICTURE_MASK_BYTES);
    return 1;
}

int PictureBuildMask(LAYOUT_REC*, void* request, uint8_t* mask) {
    auto* src = static_cast<ImageSourceRecord*>(request);
    if (!src || !mask) return 0;
    src->delivered = 1;
    // The first request has no target and fetches only the size and depth, which decide whether a
    // mask can be asked for and how large its buffer must be.
    CgRequestHostImage(src, nullptr);
    endName(*src);
    const int w = src->width, h = src->height;
    bool encoded = false;
    if (delivered(*src) && (src->bitsPerPixel == 16 || src->bitsPerPixel == 32) && w > 0 && h > 0) {
        // One byte per pixel, rounded up to a multiple of 4, with one row to spare: 5 x 3 pixels
        // give a stride of 8 and 8 * 4 = 32 bytes. The sums are 64-bit, so the limit below is
        // tested on the true size.
        const uint64_t stride = (uint64_t(w) + 3) & ~uint64_t(3);
        const uint64_t bytes = stride * (uint64_t(h) + 1);
        uint8_t* buffer = bytes <= 0x7FFFFFFFu ? static_cast<uint8_t*>(WrenAlloc(size_t(bytes))) : nullptr;
        if (buffer) {
            Pins pin;
            // The second request works on a copy, so the caller's record keeps the answer to the
            // first. The copy's mask slots are cleared because the mask is wanted through the
            // 8-bit target.
            ImageSourceRecord rq = *src;
            rq.options |= IMAGE_REQUEST_MASK;
            rq.delivered = 1;
            rq.maskBuffer = 0;
            rq.maskSize = 0;
            ImageTargetRecord t = newTarget();
            t.bitsPerPixel = 8;
            Span span{int32_t(stride), h};  // the host writes no more than this
            t.rowAddress = pin(buffer);
            t.rowSpan = pin(&span);
            if (t.rowAddress && t.rowSpan) {
                CgRequestHostImage(&rq, &t);
                if (delivered(rq)) {
                    // A mask that does not fit is left cleared: the picture is drawn as an image.
                    PictureMaskEncode(buffer, size_t(stride), w, h, mask, PICTURE_MASK_BYTES);
                    // Set even when the encoder ran out of room, so the rectangle below does not
                    // replace the cleared mask.
                    encoded = true;
                }
            }
            WrenFree(buffer);
        }
    }
    if (!encoded) PictureMaskEncode(nullptr, 0, w, h, mask, PICTURE_MASK_BYTES);  // one opaque rectangle
    return 1;
}

// ---- element pictures ----

int LayoutLoadPictureForElement(LAYOUT_REC* page, int vClass, int16_t code, int size, int maxWidth, int maxHeight,
                                uint8_t* mask, WrenImage* image, PictureInfo* info) {
    auto missing = [&](uint16_t kind) {
        if (info) {
            info->kindWord = kind;
            info->width = MISSING_PICTURE_WIDTH;
            info->height = MISSING_PICTURE_HEIGHT;
        }
    };
    if (!page) return 0;
    VLSHeader* v = LayoutFindVLSRecord(page, vClass, code, 0, 0);
    if (!v) {
        missing(0);
        if (mask) std::memcpy(mask, PictureDefaultMaskTable(), DEFAULT_MASK_BYTES);
        return 0;
    }
    const std::string name = recordName(v);
    Pins pin;
    ImageSourceRecord src = newSource(IMAGE_REQUEST_PICTURE, name.c_str());
    // A value the host is expected to replace; if it is still there after the request, the kind is
    // reported as 3.
    src.kindWord = 0xFFFF;
    src.delivered = 1;
    // A mask starting with two zero bytes is empty and gets filled. Any other mask is left as it
    // is when the picture loads.
    const bool wantMask = mask && mask[0] == 0 && mask[1] == 0;
    if (wantMask) {
        src.maskBuffer = pin(mask);
        src.maskSize = PICTURE_MASK_BYTES;
    }
    int width = std::min<int>(maxWidth, page->pXPIXELS), height = std::min<int>(maxHeight, page->pYLINES);
    if (image) {
        LockedTarget lt(image);
        ImageTargetRecord t = newTarget();
        // Both arrays are declared outside the lock test, so they live until the host request that
        // reads them through pinned addresses has returned.
        int32_t sizePair[2], sizeArg[2] = {size, 0};
        if (lt.locked) {
            // The host writes into the image: never more than the image holds.
            width = std::max(0, std::min(width, lt.li.width));
            height = std::max(0, std::min(height, lt.li.height));
            t.width = uint16_t(width);
            t.rows = uint16_t(height);
            t.bitsPerPixel = 32;
            lt.span = Span{lt.li.stride, height};
            sizePair[0] = width;
            sizePair[1] = height;
            t.rowAddress = pin(lt.li.base);
            t.rowSpan = pin(&lt.span);
            t.sizePair = pin(sizePair);
            t.sizeArgPair = pin(sizeArg);
            CgRequestHostImage(&src, &t);
        } else {
            // An image that cannot be locked still gets its size and name from the host, just no
            // pixels.
            CgRequestHostImage(&src, nullptr);
        }
    } else {
        CgRequestHostImage(&src, nullptr);
    }
    // Must come before the comparison below, which would run past the path if the host had filled
    // it to the last byte.
    endName(src);
    if (delivered(src) && std::strcmp(src.path, name.c_str()) != 0 && src.path[0])
        storeName(page, vClass, code, src.path);
    // An answer with a zero side counts as missing too. This is the one path that can return 1,
    // when the default mask was cleared; a picture that loads returns 0.
    if (!delivered(src) || src.width == 0 || src.height == 0) {
        missing(0);
        return mask ? PictureDefaultMask(mask) : 0;
    }
    if (info) {
        info->kindWord = src.kindWord == 0xFFFF ? 3 : src.kindWord;
        info->width = src.width;
        info->height = src.height;
    }
    // The host had its chance to fill the mask in the first request. If it is still empty, it is
    // built from a separate request that reuses this record, after info has taken its values.
    if (wantMask && mask[0] == 0 && mask[1] == 0) PictureBuildMask(page, &src, mask);
    return 0;
}

// ---- the image manager ----

void HostImageQuerySize(void*, const char* name, int* outWidth, int* outHeight) {
    ImageSourceRecord src = newSource(0, name);
    src.delivered = 1;
    CgRequestHostImage(&src, nullptr);
    const bool ok = delivered(src);
    // A host that does not answer gives 0 x 0, never the contents of an unanswered record.
    if (outWidth) *outWidth = ok ? src.width : 0;
    if (outHeight) *outHeight = ok ? src.height : 0;
}

int RegisterLayoutImage(void* userData, const char* name) {
    if (!name) return 0;
    int w = 0, h = 0;
    HostImageQuerySize(userData, name, &w, &h);
    // The name is registered even when the size came back as 0 x 0; RegisteredImageRender then
    // refuses to draw it.
    return IMRegisterImage(name, reinterpret_cast<ImageProvider>(RegisteredImageProvider), w, h, userData);
}

void RegisteredImageProvider(const char* name, void* pixels, int bytesPerRow, int firstRow, int endRow, void*) {
    if (name && pixels) RegisteredImageRender(name, pixels, bytesPerRow, firstRow, endRow);
}

int RegisteredImageRender(const char* name, void* pixels, int bytesPerRow, int firstRow, int endRow) {
    if (!name || !pixels || endRow <= firstRow) return 0;
    int w = 0, h = 0;
    IMGetImageWidthAndHeight(name, &w, &h);
    // Width and row count must fit the target's 16-bit fields. Larger requests are refused, not
    // cut, because the rectangle has to match them.
    if (w <= 0 || w > 65535 || endRow - firstRow > 65535) return 0;
    Pins pin;
    ImageSourceRecord src = newSource(0, name);
    src.delivered = 1;
    ImageTargetRecord t = newTarget();
    t.width = uint16_t(w);
    t.rows = uint16_t(endRow - firstRow);
    t.bitsPerPixel = 32;
    Span span{bytesPerRow, endRow - firstRow};
    // Left, top, right and end row, the end not included: rows 100 to 164 of a picture 200 wide
    // give {0, 100, 200, 164} and a target of 64 rows.
    int32_t rect[4] = {0, firstRow, w, endRow};
    t.rowAddress = pin(pixels);
    t.rowSpan = pin(&span);
    t.rect = pin(rect);
    t.marker = 0xFF;
    t.flags |= 0x40000u;  // bit 2 of byte 430
    if (!t.rowAddress || !t.rowSpan || !t.rect) return 0;
    return CgRequestHostImage(&src, &t);
}

namespace {

// The size request for a record's name; a new name the host answers goes into
// the record. Returns the name to use.
std::string refreshName(LAYOUT_REC* page, VLSHeader*& record, uint32_t flags) {
    // Class and code are read first because storing a new name can make the record again.
    const int vClass = record->vClass;
    const int16_t code = record->vCode;
    std::string name = recordName(record);
    ImageSourceRecord src = newSource(flags, name.c_str());
    src.delivered = 1;
    CgRequestHostImage(&src, nullptr);
    endName(src);
    if (delivered(src) && src.path[0] && name != src.path) {
        // The host's new name is used even if the pool has no room to store it; the record then
        // keeps the old one.
        name = src.path;
        // The record is passed by reference, so the calling function's pointer follows it to its
        // new place.
        if (VLSHeader* v = storeName(page, vClass, code, src.path)) record = v;
    }
    return name;
}

WrenImage* borrow(const std::string& name, bool scaled, int width, int height) {
    auto get = [&]() { return scaled ? IMGetScaledImage(name.c_str(), width, height) : IMGetImage(name.c_str()); };
    WrenImage* found = get();
    if (!found) {
        // One registration and one more try; the result is still null if the manager has no image
        // after that. A borrowed image must go back through IMReturnImage.
        RegisterLayoutImage(nullptr, name.c_str());
        found = get();
    }
    return found;
}

void fallback(LAYOUT_REC* page, WrenImage* image, int width, int height, int useDefaultLogo) {
    if (useDefaultLogo) LoadDefaultLogoImage(page, image, width, height);
    else ImageFillTransparencyPattern(image, 1);
}

}  // namespace

void LayoutFillImageFromRecord(LAYOUT_REC* page, WrenImage* image, VLSHeader* record, int maxWidth, int maxHeight,
                               int fillFlags, int useDefaultLogo) {
    if (!image) return;
    if (!record) {
        fallback(page, image, maxWidth, maxHeight, useDefaultLogo);
        return;
    }
    WrenLockInfo li{};
    const bool locked = WrenImageLock(&li, image, 0) != 0;
    // The smaller of the caller's limit and the image, so a scaled picture is never asked for
    // larger than the image it fills.
    const int width = std::min(maxWidth, image->width), height = std::min(maxHeight, image->height);
    const std::string name = refreshName(page, record, IMAGE_REQUEST_FILL);
    bool drawn = false;
    if (width > 0 && height > 0 && !name.empty()) {
        const bool scaled = (fillFlags & 0xC000) != 0;
        if (WrenImage* found = borrow(name, scaled, width, height)) {
            // A scaled picture is copied; if the copy fails, or the picture was not scaled, it is
            // tiled from the top left corner.
            if (!scaled || !WrenImageCopy(image, found)) CorvaneTileFill(image, found, 0, 0);
            IMReturnImage(found);
            drawn = true;
        }
    }
    if (!drawn) fallback(page, image, maxWidth, maxHeight, useDefaultLogo);
    if (locked) WrenImageUnlock(&li);
}

WrenImage* LayoutGetRecordImage(LAYOUT_REC* page, VLSHeader* record, int width, int height, int fillFlags) {
    if (!page || !record) return nullptr;
    const std::string name = refreshName(page, record, 0);
    if (name.empty()) return nullptr;
    const bool scaled = (fillFlags & 0xC000) != 0;
    // Only scaling needs a size; an unscaled picture is returned at its own size and the two
    // arguments are ignored.
    if (scaled && (width <= 0 || height <= 0)) return nullptr;
    return borrow(name, scaled, width, height);
}

// ---- the transparency pattern and the colour table ----

namespace {
// The engine's small colour table: red, green, blue, alpha.
const uint8_t kColourTable[16][4] = {
    {0, 0, 0, 255},       {25, 25, 25, 255},    {90, 90, 90, 255},    {173, 173, 173, 255},
    {255, 255, 255, 255}, {255, 0, 0, 255},     {0, 255, 0, 255},     {0, 0, 255, 255},
    {255, 255, 0, 255},   {0, 255, 255, 255},   {255, 0, 255, 255},   {128, 0, 0, 255},
    {0, 128, 0, 255},     {0, 0, 128, 255},     {128, 128, 0, 255},   {128, 128, 128, 255},
};
}  // namespace

uint32_t PaletteColorToPixel(int index) {
    // The index wraps at 16, so 17 reads entry 1 and no value can leave the table.
    const uint8_t* c = kColourTable[index & 15];
    // Packs blue into the lowest byte and sets alpha to 255: entry 5, red, becomes 0xFFFF0000.
    return uint32_t(c[2]) | uint32_t(c[1]) << 8 | uint32_t(c[0]) << 16 | 0xFF000000u;
}

void ImageFillTransparencyPattern(WrenImage* image, int enable) {
    if (!image) return;
    if (!enable) {
        WrenImageClear(image);
        return;
    }
    WrenLockInfo li{};
    if (WrenImageLock(&li, image, 0) && li.base) {
        const uint32_t dark = PaletteColorToPixel(1), light = PaletteColorToPixel(3);
        for (int y = 0; y < li.height; ++y) {
            // The stride is in bytes, so the row is found on the byte address before the cast to
            // pixels.
            auto* row = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
            // The colour depends on the row alone: rows 0 to 7 are dark, 8 to 15 light, and so on
            // in bands of eight.
            std::fill(row, row + li.width, (y & 8) ? light : dark);
        }
    }
    WrenImageUnlock(&li);
}
