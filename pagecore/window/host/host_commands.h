// Room host/: the host's commands and the page exchange with the host, the
// library requests and the logo and texture items filled from the host's
// libraries, and the menus and lists filled from the template registry.
//
// The host commands of the engine panel (ids 855 to 999) and the engine
// command handler's dispatch frame in front of them.
#pragma once
#include <stdint.h>

#include "layout_rec.h"
#include "take_request.h"

enum : int { TAG_NAME_BYTES = 100, TAG_VALUE_BYTES = 512, TAG_REQUEST_KIND = 1000 };
enum : int { BACKGROUND_NAME_CHARS = 259 };

// The tag request that 868 stages and the posted 866 fills.
struct TagStaging {
    int32_t kind;
    char* name;   // TAG_NAME_BYTES
    char* value;  // TAG_VALUE_BYTES
};
// What 868 is given.
struct TagRequest {
    int32_t kind;
    const char* name;
    const char* value;
};

struct HostCommandState {
    void* panel;                         // the engine panel (its thread runs the posted 866)
    TagStaging staging;
    volatile long tagPending;
    intptr_t cuedItem;                   // the processor's answer to the last cue
    intptr_t loadedItem;                 // the background image or clip 880 loaded
    uint32_t cuedKey;                    // channels x 65,536 + key of the cued request, 0 for none
    char backgroundName[BACKGROUND_NAME_CHARS + 1];
    int32_t activeFlag;                  // set by the command handler
    int32_t tagFills;                    // tag requests filled (tests)
};
HostCommandState& CgHostCommands();

extern "C" intptr_t CgHostCommand(void* window, uintptr_t wParam, intptr_t lParam);
intptr_t CgCommandHandler(LAYOUT_REC* page, void* window, uintptr_t wParam, intptr_t lParam);
// Marks the page changed for the next flush to the host.
void CgMarkPageChangedOutside();
