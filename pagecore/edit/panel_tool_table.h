// The engine panel's tool table: one entry per graphic element kind, whose
// name names the tool (hints, object names). The engine window fills the names
// from its strings at start-up; until then they are the built-in English ones.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
struct PanelControlEntry {
    char name[30];
    int32_t toolCode;  // the graphic element kind
};
#pragma pack(pop)
static_assert(sizeof(PanelControlEntry) == 34 && offsetof(PanelControlEntry, toolCode) == 30);

// The entry of the kind in the low four bits of code; the first entry when the
// table has none for it.
const PanelControlEntry* PanelFindControlEntry(int code);
// Sets the name of a kind's entry (cut to 29 characters); 0 when the table has
// no entry for the kind.
int PanelSetControlName(int kind, const char* name);
