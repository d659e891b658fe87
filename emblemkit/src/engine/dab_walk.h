// The dab positions of a stroke: a first dab at the first point of a stroke,
// then dabs at the brush's spacing, each weighted by its density and the peak
// pressure since the last dab. Shared by the dab painters and the blur stamper.
#pragma once
#include <stdint.h>

#include <algorithm>
#include <cmath>

#include "paint_blend_tables.h"
#include "paint_engine.h"

namespace emblemkit {

inline uint32_t PressureByte(uint32_t word) { return (word >> 16) & 255; }

// dab(x, y, opacity, density, first): x and y are the 16.16 position as the
// painter stamps it (later dabs carry the half pixel already added).
template <class Dab>
int32_t WalkDabs(PaintEngine* e, const PaintStrokePoint* points, int32_t count, int32_t restampFirst, uint8_t opacity,
                 Dab dab) {
    const CorvanePlane* tip = e->tips[0];
    if (!tip || tip->width <= 0 || tip->height <= 0 || !points || count <= 0) return 0;
    const double w = tip->width, h = tip->height, s = e->settings.spacing;
    const double step = s * w * h / 100, w2 = w * w, h2 = h * h, least = (s / 100) * (s / 100);
    e->uncommitted = 1;
    int32_t i = 0;
    if (!e->firstDab) {
        e->lastDabX = points[0].x;
        e->lastDabY = points[0].y;
        const uint32_t density = tip->width == 1 || tip->height == 1 ? 255 : std::min(255, int(s * 2.55));
        const uint8_t op = BuildUpTable[density][opacity * PressureByte(points[0].pressure) / 255];
        dab(points[0].x, points[0].y, op, uint8_t(density), true);
        e->peakPressure = 0;
        e->firstDab = restampFirst ? 0 : 1;
        i = 1;
    }
    while (i < count) {
        e->peakPressure = std::max(e->peakPressure, points[i].pressure);
        const double dx = (double(points[i].x) - e->lastDabX) / 65536, dy = (double(points[i].y) - e->lastDabY) / 65536;
        const double d2 = dx * dx + dy * dy, b = dx * dx / w2 + dy * dy / h2;
        if (!(d2 > 1 && b > least)) {
            ++i;
            continue;
        }
        // The fraction of the way at which the next dab lies, at least one pixel on.
        const double f = std::max(step / std::sqrt(w2 * dy * dy + h2 * dx * dx), 1 / std::sqrt(d2));
        const int32_t nx = e->lastDabX + int32_t(f * dx * 65536), ny = e->lastDabY + int32_t(f * dy * 65536);
        const uint32_t density = uint32_t(std::min(255.0, std::sqrt(b) * f * 255));
        const uint8_t op = BuildUpTable[density][opacity * PressureByte(e->peakPressure) / 255];
        dab(nx + 32768, ny + 32768, op, uint8_t(density), false);
        e->peakPressure = 0;
        e->lastDabX = nx;
        e->lastDabY = ny;
    }
    return count;
}

}  // namespace emblemkit
