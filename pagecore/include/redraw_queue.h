// The deferred redraw queue: page areas the renderer hands over while the
// operator types or drags, kept with a private copy of the page as it was,
// and rendered later from that copy one merged area at a time. One queue for
// the engine.
#pragma once
#include <stdint.h>

#include "engine_util.h"
#include "layout_rec.h"

struct DeferredRedrawEntry {
    uint32_t mode;  // low 4 bits of the render mode; 0 a free entry
    int32_t left, top, right, bottom;  // inclusive, page coordinates
};
static_assert(sizeof(DeferredRedrawEntry) == 20);

enum : int { REDRAW_QUEUE_ENTRIES = 256 };

struct DeferredRedrawQueue {
    DeferredRedrawEntry entries[REDRAW_QUEUE_ENTRIES];
    int32_t writePos, readPos;
    LAYOUT_REC* snapshot;  // a whole page block (CgMemAlloc), or NULL
};
static_assert(sizeof(DeferredRedrawQueue::entries) == 5120);
DeferredRedrawQueue& CgRedrawQueue();

// String shown when the snapshot fails its check.
enum : int { REDRAW_BAD_LAYOUT_STRING = 2854 };

void EditQueueDeferredRedraw(LAYOUT_REC* page, const EngineRect* rect, int x, int y, int width, int height, int mode);
int EditMergeDeferredRect(EngineRect* rect, int* mode);
int EditFlushDeferredRedraw();
int EditFlushOneDeferredRedraw();
void EditHoldDeferredRedraws(int flag);
void EditClearDeferredRedraws();
// Flushes until the queue is empty.
void EditFlushAllDeferredRedraws();
