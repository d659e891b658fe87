// The image endpoint (image files through the toolkit's image dialogs and the image
// library) and the scrap-book endpoint (images of scrap-book items).
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge_endpoints.h"
#include "corvane_item.h"
#include "endpoint_common.h"
#include "hwb32.h"
#include "koval32.h"
#include "tundra32_dialogs.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace {

using bridge::ImageSizeBytes;
using bridge::ImageSizeHeight;
using bridge::ImageSizeWidth;
using bridge::ImageSizeWord;


// Pins an address for a record's 32-bit slot for the life of the object.
struct Pin {
    uint32_t handle;
    explicit Pin(void* p) : handle(kvPinPointer(p)) {}
    ~Pin() { kvUnpinPointer(handle); }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
};

// The library the image dialogs show, by format.
std::string libraryName(uint32_t format) {
    switch (format) {
    case 1: return "Stills";
    case 3: return "Logos";
    case 4: return "Textures";
    case 5: return "Backgrounds";
    default: return BridgeEndpointSettingsPath(&BridgeHostInstance);
    }
}

void* newBlock(uintptr_t size) {
    uint64_t bytes = ImageSizeBytes(size);
    if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
    void* p = std::calloc(1, size_t(bytes));
    return p;
}

void freeBlock(void*& data) {
    std::free(data);
    data = nullptr;
}

// Locks an image for its pixels and tells the library's views that it is in use.
bool lockImage(WrenImage* image, WrenLockInfo* info) {
    if (!image || !WrenImageLock(info, image, nullptr)) return false;
    WrenImagePublish(image);
    return true;
}

// The source descriptor's image (a file, or a global block of image bytes) into
// 32-bit rows.
bool loadRows(ImageSourceRecord* source, uint8_t* base, int32_t stride, int32_t width, int32_t height) {
    int32_t span[2] = {stride, height};
    Pin rows(base), spanPin(span);
    ImageTargetRecord t{};
    t.form = KV_FORM_TAG;
    t.pixelFormat = KV_PIXELS;
    t.width = uint16_t(width);
    t.rows = uint16_t(height);
    t.bitsPerPixel = 32;
    t.rowAddress = rows.handle;
    t.rowSpan = spanPin.handle;
    return rows.handle && spanPin.handle && kvConvert(source, &t) == KV_OK;
}

bool loadImage(ImageSourceRecord* source, WrenImage* image) {
    WrenLockInfo info{};
    if (!lockImage(image, &info)) return false;
    bool ok = loadRows(source, info.base, info.stride, info.width, info.height);
    WrenImageUnlock(&info);
    return ok;
}

// The pixels at base go to a file of the operator's choice (the image save dialog).
bool savePixels(uint8_t* base, int32_t stride, int32_t width, int32_t height, uint32_t format) {
    int32_t span[2] = {stride, height};
    Pin pixels(base), spanPin(span);
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    s.pixels = pixels.handle;
    s.rowSpan = spanPin.handle;
    s.width = uint16_t(width);
    s.height = uint16_t(height);
    s.bitsPerPixel = 32;
    s.pixelFormat = KV_PIXELS;
    ImageTargetRecord t{};
    t.form = KV_FORM_TAG;
    std::string library = libraryName(format);
    int r = bridge::ThreadModal(
        [&] { return TundraImageSaveDialog(bridge::HostMainWindow(), &s, &t, nullptr, library.c_str(), 0); });
    return r == KV_OK;
}

bool saveImage(WrenImage* image, uint32_t format) {
    WrenLockInfo info{};
    if (!lockImage(image, &info)) return false;
    bool ok = savePixels(info.base, info.stride, info.width, info.height, format);
    WrenImageUnlock(&info);
    return ok;
}

ImageSourceRecord* newDescriptor() {
    auto* d = static_cast<ImageSourceRecord*>(std::calloc(1, sizeof(ImageSourceRecord)));
    if (d) d->form = KV_FORM_TAG;
    return d;
}

// Import prepare: the file the record names (its header read), else the operator's
// choice in the image open dialog.
ImageSourceRecord* prepareDescriptor(const ComponentExchangeRecord& r) {
    ImageSourceRecord* d = newDescriptor();
    if (!d) return nullptr;
    bool ok;
    if (r.spec) {
        bridge::CopyCut(d->path, sizeof d->path, static_cast<const char*>(r.spec));
        ok = kvConvert(d, nullptr) == KV_OK;
    } else {
        std::string library = libraryName(r.format.format);
        // The toolkit answers non-zero for a choice.
        ok = bridge::ThreadModal([&] {
                 return TundraImageOpenDialog(bridge::HostMainWindow(), d, nullptr, nullptr, nullptr, library.c_str(), 0);
             }) != 0;
        if (ok) {
            ImageSourceRecord kept = *d;
            std::memset(d, 0, sizeof *d);
            d->form = KV_FORM_TAG;
            std::memcpy(d->path, kept.path, sizeof d->path);
            d->width = kept.width;
            d->height = kept.height;
        }
    }
    if (!ok) {
        std::free(d);
        return nullptr;
    }
    return d;
}

// The create and release steps of the image endpoint's two media (an image, or
// 32-bit pixels in a memory block) around the transfer.
template <class Transfer>
intptr_t mediaSteps(uint32_t flags, ComponentExchangeRecord& r, Transfer transfer) {
    const bool image = r.format.medium == EXCHANGE_MEDIUM_IMAGE;
    if (!image && r.format.medium != EXCHANGE_MEDIUM_MEMORY) return 0;
    intptr_t result = 1;
    if (flags & EXCHANGE_STEP_CREATE) {
        if (image) {
            result = bridge::CreateExchangeImage(r);
        } else {
            if (!r.data) r.data = newBlock(r.size);
            result = r.data != nullptr;
        }
    }
    if ((flags & EXCHANGE_STEP_TRANSFER) && result) result = transfer(image);
    if (flags & EXCHANGE_STEP_RELEASE) {
        if (image)
            bridge::DropExchangeImage(r.data);
        else
            freeBlock(r.data);
    }
    return result;
}

intptr_t imageImport(uint32_t flags, ComponentExchangeRecord& r) {
    if (flags & EXCHANGE_STEP_PREPARE) {
        ImageSourceRecord* d = prepareDescriptor(r);
        if (!d) {
            r.spec = nullptr;
            return 0;
        }
        r.spec = d;
        r.size = ImageSizeWord(d->width, d->height);
    }
    auto* d = static_cast<ImageSourceRecord*>(r.spec);
    intptr_t result = mediaSteps(flags, r, [&](bool image) -> intptr_t {
        if (!d) return 0;
        if (image) {
            // Without an image given, one of the file's size.
            if (!r.data) {
                if ((!d->width || !d->height) && kvConvert(d, nullptr) != KV_OK) return 0;
                r.data = bridge::NewExchangeImage(ImageSizeWord(d->width, d->height));
            }
            return loadImage(d, static_cast<WrenImage*>(r.data));
        }
        uint32_t w = ImageSizeWidth(r.size), h = ImageSizeHeight(r.size);
        return r.data && w && h &&
               loadRows(d, static_cast<uint8_t*>(r.data), int32_t(w * 4), int32_t(w), int32_t(h));
    });
    if (flags & EXCHANGE_STEP_END) {
        std::free(r.spec);
        r.spec = nullptr;
    }
    return result;
}

intptr_t imageExport(uint32_t flags, ComponentExchangeRecord& r) {
    return mediaSteps(flags, r, [&](bool image) -> intptr_t {
        if (image) return saveImage(static_cast<WrenImage*>(r.data), r.format.format);
        uint32_t w = ImageSizeWidth(r.size), h = ImageSizeHeight(r.size);
        WrenImage* wrap = r.data && w && h ? WrenImageWrap(r.data, int32_t(w), int32_t(h), int32_t(w * 4)) : nullptr;
        bool ok = wrap && saveImage(wrap, r.format.format);
        WrenImageFree(wrap);
        return ok;
    });
}

// The image a scrap-book item's slot stands for: a block holding a file name, or
// a block of image bytes (a packed DIB or an image file's bytes), in a descriptor.
struct ItemSource {
    ImageSourceRecord d{};
    uint32_t blockPin = 0;
    ~ItemSource() { kvUnpinPointer(blockPin); }
};

bool itemSlotSource(const ScrapbookItem* item, int slot, ItemSource& out) {
    HGLOBAL block = static_cast<HGLOBAL>(SB_ItemGetBlock(item, slot));
    if (!block) return false;
    std::memset(&out.d, 0, sizeof out.d);
    out.d.form = KV_FORM_TAG;
    out.blockPin = kvPinPointer(block);
    out.d.globalBlock = out.blockPin;
    if (kvConvert(&out.d, nullptr) == KV_OK) return true;
    // Not image bytes: a file name, ended within the block.
    out.d.globalBlock = 0;
    SIZE_T size = GlobalSize(block);
    const char* p = size ? static_cast<const char*>(GlobalLock(block)) : nullptr;
    if (!p) return false;
    size_t n = strnlen(p, size);
    bool isName = n > 0 && n < size && n < sizeof out.d.path;
    if (isName) std::memcpy(out.d.path, p, n);
    GlobalUnlock(block);
    return isName && kvConvert(&out.d, nullptr) == KV_OK;
}

// The item's image: its seventh word, else its sixth (type 2: the seventh only).
bool itemSource(const ScrapbookItem* item, ItemSource& out) {
    if (!item) return false;
    if (itemSlotSource(item, SB_SLOT_IMAGE, out)) return true;
    return item->kind != SB_KIND_PAGE && itemSlotSource(item, SB_SLOT_DATA, out);
}

bool loadableKind(uint32_t kind) {
    return kind == SB_KIND_IMAGE || kind == SB_KIND_IMAGE4 || kind == SB_KIND_TEXTURE || kind == SB_KIND_PAGE;
}

intptr_t scrapbookExchange(uint32_t flags, ComponentExchangeRecord& r) {
    if (r.format.medium != EXCHANGE_MEDIUM_IMAGE) return 0;
    intptr_t result = 1;
    if (flags & EXCHANGE_STEP_RECEIVER) {
        // Into the scrap book: the item given in the extra word takes the image.
        if (flags & EXCHANGE_STEP_CREATE) {
            result = bridge::CreateExchangeImage(r);
        }
        if ((flags & EXCHANGE_STEP_TRANSFER) && result) {
            auto* item = reinterpret_cast<ScrapbookItem*>(r.extra);
            result = item && r.data && CorvaneItemSetImage(item, static_cast<WrenImage*>(r.data));
            if (result)
                item->kind = r.format.format == 3 ? SB_KIND_IMAGE4 : r.format.format == 4 ? SB_KIND_TEXTURE
                                                                                          : SB_KIND_IMAGE;
        }
        if (flags & EXCHANGE_STEP_RELEASE) bridge::DropExchangeImage(r.data);
        return result;
    }
    // From the scrap book: the item rides in the record's request pointer.
    auto* item = static_cast<const ScrapbookItem*>(r.spec);
    if (flags & EXCHANGE_STEP_PREPARE) {
        ItemSource s;
        if (!itemSource(item, s)) return 0;
        r.size = ImageSizeWord(s.d.width, s.d.height);
    }
    if (flags & EXCHANGE_STEP_CREATE) {
        result = bridge::CreateExchangeImage(r);
    }
    if ((flags & EXCHANGE_STEP_TRANSFER) && result) {
        ItemSource s;
        result = item && loadableKind(item->kind) && r.data && itemSource(item, s) &&
                 loadImage(&s.d, static_cast<WrenImage*>(r.data));
        if (!result) bridge::DropExchangeImage(r.data);
    }
    if (flags & EXCHANGE_STEP_RELEASE) bridge::DropExchangeImage(r.data);
    return result;
}

template <intptr_t (*Step)(uint32_t, ComponentExchangeRecord&)>
intptr_t exchange(uint32_t flags, void* data) {
    if (!data) return 0;
    ComponentExchangeRecord r;
    ExchangeRecordRead(data, &r);
    intptr_t result = Step(flags, r);
    ExchangeRecordWrite(data, &r);
    return result;
}

intptr_t imageStep(uint32_t flags, ComponentExchangeRecord& r) {
    return (flags & EXCHANGE_STEP_RECEIVER) ? imageExport(flags, r) : imageImport(flags, r);
}

}  // namespace

extern "C" intptr_t ImageEndpointNotify(ComponentInstance* self, ComponentInstance* partner, uint32_t code,
                                        uint32_t flags, void* data) {
    if (code == CN_EXCHANGE) return exchange<imageStep>(flags, data);
    return bridge::EndpointLifecycle(self, partner, code, EXCHANGE_IMAGE_FORMATS, ExchangeImageFormats);
}

extern "C" intptr_t ScrapbookEndpointNotify(ComponentInstance* self, ComponentInstance* partner, uint32_t code,
                                            uint32_t flags, void* data) {
    if (code == CN_EXCHANGE) return exchange<scrapbookExchange>(flags, data);
    return bridge::EndpointLifecycle(self, partner, code, EXCHANGE_SCRAPBOOK_FORMATS, ExchangeScrapbookFormats);
}
