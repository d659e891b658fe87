// The main frame's parts that the on-line run reaches: its routine that adds a job
// line after the current one between two commits of the page being edited (the
// subtitle mode's next line), its quiet-update flag set around such an addition, and
// its on-line toggle request.
#pragma once
#include <stdint.h>

// Set by Play Direct, read and cleared by the On-Line Toggle; the sequencer pane reads
// it (the job host's start request) and an aborted on-line run clears it.
extern int32_t g_bOnlineToggleRequest;

// Set while a run adds job lines for itself: job operations skip their frame redraws.
extern int32_t g_bQuietUpdate;
// The frame's own routine once it has one; while null the program's form below runs.
extern void (*g_pfnInsertLineAfterCurrent)();

// Saves the on-line files first (video processor 5200 in on-line mode); with the page
// engine there, commits the edited page (forced without a current line, without a
// page or with a changed line, and also to the FX component in the FX mode); has the
// job list add a line after its current line; stores the new page (forced); rebuilds
// the job list.
void InsertLineAfterCurrent();
