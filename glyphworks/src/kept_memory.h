// Memory for what the caches keep (drawn samples, finished characters, ramp
// colour tables) and the per-character tables they are made from. In the
// product these come from a heap of their own whose first part is faulted in
// once, when it is first used: a new page's characters then land in memory
// the process already holds, instead of paying a page fault every 4 KiB while
// the page is rendered (and the pages the caches let go are reused from the
// same heap). Elsewhere it is the ordinary heap.
#pragma once
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace glyphworks {

// Throws std::bad_alloc when there is no memory.
void* KeptAllocate(size_t bytes);
void KeptRelease(void* p) noexcept;
// The bytes faulted in at the start (0 where there is no heap of its own).
size_t KeptPreparedBytes();

template <class T>
struct KeptAllocator {
    using value_type = T;
    KeptAllocator() = default;
    template <class U> KeptAllocator(const KeptAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(KeptAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept { KeptRelease(p); }
    template <class U> bool operator==(const KeptAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const KeptAllocator<U>&) const noexcept { return false; }
};

// The same, whose vectors leave the elements they make unset (resize and the
// size constructor leave them as the allocation gave them): a character's
// samples are cleared by the rasteriser, so clearing them first as well only
// costs a pass over the memory.
template <class T>
struct UnsetAllocator : KeptAllocator<T> {
    template <class U> struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U> UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) { ::new (static_cast<void*>(p)) U(std::forward<A>(a)...); }
};

template <class T> using KeptVector = std::vector<T, KeptAllocator<T>>;

}  // namespace glyphworks
