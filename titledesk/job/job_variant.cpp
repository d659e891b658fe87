/*
 * Decides which transition patterns are offered and moves a line's variant into the number band
 * its effect kind uses. JobFitEffectVariant reads the line's cells and the processor version,
 * JobFitVariantValue picks the band, and the availability tables replace patterns that are not
 * offered.
 */
#include "job/job_variant.h"

#include <initializer_list>

#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_effects.h"
#include "job/job_host.h"
#include "job/job_paint.h"

namespace {

struct Tables {
    uint8_t wipe[64], tile[64], louvre[64], push[64], v5200[64];
    Tables() : wipe(), tile(), louvre(), push(), v5200()
    {
        for (int i = 0; i < 64; ++i)
            wipe[i] = i != 31;
        for (int i = 0; i < 31; ++i)
            tile[i] = 1;
        for (int i : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 20, 23, 28})
            louvre[i] = 1;
        for (int i : {1, 3, 9, 11})
            push[i] = 1;
        v5200[0] = 1;
    }
};

const Tables& tables()
{
    // Built on first use and kept until the program ends, so the table pointers given out stay
    // valid.
    static const Tables t;
    return t;
}

}  // namespace

const uint8_t* JobAvailabilityTable(int kind, int version)
{
    const Tables& t = tables();
    const uint8_t* table = nullptr;
    switch (kind) {
    case kEffectWipe: table = version == 5100 || version == 5200 ? t.wipe : nullptr; break;
    case kEffectTile: table = t.tile; break;
    case kEffectLouvre: table = t.louvre; break;
    case kEffectPush: table = t.push; break;
    default: return nullptr;
    }
    // The swap applies only to kinds that already have a table, so a null result stays null on
    // 5200 too.
    return table && version == 5200 ? t.v5200 : table;
}

int32_t JobFitVariantValue(int kind, int32_t v, int version)
{
    switch (kind) {
    case kEffectCut:
    // These kinds start at 96: variant 5 becomes 101, while 101 stays.
    case kEffectCrossFade: return v < 96 ? v + 96 : v;
    case kEffectWipe:
    case kEffectTile:
    case kEffectLouvre:
    case kEffectPush: {
        const int32_t i = v >= 32 ? v % 32 : v;
        const uint8_t* table = JobAvailabilityTable(kind, version);
        // Only the remainder within 32 is looked up, and a negative value skips the table. Wipe 31
        // on 5100 is not offered and becomes 0, the first offered pattern; wipe 100 has remainder
        // 4, is kept, and returns as 4.
        if (table && i >= 0 && !table[i]) {
            for (int32_t first = 0; first < 32; ++first) {
                if (table[first]) {
                    v = first;
                    break;
                }
            }
        }
        return v >= 96 ? v - 96 : v;
    }
    case kEffectDve:
    case kEffectSwitcher:
    case kEffectExternalDve:
        // Both pages fold into 64 to 95: 40 becomes 8 + 64 = 72.
        if (v < 64 && v >= 0)
            return (v >= 32 ? v % 32 : v) + 64;
        return v;
    case kEffectReveal: return v < 128 ? v + 128 : v;
    default: return v;
    }
}

void JobFitEffectVariant(CJobAction* line)
{
    CJobCell* variant = line ? line->FindCell(3) : nullptr;
    CJobCell* effect = line ? line->FindCell(2) : nullptr;
    if (!variant || !effect)
        return;
    auto* v = static_cast<CValueCell*>(variant);
    v->m_value = JobFitVariantValue(JobEffectKindOfLine(line), v->m_value, Job().VideoProcessorVersion());
}
