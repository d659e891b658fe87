// The insert record of a header line and the insert data word of a line: handles of
// the process-wide table that stand for the line's insert and effects data blocks.
#include <stdint.h>

#include "hostkit.h"
#include "job/host_table.h"
#include "job/job_action.h"

namespace {

// The kinds the handle table keeps the two blocks' handles under.
constexpr uint32_t kInsertDataKind = 0x4A494E53;   // "JINS": the second block
constexpr uint32_t kEffectsDataKind = 0x4A454658;  // "JEFX": the third block

void* const* BlockSlot(const CJobAction* line, int slot)
{
    return slot == 0 ? &line->m_secondBlock : &line->m_thirdBlock;
}

uint32_t SlotHandle(CJobAction* line, int slot)
{
    if (!line || !*BlockSlot(line, slot))
        return 0;
    uint32_t& key = line->m_insertKeys[slot];
    if (!key)
        key = hkHandleRegister(line, slot == 0 ? kInsertDataKind : kEffectsDataKind, nullptr);
    return key;
}

}  // namespace

JobInsertRecord JobHeaderInsert(CJobAction* header)
{
    if (!header || header->m_lineNumber != 1)
        return {0, 0};
    return {SlotHandle(header, 0), SlotHandle(header, 1)};
}

uint32_t JobLineInsertWord(CJobAction* line) { return SlotHandle(line, 0); }

const void* JobInsertBlockFromHandle(uint32_t handle)
{
    if (!handle)
        return nullptr;
    const uint32_t kind = hkHandleKind(handle);
    if (kind != kInsertDataKind && kind != kEffectsDataKind)
        return nullptr;
    const CJobAction* line = static_cast<const CJobAction*>(hkHandleResolve(handle, kind));
    return line ? *BlockSlot(line, kind == kInsertDataKind ? 0 : 1) : nullptr;
}

void JobReleaseInsertHandles(CJobAction* line)
{
    if (!line)
        return;
    for (uint32_t& key : line->m_insertKeys) {
        if (key)
            hkHandleRelease(key);
        key = 0;
    }
}
