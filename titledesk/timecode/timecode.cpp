// Timecode arithmetic, text styles and parsing. Fields are worked in 64 bits and the
// packed sum saturates, so no operand or text overflows the 32-bit value.
#include "timecode/timecode.h"

#include <stdio.h>
#include <string.h>

namespace {

int32_t g_frameRate = 30;
char g_text[kTimecodeTextChars];

struct Fields {
    int64_t h, m, s, f;
};

Fields split(Timecode v)
{
    Fields x;
    x.h = v / (1 << 24);
    int32_t rest = v - int32_t(x.h) * (1 << 24);
    x.m = rest / (1 << 16);
    rest -= int32_t(x.m) * (1 << 16);
    x.s = rest / (1 << 8);
    x.f = rest - int32_t(x.s) * (1 << 8);
    return x;
}

Timecode pack(const Fields& x)
{
    const int64_t v = x.h * (1 << 24) + x.m * (1 << 16) + x.s * (1 << 8) + x.f;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : Timecode(v);
}

// One carry per field; hours past a day wrap to the same time of day.
Timecode normalized(Fields x)
{
    const int64_t rate = g_frameRate;
    if (x.f >= rate) {
        x.s += 1;
        x.f -= rate;
    }
    if (x.s >= 60) {
        x.m += 1;
        x.s -= 60;
    }
    if (x.m >= 60) {
        x.h += 1;
        x.m -= 60;
    }
    if (x.h > 23)
        x.h %= 24;
    return pack(x);
}

Timecode negated(Timecode v) { return v == INT32_MIN ? INT32_MAX : -v; }

// A decimal field: leading blanks and a sign, digits up to the first other
// character, saturated at the 32-bit range.
int64_t fieldValue(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v < INT32_MAX)
            v = v * 10 + (*p - '0');
    if (v > INT32_MAX)
        v = INT32_MAX;
    return negative ? -v : v;
}

// The value after the last colon of text, which is cut there; false without a colon.
bool takeLastField(char* text, int64_t* out)
{
    char* colon = strrchr(text, ':');
    if (!colon)
        return false;
    *out = fieldValue(colon + 1);
    *colon = 0;
    return true;
}

}  // namespace

int32_t TimecodeGetFrameRate() { return g_frameRate; }

void TimecodeSetFrameRate(int32_t rate)
{
    if (rate > 0)
        g_frameRate = rate;
}

int32_t TimecodeHours(Timecode v) { return int32_t(split(v).h); }
int32_t TimecodeMinutes(Timecode v) { return int32_t(split(v).m); }
int32_t TimecodeSeconds(Timecode v) { return int32_t(split(v).s); }
int32_t TimecodeFrames(Timecode v) { return int32_t(split(v).f); }

Timecode TimecodeNormalize(Timecode v) { return normalized(split(v)); }

Timecode TimecodeAdd(Timecode a, Timecode b)
{
    if (b < 0 && a > 0)
        return TimecodeSubtract(a, negated(b));
    if (a < 0 && b > 0)
        return TimecodeSubtract(b, negated(a));
    const Fields x = split(a), y = split(b);
    const int64_t rate = g_frameRate;
    Fields r;
    int carry = 0;
    r.f = x.f + y.f;
    if (r.f >= rate) {
        r.f -= rate;
        carry = 1;
    }
    r.s = x.s + y.s + carry;
    carry = 0;
    if (r.s >= 60) {
        r.s -= 60;
        carry = 1;
    }
    r.m = x.m + y.m + carry;
    carry = 0;
    if (r.m >= 60) {
        r.m -= 60;
        carry = 1;
    }
    r.h = x.h + y.h + carry;
    return normalized(r);
}

Timecode TimecodeSubtract(Timecode a, Timecode b)
{
    const Fields x = split(a);
    Fields y = split(b), r;
    r.f = x.f - y.f;
    if (r.f < 0) {
        r.f += g_frameRate;
        y.s += 1;
    }
    r.s = x.s - y.s;
    if (r.s < 0) {
        r.s += 60;
        y.m += 1;
    }
    r.m = x.m - y.m;
    if (r.m < 0) {
        r.m += 60;
        y.h += 1;
    }
    r.h = x.h - y.h;
    // Callers read a negative difference as none at all: an elapsed time past its
    // end, a trigger already due.
    if (r.h < 0)
        return 0;
    return normalized(r);
}

char* TimecodeFormat(char* buffer, Timecode value, int style)
{
    char* out = buffer ? buffer : g_text;
    const Fields x = split(value);
    const int h = int(x.h), m = int(x.m), s = int(x.s), f = int(x.f);
    // Fields of a 32-bit value take at most 19 characters in every style.
    switch (style) {
    case 0: snprintf(out, kTimecodeTextChars, "%02d:%02d:%02d:%02d", h, m, s, f); break;
    case 1: snprintf(out, kTimecodeTextChars, "%02d:%02d:%02d", m, s, f); break;
    case 2: snprintf(out, kTimecodeTextChars, "%02d:%02d", s, f); break;
    case 3: snprintf(out, kTimecodeTextChars, "%02d", f); break;
    case 4: snprintf(out, kTimecodeTextChars, "%01d:%02d:%02d:%02d", h, m, s, f); break;
    default: break;
    }
    return out;
}

Timecode TimecodeParse(const char* text)
{
    if (!text || strnlen(text, 10) < 10)
        return 0;
    char work[20];
    strncpy(work, text, sizeof work - 1);
    work[sizeof work - 1] = 0;
    // Fields are taken from the right; a missing colon leaves it and those to its left 0.
    Fields x{0, 0, 0, 0};
    if (takeLastField(work, &x.f) && takeLastField(work, &x.s) && takeLastField(work, &x.m))
        x.h = fieldValue(work);
    return normalized(x);
}

Timecode TimecodeFromFrames(int32_t frames)
{
    const int64_t rate = g_frameRate, n = frames;
    Fields x;
    x.h = n / (rate * 3600);
    x.m = n / (rate * 60) % 60;
    x.s = n / rate % 60;
    x.f = n % rate;
    return pack(x);
}

int32_t TimecodeToFrames(Timecode value)
{
    const Fields x = split(value);
    const int64_t n = ((x.h * 60 + x.m) * 60 + x.s) * g_frameRate + x.f;
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int32_t(n);
}

CTimecode::~CTimecode() {}
