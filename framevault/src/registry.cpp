/*
 * Maps names to caller-supplied providers and calls the matching one when rows of an image are
 * needed. The map is guarded by lock_, which must be re-entrant, because methods already holding
 * it call IsRegistered, which enters it again.
 */
#include "registry.h"

#include <atomic>

namespace VLX {

static std::atomic<ImageRegistry*> g_registry{nullptr};
ImageRegistry* ImageRegistry::Current() { return g_registry; }
void ImageRegistry::SetCurrent(ImageRegistry* r) { g_registry = r; }

bool ImageRegistry::Register(const Name& name, ImageProvider provider, void* userData, int width, int height) {
    WriterSection w(lock_);
    // A second registration of a name is refused and the first stays in force; Unregister must
    // come before a replacement.
    if (IsRegistered(name) || width <= 0 || height <= 0 || !provider) return false;
    images_.emplace(name, RegisteredImage{provider, userData, width, height});
    return true;
}

void ImageRegistry::Unregister(const Name& name) {
    WriterSection w(lock_);
    if (IsRegistered(name)) images_.erase(name);
}

bool ImageRegistry::IsRegistered(const Name& name) {
    ReaderSection r(lock_);
    return images_.count(name) != 0;
}

void ImageRegistry::GetSize(const Name& name, int* width, int* height) {
    ReaderSection r(lock_);
    int w = 0, h = 0;
    if (IsRegistered(name)) {
        const RegisteredImage& e = images_.find(name)->second;
        w = e.width;
        h = e.height;
    }
    if (width) *width = w;
    if (height) *height = h;
}

bool ImageRegistry::FetchRows(const Name& name, const WrenLockInfo* info, int firstRow, int endRow) {
    // Held through the provider call, so an Unregister on another thread returns only after the
    // provider is done with userData.
    WriterSection w(lock_);
    if (!info || !IsRegistered(name)) return false;
    const RegisteredImage& e = images_.find(name)->second;
    // The provider gets the address of firstRow, not of row 0: with firstRow 10 and stride 256 it
    // is base + 2560.
    uint8_t* rows = info->base ? info->base + ptrdiff_t(firstRow) * info->stride : nullptr;
    // The provider writes its registered width: never more than the image holds.
    if (!e.provider || !rows || e.width > info->width || endRow > info->height) return false;
    e.provider(name.Text(), rows, info->stride, firstRow, endRow, e.userData);
    return true;
}

}  // namespace VLX
