#include "kept_memory.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace glyphworks {

#ifdef _WIN32

namespace {

// About a dozen full-HD pages of new characters.
constexpr size_t kPrepared = size_t(64) << 20;
// Below the size the heap hands out as separate mappings (which it gives back
// when they are freed), so that the blocks are carved from the heap's first,
// committed part.
constexpr size_t kBlock = size_t(256) << 10;
constexpr size_t kPage = 4096;

struct KeptHeap {
    HANDLE heap = nullptr;
    size_t prepared = 0;
    KeptHeap() {
        // A heap made with its first kPrepared bytes committed (it keeps them
        // committed however much is freed); every page of them written once,
        // through blocks taken and given back.
        heap = HeapCreate(0, kPrepared, 0);
        if (!heap) {
            heap = GetProcessHeap();
            return;
        }
        void* blocks[kPrepared / kBlock];
        size_t n = 0;
        // The heap's own bookkeeping takes some of the committed part: one
        // block fewer than would fill it, so that none spills into new memory.
        for (; n + 1 < kPrepared / kBlock; ++n) {
            auto* b = static_cast<volatile char*>(HeapAlloc(heap, 0, kBlock));
            if (!b) break;
            for (size_t at = 0; at < kBlock; at += kPage) b[at] = 0;
            blocks[n] = const_cast<char*>(b);
        }
        for (size_t i = 0; i < n; ++i) HeapFree(heap, 0, blocks[i]);
        prepared = n * kBlock;
    }
};

KeptHeap& Heap() {
    static KeptHeap* h = new KeptHeap();  // lives to the end of the process
    return *h;
}

}  // namespace

void* KeptAllocate(size_t bytes) {
    void* p = HeapAlloc(Heap().heap, 0, bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void KeptRelease(void* p) noexcept {
    if (p) HeapFree(Heap().heap, 0, p);
}

size_t KeptPreparedBytes() { return Heap().prepared; }

#else

void* KeptAllocate(size_t bytes) { return ::operator new(bytes ? bytes : 1); }

void KeptRelease(void* p) noexcept { ::operator delete(p); }

size_t KeptPreparedBytes() { return 0; }

#endif

}  // namespace glyphworks
