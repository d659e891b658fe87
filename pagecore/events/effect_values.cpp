// Event settings arithmetic.
#include "effect_values.h"

#include <cmath>
#include <cstring>

#include "page_render.h"
#include "text_model.h"

// Converts between the units an effect is stored in and those it is set in: speed and frame count,
// border position and percent, content size and a list of frame choices. Speed and frames are
// inverses over the same extent: 480 at speed 100 takes 120 frames, and 120 frames give 100 back.
// Zero, negative or NaN input counts as 1.
int32_t EffectSpeedToFrames(int32_t extent, double speed) {
    if (!(speed > 0)) speed = 1.0;
    const double f = std::trunc(double(extent) * 100.0 / (speed * 4.0));
    return f > 2147483647.0 ? 2147483647 : int32_t(f);
}

double EffectFramesToSpeed(int32_t extent, double frames) {
    if (!(frames > 0)) frames = 1.0;
    return double(extent) * 100.0 / (frames * 4.0);
}

double EffectShownSpeed(int32_t extent, double frames) {
    const double s = EffectFramesToSpeed(extent, frames) * 0.01;
    return s > 9999.0 ? 9999.0 : s;
}

int32_t EffectContentExtent(LAYOUT_REC* p) {
    const bool roll = p->pTYPE == EVENT_ROLL;
    return int32_t(LayoutCountScreens(p, roll ? 0 : 1)) * (roll ? p->pYLINES : p->pXPIXELS);
}

int EffectBorderPercent(int position, int size) {
    return size > 1 ? position * 100 / (size - 1) : 0;
}

// Integer division truncates both ways: 50 percent of 720 is position 359, which
// EffectBorderPercent reports as 49.
int EffectBorderFromPercent(int percent, int size, int low, int high) {
    return ClampToRange((size - 1) * percent / 100, low, high);
}

int EffectKeepBelow(int a, int b) { return a < b ? a : b - 1; }
int EffectKeepAbove(int a, int b) { return a > b ? a : b + 1; }

int EffectFrameChoice(int32_t content, int k) { return content / (4 * k) + 4; }

// Choices shrink as k grows, so the first that fits is the largest: content 1440 offers 364, 184
// and so on, and current 200 picks index 1.
int EffectPickFrameChoice(int32_t content, int32_t current) {
    for (int i = 0; i < 8; ++i)
        if (EffectFrameChoice(content, i + 1) <= current) return i;
    return 8;
}

void EffectResetWindowAndSpeed(LAYOUT_REC* p, bool rightToLeft) {
    const uint16_t keptArg = p->pEFFARG;
    p->pFLAGS = 0;
    p->pWINDOW[0] = 0;
    p->pWINDOW[1] = 0;
    p->pWINDOW[2] = int16_t(p->pXPIXELS - 1);
    p->pWINDOW[3] = int16_t(p->pYLINES - 1);
    p->pEFFARG = EFFECT_DEFAULT_FRAMES;
    std::memset(p->pSOFTNESS, 0, sizeof p->pSOFTNESS);
    switch (p->pTYPE) {
    case EVENT_CRAWL:
        p->pFLAGS = rightToLeft ? EFFECT_REVERSE : 0;
        p->pWINDOW[1] = int16_t(std::trunc(p->pYLINES * 0.7));
        break;
    case EVENT_REVEAL: p->pFLAGS = EFFECT_REVEAL_CONVERTED; break;
    case EVENT_ANIMATION:
        std::memset(p->aniFlags, 0, sizeof p->aniFlags);
        p->pEFFARG = keptArg;
        break;
    default: break;
    }
}
