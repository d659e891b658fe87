// Availability of transition patterns by processor version and the fitting of a
// line's variant into its effect's band.
#include <gtest/gtest.h>

#include "fake_job_host.h"
#include "job/job_cell.h"
#include "job/job_effects.h"
#include "job/job_variant.h"
#include <initializer_list>

namespace {

// Checks which transition patterns a processor version offers and how a line's variant is moved to
// one that can be played. An offer table is read here as 64 flag bytes in two pages of 32, so the
// sum over a half-open range counts the patterns on offer. The same fitting is tried first on bare
// numbers and then on the cells of a real event line, where the version comes from the fake host
// instead of an argument.
int offered(const uint8_t* table, int from, int to)
{
    int n = 0;
    for (int i = from; i < to; ++i)
        n += table[i];
    return n;
}

}  // namespace

TEST(Availability, TablesByKindAndVersion)
{
    ASSERT_NE(JobAvailabilityTable(kEffectWipe, 5100), nullptr);
    EXPECT_EQ(offered(JobAvailabilityTable(kEffectWipe, 5100), 0, 32), 31);
    EXPECT_EQ(offered(JobAvailabilityTable(kEffectWipe, 5100), 32, 64), 32);
    // Null means that no table exists for this kind and version, which differs from a table that
    // offers nothing.
    EXPECT_EQ(JobAvailabilityTable(kEffectWipe, 0), nullptr);
    EXPECT_EQ(JobAvailabilityTable(kEffectCut, 5100), nullptr);
    EXPECT_EQ(offered(JobAvailabilityTable(kEffectTile, 0), 0, 64), 31);
    EXPECT_EQ(offered(JobAvailabilityTable(kEffectLouvre, 0), 0, 64), 17);
    const uint8_t* push = JobAvailabilityTable(kEffectPush, 0);
    EXPECT_EQ(offered(push, 0, 64), 4);
    EXPECT_TRUE(push[1] && push[3] && push[9] && push[11]);
    // On version 5200 these four kinds keep pattern 0 alone, which is why Louvre's 5 fits to 0
    // below.
    for (int kind : {kEffectWipe, kEffectTile, kEffectLouvre, kEffectPush}) {
        const uint8_t* t = JobAvailabilityTable(kind, 5200);
        ASSERT_NE(t, nullptr) << kind;
        EXPECT_EQ(t[0], 1);
        EXPECT_EQ(offered(t, 0, 64), 1) << kind;
    }
}

TEST(Availability, FittingVariantsIntoTheirBands)
{
    // Reveal's 5 becomes 128 + 5 = 133 and Cut's 3 becomes 96 + 3 = 99. Values already in their
    // band, such as Switcher's 70, stay.
    const struct {
        int kind, version;
        int32_t in, out;
    } cases[] = {
        {kEffectPush, 0, 2, 1},          // first offered pattern
        {kEffectDve, 0, 33, 65},         // modulo 32, then the DVE band
        {kEffectReveal, 0, 5, 133},
        {kEffectCut, 0, 3, 99},
        {kEffectWipe, 0, 100, 4},        // no table on this version: only the band
        {kEffectWipe, 5100, 31, 0},      // the one pattern 5100 cannot play
        {kEffectWipe, 5100, 40, 40},     // second page, pattern offered
        {kEffectLouvre, 0, 7, 0},
        {kEffectLouvre, 5200, 5, 0},
        {kEffectSwitcher, 0, 70, 70},
        {kEffectRoll, 0, 9, 9},
        {kEffectCrossFade, 0, 96, 96},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JobFitVariantValue(c.kind, c.in, c.version), c.out) << c.kind << " " << c.in << " @" << c.version;
}

TEST(Availability, LineVariantIsFittedWithoutMarkingTheCell)
{
    FakeJobHost h;
    h.version = 0;
    CJobEvent* event = new CJobEvent(3, 0);
    h.head = event;
    CJobAction* line = event->m_firstLine->m_next;
    ASSERT_NE(line, nullptr);
    auto* effect = static_cast<CValueCell*>(line->FindCell(2));
    auto* variant = static_cast<CValueCell*>(line->FindCell(3));
    ASSERT_TRUE(effect && variant);
    effect->m_value = JobEffectValueOfKind(kEffectPush);
    variant->m_value = 2;
    // Cleared by hand so that a mark found after the fitting could only come from the fitting
    // itself.
    variant->m_head.changed = 0;
    JobFitEffectVariant(line);
    EXPECT_EQ(variant->m_value, 1);
    EXPECT_FALSE(variant->Changed());
    DeleteJobEvents(h);
}
