// The running clock of a Clock page: its context, thread and events, the
// composition of its text from cell images onto the video processor's clock
// surface, and the periodic timer it ticks on.
#pragma once
#include <stdint.h>

#include "clock_format.h"
#include "layout_rec.h"
#include "take_request.h"

struct WrenImage;

enum : uint32_t { CLOCK_MESSAGE_END = 865 };  // posted to the view window
enum : int { CLOCK_CELLS = 20 };

struct ClockContext {
    // The clock settings as loaded from the page (mode, separator, decimal
    // mark, start and stop times, suffix place, values, flags, texts, pattern,
    // working pattern and its length, AM and PM text pointers).
    ClockSettings s;
    LAYOUT_REC* pageCopy;
    uint8_t reserved1[8];
    int32_t duration;           // frames after ClockGo; 0 until stopped
    uint32_t requestKind;       // CG_REQUEST_OWN_PAGE: the engine's own page
    int32_t elementX, elementY;
    int32_t width, height;      // of the clock surface
    int32_t ascent, descent;
    int32_t tickPeriod;         // ms
    uint32_t keyPass;
    uint8_t reserved2[8];
    uint32_t drawnOnce;
    char lastText[80];
    int32_t marginX, marginY;
    int32_t cellX[CLOCK_CELLS];     // left edge of each character cell, then of the suffix
    int32_t cellWidth[CLOCK_CELLS];
    int32_t cellCount;              // cells laid out from the template (the suffix excluded)
    WrenImage *canvas, *canvasView, *outputView;
    WrenImage *amFill, *amKey, *pmFill, *pmKey, *baseFill, *baseKey;
    WrenImage *keyDigits[10], *fillDigits[10];
    uint32_t outputRecord;          // the processor's clock surface handle
    void* thread;
    uint32_t threadId;
    void *go, *ready, *stop, *quit, *done;  // auto-reset events
    uint32_t goTime;
    uint32_t ntsc;
    // Duration thread and its cancel event (ClockDestroy joins it first).
    void* durationThread;
    void* durationCancel;
    void* viewWindow;               // receives CLOCK_MESSAGE_END
};

ClockContext* ClockCreate(int ntsc);
// Starts the clock of a page for a request: 1 when its thread waits for go;
// 0 when it could not (no page copy, no thread, no timer): the clock is then
// destroyed.
int ClockStart(ClockContext* clock, LAYOUT_REC* page, const CgTakeRequest* request);
void ClockGo(ClockContext* clock);
void ClockDestroy(ClockContext* clock);
// The clock's text at the start (modes 0 and 1: now).
char* ClockFormatText(ClockContext* clock, LAYOUT_REC* page, char* out, int size);
int ClockRefreshText(ClockContext* clock, uint32_t value);
uint32_t ClockLocalTimeMs();
// Lays out the cells and creates the images; 1 on success.
int ClockPrepareImages(ClockContext* clock, TE_RECORD* element);
// The same with the element's text run of a live page (its work block selects
// the font): cells take the font's widths and the characters are rendered in
// the run's style. Without a page the cells take a share of the height and the
// images stay blank.
int ClockPrepareImagesOnPage(ClockContext* clock, LAYOUT_REC* page, TE_RECORD* element);

// The engine's one running clock.
ClockContext*& CgRunningClock();
void CgDestroyRunningClock();
