// The accelerator table of a mode: the component's table merged over the frame's.
#pragma once
#include <windows.h>

// A new table with every entry of the component table first, then the frame's
// entries whose key and flags the component does not use; null when either table
// is missing, both are empty or the table cannot be made. The inputs stay.
HACCEL MergeAcceleratorTables(HACCEL frameTable, HACCEL componentTable);
