/*
 * Copies two accelerator tables into plain entries, lets MergeAcceleratorEntries decide which
 * survive, and builds a new table from the result.
 */
#include "views/win32/accelerator_merge.h"

#include <vector>

#include "views/host_view_rules.h"

namespace {

std::vector<AcceleratorEntry> Entries(HACCEL table)
{
    std::vector<AcceleratorEntry> entries;
    // With a null buffer the call only reports the number of entries, which sizes the real copy
    // below.
    const int n = ::CopyAcceleratorTableA(table, nullptr, 0);
    if (n <= 0)
        return entries;
    std::vector<ACCEL> raw(static_cast<size_t>(n));
    const int copied = ::CopyAcceleratorTableA(table, raw.data(), n);
    for (int i = 0; i < copied; ++i)
        entries.push_back(AcceleratorEntry{raw[size_t(i)].fVirt, raw[size_t(i)].key, raw[size_t(i)].cmd});
    return entries;
}

}  // namespace

HACCEL MergeAcceleratorTables(HACCEL frameTable, HACCEL componentTable)
{
    if (!frameTable || !componentTable)
        return nullptr;
    const std::vector<AcceleratorEntry> frame = Entries(frameTable);
    const std::vector<AcceleratorEntry> component = Entries(componentTable);
    std::vector<AcceleratorEntry> merged;
    // A false answer ends the merge before any table is created.
    if (!MergeAcceleratorEntries(frame.data(), int(frame.size()), component.data(), int(component.size()), &merged))
        return nullptr;
    std::vector<ACCEL> raw;
    for (const AcceleratorEntry& e : merged)
        raw.push_back(ACCEL{e.flags, e.key, e.command});
    // The new table belongs to the caller, who must destroy it.
    return ::CreateAcceleratorTableA(raw.data(), int(raw.size()));
}
