// Clock text formatting, tick period and tick values.
#include "clock_format.h"

#include <cstdio>
#include <cstring>

#include "layout_ops.h"

// Turns a clock's stored settings into the text it shows at a given moment. ClockLoadSettings
// unpacks the record and prepares a working pattern; ClockValueAt maps the time of day to the
// value to show, ClockComposeText formats that value through ClockFormatValue, and ClockTickPeriod
// tells how often the text can change. Values are unsigned milliseconds throughout, built here
// from hours, minutes, seconds and tenths: {1, 2, 3, 4} gives 3723400. The settings must be loaded
// before the other steps, as these read the working pattern and the converted start and limit.
uint32_t ClockTimeToMs(const uint8_t t[4]) {
    return ((((uint32_t(t[0]) * 60 + t[1]) * 60 + t[2]) * 10) + t[3]) * 100;
}

void ClockLoadSettings(const uint8_t* record, ClockSettings* c) {
    ClockFormatRecord r;
    std::memcpy(&r, record, sizeof r);
    std::memset(c, 0, sizeof *c);
    c->mode = r.clockType;
    c->separator = r.separator;
    c->decimal = r.decimal;
    std::memcpy(c->start, r.start, 4);
    std::memcpy(c->stop, r.stop, 4);
    c->suffixAfter = r.positionIndex;
    c->flags = r.flags;
    std::memcpy(c->amText, r.amText, 8);
    std::memcpy(c->pmText, r.pmText, 8);
    std::memcpy(c->pattern, r.pattern, 12);
    c->startValue = ClockTimeToMs(c->start);
    c->limitValue = ClockTimeToMs(c->stop);

    // The stored pattern stays as it was; the edits below go to the working copy. Each replaces
    // one character by one, so the length taken here stays right.
    std::memcpy(c->working, c->pattern, sizeof c->pattern);
    c->workingLength = uint32_t(std::strlen(c->working));
    char* w = c->working;
    if (c->mode == CLOCK_MODE_12H)
        for (char* q = w; *q; ++q)
            if (*q == 'h') *q = 'H';
    // am and pm point into this same structure, so a plain copy of the settings would still refer
    // to the source's texts. Without the flags they stay null and no suffix is shown.
    if ((c->flags & CLOCK_FLAG_INDICATOR) && (c->flags & CLOCK_FLAG_AM)) c->am = c->amText;
    if ((c->flags & CLOCK_FLAG_INDICATOR) && (c->flags & CLOCK_FLAG_PM)) c->pm = c->pmText;
    if (c->separator && c->separator != ':')
        for (char* q = w; *q; ++q)
            if (*q == ':') *q = c->separator;
    // Only a point directly before the first t is a decimal point. The t > w test keeps t[-1]
    // inside the pattern, and a zero decimal is skipped because it would end the string.
    if (char* t = std::strchr(w, 't'))
        if (t > w && t[-1] == '.' && c->decimal) t[-1] = c->decimal;
}

void ClockLoadSettingsFromPage(LAYOUT_REC* page, ClockSettings* out) {
    uint8_t record[CLOCK_FORMAT_BYTES];
    LayoutGetClockFormat(page, record);
    ClockLoadSettings(record, out);
}

// Walks the pattern in runs of one character; a run's length is the field's minimum width. 3723400
// with "h:mm:ss.t" gives "1:02:03.4". Hours are not wrapped at 24, so long counts show in full.
char* ClockFormatValue(uint32_t value, const char* pattern, char* out, size_t size, int* beforeNoon, int pad) {
    const uint32_t hours = value / 3600000u;
    const uint32_t minutes = value / 60000u % 60, seconds = value / 1000u % 60;
    const uint32_t tenths = value / 100u % 10, hundredths = value / 10u % 10;
    const bool morning = hours < 12;
    if (beforeNoon) *beforeNoon = morning;
    char buf[160];
    size_t n = 0;
    const size_t cap = sizeof buf - 1;
    bool first = true;
    const char* p = pattern ? pattern : "";
    while (*p && n < cap) {
        const char c = *p;
        size_t run = 1;
        while (p[run] == c) ++run;
        if (c == 'A' || c == 'a') {
            // The letter keeps its case, the rest of the pattern is copied literally, and
            // formatting ends here.
            buf[n++] = morning ? c : (c == 'A' ? 'P' : 'p');
            for (const char* q = p + 1; *q && n < cap; ++q) buf[n++] = *q;
            break;
        }
        long field = -1;
        switch (c) {
        case 'h': field = long(hours); break;
        // Hours 0 and 12 both show as 12.
        case 'H': field = hours % 12 ? long(hours % 12) : 12; break;
        case 'm': field = long(minutes); break;
        case 's': field = long(seconds); break;
        case 't': field = long(tenths); break;
        case 'n': field = long(hundredths); break;
        default: break;
        }
        if (field >= 0) {
            const int width = run > 20 ? 20 : int(run);
            char fmt[16], digits[48];
            // Only the first field is padded with blanks, and only while pad is off; later fields
            // always get zeros.
            if (first && !pad)
                std::snprintf(fmt, sizeof fmt, "%%%dd", width);
            else
                std::snprintf(fmt, sizeof fmt, "%%0%d.%dd", width, width);
            std::snprintf(digits, sizeof digits, fmt, int(field));
            for (const char* q = digits; *q && n < cap; ++q) buf[n++] = *q;
            first = false;
        } else if (c == '0') {
            pad = 1;  // zero padding for the fields that follow; the run prints nothing
        } else {
            for (size_t i = 0; i < run && n < cap; ++i) buf[n++] = c;
        }
        p += run;
    }
    buf[n] = 0;
    if (out && size) {
        const size_t k = n < size - 1 ? n : size - 1;
        std::memcpy(out, buf, k);
        out[k] = 0;
    }
    return out;
}

char* ClockComposeText(const ClockSettings* c, uint32_t value, char* out, size_t size) {
    char time[160];
    int morning = 1;
    ClockFormatValue(value, c->working, time, sizeof time, &morning, (c->flags & CLOCK_FLAG_LEADING_ZEROS) != 0);
    const char* suffix = nullptr;
    if (c->mode == CLOCK_MODE_12H) suffix = morning ? c->am : c->pm;
    char all[200];
    if (!suffix)
        std::snprintf(all, sizeof all, "%s", time);
    else if (c->suffixAfter)
        std::snprintf(all, sizeof all, "%s%s", time, suffix);
    else
        std::snprintf(all, sizeof all, "%s%s", suffix, time);
    if (out && size) {
        std::strncpy(out, all, size - 1);
        out[size - 1] = 0;
    }
    return out;
}

int32_t ClockTickPeriod(const char* pattern, int pad) {
    char zero[160], other[160];
    ClockFormatValue(0, pattern, zero, sizeof zero, nullptr, pad);
    // Compares the text for 0 with the texts of the following steps. The first difference is the
    // period: 10 with an n field, 100 with t, 1000 when only seconds or larger fields appear.
    for (uint32_t ms = 10; ms <= 990; ms += 10) {
        ClockFormatValue(ms, pattern, other, sizeof other, nullptr, pad);
        if (std::strcmp(zero, other) != 0) return int32_t(ms);
    }
    return 1000;
}

uint32_t ClockValueAt(const ClockSettings* c, uint32_t now, uint32_t goTime, int* atEnd) {
    if (atEnd) *atEnd = 0;
    if (c->mode == CLOCK_MODE_12H || c->mode == CLOCK_MODE_24H) return now;
    // Local milliseconds wrap at midnight: a clock running across it counts on.
    const uint32_t elapsed = now >= goTime ? now - goTime : now + CLOCK_DAY_MS - goTime;
    const bool limited = (c->flags & CLOCK_FLAG_STOP_AT_LIMIT) != 0;
    if (c->mode == CLOCK_MODE_COUNT_UP) {
        const uint32_t v = c->startValue + elapsed;
        // A start already at or past the limit ends at once.
        if (limited && v >= c->limitValue) {
            if (atEnd) *atEnd = 1;
            return c->limitValue;
        }
        return v;
    }
    // Testing elapsed against the start first keeps the subtraction from wrapping. With start
    // 10000 and limit 3000 the end comes at elapsed 7000.
    if (limited && (elapsed >= c->startValue || c->startValue - elapsed <= c->limitValue ||
                    elapsed > c->startValue - c->limitValue)) {
        if (atEnd) *atEnd = 1;
        return c->limitValue;
    }
    // Past zero a count-down without a limit holds 0 (the unsigned difference
    // would show some 1193 hours).
    return elapsed >= c->startValue ? 0 : c->startValue - elapsed;
}
