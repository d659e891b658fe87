// The program's parts that the frame brings together: the job model's host, the
// playout's host and the makers of the bars whose classes are in the program. The
// program installs them once before its frame is made; the frame's tests install
// them when they test the program's own bars.
#pragma once

class CJobList;

void InstallProgramParts();
// The bar makers alone (the job list strip, bar 502, and the sequencer's attributes
// bar 11049 when its template is there).
void RegisterProgramBarMakers();
// The frame's entries into the run panel and the on-line toggle.
void InstallProgramFrameHooks();
