// The page memory pool: a last-in first-out allocator over one reserved address
// range whose pages are committed only while in use.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The system's virtual memory as the pool uses it. The DLL installs the
// platform's (reserve, commit, decommit, release); without one the pool works
// over one heap block and only keeps the commit accounting.
struct PagePoolSystem {
    uint32_t (*pageSize)();
    void* (*reserve)(size_t bytes);
    int (*commit)(void* address, size_t bytes);     // 1 on success
    void (*decommit)(void* address, size_t bytes);
    void (*release)(void* base);
};
void PagePoolSetSystem(const PagePoolSystem* system);  // NULL: the built-in heap form
const PagePoolSystem* PagePoolGetSystem();

struct PagePoolHeader;
struct PagePool {
    uint32_t pageSize;
    uint32_t freeCommitted;
    uint8_t* top;
    uint32_t committed;
    uint8_t* base;
    uint32_t reservedPages;
    PagePoolHeader* topBlock;
};

// Every block is preceded by three 32-bit words: the marker, the previous top
// block (its offset from the base + 1; 0 for none) and the size with the
// header. Blocks are therefore aligned to 4 bytes.
struct PagePoolHeader {
    uint32_t marker;
    uint32_t previous;
    uint32_t size;
};
static_assert(sizeof(PagePoolHeader) == 12);
enum : uint32_t { PAGE_POOL_MARKER = 0xADEADF0Eu };

PagePool* PagePoolCreate(uint32_t reserveBytes);
void PagePoolDestroy(PagePool* pool);
void* PagePoolAlloc(PagePool* pool, uint32_t bytes);
void PagePoolFree(PagePool* pool, void* address);
void* PagePoolResize(PagePool* pool, void* address, uint32_t bytes);
void* PagePoolCommit(PagePool* pool, uint32_t bytes);
void PagePoolDecommit(PagePool* pool, uint32_t bytes);
