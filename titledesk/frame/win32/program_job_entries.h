// The frame's parts of the program's job host: the page engine's page queries, the
// main frame's commands and windows the sequencer uses.
#pragma once

class ProgramJobHost;

// Fills every frame entry of the host, then reports any left unset.
void InstallProgramJobEntries(ProgramJobHost& host);
void ReportProgramJobEntries(const ProgramJobHost& host);
