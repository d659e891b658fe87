// The clock of a Clock page, platform-free share: the page's 58-byte clock
// format record, the clock settings loaded from it, the text formatting of a
// value, the tick period of a pattern and the value at a tick.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

// The page's clock format record (string record class 7), as the clock
// settings page reads and writes it.
#pragma pack(push, 1)
struct ClockFormatRecord {
    uint8_t clockType;       // 0 12-hour, 1 24-hour, 2 count up, 3 count down
    uint8_t formatIndex;     // index of the Time Format item
    uint8_t separatorIndex;
    char separator;
    uint8_t decimalIndex;
    char decimal;
    uint8_t amIndex;
    uint8_t pmIndex;
    uint8_t start[4];        // hours, minutes, seconds, fraction
    uint8_t stop[4];
    uint8_t positionIndex;   // 0 indicator left of the time, 1 right of it
    uint8_t reserved17[9];
    uint16_t flags;          // CLOCK_FLAG_*
    uint8_t reserved28[2];
    char amText[8];
    char pmText[8];
    char pattern[12];
};
#pragma pack(pop)
static_assert(sizeof(ClockFormatRecord) == CLOCK_FORMAT_BYTES, "clock format record");
static_assert(offsetof(ClockFormatRecord, formatIndex) == 1 && offsetof(ClockFormatRecord, separatorIndex) == 2 &&
                  offsetof(ClockFormatRecord, separator) == 3 && offsetof(ClockFormatRecord, decimalIndex) == 4 &&
                  offsetof(ClockFormatRecord, decimal) == 5 && offsetof(ClockFormatRecord, amIndex) == 6 &&
                  offsetof(ClockFormatRecord, pmIndex) == 7 && offsetof(ClockFormatRecord, start) == 8 &&
                  offsetof(ClockFormatRecord, stop) == 12 && offsetof(ClockFormatRecord, positionIndex) == 16 &&
                  offsetof(ClockFormatRecord, flags) == 26 && offsetof(ClockFormatRecord, amText) == 30 &&
                  offsetof(ClockFormatRecord, pmText) == 38 && offsetof(ClockFormatRecord, pattern) == 46,
              "clock format record offsets");

enum : uint32_t {
    CLOCK_FLAG_BLINK = 0x01,
    CLOCK_FLAG_INDICATOR = 0x02,     // AM/PM texts in use
    CLOCK_FLAG_STOP_AT_LIMIT = 0x04, // the end time is the limit
    CLOCK_FLAG_LEADING_ZEROS = 0x08,
    CLOCK_FLAG_AM = 0x10,
    CLOCK_FLAG_PM = 0x20,
};
enum : uint8_t { CLOCK_MODE_12H = 0, CLOCK_MODE_24H = 1, CLOCK_MODE_COUNT_UP = 2, CLOCK_MODE_COUNT_DOWN = 3 };
enum : uint32_t { CLOCK_DAY_MS = 86400000u };

// The clock's settings loaded from a page's record, with the working pattern.
struct ClockSettings {
    uint8_t mode;
    char separator, decimal;
    uint8_t start[4], stop[4];
    uint8_t suffixAfter;
    uint32_t startValue, limitValue;  // milliseconds
    uint32_t flags;
    char amText[9], pmText[9];
    char pattern[13];
    char working[40];                 // the pattern after normalisation
    uint32_t workingLength;
    const char* am;                   // NULL when not in use
    const char* pm;
};

// Milliseconds of hours, minutes, seconds and tenths.
uint32_t ClockTimeToMs(const uint8_t time[4]);
// Loads the settings from a 58-byte record: in 12-hour mode every 'h' of the
// working pattern becomes 'H', a separator other than ':' replaces every ':',
// and the '.' just before the first 't' becomes the decimal mark.
void ClockLoadSettings(const uint8_t* record, ClockSettings* out);
void ClockLoadSettingsFromPage(LAYOUT_REC* page, ClockSettings* out);

// Formats a value (milliseconds; hours are not folded) with a pattern; at most
// size - 1 characters reach out. beforeNoon (may be NULL) receives hours < 12.
char* ClockFormatValue(uint32_t value, const char* pattern, char* out, size_t size, int* beforeNoon, int pad);
// The shown text of a value: the time, and in 12-hour mode the AM or PM text
// before or after it.
char* ClockComposeText(const ClockSettings* clock, uint32_t value, char* out, size_t size);
// Milliseconds between ticks: 10 when hundredths show, 100 for tenths, else 1000.
int32_t ClockTickPeriod(const char* pattern, int pad);

// The value the clock shows at local time now (ms since midnight) when it went
// at goTime; *atEnd is set when a stop-at-limit clock has reached its limit.
// A count-down without a limit holds 0 once it passes zero; a run across
// midnight counts on.
uint32_t ClockValueAt(const ClockSettings* clock, uint32_t now, uint32_t goTime, int* atEnd);

// The clock element of a page: a text box (kind 13) with its clock bit set,
// searched on layers 0 to 9 in list order. NULL when there is none; layer and
// index (either may be NULL) receive its place.
GE_RECORD* ClockFindElement(LAYOUT_REC* page, int* layer, int* index);
