// The thread counts of the filter benchmarks: ours, libvips and MagickCore set
// to the same count explicitly (libvips' own default may be one thread) and the
// counts each then reports printed beside the figures.
#pragma once
#include <sched.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "row_bands.h"

#ifdef HAVE_VIPS
#include <vips/vips.h>
#endif
#ifdef HAVE_MAGICK
#include <magick/MagickCore.h>
#endif

// The cores this process may run on (its affinity), at least 1.
inline int BenchCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
    const unsigned n = std::thread::hardware_concurrency();
    return n ? int(n) : 1;
}

// Every side at `threads`; prints what each reports it now uses.
inline void BenchUseThreads(int threads) {
    SetFilterThreads(threads);
#ifdef HAVE_VIPS
    vips_concurrency_set(threads);
#endif
#ifdef HAVE_MAGICK
    SetMagickResourceLimit(ThreadResource, MagickSizeType(threads));
#endif
    std::printf("\n=== %d thread%s: ours %d", threads, threads == 1 ? "" : "s", FilterThreads());
#ifdef HAVE_VIPS
    std::printf(", libvips %d (vips_concurrency_get)", vips_concurrency_get());
#endif
#ifdef HAVE_MAGICK
    std::printf(", MagickCore %llu (ThreadResource; %s)",
                static_cast<unsigned long long>(GetMagickResourceLimit(ThreadResource)),
                std::strstr(GetMagickFeatures(), "OpenMP") ? "OpenMP" : "no OpenMP: one thread");
#endif
    std::printf(" ===\n");
}
