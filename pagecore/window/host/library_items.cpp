// Library slots: records, button pictures and tooltips, definitions through
// the host's library callback or the toolkit's library browser.
#include "window/host/library_items.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "corvane_transfer.h"
#include "framevault.h"
#include "image_sources.h"
#include "koval32.h"
#include "layout_ops.h"
#include "tundra32_dialogs.h"
#include "window/engine_state.h"
#include "window/grab/grab_maps_ids.h"
#include "window/host/library_requests.h"
#include "window/strings.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

// The request is the image library's source descriptor, the picture
// descriptor its target descriptor.
static_assert(sizeof(LibraryRequest) == sizeof(ImageSourceRecord) &&
              offsetof(LibraryRequest, name) == offsetof(ImageSourceRecord, path) &&
              offsetof(LibraryRequest, result) == offsetof(ImageSourceRecord, delivered) &&
              LIBRARY_REQUEST_KIND == KV_FORM_TAG);

namespace {

// All three are sent to a slot button. With the first two, wParam tells what is meant: kPicture or
// kTooltip when setting, kPictureClear when clearing.
enum : UINT { kSetAttribute = 0x40E, kClearAttribute = 0x40F, kPictureRect = 0x416 };
enum : WPARAM { kPicture = 0x5172, kPictureClear = 0x1172, kTooltip = 0x1D0 };
// The window property under this name remembers the bitmap a button shows, so that the next change
// of picture can delete it.
const char* const kBitmapProperty = "LibraryBitmap";

enum : uint32_t {
    kWithSlot = 0x10000,
    kLogoDefinition = 0x100000,
    kSlotDefinition = 0x40,
    kNotStillPick = 0x20000000,
};

// Either the flag or the kind is enough to select the textures library.
const char* libraryOf(int kind, int textures) { return textures || kind == LIBRARY_TEXTURES ? "Textures" : "Logos"; }
int lastSlot(int kind) { return kind == LIBRARY_TEXTURES ? TEXTURE_SLOT_LAST : LOGO_SLOT_LAST; }

// A button that does not answer the message leaves the rectangle empty, and its client area is
// used instead. With a null button the outputs are not touched.
bool pictureSize(HWND button, int32_t* w, int32_t* h) {
    RECT r{};
    if (!button) return false;
    SendMessageA(button, kPictureRect, 0, LPARAM(&r));
    if (r.right <= r.left || r.bottom <= r.top) GetClientRect(button, &r);
    *w = r.right - r.left;
    *h = r.bottom - r.top;
    return *w > 0 && *h > 0;
}

// The browser's context: where the delivered items go.
struct Browse {
    // Set by LibraryDefineItem before the browser opens and moved on by CgLibraryItemCallback with
    // each item. A buttonId of -1 means no buttons to update; a negative slot means that only the
    // picture is shown and no name is stored.
    LAYOUT_REC* page = nullptr;
    HWND dialog = nullptr;
    int buttonId = -1;
    int kind = LIBRARY_LOGOS;
    int slot = 0;
    int delivered = 0;
};
// One for the whole module, so only one browse can run at a time.
Browse g_browse;

void hintOf(int kind, char* text) { CgLoadString(nullptr, kind == LIBRARY_LOGOS ? IDS_LOGO_EMPTY : IDS_TEXTURE_EMPTY, text); }

void showFailure(HWND button, int kind) {
    if (!button) return;
    // The loaded bitmap passes to the button, which deletes it at the next change. If loading
    // fails, the null handle just clears the picture.
    HBITMAP b = static_cast<HBITMAP>(
        LoadImageA(static_cast<HINSTANCE>(CgModuleInstance()), "CG_LDERROR", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    LibraryButtonSetPicture(button, b);
    char text[CG_STRING_BYTES];
    hintOf(kind, text);
    LibraryButtonSetTooltip(button, text);
}

}  // namespace

std::string LibrarySlotName(LAYOUT_REC* page, int kind, int slot) {
    // The fourth argument selects the operation: 0 looks the record up, 1 makes one of the given
    // data size, 2 deletes it.
    VLSHeader* v = page ? LayoutFindVLSRecord(page, kind, int16_t(slot), 0, 0) : nullptr;
    if (!v) return {};
    // Record sizes count cells and include the header, so the name has size times
    // LAYOUT_CELL_BYTES minus the header. A record no larger than its header gives 0 rather than a
    // wrapped huge value, and strnlen then needs no terminator in the data.
    const size_t room = v->size * size_t(LAYOUT_CELL_BYTES) > VLS_HEADER_BYTES
                            ? v->size * size_t(LAYOUT_CELL_BYTES) - VLS_HEADER_BYTES
                            : 0;
    const char* data = reinterpret_cast<const char*>(v->data);
    return std::string(data, strnlen(data, room));
}

int LibrarySlotDefined(LAYOUT_REC* page, int kind, int slot) {
    // Tells only that a record exists; its name can still be empty.
    return page && LayoutFindVLSRecord(page, kind, int16_t(slot), 0, 0) ? 1 : 0;
}

int LibrarySlotSetName(LAYOUT_REC* page, int kind, int slot, const char* name) {
    if (!page || !name) return 0;
    // The name need not be terminated within LIBRARY_NAME_BYTES. One of 300 characters is cut to
    // 260, and the record is asked for 261 bytes to hold the zero as well.
    const size_t n = strnlen(name, LIBRARY_NAME_BYTES);
    VLSHeader* v = LayoutFindVLSRecord(page, kind, int16_t(slot), 1, int(n + 1));
    if (!v) return 0;
    std::memcpy(v->data, name, n);
    v->data[n] = 0;
    return 1;
}

void LibrarySlotDelete(LAYOUT_REC* page, int kind, int slot) {
    if (page) LayoutFindVLSRecord(page, kind, int16_t(slot), 2, 0);
}

// The button owns the bitmap from here on, and the caller must not delete it. With a null button
// nothing is taken over and the bitmap stays the caller's. Each call needs a fresh bitmap, as the
// remembered one is deleted.
void LibraryButtonSetPicture(void* button, void* bitmap) {
    HWND b = static_cast<HWND>(button);
    if (!b) return;
    if (bitmap) SendMessageA(b, kSetAttribute, kPicture, LPARAM(bitmap));
    else SendMessageA(b, kClearAttribute, kPictureClear, 0);
    // Done after the button was given its new picture or cleared, so it is not left showing a
    // deleted bitmap.
    if (HANDLE old = GetPropA(b, kBitmapProperty)) DeleteObject(old);
    if (bitmap) SetPropA(b, kBitmapProperty, bitmap);
    else RemovePropA(b, kBitmapProperty);
}

void LibraryButtonSetTooltip(void* button, const char* text) {
    if (button) SendMessageA(static_cast<HWND>(button), kSetAttribute, kTooltip, LPARAM(text ? text : ""));
}

void LibraryButtonReset(void* button, int kind) {
    LibraryButtonSetPicture(button, nullptr);
    char text[CG_STRING_BYTES];
    hintOf(kind, text);
    LibraryButtonSetTooltip(button, text);
}

void* LibraryImageBitmap(const char* name, int32_t width, int32_t height, LAYOUT_REC* page) {
    if (!name || !*name || width <= 0 || height <= 0) return nullptr;
    // Looks in the image manager first; only a miss registers the page's source for that name and
    // asks once more.
    WrenImage* image = IMGetImage(name);
    if (!image) {
        RegisterLayoutImage(page, name);
        image = IMGetImage(name);
    }
    if (!image) return nullptr;
    WrenImage* scaled = WrenImageCreate(width, height, 1);
    void* bitmap = nullptr;
    if (scaled && CorvaneScaleImage(scaled, image)) bitmap = WrenImageBitmapAt(scaled, width, height);
    // The image belongs to the manager and has to be returned on success and failure alike; the
    // scaled copy is this function's own and is freed.
    IMReturnImage(image);
    if (scaled) WrenImageFree(scaled);
    return bitmap;
}

int LibraryButtonShowImage(void* button, const char* name) {
    int32_t w = 0, h = 0;
    if (!pictureSize(static_cast<HWND>(button), &w, &h)) return 0;
    void* bitmap = LibraryImageBitmap(name, w, h, CgCurrentLayout());
    if (!bitmap) return 0;
    LibraryButtonSetPicture(button, bitmap);
    return 1;
}

// The block is only read here and stays the caller's to free. It is unlocked before the result is
// looked at, so a block without a picture does not stay locked.
void* LibraryBitmapFromTransfer(void* transfer) {
    HGLOBAL block = static_cast<HGLOBAL>(transfer);
    if (!block) return nullptr;
    const SIZE_T bytes = GlobalSize(block);
    const void* p = GlobalLock(block);
    if (!p) return nullptr;
    WrenImage* image = CorvaneImageFromTransfer(p, bytes);
    GlobalUnlock(block);
    if (!image) return nullptr;
    void* bitmap = WrenImageBitmapAt(image, image->width, image->height);
    WrenImageFree(image);
    return bitmap;
}

void LibraryShowItemName(void* button, int kind, int slot) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!button) return;
    // Also taken when there is no current page, since LibrarySlotDefined answers 0 for a null
    // page.
    if (!LibrarySlotDefined(page, kind, slot)) {
        LibraryButtonReset(button, kind);
        return;
    }
    const std::string name = LibrarySlotName(page, kind, slot);
    // A defined slot whose image cannot be found loses its picture but still gets its name as the
    // tooltip below.
    if (!LibraryButtonShowImage(button, name.c_str())) LibraryButtonSetPicture(button, nullptr);
    char tip[LIBRARY_NAME_BYTES + 1];
    std::snprintf(tip, sizeof tip, "%.260s", name.c_str());
    LibraryButtonSetTooltip(button, tip);
}

extern "C" int32_t CgLibraryItemCallback(void* request, void* transfer) {
    auto* r = static_cast<LibraryRequest*>(request);
    // Any result but 0 returns at once, so slot, button and count stay where they were.
    if (!r || r->result != 0) return 0;
    Browse& b = g_browse;
    void* bitmap = LibraryBitmapFromTransfer(transfer);
    HWND button = b.dialog && b.buttonId >= 0 ? GetDlgItem(b.dialog, b.buttonId) : nullptr;
    // The host's name: at most the field's 260 bytes, terminated here.
    char name[LIBRARY_NAME_BYTES + 1];
    std::memcpy(name, r->name, LIBRARY_NAME_BYTES);
    name[LIBRARY_NAME_BYTES] = 0;
    // The bitmap ends in one of two ways on each path: handed to the button, or deleted here.
    if (b.slot < 0) {
        if (button && bitmap) LibraryButtonSetPicture(button, bitmap);
        else if (bitmap) DeleteObject(bitmap);
    } else if (b.slot <= lastSlot(b.kind)) {
        if (button) {
            if (bitmap) LibraryButtonSetPicture(button, bitmap);
            LibraryButtonSetTooltip(button, name);
        } else if (bitmap) {
            DeleteObject(bitmap);
        }
        LibrarySlotSetName(b.page, b.kind, b.slot, name);
        ++b.delivered;
    } else if (bitmap) {
        DeleteObject(bitmap);
    }
    if (transfer) GlobalFree(static_cast<HGLOBAL>(transfer));
    // Moves on even past the last slot, so surplus items are dropped. Logos browsed from slot 34
    // with four items fill 34 and 35; the items for 36 and 37 are neither stored nor counted.
    if (b.slot >= 0) ++b.slot;
    if (b.buttonId >= 0) ++b.buttonId;
    return 0;
}

// Works in two ways: the browser, where the callback stores the names while the dialog runs, or a
// single host request, where the name, picture and tooltip are stored here from the answer.
// Without a page it returns -1, the same sign as a host failure.
int32_t LibraryDefineItem(LAYOUT_REC* page, void* dialog, int buttonId, int kind, int slot, int firstSlot,
                          int textures) {
    if (!page) return -1;
    // Keeps the kind in step with the library's name, so the records and the last slot match what
    // is browsed.
    if (textures) kind = LIBRARY_TEXTURES;
    HWND d = static_cast<HWND>(dialog);
    const char* library = libraryOf(kind, textures);
    const uint32_t every = LIBRARY_EVERY_REQUEST | kNotStillPick | kSlotDefinition |
                           (kind == LIBRARY_LOGOS ? kLogoDefinition : 0u);
    LibraryRequest r;
    std::memset(&r, 0, sizeof r);
    r.kind = LIBRARY_REQUEST_KIND;
    // Preset to failure, so a host that leaves the field alone counts as failed rather than as a
    // choice of the old name.
    r.result = -1;
    ImageTargetRecord t;
    std::memset(&t, 0, sizeof t);
    t.form = KV_FORM_TAG;
    t.pixelFormat = 0x600;
    t.bitsPerPixel = 32;
    t.marker = 0xFF;
    if (firstSlot >= 0) {
        r.flags = every | kWithSlot;
        // The slot argument plays no part here; counting starts at firstSlot, and buttonId names
        // the first button.
        g_browse = Browse{page, d, buttonId, kind, firstSlot, 0};
        // The request and target are on this stack and g_browse is cleared right after, so all
        // deliveries have to arrive before this call returns.
        TundraImageOpenDialog(GetActiveWindow(), &r, &t, reinterpret_cast<void*>(&CgLibraryItemCallback), &g_browse,
                              library, 0);
        const int delivered = g_browse.delivered;
        g_browse = Browse{};
        return delivered;
    }
    HWND button = d && buttonId >= 0 ? GetDlgItem(d, buttonId) : nullptr;
    // Sent to the host as the present choice and kept to tell later whether the name changed.
    const std::string current = LibrarySlotName(page, kind, slot);
    std::snprintf(r.name, sizeof r.name, "%s", current.c_str());
    r.flags = every | (slot >= 0 ? kWithSlot : 0u);
    // The button's picture size, and the slot the host leaves a delivered
    // picture's handle in.
    int32_t size[2] = {0, 0};
    // Without a button the size stays 0 by 0 and is passed on as such.
    if (button) pictureSize(button, &size[0], &size[1]);
    t.width = uint16_t(size[0]);
    t.rows = uint16_t(size[1]);
    HGLOBAL delivered = nullptr;
    // The descriptor's fields hold 32-bit handles in place of pointers. The variables behind them
    // must live through the host call, and the handles are released straight after it.
    t.globalOut = kvPinPointer(&delivered);
    t.sizePair = kvPinPointer(size);
    void* block[3] = {&r, &t, const_cast<char*>(library)};
    CgCallHostLibrary(block);
    kvUnpinPointer(t.globalOut);
    kvUnpinPointer(t.sizePair);
    // The host's name: at most the field's 260 bytes.
    const std::string chosen(r.name, strnlen(r.name, LIBRARY_NAME_BYTES));
    const int32_t result = r.result;
    // Cancelling changes neither record nor button. From here on each way out frees a delivered
    // block.
    if (result > 0) {
        if (delivered) GlobalFree(delivered);
        return result;
    }
    if (result < 0) {
        if (delivered) GlobalFree(delivered);
        showFailure(button, kind);
        return result;
    }
    // An unchanged name leaves the record alone. An undefined slot with an empty answer compares
    // "" with "" and so gets no record.
    if (current != chosen) LibrarySlotSetName(page, kind, slot, chosen.c_str());
    if (button) {
        // The delivered picture is preferred; without one the image is looked up by name, and if
        // that fails too the picture is cleared.
        void* bitmap = delivered ? LibraryBitmapFromTransfer(delivered) : nullptr;
        if (bitmap) LibraryButtonSetPicture(button, bitmap);
        else if (!LibraryButtonShowImage(button, chosen.c_str())) LibraryButtonSetPicture(button, nullptr);
        char tip[LIBRARY_NAME_BYTES + 1];
        std::snprintf(tip, sizeof tip, "%.260s", chosen.c_str());
        LibraryButtonSetTooltip(button, tip);
    }
    if (delivered) GlobalFree(delivered);
    return 0;
}

void LibraryRefreshSlotImages(LAYOUT_REC* page) {
    if (!page) return;
    // One bound serves both kinds, as 35 also covers the textures' last slot 31. Slots without a
    // record give an empty name and are passed over.
    for (int kind : {LIBRARY_LOGOS, LIBRARY_TEXTURES})
        for (int slot = 0; slot <= LOGO_SLOT_LAST; ++slot) {
            const std::string name = LibrarySlotName(page, kind, slot);
            if (!name.empty()) IMRefreshImage(name.c_str());
        }
}
