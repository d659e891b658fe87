// Room playout/: the playout of page events, the clocks with their element
// edit, images and dialogs, the event type and speed, the effects tabs of the
// panel, and the timed steps of a running page.
//
// Playout of page events: the cue and take of the engine's own page and of a
// page of the host's job on the video processor, the reveal run, the abort-key
// poll and the event speed of a page.
#pragma once
#include <stdint.h>

#include "engine_util.h"
#include "layout_rec.h"
#include "take_request.h"

// Event types of pTYPE.
enum : int {
    EVENT_STILL = 0, EVENT_ROLL = 1, EVENT_CRAWL = 2, EVENT_REVEAL = 3, EVENT_ANIMATION = 4, EVENT_CLOCK = 5,
    EVENT_CLIP = 10
};
// Bits of pFLAGS.
enum : uint16_t {
    EVENT_REVEAL_NO_TAKE = 0x0001,
    EVENT_SPEED_IN_FRAMES = 0x0400,
    EVENT_ROLL_OPTION_B = 0x1000,
    EVENT_ROLL_OPTION = 0x2000,
    EVENT_SPEED_AS_RATE = 0x4000,
    EVENT_ROLL_AS_CLIP = 0x8000
};
// The request's words that the engine reads beside the named fields.
enum : size_t { REQUEST_NAME = 52, REQUEST_NAME_LENGTH = 56 };

// The engine's playout state.
struct PlayoutState {
    CgTakeRequest last;   // the request last remembered
    int32_t type;         // event type and flags of the page last cued
    uint16_t flags;
    int32_t running;
    int32_t revealSteps;  // steps shown by the last reveal run
    int32_t outputMode;   // the last output mode set
};
PlayoutState& CgPlayout();
// The settings dialog's Take runs the playout's set-up and take; shutdown
// ends a running clock. Installed at engine start.
void PlayoutInstallHooks();

intptr_t PlayoutSetupEvent(LAYOUT_REC* page, CgTakeRequest* request);
void PlayoutTakeEvent(LAYOUT_REC* page, CgTakeRequest* request);
intptr_t PlayoutAppSetup(LAYOUT_REC* page, CgTakeRequest* request);
void PlayoutAppTake(LAYOUT_REC* page, CgTakeRequest* request);
int32_t PlayoutPollAbortKeys();
void PlayoutRememberRequest(LAYOUT_REC* page, const CgTakeRequest* request);
// A temporary page filled by the host (or a copy of the current page), sharing
// the current page's frame image; freed with PlayoutFreeHostPage. NULL without
// a current page or memory.
LAYOUT_REC* PlayoutLoadHostPage(LAYOUT_REC* page, uint32_t key);
// Frees a temporary page; the shared frame image stays, its handle slot goes.
void PlayoutFreeHostPage(LAYOUT_REC* page);

// What each step of a reveal gets.
struct RevealStepRecord {
    void* readyEvent;   // auto-reset event set when the processor can take a step; NULL: no wait
    int32_t stepTime;   // milliseconds
    int32_t wipeKind;   // operation 14's kind (1: the program)
    int32_t count;
};
void RevealStepOutput(LAYOUT_REC* page, const EngineRect* rect, void* stepRecord);
// Renders the page's fourth layer element by element, each shown as a step;
// the number of steps shown.
int32_t RevealRun(LAYOUT_REC* page, const CgTakeRequest* request);

// Speed and rate.
int32_t EventSpeedToRate(LAYOUT_REC* page, double speed);
double EventRateToSpeed(LAYOUT_REC* page, double rate);
double EventGetSpeed(LAYOUT_REC* page);
int32_t EventSetSpeed(LAYOUT_REC* page, double speed);

// The clip extensions of background names.
int ClipNameIsClip(const char* name);
// 1 while the Configuration key WRENMIX keeps its default "NONE".
int PlayoutWrenmixIsNone();

// The effects bridge's dialog entry (FX_Dlg of the bridge library, loaded by
// name on first use); 0 when the library is missing.
intptr_t CgEffectsDialog(uint32_t message, uintptr_t wParam, intptr_t lParam);
