// Room engine/: the engine's start-up and shutdown (CgInitialize, the control
// panel, the thin exported entries), the host table, the frame hand-over,
// the settings paths and the registry settings file, the message box owners,
// the character sets, the hooks between parts and the checks of their wiring.
//
// The engine's check of its own wiring: every entry of the tables that the
// engine's parts fill for one another, and the windows they register, set once
// the engine has started.
#pragma once
#include <string>
#include <vector>

// The names of the entries that are still unset ("CommandSeams.queryContext").
std::vector<std::string> EngineUnsetEntries();
// Run at the end of the engine's start: each unset entry goes to the debugger's
// output; with TD_ENGINE_WIRING_REPORT set, the list (one name a line, empty
// when all are set) is written to "engine_wiring.txt" beside the settings file.
void EngineCheckWiring();
