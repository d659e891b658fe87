// The positioner's value rules.
#include "ccvalue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace cc {

// Does the positioner's arithmetic on doubles: step grid, limits, text, scroll positions and typed
// bits. The functions keep no state between calls. scanFormat is the gate for formats, used by
// FormatAllowed and again by FormatValue before it calls snprintf. ValueToTyped and ValueFromTyped
// mirror each other's type numbers, so a change to one needs the same change in the other.
double RoundToStep(double v, double min, double step) {
    if (std::fabs(step) < kMinStep) return v;
    return min + step * std::floor((v - min) / step + 0.5);
}

double LimitValue(double v, double min, double max, double step, bool wrap) {
    // Values already in range are not wrapped. The negated test also lets NaN in, which ends as
    // min below.
    if (!(v >= min && v <= max) && wrap && max > min && std::fabs(step) >= kMinStep) {
        // The period counts both ends as positions: with 0 to 9 and step 1 it is 10, so 10 wraps
        // to 0 and -1 to 9.
        double period = step * (std::floor((max - min) / step) + 1.0);
        double r = std::fmod(v - min, period);
        // fmod keeps the sign of its first argument, so a value below min has to be lifted by one
        // period.
        if (r < 0) r += period;
        if (!std::isfinite(r)) return min;
        return min + r;
    }
    if (v < min) return min;
    if (v > max) return max;
    // NaN fails both comparisons above and would otherwise be returned.
    if (std::isnan(v)) return min;
    return v;
}

namespace {

// Finds the one conversion of a format: its character and whether it has h.
// Returns false when the format is refused.
bool scanFormat(const char* f, char* conv, bool* shortInt) {
    *conv = 0;
    *shortInt = false;
    int count = 0;
    for (const char* p = f; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        bool h = false;
        if (*p == 'h') { h = true; ++p; }
        // Must come before the strchr tests, because strchr also finds the terminating NUL and
        // would take a format ending in "%" as valid.
        if (!*p) return false;
        if (std::strchr("dioxX", *p)) {
            *shortInt = h;
        } else if (std::strchr("eEfgG", *p) && !h) {
        } else {
            // Refuses everything else, such as s, n, a "*" width, or h before a floating
            // conversion.
            return false;
        }
        *conv = *p;
        // snprintf is passed a single value, so a second conversion would read an argument that is
        // not there.
        if (++count > 1) return false;
    }
    return true;
}

}  // namespace

bool FormatAllowed(const char* format) {
    if (!format) return false;
    char c;
    bool h;
    return scanFormat(format, &c, &h);
}

std::string FormatValue(const char* format, double v) {
    char conv;
    bool h;
    if (!format || !scanFormat(format, &conv, &h)) return std::string();
    char buf[128];
    // conv is 0 for a format without a conversion; strchr would match that 0 with its own NUL.
    if (conv && std::strchr("dioxX", conv)) {
        double t = std::trunc(v);
        // Limited before the cast, since converting an out-of-range double to int32_t is
        // undefined.
        int32_t i = t >= 2147483647.0 ? 2147483647 : t <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(t);
        // Keeps the low 16 bits as a signed number: 70000 becomes 4464.
        if (h) i = static_cast<int16_t>(i);
        std::snprintf(buf, sizeof buf, format, i);
    } else {
        std::snprintf(buf, sizeof buf, format, v);
    }
    return buf;
}

double ParseValueText(const char* text) {
    if (!text) return 0;
    char buf[128];
    std::strncpy(buf, text, 127);
    // strncpy writes no NUL when the text has 127 or more characters.
    buf[127] = 0;
    char* end = nullptr;
    double v = std::strtod(buf, &end);
    // strtod also accepts "inf" and "nan"; these give 0, just like text without a number.
    if (end == buf || !std::isfinite(v)) return 0;
    return v;
}

int ScrollPosition(double v, double min, double max, double step) {
    double range = max - min;
    // An empty range has to be caught before the division; it gives the middle position too.
    if (std::fabs(step) > std::fabs(range) || range == 0) return kScrollRange / 2;
    double p = (v - min) / range * kScrollRange;
    // Written as a negation so that NaN also gives 0.
    if (!(p >= 0)) return 0;
    if (p > kScrollRange) return kScrollRange;
    return static_cast<int>(p);
}

// The division is done in double, so nothing is lost to integer arithmetic: position 2,500 of 0 to
// 360 is 90.
double ValueFromScroll(int pos, double min, double max) { return min + (max - min) * pos / kScrollRange; }

bool IsValueType(unsigned type) { return type <= 9; }

namespace {
template <class T> T towardZero(double v) {
    double t = std::trunc(v);
    // NaN would fail both limit tests and reach a cast that is undefined for it.
    if (std::isnan(t)) return 0;
    // Saturates instead of wrapping: 300 as int8 gives 127. The integer types used here have at
    // most 32 bits, so a double holds their limits exactly.
    if (t <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (t >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}
}  // namespace

uint64_t ValueToTyped(double v, unsigned type) {
    switch (type) {
    // Going through uint32_t prevents sign extension into the upper half: -1 becomes
    // 0x00000000FFFFFFFF.
    case 0: case 6: return static_cast<uint32_t>(towardZero<int32_t>(v));
    case 1: case 7: return towardZero<uint32_t>(v);
    case 2: return static_cast<uint8_t>(towardZero<int8_t>(v));
    case 3: return towardZero<uint8_t>(v);
    case 4: return static_cast<uint16_t>(towardZero<int16_t>(v));
    case 5: return towardZero<uint16_t>(v);
    case 8: {
        float f = static_cast<float>(v);
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }
    case 9: {
        uint64_t b;
        std::memcpy(&b, &v, 8);
        return b;
    }
    default: return 0;
    }
}

double ValueFromTyped(uint64_t bits, unsigned type) {
    switch (type) {
    case 0: case 6: return static_cast<int32_t>(static_cast<uint32_t>(bits));
    case 1: case 7: return static_cast<uint32_t>(bits);
    // Narrowing to the unsigned type drops the upper bits, then the signed cast restores the sign:
    // 0xFF gives -1.
    case 2: return static_cast<int8_t>(static_cast<uint8_t>(bits));
    case 3: return static_cast<uint8_t>(bits);
    case 4: return static_cast<int16_t>(static_cast<uint16_t>(bits));
    case 5: return static_cast<uint16_t>(bits);
    case 8: {
        uint32_t b = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }
    case 9: {
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    default: return 0;
    }
}

}  // namespace cc
