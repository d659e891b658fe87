/*
 * Stateless helpers that choose a tablet's resolution scale, map its positions to client pixels,
 * and normalise pressure and eraser lookups.
 */
#include "tablet_math.h"

#include <algorithm>
#include <cstring>

int32_t TabletScaleFor(int32_t xRatio, int32_t yRatio, int32_t screenWidth, int32_t screenHeight) {
    const int32_t ratio = std::min(xRatio, yRatio);
    // A ratio of 5 goes 2, 4, 8 and yields 8; 64 bits keep the doubling and the product below from
    // overflowing.
    int64_t scale = 1;
    if (ratio > 1) {
        scale = 2;
        while (scale < ratio) scale *= 2;
    }
    const int64_t side = std::max<int64_t>(std::max(screenWidth, screenHeight), 1);
    while (scale > 1 && side * scale >= (int64_t(1) << 30)) scale /= 2;
    return int32_t(scale);
}

double TabletClientPosition(int32_t position, int32_t scale, int32_t clientOrigin) {
    const double s = scale > 0 ? scale : 1;
    // With scale 8 and origin 10, position 84 gives (84 - 80 - 4) / 8 = 0.
    return (double(position) - s * clientOrigin - s * 0.5) / s;
}

double TabletPressureOf(bool mouseInput, int32_t buttonsDown, uint32_t lastPressure, int32_t pressureMaximum) {
    if (mouseInput) return 1.0;
    if (buttonsDown <= 0) return 0.0;
    if (pressureMaximum <= 0) return 1.0;
    // Capping at maximum - 1 keeps the result below 1: 1024 levels peak at 1023/1024.
    const uint32_t top = uint32_t(pressureMaximum) - 1;
    return double(std::min(lastPressure, top)) / pressureMaximum;
}

uint8_t TabletNameIsEraser(const char* name) { return name && std::strstr(name, "Eraser") ? 1 : 0; }

uint8_t TabletEraserFlag(const std::vector<uint8_t>& table, uint32_t cursor) {
    return cursor < table.size() ? table[cursor] : 0;
}
