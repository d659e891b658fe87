// The bridge's built-in component records.
#include "component_records.h"

extern "C" {

// The first element is the block's own size in bytes: 8 words of 4 bytes make 32.
const uint32_t ComponentDvePrivateBlock[8] = {32, 0x2C800030u, 0x000C06C3u, 0x80000000u, 0, 0, 4, 0x2C910000u};

// DVE's private value points at the static block above. Its flags are 0, so ComponentUnload does
// not try to free it. ComponentLoad writes into its record and therefore needs a writable copy.
const ComponentRecord ComponentBuiltInRecords[COMPONENT_BUILT_IN_COUNT] = {
    {0, 0, 1, 0x2C800000u, "Animation", "brightfjordfx.dll", "FXNotify", nullptr, {4, 0}},
    {0, 0, 1, 5, "Emblemkit", "emblemkit.dll", "EMBNotify", nullptr, {4, 0}},
    {0, 0, 1, 2, "Paint", "embdll.dll", "EMBNotify", nullptr, {4, 0}},
    {0, 0, 1, 0x2C810000u, "DVE", "brightfjordfx.dll", "FXNotify", nullptr,
     {3, reinterpret_cast<uintptr_t>(ComponentDvePrivateBlock)}},
};

}  // extern "C"
