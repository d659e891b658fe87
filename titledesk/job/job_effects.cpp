/*
 * Translates between the numberings of an effect: the value held in a line's cell 2, the effect
 * class and the effect kind. Constant tables drive the lookups, and -1 marks a number with no
 * counterpart. Reading a line goes from cell value to class to kind, with the page's event type
 * refining a CG Effect on the way.
 */
#include "job/job_effects.h"
#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_convert.h"

// Runs parallel to kJobEffectListClass for the first nine entries, so both must keep the same
// order.
const char* const kJobEffectNames[10] = {
    "Cut", "Wipe", "Tile", "Louvre", "Dissolve", "Push", "CG Effect", "HW Effect", "Comment", ""};

const int kJobEffectListClass[9] = {0, 1, 2, 3, 4, 12, 13, 14, 9};

// The loops stop at the first negative class, so the closing entry must stay last.
const JobEffectClassKind kJobEffectClassKinds[17] = {
    {0, kEffectCut},      {1, kEffectWipe},       {2, kEffectTile},         {3, kEffectLouvre},
    {4, kEffectCrossFade}, {5, kEffectRoll},      {6, kEffectCrawl},        {7, kEffectDve},
    {8, kEffectSwitcher}, {9, kEffectComment},    {10, kEffectReveal},      {11, kEffectExternalDve},
    {12, kEffectPush},    {13, kEffectCgEffect},  {14, kEffectHwEffect},    {15, kEffectAnimation},
    {-1, -1}};

int JobEffectKindOfClass(int effectClass)
{
    for (const JobEffectClassKind* p = kJobEffectClassKinds; p->effectClass >= 0; ++p)
        if (p->effectClass == effectClass)
            return p->kind;
    return -1;
}

int JobEffectClassOfIndex(int index)
{
    return index >= 0 && index < 9 ? kJobEffectListClass[index] : -1;
}

int JobFirstClassWithKind(int kind)
{
    int best = -1;
    for (const JobEffectClassKind* p = kJobEffectClassKinds; p->effectClass >= 0; ++p)
        if (p->kind == kind && (best < 0 || p->effectClass < best))
            best = p->effectClass;
    return best;
}

const char* JobEffectClassDisplayName(int c)
{
    static const char* const names[16] = {"Cut",       "Wipe",      "Tile",      "Louvre",
                                          "Dissolve",  "CG Effect", "CG Effect", "HW Effect",
                                          "HW Effect", "Comment",   "CG Effect", "HW Effect",
                                          "Push",      "Cut",       "Cut",       "Cut"};
    return c >= 0 && c < 16 ? names[c] : "";
}

// Several values share a code (0, 9 and 10 all give 0), so a code can't be turned back into a
// value.
int JobEffectTransitionCode(int value)
{
    static const int codes[23] = {0, 1, 2, 3, 9, 13, 14, 15, 8, 0, 0, 1,
                                  2, 3, 9, 5, 5, 6, 6, 7, 5, 6, 4};
    return value >= 0 && value < 23 ? codes[value] : -1;
}

int JobEffectValueOfKind(int kind)
{
    const int effectClass = JobFirstClassWithKind(kind);
    if (effectClass < 0)
        return -1;
    for (int i = 0; i < 9; ++i)
        if (kJobEffectListClass[i] == effectClass)
            return i;
    // These kinds have no list entry of their own and share position 6, CG Effect. Others outside
    // the list, such as DVE, give -1.
    switch (kind) {
    case kEffectRoll: case kEffectCrawl: case kEffectReveal: case kEffectAnimation: return 6;
    default: return -1;
    }
}

int JobEffectClassOfValue(int value, int lineKind)
{
    // On these lines the value already is a class. Elsewhere it is a list position: 7 means DVE on
    // a line of kind 12, but class 14, HW Effect, on a page line.
    if ((lineKind == 12 && (value == 7 || value == 11)) || (lineKind == 13 && value == 8))
        return value;
    if (value == 9)
        return 9;
    return JobEffectClassOfIndex(value);
}

int JobEffectClassOfLine(const CJobAction* line)
{
    CJobCell* cell = line ? line->FindCell(2) : nullptr;
    if (!cell)
        return -1;
    const int32_t value = static_cast<CValueCell*>(cell)->m_value;
    // A negative value counts as 0, Cut.
    const int effectClass = JobEffectClassOfValue(value < 0 ? 0 : value, line->m_kind);
    // The cell can't tell the page types apart, so the page decides: value 6 gives class 13, and
    // event type 2 turns that into class 6, Crawl. Types outside 1 to 4 leave it at 13.
    if (line->m_kind == 14 && JobEffectKindOfClass(effectClass) == kEffectCgEffect) {
        const int type = line->PageEventType();
        if (type >= 1 && type <= 4)
            return JobClassOfPageEventType(type);
    }
    return effectClass;
}

// A null line or one without cell 2 gives -1, since class -1 matches no table entry.
int JobEffectKindOfLine(const CJobAction* line)
{
    return JobEffectKindOfClass(JobEffectClassOfLine(line));
}
