// The arithmetic of the attribute pages and their small dialogs.
#include "edit/specs_rules.h"

#include <algorithm>
#include <cmath>

uint8_t EdgeByteWrite(uint8_t byte, int combo, int item, int graphic) {
    switch (combo) {
    case EDGE_COMBO_TYPE:
        if (graphic) return byte;
        if (item <= 2) return uint8_t((byte & ~0x03) | (std::max(item, 0) & 3));
        return uint8_t((byte | 0x03) & ~0x80) | (item >= 4 ? 0x80 : 0);
    case EDGE_COMBO_COLOUR:
        if (item == 2) return byte | 0x0C;
        if (item == 1) return uint8_t((byte & ~0x04) | 0x08);
        return byte & ~0x0C;
    case EDGE_COMBO_PROFILE: return uint8_t((byte & ~0x70) | ((std::clamp(item, 0, 7) & 7) << 4));
    default: return byte;
    }
}

EdgeCombosView EdgeByteRead(uint8_t byte, int how) {
    EdgeCombosView v{};
    v.byte = byte;
    if (how != EDGE_SHOW_TEXT && how != EDGE_SHOW_GRAPHIC) return v;
    bool bevel;
    if (how == EDGE_SHOW_TEXT) {
        bevel = (byte & 3) == 3;
        v.type = bevel ? ((byte & 0x80) ? 4 : 3) : byte & 3;
    } else {
        bevel = (byte & 1) != 0;
        if (byte & 0x80) v.byte = byte | 0x0C;  // a graphic's bit 7 means "Match Edge"
    }
    v.profile = (v.byte >> 4) & 7;
    const int c = v.byte & 0x0C;
    v.colour = c == 0x0C ? 2 : (c == 4 || c == 8) ? 1 : 0;
    v.profileEnabled = bevel;
    v.colourEnabled = bevel && !(v.byte & 0x80);
    return v;
}

int ShadowTypeCode(int kind, int softness) {
    if (kind == SHADOW_SOFT) return 8 + std::clamp(softness, 0, int(SHADOW_SOFTNESS_MAX));
    return std::clamp(kind, 0, 2);
}

void ShadowTypeDecode(int code, int* kind, int* softness) {
    const bool soft = code >= 8;
    if (kind) *kind = soft ? SHADOW_SOFT : std::clamp(code, 0, 2);
    if (softness) *softness = soft ? std::min(code - 8, int(SHADOW_SOFTNESS_MAX)) : SHADOW_SOFTNESS_DEFAULT;
}

namespace {
double safeAspect(double a) { return std::isfinite(a) && a > 0 ? a : 1.0; }
int safeHeight(int h) { return h > 0 ? h : 1; }
}  // namespace

double TypeWidthPercent(int width, int height, double aspect) {
    return width / safeAspect(aspect) * 100.0 / safeHeight(height);
}

double TypeWidthPercentStep(int height, double aspect) { return 1.0 / safeAspect(aspect) * 100.0 / safeHeight(height); }

int TypeWidthFromPercent(int height, double aspect, double percent, int16_t* width) {
    const double w = std::trunc(height * safeAspect(aspect) * percent * 0.01 + 0.49);
    if (!width || !std::isfinite(w) || w < INT16_MIN || w > INT16_MAX) return 0;
    *width = int16_t(w);
    return 1;
}

int TypeWidthReset(int height, double aspect) { return int(std::trunc(height * safeAspect(aspect))); }

int SafeTitleLimitEdge(const int32_t area[4], int edge, int value) {
    const int32_t left = area[0], top = area[1], right = area[2], bottom = area[3];
    auto within = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
    switch (edge) {
    case 0: return within(value, 0, right - 1);
    case 1: return within(value, 0, bottom - 1);
    case 2: return within(value, left + 1, 100);
    case 3: return within(value, top + 1, 100);
    default: return value;
    }
}

int TabStopClamp(const int16_t tabPos[16], int index, int value, int pageWidth) {
    int lo, hi;
    if (index <= 0) {
        lo = 0;
        hi = tabPos[1] - 2;
    } else if (index == 9 || index >= 15) {
        lo = tabPos[std::min(index, 15) - 1] + 2;
        hi = pageWidth - 1;
    } else {
        lo = tabPos[index - 1] + 2;
        hi = tabPos[index + 1] - 2;
    }
    // The upper bound wins when the neighbours are too close: no stop passes the next or the page edge.
    return std::min(std::max(value, lo), hi);
}

int TabStopFromPercent(int pageWidth, double percent) {
    const double v = std::trunc(pageWidth * percent * 0.01);
    return std::isfinite(v) ? int(std::clamp(v, double(INT16_MIN), double(INT16_MAX))) : 0;
}

double TabStopPercent(int position, int pageWidth) { return pageWidth > 0 ? position * 100.0 / pageWidth : 0.0; }

int FontBrowserFirstRow(int position, int total, int rows) {
    return std::clamp(position, 0, std::max(0, total - rows));
}

int ScrollStripStep(int minimum, int maximum, int page, int lineStep, int code, int thumb, int32_t* position) {
    if (!position) return 0;
    const int last = maximum - page + 1;
    int pos = *position;
    switch (code) {
    case 0:
    case 1015: pos = std::max(pos - lineStep, minimum); break;
    case 1:
    case 1014: pos = std::min(pos + lineStep, last); break;
    case 2: pos = std::max(pos - page, minimum); break;
    case 3: pos = std::min(pos + page, last); break;
    case 4:
    case 5: pos = int16_t(thumb); break;
    case 8: pos = std::clamp(pos, minimum, std::max(last, minimum)); break;
    default: return 0;
    }
    *position = pos;
    return 1;
}

uint32_t UpdateJobMask(int approveAll, int background, int textStyles, int drawStyles, int tabStops) {
    return (approveAll ? 0x80000000u : 0) | (background ? 1u : 0) | (textStyles ? 0x10u : 0) | (drawStyles ? 0x20u : 0) |
           (tabStops ? 0x40u : 0);
}

size_t UpdateJobCopyBytes(size_t usedBytes, size_t recordBytes) { return std::min(usedBytes + 16, recordBytes); }

int GeneralSpecsPageOf(int position, int extent) { return extent > 0 ? std::max(position, 0) / extent + 1 : 1; }

int RoundAwayFromMiddle(double value) { return int(value >= 127.5 ? std::ceil(value) : std::floor(value)); }
