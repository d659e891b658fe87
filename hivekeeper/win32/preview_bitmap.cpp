// Preview bitmaps through the image objects of wrenmix.
#include "preview_bitmap.h"

#include <cstring>
#include <vector>

#include "library_records.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace hivekeeper {

HBITMAP MakePreviewBitmap(DatabaseFile& database, uint32_t key) {
    LibraryRecordKey k(key);
    uint32_t source;
    int category;
    if (k.category() == kCategoryLayout) {
        source = PreviewCompanion(k).value;
        category = kCategoryCompanion;
    } else if (k.category() == kCategoryStyle) {
        source = key;
        category = kCategoryStyle;
    } else {
        return nullptr;
    }
    std::vector<uint8_t> data;
    PreviewPixels found;
    if (!database.ReadRecord(source, &data) || !FindPreviewPixels(category, data.data(), data.size(), &found))
        return nullptr;
    // The pixels may start at any byte of the record: copied into words first.
    std::vector<uint32_t> pixels((size_t)found.width * (size_t)found.height);
    memcpy(pixels.data(), found.pixels, pixels.size() * 4);
    WrenImage* image = WrenImageWrap(pixels.data(), found.width, found.height, found.width * 4);
    if (!image) return nullptr;
    HBITMAP bitmap = static_cast<HBITMAP>(WrenImageBitmapAt(image, found.width, found.height));
    WrenImageFree(image);
    return bitmap;
}

}  // namespace hivekeeper
