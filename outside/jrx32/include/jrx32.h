// jrx32: the simulated video processor. Four output channels, each with a program
// and a preview frame (32-bit BGRA words, alpha = key) and a background clip, shown
// in an output window of its own thread and, with the velmor.ini setting
// JrxFrameFolder, saved there as numbered PNG files on every program change.
//
// One entry, JRX (by name and ordinal 1). Operations (argument, data):
//   0           version (1000)
//  -1           frees every item, ends the output window and its thread
//   1, n        sets parameter n to data:
//               1 reset (data: an item to free, 0: every item that is not held)
//               3 abort poll (JrxPoll or 0)        12 rectangle of the next load
//               14 selected channel (mask, 0 = 1)  15 output mode: 0 replace,
//               1 key over the background, 99 a ten-frame mix
//               22 nonzero while the item data is loaded   24 motion record (or 0)
//               25 writes 331 at data              28 nonzero when no event runs
//               100 1: stop the running event and hold a stop request, 0: release
//               101 answers 1                      133 the loaded clip's name at data
//               (256 bytes); 0, 18, 23, 103 are kept; 21 writes nothing back
//   2, pitch    a still: frame-height rows of pixels at data, or (pitch 0) the image
//               file named by data                              -> item
//   3, 4        a roll or crawl page image file named by data   -> item
//   6, 0 or 1   a page image file, recorder clip or image file named by data;
//               with 1, data is one frame of pixels             -> item
//   26, 31      a background clip named by data (31 with -1 loops) -> item
//   7, pitch    writes the simulated input frame into data
//   10, 11      cue the loaded item (10 over the channel's background); argument -1
//               also holds it as a buffer whose handle goes into the request's
//               source, 1 cues the held buffer named there      -> item
//   12          take: 0 or 1 the cued item, -1 live input, -2 the cued still
//   14, kind    copies the rectangle data (four int16, inclusive) of the loaded
//               still: bit 0 to the program, bit 1 to the preview; 0x8000 keys it
//   15, 4       logs a message record {window, message, wParam, lParam} (uint32 each)
//   24          argument: four int32 placement words, data: logo handle; (0, 0) off
//   29, mode    writes the handle of a program surface (WrenSurface, mode 1-3 the
//               channel, 0 channel 1) at data (4 bytes)
// Data that carries a request points to a 628-byte CgTakeRequest (or is 0).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "take_request.h"

#ifdef __cplusplus
extern "C" {
#endif

#define JRX_VERSION 1000
#define JRX_DLL_VERSION 331

// The frame the processor works in: HorzResolution and VertResolution of
// velmor.ini's [Configuration], within 16 to 4096, and without them the page
// engine's default page size.
#define JRX_FRAME_WIDTH_DEFAULT 720
#define JRX_FRAME_HEIGHT_DEFAULT 486
// The processor's frame size: operation 2 reads this many rows of this many
// pixels, so every caller hands it a frame of this size (whatever defaults its
// own settings take). 1 always.
int32_t JrxFrameSize(int32_t* width, int32_t* height);

// The abort poll: 0 go on, 1 stop, 2 faster, 3 slower, 6 pause or go on, 7 end.
typedef int32_t (*JrxPoll)(void);

// The motion record of parameter 24: how far a roll or crawl moves per frame. 0 or
// below: the request's speed in pixels per frame, or one pixel.
typedef struct JrxMotion {
    int32_t pixelsPerFrame;
} JrxMotion;

// Variant bit of a request that runs a roll bottom-up and a crawl left to right.
#define JRX_VARIANT_REVERSE 8

int32_t JRX(int32_t operation, intptr_t argument, intptr_t data);

// Test support (ordinals 900 and up).
typedef struct JrxCallRecord {
    int32_t operation;
    int64_t argument;
    int64_t data;       // the data word, or 0 when a request was given
    int32_t hasRequest;
    uint32_t kind, key, channels;  // of the request
    uint32_t message[4];           // operation 15, 4: window, message, wParam, lParam
    int32_t result;
} JrxCallRecord;

// 900: copies a frame of channel 1-4 (which: 0 program, 1 preview) into pixels,
// rows at pitch bytes; 1 on success. 901: the output size.
int32_t JrxTestCopyFrame(int32_t channel, int32_t which, uint32_t* pixels, int32_t pitch);
int32_t JrxTestFrameSize(int32_t* width, int32_t* height);
// 902: saves a frame through koval32 (format by the path's extension); 1 on success.
int32_t JrxTestSaveFrame(int32_t channel, int32_t which, const char* path);
// 903: the number of logged calls; 904: one of them; 905: empties the log.
int32_t JrxTestCallCount(void);
int32_t JrxTestCall(int32_t index, JrxCallRecord* out);
void JrxTestClearLog(void);
// 906: the positions (rows of a roll, columns of a crawl, 0 for stills) of the
// frames of the last take; writes at most capacity, returns the count.
int32_t JrxTestTakeFrames(int32_t* positions, int32_t capacity);
// 907: real time on (frames paced at the frame rate) or off.
void JrxTestSetRealTime(int32_t on);
// 908: the image the input shows (NULL: bars and a frame counter).
void JrxTestSetInput(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
// 909: the version operation 0 answers. 910: the next load fails.
void JrxTestSetVersion(int32_t version);
void JrxTestFailNextLoad(void);
// 914: the version that parameter 25 writes (JRX_DLL_VERSION unless set).
void JrxTestSetDllVersion(int32_t version);
// 911: the output window (an HWND as an integer; 0 when none).
intptr_t JrxTestWindow(void);
// 912: the state line as shown; returns its length.
int32_t JrxTestStateLine(char* buffer, int32_t size);
// 913: the frame period in microseconds.
int32_t JrxTestFramePeriod(void);

#ifdef __cplusplus
}
#endif
