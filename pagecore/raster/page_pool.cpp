// The page memory pool.
#include "page_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Hands out blocks from one reserved address range as a stack. PagePoolAlloc and PagePoolResize
// move the top through PagePoolCommit and PagePoolDecommit, which also commit or return whole
// pages through the current system table. The header in front of a block links it to the one
// below, so blocks must be resized and freed newest first. Without an installed table the C heap
// stands in, and committing does nothing.
uint32_t heapPageSize() { return 4096; }
void* heapReserve(size_t bytes) { return std::calloc(1, bytes); }
int heapCommit(void*, size_t) { return 1; }
void heapDecommit(void*, size_t) {}
void heapRelease(void* base) { std::free(base); }
const PagePoolSystem kHeapSystem{heapPageSize, heapReserve, heapCommit, heapDecommit, heapRelease};
const PagePoolSystem* g_system = &kHeapSystem;

// Links are byte offsets plus one, so that 0 can mean no block; a block at the pool's base has ref
// 1.
PagePoolHeader* headerAt(PagePool* pool, uint32_t ref) {
    return ref ? reinterpret_cast<PagePoolHeader*>(pool->base + (ref - 1)) : nullptr;
}
uint32_t refOf(PagePool* pool, PagePoolHeader* h) {
    return h ? uint32_t(reinterpret_cast<uint8_t*>(h) - pool->base) + 1 : 0;
}

// Blocks have any byte size, so headers may be unaligned: copied, not dereferenced.
PagePoolHeader readHeader(const void* h) {
    PagePoolHeader v;
    std::memcpy(&v, h, sizeof v);
    return v;
}
void writeHeader(void* h, const PagePoolHeader& v) { std::memcpy(h, &v, sizeof v); }

}  // namespace

// Existing pools call whichever table is current, so it has to stay the same from a pool's
// creation to its destruction.
void PagePoolSetSystem(const PagePoolSystem* system) { g_system = system ? system : &kHeapSystem; }
const PagePoolSystem* PagePoolGetSystem() { return g_system; }

PagePool* PagePoolCreate(uint32_t reserveBytes) {
    const PagePoolSystem* sys = g_system;
    uint32_t page = sys->pageSize();
    if (page == 0) return nullptr;
    // One page more than the whole pages of the request: 8192 bytes in 4096-byte pages reserve 3.
    uint64_t pages = uint64_t(reserveBytes / page) + 1;
    if (pages * page > 0xFFFFFFFFull) return nullptr;
    auto* pool = new (std::nothrow) PagePool{};
    if (!pool) return nullptr;
    pool->pageSize = page;
    pool->reservedPages = uint32_t(pages);
    pool->base = static_cast<uint8_t*>(sys->reserve(size_t(pages) * page));
    if (!pool->base || !sys->commit(pool->base, page)) {
        if (pool->base) sys->release(pool->base);
        delete pool;
        return nullptr;
    }
    pool->committed = pool->freeCommitted = page;
    pool->top = pool->base;
    pool->topBlock = nullptr;
    return pool;
}

void PagePoolDestroy(PagePool* pool) {
    if (!pool) return;
    g_system->release(pool->base);
    delete pool;
}

void* PagePoolCommit(PagePool* pool, uint32_t n) {
    const uint32_t page = pool->pageSize;
    // Asks for a spare page beyond the request: with 4096-byte pages, 4096 free and n = 5000, it
    // commits 2 pages and leaves 7288 free. If the reserve cannot supply them, the call fails with
    // the pool unchanged.
    if (uint64_t(pool->freeCommitted) < uint64_t(n) + page) {
        uint64_t k = uint64_t(n / page) + 1;
        uint64_t limit = uint64_t(pool->reservedPages) * page;
        if (uint64_t(pool->committed) + k * page > limit) return nullptr;
        if (!g_system->commit(pool->base + pool->committed, size_t(k * page))) return nullptr;
        pool->committed += uint32_t(k * page);
        pool->freeCommitted += uint32_t(k * page);
    }
    if (pool->freeCommitted < n) return nullptr;
    uint8_t* old = pool->top;
    pool->freeCommitted -= n;
    pool->top += n;
    return old;
}

void PagePoolDecommit(PagePool* pool, uint32_t n) {
    const uint32_t page = pool->pageSize;
    pool->freeCommitted += n;
    pool->top -= n;
    if (pool->freeCommitted > 2 * page) {
        // Keeps at least one page but less than two free above the top: 12288 free gives k = 2 and
        // leaves 4096.
        uint32_t k = pool->freeCommitted / page - 1;
        pool->committed -= k * page;
        pool->freeCommitted -= k * page;
        g_system->decommit(pool->base + pool->committed, size_t(k) * page);
    }
}

void* PagePoolAlloc(PagePool* pool, uint32_t bytes) {
    if (!pool || bytes > 0xFFFFFFFFu - sizeof(PagePoolHeader)) return nullptr;
    uint32_t size = bytes + uint32_t(sizeof(PagePoolHeader));
    auto* h = static_cast<PagePoolHeader*>(PagePoolCommit(pool, size));
    if (!h) return nullptr;
    writeHeader(h, PagePoolHeader{PAGE_POOL_MARKER, refOf(pool, pool->topBlock), size});
    pool->topBlock = h;
    return h + 1;
}

void PagePoolFree(PagePool* pool, void* address) {
    if (!pool || !address) return;
    // The header is copied out first, because the decommit below may give back the page it lies
    // in.
    PagePoolHeader h = readHeader(static_cast<PagePoolHeader*>(address) - 1);
    pool->topBlock = headerAt(pool, h.previous);
    PagePoolDecommit(pool, h.size);
}

void* PagePoolResize(PagePool* pool, void* address, uint32_t bytes) {
    if (!pool || !address || bytes > 0xFFFFFFFFu - sizeof(PagePoolHeader)) return nullptr;
    void* hp = static_cast<PagePoolHeader*>(address) - 1;
    PagePoolHeader h = readHeader(hp);
    uint32_t size = bytes + uint32_t(sizeof(PagePoolHeader));
    if (size < h.size) {
        PagePoolDecommit(pool, h.size - size);
    } else if (size > h.size) {
        // The block grows in place at the top, so its address holds; on failure its header stays
        // as it was.
        if (!PagePoolCommit(pool, size - h.size)) return nullptr;
    }
    h.size = size;
    writeHeader(hp, h);
    return address;
}
