// Time of day, durations and offsets as one packed signed 32-bit value:
// hours x 2^24 + minutes x 2^16 + seconds x 2^8 + frames, at the program-wide
// frame rate (30 until the preferences set it; there is no drop-frame count).
#pragma once
#include <stdint.h>

#include "job/job_object.h"

typedef int32_t Timecode;

enum { kTimecodeTextChars = 28 };  // the shared text buffer; callers' buffers hold as many

int32_t TimecodeGetFrameRate();
// Rates below 1 are refused (the rate divides frame counts).
void TimecodeSetFrameRate(int32_t rate);

// The fields by signed division truncating toward zero (a negative value gives
// fields that are negative or zero).
int32_t TimecodeHours(Timecode value);
int32_t TimecodeMinutes(Timecode value);
int32_t TimecodeSeconds(Timecode value);
int32_t TimecodeFrames(Timecode value);

// One carry pass; hours of 24 or more are reduced modulo 24.
Timecode TimecodeNormalize(Timecode value);
// a + b with carries; an operand of the other sign is subtracted instead.
Timecode TimecodeAdd(Timecode a, Timecode b);
// a - b with borrows; a difference below zero is 00:00:00:00.
Timecode TimecodeSubtract(Timecode a, Timecode b);

// Styles: 0 "HH:MM:SS:FF", 1 "MM:SS:FF", 2 "SS:FF", 3 "FF", 4 "H:MM:SS:FF". A null
// buffer writes the shared buffer (valid until the next such call); another style
// writes nothing. The buffer written is returned.
char* TimecodeFormat(char* buffer, Timecode value, int style);
// "HH:MM:SS:FF"; fewer than 10 characters give 0, text past 19 characters is cut.
// Fields saturate and the value is normalised, so no text overflows the value.
Timecode TimecodeParse(const char* text);

// Frame counts at the current rate: hours are not wrapped (values beyond the
// packed range saturate).
Timecode TimecodeFromFrames(int32_t frames);
int32_t TimecodeToFrames(Timecode value);

class CTimecode : public JobObject {
public:
    explicit CTimecode(Timecode value = 0) : value(value) {}
    ~CTimecode() override;
    char* Format(char* buffer, int style) { return TimecodeFormat(buffer, value, style); }

    Timecode value;
};
