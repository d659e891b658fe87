/*
 * Loads a named image lazily, by ranges of rows, into pool memory and lends it out whole or as
 * views. Get and GetSection create the image on first use, take a hold, and let MakeRowsResident
 * read what is missing through LoadRows and LoadImageRows, which asks the registry provider or the
 * store loader. Return drops the hold, and Unload gives the memory back once the count is zero.
 * Rows from firstRow_ up to, but not including, endRow_ count as resident. lock_ guards this state
 * and is entered again by nested calls.
 */
#include "image_file.h"

#include <algorithm>
#include <cstring>

#include "corvane.h"
#include "depotshim.h"
#include "platform.h"
#include "pool.h"
#include "registry.h"

namespace VLX {

namespace {

void FillSource(ImageSourceRecord& s, const Name& name) {
    // Clearing the whole record also supplies the NUL that strncpy leaves out when the path fills
    // the buffer.
    std::memset(&s, 0, sizeof s);
    s.form = KV_FORM_TAG;
    std::strncpy(s.path, name.Text(), sizeof s.path - 1);  // at most 259 bytes and the NUL
}

bool IsRegistered(const Name& name) {
    ImageRegistry* r = ImageRegistry::Current();
    return r && r->IsRegistered(name);
}

// An address in a record's 4-byte slot, for the duration of one call.
struct Pin {
    uint32_t h;
    explicit Pin(void* p) : h(kvPinPointer(p)) {}
    ~Pin() { kvUnpinPointer(h); }
};

}  // namespace

void QueryImageSize(const Name& name, int* width, int* height) {
    // Nothing is asked when neither output is wanted, so no loader call is wasted.
    if (!name.Usable() || (!width && !height)) return;
    if (IsRegistered(name)) {
        ImageRegistry::Current()->GetSize(name, width, height);
        return;
    }
    ImageSourceRecord s;
    FillSource(s, name);
    // A null target asks for the source's size without pixels. The loader answers 0 for success
    // and fills width and height in the record.
    if (DepotLoadImage(&s, nullptr) != 0) return;
    if (height) *height = s.height;
    if (width) *width = s.width;
}

int QueryImageWidth(const Name& name) {
    int w = 0;
    QueryImageSize(name, &w, nullptr);
    return w;
}

int QueryImageHeight(const Name& name) {
    int h = 0;
    QueryImageSize(name, nullptr, &h);
    return h;
}

bool LoadImageRows(const Name& name, const WrenLockInfo& info, int first, int end) {
    // At least one row is asked for: first 100 and end 100 become rows 100 to 101.
    end = std::max(first + 1, end);
    if (IsRegistered(name)) return ImageRegistry::Current()->FetchRows(name, &info, first, end);
    // The record keeps width and row count in 16 bits. A width of 65536 would be stored as 0, so
    // larger values are refused before the casts.
    if (first < 0 || end > info.height || info.width > 0xFFFF || end - first > 0xFFFF) return false;
    ImageSourceRecord s;
    FillSource(s, name);
    ImageTargetRecord t;
    std::memset(&t, 0, sizeof t);
    // The record takes addresses of these two arrays, so they must live until the loader has
    // returned.
    int32_t span[2] = {info.stride, end - first};
    int32_t rect[4] = {0, first, info.width, end};
    // The row offset is computed as ptrdiff_t, since first times stride can exceed an int in a
    // large image. The pins are undone after the return value has been computed, so the handles
    // stay good throughout the call.
    Pin row(info.base + ptrdiff_t(first) * info.stride), spanPin(span), rectPin(rect);
    t.form = KV_FORM_TAG;
    t.pixelFormat = 0x0600;
    t.width = uint16_t(info.width);
    t.rows = uint16_t(end - first);
    t.bitsPerPixel = 32;
    t.rowAddress = row.h;
    t.rowSpan = spanPin.h;
    t.marker = 255;
    t.rect = rectPin.h;
    t.flags = 0x00040000;
    return DepotLoadImage(&s, &t) == 0;
}

ImageFile::ImageFile(const Name& name) : name_(name) {}

ImageFile::~ImageFile() {
    WriterSection w(lock_);
    FreeViews();
    // Unload refuses while holds remain, so the count is cleared to let the memory go.
    holds_ = 0;
    Unload();
}

void ImageFile::FreeViews() {
    for (WrenImage* v : views_) WrenImageFree(v);
    for (WrenImage* v : spares_) WrenImageFree(v);
    views_.clear();
    spares_.clear();
}

WrenImage* ImageFile::Get() {
    EnsureCreated();
    WriterSection w(lock_);
    if (!image_ || IsStale()) return nullptr;
    // The hold is taken before the rows are read. Unload acts only at a count of zero, so it
    // cannot take image_ away while it is being filled.
    ++holds_;
    if (!MakeRowsResident(0, image_->height)) {
        // Failed rows are not served: the caller gets no image. Nothing counts as
        // resident now, so memory committed for the rows would be seen by no
        // trimming: an image that nobody holds gives it back at once.
        holds_ = std::max(holds_ - 1, 0);
        if (holds_ == 0) Unload();
        return nullptr;
    }
    lastUsed_ = platform::TickCount();
    return image_;
}

WrenImage* ImageFile::GetSection(Rect r) {
    EnsureCreated();
    // Swapped edges are put in order first, because the row range and the width and height below
    // are computed from them.
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left > r.right) std::swap(r.left, r.right);
    WriterSection w(lock_);
    if (!image_ || IsStale()) return nullptr;
    ++holds_;
    // Only the rows are narrowed; they are loaded at full image width, whatever left and right
    // say.
    const bool loaded = MakeRowsResident(r.top, r.bottom);
    WrenImage* view = loaded ? TakeView() : nullptr;
    if (view && !WrenViewRestrict(view, r.left, r.top, r.right - r.left, r.bottom - r.top)) {
        // An empty rectangle, or one outside the image: no section.
        ParkView(view);
        view = nullptr;
    }
    if (view) {
        // Only views in this list are accepted back by Owns and Return.
        views_.push_back(view);
        WrenLockInfo info{};
        if (WrenImageLock(&info, view, 0)) WrenImageUnlock(&info);
    } else {
        // Without a view the hold taken above is given back. If the rows did load, they stay
        // resident for a later request.
        holds_ = std::max(holds_ - 1, 0);
        if (!loaded && holds_ == 0) Unload();  // as for a failed Get: the memory goes back
    }
    // Stamped even when no section results. The cache frees idle files in the order of this tick.
    lastUsed_ = platform::TickCount();
    return view;
}

bool ImageFile::Owns(const WrenImage* image) {
    ReaderSection r(lock_);
    CheckSource();
    if (!image) return false;
    // Compares addresses only, so a pointer from elsewhere is not read through. Parked views are
    // not in views_ and do not count as owned.
    return image == image_ || std::find(views_.begin(), views_.end(), image) != views_.end();
}

void ImageFile::Return(WrenImage* image) {
    if (!Owns(image)) return;
    WriterSection w(lock_);
    if (image == image_) {
        holds_ = std::max(holds_ - 1, 0);
    } else {
        auto it = std::find(views_.begin(), views_.end(), image);
        // The lock was free between Owns and the writer section, so the view is searched for
        // again. If another thread has returned it meanwhile, the count is left alone.
        if (it != views_.end()) {
            holds_ = std::max(holds_ - 1, 0);
            views_.erase(it);
            ParkView(image);
        }
    }
    CheckSource();
}

int ImageFile::Width() {
    ReaderSection r(lock_);
    if (image_) {
        CheckSource();
        return CorvaneImageWidth(image_);
    }
    // Without an image the source is asked directly, so learning the size reserves no memory.
    return QueryImageWidth(name_);
}

int ImageFile::Height() {
    ReaderSection r(lock_);
    if (image_) {
        CheckSource();
        return CorvaneImageHeight(image_);
    }
    return QueryImageHeight(name_);
}

bool ImageFile::IsLocked() {
    ReaderSection r(lock_);
    CheckSource();
    return holds_ > 0;
}

bool ImageFile::Unload() {
    WriterSection w(lock_);
    if (holds_ <= 0 && image_) {
        // Views are freed before the image they were created from. Setting the range to kNoFirst
        // and -1 below marks that no rows are resident.
        FreeViews();
        PoolReleaseImage(image_);
        image_ = nullptr;
        firstRow_ = kNoFirst;
        endRow_ = -1;
        return true;
    }
    CheckSource();
    return false;
}

uint32_t ImageFile::Size() {
    ReaderSection r(lock_);
    if (!image_) return 0;
    // Kilobytes for the full picture at 4 bytes a pixel, computed in 64 bits: 1920 by 1080 gives
    // 8294400 bytes, or 8100 KB. Anything below 1024 bytes rounds down to 0.
    return uint32_t((uint64_t(image_->height) * uint64_t(image_->width) * 4) >> 10);
}

uint32_t ImageFile::ResidentSize() {
    ReaderSection r(lock_);
    if (!image_ || endRow_ <= firstRow_) return 0;
    // Counts the loaded rows alone: 256 rows of a 1920 wide image are 1920 KB.
    return uint32_t((uint64_t(image_->width) * uint64_t(endRow_ - firstRow_) * 4) >> 10);
}

void ImageFile::Reload() {
    WriterSection w(lock_);
    // A held image must keep its memory, so its resident rows are read again in place. One that
    // nobody holds is dropped instead and read at the next Get.
    if (holds_ > 0 && image_) {
        if (endRow_ > firstRow_ && !LoadRows(firstRow_, endRow_)) {
            firstRow_ = kNoFirst;  // the rows are read again at the next Get
            endRow_ = -1;
        }
    } else if (holds_ <= 0) {
        Unload();
    }
}

uint32_t ImageFile::LastUsed() {
    ReaderSection r(lock_);
    return lastUsed_;
}

WrenImage* ImageFile::TakeView() {
    ReaderSection r(lock_);
    if (!spares_.empty()) {
        WriterSection w(lock_);
        if (!spares_.empty()) {
            WrenImage* v = spares_.front();  // restricting it again starts from the whole image
            spares_.pop_front();
            return v;
        }
    }
    return WrenViewCreate(image_);
}

void ImageFile::ParkView(WrenImage* view) {
    if (!view) return;
    ReaderSection r(lock_);
    // Parking stops at six spares; a seventh view is freed.
    if (spares_.size() > 5) {
        WrenImageFree(view);
        return;
    }
    WriterSection w(lock_);
    spares_.push_back(view);
}

void ImageFile::EnsureCreated() {
    bool missing;
    {
        ReaderSection r(lock_);
        missing = image_ == nullptr;
        CheckSource();
    }
    if (!missing) return;
    WriterSection w(lock_);
    // Two threads can both find the image missing, so the second look under the writer section
    // keeps the first one's image.
    if (image_) return;
    int width = 0, height = 0;
    QueryImageSize(name_, &width, &height);
    // When the size cannot be found image_ stays null, and a later call asks again.
    if (width != 0 && height != 0) image_ = PoolCreateImage(width, height);
}

void ImageFile::CheckSource() {
    ReaderSection r(lock_);
    if (image_ && CanGoStale() && !IsStale()) Reload();
}

bool ImageFile::MakeRowsResident(int first, int end) {
    WriterSection w(lock_);
    if (!image_) return false;
    const int height = image_->height;
    first = std::max(first, 0);
    end = std::min(end, height);
    // An empty or reversed range collapses to one point, so the checks below see zero rows.
    if (first >= end) first = end;
    if (end <= endRow_ && first >= firstRow_) return true;
    if (end <= endRow_) {
        // Only rows above the resident ones are missing.
        if (first < firstRow_) {
            // Reads down to the first resident row, so the range has no gap: with rows 100 to 200
            // resident, a request for 10 to 20 reads 10 to 100. A failure leaves the old range in
            // force, as its rows were not touched.
            if (!LoadRows(first, std::min(firstRow_, endRow_))) return false;
            firstRow_ = std::min(first, endRow_);
        }
        return true;
    }
    // Rows below the resident ones are missing: the whole span is read again.
    const int newFirst = std::min(firstRow_, first);
    // With rows 0 to 100 resident, a request for 300 to 400 reads 0 to 400. The range stays one
    // piece and two numbers can describe it.
    const int newEnd = std::max(end, newFirst);
    if (!LoadRows(newFirst, newEnd)) {
        // Nothing of the span counts as resident after a failed read.
        firstRow_ = kNoFirst;
        endRow_ = -1;
        return false;
    }
    firstRow_ = newFirst;
    endRow_ = newEnd;
    return true;
}

bool ImageFile::LoadRows(int first, int end) {
    EnsureCreated();
    WriterSection w(lock_);
    if (!image_) return false;
    first = std::clamp(first, 0, image_->height);
    end = std::clamp(end, 0, image_->height);
    if (end <= first) return true;
    // Pool memory is merely reserved at first and must be committed before the loader writes into
    // it.
    if (!PoolCommitRows(image_, first, end)) return false;
    WrenLockInfo info{};
    if (!PoolLockImage(info, image_)) {
        PoolUnlockImage(info);
        return false;
    }
    bool ok = LoadImageRows(name_, info, first, end);
    // Unlocked whether or not the rows were read; the result is passed on afterwards.
    PoolUnlockImage(info);
    return ok;
}

int ImageFile::Holds() {
    ReaderSection r(lock_);
    return holds_;
}
int ImageFile::FirstRow() {
    ReaderSection r(lock_);
    return firstRow_;
}
int ImageFile::EndRow() {
    ReaderSection r(lock_);
    return endRow_;
}
size_t ImageFile::SpareCount() {
    ReaderSection r(lock_);
    return spares_.size();
}
WrenImage* ImageFile::Image() {
    ReaderSection r(lock_);
    return image_;
}
void ImageFile::SetLastUsedForTest(uint32_t tick) {
    WriterSection w(lock_);
    lastUsed_ = tick;
}

}  // namespace VLX
