/*
 * Gives images pixel memory that is reserved for the whole picture at once but committed page by
 * page as rows are needed. PoolCreateImage reserves the space and files a record in g_ext.
 * PoolCommitRows must run for a range of rows before their pixels are touched, and
 * PoolReleaseImage takes the record out and ends the reservation. g_lock guards the table and the
 * page marks. An image without a record needs no commit and is simply freed on release.
 */
#include "pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform.h"

namespace VLX {

namespace {

// The mark of pool memory, allocated with the image and freed with its memory.
struct PoolTag {
    char magic[4];            // "rlav"
    void* base;
    size_t bytes;             // reserved
    // One flag per page, the last of which may be partial. A flag is set only after its commit
    // succeeded.
    std::vector<bool> pages;  // committed pages
};

// What the pool hangs on an image it made. wrenmix images carry no slot of
// their own for it, so the pool keeps the record beside the image in its table.
struct PoolExtension {
    uint32_t zero;
    PoolTag* tag;
};

std::mutex g_lock;
std::unordered_map<const WrenImage*, PoolExtension*> g_ext;

// The caller must hold g_lock. The image's address serves as a key and is not read through.
PoolTag* TagOf(const WrenImage* image) {
    auto it = g_ext.find(image);
    if (it == g_ext.end() || !it->second->tag || std::memcmp(it->second->tag->magic, "rlav", 4) != 0)
        return nullptr;
    return it->second->tag;
}

}  // namespace

WrenImage* PoolCreateImage(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // Dividing back exposes a product that wrapped around in size_t. The second test keeps the
    // stride, width times 4, within an int, which allows widths up to 536870911.
    if (bytes / 4 / size_t(height) != size_t(width) || int64_t(width) * 4 > INT32_MAX) return nullptr;
    void* base = platform::Reserve(bytes);
    if (!base) return nullptr;
    WrenImage* image = WrenImageWrap(base, width, height, width * 4);
    if (!image) {
        platform::ReleaseReservation(base, bytes);
        return nullptr;
    }
    const size_t page = platform::PageSize();
    // The page count rounds up: 100 by 100 pixels are 40000 bytes, which take 10 pages of 4096.
    auto* tag = new PoolTag{{'r', 'l', 'a', 'v'}, base, bytes, std::vector<bool>((bytes + page - 1) / page)};
    auto* ext = static_cast<PoolExtension*>(std::malloc(sizeof(PoolExtension)));
    if (!ext) {
        // Each step taken so far is undone here, since no record exists yet through which a
        // release could find the memory.
        delete tag;
        WrenImageFree(image);
        platform::ReleaseReservation(base, bytes);
        return nullptr;
    }
    ext->zero = 0;
    ext->tag = tag;
    std::lock_guard<std::mutex> g(g_lock);
    g_ext[image] = ext;
    return image;
}

bool PoolCommitRows(WrenImage* image, int first, int end) {
    if (!image) return false;
    if (first > end) std::swap(first, end);
    first = std::clamp(first, 0, image->height);
    end = std::clamp(end, 0, image->height);
    if (end == first) return true;
    std::lock_guard<std::mutex> g(g_lock);
    PoolTag* tag = TagOf(image);
    if (!tag) return true;  // not pool memory: the image's owner made it usable
    const size_t page = platform::PageSize();
    const size_t from = size_t(image->stride) * size_t(first), to = size_t(image->stride) * size_t(end);
    // The range widens to whole pages. With a stride of 400 and pages of 4096, rows 10 to 20 are
    // bytes 4000 to 8000, so pages 0 and 1 are needed.
    size_t p0 = from / page, p1 = std::min((to + page - 1) / page, tag->pages.size());
    // One system call for each run of pages not yet committed (usually one).
    while (p0 < p1) {
        while (p0 < p1 && tag->pages[p0]) ++p0;
        size_t q = p0;
        while (q < p1 && !tag->pages[q]) ++q;
        if (q > p0) {
            // The last page is cut at the end of the reservation: for 40000 bytes, page 9 commits
            // 3136.
            size_t len = std::min(q * page, tag->bytes) - p0 * page;
            // Runs committed before a failure keep their marks, so a retry asks only for what is
            // still missing.
            if (!platform::Commit(static_cast<char*>(tag->base) + p0 * page, len)) return false;
            for (size_t i = p0; i < q; ++i) tag->pages[i] = true;
        }
        p0 = q;
    }
    return true;
}

void PoolReleaseImage(WrenImage* image) {
    if (!image) return;
    PoolExtension* ext = nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (TagOf(image)) {
            auto it = g_ext.find(image);
            ext = it->second;
            // The record leaves the table before the image is freed, so a later image at the same
            // address cannot meet an old record. The memory itself is given back outside the lock.
            g_ext.erase(it);
        }
    }
    if (ext) {
        PoolTag* tag = ext->tag;
        ext->tag = nullptr;
        std::free(ext);
        platform::Decommit(tag->base, tag->bytes);
        platform::ReleaseReservation(tag->base, tag->bytes);
        // The tag came from new and holds a vector, so it needs delete, while ext came from malloc
        // and is paired with free.
        delete tag;
    }
    WrenImageFree(image);
}

bool PoolOwnsImage(const WrenImage* image) {
    std::lock_guard<std::mutex> g(g_lock);
    return TagOf(image) != nullptr;
}

size_t PoolCommittedBytes(const WrenImage* image) {
    std::lock_guard<std::mutex> g(g_lock);
    PoolTag* tag = TagOf(image);
    if (!tag) return 0;
    const size_t page = platform::PageSize();
    size_t n = 0;
    for (size_t i = 0; i < tag->pages.size(); ++i)
        if (tag->pages[i]) n += std::min(page, tag->bytes - i * page);
    return n;
}

// Commits nothing itself, so PoolCommitRows has to come first, as in ImageFile::LoadRows.
bool PoolLockImage(WrenLockInfo& info, WrenImage* image) { return WrenImageLock(&info, image, 0) != 0; }
void PoolUnlockImage(WrenLockInfo& info) { WrenImageUnlock(&info); }

}  // namespace VLX
