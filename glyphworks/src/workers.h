// Worker threads for the parts of a surface's drawing that are independent
// character by character (rasterising new characters, making their finished
// form): the calling thread and up to one worker per further core the process
// may run on share the items of one run.
#pragma once
#include <cstddef>
#include <functional>

namespace glyphworks {

// Calls item(i) for every i in [0, n), on the calling thread and the workers,
// and returns when all have returned. Every item runs in the caller's
// floating-point mode. The first exception an item throws is thrown here once
// the others are done. One run uses the workers at a time: a call made while
// they are busy (from another thread, or from an item) runs its items on the
// calling thread.
void RunItems(size_t n, const std::function<void(size_t)>& item);

// The threads a run may use, the caller's included (1: every item runs on the
// calling thread). Set by GlyphWorkersSet, else the cores the process may run
// on, at most kMostWorkers.
constexpr int kMostWorkers = 8;
int WorkerCount();
// Sets the threads runs use from now on (clamped to 1..kMostWorkers); 0 goes
// back to the cores the process may run on.
void GlyphWorkersSet(int count);

}  // namespace glyphworks
