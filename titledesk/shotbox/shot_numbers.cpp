/*
 * Works out the shot box's play-list numbers, reads numbers from field text and fills the take
 * request for a store image.
 */
#include "shotbox/shot_numbers.h"

#include <cstring>

#include "job/job_effects.h"

int32_t ShotPlayListNumber(int32_t eventId, int32_t lineNumber)
{
    if (eventId < 1 || lineNumber < 1) return -1;
    // "%02ld%03ld" of (id - 1, line - 1): the line part keeps three digits.
    return (eventId - 1) * 1000 + (lineNumber - 1);
}

// Characters after the digits are ignored, so "12a" gives 12, and digits beyond the limit are not
// read.
int32_t ShotReadNumber(const char* text)
{
    if (!text) return 0;
    size_t i = 0;
    const size_t limit = 40;
    while (i < limit && text[i] && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < limit && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    bool digits = false;
    for (; i < limit && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        digits = true;
        // Testing after each digit keeps v far from overflowing 64 bits. The extra 1 admits
        // -2147483648, while 2147483648 without a minus gives 0.
        if (v > int64_t(INT32_MAX) + (negative ? 1 : 0)) return 0;
    }
    if (!digits) return 0;
    return int32_t(negative ? -v : v);
}

void FillStoreImageRequest(CgTakeRequest& q, const StoreImageMotion& m, bool online, uint32_t pathHandle,
                           uint32_t pathLength, uint32_t channels)
{
    // Clearing the whole request first leaves every field not set below at zero.
    memset(&q, 0, sizeof q);
    q.kind = online ? 0 : CG_REQUEST_OWN_PAGE;
    q.transition = JobEffectTransitionCode(m.effect);
    q.variant = m.variant;
    q.size = m.size;
    q.speed = m.direction == 0 ? -m.speed : m.speed;
    q.frames = m.direction != 0 ? -m.frames : m.frames;
    q.SetWord(52, int32_t(pathHandle));
    q.SetWord(56, int32_t(pathLength));
    q.channels = channels;
}
