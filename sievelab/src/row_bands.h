// Spreading a filter's independent rows (or columns) over the machine's cores.
#pragma once
#include <cstdint>
#include <functional>

// The threads a filter spreads its work over: the machine's cores unless set.
int FilterThreads();
// 0 (or less): the machine's cores again.
void SetFilterThreads(int count);

// Runs band(first, last, onCaller) over [0, count) cut into bands of at least
// minBand items, one band per filter thread; the first band runs on the calling
// thread (onCaller true), which alone may report progress or ask to stop.
// Returns after every band has finished.
void RunBands(int32_t count, int32_t minBand, const std::function<void(int32_t, int32_t, bool)>& band);
