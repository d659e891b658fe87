// tkl32: the timer layer. A time code reader counts frames at 30 or 25 per second
// from the performance counter; a wait on the calling thread calls back once per
// frame, on the thread's key presses and on GPI inputs until the callback answers
// non-zero or the wait's duration has passed.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Wait events and mask bits.
#define TKL_TICK 0
#define TKL_DURATION 0x20000
#define TKL_KEYS 0x40000
#define TKL_GPI 0x100000

// (event, value, target): a tick gives the reader's frame count, a key its virtual
// key code, a GPI input 0. 0 goes on waiting; any other value ends the wait with it.
typedef int32_t (*TklCallback)(int32_t event, int32_t value, int32_t target);

// Ordinal 1. Waits on the calling thread: one tick callback per frame; with TKL_KEYS
// the thread's key-down messages are taken from the queue and given to the callback;
// with TKL_GPI GPI inputs are; every other message is dispatched (WM_QUIT is posted
// again and ends the wait with 1). With TKL_DURATION the wait ends with 2 once
// frames have passed. Reader 0 ticks from the system tick count.
int32_t TklWait(int32_t reader, int32_t mask, int32_t frames, TklCallback callback, int32_t target);
// Ordinal 2 (0, settings file, 1 for 30 or 2 for 25 frames per second, 0): a reader
// handle, 0 when none answers.
int32_t TklOpenReader(int32_t reserved, const char* settingsFile, int32_t rate, int32_t reserved2);
// Ordinal 3: the reader's frame count (0 for an unknown reader).
int32_t TklReaderFrames(int32_t reader);
// Ordinal 4: closes a reader.
void TklCloseReader(int32_t reader);
// Ordinal 6 (reader, frames, 0): presets the frame count.
int32_t TklPresetReader(int32_t reader, int32_t frames, int32_t reserved);

// Test support.
// 900: no reader answers ordinal 2 while on.
void TklTestNoReader(int32_t on);
// 901: a manual clock: every clock advances one frame per turn of a wait, no sleeping.
void TklTestManualClock(int32_t on);
// 902, 903, 904: at the n-th tick of the next waits (counted from 1 in each wait): a
// key-down message of that virtual key posted to the thread, a GPI input, or a
// message posted to a window.
void TklTestKeyAt(int32_t tick, int32_t virtualKey);
void TklTestGpiAt(int32_t tick);
void TklTestPostAt(int32_t tick, void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// 905, 906: the log of calls (ordinal and arguments, result); 907: clears the log,
// the scheduled inputs and the test switches, and closes every reader.
typedef struct TklCallRecord {
    int32_t ordinal;
    int32_t args[4];
    int32_t result;
} TklCallRecord;
int32_t TklTestCallCount(void);
int32_t TklTestCall(int32_t index, TklCallRecord* out);
void TklTestReset(void);

#ifdef __cplusplus
}
#endif
