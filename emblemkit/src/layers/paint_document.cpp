// Paint document storage: the layer manager's save and checked load.
#include "paint_document.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "datakeep.h"
#include "layer_images.h"
#include "paint_undo.h"
#include "private_layer_manager.h"
#include "wrenmix_blend.h"

using namespace emblemkit::layer_images;
namespace dh = paint_document_header;
namespace lh = paint_layer_header;
namespace keys = paint_document_keys;

namespace {

// The selection byte count is the last word, so a record of at least kSize bytes holds each word
// LoadDocument reads.
static_assert(dh::kSelectionBytes + 4 == dh::kSize, "the document header is 16 bytes");
static_assert(lh::kName + 1024 == lh::kWidth && lh::kMaskBytes + 4 == lh::kReserved && lh::kReserved + 28 == lh::kSize,
              "the layer header is 1,084 bytes");

// The format's byte counts are signed 32-bit; the image library's sides end at 65,536.
constexpr int64_t kMaxBytes = 0x7FFFFFFF, kMaxSide = 65536;
// zlib never inflates a byte to more than 1,032.
constexpr int64_t kMaxExpansion = 1032;


bool writeBlob(int32_t db, int32_t key, const uint8_t* raw, int64_t bytes) {
    if (bytes <= 0 || bytes > kMaxBytes) return false;
    // compressBound gives the worst case for this length, so compress cannot run out of room. It
    // then sets out to the real packed length, and only that many bytes are stored.
    uLongf out = compressBound(uLong(bytes));
    std::vector<uint8_t> packed(out);
    if (compress(packed.data(), &out, raw, uLong(bytes)) != Z_OK || out > uLongf(INT32_MAX)) return false;
    return DkWrite(db, &key, nullptr, packed.data(), int32_t(out)) == 1;
}

// A blob's stored record, kept only when it could inflate to bytes: a record
// claiming more than zlib's largest expansion is damage, found before a buffer of
// that size is made. Read once (a read checks the record whole).
class StoredBlob {
public:
    // bytes is the inflated length the caller expects. A record of 100 bytes can yield at most
    // 103,200, so it is kept for a 200 x 200 plane (40,000) but dropped for 200 x 200 pixels
    // (160,000). Clearing data_ after the free keeps the destructor from freeing it again.
    StoredBlob(int32_t db, int32_t key, int64_t bytes) : bytes_(bytes) {
        data_ = DkRead(db, &key, nullptr, &size_);
        if (data_ && (size_ <= 0 || bytes > kMaxExpansion * int64_t(size_))) {
            DkFree(data_);
            data_ = nullptr;
        }
    }
    ~StoredBlob() { DkFree(data_); }
    // The object owns a raw record pointer; a copy would free the same record twice.
    StoredBlob(const StoredBlob&) = delete;
    StoredBlob& operator=(const StoredBlob&) = delete;
    explicit operator bool() const { return data_ != nullptr; }
    // Inflates into exactly the expected bytes of out; false otherwise.
    bool inflate(uint8_t* out) const {
        // uncompress takes length as the room in out and returns the bytes made. A longer stream
        // fails for lack of room, and a shorter one is caught by the comparison with bytes_.
        uLongf length = uLongf(bytes_);
        return data_ && uncompress(out, &length, static_cast<const Bytef*>(data_), uLong(size_)) == Z_OK &&
               int64_t(length) == bytes_;
    }

private:
    void* data_ = nullptr;
    int32_t size_ = 0;
    int64_t bytes_;
};

// Inflates a blob into rows packed as the blob's are (in place), or else through
// a packed buffer (not zero-filled: only a blob of exactly that length is used)
// handed to unpack.
template <class Unpack>
bool inflateRows(const StoredBlob& stored, uint8_t* rows, bool packed, int64_t bytes, Unpack unpack) {
    if (packed) return stored.inflate(rows);
    // An exception here would leak the image or plane the caller holds by raw pointer; a null
    // buffer becomes false, and the caller frees it.
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!raw || !stored.inflate(raw.get())) return false;
    unpack(raw.get());
    return true;
}

// The 64-bit parameters keep the product from overflowing. The byte limit can refuse sides that
// pass on their own: 30,000 x 20,000 x 4 is 2,400,000,000, above 2,147,483,647.
bool sizeOk(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h * 4 <= kMaxBytes; }

}  // namespace

bool WritePixelBlob(int32_t db, int32_t key, int32_t w, int32_t h, const WrenImage* image) {
    // The buffer is sized from w and h but ImageToRaw is handed only the image, so the two sizes
    // must agree exactly.
    if (!image || !sizeOk(w, h) || image->width != w || image->height != h) return false;
    std::vector<uint8_t> raw(size_t(w) * size_t(h) * 4);
    ImageToRaw(raw.data(), image);
    return writeBlob(db, key, raw.data(), int64_t(raw.size()));
}

bool WritePlaneBlob(int32_t db, int32_t key, int32_t w, int32_t h, const CorvanePlane* plane) {
    // A plane takes one byte per pixel, yet sizeOk still applies the four-byte limit, so masks and
    // pixels share one range of sizes.
    if (!plane || !sizeOk(w, h) || plane->width != w || plane->height != h) return false;
    std::vector<uint8_t> raw(size_t(w) * size_t(h));
    PlaneToRaw(raw.data(), plane);
    return writeBlob(db, key, raw.data(), int64_t(raw.size()));
}

WrenImage* ReadPixelBlob(int32_t db, int32_t key, int32_t w, int32_t h) {
    if (!sizeOk(w, h)) return nullptr;
    const int64_t bytes = int64_t(w) * h * 4;
    // The record is read before the image is created, so a missing or impossible blob costs no
    // image allocation.
    StoredBlob stored(db, key, bytes);
    WrenImage* image = stored ? WrenImageCreate(w, h, 1) : nullptr;
    if (!image) return nullptr;
    // A stride of w * 4 means rows without padding, which can be inflated in place. With w = 101 a
    // row is 404 bytes; any other stride goes through RawToImage.
    if (!inflateRows(stored, reinterpret_cast<uint8_t*>(image->pixels), image->stride == w * 4, bytes,
                     [&](const uint8_t* raw) { RawToImage(image, raw); })) {
        WrenImageFree(image);
        return nullptr;
    }
    return image;
}

// Returns a plane the caller must free with CorvanePlaneFree, or null when the size, the record,
// the allocation or the inflation fails.
CorvanePlane* ReadPlaneBlob(int32_t db, int32_t key, int32_t w, int32_t h) {
    if (!sizeOk(w, h)) return nullptr;
    const int64_t bytes = int64_t(w) * h;
    StoredBlob stored(db, key, bytes);
    CorvanePlane* plane = stored ? CorvanePlaneCreate(w, h) : nullptr;
    if (!plane) return nullptr;
    if (!inflateRows(stored, plane->rows, plane->pitch == w, bytes, [&](const uint8_t* raw) { RawToPlane(plane, raw); })) {
        CorvanePlaneFree(plane);
        return nullptr;
    }
    return plane;
}

// A failed write does not stop the save: the remaining parts are still written, and ok carries the
// failure to the result.
bool PrivateLayerManager::SaveDocument(int32_t db) {
    if (db <= 0) return false;
    bool ok = true;
    const int32_t remembered = active_;
    const int32_t count = int32_t(layers_.size());
    // Layers first, then the selection and the flat picture, the header last:
    // a file cut short before the header holds no document.
    for (int32_t n = 1; n <= count; ++n) {
        // The zero fill matters: a byte count left at 0 marks a blob that was not stored, and the
        // reserved bytes get a fixed value.
        uint8_t head[lh::kSize] = {};
        LayerRecord* l = Layer(n);
        putWord(head + lh::kOpacity, l->opacity);
        putWord(head + lh::kVisible, l->visible ? 1 : 0);
        std::memcpy(head + lh::kName, l->name, sizeof l->name);
        head[lh::kName + 1023] = 0;
        if (l->pixels) {
            const bool written = WritePixelBlob(db, keys::pixels(n), width_, height_, l->pixels);
            ok = ok && written;
            // This is the unpacked size, not the stored one, and is set only after a successful
            // write. For 640 x 480 it is 1,228,800, and the mask count below is 307,200;
            // LoadDocument demands exactly these values.
            if (written) putWord(head + lh::kPixelBytes, int32_t(int64_t(width_) * height_ * 4));
        }
        if (PaintEngine* e = engineOn(l)) {
            CorvanePlane* mask = PaintEngineCopyChannel(e, 8);
            const bool written = mask && WritePlaneBlob(db, keys::mask(n), width_, height_, mask);
            ok = ok && written;
            if (written) putWord(head + lh::kMaskBytes, int32_t(int64_t(width_) * height_));
            CorvanePlaneFree(mask);
        }
        putWord(head + lh::kWidth, width_);
        putWord(head + lh::kHeight, height_);
        const int32_t key = keys::layer(n);
        // The write stands left of && so that an earlier failure cannot skip it.
        ok = DkWrite(db, &key, nullptr, head, lh::kSize) == 1 && ok;
    }
    uint8_t header[dh::kSize] = {};
    putWord(header + dh::kLayerCount, count);
    putWord(header + dh::kWidth, width_);
    putWord(header + dh::kHeight, height_);
    if (selection_ && !IsSelectionEmpty()) {
        CorvanePlane* mask = GetSelectionMask();
        const bool written = mask && WritePlaneBlob(db, keys::kSelection, width_, height_, mask);
        ok = ok && written;
        if (written) putWord(header + dh::kSelectionBytes, int32_t(int64_t(width_) * height_));
        CorvanePlaneFree(mask);
    }
    // The flat picture: the layers alone, whatever background the view composites.
    if (WrenImage* flat = newImage(width_, height_)) {
        WrenImageClear(flat);
        for (LayerRecord* l : layers_)
            if (l->pixels && l->visible && l->opacity > 0) WrenImageBlendOver(l->pixels, flat, l->opacity);
        ok = WritePixelBlob(db, keys::kFlattened, width_, height_, flat) && ok;
        WrenImageFree(flat);
    } else {
        ok = false;
    }
    const int32_t key = keys::kHeader;
    ok = DkWrite(db, &key, nullptr, header, dh::kSize) == 1 && ok;
    const bool restored = remembered == active_ || SetActiveLayer(remembered);
    return ok && restored;
}

// A handle of 0 or less changes nothing, but past that the old document is cleared before the file
// is checked. The result speaks only for the document header: a layer with a damaged blob loses
// its pixels or mask and the load still returns true.
bool PrivateLayerManager::LoadDocument(int32_t db) {
    if (db <= 0) return false;
    clearDocument();
    int32_t size = 0;
    const int32_t headerKey = keys::kHeader;
    auto* header = static_cast<uint8_t*>(DkRead(db, &headerKey, nullptr, &size));
    bool sound = header && size >= dh::kSize;
    // Going through uint32_t turns a stored -1 into 4,294,967,295; as a negative number it would
    // pass the comparison with the record count.
    const int64_t count = sound ? int64_t(uint32_t(getWord(header + dh::kLayerCount))) : 0;
    const int64_t w = sound ? getWord(header + dh::kWidth) : 0, h = sound ? getWord(header + dh::kHeight) : 0;
    const int64_t selectionBytes = sound ? getWord(header + dh::kSelectionBytes) : 0;
    DkFree(header);
    // Outside input: a size the images cannot have, or more layers than the file has records, is no document.
    sound = sound && sizeOk(w, h) && count <= DkRecordCount(db);
    if (sound) {
        width_ = int32_t(w);
        height_ = int32_t(h);
        release(spare_);
        PaintSelectionRelease(selection_);
        selection_ = PaintSelectionCreate(width_, height_);
        for (int32_t n = 1; n <= int32_t(count); ++n) {
            // The layer is inserted before its header is read, so a missing header still leaves a
            // layer in this place and the later ones keep their numbers.
            LayerRecord* l = Layer(insert(n));
            int32_t length = 0;
            const int32_t key = keys::layer(n);
            auto* head = static_cast<uint8_t*>(DkRead(db, &key, nullptr, &length));
            // A header cut short or of another document's size counts as missing.
            if (head && length >= lh::kSize && getWord(head + lh::kWidth) == w && getWord(head + lh::kHeight) == h) {
                l->opacity = std::clamp(getWord(head + lh::kOpacity), 0, 255);
                l->visible = getWord(head + lh::kVisible) ? 1 : 0;
                const char* name = reinterpret_cast<const char*>(head + lh::kName);
                const size_t n1023 = strnlen(name, 1023);
                std::memcpy(l->name, name, n1023);
                l->name[n1023] = 0;
                const int64_t pixelBytes = getWord(head + lh::kPixelBytes), maskBytes = getWord(head + lh::kMaskBytes);
                if (pixelBytes == w * h * 4) l->pixels = ReadPixelBlob(db, keys::pixels(n), width_, height_);
                // The engine is built on the layer's pixels, so a mask without them is ignored.
                if (maskBytes == w * h && l->pixels)
                    if (CorvanePlane* mask = ReadPlaneBlob(db, keys::mask(n), width_, height_)) {
                        l->engine = PaintEngineCreateWithAlphaPlane(l->pixels, mask);
                        CorvanePlaneFree(mask);
                    }
            }
            DkFree(head);
        }
        if (selectionBytes == w * h && !layers_.empty())
            if (CorvanePlane* mask = ReadPlaneBlob(db, keys::kSelection, width_, height_)) {
                // The selection is set through an engine, and an engine needs an active layer,
                // hence the test for an empty list above. Without an engine the stored selection
                // is dropped and the load goes on.
                SetActiveLayer(1);
                prepareEngine();
                if (engine_) {
                    PaintEngineSetChannel(engine_, 7, mask);
                    PaintEngineCommitStep(engine_);
                }
                CorvanePlaneFree(mask);
            }
    }
    // These steps also run after a refused file, so listeners learn that the old document is gone.
    SetActiveLayer(1);
    documentReset_.Notify(this);
    NotifyLayerChanged(0, 1);
    documentLoaded_.Notify(this);
    RebuildComposites();
    return sound;
}
