// The shot box's numbers: the play-list number of a job line, the number field's
// decimal reading, and the take request of a store image put straight on the output.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "take_request.h"

// The play-list number of a line: the text "%02ld%03ld" of (event id - 1, line
// number - 1) read back as a decimal number (line 1 of event 1 is 0, line 3 of
// event 2 is 1002). -1 for a line that cannot have one (ids below 1).
int32_t ShotPlayListNumber(int32_t eventId, int32_t lineNumber);

// The number a field's text holds: at most the first 40 characters are read,
// leading blanks skipped, then an optional sign and decimal digits. 0 (no number)
// for a text without digits and for one whose value does not fit 32 bits.
int32_t ShotReadNumber(const char* text);

// The fields of a store image's take request: kind 0x8000 (0 while on-line), the
// effect's transition code, variant, size, the speed negated when the direction
// flag is 0 and the frames negated when it is not, the path's handle and length at
// 52 and 56, and the output channels.
struct StoreImageMotion {
    int32_t effect = 0, variant = 0, size = 0, frames = 0;
    double speed = 0;
    int16_t direction = 0;
};
void FillStoreImageRequest(CgTakeRequest& q, const StoreImageMotion& m, bool online, uint32_t pathHandle,
                           uint32_t pathLength, uint32_t channels);
